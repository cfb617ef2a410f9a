#include "widgets/VwButtonRow.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>

#include <algorithm>

#include "widgets/VwAccelerator.h"
#include "widgets/VwArgList.h"
#include "widgets/VwWidget.h"

void VwButtonRowSpacing(int formWidth, int n, int width, int* start, int* gap) {
  *start = 0;
  *gap = 0;
  if (n <= 0 || formWidth < n * width) return;
  const unsigned int free = static_cast<unsigned short>(formWidth - n * width);
  *start = int(free * unsigned(n) / unsigned(3 * n - 1));
  *gap = *start / n;
}

VwButtonRowLayout::~VwButtonRowLayout() { detach(); }

void VwButtonRowLayout::detach() {
  if (!widgets_.empty() && form_) {
    XtRemoveCallback(form_, XmNdestroyCallback, formDestroyed, this);
    XtRemoveEventHandler(form_, StructureNotifyMask, True, structureChanged, this);
  }
  widgets_.clear();
}

void VwButtonRowLayout::add(Widget w) {
  if (widgets_.empty()) {
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget parent = XtParent(w);
    if (parent != form_) {
      form_ = parent;
      XtAddCallback(form_, XmNdestroyCallback, formDestroyed, this);
    }
    XtAddEventHandler(form_, StructureNotifyMask, True, structureChanged, this);
  } else {
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, widgets_.back(), nullptr);
  }
  widgets_.push_back(w);
  widthKnown = heightKnown = false;
}

void VwButtonRowLayout::remove(Widget w) {
  auto it = std::find(widgets_.begin(), widgets_.end(), w);
  if (it == widgets_.end()) return;
  widgets_.erase(it);
  if (widgets_.empty() && form_)
    XtRemoveEventHandler(form_, StructureNotifyMask, True, structureChanged, this);
}

void VwButtonRowLayout::structureChanged(Widget, XtPointer client, XEvent*, Boolean*) {
  static_cast<VwButtonRowLayout*>(client)->relayout();
}

void VwButtonRowLayout::formDestroyed(Widget, XtPointer client, XtPointer) {
  auto* self = static_cast<VwButtonRowLayout*>(client);
  self->widgets_.clear();
  self->form_ = nullptr;
}

void VwButtonRowLayout::relayout() {
  if (widgets_.empty()) return;
  Dimension formWidth = 0;
  XtVaGetValues(form_, XmNwidth, &formWidth, nullptr);
  const int n = int(widgets_.size());
  if (!widthKnown) {
    Dimension widest = 0;
    for (Widget w : widgets_) {
      XtWidgetGeometry preferred;
      XtQueryGeometry(w, nullptr, &preferred);
      widest = std::max(widest, preferred.width);
    }
    for (Widget w : widgets_) XtVaSetValues(w, XmNwidth, widest, nullptr);
    commonWidth = widest;
    widthKnown = true;
  }
  if (!heightKnown) {
    Dimension tallest = 0;
    bool any = false;
    for (Widget w : widgets_) {
      if (!XmIsPushButton(w) && !XmIsPushButtonGadget(w)) continue;
      XtWidgetGeometry preferred;
      XtQueryGeometry(w, nullptr, &preferred);
      tallest = std::max(tallest, preferred.height);
      any = true;
    }
    if (any)
      for (Widget w : widgets_) XtVaSetValues(w, XmNheight, tallest, nullptr);
    commonHeight = tallest;
    heightKnown = true;
  }
  int start = 0, gap = 0;
  VwButtonRowSpacing(formWidth, n, commonWidth, &start, &gap);
  for (int k = 0; k < n; ++k)
    XtVaSetValues(widgets_[size_t(k)], XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
                  start + k * (commonWidth + gap), nullptr);
}

VwButtonRow::VwButtonRow(int type) : type(type) {}

Widget VwButtonRow::createButton(const VtStr& label) {
  VtStr name = label + "Btn";
  VwArgList args;
  args.add(XmNlabelString, XtArgVal(args.addXmString(label.chars())));
  args.add(XmNmarginWidth, VwCompactLayout ? 5 : 10).add(XmNmarginHeight, VwCompactLayout ? 0 : 2);
  args.add(XmNshadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
  if (buttons.count() > 0) args.attachWidget("L", buttons.last());
  Widget w = VwCreateManagedWidgetArgs(XmCreatePushButton, form, name.chars(), args);
  buttons.append(w);
  return w;
}

Widget VwButtonRow::create(Widget parent, const char* name, Widget topWidget, int topOffset) {
  VwArgList args;
  args.attachForm("LRB");
  if (topWidget) args.attachWidgetOffset("T", topWidget, topOffset);
  if (grow)
    args.add(XmNresizePolicy, XmRESIZE_GROW);
  else
    args.add(XmNresizable, False);
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  switch (type) {
    case VwOkButton:
      createButton(okLabel);
      break;
    case VwOkCancelButtons:
      createButton(okLabel);
      createButton(cancelLabel);
      break;
    case VwCloseButton:
      createButton(closeLabel);
      break;
    case VwOkApplyCancelButtons:
      createButton(okLabel);
      createButton(applyLabel);
      createButton(cancelLabel);
      break;
    case VwApplyCancelButtons:
      createButton(applyLabel);
      createButton(cancelLabel);
      break;
    default:
      break;
  }
  if (help) createButton(helpLabel);
  for (int i = 0; i < buttons.count(); ++i) layout.add(buttons[i]);
  if (Widget cancel = cancelButton()) VwSetAccelerator(cancel, "<Key>Esc");
  return form;
}

Widget VwButtonRow::okButton() const {
  return (type == VwOkButton || type == VwOkCancelButtons || type == VwOkApplyCancelButtons) ? button(0)
                                                                                             : nullptr;
}

Widget VwButtonRow::applyButton() const {
  if (type == VwOkApplyCancelButtons) return button(1);
  if (type == VwApplyCancelButtons) return button(0);
  return nullptr;
}

Widget VwButtonRow::cancelButton() const {
  switch (type) {
    case VwOkCancelButtons:
    case VwApplyCancelButtons:
      return button(1);
    case VwCloseButton:
      return button(0);
    case VwOkApplyCancelButtons:
      return button(2);
    default:
      return nullptr;
  }
}

Widget VwButtonRow::helpButton() const { return help ? button(buttons.count() - 1) : nullptr; }

void VwButtonRow::addCallbacks(XtCallbackProc first, XtCallbackProc second, XtCallbackProc third,
                               XtPointer client) {
  XtCallbackProc procs[3] = {first, second, third};
  for (int i = 0; i < 3; ++i)
    if (procs[i] && button(i)) XtAddCallback(button(i), XmNactivateCallback, procs[i], client);
}

void VwButtonRow::addHelpCallback(XtCallbackProc proc, XtPointer client) {
  if (Widget h = buttons.count() ? buttons.last() : nullptr)
    XtAddCallback(h, XmNactivateCallback, proc, client);
}

void VwButtonRow::setSensitive(bool on) {
  for (int i = 0; i < buttons.count(); ++i) XtSetSensitive(buttons[i], on);
}

void VwButtonRow::manage() {
  if (form) XtManageChild(form);
}

void VwButtonRow::unmanage() {
  if (form) XtUnmanageChild(form);
}
