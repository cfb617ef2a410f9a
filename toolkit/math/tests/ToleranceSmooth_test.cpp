/*
 * Checks a tolerance-bounded smoother against an independent solver. The helpers run it on plain
 * vectors and measure the energy it minimises: the integral of the squared second derivative plus
 * a weighted squared distance to the data. A dense quadratic programme built from the same bending
 * formula gives the reference minimum, so the two are compared by energy and not sample by sample.
 * Further tests cover degenerate and straight input, the split of long tracks into overlapping
 * chunks, and the float point-array entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtToleranceSmooth.h"

namespace {

class ToleranceSmoothTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Output of one smoothing run, one entry per sample in the vectors. steps is the smoother's return
// value; it is 0 when a straight track is kept without a solve.
struct Fit {
  std::vector<double> values, slopes;
  std::vector<int> states;
  int steps = 0;
};

// Runs the smoother on x and y with all samples allowed. a is the largest permitted distance of a
// value from its y, and b weighs the squared distance in the energy. The first fixedLeft and last
// fixedRight samples must keep their y.
Fit smooth(const std::vector<double>& x, const std::vector<double>& y, double a, double b, int fixedLeft = 0,
           int fixedRight = 0, int chunkLength = 100, bool stopWhenLinear = false, int verbose = 0) {
  const int n = int(x.size());
  Fit fit;
  fit.values.assign(n, 0);
  fit.slopes.assign(n, 0);
  // The smoother receives states filled with 7, so these tests pass only if it does not count on a
  // zeroed array.
  fit.states.assign(n, 7);
  std::vector<int> allowed(n, 1);
  VtToleranceSmoother s(n);
  s.stopWhenLinear = stopWhenLinear;
  fit.steps = s.smooth(x.data(), y.data(), fit.states.data(), allowed.data(), fit.values.data(), a, b,
                       fit.slopes.data(), chunkLength, 20, verbose, fixedLeft, fixedRight);
  return fit;
}

// ∫ f″² of the Hermite cubic through the values and slopes, interval by
// interval (f″ is linear on each).
double bending(const std::vector<double>& x, const std::vector<double>& f, const std::vector<double>& s) {
  double e = 0;
  for (size_t k = 0; k + 1 < x.size(); ++k) {
    const double h = x[k + 1] - x[k];
    const double d = (f[k + 1] - f[k]) / h;
    // c0 and c1 are f″ at the left and right end of the interval. With h = 1, both values 0 and
    // slopes 1 and 0, d is 0, c0 = -4 and c1 = 2, so the energy is (16 - 8 + 4) / 3 = 4. On a
    // straight line d equals both slopes and both terms vanish.
    const double c0 = (6 * d - 4 * s[k] - 2 * s[k + 1]) / h;
    const double c1 = (-6 * d + 2 * s[k] + 4 * s[k + 1]) / h;
    e += h / 3 * (c0 * c0 + c0 * c1 + c1 * c1);
  }
  return e;
}

// The quantity being minimised, taken from a finished fit. denseOptimum returns the same sum,
// bending plus b times the squared distances, so the two numbers can be compared directly.
double objective(const std::vector<double>& x, const std::vector<double>& y, const Fit& fit, double b) {
  double j = bending(x, fit.values, fit.slopes);
  for (size_t k = 0; k < x.size(); ++k) j += b * (fit.values[k] - y[k]) * (fit.values[k] - y[k]);
  return j;
}

// The same problem as a dense quadratic programme: the energy's matrix by
// polarisation, the slopes eliminated by Gaussian elimination, then
// projected Gauss–Seidel on the values within their bounds.
double denseOptimum(const std::vector<double>& x, const std::vector<double>& y, double a, double b,
                    int fixedLeft, int fixedRight) {
  // The unknowns are interleaved: the value of sample k sits at index 2k and its slope at 2k + 1.
  // The index arithmetic below depends on this layout. At least two samples are needed, since with
  // no interval the slope block would be zero and could not be eliminated.
  const int n = int(x.size()), N = 2 * n;
  auto energy = [&](const std::vector<double>& v) {
    std::vector<double> f(n), s(n);
    for (int k = 0; k < n; ++k) f[k] = v[2 * k], s[k] = v[2 * k + 1];
    return bending(x, f, s);
  };
  std::vector<std::vector<double>> A(N, std::vector<double>(N));
  std::vector<double> diag(N);
  for (int i = 0; i < N; ++i) {
    std::vector<double> v(N, 0);
    v[i] = 1;
    diag[i] = energy(v);
  }
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      if (i == j) {
        A[i][j] = diag[i];
        continue;
      }
      std::vector<double> v(N, 0);
      v[i] = v[j] = 1;
      // For a quadratic form E(ei + ej) = Aii + Ajj + 2·Aij. For the two slopes of a unit interval
      // the single energies are 4 and the joint one is 12, which gives (12 - 4 - 4) / 2 = 2.
      A[i][j] = (energy(v) - diag[i] - diag[j]) / 2;
    }
  // H = Aff - Afs·Ass⁻¹·Asf.
  std::vector<std::vector<double>> Ass(n, std::vector<double>(n)), X(n, std::vector<double>(n));
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      Ass[p][q] = A[2 * p + 1][2 * q + 1];
      // X starts as Asf and is turned into Ass⁻¹·Asf in place by the elimination, so the inverse
      // itself is not formed.
      X[p][q] = A[2 * p + 1][2 * q];
    }
  for (int c = 0; c < n; ++c) {
    // Partial pivoting: the largest entry left in the column becomes the divisor. The same row
    // swap has to be made in X, or its rows would no longer belong to those of Ass.
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(Ass[r][c]) > std::fabs(Ass[piv][c])) piv = r;
    std::swap(Ass[c], Ass[piv]);
    std::swap(X[c], X[piv]);
    // Rows above the pivot are cleared too, so Ass ends up diagonal and a single division per row
    // finishes the solve without back substitution.
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      const double m = Ass[r][c] / Ass[c][c];
      for (int q = 0; q < n; ++q) {
        Ass[r][q] -= m * Ass[c][q];
        X[r][q] -= m * X[c][q];
      }
    }
  }
  for (int r = 0; r < n; ++r)
    for (int q = 0; q < n; ++q) X[r][q] /= Ass[r][r];
  std::vector<std::vector<double>> H(n, std::vector<double>(n));
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      double h = A[2 * p][2 * q];
      for (int k = 0; k < n; ++k) h -= A[2 * p][2 * k + 1] * X[k][q];
      // b on the diagonal is the quadratic part of the distance term. Its linear part enters later
      // as b·y on the right-hand side.
      H[p][q] = h + (p == q ? b : 0);
    }
  std::vector<double> f(y), lo(n), hi(n);
  for (int k = 0; k < n; ++k) {
    const bool fixed = k < fixedLeft || k >= n - fixedRight;
    // A fixed sample gets equal bounds, so the clamp below pins it to y. The start f = y lies
    // within all bounds.
    lo[k] = fixed ? y[k] : y[k] - a;
    hi[k] = fixed ? y[k] : y[k] + a;
  }
  for (int sweep = 0; sweep < 200000; ++sweep) {
    double change = 0;
    for (int i = 0; i < n; ++i) {
      double r = b * y[i];
      for (int j = 0; j < n; ++j)
        if (j != i) r -= H[i][j] * f[j];
      // r / H[i][i] is the minimum along coordinate i with the others held. Clamping that
      // one-dimensional minimum is exact for bounds on single variables, and because b is positive
      // in the cases used the problem is strictly convex, so the sweeps approach its only optimum.
      const double v = std::clamp(r / H[i][i], lo[i], hi[i]);
      change = std::max(change, std::fabs(v - f[i]));
      f[i] = v;
    }
    if (change < 1e-14) break;
  }
  double j = 0;
  // b is taken off the diagonal again because the next loop adds the distance term in full, as (f
  // - y)². Leaving it in would count b·f² twice.
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) j += f[p] * (H[p][q] - (p == q ? b : 0)) * f[q];
  for (int k = 0; k < n; ++k) j += b * (f[k] - y[k]) * (f[k] - y[k]);
  return j;
}

std::vector<double> noisyTrack(int n, unsigned seed, double noise, std::vector<double>* x = nullptr,
                               bool uneven = false) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-noise, noise);
  std::vector<double> xs(n), y(n);
  for (int k = 0; k < n; ++k) {
    // The uneven positions still increase: two neighbouring sine terms differ by at most 0.8, so
    // samples stay at least 0.2 apart and the interval lengths in bending cannot reach zero.
    xs[k] = uneven ? k + 0.4 * std::sin(1.7 * k) : k;
    y[k] = 20 * std::sin(xs[k] / 15.0) + 0.05 * xs[k] + u(rng);
  }
  if (x) *x = xs;
  return y;
}

// A single sample comes back with slope 0. Two samples come back unchanged with the slope of their
// chord, (7 - 2) / (3 - 1) = 2.5, even though the tolerance would let them move.
TEST_F(ToleranceSmoothTest, ShortTracks) {
  Fit one = smooth({4}, {2.5}, 1, 1);
  EXPECT_EQ(one.values[0], 2.5);
  EXPECT_EQ(one.slopes[0], 0);
  Fit two = smooth({1, 3}, {2, 7}, 1, 1);
  EXPECT_EQ(two.values[0], 2);
  EXPECT_EQ(two.values[1], 7);
  EXPECT_EQ(two.slopes[0], 2.5);
  EXPECT_EQ(two.slopes[1], 2.5);
}

TEST_F(ToleranceSmoothTest, StraightLines) {
  std::vector<double> x, y;
  for (int k = 0; k < 30; ++k) x.push_back(k), y.push_back(3 + 2 * k);
  // Exactly on a line: returned on the line, with its slope.
  Fit fit = smooth(x, y, 0.5, 2.5);
  for (int k = 0; k < 30; ++k) {
    EXPECT_NEAR(fit.values[k], y[k], 1e-9);
    EXPECT_NEAR(fit.slopes[k], 2, 1e-9);
  }
  // With stopWhenLinear the line is kept as it is, without a solve.
  Fit kept = smooth(x, y, 0.5, 2.5, 2, 2, 100, true);
  EXPECT_EQ(kept.steps, 0);
  EXPECT_EQ(kept.values[10], y[10]);

  // Within the tolerance of a line but not on it: smoothed all the same when
  // the flag is clear, and when the fixed samples are off the line.
  std::vector<double> wobbly = y;
  // The offsets run -0.3, 0, 0.3, all inside the tolerance of 0.5. Sample 0 gets -0.3 and sample
  // 29 gets +0.3, so both fixed ends lie off the line and stopWhenLinear must not skip the solve.
  for (int k = 0; k < 30; ++k) wobbly[k] += (k % 3 - 1) * 0.3;
  for (bool stop : {false, true}) {
    Fit w = smooth(x, wobbly, 0.5, 2.5, 1, 1, 100, stop);
    EXPECT_GT(w.steps, 0);
    for (int k = 0; k < 30; ++k) EXPECT_LE(std::fabs(w.values[k] - wobbly[k]), 0.5 + 1e-9);
    EXPECT_EQ(w.values[0], wobbly[0]);
    EXPECT_EQ(w.values[29], wobbly[29]);
  }
}

TEST_F(ToleranceSmoothTest, MatchesDenseQuadraticProgramme) {
  struct Case {
    int n;
    double a, b;
    int fixedLeft, fixedRight;
    bool uneven;
  } cases[] = {
      {3, 0.5, 2.5, 0, 0, false},  {8, 1.0, 2.5, 0, 0, false}, {17, 1.0, 0.4, 1, 1, false},
      {25, 2.0, 10.0, 0, 0, true}, {33, 0.5, 1.0, 2, 3, true}, {40, 1.5, 2.5, 0, 0, false},
      {40, 0.2, 0.1, 2, 2, false},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    // The seed depends on n alone, so the two cases with 40 samples smooth the same track under
    // different tolerances, weights and fixed ends.
    const std::vector<double> y = noisyTrack(c.n, 100 + c.n, 3.0, &x, c.uneven);
    const Fit fit = smooth(x, y, c.a, c.b, c.fixedLeft, c.fixedRight);
    for (int k = 0; k < c.n; ++k) EXPECT_LE(std::fabs(fit.values[k] - y[k]), c.a * (1 + 1e-9)) << c.n;
    const double got = objective(x, y, fit, c.b);
    const double best = denseOptimum(x, y, c.a, c.b, c.fixedLeft, c.fixedRight);
    // The allowed error is relative for optima above 1 and absolute below, so a small optimum does
    // not demand more digits than the solvers deliver.
    EXPECT_NEAR(got, best, 1e-6 * std::max(1.0, best)) << "n = " << c.n;
  }
}

TEST_F(ToleranceSmoothTest, ChunkLayout) {
  using Ranges = std::vector<std::pair<int, int>>;
  EXPECT_EQ(VtToleranceSmoother::chunkRanges(100, 100, 20), (Ranges{{0, 99}}));
  // Both ends of a range are inclusive. Ranges 0 to 70 and 31 to 100 share samples 31 to 70, which
  // is 40 samples or twice the 20 passed in. The loop below checks the same overlap: a range
  // starts 39 before the end of its predecessor.
  EXPECT_EQ(VtToleranceSmoother::chunkRanges(101, 100, 20), (Ranges{{0, 70}, {31, 100}}));
  const Ranges r = VtToleranceSmoother::chunkRanges(1000, 100, 20);
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r.front().first, 0);
  EXPECT_EQ(r.back().second, 999);
  for (size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i].first, r[i - 1].second - 39) << i;

  // The pre-solve in chunks leads to the same optimum as a solve in one go.
  std::vector<double> x;
  const std::vector<double> y = noisyTrack(101, 5, 4.0, &x);
  testing::internal::CaptureStdout();
  const Fit chunked = smooth(x, y, 1.0, 2.5, 0, 0, 100, false, 1);
  const std::string trace = testing::internal::GetCapturedStdout();
  // rfind with position 0 can match only at the start, so this tests the prefix of the trace and
  // leaves the rest of the output free.
  EXPECT_EQ(trace.rfind("101 2 1 2 ", 0), 0u) << trace;
  const Fit whole = smooth(x, y, 1.0, 2.5, 0, 0, 1000);
  for (int k = 0; k < 101; ++k) EXPECT_NEAR(chunked.values[k], whole.values[k], 1e-6) << k;

  testing::internal::CaptureStdout();
  smooth({0, 1, 2}, {0, 5, 1}, 1.0, 1.0, 0, 0, 100, false, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("3 ", 0), 0u);
}

TEST_F(ToleranceSmoothTest, LongNoisyTrackStaysWithinTolerance) {
  const int n = 1000;
  VtArray<VtPoint> points(n);
  VtArray<int> frames(n);
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> noise(-25, 25);
  for (int k = 0; k < n; ++k) {
    // Frame numbers start at 500 while the range arguments are array indexes. The call on 100 to
    // 199 further down shows this, as those numbers do not occur among the frames.
    frames[k] = 500 + k;
    points[k] = VtPoint(100 * std::sin(k / 40.0f) + noise(rng), 3.0f * k + noise(rng), noise(rng));
  }
  const VtArray<VtPoint> original = points;
  VtToleranceSmoothPoints(points, frames, 0, n - 1, 2, 2, 50.0f, 10.0f);  // fidelity weight 10 / 50²
  double roughIn = 0, roughOut = 0;
  for (int k = 0; k < n; ++k) {
    // The tolerance holds per coordinate, not for the distance between the points. The extra 1e-3
    // leaves room for float rounding.
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::fabs(points[k][c] - original[k][c]), 10.0f + 1e-3f) << k;
    if (k > 0 && k + 1 < n) {
      // Sums of absolute second differences measure roughness. They need both neighbours, so the
      // first and last points are left out.
      roughIn += std::fabs(original[k - 1].z - 2 * original[k].z + original[k + 1].z);
      roughOut += std::fabs(points[k - 1].z - 2 * points[k].z + points[k + 1].z);
    }
  }
  EXPECT_LT(roughOut, 0.5 * roughIn);
  // The two fixed points at either end must come back exactly, not just within tolerance.
  for (int k : {0, 1, n - 2, n - 1})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(points[k][c], original[k][c]) << k;

  // Points outside the range are left alone.
  VtArray<VtPoint> part = original;
  VtToleranceSmoothPoints(part, frames, 100, 199, 0, 0, 50.0f, 10.0f);
  EXPECT_EQ(part[99].x, original[99].x);
  EXPECT_EQ(part[200].y, original[200].y);
  EXPECT_NE(part[150].z, original[150].z);
}

}  // namespace
