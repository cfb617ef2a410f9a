#include "widgets/VwArrowPair.h"

#include <X11/IntrinsicP.h>
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <cstring>

#include "widgets/VwWidget.h"

VwArrowPair::~VwArrowPair() {
  if (form) {
    XtRemoveCallback(form, XmNdestroyCallback, destroyed, this);
    XtDestroyWidget(form);
  }
  reset();
}

void VwArrowPair::reset() {
  form = upButton = downButton = labelWidget = nullptr;
  label = VtStr();
  upHook = downHook = nullptr;
  hookData = nullptr;
}

void VwArrowPair::destroyed(Widget, XtPointer client, XtPointer) {
  static_cast<VwArrowPair*>(client)->reset();
}

void VwArrowPair::up(Widget, XtPointer client, XtPointer) {
  auto* a = static_cast<VwArrowPair*>(client);
  if (a->upHook) a->upHook(a, a->hookData);
}

void VwArrowPair::down(Widget, XtPointer client, XtPointer) {
  auto* a = static_cast<VwArrowPair*>(client);
  if (a->downHook) a->downHook(a, a->hookData);
}

Widget VwArrowPair::create(Widget parent, const VtStr& name, const VwArgList& args) {
  if (label.isNull()) label = name;
  VwArgList top(args);
  top.add(XmNnavigationType, XmNONE).add(XmNmarginHeight, 0);
  form = VwCreateWidgetArgs(XmCreateForm, parent, name.chars(), top);
  XtAddCallback(form, XmNdestroyCallback, destroyed, this);
  VwArgList outerArgs;
  outerArgs.add(XmNmarginHeight, 0).add(XmNshadowThickness, VwShadowThickness).add(XmNnavigationType, XmNONE);
  outerArgs.attachFormOffset("LRTB", VwShadowThickness);
  Widget outer = VwCreateWidgetArgs(XmCreateForm, form, "outerForm", outerArgs);
  VwArgList innerArgs;
  innerArgs.add(XmNmarginHeight, 0)
      .add(XmNnavigationType, XmNONE)
      .attachFormOffset("LRTB", VwShadowThickness);
  Widget inner = VwCreateWidgetArgs(XmCreateForm, outer, "innerForm", innerArgs);
  auto arrow = [&](const char* n, unsigned char direction, Widget leftOf) {
    VwArgList a;
    a.add(XmNmarginHeight, 0).add(XmNarrowDirection, direction).add(XmNshadowThickness, 0);
    a.add(XmNdetailShadowThickness, VwShadowThickness).add(XmNhighlightThickness, VwHighlightThickness);
    a.attachForm("TB");
    if (leftOf)
      a.attachWidget("L", leftOf);
    else
      a.attachForm("L");
    return VwCreateManagedWidgetArgs(XmCreateArrowButton, inner, n, a);
  };
  upButton = arrow("incBtn", XmARROW_UP, nullptr);
  VwAutoRepeat::attach(&upRepeat, upButton, 0);
  XtAddCallback(upButton, XmNactivateCallback, up, this);
  downButton = arrow("decBtn", XmARROW_DOWN, upButton);
  VwAutoRepeat::attach(&downRepeat, downButton, 0);
  XtAddCallback(downButton, XmNactivateCallback, down, this);
  VwArgList lf;
  lf.add(XmNmarginHeight, 0).attachWidget("L", downButton).attachForm("RTB");
  Widget labelForm = VwCreateWidgetArgs(XmCreateForm, inner, "labelForm", lf);
  XmRemoveTabGroup(labelForm);
  VwArgList la;
  la.add(XmNlabelString, XtArgVal(la.addXmString(label.chars()))).add(XmNalignment, XmALIGNMENT_BEGINNING);
  la.add(XmNhighlightThickness, 0).add(XmNshadowThickness, 0).add(XmNmarginHeight, 0).add(XmNmarginWidth, 5);
  la.add(XmNfillOnArm, False).attachForm("LRTB");
  labelWidget = VwCreateManagedWidgetArgs(XmCreateLabel, labelForm, "label", la);
  XtManageChild(labelForm);
  XtManageChild(inner);
  XtManageChild(outer);
  return form;
}

void VwArrowPair::manage() {
  if (form) XtManageChild(form);
}
void VwArrowPair::unmanage() {
  if (form) XtUnmanageChild(form);
}

void VwArrowPair::setLabel(const char* text) {
  label = text;
  if (labelWidget) VwSetLabelString(labelWidget, text);
}

void VwArrowPair::redrawArrows() {
  if (!form || !XtIsRealized(form)) return;
  VwClearAndRedraw(upButton);
  VwClearAndRedraw(downButton);
}

void VwArrowPair::setSensitivity(bool all, bool up, bool down) {
  XtSetSensitive(form, all);
  XtSetSensitive(upButton, up);
  XtSetSensitive(downButton, down);
  redrawArrows();
}

void VwArrowPair::followMoveState(int state) {
  bool all = true, up = true, down = true;
  switch (state) {
    case 1:
      up = false;
      break;
    case 2:
      break;
    case 3:
      all = false;
      break;
    default:
      down = false;
      break;
  }
  setSensitivity(all, up, down);
}

void VwClearAndRedraw(Widget w) {
  if (!XtIsRealized(w)) return;
  XClearArea(XtDisplay(w), XtWindow(w), 0, 0, w->core.width, w->core.height, False);
  XtExposeProc expose = XtClass(w)->core_class.expose;
  if (!expose) return;
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xexpose.type = Expose;
  e.xexpose.display = XtDisplay(w);
  e.xexpose.window = XtWindow(w);
  e.xexpose.width = w->core.width;
  e.xexpose.height = w->core.height;
  expose(w, &e, nullptr);
}
