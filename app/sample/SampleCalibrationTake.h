#pragma once
// The calibration take of the sample stage: the same cameras film an
// L-frame lying on the floor on the first frames, then a wand of two
// markers waved through the volume, turning about every axis. A camera
// solve learns the cameras from it; the truth file says what it should find.
//
// Lengths in the take's world are inches, as everywhere in the sample; the
// rig is described in millimetres, as it is built.
#include <vector>

#include "app/sample/SampleScene.h"
#include "toolkit/math/VtPoint.h"

struct SampleCalibrationRig {
  static constexpr int kLFrameFrames = 30;
  static constexpr int kLFrameMarkers = 4;
  static constexpr int kWandMarkers = 2;
  static constexpr double kWandLengthMm = 500.0;
  static constexpr double kMillimetresPerInch = 25.4;
  // One at the origin, two along +X, one along +Z; millimetres.
  static const VtPoint kLFrameMm[kLFrameMarkers];
  // A calibration take without a frame count given: the L-frame's frames
  // and 600 of the wand.
  static constexpr int kDefaultFrames = kLFrameFrames + 600;
  // The fewest frames a calibration take has: the L-frame's and one more.
  static constexpr int kMinFrames = kLFrameFrames + 1;
};

// The L-frame's marker m (from 0) in the world, inches.
VtPoint sampleLFrameMarker(int m);

// The world positions of frame f's markers (from 1), inches: the L-frame's
// four on the first frames, the wand's two ends after them. The wand is
// turned, where its formula would bring its ends closer than
// SampleScene::kMinBlobDistance with a margin in some camera, to the next
// orientation that keeps them apart in every camera.
std::vector<VtPoint> sampleCalibrationMarkers(const SampleScene& scene, int frame);
