#pragma once
// The analysis manager: the one object through which the program uses the
// skeleton solver. Configured from the four set-up documents, it splits the
// skeleton into independent sub-problems (each with its own skeleton,
// markers, variable set and optimiser, markers and variables numbered from
// 1) and two tables that map global marker and variable ids onto them.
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

  VhpAnalyzeManager_LocalData* data() const { return d_; }

 private:
  VhpAnalyzeManager_LocalData* d_;
};

// Applies one limit record to variable k of a set: modes 1 upper, 2 lower,
// 3 both, 0 none; a missing weight is a hard limit.
void VpApplyLimitRecord(VpVariableSet& vars, unsigned k, const VhSysVarLimit& limit);
