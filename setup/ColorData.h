#pragma once
// The marker and background colours of one camera for glob finding, packed
// 0xRRGGBBAA (red in the high byte).
#include "toolkit/VtArray.h"

struct ColorData {
  VtDArray<unsigned long> markerColors;
  VtDArray<unsigned long> backgroundColors;
};
