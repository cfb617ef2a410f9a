/*
 * Presents the cameras of all sets as one numbered list and builds from the sets' own calibrations
 * a merged one in common coordinates. A camera number is resolved to a set and an index, the
 * master frame is turned into that set's frame by way of time, the camera is interpolated there,
 * and then the frame transform and placement are undone. The merged calibration is derived data:
 * update() must follow a change to currentFrame, the master, a placement or a set's calibration.
 * Storing and loading go the other way, from merged or file cameras back into the sets.
 */
#include "setup/CameraSets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "capture/VhErrorScope.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtInterpolate.h"
#include "toolkit/math/VtPose.h"

// ---- Numbering ----------------------------------------------------------------

int CombinedCameras::cameraCount() const {
  int n = 0;
  for (const CameraSet* s : *sets) n += s->cameraCount();
  return n;
}

// Each set covers the half-open range from a to b, so a set without cameras matches nothing. With
// 2, 0 and 3 cameras, n = 3 passes the ranges 0..2 and 2..2 and lands in set 2 as camera 1.
bool CombinedCameras::splitCameraNumber(int n, int& set, int& camera) const {
  int a = 0;
  for (int s = 0; s < sets->count(); ++s) {
    const int b = a + (*sets)[s]->cameraCount();
    if (a <= n && n < b) {
      set = s;
      camera = n - a;
      return true;
    }
    a = b;
  }
  fprintf(stderr, "Could not split camera number %d\n", n);
  set = camera = -1;
  return false;
}

// On failure *camera is left unwritten, so callers test the returned set before they read the
// index.
CameraSet* CombinedCameras::setOf(int n, int* camera) const {
  int s, c;
  if (!splitCameraNumber(n, s, c)) return nullptr;
  *camera = c;
  return (*sets)[s];
}

// A set without cameras yields last = first - 1: with counts 2, 0 and 3, index 1 gives 2..1 and
// index 2 gives 2..4.
void cameraNumberRange(int& first, int& last, const VtDArray<CameraSet*>& sets, int index) {
  if (index < 0 || index >= sets.count()) return;
  int a = 0;
  for (int s = 0; s < index; ++s) a += sets[s]->cameraCount();
  first = a;
  last = a + sets[index]->cameraCount() - 1;
}

// ---- Per camera -----------------------------------------------------------------

VtDArray<VtCoordSystem>* CombinedCameras::cameraTransforms(int n) const {
  int c;
  CameraSet* s = setOf(n, &c);
  // The list may be shorter than the set's camera count until rebuildCameraTransforms has run,
  // hence the second test.
  if (!s || c >= s->cameraTransforms.count()) return nullptr;
  return &s->cameraTransforms[c];
}

const VtCoordSystem& CombinedCameras::placementOf(int n) const {
  int c;
  const CameraSet* s = setOf(n, &c);
  return s ? s->placementTransform : VtCoordSystem::identity;
}

int CombinedCameras::calibrationFrameCount(int n) const {
  int c;
  const CameraSet* s = setOf(n, &c);
  const VhCalibration* cal = s ? s->calibration.data : nullptr;
  return cal && c < cal->cameraCount() ? cal->frameCount(c) : 0;
}

// The result is fractional. With both starting at 0, master frame 4 at 30 fps is 0.1 s, which is
// frame 7 in a set at 60 fps.
float CombinedCameras::setFrameAt(const CameraSet& s, int f) const {
  const CameraSet& base = master ? *master : s;
  return s.timeToFrame(base.frameToTime(f));
}

void CombinedCameras::cameraTransformAt(VtCoordSystem& out, int n, int f) const {
  int c;
  const CameraSet* s = setOf(n, &c);
  out = VtCoordSystem::identity;
  if (!s || c >= s->cameraTransforms.count()) return;
  const VtDArray<VtCoordSystem>& t = s->cameraTransforms[c];
  // Calibration frames and stored transforms can differ in number; the smaller count keeps the
  // indexing inside both.
  const int m = std::min(calibrationFrameCount(n), t.count());
  if (m == 0) return;
  const float x = setFrameAt(*s, f);
  // Frames count from 1 and entries from 0: x = 2.25 blends t[1] and t[2] with u = 0.25. Before
  // frame 1, k is raised to 1 and u held at 0, which gives the first transform unblended.
  int k = int(std::floor(double(x)));
  if (k < 1) k = 1;
  const float u = std::max(0.0f, x - float(k));
  if (k < m)
    VtInterpolateCoordSystem(out, t[k - 1], t[k], u);
  else
    out = t[m - 1];
}

// m is both input and output. The frame transform is undone before the placement, since it applies
// within the set's own coordinates; a camera without calibration frames needs only the placement
// step.
void CombinedCameras::toWorldCameraMatrix(VtCoordSystem& m, int n, int f) const {
  VtCoordSystem inverse;
  if (calibrationFrameCount(n) > 0) {
    VtCoordSystem t;
    cameraTransformAt(t, n, f);
    inverse.setInverse(t);
    VtCoordSystemMultiply(m, inverse, m);
  }
  inverse.setInverse(placementOf(n));
  VtCoordSystemMultiply(m, inverse, m);
}

// Reverses the placement step of toWorldCameraMatrix. The camera is read from merged, so merged
// must be built and hold number n, or nothing is stored.
bool CombinedCameras::storeCameraInSet(int n, int k) {
  int c;
  CameraSet* s = setOf(n, &c);
  VhCalibration* cal = s ? s->calibration.data : nullptr;
  if (!cal || n >= merged.cameraCount() || c >= cal->cameraCount()) return false;
  // With 3 stored frames, k may be 1 to 4. A larger k would leave a gap in the sequence.
  if (k < 1 || k > cal->frameCount(c) + 1) return false;
  VtCoordSystem camera, p;
  merged.cameraMatrix(camera, n);
  VtCoordSystemMultiply(p, s->placementTransform, camera);
  cal->setCameraMatrix(p, c);
  // storeFrame is given no matrix, so the matrix has to be set on the camera first.
  cal->storeFrame(c, k);
  // Every calibration frame has its transform.
  if (s->cameraTransforms.count() < s->cameraCount()) s->cameraTransforms.setCount(s->cameraCount());
  VtDArray<VtCoordSystem>& t = s->cameraTransforms[c];
  if (t.count() < cal->frameCount(c)) t.setCount(cal->frameCount(c), VtCoordSystem::identity);
  return true;
}

// ---- Building the merged calibration ------------------------------------------

int CombinedCameras::lastCalibrationMasterFrame() const {
  if (!master) return 0;
  bool any = false;
  float latest = 0.0f;
  for (int n = 0; n < merged.cameraCount(); ++n) {
    const int frames = calibrationFrameCount(n);
    if (frames == 0) continue;
    int c;
    // The lookup cannot fail here, because a nonzero frame count came from the same lookup.
    const CameraSet* s = setOf(n, &c);
    const float t = s->frameToTime(frames);
    // The flag rather than a start value of 0 marks the first hit, since times are negative when a
    // set starts before 0.
    if (!any || t > latest) latest = t;
    any = true;
  }
  if (!any) return 0;
  // Negating around floor rounds up. Ten frames at 60 fps end at 0.15 s, which is 5.5 for a 30 fps
  // master starting at 0, so the answer is 6.
  const int frame = int(-std::floor(-double(master->timeToFrame(latest))));
  return frame < 0 ? 0 : frame;
}

// With f below 1, or for a camera without calibration frames, the calibration's current matrix is
// used; otherwise the frame is interpolated.
void CombinedCameras::buildCamera(VhCalibration& target, int n, int f) const {
  if (n < 0 || n >= target.cameraCount()) return;
  int c;
  const CameraSet* s = setOf(n, &c);
  const VhCalibration* cal = s ? s->calibration.data : nullptr;
  // A camera the set's calibration lacks counts as an empty calibration.
  if (!cal || cal->isEmpty() || c >= cal->cameraCount()) {
    // Clearing keeps a camera from an earlier build from remaining in the target.
    target.clearCamera(n);
    return;
  }
  VtCoordSystem m;
  if (f < 1 || cal->frameCount(c) == 0) {
    cal->cameraMatrix(m, c);
  } else {
    // Coefficients are blended linearly, not matrices: x = 7.5 gives the mean of frames 7 and 8.
    // The target serves to turn the blended coefficients into a matrix, which is then moved to
    // common coordinates and set again.
    const float x = setFrameAt(*s, f);
    const int g = int(std::floor(double(x)));
    const float u = x - float(g);
    const VtDArray<float>& a = *cal->frameCoefficients(c, g);
    const VtDArray<float>& b = *cal->frameCoefficients(c, g + 1);
    float l[VhCalibration::kCoefficientCount] = {};
    for (int i = 0; i < a.count() && i < VhCalibration::kCoefficientCount; ++i)
      l[i] = a[i] + (b[i] - a[i]) * u;
    target.setCameraCoefficients(n, l);
    target.cameraMatrix(m, n);
  }
  toWorldCameraMatrix(m, n, f);
  target.setCameraMatrix(m, n);
  // The lens is copied as it stands and not interpolated.
  target.copyLens(n, *cal, c);
}

void CombinedCameras::buildForFrame(VhCalibration& target, int f) const {
  const int n = cameraCount();
  // The count comes first, because buildCamera ignores numbers the target does not have.
  target.setCameraCount(n);
  for (int i = 0; i < n; ++i) buildCamera(target, i, f);
}

void CombinedCameras::rebuildForFrame(VhCalibration& target, int f) const {
  const int n = cameraCount();
  for (int i = 0; i < n; ++i)
    if (calibrationFrameCount(i) > 0) buildCamera(target, i, f);
}

// Cameras without calibration frames are built once; the others are built and stored for each
// master frame. The last frame is found through merged, so merged has to be up to date. Without a
// master it is 0 and no frames are stored.
void CombinedCameras::buildCalibrationSequence(VhCalibration& out) const {
  VhCalibration built;
  const int n = cameraCount();
  built.setCameraCount(n);
  for (int i = 0; i < n; ++i)
    if (calibrationFrameCount(i) == 0) buildCamera(built, i, 0);
  const int last = lastCalibrationMasterFrame();
  for (int f = 1; f <= last; ++f)
    for (int i = 0; i < n; ++i)
      if (calibrationFrameCount(i) > 0) {
        buildCamera(built, i, f);
        built.storeFrame(i, f);
      }
  out = built;
}

bool CombinedCameras::writeCalibrationFile(const VtStr& path) const {
  // The mark is set before the build, so an error reported while building also fails the write.
  VhErrorMark mark;
  VhCalibration sequence;
  buildCalibrationSequence(sequence);
  return sequence.writeFile(path.chars()) && !mark.errorSince();
}

void CombinedCameras::update() {
  if (currentFrame > 0 && master)
    buildForFrame(merged, currentFrame);
  else
    merged.clear();
}

void CombinedCameras::setCurrentFrame(int f) {
  // The sets' calibrations move to the frame before update() reads them.
  for (CameraSet* s : *sets)
    if (s->calibration.data) s->calibration.data->setFrame(f);
  currentFrame = f;
  update();
}

bool CombinedCameras::isCameraValid(int n) const {
  int c;
  const CameraSet* s = setOf(n, &c);
  // Validity is asked of the set's own calibration, not of merged.
  const VhCalibration* cal = s ? s->calibration.data : nullptr;
  return cal && c < cal->cameraCount() && cal->isCameraValid(c);
}

// True as well when merged holds no cameras.
bool CombinedCameras::allCamerasValid() const {
  for (int n = 0; n < merged.cameraCount(); ++n)
    if (!isCameraValid(n)) return false;
  return true;
}

void CombinedCameras::rebuildCameraTransforms() {
  for (CameraSet* s : *sets) s->rebuildCameraTransforms();
}

// ---- Calibration files ----------------------------------------------------------

bool CombinedCameras::loadCalibrationFile(const VtStr& path) {
  // The handler is shared, so an error left from earlier work would otherwise make this load fail.
  VtGlobalExceptionHandler().clear();
  VhCalibrationData data;
  data.readFile(path.chars());
  if (VhHoldsError(VtGlobalExceptionHandler())) return false;
  return distributeCalibration(data);
}

// Both checks come before the first set is touched, so a refused file leaves the sets as they
// were.
bool CombinedCameras::distributeCalibration(const VhCalibrationData& data) {
  const int total = cameraCount();
  const int k = data.cameraCount();
  if (total < k) {
    VtReportError("The calibration file has %d cameras, but the total number of cameras is %d\n", k, total);
    return false;
  }
  if (!data.checkComplete()) return false;
  int i = 0;
  for (CameraSet* s : *sets) {
    VhCalibrationData part;
    part.setCameraCount(s->cameraCount());
    // i runs on across the sets. With sets of 2 and 3 cameras and a file of 4, the first set takes
    // file cameras 0 and 1, the second takes 2 and 3, and its last camera gets none.
    for (int j = 0; j < s->cameraCount(); ++j, ++i)
      if (i < k) part.setCamera(j, data.camera(i));
    VhCalibration fresh;
    fresh.assign(part);
    *s->calibration.data = fresh;
  }
  currentFrame = 1;
  // The transforms must match the new frame counts before update() interpolates them.
  rebuildCameraTransforms();
  update();
  return true;
}

// ---- CameraSets -------------------------------------------------------------------

int CameraSets::indexOf(const CameraSet* set) const {
  for (int i = 0; i < sets.count(); ++i)
    if (sets[i] == set) return i;
  return -1;
}

void setCameraSetPlacement(CameraSets& sets, CameraSet& set, const float pose[6]) {
  for (int i = 0; i < 6; ++i) set.placement[i] = pose[i];
  VtCoordSystem t;
  poseToMatrix(t, pose);
  if (sets.setDrawablesTransform) sets.setDrawablesTransform(set, t);
  // Stored before the update, which reads it through placementOf to bring the set's cameras into
  // common coordinates.
  set.placementTransform = t;
  sets.combined.update();
}

void setCameraSetTranslationRotation(CameraSets& sets, CameraSet& set, const VtPoint& translation,
                                     const VtPoint& rotation) {
  const float pose[6] = {translation.x, translation.y, translation.z, rotation.x, rotation.y, rotation.z};
  setCameraSetPlacement(sets, set, pose);
}

// Computed afresh from the six placement numbers, so it does not depend on placementTransform.
void cameraSetPlacementTransform(VtCoordSystem& out, const CameraSet& set) {
  poseToMatrix(out, set.placement);
}
