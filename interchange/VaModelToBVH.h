#pragma once
// A graphic model, mapping and motion as a BVH document: every body below
// body 0 a joint (the children of body 0 the roots), the transforms its body
// map drives the joint's channels, the frame values the BVH frames with
// translations in file units and rotations in degrees. Joints and channels
// follow one depth-first order, a body before its children.
//
// A BVH joint has an offset but no rotation of its own: a model whose
// bodies have rotated base systems goes through VaBakeBaseRotations first.
#include "interchange/VaBVHData.h"
#include "toolkit/VtArray.h"

class VaBody;
class VaGraphicModelData;
class VaGraphicMapping;
class VaMotion;
class VaUnlockedTransform;

// Fills joints, frame time and frames. A model without body 0, a body tree
// deeper than a BVH hierarchy holds, or more frames than a BVH motion holds
// give an error and leave the document as it was (false).
//
// Without fillGaps every frame of the motion becomes one BVH frame, in id
// order. With fillGaps every id from 1 (or from the first id, when that is
// below 1) to the last gives a frame; an id the motion lacks repeats the
// frame before it, or the first frame when none lies before.
//
// A translation channel writes (value + the body's own translation on the
// axis, with addOffsets) × scale, a rotation value × 57.295776; a joint
// lacking a rotation axis gets a channel of zeros for it with forceRotations.
// Gives every leaf joint of the document an End Site, so that readers know
// how long its bone is (Blender draws a stub and warns of a "zero length
// node" without one). The joints are those VaAnimationToBVH made of the
// model; a leaf that has its End Site keeps it. The end is that of the
// body's longest bone; for a body without bones, the farthest reach of its
// geometry along the direction its joint hangs from its parent; without
// either, the joint's own offset once more (its bone as long as the bone
// that leads to it). The ends are scale × the model's.
void VaAddBVHEndSites(VaBVHData& bvh, const VaGraphicModelData& model, float scale);

// The seconds per frame of a rate held as a float, from the rate's shortest
// decimal: 29.97 as a float is 29.9699993, and its frame time would give
// that back in place of 29.97.
double VaBVHFrameTimeOfRate(float rate);

bool VaAnimationToBVH(VaBVHData& bvh, const VaGraphicModelData& model, const VaGraphicMapping& mapping,
                      const VaMotion& motion, bool forceRotations, bool fillGaps, double frameTime,
                      float scale, bool addOffsets);

// The joint of the body and of its descendants: the body's name, one channel
// per driven transform of its map in list order (then Xrotation, Yrotation,
// Zrotation for each axis it lacks, with forceRotations), offset scale × the
// body's translation, and for a leaf with exactly one bone not ending at the
// origin an end site at scale × the bone's end. False (error, the joint as
// far as it was filled) when the tree below is deeper than a BVH holds.
bool VaBodyToBVHJoint(VaBVHJoint& joint, const VaBody& body, const VaGraphicMapping& mapping,
                      bool forceRotations, float scale);

// Appends the channels of the body and its descendants in joint order: the
// transform (null for a rotation added by forceRotations) and its offset
// (the body's translation on the axis for a translation, else 0).
void VaCollectBVHChannels(VtDArray<const VaUnlockedTransform*>& transforms, VtDArray<float>& offsets,
                          const VaBody& body, const VaGraphicMapping& mapping, bool forceRotations);

// Whether the transform gives a channel: a plain transform with a variable,
// a combination with at least one term, on an axis 0-2.
bool VaIsBVHChannel(const VaUnlockedTransform& t);

// A mapping and motion that pose the model as before once the rotations of
// its bodies' base systems are cleared. A rotated body gets translations X,
// Y, Z (new variables when its map drives a translation) and rotations Z,
// Y, X (new variables), valued per frame from its old local system times
// its base rotation; any other body with a map keeps its transforms, each
// driven one with a new plain variable holding the old transform's value.
// Attributes and scale variables of the maps are not carried over; body 0,
// which no mapping moves, is left out.
void VaBakeBaseRotations(VaGraphicMapping& outMapping, VaMotion& outMotion, const VaGraphicModelData& model,
                         const VaGraphicMapping& mapping, const VaMotion& motion);
