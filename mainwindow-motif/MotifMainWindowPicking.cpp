// Picking in the 2-D view: globs and markers by click and box as the mouse
// mode says, digitizing a glob at the pointer, the raw 3-D path of a
// marker, the Stats ray error, and the Marker menu's Generate Local.
#include <X11/keysym.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

#include "app/WorkerPool.h"
#include "capture/VhCalibration.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow/Picking.h"
#include "mainwindow/View2DMapping.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "solver/VpBone.h"

namespace {
// Turns button releases and the digitize key into glob and marker selections, glob ids and new
// globs, and measures how well the rays of a marker's globs agree. Pointer positions arrive in
// view pixels and are mapped to reference coordinates, where they meet the raw globs directly and
// the 3-D markers after projection through the current camera. Selecting a marker and giving a
// glob its id are linked: an id is given only while exactly one marker is selected. The path and
// range calculations borrow the shared analysis state frame by frame and reload it for the scene
// frame when they finish.
constexpr unsigned kShift = 1, kControl = 4, kAlt = 8;
}  // namespace

void MotifMainWindow::Impl::GLWidgetInputHandler::onButtonRelease(XEvent* event) {
  impl->viewButtonReleased(int(event->xbutton.button), event->xbutton.state, event->xbutton.x,
                           event->xbutton.y);
}

// The branches are tried in order: a drawn box first, then digitizing, then globs, then markers.
// Modifiers outrank the mouse mode, so Control digitizes in any mode, and Control with Shift
// digitizes in place of the selected glob.
void MotifMainWindow::Impl::viewButtonReleased(int button, unsigned state, int x, int y) {
  // Cleared before the early return, so that a release with Alt held or without a current camera
  // still ends the press.
  if (button == 1) pressPosition.setNull();
  if (!_hasCurrentCamera() || (state & kAlt) || button != 1) return;
  const VtPoint2D at = _viewPixelToReference(x, y);
  const bool shift = state & kShift, control = state & kControl;
  // The undo step is opened before any branch below touches the globs.
  if (control || mouseMode == kDigitize || mouseMode == kIdGlobs)
    startUndoStep(control || mouseMode == kDigitize ? "Digitize" : "Id Glob");
  Transaction t;
  if (selectionBoxShown) {
    const int mode = selectionModeOf(state);
    if (mouseMode == kSelectPoint)
      selectMarkersInBox(mode, t);
    else if (mouseMode == kSelectMarker)
      selectVisibleMarkersInBox(mode, t);
    else
      selectGlobsInBox(mode);
    postRedraw3DView(t);
    selectionBoxShown = false;
    postRedraw2DView(t);
    _updateGlobIdField();
  } else if (control || mouseMode == kDigitize) {
    if (_digitizeGlob(at, shift, t) >= 0) _updateGlobIdField();
  } else if (shift || mouseMode == kSelectGlob || mouseMode == kIdGlobs) {
    // The second argument decides between selecting and identifying: a plain click in glob mode
    // selects, while Shift or the id mode gives the glob the selected marker's id.
    selectGlobNear(at, shift || mouseMode == kIdGlobs);
    if (!analysisFrameLoaded && _motionFrame()) postUpdatePredictedPositions(t);
    postRedraw2DView(t);
    postRedraw3DView(t);
    _updateGlobIdField();
  } else if (mouseMode == kSelectPoint) {
    // The marker picks take the raw view pixels, because _closestPos does the mapping to reference
    // coordinates itself.
    selectClosestPoint(x, y, t);
  } else if (mouseMode == kSelectMarker) {
    selectClosestVisibleMarker(x, y, t);
  }
}

// ---- Globs ----

void MotifMainWindow::Impl::selectGlobNear(const VtPoint2D& at, bool add) {
  const CameraSet* set = cameraSets.current;
  if (!set || !set->rawData.data || set->rawData.data->frameCount == 0) return;
  // currentCamera counts from 0 and _rawDataCameraAt from 1, hence the added 1. A negative result
  // means no glob was hit, and the selection stays as it was.
  const int glob = nearestGlob(_rawDataCameraAt(_currentFrameId(), set->currentCamera + 1, set), at.x, at.y);
  if (glob >= 0) _clickGlob(glob, add);
}

// Without add, the glob is selected and the marker selection follows it. With add it goes the
// other way: the marker selection stays the source, and the glob receives its id.
void MotifMainWindow::Impl::_clickGlob(int glob, bool add) {
  CameraSet* set = cameraSets.current;
  if (!add) {
    _selectGlob(glob);
    _selectMarkersOfSelectedGlobs();
    return;
  }
  const VtDArray<int> markers = _selectedMarkers();
  // With no marker or several selected there is no single id to give, so the click changes
  // nothing, not even the selected glob.
  if (markers.count() != 1) return;
  _selectGlob(glob);
  _setGlobId(glob, markers[0], set, set->currentCamera, set->currentFrame);
  _makeTrackingTemplates(markers, TemplateMaking::OnSelection);
  _updateMeasuredPositions();
  // Both paths are built from identified globs, so the new id puts them out of date.
  rawPathValid = false;
  threeDPathsValid = false;
  _refreshTrackingWindowIfShown();
  _prepareSelectedTemplates();
  autoAdvance();
}

VtDArray<int> MotifMainWindow::Impl::globsInSelectionBox() {
  const CameraSet* set = cameraSets.current;
  if (!set || set->currentCamera < 0) return VtDArray<int>();
  return globsInBox(_rawDataCameraAt(_currentFrameId(), set->currentCamera + 1, set), selectionBox);
}

void MotifMainWindow::Impl::selectGlobsInBox(int mode) {
  VtDArray<int> selection = selectedGlobs;
  combineSelection(selection, globsInSelectionBox(), mode);
  _setSelectedGlobs(selection);
  // As a click on each: frame changes re-select globs by marker.
  _selectMarkersOfSelectedGlobs();
}

// Returns the new glob's index, or -1 if none was added. Say marker 7 and its glob are selected:
// with replace the old glob goes and the new one becomes 7; without it the marker selection is
// dropped and the new glob gets no id from it.
int MotifMainWindow::Impl::_digitizeGlob(const VtPoint2D& at, bool replace, Transaction& t) {
  CameraSet* set = cameraSets.current;
  if (!_hasCurrentCamera() || _currentFrameId() < 1) return -1;
  const int camera = set->currentCamera + 1, frame = _currentFrameId();
  // Read before the deletion below, which works on the very glob that is selected.
  const bool hadGlob = selectedGlobs.count() == 1;
  if (replace && hadGlob) _deleteGlobs(selectedGlobs, frame, set, camera);
  const int glob = _addGlob(at, set, camera, frame);
  if (glob < 0) return -1;
  // A glob was already selected, so the selected marker is taken as served by it. Clearing the
  // selection keeps the same id from going to a second glob.
  if (!replace && hadGlob) _setSelectedMarkers(VtDArray<int>());
  _selectGlob(glob);
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() == 1) {
    _setGlobId(glob, markers[0], set, set->currentCamera, frame);
    _makeTrackingTemplates(markers, TemplateMaking::OnSelection);
    _updateMeasuredPositions();
  }
  autoAdvance();
  if (!analysisFrameLoaded && frameHasMotion(sceneFrame())) postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  return glob;
}

// ---- Markers in the view ----

bool MotifMainWindow::Impl::_isMarkerHidden(int id, int which) {
  // A solver marker is hidden with the body that bears its bone's name. Any other marker depends
  // on the first child of body 0 in its camera set's first sub-animation. Where a link in either
  // chain is missing the answer is false, so the marker stays visible and can be picked.
  if (_isSolverMarker(id)) {
    const VagAnim* anim = modelAnims.anims[which];
    const VpBone* bone = analyzeManager.markerBone(id);
    const VagGraphicModel* model = anim ? anim->graphicModel() : nullptr;
    const VagBody* body = model && bone && bone->name ? model->findBody(VtStr(bone->name)) : nullptr;
    return body && anim->isBodyHidden(body->id());
  }
  const CameraSet* set = _cameraSetOfLocalMarker(id);
  if (!set) return false;
  if (set->anims.children.isEmpty()) {
    std::cerr << "No sub-anims on camera set.\n";
    return false;
  }
  const VagAnim* anim = set->anims.children[0]->anims[which];
  const VagGraphicModel* model = anim ? anim->graphicModel() : nullptr;
  if (!model) {
    std::cerr << "No model for sub-anim\n";
    return false;
  }
  const VagBody* root = model->body(0);
  if (!root || root->numChildren() == 0) {
    std::cerr << "No roots\n";
    return false;
  }
  const VagBody* body = static_cast<const VagBody*>(root->child(0));
  return body && anim->isBodyHidden(body->id());
}

// Appends to both lists without clearing them, so callers pass empty ones. A point and its id are
// added together, which keeps the two lists in step. Index 0 is the animation of the main scene, 1
// that of the 3D View.
void MotifMainWindow::Impl::visibleMarkerPositions(bool mainScene, VtDArray<VtPoint>& points,
                                                   VtDArray<int>& ids) {
  VtDArray<VtPoint> all;
  VtDArray<int> allIds;
  markerPositions(sceneFrame(), all, allIds);
  for (int k = 0; k < all.count() && k < allIds.count(); ++k) {
    if (_isMarkerHidden(allIds[k], mainScene ? 0 : 1)) continue;
    points.append(all[k]);
    ids.append(allIds[k]);
  }
}

// Null means that nothing can be projected for the current camera; callers then find no marker.
const VhCalibration* MotifMainWindow::Impl::_currentCalibration() {
  const CameraSet* set = cameraSets.current;
  if (!currentCameraCalibrated()) return nullptr;
  const VhCalibration* c = set->calibration.data;
  // The calibration may hold fewer cameras than the set, so the index is checked before the
  // validity of that camera is asked for.
  if (!c || set->currentCamera >= c->cameraCount() || !c->isCameraValid(set->currentCamera)) return nullptr;
  return c;
}

VtDArray<int> MotifMainWindow::Impl::markersInSelectionBox(const VtDArray<VtPoint>& points,
                                                           const VtDArray<int>& ids) {
  VtDArray<int> out;
  const VhCalibration* c = _currentCalibration();
  if (!c) return out;
  for (int k = 0; k < points.count() && k < ids.count(); ++k) {
    float x = 0, y = 0;
    // The projected point is in reference coordinates, the same ones in which the pointer is
    // compared in _closestPos.
    c->projectPoint(points[k], cameraSets.current->currentCamera, x, y);
    if (inSelectionBox(x, y, selectionBox)) out.append(ids[k]);
  }
  return out;
}

void MotifMainWindow::Impl::_selectMarkersWithMode(const VtDArray<int>& ids, int mode, Transaction& t) {
  // The present selection is the starting point, so that the mode can combine the new ids with it
  // instead of merely replacing it.
  VtDArray<int> selection = _selectedMarkers();
  combineSelection(selection, ids, mode);
  _setSelectedMarkers(selection);
  // The same events as a selection made in the set-up or markers window:
  // the glob, the templates and the markers window follow it too.
  _markerSelectionChanged(t);
}

void MotifMainWindow::Impl::selectMarkersInBox(int mode, Transaction& t) {
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  // Takes the points that markerPointSets draws as measured ones, whereas the next method takes
  // the predicted positions that remain once hidden bodies are left out.
  _allMarkerPositions(points, ids);
  _selectMarkersWithMode(markersInSelectionBox(points, ids), mode, t);
}

void MotifMainWindow::Impl::selectVisibleMarkersInBox(int mode, Transaction& t) {
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  visibleMarkerPositions(true, points, ids);
  _selectMarkersWithMode(markersInSelectionBox(points, ids), mode, t);
}

// Returns a marker id, with 0 for no calibration or no candidates. Both callers treat results
// below 1 as no hit and leave the selection alone.
int MotifMainWindow::Impl::_closestPos(const VtDArray<VtPoint>& points, const VtDArray<int>& ids, int x,
                                       int y) {
  const VhCalibration* c = _currentCalibration();
  if (!c) {
    std::cerr << "_closestPos: No calibration\n";
    return 0;
  }
  if (points.isEmpty()) {
    std::cerr << "No candidate positions.\n";
    return 0;
  }
  // Candidates and pointer meet in reference coordinates, through the
  // camera's own projection (the one the overlays are drawn with).
  VtDArray<VtPoint2D> projected;
  for (const VtPoint& p : points) {
    float px = 0, py = 0;
    c->projectPoint(p, cameraSets.current->currentCamera, px, py);
    projected.append(VtPoint2D(px, py));
  }
  const VtPoint2D at = _viewPixelToReference(x, y);
  return nearestCandidate(projected, ids, at.x, at.y);
}

int MotifMainWindow::Impl::_closestPoint(int x, int y) {
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  _allMarkerPositions(points, ids);
  std::cerr << "_closestPoint: ids=[  ";
  for (int id : ids) std::cerr << id << "  ";
  std::cerr << "]\n_closestPoint: global_poss=[  ";
  for (const VtPoint& p : points) std::cerr << "[ " << p.x << "  " << p.y << "  " << p.z << " ]  ";
  std::cerr << "]\n";
  return _closestPos(points, ids, x, y);
}

void MotifMainWindow::Impl::selectClosestPoint(int x, int y, Transaction& t) {
  const int id = _closestPoint(x, y);
  if (id < 1) {
    std::cerr << "No closest point\n";
    return;
  }
  _selectMarkersWithMode(VtDArray<int>{id}, kSelectReplace, t);
}

void MotifMainWindow::Impl::selectClosestVisibleMarker(int x, int y, Transaction& t) {
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  visibleMarkerPositions(true, points, ids);
  const int id = _closestPos(points, ids, x, y);
  if (id <= 0) {
    std::cerr << "No closest point\n";
    return;
  }
  _selectMarkersWithMode(VtDArray<int>{id}, kSelectReplace, t);
}

// ---- Digitize at the pointer ----

void MotifMainWindow::Impl::digitizeAtPointer() {
  // A callback without data is passed on as a null event, which the next method reports and
  // ignores.
  const auto* call = static_cast<const XmAnyCallbackStruct*>(callData());
  digitizeKeyPressed(call ? call->event : nullptr);
}

void MotifMainWindow::Impl::digitizeKeyPressed(XEvent* event) {
  if (!event) {
    std::cerr << "No event pointer\n";
    return;
  }
  if (event->type != KeyPress) return;
  // Index 0 asks for the key's unshifted symbol, so Shift does not matter to the match.
  KeySym key = XLookupKeysym(&event->xkey, 0);
  if (key != XK_d && key != XK_D) return;
  Widget view = glView.widget();
  if (!view) return;
  Position rootX = 0, rootY = 0;
  // The key event may belong to another window than the GL view, so its own x and y are not used.
  // Subtracting the view's root origin from the pointer's root position gives view pixels: a
  // pointer at 640 with the view starting at 600 is at 40.
  XtTranslateCoords(view, 0, 0, &rootX, &rootY);
  const int x = event->xkey.x_root - rootX, y = event->xkey.y_root - rootY;
  int vw = 0, vh = 0;
  _viewSize(vw, vh);
  // A pointer outside the view digitizes nothing; the last valid pixel is the width or height less
  // 1.
  if (x < 0 || y < 0 || x >= vw || y >= vh) return;
  digitizeAt(x, y);
}

void MotifMainWindow::Impl::digitizeAt(int x, int y) {
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() != 1) {
    std::cerr << "No current marker id\n";
    return;
  }
  CameraSet* set = cameraSets.current;
  if (!_hasCurrentCamera()) return;
  // The pointer only says roughly where: the marker's template finds the
  // blob within its search extension, so a hasty key press still lands on
  // the centre.
  const int id = markers[0];
  // The search works in the image's own coordinates, so the view pixel goes through reference
  // coordinates to the current camera's image.
  const VtPoint2D image = _referenceToImage(_viewPixelToReference(x, y), set, set->currentCamera);
  const SearchRegion target = _makeTrackTarget(image.x, image.y, id, set, float(_searchExtension(id, set)));
  _trackGlob(target, id, false);
  Transaction t;
  postUpdateSelectedGlob(t);
  postUpdateMeasuredPositions(t);
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// ---- Raw path ----

MotifMainWindow::Impl::RawPath MotifMainWindow::Impl::_calcRawPath(int id) {
  RawPath path;
  // Only solver markers pass. The early returns hand back the path as constructed, without points.
  if (id == 0 || !hasMarker(id) || !_isSolverMarker(id)) {
    std::cerr << "_calcRawPath: invalid marker " << id << "\n";
    return path;
  }
  if (!cameraSets.master) {
    std::cerr << "_calcRawPath: no master frames\n";
    return path;
  }
  const FrameRange range = cameraSetFrameRange(cameraSets.master);
  if (range.second < range.first) {
    std::cerr << "_calcRawPath: no master frames\n";
    return path;
  }
  path.first = range.first;
  path.last = range.second;
  // One point for each frame, placed by its distance from the first: a range of 10 to 20 gives 11
  // points, with frame 12 at index 2. Frames with too few rays keep the value they get here, so
  // the indices never shift.
  path.points.resize(range.second - range.first + 1);
  for (int k = range.first; k <= range.second; ++k) {
    // The globs are fed and the manager posed for this frame before its rays are counted;
    // otherwise the measurement would belong to the frame before.
    _feedAnalysisFrame(k, -1);
    setAnalyzeManagerFromMotion(k);
    // As the marker paths take it: one ray triangulates nothing.
    if (analyzeManager.rayCount(id) >= kMarkerPathMinRays)
      if (const VpPosVector* p = analyzeManager.measuredPosition(id))
        path.points[k - range.first] = VtPoint(float(p->x), float(p->y), float(p->z));
  }
  // The loop leaves the shared analysis manager at the last frame of the range, so the measured
  // positions and the analysis frame are loaded again.
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  return path;
}

// ---- Stats ----

double MotifMainWindow::Impl::frameError(int frame, RayStats& stats) {
  MarkerRays rays;
  return _frameError(frame, stats, rays);
}

// The caller's rays object is passed in so that a loop can use one for many frames. The combined
// cameras are left at the given frame; rangeError moves them back to the scene frame.
double MotifMainWindow::Impl::_frameError(int frame, RayStats& stats, MarkerRays& rays) {
  VhRDFrame combined;
  VtDArray<GIDCamera*> ids;
  _buildCombinedFrame(combined, ids, cameraSets.sets, frame, 1);
  // Must come before validity is read, since that follows the frame the cameras are set to.
  cameraSets.combined.setCurrentFrame(frame);
  const VhCalibration& merged = cameraSets.combined.merged;
  // Holds char because the flags are handed on as a plain array, which a vector of bool cannot
  // provide.
  std::vector<char> valid(size_t(merged.cameraCount()));
  for (int c = 0; c < merged.cameraCount(); ++c) valid[size_t(c)] = cameraSets.combined.isCameraValid(c);
  const double error = combinedFrameError(combined, ids, merged, valid.data(), rays, stats);
  // The id cameras and the combined frame's cameras were made for this call and are freed here,
  // once the error no longer needs them.
  for (GIDCamera* g : ids) delete g;
  combined.deleteCameras();
  return error;
}

// Fills errors and stats, which must have room for count entries. Each task writes only the
// entries of its own frames, so the results need no lock.
void MotifMainWindow::Impl::_frameErrors(int first, int count, double* errors, RayStats* stats) {
  CombinedCameras& combined = cameraSets.combined;
  // A set's calibration keeps the state of the frames it was set to, and a
  // camera's validity follows it: taken frame by frame, in order, first.
  const int cameras = combined.cameraCount();
  // One row for each frame and one column for each camera. With 8 cameras, camera 3 of the frame
  // at offset 2 lies at 2 * 8 + 3 = 19.
  std::vector<char> valid(size_t(count) * size_t(std::max(cameras, 1)));
  for (int k = 0; k < count; ++k) {
    for (CameraSet* set : cameraSets.sets)
      if (set->calibration.data) set->calibration.data->setFrame(first + k);
    for (int c = 0; c < cameras; ++c)
      valid[size_t(k) * size_t(cameras) + size_t(c)] = combined.isCameraValid(c);
  }
  // The frames themselves are independent: each task casts its own rays.
  const VtDArray<CameraSet*>& sets = cameraSets.sets;
  WorkerPool& pool = _workerPool();
  // Up to four tasks for each worker, so that a worker done with cheap frames can take another
  // share, but never more tasks than frames.
  const int tasks = std::min(count, pool.workers() * 4);
  pool.run(tasks, [&](int t) {
    // Neighbouring tasks share a bound, so no frame is missed or done twice: 10 frames in 4 tasks
    // split into 0-2, 2-5, 5-7 and 7-10, the end excluded. The product is taken in 64 bits because
    // count times the task number may exceed an int.
    const int a = int(int64_t(count) * t / tasks), b = int(int64_t(count) * (t + 1) / tasks);
    VhCalibration calibration;
    MarkerRays rays;
    VhRDFrame frame;
    VtDArray<GIDCamera*> ids;
    std::vector<CombinedSource> sources;
    for (int k = a; k < b; ++k) {
      const int f = first + k;
      const char* frameValid = valid.data() + size_t(k) * size_t(cameras);
      // The cameras without calibration frames are the same on every frame.
      if (k == a)
        combined.buildForFrame(calibration, f);
      else
        combined.rebuildForFrame(calibration, f);
      sources.clear();
      bool direct = true;
      for (const CameraSet* set : sets) {
        sources.push_back(_combinedSource(set, f));
        // A single set that lies between two of its frames sends the whole frame through the
        // slower route below.
        direct = direct && !sources.back().later;
      }
      if (!direct) {
        // Globs between two frames of a set are made by building the frame.
        _buildCombinedFrame(frame, ids, sets, f, 1);
        errors[k] = combinedFrameError(frame, ids, calibration, frameValid, rays, stats[k]);
        continue;
      }
      // Otherwise the globs are read where they lie: the combined frame's
      // cameras, without copying them.
      rays.clear();
      // Numbers the cameras through all sets, in step with the calibration's. It advances in the
      // loop header, so a camera that is skipped still uses up its slot: after a set of 4, the
      // next set's first camera is slot 4 and is added as number 5.
      int slot = 0;
      for (int s = 0; s < sets.count(); ++s) {
        const CameraSet* set = sets[s];
        const CombinedSource& source = sources[size_t(s)];
        for (int c = 0; c < set->cameraCount(); ++c, ++slot) {
          const VhRDFrame* raw = source.frame;
          const VhRDCamera* camera = raw && c < raw->cameraCount() ? raw->cameras[c] : nullptr;
          const VhGIDFrameCam* record =
              camera && source.globIds ? source.globIds->record(raw->number, c + 1) : nullptr;
          if (!record) continue;
          // A camera without a valid calibration is still added with its globs and ids, but with a
          // null ray caster.
          const bool withRays = slot < calibration.cameraCount() && frameValid[slot];
          const VhImageRayCaster caster = withRays ? calibration.rayCaster(slot) : VhImageRayCaster();
          GlobShift shift;
          const bool shifted = set->globShift(c, shift);
          // Globs and ids are paired by index, so only as many are read as both lists hold.
          rays.addCamera(slot + 1, withRays ? &caster : nullptr, camera->globs.items(), record->ids.items(),
                         std::min(camera->globs.count(), record->ids.count()), shifted ? &shift : nullptr);
        }
      }
      errors[k] = rays.error(stats[k]);
    }
    // Both are kept for the frames of the task that had to be built, and freed once at its end.
    for (GIDCamera* g : ids) delete g;
    frame.deleteCameras();
  });
}

// Returns the sum of the frame errors and leaves the worst ray in stats. A range whose last frame
// lies before its first counts 0 frames and gives 0.
double MotifMainWindow::Impl::rangeError(RayStats& stats, int first, int last) {
  const int count = last >= first ? last - first + 1 : 0;
  std::vector<double> errors(size_t(count), 0.0);
  std::vector<RayStats> frameStats(static_cast<size_t>(count));
  // The parallel route needs a master set and frames from 1 on; otherwise the frames are taken one
  // by one, sharing one rays object.
  if (count > 0 && cameraSets.combined.master && first >= 1) {
    _frameErrors(first, count, errors.data(), frameStats.data());
  } else {
    MarkerRays rays;
    for (int k = 0; k < count; ++k) errors[size_t(k)] = _frameError(first + k, frameStats[size_t(k)], rays);
  }
  // Summed in frame order, as one frame after another would.
  double error = 0;
  for (int k = 0; k < count; ++k) {
    error += errors[size_t(k)];
    // Strictly greater, so that of equal ratios the earliest frame is kept. The frame number is
    // filled in here, after the copy, which would overwrite it.
    if (frameStats[size_t(k)].ratio > stats.ratio) {
      stats = frameStats[size_t(k)];
      stats.frame = first + k;
    }
  }
  // Both routes moved the calibrations through the range, so the cameras go back to the scene
  // frame first, and what is measured with them is renewed after that.
  _setCombinedCamerasToSceneFrame();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  return error;
}

void MotifMainWindow::Impl::showStats() {
  RayStats stats;
  double error = 0;
  if (cameraSets.master) {
    const VtNullable<FrameRange> range = _frameRangeOfTimes(firstMarkTime, lastMarkTime, cameraSets.master);
    if (!range.isNull()) error = rangeError(stats, range.value().first, range.value().second);
  }
  std::cerr << "Current error: " << error << "\n";
  // The error is printed even when nothing is marked, as 0, but the details only if a ray supplied
  // a ratio.
  if (stats.ratio >= 0) {
    // The ratio is kept squared, which is enough for comparing; the root is taken only for
    // display, so 0.04 prints as 0.2.
    std::cerr << "Max ray-point divided distance: " << std::sqrt(stats.ratio) << "\n";
    std::cerr << "  Frame: " << stats.frame << "\n";
    std::cerr << "  Camera: " << stats.camera << "\n";
    std::cerr << "  Marker: " << stats.marker << "\n";
  }
}

void MotifMainWindow::Impl::stats() { showStats(); }

// ---- Marker menu ----

void MotifMainWindow::Impl::generateLocal() {
  // Both conditions are checked before the first marker is handled, so a refusal leaves the
  // markers untouched.
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.isEmpty()) {
    showError("No marker is selected.");
    return;
  }
  if (!_motionFrame()) {
    showError("This frame has no motion.");
    return;
  }
  for (int id : markers) _generateLocal(id);
  // Called once after the loop, so that what depends on the markers is renewed for all of them
  // together.
  markersChanged();
}
