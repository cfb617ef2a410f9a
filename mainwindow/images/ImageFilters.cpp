/*
 * Filters 8-bit match buffers and packed colour pictures through small pixel neighbourhoods. The
 * byte filters build on the eight-neighbour mean and a nine-sample contrast kernel; the colour
 * filters build on box means taken from summed-area tables. Functions that rewrite their input
 * finish all neighbourhood reads before the first write, so no result depends on scan order. Where
 * a neighbourhood would cross the picture's edge, the byte filters leave out those pixels, while
 * the box windows shrink to fit.
 */
#include "mainwindow/images/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mainwindow/images/GlobFinding.h"

namespace {

// A zero or negative dimension counts as an empty picture, and the product is formed in 64 bits so
// that it can't overflow int.
size_t cells(int width, int height) {
  return width > 0 && height > 0 ? size_t(uint64_t(width) * uint64_t(height)) : 0;
}

VtDArray<uint8_t> zeros(int width, int height) {
  VtDArray<uint8_t> out;
  out.setCount(int(cells(width, height)), 0);
  return out;
}

bool hasInterior(int width, int height) { return width >= 3 && height >= 3; }

// The interior of computed replaces p's.
void copyInterior(uint8_t* p, const uint8_t* computed, int width, int height) {
  // The outermost ring of p keeps its old values, because the 3 x 3 filters compute nothing there.
  for (int i = 1; i < height - 1; ++i) {
    const size_t row = size_t(i) * size_t(width);
    memcpy(p + row + 1, computed + row + 1, size_t(width - 2));
  }
}

// The centre is not included, and c must have all eight neighbours inside the buffer.
int sum8(const uint8_t* c, size_t w) {
  return c[-1] + c[1] + c[-w - 1] + c[-w] + c[-w + 1] + c[w - 1] + c[w] + c[w + 1];
}

// Clamping has to come before the cast, which alone would wrap 256 to 0.
uint8_t clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

int red(uint32_t p) { return int(p >> 24); }
int green(uint32_t p) { return int(p >> 16 & 0xFF); }
int blue(uint32_t p) { return int(p >> 8 & 0xFF); }
// Each channel must already lie in 0..255, since a larger or negative value would spill into the
// other channels; the low byte is set to 0xFF.
uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xFFu; }

// Summed-area tables of the three channels (and optionally a count of pure
// black pixels), one row and column larger than the image.
class Integral {
 public:
  // Row 0 and column 0 of each table stay zero, so sum() needs no special case at the picture's
  // edge. The black count table stays empty unless black is set, and must not be summed then.
  Integral(const uint32_t* pixels, int width, int height, bool black) : w_(size_t(width) + 1) {
    const size_t n = w_ * (size_t(height) + 1);
    for (auto* t : {&r_, &g_, &b_}) t->assign(n, 0);
    if (black) k_.assign(n, 0);
    for (int i = 0; i < height; ++i) {
      int64_t sr = 0, sg = 0, sb = 0, sk = 0;
      for (int j = 0; j < width; ++j) {
        const uint32_t p = pixels[size_t(i) * size_t(width) + size_t(j)];
        sr += red(p);
        sg += green(p);
        sb += blue(p);
        const size_t at = (size_t(i) + 1) * w_ + size_t(j) + 1, above = at - w_;
        // An entry is the running sum of this row plus the entry above, which covers all earlier
        // rows up to the same column.
        r_[at] = r_[above] + sr;
        g_[at] = g_[above] + sg;
        b_[at] = b_[above] + sb;
        if (black) {
          // The low byte is masked off, so it has no say in whether a pixel is black.
          sk += (p & 0xFFFFFF00u) == 0;
          k_[at] = k_[above] + sk;
        }
      }
    }
  }
  // Sums over rows i0..i1 and columns j0..j1 inclusive.
  int64_t sum(const std::vector<int64_t>& t, int i0, int i1, int j0, int j1) const {
    // The four corners give the rectangle in constant time: everything up to its far corner, less
    // the part on one side and the part on the other, plus the overlap that was subtracted twice.
    const size_t a = size_t(i0) * w_ + size_t(j0), b = size_t(i0) * w_ + size_t(j1) + 1;
    const size_t c = (size_t(i1) + 1) * w_ + size_t(j0), d = (size_t(i1) + 1) * w_ + size_t(j1) + 1;
    return t[d] - t[b] - t[c] + t[a];
  }
  std::vector<int64_t> r_, g_, b_, k_;

 private:
  size_t w_;
};

struct Window {
  int i0, i1, j0, j1;
  int64_t count() const { return int64_t(i1 - i0 + 1) * int64_t(j1 - j0 + 1); }
};

// For a pixel inside the picture and r of 0 or more the window holds at least that pixel, so
// dividing by count() is sound. At corner (0, 0) with r = 5 it is 6 x 6, 36 pixels instead of 121.
Window clipped(int i, int j, int r, int width, int height) {
  return Window{std::max(0, i - r), std::min(height - 1, i + r), std::max(0, j - r),
                std::min(width - 1, j + r)};
}

}  // namespace

int clampGlobSize(int k) { return std::min(50, std::max(1, k)); }

VtDArray<uint8_t> Mean8(const uint8_t* p, int width, int height) {
  VtDArray<uint8_t> out = zeros(width, height);
  if (!hasInterior(width, height)) return out;
  const size_t w = size_t(width);
  for (int i = 1; i < height - 1; ++i)
    for (int j = 1; j < width - 1; ++j) {
      const size_t at = size_t(i) * w + size_t(j);
      // Eight values sum to at most 2040, and 2040 >> 3 is 255, so the cast loses nothing.
      out[int(at)] = uint8_t(sum8(p + at, w) >> 3);
    }
  return out;
}

VtDArray<uint8_t> ContrastKernel(const uint8_t* p, int width, int height, int k) {
  VtDArray<uint8_t> out = zeros(width, height);
  // When no pixel has samples k away on all sides, the result is all zeros; otherwise a margin k
  // wide stays zero.
  if (k < 1 || width <= 2 * k || height <= 2 * k) return out;
  const size_t w = size_t(width);
  auto at = [&](int i, int j) { return int(p[size_t(i) * w + size_t(j)]); };
  for (int i = k; i < height - k; ++i)
    for (int j = k; j < width - k; ++j) {
      auto row = [&](int r) { return (at(r, j - k) + at(r, j) + at(r, j + k)) / 3; };
      auto col = [&](int c) { return (at(i - k, c) + at(i, c) + at(i + k, c)) / 3; };
      // Middle row and column means of a 3 x 3 grid spaced k apart are weighed against the outer
      // ones. A flat area gives 0; a lone 255 at the centre gives 2 * 85 + 2 * 85 = 340.
      const int v = 2 * row(i) + 2 * col(j) - row(i - k) - row(i + k) - col(j - k) - col(j + k);
      // A difference of 100 maps to 127, and 200 or more saturates at 255.
      const float scaled = float(double(v) / 200.0) * 255.0f;
      out[int(size_t(i) * w + size_t(j))] = clamp255(int(scaled));
    }
  return out;
}

void Expand(uint8_t* p, int width, int height) {
  if (!hasInterior(width, height)) return;
  VtDArray<uint8_t> q = zeros(width, height);
  const size_t w = size_t(width);
  for (int i = 1; i < height - 1; ++i)
    for (int j = 1; j < width - 1; ++j) {
      const uint8_t* c = p + size_t(i) * w + size_t(j);
      const int colC = (c[0] + c[-w] + c[w]) / 3, colL = (c[-1] + c[-w - 1] + c[w - 1]) / 3,
                colR = (c[1] + c[-w + 1] + c[w + 1]) / 3;
      const int rowC = (c[-1] + c[0] + c[1]) / 3, rowU = (c[-w - 1] + c[-w] + c[-w + 1]) / 3,
                rowD = (c[w - 1] + c[w] + c[w + 1]) / 3;
      // The squared steps between neighbouring column and row means measure the local gradient, at
      // most 4 * 255 * 255, which fits an int.
      const int squares = (colC - colL) * (colC - colL) + (colR - colC) * (colR - colC) +
                          (rowD - rowC) * (rowD - rowC) + (rowC - rowU) * (rowC - rowU);
      const float x = float(double(squares) / 1600.0);
      // Twice the pixel less a level that falls from 255 on flat ground towards 127 on steep
      // ground. A pixel of 200 gives 145 when flat, but 209 when squares is 1600 (x = 1, level
      // 191).
      const float v = 2.0f * float(c[0]) - ((1.0f - x / (x + 1.0f)) * 128.0f + 127.0f);
      q[int(size_t(i) * w + size_t(j))] = clamp255(int(v));
    }
  copyInterior(p, q.items(), width, height);
}

void Enhance(uint8_t* p, int width, int height) {
  if (!hasInterior(width, height)) return;
  VtDArray<uint8_t> q = zeros(width, height);
  const size_t w = size_t(width);
  for (int i = 1; i < height - 1; ++i)
    for (int j = 1; j < width - 1; ++j) {
      const size_t at = size_t(i) * w + size_t(j);
      const int c = (sum8(p + at, w) + 2 * p[at]) / 10;
      // Squaring around 127 spreads the values: 64 drops to 32, 127 stays, and 180 upwards becomes
      // 255.
      const int v = c * c / 127;
      q[int(at)] = uint8_t(v >= 256 ? 255 : v);
    }
  copyInterior(p, q.items(), width, height);
}

void Blur(uint8_t* p, int width, int height) {
  if (!hasInterior(width, height)) return;
  // A pixel's own value doesn't enter its mean, so a lone 255 on black turns to 0 and its
  // neighbours to 31.
  const VtDArray<uint8_t> q = Mean8(p, width, height);
  copyInterior(p, q.items(), width, height);
}

void Contrast(uint8_t* p, int width, int height, int k) {
  if (!hasInterior(width, height)) return;
  // The kernel's zero margin is copied too, so a k above 1 blackens pixels near the edge, except
  // the outermost ring, which copyInterior() leaves alone.
  const VtDArray<uint8_t> q = ContrastKernel(p, width, height, clampGlobSize(k));
  copyInterior(p, q.items(), width, height);
}

void Improve(uint8_t* p, int width, int height, int k) {
  if (!hasInterior(width, height)) return;
  VtDArray<uint8_t> q = Mean8(p, width, height);
  q = ContrastKernel(q.items(), width, height, clampGlobSize(k));
  for (int n = 0; n < 3; ++n) q = Mean8(q.items(), width, height);
  const size_t w = size_t(width);
  for (int i = 1; i < height - 1; ++i)
    for (int j = 1; j < width - 1; ++j) {
      const size_t at = size_t(i) * w + size_t(j);
      // The smoothed contrast acts as a gain in 64ths: 64 keeps the pixel, 128 doubles it and 0
      // blackens it. Writing in place works because q is finished and only this pixel of p is
      // read.
      const int v = (int(q[int(at)]) * int(p[at])) >> 6;
      p[at] = uint8_t(v >= 256 ? 255 : v);
    }
}

VtDArray<uint32_t> BoxMean(const uint32_t* pixels, int width, int height, int r) {
  VtDArray<uint32_t> out;
  const size_t n = cells(width, height);
  out.setCount(int(n));
  if (n == 0) return out;
  // With the tables, the cost per pixel is the same for every r.
  const Integral t(pixels, width, height, false);
  for (int i = 0; i < height; ++i)
    for (int j = 0; j < width; ++j) {
      const Window win = clipped(i, j, r, width, height);
      const int64_t count = win.count();
      out[int(size_t(i) * size_t(width) + size_t(j))] =
          rgb(int(t.sum(t.r_, win.i0, win.i1, win.j0, win.j1) / count),
              int(t.sum(t.g_, win.i0, win.i1, win.j0, win.j1) / count),
              int(t.sum(t.b_, win.i0, win.i1, win.j0, win.j1) / count));
    }
  return out;
}

VtDArray<uint32_t> Edges(const uint32_t* pixels, int width, int height) {
  VtDArray<uint32_t> dark;
  const size_t n = cells(width, height);
  dark.setCount(int(n));
  if (n == 0) return dark;
  {
    // The block frees these tables before BoxMean() builds its own.
    const Integral t(pixels, width, height, true);
    for (int i = 0; i < height; ++i)
      for (int j = 0; j < width; ++j) {
        const Window win = clipped(i, j, 5, width, height);
        // The share of pixels in the window that aren't pure black; with a quarter of them black,
        // a channel of 200 drops to 150.
        const float keep = 1.0f - float(t.sum(t.k_, win.i0, win.i1, win.j0, win.j1)) / float(win.count());
        const size_t at = size_t(i) * size_t(width) + size_t(j);
        const uint32_t p = pixels[at];
        dark[int(at)] =
            rgb(int(float(red(p)) * keep), int(float(green(p)) * keep), int(float(blue(p)) * keep));
      }
  }
  const VtDArray<uint32_t> mean = BoxMean(dark.items(), width, height, 5);
  for (size_t k = 0; k < n; ++k) {
    const uint32_t a = dark[int(k)], b = mean[int(k)];
    // Twice the excess over the local mean: 120 against 100 gives 40, while flat or darker spots
    // give 0. The mean was taken beforehand, so dark can be overwritten here.
    dark[int(k)] = rgb(clamp255(2 * (red(a) - red(b))), clamp255(2 * (green(a) - green(b))),
                       clamp255(2 * (blue(a) - blue(b))));
  }
  return dark;
}

VtDArray<uint32_t> Corners(const uint32_t* pixels, int width, int height) {
  VtDArray<uint32_t> out;
  const size_t n = cells(width, height);
  out.setCount(int(n));
  if (n == 0) return out;
  const VtDArray<uint32_t> mean = BoxMean(pixels, width, height, 2);
  const size_t w = size_t(width);
  for (int i = 0; i < height; ++i)
    for (int j = 0; j < width; ++j) {
      const uint32_t c = mean[int(size_t(i) * w + size_t(j))];
      const int cr = red(c), cg = green(c), cb = blue(c);
      const Window win = clipped(i, j, 4, width, height);
      float s = 0.0f;
      for (int a = win.i0; a <= win.i1; ++a)
        for (int b = win.j0; b <= win.j1; ++b) {
          const uint32_t p = pixels[size_t(a) * w + size_t(b)];
          const int dr = red(p) - cr, dg = green(p) - cg, db = blue(p) - cb;
          const float t = float(dr * dr + dg * dg + db * db) / 100.0f;
          // Similarity to the local mean colour falls off sharply with distance: 1 for an equal
          // colour, about 0.37 at distance 10 and practically 0 at 20.
          s += std::exp(-(t * t * t));
        }
      // The fewer similar pixels in the window, the brighter the result: all similar gives 0, a
      // quarter gives 191.
      const int grey = int(-255.0f * s / float(win.count()) + 255.0f);
      // The multiplication copies the grey value into all three colour channels.
      out[int(size_t(i) * w + size_t(j))] = uint32_t(clamp255(grey)) * 0x01010100u + 0xFFu;
    }
  return out;
}

void Points(uint32_t* pixels, int width, int height, const IntensityLUT& lut, bool colour, uint8_t* out) {
  const size_t n = cells(width, height);
  if (n == 0) return;
  memset(out, 0, n);
  // Too small for a ring of radius 3: out is all zeros and pixels keeps its contents. In larger
  // pictures the same holds for the 3-pixel margin.
  if (width < 7 || height < 7) return;
  const VtDArray<uint32_t> mean = BoxMean(pixels, width, height, 1);
  std::vector<uint8_t> m(n);
  computeMatchBuffer(mean.items(), width, height, lut, colour, m.data());
  const size_t w = size_t(width);
  for (int i = 3; i < height - 3; ++i)
    for (int j = 3; j < width - 3; ++j) {
      int h = 0;
      for (int d = -3; d <= 3; ++d) {
        // h becomes the highest match value on the border of the 7 x 7 square around the pixel.
        h = std::max({h, int(m[size_t(i - 3) * w + size_t(j + d)]), int(m[size_t(i + 3) * w + size_t(j + d)]),
                      int(m[size_t(i + d) * w + size_t(j - 3)]), int(m[size_t(i + d) * w + size_t(j + 3)])});
      }
      const size_t at = size_t(i) * w + size_t(j);
      const int l = m[at];
      // Only a pixel strictly above the whole ring survives: 100 against 80 gives 80, and a tie
      // gives 0. The ring is read from m, so overwriting pixels doesn't disturb later steps.
      if (h < l) {
        const int v = std::min(255, 4 * (l - h));
        out[at] = uint8_t(v);
        pixels[at] = uint32_t(v) * 0x01010100u + 0xFFu;
      } else {
        out[at] = 0;
        pixels[at] = 0x000000FFu;
      }
    }
}
