#include "motion/VaEditedFrames.h"

#include "motion/VaBodyMotionCopy.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"

void VaBlendEditedFrame(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VaFrame& animationFrame,
                        const VaFrame& otherFrame, int mode) {
  VaComputeBodyOffset(frame, map, animationFrame, otherFrame, mode);
}

bool VaFitBodyMapFrames(VaMotion& motion, const VtDArray<int>& frameIds,
                        const VaWritableBodyMapWrapper& map) {
  return VaSmoothBodyOffsets(motion, frameIds, map);
}

void VaWriteEditedFrames(const VaGenericBody& body, const VaLoadedMapping& mapping, VaMotion& motion,
                         const VaMotion& offsets, int first, int last, const VaMotion& other, int mode) {
  for (int id = first; id <= last; ++id) {
    VaFrame* target = motion.frame(id);
    const VaFrame* offset = offsets.frame(id);
    const VaFrame* base = other.frame(id);
    if (!target || !offset || !base) continue;
    VaApplyBodyOffsetTree(*target, body, mapping, *offset, *base, mode, false);
  }
}
