#pragma once
// Dense float matrices and their singular value decomposition.
#include <cstdint>

#include "toolkit/VtArray.h"

// Row-major: element (i, j) at index i·cols + j.
class VtFloatMatrix {
 public:
  VtDArray<float> values;
  uint64_t rows = 0;
  uint64_t cols = 0;

  VtFloatMatrix() = default;
  // A zero matrix. A size whose element count does not fit an array is
  // fatal, as any other allocation failure.
  VtFloatMatrix(uint64_t rows, uint64_t cols);

  float& at(uint64_t i, uint64_t j) { return values[int(i * cols + j)]; }
  float at(uint64_t i, uint64_t j) const { return values[int(i * cols + j)]; }
};

// A = U·diag(s)·Vᵀ, in float. The decomposition ends on every input: a
// non-finite element, or an iteration that does not settle within its
// bound, gives not-a-number singular values (and vectors, when wanted) and
// converged() false.
class VtSVD {
 public:
  VtFloatMatrix U;  // m × nu left singular vectors, when wanted
  VtFloatMatrix V;  // n × n right singular vectors, when wanted
  // min(m + 1, n) entries: decreasing singular values, then, when m < n,
  // one trailing 0.
  VtDArray<float> s;
  int m = 0;
  int n = 0;
  int nu = 0;
  bool thin = false;

  VtSVD() = default;
  VtSVD(const VtFloatMatrix& a, bool thin, bool wantU, bool wantV);

  // Decomposes a; U and V are left as they were when not wanted.
  void compute(const VtFloatMatrix& a, bool thin, bool wantU, bool wantV);

  bool converged() const { return converged_; }

  // Entries of s above max(m, n)·s[0]·2^-23; 0 without entries.
  int rank() const;
  // The n × m pseudo-inverse V·diag(1/s)·Uᵀ. Needs both vector sets; without
  // them, or after a failed decomposition, every element is not-a-number.
  VtFloatMatrix pseudoInverse(bool useTolerance) const;

  // Most implicit QR steps spent on one singular value before giving up.
  static const int kMaxSweepsPerValue = 75;

 private:
  float tolerance() const;
  void fail(bool wantU, bool wantV);
  bool converged_ = true;
};
