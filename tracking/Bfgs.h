#pragma once
// Quasi-Newton minimiser (Broyden, Fletcher, Goldfarb, Shanno) of a few
// single-precision parameters: an inverse-Hessian approximation and a
// sufficient-decrease line search that doubles, halves and interpolates
// cubically. Traces go to the standard error stream.
#include <memory>

#include "toolkit/VtArray.h"

class BFGS {
 public:
  // The objective. It answers FLT_MAX from gradient() at a point where it
  // cannot be evaluated; the line search then halves the step.
  class Function {
   public:
    virtual ~Function() = default;
    virtual int dimension() const = 0;
    virtual float value(const VtArray<float>& x) = 0;
    // Writes the gradient at x into g (already sized) and returns the value there.
    virtual float gradient(VtArray<float>& g, const VtArray<float>& x) = 0;
  };

  // Limits that keep every minimisation finite, whatever the objective does.
  static constexpr int kMaxIterations = 200;
  static constexpr int kMaxHalvings = 60;
  static constexpr int kMaxDoublings = 60;
  static constexpr int kMaxLineTrials = 200;

  // Works on the caller's array, which must outlive this object and keep its count.
  explicit BFGS(VtArray<float>& x);
  ~BFGS();
  BFGS(const BFGS&) = delete;
  BFGS& operator=(const BFGS&) = delete;

  void setVerbosity(int level);
  int iterations() const;
  int nEvals() const;
  int nDerivs() const;

  // Minimises from the array's contents, leaves the best point found in it
  // and returns the objective there.
  float minimize(Function& f);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
