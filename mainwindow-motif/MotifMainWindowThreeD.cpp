// The main window's side of the 3D View dialog: showing it (built on first
// use), its scene's animations and frame, its options in the project, and
// the client that answers the dialog from the working model.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

#include "capture/VhCalibration.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "solver/VpVector.h"
#include "tracking/VhCameraPose.h"
#include "windows/ProblemSetupWindow.h"

// Answers the 3D dialog from the working model: its queries read markers, rays and paths, while
// its edits write to the model and post redraws of the other views. The dialog shows the second
// animation of each pair, anims[1], and the main scene the first, anims[0], so a selection has to
// be carried across from one twin to the other. Camera indexes pass through the client counted
// from 0, but the model numbers cameras from 1, hence the + 1 and - 1 at each crossing. Both path
// drawings read one cache, threeDPaths, which is gathered again only while threeDPathsValid is
// false.
typedef MotifMainWindow::Impl MW;

namespace {

// Raw-path colour, packed 0x00BBGGRR.
const int kRawPathColour = 0xFF2F2F;
// The camera's own axis paths, the solved and the smoothed ones.
const int kAxisPathColours[3] = {0xFF2F2F, 0xFF7F7F, 0x7F7FFF};
// The current frame's point on a path, large enough to find on the line.
const float kCurrentPointSize = 5;
// Rays of a marker without a measured position are drawn this long.
const float kUnendedRayLength = 1000;

// Scales to length 1: (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). A zero vector comes back as
// it is, which avoids a division by zero, so callers cannot count on length 1.
VtPoint unit(const VtPoint& v) {
  const float n = v.length();
  return n > 0 ? v * (1.0f / n) : v;
}

// The order of the arguments sets the sign: x (1, 0, 0) with y (0, 1, 0) gives z (0, 0, 1),
// swapped it gives (0, 0, -1). The camera pose below depends on this.
VtPoint cross(const VtPoint& a, const VtPoint& b) {
  return VtPoint(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace

// ---- Showing, scene and options ----

void MW::setThreeDWindowVisible(bool visible) {
  // Hiding never builds the dialog: without a widget there is nothing to hide.
  if (!visible) {
    if (!threeDDialog.hasNoWidget()) threeDDialog.hide();
    return;
  }
  // Set up only while there is no widget; later calls go straight to show().
  if (threeDDialog.hasNoWidget()) {
    threeDDialog.setClient(&threeDDialogClient);
    threeDDialog.setSharedContextSlot(&sharedContext);
    threeDDialog.setMasterAnimation(modelAnims.anims[1]);
    VwArgList args;
    threeDDialog.addGeometry(args);
    threeDDialog.PVDialogBase::create(threeDDialog, mainForm, "threeDDlg", args);
  }
  threeDDialog.show();
}

bool MW::threeDWindowWasOpen() { return threeDDialog.isOpen(); }

void MW::restoreThreeDViewState(const ThreeDViewOptions& options) { threeDDialog.applyOptions(options); }

void MW::setThreeDSceneFrame(int frame) { threeDDialog.scene().setFrame(frame); }

void MW::redraw3DViewNow() { threeDDialog.redrawNow(); }

// ---- Measured marker positions ----

void MW::_markerRays(int id, VtDArray<Ray>& rays) const {
  // A slot is a camera's zero-based place among the combined cameras, and it indexes the globs,
  // their ids and the merged calibration alike. The three may differ in length, so each is checked
  // before use.
  const VhCalibration& merged = cameraSets.combined.merged;
  const int n = std::min(combinedFrame.cameras.count(), combinedGlobIds.count());
  for (int slot = 0; slot < n; ++slot) {
    const VhRDCamera* globs = combinedFrame.cameras[slot];
    const GIDCamera* globIds = combinedGlobIds[slot];
    // Without a valid calibration no ray can be cast from a camera, so it is left out even when it
    // sees the marker.
    if (!globs || !globIds || slot >= merged.cameraCount() || !cameraSets.combined.isCameraValid(slot))
      continue;
    const int count = std::min(globs->globs.count(), globIds->count());
    for (int g = 0; g < count; ++g) {
      // The search goes on after a match: an id carried by two globs of one camera gives two rays.
      if ((*globIds)[g] != id) continue;
      Ray r;
      r.camera = slot + 1;
      merged.imagePointRay(r.pos, r.dir, slot, globs->globs[g].x, globs->globs[g].y);
      rays.append(r);
    }
  }
}

// ---- The client ----

void MW::ThreeDDialogClient::selectionChanged() {
  // Each animation of the 3-D scene has its twin in the main scene; both
  // show one model, so the bodies are the same.
  std::vector<std::pair<VagAnim*, VagAnim*>> twins;
  twins.emplace_back(impl->modelAnims.anims[1], impl->modelAnims.anims[0]);
  for (CameraSet* set : impl->cameraSets.sets) {
    twins.emplace_back(set->anims.anims[1], set->anims.anims[0]);
    for (AnimSet* child : set->anims.children) twins.emplace_back(child->anims[1], child->anims[0]);
  }
  // The first map is keyed by the 3D scene's animations, the second by their twins in the main
  // scene; the selected bodies are carried over unchanged.
  VagSceneSelectionMap from, to;
  VagSceneManip& threeD = impl->threeDDialog.scene();
  threeD.selectionByAnimation(from);
  VagAnim* last = nullptr;
  for (const auto& pair : twins) {
    // Either twin may be missing, and such a pair takes no part in the selection.
    if (!pair.first || !pair.second) continue;
    auto found = from.find(pair.first);
    if (found != from.end()) to[pair.second] = found->second;
    if (pair.first == threeD.selectedAnim()) last = pair.second;
  }
  // When the 3D scene's selected animation has no twin, last is null and the body is passed as
  // null too, so a body never goes without its animation.
  impl->scene.selectBodySet(to, last, last ? threeD.selectedBody() : nullptr);
  // The set-up window shows the model's bodies only.
  ProblemSetupWindow* setup = impl->problemSetupWindow();
  // The middle test matters: without it, no selection and no model animation would compare equal
  // as two nulls.
  if (setup && threeD.selectedAnim() && threeD.selectedAnim() == impl->modelAnims.anims[1])
    setup->impl()->bodySelected(threeD.selectedBody());
  impl->refreshVariablesWindow();
  Transaction t;
  impl->postSetupWindowUpdate(t);
}

bool MW::ThreeDDialogClient::isMarkerHidden(int id) {
  // A solver marker is looked up as a body of the model by name, any other through the camera set
  // it belongs to. Whatever cannot be found counts as visible, so a missing body or model never
  // hides a marker.
  if (impl->_isSolverMarker(id)) {
    VagAnim* anim = impl->modelAnims.anims[1];
    VagGraphicModel* model = anim ? anim->graphicModel() : nullptr;
    VagBody* body = model ? model->findBody(impl->_markerBodyName(id)) : nullptr;
    return body && anim->isBodyHidden(body->bodyId);
  }
  CameraSet* set = impl->_cameraSetOfLocalMarker(id);
  if (!set) return false;
  // Only the set's first sub-animation is asked, and its answer stands for the marker.
  if (set->anims.children.count() == 0 || !set->anims.children[0]->anims[1]) {
    std::cerr << "No sub-anims on camera set.\n";
    return false;
  }
  VagAnim* sub = set->anims.children[0]->anims[1];
  VagGraphicModel* model = sub->graphicModel();
  if (!model) {
    std::cerr << "No model for sub-anim\n";
    return false;
  }
  // A local marker rides on the body below the model's root.
  VagBody* root = model->bodies.count() > 0 ? model->bodies[0] : nullptr;
  if (!root || root->children.count() == 0) {
    std::cerr << "No roots\n";
    return false;
  }
  return sub->isBodyHidden(root->children[0]->bodyId);
}

void MW::ThreeDDialogClient::predictedMarkerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) {
  VtDArray<VtPoint> all;
  VtDArray<int> allIds;
  impl->markerPositions(impl->sceneFrame(), all, allIds);
  // Ascending ids: the dialog's correspondence lines bisect them.
  std::vector<std::pair<int, VtPoint>> kept;
  // Positions and ids are paired by index, so only the length they share is used.
  const int n = std::min(all.count(), allIds.count());
  for (int i = 0; i < n; ++i)
    if (!isMarkerHidden(allIds[i])) kept.emplace_back(allIds[i], all[i]);
  // With ids 7, 3, 5 and 3 hidden, the result is 5, 7. The sort is stable, so entries with the
  // same id keep the order markerPositions gave them.
  std::stable_sort(
      kept.begin(), kept.end(),
      [](const std::pair<int, VtPoint>& a, const std::pair<int, VtPoint>& b) { return a.first < b.first; });
  for (const auto& k : kept) {
    ids.append(k.first);
    points.append(k.second);
  }
}

void MW::ThreeDDialogClient::rawPointPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) {
  const int n = impl->_largestGlobId();
  // Ids start at 1 and ascend. Markers without a position are skipped in both arrays: with 2
  // missing out of 3 the ids are 1, 3, so a point must be found through ids and not by its marker
  // number.
  for (int id = 1; id <= n; ++id) {
    VtPoint p;
    if (!impl->markerPosition(p, id)) continue;
    points.append(p);
    ids.append(id);
  }
}

void MW::ThreeDDialogClient::cameraRays(VtDArray<Ray>& rays, VtDArray<int>& cameraIndexes) {
  // Rays are given for a single selected marker only; with none or several the id is 0.
  const int id = selectedMarker();
  if (id <= 0) return;
  VtDArray<Ray> found;
  impl->_markerRays(id, found);
  VtPoint end;
  const bool ended = impl->markerPosition(end, id);
  for (Ray r : found) {
    if (ended) {
      // From here on dir carries the length as well as the direction: it reaches from the camera
      // to the ray's point closest to the measured position. A ray that misses the marker
      // therefore ends beside it.
      r.dir = r.closestPoint(end) - r.pos;
    } else {
      // The length of dir as calculated is not relied on, so it is brought to 1 before it is
      // scaled.
      r.dir = unit(r.dir) * kUnendedRayLength;
    }
    // Both arrays grow together, one camera index to each ray.
    rays.append(r);
    cameraIndexes.append(r.camera - 1);
  }
}

void MW::ThreeDDialogClient::selectMarker(int id) {
  Transaction t;
  impl->_selectMarker(id);
  impl->postRedraw2DView(t);
  impl->postRedraw3DView(t);
}

void MW::ThreeDDialogClient::setCurrentCamera(int index) {
  int inSet = 0;
  // Index 0 is camera number 1. The number runs over all sets, and inSet receives the camera's
  // place within the set found.
  CameraSet* set = impl->_cameraOfNumber(index + 1, inSet);
  if (!set) return;
  impl->camerasWindowClient()->cameraSetChanged(set, inSet);
  Transaction t;
  impl->postSetupWindowUpdate(t);
}

int MW::ThreeDDialogClient::selectedMarker() {
  const VtDArray<int> ids = impl->_selectedMarkers();
  // 0 stands for no marker as well as for several, so callers test for id > 0 before using it.
  return ids.count() == 1 ? ids[0] : 0;
}

VtDArray<int> MW::ThreeDDialogClient::selectedMarkers() { return impl->_selectedMarkers(); }

int MW::ThreeDDialogClient::currentCamera() {
  // -1 means no current camera; 0 is a valid index here, the first camera.
  if (!impl->_hasCurrentCamera()) return -1;
  return impl->_globalCameraNumber(impl->cameraSets.current, impl->_currentCameraIndex()) - 1;
}

VtNullable<VtCoordSystem> MW::ThreeDDialogClient::currentCameraTransform() {
  const int c = currentCamera();
  const VhCalibration& merged = impl->cameraSets.combined.merged;
  // Null without a current camera, and also for one that the merged calibration does not cover or
  // has no valid entry for.
  if (c < 0 || c >= merged.cameraCount() || !impl->cameraSets.combined.isCameraValid(c))
    return VtNullable<VtCoordSystem>();
  // The camera's image right and up (the calibration's v grows upwards),
  // and back towards the camera, as the view's camera is posed.
  const VtPoint right = unit(merged.axisU(c));
  const VtPoint v = merged.axisV(c);
  // The part of v along right is taken away, so the two axes are at right angles even if the
  // calibration's are not quite. With right (1, 0, 0) and v (0.1, 2, 0), the dot product is 0.1,
  // the rest is (0, 2, 0) and up becomes (0, 1, 0).
  const VtPoint up = unit(v - right * right.dot(v));
  return VhCameraPoseFromAxes(right, up, cross(right, up), merged.position(c));
}

void MW::ThreeDDialogClient::bodyMoved() {
  Transaction t;
  impl->postUpdatePredictedPositions(t);
  impl->refreshVariablesWindow();
  impl->postRedraw2DView(t);
}

void MW::ThreeDDialogClient::renderCameras() {
  VhCalibrationData data;
  impl->cameraSets.combined.merged.toCalibrationData(data);
  calibration.setCalibration(data, impl->sceneFrame());
  // Here the camera is numbered from 1 with 0 for none, unlike currentCamera(), which counts from
  // 0 with -1 for none.
  calibration.selectedCamera =
      impl->_hasCurrentCamera()
          ? impl->_globalCameraNumber(impl->cameraSets.current, impl->_currentCameraIndex())
          : 0;
  calibration.draw(false);
  VagMaterial::endCurrent();
}

void MW::ThreeDDialogClient::renderCameraPaths() {
  // Must come before the paths are read, so that they belong to the current camera.
  impl->_updateCameraAxisPaths(currentCamera());
  const VtDArray<VtDArray<VtPoint>>* sets[3] = {&impl->cameraAxisPaths1, &impl->cameraAxisPaths2,
                                                &impl->cameraAxisPaths3};
  // Path entry k is master frame k + 1.
  const int current = impl->sceneFrame() - 1;
  // The point size is GL state shared with other drawing, so it is read here and put back at the
  // end.
  GLfloat pointSize = 1;
  glGetFloatv(GL_POINT_SIZE, &pointSize);
  glPointSize(kCurrentPointSize);
  for (int s = 0; s < 3; ++s) {
    VgPlainColor(kAxisPathColours[s], 255);
    for (const VtDArray<VtPoint>& path : *sets[s]) {
      if (path.count() == 0) continue;
      VgBeginLineStrip();
      for (const VtPoint& p : path) VgVertex3f(p.x, p.y, p.z);
      VgEndLineStrip();
      // The line is still drawn when the path does not reach the scene's frame; only the point is
      // left out. At frame 12 the entry is 11, which needs a path of at least 12 points.
      if (current < 0 || current >= path.count()) continue;
      VgBeginPoints();
      VgVertex3f(path[current].x, path[current].y, path[current].z);
      VgEndPoints();
    }
  }
  glPointSize(pointSize);
  VagMaterial::endCurrent();
}

namespace {

// A filled sample's colour (0x00BBGGRR) by its method; measured ones keep
// the raw path's.
int stateColour(MarkerSampleState state) {
  // Read as 0x00BBGGRR, Spline has blue D0 as its strongest part, Rigid green 90 and Solve red D0,
  // so the methods show as blue, green and orange.
  switch (state) {
    case MarkerSampleState::Spline:
      return 0xD05F1F;
    case MarkerSampleState::Rigid:
      return 0x309010;
    case MarkerSampleState::Solve:
      return 0x1070D0;
    default:
      return kRawPathColour;
  }
}

}  // namespace

// Every marker's path as the project's fill and filter give it, computed
// again once what it depends on changed (threeDPathsValid).
const MarkerPaths& MW::_threeDPaths() {
  if (!threeDPathsValid) {
    gatherMarkerPaths(*this, markerPathCount(*this), threeDPaths, ExportProgress());
    // The drawing code calls this, so errors from the gathering are dropped rather than left for a
    // later command to show. The whole list is emptied, entries from before the call included.
    VtGlobalExceptionHandler().clear();
    threeDPathsValid = true;
  }
  return threeDPaths;
}

void MW::ThreeDDialogClient::renderRawPath() {
  const int id = selectedMarker();
  if (id <= 0) return;
  // Measured pieces in the raw path's colour, filled ones in their method's,
  // gaps as nothing.
  const bool fresh = !impl->rawPathValid;
  const MarkerPaths& paths = impl->_threeDPaths();
  // Marker id lies at index id - 1. With 4 paths, id 4 is the last that has one and id 5 has none.
  const bool hasPath = size_t(id) <= paths.paths.size() && !paths.paths[size_t(id - 1)].empty();
  // Keeps the selected marker's path in rawPath as well. A sample without a position is stored as
  // null instead of being skipped, so that entry k stays the k-th sample. A marker without a path
  // leaves rawPath empty, but still valid.
  if (fresh) {
    impl->rawPathFirstFrame = paths.first;
    impl->rawPathLastFrame = paths.last;
    impl->rawPath.clear();
    if (hasPath)
      for (const MarkerPathSample& s : paths.paths[size_t(id - 1)])
        impl->rawPath.append(s.placed ? VtNullable<VtPoint>(s.point) : VtNullable<VtPoint>());
    impl->rawPathValid = true;
  }
  if (!hasPath) return;
  const std::vector<MarkerPathSample>& path = paths.paths[size_t(id - 1)];
  // Each pair of neighbours is a line of its own, since the colour may change at any sample. A
  // path of one sample draws nothing.
  for (size_t k = 1; k < path.size(); ++k) {
    const MarkerPathSample& a = path[k - 1];
    const MarkerPathSample& b = path[k];
    if (!a.placed || !b.placed) continue;
    // A piece with a filled end takes that end's colour, whichever side it is on; when both are
    // filled, the later sample decides.
    VgPlainColor(stateColour(isFilled(b.state) ? b.state : a.state), 255);
    VgBeginLineStrip();
    VgVertex3f(a.point.x, a.point.y, a.point.z);
    VgVertex3f(b.point.x, b.point.y, b.point.z);
    VgEndLineStrip();
  }
  VagMaterial::endCurrent();
}

void MW::ThreeDDialogClient::renderLabelPoints() { impl->_renderLabelPoints(); }

void MW::ThreeDDialogClient::renderFilledMarkers() {
  // Without a fill nothing is filled: the pass over the take is spared.
  if (!impl->markerPathOptions.fills()) return;
  const MarkerPaths& paths = impl->_threeDPaths();
  const int k = impl->sceneFrame() - paths.first;
  // k counts from the first frame of the paths: with first 10, frame 12 gives 2. Nothing is drawn
  // outside the range, or when the range is empty (last before first).
  if (k < 0 || paths.last < paths.first || k > paths.last - paths.first) return;
  GLfloat pointSize = 1;
  glGetFloatv(GL_POINT_SIZE, &pointSize);
  glPointSize(2 * kCurrentPointSize);
  for (const std::vector<MarkerPathSample>& path : paths.paths) {
    // The length is tested first, as a single path may be shorter than the common range.
    if (size_t(k) >= path.size() || !isFilled(path[size_t(k)].state)) continue;
    const VtPoint& p = path[size_t(k)].point;
    VgPlainColor(stateColour(path[size_t(k)].state), 255);
    VgBeginPoints();
    VgVertex3f(p.x, p.y, p.z);
    VgEndPoints();
  }
  glPointSize(pointSize);
  VagMaterial::endCurrent();
}

float MW::ThreeDDialogClient::markerSize() { return impl->markerSize; }

bool MW::ThreeDDialogClient::selectedMarkerHasPosition() {
  const int id = selectedMarker();
  // False with several markers selected, even if each has a position, because selectedMarker() is
  // then 0.
  return id > 0 && impl->_hasMarkerPosition(id);
}

void MW::ThreeDDialogClient::placeMarker(const VtPoint& point, bool useSelected) {
  impl->_createMarkerAtPoint(point, useSelected);
}

void MW::ThreeDDialogClient::generateCamera(const VtCoordSystem& viewTransform) {
  impl->setCameraFromView(viewTransform);
  // Shows at once what setCameraFromView may have reported.
  impl->reportPendingError();
}
