#pragma once
// Bodies posed from a frame, and frames set from a desired pose: local and
// global coordinate systems (with and without scale), tables of a body
// tree's global poses, the rest pose of a model, and the "set" direction
// that writes a desired local pose back into the driven, unlocked values.
#include <memory>

#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VaFrame;
class VaGenericBody;

// An owning pointer to one wrapper; null where a body has no body map. Copies are deep.
template <class T>
class VtWrapperPtr {
 public:
  VtWrapperPtr() = default;
  explicit VtWrapperPtr(T* p) : p_(p) {}
  VtWrapperPtr(const VtWrapperPtr& o) : p_(o.p_ ? new T(*o.p_) : nullptr) {}
  VtWrapperPtr& operator=(const VtWrapperPtr& o) {
    if (this != &o) p_.reset(o.p_ ? new T(*o.p_) : nullptr);
    return *this;
  }
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  void reset(T* p = nullptr) { p_.reset(p); }

 private:
  std::unique_ptr<T> p_;
};

struct VaReadOnlyBodyMapWrapper {
  const VaUnlockedBodyMap* bodyMap = nullptr;
};

struct VaSetFrameOptions {
  bool verify = false;
  bool stopOnInaccuracy = true;
  float rotationTolerance = 0.1f;
};

// Local poses.
void VaComputeLocalCoordSystem(VtCoordSystem& out, const VaFrame& frame, const VaUnlockedTransformList& list);
void VaComputeLocalCoordSystem(VtCoordSystem& out, const VaFrame& frame, const VaWritableBodyMapWrapper& map);
void VaComputeLocalCoordSystem(VtCoordSystem& out, const VaFrame& frame, const VaGenericBody& body,
                               const VaLoadedMapping& mapping);
void VaLocalRotationTranslation(VtMatrix3& rotation, VtPoint& translation, const VaFrame& frame,
                                const VaUnlockedTransformList& list);

// Rest and global poses; walks up the parents stop at body 0 or at a body without a parent.
void VaBodyRestGlobalCoordSystem(VtCoordSystem& out, const VaGenericBody& body);
void VaBodyRestGlobalPosition(VtPoint& out, const VaGenericBody& body);
void VaComputeGlobalCoordSystem(VtCoordSystem& out, const VaGenericBody& body,
                                const VaGraphicMapping& mapping, const VaFrame& frame);
void VaComputeScaledGlobalCoordSystem(VtCoordSystem& out, const VaFrame& frame,
                                      const VaGraphicMapping& mapping, const VaGenericBody& body);

// Global poses of a body tree, in visiting order, with each body's position.
class VaGlobalCoordSystemTable {
 public:
  // indexOfBody sized to the model's bodies and filled with -1.
  explicit VaGlobalCoordSystemTable(int numBodies = 0) : indexOfBody(numBodies > 0 ? numBodies : 0, -1) {}
  void addRestTree(const VaGenericBody& root);
  void addFrameTree(const VaGenericBody& root, const VtDArray<VtWrapperPtr<VaReadOnlyBodyMapWrapper>>& maps,
                    const VaFrame& frame);
  void restGlobalOf(VtCoordSystem& out, const VaGenericBody& body) const;

  VtDArray<VtCoordSystem> systems;
  VtDArray<int> indexOfBody;

 private:
  void store(const VaGenericBody& body, const VtCoordSystem& cs);
};

// For codes 1 to 6, the list's transform of that code when it is driven, else null.
void VaDrivenTransformsByDof(const VaUnlockedTransform* out[6], const VaUnlockedTransformList* list);

// Setting a frame (in place). True when the frame gives the desired local
// pose within the tolerances (always, without verify); false without change
// for a body map with more than three rotations or two about one axis.
bool VaSetFrameFromCoordSystem(const VtCoordSystem& desired, VaFrame& frame,
                               const VaWritableBodyMapWrapper& map, const VaFrame* reference,
                               VaSetFrameOptions options, float translationTolerance);
bool VaSetFrameFromRotationTranslation(const VtMatrix3& rotation, const VtPoint& translation, VaFrame& frame,
                                       const VaWritableBodyMapWrapper& map, const VaFrame* reference,
                                       VaSetFrameOptions options, float translationTolerance);
void VaSetRotationValues(VaFrame& frame, const VaWritableBodyMapWrapper& map, const float angles[3]);
void VaSetRotationValues(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VtPoint& angles);
void VaSetTranslationValues(VaFrame& frame, const VaWritableBodyMapWrapper& map, const float values[3]);
// The combination the set operations use under locks (a plain locked
// variable gives its current value as a constant).
VaCombTranslation VaLockedCombTranslation(const VaUnlockedTransform& t, const VaWritableBodyMapWrapper& map,
                                          const VaFrame& frame);
VaCombRotation VaLockedCombRotation(const VaUnlockedTransform& t, const VaWritableBodyMapWrapper& map,
                                    const VaFrame& frame);
