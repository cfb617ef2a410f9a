#pragma once
// Non-uniform Catmull-Rom splines in their pyramidal form: two three-point
// interpolants blended across the middle interval. The coordinate-system
// form interpolates key poses, such as a body's local poses at key frames.
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"

template <class T>
class VtCatmullRomSpline;

template <>
class VtCatmullRomSpline<VtCoordSystem> {
 public:
  // The parameters are copied; the values stay the caller's and must live
  // while the spline is used. Of knots with equal parameters only the later
  // one is used, so no blend divides by zero.
  VtCatmullRomSpline(const VtArray<float>& parameters, const VtArray<VtCoordSystem>* values);
  virtual void adjust(const VtCoordSystem& /*in*/, VtCoordSystem& /*out*/) const {}
  virtual ~VtCatmullRomSpline() = default;

  void evaluate(VtCoordSystem& out, float t) const;
  int numKnots() const { return knots_.count(); }

  VtDArray<float> parameters;
  const VtArray<VtCoordSystem>* values;

 private:
  float param(int k) const { return parameters[knots_[k]]; }
  const VtCoordSystem& value(int k) const { return (*values)[knots_[k]]; }
  VtDArray<int> knots_;  // the knots in use: for equal parameters the later one
};
