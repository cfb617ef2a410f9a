#pragma once
// The 2-D feature-track file: for each marker id from 1, the image positions
// of that marker in one camera, frame by frame.
#include <ostream>

#include "toolkit/VtArray.h"

// One sample of a track, in image pixels.
struct FrameFeature {
  int frame = 0;
  float x = 0.0f;
  float y = 0.0f;
};

// Track k - 1 is the track of marker k. False when the stream failed.
bool writeFeatureTracks(std::ostream& out, const VtDArray<VtDArray<FrameFeature>>& tracks);
