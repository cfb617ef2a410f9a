#pragma once
// A calibration take of the sample generator made in memory: each
// camera's pictures drawn and their globs found by the glob finder as
// Generate Raw Data finds them (the colour-match buffer of the take's
// colours, the runs at the threshold, the labelling), without channel
// files. Frames are worked on by several threads.
#include <vector>

#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleScene.h"
#include "calibration/CameraCalibration.h"

struct CalibrationTake {
  explicit CalibrationTake(const SampleSettings& settings);

  SampleScene scene;
  std::vector<std::vector<VtPoint>> markers;  // per frame from 1, inches
  CalibrationInput input;                     // every camera-frame's globs, the whole take as both ranges
};
