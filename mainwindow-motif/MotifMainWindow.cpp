/*
 * Carries out what the controller asks of the main window's widgets, and binds the frame shown by
 * the play controls, the views and the frame scale together through events. The facade forwards to
 * Impl, whose constructor links the events: a change in the play controls becomes a new current
 * frame id, which in turn asks for redraws and moves the scale. While a frame loop runs, redraw
 * requests only set flags in heldRedraws, and the loop's end draws what is still owed. Most other
 * methods translate between controller values and widget contents.
 */
#include "mainwindow-motif/MotifMainWindow.h"

#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstring>

#include "mainwindow-motif/MotifHostWait.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"

// ---- The facade ----

MotifMainWindow::MotifMainWindow() : impl_(new Impl(this)) {}

MotifMainWindow::~MotifMainWindow() {
  delete impl_;
  impl_ = nullptr;
}

MainWindow::Impl* MotifMainWindow::impl() { return impl_; }
const MainWindow::Impl* MotifMainWindow::constImpl() const { return impl_; }
void MotifMainWindow::setDeveloperMode(bool on) { impl_->alternativeHotKeys = on; }
void MotifMainWindow::buildWidgets(Widget shell) { impl_->build(shell); }
void MotifMainWindow::manage() { XtManageChild(impl_->mainForm); }
void MotifMainWindow::initGraphics() { impl_->initGraphics(); }

// A project that fails to open returns early, leaving the calibration proposal and the views
// untouched.
bool MotifMainWindow::openProject(const VtStr& path) {
  if (!impl_->openProject(path.chars())) return false;
  impl_->_dropCalibrationResult();
  Transaction t;
  impl_->postRedraw2DView(t);
  impl_->postRedraw3DView(t);
  impl_->postSetupWindowUpdate(t);
  return true;
}

// ---- The play controls ----

int MWPlayer::currentFrame() {
  return window->cameraSets.current ? window->cameraSets.current->currentFrame : 0;
}

// Stores the frame in the camera set and nothing more; frameChanged() posts the event that carries
// it on to the views and the scale. Without a current set it does nothing, and currentFrame()
// answers 0.
void MWPlayer::setCurrentFrame(int frame) {
  if (window->cameraSets.current) window->cameraSets.current->currentFrame = frame;
}

// The transport is bounded by the viewed range, unlike playRangeStart() and playRangeEnd(), which
// answer with the full range. With a take of 1-500 viewed at 100-200, goFirstFrame() goes to 100.
int MWPlayer::rangeStart() { return window->frameScale.scale._viewedRange().first; }
int MWPlayer::rangeEnd() { return window->frameScale.scale._viewedRange().second; }
bool MWPlayer::isFirstFrame() { return currentFrame() == rangeStart(); }
bool MWPlayer::isLastFrame() { return currentFrame() == rangeEnd(); }
void MWPlayer::goFirstFrame() { setCurrentFrame(rangeStart()); }
void MWPlayer::goLastFrame() { setCurrentFrame(rangeEnd()); }

void MWPlayer::frameChanged() {
  Transaction t;
  window->postPlayControlsFrameChanged(t);
}

// ---- The implementation ----

MotifMainWindow::Impl::Impl(MotifMainWindow* window)
    : GUI<MotifMainWindow::Impl>(this),
      player(this),
      updateCurrentFrameIdFromPlayControls(this),
      redraw2DView(this),
      redraw3DView(this),
      updateFrameScaleValue(this),
      camerasDialogMotifClient(this),
      hideOptionsClient(this),
      secondaryAnimsDialogClient(this),
      varDialogClient(this),
      keyFramesDialogClient(this),
      markerPathsDialogClient(this),
      imageManipClient(this),
      threeDDialogClient(this),
      mainWindow_(window),
      camerasWindowClient_(this) {
  // The view and its controller refer to each other; the controller got the view when it was
  // constructed, so the way back is filled in here.
  importCameraSetsView.controller = &importCameraSetController;
  // These links form a chain: playControlsFrameChanged leads to
  // updateCurrentFrameIdFromPlayControls, whose handler sets the frame id, then to
  // currentFrameIdChanged and from there to both redraws and the frame scale. Glob selection and
  // template changes are linked to the 2-D view alone.
  playControlsFrameChanged.addDependent(updateCurrentFrameIdFromPlayControls);
  updateCurrentFrameIdFromPlayControls.addDependent(currentFrameIdChanged);
  sceneCurrentFrameChanged.addDependent(redraw2DView);
  predictedPositionsChanged.addDependent(redraw2DView);
  updateSelectedGlob.addDependent(redraw2DView);
  currentFrameIdChanged.addDependent(redraw2DView);
  templateTransformChanged.addDependent(redraw2DView);
  sceneCurrentFrameChanged.addDependent(redraw3DView);
  predictedPositionsChanged.addDependent(redraw3DView);
  currentFrameIdChanged.addDependent(redraw3DView);
  currentFrameIdChanged.addDependent(updateFrameScaleValue);

  _setUpSceneLight();
  _setUpHandles();
  addAnimationToScenes(modelAnims);
  addAnimationToScenes(secondaryAnims);
  scene.addDrawable(&mainDrawable);
}

void MotifMainWindow::Impl::UpdateCurrentFrameIdFromPlayControlsEvent::handle(Transaction& t) {
  if (impl->cameraSets.current) impl->_setCurrentFrameId(t, impl->cameraSets.current->currentFrame);
}

void MotifMainWindow::Impl::UpdateFrameScaleValueEvent::handle(Transaction&) {
  if (!impl->_holdForFrameLoop(*this)) impl->_showCurrentFrameOnScale();
}

void MotifMainWindow::Impl::_showCurrentFrameOnScale() {
  if (cameraSets.current) setCurrentFrame(_currentFrameId());
}

MotifMainWindow::Impl::~Impl() {
  // Goes first, while the rest of the window still exists: its destructor uninstalls the host
  // waiter and removes its timer.
  hostWait.reset();
  _deleteCalibrateDialog();
  // Idle work still pending would run later on this window's remains.
  if (idleWorkInstalled) XtRemoveWorkProc(idleWorkId);
  idleWorkInstalled = false;
  _watchInput(nullptr);
  // The model's animation must not keep the handles as drawables.
  detachRotateHandle();
  detachTranslateHandle();
  delete copiedFrame;
  copiedFrame = nullptr;
}

void MotifMainWindow::Impl::initGraphics() { initSceneGraphics(); }

// ---- Hooks that act on the widgets of the main window ----

MotifMainWindow* MotifMainWindow::Impl::mainWindow() { return mainWindow_; }

MotifMainWindow::Impl::CamerasWindowClient* MotifMainWindow::Impl::camerasWindowClient() {
  return &camerasWindowClient_;
}

// Each redraw is posted once however many changes ask for it.
void MotifMainWindow::Impl::postRedraw2DView(Transaction& t) {
  if (!t.isPending(redraw2DView)) t.post(redraw2DView);
}

void MotifMainWindow::Impl::postRedraw3DView(Transaction& t) {
  if (!t.isPending(redraw3DView)) t.post(redraw3DView);
}

void MotifMainWindow::Impl::redraw2DViewNow() { glView.normal.redrawNow(); }

void MotifMainWindow::Impl::redraw2DViewIfRealized() {
  if (frameLoops > 0) {
    heldRedraws.view2D = true;
    return;
  }
  if (glView.widget() && XtIsRealized(glView.widget())) redraw2DViewNow();
}

// Inside a frame loop a request is just a flag, so a hundred of them cost one redraw when the loop
// ends.
void MotifMainWindow::Impl::_requestRedraw2DView() {
  if (frameLoops > 0)
    heldRedraws.view2D = true;
  else
    redraw2DViewNow();
}

void MotifMainWindow::Impl::_requestRedraw3DView() {
  if (frameLoops > 0)
    heldRedraws.view3D = true;
  else
    redraw3DViewNow();
}

// ---- Frame loops ----

namespace {

// One refresh of a 60 Hz display.
constexpr std::chrono::microseconds kDisplayRefresh(16667);

}  // namespace

MotifMainWindow::Impl::FrameLoopViews::FrameLoopViews(Impl* impl) : impl_(impl) {
  // What the view shows stays up for a refresh before the first step is drawn.
  if (impl_->frameLoops++ == 0) impl_->heldRedraws.lastDrawn = std::chrono::steady_clock::now();
}

// With two nested loops the inner one only lowers the count from 2 to 1. The outer one then
// releases the updates with the count still at 1, so the redraws they ask for land in the flags
// and each view is drawn at most once below.
MotifMainWindow::Impl::FrameLoopViews::~FrameLoopViews() {
  if (impl_->frameLoops > 1) {
    --impl_->frameLoops;
    return;
  }
  // Still held while the updates are released: their redraws come after.
  impl_->_releaseHeldUpdates();
  impl_->frameLoops = 0;
  HeldRedraws& held = impl_->heldRedraws;
  if (held.view2D) {
    held.view2D = false;
    impl_->redraw2DViewNow();
  }
  if (held.view3D) {
    held.view3D = false;
    impl_->redraw3DViewNow();
  }
}

// Measured on the steady clock, which changes of the system time do not move. With steps of 5 ms
// the first draw is due after the fourth, at 20 ms, since 15 ms is still short of 16.667.
bool MotifMainWindow::Impl::FrameLoopViews::drawDue() const {
  const HeldRedraws& held = impl_->heldRedraws;
  return std::chrono::steady_clock::now() - held.lastDrawn >= kDisplayRefresh;
}

void MotifMainWindow::Impl::FrameLoopViews::draw2DView() {
  HeldRedraws& held = impl_->heldRedraws;
  // The overlays, the selection and the frame scale of the step drawn.
  impl_->_releaseHeldUpdates();
  impl_->redraw2DViewNow();
  // Cleared only after the draw, because the updates released above may have set it again; this
  // picture already shows them. A held 3-D redraw stays held until the loop ends.
  held.view2D = false;
  // Taken after drawing, so the time the draw itself took does not count towards the next refresh.
  held.lastDrawn = std::chrono::steady_clock::now();
}

void MotifMainWindow::Impl::updateMouseModeMenu() {
  for (const MouseModeButton& b : mouseModeButtons) {
    // A mode without an entry in the menu leaves the shown entry as it was.
    if (b.mode != mouseMode) continue;
    XtVaSetValues(mouseModeOptionMenu, XmNmenuHistory, b.button, nullptr);
    return;
  }
}

void MotifMainWindow::Impl::setFrameScaleRange(FrameRange range, FrameRange viewRange, int frame) {
  frameScale.scale.setFullRange(range.first, range.second);
  frameScale.scale.setViewedRange(viewRange.first, viewRange.second);
  frameScale.scale.setCurrentFrame(frame);
  frameScale.showValue();
}

void MotifMainWindow::Impl::setFrameScaleSensitive(bool sensitive) {
  if (frameScale.topWidget()) XtSetSensitive(frameScale.topWidget(), sensitive);
}

// Compares with the highest marker id only: if that is 12, the answer is true for 12 and false for
// 13, and gaps among lower ids go unnoticed.
bool MotifMainWindow::Impl::hasMarker(int count) { return analyzeManager.maxMarkerId() >= count; }

void MotifMainWindow::Impl::frameScaleRange(int& first, int& last) {
  const FrameRange r = frameScale.scale.fullRange();
  first = r.first;
  last = r.second;
}

int MotifMainWindow::Impl::frameAfter(int frame) { return frame + 1; }
int MotifMainWindow::Impl::frameBefore(int frame) { return frame - 1; }

// The bounds are inclusive: a view of 640 x 480 gives 0..639 and 0..479. Without a widget the
// upper bounds are -1, an empty range.
void MotifMainWindow::Impl::viewBounds(int& x0, int& x1, int& y0, int& y1) {
  // XtVaGetValues writes through these pointers in the resource's own size, so they have to be
  // Dimension, not int.
  Dimension width = 0, height = 0;
  if (glView.widget()) XtVaGetValues(glView.widget(), XmNwidth, &width, XmNheight, &height, nullptr);
  x0 = 0;
  x1 = int(width) - 1;
  y0 = 0;
  y1 = int(height) - 1;
}

bool MotifMainWindow::Impl::reportPendingError() { return VwReportPendingError(mainForm); }

void MotifMainWindow::Impl::showError(const VtStr& text) {
  VwShowError(mainForm, text.chars() ? text.chars() : "");
}

void MotifMainWindow::Impl::setTitle(const VtStr& title) {
  // The title is a resource of the shell, the parent of mainForm.
  if (mainForm) XtVaSetValues(XtParent(mainForm), XmNtitle, title.chars() ? title.chars() : "", nullptr);
}

MotifMainWindow::Impl::FrameRange MotifMainWindow::Impl::cameraSetFrameRange(CameraSet* cameraSet) {
  return cameraSet->frameRange();
}

int MotifMainWindow::Impl::playRangeStart() { return frameScale.scale.fullRange().first; }
int MotifMainWindow::Impl::playRangeEnd() { return frameScale.scale.fullRange().second; }

void MotifMainWindow::Impl::showMarks(const VtNullable<FrameRange>& marks) {
  if (marks.isNull()) {
    VwSetTextFieldString(firstMarkText, "");
    VwSetTextFieldString(lastMarkText, "");
    return;
  }
  VwSetTextFieldInt(firstMarkText, marks.value().first);
  VwSetTextFieldInt(lastMarkText, marks.value().second);
}

// The scale shows marks only when there is a marked range and hasMarks() agrees; either one
// missing clears them.
void MotifMainWindow::Impl::updateFrameScaleMarks() {
  VtNullable<FrameRange> marks = _markedFrameRange();
  if (marks.isNull() || !hasMarks())
    frameScale.scale.clearMarks();
  else
    frameScale.scale.setMarks(marks.value().first, marks.value().second);
}

VtNullable<MotifMainWindow::Impl::FrameRange> MotifMainWindow::Impl::frameScaleMarks() {
  if (!frameScale.scale.hasMarks()) return VtNullable<FrameRange>();
  return frameScale.scale.marks();
}

// Answers with the viewed range, whereas frameScaleRange() gives the full one.
MotifMainWindow::Impl::FrameRange MotifMainWindow::Impl::frameScaleRangeValue() {
  return frameScale.scale._viewedRange();
}

int MotifMainWindow::Impl::frameScaleCurrentFrame() { return frameScale.scale.currentFrame(); }

void MotifMainWindow::Impl::setCurrentFrame(int frame) {
  frameScale.scale.setCurrentFrame(frame);
  frameScale.showValue();
}

// Strips blanks, tabs and newlines from the end only, so " 12 " comes back as " 12".
VtStr MotifMainWindow::Impl::globIdText() {
  VtStr text;
  VwGetTextFieldString(text, globIdField);
  int n = text.length();
  const char* c = text.chars();
  while (n > 0 && (c[n - 1] == ' ' || c[n - 1] == '\t' || c[n - 1] == '\n')) --n;
  return VtStr(c ? c : "", n);
}

void MotifMainWindow::Impl::setGlobIdText(const VtStr& text) {
  VtStr shown;
  VwGetTextFieldString(shown, globIdField);
  const char* wanted = text.chars() ? text.chars() : "";
  // XmTextFieldSetString runs the field's value-changed callbacks even for equal text, so it is
  // called only when the text differs. The cursor goes to the end either way.
  if (strcmp(shown.chars() ? shown.chars() : "", wanted) != 0)
    XmTextFieldSetString(globIdField, const_cast<char*>(wanted));
  XmTextFieldSetInsertionPosition(globIdField, XmTextFieldGetLastPosition(globIdField));
}

void MotifMainWindow::Impl::setGlobIdEditable(bool editable) {
  VwSetTextFieldEditable(globIdField, editable);
  XtVaSetValues(globIdField, XmNcursorPositionVisible, Boolean(editable), nullptr);
  if (editable) {
    // Makes the id field the last focused one without waiting for a focus event. Turning editing
    // off leaves this record in place.
    lastFocusedTextField = globIdField;
    VwSelectTextFieldAll(globIdField);
  } else {
    VwClearTextFieldSelection(globIdField);
  }
}

// The False suppresses the toggle's value-changed callback, so a state set from code does not come
// back as an operator's command.
void MotifMainWindow::Impl::setMatchModeToggle(bool on) { XmToggleButtonSetState(matchToggle, on, False); }

// ---- Hooks that forward to the controller's own operations ----

// Tracking's progress reports: the main window shows none of them.
void MotifMainWindow::Impl::trackerMatched(ImageTracker*, int, const VtPoint2D&, float) {}
void MotifMainWindow::Impl::templateScored(int, float) {}
bool MotifMainWindow::Impl::importImageSet(const VtStr& pattern, int first, int last, bool deinterlace) {
  // A pattern without files keeps its set; the reason is shown here.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  const bool found = _importImageSet(pattern, first, last, deinterlace);
  // Comparing with the entry noted before the import keeps an older error from being shown as this
  // one's reason. A failure that added no entry returns false without a message box.
  if (!found && VtGlobalExceptionHandler().newestEntry() != mark) {
    showError(VtGlobalExceptionHandler().newestEntry()->message());
    VtPrintExceptionsSince(mark);
  }
  return found;
}
