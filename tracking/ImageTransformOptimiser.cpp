/*
 * Refines a template's placement and colour model by minimising the match error plus quadratic
 * penalties with BFGS. optimizeInMode builds a match context from the frame and passes it to
 * optimize, which packs the free numbers of the current state into a flat vector, runs the
 * minimiser and unpacks the result. Each evaluation writes its vector into the caller's state
 * first, because placement, penalty and chainGradient read that state and not the vector. pack,
 * unpack and chainGradient walk the groups in the same order, so a change to the layout has to be
 * made in all three. FLT_MAX stands for a failed evaluation and is handed on unchanged.
 */
#include "tracking/ImageTransformOptimiser.h"

#include <cfloat>
#include <cmath>

#include "tracking/PreprocessingMode.h"

int OptimizerOptions::dimension() const {
  // A flag converts to 0 or 1: translation, scale and rotation alone give 2 + 2 + 1 = 5, and all
  // five groups give 11.
  return 2 * int(translation) + 2 * int(scale) + int(rotation) + 3 * int(gains) + 3 * int(biases);
}

// A soft limit, not a clamp: 0.3 costs 0.04 and 2.5 costs 0.25. Value and slope are both zero at
// 0.5 and 2, so the objective stays smooth where the penalty sets in.
float boundPenalty(float v) {
  if (v < 0.5f) return (v - 0.5f) * (v - 0.5f);
  if (v > 2.0f) return (v - 2.0f) * (v - 2.0f);
  return 0.0f;
}

// Must stay the exact derivative of boundPenalty, as chainGradient adds it where penalty adds the
// value: -0.4 at 0.3, 1.0 at 2.5.
float boundPenaltySlope(float v) {
  if (v < 0.5f) return 2.0f * (v - 0.5f);
  if (v > 2.0f) return 2.0f * (v - 2.0f);
  return 0.0f;
}

namespace {

float square(float v) { return v * v; }

float meanGain(const TemplateState& s) { return (s.gain[0] + s.gain[1] + s.gain[2]) / 3.0f; }

}  // namespace

// ---- ImageTransformOptimizerBase::ErrorFunction ----

using BaseErrorFunction = ImageTransformOptimizerBase::ErrorFunction;

// The current state is kept by pointer and must outlive this object, while the previous one is
// copied, so the penalties' anchor stays fixed as evaluations overwrite the current state.
BaseErrorFunction::ErrorFunction(const OptimizerOptions& options, ImagePoint referencePoint,
                                 TemplateState* current, const TemplateState& previous)
    : options_(options), reference_(referencePoint), current_(current), previous_(previous) {}

// Const only for this object: it writes through current_. Groups that are not free keep the values
// the caller put in the state, and they still take part in placement().
void BaseErrorFunction::unpack(const VtArray<float>& p) const {
  TemplateState& s = *current_;
  int k = 0;
  if (options_.translation) {
    s.centreX = p[k++];
    s.centreY = p[k++];
  }
  if (options_.scale) {
    s.scaleX = p[k++];
    s.scaleY = p[k++];
  }
  if (options_.rotation) s.angle = p[k++];
  if (options_.gains)
    for (float& g : s.gain) g = p[k++];
  if (options_.biases)
    for (float& b : s.bias) b = p[k++];
}

void BaseErrorFunction::pack(const TemplateState& s, VtArray<float>& p) const {
  int k = 0;
  if (options_.translation) {
    p[k++] = s.centreX;
    p[k++] = s.centreY;
  }
  if (options_.scale) {
    p[k++] = s.scaleX;
    p[k++] = s.scaleY;
  }
  if (options_.rotation) p[k++] = s.angle;
  if (options_.gains)
    for (float g : s.gain) p[k++] = g;
  if (options_.biases)
    for (float b : s.bias) p[k++] = b;
}

PlacementTransform BaseErrorFunction::placement() const {
  const TemplateState& s = *current_;
  const float c = std::cos(s.angle), sn = std::sin(s.angle);
  PlacementTransform p;
  p.xAxis = ImagePoint{s.scaleX * c, s.scaleX * sn};
  p.yAxis = ImagePoint{-s.scaleY * sn, s.scaleY * c};
  // The origin is solved so that the reference point lands on the centre. With scale 2, angle 0,
  // reference (10, 5) and centre (100, 50), the origin is (80, 40), and 80 + 10 * 2 gives 100
  // again.
  p.x0 = s.centreX - (reference_.x * p.xAxis.x + reference_.y * p.yAxis.x);
  p.y0 = s.centreY - (reference_.x * p.xAxis.y + reference_.y * p.yAxis.y);
  for (int ch = 0; ch < 3; ++ch) p.channel[ch] = ChannelModel{s.gain[ch], s.bias[ch]};
  return p;
}

// Only free groups are charged. A zero weight removes the pull toward the previous state, but the
// bounds on scales and gains and the spread of the gains still count.
float BaseErrorFunction::penalty() const {
  const TemplateState& s = *current_;
  const TemplateState& p = previous_;
  const OptimizerOptions& o = options_;
  float sum = 0.0f;
  if (o.scale) {
    sum += o.scaleWeight * (square(s.scaleX - p.scaleX) + square(s.scaleY - p.scaleY)) +
           boundPenalty(s.scaleX) + boundPenalty(s.scaleY);
    // Discourages unequal scales, and only when the scale weight is set; chainGradient tests the
    // same condition.
    if (o.scaleWeight != 0.0f) sum += 0.025f * square(s.scaleX - s.scaleY);
  }
  if (o.rotation) sum += o.rotationWeight * square(s.angle - p.angle);
  if (o.gains) {
    const float m = meanGain(s);
    float pull = 0.0f, bounds = 0.0f, spread = 0.0f;
    for (int c = 0; c < 3; ++c) {
      pull += square(s.gain[c] - p.gain[c]);
      bounds += boundPenalty(s.gain[c]);
      // Keeps the three gains close together: 1.0, 1.0 and 1.3 have mean 1.1 and spread 0.06,
      // which adds 0.006.
      spread += square(s.gain[c] - m);
    }
    sum += o.gainWeight * pull + bounds + 0.1f * spread;
  }
  if (o.biases) {
    float pull = 0.0f;
    for (int c = 0; c < 3; ++c) pull += square(s.bias[c] - p.bias[c]);
    sum += o.biasWeight * pull;
  }
  if (o.translation)
    sum += o.translationWeight * (square(s.centreX - p.centreX) + square(s.centreY - p.centreY));
  return sum;
}

void BaseErrorFunction::chainGradient(const PlacementGradient& d, VtArray<float>& out) const {
  const TemplateState& s = *current_;
  const TemplateState& p = previous_;
  const OptimizerOptions& o = options_;
  const float c = std::cos(s.angle), sn = std::sin(s.angle);
  // Slopes by the two axes once the origin follows the reference point.
  const float ax = d.xAxis.x - reference_.x * d.x0, ay = d.xAxis.y - reference_.x * d.y0;
  // An axis also moves the origin, since x0 and y0 subtract the reference point times the axes.
  // Hence each axis slope loses the reference coordinate times the origin's slope.
  const float bx = d.yAxis.x - reference_.y * d.x0, by = d.yAxis.y - reference_.y * d.y0;
  int k = 0;
  if (o.translation) {
    out[k++] = d.x0 + 2.0f * o.translationWeight * (s.centreX - p.centreX);
    out[k++] = d.y0 + 2.0f * o.translationWeight * (s.centreY - p.centreY);
  }
  if (o.scale) {
    // The x axis is scaleX * (c, sn), so its slope by scaleX is the dot product with (c, sn); the
    // y axis uses (-sn, c) likewise.
    float gx = ax * c + ay * sn + 2.0f * o.scaleWeight * (s.scaleX - p.scaleX) + boundPenaltySlope(s.scaleX);
    float gy = bx * -sn + by * c + 2.0f * o.scaleWeight * (s.scaleY - p.scaleY) + boundPenaltySlope(s.scaleY);
    if (o.scaleWeight != 0.0f) {
      // Twice the 0.025 in penalty(), with opposite signs for the two scales.
      gx += 0.05f * (s.scaleX - s.scaleY);
      gy -= 0.05f * (s.scaleX - s.scaleY);
    }
    out[k++] = gx;
    out[k++] = gy;
  }
  // Turning changes the x axis by scaleX * (-sn, c) and the y axis by -scaleY * (c, sn), which
  // gives the two bracketed products.
  if (o.rotation)
    out[k++] = s.scaleX * (ax * -sn + ay * c) - s.scaleY * (bx * c + by * sn) +
               2.0f * o.rotationWeight * (s.angle - p.angle);
  if (o.gains) {
    // The mean depends on each gain too, but that part cancels because the deviations from the
    // mean sum to zero. What remains of 0.1 * spread is 0.2 * (gain - m).
    const float m = meanGain(s);
    for (int ch = 0; ch < 3; ++ch)
      out[k++] = d.channel[ch].gain + 2.0f * o.gainWeight * (s.gain[ch] - p.gain[ch]) +
                 boundPenaltySlope(s.gain[ch]) + 0.2f * (s.gain[ch] - m);
  }
  if (o.biases)
    for (int ch = 0; ch < 3; ++ch)
      out[k++] = d.channel[ch].bias + 2.0f * o.biasWeight * (s.bias[ch] - p.bias[ch]);
}

// ---- BasicImageTransformOptimizer ----

template <class Matcher>
BasicImageTransformOptimizer<Matcher>::ErrorFunction::ErrorFunction(const OptimizerOptions& options,
                                                                    ImagePoint referencePoint,
                                                                    TemplateState* current,
                                                                    const TemplateState& previous,
                                                                    const HiResMatchContext* context)
    : ImageTransformOptimizerBase::ErrorFunction(options, referencePoint, current, previous),
      context_(context) {}

template <class Matcher>
float BasicImageTransformOptimizer<Matcher>::ErrorFunction::value(const VtArray<float>& parameters) {
  unpack(parameters);
  const float e = context_->error(placement());
  // Returned without the penalty, so that ScaledObjective can recognise the failure by comparing
  // with FLT_MAX.
  if (e == FLT_MAX) return FLT_MAX;
  return e + penalty();
}

template <class Matcher>
float BasicImageTransformOptimizer<Matcher>::ErrorFunction::gradient(VtArray<float>& g,
                                                                     const VtArray<float>& parameters) {
  unpack(parameters);
  PlacementGradient d;
  const float e = context_->errorAndGradient(placement(), d, 1.0f);
  // On failure the gradient is not filled in, so g holds nothing meaningful for this point.
  if (e == FLT_MAX) return FLT_MAX;
  chainGradient(d, g);
  return e + penalty();
}

namespace {

VtDArray<float> zeros(int n) { return VtDArray<float>(VtArray<float>(n, 0.0f)); }

// The match error is normalised by 195075 per pixel, so a good match scores
// 1e-5 to 1e-3. The minimiser starts from the identity as its inverse
// Hessian and gives up once the predicted decrease is below 1e-8: on such
// small values its first steps are far too short and it stops a tenth of a
// pixel short of the minimum in the single-channel modes. It is therefore
// handed the objective times a power of two, which is exact, and the value
// is scaled back exactly.
constexpr float kObjectiveScale = 128.0f;

// Value and gradient get the same factor, otherwise the slopes would not belong to the values. An
// error of 0.0001 reaches the minimiser as 0.0128.
class ScaledObjective : public BFGS::Function {
 public:
  explicit ScaledObjective(BFGS::Function& f) : f_(f) {}
  int dimension() const override { return f_.dimension(); }
  float value(const VtArray<float>& x) override { return scaled(f_.value(x)); }
  float gradient(VtArray<float>& g, const VtArray<float>& x) override {
    const float e = f_.gradient(g, x);
    if (e == FLT_MAX) return FLT_MAX;
    for (int i = 0; i < g.count(); ++i) g[i] *= kObjectiveScale;
    return scaled(e);
  }
  static float unscaled(float e) { return e == FLT_MAX ? e : e / kObjectiveScale; }

 private:
  // FLT_MAX is exempt because multiplying it would overflow to infinity, which unscaled() would no
  // longer recognise.
  static float scaled(float e) { return e == FLT_MAX ? e : e * kObjectiveScale; }
  BFGS::Function& f_;
};

}  // namespace

// Members are initialised in declaration order, so parameters_ must stay declared before
// minimiser_, which is built from it.
template <class Matcher>
BasicImageTransformOptimizer<Matcher>::BasicImageTransformOptimizer(const OptimizerOptions& options,
                                                                    ImagePoint referencePoint, int traceLevel)
    : parameters_(zeros(options.dimension())),
      minimiser_(parameters_),
      options_(options),
      reference_(referencePoint) {
  minimiser_.setVerbosity(traceLevel);
}

template <class Matcher>
bool BasicImageTransformOptimizer<Matcher>::reset(const OptimizerOptions& options, ImagePoint referencePoint,
                                                  int traceLevel) {
  // Only the count has to agree, not the groups: an optimiser made for translation (2) can be
  // reset to scale (2), but not to rotation (1).
  if (options.dimension() != parameters_.count()) return false;
  options_ = options;
  reference_ = referencePoint;
  minimiser_.setVerbosity(traceLevel);
  return true;
}

template <class Matcher>
float BasicImageTransformOptimizer<Matcher>::optimize(const HiResMatchContext& context,
                                                      TemplateState& current, const TemplateState& previous) {
  ErrorFunction f(options_, reference_, &current, previous, &context);
  // minimize() is given no starting vector; the start reaches it through parameters_, so packing
  // has to come first.
  f.pack(current, parameters_);
  ScaledObjective scaled(f);
  const float e = ScaledObjective::unscaled(minimiser_.minimize(scaled));
  // Every evaluation writes its parameters into the state, so after a line
  // search that gave up the state would hold a rejected trial step (perhaps
  // one outside the valid bounds). The state takes the best point instead,
  // the one whose value is returned.
  f.unpack(parameters_);
  return e;
}

// The member definitions are in this source file, so a further Matcher type needs its own
// instantiation here.
template class BasicImageTransformOptimizer<TemplateMatcher>;

void optimizeInMode(const PackedImage& frame, int mode, OptimizeJob& job) {
  // These cases return silently and leave job.error untouched, so a caller cannot tell them from a
  // result by the error alone.
  if (!isValidPreprocessingMode(mode) || !job.current || !job.previous || !job.optimizer) return;
  HiResMatchContext own;
  HiResMatchContext& context = job.context ? *job.context : own;
  // When the build fails the optimiser is not run, and the current state stays as the caller set
  // it.
  if (!context.build(frame, mode, job.bounds, job.templateImage)) {
    job.error = FLT_MAX;
    return;
  }
  job.error = job.optimizer->optimize(context, *job.current, *job.previous);
}
