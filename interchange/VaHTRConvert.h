#pragma once
// HTR data into the system's graphic model, mapping and motion, and back.
// Lengths go through inches, angles through radians.
#include "interchange/VaHTRData.h"
#include "toolkit/VtArray.h"

class VaGraphicModelData;
class VaGraphicMapping;
class VaMotion;

// Seven flags for Tx, Ty, Tz, Rx, Ry, Rz and SF: the channel moves (differs
// from 0, SF from 1) in some frame.
void VaHTRChannelUse(const VaHTRSegMotion& motion, VtArray<int>& flags);

// Body 0 and one body per hierarchy entry, ids in entry order from 1.
void VaHTRToModelBodies(VaGraphicModelData& model, const VaHTRData& htr);
// A body map for a segment whose channels move: translations by three new
// variables when any of them moves, then a rotation per moving axis in the
// order given.
void VaHTRSegmentToBodyMap(VaGraphicMapping& mapping, int& nextSysVarId, int bodyId,
                           const VtArray<int>& rotationOrder, const VaHTRSegMotion& motion);
void VaHTRToMapping(VaGraphicMapping& mapping, const VaHTRData& htr);
// All three outputs new and empty; failures on the process-wide chain.
void VaHTRToAnimation(VaGraphicModelData& model, VaGraphicMapping& mapping, VaMotion& motion,
                      const VaHTRData& htr);

// The reverse, with the header and hierarchy kept from the file the
// animation came from. Nothing changes in htr when a unit or the rotation
// order is not known or a segment has no body. A segment's BoneLength is
// its body's first bone of some length, negative where that bone lies on
// the far side of the BoneLengthAxis.
void VaAnimationToHTR(VaHTRData& htr, const VaHTRHeader& header,
                      const VtDArray<VaHTRHierarchyEntry>& hierarchy, const VaGraphicModelData& model,
                      const VaGraphicMapping& mapping, const VaMotion& motion);
