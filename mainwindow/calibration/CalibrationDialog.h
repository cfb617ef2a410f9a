#pragma once
// What Tools > Calibrate Cameras shows and reads, without a toolkit: the
// dialog's fields as the operator types them (the wand's distances, the
// L-frame's four markers, the frames of each, the lens model, the
// processing operation, the image error limit), their check, and the
// result's table and messages. The Motif dialog shows these texts only.
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/calibration/CameraCalibration.h"

struct CalibrationDialogFields {
  std::string wand = "0 500";
  std::string lFrame[4] = {"0 0 0", "400 0 0", "800 0 0", "0 0 600"};
  std::string lFrameFrames;  // "first-last"
  std::string wandFrames;
  bool radialLens = false;
  std::string operation = "5";
  std::string errorLimit = "0.5";

  // The fields of the rig and the frames (both ranges the same) given.
  static CalibrationDialogFields of(const CalibrationRig& rig, std::pair<int, int> frames, int operation);

  // The settings, ranges and operation the fields give; false with the
  // operator's message ("The wand needs two or three distances, in mm.").
  bool read(CalibrationSettings& settings, std::pair<int, int>& lFrameFrames, std::pair<int, int>& wandFrames,
            int& operation, std::string& error) const;
};

// The result table: a header, then one row per camera (wand frames used,
// image error in RMS pixels, world error in mm at the volume's centre,
// focal length, position), fixed columns.
std::vector<std::string> calibrationTable(const CalibrationResult& result);
// The wand's length line, the errors and the warnings, each once, as the
// dialog shows them under its table.
std::vector<std::string> calibrationMessages(const CalibrationResult& result);
// Whether Apply asks first: some solved camera's image error is above the
// limit.
bool calibrationNeedsConfirmation(const CalibrationResult& result, double limitPx);
