// The controller's markers: solver markers on the skeleton and local
// markers fixed to a camera set, and the measured data of a frame that the
// analysis manager gets after every change of globs or ids.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "app/MainWindow.h"
#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "solver/VpBone.h"
#include "solver/VpCamera.h"
#include "windows/CamerasWindow.h"
#include "windows/MarkerWindow.h"
#include "windows/ProblemSetupWindow.h"
#include "windows/Transaction.h"

// ---- Lookups -------------------------------------------------------------------------------

bool MainWindow::Impl::_isSolverMarker(int id) const { return id <= analyzeManager.realMarkerCount(); }

// Local marker ids are looked up across all sets, and the first set in list order that holds the
// id wins. Ids from _nextLocalMarkerId are free in every set, so normally one set at most can
// match.
CameraSet* MainWindow::Impl::_cameraSetOfLocalMarker(int id) const {
  for (CameraSet* set : cameraSets.sets)
    if (set->findMarker(id)) return set;
  return nullptr;
}

Marker* MainWindow::Impl::_localMarker(int id) const {
  CameraSet* set = _cameraSetOfLocalMarker(id);
  return set ? set->findMarker(id) : nullptr;
}

// An empty name is how callers tell that a marker is not on a named bone. _isSolverMarker tests
// only the upper bound, so ids below 1 are turned away here before markerBone sees them.
VtStr MainWindow::Impl::_markerBodyName(int id) const {
  if (id < 1 || !_isSolverMarker(id)) return VtStr("");
  const VpBone* bone = analyzeManager.markerBone(id);
  return VtStr(bone && bone->name ? bone->name : "");
}

// Ids count from 1 and markerNames from 0: id 7 reads markerNames[6], and becomes "marker7" when
// that name is empty or the list is shorter.
std::string MainWindow::Impl::_markerLabel(int id) const {
  if (id >= 1 && id <= markerNames.count() && !markerNames[id - 1].isEmpty()) return markerNames[id - 1].chars();
  return "marker" + std::to_string(id);
}

VtStr MainWindow::Impl::_markerOwnerName(int id) const {
  const VtStr body = _markerBodyName(id);
  if (!body.isEmpty()) return body;
  const CameraSet* set = _cameraSetOfLocalMarker(id);
  return set ? set->name : VtStr("");
}

// Sorted ascending over all sets, with duplicates kept; _nextLocalMarkerId depends on this order.
VtDArray<int> MainWindow::Impl::_allLocalMarkerIds() const {
  std::vector<int> ids;
  for (const CameraSet* set : cameraSets.sets)
    for (const Marker& m : set->markers) ids.push_back(m.id);
  std::sort(ids.begin(), ids.end());
  VtDArray<int> out;
  out.setCount(int(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) out[int(i)] = ids[i];
  return out;
}

// Finds the lowest free local id. Local ids start at 201, or just above the solver markers once
// there are more than 200, because _isSolverMarker tells the two kinds apart by number alone. With
// 45 solver markers and local ids 201, 202 and 204, base moves to 203, meets 204 and stops, so 203
// is returned.
int MainWindow::Impl::_nextLocalMarkerId() const {
  const int real = analyzeManager.realMarkerCount();
  int base = real <= 200 ? 201 : real + 1;
  for (int id : _allLocalMarkerIds()) {
    // Also steps over duplicates: after the first 201 the base is 202, and a second 201 is below
    // it.
    if (id < base) continue;
    if (id != base) break;
    ++base;
  }
  return base;
}

// Appends to both arrays without clearing them. Ids without a position are skipped, so an id must
// be read from ids and not worked out from the index.
void MainWindow::Impl::_allMarkerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) {
  const int largest = _largestGlobId();
  for (int id = 1; id <= largest; ++id) {
    VtPoint p;
    if (!markerPosition(p, id)) continue;
    points.append(p);
    ids.append(id);
  }
}

bool MainWindow::Impl::_hasMarkerPosition(int id) {
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  markerPositions(sceneFrame(), points, ids);
  for (int i : ids)
    if (i == id) return true;
  return false;
}

// Null means a local id that no camera set holds; solver markers take their weight from the
// problem setup.
VtNullable<float> MainWindow::Impl::_markerWeight(int id) const {
  if (!_isSolverMarker(id)) {
    const Marker* m = _localMarker(id);
    return m ? VtNullable<float>(m->weight) : VtNullable<float>();
  }
  return problemSetup.realMarkerWeight(id);
}

// The result is either empty, when the frame cannot be set from the motion, or has one point for
// each requested id in the order given. An id without a known position gets (0, 0, 0), which keeps
// the two lists aligned. The analysis manager is left at the requested frame.
VtDArray<VtPoint> MainWindow::Impl::_markerPositionsAt(int frame, const VtDArray<int>& ids) {
  VtDArray<VtPoint> out;
  if (!setAnalyzeManagerFromMotion(frame)) return out;
  VtDArray<VtPoint> points;
  VtDArray<int> known;
  markerPositions(frame, points, known);
  for (int id : ids) {
    VtPoint p(0, 0, 0);
    for (int k = 0; k < known.count() && k < points.count(); ++k)
      if (known[k] == id) {
        p = points[k];
        break;
      }
    out.append(p);
  }
  return out;
}

// A null frame asks for positions in each marker's own coordinates, body or camera set; a given
// frame asks for world positions. Solver markers come first, then the local markers set by set,
// and both arrays are appended to. If there is a motion but it lacks the frame, only local markers
// are added.
void MainWindow::Impl::_markerPositionsFor(const VtNullable<int>& frame, VtDArray<VtPoint>& points,
                                           VtDArray<int>& ids) {
  const VagAnim* anim = modelAnims.anims[0];
  if (anim && anim->motion()) {
    // The positions the analysis manager holds now; the frame is only tested.
    if (frame.isNull() || anim->hasMotionFrame(frame.value())) {
      const int n = analyzeManager.realMarkerCount();
      for (int k = 1; k <= n; ++k) {
        const VpPosVector* p =
            frame.isNull() ? analyzeManager.localPosition(k) : analyzeManager.predictedPosition(k);
        // A marker without a position still gets an entry, so the ids 1 to n are added without
        // gaps.
        points.append(p ? VtPoint(float(p->x), float(p->y), float(p->z)) : VtPoint(0, 0, 0));
        ids.append(k);
      }
    }
  } else {
    const int n = problemSetup.realMarkerCount();
    const VagGraphicModel* model = anim ? anim->graphicModel() : nullptr;
    for (int j = 1; j <= n; ++j) {
      VtPoint p = problemSetup.bodyDefMarkerPosition(j);
      // Without a motion, the marker is carried by its body as the model poses it. If the model
      // lacks that body, the position from the body definition stays as it is.
      if (!frame.isNull() && model) {
        if (const VagBody* body = model->findBody(problemSetup.realMarkerBodyName(j))) {
          VtPoint world;
          anim->transformBodyPoint(world, *body, p, frame.value());
          p = world;
        }
      }
      points.append(p);
      ids.append(j);
    }
  }
  for (const CameraSet* set : cameraSets.sets)
    for (const Marker& m : set->markers) {
      VtPoint p = m.local;
      if (!frame.isNull()) VtTransformPoint(p, m.local, set->placementTransform);
      points.append(p);
      ids.append(m.id);
    }
}

// Follows the animation's own current frame, not sceneFrame().
VaFrame* MainWindow::Impl::_motionFrame() const {
  const VagAnim* anim = modelAnims.anims[0];
  return anim ? anim->motionFrame(anim->frame()) : nullptr;
}

// Converts a world point into the coordinates the marker is stored in: those of its camera set for
// a local marker, those of its bone for a solver marker. Null if no set holds the marker, there is
// no motion frame or bone, or the conversion fails. For a solver marker this poses the analysis
// manager's bones anew.
VtNullable<VtPoint> MainWindow::Impl::_markerLocalPosition(int id, const VtPoint& world) {
  if (!_isSolverMarker(id)) {
    const CameraSet* set = _cameraSetOfLocalMarker(id);
    if (!set) return VtNullable<VtPoint>();
    // Inverted in a copy; the set's own placement must stay as it is.
    VtCoordSystem inverse = set->placementTransform;
    inverse.invertRigid();
    VtPoint local;
    VtTransformPoint(local, world, inverse);
    return local;
  }
  const VaFrame* frame = _motionFrame();
  if (!frame) return VtNullable<VtPoint>();
  // The clamp comes before the cast: a count of -1 turned into unsigned would ask for over four
  // billion values.
  VpVector values(unsigned(std::max(0, analyzeManager.sysVarCount())));
  values.assignFromFrame(*frame);
  analyzeManager.evaluate(values);  // poses the bones for these values
  const VpBone* bone = analyzeManager.markerBone(id);
  VpPosVector local;
  // The bone is tested first because the second call reads bone->world.
  if (!bone || !analyzeManager.worldToMarkerLocal(local, id, bone->world, values,
                                                  VpPosVector(world.x, world.y, world.z)))
    return VtNullable<VtPoint>();
  return VtPoint(float(local.x), float(local.y), float(local.z));
}

// False means that the point could not be converted and the marker was left unchanged.
bool MainWindow::Impl::_setMarkerFromWorld(int id, const VtPoint& world) {
  const VtNullable<VtPoint> local = _markerLocalPosition(id, world);
  if (local.isNull()) return false;
  setMarkerPosition(id, local.value());
  return true;
}

// Turns the marker's current world point into its stored local position. The two checks differ:
// the first asks whether the marker is listed at the scene frame, the second whether a point can
// be had for it.
void MainWindow::Impl::_generateLocal(int id) {
  if (!_hasMarkerPosition(id)) {
    std::cerr << "Marker " << id << " has not been created.\n";
    return;
  }
  VtPoint p;
  if (!markerPosition(p, id)) {
    std::cerr << "Marker " << id << " has no corresponding point.\n";
    return;
  }
  _setMarkerFromWorld(id, p);
}

void MainWindow::Impl::_markerCreated(Transaction& t, int id) {
  {
    // Handled when this transaction ends.
    Transaction own;
    postReconfigureAnalyzeManager(own);
  }
  // These steps work with the analysis manager, so they wait until the inner transaction has
  // closed and the manager knows the new marker. What is posted to t is left to the caller's
  // transaction.
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  _selectMarker(id);
  if (MarkerWindow* w = markerWindow()) w->rebuild();
  _updateGlobIdField();
  postRedraw2DView(t);
  postRedraw3DView(t);
}

// A marker without a body name is taken as local and selects its camera set; otherwise the
// marker's body is selected in the setup window.
void MainWindow::Impl::_markerChosenInMarkerWindow(int id) {
  if (_markerBodyName(id).isEmpty()) {
    if (CameraSet* set = _cameraSetOfLocalMarker(id)) selectCameraSetRoot(set);
    return;
  }
  if (ProblemSetupWindow* w = problemSetupWindow()) w->impl()->selectBodyByName(_markerBodyName(id));
  showSetupSelection();
  Transaction t;
  postSetupWindowUpdate(t);
}

// ---- Camera-set animations ----------------------------------------------------------------

void MainWindow::Impl::_clearCameraSetAnimation(AnimSet& pair) {
  _clearCameraSetAnimation(pair, [this](VagGraphicModel* model) { deleteGraphicModel(model); });
}

// Empties the pair but keeps its two animations, so that it can be filled again. Children are
// cleared by the same steps and then deleted. The caller decides through freeModel what happens to
// the graphic models.
void MainWindow::Impl::_clearCameraSetAnimation(AnimSet& pair,
                                                const std::function<void(VagGraphicModel*)>& freeModel) {
  // What the project named for the pair goes with what it showed.
  unbuiltAnimations.erase(std::remove_if(unbuiltAnimations.begin(), unbuiltAnimations.end(),
                                         [&](const UnbuiltAnimation& u) { return u.parent == &pair; }),
                          unbuiltAnimations.end());
  // Either slot may be empty. With both empty there is no shared data to free, but the children
  // are still cleared.
  const VagAnim* first = pair.anims[0] ? pair.anims[0] : pair.anims[1];
  if (first) {
    // Both animations of a pair share their data: detach from both, free once.
    VaMotion* motion = first->motion();
    VaGraphicMapping* mapping = first->mapping();
    VaGraphicScaling* scalings = first->bodyScalings();
    VagGraphicModel* model = first->graphicModel();
    // The four pointers were read before this loop, because the setters wipe them from the
    // animations. Detaching both animations first means that neither points at freed data.
    for (VagAnim* a : pair.anims) {
      if (!a) continue;
      a->setMotion(nullptr);
      a->setMapping(nullptr);
      a->setBodyScalings(nullptr);
      a->setModel(nullptr);
    }
    delete motion;
    delete mapping;
    delete scalings;
    if (model) freeModel(model);
  }
  for (AnimSet* child : pair.children) {
    // This also drops the child's entries from unbuiltAnimations, which refer to their parent by
    // address and would otherwise outlive the delete below.
    _clearCameraSetAnimation(*child, freeModel);
    // Unlinked before the child pair is deleted, so the parent animations do not keep children of
    // a pair that is gone.
    for (int i = 0; i < 2; ++i)
      if (pair.anims[i] && child->anims[i]) pair.anims[i]->removeChild(child->anims[i]);
    delete child;
  }
  pair.children.clear();
}

void MainWindow::Impl::_setCameraSetAnimation(CameraSet* set, const VtStr& modelPath) {
  if (!set) return;
  VtDArray<VaAnimData> descriptions;
  descriptions.setCount(1);
  descriptions[0].setModel(modelPath.chars());
  // The old animation goes first, along with its unbuilt descriptions; the new model is then added
  // to an empty pair.
  _clearCameraSetAnimation(set->anims);
  addSecondaryAnimations(set->anims, descriptions);
  initSceneGraphics();
  if (CamerasWindow* w = camerasWindow()) w->fillCameraSetContents(set);
  Transaction t;
  postRedraw2DView(t);
  postRedraw3DView(t);
}

void MainWindow::Impl::_selectCameraSetInCamerasWindow(CameraSet* set) {
  if (CamerasWindow* w = camerasWindow()) w->selectCameraSet(set);
}

namespace {

// Compares by address through the whole tree, the top pair included, so a body selected in a
// nested animation still leads to its camera set.
bool ownsAnimation(const AnimSet& set, const AnimSet* wanted) {
  if (&set == wanted) return true;
  for (const AnimSet* child : set.children)
    if (ownsAnimation(*child, wanted)) return true;
  return false;
}

}  // namespace

// The selected body decides the kind of marker: a body of the main model gives a solver marker, a
// body in a camera set's animation gives a local marker of that set. With onSelected the one
// selected marker is put at the point instead of a new one being made. The early returns come
// before any change and post no redraw.
void MainWindow::Impl::_createMarkerAtPoint(const VtPoint& world, bool onSelected) {
  Transaction t;
  if (selectedMainBody()) {
    // Without a motion frame the bones have no pose from which a local position could be worked
    // out.
    if (!_motionFrame()) {
      std::cerr << "No motion for frame.\n";
      return;
    }
    if (onSelected) {
      const VtDArray<int> markers = _selectedMarkers();
      if (markers.count() == 1) {
        _setMarkerFromWorld(markers[0], world);
        _reloadAnalysisFrame();
      }
    } else if (ProblemSetupWindow* w = problemSetupWindow()) {
      // The window adds the marker (and any missing bodies) and reports
      // the new id through its client, which runs _markerCreated.
      w->impl()->addMarkerAt(world);
    }
  } else {
    AnimSet* anim = nullptr;
    int bodyId = 0;
    selectedBody(anim, bodyId);
    if (!anim) {
      std::cerr << "No body selected.\n";
      return;
    }
    CameraSet* owner = nullptr;
    // Keeps the first set that matches; later matches do not replace it.
    for (CameraSet* set : cameraSets.sets)
      if (ownsAnimation(set->anims, anim)) owner = owner ? owner : set;
    if (!owner) {
      std::cerr << "No camera set has selected body.\n";
      return;
    }
    // Local markers are stored relative to their camera set, so the world point goes through the
    // inverse of its placement.
    VtCoordSystem inverse = owner->placementTransform;
    inverse.invertRigid();
    VtPoint local;
    VtTransformPoint(local, world, inverse);
    int id = 0;
    if (onSelected) {
      const VtDArray<int> markers = _selectedMarkers();
      if (markers.count() != 1) {
        std::cerr << "No marker selected.\n";
        return;
      }
      id = markers[0];
      // The marker may come from another set, so it is removed there before it is added to the new
      // owner under the same id. A marker that has a position but belongs to no set is a solver
      // marker or unknown, and is left alone.
      if (_hasMarkerPosition(id)) {
        CameraSet* old = _cameraSetOfLocalMarker(id);
        if (!old) return;
        old->removeMarker(id);
        std::cerr << "Deleted old marker " << id << "\n";
      }
    } else {
      id = _nextLocalMarkerId();
    }
    Marker m;
    m.id = id;
    m.local = local;
    // A moved marker is built anew as well, so its weight also returns to 1.
    m.weight = 1.0f;
    owner->markers.append(m);
    // Keeps the set's markers in id order: adding 202 to 201 and 203 gives 201, 202, 203.
    std::stable_sort(owner->markers.begin(), owner->markers.end(),
                     [](const Marker& a, const Marker& b) { return a.id < b.id; });
    MarkerWindow* markers = markerWindow();
    if (!onSelected && markers) markers->rebuild();
    _selectMarker(id);
    if (markers) markers->update();
    postUpdateSelectedGlob(t);
  }
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}

void MainWindow::Impl::_redrawViews(Transaction& t) {
  postRedraw2DView(t);
  postRedraw3DView(t);
}

void MainWindow::Impl::_markerSelectionChanged(Transaction& t) {
  // The raw path belongs to the marker selected before. Left valid, it would let
  // _refreshRawPathEntry write the new marker's positions into the old marker's path.
  rawPathValid = false;
  postUpdateSelectedGlob(t);
  postMaybeUpdateTrackingTemplates(t);
  postUpdateTrackingWindowTemplate(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  if (MarkerWindow* w = markerWindow()) w->update();
  postSetupWindowUpdate(t);
  markerSelectionShown();
}

void MainWindow::Impl::_setupDocumentOpened() {
  Transaction t;
  postReconfigureAnalyzeManager(t);
  postUpdateMeasuredPositions(t);
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
  postSetupWindowUpdate(t);
}

// ---- Measured data -------------------------------------------------------------------------

void MainWindow::Impl::_setCombinedCamerasToSceneFrame() {
  const int f = sceneFrame();
  // Scene frames below 1 are raised to 1, so the combined cameras are not set to a frame before
  // the first.
  cameraSets.combined.setCurrentFrame(f < 1 ? 1 : f);
}

namespace {

// Everything of the calibration that the solver's cameras are made from.
void solverCameraSource(const VhCalibrationData& data, std::vector<float>& out) {
  // Two leading values, then 21 for each camera: two cameras give 44. Whatever else
  // makeSolverCameras comes to read must be added here, or a change in it would leave the old
  // cameras in use.
  out.clear();
  out.push_back(float(data.cameraCount()));
  out.push_back(data.isComplete() ? 1.0f : 0.0f);
  for (int c = 0; c < data.cameraCount(); ++c) {
    for (int k = 0; k < 11; ++k) out.push_back(data.coefficient(c, k));
    const VhCalibrationData::ExtraParameters& e = data.extraParameters(c);
    for (float v : {e.k, e.radial1, e.radial2, e.radial3, e.tangential1, e.tangential2, e.centerX, e.centerY,
                    e.scaleX, e.scaleY})
      out.push_back(v);
  }
}

}  // namespace

// Returns the solver's cameras for a frame, rebuilding them only when the calibration values
// differ from those they were last made from. The array and its cameras belong to this object, and
// a later call may delete them, so callers must not keep the pointers. Empty if no camera is
// calibrated into the merged set.
const VtDArray<VpCamera*>& MainWindow::Impl::_solverCameras(int frame) {
  if (cameraSets.combined.merged.cameraCount() == 0) {
    solverCameras.deleteAll();
    solverCamerasSource.clear();
    return solverCameras;
  }
  // The merged calibration depends on the current frame, so it is moved to the wanted one before
  // it is read, and put back to the scene frame at the end.
  cameraSets.combined.setCurrentFrame(frame);
  VhCalibrationData data;
  cameraSets.combined.merged.toCalibrationData(data);
  std::vector<float> source;
  solverCameraSource(data, source);
  // Compared bit for bit: a NaN coefficient must not make them stale forever.
  if (source.size() != solverCamerasSource.size() ||
      std::memcmp(source.data(), solverCamerasSource.data(), source.size() * sizeof(float)) != 0) {
    // Reached on a different size or different bytes. The size is tested first, so the byte
    // comparison does not run past the shorter array.
    solverCameras.deleteAll();
    makeSolverCameras(solverCameras, data);
    solverCamerasSource.swap(source);
  }
  _setCombinedCamerasToSceneFrame();
  return solverCameras;
}

// Rebuilds the scene frame's globs and ids over all camera sets and hands them to the analysis
// manager. The old ones are freed before the frame is tested, so a scene without a frame ends up
// with none rather than with those of the last frame.
void MainWindow::Impl::_updateMeasuredPositions() {
  combinedFrame.deleteCameras();
  for (GIDCamera* c : combinedGlobIds) delete c;
  combinedGlobIds.clear();
  const int f = sceneFrame();
  if (f <= 0) return;
  _buildCombinedFrame(combinedFrame, combinedGlobIds, cameraSets.sets, f, 1);
  const VtDArray<VpCamera*>& cameras = _solverCameras(f);
  if (cameras.count() > 0) _setMeasuredGlobs(cameras);
}

void MainWindow::Impl::_feedAnalysisFrame(int frame, int onlyCamera) {
  _feedAnalysisFrame(frame, onlyCamera, analyzeManager);
}

// Feeds any manager with any frame. It works on its own combined frame and ids, so combinedFrame
// and combinedGlobIds keep describing the scene frame. A negative onlyCamera means all cameras.
void MainWindow::Impl::_feedAnalysisFrame(int frame, int onlyCamera, VhpAnalyzeManager& manager) {
  VhRDFrame combined;
  VtDArray<GIDCamera*> ids;
  _buildCombinedFrame(combined, ids, cameraSets.sets, frame, 1);
  if (onlyCamera >= 0)
    for (int c = 0; c < combined.cameraCount(); ++c) {
      // The other cameras are emptied but keep their places, because globs, ids and solver cameras
      // are matched by index. With onlyCamera 1 of three, cameras 0 and 2 stay without globs.
      if (c == onlyCamera) continue;
      combined.cameras[c]->globs.clear();
      delete ids[c];
      // Set to null so that the loop at the end does not delete it a second time.
      ids[c] = nullptr;
    }
  const VtDArray<VpCamera*>& cameras = _solverCameras(frame);
  if (cameras.count() > 0) _setMeasuredGlobsOf(combined, ids, cameras, manager);
  for (GIDCamera* c : ids) delete c;
}

// Brings the analysis manager to the scene frame after a change, and records in
// analysisFrameLoaded whether that worked. The raw path is touched only inside the master set's
// range, both ends included.
bool MainWindow::Impl::_reloadAnalysisFrame() {
  const int f = sceneFrame();
  if (!setAnalyzeManagerFromMotion(f)) {
    analysisFrameLoaded = false;
    return false;
  }
  if (cameraSets.master) {
    const FrameRange range = _masterFrameRange();
    if (f >= range.first && f <= range.second) _refreshRawPathEntry(f);
  }
  analysisFrameLoaded = true;
  return true;
}

// Updates one point of the raw path in place instead of rebuilding the path. It applies only while
// the path is valid and exactly one existing marker is selected.
void MainWindow::Impl::_refreshRawPathEntry(int frame) {
  const VtDArray<int> markers = _selectedMarkers();
  if (!rawPathValid || markers.count() != 1 || !hasMarker(markers[0])) return;
  if (frame < rawPathFirstFrame || frame > rawPathLastFrame) return;
  // The path starts at rawPathFirstFrame: with a first frame of 100, frame 103 is entry 3. The
  // array may be shorter than the frame range, hence the second test.
  const int index = frame - rawPathFirstFrame;
  if (index >= rawPath.count()) return;
  const int id = markers[0];
  // Without rays the marker is not measured in this frame, so the entry becomes null, a gap in the
  // path.
  const VpPosVector* p = analyzeManager.rayCount(id) > 0 ? analyzeManager.measuredPosition(id) : nullptr;
  if (p)
    rawPath[index] = VtPoint(float(p->x), float(p->y), float(p->z));
  else
    rawPath[index].setNull();
}

// ---- Deleting markers ------------------------------------------------------------------------

void MainWindow::Impl::_deleteMarkers(const VtDArray<int>& ids) {
  Transaction t;
  VtDArray<int> solver;
  // Read once before anything is deleted. Solver markers are only collected in the loop and
  // deleted together afterwards, so the border between solver and local ids cannot move while ids
  // are being sorted out.
  const int real = analyzeManager.realMarkerCount();
  for (int id : ids) {
    if (id <= real) {
      solver.append(id);
      continue;
    }
    CameraSet* set = _cameraSetOfLocalMarker(id);
    if (!set) continue;
    set->removeMarker(id);
    deleteMarker(t, id);
  }
  // Also with nothing collected: the window redraws and reports every time.
  if (ProblemSetupWindow* w = problemSetupWindow()) w->impl()->deleteMarkers(solver);
}

void MainWindow::Impl::_deleteMarker(int id) {
  VtDArray<int> one;
  one.append(id);
  _deleteMarkers(one);
}

// ---- Camera rays -------------------------------------------------------------------------------

VtNullable<MainWindow::Impl::CameraRay> MainWindow::Impl::_cameraRay(const VtPoint2D& point, int camera,
                                                                     int frame) const {
  // Built into a local calibration for the frame, so there is no current frame to put back, unlike
  // in _solverCameras.
  VhCalibration calibration;
  cameraSets.combined.buildForFrame(calibration, frame);
  // Cameras count from 1 here and from 0 in the calibration: camera 1 uses index 0, and 0 gives
  // null.
  if (camera < 1 || camera > calibration.cameraCount()) return VtNullable<CameraRay>();
  CameraRay ray;
  ray.camera = camera;
  calibration.imagePointRay(ray.origin, ray.direction, camera - 1, point.x, point.y);
  return ray;
}

// Projects the point onto the line of the camera ray. The direction need not have unit length,
// since s is divided by its squared length. Origin (0, 0, 0), direction (0, 0, 2) and point (3, 0,
// 8) give dd = 4 and s = 4, so the result is (0, 0, 8). A negative s is not cut off, so the result
// can lie behind the origin.
VtNullable<VtPoint> MainWindow::Impl::_nearestPointOnRay(const VtPoint& point, const VtPoint2D& imagePoint,
                                                         int camera, int frame) const {
  const VtNullable<CameraRay> ray = _cameraRay(imagePoint, camera, frame);
  if (ray.isNull()) return VtNullable<VtPoint>();
  const VtPoint& o = ray.value().origin;
  const VtPoint& d = ray.value().direction;
  const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
  // A ray without direction would divide by zero; its origin is the only point it has.
  if (dd == 0.0f) return o;
  const float s = ((point.x - o.x) * d.x + (point.y - o.y) * d.y + (point.z - o.z) * d.z) / dd;
  return VtPoint(o.x + d.x * s, o.y + d.y * s, o.z + d.z * s);
}
