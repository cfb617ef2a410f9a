/*
 * Puts a wheel and a text field for one value into a form and connects both to the base class.
 * Static callbacks turn their client pointer back into the object and pass wheel movements and
 * finished text on, while the base class reaches the field through setText, readInt and readFloat.
 * create has to run before manage, which refreshes the display before showing it. Once the form is
 * destroyed the pointers are null, and the calls that need them do nothing or return false.
 */
#include "widgets/VwThumbWheelText.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/TextF.h>

#include <cfloat>
#include <climits>

#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"

VwThumbWheelText::VwThumbWheelText(const VuThumbWheelTextSettings& settings) : VuThumbWheelText(settings) {}

VwThumbWheelText::~VwThumbWheelText() {
  // The widgets stay with their parent; none may call into this object.
  if (textField) {
    XtRemoveCallback(textField, XmNactivateCallback, entered, this);
    // The focus callback is added just when updateOnFocusLoss is set; Xt ignores the removal of a
    // callback that isn't on the list.
    XtRemoveCallback(textField, XmNlosingFocusCallback, entered, this);
  }
  if (form) XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
  form = labelWidget = textField = nullptr;
}

Widget VwThumbWheelText::create(Widget parent, const char* name, const VwArgList& args) {
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);
  Pixel background = 0;
  XtVaGetValues(form, XmNbackground, &background, nullptr);

  VwArgList t;
  if (!columns.isNull()) t.add(XmNcolumns, columns.value());
  // The row is built from right to left: the field holds the right edge, the wheel attaches to the
  // field, and the label takes what remains on the left. Each widget must exist before its
  // neighbour can attach to it.
  t.attachForm("RT")
      .add(XmNshadowThickness, VwShadowThickness)
      .add(XmNhighlightThickness, VwHighlightThickness);
  textField = VwCreateManagedWidgetArgs(XmCreateTextField, form, "text", t);
  VwSetTextFieldEditable(textField, true);
  XtAddCallback(textField, XmNactivateCallback, entered, this);
  if (updateOnFocusLoss) XtAddCallback(textField, XmNlosingFocusCallback, entered, this);

  VwArgList w;
  if (!width.isNull()) w.add(XmNwidth, width.value());
  // Equal limits give the wheel without ends; its starting position is then computed from the
  // current value.
  thumbWheel.maximum = thumbWheel.minimum = 1;
  thumbWheel.position = thumbWheel.valueToPosition(fixedValue());
  thumbWheel.showHome = false;
  thumbWheel.setHomeVisible(false);
  w.add(XmNbackground, XtArgVal(background)).attachWidgetOffset("R", textField, 5).attachForm("TB");
  thumbWheel.create(form, "thumbWheel", w);
  thumbWheel.manage();

  if (!label.isNull()) {
    VwArgList l;
    l.add(XmNlabelString, XtArgVal(l.addXmString(label.chars()))).add(XmNalignment, XmALIGNMENT_BEGINNING);
    l.attachForm("L").attachWidget("R", thumbWheel.form).attachForm("TB");
    labelWidget = VwCreateManagedWidgetArgs(XmCreateLabel, form, "label", l);
  }
  thumbWheel.pressCallback = wheelPressedHook;
  thumbWheel.dragCallback = wheelDraggedHook;
  thumbWheel.releaseCallback = wheelReleasedHook;
  // One pointer serves the three hooks, each of which casts it back to this class.
  thumbWheel.pressData = thumbWheel.dragData = thumbWheel.releaseData = this;
  return form;
}

void VwThumbWheelText::manage() {
  if (!form) return;
  refresh();
  XtManageChild(form);
}

void VwThumbWheelText::unmanage() {
  if (form) XtUnmanageChild(form);
}

void VwThumbWheelText::setText(const VtStr& text) {
  if (textField) VwSetTextFieldString(textField, text.chars());
}

bool VwThumbWheelText::readInt(int* out) {
  // The limits span the whole range of the type, so they turn no int away. Without a field the
  // result is false and *out stays untouched.
  return textField && VwGetTextFieldInt(textField, nullptr, out, INT_MIN, INT_MAX);
}

bool VwThumbWheelText::readFloat(float* out) {
  return textField && VwGetTextFieldFloat(textField, nullptr, out, -FLT_MAX, FLT_MAX);
}

void VwThumbWheelText::formDestroyed(Widget, XtPointer client, XtPointer) {
  auto* self = static_cast<VwThumbWheelText*>(client);
  self->form = self->labelWidget = self->textField = nullptr;
}

void VwThumbWheelText::entered(Widget, XtPointer client, XtPointer) {
  static_cast<VwThumbWheelText*>(client)->textEntered();
}

void VwThumbWheelText::wheelPressedHook(VuThumbWheel*, void* client, VwThumbWheelCallbackData*) {
  static_cast<VwThumbWheelText*>(client)->wheelPressed();
}

void VwThumbWheelText::wheelDraggedHook(VuThumbWheel*, void* client, VwThumbWheelCallbackData* d) {
  static_cast<VwThumbWheelText*>(client)->wheelDragged(d->value, d->shift, d->control, d->alt);
}

void VwThumbWheelText::wheelReleasedHook(VuThumbWheel*, void* client, VwThumbWheelCallbackData*) {
  static_cast<VwThumbWheelText*>(client)->wheelReleased();
}
