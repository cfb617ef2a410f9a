// Refitting a camera set's placement and timing from the identified globs:
// the objectives, the commands that minimise them, and Tools > Optimize
// Sync and Motion.
#include <X11/Xlib.h>

#include <cfloat>
#include <cmath>
#include <iostream>

#include "capture/VhCalibration.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "widgets/VwMessageBox.h"

// Fits camera-set placement and timing by minimising the angles between the rays through
// identified globs and marker points. The error methods apply trial parameters, walk the frames,
// and then restore the stored values and the scene frame, so a trial leaves no trace in the
// working model. The optimize commands check their preconditions, run the minimiser over such an
// error, and must store the winning parameters themselves. Refusals come back as texts, while a
// null text means there is nothing to report.
typedef MotifMainWindow::Impl MW;

namespace {

// The squared sine of the angle at the camera between the ray and the
// point: independent of distance, within [0, 1].
float rayTerm(const Ray& ray, const VtPoint& p) {
  const double vx = p.x - ray.pos.x, vy = p.y - ray.pos.y, vz = p.z - ray.pos.z;
  const double dx = ray.dir.x, dy = ray.dir.y, dz = ray.dir.z;
  const double cx = vy * dz - vz * dy, cy = vz * dx - vx * dz, cz = vx * dy - vy * dx;
  const double d = (vx * vx + vy * vy + vz * vz) * (dx * dx + dy * dy + dz * dz);
  // A point at the camera or a zero direction has no angle and counts as no error. For a ray from
  // the origin along z and the point (1, 0, 1), the cross product squared is 1 and d is 2, giving
  // 0.5, the squared sine of 45 degrees.
  if (d <= 0.0) return 0.0f;
  return float((cx * cx + cy * cy + cz * cz) / d);
}

// Callers drop such points because a single NaN term would turn the whole sum into NaN.
bool isFinite(const VtPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Fills all six values even from a shorter list, with zeros for the missing ones.
void placementFrom(float pose[6], const VtArray<float>& parameters) {
  for (int i = 0; i < 6; ++i) pose[i] = i < parameters.count() ? parameters[i] : 0.0f;
}

}  // namespace

// Minimises the function and leaves the best values in parameters. A null name means that the
// caller already shows the work dialog and reports the failures. In that case stopRequested is not
// reset either, since showWorkDialog does that, so a Stop pressed during one set also reaches the
// minimisations of the sets after it.
void MW::optimize(VtArray<float>& parameters, const VtArray<float>& steps, Function& function,
                  const char* name) {
  // Between passes the views redraw and the Stop button can be pressed.
  const PassCheck betweenPasses = [this]() {
    // Sends the buffered drawing to the X server before events are handled, so that the views show
    // the last trial.
    if (mainForm) XFlush(XtDisplay(mainForm));
    dispatchPendingEvents();
    return stopRequested;
  };
  FrameFailureRun failures(frameFailures);
  if (!name) {
    directionSetMinimize(parameters, steps, function, betweenPasses);
    return;
  }
  showWorkDialog("Working", VtStr("Optimizing ") + name);
  directionSetMinimize(parameters, steps, function, betweenPasses);
  workDialog.hide();
  if (failures.finish()) reportPendingError();
}

// Collects, for each marker id, the rays of all cameras that see it in this frame, across all the
// sets. The combined cameras are moved to the frame on the way, so callers must finish with
// _backToSceneFrame.
void MW::_identifiedRays(int frame, std::map<int, VtDArray<Ray>>& rays) {
  rays.clear();
  VhRDFrame combined;
  VtDArray<GIDCamera*> ids;
  _buildCombinedFrame(combined, ids, cameraSets.sets, frame, 1);
  VhCalibration calibration;
  cameraSets.combined.buildForFrame(calibration, frame);
  // Globs and calibration are matched by camera index, so only indices present in both can be
  // used.
  const int cameras = std::min(combined.cameraCount(), calibration.cameraCount());
  for (int c = 0; c < cameras; ++c) {
    const GIDCamera* cameraIds = ids[c];
    if (!cameraIds || !calibration.isCameraValid(c)) continue;
    const VhRDCamera* globs = combined.cameras[c];
    for (int g = 0; g < globs->globs.count() && g < cameraIds->count(); ++g) {
      const int id = (*cameraIds)[g];
      // Ids start at 1; zero or less marks a glob without identification.
      if (id <= 0) continue;
      Ray ray;
      ray.camera = c + 1;
      calibration.imagePointRay(ray.pos, ray.dir, c, globs->globs[g].x, globs->globs[g].y);
      rays[id].append(ray);
    }
  }
  // The id lists belong to this method once built; deleting a null entry is harmless.
  for (GIDCamera* c : ids) delete c;
}

void MW::_backToSceneFrame() {
  _setCombinedCamerasToSceneFrame();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
}

// A null set or an empty range gives false, which lets optimizeTransform use the set after this
// one check. The search ends at the first frame with a positive id, after freeing that frame's
// lists.
bool MW::hasIdentifiedGlobs(CameraSet* set, FrameRange range) {
  if (!set) return false;
  VtDArray<CameraSet*> only;
  only.append(set);
  for (int f = range.first; f <= range.second; ++f) {
    VhRDFrame frame;
    VtDArray<GIDCamera*> ids;
    _buildCombinedFrame(frame, ids, only, f, 1);
    bool found = false;
    for (const GIDCamera* c : ids)
      if (c)
        for (short id : *c) found = found || id > 0;
    for (GIDCamera* c : ids) delete c;
    if (found) return true;
  }
  return false;
}

// Adds to rayCount without resetting it, so that a caller can total several frames. The model and
// cameras stay at the given frame until _backToSceneFrame is called.
float MW::modelRayError(int frame, int& rayCount) {
  // The marker positions read below come from the model, so it has to be posed for this frame
  // first.
  setAnalyzeManagerFromMotion(frame);
  VtDArray<VtPoint> points;
  VtDArray<int> markerIds;
  markerPositions(frame, points, markerIds);
  std::map<int, VtPoint> model;
  for (int i = 0; i < markerIds.count() && i < points.count(); ++i) model[markerIds[i]] = points[i];
  std::map<int, VtDArray<Ray>> rays;
  _identifiedRays(frame, rays);
  float sum = 0.0f;
  for (const auto& marker : rays) {
    const auto at = model.find(marker.first);
    // Markers the model lacks add neither error nor rays, which keeps them out of the average in
    // syncMotionError.
    if (at == model.end() || !isFinite(at->second)) continue;
    for (const Ray& ray : marker.second) sum += rayTerm(ray, at->second);
    rayCount += marker.second.count();
  }
  return sum;
}

// The sum is not divided by the number of rays, so values compare only between trials over the
// same frames.
float MW::modelRayErrorOfRange(FrameRange range) {
  float sum = 0.0f;
  int rays = 0;
  for (int f = range.first; f <= range.second; ++f) sum += modelRayError(f, rays);
  _backToSceneFrame();
  return sum;
}

// Scores a trial placement of the current set. Type 1 measures how well the rays of a marker meet
// each other, and type 2 how well they meet the model's markers.
float MW::transformError(const VtArray<float>& parameters, FrameRange range, int type) {
  CameraSet* set = cameraSets.current;
  if (!set) return 0.0f;
  float saved[6], pose[6];
  for (int i = 0; i < 6; ++i) saved[i] = set->placement[i];
  placementFrom(pose, parameters);
  setCameraSetPlacement(cameraSets, *set, pose);
  float error = 0.0f;
  if (type == 1) {
    std::map<int, VtDArray<Ray>> rays;
    for (int f = range.first; f <= range.second; ++f) {
      _identifiedRays(f, rays);
      for (const auto& marker : rays) {
        // A single ray has nothing to meet, so it says nothing about the placement.
        if (marker.second.count() < 2) continue;
        // Parallel rays meet nowhere: such a marker says nothing here.
        const VtPoint p = intersectRays(marker.second);
        if (!isFinite(p)) continue;
        for (const Ray& ray : marker.second) error += rayTerm(ray, p);
      }
    }
  } else if (type == 2) {
    error = modelRayErrorOfRange(range);
  }
  // Must come before the placement is restored, or the view would not show the trial.
  if (threeDWindowWasOpen()) redraw3DViewNow();
  setCameraSetPlacement(cameraSets, *set, saved);
  // Repeated even after type 2, because the return to the scene frame in there still used the
  // trial placement.
  _backToSceneFrame();
  std::cerr << "error=" << error << "\n";
  return error;
}

VtStr MW::optimizeTransform(FrameRange range) {
  CameraSet* set = cameraSets.current;
  if (!hasIdentifiedGlobs(set, range)) return VtStr("No identified globs in this camera set.");
  VtArray<float> parameters;
  for (float v : set->placement) parameters.append(v);
  const VtArray<float> steps(6, 100.0f);
  // With real markers in the model the rays are fitted to them; otherwise they can only be fitted
  // to each other.
  const bool problem = analyzeManager.realMarkerCount() > 0;
  const int type = problem ? 2 : 1;
  std::cerr << "have_problem_setup=" << (problem ? 1 : 0) << "\n";
  std::cerr << "error_type=" << type << "\n";
  RangeTransformError error(this, range, type);
  optimize(parameters, steps, error, "Transform");
  float pose[6];
  placementFrom(pose, parameters);
  // Each evaluation put the old placement back, so the result has to be applied here.
  setCameraSetPlacement(cameraSets, *set, pose);
  refreshCamerasWindow();
  _backToSceneFrame();
  return VtStr();
}

VtStr MW::optimizeTransformForFrame() {
  const int frame = sceneFrame();
  if (!cameraSets.master) return VtStr();
  const FrameRange master = _masterFrameRange();
  if (frame < master.first || frame > master.second) return VtStr();
  return optimizeTransform(FrameRange(frame, frame));
}

VtStr MW::optimizeTransformForRange() {
  const VtNullable<FrameRange> range = _masterMarkedRange();
  // Without a marked range the empty range 1 to 0 is passed, which ends in the text about missing
  // identified globs.
  return optimizeTransform(range.isNull() ? FrameRange(1, 0) : range.value());
}

// Averages the error per ray over the master's frames: a total of 0.02 over 50 rays gives 4. With
// no matching rays it returns FLT_MAX, since a zero would make such a timing look perfect to the
// minimiser.
float MW::syncMotionError() {
  float total = 0.0f;
  int rays = 0;
  if (cameraSets.master) {
    const FrameRange range = _masterFrameRange();
    for (int f = range.first; f <= range.second; ++f) total += modelRayError(f, rays);
  }
  if (rays > 0) {
    const float error = total * 10000.0f / float(rays);
    std::cerr << ", error=" << error << ", nrays=" << rays << "\n";
    return error;
  }
  std::cerr << "No rays found with corresponding markers.\n";
  return FLT_MAX;
}

// The first parameter is the start time and the optional second one the frame rate. Both are
// restored before the return to the scene frame, which depends on them.
float MW::_syncError(const VtArray<float>& parameters, CameraSet* set) {
  const float start = set->startTime, rate = set->frameRate;
  if (parameters.count() > 0) set->startTime = parameters[0];
  if (parameters.count() > 1) set->frameRate = parameters[1];
  const float error = syncMotionError();
  set->startTime = start;
  set->frameRate = rate;
  _backToSceneFrame();
  if (parameters.count() > 0) std::cerr << "_syncError: start_time=" << parameters[0];
  if (parameters.count() > 1) std::cerr << ", frame_rate=" << parameters[1];
  return error;
}

VtStr MW::optimizeSync(CameraSet* set, bool withFrameRate, const char* name) {
  const VhCalibration& merged = cameraSets.combined.merged;
  bool calibrated = false;
  for (int c = 0; c < merged.cameraCount(); ++c) calibrated = calibrated || merged.isCameraValid(c);
  if (!calibrated) return VtStr("There is no calibration.");
  if (analyzeManager.realMarkerCount() <= 0) return VtStr("There is no problem setup.");
  if (!set) return VtStr();
  VtArray<float> parameters, steps;
  parameters.append(set->startTime);
  // Without this second parameter the minimiser varies the start time alone and the frame rate
  // stays fixed.
  if (withFrameRate) parameters.append(set->frameRate);
  for (int i = 0; i < parameters.count(); ++i) steps.append(0.0333333f);
  SyncError error(this, set);
  optimize(parameters, steps, error, name);
  set->startTime = parameters[0];
  if (withFrameRate) set->frameRate = parameters[1];
  _backToSceneFrame();
  return VtStr();
}

VtStr MW::optimizeSyncAndMotion(bool withFrameRates) {
  FrameFailureRun failures(frameFailures);
  showWorkDialog("Working", "Optimizing Sync and Motion");
  for (CameraSet* set : cameraSets.sets) {
    // The master's timing is the reference that the other sets are fitted to.
    if (set == cameraSets.master) continue;
    const VtStr text = optimizeSync(set, withFrameRates, nullptr);
    if (!text.isEmpty()) {
      workDialog.hide();
      if (failures.finish()) reportPendingError();
      return text;
    }
  }
  // Solves the motion again only once all the sets have their new timing.
  analyzeMarkedRange();
  workDialog.hide();
  if (failures.finish()) reportPendingError();
  return VtStr();
}

void MW::optimizeSyncAndMotion() {
  const int answer = VwAskYesNoCancel(mainForm, "Optimize Frame Rate?");
  // 1 fits frame rates as well and 0 start times only; any other answer leaves everything
  // unchanged.
  if (answer != 0 && answer != 1) return;
  const VtStr text = optimizeSyncAndMotion(answer == 1);
  if (!text.isEmpty()) showError(text);
  const float error = syncMotionError();
  std::cerr << "final error: " << error << "\n";
  Transaction t;
  refreshCamerasWindow();
  postUpdatePredictedPositions(t);
  postRedraw2DView(t);
  postRedraw3DView(t);
}
