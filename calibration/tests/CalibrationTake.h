#pragma once
// A calibration take of the sample generator made in memory: each
// camera's pictures drawn and their globs found by the glob finder as
// Generate Raw Data finds them (the colour-match buffer of the take's
// colours, the runs at the threshold, the labelling), without channel
// files. Frames are worked on by several threads. The globs are placed by
// the centroid asked for: the binary one of older projects, or the weighted
// one that the generator's projects name.
#include <vector>

#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleScene.h"
#include "calibration/CameraCalibration.h"
#include "mainwindow/images/GlobFinding.h"

struct CalibrationTake {
  explicit CalibrationTake(const SampleSettings& settings, GlobCentroid centroid = GlobCentroid::Binary);

  SampleScene scene;
  std::vector<std::vector<VtPoint>> markers;  // per frame from 1, inches
  CalibrationInput input;                     // every camera-frame's globs, the whole take as both ranges
};
