/*
 * Turns camera rays into 3D points and passes the result on to markers. Two rays are joined
 * through the feet of their common perpendicular, while larger sets go through one shared
 * least-squares elimination. The marker part collects a marker's usable rays in a shared scratch
 * array, intersects them, then copies rays and point into the marker and switches its variables on
 * or off. Triangulation from pixels builds the rays first and also returns how far the worst one
 * misses. The reprojection variants weight points on the rays by image error. The intersection
 * formulas rely on directions of unit length.
 */
#include "solver/VpIntersect.h"

#include <cmath>

#include "capture/VhCalibration.h"
#include "solver/VpCamera.h"
#include "solver/VpMarker.h"
#include "solver/VpVariableSet.h"

namespace {

// The feet of the common perpendicular, x1 on the first line and x2 on the second. The line
// parameters are not bounded, so a foot may lie behind its ray's origin.
struct ClosestPoints {
  VpPosVector x1, x2;
};

// Requires the joining vector to be perpendicular to both directions and solves the two equations
// for s1 and s2. With origins (0,0,0) and (3,4,5) and directions x and y, t = 3, k = 0, s2 = -4
// and s1 = 3, so the feet are (3,0,0) and (3,0,5).
ClosestPoints closestPoints(const VpImage_t& r1, const VpImage_t& r2) {
  VpPosVector delta = r1.origin - r2.origin;
  double t = -VpDot(delta, r1.direction);
  double k = -VpDot(r1.direction, r2.direction);
  // 1 - k² is the squared sine of the angle between the rays. It is 0 for parallel rays, and the
  // feet then come out non-finite.
  double s2 = (VpDot(delta, r2.direction) - k * t) / (1 - k * k);
  double s1 = t - k * s2;
  return {r1.origin + r1.direction * s1, r2.origin + r2.direction * s2};
}

// A = Σ w(I − ddᵀ), b = Σ w(p − d(d·p)), then A·P = b by elimination in
// the order x, y, z. Inlined with a constant n it is the unrolled form.
template <class Rays>
inline void leastSquares(VpPosVector& out, const Rays& rays, int n) {
  // A is symmetric, so its upper six entries are enough. Each term removes the part along the ray,
  // which leaves only the offset across it to be minimized.
  double a11 = 0, a12 = 0, a13 = 0, a22 = 0, a23 = 0, a33 = 0, b1 = 0, b2 = 0, b3 = 0;
  for (int i = 0; i < n; ++i) {
    const VpImage_t& r = rays(i);
    const VpPosVector& d = r.direction;
    const VpPosVector& p = r.origin;
    double w = r.weight;
    a11 += w * (1 - d.x * d.x);
    a12 += w * (-d.x * d.y);
    a13 += w * (-d.x * d.z);
    a22 += w * (1 - d.y * d.y);
    a23 += w * (-d.y * d.z);
    a33 += w * (1 - d.z * d.z);
    double dp = VpDot(d, p);
    b1 += w * (p.x - d.x * dp);
    b2 += w * (p.y - d.y * dp);
    b3 += w * (p.z - d.z * dp);
  }
  // No row exchange is needed: with positive weights A is positive definite unless all directions
  // are parallel, in which case a pivot vanishes up to rounding.
  double f = a12 / a11, g = a13 / a11;
  double e22 = a22 - a12 * f;
  double y0 = (b2 - a12 * b1 / a11) / e22;
  double h = (a23 - a12 * g) / e22;
  // By symmetry this is also the numerator of h. It stays undivided because it is the factor that
  // removes y from the third row.
  double c = a23 - a13 * f;
  double z = (b3 - a13 * b1 / a11 - c * y0) / (a33 - a13 * g - c * h);
  double y = y0 - h * z;
  double x = b1 / a11 - f * y0 - (g - f * h) * z;
  out.set(x, y, z);
}

}  // namespace

double VpImage_t::rayDistance2(const VpImage_t& a, const VpImage_t& b) {
  ClosestPoints c = closestPoints(a, b);
  VpPosVector d = c.x1 - c.x2;
  return VpDot(d, d);
}

// The reduced weight w1·w2/(w1 + w2) makes this the smallest weighted sum of squared distances
// that a single point can reach, the same value VpIntersect2WithResidual reports.
double VpImage_t::weightedRayDistance2(const VpImage_t& a, const VpImage_t& b) {
  return rayDistance2(a, b) * a.weight * b.weight / (a.weight + b.weight);
}

// The heavier ray pulls the point towards its own foot. Feet at z = 0 and z = 5 with weights 1 and
// 3 give z = 15/4 = 3.75.
void VpIntersect2(VpPosVector& p, const VpImage_t& r1, const VpImage_t& r2) {
  ClosestPoints c = closestPoints(r1, r2);
  double w = r1.weight + r2.weight;
  p.set((c.x1.x * r1.weight + c.x2.x * r2.weight) / w, (c.x1.y * r1.weight + c.x2.y * r2.weight) / w,
        (c.x1.z * r1.weight + c.x2.z * r2.weight) / w);
}

void VpIntersect3(VpPosVector& p, const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3) {
  const VpImage_t* r[3] = {&r1, &r2, &r3};
  leastSquares(
      p, [&](int i) -> const VpImage_t& { return *r[i]; }, 3);
}

void VpIntersect4(VpPosVector& p, const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3,
                  const VpImage_t& r4) {
  const VpImage_t* r[4] = {&r1, &r2, &r3, &r4};
  leastSquares(
      p, [&](int i) -> const VpImage_t& { return *r[i]; }, 4);
}

// Two rays take the closed form, any other count the elimination. rays must hold n entries.
void VpIntersectN(VpPosVector& p, const VpImage_t* rays, int n) {
  if (n == 2) {
    VpIntersect2(p, rays[0], rays[1]);
    return;
  }
  leastSquares(
      p, [&](int i) -> const VpImage_t& { return rays[i]; }, n);
}

void VpIntersect2WithResidual(VpPosVector& p, double& residual, const VpImage_t& r1, const VpImage_t& r2) {
  VpIntersect2(p, r1, r2);
  ClosestPoints c = closestPoints(r1, r2);
  VpPosVector d = c.x1 - c.x2;
  // Closed form of the weighted sum over both rays. For feet 5 apart and weights 1 and 3 it is 3/4
  // · 25 = 18.75, equal to 1 · 3.75² + 3 · 1.25².
  residual = r1.weight * r2.weight / (r1.weight + r2.weight) * VpDot(d, d);
}

void VpIntersect3WithResidual(VpPosVector& p, double& residual, const VpImage_t& r1, const VpImage_t& r2,
                              const VpImage_t& r3) {
  VpIntersect3(p, r1, r2, r3);
  // Measured from the p just computed, so the intersection has to come first.
  residual =
      r1.weight * r1.pointDistance2(p) + r2.weight * r2.pointDistance2(p) + r3.weight * r3.pointDistance2(p);
}

void VpIntersect4WithResidual(VpPosVector& p, double& residual, const VpImage_t& r1, const VpImage_t& r2,
                              const VpImage_t& r3, const VpImage_t& r4) {
  VpIntersect4(p, r1, r2, r3, r4);
  residual = r1.weight * r1.pointDistance2(p) + r2.weight * r2.pointDistance2(p) +
             r3.weight * r3.pointDistance2(p) + r4.weight * r4.pointDistance2(p);
}

double VpIntersect3Residual(const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3) {
  VpPosVector p;
  double r;
  VpIntersect3WithResidual(p, r, r1, r2, r3);
  return r;
}

double VpIntersect4Residual(const VpImage_t& r1, const VpImage_t& r2, const VpImage_t& r3,
                            const VpImage_t& r4) {
  VpPosVector p;
  double r;
  VpIntersect4WithResidual(p, r, r1, r2, r3, r4);
  return r;
}

// ---- Per-marker measurement ----------------------------------------------------

namespace {

// The rays of the marker being measured; only grows.
VtDArray<VpImage_t>& scratchRays() {
  static VtDArray<VpImage_t> rays;
  return rays;
}

bool finitePoint(const VpPosVector& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

// Depends on how many rays are usable: none empties the marker's ray lists, one fills them but
// keeps the old position, and two or more also update the position. Variables are switched only
// when vars is given and updateActivation is set.
void VpFrameImages_t::measureMarker(VpMarker* m, VpVariableSet* vars, bool useWeights,
                                    bool updateActivation) {
  unsigned slot = unsigned(m->id);
  VtDArray<VpImage_t>& scratch = scratchRays();
  int c = 0;
  // Marker ids count from 1. An id outside the frame's markers leaves c at 0 and is handled like
  // an unseen marker.
  if (slot >= 1 && slot <= markerCount) {
    const VpMarkerImages_t& mk = markers[slot - 1];
    // Sized for one ray per camera, so the writes at c++ below cannot run past the end.
    if (scratch.count() < int(cameraCount)) {
      int old = scratch.count();
      scratch.setCount(int(cameraCount));
      for (int i = old; i < scratch.count(); ++i) scratch[i] = VpImage_t();
    }
    // Only rays of positive, finite weight with a finite origin and a
    // direction: a camera without calibration or a weight of 0 gives none.
    for (unsigned j = 0; j < cameraCount; ++j) {
      // Glob indices count from 1 and 0 means no glob; an index above the camera's glob count is
      // skipped as well.
      unsigned k = mk.globIndex[j];
      if (k == 0 || k > cameras[j].globCount) continue;
      const VpImage_t& ray = cameras[j].globs[k - 1].ray;
      if (ray.isUsable()) scratch[c++] = ray;
    }
  }
  // Starts from the old position, so with fewer than two rays p still holds a defined value.
  VpPosVector p = m->measured;
  if (c >= 2) {
    if (c == 2)
      VpIntersect2(p, scratch[0], scratch[1]);
    else if (c == 3)
      VpIntersect3(p, scratch[0], scratch[1], scratch[2]);
    else if (c == 4)
      VpIntersect4(p, scratch[0], scratch[1], scratch[2], scratch[3]);
    else
      VpIntersectN(p, scratch.items(), c);
    // Parallel rays meet nowhere: the marker counts as unseen.
    if (!finitePoint(p)) c = 0;
  }
  // All three lists get the same length, also when it is 0, so no rays of an earlier frame remain.
  m->rays.setCount(c);
  m->rayWeights.setCount(c);
  m->rayPoints.setCount(c);
  if (c > 0) {
    // Dividing by c keeps a marker seen by many cameras from outweighing one seen by few: weight 6
    // over 3 rays gives a factor of 2 per ray. The factor enters rayWeights only; the weight
    // stored in the ray stays as it was.
    double d = useWeights ? m->weight / c : 1.0;
    if (vars && updateActivation && !m->enabled) m->enable(*vars);
    for (int i = 0; i < c; ++i) {
      VpInitWeightImage_t& r = m->rays[i];
      r.weight = scratch[i].weight;
      r.origin = scratch[i].origin;
      r.direction = scratch[i].direction;
      m->rayWeights[i] = d * scratch[i].weight;
      m->rayPoints[i] = scratch[i].origin;
    }
    if (c >= 2) m->measured = p;
    return;
  }
  // Reached only without rays. A marker with a pair is kept or made enabled even though it is
  // unseen; one without a pair is disabled.
  if (vars && updateActivation) {
    if (m->pair) {
      if (!m->enabled) m->enable(*vars);
    } else if (m->enabled) {
      m->disable(*vars);
    }
  }
}

// markers must hold at least the frame's realMarkerCount entries. A null vars leaves activation
// alone although the flag passed is true.
void VpImageSet::measureMarkers(unsigned i, VpMarker* const* markers, VpVariableSet* vars, bool useWeights) {
  VpFrameImages_t& f = frame(i);
  for (int k = 0; k < f.realMarkerCount; ++k) f.measureMarker(markers[k], vars, useWeights, true);
}

void VpMeasureMarkersWeighted(VpImageSet& set, unsigned i, VpMarker* const* markers, VpVariableSet* vars) {
  set.measureMarkers(i, markers, vars, true);
}
void VpMeasureMarkersUnweighted(VpImageSet& set, unsigned i, VpMarker* const* markers, VpVariableSet* vars) {
  set.measureMarkers(i, markers, vars, false);
}
void VpMeasureMarkersWeighted(VpImageSet& set, unsigned i, VpMarker* const* markers) {
  set.measureMarkers(i, markers, nullptr, true);
}
void VpMeasureMarkersUnweighted(VpImageSet& set, unsigned i, VpMarker* const* markers) {
  set.measureMarkers(i, markers, nullptr, false);
}

void enableDisabledMarkers(int n, VpMarker* const* markers, VpVariableSet& vars) {
  for (int i = 0; i < n; ++i)
    if (!markers[i]->enabled) markers[i]->enable(vars);
}

// ---- Triangulation from pixels -------------------------------------------------

float VpIntersectWithSpread(const VpImage_t* rays, int n, VtPoint& out) {
  // out stays untouched here; for larger n it is always written.
  if (n < 1) return 0.0f;
  VpPosVector p;
  if (n == 1) {
    // One ray meets nowhere: the elimination's point, not finite.
    VpIntersectN(p, rays, 1);
  } else if (n == 2) {
    VpIntersect2(p, rays[0], rays[1]);
  } else if (n == 3) {
    VpIntersect3(p, rays[0], rays[1], rays[2]);
  } else if (n == 4) {
    VpIntersect4(p, rays[0], rays[1], rays[2], rays[3]);
  } else {
    VpIntersectN(p, rays, n);
  }
  // Only the output is narrowed to float; the distances below use the double precision point.
  out = VtPoint(float(p.x), float(p.y), float(p.z));
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    double d = rays[i].pointDistance2(p);
    if (d > worst) worst = d;  // a NaN is passed over
  }
  // The root is taken once, of the largest squared distance. A NaN point also ends up as 0, so the
  // spread alone does not show that the rays meet.
  return float(std::sqrt(worst));
}

// xy is indexed by camera number, not by used camera: a skipped camera still occupies its two
// floats.
float triangulateFromCameras(const float* xy, const VtArray<int>& use, const VtArray<VpCamera*>& cameras,
                             VtPoint& out) {
  VtDArray<VpImage_t> rays;
  for (int j = 0; j < use.count() && j < cameras.count(); ++j) {
    if (!use[j] || !cameras[j]) continue;
    VpImage_t r;
    cameras[j]->imageRay(xy[2 * j], xy[2 * j + 1], r);
    rays.append(r);
  }
  if (rays.count() < 2) return 0.0f;
  return VpIntersectWithSpread(rays.items(), rays.count(), out);
}

float triangulateFromCalibration(const float* xy, const VtArray<int>& use, const VhCalibration& calibration,
                                 VtPoint& out) {
  VtDArray<VpImage_t> rays;
  for (int j = 0; j < use.count() && j < calibration.cameraCount(); ++j) {
    if (!use[j] || !calibration.isCameraValid(j)) continue;
    double l[11];
    for (int k = 0; k < 11; ++k) l[k] = calibration.coefficient(j, k);
    // A temporary camera is built from the coefficients and lens just to cast one ray, so no
    // camera objects are needed.
    VpCamera cam(l, calibration.extraParameters(j).lens());
    VpImage_t r;
    cam.imageRay(xy[2 * j], xy[2 * j + 1], r);
    rays.append(r);
  }
  // A single ray passes this test, unlike in triangulateFromCameras, and then out is written.
  if (rays.count() < 1) return 0.0f;
  return VpIntersectWithSpread(rays.items(), rays.count(), out);
}

// ---- Reprojection-weighted -----------------------------------------------------

namespace {

// Projects p into the glob's own camera and returns the squared image distance to the glob.
double reprojectionError(const VpGlobImage_t& g, const VpPosVector& p) {
  VpGlobImage_t proj(p, g.camera);
  return VpGlobImage_t::imageDistance2(g, proj);
}

// The unweighted least-squares point M is the mean of its feet
// C_i = p_i + s_i·d_i on the rays: (N − 1)·s_i − Σ_{j≠i} (d_i·d_j)·s_j =
// d_i·Σ_j (p_j − p_i), solved by elimination. The result weights each foot
// by the reprojection error of M in its glob's camera.
template <int N>
VpPosVector reprojectionMean(const VpGlobImage_t* const* g) {
  double a[N][N + 1];
  for (int i = 0; i < N; ++i) {
    const VpImage_t& ri = g[i]->ray;
    VpPosVector rhs(0, 0, 0);
    for (int j = 0; j < N; ++j) rhs = rhs + (g[j]->ray.origin - ri.origin);
    for (int j = 0; j < N; ++j) a[i][j] = i == j ? double(N - 1) : -VpDot(ri.direction, g[j]->ray.direction);
    a[i][N] = VpDot(ri.direction, rhs);
  }
  // Elimination without row exchange: for unit directions the matrix is positive definite unless
  // all rays are parallel, so the diagonal can serve as pivot.
  for (int c = 0; c < N; ++c)
    for (int r = c + 1; r < N; ++r) {
      double f = a[r][c] / a[c][c];
      for (int k = c; k <= N; ++k) a[r][k] -= f * a[c][k];
    }
  double s[N];
  for (int r = N - 1; r >= 0; --r) {
    double v = a[r][N];
    for (int k = r + 1; k < N; ++k) v -= a[r][k] * s[k];
    s[r] = v / a[r][r];
  }
  VpPosVector feet[N];
  for (int i = 0; i < N; ++i) feet[i] = g[i]->ray.origin + g[i]->ray.direction * s[i];
  VpPosVector m(0, 0, 0);
  for (int i = 0; i < N; ++i) m = m + feet[i];
  m = m * (1.0 / N);
  VpPosVector sum(0, 0, 0);
  double esum = 0.0;
  for (int i = 0; i < N; ++i) {
    // The error is that of the common mean m, not of the foot, which lies on the glob's own ray.
    double e = reprojectionError(*g[i], m);
    sum = sum + feet[i] * e;
    esum += e;
  }
  return sum * (1.0 / esum);
}

}  // namespace

// Each foot is tested in the other ray's camera. If x2 misses glob 1 by e1 = 3 and x1 misses glob
// 2 by e2 = 1, the result is 3/4 x1 + 1/4 x2. To first order the errors are then 3/16 + 9/16 =
// 0.75, the minimum along the perpendicular, against 1 at the midpoint.
VpPosVector VpReprojectionIntersect2(const VpGlobImage_t& g1, const VpGlobImage_t& g2) {
  ClosestPoints c = closestPoints(g1.ray, g2.ray);
  double e1 = reprojectionError(g1, c.x2);
  double e2 = reprojectionError(g2, c.x1);
  return (c.x1 * e1 + c.x2 * e2) * (1.0 / (e1 + e2));
}

VpPosVector VpReprojectionIntersect3(const VpGlobImage_t& g1, const VpGlobImage_t& g2,
                                     const VpGlobImage_t& g3) {
  const VpGlobImage_t* g[3] = {&g1, &g2, &g3};
  return reprojectionMean<3>(g);
}

VpPosVector VpReprojectionIntersect4(const VpGlobImage_t& g1, const VpGlobImage_t& g2,
                                     const VpGlobImage_t& g3, const VpGlobImage_t& g4) {
  const VpGlobImage_t* g[4] = {&g1, &g2, &g3, &g4};
  return reprojectionMean<4>(g);
}
