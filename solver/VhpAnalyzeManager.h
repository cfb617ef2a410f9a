#pragma once
// The analysis manager: the one object through which the program uses the
// skeleton solver. Configured from the four set-up documents, it splits the
// skeleton into independent sub-problems (each with its own skeleton,
// markers, variable set and optimiser, markers and variables numbered from
// 1) and two tables that map global marker and variable ids onto them.
#include <ostream>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/VpOptimizer.h"
#include "solver/VpVariableSet.h"
#include "solver/VpVector.h"
#include "toolkit/VtArray.h"

class VtExceptionHandler;
class VhProbDefData;
class VhBodyDefData;
class VhLimitData;
class VhSearchData;
struct VhSysVarLimit;
class VpImageSet;
class VpCamera;
class VhRDFrame;
class VhRawData;
class GlobIdList;
class VhGIDFrameCam;
struct VhKeyedMarkerFloat;
struct VhKeyedMarkerPoint;
struct VpImage_t;

// A 3-D point given for a marker in a frame input.
struct VhpFixedPoint {
  int markerId = 0;
  float x = 0, y = 0, z = 0;
};

// One frame's observations as the camera optimisation hands them over.
struct VhpFrameInput {
  const VhRawData* rawData = nullptr;
  const GlobIdList* globIds = nullptr;
  const VtArray<VpCamera*>* cameras = nullptr;
  VtDArray<VhpFixedPoint> fixedPoints;
};

// Where a global marker or variable lives: {-1, 0} when nowhere.
struct ObjectId {
  int analysisIndex = -1;
  int localId = 0;
};

// The settings every sub-problem's optimiser holds.
struct VpOptimizerSettings {
  double initialStep = 0.0;
  double stepTolerance = 0.0;
  double gradientTolerance = 0.0;
  double lineSearchTolerance = 0.0;
  int maxInnerIterations = 0;
  int iterationBudget = 0;
  double limitWeight = 0.0;
};

class VhpAnalyzeManager_LocalData {
 public:
  // One independent sub-problem. Held through owning pointers in the
  // manager's array: its optimiser and skeleton must not move.
  struct AnalysisData {
    AnalysisData() = default;
    ~AnalysisData();
    AnalysisData(const AnalysisData&) = delete;
    AnalysisData& operator=(const AnalysisData&) = delete;

    VtDArray<VpBone*> bones;  // in body-map order; the skeleton owns them
    VtDArray<int> markerIds;  // local − 1 → global
    VtDArray<int> sysVarIds;  // local − 1 → global
    VpVector values;
    VpVector referenceValues;
    VpBone* skeleton = nullptr;  // "ReferenceSystemZero", owning the tree
    VpMarker** markers = nullptr;
    VpVariableSet variables;
    VpOptimizer optimiser;
    int numMarkers = 0;
  };

  VhpAnalyzeManager_LocalData() = default;
  ~VhpAnalyzeManager_LocalData() { reset(); }

  void reset();
  // Every marker's dump, global ids in order.
  void printMarkers(std::ostream& out) const;
  // The marker or variable record of a global id; null outside the tables
  // or for an id that belongs to no sub-problem.
  VpMarker* markerRecord(int id) const;
  AnalysisData* variableRecord(int id, unsigned* local) const;

  VtDArray<AnalysisData*> analyses;
  VtDArray<ObjectId> markerIds;
  VtDArray<ObjectId> sysVarIds;
  int maxMarkerId = 0;
  int numRealMarkers = 0;
  int numFixMarkers = 0;
  int numDoubleMarkers = 0;
  int numArtificialIds = 0;
  bool configured = false;
};

class VhpAnalyzeManager {
 public:
  VhpAnalyzeManager();
  ~VhpAnalyzeManager();
  VhpAnalyzeManager(const VhpAnalyzeManager&) = delete;
  VhpAnalyzeManager& operator=(const VhpAnalyzeManager&) = delete;

  // Checks the documents against each other and builds the sub-problems;
  // true when configured. Refused documents leave the previous
  // configuration as it was; a build that fails later leaves the manager
  // reset and not configured. Messages go to handler (the checks that take
  // one) and to the process-wide chain.
  bool configure(const VhProbDefData& problem, const VhBodyDefData& bodies, const VhLimitData& limits,
                 const VhSearchData& search, VtExceptionHandler& handler);
  // Every sub-problem and table gone, counts 0; isConfigured stays as it was.
  void reset();

  int maxMarkerId() const;
  int realMarkerCount() const;
  int fixMarkerCount() const;
  int doubleMarkerCount() const;
  int artificialMarkerIdCount() const;
  int sysVarCount() const;
  bool isConfigured() const;
  bool isEmpty() const;
  int subProblemCount() const;
  int markerSubProblem(int id) const;
  bool isMarkerInSubProblem(int index, int id) const;
  int boneSubProblem(int boneId) const;
  VpBone* findBoneById(int boneId) const;
  VpBone* findBoneByName(const char* name) const;

  // Markers by global id; null, 0 or false for an id outside the tables.
  VpMarker* marker(int id) const;
  int markerType(int id) const;
  VpBone* markerBone(int id) const;
  int isMarkerEnabled(int id) const;
  bool isMarkerValid(int id) const;
  int pairedMarkerId(int id) const;
  const VpPosVector* predictedPosition(int id) const;
  VpPosVector* measuredPosition(int id) const;
  VpPosVector* localPosition(int id) const;
  double* markerWeight(int id) const;
  int rayCount(int id) const;
  // A non-finite value keeps the old one and answers false.
  bool setMeasuredPosition(int id, double x, double y, double z);
  bool setLocalPosition(int id, double x, double y, double z);
  bool setMarkerWeight(int id, double w);

  // System variables by global id; those of no sub-problem are ignored.
  int selectedVariableCount() const;
  bool isVariableSelected(int id) const;
  void selectVariable(int id);
  void deselectVariable(int id);
  void selectAllVariables();
  void deselectAllVariables();
  bool setVariableWeight(int id, float w);
  bool setLowerLimit(int id, float v);
  bool setLowerSoftness(int id, float v);
  bool setUpperLimit(int id, float v);
  bool setUpperSoftness(int id, float v);
  int limitMode(int id) const;
  float lowerSoftness(int id) const;
  float upperSoftness(int id) const;
  void setLimit(const VhSysVarLimit& limit);

  // Optimiser settings: read from the first sub-problem (zeros without
  // one), written into every one.
  void settings(VpOptimizerSettings& out) const;
  void setSettings(const VpOptimizerSettings& s);
  double gradientTolerance() const;
  void setGradientTolerance(double t);
  float limitWeight() const;
  void setVerbose(int v);

  // ---- Frame analysis ----
  // Rays and measured position of every marker from the set's first frame.
  void computeRays(VpImageSet& set);
  void computeWeightedRays(VpImageSet& set);
  // The image set of a raw frame and its glob ids, with rays from the cameras.
  void computeRaysFromFrame(const VhRDFrame& frame, const GlobIdList& globIds,
                            const VtArray<VpCamera*>& cameras, bool useWeights);
  void computeWeightedRaysFromFrame(const VhRDFrame& frame, const GlobIdList& globIds,
                                    const VtArray<VpCamera*>& cameras) {
    computeRaysFromFrame(frame, globIds, cameras, true);
  }
  void computeUnweightedRaysFromFrame(const VhRDFrame& frame, const GlobIdList& globIds,
                                      const VtArray<VpCamera*>& cameras) {
    computeRaysFromFrame(frame, globIds, cameras, false);
  }
  // Weighted rays, each glob's ray with the weight of its camera (entry
  // c - 1 for camera c; 1.0 beyond the list). A camera without a solver
  // camera gives no rays and takes no weight from the others.
  void computeRaysFromFrame(const VhRDFrame& frame, const VtArray<VhGIDFrameCam*>& records,
                            const VtArray<VpCamera*>& cameras, const VtArray<float>& cameraWeights);
  // The frame's rays, then its fixed points as measured positions of ray count 2.
  void setFrameInput(const VhpFrameInput& input, int frame, bool useWeights);
  void setWeightedFrameInput(const VhpFrameInput& input, int frame) { setFrameInput(input, frame, true); }
  void setUnweightedFrameInput(const VhpFrameInput& input, int frame) { setFrameInput(input, frame, false); }
  // After a frame's solve, with the skeleton posed there: each marker's
  // rays that pass farther than max(distance, share × the frame's worst
  // miss) from where the skeleton puts it are dropped, and its measured
  // point is made again from those left (along its one ray, or unseen).
  // A glob labelled with a neighbour's marker gives such a ray; its
  // neighbours' rays miss by less once it is gone. The rays dropped.
  int dropRaysFarFromPrediction(double distance, double share);
  // Exactly n rays (weight 1.0, zero origin and direction) and per-ray entries.
  bool setRayCount(int id, int n);
  bool setRay(int id, int index, const VpImage_t& ray);

  // Solves every sub-problem; values (global, sysVarCount entries) in and
  // out; the mean error, or −1.0 with a message when a sub-problem could
  // not be solved (its values then stay as given) or there is none.
  // useStart: start from the given values, else the restart search from 0.
  double analyze(VpVector& values, bool useStart, const VpVector* reference = nullptr,
                 double priorWeight = 0.0);
  // The same with every ray a term of its own.
  double analyzeVariant(VpVector& values, bool useStart, const VpVector* reference = nullptr,
                        double priorWeight = 0.0);
  double analyzeSubProblem(VpVector& values, int index, bool useStart, const VpVector* reference = nullptr,
                           double priorWeight = 0.0);
  // Zeroed selected variables and the staged minimisation alone.
  double analyzeFromZero(VpVector& values, bool multiRay);
  // The mean error of the given values; poses the skeletons.
  double evaluate(VpVector& values);
  double evaluateWithLimitWeight(const VpVector& values, double limitWeight);
  void clampToLimits(VpVector& values);
  void printOptimiserStatistics();
  // Every sub-problem's line searches and error evaluations in them so far.
  void optimiserCounts(long& searches, long& errorCalls) const;
  // world in the coordinates of the marker's bone for frame and values;
  // out is written only when the result is finite.
  bool worldToMarkerLocal(VpPosVector& out, int id, const VpFrame& frame, const VpVector& values,
                          const VpPosVector& world);
  void applyKeyedWeights(float frame, const VtArray<VhKeyedMarkerFloat>& weights);
  void applyKeyedLocalPositions(float frame, const VtArray<VhKeyedMarkerPoint>& positions);
  void enableAllMarkers();
  // The learnt local positions applied in every sub-problem.
  void applyMarkerOffsets(bool verbose, double damping);
  void applyMarkerDeltas(bool verbose, double damping);

  VhpAnalyzeManager_LocalData* data() const { return d_; }

 private:
  double solve(VpVector& values, int mode, int errorMode, const VpVector* reference, double priorWeight,
               int only);
  VhpAnalyzeManager_LocalData* d_;
};

// Applies one limit record to variable k of a set: modes 1 upper, 2 lower,
// 3 both, 0 none; a missing weight is a hard limit.
void VpApplyLimitRecord(VpVariableSet& vars, unsigned k, const VhSysVarLimit& limit);
