#pragma once
// Timecode streams between an AMC header and a motion: the header's
// specifications as stream descriptors and back, and one sample's
// timecode values onto a frame (the master stream as the frame's own
// timecode, the others as frame attributes).
#include "interchange/VaAMCData.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtTimecode.h"

// Appends one stream per timecode entry of the AMC's header, with its rate
// brought to a supported one (warning when it changes), and marks the
// streams whose samples carry sub-frame fractions.
void VaGetAMCTimecodeStreams(VtDArray<VtTimecodeStream>& streams, const VaAMCData& amc);

// The sample's values, paired with the specifications by position; flag i
// is set when value i carried a sub-frame above 0. Values beyond the
// specifications are passed over.
void VaSetTimecodesFromAMC(VaFrame& frame, VtDArray<bool>& subframeFlags,
                           const VtArray<VaAMCTimecodeSpec>& specs, const VaAMCSample& sample);

// Derives sub-frame fractions for every stream of the AMC whose flag stayed
// clear during a conversion.
void VaEstimateMissingSubframes(VaMotion& motion, const VaAMCData& amc, const VtDArray<bool>& subframeFlags);

// Makes the header's specifications describe exactly the streams the
// motion's frames use.
void VaPutAMCTimecodeStreams(VaAMCHeader& header, const VtDArray<VtTimecodeStream>& streams,
                             const VaMotion& motion);
