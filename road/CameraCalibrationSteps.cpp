#include "road/CameraCalibrationSteps.h"

#include <algorithm>
#include <cstdio>

#include "mainwindow/images/GlobFinding.h"
#include "road/RoadController.h"
#include "windows/Transaction.h"

namespace road {

CalibrationRun projectCalibrationRun(const RoadController& c) {
  CalibrationRun run;
  if (c.calibrationWandMm.size() >= 2) run.settings.rig.wandMm = c.calibrationWandMm;
  if (c.calibrationLFrameMm.size() == 12) {
    run.settings.rig.lFrameMm.clear();
    for (size_t m = 0; m < 4; ++m)
      run.settings.rig.lFrameMm.push_back(VtPoint(float(c.calibrationLFrameMm[3 * m]),
                                                  float(c.calibrationLFrameMm[3 * m + 1]),
                                                  float(c.calibrationLFrameMm[3 * m + 2])));
  }
  const CameraSet* set = c.cameraSets.current;
  FrameRange frames = set ? c._cameraSetFrameRange(set) : FrameRange(1, 0);
  if (set && c.hasMarks()) {
    const VtNullable<FrameRange> marked = c._frameRangeOfTimes(c.firstMarkTime, c.lastMarkTime, set);
    if (!marked.isNull()) {
      frames.first = std::max(frames.first, marked.value().first);
      frames.second = std::min(frames.second, marked.value().second);
    }
  }
  run.lFrameFrames = run.wandFrames = frames;
  run.operation = c.processingOperation;
  return run;
}

void keepCalibrationRig(RoadController& c, const CalibrationRig& rig) {
  c.calibrationWandMm = rig.wandMm;
  // The L-frame is solved with floats: a coordinate that is still the float
  // of the project's keeps the project's digits (400.1, not 400.1000061).
  std::vector<double> lFrame;
  for (const VtPoint& p : rig.lFrameMm)
    for (float v : {p.x, p.y, p.z}) {
      const size_t k = lFrame.size();
      const bool kept = k < c.calibrationLFrameMm.size() && float(c.calibrationLFrameMm[k]) == v;
      lFrame.push_back(kept ? c.calibrationLFrameMm[k] : double(v));
    }
  c.calibrationLFrameMm = lFrame;
}

CalibrationResult calibrateCameras(RoadController& c, const CalibrationRun& run, const TextProgress& progress) {
  CalibrationResult result;
  CameraSet* set = c.cameraSets.current;
  if (!set || set->cameraCount() == 0) {
    result.errors.push_back("There is no camera set to calibrate.");
    return result;
  }
  CalibrationInput input;
  input.lFrameFrames = run.lFrameFrames;
  input.wandFrames = run.wandFrames;
  input.cameras.assign(size_t(set->cameraCount()), CalibrationInput::Camera());
  const FrameRange frames(std::min(run.lFrameFrames.first, run.wandFrames.first),
                          std::max(run.lFrameFrames.second, run.wandFrames.second));
  const Result found = findGlobs(
      c, frames, run.operation,
      [&](const Tick& tick) {
        if (tick.camera < 0 || !progress) return true;
        char text[128];
        snprintf(text, sizeof text, "Calibrating: finding the wand, camera %d, frame %d of %d", tick.camera + 1,
                 tick.frame, frames.second);
        return progress(text);
      },
      [&](int camera, int frame, const FoundGlob* globs, int count) {
        CalibrationInput::Camera& cam = input.cameras[size_t(camera)];
        cam.width = set->imageBufferWidth;
        cam.height = set->imageBufferHeight;
        if (count <= 0) return;
        std::vector<CalibrationGlob>& out = cam.frames[frame];
        for (int k = 0; k < count; ++k)
          out.push_back({float(globs[k].x) / 128.0f, float(globs[k].y) / 128.0f, globs[k].pixels});
      });
  if (found.stopped) {
    result.stopped = true;
    return result;
  }
  for (const CalibrationInput::Camera& cam : input.cameras)
    if (cam.width <= 0 || cam.height <= 0) {
      result.errors.push_back("The camera set has no pictures on the calibration's frames.");
      return result;
    }
  return solveCameras(input, run.settings, progress);
}

bool applyCameraCalibration(RoadController& c, const CalibrationResult& result) {
  CameraSet* set = c.cameraSets.current;
  if (!set || !set->calibration.data) return false;
  if (std::none_of(result.cameras.begin(), result.cameras.end(),
                   [](const CalibrationResult::Camera& cam) { return cam.solved; }))
    return false;
  VhCalibration& calibration = *set->calibration.data;
  if (calibration.cameraCount() < set->cameraCount()) calibration.setCameraCount(set->cameraCount());
  applyCalibration(result, calibration);
  set->rebuildCameraTransforms();
  c.cameraSets.combined.update();
  c.refreshCamerasWindow();
  Transaction t;
  c.postUpdateMeasuredPositions(t);
  c.postUpdatePredictedPositions(t);
  c.postRedraw2DView(t);
  c.postRedraw3DView(t);
  return true;
}

std::vector<std::string> calibrationReport(const CalibrationResult& result) {
  std::vector<std::string> lines;
  char text[256];
  for (size_t i = 0; i < result.cameras.size(); ++i) {
    const CalibrationResult::Camera& cam = result.cameras[i];
    if (cam.solved)
      snprintf(text, sizeof text,
               "camera %zu: %d wand frames, image error %.3f px, world error %.2f mm, focal length %.1f px, at "
               "%.1f %.1f %.1f in",
               i + 1, cam.wandFrames, cam.imageErrorPx, cam.worldErrorMm, cam.focalPx, double(cam.position.x),
               double(cam.position.y), double(cam.position.z));
    else
      snprintf(text, sizeof text, "camera %zu: not calibrated (%d wand frames)", i + 1, cam.wandFrames);
    lines.push_back(text);
  }
  if (result.wandFramesMeasured > 0) {
    snprintf(text, sizeof text, "wand length %.2f mm, standard deviation %.3f mm over %d frames", result.wandMeanMm,
             result.wandStdMm, result.wandFramesMeasured);
    lines.push_back(text);
  }
  return lines;
}

}  // namespace road
