/*
 * Converts a normalised view centre to pixel offsets: cx 0.25, zoom 2 and width 640 give 320.
 */
#include "mainwindow/ImageManip.h"

#include <cmath>

void imageOffsetForCentre(float cx, float cy, float zoom, float yScale, int width, int height, int& x,
                          int& y) {
  x = int(std::floor((0.5f - cx) * zoom * float(width) + 0.5f));
  y = int(std::floor((0.5f - cy) * zoom * yScale * float(height) + 0.5f));
}
