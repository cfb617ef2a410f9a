/*
 * Builds a titled frame around two text fields and turns their text into stored values. The title,
 * the field labels and the apply actions come from the subclass through virtual calls, so the
 * fields hold a pointer back to the frame. Reading takes x before y and stops at the first
 * refusal.
 */
#include "windows/motif/TwoValueFrame.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>

#include <cfloat>

#include "widgets/VwTextField.h"

TwoValueFrame::TwoValueFrame() : GUI<TwoValueFrame>(this), x(this), y(this) {}

const char* TwoValueFrame::LabelText::name() const {
  // Kept in a member because the caller gets a bare pointer into it; the next call rebuilds the
  // text and can invalidate an earlier pointer.
  name_ = std::string(frame->title()) + " " + labelText();
  return name_.c_str();
}

Widget TwoValueFrame::create(Widget parent, const char* widgetName, const VwArgList& extra) {
  frame = VwCreateWidget(XmCreateFrame, parent, widgetName, extra);
  VwArgList labelArgs;
  labelArgs.add(XmNlabelString, XtArgVal(labelArgs.addXmString(title())))
      .add(XmNframeChildType, XmFRAME_TITLE_CHILD);
  VwCreateManagedWidget(XmCreateLabelGadget, frame, "frameLabel", labelArgs);
  Widget form = VwCreateWidget(XmCreateForm, frame, "form", VwArgList());
  VwArgList xArgs;
  xArgs.attachForm("TB");
  x.create(form, "x", 6, xArgs);
  VwArgList yArgs;
  // The second field hangs on the form of the first, so x.create has to run before this.
  yArgs.attachForm("TB").attachWidget("L", x.form);
  y.create(form, "y", 6, yArgs);
  XtManageChild(form);
  XtManageChild(frame);
  return frame;
}

namespace {

bool readField(::LabelText& field, float& out) {
  float v = 0.0f;
  if (!VwGetTextFieldFloat(field.textField, field.name(), &v, -FLT_MAX, FLT_MAX)) return false;
  // The field shows the stored value times its factor: a typed 50 with factor 10 is stored as 5. A
  // refused text leaves out untouched.
  out = v / field.factor;
  return true;
}

// 1 stored, 0 empty, -1 refused.
int readNullable(::LabelText& field, VtNullable<float>& out) {
  VtStr text;
  // Emptiness is tested before parsing, so an empty field counts as null and not as a bad number.
  if (VwGetTextFieldString(text, field.textField).isEmpty()) {
    out.setNull();
    return 0;
  }
  float v = 0.0f;
  if (!readField(field, v)) return -1;
  out = v;
  return 1;
}

}  // namespace

bool TwoValueFrame::read(float& first, float& second) { return readField(x, first) && readField(y, second); }

bool TwoValueFrame::readInto(VtNullable<float>& first, VtNullable<float>& second) {
  // Null (0) passes as success, only -1 fails. When y is refused, first has already been changed.
  return readNullable(x, first) >= 0 && readNullable(y, second) >= 0;
}
