/*
 * Answers separate geometric questions for the solver, each from its arguments alone and with no
 * state kept between calls. Points are row vectors, so transposeTimes is what carries a point
 * through a rotation. Moving a triple prepares shifted copies and leaves the fitting to
 * VpFrameFromTriples. The quadratic and Hermite interpolators describe their curve as a short
 * product of rotation factors, which combine turns into a value and its rates. The two trajectory
 * functions build the same residual rotation per sample, and one also differentiates it.
 */
#include "solver/VpGeometry.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "solver/VpImageSet.h"
#include "solver/VpInvertMatrix.h"
#include "solver/VpRotation.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

VpMatrix3 product(const VpMatrix3& a, const VpMatrix3& b) {
  VpMatrix3 r;
  VpMultiply(r, a, b);
  return r;
}

VpMatrix3 transposed(VpMatrix3 m) {
  m.transpose();
  return m;
}

VpMatrix3 power(VpMatrix3 m, double e) {
  VpScaleRotation(m, e);
  return m;
}

}  // namespace

// ---- DLT estimation ------------------------------------------------------------

double* VpEstimateDlt(int n, const VpGlobImage_t* images, const VpPosVector* world) {
  // Fewer than six correspondences leave the normal matrix singular.
  if (n < 6) return nullptr;
  // Normal equations of the linear system: columns 0 to 10 gather AᵀA and column 11 gathers Aᵀb.
  double normal[11][12] = {};
  for (int c = 0; c < n; ++c) {
    // Image positions are taken relative to (256, 256) with y turned upwards: a glob at (300, 200)
    // gives u = 44, v = 56.
    double u = images[c].x - 256, v = 256 - images[c].y;
    const VpPosVector& p = world[c];
    // The first row states u·(L8·x + L9·y + L10·z + 1) = L0·x + L1·y + L2·z + 10·L3, the second
    // the same for v with L4 to L7. Because the constant column is 10, L3 and L7 must be
    // multiplied by 10 wherever the coefficients are used.
    const double rows[2][12] = {{p.x, p.y, p.z, 10, 0, 0, 0, 0, -u * p.x, -u * p.y, -u * p.z, u},
                                {0, 0, 0, 0, p.x, p.y, p.z, 10, -v * p.x, -v * p.y, -v * p.z, v}};
    for (const auto& row : rows)
      for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 12; ++j) normal[i][j] += row[i] * row[j];
  }
  double** a = static_cast<double**>(std::malloc(sizeof(double*) * 11));
  double rhs[11];
  for (int i = 0; i < 11; ++i) {
    a[i] = static_cast<double*>(std::malloc(sizeof(double) * 12));
    for (int j = 0; j < 12; ++j) a[i][j] = normal[i][j];
    rhs[i] = normal[i][11];
  }
  double** inv = VpInvertMatrixPartial(a, 11);
  double* l = static_cast<double*>(VpAllocateArray(11, sizeof(double)));
  bool ok = true;
  for (int i = 0; i < 11; ++i) {
    double s = 0;
    for (int j = 0; j < 11; ++j) s += inv[i][j] * rhs[j];
    l[i] = s;
    // One NaN or infinite coefficient discards the whole solution; l is then freed here, since the
    // caller receives null.
    ok = ok && std::isfinite(s);
  }
  VpFreeMatrix(a, 11);
  VpFreeMatrix(inv, 11);
  if (!ok) {
    std::free(l);
    return nullptr;
  }
  return l;
}

// ---- Hinge angles and frames from triples --------------------------------------

bool VpHingeAngles(double* angle1, double* angle2, VpPosVector& p1, VpPosVector& p2, const VpPosVector& p3,
                   const VpPosVector& p4, const VpFrame& f, const VpPosVector& a, int kind) {
  // h starts as a pure rotation built from the axis and P4. P4 is read in it before f is appended
  // and P3 afterwards, which takes P3 back through f first and then into the same basis, so the
  // order matters.
  VpMatrix3 r;
  VpFrameFromVectors(r, a, p4);
  VpFrame h(r);
  VpPosVector l4, l3;
  VpFrame::toLocal(l4, h, p4);
  h.append(f);
  VpFrame::toLocal(l3, h, p3);
  double m = std::sqrt(l3.y * l3.y + l3.z * l3.z);
  double rr = l4.y;
  // A point on the hinge axis has no angle about it.
  if (!(m > 0) || rr == 0 || !std::isfinite(m) || !std::isfinite(rr)) return false;
  double theta = std::acos(std::max(-1.0, std::min(1.0, -l3.y / m)));
  if (l3.z / m < 0) theta = -theta;
  // Turning about the axis keeps the offset along it, so its square o is removed from the squared
  // distance before the law of cosines gives kappa, the cosine of the angle between the radii m
  // and rr. With m = rr = 1, o = 0 and d2 = 2, kappa is 0 and psi is pi/2.
  double o = (l4.x - l3.x) * (l4.x - l3.x);
  VpPosVector d = p2 - p1;
  double d2 = VpDot(d, d);
  double kappa = (m * m + rr * rr - (d2 - o)) * 0.5 / m / rr;
  if (!std::isfinite(kappa)) return false;
  // Both results lie pi − psi to either side of theta. At the limits they describe one pose: theta
  // twice for psi = pi, a full turn apart for psi = 0.
  double psi;
  if (kappa > -1 && kappa < 1) {
    psi = std::acos(kappa);
  } else {
    // At or beyond a limit the hinge stays at that limit, and e is the distance it gives there.
    // With m = 1, rr = 2, o = 0 and points 5 apart, kappa = −5, psi = pi and e = 3, so d is scaled
    // by 0.6.
    psi = kappa >= 1 ? 0.0 : kPi;
    double e = kappa >= 1 ? std::sqrt((rr - m) * (rr - m) + o) : std::sqrt((m + rr) * (m + rr) + o);
    double len = std::sqrt(d2);
    // Scaled so that P1 and P2 end exactly E apart.
    if (len > 0) {
      double s = e / len;
      if (kind == 1) {
        p1 = p2 - d * s;
      } else if (kind == 2) {
        VpPosVector mid = (p1 + p2) * 0.5;
        p1 = mid - d * (0.5 * s);
        p2 = mid + d * (0.5 * s);
      } else {
        p2 = p1 + d * s;
      }
    }
  }
  *angle1 = theta + kPi - psi;
  *angle2 = theta + psi - kPi;
  return true;
}

void VpFrameFromTriples(VpFrame& g, VpPosVector& p1, VpPosVector& p2, VpPosVector& p3, const VpPosVector& q1,
                        const VpPosVector& q2, const VpPosVector& q3, int kind) {
  struct Setup {
    VpPosVector origin, first, second;
  };
  auto setup = [kind](const VpPosVector& a, const VpPosVector& b, const VpPosVector& c) {
    VpPosVector centroid = (a + b + c) * (1.0 / 3);
    switch (kind) {
      case 1:
        return Setup{a, (b + c) * 0.5 - a, c - a};
      case 2:
        return Setup{centroid, a - centroid, b - centroid};
      case 3:
        return Setup{centroid, (a + b) * 0.5 - centroid, b - centroid};
      case 4: {
        VpPosVector u = b - a, w = c - a;
        VpPosVector un = u;
        un.normalize();
        return Setup{centroid, u, w - un * VpDot(w, un)};
      }
      default:
        return Setup{a, b - a, c - a};
    }
  };
  // P1 to P3 are input here and output at the end, so everything needed from them is read before
  // they are overwritten.
  Setup sp = setup(p1, p2, p3), sq = setup(q1, q2, q3);
  VpMatrix3 a, b;
  VpFrameFromVectors(a, sp.first, sp.second);
  VpFrameFromVectors(b, sq.first, sq.second);
  if (kind == 4) {
    auto plane = [](const VpPosVector& x1, const VpPosVector& x2, const VpPosVector& x3, double& w, double& y,
                    double& x) {
      VpPosVector u = x2 - x1, v = x3 - x1;
      w = std::sqrt(VpDot(u, u));
      u.normalize();
      y = VpDot(v, u);
      VpPosVector o = v - u * y;
      x = std::sqrt(VpDot(o, o));
    };
    double W, Y, X, L, Z, N;
    plane(p1, p2, p3, W, Y, X);
    plane(q1, q2, q3, L, Z, N);
    // Up to a common factor of 3, which atan2 ignores, the arguments are the summed cross and dot
    // products of matching corners about the centroids. That makes phi the in-plane turn with the
    // least summed squared corner distance. Equal triangles (W = L, Y = Z, X = N) give phi = 0.
    double phi =
        std::atan2(W * N - L * X + 2 * Z * X - 2 * Y * N, 2 * N * X + 2 * L * W + 2 * Y * Z - Z * W - Y * L);
    a.leftMultiply(VpAxisRotation(2, phi));
  }
  VpMatrix3 rot = b;
  rot.transpose();
  rot.rightMultiply(a);
  g.rotation = rot;
  g.hasRotation = 1;
  g.translation = sp.origin - rot.transposeTimes(sq.origin);
  auto map = [&](const VpPosVector& q) {
    VpPosVector out = g.translation;
    rot.transposeTimesAdd(q, out);
    return out;
  };
  p1 = map(q1);
  p2 = map(q2);
  p3 = map(q3);
}

void VpFrameFromMovedTriples(VpFrame& g, VpPosVector& p1, VpPosVector& p2, VpPosVector& p3,
                             const VpPosVector& q1, const VpPosVector& q2, const VpPosVector& q3, double phi,
                             const VpPosVector& d, int flags, const VpFrame& t, int kind) {
  VpPosVector axis = d;
  axis.normalize();
  VpFrame m(VpRotationFromVector(axis * phi));
  m.append(t);
  // Copies are moved, so the caller's points stay unchanged; flags = 5 moves Q1 and Q3 and leaves
  // Q2.
  VpPosVector q[3] = {q1, q2, q3};
  for (int i = 0; i < 3; ++i)
    if (flags & (1 << i)) {
      VpPosVector out = m.translation;
      m.rotation.transposeTimesAdd(q[i], out);
      q[i] = out;
    }
  VpFrameFromTriples(g, p1, p2, p3, q[0], q[1], q[2], kind);
}

// ---- Rotation interpolation ----------------------------------------------------

VpMatrix3 VpRotateByVector(const VpMatrix3& m, const VpPosVector& v, double f) {
  return product(VpRotationFromVector(v * f), m);
}

// The fraction is not limited to 0..1, so a t outside the keys extrapolates. With keys at 1 and 3,
// t = 2 applies half of v and omega is v/2.
void VpInterpolateLinear(const VpMatrix3& m, const VpPosVector& v, double t0, double t1, double t,
                         VpMatrix3* q, VpPosVector* omega) {
  if (t1 == t0) return;
  if (q) *q = VpRotateByVector(m, v, (t - t0) / (t1 - t0));
  if (omega) *omega = v * (1.0 / (t1 - t0));
}

namespace {

// One factor of a product of rotations: its value, the vector whose rate it
// contributes (rot(X) of a powered X, or ω of Rot(ω·h)), and the first and
// second derivatives of its exponent.
struct Factor {
  VpMatrix3 value;
  VpPosVector rate;
  double d1, d2;
};

Factor powered(const VpMatrix3& x, double e, double d1, double d2) {
  return {power(x, e), VpRotationToVector(x), d1, d2};
}
Factor constant(const VpMatrix3& x) { return {x, VpPosVector(0, 0, 0), 0, 0}; }
Factor byVector(const VpPosVector& w, double h, double d1, double d2) {
  return {VpRotationFromVector(w * h), w, d1, d2};
}

// Factors stand in multiplication order, leftmost first; a list may hold at most the four that f
// has room for.
struct Product {
  Factor f[4];
  int n = 0;
  Product(std::initializer_list<Factor> fs) {
    for (const Factor& x : fs) f[n++] = x;
  }
  Product() = default;
};

// Q = F0·F1·…; every factor's rate term is mapped through the product to its left.
void combine(const Product& fs, VpMatrix3* q, VpPosVector* omega, VpPosVector* alpha) {
  VpMatrix3 left;
  left.setIdentity();
  VpPosVector w(0, 0, 0), a(0, 0, 0);
  for (int i = 0; i < fs.n; ++i) {
    const Factor& f = fs.f[i];
    // left must not contain factor i yet, since a rate is mapped through the factors before it;
    // the multiplication therefore follows both sums.
    w = w + left.times(f.rate * f.d1);
    a = a + left.times(f.rate * f.d2);
    left.rightMultiply(f.value);
  }
  if (q) *q = left;
  if (omega) *omega = w;
  if (alpha) *alpha = a;
}

}  // namespace

void VpInterpolateQuadratic(int scheme, const VpMatrix3& k0, const VpMatrix3& k1, const VpMatrix3& k2,
                            double t0, double t1, double t2, double t, VpMatrix3* q, VpPosVector* omega,
                            VpPosVector* alpha) {
  if (scheme < 0 || scheme > 8) return;
  // Coinciding key times have no interpolation.
  if (t0 == t1 || t1 == t2 || t0 == t2) return;
  // Lagrange weights of the keys with first (d) and second (e) derivatives. For keys at 0, 1, 2
  // and t = 0.5 the weights are 0.375, 0.75 and −0.125, sum 1, and the first derivatives −1, 1 and
  // 0, sum 0. At a key time that key's weight is 1 and the others are 0, so the products below
  // pass through the keys.
  double l0 = (t - t1) * (t - t2) / ((t0 - t1) * (t0 - t2));
  double l1 = (t - t0) * (t2 - t) / ((t1 - t0) * (t2 - t1));
  double l2 = (t - t0) * (t - t1) / ((t2 - t0) * (t2 - t1));
  double d0 = (2 * t - t1 - t2) / ((t1 - t0) * (t2 - t0)), e0 = 2 / ((t1 - t0) * (t2 - t0));
  double d1 = (t0 + t2 - 2 * t) / ((t2 - t1) * (t1 - t0)), e1 = -2 / ((t2 - t1) * (t1 - t0));
  double d2 = (2 * t - t0 - t1) / ((t2 - t0) * (t2 - t1)), e2 = 2 / ((t2 - t0) * (t2 - t1));
  Factor f0 = powered(k0, l0, d0, e0), f1 = powered(k1, l1, d1, e1), f2 = powered(k2, l2, d2, e2);
  Product fs;
  bool wantOmega = true, wantAlpha = true;
  // Schemes 0 to 5 are the six orders of the powered keys, which differ because rotations do not
  // commute. A rate that a scheme withholds leaves the caller's variable untouched.
  switch (scheme) {
    case 0:
      fs = Product{f2, f1, f0};
      break;
    case 1:
      fs = Product{f2, f0, f1};
      break;
    case 2:
      fs = Product{f1, f0, f2};
      wantOmega = wantAlpha = false;
      break;
    case 3:
      fs = Product{f1, f2, f0};
      wantOmega = wantAlpha = false;
      break;
    case 4:
      fs = Product{f0, f2, f1};
      wantOmega = wantAlpha = false;
      break;
    case 5:
      fs = Product{f0, f1, f2};
      wantAlpha = false;
      break;
    case 6:
      // Steps between keys are chained: at t1 the exponents are 0 and 1, leaving K1·K0ᵀ·K0 = K1,
      // and at t2 both are 1, ending in K2.
      fs = Product{powered(product(k2, transposed(k1)), l2, d2, e2),
                   powered(product(k1, transposed(k0)), l1 + l2, d1 + d2, e1 + e2), constant(k0)};
      wantAlpha = false;
      break;
    case 7:
      fs = Product{powered(product(k2, transposed(k1)), l2, d2, e2), constant(k1),
                   powered(product(transposed(k1), k0), l0, d0, e0)};
      break;
    case 8:
      // Works back from the last key: at t1 the exponents are 1 and 0, giving K2·K2ᵀ·K1 = K1, and
      // at t0 both are 1, giving K0.
      fs = Product{constant(k2), powered(product(transposed(k2), k1), l0 + l1, d0 + d1, e0 + e1),
                   powered(product(transposed(k1), k0), l0, d0, e0)};
      wantAlpha = false;
      break;
  }
  combine(fs, q, wantOmega ? omega : nullptr, wantAlpha ? alpha : nullptr);
}

void VpInterpolateHermite(int scheme, const VpMatrix3& k0, const VpMatrix3& k1, const VpPosVector& w0,
                          const VpPosVector& w1, double t0, double t1, double t, VpMatrix3* q,
                          VpPosVector* omega, VpPosVector* alpha) {
  if ((scheme != 0 && scheme != 1) || t1 == t0) return;
  // h10 and h11 carry dt because they multiply angular velocities, and the derivatives are by t,
  // not s. At s = 0.5, h00 = h01 = 0.5, h10 = 0.125·dt and h11 = −0.125·dt.
  double dt = t1 - t0, s = (t - t0) / dt;
  double h00 = 2 * s * s * s - 3 * s * s + 1, h01 = -2 * s * s * s + 3 * s * s;
  double h10 = (s * s * s - 2 * s * s + s) * dt, h11 = (s * s * s - s * s) * dt;
  double h00d = (6 * s * s - 6 * s) / dt, h01d = (6 * s - 6 * s * s) / dt;
  double h10d = 3 * s * s - 4 * s + 1, h11d = 3 * s * s - 2 * s;
  double h00dd = (12 * s - 6) / (dt * dt), h01dd = (6 - 12 * s) / (dt * dt);
  double h10dd = (6 * s - 4) / dt, h11dd = (6 * s - 2) / dt;
  // At t0 the one non-zero first derivative is h10d = 1, at t1 it is h11d = 1, and the factors to
  // its left are then the identity, so omega meets ω0 and ω1 at the ends.
  Product fs;
  if (scheme == 0)
    fs = Product{byVector(w1, h11, h11d, h11dd), powered(k1, h01, h01d, h01dd),
                 byVector(w0, h10, h10d, h10dd), powered(k0, h00, h00d, h00dd)};
  else
    fs = Product{byVector(w1, h11, h11d, h11dd), powered(product(k1, transposed(k0)), h01, h01d, h01dd),
                 byVector(w0, h10, h10d, h10dd), constant(k0)};
  combine(fs, q, omega, alpha);
}

namespace {

VpPosVector axisOf(const double* p) {
  double th = p[1], ph = p[2];
  return VpPosVector(std::cos(ph) * std::sin(th), std::sin(ph) * std::sin(th), std::cos(th));
}

}  // namespace

double VpTrajectoryError(int k, int n, const double* times, const VpMatrix3* samples,
                         const double* parameters) {
  double sum = 0;
  for (int s = 0; s < n; ++s) {
    // Terms are multiplied onto the transposed sample from the left, term 0 first; a perfect fit
    // ends in the identity and adds 0. Term 0 counts in full even at time 0, as pow(0, 0) is 1.
    VpMatrix3 e = transposed(samples[s]);
    for (int i = 0; i <= k; ++i) {
      const double* p = parameters + 3 * i;
      e.leftMultiply(VpRotationFromVector(axisOf(p) * (p[0] * std::pow(times[s], i))));
    }
    VpPosVector r = VpRotationToVector(e);
    sum += VpDot(r, r);
  }
  return n > 0 ? sum / n : 0.0;
}

double VpTrajectoryErrorAndGradient(int k, int n, const double* times, const VpMatrix3* samples,
                                    const double* parameters, double* gradient, VpPosVector* work) {
  int terms = k + 1;
  for (int i = 0; i < 3 * terms; ++i) gradient[i] = 0.0;
  for (int i = 0; i < terms; ++i) {
    const double* p = parameters + 3 * i;
    double th = p[1], ph = p[2];
    work[3 * i] = axisOf(p);
    work[3 * i + 1] = VpPosVector(std::cos(ph) * std::cos(th), std::sin(ph) * std::cos(th), -std::sin(th));
    work[3 * i + 2] = VpPosVector(-std::sin(ph), std::cos(ph), 0);
  }
  // The first half of work depends on the parameters alone and is filled once; this second half is
  // rewritten for each sample.
  VpPosVector* dirs = work + 3 * terms;
  double sum = 0;
  for (int s = 0; s < n; ++s) {
    VpMatrix3 e = transposed(samples[s]);
    for (int i = 0; i < terms; ++i) {
      const double* p = parameters + 3 * i;
      double tp = std::pow(times[s], i), beta = p[0] * tp;
      const VpPosVector &a = work[3 * i], &da = work[3 * i + 1], &pp = work[3 * i + 2];
      // The derivatives by angle coefficient, polar angle and azimuth are mapped through e as it
      // stands before term i, so they must precede the leftMultiply. The factor sin(p[1]) cancels
      // the azimuth's influence at the pole, where the axis does not depend on it.
      dirs[3 * i] = e.transposeTimes(a * tp);
      dirs[3 * i + 1] = e.transposeTimes(da * std::sin(beta) + pp * (1 - std::cos(beta)));
      dirs[3 * i + 2] = e.transposeTimes((pp * std::sin(beta) - da * (1 - std::cos(beta))) * std::sin(p[1]));
      e.leftMultiply(VpRotationFromVector(a * beta));
    }
    VpPosVector r = VpRotationToVector(e);
    sum += VpDot(r, r);
    for (int j = 0; j < 3 * terms; ++j) gradient[j] += VpDot(r, dirs[j]);
  }
  return n > 0 ? sum / n : 0.0;
}
