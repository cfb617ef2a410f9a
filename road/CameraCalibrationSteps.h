#pragma once
// Tools > Calibrate Cameras and the batch's calibrate step: the globs of
// the current camera set's frames found as Generate Raw Data finds them,
// the cameras solved from the wand and the L-frame, and the result made the
// set's calibration. The dialog and the batch call these same functions.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/CameraCalibration.h"
#include "road/RoadSteps.h"
#include "toolkit/VtStr.h"

namespace road {

struct CalibrationRun {
  CalibrationSettings settings;
  FrameRange lFrameFrames{1, 0};
  FrameRange wandFrames{1, 0};
  int operation = 5;  // the Processing Operation that finds the globs
};

// Where a calibration stands, as its work dialog shows it ("Calibrating:
// finding the wand, camera 3, frame 212 of 600", then the solve's own),
// and how far it has come, 0 to 1 (the globs the first 80%, the solve's
// passes the rest); false asks it to stop.
typedef std::function<bool(const std::string& text, double done)> TextProgress;

// The rig, the ranges and the uncertainty limit kept in the project, the
// controller's processing operation. Without ranges kept, the marked
// frames' first kLFrameFramesByDefault are the L-frame's and the rest the
// wand's (a range too short for that is given as both, for the solve to
// part where the scene starts to move).
CalibrationRun projectCalibrationRun(const RoadController& c);
// The rig into the controller, for the project to keep.
void keepCalibrationRig(RoadController& c, const CalibrationRig& rig);
// The rig, the ranges and the uncertainty limit, for the project to keep.
void keepCalibrationRun(RoadController& c, const CalibrationRun& run);

// The picture size of every camera of every set, in the merged order.
std::vector<std::pair<int, int>> cameraPictureSizes(const RoadController& c);
// A calibration file for the project's cameras, read by its content (the
// program's layout, or the OpenCV/anipose TOML layout), refused with its
// message on the process-wide chain when it does not fit them: another
// camera count, a camera whose coefficients are all zero, or another
// picture size where the file gives one. Notes say what a TOML's lens
// terms became.
bool readFittingCalibration(const RoadController& c, const VtStr& path, VhCalibrationData& out,
                            std::vector<std::string>& notes);
// The same check of calibration data; `sizes`, where not empty, the
// file's picture size of each camera (0 x 0 where it gives none).
bool calibrationFits(const RoadController& c, const VhCalibrationData& data,
                     const std::vector<std::pair<int, int>>& sizes);

// The solve over the current set's cameras; the raw data and the
// calibration stay as they were.
CalibrationResult calibrateCameras(RoadController& c, const CalibrationRun& run, const TextProgress& progress);
// The solved cameras become the current set's calibration, the others
// kept, as Open Calibration installs one; false without a current set or a
// solved camera. The project has unsaved changes after it.
bool applyCameraCalibration(RoadController& c, const CalibrationResult& result);
// The result as the batch's summary and the dialog's table say it: one
// line per camera (with its uncertainty), then the wand's length.
std::vector<std::string> calibrationReport(const CalibrationResult& result);

}  // namespace road
