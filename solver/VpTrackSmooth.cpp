/*
 * Smooths marker tracks one coordinate at a time and uses the result to fill missing frames, to
 * move measured globs, or both. smoothTracks gathers a marker's samples per camera and hands x and
 * y separately to VpSmoothTrack, which keeps a straight line if it fits within the tolerance and
 * otherwise runs VpFitTube on scaled residuals. VpFitTube alternates band solves with changes to
 * the set of values held at a band edge. Its unknowns are interleaved, so index 2i is a value and
 * 2i + 1 its slope. Frames, markers, cameras and globs are numbered from 1.
 */
#include "solver/VpTrackSmooth.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "solver/VpImageSet.h"

VpHermiteBasis::VpHermiteBasis(double length, double tau) {
  double t2 = tau * tau, t3 = t2 * tau;
  h00 = 2 * t3 - 3 * t2 + 1;
  h01 = 1 - h00;
  h10 = (t3 - 2 * t2 + tau) * length;
  h11 = (t3 - t2) * length;
}

double VpHermiteBasis::evaluate(double m0, double p0, double p1, double m1) const {
  return p0 * h00 + p1 * h01 + m0 * h10 + m1 * h11;
}

// ---- Band LDLᵀ ---------------------------------------------------------------------

void VpBandFactor(int size, int b, double* const* a, double** f) {
  for (int i = 0; i < size; ++i) {
    double d = a[i][0];
    for (int k = std::max(0, i - b + 1); k < i; ++k) d -= f[k][0] * f[k][i - k] * f[k][i - k];
    f[i][0] = d;
    for (int j = 1; j < b; ++j) {
      // A pivot within 1e-12 of zero gets a zero row in L instead of a division. solveFree uses
      // the same limit and yields 0 for that unknown.
      if (i + j >= size || std::fabs(d) <= 1e-12) {
        f[i][j] = 0.0;
        continue;
      }
      double v = a[i][j];
      // k starts where both factor entries lie inside the band: for b = 4, i = 5, j = 2 the first
      // k is 4, reading f[4][1] and f[4][3].
      for (int k = std::max(0, i + j - b + 1); k < i; ++k) v -= f[k][0] * f[k][i - k] * f[k][i + j - k];
      f[i][j] = v / d;
    }
  }
}

void VpCheckBandFactor(int size, int b, double* const* a, double* const* f) {
  // Slot 0 of a factor row holds D, so the unit diagonal of L has to be supplied here.
  auto l = [&](int k, int i) { return i == k ? 1.0 : (i > k && i - k < b ? f[k][i - k] : 0.0); };
  for (int i = 0; i < size; ++i)
    for (int j = i; j < std::min(size, i + b); ++j) {
      double v = 0;
      for (int k = std::max(0, j - b + 1); k <= i; ++k) v += l(k, i) * f[k][0] * l(k, j);
      if (std::fabs(v - a[i][j - i]) <= 1e-10) continue;
      if (j == i)
        std::cerr << "Diagonal evaluation error, row " << i << std::endl;
      else
        std::cerr << "Off diagonal evaluation error, row " << i << ", column " << j << std::endl;
    }
}

namespace {

// In the interleaved order the farthest coupling is from a value to the slope at the next sample,
// three places on, so four entries per row suffice.
const int kBand = 4;

// K (bending energy) plus c on the value diagonals, in band rows.
void stiffness(int n, const double* t, double c, std::vector<std::vector<double>>& a) {
  a.assign(size_t(2 * n), std::vector<double>(kBand, 0.0));
  for (int i = 0; i + 1 < n; ++i) {
    // h is a divisor, so t must be strictly increasing.
    double h = t[i + 1] - t[i], h2 = h * h, h3 = h2 * h;
    // Hermite element matrix for value, slope, value, slope at the two ends; xᵀKx is the integral
    // of the squared second derivative over the interval.
    const double k[4][4] = {{12 / h3, 6 / h2, -12 / h3, 6 / h2},
                            {6 / h2, 4 / h, -6 / h2, 2 / h},
                            {-12 / h3, -6 / h2, 12 / h3, -6 / h2},
                            {6 / h2, 2 / h, -6 / h2, 4 / h}};
    // Upper triangle only, added because an inner sample belongs to two intervals. For i = 1, r =
    // 1, q = 3 the entry goes to a[3][2].
    for (int r = 0; r < 4; ++r)
      for (int q = r; q < 4; ++q) a[size_t(2 * i + r)][size_t(q - r)] += k[r][q];
  }
  for (int i = 0; i < n; ++i) a[size_t(2 * i)][0] += c;
}

// A·x with A in symmetric band rows.
std::vector<double> times(const std::vector<std::vector<double>>& a, const std::vector<double>& x) {
  int m = int(x.size());
  std::vector<double> y(x.size(), 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < kBand && i + j < m; ++j) {
      y[size_t(i)] += a[size_t(i)][size_t(j)] * x[size_t(i + j)];
      // An off-diagonal entry also stands for its mirror below the diagonal; the diagonal itself,
      // j = 0, must count once.
      if (j) y[size_t(i + j)] += a[size_t(i)][size_t(j)] * x[size_t(i)];
    }
  return y;
}

// Solves A·δ = r with the fixed unknowns held at 0 (their rows and columns
// replaced by the unit row).
std::vector<double> solveFree(std::vector<std::vector<double>> a, std::vector<double> r,
                              const std::vector<char>& fixed) {
  int m = int(r.size());
  // a and r are copies, so the caller's matrix survives for the next pass. Clearing the column as
  // well as the row keeps the matrix symmetric, and r needs no correction because the held change
  // is 0.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < kBand && i + j < m; ++j)
      if (fixed[size_t(i)] || fixed[size_t(i + j)])
        a[size_t(i)][size_t(j)] = j == 0 && fixed[size_t(i)] ? 1.0 : 0.0;
  for (int i = 0; i < m; ++i)
    if (fixed[size_t(i)]) r[size_t(i)] = 0;
  std::vector<double*> ar(static_cast<size_t>(m)), fr(static_cast<size_t>(m));
  std::vector<std::vector<double>> f(size_t(m), std::vector<double>(kBand + 1, 0.0));
  for (int i = 0; i < m; ++i) {
    ar[size_t(i)] = a[size_t(i)].data();
    fr[size_t(i)] = f[size_t(i)].data();
  }
  VpBandFactor(m, kBand, ar.data(), fr.data());
  // Forward substitution, pivots, back substitution.
  std::vector<double> z(r);
  // L(i + j, i) is stored in row i, so the forward sweep pushes each finished z[i] into later
  // rows, while the backward sweep pulls from them.
  for (int i = 0; i < m; ++i)
    for (int j = 1; j < kBand && i + j < m; ++j) z[size_t(i + j)] -= f[size_t(i)][size_t(j)] * z[size_t(i)];
  for (int i = 0; i < m; ++i)
    z[size_t(i)] = std::fabs(f[size_t(i)][0]) > 1e-12 ? z[size_t(i)] / f[size_t(i)][0] : 0;
  for (int i = m - 1; i >= 0; --i)
    for (int j = 1; j < kBand && i + j < m; ++j) z[size_t(i)] -= f[size_t(i)][size_t(j)] * z[size_t(i + j)];
  return z;
}

// Gives xᵀKx, which is the bending energy alone when k was built with c = 0.
double energy(const std::vector<std::vector<double>>& k, const std::vector<double>& x) {
  std::vector<double> kx = times(k, x);
  double e = 0;
  for (size_t i = 0; i < x.size(); ++i) e += x[i] * kx[i];
  return e;
}

}  // namespace

// Eliminates without pivoting, which works because for increasing t each diagonal entry is twice
// the sum of its neighbours in the row. Values 0 and 1 one unit apart give 4·s0 + 2·s1 = 6 and
// 2·s0 + 4·s1 = 6, so both slopes are 1. A single sample gets slope 0.
void VpSplineSlopes(int n, const double* t, const double* v, double* s) {
  if (n < 2) {
    if (n == 1) s[0] = 0;
    return;
  }
  // The slope rows of the stiffness: a tridiagonal system given the values.
  std::vector<double> lo(size_t(n), 0), di(size_t(n), 0), up(size_t(n), 0), r(size_t(n), 0);
  for (int i = 0; i + 1 < n; ++i) {
    double h = t[i + 1] - t[i], h2 = h * h;
    di[size_t(i)] += 4 / h;
    di[size_t(i + 1)] += 4 / h;
    up[size_t(i)] += 2 / h;
    lo[size_t(i + 1)] += 2 / h;
    r[size_t(i)] -= 6 / h2 * v[i] - 6 / h2 * v[i + 1];
    r[size_t(i + 1)] -= 6 / h2 * v[i] - 6 / h2 * v[i + 1];
  }
  for (int i = 1; i < n; ++i) {
    double w = lo[size_t(i)] / di[size_t(i - 1)];
    di[size_t(i)] -= w * up[size_t(i - 1)];
    r[size_t(i)] -= w * r[size_t(i - 1)];
  }
  s[n - 1] = r[size_t(n - 1)] / di[size_t(n - 1)];
  for (int i = n - 2; i >= 0; --i) s[i] = (r[size_t(i)] - up[size_t(i)] * s[i + 1]) / di[size_t(i)];
}

// The intercept and slope are set even when the result is false, and VpSmoothTrack relies on that
// to subtract the line. Flags, values and slopes are written on success alone.
bool VpFitLineWithin(int n, const double* t, const double* y, int* flags, double* values, double* slopes,
                     double tol, double* intercept, double* slope) {
  double st = 0, sy = 0, stt = 0, sty = 0;
  for (int i = 0; i < n; ++i) {
    st += t[i];
    sy += y[i];
    stt += t[i] * t[i];
    sty += t[i] * y[i];
  }
  double den = n * stt - st * st;
  // den is 0 for a single sample; the line is then level through it.
  double b = den != 0 ? (n * sty - st * sy) / den : 0.0;
  double a = n > 0 ? (sy - b * st) / n : 0.0;
  *intercept = a;
  *slope = b;
  for (int i = 0; i < n; ++i)
    if (std::fabs(y[i] - (a + b * t[i])) > tol) return false;
  for (int i = 0; i < n; ++i) {
    flags[i] = 0;
    values[i] = a + b * t[i];
    slopes[i] = b;
  }
  return true;
}

// Minimises xᵀKx + weight · Σ(value − y)² subject to |value − y| ≤ tol. On entry the values must
// lie inside the band and nonzero flags name those held at an edge; the slopes are computed here
// and are never held.
int VpFitTube(int n, const double* t, const double* y, double* values, double* slopes, int* flags, double tol,
              double weight, double* energyBefore, double* energyAfter) {
  std::vector<std::vector<double>> a, k;
  // a drives the solves, while k, without the weight, serves to report bending energy.
  stiffness(n, t, weight, a);
  stiffness(n, t, 0.0, k);
  int m = 2 * n;
  std::vector<double> x(static_cast<size_t>(m));
  VpSplineSlopes(n, t, values, slopes);
  for (int i = 0; i < n; ++i) {
    x[size_t(2 * i)] = values[i];
    x[size_t(2 * i + 1)] = slopes[i];
  }
  *energyBefore = energy(k, x);
  // Half the gradient of the objective; the missing factor 2 changes neither the step nor the
  // signs tested below.
  auto gradient = [&]() {
    std::vector<double> g = times(a, x);
    for (int i = 0; i < n; ++i) g[size_t(2 * i)] -= weight * y[i];
    return g;
  };
  int passes = 0;
  // Every pass either takes a full step or fixes one more value; releases
  // are bounded like the passes.
  for (int guard = 0; guard < 8 * n + 16; ++guard) {
    std::vector<char> fixed(size_t(m), 0);
    for (int i = 0; i < n; ++i) fixed[size_t(2 * i)] = flags[i] != 0;
    std::vector<double> g = gradient(), r(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) r[size_t(i)] = -g[size_t(i)];
    // The objective is quadratic, so the full step lands on its minimum over the free unknowns.
    std::vector<double> d = solveFree(a, r, fixed);
    ++passes;
    double e = 1.0;
    int limit = -1, side = 0;
    // Shortens the step to the first band edge met: a value at 0.5 with change 1.0 and upper edge
    // 1.0 gives e = 0.5.
    for (int i = 0; i < n; ++i) {
      if (flags[i]) continue;
      double v = x[size_t(2 * i)], dv = d[size_t(2 * i)];
      double up = y[i] + tol, lo = y[i] - tol;
      if (v + dv > up + 1e-13 && dv > 0) {
        double f = (up - v) / dv;
        if (f < e) e = f, limit = i, side = 1;
      } else if (v + dv < lo - 1e-13 && dv < 0) {
        double f = (lo - v) / dv;
        if (f < e) e = f, limit = i, side = -1;
      }
    }
    // A value past its edge by rounding gives a negative fraction, which would reverse the step.
    e = std::max(0.0, e);
    for (int i = 0; i < m; ++i) x[size_t(i)] += e * d[size_t(i)];
    if (limit >= 0) {
      flags[limit] = side;
      // Placed exactly on the edge, so rounding in the step does not build up.
      x[size_t(2 * limit)] = y[limit] + side * tol;
      continue;
    }
    // Full step: release constrained values whose multiplier has the wrong sign.
    g = gradient();
    bool released = false;
    // At the upper edge a positive gradient means that lowering the value reduces the objective,
    // so it need not be held. The lower edge mirrors this.
    for (int i = 0; i < n; ++i)
      if ((flags[i] == 1 && g[size_t(2 * i)] > 1e-13) || (flags[i] == -1 && g[size_t(2 * i)] < -1e-13)) {
        flags[i] = 0;
        released = true;
      }
    // With nothing to release the fit is finished. Otherwise the loop may run to its pass limit,
    // 40 for n = 3, and the latest x is returned.
    if (!released) break;
  }
  for (int i = 0; i < n; ++i) {
    values[i] = x[size_t(2 * i)];
    slopes[i] = x[size_t(2 * i + 1)];
  }
  *energyAfter = energy(k, x);
  return passes;
}

void VpSmoothTrack(int n, const double* t, const double* y, int* flags, double* values, double* slopes,
                   double tol, double weight, int /*window*/, int /*overlap*/, bool verbose) {
  if (verbose) std::cout << n << " " << std::flush;
  double a, b;
  if (VpFitLineWithin(n, t, y, flags, values, slopes, tol, &a, &b)) {
    if (verbose) std::cout << "L " << std::flush;
    return;
  }
  // Residuals from the line scaled into [−1, 1], the band with them.
  std::vector<double> r(static_cast<size_t>(n));
  double lo = 1e300, hi = -1e300;
  for (int i = 0; i < n; ++i) {
    r[size_t(i)] = y[i] - (a + b * t[i]);
    lo = std::min(lo, r[size_t(i)]);
    hi = std::max(hi, r[size_t(i)]);
  }
  // Residuals from −2 to 4 give half = 3 and mid = 1, so 4 maps to 1 and −2 to −1; a tolerance of
  // 1.5 becomes q = 0.5.
  double half = (hi - lo) / 2, mid = (hi + lo) / 2;
  if (!(half > 0)) half = 1;
  // Bending energy and squared misfit both scale with half², and taking off a line changes
  // neither, so the weight applies unscaled.
  double q = tol / half;
  for (int i = 0; i < n; ++i) {
    r[size_t(i)] = (r[size_t(i)] - mid) / half;
    // Extreme samples start held at the band edge nearer the centre: with q = 0.5, a residual of 1
    // starts at 0.5 with flag −1.
    if (r[size_t(i)] > 0.999) {
      flags[i] = -1;
      values[i] = r[size_t(i)] - q;
    } else if (r[size_t(i)] < -0.999) {
      flags[i] = 1;
      values[i] = r[size_t(i)] + q;
    } else {
      flags[i] = 0;
      // Moves the value by q·|r|, which stays within q because |r| ≤ 1.
      values[i] = (1 - q) * r[size_t(i)];
    }
  }
  double before, after;
  int passes = VpFitTube(n, t, r.data(), values, slopes, flags, q, weight, &before, &after);
  for (int i = 0; i < n; ++i) {
    // Undoes the scaling, then adds the line back. mid is a constant and so does not enter the
    // slopes.
    values[i] = values[i] * half + mid + a + b * t[i];
    slopes[i] = slopes[i] * half + b;
  }
  if (verbose)
    std::cout << passes << " " << after * half * half << "(" << before * half * half << ") " << std::flush;
}

// Modes 1 and 2 add globs in frames where the marker has none; modes 2 and 3 move the measured
// globs onto the curve. Marker and camera counts come from frame 1, so each frame is checked
// against its own counts before it is read.
void VpImageSet::smoothTracks(int mode, int first, int last, int window, int overlap, double tol,
                              double weight, double fillScale, bool verbose) {
  if (frameCount == 0) return;
  // The range stays within the set's frames whatever the caller passes.
  first = std::max(first, 1);
  last = std::min(last, int(frameCount));
  if (last < first) return;
  int r = frames[0].realMarkerCount;
  unsigned cams = frames[0].cameraCount;
  int h = last - first + 1;
  // Remembers a camera pointer for new globs. A camera without globs in the range keeps null, but
  // then no track has samples there and fill is not reached.
  std::vector<VpCamera*> camera(cams, nullptr);
  for (unsigned j = 0; j < cams; ++j)
    for (int l = first; l <= last && !camera[j]; ++l)
      if (j < frames[l - 1].cameraCount && frames[l - 1].cameras[j].globCount > 0)
        camera[j] = frames[l - 1].cameras[j].globs[0].camera;
  std::vector<double> t(static_cast<size_t>(h)), x(static_cast<size_t>(h)), y(static_cast<size_t>(h)),
      vx(static_cast<size_t>(h)), vy(static_cast<size_t>(h)), sx(static_cast<size_t>(h)),
      sy(static_cast<size_t>(h));
  std::vector<int> fx(static_cast<size_t>(h)), fy(static_cast<size_t>(h)), glob(static_cast<size_t>(h));
  double far = fillScale / 2;
  for (int i = 1; i <= r; ++i) {
    if (verbose) std::cout << "  Marker " << i << std::endl;
    for (unsigned j = 1; j <= cams; ++j) {
      std::cout << (verbose ? "Cam " : ".") << (verbose ? std::to_string(j) + " " : "") << std::flush;
      int k = 0;
      for (int l = first; l <= last && k < h; ++l) {
        const VpFrameImages_t& f = frames[l - 1];
        if (unsigned(i) > f.markerCount || j > f.cameraCount) continue;
        unsigned g = f.markers[i - 1].globIndex[j - 1];
        // Glob numbers start at 1, so 0 means that the marker has no glob in this camera.
        if (g == 0 || g > f.cameras[j - 1].globCount) continue;
        const VpGlobImage_t& gi = f.cameras[j - 1].globs[g - 1];
        t[size_t(k)] = l;
        x[size_t(k)] = gi.x;
        y[size_t(k)] = gi.y;
        // Kept for the write-back at the end; fill appends after the existing globs, so these
        // numbers stay valid.
        glob[size_t(k)] = int(g);
        ++k;
      }
      if (k == 0) {
        if (verbose) std::cout << std::endl;
        continue;
      }
      if (verbose) std::cout << k << " ";
      if (k > 2) {
        VpSmoothTrack(k, t.data(), x.data(), fx.data(), vx.data(), sx.data(), tol, weight, window, overlap,
                      verbose);
        VpSmoothTrack(k, t.data(), y.data(), fy.data(), vy.data(), sy.data(), tol, weight, window, overlap,
                      verbose);
      } else {
        // Two samples are joined by their chord, and a single one gets slope 0, which extends it
        // as a constant.
        double cx = 0, cy = 0;
        if (k == 2) cx = (x[1] - x[0]) / (t[1] - t[0]), cy = (y[1] - y[0]) / (t[1] - t[0]);
        for (int s = 0; s < k; ++s) {
          vx[size_t(s)] = x[size_t(s)];
          vy[size_t(s)] = y[size_t(s)];
          sx[size_t(s)] = cx;
          sy[size_t(s)] = cy;
        }
      }
      // Appends a glob at the end of the frame's list and assigns it to marker i. The count is
      // raised before entry n + 1 is written.
      auto fill = [&](int frame, double px, double py, double w) {
        unsigned n = globCount(unsigned(frame), j);
        setGlobCount(unsigned(frame), j, n + 1);
        VpGlobImage_t& g = globImage(unsigned(frame), j, n + 1);
        g = VpGlobImage_t(camera[j - 1], 1, px, py, w, true);
        assignGlob(unsigned(frame), j, n + 1, unsigned(i));
      };
      if (mode == 1 || mode == 2) {
        for (int s = 0; s + 1 < k; ++s) {
          double ta = t[size_t(s)], tb = t[size_t(s + 1)], len = tb - ta;
          for (int mfr = int(ta) + 1; mfr < int(tb); ++mfr) {
            VpHermiteBasis hb(len, (mfr - ta) / len);
            // The weight falls with the distance to the nearer sample. With fillScale = 10, a
            // frame 5 away inside a gap gets 1 / (0.25 + 1) = 0.8, while one 5 beyond an end gets
            // 0.5, since far is half of fillScale.
            double u = std::min(mfr - ta, tb - mfr) / fillScale;
            fill(mfr, hb.evaluate(sx[size_t(s)], vx[size_t(s)], vx[size_t(s + 1)], sx[size_t(s + 1)]),
                 hb.evaluate(sy[size_t(s)], vy[size_t(s)], vy[size_t(s + 1)], sy[size_t(s + 1)]),
                 1 / (u * u + 1));
          }
        }
        // Outside the samples the curve continues as a straight line with the end slope.
        for (int mfr = first; mfr < int(t[0]); ++mfr) {
          double jd = t[0] - mfr, u = jd / far;
          fill(mfr, vx[0] - jd * sx[0], vy[0] - jd * sy[0], 1 / (u * u + 1));
        }
        for (int mfr = int(t[size_t(k - 1)]) + 1; mfr <= last; ++mfr) {
          double jd = mfr - t[size_t(k - 1)], u = jd / far;
          fill(mfr, vx[size_t(k - 1)] + jd * sx[size_t(k - 1)], vy[size_t(k - 1)] + jd * sy[size_t(k - 1)],
               1 / (u * u + 1));
        }
      }
      // Filled globs already lie on the curve, so just the measured ones are moved.
      if (mode == 2 || mode == 3)
        for (int s = 0; s < k; ++s)
          globImage(unsigned(t[size_t(s)]), j, unsigned(glob[size_t(s)]))
              .setPosition(vx[size_t(s)], vy[size_t(s)]);
      if (verbose) std::cout << std::endl;
    }
  }
}
