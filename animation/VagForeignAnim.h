#pragma once
// One drawable animation from an animation description of any kind: the
// native files (model, mapping, motion, scaling, or a Wavefront OBJ mesh),
// an ASF skeleton with an AMC motion, an HTR file or a BVH file. Beside the
// animation the load keeps what the description's own format needs to take
// a motion back, so that a motion edited here can be saved in that format.
//
// Unlike VagNewAnimFromDescription this builds one animation, without
// sub-animations or placement. The animation does not delete what it is
// given: its owner frees model, mapping, motion and scalings (VagClearAnim).
//
// Messages: every reader runs on the process-wide chain set aside (they clear
// the chain they start on) and puts its messages back on top, so the
// caller's entries stay and a read fails only by the errors it added itself.
#include <memory>

#include "interchange/VaHTRData.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"

class VaAMCHeader;
class VaASFSkeleton;
class VaAnimData;
class VaGraphicMapping;
class VaGraphicModelData;
class VaGraphicScaling;
class VaModelDescription;
class VaMotion;
class VagAnim;

// What a load leaves for the save: each field is set by the kinds named
// beside it and kept as it was by the others. The record owns what it
// points to.
struct VagAnimLoadInfo {
  VagAnimLoadInfo();
  ~VagAnimLoadInfo();
  VagAnimLoadInfo(const VagAnimLoadInfo&) = delete;
  VagAnimLoadInfo& operator=(const VagAnimLoadInfo&) = delete;

  // Native: the model came from the WAVEFRONT_OBJ entry.
  bool meshLoaded = false;
  // ASF/AMC: the description's skeleton, or a copy of the one the AMC names.
  std::unique_ptr<VaASFSkeleton> asf;
  // ASF/AMC: the AMC file's header (units, scales, timecode specifications).
  std::unique_ptr<VaAMCHeader> amc;
  VtDArray<VtTimecodeStream> timecodeStreams;
  // HTR: the file's data and its segment hierarchy in file order.
  VaHTRData htr;
  VtDArray<VaHTRHierarchyEntry> htrHierarchy;
  // BVH: seconds per frame.
  double bvhFrameTime = 0;
  // Native: unexpanded copies of documents that consisted of includes only,
  // so that a save can keep them as includes.
  std::unique_ptr<VaModelDescription> modelDescription;
  std::unique_ptr<VaGraphicMapping> mapping;
  std::unique_ptr<VaGraphicScaling> scaling;
};

// How an AMC motion is written; a null field keeps the loaded file's value.
struct VagAmcWriteOptions {
  VtNullable<float> version;   // 1.1, 2.1 or 2.2
  VtNullable<int> dataFormat;  // 0 values by position, 1 by channel
};

// The writers of an animation's motion in a foreign format, which the
// save below and the exports share: an AMC motion of a mapping on its
// skeleton (the header, when given, that the motion was read with, and the
// ASF path a 2.x header names), and an HTR file of a model, mapping and
// motion with the header and hierarchy of info (written twice when a
// second path is given). Failures go on the process-wide chain.
void VagSaveAMCMotion(const VaMotion& motion, const VtStr& path, const VaASFSkeleton& skeleton,
                      const VaAMCHeader* header, const VtDArray<VtTimecodeStream>& streams,
                      const VaGraphicMapping& mapping, const VtStr& asfPath,
                      const VagAmcWriteOptions& options);
void VagSaveHTRMotion(const VaMotion& motion, const VtStr& path, const VaGraphicModelData& model,
                      const VaGraphicMapping& mapping, const VagAnimLoadInfo& info, const VtStr& secondPath);

// The animation is freshly constructed and untouched on failure. A kind that
// is none of the four loads nothing and succeeds.
bool VagLoadForeignAnim(VagAnim& anim, const VaAnimData& description, VagAnimLoadInfo& info);
// The same operation under the name the animation loaders use.
bool VagLoadAnimOfAnyKind(VagAnim& anim, const VaAnimData& description, VagAnimLoadInfo& info);

// Writes the motion in the description's format: a system-variable file, an
// AMC file (with the loaded skeleton and header), an HTR file (also to
// secondPath when that is not empty) or a BVH file. Errors go to the
// process-wide chain. A description of another kind writes nothing.
void VagSaveForeignAnim(VaMotion& motion, const VtStr& path, VagAnim& anim, const VaAnimData& description,
                        const VagAnimLoadInfo& info, const VagAmcWriteOptions& options,
                        const VtStr& secondPath);
