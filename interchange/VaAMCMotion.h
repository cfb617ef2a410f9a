#pragma once
// An AMC motion as the system's own motion: one frame per sample, its
// values in the system variables the skeleton's mapping numbers (radians,
// inches, scale - 1), non-numeric attributes, timecodes and the sample's
// own attributes as frame attributes.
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

// Versions 2.10 and 2.20; an unknown version code is an error (and false).
bool VaASFIsVersion2(const VaASFSkeleton& skeleton);

// Adds the AMC's frames to the motion, replacing frames of the same id; the
// skeleton is the given one, else the AMC's own, else its reference one.
// Failures go on the process-wide chain, which the caller tests.
void VaMotionSetFromAMC(VaMotion& motion, const VaASFSkeleton* skeleton, VaAMCData& amc, bool withAttributes);

// Reads the file and converts it; the header and the timecode streams go
// out only after both succeed, each when given.
bool VaMotionReadAMCFile(VaMotion& motion, const char* path, const VaASFSkeleton* skeleton,
                         VaAMCHeader* headerOut, VtDArray<VtTimecodeStream>* streamsOut, float skipFraction);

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

// Every sample attribute but those of the reserved "$$" prefix.
void VaCopySampleAttributes(VaFrame& frame, const VaAMCSample& sample);
