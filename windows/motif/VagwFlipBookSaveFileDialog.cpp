/*
 * Adds an options area to the kit's file dialog and keeps a frame rate and an image quality for
 * movie output. create builds two forms over the same space, both hidden; showMovieOptions and
 * showNoOptions then decide which one is seen. The rate may be set before the widgets exist,
 * because it is held in a field that create copies into the text field. Later, Return or loss of
 * focus there brings a typed rate back.
 */
#include "windows/motif/VagwFlipBookSaveFileDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/TextF.h>

#include <cfloat>
#include <cstdio>

#include "widgets/VwArgList.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"

namespace {

// A local string is enough, because a Motif label copies its labelString while it is created. The
// caller's list is added to, so callers pass a fresh one.
Widget label(Widget parent, const char* name, const char* text, VwArgList& a) {
  VwXmStr s(text);
  a.add(XmNlabelString, XtArgVal(s.xmString()));
  return VwCreateManagedWidget(XmCreateLabel, parent, name, a);
}

void frameRateLeft(Widget, XtPointer dialog, XtPointer) {
  static_cast<VagwFlipBookDialog_SaveFileDialog*>(dialog)->frameRateEntered();
}

}  // namespace

void VagwFlipBookDialog_SaveFileDialog::create(Widget parent, const char* name) {
  enableExtraArea();
  VwDialogBase::create(parent, name);
  Widget area = childAreaWidget;
  // Without an area the widget pointers stay null, and showMovieOptions, showNoOptions and
  // setFrameRate then skip their widget calls.
  if (!area) return;
  VwArgList fr;
  fr.add(XmNmarginWidth, 5).add(XmNmarginHeight, 5).attachForm("LRTB");
  Widget frame = VwCreateManagedWidget(XmCreateFrame, area, "optionsFrame", fr);
  VwXmStr title("Output Options");
  VwArgList t;
  t.add(XmNlabelString, XtArgVal(title.xmString())).add(XmNchildType, XmFRAME_TITLE_CHILD);
  VwCreateManagedWidget(XmCreateLabel, frame, "optionsTitle", t);
  VwArgList of;
  of.add(XmNchildType, XmFRAME_WORKAREA_CHILD);
  Widget form = VwCreateManagedWidget(XmCreateForm, frame, "optionsForm", of);

  // Both option forms fill the same parent and stay managed, so its layout counts them both and
  // switching takes no more than mapping.
  VwArgList n;
  n.attachForm("LRTB").add(XmNmappedWhenManaged, False);
  nullOptionsForm = VwCreateManagedWidget(XmCreateForm, form, "nullOptionsForm", n);
  VwArgList nl;
  nl.attachForm("LRTB");
  label(nullOptionsForm, "nullLabel", "No options for this output type.", nl);

  VwArgList m;
  m.attachForm("LRTB").add(XmNmappedWhenManaged, False);
  mjpegOptionsForm = VwCreateManagedWidget(XmCreateForm, form, "mjpegOptionsForm", m);
  VwArgList rf;
  rf.attachForm("LTB");
  Widget rateForm = VwCreateManagedWidget(XmCreateForm, mjpegOptionsForm, "frameRateForm", rf);
  VwArgList rl;
  rl.attachForm("LTB");
  Widget rateLabel = label(rateForm, "frameRateLabel", "Frame Rate:", rl);
  VwArgList rt;
  rt.add(XmNcolumns, 7).add(XmNeditable, True).attachWidgetOffset("L", rateLabel, 5).attachForm("RTB");
  frameRateText = VwCreateManagedWidget(XmCreateTextField, rateForm, "frameRateText", rt);
  XtAddCallback(frameRateText, XmNactivateCallback, frameRateLeft, this);
  XtAddCallback(frameRateText, XmNlosingFocusCallback, frameRateLeft, this);
  setFrameRate(frameRate);

  // A resource on the area widget overrides the stored quality, so it is read before setRange
  // takes the value.
  if (VwHasResource(area, "flipBookImageOutputQuality"))
    quality = VwGetIntResource(area, "flipBookImageOutputQuality");
  qualityScale.labelText = "Image Quality:";
  qualityScale.minimum = 1;
  qualityScale.maximum = 100;
  VwArgList q;
  q.attachForm("RT").attachWidgetOffset("L", rateForm, 20);
  qualityScale.create(mjpegOptionsForm, "qualityScaleText", q);
  qualityScale.setRange(1, 100, quality);
  qualityScale.manage();
}

void VagwFlipBookDialog_SaveFileDialog::showMovieOptions() {
  if (mjpegOptionsForm) XtSetMappedWhenManaged(mjpegOptionsForm, True);
  if (nullOptionsForm) XtSetMappedWhenManaged(nullOptionsForm, False);
}

void VagwFlipBookDialog_SaveFileDialog::showNoOptions() {
  if (nullOptionsForm) XtSetMappedWhenManaged(nullOptionsForm, True);
  if (mjpegOptionsForm) XtSetMappedWhenManaged(mjpegOptionsForm, False);
}

void VagwFlipBookDialog_SaveFileDialog::setFrameRate(float rate) {
  frameRate = rate;
  if (!frameRateText) return;
  char text[64];
  snprintf(text, sizeof text, "%.3f", double(rate));
  VwSetTextFieldString(frameRateText, text);
}

int VagwFlipBookDialog_SaveFileDialog::currentQuality() const {
  return qualityScale.form ? int(qualityScale.value()) : quality;
}

void VagwFlipBookDialog_SaveFileDialog::frameRateEntered() {
  float rate = 0;
  // rate is a local, so a failed read leaves frameRate as it was. Typing 0.5 while 24 is kept
  // fails the lower bound of 1, and setFrameRate writes "24.000" back.
  if (VwGetTextFieldFloat(frameRateText, nullptr, &rate, 1.0f, FLT_MAX)) frameRate = rate;
  setFrameRate(frameRate);
}
