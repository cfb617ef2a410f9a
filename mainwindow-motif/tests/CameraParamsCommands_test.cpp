// Camera parameters of the current camera on the sample project: export
// and import through the camera-parameter file, the refusals, the table of
// installed parameters and the camera placed at the 3-D viewer's camera.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <cmath>
#include <fstream>
#include <string>

#include "mainwindow-motif/tests/SampleWindow.h"
#include "setup/CameraParams.h"
#include "setup/CameraSets.h"

namespace {

// Runs the main window's camera-parameter commands on a sample project whose master set has two
// cameras, and judges them by the calibration, the set's cameraParamTable, or a file read back
// through CameraParams. Cameras and table entries are indexed from 0, while calibration frames
// count from 1. The tests share the process-wide exception handler with the code they call, so a
// test clears it wherever an older message could be taken for the result of the next command.
// Edits made straight to a calibration must be followed by a rebuild of the transforms and the
// merged calibration before these are read.
void expectNear(const VtPoint& a, const VtPoint& b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class CameraParamsCommands : public pvtest::SampleWindow {
 protected:
  CameraSet* master() { return mw->cameraSets.master; }
  VhCalibration& calibration() { return *master()->calibration.data; }
  VtStr file(const char* name) { return VtStr(dir.file(name).c_str()); }
  // The check looks at the whole handler, so an error left by an earlier step fails here too. It
  // is an EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
  CameraParams readBack(const VtStr& path) {
    CameraParams params;
    params.readFile(path);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << path.chars();
    return params;
  }
  // Gives an empty string when the handler has no entry, so it can be streamed into any failure
  // text.
  std::string newestMessage() {
    const VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry();
    return e ? e->message().chars() : "";
  }
  // Camera 1 moves 2 inches along x per frame over calibration frames 1-3.
  void moveFirstCameraOverThreeFrames() {
    VhCalibration& cal = calibration();
    // Index 0 is camera 1. Frame k is stored before the step is applied, and the steps add up from
    // pass to pass.
    for (int k = 1; k <= 3; ++k) {
      cal.storeFrame(0, k);
      VtCoordSystem step;
      step.setTranslation(VtPoint(2, 0, 0));
      cal.moveCamera(step, 0);
    }
    // The calibration was edited directly, so the per-camera transforms and the combined cameras
    // derived from it are brought up to date here.
    master()->rebuildCameraTransforms();
    mw->_setCombinedCamerasToSceneFrame();
  }
  void select(CameraSet* set, int camera) {
    mw->_selectCameraSetAndCamera(set, camera);
    pvtest::drain();
  }
};

TEST_F(CameraParamsCommands, ExportThenImportGivesTheSameCamera) {
  moveFirstCameraOverThreeFrames();
  select(master(), 0);
  // A copy by value: the import below rewrites the live calibration, and this one keeps the poses
  // to compare with.
  const VhCalibration before = calibration();
  const VtStr first = file("first.cpf");
  ASSERT_TRUE(mw->exportCameraParams(master(), first, false)) << newestMessage();
  const CameraParams exported = readBack(first);
  ASSERT_EQ(exported.frames.count(), 3);

  // Without this, an error left by the export would be counted against the import.
  VtGlobalExceptionHandler().clear();
  testing::internal::CaptureStderr();  // the matrices' trace
  EXPECT_TRUE(mw->importCameraParams(master(), first)) << newestMessage();
  testing::internal::GetCapturedStderr();
  pvtest::drain();
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << newestMessage();
  // Camera 0 uses entry 0, so one entry is enough; the table may be longer.
  ASSERT_GE(master()->cameraParamTable.count(), 1);
  EXPECT_EQ(master()->cameraParamTable[0].frames.count(), 3);
  ASSERT_EQ(calibration().frameCount(0), 3);
  ASSERT_EQ(master()->cameraTransforms[0].count(), 3);

  // The camera stands where it stood at every frame.
  for (int k = 1; k <= 3; ++k) {
    // setFrame changes the calibration it is called on, so each pass works on fresh copies and
    // leaves both originals at their own frame.
    VhCalibration a(before), b(calibration());
    a.setFrame(k);
    b.setFrame(k);
    // The camera moves 2 inches per frame, so frames shifted by one would miss by 40 times this
    // tolerance.
    expectNear(b.position(0), a.position(0), 0.05f, "position at frame " + std::to_string(k));
  }
  // And writes out again as it was read.
  const VtStr second = file("second.cpf");
  ASSERT_TRUE(mw->exportCameraParams(master(), second, false)) << newestMessage();
  const CameraParams again = readBack(second);
  // Must hold before the loop, which indexes both frame lists by the same i.
  ASSERT_EQ(again.frames.count(), exported.frames.count());
  for (int i = 0; i < again.frames.count(); ++i) {
    const CameraParams::Frame& x = *exported.frames[i];
    const CameraParams::Frame& y = *again.frames[i];
    EXPECT_EQ(y.frameId, x.frameId);
    expectNear(y.translation.value(), x.translation.value(), 0.05f, "translation " + std::to_string(i));
    expectNear(y.rotation.value(), x.rotation.value(), 1e-3f, "rotation " + std::to_string(i));
    EXPECT_NEAR(y.fovX.value(), x.fovX.value(), 1e-3f);
    EXPECT_NEAR(y.fovY.value(), x.fovY.value(), 1e-3f);
  }
  // The other camera was not touched.
  VhCalibration a(before), b(calibration());
  // A tolerance of 0 asks for equal values: the import may not even round the other camera.
  expectNear(b.position(1), a.position(1), 0.0f, "camera 2");
}

TEST_F(CameraParamsCommands, FilesThatCannotBeInstalledLeaveTheCamera) {
  select(master(), 1);
  CameraParams late;
  late.rotationOrder = VtDArray<int>{1, 2, 3};
  late.fovX = 0.5f;
  late.fovY = 0.4f;
  // The set covers frames 1-12: frame 1 fits, 40 is the first that doesn't, and the expected
  // message names 40 and not 50.
  for (int id : {1, 40, 50}) {
    CameraParams::Frame* f = late.addFrame(id);
    f->translation = VtPoint(0, 0, 100);
    f->rotation = VtPoint(0, 0, 0);
  }
  ASSERT_TRUE(late.writeFile(file("late.cpf")));
  // Writing succeeds without a rotation; the refusal is expected only when the file is imported.
  CameraParams noRotation;
  noRotation.translation = VtPoint(0, 0, 100);
  noRotation.fovX = 0.5f;
  noRotation.fovY = 0.4f;
  ASSERT_TRUE(noRotation.writeFile(file("norotation.cpf")));

  struct Case {
    const char* file;
    std::string message;  // empty: any error of the reader
  };
  const Case cases[] = {
      {"late.cpf",
       "The camera parameters has values for frame 40, but the frame range of this camera set is 1-12."},
      {"norotation.cpf", "No ROTATION or ROTATION_MATRIX specified."},
      {"missing.cpf", ""},
  };
  const VhCalibration before = calibration();
  for (const Case& c : cases) {
    // Cleared for each case, so that the message of the case before can't pass for this one's.
    VtGlobalExceptionHandler().clear();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mw->importCameraParams(master(), file(c.file))) << c.file;
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << c.file;
    if (!c.message.empty()) {
      EXPECT_EQ(newestMessage(), c.message);
    }
    EXPECT_TRUE(calibration() == before) << c.file;
    // The table may have grown, but no entry may keep frames of a refused file, such as the three
    // of late.cpf.
    for (const CameraParams& p : master()->cameraParamTable) EXPECT_TRUE(p.frames.isEmpty()) << c.file;
  }
}

// Messages pending before the import are neither taken for its failure nor
// lost.
TEST_F(CameraParamsCommands, AnImportIsJudgedByItsOwnMessages) {
  select(master(), 0);
  ASSERT_TRUE(mw->exportCameraParams(master(), file("cam1.cpf"), false));
  VtGlobalExceptionHandler().clear();
  // Left pending on purpose: the import must still return true, and this must still be the newest
  // message afterwards.
  VtReportError("Earlier trouble.");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(mw->importCameraParams(master(), file("cam1.cpf")));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(newestMessage(), "Earlier trouble.");
  VtGlobalExceptionHandler().clear();
}

TEST_F(CameraParamsCommands, PlacingTheCameraAtTheViewGrowsTheTable) {
  select(master(), 1);
  EXPECT_TRUE(master()->cameraParamTable.isEmpty());
  VtCoordSystem view;  // looks along -z from (10, 20, 300), turned about y
  const float a = 0.3f;
  // A turn by 0.3 radians about y touches only the x and z rows: cosine 0.955 on the diagonal,
  // sine 0.296 with opposite signs off it.
  view.m[0][0] = std::cos(a);
  view.m[0][2] = -std::sin(a);
  view.m[2][0] = std::sin(a);
  view.m[2][2] = std::cos(a);
  view.setTranslation(VtPoint(10, 20, 300));
  testing::internal::CaptureStderr();
  mw->setCameraFromView(view);
  testing::internal::GetCapturedStderr();
  pvtest::drain();
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << newestMessage();

  // Camera index 1 needs two entries, so entry 0 is made as a filler and must stay without values.
  ASSERT_EQ(master()->cameraParamTable.count(), 2);
  const CameraParams& empty = master()->cameraParamTable[0];
  EXPECT_TRUE(empty.frames.isEmpty());
  EXPECT_TRUE(empty.translation.isNull());
  EXPECT_TRUE(empty.rotationMatrix.isNull());
  const CameraParams& placed = master()->cameraParamTable[1];
  // 0.785398 is a quarter of pi, a field of view of 45 degrees on both axes.
  EXPECT_FLOAT_EQ(placed.fovX.value(), 0.785398f);
  EXPECT_FLOAT_EQ(placed.fovY.value(), 0.785398f);
  EXPECT_EQ(placed.imageSize.value().width, settings.width);

  // Looking through the camera gives the view back.
  const VtNullable<VtCoordSystem> seen = mw->threeDDialogClient.currentCameraTransform();
  ASSERT_FALSE(seen.isNull());
  // Rows 0 to 2 hold the rotation and row 3 the translation, which gets the wider tolerance
  // because its values run up to 300. The fourth column is not compared.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(seen.value().m[r][c], view.m[r][c], r < 3 ? 1e-3f : 0.05f) << r << "," << c;
  // The lens had neither focal length nor aperture: the film-back record
  // is made, with no height.
  ASSERT_EQ(master()->cameraParams.count(), 2);
  EXPECT_TRUE(master()->cameraParams[1].filmBackHeight.isNull());
}

TEST_F(CameraParamsCommands, WithoutACurrentCameraTheViewChangesNothing) {
  select(master(), 0);
  // Set after select(), so the set stays current and only its camera is missing.
  master()->currentCamera = -1;
  const VhCalibration before = calibration();
  testing::internal::CaptureStderr();
  mw->setCameraFromView(VtCoordSystem());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No current camera\n");
  EXPECT_TRUE(calibration() == before);
  EXPECT_TRUE(master()->cameraParamTable.isEmpty());
}

// A second set of two cameras placed 50 inches along x: its second camera
// is camera 4 of all, and the baked file shows it where the merged
// calibration has it.
TEST_F(CameraParamsCommands, ABakedExportNumbersTheCameraAcrossAllSets) {
  CameraSet* other = mw->_createCameraSet(kCameraSetRawData, "other");
  // Two cameras here and two in the master make the merged count of 4 asserted below.
  other->rawData.data->cameraCount = 2;
  *other->calibration.data = calibration();
  other->imageWidth = settings.width;
  other->imageHeight = settings.height;
  // Index 1 in this set follows the master's two cameras, so it is index 3 in the merged
  // calibration.
  other->currentCamera = 1;
  const float pose[6] = {50, 0, 0, 0, 0, 0};
  setCameraSetPlacement(mw->cameraSets, *other, pose);
  // Rebuilds the merged calibration with the new set and its placement, which the baked export is
  // compared with.
  mw->_setCombinedCamerasToSceneFrame();
  ASSERT_EQ(mw->cameraSets.combined.merged.cameraCount(), 4);

  ASSERT_TRUE(mw->exportCameraParams(other, file("plain.cpf"), false)) << newestMessage();
  ASSERT_TRUE(mw->exportCameraParams(other, file("baked.cpf"), true)) << newestMessage();
  const CameraParams plain = readBack(file("plain.cpf"));
  const CameraParams baked = readBack(file("baked.cpf"));
  const VhCalibration& merged = mw->cameraSets.combined.merged;
  expectNear(baked.translation.value(), merged.position(3), 0.05f, "baked");
  // The unbaked file stays in the set's own space, so it matches the master's camera, whose
  // calibration was copied.
  expectNear(plain.translation.value(), calibration().position(1), 0.05f, "plain");
  // The placement moves x by 50, so the two files must differ clearly; a baked flag without effect
  // would give 0.
  EXPECT_GT(std::fabs(baked.translation.value().x - plain.translation.value().x), 10.0f);
}

TEST_F(CameraParamsCommands, ExportRefusesACameraWithoutCoefficients) {
  select(master(), 1);
  calibration().clearCamera(1);
  EXPECT_FALSE(mw->exportCameraParams(master(), file("none.cpf"), false));
  EXPECT_EQ(newestMessage(), "The current camera has no params.");
  // The refusal must not leave a file behind, not even an empty one.
  EXPECT_NE(access(dir.file("none.cpf").c_str(), F_OK), 0);
}

// A lens of a focal length alone takes the rest from the calibration.
TEST_F(CameraParamsCommands, ACalibratedCameraCompletesTheLens) {
  select(master(), 0);
  CameraLens lens;
  lens.focalLength = 2.0f;
  EXPECT_TRUE(mw->setCurrentCameraLens(lens)) << newestMessage();
  ASSERT_GE(master()->cameraParams.count(), 1);
  // Asserted first, since value() on the next line needs a height to be there.
  ASSERT_FALSE(master()->cameraParams[0].filmBackHeight.isNull());
  EXPECT_GT(master()->cameraParams[0].filmBackHeight.value(), 0.0f);
}

// The cameras dialog's menu items reach the commands.
TEST_F(CameraParamsCommands, TheCamerasDialogClientForwards) {
  select(master(), 0);
  VtGlobalExceptionHandler().clear();
  mw->camerasDialogMotifClient.exportCameraParams(master(), file("dialog.cpf"), false);
  // Stricter than hasError: the client's result isn't looked at here, so even a warning counts as
  // a failure.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << newestMessage();
  ASSERT_EQ(access(dir.file("dialog.cpf").c_str(), F_OK), 0);
  testing::internal::CaptureStderr();
  mw->camerasDialogMotifClient.importCameraParams(master(), file("dialog.cpf"));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << newestMessage();
  ASSERT_GE(master()->cameraParamTable.count(), 1);
  EXPECT_FALSE(master()->cameraParamTable[0].translation.isNull());
}

}  // namespace
