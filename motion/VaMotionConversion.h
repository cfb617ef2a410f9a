#pragma once
// Carrying a motion to another model through global poses, or to another
// mapping of the same bodies, and the helpers of the foreign motion formats.
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"

class VaBody;
class VaGraphicModelData;

struct VaPoseConversionContext {
  VaPoseConversionContext(const VaGraphicModelData& target, const VaGraphicModelData& source,
                          const VaLoadedMapping& targetMapping);
  VtDArray<const VaBody*> sourceBodyOfTarget;
  VtDArray<VtWrapperPtr<VaWritableBodyMapWrapper>> targetMaps;
  VaGlobalCoordSystemTable targetRest;
};

// Fills maps (by body id) from the mapping's body maps with its lock set; never writes past the array.
void VaFillWritableMaps(VtDArray<VtWrapperPtr<VaWritableBodyMapWrapper>>& maps,
                        const VaLoadedMapping& mapping);
bool VaBodyHasMotion(int bodyId, const VaGraphicMapping& mapping, const VaMotion& motion);
void VaConvertMotionByPose(VaMotion& target, const VaGraphicModelData& sourceModel,
                           const VaLoadedMapping& sourceMapping, const VaMotion& source,
                           const VaGraphicModelData& targetModel, const VaLoadedMapping& targetMapping,
                           float scale, bool alignRestPoses, bool onlyMovingBodies, VaSetFrameOptions options,
                           float tolerance, bool tolerateMissingBodies);
void VaConvertFrameByPose(VaFrame& frame, const VaGraphicModelData& sourceModel,
                          const VaLoadedMapping& sourceMapping, const VaFrame& sourceFrame,
                          const VaGraphicModelData& targetModel, const VaLoadedMapping& targetMapping,
                          float scale, const VaGlobalCoordSystemTable& sourceRest,
                          const VaPoseConversionContext& context, bool alignRestPoses,
                          VaSetFrameOptions options, float tolerance);
void VaConvertMotionByMapping(VaMotion& target, const VaMotion& source, const VaLoadedMapping& sourceMapping,
                              const VaLoadedMapping& targetMapping);
VtStr VaDofName(int code);
void VaUpdateUnusedStreams(VaMotion& motion, const VtDArray<VtStr>& streams, const VtDArray<bool>& used);
