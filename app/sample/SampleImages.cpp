#include "app/sample/SampleImages.h"

#include <algorithm>
#include <cmath>

namespace {

unsigned char channel(uint32_t color, int shift) { return (unsigned char)((color >> shift) & 0xFFu); }

// Coverage of a disc at distance d from its centre: 1 inside, 0 outside,
// a smooth step across the edge.
float discCoverage(float d) {
  const float a = (SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f - d) / SampleScene::kBlobEdge;
  if (a <= 0.0f) return 0.0f;
  if (a >= 1.0f) return 1.0f;
  return a * a * (3.0f - 2.0f * a);
}

}  // namespace

std::string sampleCameraFrame(const SampleScene& scene, const std::vector<VtPoint>& markers, int camera) {
  const int w = scene.settings().width, h = scene.settings().height;
  const size_t pixels = size_t(w) * size_t(h);
  std::vector<float> coverage(pixels, 0.0f);
  const int reach = int(std::ceil(SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f));
  for (const VtPoint& p : markers) {
    float px, py;
    scene.projectToPixel(p, camera, px, py);
    if (!scene.inFront(p, camera) || !scene.reachesPicture(px, py)) continue;
    // The pixel in column i and picture row r has its centre at
    // (i + 0.5, h - r - 0.5) in buffer coordinates.
    const float cx = px - 0.5f, cy = float(h) - 0.5f - py;
    const int i0 = std::max(0, int(std::floor(cx)) - reach), i1 = std::min(w - 1, int(std::ceil(cx)) + reach);
    const int r0 = std::max(0, int(std::floor(cy)) - reach), r1 = std::min(h - 1, int(std::ceil(cy)) + reach);
    for (int r = r0; r <= r1; ++r)
      for (int i = i0; i <= i1; ++i) {
        float& c = coverage[size_t(r) * size_t(w) + size_t(i)];
        c = std::max(c, discCoverage(std::hypot(float(i) - cx, float(r) - cy)));
      }
  }
  std::string out(pixels * 3, '\0');
  const int shifts[3] = {24, 16, 8};
  for (size_t k = 0; k < pixels; ++k)
    for (int ch = 0; ch < 3; ++ch) {
      const float b = channel(kSampleBackgroundColor, shifts[ch]),
                  m = channel(kSampleMarkerColor, shifts[ch]);
      out[3 * k + size_t(ch)] = char((unsigned char)std::lround(b + coverage[k] * (m - b)));
    }
  return out;
}
