/*
 * Holds a solved skeleton's own variables fixed and solves, frame by frame, six variables of a
 * body placed above it; the inverse of that body's motion, carried through the camera set's
 * placement, becomes the camera's transform. optimizeCamera extends copies of the definitions, but
 * works on the camera's live transforms, resetting them to identity before solving and refilling
 * them one frame at a time. Axis paths taken before and after that reset give the axis markers
 * their local and measured positions. The smoothing pass reuses the manager, start values and
 * reset paths of the first pass, so it has to follow it.
 */
#include "app/CameraOptimisation.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "capture/VhSearchData.h"
#include "motion/VaMotion.h"
#include "problem/VhSysVarLimits.h"
#include "setup/CameraAxisPaths.h"
#include "setup/CameraParams.h"
#include "solver/VpVector.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtProcess.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtToleranceSmooth.h"

namespace {

const char* const kRoot = "ReferenceSystemZero";

VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out = a;
  out *= b;
  return out;
}

VtCoordSystem rigidInverse(const VtCoordSystem& m) {
  VtCoordSystem out;
  out.setRigidInverse(m);
  return out;
}

// The private folder of this process for the definitions: this user's
// alone, so that no planted link in a shared or working folder is followed,
// and kept for the process, so that every pass writes the files again in
// place instead of leaving a folder behind per pass. Made again when it is
// gone (or the temporary folder changed); empty when it cannot be made.
std::string definitionsFolder() {
  static std::string folder;
  const std::string base(VtTempDir().chars());
  struct stat st;
  // The slash is part of the comparison, so with a base of /tmp a folder under /tmp2 does not
  // match. lstat looks at the entry itself, so a link in the folder's place fails S_ISDIR and a
  // new folder is made.
  const bool kept = !folder.empty() && folder.compare(0, base.size() + 1, base + "/") == 0 &&
                    lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  if (kept) return folder;
  std::string pattern = base + "/pendravine-optcam-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  folder = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
  return folder;
}

void writeDefinitions(const VhProbDefData& problem, const VhBodyDefData& bodies) {
  const std::string folder = definitionsFolder();
  if (folder.empty()) {
    std::cerr << "optimizeCamera: no private folder for the definitions\n";
    return;
  }
  std::cerr << "optimizeCamera: definitions in " << folder << "\n";
  problem.writeFile((folder + "/optcam.pdf").c_str());
  bodies.writeFile((folder + "/optcam.bdf").c_str(), problem);
}

// The camera's transform of calibration frame f (from 1), or null.
VtCoordSystem* cameraTransform(CombinedCameras& cameras, int camera, int f) {
  VtDArray<VtCoordSystem>* transforms = cameras.cameraTransforms(camera);
  if (!transforms || f < 1 || f > transforms->count()) return nullptr;
  return &(*transforms)[f - 1];
}

}  // namespace

void setAxisMarkerMeasurement(VhpAnalyzeManager& manager, int id, const VtPoint& position) {
  manager.setRayCount(id, 2);
  manager.setMeasuredPosition(id, position.x, position.y, position.z);
}

// Ids 1, 2 and 4 move t to 2 and then 3, where 4 ends the loop, giving Global_3; with no bodies
// the result is Global_1. The ids must be sorted because the walk ends at the first mismatch.
VtStr globalBodyName(const VhProbDefData& problem, int* number) {
  std::vector<int> ids;
  for (const VhPDDBodyMap* b : problem.bodyMaps) ids.push_back(b->id);
  std::sort(ids.begin(), ids.end());
  int t = 1;
  for (int id : ids) {
    if (id != t) break;
    ++t;
  }
  if (number) *number = t;
  char name[32];
  snprintf(name, sizeof name, "Global_%d", t);
  return VtStr(name);
}

CameraOptimisationMarkers addCameraOptimisationBodies(VhProbDefData& problem, VhBodyDefData& bodies,
                                                      const VtDArray<Marker>& worldMarkers, float axisWeight,
                                                      float worldWeight) {
  CameraOptimisationMarkers out;
  int t = 0;
  const VtStr global = globalBodyName(problem, &t);
  // Re-parenting comes before addBody: the new body also hangs from kRoot and would otherwise
  // become its own parent.
  for (VhPDDBodyMap* b : problem.bodyMaps)
    if (b->parentName == kRoot) b->parentName = global;
  VhPDDBodyMap* body = problem.addBody(global, kRoot, t);
  const int w = problem.maxSysVarId() + 1;
  static const char* const kAxes[6] = {"TX", "TY", "TZ", "RX", "RY", "RZ"};
  VtArray<VhPDDSysVar> variables;
  for (int k = 0; k < 6; ++k) variables.append(VhPDDSysVar(w + k, global + kAxes[k]));
  problem.appendSysVars(variables);
  static const int kOrder[6] = {1, 2, 3, 6, 5, 4};
  for (int k = 0; k < 6; ++k) {
    body->transformationOrder[k] = kOrder[k];
    // Slot k is driven by variable w + k whatever the transformation order says; optimizeCamera
    // relies on this when it reads and writes the six values as translation x, y, z, then rotation
    // x, y, z.
    body->setVariableMapping(k, w + k);
  }
  VhBDBody bodyDef;
  bodyDef.name = global;
  bodies.addBody(bodyDef);
  out.firstVariable = w;

  int c = problem.realMarkers.count() > 0 ? problem.realMarkers.last()->id : 0;
  for (const Marker& m : worldMarkers) {
    ++c;
    // Fillers take up the numbers between the last marker and this one. If the last id is 10 and
    // the world marker is 13, c starts at 11 and fillers are added for 11 and 12. This needs
    // worldMarkers in ascending id order; an id already passed gets no filler.
    for (; c < m.id; ++c) problem.appendRealMarkerWithPosition(bodies, global, 0, 0, 0, 0.0f);
    out.world.append(
        problem.appendRealMarkerWithPosition(bodies, global, m.local.x, m.local.y, m.local.z, worldWeight));
    // Counting resumes from the id really given, which is also the one the caller must use for
    // this marker.
    c = out.world.last();
  }
  for (int& axis : out.axis) axis = problem.appendRealMarkerWithPosition(bodies, global, 0, 0, 0, axisWeight);
  return out;
}

bool optimizeCamera(CameraSets& sets, int camera, const VhProbDefData& problem, const VhBodyDefData& bodies,
                    const VaMotion& motion, int first, int last, SetMeasuredFunc& measured, float smoothing,
                    float axisWeight, float worldWeight, VtArray<VtDArray<VtPoint>>& solvedPaths,
                    VtArray<VtDArray<VtPoint>>& smoothedPaths) {
  CombinedCameras& cameras = sets.combined;
  const int remembered = cameras.currentFrame;
  // Copies, so the caller's definitions never see the added body and markers.
  VhProbDefData d(problem);
  VhBodyDefData b(bodies);

  VtDArray<Marker> world;
  for (const CameraSet* set : sets.sets)
    for (const Marker& m : set->markers) {
      Marker w;
      w.id = m.id;
      VtTransformPoint(w.local, m.local, set->placementTransform);
      world.append(w);
    }
  // addCameraOptimisationBodies fills id gaps upwards only, so it needs this order.
  std::sort(world.begin(), world.end(), [](const Marker& x, const Marker& y) { return x.id < y.id; });
  const CameraOptimisationMarkers ids = addCameraOptimisationBodies(d, b, world, axisWeight, worldWeight);

  VtDArray<VtDArray<VtPoint>> initialPaths, flatPaths;
  // Must run before the transforms are reset below: these points hold the camera's pose as it was
  // on entry.
  computeCameraAxisPaths(initialPaths, cameras, camera);
  int setIndex = -1, inSet = -1;
  cameras.splitCameraNumber(camera, setIndex, inSet);
  // If no set is found, p is the identity and drops out of the products below.
  const VtCoordSystem p = setIndex >= 0 ? sets.sets[setIndex]->placementTransform : VtCoordSystem::identity;
  const VtCoordSystem pInverse = rigidInverse(p);

  VhpAnalyzeManager manager;
  VhLimitData limits;
  VhSearchData search;
  search.value1 = 0.0001f;
  search.value2 = 0.0f;
  search.value3 = 0.0001f;
  search.value4 = 0.0f;
  // Written before configure, so the files are there even when it refuses the definitions.
  writeDefinitions(d, b);
  // A refused configuration leaves ids the manager does not know: stop
  // before any transform is touched.
  if (!manager.configure(d, b, limits, search, VtGlobalExceptionHandler())) return false;
  // With just the six root variables selected, the skeleton's variables keep the values seed loads
  // from the motion.
  manager.deselectAllVariables();
  for (int k = 0; k < 6; ++k) {
    std::cerr << "Selecting sysvar " << ids.firstVariable + k << "\n";
    manager.selectVariable(ids.firstVariable + k);
  }
  VpVector values(unsigned(std::max(0, manager.sysVarCount())));

  // Frames whose transform is refitted: in the range and in the camera's
  // calibration frames (others would index past its transforms and paths).
  auto refitted = [&](int f) {
    return f >= first && f <= last && f >= 1 && f <= cameras.calibrationFrameCount(camera) &&
           cameraTransform(cameras, camera, f) && f <= initialPaths[0].count();
  };
  VtDArray<FrameTransform> frameTransforms;
  // One entry is appended per motion frame, refitted or not, so that frameTransforms[i] belongs to
  // motion.frameAt(i); a frame left alone gets the identity.
  for (int i = 0; i < motion.frameCount(); ++i) {
    const int f = motion.frameAt(i)->id;
    VtCoordSystem x = VtCoordSystem::identity;
    if (refitted(f)) {
      VtCoordSystem at;
      cameras.cameraTransformAt(at, camera, f);
      // The camera's transform is read before its slot is reset, and is expressed relative to the
      // set's placement. The root starts from the inverse of x: with p the identity and a camera
      // shifted by 5 along x, the root starts at -5.
      x = product(product(pInverse, at), p);
      *cameraTransform(cameras, camera, f) = VtCoordSystem::identity;
    }
    frameTransforms.append(coordSystemToFrameTransform(i + 1, rigidInverse(x)));
  }
  // The same axes with the refitted frames at identity: the targets for the axis markers in both
  // passes.
  computeCameraAxisPaths(flatPaths, cameras, camera);

  auto seed = [&](int i) {
    values.assignFromFrame(*motion.frameAt(i));
    const FrameTransform& t = frameTransforms[i];
    const float six[6] = {t.translation.x, t.translation.y, t.translation.z,
                          t.rotation.x,    t.rotation.y,    t.rotation.z};
    for (int k = 0; k < 6; ++k) {
      // Variable ids count from 1 and values from 0, so a firstVariable of 40 puts the first
      // translation in values[39].
      const unsigned at = unsigned(ids.firstVariable + k - 1);
      if (at < values.count) values[at] = six[k];
    }
  };
  auto solvedTransform = [&](FrameTransform& t) {
    float six[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k) {
      const unsigned at = unsigned(ids.firstVariable + k - 1);
      if (at < values.count) six[k] = float(values[at]);
    }
    t.translation = VtPoint(six[0], six[1], six[2]);
    t.rotation = VtPoint(six[3], six[4], six[5]);
  };
  // Undoes the setup: the root's inverse is x again, and p * x * pInverse cancels the placement. A
  // root still at its start values would therefore give back the transform the camera had on
  // entry.
  auto store = [&](int f, const FrameTransform& t) {
    *cameraTransform(cameras, camera, f) =
        product(product(p, rigidInverse(frameTransformToCoordSystem(t))), pInverse);
  };

  for (int i = 0; i < motion.frameCount(); ++i) {
    const int f = motion.frameAt(i)->id;
    if (!refitted(f)) continue;
    seed(i);
    // The axis markers still carry two rays from the previous frame; they are cleared while this
    // frame's observations are loaded and set again below.
    for (int axis : ids.axis) manager.setRayCount(axis, 0);
    measured(manager, f);
    for (int id : ids.world)
      std::cerr << "Frame " << f << " marker " << id << " visibility = " << manager.rayCount(id) << "\n";
    int visible = 0;
    for (int id = 1; id <= manager.realMarkerCount(); ++id) visible += manager.rayCount(id) == 1 ? 1 : 0;
    std::cerr << "Frame " << f << " visibility = " << visible << "\n";
    for (int a = 0; a < 3; ++a) {
      // Each axis marker sits on the root at a point of the old camera path and is measured where
      // that point lies with the camera at identity. This pulls the solution towards the old pose,
      // by axisWeight against the observations. Frames count from 1, path points from 0.
      const VtPoint& local = initialPaths[a][f - 1];
      manager.setLocalPosition(ids.axis[a], local.x, local.y, local.z);
      setAxisMarkerMeasurement(manager, ids.axis[a], flatPaths[a][f - 1]);
    }
    manager.analyze(values, true);
    for (int id : ids.world) {
      const VpPosVector* predicted = manager.predictedPosition(id);
      const VpPosVector* measuredAt = manager.measuredPosition(id);
      if (!predicted || !measuredAt) continue;
      const float dx = float(predicted->x - measuredAt->x), dy = float(predicted->y - measuredAt->y),
                  dz = float(predicted->z - measuredAt->z);
      std::cerr << "Frame " << f << " marker " << id << " error = " << std::sqrt(dx * dx + dy * dy + dz * dz)
                << "\n";
    }
    FrameTransform t;
    t.frameId = f;
    solvedTransform(t);
    std::cerr << "transform: " << t.translation << " " << t.rotation << "\n";
    store(f, t);
  }
  // Taken once all frames are stored, so the paths show the refitted camera.
  computeCameraAxisPaths(solvedPaths, cameras, camera);

  // With smoothing at 0 or below, smoothedPaths is left as the caller passed it.
  if (smoothing > 0.0f && solvedPaths.count() == 3) {
    smoothedPaths.setCount(3);
    for (int a = 0; a < 3; ++a) smoothedPaths[a].clear();
    const int n = solvedPaths[0].count();
    // Up to two points before the range are held, fewer when the motion starts there. For first =
    // 10 and an earlier motion start, l0 is 7 and left is 2: indices 7 and 8, frames 8 and 9.
    const int l0 = std::max(motion.firstFrameId() - 1, first - 3);
    const int left = (first - 1) - l0;
    // Likewise after the range: for last = 20 and a long path, r1 is 21 and right is 2. If the
    // path ends at frame 20, r1 is 19, right is 0 and the restoring loop below does not run.
    const int r1 = last + 1 < n ? last + 1 : n - 1;
    const int right = r1 - last + 1;
    // The points just outside the range go back to the camera's old path.
    auto restore = [&](int j) {
      if (j < 0 || j >= initialPaths[0].count() || j >= n) return;
      for (int a = 0; a < 3; ++a) solvedPaths[a][j] = initialPaths[a][j];
    };
    for (int j = l0; j <= first - 2; ++j) restore(j);
    for (int j = r1; j >= last; --j) restore(j);
    std::cerr << "fixed points: left=" << left << ", right=" << right << "\n";
    VtDArray<int> frameNumbers;
    for (int j = 1; j <= n; ++j) frameNumbers.append(j);
    // A stretch of fewer than two points is not smoothed; its path stays a copy of the solved one.
    const int start = std::max(l0, 0), end = std::min(r1, n - 1);
    for (int a = 0; a < 3; ++a) {
      smoothedPaths[a] = solvedPaths[a];
      if (start < end)
        VtToleranceSmoothPoints(smoothedPaths[a], frameNumbers, start, end, left, right, smoothing, 10);
    }
    // The observations are switched off and not loaded again: this pass measures just the three
    // axis markers, so the pose follows the smoothed paths.
    for (int id = 1; id <= manager.realMarkerCount(); ++id) manager.setRayCount(id, 0);
    for (int i = 0; i < motion.frameCount(); ++i) {
      const int f = motion.frameAt(i)->id;
      if (!refitted(f) || f > smoothedPaths[0].count()) continue;
      // Starts again from the entry pose, not from the first pass's result.
      seed(i);
      *cameraTransform(cameras, camera, f) = VtCoordSystem::identity;
      for (int a = 0; a < 3; ++a) {
        // Only the local side changes from the first pass. The root now carries the smoothed point
        // onto the same target, so its inverse places the camera's axes along the smoothed path.
        const VtPoint& local = smoothedPaths[a][f - 1];
        manager.setLocalPosition(ids.axis[a], local.x, local.y, local.z);
        setAxisMarkerMeasurement(manager, ids.axis[a], flatPaths[a][f - 1]);
      }
      manager.analyze(values, true);
      FrameTransform t;
      t.frameId = f;
      solvedTransform(t);
      store(f, t);
    }
  }
  cameras.setCurrentFrame(remembered);
  return true;
}
