// The cameras dialog's file commands and the camera-motion optimisation.
#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/TextF.h>

#include <cfloat>

#include "setup/TrackingGeometry.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwTextField.h"
#include "windows/motif/CamerasDialogLocalData.h"
#include "windows/motif/SelectFile.h"

// Starting values for the text fields only; the optimisation gets what is read back from the
// fields.
const float CamerasDialog_LocalData::kSmoothness = 20.0f;
const float CamerasDialog_LocalData::kCurrentWeight = 0.2f;
const float CamerasDialog_LocalData::kSceneMarkerWeight = 10.0f;

namespace {

// The directory is a function, so it is looked up when the dialog is first built and not during
// static initialisation.
struct FileDialogSpec {
  const char* name;
  VtStr (*directory)();
  const char* pattern;
};

// Indexed by FileKind: the rows must stay in the order of that enum, and fileDialogs needs one
// element for each.
const FileDialogSpec kFileDialogs[] = {{"modelFileDlg", VtModelDir, "*.mdl"},
                                       {"calibFileDlg", VtCalibDir, "*.cal"},
                                       {"globIdsFileDlg", VtCaptureDir, "*.gid"},
                                       {"cameraParamsFileDlg", VtCalibDir, "*.cpf"},
                                       {"imageFeaturesFileDlg", VtDataDir, "*.2dt"}};

}  // namespace

VwFSDialog& CamerasDialog_LocalData::fileDialog(FileKind kind) {
  VwFSDialog& d = fileDialogs[kind];
  // Directory, pattern and widget are set up once; later calls return the same dialog in whatever
  // state its last use left it.
  if (d.isUncreated()) {
    const FileDialogSpec& spec = kFileDialogs[kind];
    const VtStr dir = spec.directory();
    d.setDirectory(dir, false);
    d.selectPath(joinPath(dir, ""));
    d.setFileName(spec.pattern);
    d.create(dialog->dialogWidget(), spec.name);
  }
  return d;
}

VtStr CamerasDialog_LocalData::chooseFile(FileKind kind, const VtStr& defaultPath, const char* title,
                                          int mode) {
  // Without a widget to hang the dialog on, the answer is the same null path as a cancelled
  // choice, so callers need one test for both.
  if (!dialog->dialogWidget()) return VtStr();
  const VtStr path = SelectFile(fileDialog(kind), defaultPath, title, mode);
  // What follows judges the chain by what it adds itself.
  if (!path.isNull()) VtGlobalExceptionHandler().clear();
  return path;
}

bool CamerasDialog_LocalData::needCameraSet() {
  if (cameraSet) return true;
  showErrorText("No camera set is selected.");
  return false;
}

void CamerasDialog_LocalData::openModel() {
  if (!needCameraSet()) return;
  const VtDArray<AnimSet*>& models = cameraSet->anims.children;
  // A lone model's path is offered as the default; with no model or several there is no single
  // candidate, and the default stays null.
  const VtStr defaultPath = models.count() == 1 ? models[0]->animData.model.path : VtStr();
  const VtStr path = chooseFile(ModelFiles, defaultPath, "Open Model", SelectFileOpen);
  if (path.isNull() || !motifClient) return;
  motifClient->openModel(cameraSet, path);
  reportPending();
}

void CamerasDialog_LocalData::openCalibration() {
  if (!needCameraSet()) return;
  const VtStr path =
      chooseFile(CalibrationFiles, cameraSet->calibration.path, "Open Calibration", SelectFileOpen);
  if (path.isNull() || !motifClient) return;
  motifClient->openCalibration(cameraSet, path);
  reportPending();
}

void CamerasDialog_LocalData::saveGlobIds() {
  if (!needCameraSet()) return;
  const VtStr path = chooseFile(GlobIdFiles, cameraSet->globIds.path, "Save Glob Ids", SelectFileSave);
  if (path.isNull()) return;
  // Only this write's result counts: the chain was cleared after the choice.
  if (!cameraSet->globIds.data->writeFile(path) || VtGlobalExceptionHandler().hasError()) {
    // The general message is added only when the write reported no error of its own, so a more
    // specific one stands alone.
    if (!VtGlobalExceptionHandler().hasError()) VtReportError("Unable to write \"%s\".", path.chars());
    reportPending();
    return;
  }
  // Reached only after a successful write: a failed save keeps the former path and does not mark
  // the ids as saved.
  cameraSet->globIds.path = path;
  cameraSet->globIds.markSaved();
}

void CamerasDialog_LocalData::importCameraParams() {
  const VtStr path = chooseFile(CameraParamFiles, VtStr(), "Import Camera Params", SelectFileOpen);
  if (path.isNull() || !motifClient) return;
  motifClient->importCameraParams(cameraSet, path);
  // Any pending message, not just an error, is shown here; the camera fields are reloaded only
  // after an import that reported nothing.
  if (VtGlobalExceptionHandler().hasMessages())
    reportPending();
  else
    showCameraFields();
}

namespace {

// The index is checked before isCameraValid sees it: with 4 cameras, 0 to 3 get through, while -1
// and 4 end the test early. A null set or missing calibration also gives false.
bool hasValidCalibration(const CameraSet* set) {
  if (!set) return false;
  const VhCalibration* calibration = set->calibration.data;
  const int camera = set->currentCamera;
  return calibration && camera >= 0 && camera < calibration->cameraCount() &&
         calibration->isCameraValid(camera);
}

}  // namespace

void CamerasDialog_LocalData::exportCameraParams() {
  // Tested before the file dialog opens, so nobody picks a file for nothing; it also guarantees
  // the non-null set that the default path below reads.
  if (!hasValidCalibration(cameraSet)) {
    VtReportError("The current camera has no params.");
    reportPending();
    return;
  }
  const VtStr path =
      chooseFile(CameraParamFiles, cameraSet->imageDir, "Export Camera Params", SelectFileSave);
  if (path.isNull() || !motifClient) return;
  motifClient->exportCameraParams(cameraSet, path, false);
  reportPending();
}

// Takes the same steps as exportCameraParams and differs only in the final true handed to the
// client.
void CamerasDialog_LocalData::exportBakedCameraParams() {
  if (!hasValidCalibration(cameraSet)) {
    VtReportError("The current camera has no params.");
    reportPending();
    return;
  }
  const VtStr path =
      chooseFile(CameraParamFiles, cameraSet->imageDir, "Export Camera Params", SelectFileSave);
  if (path.isNull() || !motifClient) return;
  motifClient->exportCameraParams(cameraSet, path, true);
  reportPending();
}

// With an image directory the dialog suggests features.2dt inside it; without a set or a directory
// it gets a null default.
void CamerasDialog_LocalData::exportImageFeatures() {
  const VtStr defaultPath =
      cameraSet && !cameraSet->imageDir.isNull() ? joinPath(cameraSet->imageDir, "features.2dt") : VtStr();
  const VtStr path = chooseFile(ImageFeatureFiles, defaultPath, "Export Image Features", SelectFileSave);
  if (path.isNull() || !motifClient) return;
  motifClient->exportImageFeatures(cameraSet, path);
  reportPending();
}

// ---- Camera motion ---------------------------------------------------------------------

namespace {

// "<row>Form" with "<row>Text" (5 columns, right) and "<row>Label" beside it.
Widget weightRow(Widget parent, const VtStr& row, const char* caption, Widget above, Widget* text) {
  // The first row hangs from the top of the parent form, each later one from the row above it.
  VwArgList f;
  if (above)
    f.attachForm("LR").attachWidget("T", above);
  else
    f.attachForm("TLR");
  Widget form = VwCreateManagedWidgetArgs(XmCreateForm, parent, (row + "Form").chars(), f);
  // The text field has to exist before the label, whose right edge is attached to it.
  VwArgList t;
  t.add(XmNcolumns, 5).attachForm("R");
  *text = VwCreateManagedWidgetArgs(XmCreateTextField, form, (row + "Text").chars(), t);
  VwArgList l;
  l.add(XmNlabelString, XtArgVal(l.addXmString(caption))).attachForm("TB").attachWidget("R", *text);
  VwCreateManagedWidgetArgs(XmCreateLabelGadget, form, (row + "Label").chars(), l);
  return form;
}

// One decimal is shown, 20 as "20.0" and 0.2 as "0.2". As the field is read back later, a default
// with more decimals would be sent rounded.
void showWeight(Widget text, float value) { VwSetTextFieldFloat(text, "%3.1f", value); }

}  // namespace

void CamerasDialog_LocalData::buildFrameRangeDialog() {
  VwRangeDialog<int>& r = frameRangeDialog;
  // Set ahead of create, since the weight rows are built in childAreaForm immediately afterwards.
  r.hasChildArea = true;
  r.create(dialog->dialogWidget(), "frameRangeDialog");
  Widget area = r.childAreaForm;
  // Each call returns its row's form, which the next call takes as the widget to sit below.
  Widget row = weightRow(area, "smoothness", "Smoothness", nullptr, &smoothnessText);
  row = weightRow(area, "currentWeight", "Current Weight", row, &currentWeightText);
  weightRow(area, "sceneMarkerWeight", "Scene Marker Weight", row, &sceneMarkerWeightText);
  // Without a camera set the dialog starts with the range 0 to 0.
  int first = 0, last = 0;
  if (cameraSet) cameraSet->frameRange(first, last);
  r.setRange(first, last);
  showWeight(smoothnessText, kSmoothness);
  showWeight(currentWeightText, kCurrentWeight);
  showWeight(sceneMarkerWeightText, kSceneMarkerWeight);
}

// Asks for a frame range and three weights, has the client run the optimisation, then shows either
// the new camera values or the error text.
void CamerasDialog_LocalData::optimizeCameraMotion() {
  if (!dialog->dialogWidget() || !motifClient) return;
  // Built once and then only hidden, so typed weights survive from one use to the next.
  if (!frameRangeDialog.dialogWidget()) buildFrameRangeDialog();
  VwRangeDialog<int>& r = frameRangeDialog;
  // The bounds follow the camera set of this use; the fields keep what the
  // operator typed.
  if (cameraSet) {
    int first = 0, last = 0;
    cameraSet->frameRange(first, last);
    r.minimum = first;
    r.maximum = last;
  }
  float smoothness = 0, currentWeight = 0, sceneMarkerWeight = 0;
  int first = 0, last = 0;
  // Runs the dialog again until all three weights are accepted, each from 0 to FLT_MAX. The &&
  // chain stops at the first field that fails, so later fields are not read in that round. Any
  // answer but OK leaves without calling the client.
  for (;;) {
    if (r.runModal() != VwDialogOk) {
      r.hide();
      return;
    }
    r.firstValue(&first, true);
    r.lastValue(&last, true);
    if (VwGetTextFieldFloat(smoothnessText, "Smoothness", &smoothness, 0, FLT_MAX) &&
        VwGetTextFieldFloat(currentWeightText, "Current Weight", &currentWeight, 0, FLT_MAX) &&
        VwGetTextFieldFloat(sceneMarkerWeightText, "Scene Marker Weight", &sceneMarkerWeight, 0, FLT_MAX))
      break;
  }
  r.hide();
  // The client answers with text: null means success and refreshes the camera pane, anything else
  // is shown as the error.
  const VtStr error =
      motifClient->optimizeCameraMotion(first, last, smoothness, currentWeight, sceneMarkerWeight);
  if (error.isNull())
    showCameraFields();
  else
    showErrorText(error);
}
