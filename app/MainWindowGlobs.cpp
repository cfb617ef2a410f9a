// The controller's operations on globs and glob ids. Every change of globs
// or ids goes through here, so that each glob-id record keeps exactly one
// id per glob of its raw camera, in glob order, with a marker id at most
// once per frame and camera.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/MainWindow.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

// n ids, the first ones kept, new ones 0 (the toolkit array leaves new slots
// unset).
void resizeIds(VtDArray<short>& ids, int n) {
  // A negative count becomes an empty list. Shrinking drops the ids at the end, so a caller that
  // removes globs from the middle has to move the kept ids forward first, as _deleteGlobs does.
  if (n < 0) n = 0;
  const int old = ids.count();
  ids.setCount(n);
  for (int i = old; i < n; ++i) ids[i] = 0;
}

}  // namespace

// ---- Lookups ---------------------------------------------------------------------------

int MainWindow::Impl::_globIndexWithId(int markerId, int frame, int camera, const CameraSet* set) const {
  // Here camera counts from 1, unlike the zero-based cameraIndex of _globPositionWithId. Each way
  // of not finding the marker gives -1: no set, no ids, a frame past the last one held, no record,
  // or an id that is not in the record.
  if (!set) return -1;
  const GlobIdData* ids = set->globIds.data;
  if (!ids || ids->list.count() == 0 || frame > ids->count()) return -1;
  const VhGIDFrameCam* record = ids->record(frame, camera);
  int position = -1;
  if (!record || !record->findId(markerId, &position)) return -1;
  return position;
}

// Returns the position in reference coordinates, not image pixels; _referenceToImage converts it
// for display. The result is null when the marker is not identified there.
VtNullable<VtPoint2D> MainWindow::Impl::_globPositionWithId(int markerId, int frame, int cameraIndex,
                                                            const CameraSet* set) const {
  const VhRDCamera* camera = _rawDataCameraAt(frame, cameraIndex + 1, set);
  if (!camera) return VtNullable<VtPoint2D>();
  const int glob = _globIndexWithId(markerId, frame, cameraIndex + 1, set);
  // The ids and the globs are separate lists, so an index found among the ids is checked against
  // the globs before it is used.
  if (glob < 0 || glob >= camera->globs.count()) return VtNullable<VtPoint2D>();
  return VtPoint2D(camera->globs[glob].x, camera->globs[glob].y);
}

int MainWindow::Impl::_globWithId(int markerId) const {
  if (!cameraSets.current) {
    std::cerr << "_globWithId: no current camera set\n";
    return -1;
  }
  // Having no camera is an ordinary state and gives -1 silently, while a missing set is reported
  // above.
  if (!_hasCurrentCamera()) return -1;
  return _globIndexWithId(markerId, _currentFrameId(), _currentCameraNumber(), cameraSets.current);
}

VhGIDFrameCam* MainWindow::Impl::_globIdRecord(int frame, int camera, const CameraSet* set) const {
  if (!set || !set->globIds.data) return nullptr;
  return set->globIds.data->record(frame, camera);
}

// ---- Changes -----------------------------------------------------------------------------

void MainWindow::Impl::_setGlobId(int glob, int markerId, CameraSet* set, int cameraIndex, int frame) {
  // A negative cameraIndex means the set's current camera and a frame of 0 or less its current
  // frame. The marker id 0 takes the identification away from the glob.
  if (!set) return;
  if (cameraIndex < 0) cameraIndex = set->currentCamera;
  if (frame <= 0) frame = set->currentFrame;
  const int camera = cameraIndex + 1;
  // Only a glob that exists in the raw data can get an id, so this check comes before anything is
  // allocated for the ids.
  VhRDCamera* raw = _rawDataCameraAt(frame, camera, set);
  if (!raw || glob < 0 || glob >= raw->globs.count()) return;
  GlobIdData* ids = set->globIds.data;
  if (!ids || ids->count() == 0) {
    // The set's first id: glob ids for its whole range, which now differ
    // from what was saved.
    auto* fresh = new GlobIdData(std::max(1, set->frameRange().second), std::max(1, set->cameraCount()));
    delete set->globIds.data;
    set->globIds.data = ids = fresh;
    set->globIds.dropSnapshot();
  }
  VhGIDFrameCam* record = ids->record(frame, camera);
  if (!record) record = ids->newFrameCam(frame, camera, raw->globs.count());
  if (!record) return;
  // Brings the record to one id per glob before it is indexed. The check on glob above was made
  // against the raw globs, so it covers the record only once both counts agree.
  if (record->ids.count() != raw->globs.count()) resizeIds(record->ids, raw->globs.count());
  // The marker may sit on another glob of this frame and camera, and is taken off there first to
  // stay unique. With ids 4, 0, 7, giving 7 to glob 1 first yields 4, 0, 0 and then 4, 7, 0.
  for (short& id : record->ids)
    if (id == markerId) id = 0;
  if (record->ids[glob] != markerId) record->modified = 1;
  record->ids[glob] = short(markerId);
}

// Appends an unidentified glob and returns its index, or -1 if it cannot be placed. Here camera
// and frame count from 1 and have no "current" default. A missing frame or camera is created on
// the way, so the raw data can grow even when the caller only meant to add one glob.
int MainWindow::Impl::_addGlob(const VtPoint2D& position, CameraSet* set, int camera, int frame) {
  if (!set || !set->rawData.data || camera < 1 || frame < 1) return -1;
  VhRawData& raw = *set->rawData.data;
  GlobIdData* ids = set->globIds.data;
  // A new frame gets a camera object for each camera of the raw data, numbered from 1, so that no
  // slot is left without one for the lookup below.
  if (!raw.frame(frame)) {
    VhRDFrame f;
    f.number = frame;
    f.setCameraCount(raw.cameraCount);
    for (int c = 0; c < raw.cameraCount; ++c) f.cameras[c] = new VhRDCamera(c + 1);
    raw.addFrame(f);
    // The ids follow each growth of the raw data at once, since the record lookup further down
    // uses the new frame and camera numbers.
    if (ids) ids->resizeToRawData(raw);
  }
  if (camera > raw.cameraCount) {
    // Adds just the cameras that are lacking: with 2 cameras and a glob for camera 4, two are
    // added.
    raw.addCameras(camera - raw.cameraCount);
    if (ids) ids->resizeToRawData(raw);
  }
  VhRDCamera* c = _rawDataCameraAt(frame, camera, set);
  if (!c) return -1;
  // The first value is the glob's size in pixels; a glob placed by hand counts as one pixel.
  c->globs.append(VhRDGlob{1, position.x, position.y});
  // The new glob's id slot starts at 0. Without a record nothing is made here, because _setGlobId
  // creates one when the first id is given.
  if (VhGIDFrameCam* record = _globIdRecord(frame, camera, set))
    resizeIds(record->ids, record->ids.count() + 1);
  return c->globs.count() - 1;
}

// Sets the record's id count to match globs that were changed elsewhere. Despite the name a
// smaller count cuts the list, and a frame and camera without a record stay without one.
void MainWindow::Impl::_growGlobIds(int frame, int camera, int count, CameraSet* set) {
  if (VhGIDFrameCam* record = _globIdRecord(frame, camera, set)) resizeIds(record->ids, count);
}

void MainWindow::Impl::_deleteGlobs(const VtDArray<int>& globs, int frame, CameraSet* set, int camera) {
  if (!set) return;
  // Here camera is a number from 1, so the default adds 1 to the zero-based current camera.
  if (camera < 1) camera = set->currentCamera + 1;
  if (frame <= 0) frame = set->currentFrame;
  VhRDCamera* raw = _rawDataCameraAt(frame, camera, set);
  if (!raw) return;
  const int n = raw->globs.count();
  // Marking first and moving afterwards makes the order of the given indices irrelevant and lets
  // duplicates and out-of-range entries pass harmlessly. Deleting one by one would shift the
  // indices still to come.
  std::vector<bool> gone(size_t(n), false);
  for (int g : globs)
    if (g >= 0 && g < n) gone[size_t(g)] = true;
  VhGIDFrameCam* record = _globIdRecord(frame, camera, set);
  // The loop below reads an id for each glob, so the record must have exactly n of them.
  if (record && record->ids.count() != n) resizeIds(record->ids, n);
  int kept = 0;
  // Moves the kept globs and their ids forward in step, so that each id stays with its glob. Of
  // four globs with 1 deleted, 0, 2 and 3 end up at 0, 1 and 2. Since kept never exceeds g, no
  // entry is overwritten before it has been moved.
  for (int g = 0; g < n; ++g) {
    if (gone[size_t(g)]) continue;
    raw->globs[kept] = raw->globs[g];
    if (record) record->ids[kept] = record->ids[g];
    ++kept;
  }
  raw->globs.setCount(kept);
  if (record) resizeIds(record->ids, kept);
}

// Works on the current set and clears only the ids; the globs stay, so indices held elsewhere
// remain valid. Indices outside the record are skipped.
void MainWindow::Impl::_unidGlobs(const VtDArray<int>& globs, int frame, int camera) {
  VhGIDFrameCam* record = _globIdRecord(frame, camera, cameraSets.current);
  if (!record) return;
  for (int g : globs)
    if (g >= 0 && g < record->ids.count()) record->ids[g] = 0;
}

void MainWindow::Impl::_unidGlobs(const VtDArray<int>& globs) {
  if (!_hasCurrentCamera()) return;
  _unidGlobs(globs, _currentFrameId(), _currentCameraNumber());
}

void MainWindow::Impl::_unidGlob(int glob, int frame, int camera) {
  VtDArray<int> one;
  one.append(glob);
  _unidGlobs(one, frame, camera);
}

// Acts only on a single selected glob. With none or several selected it changes nothing.
void MainWindow::Impl::_unidSelectedGlob() {
  if (selectedGlobs.count() != 1) {
    std::cerr << "No glob is selected.\n";
    return;
  }
  _unidGlobs(selectedGlobs);
}

// ---- Selection ---------------------------------------------------------------------------

VtDArray<int> MainWindow::Impl::_selectedGlobIds() const {
  VtDArray<int> out;
  if (!_hasCurrentCamera()) return out;
  // Unidentified globs are left out, so the result can be shorter than the selection and its
  // positions do not match those of selectedGlobs.
  for (int g : selectedGlobs)
    if (const int id = _globIdOf(g)) out.append(id);
  return out;
}

// A negative index clears the selection.
void MainWindow::Impl::_selectGlob(int glob) {
  VtDArray<int> globs;
  if (glob >= 0) globs.append(glob);
  _setSelectedGlobs(globs);
}

void MainWindow::Impl::_selectGlobsOfSelectedMarkers() {
  VtDArray<int> globs;
  // Markers without a glob in the current camera's frame are dropped. Without a current camera the
  // list stays empty, and the old selection is cleared rather than kept.
  if (_hasCurrentCamera())
    for (int id : _selectedMarkers())
      if (const int g = _globWithId(id); g >= 0) globs.append(g);
  _setSelectedGlobs(globs);
}

void MainWindow::Impl::_selectMarkersOfSelectedGlobs() {
  // The marker selection has to change before the rest, as _updateGlobIdField reads it through
  // _currentId. If none of the selected globs has an id, the marker selection becomes empty.
  _setSelectedMarkers(_selectedGlobIds());
  updateMarkerWindow(0.0);
  refreshSetupWindow();
  _refreshTrackingWindowIfShown();
  _prepareSelectedTemplates();
  _updateGlobIdField();
}

void MainWindow::Impl::_reportUncarriedGlobs() const {
  if (!_hasCurrentCamera()) return;
  std::vector<int> left;
  for (int g : selectedGlobs)
    if (_globIdOf(g) == 0) left.push_back(g);
  // Reports only a mixed selection. With ids 5, 0, 8 the middle glob is named; if all are
  // identified, or none is, nothing is printed.
  if (left.empty() || int(left.size()) == selectedGlobs.count()) return;
  // Named by where they lie in the picture, which the operator can see.
  const VhRDCamera* camera = _rawDataCameraAt(_currentFrameId(), _currentCameraNumber(), cameraSets.current);
  std::ostringstream out;
  out << (left.size() == 1 ? "The selected glob at " : "The selected globs at ");
  for (size_t k = 0; k < left.size(); ++k) {
    if (k > 0) out << "; ";
    const int g = left[k];
    // A selection can hold an index that the camera's globs do not have. Such a glob has no
    // position to show and is named by its index.
    if (!camera || g < 0 || g >= camera->globs.count()) {
      out << "index " << g;
      continue;
    }
    const VtPoint2D p = _referenceToImage(VtPoint2D(camera->globs[g].x, camera->globs[g].y),
                                          cameraSets.current, cameraSets.current->currentCamera);
    out << std::lround(p.x) << ", " << std::lround(p.y);
  }
  out << (left.size() == 1 ? " is not identified: the job does not carry it.\n"
                           : " are not identified: the job does not carry them.\n");
  std::cerr << out.str();
}

// A single selected glob takes precedence over the marker selection, even when it is unidentified
// and the answer is 0. Only otherwise does a single selected marker count.
int MainWindow::Impl::_currentId() const {
  if (selectedGlobs.count() == 1 && selectedGlobs[0] >= 0)
    return _hasCurrentCamera() ? _globIdOf(selectedGlobs[0]) : 0;
  const VtDArray<int> markers = _selectedMarkers();
  return markers.count() == 1 ? markers[0] : 0;
}

void MainWindow::Impl::_updateGlobIdField() {
  const bool hasGlob = cameraSets.current && selectedGlobs.count() == 1;
  const int id = _currentId();
  setGlobIdText(id >= 1 ? VtStr(std::to_string(id).c_str()) : VtStr(""));
  // The field can show an id without being editable: with no glob but marker 12 selected it reads
  // 12, yet there is no glob to give another id to.
  setGlobIdEditable(hasGlob && selectedGlobs[0] >= 0);
}

// ---- Motion of a glob over one step ------------------------------------------------------

bool MainWindow::Impl::_globDisplacement(int frame, int step, int markerId, CameraSet* set, int cameraIndex,
                                         GlobDisplacement& out) {
  const int first = playRangeStart(), last = playRangeEnd();
  // The step must stay within the play range, so the last frame has no forward step and the first
  // no backward one. This returns before out is reset, leaving the caller's values as they were.
  if (frame < first || frame > last || (step > 0 && frame == last) || (step < 0 && frame == first))
    return false;
  out = GlobDisplacement();
  // The previous frame lies opposite to the direction of travel: for a negative step it is the one
  // after this frame. A step of 0 is treated as forward.
  const int previous = -step > 0 ? frameAfter(frame) : frameBefore(frame);
  const FrameRange range = cameraSetFrameRange(cameraSets.current);
  if (previous >= range.first && previous <= range.second) {
    const VtNullable<VtPoint2D> p = _globPositionWithId(markerId, previous, cameraIndex, set);
    if (!p.isNull()) {
      out.hasPrevious = true;
      out.previousX = p.value().x;
      out.previousY = p.value().y;
    }
  }
  if (!_rawDataCameraAt(frame, cameraIndex + 1, set)) {
    std::cerr << "No raw data\n";
    return false;
  }
  const VtNullable<VtPoint2D> c = _globPositionWithId(markerId, frame, cameraIndex, set);
  // A marker not identified in this frame ends the call without a message, but out may already
  // hold the previous position, so it is to be used only after a true result.
  if (c.isNull()) return false;
  out.currentX = c.value().x;
  out.currentY = c.value().y;
  // Carries the last movement on by one step. From (10, 20) to (13, 24) the movement is (3, 4),
  // the prediction (16, 28) and the step length 5.
  if (out.hasPrevious) {
    const float dx = out.currentX - out.previousX, dy = out.currentY - out.previousY;
    out.predictedX = out.currentX + dx;
    out.predictedY = out.currentY + dy;
    out.stepLength = std::sqrt(dx * dx + dy * dy);
  } else {
    // With no earlier position the prediction is that the glob stays where it is.
    out.predictedX = out.currentX;
    out.predictedY = out.currentY;
  }
  return true;
}

// ---- Image pixels and reference coordinates ----------------------------------------------

// The toolkit's reference frame (toolkit/math/VtReferenceFrame.h) on the
// current set's image buffer, with the camera's lens.
VtPoint2D MainWindow::Impl::_imageToReference(const VtPoint2D& pixel, const CameraSet* set,
                                              int cameraIndex) const {
  // The size comes from the current set's image buffer, the lens coefficient from the set passed
  // in, or 0 without one. If there is no current set or buffer the point comes back unchanged, so
  // the caller cannot tell from the result that nothing was converted.
  if (!cameraSets.current) return pixel;
  const int w = cameraSets.current->imageBufferWidth, h = cameraSets.current->imageBufferHeight;
  if (w <= 0 || h <= 0) return pixel;
  VtPoint2D out;
  VtImageToReference(pixel.x, pixel.y, w, h, set ? set->cameraK(cameraIndex) : 0.0f, out.x, out.y);
  return out;
}

VtPoint2D MainWindow::Impl::_referenceToImage(const VtPoint2D& reference, const CameraSet* set,
                                              int cameraIndex) const {
  // Has the same fallbacks as _imageToReference, so that without an image a point sent through
  // both keeps its value.
  if (!cameraSets.current) return reference;
  const int w = cameraSets.current->imageBufferWidth, h = cameraSets.current->imageBufferHeight;
  if (w <= 0 || h <= 0) return reference;
  VtPoint2D out;
  VtReferenceToImage(reference.x, reference.y, w, h, set ? set->cameraK(cameraIndex) : 0.0f, out.x, out.y);
  return out;
}

// ---- Scopes and the walker -----------------------------------------------------------------

VtDArray<CameraSet*> MainWindow::Impl::_cameraSetsInScope(const FrameCamScope& scope) const {
  VtDArray<CameraSet*> out;
  // Both scopes give the same single set; _camerasInScope makes the difference between them. Any
  // scope value not tested here gives an empty list.
  if (scope.cameras == FrameCamScope::CurrentCamera || scope.cameras == FrameCamScope::CurrentCameraSet) {
    if (cameraSets.current) out.append(cameraSets.current);
  } else if (scope.cameras == FrameCamScope::AllCameras) {
    out = cameraSets.sets;
  }
  return out;
}

VtDArray<int> MainWindow::Impl::_camerasInScope(const FrameCamScope& scope, const CameraSet* set) const {
  VtDArray<int> out;
  if (!set) return out;
  if (scope.cameras == FrameCamScope::CurrentCamera) {
    // The numbers handed out count from 1. A negative current camera means there is none, and the
    // list stays empty.
    if (set->currentCamera >= 0) out.append(set->currentCamera + 1);
  } else {
    for (int c = 1; c <= set->cameraCount(); ++c) out.append(c);
  }
  return out;
}

// Returns false only when the operation stops the walk, and only then are frameOut and cameraOut
// written. A walk that finds nothing to visit returns true.
bool MainWindow::Impl::_forEachFrameCam(const FrameCamScope& scope, FrameCamOperation& operation,
                                        int* frameOut, int* cameraOut) {
  // Without marks there are no marked frames (not the whole range).
  if (scope.frames == FrameCamScope::MarkedFrames && !hasMarks()) return true;
  for (CameraSet* set : _cameraSetsInScope(scope)) {
    const VtDArray<int> frames = _framesOf(set, scope.frames);
    const VtDArray<int> cameras = _camerasInScope(scope, set);
    const VhRawData* raw = set->rawData.data;
    for (int f : frames) {
      const VhRDFrame* frame = raw ? raw->frame(f) : nullptr;
      if (!frame) {
        std::cerr << "Raw data does not contain frame " << f << "\n";
        continue;
      }
      for (int c : cameras) {
        // A frame can have fewer cameras than its set, or an empty slot. Those are passed over
        // silently, while a missing frame is reported.
        if (c < 1 || c > frame->cameraCount() || !frame->cameras[c - 1]) continue;
        // The record is null where the frame and camera have no ids, so an operation has to allow
        // for that.
        if (!operation.apply(*frame->cameras[c - 1], _globIdRecord(f, c, set))) {
          if (frameOut) *frameOut = f;
          if (cameraOut) *cameraOut = c;
          return false;
        }
      }
    }
  }
  return true;
}

// ---- The combined frame ----------------------------------------------------------------

namespace {

// The ids of a record as the combined frame keeps them, null without one.
GIDCamera* idsOf(const VhGIDFrameCam* record) { return record ? new GIDCamera(record->ids) : nullptr; }

// Each set adds exactly its camera count, so that the numbers across sets
// hold: a frame with fewer cameras is padded with empty ones.
void appendCameras(VhRDFrame& out, VtDArray<GIDCamera*>& ids, int& next, const VhRDFrame* frame,
                   const GlobIdData* globIds, int n) {
  // The counter next is shared across the calls for all sets and moves on by exactly n, whatever
  // the frame holds.
  for (int c = 1; c <= n; ++c, ++next) {
    // A non-null source implies a non-null frame, which is why the id lookup below can read the
    // frame's number.
    const VhRDCamera* source = frame && c <= frame->cameraCount() ? frame->cameras[c - 1] : nullptr;
    out.cameras[next] = source ? new VhRDCamera(*source) : new VhRDCamera(0);
    ids[next] = source && globIds ? idsOf(globIds->record(frame->number, c)) : nullptr;
  }
}

// Globs identified in both frames, at the position and size between them.
void appendInterpolated(VhRDFrame& out, VtDArray<GIDCamera*>& ids, int& next, const VhRDFrame& lo,
                        const VhRDFrame& hi, const GlobIdData& globIds, int n, float t) {
  std::vector<int> at;
  for (int c = 1; c <= n; ++c, ++next) {
    const VhRDCamera* a = c <= lo.cameraCount() ? lo.cameras[c - 1] : nullptr;
    const VhRDCamera* b = c <= hi.cameraCount() ? hi.cameras[c - 1] : nullptr;
    const VhGIDFrameCam* ra = globIds.record(lo.number, c);
    const VhGIDFrameCam* rb = globIds.record(hi.number, c);
    // The slot is filled before the check below, so a camera that cannot be interpolated still
    // leaves an empty one in its place and the later cameras keep their numbers.
    auto* camera = new VhRDCamera(0);
    out.cameras[next] = camera;
    ids[next] = nullptr;
    if (!a || !b || !ra || !rb) continue;
    auto* kept = new GIDCamera;
    // Where each id sits in the later frame: one pass, not a search per glob.
    const int nb = std::min(b->globs.count(), rb->ids.count());
    int largest = 0;
    for (int j = 0; j < nb; ++j) largest = std::max(largest, int(rb->ids[j]));
    // A table from id to glob index, with -1 for ids that do not occur. Later ids 3, 0, 5 give a
    // table of six entries in which 3 leads to 0 and 5 to 2.
    at.assign(size_t(largest) + 1, -1);
    for (int j = nb - 1; j >= 0; --j)
      if (rb->ids[j] > 0) at[size_t(rb->ids[j])] = j;  // the first occurrence wins
    const int na = std::min(a->globs.count(), ra->ids.count());
    // Sized once: the arrays reallocate to the exact size on every growth.
    int n = 0;
    // Counts with the same conditions as the filling loop below. The two must stay alike, or that
    // loop would write past the arrays or leave slots unset.
    for (int i = 0; i < na; ++i) n += ra->ids[i] > 0 && ra->ids[i] <= largest && at[size_t(ra->ids[i])] >= 0;
    camera->globs.setCount(n);
    kept->setCount(n);
    int k = 0;
    for (int i = 0; i < na; ++i) {
      const int id = ra->ids[i];
      const int j = id > 0 && id <= largest ? at[size_t(id)] : -1;
      if (j < 0) continue;
      const VhRDGlob& p = a->globs[i];
      const VhRDGlob& q = b->globs[j];
      // At t = 0.25 a glob growing from 10 to 18 pixels gets 12, and one moving from x = 100 to
      // 104 gets 101.
      const float pixels = float(p.pixels) + float(q.pixels - p.pixels) * t;
      camera->globs[k] = VhRDGlob{int(std::lround(pixels)), p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
      (*kept)[k++] = short(id);
    }
    ids[next] = kept;
  }
}

}  // namespace

MainWindow::Impl::CombinedSource MainWindow::Impl::_combinedSource(const CameraSet* set, int masterFrame) const {
  CombinedSource source;
  const CameraSet* master = cameraSets.master;
  const VhRawData* raw = set->rawData.data;
  const GlobIdData* globIds = set->globIds.data;
  // The master set is shown at its own frame, with no conversion through time and hence no
  // interpolation. Without such a frame the source stays empty and the set's cameras come out
  // without globs.
  if (set == master) {
    source.frame = masterFrame > 0 && raw ? raw->frame(masterFrame) : nullptr;
    source.globIds = globIds;
    return source;
  }
  if (!raw || !master) return source;
  const float v = set->timeToFrame(master->frameToTime(masterFrame));
  // A timing under trial can put the frame anywhere; beyond the int range
  // (or not a number) the set has nothing there.
  if (!(v >= 0.0f && v < 1e9f)) return source;
  float whole = v;
  // Times converted between sets rarely hit a whole frame exactly, so anything within a hundredth
  // of one is taken as that frame: 12.004 uses frame 12 alone, while 12.3 lies between 12 and 13
  // with t = 0.3.
  if (std::fabs(v - std::round(v)) < 0.01f) whole = std::round(v);
  const int lo = int(std::floor(whole));
  const int hi = whole == std::floor(whole) ? lo : lo + 1;
  if (lo < 1) return source;
  if (lo == hi) {
    source.frame = raw->frame(lo);
    source.globIds = globIds;
  } else if (raw->frame(lo) && raw->frame(hi) && globIds) {
    source.frame = raw->frame(lo);
    source.later = raw->frame(hi);
    source.globIds = globIds;
    source.t = v - float(lo);
  }
  return source;
}

void MainWindow::Impl::_buildCombinedFrame(VhRDFrame& out, VtDArray<GIDCamera*>& ids,
                                           const VtDArray<CameraSet*>& sets, int masterFrame, int number) {
  // The output owns its cameras and id lists, so those of the previous build are freed before the
  // arrays are sized anew.
  out.deleteCameras();
  for (GIDCamera* c : ids) delete c;
  ids.clear();
  // Sized once: the arrays reallocate to the exact size on every growth.
  int total = 0;
  for (const CameraSet* set : sets) total += set->cameraCount();
  out.setCameraCount(total);
  ids.setCount(total);
  int next = 0;
  std::vector<int> firstCamera;  // of each set in the output
  for (const CameraSet* set : sets) {
    // With sets of 3 and 2 cameras the starts are 0 and 3, and the second set's cameras become
    // numbers 4 and 5.
    firstCamera.push_back(next);
    const int n = set->cameraCount();
    const CombinedSource source = _combinedSource(set, masterFrame);
    if (source.later)
      appendInterpolated(out, ids, next, *source.frame, *source.later, *source.globIds, n, source.t);
    else
      appendCameras(out, ids, next, source.frame, source.globIds, n);
  }
  // Copied cameras still carry the number from their own set and padded ones 0, so all are
  // renumbered across the combined frame.
  for (int c = 0; c < out.cameraCount(); ++c) out.cameras[c]->number = c + 1;
  out.number = number;

  // A set's placement offset shifts its globs by that share of its image.
  for (size_t s = 0; s < size_t(sets.count()); ++s) {
    const CameraSet* set = sets[int(s)];
    for (int c = 0; c < set->cameraCount(); ++c) {
      GlobShift shift;
      // The first camera without a shift ends the work for this set.
      if (!set->globShift(c, shift)) break;
      VhRDCamera* camera = out.cameras[firstCamera[s] + c];
      for (int g = 0; g < camera->globs.count(); ++g) shift.apply(camera->globs[g].x, camera->globs[g].y);
    }
  }
}

// ---- Measured globs ----------------------------------------------------------------------

void MainWindow::Impl::_setMeasuredGlobs(const VtArray<VpCamera*>& cameras) {
  _setMeasuredGlobsOf(combinedFrame, combinedGlobIds, cameras);
}

void MainWindow::Impl::_setMeasuredGlobsOf(const VhRDFrame& frame, const VtDArray<GIDCamera*>& globIds,
                                           const VtArray<VpCamera*>& cameras) {
  _setMeasuredGlobsOf(frame, globIds, cameras, analyzeManager);
}

void MainWindow::Impl::_setMeasuredGlobsOf(const VhRDFrame& frame, const VtDArray<GIDCamera*>& globIds,
                                           const VtArray<VpCamera*>& cameras, VhpAnalyzeManager& manager) {
  // With a highest marker id of 0 there is nothing to measure, and the manager is left untouched.
  if (manager.maxMarkerId() == 0) return;
  const int n = frame.cameraCount();
  VtDArray<VhGIDFrameCam*> records;
  VtDArray<float> weights;
  records.setCount(n);
  weights.setCount(n);
  for (int c = 0; c < n; ++c) {
    records[c] = nullptr;
    weights[c] = _cameraWeight(c + 1);
    const GIDCamera* ids = c < globIds.count() ? globIds[c] : nullptr;
    // A camera without ids, calibration or globs keeps a null record in its slot, so that records,
    // weights and cameras stay aligned by index.
    if (!ids || c >= cameras.count() || !cameras[c] || !frame.cameras[c]) continue;
    const int globs = frame.cameras[c]->globs.count();
    auto* record = new VhGIDFrameCam(1, c + 1, globs);
    for (int i = 0; i < globs && i < ids->count(); ++i) record->ids[i] = (*ids)[i];
    records[c] = record;
  }
  manager.computeRaysFromFrame(frame, records, cameras, weights);
  // The records exist only for the call above and are freed here; deleting the null ones does
  // nothing.
  for (VhGIDFrameCam* r : records) delete r;
  // New rays in the controller's own manager no longer belong to the analysis frame loaded before.
  // Measuring into another manager leaves that state alone.
  if (&manager == &analyzeManager) analysisFrameLoaded = false;
}
