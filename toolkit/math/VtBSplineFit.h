#pragma once
// Smoothing of point tracks by a penalised least-squares cubic B-spline
// whose smoothing weakens where the track bends, the B-spline machinery
// beneath it, the choice between this fit and the tolerance smoothing, and
// the text names of the coordinate axes.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

enum VtAxis : int { XAxis = 0, YAxis = 1, ZAxis = 2 };

// "XAxis", "YAxis", and "ZAxis" for any other value.
std::ostream& operator<<(std::ostream& os, VtAxis axis);

// A B-spline of degree p over a knot sequence: Σ coefficient i times the
// i-th basis function. The knots and coefficients are not owned.
template <class T>
class VtBSpline {
 public:
  class Vector : public VtDArray<T> {
   public:
    Vector() = default;
    explicit Vector(int n) : VtDArray<T>(n) {}
    ~Vector() override = default;
  };
  class Knots : public Vector {
   public:
    Knots() = default;
    explicit Knots(int n) : Vector(n) {}
  };

  VtBSpline() = default;
  VtBSpline(Knots* k, int p, Vector* c) : knots(k), degree(p), coefficients(c) {}

  // The p + 1 basis values N(i-p) .. N(i) of span i at x, stored at those
  // indices of out (which grows to hold them); first = i - p, count = p + 1.
  // Computed in single precision, stored as T.
  static void basis(VtArray<T>& out, int& first, int& count, const Knots& knots, int p, int i, float x);
  // The second derivatives of the p + 1 basis functions of span i at x.
  void secondDerivativeBasis(VtArray<T>& out, int i, int& first, int& count, float x) const;
  // The value at x; outside the knots the end spans are used.
  T evaluate(T x) const;

  Knots* knots = nullptr;
  int degree = 3;
  Vector* coefficients = nullptr;
};

extern template class VtBSpline<double>;

// The function objects and band matrix of the fit live in their own
// namespace: the minimisers of other subsystems have a `Function` of their
// own with a different evaluation.
namespace VtBSplineFit {

class Function {
 public:
  virtual ~Function() = default;
  virtual float evaluate(float x) const = 0;
};

// A B-spline as a function object.
class Spline : public Function, public VtBSpline<double> {
 public:
  using VtBSpline<double>::VtBSpline;
  float evaluate(float x) const override { return float(VtBSpline<double>::evaluate(double(x))); }
};

// The rows of a band matrix, each a Vector.
class Matrix : public VtDArray<VtBSpline<double>::Vector> {
 public:
  Matrix() = default;
  explicit Matrix(int rows) : VtDArray<VtBSpline<double>::Vector>(rows) {}
};

}  // namespace VtBSplineFit

template <>
struct VtBytewiseMovable<VtBSpline<double>::Vector> : std::true_type {};

// useBSpline: VtBSplineSmoothPoints with unit weights and (a, b, c) as
// (smoothing, softness, extra); otherwise VtToleranceSmoothPoints with no
// fixed ends, d = a and tolerance b.
void VtSmoothPoints(VtArray<VtPoint>& points, const VtArray<int>& frames, int start, int end, bool useBSpline,
                    int window, float a, float b, float c);
// Smooths points start .. end (inclusive), each coordinate by VtBSplineSmooth
// over the frame numbers with r = smoothing · 0.2828427.
void VtBSplineSmoothPoints(VtArray<VtPoint>& points, const VtArray<int>& frames, int window,
                           const VtArray<float>& weights, int start, int end, float smoothing, float softness,
                           float extra);
// One coordinate: the fitted value at every sample of strictly increasing
// times. window is the reach of the bend measure, r the smoothing, softness
// how sharp a bend must be to weaken it, extra the slope penalty (and the
// least curvature penalty).
void VtBSplineSmooth(VtArray<float>& out, const VtArray<float>& times, const VtArray<float>& values,
                     const VtArray<float>& weights, int window, float r, float softness, float extra);
