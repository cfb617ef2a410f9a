#pragma once
// Tolerance smoothing of point tracks: each coordinate is fitted by a cubic
// Hermite spline (a value and a slope per sample) that minimises
//   ∫ f″(x)² dx + b·Σ (fₖ - yₖ)²
// while every allowed sample stays within yₖ ± a, and chosen samples at the
// two ends are held on their data. The problem is solved in a normalised
// frame by an active-set method over a banded LDLᵀ factorisation; long
// tracks are first solved in overlapping chunks to give a good start.
#include <utility>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

// Smooths points start .. end (inclusive) with the frame numbers as
// abscissae, tolerance a and fidelity weight 10 / d². The first fixedLeft
// and last fixedRight points of the range keep their values.
void VtToleranceSmoothPoints(VtArray<VtPoint>& points, const VtArray<int>& frames, int start, int end,
                             int fixedLeft, int fixedRight, float d, float a);

// The workspace for n samples of one coordinate.
class VtToleranceSmoother {
 public:
  explicit VtToleranceSmoother(int n);
  ~VtToleranceSmoother();
  VtToleranceSmoother(const VtToleranceSmoother&) = delete;
  VtToleranceSmoother& operator=(const VtToleranceSmoother&) = delete;

  int count() const { return count_; }

  // Fits one coordinate: x (strictly increasing) and y, n each; states (out)
  // 0 free, 1 on the upper bound (or held on its sample at a fixed end),
  // -1 on the lower bound; allowed[k] permits sample k's bound. Values and
  // slopes receive the spline. Tracks longer than chunkLength are first
  // solved in chunks overlapping by `overlap` samples. verbose traces the
  // work on standard output. Returns the number of solve steps.
  int smooth(const double* x, const double* y, int* states, const int* allowed, double* values, double a,
             double b, double* slopes, int chunkLength, int overlap, int verbose, int fixedLeft,
             int fixedRight);

  // The first and last sample of each chunk of the pre-solve; one range
  // (the whole track) when the track is solved in one go.
  static std::vector<std::pair<int, int>> chunkRanges(int n, int chunkLength, int overlap);

  // When set, a track that a straight line fits within the tolerance, and
  // that passes exactly through the fixed samples, is left as the line.
  int stopWhenLinear;

 private:
  struct Line {
    double intercept;
    double slope;
  };
  struct Frame {
    double tolerance;  // normalised
    double halfRange;
    double midRange;
  };

  Line fitLine(const double* x, const double* y, int n, double a, bool& fits, int* states, double* values,
               double* slopes) const;
  Frame normalize(const double* x, double* y, int n, const Line& line, double a, const int* allowed,
                  int* states, double* values) const;
  void solveChunks(const double* x, int* states, const int* allowed, double* values, double* slopes, double a,
                   double b, int chunkLength, int overlap, int verbose, int& steps);

  // Solves a window around every seam between chunks with its edges held.
  void solveSeams(const double* x, int* states, const int* allowed, double* values, double* slopes, double a,
                  double b, int chunkLength, int overlap, int fixedLeft, int fixedRight, int& steps);
  // The active-set solve of n samples in the workspace. With edgeSlopesHeld
  // the slopes of the first and last sample stay as they are.
  int solve(const double* x, const double* y, double* f, double* s, int* state, const int* allowed, int n,
            double a, double b, int heldStart, int heldEnd, double& energyStart, double& energyEnd,
            bool edgeSlopesHeld = false);
  void assemble(const double* x, int n, double b);
  void factorAll(const int* state, int n);
  void refactorFrom(int changed, const int* state, int n);
  void factorRow(int i, const int* state, int n, double out[4]) const;
  void solveFactored(int n);
  void optimalSlopes(const double* f, double* s, int n);
  void gradient(const double* y, const double* f, const double* s, int n, double b);
  double bendingEnergy(const double* f, const double* s, int n, double b) const;

  double band(int i, int d) const { return band_[4 * i + d]; }

  int count_;
  bool edgeSlopesHeld_ = false;
  std::vector<double> residuals_;
  std::vector<double> savedValues_;
  std::vector<int> savedStates_;
  std::vector<double> slopeBlock_;      // n × (diagonal, super-diagonal), then its factors
  std::vector<double> slopeCouplings_;  // n × 3, negated
  std::vector<double> valueBlock_;      // n × (diagonal, super-diagonal)
  std::vector<double> valueCouplings_;  // n × 3
  std::vector<double> gradient_;
  std::vector<double> band_;    // 2n × (diagonal and three to its right)
  std::vector<double> factor_;  // 2n × (pivot, three multipliers, right-hand side or solution)
  // Chunk scratch.
  std::vector<double> chunkY_, chunkValues_, chunkSlopes_;
  std::vector<int> chunkStates_;
};
