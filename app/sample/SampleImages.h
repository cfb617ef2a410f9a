#pragma once
// The camera pictures of the sample take: a dark grey background with a
// red disc with a soft edge at each marker's projection, as colour
// frames of a take channel (red, green, blue per pixel, top row first).
#include <cstdint>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"

// Colours packed red << 24 | green << 16 | blue << 8 | 0xFF, as colour data
// holds them. The markers are red, so that the 2-D view's glob overlays
// (green while unidentified, blue once identified, yellow when selected)
// stand out on the blobs they are drawn over. A blob differs from the grey
// in one channel mostly, as the tracker's error threshold expects.
const uint32_t kSampleBackgroundColor = 0x303030FFu;
const uint32_t kSampleMarkerColor = 0xFF0000FFu;

// What camera c (from 0) sees of markers at these world positions:
// width x height x 3 bytes, top row first; with picture noise of `noise`
// grey levels that `seed` picks (none by default).
std::string sampleCameraFrame(const SampleScene& scene, const std::vector<VtPoint>& markers, int camera,
                              float noise = 0.0f, uint32_t seed = 0);

// A blob's centre in buffer coordinates (rows from the bottom edge).
struct SampleBlob {
  float px = 0, py = 0;
};
// The picture of blobs at these places, drawn where they fall (touching
// blobs merge), with picture noise of `noise` grey levels (0 for none)
// that `seed` picks, the same seed giving the same picture.
std::string sampleBlobFrame(const SampleScene& scene, const std::vector<SampleBlob>& blobs, float noise,
                            uint32_t seed);
