/*
 * Distortion is applied in reference units, so it comes before the scaling one way and after it on
 * return; (256, 220) in 640 x 480 with k = 0 is (320.5, 239.5).
 */
#include "toolkit/math/VtReferenceFrame.h"

#include "toolkit/math/VtInterpolate.h"

void VtReferenceToImage(float x, float y, int width, int height, float k, float& px, float& py) {
  if (k != 0.0f) VtDistortRadial512(x, y, k);
  px = x * float(width) / 512.0f + 0.5f;
  py = (1.0f - y / 440.0f) * float(height) - 0.5f;
}

void VtImageToReference(float px, float py, int width, int height, float k, float& x, float& y) {
  x = (px - 0.5f) / float(width) * 512.0f;
  y = (1.0f - (py + 0.5f) / float(height)) * 440.0f;
  if (k != 0.0f) VtUndistortRadial512(x, y, k);
}
