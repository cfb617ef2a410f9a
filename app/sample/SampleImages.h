#pragma once
// The camera pictures of the sample take: a dark grey background with a
// saturated disc with a soft edge at each marker's projection, as colour
// frames of a take channel (red, green, blue per pixel, top row first).
#include <cstdint>
#include <string>
#include <vector>

#include "app/sample/SampleScene.h"

// Colours packed red << 24 | green << 16 | blue << 8 | 0xFF, as colour data
// holds them.
const uint32_t kSampleBackgroundColor = 0x303030FFu;
const uint32_t kSampleMarkerColor = 0x00FF00FFu;

// What camera c (from 0) sees of markers at these world positions:
// width x height x 3 bytes, top row first.
std::string sampleCameraFrame(const SampleScene& scene, const std::vector<VtPoint>& markers, int camera);
