/*
 * Smooths a track one coordinate at a time by minimising a quadratic energy over a value and a
 * slope per sample, with limits on how far a value may leave its data. smooth() takes off a
 * least-squares line, scales the rest to -1..1, builds a start from chunks and seam windows if the
 * track is long, runs solve() on the whole track and maps the result back. Chunks, windows and the
 * whole track share one set of band, factor and gradient buffers, so the solves run strictly one
 * after another and each begins with assemble(). Within solve(), a change of states must reach the
 * factors before solveFactored() runs again.
 */
#include "toolkit/math/VtToleranceSmooth.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// An absolute threshold for pivots, bound crossings and gradient signs. It can be absolute because
// solve() is given data already scaled to about -1..1.
const double kTiny = 1e-12;
// Upper limit on the rounds in which solve() lets samples off their bounds, so that samples going
// back and forth between held and free cannot keep it running.
const int kReleasePasses = 12;

}  // namespace

// ---------------------------------------------------------------------------
// Points

void VtToleranceSmoothPoints(VtArray<VtPoint>& points, const VtArray<int>& frames, int start, int end,
                             int fixedLeft, int fixedRight, float d, float a) {
  // The range is cut to the samples that have both a point and a frame. With either array empty,
  // last is -1 and the function returns before anything is sized.
  const int last = std::min(points.count(), frames.count()) - 1;
  if (start < 0) start = 0;
  if (end > last) end = last;
  if (start > end) return;
  const int m = end - start + 1;
  std::vector<double> x(m), y(m), values(m), slopes(m);
  std::vector<int> states(m), allowed(m, 1);
  for (int k = 0; k < m; ++k) x[k] = double(frames[start + k]);
  // A larger d weakens the pull towards the data: d = 2 gives a weight of 2.5, d = 10 gives 0.1.
  const float b = 10.0f / (d * d);
  for (int coord = 0; coord < 3; ++coord) {
    for (int k = 0; k < m; ++k) y[k] = double(points[start + k][coord]);
    VtToleranceSmoother smoother(m);
    // Even a track that a line fits within the tolerance goes through the full solve here, so the
    // result is the minimiser and not the least-squares line.
    smoother.stopWhenLinear = 0;
    smoother.smooth(x.data(), y.data(), states.data(), allowed.data(), values.data(), a, b, slopes.data(),
                    100, 20, 0, fixedLeft, fixedRight);
    for (int k = 0; k < m; ++k) points[start + k][coord] = float(values[k]);
  }
}

// ---------------------------------------------------------------------------
// Workspace

VtToleranceSmoother::VtToleranceSmoother(int n)
    : stopWhenLinear(1),
      count_(n > 0 ? n : 0),
      residuals_(count_),
      savedValues_(count_),
      savedStates_(count_),
      slopeBlock_(2 * size_t(count_)),
      slopeCouplings_(3 * size_t(count_)),
      valueBlock_(2 * size_t(count_)),
      valueCouplings_(3 * size_t(count_)),
      gradient_(count_),
      band_(8 * size_t(count_)),
      factor_(10 * size_t(count_)),
      chunkY_(count_),
      chunkValues_(count_),
      chunkSlopes_(count_),
      chunkStates_(count_) {}

VtToleranceSmoother::~VtToleranceSmoother() = default;

// Least-squares line from the normal equations. It fits when no residual exceeds a in size,
// whatever the allowed flags say. The three output arrays are written only on a fit, so otherwise
// the caller has to fill them, as normalize() does.
VtToleranceSmoother::Line VtToleranceSmoother::fitLine(const double* x, const double* y, int n, double a,
                                                       bool& fits, int* states, double* values,
                                                       double* slopes) const {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int k = 0; k < n; ++k) {
    sx += x[k];
    sy += y[k];
    sxx += x[k] * x[k];
    sxy += x[k] * y[k];
  }
  // Equals n times the sum of squared distances of x from its mean, hence positive for two or more
  // distinct abscissae and zero if they all coincide.
  const double den = n * sxx - sx * sx;
  Line line;
  line.intercept = (sxx * sy - sxy * sx) / den;
  line.slope = (n * sxy - sx * sy) / den;
  double largest = 0, smallest = 0;
  for (int k = 0; k < n; ++k) {
    const double e = y[k] - line.intercept - line.slope * x[k];
    largest = std::max(largest, e);
    smallest = std::min(smallest, e);
  }
  fits = largest <= a && smallest >= -a;
  if (fits) {
    for (int k = 0; k < n; ++k) {
      states[k] = 0;
      values[k] = line.intercept + line.slope * x[k];
      slopes[k] = line.slope;
    }
  }
  return line;
}

// Replaces y by its residuals from the line, scaled to -1..1, and sets a start that already
// respects the tolerance, which the ratio test in solve() relies on. With residuals from -2 to 6
// and a = 1, halfRange is 4, midRange 2 and the tolerance 0.25; a residual of 4 becomes 0.5.
VtToleranceSmoother::Frame VtToleranceSmoother::normalize(const double* x, double* y, int n, const Line& line,
                                                          double a, const int* allowed, int* states,
                                                          double* values) const {
  double lo = 0, hi = 0;
  for (int k = 0; k < n; ++k) {
    const double e = y[k] - line.intercept - line.slope * x[k];
    y[k] = e;
    if (k == 0 || e < lo) lo = e;
    if (k == 0 || e > hi) hi = e;
  }
  Frame frame;
  frame.halfRange = (hi - lo) / 2;
  frame.midRange = (hi + lo) / 2;
  // If all residuals are equal there is nothing to scale: the data become zeros, the tolerance is
  // 0, and callers test halfRange again before scaling back.
  frame.tolerance = frame.halfRange != 0 ? a / frame.halfRange : 0.0;
  for (int k = 0; k < n; ++k) {
    const double r = frame.halfRange != 0 ? (y[k] - frame.midRange) / frame.halfRange : y[k] - frame.midRange;
    y[k] = r;
    // The extreme samples are the likeliest to end on a bound, so they start there. A peak is
    // pulled down to its lower bound and a trough up to its upper one; with tolerance 0.25 a peak
    // at 1 starts at 0.75 with state -1.
    if (allowed[k] && r > 0.999) {
      states[k] = -1;
      values[k] = r - frame.tolerance;
    } else if (allowed[k] && r < -0.999) {
      states[k] = 1;
      values[k] = r + frame.tolerance;
    } else {
      states[k] = 0;
      // Shrinking moves a sample by tolerance * |r|, which is at most the tolerance because |r|
      // does not exceed 1. With 0.25, a sample at 0.5 starts at 0.375.
      values[k] = (1 - frame.tolerance) * r;
    }
  }
  return frame;
}

// The caller's states, values and slopes carry the running solution: normalize() fills them, the
// chunk and seam solves improve them, and the last solve() finishes them in normalised units
// before they are scaled back. b needs no scaling, since x is untouched, the removed line has no
// second derivative, and both energy terms grow with the square of the value scale.
int VtToleranceSmoother::smooth(const double* x, const double* y, int* states, const int* allowed,
                                double* values, double a, double b, double* slopes, int chunkLength,
                                int overlap, int verbose, int fixedLeft, int fixedRight) {
  const int n = count_;
  if (n == 0) return 0;
  if (n == 1) {
    states[0] = 0;
    values[0] = y[0];
    slopes[0] = 0;
    return 0;
  }
  if (n == 2) {
    const double slope = (y[1] - y[0]) / (x[1] - x[0]);
    for (int k = 0; k < 2; ++k) {
      states[k] = 0;
      values[k] = y[k];
      slopes[k] = slope;
    }
    return 0;
  }
  fixedLeft = std::clamp(fixedLeft, 0, n);
  // Limited by what fixedLeft leaves over, so the two held ends cannot overlap on a short track.
  fixedRight = std::clamp(fixedRight, 0, n - fixedLeft);
  if (verbose) std::cout << n << " ";

  bool fits = false;
  const Line line = fitLine(x, y, n, a, fits, states, values, slopes);
  if (fits) {
    if (verbose) std::cout << "L ";
    if (stopWhenLinear) {
      // A fitting line is accepted only if it meets the fixed samples exactly. Otherwise the work
      // goes on, and normalize() overwrites the values and states that fitLine() wrote.
      bool exact = true;
      for (int k = 0; k < fixedLeft; ++k) exact = exact && values[k] == y[k];
      for (int k = n - fixedRight; k < n; ++k) exact = exact && values[k] == y[k];
      if (exact) return 0;
    }
  }

  // The work is done on a copy because the original y is needed at the end to restore the held
  // samples.
  double* r = residuals_.data();
  std::copy(y, y + n, r);
  const Frame frame = normalize(x, r, n, line, a, allowed, states, values);

  int steps = 0;
  // True once n exceeds chunkLength: with 100, a track of 100 samples is solved in one go and one
  // of 101 in two chunks.
  const bool chunked = chunkLength > 0 && (n - 1) / chunkLength > 0;
  if (chunked)
    solveChunks(x, states, allowed, values, slopes, frame.tolerance, b, chunkLength, overlap, verbose, steps);

  // The fixed ends are held on their samples.
  for (int k = 0; k < fixedLeft; ++k) {
    // Any non-zero state holds a value in the factorisation, so 1 here means held and not on the
    // upper bound. This has to come after solveChunks(), which writes these samples as if they
    // were free to move, and before the later solves.
    states[k] = 1;
    values[k] = r[k];
  }
  for (int k = n - fixedRight; k < n; ++k) {
    states[k] = 1;
    values[k] = r[k];
  }
  if (chunked)
    solveSeams(x, states, allowed, values, slopes, frame.tolerance, b, chunkLength, overlap, fixedLeft,
               fixedRight, steps);
  double energyStart = 0, energyEnd = 0;
  steps += solve(x, r, values, slopes, states, allowed, n, frame.tolerance, b, fixedLeft, fixedRight,
                 energyStart, energyEnd);

  const double h = frame.halfRange;
  for (int k = 0; k < n; ++k) {
    // Undoes normalize(): scale by halfRange, then add midRange and the line. A slope takes only
    // the scale and the line's slope, since a constant offset does not change it.
    const double base = x[k] * line.slope + line.intercept + frame.midRange;
    values[k] = (h != 0 ? values[k] * h : values[k]) + base;
    r[k] = (h != 0 ? r[k] * h : r[k]) + base;
    slopes[k] = (h != 0 ? slopes[k] * h : slopes[k]) + line.slope;
  }
  // Held ends keep their data exactly, not just to within rounding.
  for (int k = 0; k < fixedLeft; ++k) values[k] = y[k];
  for (int k = n - fixedRight; k < n; ++k) values[k] = y[k];

  if (verbose) {
    std::cout << steps << " " << energyEnd * h * h << "(" << energyStart * h * h << ") ";
    std::cout.flush();
  }
  return steps;
}

// Splits n samples into c + 1 chunks of nearly equal size, neighbours sharing 2 * o samples. For n
// = 250, chunkLength 100 and overlap 20 there are three chunks with size 83, extra 1 and o = 20:
// 0..103, 64..186 and 147..249, each pair sharing 40.
std::vector<std::pair<int, int>> VtToleranceSmoother::chunkRanges(int n, int chunkLength, int overlap) {
  std::vector<std::pair<int, int>> ranges;
  if (n <= 0) return ranges;
  const int c = chunkLength > 0 ? (n - 1) / chunkLength : 0;
  if (c == 0) {
    ranges.emplace_back(0, n - 1);
    return ranges;
  }
  const int size = n / (c + 1);
  const int extra = n % (c + 1);
  // Capped below the chunk size so that start still moves forward by at least one sample from
  // chunk to chunk.
  const int o = std::max(0, std::min(overlap, size - 1));
  int start = 0;
  for (int i = 0; i <= c; ++i) {
    int len = size + (i < extra ? 1 : 0) + o;
    // Inner chunks reach over both neighbours, the first and last over one.
    if (i > 0 && i < c) len += o;
    len = std::min(len, n - start);
    ranges.emplace_back(start, start + len - 1);
    start += len - 2 * o;
  }
  return ranges;
}

void VtToleranceSmoother::solveChunks(const double* x, int* states, const int* allowed, double* values,
                                      double* slopes, double a, double b, int chunkLength, int overlap,
                                      int verbose, int& steps) {
  const int n = count_;
  const double* r = residuals_.data();
  const std::vector<std::pair<int, int>> ranges = chunkRanges(n, chunkLength, overlap);
  const int c = int(ranges.size()) - 1;
  if (verbose) std::cout << c + 1 << " ";
  const int size = n / (c + 1);
  // Must match the 2 * o samples shared by neighbours in chunkRanges(), as it says how many
  // samples to fade here and how many to save for the next chunk.
  const int blend = 2 * std::max(0, std::min(overlap, size - 1));
  for (int i = 0; i <= c; ++i) {
    if (verbose) std::cout << i + 1 << " ";
    const int start = ranges[i].first;
    const int len = ranges[i].second - start + 1;
    const double* cx = x + start;
    double* cy = chunkY_.data();
    double* cv = chunkValues_.data();
    double* cs = chunkSlopes_.data();
    int* cst = chunkStates_.data();
    std::copy(r + start, r + start + len, cy);

    bool fits = false;
    const Line line = fitLine(cx, cy, len, a, fits, cst, cv, cs);
    if (!fits) {
      // The chunk's data are already normalised for the track but get a line and scale of their
      // own, with the tolerance rescaled to match, so the start is good locally too. The result is
      // mapped back to track units below.
      const Frame frame = normalize(cx, cy, len, line, a, allowed + start, cst, cv);
      double e0, e1;
      steps += solve(cx, cy, cv, cs, cst, allowed + start, len, frame.tolerance, b, 0, 0, e0, e1);
      const double h = frame.halfRange;
      for (int k = 0; k < len; ++k) {
        cv[k] = (h != 0 ? cv[k] * h : cv[k]) + cx[k] * line.slope + line.intercept + frame.midRange;
        cs[k] = (h != 0 ? cs[k] * h : cs[k]) + line.slope;
      }
    }

    for (int k = 0; k < len; ++k) {
      const int g = start + k;
      if (i > 0 && k < blend) {
        // The chunk's own start is its least reliable part, the previous
        // chunk's values there are well inside it: fade from one to the other.
        const double w = double(k + 1) / double(blend + 1);
        // A sample stays on a bound only if both chunks put it on the same one; the value is then
        // set from the data so that it lies exactly there. Otherwise it becomes free with a mix of
        // the two values. For an allowed sample both lie within the tolerance, so the mix does as
        // well. With blend 40, w runs from 1/41 to 40/41.
        const int saved = savedStates_[k];
        if (saved == 1 && cst[k] == 1) {
          states[g] = 1;
          values[g] = r[g] + a;
        } else if (saved == -1 && cst[k] == -1) {
          states[g] = -1;
          values[g] = r[g] - a;
        } else {
          states[g] = 0;
          values[g] = (1 - w) * savedValues_[k] + w * cv[k];
        }
        // Slopes are not faded: solve() recomputes them from the values, except at the held edges
        // of a seam window.
        slopes[g] = cs[k];
      } else {
        states[g] = cst[k];
        values[g] = cv[k];
        slopes[g] = cs[k];
      }
    }
    if (i < c) {
      // Saved from the merged track arrays, because the next chunk writes over these same samples.
      const int from = start + len - blend;
      for (int k = 0; k < blend; ++k) {
        savedValues_[k] = values[from + k];
        savedStates_[k] = states[from + k];
      }
    }
  }
}

// The whole-track solve moves every seam at once, so each of its steps costs
// the whole track while their number grows with the number of seams. The
// seams lie far apart and hardly influence each other: solving each one in
// a window first, with the window's edge samples held in value and slope
// (which makes the window's problem exactly the track's problem for the
// rest held), leaves the whole-track solve little more than a check.
void VtToleranceSmoother::solveSeams(const double* x, int* states, const int* allowed, double* values,
                                     double* slopes, double a, double b, int chunkLength, int overlap,
                                     int fixedLeft, int fixedRight, int& steps) {
  const int n = count_;
  const double* r = residuals_.data();
  const std::vector<std::pair<int, int>> ranges = chunkRanges(n, chunkLength, overlap);
  const int size = n / int(ranges.size());
  const int blend = 2 * std::max(0, std::min(overlap, size - 1));
  // Room on both sides of the faded samples, at least 8 even without overlap. For the seam
  // starting at 64 with blend 40, the window is 24..143.
  const int margin = std::max(blend, 8);
  for (size_t i = 1; i < ranges.size(); ++i) {
    // Windows stop short of the fixed ends, whose values must not move.
    const int first = std::max(ranges[i].first - margin, fixedLeft);
    const int last = std::min(ranges[i].first + blend - 1 + margin, n - 1 - fixedRight);
    const int len = last - first + 1;
    if (len < 4) continue;
    // The edge states are only borrowed: 1 holds the edge value wherever it lies, and the
    // heldStart and heldEnd counts of 1 keep solve() from releasing it. The value does not move,
    // so the old state still describes it afterwards.
    const int keepFirst = states[first], keepLast = states[last];
    states[first] = states[last] = 1;
    double e0, e1;
    steps += solve(x + first, r + first, values + first, slopes + first, states + first, allowed + first, len,
                   a, b, 1, 1, e0, e1, true);
    states[first] = keepFirst;
    states[last] = keepLast;
  }
}

// ---------------------------------------------------------------------------
// The active-set solve

void VtToleranceSmoother::assemble(const double* x, int n, double b) {
  // Builds the symmetric matrix of the energy with variables interleaved, value k at 2k and slope
  // k at 2k + 1. A span couples only its two ends, so a diagonal and three entries to the right
  // suffice. With h = 1 the first row is 12, 6, -12, 6; for values 0, 1 and slopes 1, 1 it gives 0
  // + 6 - 12 + 6 = 0, as a straight line has no bending.
  const int N = 2 * n;
  std::fill(band_.begin(), band_.begin() + 4 * N, 0.0);
  double* B = band_.data();
  auto at = [B](int i, int d) -> double& { return B[4 * i + d]; };
  for (int k = 0; k + 1 < n; ++k) {
    const double h = x[k + 1] - x[k];
    const double h2 = h * h, h3 = h2 * h;
    const int i = 2 * k;
    at(i, 0) += 12 / h3;
    at(i, 1) += 6 / h2;
    at(i, 2) += -12 / h3;
    at(i, 3) += 6 / h2;
    at(i + 1, 0) += 4 / h;
    at(i + 1, 1) += -6 / h2;
    at(i + 1, 2) += 2 / h;
    at(i + 2, 0) += 12 / h3;
    at(i + 2, 1) += -6 / h2;
    at(i + 3, 0) += 4 / h;
  }
  // The fidelity term touches only the value diagonals; its linear part, -b * y, is added in
  // gradient().
  for (int k = 0; k < n; ++k) at(2 * k, 0) += b;

  // The slope–slope and value–value blocks and their couplings.
  for (int k = 0; k < n; ++k) {
    // Copies of the band sorted by kind. Slope couplings are negated because they form the
    // right-hand side of the slope equations. The slope block has to be refilled before each
    // optimalSlopes() call, which factors it in place.
    const int v = 2 * k, s = v + 1;
    slopeBlock_[2 * k] = at(s, 0);
    slopeBlock_[2 * k + 1] = k + 1 < n ? at(s, 2) : 0.0;
    slopeCouplings_[3 * k] = k > 0 ? -at(v - 2, 3) : 0.0;
    slopeCouplings_[3 * k + 1] = -at(v, 1);
    slopeCouplings_[3 * k + 2] = k + 1 < n ? -at(s, 1) : 0.0;
    valueBlock_[2 * k] = at(v, 0);
    valueBlock_[2 * k + 1] = k + 1 < n ? at(v, 2) : 0.0;
    valueCouplings_[3 * k] = k > 0 ? at(v - 1, 1) : 0.0;
    valueCouplings_[3 * k + 1] = at(v, 1);
    valueCouplings_[3 * k + 2] = k + 1 < n ? at(v, 3) : 0.0;
  }
}

// Row i of the LDLᵀ factors of the band with the held values' rows and
// columns replaced by the identity: the pivot and the three multipliers
// into the following variables.
void VtToleranceSmoother::factorRow(int i, const int* state, int n, double out[4]) const {
  const int N = 2 * n;
  const double* F = factor_.data();
  const bool edges = edgeSlopesHeld_;
  // Odd variables are slopes, held only at the two edges and only in window solves; even ones are
  // values, held by any non-zero state.
  auto held = [state, edges, N](int v) {
    return (v & 1) ? edges && (v == 1 || v == N - 1) : state[v >> 1] != 0;
  };
  out[1] = out[2] = out[3] = 0.0;
  if (held(i)) {
    out[0] = 1.0;
    return;
  }
  double d = band(i, 0);
  // Only the three rows above reach this one. Held rows among them have zero multipliers and so
  // contribute nothing.
  for (int j = std::max(0, i - 3); j < i; ++j) {
    const double l = F[5 * j + (i - j)];
    d -= F[5 * j] * l * l;
  }
  // Written as a negated comparison so that NaN is caught too. A zero pivot marks a variable that
  // solveFactored() leaves unmoved.
  if (!(std::fabs(d) > kTiny)) {
    out[0] = 0.0;
    return;
  }
  out[0] = d;
  for (int m = i + 1; m <= i + 3 && m < N; ++m) {
    // A zero multiplier into a held variable cuts it off from the rows above, which keeps its step
    // at exactly 0.
    if (held(m)) continue;
    double v = band(i, m - i);
    for (int j = std::max(0, m - 3); j < i; ++j) v -= F[5 * j] * F[5 * j + (i - j)] * F[5 * j + (m - j)];
    out[m - i] = v / d;
  }
}

void VtToleranceSmoother::factorAll(const int* state, int n) {
  const int N = 2 * n;
  for (int i = 0; i < N; ++i) {
    double row[4];
    factorRow(i, state, n, row);
    // Four entries are copied per row of five; the fifth is the right-hand side or solution and is
    // left alone.
    std::copy(row, row + 4, factor_.begin() + 5 * i);
  }
}

// After the held state of variable `changed` flipped: rows before it keep
// their factors; the rows from three before it on are recomputed until
// three consecutive rows past it come out exactly as they were, from where
// on every row would (each row depends only on the three above it).
void VtToleranceSmoother::refactorFrom(int changed, const int* state, int n) {
  const int N = 2 * n;
  int unchanged = 0;
  for (int i = std::max(0, changed - 3); i < N; ++i) {
    double row[4];
    factorRow(i, state, n, row);
    double* stored = &factor_[5 * i];
    // Exact comparison is meant: equal inputs give equal rows, so three identical rows in a row
    // prove that the rest would not change.
    const bool same =
        row[0] == stored[0] && row[1] == stored[1] && row[2] == stored[2] && row[3] == stored[3];
    std::copy(row, row + 4, stored);
    if (i > changed) {
      unchanged = same ? unchanged + 1 : 0;
      if (unchanged == 3) return;
    }
  }
}

void VtToleranceSmoother::solveFactored(int n) {
  const int N = 2 * n;
  double* F = factor_.data();
  // Forward substitution with the unit lower factor; the last three results
  // stay in registers, and the term of the newest one is taken last so that
  // the others are off the chain of dependent operations.
  double z1 = 0, z2 = 0, z3 = 0;  // z[i-1], z[i-2], z[i-3]
  for (int i = 0; i < N; ++i) {
    // The multiplier into row i sits in the row it comes from, at an offset equal to the distance
    // between them.
    const double l3 = i >= 3 ? F[5 * (i - 3) + 3] : 0.0;
    const double l2 = i >= 2 ? F[5 * (i - 2) + 2] : 0.0;
    const double l1 = i >= 1 ? F[5 * (i - 1) + 1] : 0.0;
    const double z = F[5 * i + 4] - l3 * z3 - l2 * z2 - l1 * z1;
    F[5 * i + 4] = z;
    z3 = z2;
    z2 = z1;
    z1 = z;
  }
  // Division by the pivots and back substitution.
  double x1 = 0, x2 = 0, x3 = 0;  // x[i+1], x[i+2], x[i+3]
  for (int i = N - 1; i >= 0; --i) {
    const double* row = &F[5 * i];
    const double y = row[0] != 0 ? row[4] / row[0] : 0.0;
    const double x = y - row[3] * x3 - row[2] * x2 - row[1] * x1;
    F[5 * i + 4] = x;
    x3 = x2;
    x2 = x1;
    x1 = x;
  }
}

// The slopes that minimise the energy for the current values: the
// tridiagonal slope block, factored as LDLᵀ, against the values' couplings.
void VtToleranceSmoother::optimalSlopes(const double* f, double* s, int n) {
  double* S = slopeBlock_.data();
  const double* C = slopeCouplings_.data();
  // With the edge slopes held only the inner ones are solved for, the held
  // ones moving to the right-hand side.
  const int lo = edgeSlopesHeld_ ? 1 : 0;
  const int hi = edgeSlopesHeld_ ? n - 1 : n;
  // Read before the loops; the held slopes themselves lie outside lo..hi and are not written.
  const double heldFirst = s[0], heldLast = s[n - 1];
  for (int k = lo; k < hi; ++k) {
    double rhs = C[3 * k + 1] * f[k];
    if (k > 0) rhs += C[3 * k] * f[k - 1];
    if (k + 1 < n) rhs += C[3 * k + 2] * f[k + 1];
    if (edgeSlopesHeld_) {
      // With three samples, k = 1 is also n - 2, and the single inner slope takes both held
      // neighbours.
      if (k == 1) rhs -= S[1] * heldFirst;
      if (k == n - 2) rhs -= S[2 * k + 1] * heldLast;
    }
    s[k] = rhs;
  }
  // Factor in place: S[2k] the pivot, S[2k+1] the multiplier to k + 1.
  for (int k = lo; k < hi; ++k) {
    if (k > lo) {
      const double l = S[2 * k - 1];
      S[2 * k] -= S[2 * k - 2] * l * l;
      s[k] -= l * s[k - 1];
    }
    if (k + 1 < hi) S[2 * k + 1] /= S[2 * k];
  }
  for (int k = lo; k < hi; ++k) s[k] /= S[2 * k];
  for (int k = hi - 2; k >= lo; --k) s[k] -= S[2 * k + 1] * s[k + 1];
}

void VtToleranceSmoother::gradient(const double* y, const double* f, const double* s, int n, double b) {
  const double* V = valueBlock_.data();
  const double* C = valueCouplings_.data();
  for (int k = 0; k < n; ++k) {
    // Half the derivative of the energy by value k, which suits a Newton step with the band
    // matrix, itself half the second derivative. The diagonal already contains b.
    double g = V[2 * k] * f[k] + C[3 * k + 1] * s[k] - b * y[k];
    if (k > 0) g += V[2 * k - 1] * f[k - 1] + C[3 * k] * s[k - 1];
    if (k + 1 < n) g += V[2 * k + 1] * f[k + 1] + C[3 * k + 2] * s[k + 1];
    gradient_[k] = g;
  }
}

double VtToleranceSmoother::bendingEnergy(const double* f, const double* s, int n, double b) const {
  const int N = 2 * n;
  auto var = [f, s](int i) { return (i & 1) ? s[i >> 1] : f[i >> 1]; };
  double e = 0, fidelity = 0;
  for (int i = 0; i < N; ++i) {
    const double vi = var(i);
    double row = band(i, 0) * vi;
    // Only the upper half of the symmetric matrix is stored, so off-diagonal terms count twice.
    for (int d = 1; d <= 3 && i + d < N; ++d) row += 2 * band(i, d) * var(i + d);
    e += vi * row;
  }
  for (int k = 0; k < n; ++k) fidelity += f[k] * f[k];
  // The band includes b on its value diagonals; taking b * f² off again leaves the bending part
  // alone, without the distance from the data.
  return e - b * fidelity;
}

int VtToleranceSmoother::solve(const double* x, const double* y, double* f, double* s, int* state,
                               const int* allowed, int n, double a, double b, int heldStart, int heldEnd,
                               double& energyStart, double& energyEnd, bool edgeSlopesHeld) {
  double* F = factor_.data();
  // Kept in a member because factorRow() and optimalSlopes() read it, so it has to be set before
  // either runs.
  edgeSlopesHeld_ = edgeSlopesHeld && n >= 3;
  assemble(x, n, b);
  factorAll(state, n);
  // Makes the energy stationary in the free slopes. The Newton system keeps that true along the
  // whole step, even a shortened one, which is why the slopes' right-hand side below is 0.
  optimalSlopes(f, s, n);
  gradient(y, f, s, n, b);
  energyStart = energyEnd = bendingEnergy(f, s, n, b);

  int steps = 0;
  int passes = 0;
  std::vector<int> released;
  for (;;) {
    // Newton step of the free variables; held values stay.
    for (int k = 0; k < n; ++k) {
      F[5 * (2 * k) + 4] = state[k] == 0 ? -gradient_[k] : 0.0;
      F[5 * (2 * k + 1) + 4] = 0.0;
    }
    solveFactored(n);
    ++steps;

    // Ratio test: the first bound the step would cross.
    double D = 1.0;
    int blocking = -1, blockingState = 0;
    for (int k = 0; k < n; ++k) {
      // Samples that are not allowed a bound are free to leave the tolerance band and cannot block
      // a step.
      if (state[k] != 0 || !allowed[k]) continue;
      const double df = F[5 * (2 * k) + 4];
      const double next = f[k] + df;
      double t;
      int side;
      if (next > y[k] + a + kTiny) {
        // Fraction of the step at which the bound is met: from f = y with a = 0.25 and df = 1, it
        // is 0.25. The smallest fraction decides how far all samples move.
        t = (y[k] + a - f[k]) / df;
        side = 1;
      } else if (next < y[k] - a - kTiny) {
        t = (y[k] - a - f[k]) / df;
        side = -1;
      } else {
        continue;
      }
      if (t < 0) t = 0;  // already on the bound by rounding
      if (t < D) {
        D = t;
        blocking = k;
        blockingState = side;
      }
    }
    for (int k = 0; k < n; ++k) {
      f[k] += D * F[5 * (2 * k) + 4];
      s[k] += D * F[5 * (2 * k + 1) + 4];
    }
    if (blocking >= 0) {
      state[blocking] = blockingState;
      // Set from the data rather than left to the step's rounding, so the sample lies exactly on
      // its bound.
      f[blocking] = y[blocking] + blockingState * a;
      refactorFrom(2 * blocking, state, n);
      gradient(y, f, s, n, b);
      // One more sample is held after a blocked step, so there can be at most n of these in a row
      // before a full step is reached.
      continue;
    }

    gradient(y, f, s, n, b);
    energyEnd = bendingEnergy(f, s, n, b);
    released.clear();
    for (int k = heldStart; k < n - heldEnd; ++k) {
      // On the upper bound a positive gradient means that a lower value reduces the energy, so the
      // sample is let go; on the lower bound the signs are reversed. The held ends are outside the
      // loop and stay.
      if ((state[k] == 1 && gradient_[k] > kTiny) || (state[k] == -1 && gradient_[k] < -kTiny)) {
        state[k] = 0;
        released.push_back(k);
      }
    }
    ++passes;
    if (released.empty() || passes >= kReleasePasses) break;
    // Many separate updates would cost more than one full factorisation. With n = 160, ten
    // released samples are updated one by one and eleven trigger factorAll().
    if (released.size() * 16 > size_t(n)) {
      factorAll(state, n);
    } else {
      for (int k : released) refactorFrom(2 * k, state, n);
    }
  }
  edgeSlopesHeld_ = false;
  return steps;
}
