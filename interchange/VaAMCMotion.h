#pragma once
// An AMC motion as the system's own motion: one frame per sample, its
// values in the system variables the skeleton's mapping numbers (radians,
// inches, scale - 1), non-numeric attributes, timecodes and the sample's
// own attributes as frame attributes. Its source also defines
// VaMotion::setFromAMC and readAMCFile, VaFrame::copySampleAttributes and
// VaASFSkeleton::isVersion2.
#include <climits>

#include "interchange/VaAMCData.h"
#include "interchange/VaASFSkeleton.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"

// One value position of one AMC node in the by-position format.
struct VaAMCChannelBinding {
  int sysVarId = INT_MAX;  // INT_MAX: the position is not used
  bool isRotation = false;
  bool isTranslation = false;
  bool isScale = false;
  const VaASFNode* node = nullptr;  // not owned
  VtStr attributeName;              // null for degrees of freedom
};

template <>
struct VtBytewiseMovable<VaAMCChannelBinding> : std::true_type {};

typedef VtDArray<VaAMCChannelBinding> VaAMCChannelBindingList;

template <>
struct VtBytewiseMovable<VaAMCChannelBindingList> : std::true_type {};

void VaAMCToMotion(VaMotion& motion, const VaASFSkeleton& skeleton, const VaASFSkeleton* referenceSkeleton,
                   VaAMCData& amc, bool withAttributes);
void VaAMCPositionalToMotion(VaMotion& motion, const VaASFSkeleton& skeleton,
                             const VaASFSkeleton* referenceSkeleton, VaAMCData& amc,
                             const VaGraphicMapping& mapping);
void VaAMCByChannelToMotion(VaMotion& motion, const VaASFSkeleton& skeleton, VaAMCData& amc,
                            const VaGraphicMapping& mapping);
void VaBuildAMCChannelBindings(VtDArray<VaAMCChannelBindingList>& bindings, const VaASFSkeleton& skeleton,
                               const VaASFSkeleton* referenceSkeleton, VaAMCData& amc,
                               VaAMCSample* firstSample, const VaGraphicMapping& mapping,
                               VtStr& rootFromReference, VtStr& unknownNodes, VtStr& rootReplacement);
