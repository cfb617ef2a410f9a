#include "mainwindow/View2DMapping.h"

#include <algorithm>
#include <cmath>

#include "toolkit/math/VtReferenceFrame.h"

View2DPlacement view2DPlacement(float zoom, float yScale, float offsetX, float offsetY, int imageWidth,
                                int imageHeight, int viewWidth, int viewHeight) {
  View2DPlacement p;
  const float w = float(imageWidth) * zoom, h = float(imageHeight) * zoom * yScale;
  p.left = int(offsetX + (float(viewWidth) - w) / 2);
  p.bottom = int(offsetY + (float(viewHeight) - h) / 2);
  p.right = int(float(p.left) + w - 1);
  p.top = int(float(p.bottom) + h - 1);
  return p;
}

void view2DPixelToImage(int a, int b, const View2DPlacement& placement, float zoom, float yScale,
                        int viewHeight, float& x, float& y) {
  x = float(a - placement.left) / zoom;
  y = float(viewHeight - b - placement.bottom - 1) / (zoom * yScale);
}

void view2DReferenceVertex(float x, float y, int imageWidth, int imageHeight, float k, float& gx, float& gy) {
  float px = x, py = y;
  if (imageWidth > 0 && imageHeight > 0) VtReferenceToImage(x, y, imageWidth, imageHeight, k, px, py);
  gx = px;
  gy = py - 1;
}

float view2DZoomedScale(float scale, int steps) {
  const double next = double(scale) * std::pow(1.02, double(steps));
  const float out = float(next);
  if (!std::isfinite(out) || out <= 0.0f) return scale;
  return out;
}

float view2DFitScale(float yScale, int imageWidth, int imageHeight, int viewWidth, int viewHeight) {
  if (imageWidth <= 0 || imageHeight <= 0 || viewWidth <= 0 || viewHeight <= 0 || !(yScale > 0)) return 0.0f;
  const float fit =
      std::min(float(viewWidth) / float(imageWidth), float(viewHeight) / (float(imageHeight) * yScale));
  return std::isfinite(fit) ? fit : 0.0f;
}
