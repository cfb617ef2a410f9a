#pragma once
// Edits of one body blended into a motion: the offset between an edited
// frame and the frame it was edited from, offsets fitted between edited key
// frames, and the offsets written back onto another motion's frames.
#include "motion/VaBodyMap.h"
#include "toolkit/VtArray.h"

class VaFrame;
class VaGenericBody;
class VaLoadedMapping;
class VaMotion;

// The body map's offset that takes the other frame's local transform to
// the animation frame's, written into frame (VaComputeBodyOffset).
void VaBlendEditedFrame(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VaFrame& animationFrame,
                        const VaFrame& otherFrame, int mode);
// Every frame from the first to the last listed id takes offsets
// interpolated between its neighbouring listed frames. False, with an
// error and nothing changed, for ids the motion lacks or that do not ascend.
bool VaFitBodyMapFrames(VaMotion& motion, const VtDArray<int>& frameIds, const VaWritableBodyMapWrapper& map);
// For each id from first to last that all three motions hold, the motion's
// frame takes the other motion's frame with the temporary frame's offset
// applied, for the body's own map only.
void VaWriteEditedFrames(const VaGenericBody& body, const VaLoadedMapping& mapping, VaMotion& motion,
                         const VaMotion& offsets, int first, int last, const VaMotion& other, int mode);
