#pragma once
// Small image builders shared by the tracking tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "toolkit/VtExceptionHandler.h"
#include "tracking/PackedImage.h"

namespace pvtrack {

class TrackingTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

inline PackedImage filledImage(int w, int h, uint32_t word) {
  PackedImage image(w, h);
  for (uint64_t k = 0; k < image.pixelCount(); ++k) image.pixels[k] = word;
  return image;
}

// Opaque pixels of random colour, the same for the same seed.
inline PackedImage randomImage(int w, int h, unsigned seed, bool opaque = true) {
  std::mt19937 rng(seed);
  PackedImage image(w, h);
  for (uint64_t k = 0; k < image.pixelCount(); ++k) {
    const uint32_t word = uint32_t(rng());
    image.pixels[k] = opaque ? (word | 0xffu) : word;
  }
  return image;
}

// The pixels of rows given as lists of words, row 0 first.
inline PackedImage imageFromRows(std::initializer_list<std::initializer_list<uint32_t>> rows) {
  const int h = int(rows.size());
  const int w = h ? int(rows.begin()->size()) : 0;
  PackedImage image(w, h);
  int y = 0;
  for (const auto& row : rows) {
    int x = 0;
    for (uint32_t word : row) image.at(x++, y) = word;
    ++y;
  }
  return image;
}

inline bool samePixels(const PackedImage& a, const PackedImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (uint64_t k = 0; k < a.pixelCount(); ++k)
    if (a.pixels[k] != b.pixels[k]) return false;
  return true;
}

}  // namespace pvtrack
