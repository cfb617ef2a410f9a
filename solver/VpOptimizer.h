#pragma once
// The optimiser of one sub-problem: quasi-Newton minimisation (BFGS or
// DFP) over the selected system variables, restarted from steepest
// descent, with six line searches; and the restart strategies for frames
// without a usable previous solution (staged minimisation, start
// placements, passes over the variables at their limits).
#include <ostream>

#include "solver/VpVariableSet.h"
#include "solver/VpVector.h"

class VpBone;

// Which evaluation of the error the optimiser calls.
enum VpErrorMode { VpSingleMeasurement = 0, VpMultiRay = 1 };
enum VpUpdateKind { VpUpdateDFP = 0, VpUpdateBFGS = 1 };
enum VpLineSearchKind {
  GoldenSection = 0,
  BracketParabola = 1,
  Parabola = 2,
  SlopeParabola = 3,
  Brent = 4,
  Backtracking = 5,
};

// One restart attempt: its start values, its result and the error.
struct VpCandidate {
  void setResult(const VpVector& x, double e) {
    result = x;
    error = e;
  }
  VpVector start;
  VpVector result;
  double error = 0.0;
  VpCandidate* next = nullptr;
};

VpCandidate* VpNewCandidate(VpCandidate* list, const VpVector& x);
// The best result into x (a later candidate wins only with a strictly
// smaller error); the list must not be empty.
double VpPickBest(VpCandidate* list, VpVector& x);
VpCandidate* VpCandidateAt(VpCandidate* list, int i);
void VpFreeCandidates(VpCandidate* list);

struct VpBoneNode;
VpBone* VpShallowestBone(const VpBoneNode* list);
int VpShallowestDepth(const VpBoneNode* list);
// The critical variable on the shallowest bone, and in adjust the variables
// of its bone and the two above it (or up to the root); 0 when none.
int VpChooseCriticalVariable(const VpVariableSet& vars, const VpVariableSet& critical, VpVariableSet& adjust,
                             int verbose);

class VpOptimizer {
 public:
  using ProgressCallback = void (*)(VpOptimizer*, void*, double);

  VpOptimizer();
  VpOptimizer(VpBone* bone, VpVariableSet* set);
  ~VpOptimizer();
  VpOptimizer(const VpOptimizer&) = delete;
  VpOptimizer& operator=(const VpOptimizer&) = delete;

  // Sizes the vectors and the matrix to the variable count (none for 0).
  void prepare();
  // From and into x; returns the error of the last evaluation. A start
  // whose error is not finite returns at once; a point whose error is not
  // finite is never kept.
  double minimize(int mode, VpVector& x, const VpVector* reference, double priorWeight);
  // Along the unit direction d from x of error f0; x and step get the chosen point and step.
  void lineSearch(int mode, VpVector& x, const VpVector& d, double f0, double& step, double slope,
                  double directionNorm, double priorWeight, const VpVector* reference);
  // The six counters to standard error, then zeroed.
  void printStatistics();
  // Fletcher–Reeves with Brent searches, at most maxInnerIterations of them.
  double minimizeConjugateGradient(int mode, VpVector& x, const VpVector* reference, double priorWeight);
  double minimizeSteepestDescent(int mode, VpVector& x, const VpVector* reference, double priorWeight);

  // Frees the skeleton level by level from the root, widening the limits.
  double minimizeStaged(int mode, VpVector& x);
  VpCandidate* tryStarts(int mode, VpVector& x, VpCandidate* list, int code, double tol);
  VpCandidate* tryOffLimitVariants(int mode, VpVector& x, VpCandidate* list, const VpVariableSet& adjust,
                                   int code, double tol);
  VpCandidate* criticalPass(int mode, VpVector& x, VpCandidate* list, int code, double tol);
  double restartSearch(int mode, VpVector& x, int startCode, int variantCode, double tol);

  VpBone* skeleton;
  VpVariableSet* variables;
  double initialStep;
  double stepTolerance;
  double gradientTolerance;
  double lineSearchTolerance;
  int maxInnerIterations;
  int iterationBudget;
  double limitWeight;
  VpVector base;
  VpVector gradient;
  VpVector previousGradient;
  VpVector direction;
  double** inverseHessian;
  double finalGradientNorm;
  int updateKind;
  int lineSearchKind;
  int verbose;
  ProgressCallback progressCallback;
  void* progressData;
  int searchCount;
  int errorCallCount;
  int concaveUpCount;
  int concaveUpCallCount;
  int concaveDownCount;
  int concaveDownCallCount;

 private:
  double evaluate(int mode, const VpVector& x, const VpVector* reference, double priorWeight);
  double evaluateWithGradient(int mode, const VpVector& x, const VpVector* reference, double priorWeight);
  // The error at base + t·d into x.
  double trial(int mode, VpVector& x, const VpVector& d, double t, const VpVector* reference,
               double priorWeight);
  double bracketParabola(int mode, VpVector& x, const VpVector& d, double f0, double s, const VpVector* ref,
                         double prior);
  double shrink(int mode, VpVector& x, const VpVector& d, double f0, double s, double f1, const VpVector* ref,
                double prior, bool count);
  double grow(int mode, VpVector& x, const VpVector& d, double f0, double s, double f1, const VpVector* ref,
              double prior, bool countCalls);
  double goldenSection(int mode, VpVector& x, const VpVector& d, double f0, double s, const VpVector* ref,
                       double prior);
  double parabola(int mode, VpVector& x, const VpVector& d, double f0, double s, const VpVector* ref,
                  double prior);
  double slopeParabola(int mode, VpVector& x, const VpVector& d, double f0, double s, double slope,
                       const VpVector* ref, double prior);
  double brent(int mode, VpVector& x, const VpVector& d, double f0, double s, const VpVector* ref,
               double prior);
  double backtracking(int mode, VpVector& x, const VpVector& d, double f0, double slope, double norm,
                      const VpVector* ref, double prior);
  void freeMatrix();
  unsigned matrixSize_ = 0;
};
