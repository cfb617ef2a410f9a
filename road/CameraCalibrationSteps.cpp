/*
 * Turns the rig, frame ranges and limits kept in a project into a calibration run, searches the
 * current set's pictures for globs, solves the cameras from them and installs the solved ones. A
 * calibration may come from a file instead, which is checked against the project's cameras before
 * it counts as read. Solving and installing are separate calls, so a result can be reported or
 * discarded before the set changes. File problems go to the exception chain, while those of a
 * solve travel in its result.
 */
#include "road/CameraCalibrationSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "capture/VhCalibrationData.h"
#include "capture/VhErrorScope.h"
#include "calibration/CalibrationSpecks.h"
#include "calibration/CalibrationToml.h"
#include "mainwindow/images/GlobFinding.h"
#include "road/RoadController.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/Transaction.h"

namespace road {

// A kept list of the wrong length is passed over and the run's default stands. Kept ranges win
// over the marks, and the marks over the whole set.
CalibrationRun projectCalibrationRun(const RoadController& c) {
  CalibrationRun run;
  if (c.calibrationWandMm.size() >= 2) run.settings.rig.wandMm = c.calibrationWandMm;
  // Twelve numbers are four points in x, y, z order: point 1 takes entries 3, 4 and 5.
  if (c.calibrationLFrameMm.size() == 12) {
    run.settings.rig.lFrameMm.clear();
    for (size_t m = 0; m < 4; ++m)
      run.settings.rig.lFrameMm.push_back(VtPoint(float(c.calibrationLFrameMm[3 * m]),
                                                  float(c.calibrationLFrameMm[3 * m + 1]),
                                                  float(c.calibrationLFrameMm[3 * m + 2])));
  }
  const CameraSet* set = c.cameraSets.current;
  // Without a set the range 1 to 0 is empty, its length 0, and both ranges of the run end up empty
  // as well.
  FrameRange frames = set ? c._cameraSetFrameRange(set) : FrameRange(1, 0);
  if (set && c.hasMarks()) {
    const VtNullable<FrameRange> marked = c._frameRangeOfTimes(c.firstMarkTime, c.lastMarkTime, set);
    if (!marked.isNull()) {
      // The marks can only narrow the set's range: frames 1 to 600 with marks at 100 and 900 give
      // 100 to 600.
      frames.first = std::max(frames.first, marked.value().first);
      frames.second = std::min(frames.second, marked.value().second);
    }
  }
  const std::vector<double>& kept = c.calibrationFrames;
  // Kept ranges are taken as they stand, not cut to the set's frames; a reversed pair makes all
  // four numbers be ignored.
  if (kept.size() == 4 && kept[0] <= kept[1] && kept[2] <= kept[3]) {
    run.lFrameFrames = FrameRange(int(kept[0]), int(kept[1]));
    run.wandFrames = FrameRange(int(kept[2]), int(kept[3]));
  } else if (frames.second - frames.first + 1 > kLFrameFramesByDefault) {
    // Both ends are inclusive, hence the -1. The test above is strict, so the wand is left at
    // least one frame.
    run.lFrameFrames = FrameRange(frames.first, frames.first + kLFrameFramesByDefault - 1);
    run.wandFrames = FrameRange(frames.first + kLFrameFramesByDefault, frames.second);
  } else {
    run.lFrameFrames = run.wandFrames = frames;
  }
  // Millimetres first, then degrees, the order in which keepCalibrationRun stores them.
  if (c.calibrationUncertaintyLimit.size() == 2) {
    run.settings.centreUncertaintyLimitMm = c.calibrationUncertaintyLimit[0];
    run.settings.axisUncertaintyLimitDegrees = c.calibrationUncertaintyLimit[1];
  }
  run.operation = c.processingOperation;
  return run;
}

// Once this has run, projectCalibrationRun returns these ranges whatever the marks say, as long as
// neither is reversed. The processing operation is not written back.
void keepCalibrationRun(RoadController& c, const CalibrationRun& run) {
  keepCalibrationRig(c, run.settings.rig);
  c.calibrationFrames = {double(run.lFrameFrames.first), double(run.lFrameFrames.second),
                         double(run.wandFrames.first), double(run.wandFrames.second)};
  c.calibrationUncertaintyLimit = {run.settings.centreUncertaintyLimitMm,
                                   run.settings.axisUncertaintyLimitDegrees};
}

std::vector<std::pair<int, int>> cameraPictureSizes(const RoadController& c) {
  std::vector<std::pair<int, int>> out;
  for (const CameraSet* set : c.cameraSets.sets) {
    int w = set->imageWidth, h = set->imageHeight;
    // Width and height are replaced together, so a size never mixes the image's with the buffer's.
    if (w <= 0 || h <= 0) w = set->imageBufferWidth, h = set->imageBufferHeight;
    for (int k = 0; k < set->cameraCount(); ++k) out.push_back({w, h});
  }
  return out;
}

// The first check that fails ends the test. The camera count comes first, because the loop below
// indexes the data by the project's total.
bool calibrationFits(const RoadController& c, const VhCalibrationData& data,
                     const std::vector<std::pair<int, int>>& sizes) {
  const int total = c.cameraSets.combined.cameraCount();
  if (data.cameraCount() != total) {
    VtReportError("The calibration file has %d cameras, but the total number of cameras is %d.",
                  data.cameraCount(), total);
    return false;
  }
  if (!data.checkComplete()) return false;
  for (int k = 0; k < total; ++k) {
    if (!data.isCameraValid(k)) {
      VtReportError("Camera %d of the calibration file has no calibration: its coefficients are all zero.",
                    k + 1);
      return false;
    }
  }
  const std::vector<std::pair<int, int>> pictures = cameraPictureSizes(c);
  for (size_t k = 0; k < sizes.size() && k < pictures.size(); ++k) {
    // A width of zero on either side means the size is unknown and passes. Otherwise both numbers
    // must agree: 1280 x 720 does not fit 720 x 1280.
    if (sizes[k].first <= 0 || pictures[k].first <= 0 || sizes[k] == pictures[k]) continue;
    VtReportError(
        "Camera %d of the calibration file is for pictures of %d x %d, but its pictures are %d x %d.",
        int(k) + 1, sizes[k].first, sizes[k].second, pictures[k].first, pictures[k].second);
    return false;
  }
  return true;
}

bool readFittingCalibration(const RoadController& c, const VtStr& path, VhCalibrationData& out,
                            std::vector<std::string>& notes) {
  // Errors left from earlier work must go first, or the test after readFile would take them for
  // this file's.
  VtGlobalExceptionHandler().clear();
  std::ifstream in(path.chars(), std::ios::binary);
  if (!in) {
    VtReportError("Could not open '%s'.", path.chars());
    return false;
  }
  // The TOML layout opens with a table or a comment; the program's own
  // with its magic word.
  char first = 0;
  // Leaves the first character that is not blank in `first`. An empty or all-blank file matches
  // neither opening and goes to readFile.
  while (in.get(first) && (first == ' ' || first == '\t' || first == '\r' || first == '\n')) {
  }
  in.close();
  std::vector<std::pair<int, int>> sizes;
  if (first == '[' || first == '#') {
    std::ifstream text(path.chars(), std::ios::binary);
    std::string bytes;
    char buffer[65536];
    // The last, short block makes read fail, yet gcount still tells what arrived: 70000 bytes come
    // as 65536 and then 4464.
    while (text.read(buffer, sizeof buffer) || text.gcount() > 0) {
      bytes.append(buffer, size_t(text.gcount()));
      if (bytes.size() > kMaxTomlBytes) break;
    }
    TomlCalibration toml;
    std::string error;
    if (!parseCalibrationToml(bytes, toml, error)) {
      VtReportError("Error reading file '%s': %s", path.chars(), error.c_str());
      return false;
    }
    VhCalibration calibration;
    if (!tomlToCalibration(toml, calibration, notes)) return false;
    calibration.toCalibrationData(out);
    // Only this layout fills the sizes; for the other they stay empty and the picture size check
    // is skipped.
    for (const TomlCamera& cam : toml.cameras) sizes.push_back({cam.width, cam.height});
  } else {
    out.readFile(path.chars());
    if (VhHoldsError(VtGlobalExceptionHandler())) return false;
  }
  return calibrationFits(c, out, sizes);
}

// The new list is built aside, since each coordinate is compared with the old one at the same
// place before that is overwritten.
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
  // One search spans both ranges and any gap between them: 1 to 100 and 301 to 600 search 1 to
  // 600.
  const FrameRange frames(std::min(run.lFrameFrames.first, run.wandFrames.first),
                          std::max(run.lFrameFrames.second, run.wandFrames.second));
  const Result found = findGlobs(
      c, frames, run.operation,
      [&](const Tick& tick) {
        if (tick.camera < 0 || !progress) return true;
        char text[128];
        snprintf(text, sizeof text, "Calibrating: finding the wand, camera %d, frame %d of %d", tick.camera + 1,
                 tick.frame, frames.second);
        // The search fills the first 0.8 of the bar: 150 of 600 done shows 0.2.
        return progress(text, tick.total > 0 ? 0.8 * tick.done / tick.total : 0.0);
      },
      [&](int camera, int frame, const FoundGlob* globs, int count) {
        CalibrationInput::Camera& cam = input.cameras[size_t(camera)];
        // The size is noted before the count is tested, so a camera that shows no globs still
        // passes the size check after the search. Its empty frames get no entry.
        cam.width = set->imageBufferWidth;
        cam.height = set->imageBufferHeight;
        if (count <= 0) return;
        std::vector<CalibrationGlob>& out = cam.frames[frame];
        // Glob positions are divided by 128 to give pixels: 1600 becomes 12.5.
        for (int k = 0; k < count; ++k)
          out.push_back({float(globs[k].x) / 128.0f, float(globs[k].y) / 128.0f, globs[k].pixels});
      });
  // Tested before the sizes, because a stopped search may not have reached every camera, and those
  // would look as if they had no pictures.
  if (found.stopped) {
    result.stopped = true;
    return result;
  }
  for (const CalibrationInput::Camera& cam : input.cameras)
    if (cam.width <= 0 || cam.height <= 0) {
      result.errors.push_back("The camera set has no pictures on the calibration's frames.");
      return result;
    }
  dropCalibrationSpecks(input);
  // The solve's passes are not counted beforehand: each brings the bar a
  // part of the way that is left.
  int reports = 0;
  // The bar nears 1 without reaching it: report 1 shows about 0.818, report 10 shows 0.9 and
  // report 30 shows 0.95.
  return solveCameras(input, run.settings, [&](const std::string& text) {
    ++reports;
    return !progress || progress(text, 0.8 + 0.2 * reports / (reports + 10.0));
  });
}

// Both refusals come before any change, so false means that the set's calibration is as it was.
bool applyCameraCalibration(RoadController& c, const CalibrationResult& result) {
  CameraSet* set = c.cameraSets.current;
  if (!set || !set->calibration.data) return false;
  if (std::none_of(result.cameras.begin(), result.cameras.end(),
                   [](const CalibrationResult::Camera& cam) { return cam.solved; }))
    return false;
  VhCalibration& calibration = *set->calibration.data;
  // Grows the calibration to the set's cameras but never shrinks it.
  if (calibration.cameraCount() < set->cameraCount()) calibration.setCameraCount(set->cameraCount());
  applyCalibration(result, calibration);
  // What derives from the calibration follows in order: the set's transforms, the merged set, then
  // positions and views.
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
  char text[320];
  for (size_t i = 0; i < result.cameras.size(); ++i) {
    const CalibrationResult::Camera& cam = result.cameras[i];
    // Where the adjustment could not give it, the table's word, not "inf".
    char uncertainty[64] = "unknown";
    // An infinite or NaN value fails the comparison, and one such value makes the whole
    // uncertainty unknown.
    if (cam.centreUncertaintyMm < HUGE_VAL && cam.axisUncertaintyDegrees < HUGE_VAL)
      snprintf(uncertainty, sizeof uncertainty, "%.1f mm and %.3f degrees", cam.centreUncertaintyMm,
               cam.axisUncertaintyDegrees);
    if (cam.solved)
      snprintf(text, sizeof text,
               "camera %zu: %d wand frames, image error %.3f px, world error %.2f mm, uncertainty %s, "
               "focal length %.1f px, at %.1f %.1f %.1f in",
               i + 1, cam.wandFrames, cam.imageErrorPx, cam.worldErrorMm, uncertainty, cam.focalPx,
               double(cam.position.x), double(cam.position.y), double(cam.position.z));
    else
      snprintf(text, sizeof text, "camera %zu: not calibrated (%d wand frames)", i + 1, cam.wandFrames);
    lines.push_back(text);
  }
  // Without a measured wand frame there is no mean to tell, and the line is left out.
  if (result.wandFramesMeasured > 0) {
    snprintf(text, sizeof text, "wand length %.2f mm, standard deviation %.3f mm over %d frames", result.wandMeanMm,
             result.wandStdMm, result.wandFramesMeasured);
    lines.push_back(text);
  }
  return lines;
}

}  // namespace road
