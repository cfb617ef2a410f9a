#pragma once
// A graphic model with its mapping as ASF skeletons: every body below a root
// body becomes a bone along the body's bone, the body map decides the
// bone's degrees of freedom, and where a child does not start at the end of
// its parent's bone a dummy bone without degrees of freedom bridges the gap.
// Bodies named "stray_element_body" hold loose skin elements, no part of the
// skeleton: they and their subtrees are left out. Failures go on the
// process-wide chain; the skeleton keeps what was built before the first
// error. The tree is walked with an explicit stack, so a
// deep model cannot exhaust the call stack.
#include "interchange/VaASFSkeleton.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// With a root body name, one skeleton rooted at that body; without it, the
// children of body 0 as roots: one skeleton holding all of them for
// versions 2 and 3, one skeleton per root for version 1. rootIds, when
// given, receives the root ids in order (only without a root body name).
// True when no error was added.
bool VaModelToASFSkeletons(const VaGraphicModelData& model, const VaGraphicMapping& mapping,
                           const VtStr& name, const VtStr& rootBodyName, const int& versionCode,
                           VtDArray<VaASFSkeleton>& skeletons, VtArray<int>* rootIds);

// Replaces the skeleton with one of the roots at these body ids.
bool VaModelToASF(VaASFSkeleton& skeleton, const char* name, const VaGraphicModelData& model,
                  const VaGraphicMapping& mapping, const VtArray<int>& rootBodyIds, const int& versionCode);
bool VaModelToASF(VaASFSkeleton& skeleton, const char* name, const VaGraphicModelData& model,
                  const VaGraphicMapping& mapping, int rootBodyId, const int& versionCode);

// Bones for the descendants of one body: bodyGlobal is the body's global
// coordinate system, boneEnd the end of its bone in its own frame, root the
// stored root and parentBone the stored bone of the body (null on a root).
bool VaBodiesToASFBones(VaASFSkeleton& skeleton, const VaGraphicModelData& model,
                        const VaGraphicMapping& mapping, const VaBody& body, const VtCoordSystem& bodyGlobal,
                        int rootIndex, const VtPoint& boneEnd, VaASFRoot* root, VaASFBone* parentBone);

// Moves each root body's whole placement into the motion, the form that
// published ASF/AMC files have and that every reader takes alike: the root
// body stands at the origin unturned (an ASF root at position 0 0 0), and
// its map becomes six driven transforms, translations along X, Y, Z then
// rotations about Z, Y, X (the ASF dofs tx ty tz rx ry rz), whose values
// (new system variables after the motion's own) give each frame the root's
// placement in its parent's frame: its map's transforms, then its base.
// The model's other bodies, maps and values stay as they were.
void VaAbsoluteRoots(VaGraphicModelData& model, VaGraphicMapping& mapping, VaMotion& motion);

// The ASF dof codes of a body from its body map: driven translations in list
// order, driven rotations in reverse list order, then the scales present.
void VaBodyDofCodes(VtDArray<int>& list, const VaGraphicMapping& mapping, const VaBody& body);
