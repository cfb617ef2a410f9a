#include "toolkit/math/VtButterworth.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

typedef std::complex<double> Complex;
const double kPi = 3.14159265358979323846;

// The coefficients of the monic polynomial with the roots, highest power first.
std::vector<Complex> polynomial(const std::vector<Complex>& roots) {
  std::vector<Complex> c{Complex(1)};
  for (const Complex& r : roots) {
    c.push_back(Complex(0));
    for (size_t k = c.size() - 1; k > 0; --k) c[k] -= r * c[k - 1];
  }
  return c;
}

// Solves the n × n system m · z = r in place (Gaussian elimination with
// partial pivoting); m is row-major.
void solve(std::vector<double>& m, std::vector<double>& r, size_t n) {
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t row = col + 1; row < n; ++row)
      if (std::fabs(m[row * n + col]) > std::fabs(m[pivot * n + col])) pivot = row;
    if (pivot != col) {
      for (size_t k = 0; k < n; ++k) std::swap(m[col * n + k], m[pivot * n + k]);
      std::swap(r[col], r[pivot]);
    }
    const double d = m[col * n + col];
    if (d == 0) continue;
    for (size_t row = col + 1; row < n; ++row) {
      const double f = m[row * n + col] / d;
      if (f == 0) continue;
      for (size_t k = col; k < n; ++k) m[row * n + k] -= f * m[col * n + k];
      r[row] -= f * r[col];
    }
  }
  for (size_t col = n; col-- > 0;) {
    double v = r[col];
    for (size_t k = col + 1; k < n; ++k) v -= m[col * n + k] * r[k];
    r[col] = m[col * n + col] != 0 ? v / m[col * n + col] : 0;
  }
}

// The state of the transposed direct form that a constant input of 1 keeps
// unchanged (the usual lfilter_zi).
std::vector<double> steadyState(const std::vector<double>& b, const std::vector<double>& a) {
  const size_t n = a.size() - 1;
  std::vector<double> m(n * n, 0.0), r(n);
  // (I - companion(a)ᵀ) · zi = b[1:] - a[1:] · b[0], the companion matrix
  // having -a[1:] on its first row and ones below its diagonal.
  for (size_t i = 0; i < n; ++i) {
    m[i * n + 0] += a[i + 1];
    if (i + 1 < n) m[i * n + i + 1] -= 1.0;
    m[i * n + i] += 1.0;
    r[i] = b[i + 1] - a[i + 1] * b[0];
  }
  solve(m, r, n);
  return r;
}

// One pass of the transposed direct form II over x, in place, from state z.
void pass(const std::vector<double>& b, const std::vector<double>& a, std::vector<double>& x,
          std::vector<double> z) {
  const size_t n = a.size() - 1;
  for (double& v : x) {
    const double in = v;
    const double out = b[0] * in + z[0];
    for (size_t k = 0; k + 1 < n; ++k) z[k] = b[k + 1] * in + z[k + 1] - a[k + 1] * out;
    z[n - 1] = b[n] * in - a[n] * out;
    v = out;
  }
}

}  // namespace

bool VtButterworthLowPass(int order, double cutoff, VtIIRFilter& out) {
  if (order < 1 || order > 8 || !(cutoff > 0) || !(cutoff < 1)) return false;
  // Analogue prototype poles on the left half of the unit circle.
  std::vector<Complex> poles;
  for (int m = -order + 1; m < order; m += 2) poles.push_back(-std::exp(Complex(0, kPi * m / (2.0 * order))));
  // Pre-warped for a sampling rate of 2 (the Nyquist frequency 1).
  const double fs = 2.0;
  const double warped = 2.0 * fs * std::tan(kPi * cutoff / fs);
  double gain = std::pow(warped, order);
  for (Complex& p : poles) p *= warped;
  // Bilinear transform: every zero at -1.
  const double fs2 = 2.0 * fs;
  Complex denominator(1);
  std::vector<Complex> digital;
  for (const Complex& p : poles) {
    digital.push_back((fs2 + p) / (fs2 - p));
    denominator *= fs2 - p;
  }
  gain *= (Complex(1) / denominator).real();
  const std::vector<Complex> a = polynomial(digital);
  const std::vector<Complex> b = polynomial(std::vector<Complex>(size_t(order), Complex(-1)));
  out.a.clear();
  out.b.clear();
  for (const Complex& c : a) out.a.push_back(c.real());
  for (const Complex& c : b) out.b.push_back(gain * c.real());
  return true;
}

size_t VtFiltFiltPadLength(const VtIIRFilter& filter, size_t n) {
  const size_t pad = 3 * std::max(filter.a.size(), filter.b.size());
  return n == 0 ? 0 : std::min(pad, n - 1);
}

void VtFiltFilt(const VtIIRFilter& filter, double* x, size_t n, size_t padLength) {
  if (n == 0 || filter.a.empty() || filter.a[0] == 0) return;
  // Normalised, both of one length.
  const size_t length = std::max(filter.a.size(), filter.b.size());
  std::vector<double> b(length, 0.0), a(length, 0.0);
  for (size_t k = 0; k < filter.b.size(); ++k) b[k] = filter.b[k] / filter.a[0];
  for (size_t k = 0; k < filter.a.size(); ++k) a[k] = filter.a[k] / filter.a[0];
  if (length == 1) {
    for (size_t i = 0; i < n; ++i) x[i] *= b[0] * b[0];
    return;
  }
  const size_t pad = std::min(padLength, n - 1);
  std::vector<double> ext;
  ext.reserve(n + 2 * pad);
  for (size_t i = pad; i > 0; --i) ext.push_back(2 * x[0] - x[i]);
  ext.insert(ext.end(), x, x + n);
  for (size_t i = 1; i <= pad; ++i) ext.push_back(2 * x[n - 1] - x[n - 1 - i]);
  const std::vector<double> zi = steadyState(b, a);
  auto scaled = [&zi](double v) {
    std::vector<double> z(zi);
    for (double& e : z) e *= v;
    return z;
  };
  pass(b, a, ext, scaled(ext.front()));
  std::reverse(ext.begin(), ext.end());
  pass(b, a, ext, scaled(ext.front()));
  std::reverse(ext.begin(), ext.end());
  std::copy(ext.begin() + long(pad), ext.begin() + long(pad + n), x);
}
