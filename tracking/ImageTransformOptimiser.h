#pragma once
// Refinement of a tracking template's position, scale, angle and colour model
// by minimising the sub-pixel match error plus penalties that keep the state
// near a previous one and inside plausible limits.
#include "tracking/Bfgs.h"
#include "tracking/CachedHiResMatcher.h"
#include "tracking/HiResMatchContext.h"

// Which groups are free, and the penalty weight of each group.
struct OptimizerOptions {
  bool scale = false;  // two numbers
  bool rotation = false;
  bool translation = false;  // two numbers
  bool gains = false;        // three numbers
  bool biases = false;       // three numbers
  float scaleWeight = 0.0f;
  float rotationWeight = 0.0f;
  float translationWeight = 0.0f;
  float gainWeight = 0.0f;
  float biasWeight = 0.0f;

  // Free numbers, in the parameter layout: translation, scale, rotation, gains, biases.
  int dimension() const;
};

// The working state of one refinement.
struct TemplateState {
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float angle = 0.0f;  // radians
  float gain[3] = {1.0f, 1.0f, 1.0f};
  float bias[3] = {0.0f, 0.0f, 0.0f};
  float centreX = 0.0f;  // image position of the reference point
  float centreY = 0.0f;
};

// (v - 0.5)^2 below 0.5, (v - 2)^2 above 2, else 0; and its derivative.
float boundPenalty(float v);
float boundPenaltySlope(float v);

class ImageTransformOptimizerBase {
 public:
  // The part of the objective that does not depend on the matcher.
  class ErrorFunction {
   public:
    ErrorFunction(const OptimizerOptions& options, ImagePoint referencePoint, TemplateState* current,
                  const TemplateState& previous);

    int parameterCount() const { return options_.dimension(); }
    // Copies parameters into the current state, group by group.
    void unpack(const VtArray<float>& parameters) const;
    // Copies the free numbers of a state into parameters.
    void pack(const TemplateState& state, VtArray<float>& parameters) const;
    // The placement of the current state with the reference point on its centre.
    PlacementTransform placement() const;
    float penalty() const;
    // The objective's gradient in the parameter layout, from the match
    // error's gradient by the placement and the penalties' own.
    void chainGradient(const PlacementGradient& match, VtArray<float>& gradient) const;

   protected:
    OptimizerOptions options_;
    ImagePoint reference_;
    TemplateState* current_;
    TemplateState previous_;
  };
};

template <class Matcher>
class BasicImageTransformOptimizer {
 public:
  class ErrorFunction : public BFGS::Function, public ImageTransformOptimizerBase::ErrorFunction {
   public:
    ErrorFunction(const OptimizerOptions& options, ImagePoint referencePoint, TemplateState* current,
                  const TemplateState& previous, const HiResMatchContext* context);
    int dimension() const override { return parameterCount(); }
    float value(const VtArray<float>& parameters) override;
    float gradient(VtArray<float>& g, const VtArray<float>& parameters) override;

   private:
    const HiResMatchContext* context_;
  };

  BasicImageTransformOptimizer(const OptimizerOptions& options, ImagePoint referencePoint,
                               int traceLevel = 0);
  // Takes other options, reference point and trace level for the next
  // optimize(), keeping its arrays; the options must free as many numbers
  // as those it was made with (false, and nothing changes, otherwise).
  bool reset(const OptimizerOptions& options, ImagePoint referencePoint, int traceLevel = 0);

  // Minimises from the current state; the current state then holds the best
  // point found, whose objective value is returned.
  float optimize(const HiResMatchContext& context, TemplateState& current, const TemplateState& previous);

  const BFGS& minimiser() const { return minimiser_; }
  const OptimizerOptions& options() const { return options_; }

 private:
  VtDArray<float> parameters_;
  BFGS minimiser_;
  OptimizerOptions options_;
  ImagePoint reference_;
};

extern template class BasicImageTransformOptimizer<TemplateMatcher>;
using ImageTransformOptimizer = BasicImageTransformOptimizer<TemplateMatcher>;

// What optimizeInMode needs besides the frame and the mode.
struct OptimizeJob {
  const FloatImage* templateImage = nullptr;
  ImageBounds bounds;  // cacheBounds of the template under the start placement
  TemplateState* current = nullptr;
  const TemplateState* previous = nullptr;
  ImageTransformOptimizer* optimizer = nullptr;
  float error = 0.0f;
  // A context to build again instead of a fresh one (its buffers reused).
  HiResMatchContext* context = nullptr;
};

// Extracts the frame around the bounds in the mode and optimises. A mode
// outside 0..6 does nothing and leaves the error as it was; bounds that
// cannot be cached (non-finite, absurdly large) give FLT_MAX.
void optimizeInMode(const PackedImage& frame, int mode, OptimizeJob& job);
