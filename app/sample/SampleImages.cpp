/*
 * Pictures are made in two passes: each blob raises a per-pixel coverage between 0 and 1, then
 * every channel is blended from background to marker colour by that coverage. World markers are
 * first projected and filtered into blobs, then take the same path. Noise comes from one shared
 * table, so a seed fixes the picture.
 */
#include "app/sample/SampleImages.h"

#include <algorithm>
#include <cmath>

namespace {

unsigned char channel(uint32_t color, int shift) { return (unsigned char)((color >> shift) & 0xFFu); }

// Coverage of a disc at distance d from its centre: 1 inside, 0 outside,
// a smooth step across the edge.
float discCoverage(float d) {
  // Falls linearly across the edge and is 0.5 exactly at kBlobRadius, where the smooth step also
  // gives 0.5.
  const float a = (SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f - d) / SampleScene::kBlobEdge;
  if (a <= 0.0f) return 0.0f;
  if (a >= 1.0f) return 1.0f;
  return a * a * (3.0f - 2.0f * a);
}

// A table of normal deviates that every picture reads from a place of its
// own: noise for a whole take costs a lookup a channel.
const std::vector<float>& noiseTable() {
  static const std::vector<float> table = [] {
    const size_t n = size_t(1) << 20;
    std::vector<float> t(n);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto uniform = [&state] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      // The added half keeps the result above 0, so the logarithm below stays finite.
      return (double(state >> 11) + 0.5) / 9007199254740992.0;
    };
    for (size_t k = 0; k + 1 < n; k += 2) {
      // Box-Muller: two uniform draws give two normal deviates. The radius is drawn before the
      // angle, which keeps the table the same on every run.
      const double r = std::sqrt(-2.0 * std::log(uniform())), a = 2.0 * 3.14159265358979323846 * uniform();
      t[k] = float(r * std::cos(a));
      t[k + 1] = float(r * std::sin(a));
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string sampleBlobFrame(const SampleScene& scene, const std::vector<SampleBlob>& blobs, float noise,
                            uint32_t seed) {
  const int w = scene.settings().width, h = scene.settings().height;
  const size_t pixels = size_t(w) * size_t(h);
  std::vector<float> coverage(pixels, 0.0f);
  const int reach = int(std::ceil(SampleScene::kBlobRadius + SampleScene::kBlobEdge / 2.0f));
  for (const SampleBlob& blob : blobs) {
    // The pixel in column i and picture row r has its centre at
    // (i + 0.5, h - r - 0.5) in buffer coordinates.
    const float cx = blob.px - 0.5f, cy = float(h) - 0.5f - blob.py;
    // A blob far outside gets an empty range (i0 > i1) and draws nothing.
    const int i0 = std::max(0, int(std::floor(cx)) - reach), i1 = std::min(w - 1, int(std::ceil(cx)) + reach);
    const int r0 = std::max(0, int(std::floor(cy)) - reach), r1 = std::min(h - 1, int(std::ceil(cy)) + reach);
    for (int r = r0; r <= r1; ++r)
      for (int i = i0; i <= i1; ++i) {
        float& c = coverage[size_t(r) * size_t(w) + size_t(i)];
        // The maximum, not the sum, keeps merged blobs at or below 1 and makes their order
        // irrelevant.
        c = std::max(c, discCoverage(std::hypot(float(i) - cx, float(r) - cy)));
      }
  }
  std::string out(pixels * 3, '\0');
  const int shifts[3] = {24, 16, 8};
  if (noise <= 0.0f) {
    for (size_t k = 0; k < pixels; ++k)
      for (int ch = 0; ch < 3; ++ch) {
        const float b = channel(kSampleBackgroundColor, shifts[ch]),
                    m = channel(kSampleMarkerColor, shifts[ch]);
        // Coverage 0.5 turns red 48 into 151.5, stored as 152, and green 48 into 24.
        out[3 * k + size_t(ch)] = char((unsigned char)std::lround(b + coverage[k] * (m - b)));
      }
    return out;
  }
  const std::vector<float>& table = noiseTable();
  const size_t mask = table.size() - 1;
  // The mask needs a power-of-two table size. The odd multiplier gives seeds that differ in their
  // low 20 bits different starting places.
  size_t at = (size_t(seed) * 2654435761u) & mask;
  for (size_t k = 0; k < pixels; ++k)
    for (int ch = 0; ch < 3; ++ch) {
      const float b = channel(kSampleBackgroundColor, shifts[ch]),
                  m = channel(kSampleMarkerColor, shifts[ch]);
      const long v = std::lround(b + coverage[k] * (m - b) + noise * table[at++ & mask]);
      // Noise can leave the byte range; unclamped, 260 would wrap to 4.
      out[3 * k + size_t(ch)] = char((unsigned char)std::min(255L, std::max(0L, v)));
    }
  return out;
}

std::string sampleCameraFrame(const SampleScene& scene, const std::vector<VtPoint>& markers, int camera,
                              float noise, uint32_t seed) {
  std::vector<SampleBlob> blobs;
  for (const VtPoint& p : markers) {
    SampleBlob blob;
    scene.projectToPixel(p, camera, blob.px, blob.py);
    // Skipped markers leave no gap, so a blob's index is not its marker's number.
    if (!scene.inFront(p, camera) || !scene.reachesPicture(blob.px, blob.py)) continue;
    blobs.push_back(blob);
  }
  return sampleBlobFrame(scene, blobs, noise, seed);
}
