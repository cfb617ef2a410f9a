#pragma once
// The save direction of the AMC conversion: a motion read back through the
// skeleton's mapping into AMC samples, one DOF group per moving node.
#include "interchange/VaAMCData.h"
#include "interchange/VaASFSkeleton.h"
#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtTimecode.h"

// The channels of one skeleton node, read from its body map.
struct VaASFNodeChannelSet {
  VtDArray<const VaUnlockedTransform*> transforms;  // not owned, the node's entry order
  VtDArray<bool> rotationFlags;
  VtDArray<const VaBodyMapAttribute*> attributes;  // not owned; null for a non-numeric attribute
  int scaleIds[3] = {0, 0, 0};
};

template <>
struct VtBytewiseMovable<VaASFNodeChannelSet> : std::true_type {};

// False (after the errors) when the mapping does not drive what the
// skeleton declares.
bool VaBuildASFNodeChannels(VtDArray<VaASFNodeChannelSet>& channelSets, VtDArray<VtStr>& names,
                            const VaASFSkeleton& skeleton, const VaGraphicMapping& mapping);

// Fills amc from the motion; after an error on the process-wide chain amc is
// incomplete and must not be written.
void VaMotionToAMC(VaAMCData& amc, const VaASFSkeleton& skeleton, const VaAMCHeader* header,
                   const VtDArray<VtTimecodeStream>& streams, const VaGraphicMapping& mapping,
                   const VaMotion& motion);
