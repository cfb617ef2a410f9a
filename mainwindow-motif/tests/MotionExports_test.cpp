// File > Export Cam Motion..., Export Animation... and Export Master
// Animation... on the sample project, read back with the readers the
// animation tools use.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>

#include <fstream>
// clang-format on
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "interchange/VaCameraModel.h"
#include "mainwindow-motif/tests/SampleWindow.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "animation/VagAnimFromDescription.h"
#include "animation/VagCameraRig.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/math/VtPose.h"
#include "tracking/VhCameraPose.h"

namespace {

class MotionExports : public pvtest::SampleWindow {
 protected:
  void SetUp() override {
    pvtest::SampleWindow::SetUp();
    for (const char* folder : {"motion", "anim", "dof"}) ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0700), 0);
  }
  bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // The next showing of the file dialog: records the proposed path and the
  // title, then answers with the path (cancels when it is empty).
  void answerRecording(VwFSDialog& dialog, const char* name, const std::string& path, std::string* proposed,
                       std::string* title) {
    pvtest::whenShown(mw->mainForm, name, [&dialog, path, proposed, title](Widget w) {
      *title = pvtest::xmStringResource(w, XmNdialogTitle);
      char* text = XmTextFieldGetString(dialog.selectionText);
      *proposed = text;
      XtFree(text);
      if (path.empty()) {
        dialog.pressButton(VwDialogClose);
        return;
      }
      XmTextFieldSetString(dialog.selectionText, const_cast<char*>(path.c_str()));
      dialog.pressButton(VwDialogOk);
    });
  }
  void selectCamera(int index) {
    mw->_selectCameraSetAndCamera(mw->cameraSets.master, index);
    pvtest::drain();
  }
  VaAnimData readAnimation(const std::string& path) {
    VaAnimData back;
    back.readFile(VtStr(path.c_str()));
    EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << path;
    return back;
  }
};

// The exported frames, driven through the camera rig, give the camera's
// pose and lens on every master frame.
TEST_F(MotionExports, CameraMotionGivesThePoseAndLens) {
  selectCamera(1);
  const std::string file = dir.file("motion/cam2.vmo");
  ASSERT_TRUE(mw->exportCamMotion(VtStr(file.c_str())));
  VaMotion back;
  ASSERT_TRUE(back.readFile(VtStr(file.c_str())));
  ASSERT_EQ(back.frameCount(), settings.frames);
  EXPECT_EQ(back.firstFrameId(), 1);
  EXPECT_EQ(back.lastFrameId(), settings.frames);

  VagGraphicModel rig;
  VaLoadedMapping mapping;
  loadCameraRig(rig, mapping, 5);
  EXPECT_EQ(back.numSysVars(), mapping.numSysVars);
  const CameraSet& set = *mw->cameraSets.master;
  for (int f : {1, settings.frames / 2, settings.frames}) {
    VaFrame* frame = back.findFrame(f, nullptr);
    ASSERT_NE(frame, nullptr) << f;
    VhCalibration cameras;
    mw->cameraSets.combined.buildForFrame(cameras, f);
    VtCoordSystem truth;
    float fovX = 0, fovY = 0;
    VhCameraPoseAndFieldOfView(cameras, 1,
                               VtGlobImageRegion::forImageSize(set.imageBufferWidth, set.imageBufferHeight),
                               truth, fovX, fovY);
    VtCoordSystem driven;
    VaComputeLocalCoordSystem(driven, *frame, *VaCameraPoseMap(mapping));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(driven.m[r][c], truth.m[r][c], 0.1) << f << " " << r << c;
    // No film back stored for the camera: its height is 1.
    const CameraLens lens(VtNullable<float>(1.0f), fovX, fovY);
    float width = 0, height = 0;
    VaGetCameraFilmBack(*frame, mapping, width, height);
    EXPECT_FLOAT_EQ(width, lens.apertureWidth.value());
    EXPECT_FLOAT_EQ(height, 1.0f);
    EXPECT_FLOAT_EQ(VaGetCameraFocalLength(*frame, mapping), lens.focalLength.value());
  }
  // A compressed name with shell meta-characters stays a file name.
  const std::string odd = dir.file("motion/cam; touch pwned $(touch pwned2).vmo.gz");
  {
    pvtest::InDirectory here(dir.path());
    ASSERT_TRUE(mw->exportCamMotion(VtStr(odd.c_str())));
  }
  {
    FILE* f = std::fopen(odd.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[2] = {0, 0};
    EXPECT_EQ(std::fread(magic, 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_TRUE(magic[0] == 0x1f && magic[1] == 0x8b) << "not gzip";
  }
  VaMotion compressed;
  ASSERT_TRUE(compressed.readFile(VtStr(odd.c_str())));
  EXPECT_EQ(compressed.frameCount(), settings.frames);
  EXPECT_FALSE(exists(dir.file("pwned")) || exists(dir.file("pwned2")));
  // Numbers no set holds give no motion.
  VaMotion none;
  for (int n : {0, settings.cameras + 1}) EXPECT_FALSE(mw->makeCameraMotion(none, n)) << n;
  EXPECT_EQ(none.frameCount(), 0);
}

// A camera of a set with its own timing still gets one frame per master
// frame, numbered as the master's.
TEST_F(MotionExports, ACameraOfAnotherSetFollowsTheMastersFrames) {
  ASSERT_TRUE(mw->importTakeFile(VtStr(sample(kSampleTakeFile).c_str())));
  pvtest::drain();
  ASSERT_EQ(mw->cameraSets.sets.count(), 2);
  CameraSet* second = mw->cameraSets.sets[1];
  ASSERT_NE(second, mw->cameraSets.master);
  second->frameRate = 60;
  second->startTime = 0.05f;
  *second->calibration.data = *mw->cameraSets.master->calibration.data;
  second->rebuildCameraTransforms();
  const int camera = settings.cameras + 1;
  ASSERT_TRUE(mw->cameraSets.combined.isCameraValid(camera - 1));
  VaMotion motion;
  ASSERT_TRUE(mw->makeCameraMotion(motion, camera));
  ASSERT_EQ(motion.frameCount(), settings.frames);
  for (int k = 0; k < motion.frameCount(); ++k) {
    EXPECT_EQ(motion.frames[k]->id, k + 1);
    for (const VaVar& v : motion.frames[k]->values) EXPECT_TRUE(std::isfinite(v.value)) << k;
  }
}

TEST_F(MotionExports, ExportCamMotionCommand) {
  mw->projectPath = VtStr(dir.file("take1.pvp").c_str());
  selectCamera(1);
  std::string proposed, title;
  const std::string chosen = dir.file("motion/chosen.vmo");
  answerRecording(mw->exportCamMotionFileDialog, "exportCamMotionFileDialog", chosen, &proposed, &title);
  mw->exportCamMotionCommand();
  pvtest::drain();
  EXPECT_EQ(proposed, dir.file("motion/take1_cam2.vmo"));
  EXPECT_EQ(title, "Export Camera Motion");
  VaMotion back;
  EXPECT_TRUE(back.readFile(VtStr(chosen.c_str())));
  EXPECT_EQ(back.frameCount(), settings.frames);

  // A camera without calibration is refused before any dialog.
  mw->cameraSets.master->calibration.data->clearCamera(0);
  selectCamera(0);
  std::string text;
  answerErrorBox(&text);
  mw->exportCamMotionCommand();
  pvtest::drain();
  EXPECT_EQ(text, "The current camera has no calibration.");

  clearProject();
  answerErrorBox(&text);
  mw->exportCamMotionCommand();
  pvtest::drain();
  EXPECT_EQ(text, "There is no current camera set.");
}

// Export Animation and Export Master Animation propose their names; the
// chosen rig.anm has its side files in the data folders, read back into an
// animation with the model and the camera rig.
TEST_F(MotionExports, ExportMasterAnimationWritesTheSideFiles) {
  mw->projectPath = VtStr(dir.file("take1.pvp").c_str());
  mw->motion.dropSnapshot();  // changed: written, not referenced
  std::string proposed, title;
  answerRecording(mw->exportAnimFileDialog, "exportAnimFileDialog", "", &proposed, &title);
  mw->exportAnimationCommand();
  pvtest::drain();
  EXPECT_EQ(proposed, dir.file("anim/take1.anm"));
  EXPECT_EQ(title, "Export Animation");

  const std::string chosen = dir.file("anim/rig.anm");
  answerRecording(mw->exportAnimFileDialog, "exportAnimFileDialog", chosen, &proposed, &title);
  mw->exportMasterAnimationCommand();
  pvtest::drain();
  EXPECT_EQ(proposed, dir.file("anim/take1.master.anm"));
  for (const char* file : {"anim/rig.anm", "motion/rig.vmo", "motion/rig_cam.vmo", "dof/rig.dof"})
    EXPECT_TRUE(exists(dir.file(file))) << file;
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  const VaAnimData back = readAnimation(chosen);
  ASSERT_EQ(back.subAnimations.count(), 2);
  const VaAnimData& scene = *back.subAnimations[0];
  EXPECT_STREQ(scene.model.path.chars(), mw->graphicModelPath.chars());
  EXPECT_STREQ(scene.mapping.path.chars(), dir.file("dof/rig.dof").c_str());
  EXPECT_STREQ(scene.motion.path.chars(), dir.file("motion/rig.vmo").c_str());
  const VaAnimData& cameras = *back.subAnimations[1];
  ASSERT_EQ(cameras.subAnimations.count(), 1);
  EXPECT_STREQ(cameras.subAnimations[0]->model.path.chars(), "[camera]");
  EXPECT_STREQ(cameras.subAnimations[0]->motion.path.chars(), dir.file("motion/rig_cam.vmo").c_str());

  VagAnim* anim = VagNewAnimFromDescription(back, true);
  ASSERT_NE(anim, nullptr);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
  ASSERT_EQ(anim->children.size(), 2u);
  VagAnim* model = anim->children[0];
  EXPECT_NE(model->graphicModel(), nullptr);
  EXPECT_NE(model->motion(), nullptr);
  ASSERT_EQ(anim->children[1]->children.size(), 1u);
  VagAnim* rig = anim->children[1]->children[0];
  EXPECT_TRUE(isCameraRigModel(rig->graphicModel()));
  ASSERT_NE(rig->motion(), nullptr);
  EXPECT_EQ(rig->motion()->frameCount(), settings.frames);
  VagClearAnim(*anim);
  delete anim;
}

// The root name: "rig.anm" loses its extension, any other name stays whole.
TEST_F(MotionExports, RootNames) {
  mw->motion.dropSnapshot();
  struct Case {
    const char* chosen;
    const char* motion;
  };
  const Case cases[] = {
      {"anim/scene.txt", "motion/scene.txt.vmo"},
      {"anim/a b;$(x)'.anm", "motion/a b;$(x)'.vmo"},
      {"anim/noext", "motion/noext.vmo"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(mw->writeAnimationExport(VtStr(dir.file(c.chosen).c_str()), false)) << c.chosen;
    EXPECT_TRUE(exists(dir.file(c.motion))) << c.chosen;
    const std::string stem = std::string(c.motion).substr(0, std::string(c.motion).size() - 4);
    EXPECT_TRUE(exists(dir.file(stem + "_cam.vmo"))) << c.chosen;
  }
}

// Without master the cameras' animation carries the placement; with it the
// model carries the inverse. Either way the camera motion is the camera in
// its set's own coordinates, and the placement is left as it was.
TEST_F(MotionExports, PlacementGoesOnTheCamerasOrInvertedOnTheModel) {
  CameraSet& master = *mw->cameraSets.master;
  VaMotion unplaced;
  ASSERT_TRUE(mw->makeCameraMotion(unplaced, 1));
  const float pose[6] = {10, -20, 30, 15, -25, 40};
  setCameraSetPlacement(mw->cameraSets, master, pose);
  const std::string plain = dir.file("anim/plain.anm"), inverse = dir.file("anim/inverse.anm");
  ASSERT_TRUE(mw->writeAnimationExport(VtStr(plain.c_str()), false));
  ASSERT_TRUE(mw->writeAnimationExport(VtStr(inverse.c_str()), true));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(master.placement[i], pose[i]);

  VtPoint at, angles;
  const VaAnimData a = readAnimation(plain);
  ASSERT_EQ(a.subAnimations.count(), 2);
  a.subAnimations[0]->getTranslation(at);
  EXPECT_TRUE(at.x == 0 && at.y == 0 && at.z == 0);
  ASSERT_TRUE(a.subAnimations[1]->getTranslation(at));
  ASSERT_TRUE(a.subAnimations[1]->getRotation(angles));
  EXPECT_FLOAT_EQ(at.y, -20);
  EXPECT_FLOAT_EQ(angles.z, 40);

  const VaAnimData b = readAnimation(inverse);
  ASSERT_EQ(b.subAnimations.count(), 2);
  b.subAnimations[1]->getTranslation(at);
  EXPECT_TRUE(at.x == 0 && at.y == 0 && at.z == 0);
  ASSERT_TRUE(b.subAnimations[0]->getTranslation(at));
  ASSERT_TRUE(b.subAnimations[0]->getRotation(angles));
  VtCoordSystem placement, back, product;
  poseToMatrix(placement, pose);
  poseToMatrix(back, at, angles);
  VtCoordSystemMultiply(product, back, placement);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1 : 0, 1e-3) << r << c;

  VaMotion written;
  ASSERT_TRUE(written.readFile(VtStr(dir.file("motion/inverse_cam.vmo").c_str())));
  ASSERT_EQ(written.frameCount(), unplaced.frameCount());
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(written.frames[0]->values[k].value, unplaced.frames[0]->values[k].value, 1e-3) << k;
}

// An uncalibrated current camera gives no camera motion, the rest is
// exported; a movie master is named with the data folder as its variable;
// the set's own animations are copied under the cameras.
TEST_F(MotionExports, MovieMasterWithoutCalibratedCamera) {
  pvtest::ScopedEnv data{"ZENTU_DATA_DIR", dir.path().c_str()};
  CameraSet& master = *mw->cameraSets.master;
  master.calibration.data->clearCamera(0);
  selectCamera(0);
  master.kind = kCameraSetMovie;
  master.moviePath = VtStr(dir.file("movies/take1.mov").c_str());
  AnimSet* extra = new AnimSet;
  extra->animData.setModel("/models/prop.vgm");
  master.anims.children.append(extra);
  const std::string file = dir.file("anim/movie.anm");
  const bool written = mw->writeAnimationExport(VtStr(file.c_str()), false);
  master.kind = kCameraSetTake;
  ASSERT_TRUE(written);
  EXPECT_FALSE(exists(dir.file("motion/movie_cam.vmo")));

  const VaAnimData back = readAnimation(file);
  ASSERT_EQ(back.subAnimations.count(), 2);
  EXPECT_FALSE(back.subAnimations[0]->model.path.isNull());
  const VaAnimData& cameras = *back.subAnimations[1];
  ASSERT_EQ(cameras.subAnimations.count(), 2);
  const VtKeyNode* movie = cameras.subAnimations[0]->findUserValue("MOVIE");
  ASSERT_NE(movie, nullptr);
  EXPECT_STREQ(movie->value.chars(), "$ZENTU_DATA_DIR/movies/take1.mov");
  EXPECT_STREQ(cameras.subAnimations[1]->model.path.chars(), "/models/prop.vgm");
}

// A side file that cannot be written ends the export before the animation
// description, with the reason shown.
TEST_F(MotionExports, AFailedSideFileStopsTheExport) {
  // A plain file where the mapping's folder should be.
  ASSERT_EQ(rmdir(dir.file("dof").c_str()), 0);
  { std::ofstream(dir.file("dof")) << "x"; }
  std::string text;
  closeExceptionDialog(mw->mainForm, &text);
  const std::string file = dir.file("anim/rig.anm");
  EXPECT_FALSE(mw->writeAnimationExport(VtStr(file.c_str()), false));
  pvtest::drain();
  EXPECT_NE(text.find("dof already exists, but is not a directory."), std::string::npos) << text;
  EXPECT_FALSE(exists(file));
  EXPECT_FALSE(exists(dir.file("motion/rig_cam.vmo")));
}

// A fresh workspace has none of the data folders: the export makes the ones
// its side files go into.
TEST_F(MotionExports, MissingDataFoldersAreMade) {
  for (const char* folder : {"motion", "dof"}) ASSERT_EQ(rmdir(dir.file(folder).c_str()), 0);
  const std::string file = dir.file("anim/rig.anm");
  EXPECT_TRUE(mw->writeAnimationExport(VtStr(file.c_str()), true));
  for (const char* f : {"anim/rig.anm", "motion/rig_cam.vmo", "dof/rig.dof"})
    EXPECT_TRUE(exists(dir.file(f))) << f;
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
}

// An animation written outside the workspace (its folder question answered
// No) makes no data folder: the side files a missing folder would hold go
// beside the animation.
TEST_F(MotionExports, AnAnimationOutsideTheWorkspaceMakesNoFolders) {
  for (const char* folder : {"motion", "dof", "anim"}) ASSERT_EQ(rmdir(dir.file(folder).c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("chosen").c_str(), 0700), 0);
  const std::string file = dir.file("chosen/rig.anm");
  EXPECT_TRUE(mw->writeAnimationExport(VtStr(file.c_str()), true)) << pvtest::newestMessage();
  for (const char* f : {"chosen/rig.anm", "chosen/rig_cam.vmo", "chosen/rig.dof"})
    EXPECT_TRUE(exists(dir.file(f))) << f;
  for (const char* folder : {"motion", "dof", "anim"}) EXPECT_FALSE(exists(dir.file(folder))) << folder;
}

}  // namespace
