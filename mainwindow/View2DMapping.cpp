/*
 * Plain arithmetic between a picture, the view that shows it and the overlays on top, with no
 * state kept between calls. The left and bottom edges from view2DPlacement feed
 * view2DPixelToImage, which undoes the placement only when given the same zoom and yScale.
 * view2DShrunkPicture works on the pixels themselves and leaves placing the result to its caller.
 */
#include "mainwindow/View2DMapping.h"

#include <algorithm>
#include <cmath>

#include "toolkit/math/VtReferenceFrame.h"

View2DPlacement view2DPlacement(float zoom, float yScale, float offsetX, float offsetY, int imageWidth,
                                int imageHeight, int viewWidth, int viewHeight) {
  View2DPlacement p;
  const float w = float(imageWidth) * zoom, h = float(imageHeight) * zoom * yScale;
  p.left = int(offsetX + (float(viewWidth) - w) / 2);
  // Right and top start from the truncated left and bottom. A 640 wide image at zoom 0.5 in an 800
  // wide view spans 240 to 559.
  p.bottom = int(offsetY + (float(viewHeight) - h) / 2);
  p.right = int(float(p.left) + w - 1);
  p.top = int(float(p.bottom) + h - 1);
  return p;
}

void view2DPixelToImage(int a, int b, const View2DPlacement& placement, float zoom, float yScale,
                        int viewHeight, float& x, float& y) {
  x = float(a - placement.left) / zoom;
  // The row is flipped first, so the pixel on placement.bottom gives y = 0. Neither scale may be
  // 0.
  y = float(viewHeight - b - placement.bottom - 1) / (zoom * yScale);
}

void view2DReferenceVertex(float x, float y, int imageWidth, int imageHeight, float k, float& gx, float& gy) {
  float px = x, py = y;
  if (imageWidth > 0 && imageHeight > 0) VtReferenceToImage(x, y, imageWidth, imageHeight, k, px, py);
  gx = px;
  gy = py - 1;
}

float view2DZoomedScale(float scale, int steps) {
  // Two steps multiply by 1.0404, negative steps shrink. A result too large for float turns
  // infinite and is refused below.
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

bool view2DShrunkPicture(const uint32_t* pixels, int width, int height, float zoom, float yScale,
                         std::vector<uint32_t>& out, int& shownWidth, int& shownHeight) {
  if (!pixels || width <= 0 || height <= 0 || !(zoom > 0) || !(yScale > 0)) return false;
  const float w = float(width) * zoom, h = float(height) * zoom * yScale;
  // A picture at its own size is refused too, and the negated tests also turn away values that are
  // not numbers.
  if (!(w <= float(width) && h <= float(height)) || !(w * h < float(width) * float(height))) return false;
  shownWidth = std::max(1, int(w));
  shownHeight = std::max(1, int(h));
  out.resize(size_t(shownWidth) * size_t(shownHeight));
  // Source columns are worked out once for all rows: 4 pixels shown as 2 take columns 1 and 3.
  std::vector<int> columns(static_cast<size_t>(shownWidth));
  for (int i = 0; i < shownWidth; ++i)
    columns[size_t(i)] = std::min(width - 1, int((float(i) + 0.5f) * float(width) / float(shownWidth)));
  for (int j = 0; j < shownHeight; ++j) {
    const int y = std::min(height - 1, int((float(j) + 0.5f) * float(height) / float(shownHeight)));
    const uint32_t* row = pixels + size_t(y) * size_t(width);
    uint32_t* to = out.data() + size_t(j) * size_t(shownWidth);
    for (int i = 0; i < shownWidth; ++i) to[i] = row[columns[size_t(i)]];
  }
  return true;
}
