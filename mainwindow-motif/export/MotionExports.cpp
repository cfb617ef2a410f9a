// File > Export Cam Motion..., Export Animation... and Export Master
// Animation...: the solved scene handed to animation tools. A calibrated
// camera becomes a motion of the synthesized camera rig; the animation
// description ties the model, its mapping, the motion and that camera
// motion together, each written to its own data folder.
#include <cmath>

#include "app/DefaultMapping.h"
#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "interchange/VaCameraModel.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "animation/VagCameraRig.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/math/VtPose.h"
#include "tracking/VhCameraPose.h"
#include "windows/motif/SelectFile.h"

typedef MotifMainWindow::Impl MW;

namespace {

// The rig's rotation order: Z, then Y, then X.
constexpr int kCameraRotationOrder = 5;
const VaSetFrameOptions kPoseOptions{false, true, 0.1f};
constexpr float kPoseTranslationTolerance = 0.1f;

VtStr projectBase(const VtStr& projectPath) {
  if (projectPath.isNull()) return VtStr();
  VtStr base;
  VtSplitPath(projectPath, nullptr, &base, nullptr);
  return base;
}

// A take's set learns its size from the frames it shows.
void imageSize(const CameraSet& set, int& width, int& height) {
  width = set.imageWidth;
  height = set.imageHeight;
  if (width <= 0 || height <= 0) {
    width = set.imageBufferWidth;
    height = set.imageBufferHeight;
  }
}

}  // namespace

// ---- Camera motion ----

bool MW::makeCameraMotion(VaMotion& motion, int n) {
  int s = -1, c = -1;
  if (!cameraSets.master || !cameraSets.combined.splitCameraNumber(n - 1, s, c)) return false;
  const CameraSet& set = *cameraSets.sets[s];
  const FrameRange range = cameraSetFrameRange(cameraSets.master);
  VagGraphicModel model;
  VaLoadedMapping mapping;
  loadCameraRig(model, mapping, kCameraRotationOrder);
  if (VtGlobalExceptionHandler().hasError()) return false;
  const VaUnlockedBodyMap* pose = VaCameraPoseMap(mapping);
  if (!pose || !VaCameraFilmBackMap(mapping) || !VaCameraFocalLengthMap(mapping)) return false;
  int width = 0, height = 0;
  imageSize(set, width, height);
  VtNullable<float> filmBack = 1.0f;
  if (c < set.cameraParams.count() && !set.cameraParams[c].filmBackHeight.isNull())
    filmBack = set.cameraParams[c].filmBackHeight;
  const VtGlobImageRegion region = VtGlobImageRegion::forImageSize(width, height);
  const VaWritableBodyMapWrapper poseMap(pose, &mapping.lockedVariables);

  motion.setNumSysVars(mapping.numSysVars);
  // Built for each frame apart, so that the controller's own merged
  // calibration keeps the current frame.
  VhCalibration cameras;
  for (int i = range.first; i <= range.second; ++i) {
    cameraSets.combined.buildForFrame(cameras, i);
    VtCoordSystem system;
    float fovX = 0, fovY = 0;
    VhCameraPoseAndFieldOfView(cameras, n - 1, region, system, fovX, fovY);
    const CameraLens lens(filmBack, fovX, fovY);
    VaFrame frame(i, mapping.numSysVars);
    VaSetFrameFromCoordSystem(system, frame, poseMap, nullptr, kPoseOptions, kPoseTranslationTolerance);
    if (!lens.apertureWidth.isNull() && !lens.apertureHeight.isNull())
      VaSetCameraFilmBack(frame, mapping, lens.apertureWidth.value(), lens.apertureHeight.value());
    if (!lens.focalLength.isNull()) VaSetCameraFocalLength(frame, mapping, lens.focalLength.value());
    motion.insertFrame(frame);
  }
  return true;
}

bool MW::makeCurrentCameraMotion(VaMotion& motion) {
  const CameraSet* set = cameraSets.current;
  if (!set || set->currentCamera < 0) return false;
  return makeCameraMotion(motion, _globalCameraNumber(set, set->currentCamera));
}

bool MW::exportCamMotion(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  VaMotion cameraMotion;
  bool written = makeCurrentCameraMotion(cameraMotion);
  if (written) written = cameraMotion.writeFile(path, VtGlobalExceptionHandler());
  reportPendingError();
  return written && !VtGlobalExceptionHandler().hasError();
}

void MW::exportCamMotionCommand() {
  // A camera without a calibration has no pose to export: a motion of it
  // would hold nothing but noise.
  if (!cameraSets.current) {
    showError("There is no current camera set.");
    return;
  }
  const CameraSet* set = cameraSets.current;
  if (set->currentCamera < 0 ||
      !cameraSets.combined.isCameraValid(_globalCameraNumber(set, set->currentCamera) - 1)) {
    showError("The current camera has no calibration.");
    return;
  }
  const VtStr folder = VtMotionDir();
  if (exportCamMotionFileDialog.isUncreated()) {
    exportCamMotionFileDialog.create(mainForm, "exportCamMotionFileDialog");
    exportCamMotionFileDialog.setFileName("*.vmo");
    exportCamMotionFileDialog.setDirectory(folder, false);
  }
  const VtStr base = projectBase(projectPath);
  VtStr proposed;
  if (!base.isNull()) {
    VtStr name;
    name.format("%s_cam%d.vmo", base.chars(), _globalCameraNumber(set, set->currentCamera));
    proposed = VtJoinPath(folder, name);
  }
  const VtStr path = SelectFile(exportCamMotionFileDialog, proposed, "Export Camera Motion", SelectFileSave);
  if (path.isNull()) return;
  exportCamMotion(path);
}

// ---- Animations ----

void MW::exportAnimation(bool master) {
  // The data folder when there is one, else the project's; once used, the
  // folder the user went to. A missing folder would be offered for creation.
  const bool fresh = exportAnimFileDialog.isUncreated();
  const VtStr folder = fresh || exportAnimFileDialog.directory().isNull() ? _dialogStartFolder(VtAnimDir())
                                                                          : exportAnimFileDialog.directory();
  if (fresh) {
    exportAnimFileDialog.create(mainForm, "exportAnimFileDialog");
    exportAnimFileDialog.setFileName("*.anm");
    exportAnimFileDialog.setDirectory(folder, false);
  }
  const VtStr base = projectBase(projectPath);
  const VtStr proposed =
      base.isNull() ? VtStr() : VtJoinPath(folder, base + (master ? ".master.anm" : ".anm"));
  const VtStr path = SelectFile(exportAnimFileDialog, proposed, "Export Animation", SelectFileSave);
  if (path.isNull()) return;
  writeAnimationExport(path, master);
}

void MW::exportAnimationCommand() { exportAnimation(false); }

void MW::exportMasterAnimationCommand() { exportAnimation(true); }

bool MW::writeAnimationExport(const VtStr& path, bool master) {
  VtGlobalExceptionHandler().clear();
  auto fail = [this]() {
    reportPendingError();
    return false;
  };
  // "rig.anm" gives the root "rig"; any other name is kept whole.
  const VtStr fileName = VtBaseName(path);
  VtStr stem, ext;
  VtSplitPath(fileName, nullptr, &stem, &ext);
  const VtStr root = !ext.isNull() && ext == "anm" ? stem : fileName;

  // The files beside the animation go into the data folders. An animation
  // written into the workspace's own folder makes those a fresh workspace
  // lacks; one written elsewhere (the workspace declined) makes none: its
  // side files then go beside it where a data folder is missing.
  const VtStr folderOfPath = VtDirName(VtAbsolutePath(path));
  const VtStr besideAnimation = folderOfPath.isNull() ? VtStr("./") : folderOfPath + "/";
  const VtFileIdentity animFolder = VtIdentifyFile(VtAnimDir()), chosen = VtIdentifyFile(folderOfPath);
  const bool inWorkspace = animFolder.exists && chosen.exists && animFolder.device == chosen.device &&
                           animFolder.inode == chosen.inode;
  auto companionFolder = [&](const VtStr& dataFolder) {
    return inWorkspace || VtIsDirectory(dataFolder.chars()) ? dataFolder : besideAnimation;
  };
  auto folderReady = [](const VtStr& folder) {
    VtStr message;
    if (VtMakeDirectories(folder, &message)) return true;
    VtReportErrorStr(message.isNull() ? "Could not create " + folder : message);
    return false;
  };

  VtStr mappingPath;
  const VagAnim* modelAnim = modelAnims.anims[0];
  const VagGraphicModel* model = modelAnim ? modelAnim->graphicModel() : nullptr;
  if (model && problemSetup.probDef.data) {
    VaLoadedMapping* mapping = makeMappingFromProblemDefinition(*model, *problemSetup.probDef.data);
    const VtStr dofFolder = companionFolder(VtDofDir());
    const VtStr target = dofFolder + root + ".dof";
    const bool written = mapping && folderReady(dofFolder) && mapping->writeFile(target);
    delete mapping;
    if (!written) return fail();
    mappingPath = target;
  }

  VtStr motionPath;
  if (motion.data) {
    motionPath = companionFolder(VtMotionDir()) + root + ".vmo";
    if (!folderReady(companionFolder(VtMotionDir())) || !motion.saveForExport(motionPath)) return fail();
  }

  CameraSet* masterSet = cameraSets.master;
  VtStr cameraMotionPath;
  if (masterSet && masterSet->currentCamera >= 0) {
    const int n = _globalCameraNumber(masterSet, masterSet->currentCamera);
    if (cameraSets.combined.isCameraValid(n - 1)) {
      // The camera in the set's own coordinates: the set's placement goes
      // onto the cameras' animation (or, inverted, onto the model).
      float saved[6];
      for (int i = 0; i < 6; ++i) saved[i] = masterSet->placement[i];
      const float zero[6] = {0, 0, 0, 0, 0, 0};
      setCameraSetPlacement(cameraSets, *masterSet, zero);
      VaMotion cameraMotion;
      const bool made = makeCameraMotion(cameraMotion, n);
      setCameraSetPlacement(cameraSets, *masterSet, saved);
      if (made) {
        cameraMotionPath = companionFolder(VtMotionDir()) + root + "_cam.vmo";
        if (!folderReady(companionFolder(VtMotionDir())) ||
            !cameraMotion.writeFile(cameraMotionPath, VtGlobalExceptionHandler()) ||
            VtGlobalExceptionHandler().hasError())
          return fail();
      }
    }
  }

  VaAnimData description;
  VaAnimData& scene = *description.addSubAnimation();
  if (!graphicModelPath.isNull()) scene.setModel(graphicModelPath.chars());
  if (!graphicScalingPath.isNull()) scene.scaling.path = graphicScalingPath;
  if (!mappingPath.isNull()) scene.setMapping(mappingPath.chars());
  if (!motionPath.isNull()) scene.setMotion(motionPath.chars());
  VaAnimData& cameras = *description.addSubAnimation();
  if (masterSet) {
    VtCoordSystem placement;
    cameraSetPlacementTransform(placement, *masterSet);
    if (master) {
      VtCoordSystem inverse;
      inverse.setInverse(placement);
      VtPoint translation, rotation;
      matrixToPose(inverse, translation, rotation);
      scene.setTranslation(translation);
      scene.setRotation(rotation);
    } else {
      const float* p = masterSet->placement;
      cameras.setTranslation(VtPoint(p[0], p[1], p[2]));
      cameras.setRotation(VtPoint(p[3], p[4], p[5]));
    }
    if (masterSet->kind == kCameraSetMovie && !masterSet->moviePath.isNull())
      cameras.addSubAnimation()->setUserValue("MOVIE",
                                              VtStrPathToStore(masterSet->moviePath, VtDataDirVariable()));
  }
  if (!cameraMotionPath.isNull()) {
    VaAnimData& camera = *cameras.addSubAnimation();
    camera.setModel("[camera]");
    camera.setMapping("[camera]");
    camera.setMotion(cameraMotionPath.chars());
  }
  if (masterSet)
    for (const AnimSet* child : masterSet->anims.children) *cameras.addSubAnimation() = child->animData;

  const bool written = description.writeFile(path);
  reportPendingError();
  return written;
}
