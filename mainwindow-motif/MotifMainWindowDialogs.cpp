// The dialogs of the main window: each is created once, on first use, under
// a fixed widget name so that X resources can address it, and shown where
// its stored window state puts it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include <Xm/ToggleB.h>

#include "animation/VagBody.h"
#include "mainwindow/export/MarkerPathCommands.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtPath.h"

// Creates, shows, hides and saves the main window's dialogs, and carries what the user sets in
// them back to the model. A missing widget marks first use: clients, hooks and titles are set
// before creation, and later calls only bring the contents up to date and show the dialog. Static
// hooks get their Impl back through the data pointer, store a setting and post redraws on a
// Transaction. The client classes answer a dialog's questions through their impl pointer, and many
// of their methods have to cope with there being no current camera set.
typedef MotifMainWindow::Impl MW;

template <class D>
void MW::_showStateDialog(D& dialog, const char* name) {
  // The widgets are built inside this call on first use, so whatever the dialog needs while it is
  // built, such as its client, must be set by the caller beforehand.
  if (dialog.hasNoWidget()) dialog.create(dialog, mainForm, name, VwArgList());
  dialog.show();
}

void MW::_createOnce(VwDialogBase& dialog, Widget parent, const char* name) {
  // The parent and name count only at the first call; with a dialog widget in place the call does
  // nothing.
  if (!dialog.dialogWidget()) dialog.create(parent, name);
}

// ---- Window menu ----

void MW::showCamerasWindow() { setCamerasWindowVisible(true); }

void MW::showThreeDWindow() { setThreeDWindowVisible(true); }
void MW::showKeyFramesWindow() { setKeyFramesWindowVisible(true); }

void MW::showMarkerPathsWindow() {
  if (markerPathsDialog.hasNoWidget()) markerPathsDialog.setClient(&markerPathsDialogClient);
  _showStateDialog(markerPathsDialog, "markerPathsDlg");
  // Done at every call and not just the first, so a dialog that was hidden comes back with current
  // contents.
  markerPathsDialog.refresh();
}
void MW::showMarkerWindow() { setMarkerWindowVisible(true); }
void MW::showVariablesWindow() { setVariablesWindowVisible(true); }
void MW::showColorCubeWindow() { setColorCubeWindowVisible(true); }
void MW::showTrackingWindow() { _showTrackingWindow(true); }

// ---- Window hooks ----

void MW::setMarkerWindowVisible(bool visible) {
  if (!visible) {
    // Hiding a window that was never opened must not touch widgets that do not exist, hence the
    // test; the other window hooks below keep the same rule.
    if (!markerDialog.hasNoWidget()) markerDialog.hide();
    return;
  }
  if (markerDialog.hasNoWidget()) markerDialog.setClient(&markerDialogClient);
  _showStateDialog(markerDialog, "markerDlg");
  // Follows the show on purpose of order: the widgets exist by then, even on first use.
  markerDialog.update();
}

void MW::setVariablesWindowVisible(bool visible) {
  if (!visible) {
    if (!varDialog.hasNoWidget()) varDialog.hide();
    return;
  }
  if (varDialog.hasNoWidget()) varDialog.setClient(&varDialogClient);
  _showStateDialog(varDialog, "varDlg");
}

void MW::setKeyFramesWindowVisible(bool visible) {
  if (!visible) {
    if (!keyFramesDialog.hasNoWidget()) keyFramesDialog.hide();
    return;
  }
  if (keyFramesDialog.hasNoWidget()) {
    // The dialog is given the address of the window's own list, so that member has to stay in
    // place while the dialog uses it.
    keyFramesDialog.setKeyFrames(&keyFrames);
    keyFramesDialog.setClient(&keyFramesDialogClient);
  }
  _showStateDialog(keyFramesDialog, "keyFramesDlg");
  keyFramesDialog.refresh();
}

void MW::setColorCubeWindowVisible(bool visible) {
  if (!visible) {
    if (!cubeDialog.hasNoWidget()) cubeDialog.hide();
    return;
  }
  // This dialog does not go through _showStateDialog, which passes an empty argument list, because
  // it asks for a size of 512 by 512 at creation.
  if (cubeDialog.hasNoWidget()) {
    VwArgList size;
    size.add(XmNwidth, 512);
    size.add(XmNheight, 512);
    cubeDialog.create(cubeDialog, mainForm, "cubeDialog", size);
  }
  cubeDialog.show();
}

// Builds the window without showing it, so that its widgets can be used while it stays out of
// sight. A second call returns at once.
void MW::createTrackingWindow() {
  if (!trackingDialog.hasNoWidget()) return;
  trackingDialog.setClient(&trackingWindowClient);
  trackingDialog.create(trackingDialog, mainForm, "trackingDialog", VwArgList());
}

// Both pointers are addresses of members and so never null, even before the dialog has a widget; a
// null test says nothing about whether the window was created.
TrackingWindow* MW::trackingWindow() { return &trackingDialog; }
MarkerWindow* MW::markerWindow() { return &markerDialog; }

void MW::refreshVariablesWindow() { varDialog.rebuildIfShown(); }

void MW::refreshKeyFramesWindow() {
  // The test is made here, while for the variables window the call goes to the dialog
  // unconditionally.
  if (!keyFramesDialog.hasNoWidget()) keyFramesDialog.refresh();
}

bool MW::markerWindowWasOpen() { return markerDialog.isOpen(); }
bool MW::variablesWindowWasOpen() { return varDialog.isOpen(); }
bool MW::trackingWindowWasOpen() { return trackingDialog.isOpen(); }
bool MW::keyFramesWindowWasOpen() { return keyFramesDialog.isOpen(); }
bool MW::colorCubeWindowWasOpen() { return cubeDialog.isOpen(); }

void MW::restoreMarkerWindowState(const WindowState& state) { markerDialog.restore(state); }
void MW::restoreVariablesWindowState(const WindowState& state) { varDialog.restore(state); }
void MW::restoreTrackingWindowState(const WindowState& state) { trackingDialog.restore(state); }
void MW::restoreKeyFramesWindowState(const WindowState& state) { keyFramesDialog.restore(state); }
void MW::restoreColorCubeWindowState(const WindowState& state) { cubeDialog.restore(state); }

// The dialogs not built yet keep the states the project brought.
void MW::saveWindowStates(PendravineProject& project) {
  // Each dialog's state goes to its own project field. A new dialog with a stored state needs a
  // line here as well as a restore method above.
  project.threeDViewOptions = threeDDialog.captureOptions();
  project.camerasOptions = camerasDialog.capture();
  project.problemSetupOptions = setupDialog.capture();
  project.markerOptions = markerDialog.capture();
  project.varOptions = varDialog.capture();
  project.trackingOptions = trackingDialog.capture();
  project.keyFramesOptions = keyFramesDialog.capture();
  project.colorCubeOptions = cubeDialog.capture();
}

// ---- Options menu ----

void MW::_optionsMenuShown(Widget, XtPointer client, XtPointer) {
  MW* mw = static_cast<MW*>(client);
  // False suppresses the value-changed callback. With True, opening the menu could run
  // _globCentroidToggled and so post a redraw without any choice by the user.
  XmToggleButtonSetState(mw->globCentroidToggle, mw->globCentroid == 1, False);
}

void MW::_globCentroidToggled(Widget w, XtPointer client, XtPointer) {
  MW* mw = static_cast<MW*>(client);
  // Kept as 1 or 0, because _optionsMenuShown compares it with 1 to set the toggle.
  mw->globCentroid = XmToggleButtonGetState(w) ? 1 : 0;
  // Match Mode's globs move to where the finder now puts them; the found
  // raw data stays as it was found until Generate Raw Data runs again.
  Transaction t;
  mw->postRedraw2DView(t);
  mw->refreshUnsavedMark();
}

void MW::_globSizeChanged(VwScaleText* scale, void* data) {
  MW* mw = static_cast<MW*>(data);
  mw->globSize = scale->scaleValue();
  Transaction t;
  mw->postRedraw2DView(t);
}

void MW::globSizeOptions() {
  // The title, hook and user data are set once, before the widgets are built; only the value is
  // renewed at later openings.
  if (!globSizeDialog.dialogWidget()) {
    globSizeDialog.setTitle("Glob Size");
    globSizeDialog.scale.changeHook = &MW::_globSizeChanged;
    globSizeDialog.scale.userData = this;
    _createOnce(globSizeDialog, mainForm, "globSizeDlg");
  }
  // Set at every opening, so the scale starts from the present globSize even if that changed while
  // the dialog was closed.
  globSizeDialog.scale.setRange(1, 50, globSize);
  globSizeDialog.show();
}

void MW::_markerSizeChanged(VwScaleText* scale, void* data) {
  MW* mw = static_cast<MW*>(data);
  mw->markerSize = scale->value();
  Transaction t;
  mw->postRedraw2DView(t);
  // Unlike the glob size, this size also concerns the 3-D view and the setup window, so three
  // updates are posted instead of one.
  mw->postRedraw3DView(t);
  mw->postSetupWindowUpdate(t);
}

void MW::markerSizeOptions() {
  if (!markerSizeDialog.dialogWidget()) {
    markerSizeDialog.setTitle("Marker Size");
    VwScaleText& s = markerSizeDialog.scale;
    s.scaleWidth = 400;
    // Four columns are enough for the widest value, such as 5.00 with its two decimals.
    s.columns = 4;
    s.decimals = 2;
    s.changeHook = &MW::_markerSizeChanged;
    s.userData = this;
    _createOnce(markerSizeDialog, mainForm, "markerSizeDlg");
  }
  // The lower end is 0.01, the smallest step two decimals can show, so the size chosen here cannot
  // be 0.
  markerSizeDialog.scale.setFloatRange(0.01f, 5.0f, markerSize);
  markerSizeDialog.show();
}

void MW::_globColorChanged(VgwColorChooserDialog2* dialog, void* data) {
  MW* mw = static_cast<MW*>(data);
  mw->globColor = dialog->color();
  Transaction t;
  mw->postRedraw2DView(t);
}

void MW::globColorOptions() {
  if (!colorDialog.isCreated()) {
    colorDialog.setCancelLabel("Close");
    colorDialog.create(mainForm, "colorDialog");
    // Without OK and Apply a colour takes effect as it is picked, through changedCallback, and the
    // remaining button only closes the dialog. The buttons are laid out again after the two are
    // hidden.
    colorDialog.hideOkButton();
    colorDialog.hideApplyButton();
    colorDialog.relayoutButtons();
  }
  // Bound after the colour is set, so that showing reports no change.
  colorDialog.changedCallback = nullptr;
  colorDialog.setColor(globColor);
  colorDialog.changedCallback = &MW::_globColorChanged;
  colorDialog.changedData = this;
  colorDialog.show();
}

void MW::_renderOk(VgwRenderDialog* dialog, void* data) {
  MW* mw = static_cast<MW*>(data);
  // The settings reach the scene only here, on OK; until then changes in the dialog leave the
  // views alone.
  dialog->settings.applyTo(mw->scene, mw->overrideMaterial, mw->glView.normal);
  // The wire-frame choice also picks the point shape of the markers.
  mw->drawMarkerSizes = dialog->settings.wireFraming;
  Transaction t;
  mw->postRedraw2DView(t);
  dialog->hide();
}

void MW::renderingOptions() {
  if (!renderDialog.dialogWidget()) {
    renderDialog.okHook = &MW::_renderOk;
    renderDialog.clientData = this;
    renderDialog.hideOtherMenu = true;
    _createOnce(renderDialog, mainForm, "renderDlg");
  }
  renderDialog.show();
}

// ---- Dialog clients ----

VtDArray<VarInfo> MW::VarDialogClient::variables(int which) {
  VtDArray<int> ids;
  const VhProbDefData* probDef = impl->problemSetup.probDef.data;
  if (!probDef) return VtDArray<VarInfo>();
  // For 2 the list is limited to the variables of the selected main body; any other value lists
  // all system variables of the problem definition.
  if (which == 2) {
    VagBody* body = impl->selectedMainBody();
    if (!body) return VtDArray<VarInfo>();
    // Maps are matched to the body by name. Each match replaces the list, so with two maps of one
    // name the later one counts, and with none the list stays empty.
    for (const VhPDDBodyMap* map : probDef->bodyMaps)
      if (map && map->name == body->name()) ids = map->sysVarIds();
  } else {
    for (const VhPDDSysVar* v : probDef->sysVars)
      if (v) ids.append(v->id);
  }
  return impl->problemSetup.sysVarInfos(impl->_motionFrame(), ids);
}

void MW::VarDialogClient::setValues(const VtArray<VarValue>& values) {
  if (VaFrame* frame = impl->_motionFrame()) {
    for (int k = 0; k < values.count(); ++k) {
      const int id = values[k].id;
      // Ids count from 1 and the array from 0, so id 3 writes values[2]. Ids outside the frame's
      // values are skipped, as is every value when there is no motion frame.
      if (id >= 1 && id <= frame->values.count()) frame->values[id - 1].value = values[k].value;
    }
  }
  Transaction t;
  // Posted once for the whole batch, after the last value is stored.
  impl->postUpdatePredictedPositions(t);
}

void MW::VarDialogClient::analyzeFrame() { impl->analyzeSceneFrame(); }

void MW::markerSelectionShown() {
  // Markers selected in the 2-D view become the plotted ones; a selection
  // emptied leaves the plots as they were.
  if (markerPathsDialog.hasNoWidget()) return;
  const std::vector<int> ids = markerPathsDialogClient.selectedMarkers();
  if (!ids.empty()) markerPathsDialog.pick(ids);
}

bool MW::MarkerPathsDialogClient::computePaths(MarkerPaths& out) {
  // An error left from an earlier operation is dropped first, so that what reportPendingError
  // shows after a failure belongs to this call.
  VtGlobalExceptionHandler().clear();
  if (gatherMarkerPaths(*impl, markerPathCount(*impl), out, ExportProgress())) return true;
  impl->reportPendingError();
  return false;
}

// The common end of setFill and setFilter: it takes the result of the change, which has already
// been tried when this runs. A failure is reported and leaves the cached paths valid.
bool MW::MarkerPathsDialogClient::changed(bool set) {
  if (!set) {
    impl->reportPendingError();
    return false;
  }
  // The 3-D view's paths follow, and the title's unsaved mark.
  impl->rawPathValid = false;
  // Both caches are marked stale before the redraw is posted, so that the redraw does not use
  // paths from before the change.
  impl->threeDPathsValid = false;
  impl->refreshUnsavedMark();
  Transaction t;
  impl->postRedraw3DView(t);
  return true;
}

bool MW::MarkerPathsDialogClient::setFill(const std::vector<MarkerFillStep>& methods,
                                          const std::vector<int>& markers, MarkerPaths& out) {
  VtGlobalExceptionHandler().clear();
  return changed(setMarkerFill(*impl, methods, markers, out, ExportProgress()));
}

bool MW::MarkerPathsDialogClient::setFilter(double cutoffHz, const std::vector<int>& markers,
                                            MarkerPaths& out) {
  VtGlobalExceptionHandler().clear();
  return changed(setMarkerFilter(*impl, cutoffHz, markers, out, ExportProgress()));
}

int MW::MarkerPathsDialogClient::currentFrame() { return impl->sceneFrame(); }

void MW::MarkerPathsDialogClient::goToFrame(int frame) {
  // Without a current camera set there is no frame to move, so the request is dropped silently.
  if (!impl->cameraSets.current) return;
  Transaction t;
  impl->_setCurrentFrameId(t, frame);
  impl->postRedraw2DView(t);
}

std::vector<int> MW::MarkerPathsDialogClient::selectedMarkers() {
  // The dialog works with a standard vector, so the ids are copied over in selection order; an
  // empty selection gives an empty vector.
  std::vector<int> ids;
  for (int id : impl->_selectedMarkers()) ids.push_back(id);
  return ids;
}

void MW::MarkerPathsDialogClient::showError(const std::string& text) { impl->showError(VtStr(text.c_str())); }

int MW::KeyFramesDialogClient::currentFrame() { return impl->sceneFrame(); }

void MW::KeyFramesDialogClient::goToFrame(int frame) {
  if (!impl->cameraSets.current) return;
  Transaction t;
  impl->_setCurrentFrameId(t, frame);
  impl->postRedraw2DView(t);
}

// ---- Globs and Marker menus ----

template <class D>
bool MW::_prepareGlobDialog(D& dialog, decltype(D::okHook) ok, const char* name, VtDArray<int>* markers) {
  // The refusals come before the dialog is touched, so a refused command neither creates nor
  // changes it. Callers must show the dialog only on true.
  if (!cameraSets.current) {
    showError("There is no current camera set.");
    return false;
  }
  if (markers) {
    *markers = _selectedMarkers();
    // Only checked if the caller passes a list. deleteUnided passes none and so works without a
    // selection.
    if (markers->count() == 0) {
      showError("No marker selected.");
      return false;
    }
  }
  dialog.okHook = ok;
  dialog.clientData = this;
  _createOnce(dialog, mainForm, name);
  return true;
}

void MW::deleteUnided() {
  if (_prepareGlobDialog(deleteGlobsDialog, &MW::_deleteUnidedOk, "deleteGlobsDlg")) deleteGlobsDialog.show();
}

void MW::reidGlobs() {
  VtDArray<int> markers;
  if (!_prepareGlobDialog(reidGlobsDialog, &MW::_reidOk, "reidGlobsDlg", &markers)) return;
  // The first element exists, since _prepareGlobDialog returned false for an empty selection. With
  // several markers selected only the first is offered.
  reidGlobsDialog.setFromId(markers[0]);
  reidGlobsDialog.show();
}

void MW::unidRange() {
  VtDArray<int> markers;
  if (!_prepareGlobDialog(unidGlobsDialog, &MW::_unidRangeOk, "unidGlobsDlg", &markers)) return;
  // Here the whole selection goes to the dialog, not just its first marker.
  unidGlobsDialog.setMarkerIds(markers);
  unidGlobsDialog.show();
}

void MW::generateLocals() {
  if (!cameraSets.master || !cameraSets.master->calibration.data)
    showError("No calibration has been loaded.");
  if (!genLocalsDialog.dialogWidget()) {
    genLocalsDialog.okHook = &MW::_genLocalsOk;
    genLocalsDialog.clientData = this;
    _createOnce(genLocalsDialog, mainForm, "genLocalsDlg");
  }
  genLocalsDialog.show();
}

void MW::_genLocalsOk(GenLocalsDlg* dialog, void* data) {
  MW* mw = static_cast<MW*>(data);
  // The positions are computed before the dialog is hidden, and markersChanged comes last, when
  // the new values are stored.
  mw->_generateLocals(dialog->frames());
  dialog->hide();
  mw->markersChanged();
}

void MW::_generateLocals(int choice) {
  const int real = analyzeManager.realMarkerCount();
  const VtDArray<int> frames = cameraSets.master ? _framesOf(cameraSets.master, choice) : VtDArray<int>();
  // The highest id of the analysis and of every camera set sizes the arrays. With n at 41 they get
  // 42 entries, so an id is its own index and entry 0 stays unused.
  int n = analyzeManager.maxMarkerId();
  for (const CameraSet* set : cameraSets.sets)
    for (const Marker& m : set->markers) n = std::max(n, m.id);
  VtDArray<VtPoint> sums;
  VtDArray<int> counts;
  sums.setCount(n + 1);
  counts.setCount(n + 1);
  for (int id = 0; id <= n; ++id) {
    sums[id] = VtPoint(0, 0, 0);
    counts[id] = 0;
  }
  for (int f : frames) {
    // The analysis is moved to each frame in turn, so its state during the loop is not that of the
    // frame on display.
    _feedAnalysisFrame(f, -1);
    setAnalyzeManagerFromMotion(f);
    VtDArray<VtPoint> points;
    VtDArray<int> ids;
    _allMarkerPositions(points, ids);
    // The two lists run in parallel; stopping at the shorter keeps both indexes in range.
    for (int k = 0; k < ids.count() && k < points.count(); ++k) {
      const int id = ids[k];
      // Ids beyond the real marker count get no samples, and the test against n guards the arrays.
      if (id < 1 || id > real || id > n) continue;
      const VtNullable<VtPoint> local = _markerLocalPosition(id, points[k]);
      // A frame that gives no local position is not counted either, so it does not pull the mean
      // towards zero.
      if (local.isNull()) continue;
      sums[id] = sums[id] + local.value();
      ++counts[id];
    }
  }
  // The loop left the analysis on the last frame it fed, so the measured positions and the
  // analysis frame are renewed before the means are stored.
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  // A marker without a single sample keeps its old position, and the test also prevents a division
  // by zero.
  for (int id = 1; id <= n; ++id)
    if (counts[id] > 0) setMarkerPosition(id, sums[id] * (1.0f / float(counts[id])));
}

void MW::findId() {
  if (!findIdDialog.exists()) {
    findIdDialog.setTitle("Find Id");
    findIdDialog.valueLabel = "Find Id";
    findIdDialog.setGrowResizePolicy();
    findIdDialog.setMinimum(1);
    findIdDialog.okHook = &MW::_findIdOk;
    findIdDialog.clientData = this;
    _createOnce(findIdDialog, globIdForm, "findIdDlg");
  }
  const VtDArray<int> markers = _selectedMarkers();
  // The field starts with the first selected marker, or empty, and not with the number typed last
  // time.
  if (markers.count() > 0)
    findIdDialog.setValue(markers[0]);
  else
    findIdDialog.clear();
  findIdDialog.show();
}

void MW::_findIdOk(VwIntDialog* dialog, void* data) {
  MW* mw = static_cast<MW*>(data);
  const int id = dialog->value();
  // 0 clears the selection; nothing outside the glob ids names a marker.
  if (id < 0 || id > SHRT_MAX) {
    mw->showError("Invalid marker id.");
    return;
  }
  dialog->hide();
  Transaction t;
  // The selection is changed before the follow-up calls, because they work from the new selection.
  mw->_selectMarker(id);
  // As any marker selection: the glob, the glob-id field and the windows follow.
  mw->_markerSelectionChanged(t);
  mw->postMaybeUpdateTrackingTemplates(t);
  mw->postRedraw2DView(t);
  mw->postRedraw3DView(t);
}

// ---- Image pan and zoom ----

float MW::ImageManipClient::zoom() {
  // Without a camera set the zoom is 1, a neutral factor for the arithmetic in placeImage; yScale
  // does the same.
  return impl->cameraSets.current ? impl->cameraSets.current->zoom : 1.0f;
}

void MW::ImageManipClient::setZoom(float factor) {
  if (impl->cameraSets.current) impl->cameraSets.current->zoom = factor;
}

void MW::ImageManipClient::imageSize(int& width, int& height) {
  // Zeroed first, so that without a camera set the caller gets 0 by 0 and not values left
  // undefined.
  width = height = 0;
  if (impl->cameraSets.current) impl->_currentImageSize(width, height);
}

float MW::ImageManipClient::yScale() {
  return impl->cameraSets.current ? impl->_imageYScale(impl->cameraSets.current) : 1.0f;
}

void MW::ImageManipClient::imageOffset(int& x, int& y) {
  x = impl->cameraSets.current ? impl->cameraSets.current->panX : 0;
  y = impl->cameraSets.current ? impl->cameraSets.current->panY : 0;
}

void MW::ImageManipClient::setImageOffset(int x, int y) {
  if (!impl->cameraSets.current) return;
  impl->cameraSets.current->panX = x;
  impl->cameraSets.current->panY = y;
}

void MW::ImageManipClient::viewChanged() { impl->updateImageViewCentre(); }

// Works out the offset that puts the stored centre fractions at the middle again. Without a camera
// set it still runs, on a size of 0 by 0, and setImageOffset then drops the result.
void MW::ImageManipClient::placeImage() {
  int width = 0, height = 0, x = 0, y = 0;
  imageSize(width, height);
  imageOffsetForCentre(impl->viewCentreX, impl->viewCentreY, zoom(), yScale(), width, height, x, y);
  setImageOffset(x, y);
}

// ---- Dialogs nothing reaches yet ----

int MW::SecondaryAnimsDialogClient::count() const { return impl->secondaryAnims.children.count(); }

const VaAnimData& MW::SecondaryAnimsDialogClient::animData(int i) const {
  // The index is not checked here; it has to lie between 0 and count() - 1.
  return impl->secondaryAnims.children[i]->animData;
}

void MW::showSecondaryAnimsWindow() {
  if (!secondaryAnimsDialog.dialogWidget()) {
    // The owner and the list are set before creation, so the dialog can read its rows while it is
    // built.
    secondaryAnimsDialog.setOwner(this);
    secondaryAnimsDialog.setAnimations(&secondaryAnimsDialogClient);
    secondaryAnimsDialog.create(mainForm, "secondaryAnimsDlg");
  }
  secondaryAnimsDialog.show();
}

void MW::_prepareBatchSelection(VwFSDialog& dialog, const char* title, const char* file) {
  // The defaults are given only once. Later calls leave the dialog as it is, with any folder
  // chosen in it since.
  if (dialog.dialogWidget()) return;
  dialog.create(mainForm, "batchFileSelectionDialog");
  dialog.setTitle(VtStr(title));
  VtStr folder = cameraSets.current ? cameraSets.current->imageDir : VtStr();
  // The images' own folder comes first; with no camera set, or a set without a folder, the capture
  // folder below the data directory is used.
  if (folder.isNull()) folder = VtJoinPath(VtDataDir(), VtStr("capture"));
  dialog.setDirectory(folder, true);
  const VtStr selection = VtJoinPath(folder, VtStr(file));
  fprintf(stderr, "dirspec=%s\n", selection.chars());
  dialog.selectPath(selection);
}

void MW::prepareGlobIdsSelection() {
  _prepareBatchSelection(globIdsSelectionDialog, "Glob Ids Selection", "pendravine.gid");
}

void MW::prepareRawDataSelection() {
  _prepareBatchSelection(rawDataSelectionDialog, "Raw Data Selection", "pendravine.raw");
}
