// Doubling, halving, field interpolation and rotation of frame images.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/VtStopwatch.h"
#include "tracking/PackedImage.h"

namespace {

// Channels go out as r, g, b, a in c[0] to c[3], the argument order of packPixel and packClamped.
inline void unpack(uint32_t p, int c[4]) {
  c[0] = pixelRed(p);
  c[1] = pixelGreen(p);
  c[2] = pixelBlue(p);
  c[3] = pixelAlpha(p);
}

inline int clampChannel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// packPixel only shifts and ors, so a green of 260 would spill into the red byte. The gradients
// added by writeUpresBlock can push a channel past either end.
inline uint32_t packClamped(int r, int g, int b, int a) {
  return packPixel(clampChannel(r), clampChannel(g), clampChannel(b), clampChannel(a));
}

// Division rounding toward minus infinity, so that every pixel takes its
// nearest whole source pixel on both sides of the centre.
inline int64_t floorDiv(int64_t a, int64_t b) {
  // C++ division truncates toward zero: -6 / 4 gives -1 with remainder -2, and the differing signs
  // lower it to -2. b must not be 0; rotate passes the positive height or width.
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The destination of an image without pixels keeps the stated size but has none either.
bool emptySource(const PackedImage& src, PackedImage& dst, int w, int h) {
  if (src.pixels && src.width > 0 && src.height > 0) return false;
  // The size is written by hand after the buffer is dropped, so nothing is allocated for it. Code
  // that reads the result must therefore test pixels, not just width and height.
  dst.resize(0, 0);
  dst.width = w > 0 ? w : 0;
  dst.height = h > 0 ? h : 0;
  return true;
}

}  // namespace

// Spreads one source pixel over four, subtracting the gradients toward the top and left and adding
// them toward the bottom and right. The offsets cancel, so before clamping the block averages to
// the source value: centre 100, vertical 5 and horizontal 10 give 85, 105 above 95, 115. The
// destination must already have twice the source size.
void PackedImage::writeUpresBlock(PackedImage& destination, int row, int column, const int centre[4],
                                  const int vertical[4], const int horizontal[4]) {
  int q[4][4];
  for (int ch = 0; ch < 4; ++ch) {
    q[0][ch] = centre[ch] - vertical[ch] - horizontal[ch];
    q[1][ch] = centre[ch] - vertical[ch] + horizontal[ch];
    q[2][ch] = centre[ch] + vertical[ch] - horizontal[ch];
    q[3][ch] = centre[ch] + vertical[ch] + horizontal[ch];
  }
  uint32_t* top = &destination.at(2 * column, 2 * row);
  uint32_t* bottom = top + destination.width;
  top[0] = packClamped(q[0][0], q[0][1], q[0][2], q[0][3]);
  top[1] = packClamped(q[1][0], q[1][1], q[1][2], q[1][3]);
  bottom[0] = packClamped(q[2][0], q[2][1], q[2][2], q[2][3]);
  bottom[1] = packClamped(q[3][0], q[3][1], q[3][2], q[3][3]);
}

// One-sided differences toward the neighbours that exist. A direction
// without any neighbour (an image one pixel wide or high) has no gradient.
void PackedImage::upresEdgePixel(PackedImage& destination, int row, int column) const {
  int p[4], n[4], dh[4] = {0, 0, 0, 0}, dv[4] = {0, 0, 0, 0};
  unpack(at(column, row), p);
  int sumH[4] = {0, 0, 0, 0}, sumV[4] = {0, 0, 0, 0};
  int countH = 0, countV = 0;
  if (column > 0) {
    unpack(at(column - 1, row), n);
    // Each difference brings a divisor of 4 with it, and the 2 is half of that, for rounding.
    for (int ch = 0; ch < 4; ++ch) sumH[ch] += p[ch] - n[ch] + 2;
    ++countH;
  }
  if (column < width - 1) {
    unpack(at(column + 1, row), n);
    for (int ch = 0; ch < 4; ++ch) sumH[ch] += n[ch] - p[ch] + 2;
    ++countH;
  }
  if (row > 0) {
    unpack(at(column, row - 1), n);
    for (int ch = 0; ch < 4; ++ch) sumV[ch] += p[ch] - n[ch] + 2;
    ++countV;
  }
  if (row < height - 1) {
    unpack(at(column, row + 1), n);
    for (int ch = 0; ch < 4; ++ch) sumV[ch] += n[ch] - p[ch] + 2;
    ++countV;
  }
  for (int ch = 0; ch < 4; ++ch) {
    // With both neighbours the centre cancels and this equals the interior formula of upres. With
    // only a right one, 100 beside 110 gives 12 / 4 = 3, so the block runs from 97 to 103.
    if (countH) dh[ch] = sumH[ch] / (4 * countH);
    if (countV) dv[ch] = sumV[ch] / (4 * countV);
  }
  writeUpresBlock(destination, row, column, p, dv, dh);
}

// The destination must be a different image, because resizing it would replace the pixels still to
// be read.
void PackedImage::upres(PackedImage& destination) const {
  VtStopwatch timer;
  timer.printLine("start Upres");
  if (emptySource(*this, destination, 2 * width, 2 * height)) {
    timer.finish();
    return;
  }
  destination.resize(2 * width, 2 * height);
  timer.report("allocate");
  // Only pixels with all four neighbours are handled here; an image under 3 pixels wide or high is
  // left wholly to the edge loops.
  for (int r = 1; r + 1 < height; ++r) {
    const uint32_t* above = &at(0, r - 1);
    const uint32_t* centre = &at(0, r);
    const uint32_t* below = &at(0, r + 1);
    for (int c = 1; c + 1 < width; ++c) {
      int p[4], left[4], right[4], up[4], down[4], dh[4], dv[4];
      unpack(centre[c], p);
      unpack(centre[c - 1], left);
      unpack(centre[c + 1], right);
      unpack(above[c], up);
      unpack(below[c], down);
      for (int ch = 0; ch < 4; ++ch) {
        // Half of down - up is the slope per source pixel, and the new pixel centres lie a quarter
        // pixel from the old one, hence the 8.
        dh[ch] = (right[ch] - left[ch] + 4) / 8;
        dv[ch] = (down[ch] - up[ch] + 4) / 8;
      }
      writeUpresBlock(destination, r, c, p, dv, dh);
    }
  }
  timer.report("upres interior");
  for (int r = 0; r < height; ++r) {
    upresEdgePixel(destination, r, 0);
    upresEdgePixel(destination, r, width - 1);
  }
  // Corners were already written by the loop above; they come out the same, since only the source
  // is read.
  for (int c = 0; c < width; ++c) {
    upresEdgePixel(destination, 0, c);
    upresEdgePixel(destination, height - 1, c);
  }
  timer.report("upres edges");
  timer.finish();
}

void PackedImage::downres(PackedImage& destination) const {
  if (emptySource(*this, destination, width / 2, height / 2)) return;
  destination.resize(width / 2, height / 2);
  // A source one pixel wide or high halves to 0 and has no destination buffer. An odd last column
  // or row is dropped: width 5 gives 2, and column 4 is not read.
  for (int r = 0; destination.pixels && r < destination.height; ++r) {
    const uint32_t* top = &at(0, 2 * r);
    const uint32_t* bottom = top + width;
    uint32_t* out = &destination.at(0, r);
    for (int c = 0; c < destination.width; ++c) {
      int a[4], b[4], d[4], e[4];
      unpack(top[2 * c], a);
      unpack(top[2 * c + 1], b);
      unpack(bottom[2 * c], d);
      unpack(bottom[2 * c + 1], e);
      // Four channels sum to at most 1020, so the mean needs no clamping. It rounds down: 10, 11,
      // 11, 11 give 10.
      out[c] = packPixel((a[0] + b[0] + d[0] + e[0]) >> 2, (a[1] + b[1] + d[1] + e[1]) >> 2,
                         (a[2] + b[2] + d[2] + e[2]) >> 2, (a[3] + b[3] + d[3] + e[3]) >> 2);
    }
  }
}

// A keptField of 0 keeps the even rows and 1 the odd ones; another value matches no row, so all
// are rebuilt.
void PackedImage::interpolateField(PackedImage& destination, int keptField) const {
  if (emptySource(*this, destination, width, height)) return;
  destination.resize(width, height);
  for (int r = 0; r < height; ++r) {
    uint32_t* out = &destination.at(0, r);
    if (r % 2 == keptField) {
      std::memcpy(out, &at(0, r), size_t(width) * sizeof(uint32_t));
      continue;
    }
    int a = r - 1, b = r + 1;
    // The first and last rows have one neighbour, which then serves as both.
    if (a < 0) a = b;
    if (b > height - 1) b = a;
    // A single row has no neighbour to rebuild from but itself.
    if (a < 0 || a > height - 1) a = b = r;
    const uint32_t* upper = &at(0, a);
    const uint32_t* lower = &at(0, b);
    for (int c = 0; c < width; ++c) {
      const uint32_t u = upper[c], l = lower[c];
      // Rebuilt rows become opaque, while kept rows retain their own alpha.
      out[c] = packPixel((pixelRed(u) + pixelRed(l)) >> 1, (pixelGreen(u) + pixelGreen(l)) >> 1,
                         (pixelBlue(u) + pixelBlue(l)) >> 1, 255);
    }
  }
}

// Looks up a source pixel for each destination pixel, so the turned image has no holes. The angle
// is in radians.
void PackedImage::rotate(PackedImage& destination, double angle) const {
  if (emptySource(*this, destination, width, height)) return;
  destination.resize(width, height);
  if (!std::isfinite(angle)) {
    // No turn is defined: nothing of the source is shown.
    std::fill(destination.pixels, destination.pixels + destination.pixelCount(), 0u);
    return;
  }
  const double s = std::sin(angle), c = std::cos(angle);
  const int64_t W = width, H = height;
  // Sine and cosine become whole numerators over H or W, so the loop needs integers only; angle 0
  // gives cH = H and sH = 0, an exact copy.
  const int64_t cH = int64_t(std::floor(float(c * double(H)) + 0.5f));
  const int64_t sH = int64_t(std::floor(float(s * double(H)) + 0.5f));
  const int64_t cW = int64_t(std::floor(float(c * double(W)) + 0.5f));
  const int64_t sW = int64_t(std::floor(float(s * double(W)) + 0.5f));
  const int64_t hw = W / 2, hh = H / 2;
  for (int64_t i = 0; i < H; ++i) {
    uint32_t* out = &destination.at(0, int(i));
    for (int64_t j = 0; j < W; ++j) {
      // Adding hh, half the divisor, makes the floor round to nearest. For a 4 x 4 image and a
      // quarter turn, i = 0, j = 2 gives row 2 + floorDiv(2, 4) = 2 and col 2 + floorDiv(-6, 4) =
      // 0.
      const int64_t row = hh + floorDiv(hh + cH * (i - hh) - sH * (j - hw), H);
      const int64_t col = hw + floorDiv(hw + cW * (j - hw) + sW * (i - hh), W);
      out[j] = (row >= 0 && row < H && col >= 0 && col < W) ? at(int(col), int(row)) : 0u;
    }
  }
}
