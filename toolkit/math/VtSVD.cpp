/*
 * Singular value decomposition in float and the pseudo-inverse built from it. compute() reduces a
 * copy of the matrix to bidiagonal form with Householder reflections, accumulates those into U and
 * V, then runs shifted QR steps that shrink the off-diagonal e until each singular value
 * separates, is made non-negative and is sorted into place. Rotations applied to the bidiagonal
 * are applied to U or V as well, which keeps the product equal to the input. rank() and
 * pseudoInverse() read the stored result, so compute() has to run first.
 */
#include "toolkit/math/VtSVD.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

const float kEps = 1.1920928955078125e-7f;  // 2^-23
const float kTiny = 1.17549435e-38f;        // 2^-126, the smallest normal float
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Worked in double, so the squares of very large or very small floats neither overflow nor vanish.
float hypotf2(float a, float b) { return float(std::hypot(double(a), double(b))); }

// Plane rotation of columns j and k of a rows × cols row-major block:
// x_j = c·x_j + s·x_k, x_k = -s·x_j + c·x_k, from the old values.
void rotateColumns(float* a, int rows, int cols, int j, int k, float c, float s) {
  for (int i = 0; i < rows; ++i) {
    float* row = a + i * cols;
    const float xj = row[j];
    const float xk = row[k];
    row[j] = c * xj + s * xk;
    row[k] = -s * xj + c * xk;
  }
}

void swapColumns(float* a, int rows, int cols, int j, int k) {
  for (int i = 0; i < rows; ++i) {
    float* row = a + i * cols;
    const float t = row[j];
    row[j] = row[k];
    row[k] = t;
  }
}

bool allFinite(const VtDArray<float>& v) {
  for (int i = 0; i < v.count(); ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

VtFloatMatrix::VtFloatMatrix(uint64_t r, uint64_t c) : rows(r), cols(c) {
  const uint64_t total = r * c;
  // The division detects a wrapped product: 2^32 by 2^32 wraps to 0, and 0 / 2^32 is not 2^32. The
  // second test keeps the count within the int that setCount takes.
  if ((c != 0 && total / c != r) || total > uint64_t(INT_MAX))
    VtArrayAllocationFailed(INT_MAX, sizeof(float));
  values.setCount(int(total), 0.0f);
}

VtSVD::VtSVD(const VtFloatMatrix& a, bool thinForm, bool wantU, bool wantV) {
  compute(a, thinForm, wantU, wantV);
}

// Overwrites values but keeps the sizes, so compute() calls it only after s, U and V have been
// shaped. rank() then counts 0, since comparisons with NaN are false.
void VtSVD::fail(bool wantU, bool wantV) {
  converged_ = false;
  for (int i = 0; i < s.count(); ++i) s[i] = kNaN;
  if (wantU)
    for (int i = 0; i < U.values.count(); ++i) U.values[i] = kNaN;
  if (wantV)
    for (int i = 0; i < V.values.count(); ++i) V.values[i] = kNaN;
}

void VtSVD::compute(const VtFloatMatrix& input, bool thinForm, bool wantU, bool wantV) {
  converged_ = true;
  thin = thinForm;
  // rows, cols and values are public and can disagree, so the count is checked before anything is
  // indexed. With both sizes within INT_MAX the 64-bit product cannot wrap.
  const bool sizeFits = input.rows <= uint64_t(INT_MAX) && input.cols <= uint64_t(INT_MAX) &&
                        uint64_t(input.values.count()) == input.rows * input.cols;
  m = sizeFits ? int(input.rows) : 0;
  n = sizeFits ? int(input.cols) : 0;
  // A 5 x 3 input gets 3 left vectors when thin and 5 otherwise; a 3 x 5 input gets 3 either way.
  nu = (thin && m >= n) ? n : m;
  s.setCount(0);
  s.setCount(std::min(m + 1, n), 0.0f);
  // U and V are replaced before input is copied, so input must not be this object's own U or V
  // when that one is wanted.
  if (wantU) U = VtFloatMatrix(uint64_t(m), uint64_t(nu));
  if (wantV) V = VtFloatMatrix(uint64_t(n), uint64_t(n));
  if (!sizeFits) {
    fail(wantU, wantV);
    return;
  }
  if (m == 0 || n == 0) {
    for (int i = 0; wantU && i < std::min(m, nu); ++i) U.at(i, i) = 1.0f;
    for (int i = 0; wantV && i < n; ++i) V.at(i, i) = 1.0f;
    return;
  }
  // Non-finite elements make every convergence test fail.
  if (!allFinite(input.values)) {
    fail(wantU, wantV);
    return;
  }

  VtDArray<float> aCopy = input.values;
  VtDArray<float> eArray(n, 0.0f);
  VtDArray<float> workArray(m, 0.0f);
  float* A = aCopy.items();
  float* e = eArray.items();
  float* work = workArray.items();
  float* sv = s.items();
  float* u = wantU ? U.values.items() : nullptr;
  float* v = wantV ? V.values.items() : nullptr;
  auto a = [&](int i, int j) -> float& { return A[i * n + j]; };
  auto uu = [&](int i, int j) -> float& { return u[i * nu + j]; };
  auto vv = [&](int i, int j) -> float& { return v[i * n + j]; };

  // nct counts the column reflections and nrt the row reflections: a 4 x 3 matrix needs 3 and 1, a
  // 2 x 4 matrix 1 and 2.
  const int nct = std::min(m - 1, n);
  const int nrt = std::max(0, std::min(n - 2, m));

  // Householder reduction to bidiagonal form.
  for (int k = 0; k < std::max(nct, nrt); ++k) {
    if (k < nct) {
      float sum = 0.0f;
      for (int i = k; i < m; ++i) sum += a(i, k) * a(i, k);
      sv[k] = std::sqrt(sum);
      if (sv[k] != 0.0f) {
        // Giving the norm the sign of the pivot makes the scaled pivot non-negative, so adding 1
        // cannot cancel. Column (3, 4) has norm 5, becomes the reflection vector (1.6, 0.8), and
        // leaves -5 on the diagonal.
        if (a(k, k) < 0.0f) sv[k] = -sv[k];
        for (int i = k; i < m; ++i) a(i, k) /= sv[k];
        a(k, k) += 1.0f;
      }
      sv[k] = -sv[k];
    }
    for (int j = k + 1; j < n; ++j) {
      if (k < nct && sv[k] != 0.0f) {
        float t = 0.0f;
        for (int i = k; i < m; ++i) t += a(i, k) * a(i, j);
        t = -t / a(k, k);
        for (int i = k; i < m; ++i) a(i, j) += t * a(i, k);
      }
      // Row k is gathered in e, where the row reflection below is built from it.
      e[j] = a(k, j);
    }
    // The reflection vector is parked in U's column k until the accumulation below turns it into a
    // singular vector.
    if (wantU && k < nct)
      for (int i = k; i < m; ++i) uu(i, k) = a(i, k);
    if (k < nrt) {
      float sum = 0.0f;
      for (int i = k + 1; i < n; ++i) sum += e[i] * e[i];
      e[k] = std::sqrt(sum);
      if (e[k] != 0.0f) {
        if (e[k + 1] < 0.0f) e[k] = -e[k];
        for (int i = k + 1; i < n; ++i) e[i] /= e[k];
        e[k + 1] += 1.0f;
      }
      e[k] = -e[k];
      if (k + 1 < m && e[k] != 0.0f) {
        for (int i = k + 1; i < m; ++i) {
          // work holds the remaining rows times the reflection vector; it must be complete before
          // the update below changes those rows.
          float w = 0.0f;
          for (int j = k + 1; j < n; ++j) w += e[j] * a(i, j);
          work[i] = w;
        }
        for (int j = k + 1; j < n; ++j) {
          const float t = -e[j] / e[k + 1];
          for (int i = k + 1; i < m; ++i) a(i, j) += t * work[i];
        }
      }
      if (wantV)
        for (int i = k + 1; i < n; ++i) vv(i, k) = e[i];
    }
  }

  // The bidiagonal of order p.
  int p = std::min(n, m + 1);
  // Fills in the entries no reflection produced. For 3 x 3, sv[2] and e[1] come straight from the
  // matrix; for 2 x 4 the order is 3 and the extra sv[2] is 0.
  if (nct < n) sv[nct] = a(nct, nct);
  if (m < p) sv[p - 1] = 0.0f;
  if (nrt + 1 < p) e[nrt] = a(nrt, p - 1);
  e[p - 1] = 0.0f;

  if (wantU) {
    for (int j = nct; j < nu; ++j) {
      for (int i = 0; i < m; ++i) uu(i, j) = 0.0f;
      uu(j, j) = 1.0f;
    }
    // Runs backwards because column k still holds its reflection vector, which is applied to the
    // later columns before being overwritten by the finished column k.
    for (int k = nct - 1; k >= 0; --k) {
      if (sv[k] != 0.0f) {
        for (int j = k + 1; j < nu; ++j) {
          float t = 0.0f;
          for (int i = k; i < m; ++i) t += uu(i, k) * uu(i, j);
          t = -t / uu(k, k);
          for (int i = k; i < m; ++i) uu(i, j) += t * uu(i, k);
        }
        for (int i = k; i < m; ++i) uu(i, k) = -uu(i, k);
        uu(k, k) = 1.0f + uu(k, k);
        for (int i = 0; i < k - 1; ++i) uu(i, k) = 0.0f;
      } else {
        for (int i = 0; i < m; ++i) uu(i, k) = 0.0f;
        uu(k, k) = 1.0f;
      }
    }
  }

  if (wantV) {
    // Same backward accumulation for V, whose vectors start one row lower, at k + 1, because row
    // reflections leave column k itself alone.
    for (int k = n - 1; k >= 0; --k) {
      if (k < nrt && e[k] != 0.0f) {
        for (int j = k + 1; j < n; ++j) {
          float t = 0.0f;
          for (int i = k + 1; i < n; ++i) t += vv(i, k) * vv(i, j);
          t = -t / vv(k + 1, k);
          for (int i = k + 1; i < n; ++i) vv(i, j) += t * vv(i, k);
        }
      }
      for (int i = 0; i < n; ++i) vv(i, k) = 0.0f;
      vv(k, k) = 1.0f;
    }
  }

  // Implicitly shifted QR on the bidiagonal. Each singular value may take
  // at most kMaxSweepsPerValue QR steps, and the passes that only deflate
  // or split are bounded too, so the loop always ends.
  const int pp = p - 1;
  int sweeps = 0;
  long long passes = 0;
  const long long maxPasses = (long long)(kMaxSweepsPerValue + 2) * (p + 1) * (p + 1);
  while (p > 0) {
    if (sweeps > kMaxSweepsPerValue || ++passes > maxPasses) {
      fail(wantU, wantV);
      return;
    }
    int k;
    // Looks upwards for the last negligible e[k], measured against its diagonal neighbours: beside
    // values 2 and 1 the limit is about 3.6e-7. Without a hit k ends at -1, and the active block
    // starts at 0 after the increment below.
    for (k = p - 2; k >= 0; --k) {
      if (std::fabs(e[k]) <= kTiny + kEps * (std::fabs(sv[k]) + std::fabs(sv[k + 1]))) {
        e[k] = 0.0f;
        break;
      }
    }
    int kase;
    if (k == p - 2) {
      kase = 4;
    } else {
      int ks;
      // Looks for a negligible diagonal entry inside the block; its position selects deflation at
      // the end, a split in the middle, or, when there is none, a QR step.
      for (ks = p - 1; ks > k; --ks) {
        const float t = float(double(ks != p ? std::fabs(e[ks]) : 0.0f) +
                              double(ks != k + 1 ? std::fabs(e[ks - 1]) : 0.0f));
        if (std::fabs(sv[ks]) <= kTiny + kEps * t) {
          sv[ks] = 0.0f;
          break;
        }
      }
      if (ks == k) {
        kase = 3;
      } else if (ks == p - 1) {
        kase = 1;
      } else {
        kase = 2;
        k = ks;
      }
    }
    ++k;

    switch (kase) {
      case 1: {  // deflate a negligible s[p - 1]
        // f is the entry being chased out, upwards from the last column. These are column
        // rotations, so only V takes part.
        float f = e[p - 2];
        e[p - 2] = 0.0f;
        for (int j = p - 2; j >= k; --j) {
          const float t = hypotf2(sv[j], f);
          const float co = sv[j] / t;
          const float si = f / t;
          sv[j] = t;
          if (j != k) {
            f = -si * e[j - 1];
            e[j - 1] = co * e[j - 1];
          }
          if (wantV) rotateColumns(v, n, n, j, p - 1, co, si);
        }
        break;
      }
      case 2: {  // split at a negligible s[k - 1]
        // Here f is chased along row k - 1 to the right by row rotations, so only U takes part.
        float f = e[k - 1];
        e[k - 1] = 0.0f;
        for (int j = k; j < p; ++j) {
          const float t = hypotf2(sv[j], f);
          const float co = sv[j] / t;
          const float si = f / t;
          sv[j] = t;
          f = -si * e[j];
          e[j] = co * e[j];
          // A wide matrix's extra row has no left vector.
          if (wantU && j < nu && k - 1 < nu) rotateColumns(u, m, nu, j, k - 1, co, si);
        }
        break;
      }
      case 3: {  // one QR step
        // Dividing by the block's largest sampled entry keeps the squares and fourth-order
        // products below in float range.
        const float scale = std::max(
            std::max(std::max(std::max(std::fabs(sv[p - 1]), std::fabs(sv[p - 2])), std::fabs(e[p - 2])),
                     std::fabs(sv[k])),
            std::fabs(e[k]));
        const float sp = sv[p - 1] / scale;
        const float spm1 = sv[p - 2] / scale;
        const float epm1 = e[p - 2] / scale;
        const float sk = sv[k] / scale;
        const float ek = e[k] / scale;
        const float b = ((spm1 + sp) * (spm1 - sp) + epm1 * epm1) * 0.5f;
        const float c = epm1 * sp * epm1 * sp;
        float shift = 0.0f;
        if (b != 0.0f || c != 0.0f) {
          // The shift moves sp² to the nearer eigenvalue of the trailing 2 x 2 block of B·Bᵀ, B
          // being the bidiagonal. Giving the root b's sign avoids cancellation: sp = 0.5, spm1 =
          // 1, epm1 = 0.5 give b = 0.5, c = 0.0625, shift = 0.059 and the eigenvalue 0.191.
          shift = std::sqrt(b * b + c);
          if (b < 0.0f) shift = -shift;
          shift = c / (b + shift);
        }
        float f = (sk + sp) * (sk - sp) + shift;
        float g = sk * ek;
        for (int j = k; j < p - 1; ++j) {
          // Each pass makes two rotations. The column rotation leaves an unwanted g below the
          // diagonal; the row rotation removes it and pushes a new g to the right of e[j], for the
          // next pass to remove. e[p - 1] is 0, so the last g vanishes.
          float t = hypotf2(f, g);
          float co = f / t;
          float si = g / t;
          if (j != k) e[j - 1] = t;
          f = co * sv[j] + si * e[j];
          e[j] = co * e[j] - si * sv[j];
          g = si * sv[j + 1];
          sv[j + 1] = co * sv[j + 1];
          if (wantV) rotateColumns(v, n, n, j, j + 1, co, si);
          t = hypotf2(f, g);
          co = f / t;
          si = g / t;
          sv[j] = t;
          f = co * e[j] + si * sv[j + 1];
          sv[j + 1] = -si * e[j] + co * sv[j + 1];
          g = si * e[j + 1];
          e[j + 1] = co * e[j + 1];
          if (wantU && j < m - 1) rotateColumns(u, m, nu, j, j + 1, co, si);
        }
        e[p - 2] = f;
        ++sweeps;
        break;
      }
      default: {  // convergence of s[k]
        if (sv[k] <= 0.0f) {
          // Flipping V's column along with the sign leaves U·diag(s)·Vᵀ unchanged.
          sv[k] = sv[k] < 0.0f ? -sv[k] : 0.0f;
          if (wantV)
            for (int i = 0; i < n; ++i) vv(i, k) = -vv(i, k);
        }
        // Values further down have already converged and are in order, so the new one sinks past
        // the larger ones, taking its columns of U and V with it.
        while (k < pp && sv[k] < sv[k + 1]) {
          const float t = sv[k];
          sv[k] = sv[k + 1];
          sv[k + 1] = t;
          if (wantV && k < n - 1) swapColumns(v, n, n, k, k + 1);
          if (wantU && k < m - 1) swapColumns(u, m, nu, k, k + 1);
          ++k;
        }
        // The step limit applies to one value at a time, so it restarts here, while passes keeps
        // counting over the whole run.
        sweeps = 0;
        --p;
        break;
      }
    }
  }
}

// Reads s[0], so s must not be empty; rank() checks this before calling.
float VtSVD::tolerance() const { return float(std::max(m, n)) * s[0] * kEps; }

int VtSVD::rank() const {
  if (s.count() == 0) return 0;
  const float tol = tolerance();
  int r = 0;
  for (int i = 0; i < s.count(); ++i)
    if (s[i] > tol) ++r;
  return r;
}

VtFloatMatrix VtSVD::pseudoInverse(bool useTolerance) const {
  VtFloatMatrix x{uint64_t(n), uint64_t(m)};
  const bool haveVectors =
      U.rows == uint64_t(m) && U.cols == uint64_t(nu) && V.rows == uint64_t(n) && V.cols == uint64_t(n);
  if (!converged_ || !haveVectors) {
    for (int i = 0; i < x.values.count(); ++i) x.values[i] = kNaN;
    return x;
  }
  // Covers an empty s as well, which tolerance() below could not read; the result is then the zero
  // matrix, whatever useTolerance says.
  if (rank() == 0) return x;
  const float tol = tolerance();
  VtDArray<float> winv(s.count(), 0.0f);
  for (int i = s.count() - 1; i >= 0; --i) {
    // Without the tolerance only exact zeros are dropped, so a tiny singular value contributes a
    // huge reciprocal.
    const bool drop = useTolerance ? tol > std::fabs(s[i]) : s[i] == 0.0f;
    winv[i] = drop ? 0.0f : float(1.0 / double(s[i]));
  }
  // For a wide matrix s has one entry more than U has columns; the limit leaves out that trailing
  // 0.
  const int kk = std::min(nu, n);
  for (int i = n - 1; i >= 0; --i)
    for (int j = m - 1; j >= 0; --j) {
      float& out = x.at(i, j);
      for (int k = kk - 1; k >= 0; --k) out += (winv[k] * V.at(i, k)) * U.at(j, k);
    }
  return x;
}
