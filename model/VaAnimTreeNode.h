#pragma once
// The animation tree: an animation description and its sub-animations read
// into loaded documents (model, mapping, motion, scaling), one node per
// animation, each child hanging on a body of its parent's model or on the
// parent as a whole. The drawing side builds its animations from a tree,
// taking the documents out, and then destroys it.
//
// Documents belong to the tree as a whole, not to a node object: neither
// the destructor nor the copy constructor touches them. Whoever takes a
// document sets the node's pointer to null; deleteDocuments deletes what the
// tree still holds.
//
// Messages: the readers clear the process-wide chain they start on, so each
// runs on the chain set aside and its messages are put back on top; what the
// caller and earlier siblings reported stays underneath. A node fails only
// by errors its own reads added. A sub-animation that fails, or whose kind
// cannot be loaded, leaves only warnings: one bad sub-animation never fails
// its parent.
//
// Retiming, under the names other layers use: a range resample is
// retimeSpan, a resample by speeds retimeSpanBySpeeds and a resample by a
// factor retimeSpanByCount.
#include <cstdint>

#include "motion/VaRetime.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VaAnimData;
class VaBody;
class VaGraphicModelData;
class VaGraphicScaling;
class VaLoadedMapping;
class VaMotion;

class VaAnimTreeNode {
 public:
  static constexpr uint64_t kMarker = 0xA89634;

  // Called once per node that builds, after the node's children.
  typedef void (*Callback)(VaAnimTreeNode& node, const VaAnimData& animation, void* userData);

  VaAnimTreeNode();
  // Documents and parent body shared, children copied deeply.
  VaAnimTreeNode(const VaAnimTreeNode& other);
  VaAnimTreeNode& operator=(const VaAnimTreeNode&) = delete;
  ~VaAnimTreeNode();

  // Fills the node from the animation. False when a document it names does
  // not read: what was read is deleted and the node is unchanged. A kind
  // other than the native one (ASF/AMC, HTR, BVH) gives a node without
  // documents, an error, and true.
  bool build(const VaAnimData& animation, bool withSubAnimations, Callback callback = nullptr,
             void* userData = nullptr);
  static VaAnimTreeNode* create(const VaAnimData& animation, bool withSubAnimations,
                                Callback callback = nullptr, void* userData = nullptr);
  // The same from an animation file (with its sub-animation files when the
  // flag is set); the file's own read errors fail it.
  bool buildFromFile(const VtStr& path, bool withSubAnimations, Callback callback = nullptr,
                     void* userData = nullptr);
  static VaAnimTreeNode* createFromFile(const VtStr& path, bool withSubAnimations,
                                        Callback callback = nullptr, void* userData = nullptr);
  // Deletes every document of the subtree, children first, and the children.
  void deleteDocuments();

  // Retiming of the node's motion through its mapping into destination;
  // the callback gets the node. Without a motion or mapping: an error and
  // false.
  bool retimeSpan(int a, int b, int count, VaMotion& destination, const VtInterpCurve* curve,
                  VaRetimeCallback callback, void* context);
  bool retimeSpanByCount(int a, int b, VaMotion& destination, const VtInterpCurve* curve,
                         VaRetimeCallback callback, float count, void* context);
  bool retimeSpanBySpeeds(int a, int b, float startSpeed, float endSpeed, VaMotion& destination,
                          VaRetimeCallback callback, void* context);

  // -1 without a motion or frames.
  int firstFrameId() const;
  int lastFrameId() const;
  int nextFrameId(int id) const;
  // The motion's FRAME_RATE when it has one (else kept), -1 without a motion.
  void updateFrameRate();
  // Scale, then rotation about X, Y and Z, then translation.
  VtCoordSystem transform() const;
  // Sets the pointer; the old mapping is not deleted.
  void setMapping(VaLoadedMapping* m) { mapping = m; }
  // The pose in model space of the model's body at that index: posed by the
  // frame when the node has a mapping and a motion (identity when the motion
  // lacks the frame), the rest pose otherwise; identity for an index the
  // model does not have.
  void bodyGlobalCoordSystem(VtCoordSystem& out, int bodyIndex, int frameId) const;

  uint64_t marker;
  VaBody* parentBody = nullptr;  // of the parent's model; not owned
  VaGraphicModelData* model = nullptr;
  VaLoadedMapping* mapping = nullptr;
  VaMotion* motion = nullptr;
  VaGraphicScaling* scaling = nullptr;
  VtPoint translation{0, 0, 0};
  VtPoint rotation{0, 0, 0};  // radians
  VtPoint scale{1, 1, 1};
  float frameRate = -1.0f;
  VtStr name;
  // Free values that the build leaves at their defaults and copies keep.
  bool flag1 = true;
  int int1 = 0;
  bool flag2 = true;
  int int2 = 0;
  int int3 = 0;
  VtList<VaAnimTreeNode> children;  // owned, in the order of the sub-animations

 private:
  void buildChildren(const VaAnimData& animation, Callback callback, void* userData);
};

// Channel index (rotations about X, Y, Z first, then translations) to VaDof
// code and back: -1 for an index outside 0..5, 3 for a code outside 1..6.
int VaDofFromIndex(int index);
int VaIndexFromDof(int dof);
