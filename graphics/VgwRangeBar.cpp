/*
 * Draws and runs a scroll-bar-like control that picks a viewed range of frames inside a total
 * range, with a popup menu and a dialog for typing the numbers. Pointer positions are turned into
 * frame offsets, the move methods clamp them, and changed then notifies the owner and requests a
 * redraw. The bar stores the viewed range in drawing order: when reversed is set it is mirrored on
 * the way in, and mirrored back for the dialog. The dialog reports edits through dialogChanged,
 * which feeds them to setRange.
 */
#include "graphics/VgwRangeBar.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/VgGL.h"
#include "widgets/VwArgList.h"
#include "widgets/VwTextField.h"

namespace {

void colour(int packed) { VgSetColor(uint32_t(packed) & 0xFFFFFF, 255); }

// Scales each channel to 75 percent, rounding down, with red in the low byte: 0xC0C0C0 becomes
// 0x909090, since 192 * 0.75 is 144. Bits above the low 24 are dropped.
int darker(int packed) {
  const int r = int((packed & 0xff) * 0.75), g = int(((packed >> 8) & 0xff) * 0.75),
            b = int(((packed >> 16) & 0xff) * 0.75);
  return r | (g << 8) | (b << 16);
}

}  // namespace

// The corners are pixel centres and both ends are included, so the box grows by half a pixel on
// each side: 0 to 9 is drawn from -0.5 to 9.5 and covers ten pixels. With swap, x and y change
// places, which lets a vertical bar use the same geometry.
void VgBevelBox(float x0, float y0, float x1, float y1, int face, int topLeft, float w, int bottomRight,
                bool swap) {
  const float o = x0 - 0.5f, m = x1 + 0.5f, r = y0 - 0.5f, l = y1 + 0.5f;
  auto v = [swap](float x, float y) { swap ? VgVertex2f(y, x) : VgVertex2f(x, y); };
  auto poly = [&](std::initializer_list<std::pair<float, float>> pts) {
    VgBeginPolygon();
    for (const auto& p : pts) v(p.first, p.second);
    VgEndPolygon();
  };
  // The face covers the whole box, so it must come first; the four bevel edges are painted over
  // its rim.
  colour(face);
  poly({{o, r}, {m, r}, {m, l}, {o, l}});
  colour(topLeft);
  poly({{o, l}, {o + w, l - w}, {m - w, l - w}, {m, l}});
  poly({{o, l}, {o, r}, {o + w, r + w}, {o + w, l - w}});
  colour(bottomRight);
  poly({{o, r}, {m, r}, {m - w, r + w}, {o + w, r + w}});
  poly({{m, r}, {m, l}, {m - w, l - w}, {m - w, r + w}});
}

// ---- Dialog ----

RBRangeDialog::RBRangeDialog() {
  setTitle("Edit Viewed Range");
  setButtons(3);
  // The user can still work the bar while the dialog is up, so notifyViewedRange refreshes the
  // fields.
  setModal(false);
}

// Can be called before the text fields exist: the numbers are kept, and createContents ends by
// calling it again to fill the fields. It does not call changeCallback, so the bar can push values
// in without getting them back as edits.
void RBRangeDialog::setValues(int aMinTotal, int aMinViewed, int aMaxViewed, int aMaxTotal) {
  minTotal = aMinTotal;
  minViewed = aMinViewed;
  maxViewed = aMaxViewed;
  maxTotal = aMaxTotal;
  if (minViewedText) VwSetTextFieldInt(minViewedText, minViewed);
  if (maxViewedText) VwSetTextFieldInt(maxViewedText, maxViewed);
  if (maxTotalText && showMaxTotal) VwSetTextFieldInt(maxTotalText, maxTotal);
}

void RBRangeDialog::createContents(Widget parent) {
  const int shadow = VwShadowThickness, highlight = VwHighlightThickness;
  Widget top = XtVaCreateWidget("topForm", xmFormWidgetClass, parent, XmNleftAttachment, XmATTACH_FORM,
                                XmNtopAttachment, XmATTACH_FORM, nullptr);
  VwXmStr minLabelText("Min Viewed:"), maxLabelText("Max Viewed:");
  Widget minLabel = XtVaCreateManagedWidget("minLabel", xmLabelWidgetClass, top, XmNlabelString,
                                            minLabelText.xmString(), XmNleftAttachment, XmATTACH_FORM,
                                            XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                            nullptr);
  minViewedText = XtVaCreateManagedWidget(
      "minViewedText", xmTextFieldWidgetClass, top, XmNcolumns, 7, XmNleftAttachment, XmATTACH_WIDGET,
      XmNleftWidget, minLabel, XmNleftOffset, 5, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
      XmATTACH_FORM, XmNshadowThickness, shadow, XmNhighlightThickness, highlight, XmNeditable, True, nullptr);
  Widget maxLabel = XtVaCreateManagedWidget(
      "maxViewedLabel", xmLabelWidgetClass, top, XmNlabelString, maxLabelText.xmString(), XmNleftAttachment,
      XmATTACH_WIDGET, XmNleftWidget, minViewedText, XmNleftOffset, 15, XmNtopAttachment, XmATTACH_FORM,
      XmNbottomAttachment, XmATTACH_FORM, nullptr);
  maxViewedText = XtVaCreateManagedWidget(
      "maxViewedText", xmTextFieldWidgetClass, top, XmNcolumns, 7, XmNleftAttachment, XmATTACH_WIDGET,
      XmNleftWidget, maxLabel, XmNleftOffset, 5, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
      XmATTACH_FORM, XmNshadowThickness, shadow, XmNhighlightThickness, highlight, XmNeditable, True, nullptr);
  XtManageChild(top);
  // Both Enter and loss of focus commit a field. When one follows the other, the second finds the
  // value unchanged and returns without a callback.
  addCallback(minViewedText, XmNactivateCallback, &RBRangeDialog::minViewedChanged);
  addCallback(minViewedText, XmNlosingFocusCallback, &RBRangeDialog::minViewedChanged);
  addCallback(maxViewedText, XmNactivateCallback, &RBRangeDialog::maxViewedChanged);
  addCallback(maxViewedText, XmNlosingFocusCallback, &RBRangeDialog::maxViewedChanged);
  if (showMaxTotal) {
    Widget bottom = XtVaCreateWidget("bottomForm", xmFormWidgetClass, parent, XmNleftAttachment, XmATTACH_FORM,
                                     XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, top, nullptr);
    maxTotalText = XtVaCreateManagedWidget(
        "maxTotalText", xmTextFieldWidgetClass, bottom, XmNcolumns, 6, XmNrightAttachment, XmATTACH_FORM,
        XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNshadowThickness, shadow,
        XmNhighlightThickness, highlight, XmNeditable, True, nullptr);
    Dimension width = 0;
    // The total label takes the width of the Max Viewed label above it, so that the two line up.
    XtVaGetValues(maxLabel, XmNwidth, &width, nullptr);
    VwXmStr totalText("Max Total:");
    XtVaCreateManagedWidget("maxTotalLabel", xmLabelWidgetClass, bottom, XmNlabelString, totalText.xmString(),
                            XmNwidth, width, XmNalignment, XmALIGNMENT_BEGINNING, XmNrightAttachment,
                            XmATTACH_WIDGET, XmNrightWidget, maxTotalText, XmNrightOffset, 5, XmNtopAttachment,
                            XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(bottom);
    addCallback(maxTotalText, XmNactivateCallback, &RBRangeDialog::maxTotalChanged);
    addCallback(maxTotalText, XmNlosingFocusCallback, &RBRangeDialog::maxTotalChanged);
  }
  setValues(minTotal, minViewed, maxViewed, maxTotal);
}

// Accepts whole numbers from 1 to the largest int. On failure the old value is written back to the
// field and value must not be used.
bool RBRangeDialog::readField(Widget field, const char* name, int old, int& value) {
  if (VwGetTextFieldInt(field, name, &value, 1, 2147483647)) return true;
  VwSetTextFieldInt(field, old);
  return false;
}

// Clamps the entry to the range from minTotal to maxViewed. With a total of 1 to 100 and 20 to 50
// viewed, typing 70 gives 50.
void RBRangeDialog::minViewedChanged() {
  int v;
  if (!readField(minViewedText, "Min Viewed", minViewed, v) || v == minViewed) return;
  if (v < minTotal) {
    v = minTotal;
    VwSetTextFieldInt(minViewedText, v);
    // Clamping can land on the value already in force; the field text is then corrected but nobody
    // is notified.
    if (v == minViewed) return;
  } else if (v > maxViewed) {
    v = maxViewed;
    VwSetTextFieldInt(minViewedText, v);
  }
  minViewed = v;
  if (changeCallback) changeCallback(clientData);
}

void RBRangeDialog::maxViewedChanged() {
  int v;
  if (!readField(maxViewedText, "Max Viewed", maxViewed, v) || v == maxViewed) return;
  if (v > maxTotal) {
    v = maxTotal;
    VwSetTextFieldInt(maxViewedText, v);
    if (v == maxViewed) return;
  } else if (v < minViewed) {
    v = minViewed;
    VwSetTextFieldInt(maxViewedText, v);
  }
  maxViewed = v;
  if (changeCallback) changeCallback(clientData);
}

// Lowering the total pulls the viewed range down with it. With 40 to 80 viewed, a new total of 30
// makes both ends 30. maxViewed is cut first because minViewed is then compared with the reduced
// value. Raising the total leaves the viewed range alone.
void RBRangeDialog::maxTotalChanged() {
  int v;
  if (!maxTotalText || !readField(maxTotalText, "Max Total", maxTotal, v) || v == maxTotal) return;
  if (v < minTotal) {
    v = minTotal;
    VwSetTextFieldInt(maxTotalText, v);
  }
  maxTotal = v;
  if (maxViewed > maxTotal) {
    maxViewed = maxTotal;
    VwSetTextFieldInt(maxViewedText, maxViewed);
  }
  if (minViewed > maxViewed) {
    minViewed = maxViewed;
    VwSetTextFieldInt(minViewedText, minViewed);
  }
  if (changeCallback) changeCallback(clientData);
}

// ---- Bar ----

VgwRangeBar::VgwRangeBar() : rangeDialog(new RBRangeDialog) {}

VgwRangeBar::~VgwRangeBar() { delete rangeDialog; }

Display* VgwRangeBar::display() { return glWidget.widget() ? XtDisplay(glWidget.widget()) : nullptr; }
::Window VgwRangeBar::window() { return glWidget.widget() ? XtWindow(glWidget.widget()) : 0; }
XtAppContext VgwRangeBar::appContext() {
  return glWidget.widget() ? XtWidgetToApplicationContext(glWidget.widget()) : nullptr;
}

int VgwRangeBar::length() const { return vertical ? glWidget.normal.height : glWidget.normal.width; }

void VgwRangeBar::lengthAndThickness(int& l, int& t) const {
  l = length();
  t = vertical ? glWidget.normal.width : glWidget.normal.height;
}

// Must hold before thumbGeometry or frameOffsetAtPixel is used: it ensures there are pixels
// between the caps and at least one frame, so neither scale divides by zero.
bool VgwRangeBar::hasGeometry() const {
  return length() - 2 * capWidth > 0 && first != kFrameUnset && last != kFrameUnset && last >= first &&
         viewedFirst != kFrameUnset && viewedLast != kFrameUnset;
}

// Maps frames to inclusive pixel positions. With length 220, caps of 10, frames 1 to 100 and 21 to
// 40 viewed, k is 2, the thumb runs from 50 to 89 and the handles extend it to 40 and 99. The end
// is the start of the frame after viewedLast, less one pixel, so a single frame still has width
// when k is at least 1.
void VgwRangeBar::thumbGeometry(int& firstHandleStart, int& thumbStart, int& thumbEnd, int& lastHandleEnd) const {
  const int L = length(), c = capWidth;
  // The count is formed in double so that a very wide range does not overflow int.
  const float k = float((L - 2 * c) / (double(last) - first + 1.0));
  thumbStart = int(std::trunc(float(viewedFirst - first) * k + 0.5 + c));
  thumbEnd = int(std::trunc(float(double(viewedLast) + 1 - first) * k + 0.5 + c)) - 1;
  firstHandleStart = thumbStart - c;
  lastHandleEnd = thumbEnd + c;
}

// The inverse of thumbGeometry, counted from first: with the same numbers, pixel 70 gives 30. The
// result is not clamped and can be negative over the first cap; callers use differences of two
// offsets and clamp the frames afterwards.
int VgwRangeBar::frameOffsetAtPixel(int p) const {
  const int L = length(), c = capWidth;
  return int(std::trunc(float(p - c) * float((double(last) - first + 1.0) / (L - 2.0 * c)) + 0.5));
}

// X counts y from the top while the vertical bar runs upwards: at height 200, y 0 becomes 199.
int VgwRangeBar::along(int x, int y) const { return vertical ? glWidget.normal.height - 1 - y : x; }

void VgwRangeBar::changed() {
  notifyViewedRange();
  glWidget.normal.requestRedraw();
}

// Moves the viewed range without changing its length, shortening the step at either end. In 1 to
// 100 with 85 to 94 viewed, a step of 10 is cut to 6 and gives 91 to 100. If no step is left,
// nobody is notified.
void VgwRangeBar::pageBy(int delta) {
  if (viewedFirst + delta < first)
    delta = first - viewedFirst;
  else if (viewedLast + delta > last)
    delta = last - viewedLast;
  if (delta == 0) return;
  viewedFirst += delta;
  viewedLast += delta;
  changed();
}

// Left of the thumb and its handles a press pages back, and right of them it pages forward.
// Otherwise it starts a drag: mode 1 moves the first frame, 2 the whole range, 3 the last frame.
// With handles at 40 and 99 around a thumb from 50 to 89, pixel 45 gives 1, 60 gives 2 and 95
// gives 3.
void VgwRangeBar::pressed(int x, int y) {
  if (locked || !hasGeometry()) return;
  const int p = along(x, y);
  int fhs, ts, te, lhe;
  thumbGeometry(fhs, ts, te, lhe);
  const int page = viewedLast - viewedFirst + 1;
  if (p < fhs) {
    pageBy(-page);
    dragMode = 0;
    return;
  }
  if (p > lhe) {
    pageBy(page);
    dragMode = 0;
    return;
  }
  dragMode = p < ts ? 1 : (p <= te ? 2 : 3);
  // Drags are measured from this offset and the range saved here, not from the last step, so
  // rounding does not build up and the range follows the pointer again after hitting a limit.
  dragStart = frameOffsetAtPixel(p);
  dragFirst = viewedFirst;
  dragLast = viewedLast;
  redraw();
}

// The first frame stops at first on one side and at viewedLast on the other, so at least one frame
// stays viewed.
void VgwRangeBar::moveFirst(int d) {
  const int v = dragFirst + d < first ? first : std::min(dragFirst + d, viewedLast);
  if (v == viewedFirst) return;
  viewedFirst = v;
  changed();
}

// Both ends are clamped together to keep the length. In 1 to 100 with 21 to 40 at the press, an
// offset of -30 gives 1 to 20.
void VgwRangeBar::moveRange(int d) {
  int nf, nl;
  if (dragFirst + d < first) {
    nf = first;
    nl = dragLast + (first - dragFirst);
  } else if (dragLast + d > last) {
    nf = dragFirst + (last - dragLast);
    nl = last;
  } else {
    nf = dragFirst + d;
    nl = dragLast + d;
  }
  if (nf == viewedFirst && nl == viewedLast) return;
  viewedFirst = nf;
  viewedLast = nl;
  changed();
}

void VgwRangeBar::moveLast(int d) {
  const int v = dragLast + d < viewedFirst ? viewedFirst : std::min(dragLast + d, last);
  if (v == viewedLast) return;
  viewedLast = v;
  changed();
}

void VgwRangeBar::dragged(int x, int y) {
  if (locked || dragMode == 0 || !hasGeometry()) return;
  const int d = frameOffsetAtPixel(along(x, y)) - dragStart;
  if (dragMode == 1)
    moveFirst(d);
  else if (dragMode == 2)
    moveRange(d);
  else
    moveLast(d);
}

// Mode 0 makes later motion events do nothing, and the redraw shows the thumb and grips released.
void VgwRangeBar::released(int, int) {
  if (locked) return;
  dragMode = 0;
  dragStart = dragFirst = dragLast = kFrameUnset;
  glWidget.normal.requestRedraw();
}

// The lock and geometry tests are here because pageBy makes neither.
void VgwRangeBar::shiftBy(int delta) {
  if (locked || !hasGeometry()) return;
  pageBy(delta);
}

void VgwRangeBar::keyPressed(KeySym key) {
  if (key == XK_Left || key == XK_KP_Left)
    shiftBy(-1);
  else if (key == XK_Right || key == XK_KP_Right)
    shiftBy(1);
}

void VgwRangeBar::controlKeyPressed(KeySym key) {
  const int page = viewedLast - viewedFirst + 1;
  if (key == XK_Left || key == XK_KP_Left)
    shiftBy(-page);
  else if (key == XK_Right || key == XK_KP_Right)
    shiftBy(page);
}

void VgwRangeBar::postPopup(int, int) {
  if (!popupMenu) return;
  // The pointer's root position comes from the event being handled.
  Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  // Asks the server where the pointer is now; if there is no window yet, the position stays at 0,
  // 0.
  if (display() && window()) XQueryPointer(display(), window(), &root, &child, &rx, &ry, &wx, &wy, &mask);
  XButtonPressedEvent e = {};
  // XmMenuPosition takes the place from the root coordinates, so a made-up press event is enough.
  // The menu is placed before it is managed, since managing is what posts it.
  e.type = ButtonPress;
  e.x_root = rx + 1;
  e.y_root = ry + 1;
  XmMenuPosition(popupMenu, &e);
  XtManageChild(popupMenu);
}

// The arguments are in the owner's order. When reversed, the viewed range is mirrored for storage:
// in 1 to 100, a view of 1 to 20 is kept as 81 to 100. The new ends are stored first because the
// mirroring uses them. The dialog gets the values unmirrored. No redraw is requested here; viewAll
// and dialogChanged do that themselves.
void VgwRangeBar::setRange(int aFirst, int viewFirst, int viewLast, int aLast, bool notify) {
  first = aFirst;
  last = aLast;
  viewedFirst = reversed ? first + last - viewLast : viewFirst;
  viewedLast = reversed ? first + last - viewFirst : viewLast;
  // Before GL is initialised there is no context to load a projection into, so only the numbers
  // are kept.
  if (glWidget.normal.glInitialised) {
    glWidget.normal.beginDrawing();
    glWidget.normal.setupProjection();
    glWidget.normal.endDrawing();
  }
  rangeDialog->setValues(first, viewFirst, viewLast, last);
  if (notify) notifyViewedRange();
}

void VgwRangeBar::setViewedRange(int viewFirst, int viewLast, bool notify) {
  viewedFirst = reversed ? first + last - viewLast : viewFirst;
  viewedLast = reversed ? first + last - viewFirst : viewLast;
  rangeDialog->setValues(first, viewFirst, viewLast, last);
  if (notify) notifyViewedRange();
}

void VgwRangeBar::setFullRange(int aFirst, int aLast, bool notify) {
  // The stored range is mirrored back with the old ends, before setRange replaces them; with the
  // new ends it would give different frames.
  const int vf = reversed ? first + last - viewedLast : viewedFirst;
  const int vl = reversed ? first + last - viewedFirst : viewedLast;
  setRange(aFirst, vf, vl, aLast, notify);
}

void VgwRangeBar::setLocked(bool on) {
  // A bar that is not lockable can still be locked by the program, but this call will not unlock
  // it.
  if (!on && !lockable) return;
  locked = on;
  // False keeps the toggle from calling its value-changed callback, which would run lockChanged a
  // second time.
  if (lockedToggle) XmToggleButtonSetState(lockedToggle, on, False);
  lockChanged();
}

// Shared by setLocked and the menu toggle. Before create it does nothing; create sets the buttons'
// sensitivity itself, so a lock set early still shows.
void VgwRangeBar::lockChanged() {
  if (!form) return;
  if (lockCallback) lockCallback(this, clientData);
  if (viewAllButton) XtSetSensitive(viewAllButton, !locked);
  if (editButton) XtSetSensitive(editButton, !locked);
  redraw();
}

void VgwRangeBar::viewAll() {
  setRange(first, first, last, last, true);
  redraw();
}

void VgwRangeBar::redraw() {
  if (glWidget.widget() && XtIsRealized(glWidget.widget())) glWidget.normal.requestRedraw();
}

// A hidden dialog is not refreshed here, because editRange loads the values each time it shows it.
void VgwRangeBar::notifyViewedRange() {
  if (rangeDialog->isShown()) {
    const int vf = reversed ? first + last - viewedLast : viewedFirst;
    const int vl = reversed ? first + last - viewedFirst : viewedLast;
    rangeDialog->setValues(first, vf, vl, last);
  }
  if (viewedRangeCallback) viewedRangeCallback(this, clientData);
}

void VgwRangeBar::create(Widget parent, const char* name, const VwArgList& args) {
  form = XmCreateForm(parent, const_cast<char*>(name), args.args(), args.count());
  VwArgList glArgs;
  glArgs.attachForm("LRTB");
  glWidget.normal.setDrawCallback(draw, this);
  glWidget.setInputCallback([](VgwGLWidget*, void* data, XEvent* e) {
    static_cast<VgwRangeBar*>(data)->handleEvent(e);
  });
  glWidget.setClientData(this);
  // draw clears the area itself with the bar's current background colour.
  glWidget.normal.clearEnabled = false;
  glWidget.normal.backgroundColor = 0;
  glWidget.create(form, name, glArgs, nullptr);
  glWidget.manage();

  Arg a[2];
  XtSetArg(a[0], XmNshadowThickness, VwShadowThickness);
  XtSetArg(a[1], XmNpopupEnabled, False);
  popupMenu = XmCreatePopupMenu(glWidget.widget(), const_cast<char*>("popupMenu"), a, 2);
  VwXmStr viewAllText("View All"), lockedText("Locked"), editText("Edit...");
  viewAllButton = XtVaCreateManagedWidget("viewAllBtn", xmPushButtonWidgetClass, popupMenu, XmNlabelString,
                                          viewAllText.xmString(), nullptr);
  XtAddCallback(viewAllButton, XmNactivateCallback, [](Widget, XtPointer c, XtPointer) {
    static_cast<VgwRangeBar*>(c)->viewAll();
  }, this);
  // Gives the owner a chance to add its own items between View All and the separator.
  if (popupCallback) popupCallback(this, popupMenu, clientData);
  XtVaCreateManagedWidget("rangeSep", xmSeparatorWidgetClass, popupMenu, nullptr);
  if (lockable) {
    lockedToggle = XtVaCreateManagedWidget(
        "lockedToggle", xmToggleButtonWidgetClass, popupMenu, XmNlabelString, lockedText.xmString(),
        XmNhighlightThickness, VwHighlightThickness, XmNshadowThickness, VwShadowThickness, XmNvisibleWhenOff, 1,
        XmNindicatorSize, 12, nullptr);
    XtAddCallback(lockedToggle, XmNvalueChangedCallback, [](Widget w, XtPointer c, XtPointer) {
      VgwRangeBar* bar = static_cast<VgwRangeBar*>(c);
      bar->locked = XmToggleButtonGetState(w);
      bar->lockChanged();
    }, this);
    XtVaCreateManagedWidget("rangeSep2", xmSeparatorWidgetClass, popupMenu, nullptr);
  }
  editButton = XtVaCreateManagedWidget("editBtn", xmPushButtonWidgetClass, popupMenu, XmNlabelString,
                                       editText.xmString(), nullptr);
  XtAddCallback(editButton, XmNactivateCallback, [](Widget, XtPointer c, XtPointer) {
    static_cast<VgwRangeBar*>(c)->editRange();
  }, this);
  XtSetSensitive(viewAllButton, !locked);
  XtSetSensitive(editButton, !locked);
}

// The dialog's widgets are made on first use and kept; its callback is connected before they are
// created.
void VgwRangeBar::editRange() {
  if (!rangeDialog->dialogWidget()) {
    rangeDialog->clientData = this;
    rangeDialog->changeCallback = dialogChanged;
    rangeDialog->create(glWidget.widget(), "rangesDialog");
  }
  const int vf = reversed ? first + last - viewedLast : viewedFirst;
  const int vl = reversed ? first + last - viewedFirst : viewedLast;
  rangeDialog->setValues(first, vf, vl, last);
  rangeDialog->show();
}

void VgwRangeBar::dialogChanged(void* data) {
  VgwRangeBar* bar = static_cast<VgwRangeBar*>(data);
  RBRangeDialog* d = bar->rangeDialog;
  // The dialog has no field for the lower total, so the bar's own first is kept. setRange writes
  // the values back to the dialog, which causes no loop because setValues does not call
  // changeCallback.
  bar->setRange(bar->first, d->minViewed, d->maxViewed, d->maxTotal, true);
  bar->redraw();
}

void VgwRangeBar::draw(VgwGLWidget*, void* data) {
  VgwRangeBar* self = static_cast<VgwRangeBar*>(data);
  VgDrawingArea& area = self->glWidget.normal;
  area.backgroundColor = self->backgroundColor;
  area.clear();
  int L, T;
  self->lengthAndThickness(L, T);
  const int c = self->capWidth;
  const bool swap = self->vertical != 0;
  // From here on p runs along the bar and q across it, so one set of drawing code serves both
  // orientations.
  auto v = [swap](float p, float q) { swap ? VgVertex2f(q, p) : VgVertex2f(p, q); };
  auto box = [&](float p0, float q0, float p1, float q1) {
    VgBeginPolygon();
    v(p0, q0);
    v(p1, q0);
    v(p1, q1);
    v(p0, q1);
    VgEndPolygon();
  };
  colour(self->capColor);
  box(-0.5f, -0.5f, c - 0.5f, T - 0.5f);
  box(L - 0.5f - c, -0.5f, L - 0.5f, T - 0.5f);
  // A bar too small or without a range shows only its caps.
  if (!self->hasGeometry()) return;
  VgSetFontSize(0);
  // Centres the part of the font above the baseline: with a thickness of 20, height 14 and descent
  // 4 the baseline is 5.
  const int baseline = int(std::trunc(T * 0.5 - 0.5 * (VgFontHeight() - VgFontDescent())));
  auto text = [&](float p, int value, int packed) {
    char s[24];
    std::snprintf(s, sizeof s, "%d", value);
    colour(packed);
    swap ? VgRasterPos2f(float(baseline), p) : VgRasterPos2f(p, float(baseline));
    VgDrawString(s);
  };
  char s[24];
  if (self->showLabels) {
    // End labels are drawn only if they fit between the caps, and before the thumb, which may
    // cover them.
    const int avail = L - 2 * c - 1;
    std::snprintf(s, sizeof s, "%d", self->first);
    if (VgStringWidth(s) < avail) text(float(c + 1), self->first, 0xFFFFFF);
    std::snprintf(s, sizeof s, "%d", self->last);
    const int w = VgStringWidth(s);
    if (w < avail) text(float(L - c - 1 - w), self->last, 0xFFFFFF);
  }
  int face = self->faceColor, light = self->lightColor, dark = self->darkColor, label = self->labelColor;
  // Only the local copies are darkened, so the bar's own colours return when it is unlocked.
  if (self->locked) {
    face = darker(face);
    light = darker(light);
    dark = darker(dark);
    label = 0xFFFFFF;
  }
  int fhs, ts, te, lhe;
  self->thumbGeometry(fhs, ts, te, lhe);
  const float shadow = float(VwShadowThickness);
  const bool pressedThumb = self->dragMode == 2;
  // A thumb being dragged swaps its light and dark edges and so looks pressed in.
  VgBevelBox(float(fhs), 0, float(lhe), float(T - 1), face, pressedThumb ? dark : light, shadow,
             pressedThumb ? light : dark, swap);
  // The grip fits the smaller of thickness and cap width. With 20 and 15 and a shadow of 2 it is
  // 15 - 4 - 4 = 7 pixels; at zero or less the grips are left out.
  const int knob = std::min(T, c) - 2 * VwShadowThickness - 4;
  auto grip = [&](float centre, bool red) {
    // Truncating puts the square on whole pixels: centre 45 with size 7 starts at 41 and ends at
    // 47. The grip being dragged is red, as red is the low byte.
    const float x0 = std::trunc(centre - knob * 0.5f), y0 = std::trunc(T * 0.5f - knob * 0.5f);
    VgBevelBox(x0, y0, x0 + knob - 1, y0 + knob - 1, red ? 0x0000A0 : face, dark, shadow, light, swap);
  };
  if (knob > 0) {
    grip((fhs + ts) * 0.5f, self->dragMode == 1);
    grip((te + lhe) * 0.5f, self->dragMode == 3);
  }
  if (self->showLabels) {
    // Pixel width of the thumb without its handles, both ends included: 50 to 89 is 40. A frame
    // number wider than this is not drawn.
    const int thumb = te + 1 - ts;
    std::snprintf(s, sizeof s, "%d", self->viewedFirst);
    if (VgStringWidth(s) <= thumb) text(float(ts), self->viewedFirst, label);
    std::snprintf(s, sizeof s, "%d", self->viewedLast);
    const int w = VgStringWidth(s);
    if (w <= thumb) text(float(te - w), self->viewedLast, label);
  }
}
