#pragma once
// Tools > Calibrate Cameras and the batch's calibrate step: the globs of
// the current camera set's frames found as Generate Raw Data finds them,
// the cameras solved from the wand and the L-frame, and the result made the
// set's calibration. The dialog and the batch call these same functions.
#include <functional>
#include <string>
#include <vector>

#include "mainwindow/calibration/CameraCalibration.h"
#include "road/RoadSteps.h"

namespace road {

struct CalibrationRun {
  CalibrationSettings settings;
  FrameRange lFrameFrames{1, 0};
  FrameRange wandFrames{1, 0};
  int operation = 5;  // the Processing Operation that finds the globs
};

// Where a calibration stands, as its work dialog shows it ("Calibrating:
// finding the wand, camera 3, frame 212 of 600", then the solve's own);
// false asks it to stop.
typedef std::function<bool(const std::string& text)> TextProgress;

// The rig and the lens model kept in the project, the marks as both
// ranges, the controller's processing operation.
CalibrationRun projectCalibrationRun(const RoadController& c);
// The rig into the controller, for the project to keep.
void keepCalibrationRig(RoadController& c, const CalibrationRig& rig);

// The solve over the current set's cameras; the raw data and the
// calibration stay as they were.
CalibrationResult calibrateCameras(RoadController& c, const CalibrationRun& run, const TextProgress& progress);
// The solved cameras become the current set's calibration, the others
// kept, as Open Calibration installs one; false without a current set or a
// solved camera. The project has unsaved changes after it.
bool applyCameraCalibration(RoadController& c, const CalibrationResult& result);
// The result as the batch's summary and the dialog's table say it: one
// line per camera, then the wand's length.
std::vector<std::string> calibrationReport(const CalibrationResult& result);

}  // namespace road
