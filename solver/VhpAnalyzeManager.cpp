/*
 * Holds the solver's sub-problems and gives access to their markers, variables and optimiser
 * settings by global id. Two tables turn a global id into a sub-problem index and a local number;
 * markerRecord and variableRecord check both steps, and the accessors build on them, so an unknown
 * id gets a neutral answer instead of a bad index. Setters that take single numbers for a marker
 * or variable refuse non-finite ones. Optimiser settings are written to every sub-problem but read
 * back from the first. Pointers handed out point into the sub-problems and end with reset.
 */
#include "solver/VhpAnalyzeManager.h"

#include <cmath>
#include <cstring>

#include "problem/VhSysVarLimits.h"

using AnalysisData = VhpAnalyzeManager_LocalData::AnalysisData;

// The skeleton is restored while variables still exists, since members are destroyed only after
// this body, and before the tree is destroyed. The delete[] frees just the array of marker
// pointers, not the markers.
VhpAnalyzeManager_LocalData::AnalysisData::~AnalysisData() {
  if (skeleton) {
    VpSkeletonRestore(skeleton->listHead(), variables);
    VpDestroySkeleton(skeleton);
  }
  delete[] markers;
}

// Clearing the tables along with the sub-problems makes every later lookup by id come back empty,
// and a maxMarkerId of 0 makes setFrameInput return at once.
void VhpAnalyzeManager_LocalData::reset() {
  analyses.deleteAll();
  markerIds.clear();
  sysVarIds.clear();
  maxMarkerId = numRealMarkers = numFixMarkers = numDoubleMarkers = numArtificialIds = 0;
}

// An entry {1, 2} for id 5 leads to analyses[1]->markers[1]. An id that belongs nowhere has index
// -1 and gives null. The slot itself may also be null, so callers must test the result.
VpMarker* VhpAnalyzeManager_LocalData::markerRecord(int id) const {
  if (id < 1 || id > markerIds.count()) return nullptr;
  const ObjectId& o = markerIds[id - 1];
  if (o.analysisIndex < 0 || o.analysisIndex >= analyses.count()) return nullptr;
  const AnalysisData* a = analyses[o.analysisIndex];
  if (!a->markers || o.localId < 1 || o.localId > a->numMarkers) return nullptr;
  return a->markers[o.localId - 1];
}

// *local is written only on success and counts from 1: select and deselect take it as it is, while
// the arrays of the variable set need k - 1.
AnalysisData* VhpAnalyzeManager_LocalData::variableRecord(int id, unsigned* local) const {
  if (id < 1 || id > sysVarIds.count()) return nullptr;
  const ObjectId& o = sysVarIds[id - 1];
  if (o.analysisIndex < 0 || o.analysisIndex >= analyses.count()) return nullptr;
  AnalysisData* a = analyses[o.analysisIndex];
  if (o.localId < 1 || unsigned(o.localId) > a->variables.count) return nullptr;
  *local = unsigned(o.localId);
  return a;
}

VhpAnalyzeManager::VhpAnalyzeManager() : d_(new VhpAnalyzeManager_LocalData) {}

VhpAnalyzeManager::~VhpAnalyzeManager() {
  d_->reset();
  delete d_;
}

void VhpAnalyzeManager::reset() { d_->reset(); }

int VhpAnalyzeManager::maxMarkerId() const { return d_->maxMarkerId; }
int VhpAnalyzeManager::realMarkerCount() const { return d_->numRealMarkers; }
int VhpAnalyzeManager::fixMarkerCount() const { return d_->numFixMarkers; }
int VhpAnalyzeManager::doubleMarkerCount() const { return d_->numDoubleMarkers; }
int VhpAnalyzeManager::artificialMarkerIdCount() const { return d_->numArtificialIds; }
int VhpAnalyzeManager::sysVarCount() const { return d_->sysVarIds.count(); }
bool VhpAnalyzeManager::isConfigured() const { return d_->configured; }
bool VhpAnalyzeManager::isEmpty() const { return d_->analyses.count() == 0; }
int VhpAnalyzeManager::subProblemCount() const { return d_->analyses.count(); }

// -1 means both an id outside the table and a marker in no sub-problem.
int VhpAnalyzeManager::markerSubProblem(int id) const {
  if (id < 1 || id > d_->markerIds.count()) return -1;
  return d_->markerIds[id - 1].analysisIndex;
}

bool VhpAnalyzeManager::isMarkerInSubProblem(int index, int id) const {
  // Without the test for index >= 0, asking about index -1 would answer true for a marker that
  // belongs nowhere.
  return index >= 0 && markerSubProblem(id) == index;
}

// Sub-problems are searched in order and the first bone with this graphicsId wins; null entries
// are passed over.
int VhpAnalyzeManager::boneSubProblem(int boneId) const {
  for (int i = 0; i < d_->analyses.count(); ++i)
    for (VpBone* b : d_->analyses[i]->bones)
      if (b && b->graphicsId == boneId) return i;
  return -1;
}

VpBone* VhpAnalyzeManager::findBoneById(int boneId) const {
  for (AnalysisData* a : d_->analyses)
    for (VpBone* b : a->bones)
      if (b && b->graphicsId == boneId) return b;
  return nullptr;
}

// The match is exact, including case, and the first one found is returned.
VpBone* VhpAnalyzeManager::findBoneByName(const char* name) const {
  if (!name) return nullptr;
  for (AnalysisData* a : d_->analyses)
    for (VpBone* b : a->bones)
      if (b && std::strcmp(b->name, name) == 0) return b;
  return nullptr;
}

VpMarker* VhpAnalyzeManager::marker(int id) const { return d_->markerRecord(id); }

int VhpAnalyzeManager::markerType(int id) const {
  VpMarker* m = marker(id);
  return m ? m->type : 0;
}

VpBone* VhpAnalyzeManager::markerBone(int id) const {
  VpMarker* m = marker(id);
  return m ? m->bone : nullptr;
}

int VhpAnalyzeManager::isMarkerEnabled(int id) const {
  VpMarker* m = marker(id);
  return m && m->enabled ? 1 : 0;
}

bool VhpAnalyzeManager::isMarkerValid(int id) const {
  VpMarker* m = marker(id);
  return m && m->validity == VpMarker::kValid;
}

// The partner's id is local to the same sub-problem and has to be translated: a local 3 with
// markerIds {10, 11, 25} gives 25. No pair gives 0.
int VhpAnalyzeManager::pairedMarkerId(int id) const {
  VpMarker* m = marker(id);
  if (!m || !m->pair) return 0;
  const AnalysisData* a = d_->analyses[d_->markerIds[id - 1].analysisIndex];
  int local = m->pair->id;
  return local >= 1 && local <= a->markerIds.count() ? a->markerIds[local - 1] : 0;
}

const VpPosVector* VhpAnalyzeManager::predictedPosition(int id) const {
  VpMarker* m = marker(id);
  return m ? &m->predicted : nullptr;
}

VpPosVector* VhpAnalyzeManager::measuredPosition(int id) const {
  VpMarker* m = marker(id);
  return m ? &m->measured : nullptr;
}

VpPosVector* VhpAnalyzeManager::localPosition(int id) const {
  VpMarker* m = marker(id);
  return m ? &m->local : nullptr;
}

// Writing through this pointer skips the checks of setMarkerWeight.
double* VhpAnalyzeManager::markerWeight(int id) const {
  VpMarker* m = marker(id);
  return m ? &m->weight : nullptr;
}

int VhpAnalyzeManager::rayCount(int id) const {
  VpMarker* m = marker(id);
  return m ? m->rays.count() : 0;
}

namespace {

bool finite3(double x, double y, double z) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

}  // namespace

bool VhpAnalyzeManager::setMeasuredPosition(int id, double x, double y, double z) {
  VpMarker* m = marker(id);
  // All three coordinates are tested before any is stored, so a point is never half replaced.
  if (!m || !finite3(x, y, z)) return false;
  m->measured.set(x, y, z);
  return true;
}

bool VhpAnalyzeManager::setLocalPosition(int id, double x, double y, double z) {
  VpMarker* m = marker(id);
  if (!m || !finite3(x, y, z)) return false;
  m->local.set(x, y, z);
  return true;
}

bool VhpAnalyzeManager::setMarkerWeight(int id, double w) {
  VpMarker* m = marker(id);
  // A negative weight would be taken for the pair mark of the evaluation.
  if (!m || !std::isfinite(w) || w < 0) return false;
  m->weight = w;
  return true;
}

int VhpAnalyzeManager::selectedVariableCount() const {
  int n = 0;
  for (AnalysisData* a : d_->analyses) n += a->variables.selectedCount;
  return n;
}

bool VhpAnalyzeManager::isVariableSelected(int id) const {
  unsigned k;
  AnalysisData* a = d_->variableRecord(id, &k);
  // k is set only when a record was found, so the null test has to come first.
  return a && a->variables.selected[k - 1];
}

void VhpAnalyzeManager::selectVariable(int id) {
  unsigned k;
  if (AnalysisData* a = d_->variableRecord(id, &k)) a->variables.select(k);
}

void VhpAnalyzeManager::deselectVariable(int id) {
  unsigned k;
  if (AnalysisData* a = d_->variableRecord(id, &k)) a->variables.deselect(k);
}

void VhpAnalyzeManager::selectAllVariables() {
  // Only the variables the set regards as adjustable are selected, so the selected count can stay
  // below sysVarCount.
  for (AnalysisData* a : d_->analyses) a->variables.selectAllAdjustable();
}

void VhpAnalyzeManager::deselectAllVariables() {
  for (AnalysisData* a : d_->analyses) a->variables.deselectAll();
}

namespace {

// The shared lookup and finite check of the variable setters; f receives the index from 0, so
// local number 4 arrives as 3.
template <class F>
bool setVariable(VhpAnalyzeManager_LocalData* d, int id, float v, F f) {
  unsigned k;
  AnalysisData* a = d->variableRecord(id, &k);
  if (!a || !std::isfinite(v)) return false;
  f(a->variables, k - 1, double(v));
  return true;
}

}  // namespace

bool VhpAnalyzeManager::setVariableWeight(int id, float w) {
  return setVariable(d_, id, w, [](VpVariableSet& s, unsigned i, double v) { s.weight[i] = v; });
}
// Changes the value only; the variable's limitMode stays as it is.
bool VhpAnalyzeManager::setLowerLimit(int id, float v) {
  return setVariable(d_, id, v, [](VpVariableSet& s, unsigned i, double x) { s.lower[i] = x; });
}
bool VhpAnalyzeManager::setLowerSoftness(int id, float v) {
  return setVariable(d_, id, v, [](VpVariableSet& s, unsigned i, double x) { s.lowerSoftness[i] = x; });
}
bool VhpAnalyzeManager::setUpperLimit(int id, float v) {
  return setVariable(d_, id, v, [](VpVariableSet& s, unsigned i, double x) { s.upper[i] = x; });
}
bool VhpAnalyzeManager::setUpperSoftness(int id, float v) {
  return setVariable(d_, id, v, [](VpVariableSet& s, unsigned i, double x) { s.upperSoftness[i] = x; });
}

// -1 is a lower limit, 1 an upper one, 2 both. 0 means no limit or an unknown id.
int VhpAnalyzeManager::limitMode(int id) const {
  unsigned k;
  AnalysisData* a = d_->variableRecord(id, &k);
  return a ? a->variables.limitMode[k - 1] : 0;
}

// -1.0 is also what VpApplyLimitRecord stores for a missing weight, so an unknown id and a hard
// limit look the same here.
float VhpAnalyzeManager::lowerSoftness(int id) const {
  unsigned k;
  AnalysisData* a = d_->variableRecord(id, &k);
  return a ? float(a->variables.lowerSoftness[k - 1]) : -1.0f;
}

float VhpAnalyzeManager::upperSoftness(int id) const {
  unsigned k;
  AnalysisData* a = d_->variableRecord(id, &k);
  return a ? float(a->variables.upperSoftness[k - 1]) : -1.0f;
}

void VpApplyLimitRecord(VpVariableSet& vars, unsigned k, const VhSysVarLimit& limit) {
  unsigned i = k - 1;
  bool up = limit.mode & VhSysVarLimit::kUpper, low = limit.mode & VhSysVarLimit::kLower;
  // A mode outside 0 to 3 counts as no limit. The bit tests alone would read -1 as both and 5 as
  // upper.
  if (limit.mode < 0 || limit.mode > 3) up = low = false;
  if (up) {
    vars.upper[i] = limit.upper;
    vars.upperSoftness[i] = limit.upperWeight.isNull() ? -1.0 : double(limit.upperWeight.value());
  }
  if (low) {
    vars.lower[i] = limit.lower;
    vars.lowerSoftness[i] = limit.lowerWeight.isNull() ? -1.0 : double(limit.lowerWeight.value());
  }
  // Mode 3 becomes 2, mode 2 becomes -1, and 1 stays 1. A side that is not set keeps its old
  // numbers in the arrays, and only limitMode tells that it is off.
  vars.limitMode[i] = up && low ? 2 : up ? 1 : low ? -1 : 0;
}

void VhpAnalyzeManager::setLimit(const VhSysVarLimit& limit) {
  unsigned k;
  if (AnalysisData* a = d_->variableRecord(limit.id, &k)) VpApplyLimitRecord(a->variables, k, limit);
}

void VhpAnalyzeManager::settings(VpOptimizerSettings& out) const {
  if (d_->analyses.count() == 0) {
    out = VpOptimizerSettings();
    return;
  }
  // The first sub-problem can speak for all as long as settings are changed through the setters
  // here, which write to every one.
  const VpOptimizer& o = d_->analyses[0]->optimiser;
  out.initialStep = o.initialStep;
  out.stepTolerance = o.stepTolerance;
  out.gradientTolerance = o.gradientTolerance;
  out.lineSearchTolerance = o.lineSearchTolerance;
  out.maxInnerIterations = o.maxInnerIterations;
  out.iterationBudget = o.iterationBudget;
  out.limitWeight = o.limitWeight;
}

void VhpAnalyzeManager::setSettings(const VpOptimizerSettings& s) {
  // With no sub-problems this does nothing; the settings are not remembered for a later
  // configuration.
  for (AnalysisData* a : d_->analyses) {
    VpOptimizer& o = a->optimiser;
    o.initialStep = s.initialStep;
    o.stepTolerance = s.stepTolerance;
    o.gradientTolerance = s.gradientTolerance;
    o.lineSearchTolerance = s.lineSearchTolerance;
    o.maxInnerIterations = s.maxInnerIterations;
    o.iterationBudget = s.iterationBudget;
    o.limitWeight = s.limitWeight;
  }
}

double VhpAnalyzeManager::gradientTolerance() const {
  return d_->analyses.count() ? d_->analyses[0]->optimiser.gradientTolerance : 0.0;
}

void VhpAnalyzeManager::setGradientTolerance(double t) {
  for (AnalysisData* a : d_->analyses) a->optimiser.gradientTolerance = t;
}

float VhpAnalyzeManager::limitWeight() const {
  return d_->analyses.count() ? float(d_->analyses[0]->optimiser.limitWeight) : 0.0f;
}

void VhpAnalyzeManager::setVerbose(int v) {
  for (AnalysisData* a : d_->analyses) a->optimiser.verbose = v;
}
