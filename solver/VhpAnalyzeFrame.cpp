// Frame analysis: each frame's globs become rays and measured positions,
// every sub-problem is solved or evaluated for given values, and world
// points are carried into marker bones. No non-finite number leaves it.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

#include "capture/VhGlobId.h"
#include "capture/VhKeyedMarker.h"
#include "capture/VhRawData.h"
#include "solver/VhpAnalyzeManager.h"
#include "solver/VpImageSet.h"
#include "solver/VpIntersect.h"
#include "solver/VpLimits.h"
#include "toolkit/VtExceptionHandler.h"

using AnalysisData = VhpAnalyzeManager_LocalData::AnalysisData;

namespace {

// An empty vector counts as finite. The test covers the whole vector, so a single NaN or infinity
// stops its sub-problem.
bool finite(const VpVector& v) {
  for (unsigned i = 0; i < v.count; ++i)
    if (!std::isfinite(v.items[i])) return false;
  return true;
}

bool finite(const VpPosVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Global values into a sub-problem's local ones and back; ids outside the
// caller's vector are passed over.
void copyIn(VpVector& local, const AnalysisData& a, const VpVector& global) {
  // k is the local number and g the global one, both counted from 1. With sysVarIds {4, 7},
  // global.items[3] goes to local.items[0] and global.items[6] to local.items[1]. A local entry
  // whose id is passed over keeps the value it had before.
  for (int k = 1; k <= a.sysVarIds.count() && unsigned(k) <= local.count; ++k) {
    int g = a.sysVarIds[k - 1];
    if (g >= 1 && unsigned(g) <= global.count) local.items[k - 1] = global.items[g - 1];
  }
}

// Only the globals named in sysVarIds are written, so the other entries of the shared vector stay
// as they are.
void copyOut(VpVector& global, const AnalysisData& a, const VpVector& local) {
  for (int k = 1; k <= a.sysVarIds.count() && unsigned(k) <= local.count; ++k) {
    int g = a.sysVarIds[k - 1];
    if (g >= 1 && unsigned(g) <= global.count) global.items[g - 1] = local.items[k - 1];
  }
}

void noSubProblem() { VtReportError("There is no sub-problem to analyse."); }
// i counts from 0 and the message from 1: i = 0 is reported as sub-problem 1.
void notFinite(int i) {
  VtReportError("Sub-problem %d could not be analysed: its values are not finite.", i + 1);
}

void measure(VhpAnalyzeManager_LocalData& d, VpImageSet& set, bool useWeights) {
  // An image set without a frame leaves the markers' rays and measured points as they were.
  if (set.frameCount < 1) return;
  VpFrameImages_t& frame = set.frame(1);
  for (AnalysisData* a : d.analyses) {
    if (!a->markers) continue;
    for (int k = 1; k <= a->markerIds.count() && k <= a->numMarkers; ++k) {
      VpMarker* m = a->markers[k - 1];
      if (!m) continue;
      // The image set is indexed by the capture's glob ids: global marker ids.
      m->id = a->markerIds[k - 1];
      frame.measureMarker(m, &a->variables, useWeights, false);
      // Back to the local number. pairedMarkerId looks m->pair->id up in the sub-problem's own
      // markerIds, so a global id left here would lead to a wrong partner or to none.
      m->id = k;
    }
  }
}

}  // namespace

void VhpAnalyzeManager_LocalData::printMarkers(std::ostream& out) const {
  // Ids run from 1, and those that belong to no sub-problem are skipped.
  for (int id = 1; id <= maxMarkerId; ++id)
    if (VpMarker* m = markerRecord(id)) m->dump(out);
}

void VhpAnalyzeManager::computeRays(VpImageSet& set) { measure(*d_, set, false); }
void VhpAnalyzeManager::computeWeightedRays(VpImageSet& set) { measure(*d_, set, true); }

void VhpAnalyzeManager::computeRaysFromFrame(const VhRDFrame& frame, const GlobIdList& globIds,
                                             const VtArray<VpCamera*>& cameras, bool useWeights) {
  // The max with 0 keeps a negative count from wrapping to a huge unsigned one.
  std::unique_ptr<VpImageSet> set(
      makeImageSet(frame, globIds, unsigned(std::max(0, d_->maxMarkerId)), d_->numRealMarkers));
  set->computeRays(cameras);
  measure(*d_, *set, useWeights);
  // This is the image set's own release, not the unique_ptr's: the pointer still owns the set and
  // deletes it on return.
  set->release();
}

void VhpAnalyzeManager::computeRaysFromFrame(const VhRDFrame& frame, const VtArray<VhGIDFrameCam*>& records,
                                             const VtArray<VpCamera*>& cameras,
                                             const VtArray<float>& cameraWeights) {
  std::unique_ptr<VpImageSet> set(
      makeImageSet(frame, records, unsigned(std::max(0, d_->maxMarkerId)), d_->numRealMarkers));
  if (set->frameCount >= 1) {
    VpFrameImages_t& f = set->frame(1);
    for (unsigned j = 0; j < f.cameraCount; ++j) {
      // Every glob of a camera gets the same weight. With cameraWeights {0.5, 2.0} and three
      // cameras the weights are 0.5, 2.0 and 1.0.
      const double w = int(j) < cameraWeights.count() ? double(cameraWeights[int(j)]) : 1.0;
      for (unsigned k = 0; k < f.cameras[j].globCount; ++k) f.cameras[j].globs[k].ray.weight = w;
    }
  }
  set->computeRays(cameras);
  measure(*d_, *set, true);
  set->release();
}

void VhpAnalyzeManager::setFrameInput(const VhpFrameInput& input, int frameNumber, bool useWeights) {
  // Without markers there is nothing to measure, so the input is not even read.
  if (d_->maxMarkerId == 0) return;
  VhRDFrame empty;
  const VhRDFrame* frame = input.rawData ? input.rawData->frame(frameNumber) : nullptr;
  // A frame number without a raw frame gives an empty image set.
  if (!frame) frame = &empty;
  GlobIdList none;
  // The selected records belong to this function and go with the unique_ptr. Without glob ids, or
  // without a selection, the empty list stands in.
  std::unique_ptr<GlobIdList> records(input.globIds ? input.globIds->selectFrame(frameNumber) : nullptr);
  std::unique_ptr<VpImageSet> set(
      makeImageSet(*frame, records ? *records : none, unsigned(d_->maxMarkerId), d_->numRealMarkers));
  // Without cameras no rays are computed, but the markers are still measured from the set as it
  // is.
  if (input.cameras) set->computeRays(*input.cameras);
  measure(*d_, *set, useWeights);
  for (const VhpFixedPoint& p : input.fixedPoints) {
    if (p.markerId < 1 || p.markerId > d_->maxMarkerId) continue;
    // Fixed points come after measure so that they replace what the globs gave. A non-finite point
    // is refused, and then the ray count is left alone as well.
    if (setMeasuredPosition(p.markerId, p.x, p.y, p.z)) setRayCount(p.markerId, 2);
  }
  set->release();
}

namespace {

// The marker's rays that pass within `distance` of where the skeleton puts
// it; its measured point from them again. The rays dropped.
int keepRaysNearPrediction(VpMarker* m, double distance) {
  const int n = m->rays.count();
  std::vector<int> keep;
  for (int i = 0; i < n; ++i) {
    const VpImage_t ray(m->rays[i].weight, m->rays[i].origin, m->rays[i].direction);
    // Squares are compared, which saves the root: for a distance of 5, a squared miss of 16 stays
    // and one of 36 goes. A NaN miss fails the comparison, so its ray is dropped too.
    if (ray.pointDistance2(m->predicted) <= distance * distance) keep.push_back(i);
  }
  // With nothing to drop, the measured point is not recomputed.
  if (int(keep.size()) == n) return 0;
  std::vector<VpImage_t> kept;
  for (size_t k = 0; k < keep.size(); ++k) {
    const int i = keep[k];
    kept.emplace_back(m->rays[i].weight, m->rays[i].origin, m->rays[i].direction);
    // Compacts in place. keep is ascending, so i is never below k and no entry is overwritten
    // before it is read. If rays 0, 2 and 3 of four stay, slot 1 takes ray 2 and slot 2 takes ray
    // 3. The three arrays share one index and must move together.
    m->rays[int(k)] = m->rays[i];
    m->rayWeights[int(k)] = m->rayWeights[i];
    m->rayPoints[int(k)] = m->rayPoints[i];
  }
  const int c = int(keep.size());
  m->rays.setCount(c);
  m->rayWeights.setCount(c);
  m->rayPoints.setCount(c);
  if (c >= 2) {
    VpPosVector p;
    // The intersection goes into a temporary first, so a non-finite result leaves the earlier
    // measured point in place.
    VpIntersectN(p, kept.data(), c);
    if (finite(p)) m->measured = p;
  } else if (c == 1) {
    // Along its one ray, as a marker one camera sees is measured.
    m->measured = kept[0].closestPoint(m->predicted);
  }
  // When no ray is left, the ray count is 0 and the measured point keeps its old value.
  return n - c;
}

}  // namespace

int VhpAnalyzeManager::dropRaysFarFromPrediction(double distance, double share) {
  // The frame's worst miss: only markers missed by a good share of it
  // lose rays in one round, since a wrong ray pulls its neighbours' too.
  double worst = 0;
  for (AnalysisData* a : d_->analyses)
    for (int k = 0; a->markers && k < a->numMarkers; ++k) {
      VpMarker* m = a->markers[k];
      if (!m || m->type != VpMarkerReal) continue;
      for (int i = 0; i < m->rays.count(); ++i) {
        const VpImage_t ray(m->rays[i].weight, m->rays[i].origin, m->rays[i].direction);
        // With this argument order std::max keeps worst when the new distance is NaN, so one bad
        // ray cannot spoil the limit.
        worst = std::max(worst, std::sqrt(ray.pointDistance2(m->predicted)));
      }
    }
  if (!(worst > distance)) return 0;
  // With distance 10 and share 0.5, a worst miss of 40 gives a limit of 20, so a ray missing by 15
  // survives this round. A worst miss of 12 gives max(10, 6) = 10.
  const double limit = std::max(distance, share * worst);
  int dropped = 0;
  for (AnalysisData* a : d_->analyses)
    for (int k = 0; a->markers && k < a->numMarkers; ++k) {
      VpMarker* m = a->markers[k];
      if (m && m->type == VpMarkerReal && m->rays.count() > 0) dropped += keepRaysNearPrediction(m, limit);
    }
  return dropped;
}

// If the count already fits, the existing rays stay as they are; the call does not clear them.
bool VhpAnalyzeManager::setRayCount(int id, int n) {
  VpMarker* m = marker(id);
  if (!m || n < 0) return false;
  // New rays get weight 1.0 and zero origin, direction and per-ray data.
  if (m->rays.count() != n) m->rays.setCount(n, VpInitWeightImage_t());
  if (m->rayWeights.count() != n) m->rayWeights.setCount(n, 0.0);
  if (m->rayPoints.count() != n) m->rayPoints.setCount(n, VpPosVector(0, 0, 0));
  return true;
}

// Overwrites a ray that setRayCount has already made; index counts from 0. The measured point and
// the per-ray entries are not recomputed.
bool VhpAnalyzeManager::setRay(int id, int index, const VpImage_t& ray) {
  VpMarker* m = marker(id);
  if (!m || index < 0 || index >= m->rays.count()) return false;
  if (!std::isfinite(ray.weight) || !finite(ray.origin) || !finite(ray.direction)) return false;
  m->rays[index].weight = ray.weight;
  m->rays[index].origin = ray.origin;
  m->rays[index].direction = ray.direction;
  return true;
}

// The common path of the analyse methods. Mode 1 starts from the given values, 3 runs the restart
// search from zero, and 2 runs the staged minimisation from zero. A negative only means every
// sub-problem. A failure does not stop the loop: if the second of three fails, the results of the
// first and third are still written to values, yet the answer is -1.0.
double VhpAnalyzeManager::solve(VpVector& values, int mode, int errorMode, const VpVector* reference,
                                double priorWeight, int only) {
  int n = d_->analyses.count();
  if (n == 0 || (only >= 0 && only >= n)) {
    noSubProblem();
    return -1.0;
  }
  double sum = 0.0;
  int solved = 0;
  bool failed = false;
  for (int i = 0; i < n; ++i) {
    if (only >= 0 && i != only) continue;
    AnalysisData& a = *d_->analyses[i];
    VpVector& x = a.values;
    VpOptimizer& o = a.optimiser;
    copyIn(x, a, values);
    const VpVector* ref = nullptr;
    if (reference) {
      copyIn(a.referenceValues, a, *reference);
      ref = &a.referenceValues;
    }
    // Checked before the optimiser runs, so bad input never reaches it and the global values stay
    // untouched.
    if (!finite(x) || (ref && !finite(*ref)) || !std::isfinite(priorWeight)) {
      notFinite(i);
      failed = true;
      continue;
    }
    // A copy of the start values, taken before clamping, zeroing or the search changes x, so that
    // a failed solve can be undone.
    VpVector input(x);
    double e = 0.0;
    if (mode == 1) {
      // Given values may lie outside the limits, so they are brought inside before the search
      // starts.
      VpClampToLimits(x, a.variables);
      e = o.minimize(errorMode, x, ref, priorWeight);
    } else if (mode == 3) {
      VpZeroSelected(x, a.variables);
      o.restartSearch(errorMode, x, -2, 3, 1e-4);
      e = o.minimize(errorMode, x, ref, priorWeight);
    } else if (mode == 2) {
      VpZeroSelected(x, a.variables);
      // The staged minimisation takes neither the reference nor the prior weight.
      e = o.minimizeStaged(errorMode, x);
    }
    if (!std::isfinite(e) || !finite(x)) {
      // Back to the input values, and the skeleton posed there again.
      x.assign(input);
      VpBone::evaluateError(a.skeleton->listHead(), &x, &a.variables, nullptr, o.limitWeight, 0.0);
      notFinite(i);
      failed = true;
      continue;
    }
    copyOut(values, a, x);
    sum += e;
    ++solved;
  }
  if (failed) return -1.0;
  // solved is at least 1 here: there is a sub-problem, only is below n, and each one skipped for
  // an error has set failed. Errors of 0.2 and 0.4 give 0.3.
  return sum / solved;
}

double VhpAnalyzeManager::analyze(VpVector& values, bool useStart, const VpVector* reference,
                                  double priorWeight) {
  return solve(values, useStart ? 1 : 3, VpSingleMeasurement, reference, priorWeight, -1);
}

double VhpAnalyzeManager::analyzeVariant(VpVector& values, bool useStart, const VpVector* reference,
                                         double priorWeight) {
  return solve(values, useStart ? 1 : 3, VpMultiRay, reference, priorWeight, -1);
}

double VhpAnalyzeManager::analyzeSubProblem(VpVector& values, int index, bool useStart,
                                            const VpVector* reference, double priorWeight) {
  // solve reads a negative index as "all", so it has to be refused here.
  if (index < 0) {
    noSubProblem();
    return -1.0;
  }
  return solve(values, useStart ? 1 : 3, VpSingleMeasurement, reference, priorWeight, index);
}

double VhpAnalyzeManager::analyzeFromZero(VpVector& values, bool multiRay) {
  return solve(values, 2, multiRay ? VpMultiRay : VpSingleMeasurement, nullptr, 0.0, -1);
}

namespace {

// Algorithm E for one sub-problem; false (with the message) when its values
// or its error are not finite.
bool evaluateOne(AnalysisData& a, int i, const VpVector& values, double limitWeight, double* e) {
  // Overwrites the sub-problem's stored values, even when the check below then refuses them.
  copyIn(a.values, a, values);
  if (!finite(a.values)) {
    notFinite(i);
    return false;
  }
  *e = VpBone::evaluateError(a.skeleton->listHead(), &a.values, &a.variables, nullptr, limitWeight, 0.0);
  if (!std::isfinite(*e)) {
    notFinite(i);
    return false;
  }
  return true;
}

}  // namespace

double VhpAnalyzeManager::evaluate(VpVector& values) {
  int n = d_->analyses.count();
  if (n == 0) {
    noSubProblem();
    return -1.0;
  }
  double sum = 0.0;
  bool failed = false;
  for (int i = 0; i < n; ++i) {
    AnalysisData& a = *d_->analyses[i];
    double e;
    if (!evaluateOne(a, i, values, a.optimiser.limitWeight, &e)) {
      failed = true;
      continue;
    }
    copyOut(values, a, a.values);
    sum += e;
  }
  // Without a failure all n errors are in the sum, so n is the right divisor.
  return failed ? -1.0 : sum / n;
}

// The weight applies to this call alone; the optimisers keep their own. values is const, so
// nothing is copied back.
double VhpAnalyzeManager::evaluateWithLimitWeight(const VpVector& values, double limitWeight) {
  int n = d_->analyses.count();
  if (n == 0) {
    noSubProblem();
    return -1.0;
  }
  double sum = 0.0;
  bool failed = false;
  for (int i = 0; i < n; ++i) {
    double e;
    if (!evaluateOne(*d_->analyses[i], i, values, limitWeight, &e))
      failed = true;
    else
      sum += e;
  }
  return failed ? -1.0 : sum / n;
}

void VhpAnalyzeManager::clampToLimits(VpVector& values) {
  for (AnalysisData* a : d_->analyses) {
    // a->values serves as scratch space here and holds the clamped values afterwards.
    copyIn(a->values, *a, values);
    VpClampToLimits(a->values, a->variables);
    copyOut(values, *a, a->values);
  }
}

void VhpAnalyzeManager::optimiserCounts(long& searches, long& errorCalls) const {
  searches = errorCalls = 0;
  for (const AnalysisData* a : d_->analyses) {
    searches += a->optimiser.searchCount;
    errorCalls += a->optimiser.errorCallCount;
  }
}

void VhpAnalyzeManager::printOptimiserStatistics() {
  for (AnalysisData* a : d_->analyses) a->optimiser.printStatistics();
}

bool VhpAnalyzeManager::worldToMarkerLocal(VpPosVector& out, int id, const VpFrame& frame,
                                           const VpVector& values, const VpPosVector& world) {
  VpMarker* m = marker(id);
  if (!m) return false;
  // marker() has already checked this table entry, so the index can be used directly.
  AnalysisData& a = *d_->analyses[d_->markerIds[id - 1].analysisIndex];
  copyIn(a.values, a, values);
  VpPosVector p = m->worldToBoneLocal(frame, a.values, world);
  // A stretch of exactly −stretchLength collapses the axis: no point.
  if (!finite(p)) return false;
  out = p;
  return true;
}

void VhpAnalyzeManager::applyKeyedWeights(float frame, const VtArray<VhKeyedMarkerFloat>& weights) {
  for (const VhKeyedMarkerFloat& k : weights) {
    if (k.markerId < 1 || k.markerId > d_->maxMarkerId) continue;
    // A negative or non-finite interpolated weight is refused by the setter, and the marker keeps
    // its old one.
    setMarkerWeight(k.markerId, VhKeyedMarkerFloat::valueAt(k, frame));
  }
}

void VhpAnalyzeManager::applyKeyedLocalPositions(float frame, const VtArray<VhKeyedMarkerPoint>& positions) {
  for (const VhKeyedMarkerPoint& k : positions) {
    if (k.markerId < 1 || k.markerId > d_->maxMarkerId) continue;
    VtPoint p = VhKeyedMarkerPoint::valueAt(k, frame);
    setLocalPosition(k.markerId, p.x, p.y, p.z);
  }
}

void VhpAnalyzeManager::enableAllMarkers() {
  // Markers that are already enabled are skipped, so enable runs only on a real change.
  for (AnalysisData* a : d_->analyses)
    for (int k = 0; a->markers && k < a->numMarkers; ++k)
      if (a->markers[k] && !a->markers[k]->enabled) a->markers[k]->enable(a->variables);
}

void VhpAnalyzeManager::applyMarkerOffsets(bool verbose, double damping) {
  for (AnalysisData* a : d_->analyses) VpSkeletonApplyOffsets(a->skeleton->listHead(), verbose, damping);
}

void VhpAnalyzeManager::applyMarkerDeltas(bool verbose, double damping) {
  for (AnalysisData* a : d_->analyses) VpSkeletonApplyMarkerDeltas(a->skeleton->listHead(), verbose, damping);
}
