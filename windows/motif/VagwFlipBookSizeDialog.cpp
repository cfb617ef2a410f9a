/*
 * Lets the user enter a render width and height, either freely or tied to the viewpoint aspect.
 * Two pairs of rows share one place: the match pair, where one side is typed and the other worked
 * out from aspect, and the plain pair, where both are typed. fillSize writes to both pairs, while
 * readSize reads the pair that the match toggle selects. Return in a text field checks the entry
 * and goes on to applyPressed. createContents has to run before show, which writes to the row
 * widgets.
 */
#include "windows/motif/VagwFlipBookSizeDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <climits>

#include "widgets/VwArgList.h"
#include "widgets/VwButtonRow.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"

namespace {

typedef VagwFlipBookDialog_SizeDialog Dlg;

// The member function is a template argument, which leaves the client data free to carry the
// dialog pointer.
template <void (Dlg::*Action)()>
void call(Widget, XtPointer dialog, XtPointer) {
  (static_cast<Dlg*>(dialog)->*Action)();
}

Widget labelWidget(Widget parent, const char* name, const char* text, VwArgList& a) {
  VwXmStr s(text);
  a.add(XmNlabelString, XtArgVal(s.xmString()));
  return VwCreateManagedWidget(XmCreateLabel, parent, name, a);
}

// Five characters at most, so the largest number that can be typed is 99999.
Widget textField(Widget parent, const char* name, VwArgList& a) {
  a.add(XmNcolumns, 5).add(XmNmaxLength, 5).add(XmNeditable, True);
  return VwCreateManagedWidget(XmCreateTextField, parent, name, a);
}

// Returns a temporary. Callers use chars() on it within the create call, where it still lives; a
// pointer kept beyond that statement would dangle.
VtStr named(const char* base, const char* suffix) { return VtStr(base) + suffix; }

// A size with a side of zero or less counts as not available.
bool positive(const int size[2]) { return size[0] > 0 && size[1] > 0; }

}  // namespace

VagwFlipBookDialog_SizeDialog::VagwFlipBookDialog_SizeDialog() {
  setTitle("Render Size");
  setButtons(VwOkApplyCancelButtons);
  setModal(1);
  setResizable(false);
  setGrowResizePolicy();
}

// Brings the fields, buttons and frame up to date with the sizes held now, before the base class
// shows the dialog.
void VagwFlipBookDialog_SizeDialog::show() {
  fillSize(width, height);
  updateSensitivity();
  updateSizeFromFrame();
  VwDialogBase::show();
}

// Both pairs get the number, so the two modes start from the same size. The sides are tested
// separately: fillSize(640, 0) sets the widths to 640 and leaves the heights alone. applyPressed
// is not called here.
void VagwFlipBookDialog_SizeDialog::fillSize(int w, int h) {
  if (h > 0) {
    VwSetTextFieldInt(matchHeight.text, h);
    VwSetTextFieldInt(noMatchHeight.text, h);
  }
  if (w > 0) {
    VwSetTextFieldInt(matchWidth.text, w);
    VwSetTextFieldInt(noMatchWidth.text, w);
  }
}

bool VagwFlipBookDialog_SizeDialog::matching() const {
  return matchToggle && XmToggleButtonGetState(matchToggle);
}

// Height is not read if width fails. namedRead decides whether the field names are handed to the
// reader for its error box. Zero is within the accepted range.
bool VagwFlipBookDialog_SizeDialog::readSize(int* w, int* h, bool namedRead) {
  const Row& rw = matching() ? matchWidth : noMatchWidth;
  const Row& rh = matching() ? matchHeight : noMatchHeight;
  return VwGetTextFieldInt(rw.text, namedRead ? "Width" : nullptr, w, 0, INT_MAX) &&
         VwGetTextFieldInt(rh.text, namedRead ? "Height" : nullptr, h, 0, INT_MAX);
}

bool VagwFlipBookDialog_SizeDialog::applyAllowed() {
  int w = 0, h = 0;
  return readSize(&w, &h, true);
}

// The text form and the value label lie over the same part of the row, so one is hidden when the
// other appears. Use it on rows from matchRow; plainRow creates neither widget.
void VagwFlipBookDialog_SizeDialog::showRowText(Row& row, bool text) {
  XtSetMappedWhenManaged(row.textForm, text ? True : False);
  XtSetMappedWhenManaged(row.value, text ? False : True);
}

void VagwFlipBookDialog_SizeDialog::setMatching(bool on) {
  if (on) {
    XtManageChild(matchDimForm);
    XtSetMappedWhenManaged(matchDimForm, True);
    XtSetMappedWhenManaged(noMatchDimForm, False);
    // Turning matching on starts with width as the typed side, whichever row was chosen earlier.
    showRowText(matchWidth, true);
    showRowText(matchHeight, false);
    // The last argument, False, keeps the valueChanged callbacks from running, so chooseMatchRow
    // is not entered from here.
    XmToggleButtonSetState(matchWidth.toggle, True, False);
    XmToggleButtonSetState(matchHeight.toggle, False, False);
  } else {
    XtSetMappedWhenManaged(noMatchDimForm, True);
    XtSetMappedWhenManaged(matchDimForm, False);
  }
  updateSensitivity();
}

// Makes two separate toggles act as a radio pair and moves the text field to the chosen row,
// leaving the other with its value label.
void VagwFlipBookDialog_SizeDialog::chooseMatchRow(bool widthRow) {
  Row& chosen = widthRow ? matchWidth : matchHeight;
  Row& other = widthRow ? matchHeight : matchWidth;
  // The chosen row stays on when pressed again.
  XmToggleButtonSetState(chosen.toggle, True, False);
  XmToggleButtonSetState(other.toggle, False, False);
  showRowText(chosen, true);
  showRowText(other, false);
}

// Adding 0.5 before the cut to int rounds the height: 640 at aspect 1.5 gives 426.67, then 427.17,
// so 427. The result goes into the hidden height text as well as the label, because readSize reads
// the texts. applyPressed comes last so that both sides are in place.
void VagwFlipBookDialog_SizeDialog::matchWidthEntered() {
  int w = 0;
  if (!VwGetTextFieldInt(matchWidth.text, "Width", &w, 0, INT_MAX)) return;
  const int h = int(float(w) / aspect + 0.5f);
  VwSetTextFieldInt(matchHeight.text, h);
  VwSetLabelInt(matchHeight.value, h);
  VwSetLabelInt(matchWidth.value, w);
  applyPressed();
}

// The mirror of matchWidthEntered: 480 at aspect 1.5 gives a width of 720. A failed read returns
// before a widget is changed.
void VagwFlipBookDialog_SizeDialog::matchHeightEntered() {
  int h = 0;
  if (!VwGetTextFieldInt(matchHeight.text, "Height", &h, 0, INT_MAX)) return;
  const int w = int(float(h) * aspect + 0.5f);
  VwSetTextFieldInt(matchWidth.text, w);
  VwSetLabelInt(matchWidth.value, w);
  VwSetLabelInt(matchHeight.value, h);
  applyPressed();
}

// The field where Return was pressed is read first and by name, the other after it with a null
// name. Both must hold integers of zero or more for applyPressed to run.
void VagwFlipBookDialog_SizeDialog::plainEntered(bool widthField) {
  int w = 0, h = 0;
  const bool ok = widthField ? VwGetTextFieldInt(noMatchWidth.text, "Width", &w, 0, INT_MAX) &&
                                   VwGetTextFieldInt(noMatchHeight.text, nullptr, &h, 0, INT_MAX)
                             : VwGetTextFieldInt(noMatchHeight.text, "Height", &h, 0, INT_MAX) &&
                                   VwGetTextFieldInt(noMatchWidth.text, nullptr, &w, 0, INT_MAX);
  if (ok) applyPressed();
}

void VagwFlipBookDialog_SizeDialog::updateSensitivity() {
  if (viewpointButton)
    XtSetSensitive(viewpointButton, viewpointAspectSize[0] >= 1 && viewpointAspectSize[1] > 0);
  // Off while matching, because the film plate's sides need not fit the viewpoint aspect.
  // setMatching therefore calls this method after a switch.
  if (filmPlateButton) XtSetSensitive(filmPlateButton, positive(filmPlateSize) && !matching());
}

void VagwFlipBookDialog_SizeDialog::updateSizeFromFrame() {
  if (!sizeFromFrame) return;
  if (positive(viewpointAspectSize) || positive(filmPlateSize)) {
    XtManageChild(sizeFromFrame);
    XtVaSetValues(springBox.form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sizeFromFrame,
                  XmNtopOffset, 5, nullptr);
  } else {
    XtUnmanageChild(sizeFromFrame);
    // The spring box otherwise hangs 5 below the frame; with the frame unmanaged it moves to the
    // top of the form.
    XtVaSetValues(springBox.form, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 0, nullptr);
  }
}

// Builds a toggle at the left, then a form with the label and, from 45 percent of its width, both
// a value label and a text form. Both start mapped, so showRowText has to follow. A null above
// puts the row at the top of its parent.
VagwFlipBookDialog_SizeDialog::Row VagwFlipBookDialog_SizeDialog::matchRow(Widget parent, const char* base,
                                                                           const char* text, Widget above) {
  Row r;
  VwArgList o;
  o.add(XmNresizePolicy, XmRESIZE_GROW).attachForm("LR");
  if (above)
    o.attachWidgetOffset("T", above, 4);
  else
    o.attachForm("T");
  r.outerForm = VwCreateManagedWidget(XmCreateForm, parent, named(base, "OuterForm").chars(), o);
  VwXmStr empty("");
  VwArgList t;
  t.add(XmNlabelString, XtArgVal(empty.xmString()))
      .add(XmNindicatorType, XmONE_OF_MANY)
      .add(XmNmarginWidth, 0)
      .add(XmNmarginHeight, 0)
      .add(XmNspacing, 0)
      .attachForm("LTB");
  r.toggle = VwCreateManagedWidget(XmCreateToggleButton, r.outerForm, named(base, "Toggle").chars(), t);
  VwArgList f;
  f.add(XmNresizePolicy, XmRESIZE_GROW).attachWidget("L", r.toggle).attachForm("RTB");
  r.form = VwCreateManagedWidget(XmCreateForm, r.outerForm, named(base, "Form").chars(), f);
  VwArgList l;
  l.attachForm("LTB");
  r.label = labelWidget(r.form, named(base, "Label").chars(), text, l);
  VwArgList v;
  v.attachPosition("L", 45).attachForm("TB");
  r.value = labelWidget(r.form, named(base, "Value").chars(), "???", v);
  VwArgList tf;
  tf.add(XmNresizePolicy, XmRESIZE_GROW).attachPosition("L", 45).attachForm("TBR");
  r.textForm = VwCreateManagedWidget(XmCreateForm, r.form, named(base, "TextForm").chars(), tf);
  VwArgList tx;
  tx.attachForm("LRTB");
  r.text = textField(r.textForm, named(base, "Text").chars(), tx);
  return r;
}

// Keeps the outline of matchRow without the value label. The toggle is unmapped yet managed, so it
// still takes up its width and the labels line up with those of the match rows.
VagwFlipBookDialog_SizeDialog::Row VagwFlipBookDialog_SizeDialog::plainRow(Widget parent, const char* base,
                                                                           const char* text, Widget above) {
  Row r;
  VwArgList o;
  o.add(XmNresizePolicy, XmRESIZE_GROW).attachForm("LR");
  if (above)
    o.attachWidgetOffset("T", above, 4);
  else
    o.attachForm("T");
  r.outerForm = VwCreateManagedWidget(XmCreateForm, parent, named(base, "OuterForm").chars(), o);
  VwXmStr empty("");
  VwArgList t;
  t.add(XmNlabelString, XtArgVal(empty.xmString()))
      .add(XmNindicatorType, XmONE_OF_MANY)
      .add(XmNmarginWidth, 0)
      .add(XmNmarginHeight, 0)
      .add(XmNspacing, 0)
      .add(XmNmappedWhenManaged, False)
      .attachForm("LTB");
  r.toggle =
      VwCreateManagedWidget(XmCreateToggleButton, r.outerForm, named(base, "UnmappedToggle").chars(), t);
  VwArgList f;
  f.attachWidget("L", r.toggle).attachForm("RTB");
  r.form = VwCreateManagedWidget(XmCreateForm, r.outerForm, "form", f);
  VwArgList l;
  l.attachForm("LTB");
  r.label = labelWidget(r.form, named(base, "Label").chars(), text, l);
  VwArgList tx;
  tx.attachPosition("L", 45).attachForm("TBR");
  r.text = textField(r.form, named(base, "Text").chars(), tx);
  return r;
}

// Builds from top to bottom, because an attachment names a widget that must already exist. The
// callback lambdas capture nothing, as they must convert to plain Xt function pointers, and get
// the dialog through the client data.
void VagwFlipBookDialog_SizeDialog::createContents(Widget childArea) {
  VwArgList fr;
  fr.attachForm("LRT");
  sizeFromFrame = VwCreateManagedWidget(XmCreateFrame, childArea, "sizeFromFrame", fr);
  {
    VwXmStr title("Use Size Of");
    VwArgList t;
    t.add(XmNlabelString, XtArgVal(title.xmString())).add(XmNchildType, XmFRAME_TITLE_CHILD);
    VwCreateManagedWidget(XmCreateLabel, sizeFromFrame, "sizeFromFrameLabel", t);
    VwArgList f;
    f.add(XmNchildType, XmFRAME_WORKAREA_CHILD);
    Widget form = VwCreateManagedWidget(XmCreateForm, sizeFromFrame, "sizeFromForm", f);
    VwXmStr vp("Viewpoint Aspect Rectangle"), fp("Film Plate");
    VwArgList a;
    a.add(XmNlabelString, XtArgVal(vp.xmString())).attachFormOffset("LRT", 2);
    viewpointButton = VwCreateManagedWidget(XmCreatePushButton, form, "vpAspectRectSizeBtn", a);
    VwArgList b;
    b.add(XmNlabelString, XtArgVal(fp.xmString()))
        .attachFormOffset("LRB", 2)
        .attachWidgetOffset("T", viewpointButton, 2);
    filmPlateButton = VwCreateManagedWidget(XmCreatePushButton, form, "filmPlateSizeBtn", b);
    XtAddCallback(
        viewpointButton, XmNactivateCallback,
        [](Widget, XtPointer d, XtPointer) {
          auto* self = static_cast<Dlg*>(d);
          self->fillSize(self->viewpointAspectSize[0], self->viewpointAspectSize[1]);
        },
        this);
    XtAddCallback(
        filmPlateButton, XmNactivateCallback,
        [](Widget, XtPointer d, XtPointer) {
          auto* self = static_cast<Dlg*>(d);
          self->fillSize(self->filmPlateSize[0], self->filmPlateSize[1]);
        },
        this);
  }

  VwArgList sb;
  sb.attachForm("LR").attachWidgetOffset("T", sizeFromFrame, 5);
  springBox.create(childArea, "toggleSpringBox", sb);
  {
    VwXmStr text("Match Viewpoint Aspect");
    VwArgList t;
    // Starts unset, in agreement with matchDimForm being unmapped below and noMatchDimForm mapped.
    t.add(XmNlabelString, XtArgVal(text.xmString())).add(XmNset, XmUNSET);
    matchToggle = VwCreateManagedWidget(XmCreateToggleButton, springBox.form, "matchAspectToggle", t);
    XtAddCallback(
        matchToggle, XmNvalueChangedCallback,
        [](Widget w, XtPointer d, XtPointer) {
          static_cast<Dlg*>(d)->setMatching(XmToggleButtonGetState(w));
        },
        this);
  }
  springBox.manage();

  VwArgList df;
  df.add(XmNresizePolicy, XmRESIZE_GROW)
      .attachForm("LR")
      .attachWidgetOffset("T", springBox.form, VwCompactLayout ? 5 : 10);
  dimensionsForm = VwCreateManagedWidget(XmCreateForm, childArea, "dimensionsForm", df);
  VwArgList m;
  m.attachForm("LRTB").add(XmNmappedWhenManaged, False);
  matchDimForm = VwCreateManagedWidget(XmCreateForm, dimensionsForm, "matchDimForm", m);
  matchWidth = matchRow(matchDimForm, "matchWidth", "Width:", nullptr);
  matchHeight = matchRow(matchDimForm, "matchHeight", "Height:", matchWidth.outerForm);
  VwArgList n;
  n.attachForm("LRTB");
  noMatchDimForm = VwCreateManagedWidget(XmCreateForm, dimensionsForm, "noMatchDimForm", n);
  noMatchWidth = plainRow(noMatchDimForm, "noMatchWidthForm", "Width:", nullptr);
  noMatchHeight = plainRow(noMatchDimForm, "noMatchHeightForm", "Height:", noMatchWidth.outerForm);
  // Width is the typed row at first, the same state that setMatching sets up.
  showRowText(matchWidth, true);
  showRowText(matchHeight, false);

  XtAddCallback(
      matchWidth.toggle, XmNvalueChangedCallback,
      [](Widget, XtPointer d, XtPointer) { static_cast<Dlg*>(d)->chooseMatchRow(true); }, this);
  XtAddCallback(
      matchHeight.toggle, XmNvalueChangedCallback,
      [](Widget, XtPointer d, XtPointer) { static_cast<Dlg*>(d)->chooseMatchRow(false); }, this);
  // Return in a match row works out the other side before applying; in a plain row it goes
  // straight to reading both.
  XtAddCallback(matchWidth.text, XmNactivateCallback, call<&Dlg::matchWidthEntered>, this);
  XtAddCallback(matchHeight.text, XmNactivateCallback, call<&Dlg::matchHeightEntered>, this);
  XtAddCallback(
      noMatchWidth.text, XmNactivateCallback,
      [](Widget, XtPointer d, XtPointer) { static_cast<Dlg*>(d)->plainEntered(true); }, this);
  XtAddCallback(
      noMatchHeight.text, XmNactivateCallback,
      [](Widget, XtPointer d, XtPointer) { static_cast<Dlg*>(d)->plainEntered(false); }, this);
}
