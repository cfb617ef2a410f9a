#include "tracking/Bfgs.h"

#include <cfloat>
#include <cmath>
#include <iostream>
#include <optional>

namespace {

bool finite(float v) { return std::isfinite(v); }

// The shortest step, as a fraction of the bracketing one, that the cubic
// interpolation may propose.
constexpr float kLeastCubicFraction = 1e-6f;

// Traces are written in the stream's default floating-point form, whatever
// the stream was set to before; its settings are restored afterwards.
class TraceFormat {
 public:
  explicit TraceFormat(std::ostream& out) : out_(out), flags_(out.flags()), precision_(out.precision()) {
    out_.flags(std::ios_base::fmtflags(std::ios_base::dec | std::ios_base::skipws));
    out_.precision(6);
  }
  ~TraceFormat() {
    out_.flags(flags_);
    out_.precision(precision_);
  }

 private:
  std::ostream& out_;
  std::ios_base::fmtflags flags_;
  std::streamsize precision_;
};

void traceVector(const char* label, const VtArray<float>& a) {
  std::cerr << label << ":\n";
  for (int i = 0; i < a.count(); ++i) std::cerr << "  " << i << ": " << double(a[i]) << "\n";
}

void traceScalar(const char* label, double v) { std::cerr << label << ": " << v << "\n"; }

float dot(const VtArray<float>& a, const VtArray<float>& b) {
  float s = 0.0f;
  for (int i = 0; i < a.count(); ++i) s += a[i] * b[i];
  return s;
}

}  // namespace

struct BFGS::Impl {
  int n = 0;
  VtArray<float>* x = nullptr;
  VtDArray<float> g, s, y, gOld, v, xTrial;
  VtDArray<VtDArray<float> > H;
  int iterations = 0;
  int nEvals = 0;
  int nDerivs = 0;
  int verbosity = 0;

  explicit Impl(VtArray<float>& params) : n(params.count()), x(&params) {
    for (VtDArray<float>* a : {&g, &s, &y, &gOld, &v, &xTrial}) a->setCount(n, 0.0f);
    H.setCount(n);
    for (int i = 0; i < n; ++i) H[i].setCount(n, 0.0f);
  }

  void setIdentity() {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) H[i][j] = i == j ? 1.0f : 0.0f;
  }

  void traceMatrix(const char* label) const {
    std::cerr << label << ":\n";
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) std::cerr << " " << double(H[i][j]);
      std::cerr << "\n";
    }
  }

  bool iterate(Function& f, float& e);
  bool lineSearch(Function& f, float& e, float d0);
  bool updateInverseHessian();
};

bool BFGS::Impl::iterate(Function& f, float& e) {
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) sum += H[i][j] * g[j];
    v[i] = -sum;
  }
  if (verbosity > 1) traceVector("v", v);
  float c = dot(v, g);
  if (c > 0.0f) {
    if (verbosity > 0) std::cerr << "************ Bad search direction ***************\n";
    setIdentity();
    for (int i = 0; i < n; ++i) v[i] = -g[i];
    c = dot(v, g);
  }
  if (verbosity > 0)
    std::cerr << "Iteration " << iterations << ": error=" << double(e) << ", deriv=" << double(-c) << "\n";
  // A non-finite slope (an objective that gave NaN or infinite slopes) has
  // no descent to follow.
  if (c == 0.0f || !finite(c)) return true;
  if (!lineSearch(f, e, c)) return true;
  if (verbosity > 1) traceVector("g", g);
  for (int i = 0; i < n; ++i) {
    y[i] = g[i] - gOld[i];
    gOld[i] = g[i];
  }
  if (!updateInverseHessian()) return true;
  if (verbosity >= 2) traceMatrix("H");
  return false;
}

// The rank-two update on the lower triangle, mirrored so that H stays
// exactly symmetric. A step without curvature information (s . y of 0) or
// an update that would leave non-finite entries ends the minimisation.
bool BFGS::Impl::updateInverseHessian() {
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) sum += H[i][j] * y[j];
    v[i] = sum;
  }
  const float sy = dot(s, y);
  const float yHy = dot(y, v);
  const float B = (sy + yHy) / (sy * sy);
  if (sy == 0.0f || !finite(B) || !finite(sy)) return false;
  bool ok = true;
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) {
      const float h = H[k][l] + B * s[k] * s[l] - (v[k] * s[l] + s[k] * v[l]) / sy;
      ok = ok && finite(h);
      H[k][l] = h;
      H[l][k] = h;
    }
  return ok;
}

bool BFGS::Impl::lineSearch(Function& f, float& e, float d0) {
  if (!(double(d0) <= -1e-8)) return false;
  if (verbosity > 1)
    std::cerr << "  step=0, "
              << "error=" << double(e) << ", deriv=" << double(d0) << "\n";
  float alpha = 1.0f;
  int halvings = 0, doublings = 0;
  for (int trial = 0; trial < BFGS::kMaxLineTrials; ++trial) {
    bool stepFinite = true;
    for (int i = 0; i < n; ++i) {
      xTrial[i] = (*x)[i] + alpha * v[i];
      stepFinite = stepFinite && finite(xTrial[i]);
    }
    if (!stepFinite) return false;
    const float eT = f.gradient(g, xTrial);
    ++nDerivs;
    if (eT == FLT_MAX) {
      if (verbosity > 1) std::cerr << "  *** invalid step ***\n";
      if (++halvings > BFGS::kMaxHalvings) return false;
      alpha = alpha * 0.5f;
      continue;
    }
    // Any other non-finite value (a near-zero gain, say) is no basis for a step.
    if (!finite(eT)) return false;
    const float dT = dot(v, g);
    if (!finite(dT)) return false;
    if (verbosity > 1)
      std::cerr << "  step=" << double(alpha) << ", "
                << "error=" << double(eT) << ", deriv=" << double(dT) << "\n";
    if (eT < e + 1e-4f * alpha * d0) {
      for (int i = 0; i < n; ++i) {
        s[i] = alpha * v[i];
        (*x)[i] = xTrial[i];
      }
      e = eT;
      return true;
    }
    if (eT < e && dT <= 0.0f) {
      if (verbosity > 1) std::cerr << "    need to try farther out\n";
      if (++doublings > BFGS::kMaxDoublings) return false;
      alpha = 2.0f * alpha;
      continue;
    }
    if (verbosity > 1) std::cerr << "    error is bracketed\n";
    const float a = d0 * alpha, b = dT * alpha;
    const float z = -3.0f * (eT - e) + a + b;
    const float w = std::sqrt(z * z - a * b);
    float next = alpha * (1.0f - (b + w - z) / (b - a + 2.0f * w));
    // A trial far out on a steep wall (a placement that pushes the template
    // off its blob) makes the cubic's minimiser round to 0, or to a step too
    // short to show any decrease in single precision, and the search would
    // end far from the minimum. The step is halved instead. A cubic without
    // a real minimiser gives NaN and is halved too.
    if (!finite(next) || !(next > kLeastCubicFraction * alpha)) next = alpha * 0.5f;
    if (double(d0 * next) > -1e-8) return false;
    alpha = next;
  }
  return false;
}

BFGS::BFGS(VtArray<float>& x) : impl_(new Impl(x)) {}
BFGS::~BFGS() = default;

void BFGS::setVerbosity(int level) { impl_->verbosity = level; }
int BFGS::iterations() const { return impl_->iterations; }
int BFGS::nEvals() const { return impl_->nEvals; }
int BFGS::nDerivs() const { return impl_->nDerivs; }

float BFGS::minimize(Function& f) {
  Impl& m = *impl_;
  // Only a tracing run touches the shared stream's format: minimisers run on
  // many threads at once.
  std::optional<TraceFormat> format;
  if (m.verbosity > 0) format.emplace(std::cerr);
  m.nEvals = 0;
  m.nDerivs = 0;
  m.setIdentity();
  if (m.verbosity > 1) traceVector("x", *m.x);
  float e = f.gradient(m.g, *m.x);
  ++m.nDerivs;
  if (m.verbosity > 0) traceScalar("current_error", e);
  if (m.verbosity > 1) traceVector("g", m.g);
  for (int i = 0; i < m.n; ++i) m.gOld[i] = m.g[i];
  m.iterations = 0;
  // A start point that cannot be evaluated gives nothing to descend from.
  bool finished = e == FLT_MAX || !finite(e);
  while (!finished) {
    finished = m.iterate(f, e);
    ++m.iterations;
    if (m.iterations >= kMaxIterations) finished = true;
  }
  if (m.verbosity > 0) {
    traceScalar("n_evals", double(m.nEvals));
    traceScalar("n_derivs", double(m.nDerivs));
  }
  return e;
}
