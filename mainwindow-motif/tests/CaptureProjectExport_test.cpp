// File > Export Calibration... and File > Export Capture Project... of the
// sample project, read back with the project's own readers.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <sys/stat.h>

#include <cmath>
#include <string>

#include "capture/VhCalibration.h"
#include "capture/VhProject.h"
#include "capture/VhRawData.h"
#include "mainwindow-motif/tests/SampleWindow.h"
#include "media/VgImageFile.h"
#include "setup/GlobIdData.h"

namespace {

class CaptureProjectExport : public pvtest::SampleWindow {
 protected:
  bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // Every problem set-up document counts as changed, so each is written.
  void changeProblemSetup() {
    mw->problemSetup.probDef.dropSnapshot();
    mw->problemSetup.bodyDef.dropSnapshot();
    mw->problemSetup.limits.dropSnapshot();
  }
};

TEST_F(CaptureProjectExport, WritesTheFolderAndTheProjectBesideIt) {
  changeProblemSetup();
  ASSERT_EQ(mkdir(dir.file("capture").c_str(), 0700), 0);
  const std::string prj = dir.file("capture/take1.prj");
  ASSERT_TRUE(mw->exportCaptureProject(VtStr(prj.c_str())));
  pvtest::drain();
  const std::string folder = dir.file("capture/take1/");
  for (const char* name :
       {"take1.raw", "take1.gid", "take1.pdf", "take1.lmt", "take1.bdf", "take1.cal", "images"})
    EXPECT_TRUE(exists(folder + name)) << name;
  // The motion was not changed: referenced where it is, not copied.
  EXPECT_FALSE(exists(folder + "take1.vmo"));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  VhProject project;
  ASSERT_TRUE(project.readFile(VtStr(prj.c_str())));
  EXPECT_STREQ(project.rawDataFile().chars(), (folder + "take1.raw").c_str());
  EXPECT_STREQ(project.motionFile().chars(), sample(kSampleMotionFile).c_str());
  EXPECT_STREQ(project.calibrationFile().chars(), (folder + "take1.cal").c_str());
  EXPECT_STREQ(project.limitsFile().chars(), (folder + "take1.lmt").c_str());

  // The raw data are the combined frames over the master's range.
  VhRawData raw;
  ASSERT_TRUE(raw.readFile(VtStr((folder + "take1.raw").c_str())));
  EXPECT_EQ(raw.lastFrameId(), settings.frames);
  EXPECT_EQ(raw.cameraCount, settings.cameras);
  VhRDFrame combined;
  VtDArray<GIDCamera*> combinedIds;
  for (int f : {1, settings.frames}) {
    mw->_buildCombinedFrame(combined, combinedIds, mw->cameraSets.sets, f, f);
    ASSERT_TRUE(raw.frame(f));
    EXPECT_TRUE(*raw.frame(f) == combined) << f;
  }
  for (GIDCamera* c : combinedIds) delete c;
  GlobIdData ids;
  EXPECT_TRUE(ids.readFile(VtStr((folder + "take1.gid").c_str()), raw));

  // The set-up documents read back equal to the open ones.
  VhProbDefData problem;
  ASSERT_TRUE(problem.readFile((folder + "take1.pdf").c_str()));
  EXPECT_TRUE(problem == *mw->problemSetup.probDef.data);
  VhLimitData limits;
  ASSERT_TRUE(limits.readFile((folder + "take1.lmt").c_str()));
  EXPECT_TRUE(limits == *mw->problemSetup.limits.data);
  VhBodyDefData body;
  ASSERT_TRUE(body.readFile((folder + "take1.bdf").c_str(), problem));
  EXPECT_TRUE(body == *mw->problemSetup.bodyDef.data);

  // The calibration reads back to the merged one.
  VhCalibration calibration;
  ASSERT_TRUE(calibration.readFile((folder + "take1.cal").c_str()));
  EXPECT_EQ(calibration.cameraCount(), mw->cameraSets.combined.merged.cameraCount());

  // One image per camera at the current frame, at the frames' size.
  const int frame = mw->_currentFrameId();
  for (int c = 1; c <= settings.cameras; ++c) {
    const std::string image = folder + "images/" + std::to_string(frame) + "." + std::to_string(c) + ".jpeg";
    int width = 0, height = 0;
    VgReadImageSize(VtStr(image.c_str()), width, height);
    EXPECT_EQ(width, settings.width) << image;
    EXPECT_EQ(height, settings.height) << image;
  }
}

// All placements 0 and a calibration file of the project: the file is named,
// no copy is written.
TEST_F(CaptureProjectExport, TheProjectsCalibrationFileIsNamed) {
  ASSERT_TRUE(mw->openCalibrationFile(VtStr(sample(kSampleCalibrationFile).c_str())));
  const std::string prj = dir.file("take1.prj");
  ASSERT_TRUE(mw->exportCaptureProject(VtStr(prj.c_str())));
  pvtest::drain();
  EXPECT_FALSE(exists(dir.file("take1/take1.cal")));
  VhProject project;
  ASSERT_TRUE(project.readFile(VtStr(prj.c_str())));
  EXPECT_STREQ(project.calibrationFile().chars(), sample(kSampleCalibrationFile).c_str());
}

// A document that cannot be written stops the export: its reason is shown
// and no project file names the half-written folder.
TEST_F(CaptureProjectExport, AFailedWriteStopsBeforeTheProjectFile) {
  changeProblemSetup();
  ASSERT_EQ(mkdir(dir.file("take1").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("take1/take1.lmt").c_str(), 0700), 0);
  std::string text;
  closeExceptionDialog(mw->mainForm, &text);
  EXPECT_FALSE(mw->exportCaptureProject(VtStr(dir.file("take1.prj").c_str())));
  pvtest::drain();
  EXPECT_FALSE(text.empty());
  EXPECT_FALSE(exists(dir.file("take1.prj")));
  EXPECT_FALSE(exists(dir.file("take1/take1.bdf")));
}

TEST_F(CaptureProjectExport, RefusedPaths) {
  const std::string file = dir.write("plain.txt", "x");
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {dir.file("take1.PRJ"), "Capture projects must have .prj extension."},
      {dir.file("take1"), "Capture projects must have .prj extension."},
      {file + "/take1.prj", "Could not create directory " + file + "/take1."},
  };
  for (const Case& c : cases) {
    std::string text;
    pvtest::AnswerScope answers;  // gone before the text is
    answerErrorBox(&text);
    EXPECT_FALSE(mw->exportCaptureProject(VtStr(c.path.c_str())));
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers());
    EXPECT_EQ(pvtest::oneLine(text), c.message);
  }
  EXPECT_FALSE(exists(dir.file("take1.PRJ")));
}

// A set without images ahead of the take: its camera writes no image and
// the take's cameras keep their numbers across all sets (2 and 3).
TEST_F(CaptureProjectExport, ImagesKeepTheCameraNumbersOfAllSets) {
  CameraSet* blank = mw->_createCameraSet(kCameraSetRawData, "noimages");
  blank->rawData.data->cameraCount = 1;
  VtDArray<CameraSet*>& sets = mw->cameraSets.sets;
  ASSERT_EQ(sets.count(), 2);
  sets[1] = sets[0];
  sets[0] = blank;
  mw->cameraSets.combined.update();
  const std::string prj = dir.file("take1.prj");
  ASSERT_TRUE(mw->exportCaptureProject(VtStr(prj.c_str())));
  pvtest::drain();
  const std::string images = dir.file("take1/images/") + std::to_string(mw->_currentFrameId()) + ".";
  EXPECT_FALSE(exists(images + "1.jpeg"));
  for (int c = 2; c <= settings.cameras + 1; ++c)
    EXPECT_TRUE(exists(images + std::to_string(c) + ".jpeg")) << c;
  EXPECT_FALSE(exists(images + std::to_string(settings.cameras + 2) + ".jpeg"));
}

// Shell meta-characters are only part of the names.
TEST_F(CaptureProjectExport, AShellLikeNameIsOnlyAName) {
  const std::string base = "t;touch pwned $(touch pwned2)`touch pwned3`|x";
  ASSERT_TRUE(mw->exportCaptureProject(VtStr(dir.file(base + ".prj").c_str())));
  pvtest::drain();
  EXPECT_TRUE(exists(dir.file(base + ".prj")));
  EXPECT_TRUE(exists(dir.file(base + "/" + base + ".raw")));
  for (const char* stray : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(exists(dir.file(stray))) << stray;
    EXPECT_FALSE(exists(stray)) << stray;
  }
}

// "Some cameras have no calibration.": Cancel stops, Export Anyway goes on
// to the file dialog.
TEST_F(CaptureProjectExport, UncalibratedCamerasAreAskedAbout) {
  ASSERT_TRUE(mw->importTakeFile(VtStr(sample(kSampleTakeFile).c_str())));
  pvtest::drain();
  std::string question;
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_CANCEL_BUTTON, &question);
  mw->exportCaptureProjectCommand();
  pvtest::drain();
  EXPECT_EQ(pvtest::oneLine(question), "Some cameras have no calibration.");
  EXPECT_TRUE(mw->exportProjectDialog.isUncreated());

  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_OK_BUTTON);
  std::string title;
  answerDialog(mw->exportProjectDialog, "exportProjectFileDialog", "", &title);
  mw->exportCaptureProjectCommand();
  pvtest::drain();
  EXPECT_EQ(title, "Export Capture Project");
}

TEST_F(CaptureProjectExport, ExportCalibration) {
  const std::string cal = dir.file("merged.cal");
  ASSERT_TRUE(mw->writeCalibration(VtStr(cal.c_str())));
  VhCalibration back;
  ASSERT_TRUE(back.readFile(cal.c_str()));
  ASSERT_EQ(back.cameraCount(), settings.cameras);
  const VhCalibration& merged = mw->cameraSets.combined.merged;
  for (int c = 0; c < settings.cameras; ++c) {
    EXPECT_EQ(back.isCameraValid(c), merged.isCameraValid(c)) << c;
    for (int k = 0; k < VhCalibration::kCoefficientCount; ++k)
      EXPECT_NEAR(back.coefficient(c, k), merged.coefficient(c, k),
                  1e-4f * (1.0f + std::fabs(merged.coefficient(c, k))))
          << c << "," << k;
  }

  std::string title;
  answerDialog(mw->exportCalibrationFileDialog, "exportCalibrationFileDialog", "", &title);
  mw->exportCalibrationCommand();
  pvtest::drain();
  EXPECT_EQ(title, "Export Calibration");

  clearProject();
  std::string text;
  answerErrorBox(&text);
  mw->exportCalibrationCommand();
  pvtest::drain();
  EXPECT_EQ(text, "The current project has no calibration.");
}

}  // namespace
