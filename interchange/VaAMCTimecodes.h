#pragma once
// Timecode streams between an AMC header and a motion: the header's
// specifications as stream descriptors and back. Its source also defines
// VaFrame::setTimecodesFromAMC (one sample's values onto a frame: the
// master stream as the frame's own timecode, the others as frame
// attributes) and VaMotion::estimateMissingSubframes.
#include "interchange/VaAMCData.h"
#include "motion/VaFrame.h"
#include "motion/VaMotion.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtTimecode.h"

// Appends one stream per timecode entry of the AMC's header, with its rate
// brought to a supported one (warning when it changes), and marks the
// streams whose samples carry sub-frame fractions.
void VaGetAMCTimecodeStreams(VtDArray<VtTimecodeStream>& streams, const VaAMCData& amc);

// Makes the header's specifications describe exactly the streams the
// motion's frames use.
void VaPutAMCTimecodeStreams(VaAMCHeader& header, const VtDArray<VtTimecodeStream>& streams,
                             const VaMotion& motion);
