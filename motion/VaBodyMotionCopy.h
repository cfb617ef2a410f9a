#pragma once
// Copying a body's motion (and its descendants') from a body of another
// animation, by whole poses or along paired system variables, and offsets
// between motions with smoothing between key frames.
#include <map>
#include <vector>

#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"

class VaFrame;
class VaGenericBody;
class VaMotion;

// One way a system variable drives a body.
struct VaVariableUsage {
  int sysVarId = 0;
  int canonicalIndex = 0;
  float coefficient = 1.0f;
  int bodyId = 0;
};
typedef std::map<int, std::vector<VaVariableUsage>> VaVariableUsageTable;

struct VaVariablePairs {
  VtDArray<int> sourceIds;
  VtDArray<VtDArray<int>> targetIds;
  void clear() {
    sourceIds.clear();
    targetIds.clear();
  }
};

void VaChangeBodyMotion(const VaGenericBody& targetBody, const VaLoadedMapping& targetMapping,
                        VaMotion& targetMotion, const VaGenericBody& sourceBody,
                        const VaGraphicMapping& sourceMapping, const VaMotion& sourceMotion,
                        int firstTargetId, int lastTargetId, int firstSourceId, bool withDescendants,
                        const VaMotion* offsetBase, int offsetMode, const VtDArray<int>* selection);
bool VaCheckChildCounts(const VaGenericBody& source, const VaGenericBody& target, bool withDescendants);
void VaCollectVariableUsage(VaVariableUsageTable& table, const VaGenericBody& body,
                            const VaGraphicMapping& mapping, const VaLockedVariables* locks,
                            const VtDArray<int>& selection, bool withDescendants);
bool VaMatchVariablesByUsage(VaVariablePairs& pairs, const VaGenericBody& source,
                             const VaGraphicMapping& sourceMapping, const VaGenericBody& target,
                             const VaLoadedMapping& targetMapping, const VtDArray<int>& selection,
                             bool withDescendants);
bool VaMatchVariablesByStructure(VaVariablePairs& pairs, const VaGenericBody& source,
                                 const VaGraphicMapping& sourceMapping, const VaGenericBody& target,
                                 const VaLoadedMapping& targetMapping, const VtDArray<int>& selection,
                                 bool withDescendants);
void VaAddVariablePair(VaVariablePairs& pairs, int sourceId, int targetId);
void VaCopyBodyPose(const VaGenericBody& source, const VaGraphicMapping& sourceMapping,
                    const VaFrame& sourceFrame, const VaGenericBody& target,
                    const VaLoadedMapping& targetMapping, VaFrame& destination, bool withDescendants);

void VaRelativeRotationTranslation(VtMatrix3& rotation, VtPoint& translation,
                                   const VaUnlockedTransformList& map, const VaFrame& a, const VaFrame& b,
                                   int mode);
void VaSetFrameFromRelative(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VtMatrix3& rotation,
                            const VtPoint& translation, const VaFrame& base, int mode);
void VaComputeBodyOffset(VaFrame& offset, const VaWritableBodyMapWrapper& map, const VaFrame& a,
                         const VaFrame& b, int mode);
void VaApplyBodyOffset(VaFrame& frame, const VaWritableBodyMapWrapper& map, const VaFrame& offset,
                       const VaFrame& base, int mode);
void VaApplyBodyOffsetTree(VaFrame& frame, const VaGenericBody& body, const VaLoadedMapping& mapping,
                           const VaFrame& offset, const VaFrame& base, int mode, bool withDescendants);
// False (error, nothing changed) for key frames the motion lacks or that do not ascend.
bool VaSmoothBodyOffsets(VaMotion& motion, const VtDArray<int>& keyFrames,
                         const VaWritableBodyMapWrapper& map);
