#pragma once
// How near a colour lies to a list of colours: the measure glob finding
// applies at every point of its colour-match table.
#include "toolkit/VtArray.h"

// The smallest squared distance (R - red)^2 + (G - green)^2 + (B - blue)^2
// over the colours of the list, each packed red << 24 | green << 16 |
// blue << 8 in its low 32 bits (the low 8 bits play no part). The minimum
// starts at 65025 (255^2), so an empty list gives 65025 and no result is
// larger.
int VtColorListDistance(int red, int green, int blue, const VtArray<unsigned long>& colors);
