#pragma once
// What a 3-D view's floor is: its axes, offsets, extent, surface and grid,
// without its drawing (scene/VagFloor.h), so that the window models set
// and read it without the drawing library.
#include <cstdint>

struct VagFloorSettings {
  int upAxis = 1;
  int rightAxis = 0;
  int forwardAxis = 2;
  float rightOffset = 0;
  float forwardOffset = 0;
  float upOffset = 0;
  float minRight = -450;
  float minForward = -450;
  float maxRight = 450;
  float maxForward = 450;
  bool drawSurface = true;
  uint32_t surfaceColour = 0x5F5F5F;
  bool drawGrid = true;
  uint32_t gridColour = 0;
  float gridSpacing = 12;
};
