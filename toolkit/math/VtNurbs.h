#pragma once
// Rational B-spline (NURBS) curves and surfaces in double precision: point
// and partial-derivative evaluation, sampling on regular grids into surface
// samples, and a tessellation into triangles. The knot buffers are plain
// malloc'd arrays that their owner frees with freeKnots.
#include <functional>

#include "toolkit/VtArray.h"

// A control point: the weighted position x, y, z and the weight w.
struct Point4 {
  double x;
  double y;
  double z;
  double w;
};

struct VtVector3d {
  double x;
  double y;
  double z;

  double squaredLength() const;
  double length() const;
  void negate();
  void add(const VtVector3d& other, VtVector3d& out) const;
  void subtract(const VtVector3d& other, VtVector3d& out) const;
  // Component by component.
  void multiply(const VtVector3d& other, VtVector3d& out) const;
  double dot(const VtVector3d& other) const;
  // out = this × other; out may be this or other.
  void cross(const VtVector3d& other, VtVector3d& out) const;
  // out = this + (other - this)·a.
  void lerp(const VtVector3d& other, VtVector3d& out, double a) const;
  double distance(const VtVector3d& other) const;
  // Divides by the length when it is not 0; returns the length.
  double normalize();
  // A zero vector stays zero.
  void setLength(double length);
  // A heap copy (malloc); the caller frees it with free().
  VtVector3d* clone() const;
};

VtVector3d* VtVector3dNew(double x, double y, double z);
// out = (a·P.x + b·Q.x, a·P.z + b·Q.z).
void VtCombineXZ(const VtVector3d& P, const VtVector3d& Q, double out[2], double a, double b);

// The orders the evaluation supports.
const long kVtNurbsMaxOrder = 20;

struct VtNurbsCurve {
  long order = 0;           // degree + 1
  long count = 0;           // control points
  double* knots = nullptr;  // order + count
  VtDArray<Point4> points;

  // Takes the given knot buffer, or mallocs one of order + count doubles;
  // sizes the control points to count.
  void allocate(double* knotBuffer = nullptr);
  void freeKnots();
};

struct VtSurfSample;

struct VtNurbsSurface {
  long numU = 0;
  long numV = 0;
  long orderU = 0;
  long orderV = 0;
  double* knotsU = nullptr;  // orderU + numU
  double* knotsV = nullptr;  // orderV + numV
  // numV rows of numU points: u index j, v index i is points[i][j].
  VtDArray<VtDArray<Point4>> points;

  // Takes the given knot buffers or mallocs them; sizes the net.
  void allocate(double* knotBufferU = nullptr, double* knotBufferV = nullptr);
  // A deep copy into other, with knot buffers of its own (other's old
  // buffers are not freed: they may not be other's).
  void copyTo(VtNurbsSurface& other) const;
  void freeKnots();
  // The one-row surface of a curve (orderV 1, knotsV 0 and 1).
  void fromCurve(const VtNurbsCurve& curve);
  // The point at (u, v) and, when asked, the partial derivatives (each
  // scaled by the width of its knot span). False, with non-finite outputs,
  // for orders outside 1 .. kVtNurbsMaxOrder, missing knots or a net smaller
  // than the counts. Parameters outside the knot range use the end spans.
  bool evaluate(double u, double v, VtVector3d& point, VtVector3d* du, VtVector3d* dv) const;
};

struct VtSurfSample {
  VtVector3d point;
  VtVector3d normal;    // unit, or all zero
  double normalLength;  // |du × dv| before normalising
  double u;
  double v;
};

template <>
struct VtBytewiseMovable<VtSurfSample> : std::true_type {};

// The surface sampled on an (N + 1) × (N + 1) grid over its knot range; the
// sample of u step j and v step i is at j + i·(N + 1). N <= 0 gives none.
struct VtSurfSampleGrid {
  VtSurfSampleGrid() = default;
  VtSurfSampleGrid(const VtNurbsSurface& surface, long resolution);
  void sample(const VtNurbsSurface& surface, long resolution);

  long resolution = 0;
  VtDArray<VtSurfSample> samples;
};

template <>
struct VtBytewiseMovable<VtSurfSampleGrid> : std::true_type {};

// A curve sampled as its one-row surface.
struct VtSampledCurve {
  VtSampledCurve() = default;
  VtSampledCurve(const VtNurbsCurve& curve, long resolution);
  // Replaces any grid already present.
  void sample(const VtNurbsCurve& curve, long resolution);

  long resolution = 0;
  VtNullable<VtSurfSampleGrid> grid;
};

using VtSurfTriangleCallback =
    std::function<void(const VtSurfSample* a, const VtSurfSample* b, const VtSurfSample* c)>;

// Samples with N = 20 and calls back for the two triangles of every grid
// cell, row by row: 2·N² = 800 calls.
void VtNurbsSurfaceTriangles(const VtNurbsSurface& surface, const VtSurfTriangleCallback& callback);
