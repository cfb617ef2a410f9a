/*
 * Fits a cubic spline to each coordinate of a track by building and solving one banded linear
 * system. The basis routines supply, for a knot span, the few functions that are nonzero there and
 * their derivatives; the smoother adds each sample's share to the normal equations, solves them
 * for the coefficients and evaluates the result at the sample times. Spans follow directly from
 * sample indices there, while evaluate searches for its span. Basis values are rounded to float,
 * but the system is solved in double.
 */
#include "toolkit/math/VtBSplineFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "toolkit/math/VtToleranceSmooth.h"

std::ostream& operator<<(std::ostream& os, VtAxis axis) {
  switch (int(axis)) {
    case XAxis:
      return os << "XAxis";
    case YAxis:
      return os << "YAxis";
    default:
      return os << "ZAxis";
  }
}

namespace {

// Degree-q basis values of span i at x for the functions i - q .. i, into
// N[0 .. q]; every step rounded to float.
template <class T>
void triangle(const T* K, int q, int i, float x, float* N) {
  // Needs K[i] < K[i + 1] even after rounding to float: every denominator below covers that span.
  // With knots 0, 1, 2, 3, q = 1, i = 1 and x = 1.25, N becomes 0.75, 0.25.
  N[q] = 1.0f;  // N(i, 0)
  for (int r = 1; r <= q; ++r) {
    // Functions j = i - r .. i live at N[j - (i - q)].
    for (int j = i - r; j <= i; ++j) {
      float left = 0.0f, right = 0.0f;
      const int at = j - (i - q);
      // The lowest function of a round has no left term, and its slot in N has not been written
      // yet.
      if (j >= i - r + 1) {
        const float kj = float(K[j]), kjr = float(K[j + r]);
        left = float(float(x - kj) / float(kjr - kj)) * N[at];
      }
      if (j + 1 <= i) {
        const float kj1 = float(K[j + 1]), kjr1 = float(K[j + r + 1]);
        right = float(float(kjr1 - x) / float(kjr1 - kj1)) * N[at + 1];
      }
      // Overwriting in place works because j ascends: N[at + 1] still holds the value of the
      // previous degree.
      N[at] = left + right;
    }
  }
}

// From degree q - 1 values (functions i - q + 1 .. i, in[0 .. q - 1]) to the
// derivatives of the degree-q functions i - q .. i (out[0 .. q]).
template <class T>
void derive(const T* K, int q, int i, const float* in, float* out) {
  for (int j = i - q; j <= i; ++j) {
    float v = 0.0f;
    // Each lower-degree value is added to one function and subtracted, with the same factor, from
    // its neighbour, so the derivatives sum to zero up to rounding.
    if (j >= i - q + 1) v += float(float(q) / float(float(K[j + q]) - float(K[j]))) * in[j - (i - q + 1)];
    if (j + 1 <= i)
      v -= float(float(q) / float(float(K[j + q + 1]) - float(K[j + 1]))) * in[j + 1 - (i - q + 1)];
    out[j - (i - q)] = v;
  }
}

// A span whose triangle stays inside the knots.
template <class T>
bool spanUsable(int knotCount, int p, int i) {
  // With p = 3 and n + 6 knots, the last usable span is n + 1.
  return p >= 0 && i >= p && i + p + 1 < knotCount;
}

// Sizes the stack arrays below; higher degrees are refused with count 0 or NaN.
const int kMaxDegree = 31;

}  // namespace

// ---------------------------------------------------------------------------
// VtBSpline

template <class T>
void VtBSpline<T>::basis(VtArray<T>& out, int& first, int& count, const Knots& knots, int p, int i, float x) {
  first = i - p;
  count = p + 1;
  if (p > kMaxDegree || !spanUsable<T>(knots.count(), p, i)) {
    // Callers must check count: first is already set, and out is left untouched.
    count = 0;
    return;
  }
  float N[kMaxDegree + 1];
  triangle(knots.items(), p, i, x, N);
  if (out.count() <= i) out.resize(i + 1);
  for (int k = 0; k <= p; ++k) out[first + k] = T(N[k]);
}

template <class T>
void VtBSpline<T>::secondDerivativeBasis(VtArray<T>& out, int i, int& first, int& count, float x) const {
  const int p = degree;
  first = i - p;
  count = p + 1;
  if (!knots || p > kMaxDegree || !spanUsable<T>(knots->count(), p, i)) {
    count = 0;
    return;
  }
  float second[kMaxDegree + 1] = {};
  // Differentiates twice while raising the degree from p - 2 to p; below degree 2 the zeros stand.
  // For a cubic on unit-spaced knots, at x = K[i], this gives 1, -2, 1, 0.
  if (p >= 2) {
    float low[kMaxDegree + 1], first1[kMaxDegree + 1];
    triangle(knots->items(), p - 2, i, x, low);
    derive(knots->items(), p - 1, i, low, first1);
    derive(knots->items(), p, i, first1, second);
  }
  if (out.count() <= i) out.resize(i + 1);
  for (int k = 0; k <= p; ++k) out[first + k] = T(second[k]);
}

template <class T>
T VtBSpline<T>::evaluate(T x) const {
  const int p = degree;
  // At least 2p + 2 knots are needed for the clamp below to have its lower bound no higher than
  // its upper one.
  if (!knots || !coefficients || p < 0 || p > kMaxDegree || knots->count() < 2 * p + 2)
    return std::numeric_limits<T>::quiet_NaN();
  const Knots& K = *knots;
  int lo = 0, hi = K.count() - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (K[mid] > x) {
      hi = mid;
    } else if (x > K[mid]) {
      // An x equal to an inner knot ends in the span to its left, while repeats of the first knot
      // are stepped over. With knots 0, 0, 0, 0, 1, 2, 2, 2, 2, x = 1 gives span 3 and x = 0 also
      // gives 3.
      lo = mid;
    } else if (K[mid] == K[lo]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  lo = std::clamp(lo, p, K.count() - p - 2);
  // The sum reads coefficients lo - p .. lo, so checking the highest index is enough.
  if (lo >= coefficients->count()) return std::numeric_limits<T>::quiet_NaN();
  float N[kMaxDegree + 1];
  triangle(K.items(), p, lo, float(x), N);
  T sum = 0;
  for (int k = 0; k <= p; ++k) sum += (*coefficients)[lo - p + k] * T(N[k]);
  return sum;
}

// The member definitions are in this source file, so another element type needs its own
// instantiation here.
template class VtBSpline<double>;

// ---------------------------------------------------------------------------
// Fitting

namespace {

using Vector = VtBSpline<double>::Vector;

// Band LU with partial pivoting of a matrix with 3 sub- and 3 super-
// diagonals stored 7 wide (diagonal at 3), then the solve of rhs in place.
void solveBand(VtBSplineFit::Matrix& a, Vector& rhs) {
  const int n = a.count();
  const int m1 = 3, mm = 7;
  // Shift the first rows left so that every row starts at its first entry.
  for (int i = 0; i < m1 && i < n; ++i) {
    // Row 1, for example, has column 0 at index 2 and moves left by 2.
    const int shift = m1 - i;
    for (int j = shift; j < mm; ++j) a[i][j - shift] = a[i][j];
    for (int j = mm - shift; j < mm; ++j) a[i][j] = 0.0;
  }
  std::vector<double> al(size_t(n) * m1, 0.0);
  std::vector<int> pivotRow(n);
  for (int k = 0; k < n; ++k) {
    // Row k and the up to three rows below it all start at column k here, so index 0 holds the
    // pivot candidates.
    const int last = std::min(k + m1, n - 1);
    double best = a[k][0];
    int pivot = k;
    for (int j = k + 1; j <= last; ++j)
      if (std::fabs(a[j][0]) > std::fabs(best)) {
        best = a[j][0];
        pivot = j;
      }
    pivotRow[k] = pivot;
    // Keeps the divisions by the pivot away from zero when the whole column is zero.
    if (best == 0.0) a[k][0] = 1e-20;
    if (pivot != k)
      for (int j = 0; j < mm; ++j) std::swap(a[k][j], a[pivot][j]);
    for (int i = k + 1; i <= last; ++i) {
      const double f = a[i][0] / a[k][0];
      al[size_t(k) * m1 + (i - k - 1)] = f;
      // Eliminates and shifts left in one step, so the row starts at column k + 1 for the next
      // round. Row swaps can fill up to six places right of the diagonal, which the seven-wide
      // rows hold.
      for (int j = 1; j < mm; ++j) a[i][j - 1] = a[i][j] - f * a[k][j];
      a[i][mm - 1] = 0.0;
    }
  }
  // Replays the recorded swaps and multipliers on rhs in the order of the elimination.
  for (int k = 0; k < n; ++k) {
    const int last = std::min(k + m1, n - 1);
    if (pivotRow[k] != k) std::swap(rhs[k], rhs[pivotRow[k]]);
    for (int i = k + 1; i <= last; ++i) rhs[i] -= al[size_t(k) * m1 + (i - k - 1)] * rhs[k];
  }
  for (int i = n - 1; i >= 0; --i) {
    double v = rhs[i];
    // After elimination the diagonal is at index 0, and a[i][k] belongs to column i + k.
    for (int k = 1; k < mm && i + k < n; ++k) v -= a[i][k] * rhs[i + k];
    rhs[i] = v / a[i][0];
  }
}

}  // namespace

void VtBSplineSmooth(VtArray<float>& out, const VtArray<float>& times, const VtArray<float>& values,
                     const VtArray<float>& weights, int window, float r, float softness, float extra) {
  const int n = std::min({times.count(), values.count(), weights.count()});
  if (n <= 0) return;
  if (out.count() < n) out.setCount(n);
  if (n == 1) {
    out[0] = values[0];
    return;
  }
  const float* t = times.items();
  const float* y = values.items();
  const int X = std::clamp(window, 0, n);

  // Clamped knots: each end four times, the inner sample times once.
  VtBSpline<double>::Knots knots(n + 6);
  // Five samples at times 0 .. 4 give the 11 knots 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4 and so 7
  // coefficients.
  for (int k = 0; k < 4; ++k) {
    knots[k] = t[0];
    knots[n + 2 + k] = t[n - 1];
  }
  for (int l = 1; l <= n - 2; ++l) knots[l + 3] = t[l];
  // Null coefficients are fine, since only secondDerivativeBasis is called and it reads the knots
  // alone.
  VtBSpline<double> spline(&knots, 3, nullptr);

  // The curvature weight of each sample, weaker where the track bends.
  std::vector<double> lambda(n);
  const float X3 = float(X) * float(X) * float(X);
  for (int l = 0; l < n; ++l) {
    const int f = std::min(l + X, n - 1);
    const int b = std::max(l - X, 0);
    const float u = t[l] - t[b] > 0.0f ? (y[l] - y[b]) / (t[l] - t[b]) : 0.0f;
    const float v = t[f] - t[l] > 0.0f ? (y[f] - y[l]) / (t[f] - t[l]) : 0.0f;
    // Compares the slopes behind and ahead over the window. With unit spacing, window 5 and slopes
    // 0 then 1, kappa is 5 · 5 · 5 · 1 / 125 = 1; softness 1 then makes soft 0.5 and the first
    // term of lambda r² / 251. The first and last samples have an empty side, so kappa is 0.
    const float kappa = 5.0f * (t[f] - t[l]) * (t[l] - t[b]) * (v - u) / X3;
    const float soft = kappa * kappa * kappa / (kappa * kappa + softness * softness);
    lambda[l] = double(r * r / (1000.0f * soft * soft + 1.0f)) + double(extra);
  }

  // Normal equations: a band of 3 below and 3 above the diagonal.
  const int rows = n + 2;
  VtBSplineFit::Matrix a(rows);
  for (Vector& row : a) row.setCount(7, 0.0);
  Vector rhs(rows);
  for (int i = 0; i < rows; ++i) rhs[i] = 0.0;
  // Never cleared between samples: each sample rewrites the four entries it reads.
  VtArray<double> N, d1, d2;
  N.setCount(rows, 0.0);
  d1.setCount(rows, 0.0);
  d2.setCount(rows, 0.0);
  for (int l = 0; l < n; ++l) {
    // Sample l is the left end of span l + 3, but for the last sample that span has no width, so
    // it uses the right end of span n + 1. With n = 5, samples 3 and 4 both use span 6.
    const int span = l < n - 1 ? l + 3 : n + 1;
    int first, count;
    VtBSpline<double>::basis(N, first, count, knots, 3, span, t[l]);
    if (extra != 0.0f) {
      float low[3], deriv[4];
      triangle(knots.items(), 2, span, t[l], low);
      derive(knots.items(), 3, span, low, deriv);
      for (int k = 0; k < 4; ++k) d1[first + k] = deriv[k];
    }
    spline.secondDerivativeBasis(d2, span, first, count, t[l]);
    // The factors of 2 come from setting to zero the derivative of the weighted squared error plus
    // the squared slope and curvature penalties, taken at the sample times.
    const float w2 = 2.0f * weights[l];
    const float w2y = w2 * y[l];
    for (int ai = 0; ai < 4; ++ai) {
      const int i = first + ai;
      const float wi = float(w2 * float(N[i]));
      rhs[i] += double(float(w2y * float(N[i])));
      for (int ci = 0; ci < 4; ++ci) {
        const int j = first + ci;
        double e = double(float(wi * float(N[j])));
        if (extra != 0.0f) e += 2.0 * double(extra) * d1[i] * d1[j];
        e += 2.0 * lambda[l] * d2[i] * d2[j];
        // Functions sharing a span differ by at most 3 in index, so the column stays within 0 ..
        // 6.
        a[i][3 + j - i] += e;
      }
    }
  }
  solveBand(a, rhs);

  for (int l = 0; l < n; ++l) {
    const int span = l < n - 1 ? l + 3 : n + 1;
    int first, count;
    VtBSpline<double>::basis(N, first, count, knots, 3, span, t[l]);
    float sum = 0.0f;
    // rhs now holds the coefficients.
    for (int k = 0; k < count; ++k) sum = float(double(sum) + rhs[first + k] * N[first + k]);
    out[l] = sum;
  }
}

void VtBSplineSmoothPoints(VtArray<VtPoint>& points, const VtArray<int>& frames, int window,
                           const VtArray<float>& weights, int start, int end, float smoothing, float softness,
                           float extra) {
  // The shortest array limits the range; an empty range leaves the points unchanged.
  const int last = std::min({points.count(), frames.count(), weights.count()}) - 1;
  if (start < 0) start = 0;
  if (end > last) end = last;
  if (start > end) return;
  const int m = end - start + 1;
  VtArray<float> times(m), w(m), coord(m), fitted(m);
  for (int k = 0; k < m; ++k) {
    times[k] = float(frames[start + k]);
    w[k] = weights[start + k];
  }
  // The fit squares r, so the curvature weight scales with 0.08 · smoothing²: smoothing 10 gives
  // 8.
  const float r = smoothing * 0.2828427f;
  for (int c = 0; c < 3; ++c) {
    // Fitting on copies keeps points outside start .. end untouched and without influence on the
    // result.
    for (int k = 0; k < m; ++k) coord[k] = points[start + k][c];
    VtBSplineSmooth(fitted, times, coord, w, window, r, softness, extra);
    for (int k = 0; k < m; ++k) points[start + k][c] = fitted[k];
  }
}

void VtSmoothPoints(VtArray<VtPoint>& points, const VtArray<int>& frames, int start, int end, bool useBSpline,
                    int window, float a, float b, float c) {
  if (useBSpline) {
    // One weight per point, so the weights never shorten the range.
    const VtArray<float> weights(points.count(), 1.0f);
    VtBSplineSmoothPoints(points, frames, window, weights, start, end, a, b, c);
  } else {
    VtToleranceSmoothPoints(points, frames, start, end, 0, 0, a, b);
  }
}
