#pragma once
// Solver bones: rigid bodies placed relative to their parents by a base
// frame and an ordered list of elementary transforms. The bones of one
// skeleton sit in an unbalanced binary search tree by name, which owns
// them; relinking chains the active bones into a list ordered by depth in
// which every parent comes before its children.
#include <cstdint>
#include <ostream>

#include "solver/VpFrame.h"
#include "solver/VpTransform.h"
#include "solver/VpVector.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"

class VpMarker;
class VpVariableSet;

// One column record of the curvature members: for a variable, the weighted
// sums of the derivatives of the predictions (linear) and of the measured
// points' moments (angular) over a subtree.
struct VpCurvatureColumn {
  int variable;
  VpPosVector linear;
  VpPosVector angular;
  VpCurvatureColumn* next;
};

class VpBone {
 public:
  static constexpr int64_t kValid = 0x123ABC;

  // treeNode: any bone of the skeleton's tree, or null for the first bone.
  // A bone of an existing name takes its place and frees the old one.
  VpBone(const char* name, const char* parentName, const VpFrame& frame, VpBone* treeNode, int graphicsId);
  ~VpBone();
  VpBone(const VpBone&) = delete;
  VpBone& operator=(const VpBone&) = delete;

  VpBone* findByName(const char* name) const;
  VpBone* treeRoot() const;
  // Parents from parent names, depths, and the ordered list of active bones.
  void relink();
  bool parentExists() const;
  // False when an active bone of this subtree names a missing or inactive parent.
  bool checkParents() const;

  VpBone* listHead() const;
  VpBone* listTail() const;
  int listLength() const;
  // Position at or beyond the end gives the last bone.
  VpBone* atPosition(int i) const;
  VpBone* findByGraphicsId(int id) const;
  bool hasGraphicsId(int id) const;
  bool hasVariableTransform() const;

  void clearTransforms();
  // Takes over the VpTransform* of a list, appended in order.
  void appendTransforms(const VtDoubleLinkedList& list);

  // The enabled chain from the markers whose enabled flag is set, in chain order.
  void rebuildEnabledChain();
  // Into the parent when the bone carries no marker and moves only by
  // constants or has nothing observed below it; true when merged.
  bool mergeIntoParent();
  // Undoes the parent's newest merge when it is this bone's; true when restored.
  bool unmerge();

  void printTable(std::ostream& out) const;

  // The error of the skeleton for the values x: every enabled marker's
  // terms over their declared weight, plus the prior term (when reference
  // is given) and the limit terms of the selected variables. The gradient
  // members leave half the derivative in gradient. root is the first bone
  // of the ordered list; it only gets its base as world transform.
  // Single measurement per Real marker:
  static double evaluateErrorAndGradient(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                         VpVector* gradient, const VpVector* reference, double limitWeight,
                                         double priorWeight);
  static double evaluateError(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                              const VpVector* reference, double limitWeight, double priorWeight);
  // Every ray of a Real marker a term of its own:
  static double evaluateRayErrorAndGradient(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                            VpVector* gradient, const VpVector* reference, double limitWeight,
                                            double priorWeight);
  static double evaluateRayError(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                 const VpVector* reference, double limitWeight, double priorWeight);
  // The gradient twins above, also filling the n × n curvature (n row
  // pointers): Gauss-Newton products of the single-measurement Real terms,
  // the prior and limit second derivatives on the diagonal, 1.0 there for
  // unselected variables.
  static double evaluateErrorGradientAndCurvature(VpBone* root, const VpVector* x, const VpVariableSet* vars,
                                                  VpVector* gradient, double** curvature,
                                                  const VpVector* reference, double limitWeight,
                                                  double priorWeight);
  static double evaluateRayErrorGradientAndCurvature(VpBone* root, const VpVector* x,
                                                     const VpVariableSet* vars, VpVector* gradient,
                                                     double** curvature, const VpVector* reference,
                                                     double limitWeight, double priorWeight);
  // World frames of every bone and predictions of the enabled markers; nothing else.
  static void evaluatePose(VpBone* root, const VpVector* x);

  int64_t validity;
  int graphicsId;
  int bodyType;  // bit 1 ForeArm (axial twist), bit 2 Stretch; 0 rigid
  int twistVariable;
  int stretchVariable;
  double foreArmLength;
  double stretchLength;
  VpPosVector bodyAxis;
  char* name;
  char* parentName;
  VpBone* treeLeft;
  VpBone* treeRight;
  VpBone* treeUp;
  VpBone* parent;
  VpBone* savedParent;
  VpBone* prev;
  VpBone* next;
  int order;  // scratch while relinking, then the 0-based list position
  int depth;
  VpFrame base;
  VpFrame savedBase;
  VpFrame world;
  VpPosVector forceSum;
  VpPosVector momentSum;
  double curvatureWeight;
  double predictedMeasuredDot;
  VpPosVector predictedSum;
  VpPosVector measuredSum;
  VpMatrix3 predictedMeasuredOuter;
  VpCurvatureColumn* columnHead;
  VpCurvatureColumn* columnTail;
  VtDoubleLinkedList transforms;  // owns its VpTransform*
  VpTransform* firstTransform;
  VtDoubleLinkedList markers;  // owns its VpMarker*
  VpMarker* firstMarker;
  VpMarker* firstEnabledMarker;
  VtDArray<VpBone*> graphicChildren;
  int active;
  int neededCount;
  double mass;
  VpPosVector massCenter;
  VpMatrix3 inertia;
  intptr_t hasGraphicsOffset;
  VpMatrix3 graphicsOffset;

 private:
  void leaveTree();
  void destroyMarkers();
};

// Frees every bone of the tree; root is the tree root.
void VpDestroySkeleton(VpBone* root);
// Removes the last entry equal to the bone, keeping the order of the others.
void VpRemoveBone(VtDArray<VpBone*>& array, VpBone* bone);
void VpRemoveBoneAt(VtDArray<VpBone*>& array, int i);
// World frames and transform axes of the ordered list for the values x.
void VpSkeletonPose(VpBone* head, const VpVector& x);
// World frames from the base frames alone.
void VpSkeletonRestPose(VpBone* head);
// Skeleton preparation before the first solve (head: first bone of the
// ordered list; every walk starts after it) and its undo.
void VpSkeletonSnapshot(VpBone* head);
void VpSkeletonCountNeeded(VpBone* head);
void VpSkeletonSelectNeeded(VpBone* head, VpVariableSet& vars);
void VpSkeletonBuildVariableBones(VpBone* head, VpVariableSet& vars);
void VpSkeletonReduce(VpBone* head, VpVariableSet& vars);
void VpSkeletonPrepare(VpBone* head, VpVariableSet& vars);
void VpSkeletonRestore(VpBone* head, VpVariableSet& vars);
void VpSkeletonEnableAll(VpBone* head, VpVariableSet& vars);
void VpEnableMarkers(VpBone* head, int count, VpMarker* const* markers);

// Local marker positions learnt over solved frames (every visited bone has
// a non-zero needed count; markers of its enabled chain).
void VpSkeletonAccumulateOffsets(VpBone* head, const VpVector& x);
void VpSkeletonApplyOffsets(VpBone* head, bool verbose, double damping);
void VpSkeletonApplyMarkerDeltas(VpBone* head, bool verbose, double damping);
void VpSkeletonUndoShift(VpBone* head);

void VpPrintBoneList(const VpBone* head, std::ostream& out);
void VpPrintNameTree(const VpBone* bone, std::ostream& out);
