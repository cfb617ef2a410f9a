// Coordinate-system products, Euler conversions and lens undistortion,
// each beside a plain inlined loop doing the same arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtEuler.h"
#include "toolkit/math/VtLensDistortion.h"
#include "toolkit/math/VtRandom.h"

namespace {

// Times toolkit geometry routines against the same arithmetic written out in this file. Each pair
// draws its input from the same builder, which reseeds the generator, so both sides work on equal
// data and their item rates can be compared directly. Products and Euler conversions run over a
// small batch many times, which keeps the data in cache; undistortion goes once over a million
// points. Input is built before the timed loop, and the registrations stand at the end.
const int kBatch = 1000;
const int kRounds = 10000;  // kBatch · kRounds = 10 million per iteration

std::vector<VtCoordSystem> randomPlacements(int n) {
  // Reseeding on each call makes a longer list begin with the same placements as a shorter one, so
  // in the product benchmarks b[i] equals a[i] for the first 1000 entries.
  VtRandomSeed(1);
  std::vector<VtCoordSystem> v(n);
  for (VtCoordSystem& m : v) {
    m.rotateX(VtRandomUniform(-3, 3));
    m.rotateY(VtRandomUniform(-3, 3));
    m.setTranslation(VtPoint(VtRandomUniform(-9, 9), VtRandomUniform(-9, 9), VtRandomUniform(-9, 9)));
  }
  return v;
}

inline void inlineProduct(VtCoordSystem& out, const VtCoordSystem& a, const VtCoordSystem& b) {
  // The result is gathered here first, so out may be the same object as a or b.
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = r[i][j];
}

void BM_CoordSystemProduct(benchmark::State& state) {
  const std::vector<VtCoordSystem> a = randomPlacements(kBatch), b = randomPlacements(kBatch + 1);
  std::vector<VtCoordSystem> out(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      // Even rounds multiply by b[i + 1] and odd ones by b[i], so successive rounds do not repeat
      // the same products. This is why b has one element more than a.
      for (int i = 0; i < kBatch; ++i) VtCoordSystemMultiplyFunc(out[i], a[i], b[i + 1 - (r & 1)]);
      benchmark::ClobberMemory();
    }
  }
  // An item is one product. The 64-bit iteration count comes first, so the multiplication is not
  // done in int.
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

void BM_CoordSystemProductInline(benchmark::State& state) {
  const std::vector<VtCoordSystem> a = randomPlacements(kBatch), b = randomPlacements(kBatch + 1);
  std::vector<VtCoordSystem> out(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) inlineProduct(out[i], a[i], b[i + 1 - (r & 1)]);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

std::vector<VtPoint> randomAngles(int n) {
  VtRandomSeed(2);
  std::vector<VtPoint> v(n);
  // The middle angle stays within ±1.5, short of π/2, where x and z could no longer be told apart.
  // About half the angles have |sin y| below 0.70711; the rest fall to the two outer branches of
  // the matrix-to-Euler conversion.
  for (VtPoint& p : v)
    p = VtPoint(VtRandomUniform(-3, 3), VtRandomUniform(-1.5f, 1.5f), VtRandomUniform(-3, 3));
  return v;
}

// The order x y z written out: Rz·Ry·Rx with full 3x3 products.
inline void inlineEulerToMatrix(VtMatrix3& out, const float a[3]) {
  // Sines and cosines are taken in single precision, one pair per angle; the products below use no
  // knowledge of the zeros in rx, ry and rz.
  const float cx = cosf(a[0]), sx = sinf(a[0]), cy = cosf(a[1]), sy = sinf(a[1]), cz = cosf(a[2]),
              sz = sinf(a[2]);
  const VtMatrix3 rx(VtPoint(1, 0, 0), VtPoint(0, cx, sx), VtPoint(0, -sx, cx));
  const VtMatrix3 ry(VtPoint(cy, 0, -sy), VtPoint(0, 1, 0), VtPoint(sy, 0, cy));
  const VtMatrix3 rz(VtPoint(cz, sz, 0), VtPoint(-sz, cz, 0), VtPoint(0, 0, 1));
  VtMatrix3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = ry[i][0] * rx[0][j] + ry[i][1] * rx[1][j] + ry[i][2] * rx[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = rz[i][0] * t[0][j] + rz[i][1] * t[1][j] + rz[i][2] * t[2][j];
}

// The arc tangent is evaluated in double and only its result rounded to float.
inline float atan2d(float y, float x) { return float(std::atan2(double(y), double(x))); }

// The order x y z written out, all three branches.
inline void inlineMatrixToEuler(float out[3], const VtMatrix3& m) {
  // For this order a is -sin x · cos y, b is cos x · cos y and c is sin y. So s is |cos y|, and y
  // comes out within ±π/2.
  const float a = m[2][1], b = m[2][2], c = m[2][0];
  const float s = std::sqrt(a * a + b * b);
  out[1] = atan2d(c, s);
  if (double(c) >= 0.70711) {
    // Here sin y is large and cos y may be near zero, so x and z are poorly determined one by one.
    // The two sums are (1 + sin y) times the sine and cosine of x + z, which stay well away from
    // zero, so d is x + z.
    const float d = atan2d(m[0][1] + m[1][2], m[1][1] - m[0][2]);
    // With cos y exactly zero only the sum is known, and it is shared equally. Otherwise z is the
    // remainder and is not wrapped: x = 3, z = 1 gives d = 4 - 2π and z = 1 - 2π, the same
    // rotation.
    out[0] = s == 0.0f ? d / 2 : atan2d(-a, b);
    out[2] = d - out[0];
  } else if (double(c) > -0.70711 || std::isnan(c)) {
    // Away from the poles both angles are read directly, as cos y cancels in each quotient. A NaN
    // fails both comparisons, and the isnan test brings it here rather than to the last branch.
    out[0] = atan2d(-m[2][1], m[2][2]);
    out[2] = atan2d(-m[1][0], m[0][0]);
  } else {
    // The mirror case for sin y near -1: the factor is now 1 - sin y and d is x - z, hence the
    // changed sign in z below.
    const float d = atan2d(-(m[0][1] - m[1][2]), m[1][1] + m[0][2]);
    out[0] = s == 0.0f ? d / 2 : atan2d(-a, b);
    out[2] = out[0] - d;
  }
}

void BM_EulerToMatrix(benchmark::State& state) {
  const std::vector<VtPoint> angles = randomAngles(kBatch);
  // Must stay x, y, z, the one order that the inline versions write out.
  const int order[3] = {1, 2, 3};
  std::vector<VtMatrix3> out(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) VtEulerToMatrix(out[i], &angles[i].x, order);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

void BM_EulerToMatrixInline(benchmark::State& state) {
  const std::vector<VtPoint> angles = randomAngles(kBatch);
  std::vector<VtMatrix3> out(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) inlineEulerToMatrix(out[i], &angles[i].x);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

std::vector<VtMatrix3> randomRotations(int n) {
  const std::vector<VtPoint> angles = randomAngles(n);
  const int order[3] = {1, 2, 3};
  std::vector<VtMatrix3> v(n);
  // The matrices come from the toolkit's conversion for both sides of the pair, so neither
  // extraction is timed on input of its own.
  for (int i = 0; i < n; ++i) VtEulerToMatrix(v[i], &angles[i].x, order);
  return v;
}

void BM_MatrixToEuler(benchmark::State& state) {
  const std::vector<VtMatrix3> m = randomRotations(kBatch);
  const int order[3] = {1, 2, 3};
  std::vector<VtPoint> out(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) VtMatrixToEuler(&out[i].x, order, m[i]);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

void BM_MatrixToEulerInline(benchmark::State& state) {
  const std::vector<VtMatrix3> m = randomRotations(kBatch);
  std::vector<VtPoint> out(kBatch);
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kBatch; ++i) inlineMatrixToEuler(&out[i].x, m[i]);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch * kRounds);
}

const int kPoints = 1000000;

VtLensDistortion benchLens() {
  // A mild distortion: at pixel (512, 0) the normalised point is about (0.524, -0.542), r2 is
  // 0.568 and the radial factor about 1.042.
  VtLensDistortion l;
  l.k1 = 0.1f;
  l.k2 = -0.05f;
  l.k3 = 0.01f;
  l.p1 = 0.005f;
  l.p2 = -0.003f;
  l.cx = 250;
  l.cy = 260;
  l.fx = 500;
  l.fy = 480;
  return l;
}

std::vector<VtPoint2D> imagePoints() {
  VtRandomSeed(4);
  std::vector<VtPoint2D> v(kPoints);
  for (VtPoint2D& p : v) p = VtPoint2D(VtRandomUniform(0, 512), VtRandomUniform(0, 440));
  return v;
}

// Newton's method on the same polynomial with its analytic Jacobian, until
// the step is below 1e-12 normalised units or after 20 steps.
inline void newtonUndistort(double& px, double& py, const VtLensDistortion& l) {
  const double k1 = l.k1, k2 = l.k2, k3 = l.k3, p1 = l.p1, p2 = l.p2;
  // The distorted point in normalised units is both the target and the first guess, which is close
  // because the distortion is small.
  const double xd = (px - l.cx) / l.fx, yd = (py - l.cy) / l.fy;
  double x = xd, y = yd;
  for (int it = 0; it < 20; ++it) {
    const double r2 = x * x + y * y;
    const double radial = 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
    const double dRadial = k1 + 2 * k2 * r2 + 3 * k3 * r2 * r2;  // d radial / d r2
    // fx and fy here are the residuals of the distortion equations, not the focal lengths l.fx and
    // l.fy.
    const double fx = radial * x + 2 * p1 * x * y + p2 * (r2 + 2 * x * x) - xd;
    const double fy = radial * y + p1 * (r2 + 2 * y * y) + 2 * p2 * x * y - yd;
    const double jxx = radial + 2 * x * x * dRadial + 2 * p1 * y + 6 * p2 * x;
    const double jxy = 2 * x * y * dRadial + 2 * p1 * x + 2 * p2 * y;
    const double jyx = 2 * x * y * dRadial + 2 * p1 * x + 2 * p2 * y;
    const double jyy = radial + 2 * y * y * dRadial + 6 * p1 * y + 2 * p2 * x;
    const double det = jxx * jyy - jxy * jyx;
    // The 2x2 system is solved by Cramer's rule for the step that is then subtracted.
    const double sx = (fx * jyy - fy * jxy) / det;
    const double sy = (fy * jxx - fx * jyx) / det;
    x -= sx;
    y -= sy;
    // Tested after the update, so the last small step is still applied.
    if (std::fabs(sx) + std::fabs(sy) < 1e-12) break;
  }
  px = x * l.fx + l.cx;
  py = y * l.fy + l.cy;
}

void BM_Undistort(benchmark::State& state) {
  const std::vector<VtPoint2D> points = imagePoints();
  const VtLensDistortion lens = benchLens();
  for (auto _ : state) {
    for (const VtPoint2D& p : points) {
      // Fresh copies for each point, since the result is written back into x and y.
      float x = p.x, y = p.y;
      VtUndistortPoint(x, y, lens);
      benchmark::DoNotOptimize(x);
      benchmark::DoNotOptimize(y);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_UndistortNewton(benchmark::State& state) {
  const std::vector<VtPoint2D> points = imagePoints();
  const VtLensDistortion lens = benchLens();
  for (auto _ : state) {
    for (const VtPoint2D& p : points) {
      double x = p.x, y = p.y;
      newtonUndistort(x, y, lens);
      // Rounding to float is timed too, so that both sides deliver the same type.
      float fx = float(x), fy = float(y);
      benchmark::DoNotOptimize(fx);
      benchmark::DoNotOptimize(fy);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

// One iteration is 10 million conversions or products, so 1 ms means 0.1 ns each; for the
// undistortion pair it is a million points, so 1 ms means 1 ns each.
BENCHMARK(BM_CoordSystemProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoordSystemProductInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EulerToMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EulerToMatrixInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixToEuler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixToEulerInline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undistort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndistortNewton)->Unit(benchmark::kMillisecond);
