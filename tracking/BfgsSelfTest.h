#pragma once
// A developer's check of the minimiser: a random least-squares objective in
// 20 unknowns with a known minimum, its analytic gradient beside central
// differences, a fully traced minimisation and the result beside the known
// minimum, all on the standard error stream.
#include "tracking/Bfgs.h"

// Sum over n rows of (a(r, 0) x(0) + ... + a(r, n - 1) x(n - 1) + a(r, n))^2,
// plus an offset: the minimum is the offset wherever the rows have a common zero.
class TestFunction2 : public BFGS::Function {
 public:
  TestFunction2(int n, const VtDArray<VtDArray<float> >& coefficients, float offset);

  int dimension() const override { return n_; }
  float value(const VtArray<float>& x) override;
  float gradient(VtArray<float>& g, const VtArray<float>& x) override;

  VtDArray<VtDArray<float> > coefficients;  // n rows of n + 1, the constant term last
  float offset;

 private:
  float row(int r, const VtArray<float>& x) const;
  int n_;
};

void bfgsSelfTest();
