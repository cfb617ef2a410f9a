/*
 * Evaluates rational B-spline surfaces and turns them into sample grids and triangles, along with
 * the vector arithmetic this needs. An evaluation finds the knot span in each direction, computes
 * the basis functions that are non-zero there, sums the weighted control points and divides by the
 * summed weight. Curves take the same path as one-row surfaces. Knot buffers are raw malloc memory
 * that no destructor frees, so whoever fills a curve or surface must see that freeKnots is called.
 * A failed allocation ends the process, so callers have no error to handle.
 */
#include "toolkit/math/VtNurbs.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void outOfMemory() {
  std::fputs("Ran out of memory\n", stderr);
  std::exit(-1);
}

double* allocateDoubles(long n) {
  // The negative test comes first because the cast would turn such a count into a huge one.
  // Dividing SIZE_MAX keeps the byte count below from wrapping.
  if (n < 0 ||
      static_cast<unsigned long long>(n) > (static_cast<unsigned long long>(SIZE_MAX) / sizeof(double)))
    outOfMemory();
  // A count of 0 still asks for one double, since malloc(0) may return null and would then look
  // like a failure.
  void* p = std::malloc(n > 0 ? size_t(n) * sizeof(double) : sizeof(double));
  if (!p) outOfMemory();
  return static_cast<double*>(p);
}

// Curve and surface counts are long but array counts are int; a value that does not fit ends the
// process instead of being truncated.
int arrayCount(long n) {
  if (n < 0 || n > INT_MAX) outOfMemory();
  return int(n);
}

double* copyDoubles(const double* from, long n) {
  double* to = allocateDoubles(n);
  if (from && n > 0) std::memcpy(to, from, size_t(n) * sizeof(double));
  return to;
}

// The span of u in a knot vector with last control point index m and order k,
// kept within the spans that have k basis functions.
long knotSpan(const double* kv, long m, long k, double u) {
  // With k = 3, m = 3 and knots {0, 0, 0, 1, 2, 2, 2}, u = 0.5 gives span 2 and u = 1 gives span
  // 3. The upper end, u = 2, belongs to the last span, 3.
  long i;
  if (u == kv[m + 1]) {
    i = m;
  } else {
    i = m + k;
    while (i > 0 && u < kv[i]) --i;
  }
  // The clamps send parameters outside the range to the first or last span, and keep i - s from
  // falling below 0 for the k functions. They cannot conflict while m >= k - 1, which evaluate
  // checks.
  if (i < k - 1) i = k - 1;
  if (i > m) i = m;
  return i;
}

// The k non-zero basis values of span i, b[s] belonging to function i - s.
void basisValues(const double* kv, long i, long k, double u, double* b) {
  b[0] = 1.0;
  // Each pass raises the order by one, splitting every value into shares w and 1 - w, so the
  // values keep a sum of 1. For the knots {0, 0, 0, 1, 2, 2, 2}, k = 3, i = 2 and u = 0.5, pass 2
  // gives {0.5, 0.5} and pass 3 gives {0.125, 0.625, 0.25}.
  for (long r = 2; r <= k; ++r) {
    b[r - 1] = 0.0;
    // s must run downwards: b[s + 1] has already been used at its old value when the share of b[s]
    // is added to it.
    for (long s = r - 2; s >= 0; --s) {
      const long j = i - s;
      const double w = j < 0 ? 0.0 : (u - kv[j]) / (kv[j + r - 1] - kv[j]);
      b[s + 1] += (1.0 - w) * b[s];
      b[s] = w * b[s];
    }
  }
}

// The derivatives of the same k functions, scaled by the span's width.
void basisDerivatives(const double* kv, long i, long k, double u, double* b) {
  // Derivatives of order k are differences of the values of order k - 1. For order 1 the next line
  // overwrites the single value with 0, the slope of a constant.
  basisValues(kv, i, k - 1, u, b);
  b[k - 1] = 0.0;
  // The width turns the slope into change per whole span. In the example above, {0.5, 0.5} becomes
  // {0.5, 0.5, -1}, which sums to 0.
  const double scale = kv[i + 1] - kv[i];
  for (long s = k - 2; s >= 0; --s) {
    const long j = i - s;
    const double w = scale * double(k - 1) / (kv[j + k - 1] - kv[j]);
    b[s + 1] -= w * b[s];
    b[s] = w * b[s];
  }
}

void setNaN(VtVector3d& v) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  v = VtVector3d{nan, nan, nan};
}

}  // namespace

// ---------------------------------------------------------------------------
// VtVector3d

double VtVector3d::squaredLength() const { return x * x + y * y + z * z; }

double VtVector3d::length() const { return std::sqrt(x * x + y * y + z * z); }

void VtVector3d::negate() {
  x = -x;
  y = -y;
  z = -z;
}

void VtVector3d::add(const VtVector3d& o, VtVector3d& out) const {
  out = VtVector3d{x + o.x, y + o.y, z + o.z};
}

void VtVector3d::subtract(const VtVector3d& o, VtVector3d& out) const {
  out = VtVector3d{x - o.x, y - o.y, z - o.z};
}

void VtVector3d::multiply(const VtVector3d& o, VtVector3d& out) const {
  out = VtVector3d{x * o.x, y * o.y, z * o.z};
}

double VtVector3d::dot(const VtVector3d& o) const { return x * o.x + y * o.y + z * o.z; }

void VtVector3d::cross(const VtVector3d& o, VtVector3d& out) const {
  out = VtVector3d{y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

void VtVector3d::lerp(const VtVector3d& o, VtVector3d& out, double a) const {
  out = VtVector3d{x + (o.x - x) * a, y + (o.y - y) * a, z + (o.z - z) * a};
}

double VtVector3d::distance(const VtVector3d& o) const {
  const double dx = x - o.x, dy = y - o.y, dz = z - o.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double VtVector3d::normalize() {
  const double len = length();
  if (len != 0.0) {
    x /= len;
    y /= len;
    z /= len;
  }
  return len;
}

void VtVector3d::setLength(double newLength) {
  const double len = length();
  if (len == 0.0) return;
  // A negative newLength reverses the direction.
  const double f = newLength / len;
  x *= f;
  y *= f;
  z *= f;
}

VtVector3d* VtVector3d::clone() const { return VtVector3dNew(x, y, z); }

VtVector3d* VtVector3dNew(double x, double y, double z) {
  void* p = std::malloc(sizeof(VtVector3d));
  if (!p) outOfMemory();
  VtVector3d* v = static_cast<VtVector3d*>(p);
  *v = VtVector3d{x, y, z};
  return v;
}

void VtCombineXZ(const VtVector3d& P, const VtVector3d& Q, double out[2], double a, double b) {
  // Both sums are finished before out is written, so out may overlap P or Q. The y components play
  // no part.
  const double x = a * P.x + b * Q.x;
  const double z = a * P.z + b * Q.z;
  out[0] = x;
  out[1] = z;
}

// ---------------------------------------------------------------------------
// Curves and surfaces

void VtNurbsCurve::allocate(double* knotBuffer) {
  // order and count must be set beforehand. A buffer passed in must come from malloc, because
  // freeKnots hands it to std::free; the previous pointer is replaced without being freed.
  knots = knotBuffer ? knotBuffer : allocateDoubles(order + count);
  points.setCount(arrayCount(count));
}

void VtNurbsCurve::freeKnots() {
  std::free(knots);
  // Clearing the pointer makes a second call do nothing, as free ignores null.
  knots = nullptr;
}

void VtNurbsSurface::allocate(double* knotBufferU, double* knotBufferV) {
  knotsU = knotBufferU ? knotBufferU : allocateDoubles(orderU + numU);
  knotsV = knotBufferV ? knotBufferV : allocateDoubles(orderV + numV);
  // The rows must exist before the loop can size each of them to numU points.
  points.setCount(arrayCount(numV));
  const int nu = arrayCount(numU);
  for (VtDArray<Point4>& row : points) row.setCount(nu);
}

void VtNurbsSurface::copyTo(VtNurbsSurface& other) const {
  other.numU = numU;
  other.numV = numV;
  other.orderU = orderU;
  other.orderV = orderV;
  other.knotsU = copyDoubles(knotsU, orderU + numU);
  other.knotsV = copyDoubles(knotsV, orderV + numV);
  other.points = points;
}

void VtNurbsSurface::freeKnots() {
  std::free(knotsU);
  std::free(knotsV);
  knotsU = nullptr;
  knotsV = nullptr;
}

void VtNurbsSurface::fromCurve(const VtNurbsCurve& curve) {
  numU = curve.count;
  orderU = curve.order;
  // One row of order 1 needs two knots. Its only basis function is 1 everywhere, so v has no
  // effect on the point.
  numV = 1;
  orderV = 1;
  knotsU = copyDoubles(curve.knots, curve.order + curve.count);
  knotsV = allocateDoubles(2);
  knotsV[0] = 0.0;
  knotsV[1] = 1.0;
  points.setCount(1);
  points[0] = curve.points;
}

bool VtNurbsSurface::evaluate(double u, double v, VtVector3d& point, VtVector3d* du, VtVector3d* dv) const {
  // The order limits protect the fixed-size basis arrays below, and a count of at least the order
  // keeps the control point indices from going negative.
  const bool usable = orderU >= 1 && orderU <= kVtNurbsMaxOrder && orderV >= 1 &&
                      orderV <= kVtNurbsMaxOrder && numU >= orderU && numV >= orderV && knotsU && knotsV &&
                      points.count() >= numV;
  if (!usable) {
    setNaN(point);
    if (du) setNaN(*du);
    if (dv) setNaN(*dv);
    return false;
  }
  const long i = knotSpan(knotsU, numU - 1, orderU, u);
  const long j = knotSpan(knotsV, numV - 1, orderV, v);
  double bu[kVtNurbsMaxOrder], bv[kVtNurbsMaxOrder], dbu[kVtNurbsMaxOrder], dbv[kVtNurbsMaxOrder];
  basisValues(knotsU, i, orderU, u, bu);
  basisValues(knotsV, j, orderV, v, bv);
  if (du) basisDerivatives(knotsU, i, orderU, u, dbu);
  if (dv) basisDerivatives(knotsV, j, orderV, v, dbv);

  double S[3] = {0, 0, 0}, W = 0;
  double Su[3] = {0, 0, 0}, Wu = 0;
  double Sv[3] = {0, 0, 0}, Wv = 0;
  for (long a = 0; a < orderV; ++a) {
    // a and c run upwards through the control points while the basis arrays run downwards from the
    // span, hence the reversed indices orderV - 1 - a and orderU - 1 - c.
    const VtDArray<Point4>& row = points[int(j - orderV + 1 + a)];
    if (row.count() < numU) {
      setNaN(point);
      if (du) setNaN(*du);
      if (dv) setNaN(*dv);
      return false;
    }
    for (long c = 0; c < orderU; ++c) {
      const Point4& P = row[int(i - orderU + 1 + c)];
      const double w = bu[orderU - 1 - c] * bv[orderV - 1 - a];
      // The stored coordinates already include the weight, so P.w enters only the sum W.
      S[0] += w * P.x;
      S[1] += w * P.y;
      S[2] += w * P.z;
      W += w * P.w;
      if (du) {
        const double wu = dbu[orderU - 1 - c] * bv[orderV - 1 - a];
        Su[0] += wu * P.x;
        Su[1] += wu * P.y;
        Su[2] += wu * P.z;
        Wu += wu * P.w;
      }
      if (dv) {
        const double wv = bu[orderU - 1 - c] * dbv[orderV - 1 - a];
        Sv[0] += wv * P.x;
        Sv[1] += wv * P.y;
        Sv[2] += wv * P.z;
        Wv += wv * P.w;
      }
    }
  }
  point = VtVector3d{S[0] / W, S[1] / W, S[2] / W};
  // The point is the quotient S / W, so its derivatives follow the quotient rule, (S'·W - S·W') /
  // W².
  const double W2 = W * W;
  if (du)
    *du =
        VtVector3d{(Su[0] * W - S[0] * Wu) / W2, (Su[1] * W - S[1] * Wu) / W2, (Su[2] * W - S[2] * Wu) / W2};
  if (dv)
    *dv =
        VtVector3d{(Sv[0] * W - S[0] * Wv) / W2, (Sv[1] * W - S[1] * Wv) / W2, (Sv[2] * W - S[2] * Wv) / W2};
  return true;
}

// ---------------------------------------------------------------------------
// Sampling

VtSurfSampleGrid::VtSurfSampleGrid(const VtNurbsSurface& surface, long n) { sample(surface, n); }

void VtSurfSampleGrid::sample(const VtNurbsSurface& surface, long n) {
  resolution = n;
  if (n <= 0) {
    samples.clear();
    return;
  }
  const long side = n + 1;
  // 46340² is 2147395600 and still fits an int; 46341² does not.
  if (side > 46340) outOfMemory();  // (n + 1)² must fit an array count
  samples.setCount(int(side * side));
  // This test only makes the four knot reads below possible; evaluate applies its stricter one to
  // every sample. When it fails there, the NaN point and derivatives carry through to the normal
  // and its length.
  const bool usable = surface.knotsU && surface.knotsV && surface.orderU >= 1 && surface.orderV >= 1 &&
                      surface.numU >= 0 && surface.numV >= 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The curve is fully defined from knot order - 1 to knot count. With order 3, 4 points and knots
  // {0, 0, 0, 1, 2, 2, 2} that is 0 to 2, so n = 4 steps by 0.5.
  const double u0 = usable ? surface.knotsU[surface.orderU - 1] : nan;
  const double u1 = usable ? surface.knotsU[surface.numU] : nan;
  const double v0 = usable ? surface.knotsV[surface.orderV - 1] : nan;
  const double v1 = usable ? surface.knotsV[surface.numV] : nan;
  for (long i = 0; i <= n; ++i) {
    const double v = (v1 - v0) * (double(i) / double(n)) + v0;
    for (long j = 0; j <= n; ++j) {
      const double u = (u1 - u0) * (double(j) / double(n)) + u0;
      VtSurfSample& s = samples[int(j + i * side)];
      VtVector3d du, dv;
      surface.evaluate(u, v, s.point, &du, &dv);
      VtVector3d normal;
      du.cross(dv, normal);
      const double len = normal.length();
      // The derivatives are scaled by their span widths, so this length depends on the knot
      // spacing, while the direction of the normal does not.
      s.normalLength = len;
      if (len != 0.0)
        s.normal = VtVector3d{normal.x / len, normal.y / len, normal.z / len};
      else
        s.normal = VtVector3d{0, 0, 0};
      s.u = u;
      s.v = v;
    }
  }
}

VtSampledCurve::VtSampledCurve(const VtNurbsCurve& curve, long n) { sample(curve, n); }

void VtSampledCurve::sample(const VtNurbsCurve& curve, long n) {
  grid.setNull();
  resolution = n;
  // This temporary surface owns copies of the knots, so freeing them below leaves the curve's own
  // buffer alone. The samples hold plain values and do not refer to the surface.
  VtNurbsSurface surface;
  surface.fromCurve(curve);
  // Every row of the grid repeats the same curve points. The v derivative of a one-row surface is
  // 0, so finite samples get a zero normal and a normalLength of 0.
  grid = VtSurfSampleGrid(surface, n);
  surface.freeKnots();
}

void VtNurbsSurfaceTriangles(const VtNurbsSurface& surface, const VtSurfTriangleCallback& callback) {
  constexpr long n = 20;  // a constant: the lambda uses it without capturing it
  const VtSurfSampleGrid grid(surface, n);
  // The callback receives pointers into this local grid, so it must copy whatever it wants to keep
  // after the function returns.
  const VtSurfSample* s = grid.samples.items();
  auto at = [s](long r, long c) { return s + (c + r * (n + 1)); };
  for (long r = 0; r < n; ++r)
    for (long c = 0; c < n; ++c) {
      // Both triangles share the diagonal from (r, c) to (r + 1, c + 1) and run counter-clockwise
      // in the (u, v) plane, so their winding agrees with the du × dv normals.
      callback(at(r, c), at(r + 1, c + 1), at(r + 1, c));
      callback(at(r, c), at(r, c + 1), at(r + 1, c + 1));
    }
}
