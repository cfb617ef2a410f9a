#include "widgets/VwBubble.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include "widgets/VwArgList.h"
#include "widgets/VwResource.h"
#include "widgets/VwTimedEvent.h"
#include "widgets/VwWidget.h"

bool VwBubbleFastMode = false;

namespace {
VtTimedEvent* fastModeEnd = nullptr;

void fastModeEnded(VtTimedEvent*, void*) {
  fastModeEnd = nullptr;
  VwBubbleFastMode = false;
}

void cancelFastModeEnd() {
  if (fastModeEnd) VtRemoveTimedEvent(fastModeEnd);
  fastModeEnd = nullptr;
}
}  // namespace

VwBubble::~VwBubble() {
  if (target) {
    if (shown) hide();
    XtRemoveCallback(target, XmNdestroyCallback, destroyed, this);
    cancelTimer();
    XtRemoveEventHandler(target, LeaveWindowMask, False, left, this);
    XtRemoveEventHandler(target, EnterWindowMask, False, entered, this);
  }
  *static_cast<volatile unsigned long*>(&marker) = 0;
}

void VwBubble::cancelTimer() {
  if (timer) VtRemoveTimedEvent(timer);
  timer = nullptr;
}

void VwBubble::create(Widget t, const char* name) {
  target = t;
  shell = XtVaCreatePopupShell(name, vendorShellWidgetClass, target, XmNborderWidth, 0, XmNallowShellResize,
                               True, XmNoverrideRedirect, True, nullptr);
  Widget form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
  VwArgList args;
  args.add(XmNlabelString, XtArgVal(args.addXmString(" "))).add(XmNborderWidth, 1).add(XmNmarginWidth, 5);
  args.add(XmNmarginHeight, 0);
  if (customColour) args.add(XmNbackground, XtArgVal(VwRGBToPixel(target, red, green, blue)));
  label = VwCreateManagedWidgetArgs(XmCreateLabel, form, "label", args);
  XtManageChild(form);
  XtAddEventHandler(target, EnterWindowMask, False, entered, this);
  XtAddEventHandler(target, LeaveWindowMask, False, left, this);
  XtAddCallback(target, XmNdestroyCallback, destroyed, this);
}

void VwBubble::setText(const char* newText, bool alignBeginning) {
  if (!label) return;
  if (!(text == (newText ? newText : ""))) {
    text = newText ? newText : "";
    VwSetLabelString(label, text.chars());
    position();
  }
  XtVaSetValues(label, XmNalignment, alignBeginning ? XmALIGNMENT_BEGINNING : XmALIGNMENT_CENTER, nullptr);
}

void VwBubble::show() {
  if (!shell) return;
  position();
  XtPopup(shell, XtGrabNone);
  shown = true;
}

void VwBubble::hide() {
  if (shell) XtPopdown(shell);
  shown = false;
}

void VwBubble::centredPosition(int rx, int ry, int anchorWidth, int anchorHeight, int textWidth,
                               int textHeight, int marginWidth, int marginHeight, bool below, int* x,
                               int* y) {
  *x = rx + anchorWidth / 2 - (textWidth + 2 * marginWidth) / 2;
  *y = below ? ry + anchorHeight : ry - (textHeight + 2 * marginHeight);
  if (*x < 0) *x = 0;
  if (*y < 0) *y = 0;
}

void VwBubble::position() {
  if (!shell || !label) return;
  Widget a = anchor ? anchor : target;
  Position ax = 0, ay = 0, rx = 0, ry = 0;
  Dimension aw = 0, ah = 0, mw = 0, mh = 0;
  XtVaGetValues(a, XmNx, &ax, XmNy, &ay, XmNwidth, &aw, XmNheight, &ah, nullptr);
  XtTranslateCoords(a, 0, 0, &rx, &ry);
  XmFontList fonts = nullptr;
  XtVaGetValues(label, XmNfontList, &fonts, XmNmarginWidth, &mw, XmNmarginHeight, &mh, nullptr);
  XmString s = VwCreateXmString(text.chars());
  const int tw = fonts ? XmStringWidth(fonts, s) : 0, th = fonts ? XmStringHeight(fonts, s) : 0;
  XmStringFree(s);
  int x = 0, y = 0;
  if (centred) {
    centredPosition(rx, ry, aw, ah, tw, th, mw, mh, below, &x, &y);
  } else {
    x = rx - ax + xOffset;
    y = ry - ay + yOffset;
  }
  XtVaSetValues(shell, XmNx, Position(x), XmNy, Position(y), nullptr);
}

void VwBubble::entered(Widget w, XtPointer client, XEvent*, Boolean*) {
  auto* b = static_cast<VwBubble*>(client);
  b->cancelTimer();
  cancelFastModeEnd();
  if (b->shown) return;
  if (VwBubbleFastMode) {
    b->show();
    return;
  }
  b->timer = VwAddTimedEvent(XtWidgetToApplicationContext(w), kDelay, expired, b);
}

void VwBubble::expired(VtTimedEvent*, void* client) {
  auto* b = static_cast<VwBubble*>(client);
  b->timer = nullptr;
  if (b->condition && !b->condition(b, b->conditionData)) return;
  b->show();
  VwBubbleFastMode = true;
}

void VwBubble::left(Widget w, XtPointer client, XEvent*, Boolean*) {
  auto* b = static_cast<VwBubble*>(client);
  if (b->shell) b->hide();
  b->cancelTimer();
  if (VwBubbleFastMode) {
    cancelFastModeEnd();
    fastModeEnd = VwAddTimedEvent(XtWidgetToApplicationContext(w), kDelay, fastModeEnded, nullptr);
  }
}

void VwBubble::destroyed(Widget, XtPointer client, XtPointer) {
  auto* b = static_cast<VwBubble*>(client);
  b->cancelTimer();
  b->target = nullptr;
  b->shell = nullptr;
  b->label = nullptr;
  b->shown = false;
}

void VwListItemBubbleHandler::attach() {
  Widget w = client->widget();
  create(w, "itemBubble");
  XtAddEventHandler(w, PointerMotionMask, False, moved, this);
}

VtStr VwListItemBubbleHandler::itemText(int row, int column) {
  if (!client || row < 1 || row > client->rowCount() || column < 1 || column > client->columnCount())
    return "";
  if (textHook) {
    VtStr t = "";
    textHook(this, t, row, hookData);
    return t;
  }
  return client->itemText(row, column);
}

void VwListItemBubbleHandler::moved(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* h = static_cast<VwListItemBubbleHandler*>(client);
  int row = 0, column = 0;
  VtStr t = "";
  if (h->client->itemAt(event->xmotion.x, event->xmotion.y, &row, &column)) t = h->itemText(row, column);
  h->setText(t.chars(), false);
}
