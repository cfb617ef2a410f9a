#pragma once
// Solver markers: points fixed to a bone, or constructs of such points,
// compared with what the cameras observe; enabling and disabling keeps the
// bones' needed counts and the selected variables current; target points
// are carried between world and bone coordinates with twist and stretch.
#include <cstdint>
#include <ostream>

#include "solver/VpFrame.h"
#include "solver/VpVector.h"
#include "toolkit/VtArray.h"

class VpBone;
class VpVariableSet;
class VpMarker;

enum VpMarkerType {
  VpMarkerReal = 0,
  VpMarkerFixed = 1,
  VpMarkerDouble = 2,
  VpMarkerArtificial = 3,
  VpMarkerScaling = 4,
  VpMarkerGlobalDirection = 5,
  VpMarkerDirectionPair = 6,
  VpMarkerOneGlobalComponent = 7,
  VpMarkerDuplicate = 8,
  VpMarkerGenerated = 9,
};

// One observing ray; the layout of the camera ray record, from which it is copied.
struct VpInitWeightImage_t {
  VpInitWeightImage_t() : weight(1.0), origin(0.0, 0.0, 0.0), direction(0.0, 0.0, 0.0) {}
  double weight;
  VpPosVector origin;
  VpPosVector direction;
};

struct VpMarkerNode {
  VpMarker* marker;
  VpMarkerNode* next;
};

class VpMarker {
 public:
  static constexpr int64_t kValid = 0xF1E2D3;

  // Registers with the bone (when given), after its other markers.
  VpMarker(int id, int type, const VpPosVector& local, VpBone* bone);
  // The same, then this and pair point at each other.
  VpMarker(int id, int type, const VpPosVector& local, VpBone* bone, VpMarker* pair);
  // Unpairs; stays on its bone's lists (the bone destroys its markers).
  ~VpMarker();
  VpMarker(const VpMarker&) = delete;
  VpMarker& operator=(const VpMarker&) = delete;

  void dump(std::ostream& out) const;

  // Onto its bone's enabled chain (and the pair onto its own); bones that
  // gain their first enabled marker select the variables that move them.
  void enable(VpVariableSet& vars);
  // The reverse: variables no marked bone needs any more are deselected.
  void disable(VpVariableSet& vars);
  void enableDependents();
  void disableDependents();
  // localOffset = the type's target point in bone coordinates − local.
  void updateLocalOffset(const VpFrame& frame, const VpVector& x);
  VpPosVector worldToBoneLocal(const VpFrame& frame, const VpVector& x, const VpPosVector& point) const;

  int rayCount() const { return rays.count(); }
  // Adds a marker enabled and disabled together with this one.
  void addDependent(VpMarker* m);

  int64_t validity;
  int id;
  int type;
  VpPosVector local;
  VpPosVector originalLocal;
  VpPosVector localOffset;
  VpPosVector offsetSum;
  double weightSum;
  VpBone* bone;
  VpBone* originalBone;
  double weight;
  VpMarker* pair;
  VpMarker* reference;
  VpMarkerNode* dependents;
  VpPosVector measured;
  VpPosVector predicted;
  VpPosVector direction;
  VtDArray<VpInitWeightImage_t> rays;
  VtDArray<double> rayWeights;
  VtDArray<VpPosVector> rayPoints;
  VpPosVector twistTerm;
  VpPosVector stretchTerm;
  bool enabled;
  VpMarker* nextOnBone;
  VpMarker* nextEnabled;

 private:
  void init(int id, int type, const VpPosVector& local, VpBone* bone);
};

// World point into bone coordinates: the frame's inverse, then the
// stretch undone, then the twist undone.
VpPosVector VpBoneWorldToLocal(const VpFrame& frame, const VpBone* bone, const VpVector& x,
                               const VpPosVector& w);
// Bone point to world: twist, stretch, then the frame.
VpPosVector VpBoneLocalToWorld(const VpFrame& frame, const VpBone* bone, const VpVector& x,
                               const VpPosVector& p);
