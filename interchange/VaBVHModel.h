#pragma once
// A BVH document into the system's graphic model, mapping and motion. The
// three builders walk the joints in one depth-first order (a joint before
// its children, root joints one after the other) and number bodies and
// system variables in that order, both from 1, so that body k, body map k
// and the frame values line up without a table: variable k holds value
// k - 1 of every BVH frame. Rotations go from degrees to radians.
//
// The walks keep their own stack, so a joint tree of any depth converts.
// Failures come from the model and mapping operations and stay on the
// process-wide chain; a builder stops at the first one it causes.
#include "interchange/VaBVHData.h"

class VaGraphicModelData;
class VaGraphicMapping;
class VaMotion;

// Model, then mapping, then motion, stopping after the first step that adds
// an error; the three objects are new and empty and keep what was built.
void VaBVHToAnimation(VaGraphicModelData& model, VaGraphicMapping& mapping, VaMotion& motion,
                      const VaBVHData& bvh, bool subtractOffsets, float scale);

// Body 0, one bone material, one body per joint at scale × its offset, a
// bone to scale × each end site, the bones between the bodies, and names
// made unique.
void VaBVHToModel(VaGraphicModelData& model, const VaBVHData& bvh, float scale);
// One body map per joint: each rotation channel a combination of 0.017453292
// × its variable; each position channel a plain translation, or, with a
// scale other than 1 or an offset to subtract, scale × variable − scale ×
// offset; the rest undriven.
void VaBVHToMapping(VaGraphicMapping& mapping, const VaBVHData& bvh, bool subtractOffsets, float scale);
// Frames 1..n holding the values of the BVH frames, every frame as many
// values as the first (a shorter frame is padded with 0 and one warning
// names the first such frame), and FRAME_RATE = 1 / frame time when that is
// a finite rate above 0.
void VaBVHToMotion(VaMotion& motion, const VaBVHData& bvh);

// The joint and its descendants as bodies, the joint with id nextBodyId
// under parentId; nextBodyId ends one past the last id handed out. False
// when the model refused a body.
bool VaBVHJointToBody(VaGraphicModelData& model, const VaBVHJoint& joint, int materialId, int parentId,
                      int& nextBodyId, float scale);
// The body maps of the joint and its descendants, bodies from nextBodyId and
// variables from nextSysVarId; both end one past the last handed out.
// False when the mapping refused a map.
bool VaBVHJointToBodyMap(VaGraphicMapping& mapping, const VaBVHJoint& joint, int& nextSysVarId,
                         int& nextBodyId, bool subtractOffsets, float scale);

// Every name that more than one body bears becomes name1, name2, ... in id
// order; a number whose name another body already bears is passed over, and
// body 0 keeps its name (it only makes a joint of that name take a number).
void VaMakeBodyNamesUnique(VaGraphicModelData& model);
