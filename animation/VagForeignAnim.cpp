/*
 * Loads one animation from a description of a known kind and writes a motion back in the same
 * kind's format. The loaders gather model, mapping, motion and scalings in a Loaded record, which
 * frees them on an early return. Only when nothing can fail any more does handOver pass them to
 * the animation, and the load info is filled after that, so a failed load changes neither. The
 * save functions depend on that info: without the skeleton, header, hierarchy or frame time left
 * by the load, a motion could not go back into its own format.
 */
#include "animation/VagForeignAnim.h"

#include "animation/VagAnim.h"
#include "animation/VagCameraRig.h"
#include "animation/VagGraphicModel.h"
#include "capture/VhErrorScope.h"
#include "interchange/VaAMCData.h"
#include "interchange/VaAMCMotion.h"
#include "interchange/VaAMCTimecodes.h"
#include "interchange/VaASFMapping.h"
#include "interchange/VaASFModel.h"
#include "interchange/VaASFSkeleton.h"
#include "interchange/VaBVHData.h"
#include "interchange/VaBVHModel.h"
#include "interchange/VaCameraModel.h"
#include "interchange/VaHTRConvert.h"
#include "interchange/VaModelToBVH.h"
#include "interchange/VaMotionToAMC.h"
#include "model/VaGraphicModelData.h"
#include "model/description/VaModelDescription.h"
#include "model/description/VaSkinFile.h"
#include "model/description/VaWFObjectFile.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

VagAnimLoadInfo::VagAnimLoadInfo() = default;
VagAnimLoadInfo::~VagAnimLoadInfo() = default;

namespace {

// A path equal to this word stands for the built-in camera rig instead of a file. Model and
// mapping test for it separately, so a description names it in both entries to get a matching
// pair.
const char* const kCameraName = "[camera]";
// The camera rig turns about Z, then Y, then X.
const int kCameraRotationOrder = 5;

// Runs one reader with the chain set aside and puts its messages back on
// top; true when it reports success and added no error.
template <class Read>
bool readAside(Read read) {
  // Must be the first local: the check in the return statement then runs while the chain holds
  // only the reader's own entries. An error the caller already had does not make this read fail.
  VhChainAside aside;
  const bool ok = read();
  return ok && !VhHoldsError(VtGlobalExceptionHandler());
}

// The same for an optional document: its errors become warnings, and the
// load goes on without it.
template <class Read>
bool readOptional(Read read) {
  // The chain is still set aside while the loop below turns errors into warnings, so the loop
  // meets only this reader's entries. Run after the chain is restored, it would also downgrade the
  // caller's earlier errors.
  VhChainAside aside;
  const bool ok = read() && !VhHoldsError(VtGlobalExceptionHandler());
  if (!ok)
    for (VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry(); e; e = e->next())
      e->setWarning();
  return ok;
}

// The length of the WAVEFRONT_OBJ_UNITS word in inches.
float objUnitFactor(const VtStr& units) {
  // A missing word and an unknown one both give 1, so the mesh is then taken to be in inches. A
  // file marked "ft" gives 12.
  if (units.isNull()) return 1.0f;
  struct Unit {
    const char* word;
    float inches;
  };
  static const Unit kUnits[] = {
      {"in", 1.0f}, {"ft", 12.0f}, {"mm", 0.03937008f}, {"cm", 0.39370078f}, {"m", 39.37008f}};
  for (const Unit& u : kUnits)
    if (units == u.word) return u.inches;
  return 1.0f;
}

// Only meaningful before the includes are resolved, since resolving fills in the content counted
// here. A description that passes and has includes is kept as an unexpanded copy for saving.
bool hasNoOwnContent(const VaModelDescription& d) {
  return d.bodies.count() == 0 && d.sliderGroups.count() == 0 && d.materials.count() == 0 &&
         d.vertices.count() == 0 && d.geometries.count() == 0;
}

// What one load makes; deleted unless handed over.
struct Loaded {
  // The record owns all four pointers. Null means that the piece was not asked for, was dropped or
  // has been handed over.
  VagGraphicModel* model = nullptr;
  VaLoadedMapping* mapping = nullptr;
  VaMotion* motion = nullptr;
  VaGraphicScaling* scaling = nullptr;

  // Runs on every return of a loader. After handOver the pointers are null, so deleting them does
  // nothing.
  ~Loaded() {
    delete scaling;
    delete motion;
    delete mapping;
    delete model;
  }

  // The motion is dropped, with the warning, when it has fewer variables
  // than the mapping drives. The native loader words it its own way.
  bool checkMotionSize(bool native) {
    // A motion without a mapping, or a mapping without a motion, passes. Spare motion variables
    // are accepted: a mapping of 60 takes a motion of 60 or 63, while one of 57 is dropped. False
    // means just that a motion was dropped, not that the load failed; only loadAsf looks at the
    // result.
    if (!motion || !mapping || motion->numSysVars() >= mapping->numSysVars) return true;
    const int m = int(mapping->numSysVars), n = motion->numSysVars();
    if (native)
      VtReportWarning(
          "There are more variables in the mapping (%d) than in the motion (%d).  The Motion was not loaded.",
          m, n);
    else
      VtReportWarning(
          "There are more variables in the mapping (%d) than in the motion (%d).  Motion was not loaded.", m,
          n);
    delete motion;
    // Cleared so that the destructor does not delete the motion again and handOver passes on null.
    motion = nullptr;
    return false;
  }

  // Gives everything to the animation; the frame rate follows the motion.
  void handOver(VagAnim& anim) {
    anim.setModel(model);
    anim.setMapping(mapping);
    anim.setMotion(motion);
    anim.setBodyScalings(scaling);
    // Ownership has passed on. Left set, these pointers would make the destructor delete what the
    // animation now uses.
    model = nullptr;
    mapping = nullptr;
    motion = nullptr;
    scaling = nullptr;
    // Comes after setMotion because the rate is taken from the motion. A caller that knows a
    // better rate, as loadAsf does, must set it after this call.
    anim.updateFrameRate();
  }
};

// A drawable model from model data; false when building it added an error.
bool buildModel(Loaded& l, const VaGraphicModelData& data) {
  // Stored in the record before it is built, so that a model whose building fails is freed with
  // the rest.
  l.model = new VagGraphicModel;
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  l.model->buildFromModelData(data);
  return !VtErrorAddedSince(mark);
}

// ---- Native ----------------------------------------------------------------------------------

bool loadNativeModel(const VaAnimData& d, Loaded& l, std::unique_ptr<VaModelDescription>& copy) {
  // The camera rig is built in memory; a file is read first and expanded second. Building happens
  // inside the last readAside, so an error from buildFromDescription fails the load although the
  // lambda returns true.
  l.model = new VagGraphicModel;
  if (d.model.path == kCameraName)
    return readAside([&] {
      loadCameraRigModel(*l.model);
      return true;
    });
  const VtStr path = VtFindCompressedFile(d.model.path);
  VaModelDescription description;
  if (!readAside([&] { return description.readFile(path.chars(), false); })) return false;
  // The copy has to be taken between reading and resolving, since resolveIncludes puts the
  // included content into the description itself.
  if (hasNoOwnContent(description) && description.includes.count() > 0)
    copy.reset(new VaModelDescription(description));
  return readAside([&] {
    if (!description.resolveIncludes()) return false;
    l.model->buildFromDescription(description);
    return true;
  });
}

// Follows the same steps as the model: read, copy if the document is includes only, then resolve.
// The copy is made from the mapping in the record, which is the one that gets expanded.
bool loadNativeMapping(const VaAnimData& d, Loaded& l, std::unique_ptr<VaGraphicMapping>& copy) {
  l.mapping = new VaLoadedMapping;
  if (d.mapping.path == kCameraName)
    return readAside([&] { return VaBuildCameraMapping(*l.mapping, kCameraRotationOrder); });
  if (!readAside([&] { return l.mapping->readFile(d.mapping.path, false); })) return false;
  if (l.mapping->bodyMaps.count() == 0 && l.mapping->includes.count() > 0)
    copy.reset(new VaGraphicMapping(*l.mapping));
  return readAside([&] { return l.mapping->resolveIncludes(); });
}

// The mesh goes into body 1, named after the file, under the reference body.
bool loadMesh(const VaAnimData& d, Loaded& l) {
  const float factor = objUnitFactor(d.wavefrontObjUnits());
  VaWFObjectFile file;
  if (!readAside([&] {
        file.read(d.wavefrontObj.path.chars(), false);
        return true;
      }))
    return false;
  VaGraphicModelData data;
  // The reference body 0 is added first because body 1 is created as its child. The import reports
  // through the chain, so its failure is caught by readAside and not by the lambda's result.
  if (!readAside([&] {
        data.addReferenceSystemZero();
        if (!data.createBody(1, 0, VtBaseName(d.wavefrontObj.path).chars(), VtCoordSystem())) return false;
        VaImportWFObject(data, 1, file, true, false, factor);
        return true;
      }))
    return false;
  return readAside([&] { return buildModel(l, data); });
}

// Model and mapping are required once they are named, and a failure in either ends the load.
// Motion and scalings are optional: they are dropped with warnings and the rest still loads.
bool loadNative(VagAnim& anim, const VaAnimData& d, VagAnimLoadInfo& info) {
  Loaded l;
  std::unique_ptr<VaModelDescription> descriptionCopy;
  std::unique_ptr<VaGraphicMapping> mappingCopy;
  std::unique_ptr<VaGraphicScaling> scalingCopy;
  if (!d.model.path.isEmpty() && !loadNativeModel(d, l, descriptionCopy)) return false;
  if (!d.mapping.path.isEmpty() && !loadNativeMapping(d, l, mappingCopy)) return false;
  if (!d.motion.path.isEmpty()) {
    l.motion = new VaMotion;
    const VtStr path = VtFindCompressedFile(d.motion.path);
    if (!readOptional([&] { return l.motion->readFile(path); })) {
      delete l.motion;
      l.motion = nullptr;
    }
  }
  if (!d.scaling.path.isEmpty()) {
    l.scaling = new VaGraphicScaling;
    const bool read = readOptional([&] {
      if (!l.scaling->readFile(d.scaling.path, false)) return false;
      if (l.scaling->numScalings == 0 && l.scaling->includes.count() > 0)
        scalingCopy.reset(new VaGraphicScaling(*l.scaling));
      // Failing includes fail the whole scaling document, even when the file itself was read.
      return l.scaling->resolveIncludes();
    });
    if (!read) {
      delete l.scaling;
      l.scaling = nullptr;
      // The copy may have been made before the includes failed. Kept, it would give a later save a
      // scaling document that this animation does not use.
      scalingCopy.reset();
    }
  }
  bool meshLoaded = false;
  // The mesh is a fallback for a description that names no model. A named model that failed to
  // load has returned already, so it is not replaced by the mesh.
  if (!l.model && !d.wavefrontObj.path.isEmpty()) {
    if (!loadMesh(d, l)) return false;
    meshLoaded = true;
  }
  // The result is ignored on purpose: with a motion that is too small, the model and mapping are
  // still shown without it.
  l.checkMotionSize(true);
  l.handOver(anim);
  // The scalings act on the drawable model, so both have to be in place first. A motion or mapping
  // is not needed for this.
  if (anim.graphicModel() && anim.bodyScalings()) anim.graphicModel()->setBodyScalings(*anim.bodyScalings());
  info.meshLoaded = meshLoaded;
  info.modelDescription = std::move(descriptionCopy);
  info.mapping = std::move(mappingCopy);
  info.scaling = std::move(scalingCopy);
  return true;
}

// ---- ASF/AMC ---------------------------------------------------------------------------------

// One flag per skin the skeleton and the description offer: the listed
// indexes in range, else skin 0 alone.
VtDArray<bool> enabledSkins(const VaAnimData& d, const VaASFSkeleton& skeleton) {
  // The number of skins depends on the skeleton's version: version 1 counts its own paths alone
  // and ignores the description's additional skins. Otherwise both lists count, so 2 additional
  // skins and 3 of the skeleton give 5 flags with indexes 0 to 4.
  const int n =
      skeleton.version == 1 ? skeleton.skinPaths.count() : d.additionalSkins.count() + skeleton.skins.count();
  VtDArray<bool> flags;
  for (int i = 0; i < n; ++i) flags.append(false);
  // An empty list that was set differs from no list at all: the first turns all skins off, the
  // second leaves skin 0 on. With 3 skins, a list of 1 and 7 gives off, on, off, and the 7 is
  // ignored.
  if (d.enabledSkinsSet) {
    for (int i : d.enabledSkins)
      if (i >= 0 && i < n) flags[i] = true;
  } else if (n > 0) {
    flags[0] = true;
  }
  return flags;
}

// Builds model and mapping from the same skeleton, so that the variables the mapping drives belong
// to the bodies of this model. Without skin units the skins are imported at scale 1.
bool loadSkeletonModel(const VaAnimData& d, const VaASFSkeleton& skeleton, Loaded& l) {
  float skinScale = 1.0f;
  if (!d.skinUnits.isNull()) {
    // The skeleton's units per inch: skins in skeleton units are scaled by its inverse.
    const float perInch = skeleton.lengthUnit.toFileLength(1.0f);
    skinScale = d.skinUnitFactor(perInch);
  }
  const VtDArray<bool> flags = enabledSkins(d, skeleton);
  VaGraphicModelData data;
  if (!readAside([&] {
        return VaBuildASFModelWithSkins(data, skeleton, nullptr, false, &d.additionalSkins, &flags, skinScale,
                                        0);
      }))
    return false;
  if (!readAside([&] { return buildModel(l, data); })) return false;
  l.mapping = new VaLoadedMapping;
  return readAside([&] {
    VaBuildASFMapping(*l.mapping, skeleton, true);
    return true;
  });
}

// The skeleton an AMC file names, with a body for the skin elements no body
// took. Its id is one past the highest, so it never meets a skeleton body.
bool loadReferredSkeletonModel(const VaASFSkeleton& skeleton, Loaded& l) {
  VaGraphicModelData data;
  if (!readAside([&] {
        if (!VaBuildASFModel(data, skeleton)) {
          VtReportError("Unable to build model.");
          return false;
        }
        // The count serves as the new id because ids are indexes into the body table. The extra
        // body hangs under body 0, and a null result fails the load.
        return data.createBody(data.bodies.count(), 0, VaStrayElementBodyName, VtCoordSystem()) != nullptr;
      }))
    return false;
  if (!readAside([&] { return buildModel(l, data); })) return false;
  l.mapping = new VaLoadedMapping;
  return readAside([&] {
    VaBuildASFMapping(*l.mapping, skeleton, true);
    return true;
  });
}

// The first timecode specification's stream and the first sample's value
// of it.
void setTimecodeStart(VagAnim& anim, const VaAMCData& amc) {
  // Without a timecode specification the animation keeps its start values. With one, the stream's
  // name is set even when there is no sample to take a time from, and an unknown time leaves
  // timecodeStart as it was.
  if (amc.header.timecodeSpecs.count() == 0) return;
  anim.timecodeStartStream = amc.header.timecodeSpecs[0].name;
  if (amc.samples.count() == 0 || amc.samples[0].timecodes.count() == 0) return;
  const VaAMCTimecodeValue& v = amc.samples[0].timecodes[0];
  if (!v.unknown) VtUnpackTimecode(v.time, anim.timecodeStart);
}

// Either file may be missing. A skeleton alone gives a model and mapping without motion; an AMC
// alone can still be shown when it names a skeleton.
bool loadAsf(VagAnim& anim, const VaAnimData& d, VagAnimLoadInfo& info) {
  Loaded l;
  std::unique_ptr<VaASFSkeleton> own;
  if (!d.asf.path.isEmpty()) {
    own.reset(new VaASFSkeleton);
    if (!readAside([&] { return own->read(d.asf.path.chars()); })) return false;
    if (!loadSkeletonModel(d, *own, l)) return false;
  }
  std::unique_ptr<VaAMCData> amc;
  if (!d.amc.path.isEmpty()) {
    amc.reset(new VaAMCData);
    if (!readAside([&] { return amc->read(d.amc.path.chars()); })) return false;
  }
  // The description's own skeleton wins over the one the AMC names. The latter belongs to the AMC
  // data, so this pointer is good only while amc lives, and the load info gets a copy of it.
  const VaASFSkeleton* skeleton = own ? own.get() : amc ? amc->header.asf : nullptr;
  if (!l.model && skeleton && !loadReferredSkeletonModel(*skeleton, l)) return false;
  if (amc && l.model) {
    const VtDArray<VaAMCASFScale>& sections = amc->header.asfScales;
    if (!readAside([&] {
          // The AMC's scales change the model in the record, not yet the animation's. The second
          // call needs the skeleton as well as the sections.
          l.model->applyAsfScales(sections);
          if (skeleton) l.model->applyAsfScaling(sections, *skeleton);
          return true;
        }))
      return false;
  }
  std::unique_ptr<VaAMCHeader> header;
  VtDArray<VtTimecodeStream> streams;
  // An AMC without samples makes no motion and needs no skeleton, but its header is still kept for
  // the frame rate and for saving.
  if (amc && amc->samples.count() > 0) {
    if (!skeleton) {
      VtReportError("Animation contains an amc but no asf.");
      return false;
    }
    l.motion = new VaMotion;
    if (!readAside([&] {
          l.motion->setFromAMC(skeleton, *amc, true);
          return true;
        }))
      return false;
    header.reset(new VaAMCHeader(amc->header));
    VaGetAMCTimecodeStreams(streams, *amc);
  } else if (amc) {
    header.reset(new VaAMCHeader(amc->header));
  }
  // A dropped motion takes its header along, so the AMC's frame rate and start timecode are not
  // applied and info.amc becomes null.
  if (!l.checkMotionSize(false)) header.reset();
  l.handOver(anim);
  // An own skeleton is moved into the info without copying. The AMC's skeleton must be copied,
  // because it goes away with amc when this function returns.
  if (skeleton) info.asf.reset(own ? own.release() : new VaASFSkeleton(*skeleton));
  info.timecodeStreams = streams;
  // Has to follow handOver, whose updateFrameRate would overwrite it. A rate of zero or less is
  // ignored and the motion's own rate stays.
  if (header && header->samplesPerSecond > 0) anim.frameRate = header->samplesPerSecond;
  // The small tolerance lets a version read as 2.1 pass even if its float value lies slightly
  // below the constant.
  if (header && amc && header->version >= 2.1f - 0.0001f) setTimecodeStart(anim, *amc);
  info.amc = std::move(header);
  return true;
}

// ---- HTR and BVH -----------------------------------------------------------------------------

// A skin file over a converted skeleton; a skin that does not import stays
// a warning.
void importSkin(const VaAnimData& d, VaGraphicModelData& data, float scale) {
  if (d.skin.path.isEmpty()) return;
  // The skin's messages return to the chain before finishConverted starts its own check, so a skin
  // that fails does not fail the model.
  VhChainAside aside;
  VaImportSkin(data, d.skin.path, VtStr(), "", "", "", scale, "", nullptr, true, false);
}

// Shared end of the HTR and BVH loads. It must run after importSkin, since the drawable model is
// built from data as it stands here.
bool finishConverted(VagAnim& anim, Loaded& l, const VaGraphicModelData& data) {
  if (!readAside([&] { return buildModel(l, data); })) return false;
  l.checkMotionSize(false);
  l.handOver(anim);
  return true;
}

bool loadHtr(VagAnim& anim, const VaAnimData& d, VagAnimLoadInfo& info) {
  if (d.htr.path.isEmpty()) {
    // Clears what an earlier load left, since saveHtr takes its header and hierarchy from here.
    // The load succeeds with nothing loaded.
    info.htr = VaHTRData();
    info.htrHierarchy.clear();
    return true;
  }
  VaHTRData htr;
  if (!readAside([&] { return VaReadHTRFile(htr, d.htr.path.chars()); })) return false;
  Loaded l;
  VaGraphicModelData data;
  l.mapping = new VaLoadedMapping;
  l.motion = new VaMotion;
  if (!readAside([&] {
        VaHTRToAnimation(data, *l.mapping, *l.motion, htr);
        return true;
      }))
    return false;
  if (!d.skin.path.isEmpty()) {
    // Skins in skeleton units are in the file's calibration units, which
    // the conversion has read already.
    float scale = 1.0f;
    {
      VhChainAside aside;
      aside.drop();
      const float inches = htr.header.inchesPerUnit();
      // The factor wants units per inch, the inverse of what the header gives: 0.5 inches per unit
      // becomes 2. The test avoids a division by zero and leaves the scale at 1.
      if (inches > 0) scale = d.skinUnitFactor(1.0f / inches);
    }
    importSkin(d, data, scale);
  }
  if (!finishConverted(anim, l, data)) return false;
  info.htr = htr;
  info.htrHierarchy = htr.hierarchy;
  return true;
}

bool loadBvh(VagAnim& anim, const VaAnimData& d, VagAnimLoadInfo& info) {
  if (d.bvh.path.isEmpty()) return true;
  VaBVHData bvh;
  if (!readAside([&] {
        bvh.read(d.bvh.path);
        return true;
      }))
    return false;
  Loaded l;
  VaGraphicModelData data;
  l.mapping = new VaLoadedMapping;
  l.motion = new VaMotion;
  if (!readAside([&] {
        VaBVHToAnimation(data, *l.mapping, *l.motion, bvh, true, 1.0f);
        return true;
      }))
    return false;
  if (!d.skin.path.isEmpty()) {
    // The model keeps the file's own units, so skins in skeleton units
    // need no factor.
    float scale = 1.0f;
    // Other skin units are converted as if one file unit were one inch.
    if (!d.skinUnits.isNull() && d.skinUnits.value() != VA_SKIN_SKELETON_UNITS)
      scale = d.skinUnitFactor(1.0f);
    importSkin(d, data, scale);
  }
  if (!finishConverted(anim, l, data)) return false;
  // Kept for saveBvh, which writes this frame time back.
  info.bvhFrameTime = bvh.motion.frameTime;
  return true;
}

// ---- Saving ----------------------------------------------------------------------------------

void saveAmc(VaMotion& motion, const VtStr& path, VagAnim& anim, const VaAnimData& d,
             const VagAnimLoadInfo& info, const VagAmcWriteOptions& options) {
  // The save uses the skeleton kept by the load and does not read the ASF file again. A null
  // info.amc is allowed and means that there is no header to start from.
  if (!info.asf) {
    VtReportError("The animation has no skeleton to save its motion with.");
    return;
  }
  if (!anim.mapping()) {
    VtReportError("The animation has no mapping to save its motion with.");
    return;
  }
  VagSaveAMCMotion(motion, path, *info.asf, info.amc.get(), info.timecodeStreams, *anim.mapping(), d.asf.path,
                   options);
}

void saveHtr(VaMotion& motion, const VtStr& path, VagAnim& anim, const VagAnimLoadInfo& info,
             const VtStr& secondPath) {
  if (!anim.graphicModel() || !anim.mapping()) {
    VtReportError("The animation has no model or mapping to save its motion with.");
    return;
  }
  VaGraphicModelData data;
  // The bodies come from the drawable model as it is now, not from the file, so changes made to it
  // since the load are part of what is saved.
  anim.graphicModel()->toModelData(data);
  VagSaveHTRMotion(motion, path, data, *anim.mapping(), info, secondPath);
}

void saveBvh(VaMotion& motion, const VtStr& path, VagAnim& anim, const VagAnimLoadInfo& info) {
  if (!anim.graphicModel() || !anim.mapping()) {
    VtReportError("The animation has no model or mapping to save its motion with.");
    return;
  }
  VaGraphicModelData data;
  anim.graphicModel()->toModelData(data);
  VaBVHData bvh;
  // Positions were read with the joint offsets taken off: they go back on.
  if (!VaAnimationToBVH(bvh, data, *anim.mapping(), motion, false, false, info.bvhFrameTime, 1.0f, true))
    return;
  // The writer gets a chain of its own, and its messages then join the caller's entries.
  VhChainAside aside;
  bvh.write(path);
}

}  // namespace

void VagSaveAMCMotion(const VaMotion& motion, const VtStr& path, const VaASFSkeleton& skeleton,
                      const VaAMCHeader* header, const VtDArray<VtTimecodeStream>& streams,
                      const VaGraphicMapping& mapping, const VtStr& asfPath,
                      const VagAmcWriteOptions& options) {
  VaAMCData amc;
  // Only errors added after this mark stop the save, so an old error on the chain does not block
  // it. The converted data is complete before the file is written.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VaMotionToAMC(amc, skeleton, header, streams, mapping, motion);
  if (VtErrorAddedSince(mark)) return;
  VaAMCHeader& h = amc.header;
  if (!options.version.isNull()) h.version = options.version.value();
  if (!options.dataFormat.isNull()) h.dataFormat = options.dataFormat.value();
  // Must stand after the options and before the path test. A version 3 skeleton is written as 2.2
  // even when 1.1 was asked for, and so its header also names the ASF path.
  if (skeleton.version == 3) h.version = 2.2f;
  if (h.version >= 2.1f - 0.0001f && !asfPath.isEmpty()) h.asfPath = asfPath;
  amc.write(path.chars(), VtGlobalExceptionHandler());
}

void VagSaveHTRMotion(const VaMotion& motion, const VtStr& path, const VaGraphicModelData& model,
                      const VaGraphicMapping& mapping, const VagAnimLoadInfo& info, const VtStr& secondPath) {
  VaHTRHeader header = info.htr.header;
  // The loaded header is copied and only its frame count replaced, since the motion to be saved
  // may be longer or shorter than the one that was read.
  header.NumFrames = motion.frameCount();
  VaHTRData htr;
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VaAnimationToHTR(htr, header, info.htrHierarchy, model, mapping, motion);
  if (VtErrorAddedSince(mark)) return;
  if (!VaWriteHTRFile(htr, path.chars(), nullptr)) return;
  // The second file is written from the same converted data, and only after the first one
  // succeeded.
  if (!secondPath.isEmpty()) VaWriteHTRFile(htr, secondPath.chars(), nullptr);
}

bool VagLoadForeignAnim(VagAnim& anim, const VaAnimData& description, VagAnimLoadInfo& info) {
  switch (description.kind) {
    case VA_ANIM_ZENTU:
      return loadNative(anim, description, info);
    case VA_ANIM_ASF:
      return loadAsf(anim, description, info);
    case VA_ANIM_HTR:
      return loadHtr(anim, description, info);
    case VA_ANIM_BVH:
      return loadBvh(anim, description, info);
    default:
      return true;
  }
}

bool VagLoadAnimOfAnyKind(VagAnim& anim, const VaAnimData& description, VagAnimLoadInfo& info) {
  return VagLoadForeignAnim(anim, description, info);
}

void VagSaveForeignAnim(VaMotion& motion, const VtStr& path, VagAnim& anim, const VaAnimData& description,
                        const VagAnimLoadInfo& info, const VagAmcWriteOptions& options,
                        const VtStr& secondPath) {
  // The native format stores the motion alone and needs no model, mapping or load info. The other
  // three check for what they need and report an error without writing when it is absent.
  switch (description.kind) {
    case VA_ANIM_ZENTU: {
      motion.writeFile(path, VtGlobalExceptionHandler());
      break;
    }
    case VA_ANIM_ASF:
      saveAmc(motion, path, anim, description, info, options);
      break;
    case VA_ANIM_HTR:
      saveHtr(motion, path, anim, info, secondPath);
      break;
    case VA_ANIM_BVH:
      saveBvh(motion, path, anim, info);
      break;
    default:
      // Only the four kinds have a motion format of their own.
      break;
  }
}
