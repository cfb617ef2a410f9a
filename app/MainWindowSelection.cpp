// The controller's camera sets and current selection: current set, camera
// and frame, the master set, camera numbers across sets, the selected globs
// and markers, the current image, and the image trackers' settings.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/MainWindow.h"
#include "animation/VagAnim.h"
#include "media/VgVideoObject.h"
#include "windows/ProblemSetupWindow.h"
#include "windows/TrackingWindow.h"

// ---- Reads ----

int MainWindow::Impl::currentCameraSetIndex() const {
  // -1 stands for no current set.
  return cameraSets.current ? cameraSets.indexOf(cameraSets.current) : -1;
}

// Without a set the last frame lies before the first, so a loop from first to last runs no times.
MainWindow::Impl::FrameRange MainWindow::Impl::_cameraSetFrameRange(const CameraSet* set) const {
  if (!set) return FrameRange(1, -1);
  return set->frameRange();
}

bool MainWindow::Impl::_hasRawDataFrames() const { return _currentRawData()->frameCount != 0; }

// camera counts from 1, while the frame's array starts at 0. A null set means the current one. A
// missing set, document, frame or camera gives null, so callers need a single test.
VhRDCamera* MainWindow::Impl::_rawDataCameraAt(int frame, int camera, const CameraSet* set) const {
  if (!set) set = cameraSets.current;
  if (!set || !set->rawData.data) return nullptr;
  VhRDFrame* f = set->rawData.data->frame(frame);
  if (!f || camera < 1 || camera > f->cameraCount()) return nullptr;
  return f->cameras[camera - 1];
}

// glob is an index from 0 into the current camera's globs. On false, x and y are left untouched.
bool MainWindow::Impl::_globPosition(int glob, float& x, float& y) const {
  VhRDCamera* c = _rawDataCameraAt(_currentFrameId(), _currentCameraNumber());
  if (!c || glob < 0 || glob >= c->globs.count()) return false;
  x = c->globs[glob].x;
  y = c->globs[glob].y;
  return true;
}

// Needs a current set; there is no test for null here.
void MainWindow::Impl::_currentImageSize(int& width, int& height) const {
  width = cameraSets.current->imageBufferWidth;
  height = cameraSets.current->imageBufferHeight;
}

// Numbers cameras from 1 across all sets in list order. With sets of 2 and 3 cameras, index 1 of
// the second set is 2 + 1 + 1 = 4. A set that is not in the list gets the total plus one, a number
// _cameraOfNumber does not find.
int MainWindow::Impl::_globalCameraNumber(const CameraSet* set, int index) const {
  int before = 0;
  for (const CameraSet* s : cameraSets.sets) {
    if (s == set) return before + index + 1;
    before += s->cameraCount();
  }
  return before + 1;
}

// The inverse of _globalCameraNumber. With sets of 2 and 3 cameras, number 4 lies above 2 and
// within 5, so it is the second set's index 4 - 2 - 1 = 1. A set with no cameras is passed over.
// Numbers below 1 or above the total give null and index 0.
CameraSet* MainWindow::Impl::_cameraOfNumber(int number, int& index) const {
  int before = 0;
  for (CameraSet* s : cameraSets.sets) {
    const int sum = before + s->cameraCount();
    if (number > before && number <= sum) {
      index = number - before - 1;
      return s;
    }
    before = sum;
  }
  index = 0;
  return nullptr;
}

// Entries without a camera may be null and are skipped. The result is 0 when there are no positive
// ids.
int MainWindow::Impl::_largestGlobId() const {
  int largest = 0;
  for (const GIDCamera* c : combinedGlobIds) {
    if (!c) continue;
    for (short id : *c)
      if (id > largest) largest = id;
  }
  return largest;
}

bool MainWindow::Impl::_hasGlobIds(const CameraSet* set) const {
  return set->globIds.data && set->globIds.data->count() > 0;
}

void MainWindow::Impl::_toViewNormalized(float x, float y, float& nx, float& ny) {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  viewBounds(x0, x1, y0, y1);
  nx = 2 * (x - float(x0)) / float(x1 - x0) - 1;
  ny = 2 * (float(y1) - y - 2 * float(y0)) / float(y1 - y0) - 1;
}

// Gives the image coordinates at the edges of the view. viewport holds first and last x, then
// first and last y, both inclusive, hence the + 1. With placement 0, zoom 2, y scale 1 and
// viewport 0, 639, 0, 479, left is 0, right 640 / 2 = 320, bottom -1 and top 239. Zoom and scale
// must not be zero.
void MainWindow::Impl::_imageViewBounds(const CameraSet* set, const int placement[2], const int viewport[4],
                                        float& left, float& right, float& bottom, float& top) const {
  const float z = _imageZoom(set), s = _imageYScale(set);
  left = -float(placement[0]) / z;
  right = left + float(viewport[1] + 1 - viewport[0]) / z;
  bottom = -float(placement[1]) / (s * z) - 1;
  top = bottom + float(viewport[3] + 1 - viewport[2]) / (s * z);
}

// Not const, because a weight list shorter than the camera's index is first filled up with 1.
// Asking for index 2 of an empty list leaves three entries. A number that belongs to no camera
// also weighs 1, and stores nothing.
float MainWindow::Impl::_cameraWeight(int globalCamera) {
  int index = 0;
  CameraSet* set = _cameraOfNumber(globalCamera, index);
  if (!set) return 1.0f;
  while (set->rayWeights.count() <= index) set->rayWeights.append(1.0f);
  return set->rayWeights[index];
}

int MainWindow::Impl::_totalCameraCount() const {
  int n = 0;
  for (const CameraSet* s : cameraSets.sets) n += s->cameraCount();
  return n;
}

// Without a current camera the range is 1 to 0, which is empty.
MainWindow::Impl::FrameRange MainWindow::Impl::_currentCameraSetFrameRange() const {
  if (!_hasCurrentCamera()) return FrameRange(1, 0);
  return _cameraSetFrameRange(cameraSets.current);
}

VhGIDFrameCam* MainWindow::Impl::_globIdRecord() const {
  if (!_hasCurrentCamera() || !cameraSets.current->globIds.data) return nullptr;
  return cameraSets.current->globIds.data->record(_currentFrameId(), _currentCameraNumber());
}

// 0 means no id, whether the record is missing or the index is out of range. Callers that want a
// marker skip values of 0 and below.
int MainWindow::Impl::_globIdOf(int glob) const {
  const VhGIDFrameCam* r = _globIdRecord();
  if (!r || glob < 0 || glob >= r->ids.count()) return 0;
  return r->ids[glob];
}

double MainWindow::Impl::_sceneMasterTime() { return cameraSets.master->frameToTime(sceneFrame()); }

// A frame is judged by its time in the master set, so frame is a master frame number. Both marks
// belong to the range, and a master set must exist.
bool MainWindow::Impl::_isWithinMarks(int frame) const {
  const double t = cameraSets.master->frameToTime(frame);
  return t >= firstMarkTime && t <= lastMarkTime;
}

// Frames are those of the current set, which must exist. Stored as times, the marks keep their
// place when a set with another frame rate becomes current.
void MainWindow::Impl::_markTimesFromFrames(int first, int last) {
  firstMarkTime = cameraSets.current->frameToTime(first);
  lastMarkTime = cameraSets.current->frameToTime(last);
}

VtNullable<MainWindow::Impl::FrameRange> MainWindow::Impl::_markedFrameRange() const {
  if (!cameraSets.current) return VtNullable<FrameRange>();
  return _frameRangeOfTimes(firstMarkTime, lastMarkTime, cameraSets.current);
}

void MainWindow::Impl::_showMarks() {
  showMarks(_markedFrameRange());
  updateFrameScaleMarks();
}

// An id of 0 or less selects nothing, which clears the selection.
void MainWindow::Impl::_selectMarker(int id) {
  VtDArray<int> list;
  if (id > 0) list.append(id);
  _setSelectedMarkers(list);
}

// The selection lives in the problem setup window while there is one, and in markerSelection
// otherwise. _setSelectedMarkers makes the same choice, and the two have to agree. The result is a
// copy, so callers can loop over it while the selection changes.
VtDArray<int> MainWindow::Impl::_selectedMarkers() const {
  ProblemSetupWindow* window = const_cast<Impl*>(this)->problemSetupWindow();
  return window ? VtDArray<int>(window->selectedMarkers()) : markerSelection;
}

void MainWindow::Impl::_refreshTrackingWindow() {
  TrackingWindow* window = trackingWindow();
  if (!window) return;
  const SelectedTrackerSettings s = _selectedTrackerSettings();
  TrackingSettingsView view;
  view.maxError = s.maxError;
  view.preprocessing = s.normalization;
  view.adaptivePercent = s.adaptivePercent;
  // A null search extension leaves the view's field as it was built, so the window can tell it
  // from a number.
  if (!s.searchExtension.isNull()) view.searchExtension = int(s.searchExtension.value());
  window->showSettings(view);
  _showTrackerDefaultsState();
  // New template or patch images wait in the window until this.
  window->flushRedraws();
}

// ---- Changes ----

void MainWindow::Impl::_setCurrentCameraSet(CameraSet* set) {
  cameraSets.current = set;
  updateColorCube();
}

// Needs a current set, and its currentFrame must already be right, since the image of that frame
// is loaded here.
void MainWindow::Impl::_setCurrentCamera(int index) {
  cameraSets.current->currentCamera = index;
  _loadFrameImage(cameraSets.current->currentFrame, false, cameraSets.current, index);
  updateColorCube();
  updateImageViewCentre();
}

void MainWindow::Impl::_selectCameraSetAndCamera(CameraSet* set, int index) {
  // The time is taken from the old set before current changes, so that the new set opens at the
  // same moment. A time of 1.0 is frame 26 in a set that starts at 0 with 25 frames per second.
  // The frame is clamped to the new set's range and stored before _setCurrentCamera loads its
  // image.
  const float t =
      cameraSets.current ? cameraSets.current->frameToTime(cameraSets.current->currentFrame) : 0.0f;
  set->currentFrame = _clampedFrameAtTime(set, 3, t);
  _setCurrentCameraSet(set);
  _setCurrentCamera(index);
  {
    // The block ends the transaction before the direct redraws that follow it.
    Transaction tr;
    _setMouseMode(kSelectGlob, tr);
    updateMouseModeMenu();
    _showMarks();
    const FrameRange range = _cameraSetFrameRange(set);
    VtNullable<FrameRange> view = _frameRangeOfTimes(viewStartTime, viewEndTime, set);
    // When the viewed times give no range in this set, its whole range is shown.
    setFrameScaleRange(range, view.isNull() ? range : view.value(), set->currentFrame);
    postUpdateSceneCurrentFrame(tr);
    postUpdateSelectedGlob(tr);
    postMaybeUpdateTrackingTemplates(tr);
  }
  redrawColorCube();
  redraw2DViewNow();
  redraw3DViewNow();
  _refreshTrackingWindowIfShown();
}

// The time comes from sceneFrame() as read back, not from masterFrame, so it follows what the
// scene actually holds. The current set's frame is the nearest one to that time and is not
// clamped, so it can lie outside the set's own range.
void MainWindow::Impl::_goToMasterFrame(int masterFrame, Transaction& t) {
  setSceneFrame(masterFrame);
  const float time = cameraSets.master->frameToTime(sceneFrame());
  cameraSets.current->currentFrame = _frameAtTime(cameraSets.current, 3, time);
  postCurrentFrameIdChanged(t);
}

void MainWindow::Impl::_setMouseMode(int mode, Transaction& t) {
  mouseMode = mode;
  attachRotateHandle();
  attachTranslateHandle();
  postRedraw2DView(t);
}

void MainWindow::Impl::_setSelectedGlobs(const VtDArray<int>& globs) {
  selectedGlobs = globs;
  followSelectedGlob();
}

// Writes to the same place _selectedMarkers reads from. The raw path belongs to the former
// selection, so it is marked invalid in either case.
void MainWindow::Impl::_setSelectedMarkers(const VtDArray<int>& markers) {
  if (ProblemSetupWindow* window = problemSetupWindow())
    window->impl()->setSelectedMarkers(markers);
  else
    markerSelection = markers;
  rawPathValid = false;
}

// The master is kept in two places that must change together. The merged data is emptied so that
// nothing made under the former master is used again.
void MainWindow::Impl::_setMasterCameraSet(CameraSet* set) {
  cameraSets.master = set;
  cameraSets.combined.master = set;
  cameraSets.combined.merged.clear();
}

CameraSet* MainWindow::Impl::_createCameraSet(CameraSetKind kind, const VtStr& name) {
  CameraSet* set = new CameraSet(kind, name);
  // The set releases its movie and animations, and asks for the movie's length, through these
  // functions. They are put in place before the set joins the list, so no listed set from here
  // lacks them.
  set->freeMovie = [](VgSeekableVideo* movie) { delete movie; };
  set->movieFrameCount = [](const VgSeekableVideo* movie) {
    return const_cast<VgSeekableVideo*>(movie)->frameCount();
  };
  set->anims.freeAnim = [](VagAnim* anim) { delete anim; };
  // From here the list holds the set; _removeCameraSet is where it is deleted.
  cameraSets.sets.append(set);
  addAnimationToScenes(set->anims);
  return set;
}

// A set that is not in the list is left alone. No other set takes over: after removing the current
// or master set that pointer is null, and the caller must choose a new one before using code that
// needs it.
void MainWindow::Impl::_removeCameraSet(CameraSet* set) {
  const int at = cameraSets.indexOf(set);
  if (at < 0) return;
  if (cameraSets.current == set) {
    // Cleared before the glob selection, because the selection's globs belong to the set that is
    // going away.
    cameraSets.current = nullptr;
    _setSelectedGlobs(VtDArray<int>());
  }
  if (cameraSets.master == set) _setMasterCameraSet(nullptr);
  // The animations leave the scenes before they are freed; otherwise a scene would still refer to
  // deleted objects. Deleting the set itself has to wait until after both steps.
  removeAnimationFromScenes(set->anims);
  // The models, motions and mappings the set's animations show are its own.
  _clearCameraSetAnimation(set->anims);
  delete set;
  cameraSets.sets.removeAt(at);
  calibrationPath = VtStr();
}

void MainWindow::Impl::_setCurrentImage(uint32_t* pixels, int width, int height, bool owned) {
  cameraSets.current->setImage(pixels, width, height, owned);
}

void MainWindow::Impl::_releaseCurrentImage() {
  cameraSets.current->setImage(nullptr, 0, 0, false);
  _refreshTrackingWindow();
}

// Shows the whole range of the current set on the scale, not the part that was viewed before.
// Without a current set the scale stays as it is, but the views are still redrawn.
void MainWindow::Impl::_camerasChanged() {
  Transaction t;
  if (cameraSets.current) {
    const FrameRange range = _cameraSetFrameRange(cameraSets.current);
    setFrameScaleRange(range, range, cameraSets.current->currentFrame);
  }
  postUpdateSceneCurrentFrame(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// ---- Image trackers ----

void MainWindow::Impl::SetMaxError::operator()(ImageTracker& tracker) const { tracker.maxError = value; }
void MainWindow::Impl::SetSearchExtension::operator()(ImageTracker& tracker) const {
  tracker.searchExtension = uint64_t(value);
}
void MainWindow::Impl::SetAdaptivePercent::operator()(ImageTracker& tracker) const {
  tracker.adaptivePercent = value;
}
void MainWindow::Impl::SetNormalizationMethod::operator()(ImageTracker& tracker) const {
  tracker.preprocessing = value;
}

// Looks up without adding, so asking about a marker never creates a tracker. The constness is cast
// away because callers change the tracker they get.
ImageTracker* MainWindow::Impl::_imageTrackerIn(int markerId, const CameraSet* set) const {
  if (!set) return nullptr;
  auto it = set->imageTrackers.find(markerId);
  return it == set->imageTrackers.end() ? nullptr : const_cast<ImageTracker*>(&it->second);
}

// A marker without a tracker counts as following the defaults, so the answer is true for it too.
bool MainWindow::Impl::_setsTemplateWhenSelected(int markerId, const CameraSet* set) const {
  const ImageTracker* t = _imageTrackerIn(markerId, set);
  return !t || t->usesDefaultSettings;
}

bool MainWindow::Impl::_hasTemplate(int markerId, const CameraSet* set) const {
  const ImageTracker* t = _imageTrackerIn(markerId, set);
  return t && t->hasTemplate;
}

// Resolves which settings apply. A tracker following the defaults may hold older numbers of its
// own; those are ignored until usesDefaultSettings is off.
MainWindow::Impl::TrackerSettings MainWindow::Impl::_imageTrackerSettings(int markerId,
                                                                          const CameraSet* set) const {
  const ImageTracker* t = _imageTrackerIn(markerId, set);
  if (!t || t->usesDefaultSettings)
    return TrackerSettings{trackingMaxError, trackingNormalization, trackingAdaptivePercent,
                           trackingSearchExtension};
  return TrackerSettings{t->maxError, t->preprocessing, t->adaptivePercent, int64_t(t->searchExtension)};
}

// Here hasTemplate decides, not usesDefaultSettings: an existing template keeps the preprocessing
// and percentage stored in its tracker. The size is shared by all trackers. Percentages become
// fractions, so 25 gives 0.25.
MainWindow::Impl::TemplateParameters MainWindow::Impl::_templateParameters(
    const ImageTracker* tracker) const {
  if (tracker && tracker->hasTemplate)
    return TemplateParameters{tracker->preprocessing, templateSize, float(tracker->adaptivePercent) / 100.0f};
  return TemplateParameters{trackingNormalization, templateSize, float(trackingAdaptivePercent) / 100.0f};
}

MainWindow::Impl::SearchRegion MainWindow::Impl::_makeTrackTarget(float x, float y, int markerId,
                                                                  const CameraSet* set,
                                                                  float searchRadius) const {
  SearchRegion r;
  r.x = x;
  r.y = y;
  r.radius = searchRadius;
  r.one = 1.0f;
  r.maxError = _imageTrackerSettings(markerId, set).maxError;
  return r;
}

// Markers that have no tracker are skipped, not given one. usesDefaultSettings stays as it is, so
// a tracker following the defaults goes on reading the shared values.
void MainWindow::Impl::_applyToSelectedTrackers(const ImageTrackerFunc& func) {
  for (int marker : _selectedMarkers())
    if (ImageTracker* t = _imageTracker(marker)) func(*t);
}

// Sets both the shared default and the selected trackers' own value, so the new limit applies to
// them whichever of the two they follow.
void MainWindow::Impl::setMaxError(float value) {
  trackingMaxError = value;
  _applyToSelectedTrackers(SetMaxError(value));
}

// The size is stored first because the templates are made from it. Trackers hold no size of their
// own, so there is nothing to apply to them.
void MainWindow::Impl::setTemplateSize(int value) {
  templateSize = value;
  Transaction t;
  _makeTrackingTemplates(_selectedMarkers(), TemplateMaking::Again);
  postUpdateTrackingWindowTemplate(t);
  postRedraw2DView(t);
}

void MainWindow::Impl::setSearchExtension(int value) {
  trackingSearchExtension = value;
  _applyToSelectedTrackers(SetSearchExtension(value));
  bool shown = false;
  // The extension changes the picture only where a search radius is drawn; with all of them off
  // the redraw is skipped.
  for (bool on : showSearchRadius) shown = shown || on;
  if (!shown) return;
  Transaction t;
  postRedraw2DView(t);
}

void MainWindow::Impl::setNormalizationMethod(int value) {
  trackingNormalization = value;
  _applyToSelectedTrackers(SetNormalizationMethod(value));
  Transaction t;
  // Templates depend on the normalization, so they are made again, after the shared value and the
  // trackers both hold the new one.
  _makeTrackingTemplates(_selectedMarkers(), TemplateMaking::Again);
  postUpdateTrackingWindowTemplate(t);
  postRedraw2DView(t);
}

void MainWindow::Impl::setAdaptivePercent(int value) {
  trackingAdaptivePercent = value;
  _applyToSelectedTrackers(SetAdaptivePercent(value));
}

void MainWindow::Impl::resetTemplates() {
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() == 0) return;
  // Templates are set first; then the selected trackers stop following the defaults, so that
  // _setsTemplateWhenSelected is false for them and selecting them again does not ask for a new
  // template.
  _setTemplatesFromCurrentImage(markers);
  setTemplateWhenSelected(false);
  _showTrackerDefaultsState();
  _showSelectedTemplate();
}

void MainWindow::Impl::_keepOwnSettings(ImageTracker& tracker) const {
  // The settings it followed become its own, so that leaving the defaults
  // changes nothing it tracks with: a project's search extension fitting
  // its picture size, say, instead of the tracker's built-in one.
  if (tracker.usesDefaultSettings) {
    tracker.maxError = trackingMaxError;
    tracker.preprocessing = trackingNormalization;
    tracker.adaptivePercent = trackingAdaptivePercent;
    // The tracker's field is unsigned: without the lower limit, -1 would become
    // 18446744073709551615.
    tracker.searchExtension = uint64_t(std::max<int64_t>(0, trackingSearchExtension));
  }
  tracker.usesDefaultSettings = false;
}

void MainWindow::Impl::clearTemplates() {
  // The tracker entry stays and just loses its template. Having its own settings afterwards, it is
  // no longer among those that _setsTemplateWhenSelected reports.
  for (int marker : _selectedMarkers()) {
    if (ImageTracker* t = _imageTracker(marker)) {
      t->hasTemplate = false;
      _keepOwnSettings(*t);
    }
  }
  // The template view empties; the settings and toggles are refreshed.
  _showSelectedTemplate();
}

// Works from the selected globs, not the selected markers: each glob is turned into a marker by
// its id in the current frame, and globs without an id are skipped.
void MainWindow::Impl::setTemplateWhenSelected(bool value) {
  if (!cameraSets.current) return;
  for (int glob : selectedGlobs) {
    const int marker = _globIdOf(glob);
    if (marker <= 0) continue;
    ImageTracker* t = _imageTracker(marker);
    // A marker without a tracker already follows the defaults, so switching on needs no entry.
    // Switching off has to be recorded, so an entry is created, and _keepOwnSettings then fills it
    // if it follows the defaults.
    if (!t && !value) t = &cameraSets.current->imageTrackers[marker];
    if (!t) continue;
    if (value)
      t->usesDefaultSettings = true;
    else
      _keepOwnSettings(*t);
  }
}

// ---- Frames of a time ----

int MainWindow::Impl::_frameAtTime(const CameraSet* set, int mode, float time) const {
  // Frame 1 lies at startTime. With start 2, rate 24 and time 2.0625, f is 0.0625 * 24 + 1 = 2.5.
  // Mode 1 rounds it up to 3, mode 2 down to 2, and other modes go to the nearest, where a half
  // goes up to 3.
  const float f = (time - set->startTime) * set->frameRate + 1.0f;
  float r;
  // The 0.001 absorbs float rounding. A time meant for frame 3 may come out as 3.0005, which a
  // plain ceil would make 4, or as 2.9995, which a plain floor would make 2.
  if (mode == 1)
    r = std::ceil(f - 0.001f);
  else if (mode == 2)
    r = std::floor(f + 0.001f);
  else
    r = std::floor(f + 0.5f);
  // NaN has no frame: the set's first.
  if (std::isnan(r)) return _cameraSetFrameRange(set).first;
  // Converting a float outside the range of int is undefined in C++, so both ends are cut off
  // first. The upper test uses 2147483648 because a float cannot hold INT_MAX exactly.
  if (r >= 2147483648.0f) return INT_MAX;
  if (r < -2147483648.0f) return INT_MIN;
  return int(r);
}

// Compares against the set's range after rounding, so a time before the set gives its first frame
// and one after it the last.
int MainWindow::Impl::_clampedFrameAtTime(const CameraSet* set, int mode, float time) const {
  const FrameRange range = _cameraSetFrameRange(set);
  const int f = _frameAtTime(set, mode, time);
  if (f < range.first) return range.first;
  if (f > range.second) return range.second;
  return f;
}

VtNullable<MainWindow::Impl::FrameRange> MainWindow::Impl::_frameRangeOfTimes(double firstTime,
                                                                              double lastTime,
                                                                              const CameraSet* set) const {
  // The first time rounds down and the last rounds up, so the frames enclose both times. With
  // start 0 and rate 24, times 0.0625 and 0.1875 are 2.5 and 5.5, giving frames 2 to 6. Since both
  // ends are clamped, two times beyond the end give the last frame alone, not null. Null results
  // when the last frame falls before the first.
  const int first = _clampedFrameAtTime(set, 2, float(firstTime));
  const int last = _clampedFrameAtTime(set, 1, float(lastTime));
  if (last < first) return VtNullable<FrameRange>();
  return FrameRange(first, last);
}

// Choice 4 is the set's whole range, 3 the marked part of it, 2 the key frames, and any other
// value the current frame alone. Marks that give no range yield an empty list. Key frames are
// returned as stored, without being limited to the set's range.
VtDArray<int> MainWindow::Impl::_framesOf(const CameraSet* set, int choice) const {
  VtDArray<int> frames;
  if (choice == 4 || choice == 3) {
    FrameRange range = _cameraSetFrameRange(set);
    if (choice == 3) {
      VtNullable<FrameRange> marked = _frameRangeOfTimes(firstMarkTime, lastMarkTime, set);
      if (marked.isNull()) return frames;
      range = marked.value();
    }
    for (int f = range.first; f <= range.second; ++f) frames.append(f);
  } else if (choice == 2) {
    frames = keyFrames;
  } else {
    frames.append(set->currentFrame);
  }
  return frames;
}

// ---- The frame scale ----

void MainWindow::Impl::frameScaleValueChanged() {
  if (!cameraSets.current) return;
  const int frame = frameScaleCurrentFrame();
  // Stops here when the scale merely repeats the frame already current, so no image or redraw work
  // is started for it.
  if (frame == cameraSets.current->currentFrame) return;
  Transaction t;
  _setCurrentFrameId(t, frame);
  postRedraw2DView(t);
}

void MainWindow::Impl::frameScaleMarksChanged() {
  if (!cameraSets.current) return;
  VtNullable<FrameRange> marks = frameScaleMarks();
  if (marks.isNull()) return;
  FrameRange m = marks.value();
  // The marks can arrive in either order: 40 and 10 become 10 to 40. Stored unswapped, the first
  // time would lie after the last and _isWithinMarks would match nothing.
  if (m.first > m.second) std::swap(m.first, m.second);
  _markTimesFromFrames(m.first, m.second);
  showMarks(m);
}

void MainWindow::Impl::frameScaleRangeChanged() {
  if (!cameraSets.current) return;
  const FrameRange range = frameScaleRangeValue();
  // The view is kept as times so that _selectCameraSetAndCamera can show the same stretch in
  // another set.
  viewStartTime = cameraSets.current->frameToTime(range.first);
  viewEndTime = cameraSets.current->frameToTime(range.second);
  const int frame = frameScaleCurrentFrame();
  // A current frame outside the new range is moved to the nearer end: with range 20 to 50, frame
  // 10 becomes 20 and frame 60 becomes 50.
  if (frame < range.first)
    setCurrentFrame(range.first);
  else if (frame > range.second)
    setCurrentFrame(range.second);
  // The scale is read once more, so a frame it shows that differs from the set's is taken over; if
  // they agree, this does nothing.
  frameScaleValueChanged();
}
