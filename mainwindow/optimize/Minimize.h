#pragma once
// Minimising an error that can only be evaluated, not differentiated: a
// bracketing line search with one parabolic refinement, and a
// direction-set method over it. Every trial is traced on standard error.
// Nothing here touches the display: the caller hands in what is to run
// between passes (its event dispatch and its Stop test).
#include <functional>

#include "toolkit/VtArray.h"

// The objective: lower is better. An evaluation may change the working
// model while it computes, but restores it before returning.
class Function {
 public:
  virtual ~Function() = default;
  virtual float evaluate(const VtArray<float>& parameters) = 0;
};

// Minimises along the direction (not normalised; steps are in its units)
// from error, which must hold the error at parameters. Returns the step
// taken; parameters and error are then at that step. A step of 0 leaves
// both as they were: also when no bracket is found within a step of 1000,
// and for an initial step that is 0 or not finite.
float lineMinimize(float& error, VtArray<float>& parameters, const VtArray<float>& direction,
                   Function& function, float initialStep);

// Called at the start of every pass; true ends the minimisation there.
typedef std::function<bool()> PassCheck;

// Repeated line minimisations over a direction set that starts as the
// axes, each step from steps (at least as many as parameters).
void directionSetMinimize(VtArray<float>& parameters, const VtArray<float>& steps, Function& function,
                          const PassCheck& stop = PassCheck());
