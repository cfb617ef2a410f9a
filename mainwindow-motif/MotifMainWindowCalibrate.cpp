// Tools > Calibrate Cameras: the dialog of the wand, the L-frame, their
// frames, the lens model and the glob finding, the solve under the work
// dialog, its result table and the view of the cameras it proposes around
// the L-frame, Apply and Cancel; and File > Import Calibration / Export
// Calibration As in anipose's TOML layout.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "mainwindow/CalibrationDialog.h"
#include "calibration/CalibrationToml.h"
#include "mainwindow-motif/CalibrationPreview.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "road/CameraCalibrationSteps.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "widgets/VwArgList.h"
#include "widgets/VwMessageBox.h"
#include "windows/motif/SelectFile.h"

// The dialog's whole state sits in one heap object, calibrateDialog, which the menu command builds
// at its first call and refills at later ones. The Calibrate button reads the fields into a run,
// checks it, solves it and stores the result together with the camera set and project it was
// solved for; the table and the preview are then filled from that stored result. Apply installs
// only a solved result whose set and project are still the current ones, while Cancel merely hides
// the form. Import and export bypass the dialog and work on the combined camera sets.
typedef MotifMainWindow::Impl MW;

// Kept between openings, so that the widgets are made once. The Widget members are plain handles
// into Motif's tree; deleting this struct does not destroy them. The text fields and toggles hold
// what the user typed, and the members from result on hold what the last run used and gave.
struct MW::CalibrateDialog {
  Widget form = nullptr;
  Widget wand = nullptr;
  Widget lFrame[4] = {nullptr, nullptr, nullptr, nullptr};
  Widget lFrameFrames = nullptr;
  Widget wandFrames = nullptr;
  Widget radialLens = nullptr;
  Widget radialTangentialLens = nullptr;
  Widget k3 = nullptr;
  Widget operation = nullptr;
  Widget errorLimit = nullptr;
  Widget uncertaintyLimit = nullptr;
  Widget table = nullptr;
  Widget apply = nullptr;
  CalibrationResult result;
  // The settings the result was solved with, not what the fields say now. Apply compares the
  // result with this error limit, and the preview draws the L-frame from this rig, even if the
  // user has edited the fields since.
  CalibrationSettings settings;
  // The run as read from the fields, held until Apply hands it to keepCalibrationRun.
  road::CalibrationRun run;
  // What the result was solved for: another project or set drops it.
  const CameraSet* set = nullptr;
  // The project path at the time of the solve; a null path is kept as an empty string, so a
  // project without a path compares equal to itself.
  std::string project;
  // Follows result.ok after a run and is cleared at each opening. Whatever changes it must also
  // set the sensitivity of the Apply button.
  bool solved = false;
  CalibrationPreview preview;
};

namespace {

// XmTextFieldGetString hands over an allocated copy, so the text is copied into the string before
// XtFree releases it. A null text becomes an empty string.
std::string textOf(Widget field) {
  char* text = XmTextFieldGetString(field);
  std::string out = text ? text : "";
  XtFree(text);
  return out;
}

// Returns the text field, not the row that holds it, since callers read and write only the field.
// The label's width is fixed and its recomputing turned off, so that the fields line up in one
// column whatever the label's length.
Widget row(Widget parent, const char* label, const std::string& value, int columns) {
  Widget line = XtVaCreateManagedWidget("calibrateRow", xmRowColumnWidgetClass, parent, XmNorientation,
                                        XmHORIZONTAL, XmNmarginHeight, 0, nullptr);
  XmString s = XmStringCreateLocalized(const_cast<char*>(label));
  XtVaCreateManagedWidget("calibrateLabel", xmLabelWidgetClass, line, XmNlabelString, s, XmNwidth, 230,
                          XmNrecomputeSize, False, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
  // The label widget keeps its own copy of the compound string, so the caller's is freed here.
  XmStringFree(s);
  return XtVaCreateManagedWidget("calibrateField", xmTextFieldWidgetClass, line, XmNcolumns, columns, XmNvalue,
                                 value.c_str(), nullptr);
}

Widget button(Widget parent, const char* label, XtCallbackProc callback, XtPointer client) {
  XmString s = XmStringCreateLocalized(const_cast<char*>(label));
  Widget b = XtVaCreateManagedWidget("calibrateButton", xmPushButtonWidgetClass, parent, XmNlabelString, s,
                                     nullptr);
  XmStringFree(s);
  XtAddCallback(b, XmNactivateCallback, callback, client);
  return b;
}

// The table's rows: room for the sample's sixteen cameras, more when the
// text has more lines, so that none hides below its edge.
const int kTableRows = 14;
const int kMostTableRows = 40;

// Replaces the whole text and fits the height to it: one row more than there are lines, held
// between kTableRows and kMostTableRows. Three lines give 14 rows, 20 lines give 21 and 60 lines
// give 40.
void showText(Widget table, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  XmTextSetString(table, const_cast<char*>(text.c_str()));
  const int rows = std::min(kMostTableRows, std::max(kTableRows, int(lines.size()) + 1));
  // XmNrows is a short resource, and XtVaGetValues writes exactly that size through the pointer,
  // so the variable must be a short too.
  short shown = 0;
  XtVaGetValues(table, XmNrows, &shown, nullptr);
  // Set only on a change, since a new row count makes the dialog lay itself out again.
  if (shown != rows) XtVaSetValues(table, XmNrows, rows, nullptr);
}

// The view's width, pixels; its height is the dialog's, about as much.
const int kPreviewSize = 520;

}  // namespace

// Opens the dialog, building it if there is none yet. Either way it ends in the same state: no
// solved result, Apply insensitive, a hint in the table and the form managed.
void MW::calibrateCamerasCommand() {
  if (!cameraSets.current || cameraSets.current->cameraCount() == 0) {
    showError("There are no camera sets.");
    return;
  }
  if (!hasImages()) {
    showError("No images to process.");
    return;
  }
  // Read afresh at each opening, so that the wand, L-frame and frame fields follow the project as
  // it is now.
  const road::CalibrationRun run = road::projectCalibrationRun(*this);
  const CalibrationDialogFields fields =
      CalibrationDialogFields::of(run.settings, run.lFrameFrames, run.wandFrames, run.operation);
  if (!calibrateDialog) {
    calibrateDialog = new CalibrateDialog;
    CalibrateDialog& d = *calibrateDialog;
    // XmCreateFormDialog makes a dialog shell and returns the form inside it, unmanaged. The title
    // therefore goes to the parent, and the dialog appears only when the form is managed at the
    // end.
    d.form = XmCreateFormDialog(mainForm, const_cast<char*>("calibrateCamerasDialog"), nullptr, 0);
    XtVaSetValues(XtParent(d.form), XmNtitle, "Calibrate Cameras", nullptr);
    // Attached at the top, left and bottom but not at the right, where the preview takes the
    // remaining width.
    Widget box = XtVaCreateManagedWidget("calibrateBox", xmRowColumnWidgetClass, d.form, XmNorientation,
                                         XmVERTICAL, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                         XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    d.wand = row(box, "Wand markers along it (mm)", fields.wand, 20);
    static const char* const kMarkers[4] = {"L-frame marker 1 (mm)", "L-frame marker 2 (mm)",
                                            "L-frame marker 3 (mm)", "L-frame marker 4 (mm)"};
    for (int m = 0; m < 4; ++m) d.lFrame[m] = row(box, kMarkers[m], fields.lFrame[m], 20);
    d.lFrameFrames = row(box, "L-frame frames", fields.lFrameFrames, 12);
    d.wandFrames = row(box, "Wand frames", fields.wandFrames, 12);
    d.operation = row(box, "Processing operation", fields.operation, 4);
    d.errorLimit = row(box, "Image error limit (px)", fields.errorLimit, 6);
    d.uncertaintyLimit = row(box, "Uncertainty limit (mm, deg)", fields.uncertaintyLimit, 12);
    XmString lens = XmStringCreateLocalized(const_cast<char*>("Lens: one radial coefficient K"));
    d.radialLens = XtVaCreateManagedWidget("calibrateLens", xmToggleButtonWidgetClass, box, XmNlabelString, lens,
                                           nullptr);
    XmStringFree(lens);
    XmString tangential = XmStringCreateLocalized(
        const_cast<char*>("Lens: radial and tangential (k1, k2, p1, p2), principal point free"));
    d.radialTangentialLens = XtVaCreateManagedWidget("calibrateLensRadialTangential", xmToggleButtonWidgetClass,
                                                     box, XmNlabelString, tangential, nullptr);
    XmStringFree(tangential);
    XmString k3 = XmStringCreateLocalized(const_cast<char*>("    and k3"));
    d.k3 = XtVaCreateManagedWidget("calibrateLensK3", xmToggleButtonWidgetClass, box, XmNlabelString, k3, nullptr);
    XmStringFree(k3);
    Widget buttons = XtVaCreateManagedWidget("calibrateButtons", xmRowColumnWidgetClass, box, XmNorientation,
                                             XmHORIZONTAL, nullptr);
    // The lambdas capture nothing, which lets them convert to plain Xt callbacks; the object
    // travels as the client data.
    button(
        buttons, "Calibrate", [](Widget, XtPointer client, XtPointer) { static_cast<MW*>(client)->_runCalibration(); },
        this);
    // The one button whose handle is kept, because its sensitivity changes with the result.
    d.apply = button(
        buttons, "Apply", [](Widget, XtPointer client, XtPointer) { static_cast<MW*>(client)->_applyCalibration(); },
        this);
    button(
        buttons, "Cancel", [](Widget, XtPointer client, XtPointer) { static_cast<MW*>(client)->_cancelCalibration(); },
        this);
    d.table = XtVaCreateManagedWidget("calibrateTable", xmTextWidgetClass, box, XmNeditMode, XmMULTI_LINE_EDIT,
                                      XmNeditable, False, XmNrows, kTableRows, XmNcolumns, 116, XmNcursorPositionVisible,
                                      False, nullptr);
    // Beside the fields and the table: the rig as the result would have it.
    VwArgList view;
    view.attachForm("TRB").attachWidget("L", box).add(XmNleftOffset, 4).add(XmNrightOffset, 4);
    view.add(XmNtopOffset, 4).add(XmNbottomOffset, 4);
    d.preview.create(d.form, view, kPreviewSize, &sharedContext);
  } else {
    CalibrateDialog& d = *calibrateDialog;
    XmTextFieldSetString(d.wand, const_cast<char*>(fields.wand.c_str()));
    for (int m = 0; m < 4; ++m) XmTextFieldSetString(d.lFrame[m], const_cast<char*>(fields.lFrame[m].c_str()));
    XmTextFieldSetString(d.lFrameFrames, const_cast<char*>(fields.lFrameFrames.c_str()));
    XmTextFieldSetString(d.wandFrames, const_cast<char*>(fields.wandFrames.c_str()));
    XmTextFieldSetString(d.uncertaintyLimit, const_cast<char*>(fields.uncertaintyLimit.c_str()));
  }
  // Clearing the flag is enough to retire an earlier result: both Apply and the proposed view test
  // it before they use the result.
  calibrateDialog->solved = false;
  XtSetSensitive(calibrateDialog->apply, False);
  showText(calibrateDialog->table, {"Calibrate finds the globs of the frames and solves the cameras."});
  // Before a result the view shows where the L-frame is to lie, alone.
  calibrateDialog->preview.show(VhCalibrationData(), sceneFrame(),
                                calibrationPreviewLFrame(CalibrationResult(), run.settings.rig));
  // Managed last, so that the fields, table and preview are already filled when the form appears.
  XtManageChild(calibrateDialog->form);
}

// Null until the dialog has been built, and again after it is deleted, so callers must test it.
CalibrationPreview* MW::calibrationPreview() { return calibrateDialog ? &calibrateDialog->preview : nullptr; }

void MW::_cancelCalibration() {
  // Nothing of the result reached the project: the view drew it alone.
  if (calibrateDialog) XtUnmanageChild(calibrateDialog->form);
}

// Forgets the result and closes the form. The set pointer is cleared as well, so that no address
// of a set that may go away is kept.
void MW::_dropCalibrationResult() {
  if (!calibrateDialog) return;
  CalibrateDialog& d = *calibrateDialog;
  d.solved = false;
  d.result = CalibrationResult();
  d.set = nullptr;
  XtSetSensitive(d.apply, False);
  XtUnmanageChild(d.form);
}

// Deleting null does nothing, so this may be called without a dialog. With the pointer cleared,
// the next command builds a new one.
void MW::_deleteCalibrateDialog() {
  delete calibrateDialog;
  calibrateDialog = nullptr;
}

// Runs from the dialog's own button, so calibrateDialog must exist. It reads and checks everything
// first, and only then records the run and solves it.
void MW::_runCalibration() {
  CalibrateDialog& d = *calibrateDialog;
  CalibrationDialogFields fields;
  fields.wand = textOf(d.wand);
  for (int m = 0; m < 4; ++m) fields.lFrame[m] = textOf(d.lFrame[m]);
  fields.lFrameFrames = textOf(d.lFrameFrames);
  fields.wandFrames = textOf(d.wandFrames);
  fields.operation = textOf(d.operation);
  fields.errorLimit = textOf(d.errorLimit);
  fields.uncertaintyLimit = textOf(d.uncertaintyLimit);
  fields.radialLens = XmToggleButtonGetState(d.radialLens);
  fields.radialTangentialLens = XmToggleButtonGetState(d.radialTangentialLens);
  fields.k3 = XmToggleButtonGetState(d.k3);
  road::CalibrationRun run;
  std::string error;
  // Text that cannot be read puts its message in the table and returns before the stored run is
  // touched.
  if (!fields.read(run.settings, run.lFrameFrames, run.wandFrames, run.operation, error)) {
    showText(d.table, {error});
    return;
  }
  // Frames out of the take: one message, before any picture is loaded.
  const road::FrameRange take = _cameraSetFrameRange(cameraSets.current);
  // An empty string means that the frames fit the take.
  const std::string outside = calibrationFramesProblem(run.lFrameFrames, run.wandFrames, take);
  if (!outside.empty()) {
    showText(d.table, {outside});
    return;
  }
  // Recorded before the solve, so that the result can later be matched with the settings, set and
  // project it came from.
  d.settings = run.settings;
  d.run = run;
  d.set = cameraSets.current;
  d.project = projectPath.isNull() ? "" : projectPath.chars();
  {
    // Lives to the end of this block, so it is gone before the table and the preview are filled.
    FrameLoopViews views(this);
    workDialog.progressBarWanted = true;
    showWorkDialog("Calibrate Cameras", "Calibrating...\n");
    // The callback is given the share done as a fraction, so 0.25 shows as 25 percent. It
    // dispatches pending events itself, so that the window can take a stop request, and returns
    // false once one was made or the work dialog is no longer shown.
    d.result = road::calibrateCameras(*this, run, [this](const std::string& text, double done) {
      // Every camera of every frame: the work dialog keeps to the screen's
      // pace itself.
      workDialog.setMessage(text.c_str());
      workDialog.setProgress(float(100.0 * done));
      dispatchPendingEvents();
      return !stopRequested && workDialog.isShown();
    });
    workDialog.hide();
    Transaction t;
    postRedraw2DView(t);
  }
  // The table comes first, then an empty line and the messages. All are shown for a failed solve
  // too, which leaves Apply insensitive.
  std::vector<std::string> lines = calibrationTable(d.result);
  lines.push_back("");
  for (const std::string& m : calibrationMessages(d.result)) lines.push_back(m);
  showText(d.table, lines);
  d.solved = d.result.ok;
  XtSetSensitive(d.apply, d.solved ? True : False);
  // Must follow the setting of d.solved, which decides whether cameras are drawn.
  _showProposedCalibration();
}

// Without a solved result, or a calibration in the current set, the data stays empty and the view
// gets the L-frame without proposed cameras.
void MW::_showProposedCalibration() {
  CalibrateDialog& d = *calibrateDialog;
  // What Apply would make of the set's calibration: the solved cameras
  // replaced, the others as they are; a copy, the set's own is untouched.
  VhCalibrationData data;
  const CameraSet* set = cameraSets.current;
  if (d.solved && set && set->calibration.data) {
    VhCalibration proposed(*set->calibration.data);
    // Makes room when the calibration has fewer cameras than the set: with 6 calibrated and 8 in
    // the set it grows to 8. It is never shrunk.
    if (proposed.cameraCount() < set->cameraCount()) proposed.setCameraCount(set->cameraCount());
    applyCalibration(d.result, proposed);
    proposed.toCalibrationData(data);
  }
  d.preview.show(data, sceneFrame(), calibrationPreviewLFrame(d.result, d.settings.rig));
}

void MW::_applyCalibration() {
  CalibrateDialog& d = *calibrateDialog;
  if (!d.solved) return;
  // The pointer is compared for identity and not followed; the paths are compared by content.
  if (d.set != cameraSets.current || d.project != (projectPath.isNull() ? "" : projectPath.chars())) {
    _dropCalibrationResult();
    showError("The project changed since Calibrate: the result was dropped.");
    return;
  }
  // The question is asked only when the result is above a limit. Any answer but 1 leaves the
  // dialog open and the result as it is, so Apply can be pressed again.
  if (calibrationNeedsConfirmation(d.result, d.settings.errorLimitPx) &&
      VwAskChoice(d.form,
                  "A camera's image error or uncertainty is above the limit. Apply the calibration anyway?",
                  "Apply", "Cancel", 50) != 1)
    return;
  // If this fails, the form stays open and the run is not kept; the run is recorded only with a
  // calibration that was installed.
  if (!road::applyCameraCalibration(*this, d.result)) return;
  road::keepCalibrationRun(*this, d.run);
  _calibrationInstalled();
  XtUnmanageChild(d.form);
  scheduleUnsavedMarkCheck();
}

// The TOML calibrations' file dialog, made at its first use in the
// calibration folder; the file chosen, or null.
VtStr MW::selectTomlCalibrationFile(const char* title, int mode) {
  // Import and export share this dialog. The pattern and the folder are set only at its creation,
  // so later calls do not reset them.
  if (tomlCalibrationFileDialog.isUncreated()) {
    tomlCalibrationFileDialog.create(mainForm, "tomlCalibrationFileDialog");
    tomlCalibrationFileDialog.setFileName("*.toml");
    tomlCalibrationFileDialog.setDirectory(VtCalibDir(), false);
  }
  return SelectFile(tomlCalibrationFileDialog, VtStr(), title, mode);
}

// The file is read into a separate data object first and distributed to the camera sets only if
// that succeeds; either failure is reported the same way.
void MW::importCalibrationTomlCommand() {
  if (cameraSets.combined.cameraCount() == 0) {
    showError("There are no camera sets.");
    return;
  }
  const VtStr path = selectTomlCalibrationFile("Import Calibration (OpenCV/anipose TOML)", SelectFileOpen);
  // Null means that no file was chosen, which ends the command without a message.
  if (path.isNull()) return;
  // Refused unless it fits the camera sets: their count, picture sizes.
  VhCalibrationData data;
  std::vector<std::string> notes;
  if (!road::readFittingCalibration(*this, path, data, notes) ||
      !cameraSets.combined.distributeCalibration(data)) {
    reportPendingError();
    return;
  }
  _calibrationInstalled();
  scheduleUnsavedMarkCheck();
  std::string text;
  for (const std::string& n : notes) text += n + "\n";
  // The notes come after the calibration is installed; they inform and do not ask.
  if (!text.empty()) VwShowInformation(mainForm, text.c_str());
}

void MW::exportCalibrationTomlCommand() {
  if (cameraSets.combined.merged.isEmpty()) {
    showError("The current project has no calibration.");
    return;
  }
  const VtStr path = selectTomlCalibrationFile("Export Calibration (OpenCV/anipose TOML)", SelectFileSave);
  if (path.isNull()) return;
  // Clears any earlier error, so that a report after the write speaks of this export.
  VtGlobalExceptionHandler().clear();
  std::vector<std::string> notes;
  if (!writeCalibrationTomlFile(path, cameraSets.combined.merged, road::cameraPictureSizes(*this), notes)) {
    reportPendingError();
    return;
  }
  std::string text;
  for (const std::string& n : notes) text += n + "\n";
  if (!text.empty()) VwShowInformation(mainForm, text.c_str());
}
