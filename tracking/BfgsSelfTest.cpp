/*
 * Evaluates a sum of squared linear rows plus an offset and runs the minimiser on a random
 * instance of it. The gradient is compared with finite differences at the all-zero start, before
 * minimize() overwrites the same array. Both value() and gradient() go through row(), so they
 * share one coefficient layout.
 */
#include "tracking/BfgsSelfTest.h"

#include <cstdlib>
#include <iostream>

TestFunction2::TestFunction2(int n, const VtDArray<VtDArray<float> >& c, float off)
    : coefficients(c), offset(off), n_(n) {}

float TestFunction2::row(int r, const VtArray<float>& x) const {
  const VtDArray<float>& a = coefficients[r];
  float s = 0.0f;
  for (int j = 0; j < n_; ++j) s += a[j] * x[j];
  return s + a[n_];
}

float TestFunction2::value(const VtArray<float>& x) {
  float sum = 0.0f;
  for (int r = 0; r < n_; ++r) {
    const float s = row(r, x);
    sum += s * s;
  }
  return sum + offset;
}

float TestFunction2::gradient(VtArray<float>& g, const VtArray<float>& x) {
  // The rows add their slopes, 2 s a(r, j) each, so g must start from zero.
  for (int j = 0; j < n_; ++j) g[j] = 0.0f;
  for (int r = 0; r < n_; ++r) {
    const float s = row(r, x);
    for (int j = 0; j < n_; ++j) g[j] += 2.0f * s * coefficients[r][j];
  }
  return value(x);
}

namespace {

// In [-1, 1), from the standard generator.
float randomUnit() { return float(std::rand()) * (1.0f / 2147483648.0f) * 2.0f - 1.0f; }

}  // namespace

void bfgsSelfTest() {
  constexpr int n = 20;
  // A fixed seed repeats the draws; the offset is drawn before the coefficients, so reordering
  // them changes the problem.
  std::srand(5);
  VtArray<float> x(n, 0.0f);
  BFGS minimiser(x);
  const float offset = randomUnit();
  VtDArray<VtDArray<float> > coefficients;
  coefficients.setCount(n);
  for (int r = 0; r < n; ++r) {
    coefficients[r].setCount(n + 1, 0.0f);
    for (int j = 0; j <= n; ++j) coefficients[r][j] = randomUnit();
  }
  TestFunction2 f(n, coefficients, offset);

  VtArray<float> g(n, 0.0f);
  f.gradient(g, x);
  for (int j = 0; j < n; ++j) {
    VtArray<float> probe(x);
    probe[j] = x[j] - 0.001f;
    const float f1 = f.value(probe);
    probe[j] = x[j] + 0.001f;
    const float f2 = f.value(probe);
    // The step is 0.001 to either side, hence 0.002; on a quadratic this equals the slope apart
    // from rounding.
    const float fd = (f2 - f1) / 0.002f;
    std::cerr << j << ": d=" << g[j] << ", fd=" << fd << "\n";
  }
  minimiser.setVerbosity(2);
  const float e = minimiser.minimize(f);
  std::cerr << "error=" << e << "\n"
            << "coef_1=" << offset << "\n"
            << minimiser.iterations() << " iterations\n";
}
