// The File menu's project, calibration, animation and motion commands on
// the sample project, opened through the main window on a test display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "capture/VhCalibrationData.h"
#include "animation/VagAnim.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/SampleWindow.h"
#include "motion/VaAnimData.h"
#include "setup/PendravineProject.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/tests/GuiProbe.h"

namespace {

class OpenProjectWindow : public pvtest::SampleWindow {};

TEST_F(OpenProjectWindow, SampleOpensWithItsTitleAndFrames) {
  EXPECT_EQ(title(), "sample.pvp");
  ASSERT_EQ(mw->cameraSets.sets.count(), 1);
  EXPECT_EQ(mw->cameraSets.current, mw->cameraSets.master);
  EXPECT_EQ(mw->playRangeStart(), 1);
  EXPECT_EQ(mw->playRangeEnd(), settings.frames);
  EXPECT_EQ(mw->motion.data->frameCount(), 1);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), "open_project_sample");
}

// Save Project As... writes the working model where the dialog says and
// renames the window; Open Project... opens what the dialog names.
TEST_F(OpenProjectWindow, SaveAsAndOpenThroughTheProjectDialog) {
  const std::string copy = dir.file("copy.pvp");
  answer(copy);
  mw->saveProjectAsCommand();
  pvtest::drain();
  EXPECT_EQ(access(copy.c_str(), R_OK), 0);
  EXPECT_STREQ(mw->projectPath.chars(), copy.c_str());
  EXPECT_EQ(title(), "copy.pvp");

  clearProject();
  EXPECT_EQ(mw->cameraSets.sets.count(), 0);
  answer(copy);
  mw->openProjectCommand();
  pvtest::drain();
  EXPECT_STREQ(mw->projectPath.chars(), copy.c_str());
  EXPECT_EQ(mw->cameraSets.sets.count(), 1);
  EXPECT_EQ(mw->playRangeEnd(), settings.frames);
}

TEST_F(OpenProjectWindow, SaveAsARelativeNameKeepsItRelative) {
  pvtest::InDirectory in(dir.path());
  ASSERT_EQ(mkdir("out", 0700), 0);
  ASSERT_TRUE(mw->saveProjectAs("out/b.pvp"));
  EXPECT_STREQ(mw->projectPath.chars(), "out/b.pvp");
  EXPECT_EQ(title(), "b.pvp");
  EXPECT_EQ(access("out/b.pvp", R_OK), 0);
}

// A save that fails is shown, and neither the path nor the title move.
TEST_F(OpenProjectWindow, AFailedSaveAsIsShownAndChangesNothing) {
  const VtStr before = mw->projectPath;
  std::string text;
  closeExceptionDialog(mw->mainForm, &text);
  EXPECT_FALSE(mw->saveProjectAs(VtStr(dir.file("missing/b.pvp").c_str())));
  pvtest::drain();
  EXPECT_FALSE(text.empty());
  EXPECT_STREQ(mw->projectPath.chars(), before.chars());
  EXPECT_EQ(title(), "sample.pvp");
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// A damaged project is refused with the reader's message: the old title and
// camera sets stay.
TEST_F(OpenProjectWindow, ADamagedProjectIsShownAndTheOldOneStays) {
  std::string bytes = pvtest::TempDir::read(sample(kSampleProjectFile));
  bytes.insert(bytes.size() / 2, "\n}}}GARBAGE: {\n");
  const std::string damaged = dir.write("damaged.pvp", bytes);
  CameraSet* set = mw->cameraSets.sets[0];
  std::string text;
  closeExceptionDialog(mw->mainForm, &text, "file_menu_damaged_project");
  answer(damaged);
  mw->openProjectCommand();
  pvtest::drain();
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(title(), "sample.pvp");
  EXPECT_STREQ(mw->projectPath.chars(), sample(kSampleProjectFile).c_str());
  ASSERT_EQ(mw->cameraSets.sets.count(), 1);
  EXPECT_EQ(mw->cameraSets.sets[0]->cameraCount(), set->cameraCount());
}

// Every dialog cancelled adds, changes and shows nothing; each is made once
// with its own name and the command's title.
TEST_F(OpenProjectWindow, CancelledDialogsChangeNothing) {
  const std::string projectFile = pvtest::TempDir::read(sample(kSampleProjectFile));
  struct Case {
    const char* name;
    VwFSDialog* dialog;
    void (MotifMainWindow::Impl::*command)();
    const char* title;
  };
  const Case cases[] = {
      {"openProjectDlg", &mw->openProjectDlg, &MotifMainWindow::Impl::openProjectCommand, "Open Project"},
      {"openProjectDlg", &mw->openProjectDlg, &MotifMainWindow::Impl::saveProjectAsCommand, "Save Project"},
      {"calFileSelectionDialog", &mw->calFileSelectionDialog, &MotifMainWindow::Impl::openCalibrationCommand,
       "Open Calibration"},
      {"animFileSelectionDialog", &mw->animFileSelectionDialog, &MotifMainWindow::Impl::openAnimationCommand,
       "Animation Selection"},
      {"motionFileDialog", &mw->motionFileDialog, &MotifMainWindow::Impl::openMotionCommand, "Open Motion"},
      {"motionFileDialog", &mw->motionFileDialog, &MotifMainWindow::Impl::saveMotionAsCommand, "Save Motion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string shownTitle;
    pvtest::AnswerScope answers;  // after the title it writes to: disarmed before it goes
    answerDialog(*c.dialog, c.name, "", &shownTitle);
    // Through std::invoke: in (mw->*command)() on a data member, GCC's vptr
    // check (ASan builds) calls on a pointer it never loaded.
    std::invoke(c.command, mw);
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers());
    EXPECT_EQ(shownTitle, c.title);
    Widget made = c.dialog->dialogWidget();
    EXPECT_STREQ(XtName(made), c.name);
    answerDialog(*c.dialog, c.name, "");
    std::invoke(c.command, mw);
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers());
    EXPECT_EQ(c.dialog->dialogWidget(), made);
  }
  EXPECT_EQ(title(), "sample.pvp");
  EXPECT_EQ(mw->cameraSets.sets.count(), 1);
  EXPECT_EQ(mw->motion.data->frameCount(), 1);
  EXPECT_STREQ(mw->motion.path.chars(), sample(kSampleMotionFile).c_str());
  EXPECT_EQ(pvtest::TempDir::read(sample(kSampleProjectFile)), projectFile);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// The commands that have nothing to work on say so without a dialog.
TEST_F(OpenProjectWindow, CommandsWithoutTheirDataSaySo) {
  clearProject();
  struct Case {
    void (MotifMainWindow::Impl::*command)();
    const char* message;
  };
  const Case cases[] = {
      {&MotifMainWindow::Impl::openCalibrationCommand, "There are no camera sets."},
      {&MotifMainWindow::Impl::openAnimationCommand, "No calibration has been opened."},
      {&MotifMainWindow::Impl::openMotionCommand, "No model has been loaded."},
      {&MotifMainWindow::Impl::saveMotionAsCommand, "No motion has been created or loaded."},
  };
  for (const Case& c : cases) {
    std::string text;
    pvtest::AnswerScope answers;
    answerErrorBox(&text);
    // Through std::invoke: in (mw->*command)() on a data member, GCC's vptr
    // check (ASan builds) calls on a pointer it never loaded.
    std::invoke(c.command, mw);
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers());
    EXPECT_EQ(text, c.message);
  }
  EXPECT_TRUE(mw->calFileSelectionDialog.isUncreated());
  EXPECT_TRUE(mw->animFileSelectionDialog.isUncreated());
  EXPECT_TRUE(mw->motionFileDialog.isUncreated());
}

TEST_F(OpenProjectWindow, OpenCalibrationThroughItsDialog) {
  mw->cameraAxisPaths1.setCount(2);
  answerDialog(mw->calFileSelectionDialog, "calFileSelectionDialog", sample(kSampleCalibrationFile));
  mw->openCalibrationCommand();
  pvtest::drain();
  EXPECT_STREQ(mw->calibrationPath.chars(), sample(kSampleCalibrationFile).c_str());
  EXPECT_EQ(mw->cameraAxisPaths1.count(), 0);
  EXPECT_EQ(mw->cameraSets.combined.merged.cameraCount(), settings.cameras);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// Without a calibration folder in the workspace, Open Calibration opens in
// the project's folder, asking nothing and making no folder; once the user
// went elsewhere, it opens there again.
TEST_F(OpenProjectWindow, OpenCalibrationStartsInTheProjectsFolder) {
  ASSERT_FALSE(VtIsDirectory(VtCalibDir().chars())) << VtCalibDir().chars();
  std::string shownIn;
  pvtest::whenShown(mw->mainForm, "calFileSelectionDialog", [&](Widget) {
    shownIn = mw->calFileSelectionDialog.directory().chars();
    mw->calFileSelectionDialog.pressButton(VwDialogClose);
  });
  mw->openCalibrationCommand();
  pvtest::drain();
  EXPECT_EQ(VtStr(shownIn.c_str()), VtJoinPath(VtDirName(mw->projectPath), ""));
  EXPECT_FALSE(VtIsDirectory(VtCalibDir().chars()));
  const std::string other = dir.file("elsewhere");
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  const std::string copy = other + "/copy.cal";
  { std::ofstream(copy) << pvtest::TempDir::read(sample(kSampleCalibrationFile)); }
  answerDialog(mw->calFileSelectionDialog, "calFileSelectionDialog", copy);
  mw->openCalibrationCommand();
  pvtest::drain();
  pvtest::whenShown(mw->mainForm, "calFileSelectionDialog", [&](Widget) {
    shownIn = mw->calFileSelectionDialog.directory().chars();
    mw->calFileSelectionDialog.pressButton(VwDialogClose);
  });
  mw->openCalibrationCommand();
  pvtest::drain();
  EXPECT_EQ(shownIn, other + "/");
  VtGlobalExceptionHandler().clear();
}

// Export Calibration and Export Animation without their workspace folders
// open in the project's folder: nothing asks to make a folder, and nothing
// is made.
TEST_F(OpenProjectWindow, ExportDialogsWithoutTheirFoldersStartInTheProjectsFolder) {
  ASSERT_TRUE(mw->openCalibrationFile(VtStr(sample(kSampleCalibrationFile).c_str())));
  const struct {
    const char* name;
    VwFSDialog& dialog;
    void (MotifMainWindow::Impl::*command)();
  } cases[] = {
      {"exportCalibrationFileDialog", mw->exportCalibrationFileDialog,
       &MotifMainWindow::Impl::exportCalibrationCommand},
      {"exportAnimFileDialog", mw->exportAnimFileDialog, &MotifMainWindow::Impl::exportAnimationCommand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shownIn;
    VwFSDialog& dialog = c.dialog;
    pvtest::whenShown(mw->mainForm, c.name, [&](Widget) {
      shownIn = dialog.directory().chars();
      dialog.pressButton(VwDialogClose);
    });
    std::invoke(c.command, mw);
    pvtest::drain();
    EXPECT_EQ(VtStr(shownIn.c_str()), VtJoinPath(VtDirName(mw->projectPath), ""));
  }
  EXPECT_FALSE(VtIsDirectory(VtCalibDir().chars()));
  EXPECT_FALSE(VtIsDirectory(VtAnimDir().chars()));
  VtGlobalExceptionHandler().clear();
}

// A file with more cameras than the sets is refused with the count text;
// the path and the axis paths are kept.
TEST_F(OpenProjectWindow, ACalibrationWithTooManyCamerasChangesNothing) {
  VhCalibrationData data;
  data.readFile(sample(kSampleCalibrationFile).c_str());
  data.setCameraCount(settings.cameras + 1);
  data.setCamera(settings.cameras, data.camera(0));
  const std::string wide = dir.file("wide.cal");
  ASSERT_TRUE(data.writeFile(wide.c_str()));
  const VtStr before = mw->calibrationPath;
  mw->cameraAxisPaths2.setCount(2);
  std::string text;
  closeExceptionDialog(mw->_view2DWidget(), &text);
  EXPECT_FALSE(mw->openCalibrationFile(VtStr(wide.c_str())));
  pvtest::drain();
  EXPECT_NE(text.find("The calibration file has 3 cameras, but the total number of cameras is 2"),
            std::string::npos)
      << text;
  EXPECT_STREQ(mw->calibrationPath.chars(), before.chars());
  EXPECT_EQ(mw->cameraAxisPaths2.count(), 2);
}

// An animation of the sample's model and motion replaces both and clears
// the problem set-up; it brings no mapping, so Open Motion says so.
TEST_F(OpenProjectWindow, OpenAnimationReplacesModelAndMotion) {
  VaAnimData description;
  description.setModel(sample(kSampleModelFile).c_str());
  description.setMotion(sample(kSampleMotionFile).c_str());
  const std::string anm = dir.file("walk.anm");
  ASSERT_TRUE(description.writeFile(VtStr(anm.c_str())));
  answerDialog(mw->animFileSelectionDialog, "animFileSelectionDialog", anm);
  mw->openAnimationCommand();
  pvtest::drain();
  ASSERT_TRUE(mw->modelAnims.anims[0]);
  EXPECT_TRUE(mw->modelAnims.anims[0]->graphicModel());
  EXPECT_EQ(mw->motion.data->frameCount(), 1);
  EXPECT_STREQ(mw->motion.path.chars(), sample(kSampleMotionFile).c_str());
  EXPECT_TRUE(mw->motion.isUnchangedSinceSaved());
  EXPECT_EQ(mw->problemSetup.probDef.data->bodyMaps.count(), 0);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  std::string text;
  answerErrorBox(&text);
  mw->openMotionCommand();
  pvtest::drain();
  EXPECT_EQ(text, "There is no graphic mapping in the animation.");
}

// Files that do not read change nothing of the model, the motion or the
// paths, and their reasons are shown.
TEST_F(OpenProjectWindow, UnreadableFilesChangeNothing) {
  const std::string junk = dir.write("junk.txt", "not a document\n");
  const VagGraphicModel* model = mw->modelAnims.anims[0]->graphicModel();
  const VaMotion* motion = mw->motion.data;
  const VtStr calibration = mw->calibrationPath;
  struct Case {
    const char* what;
    bool (MotifMainWindow::Impl::*operation)(const VtStr&);
    bool onView;
  };
  const Case cases[] = {
      {"calibration", &MotifMainWindow::Impl::openCalibrationFile, true},
      {"animation", &MotifMainWindow::Impl::openAnimationFile, true},
      {"motion", &MotifMainWindow::Impl::openMotionFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    pvtest::AnswerScope answers;
    closeExceptionDialog(c.onView ? mw->_view2DWidget() : mw->mainForm, &text);
    // Through std::invoke: in (mw->*command)() on a data member, GCC's vptr
    // check (ASan builds) calls on a pointer it never loaded.
    EXPECT_FALSE(std::invoke(c.operation, mw, VtStr(junk.c_str())));
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(mw->modelAnims.anims[0]->graphicModel(), model);
    EXPECT_EQ(mw->motion.data, motion);
    EXPECT_STREQ(mw->calibrationPath.chars(), calibration.chars());
    EXPECT_STREQ(mw->motion.path.chars(), sample(kSampleMotionFile).c_str());
  }
  EXPECT_EQ(title(), "sample.pvp");
}

// A motion whose variable count differs is only taken when the operator
// agrees to convert it.
TEST_F(OpenProjectWindow, OpenMotionAsksBeforeConverting) {
  const std::string wider = widerMotion();
  const int count = mw->motion.data->numSysVars();
  const VaMotion* old = mw->motion.data;
  std::string question;
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_CANCEL_BUTTON, &question);
  answerDialog(mw->motionFileDialog, "motionFileDialog", wider);
  mw->openMotionCommand();
  pvtest::drain();
  EXPECT_NE(
      pvtest::oneLine(question).find("The motion is not compatible with the problem setup. The motion has " +
                                     std::to_string(count + 2) + " variables, but the problem setup has " +
                                     std::to_string(count) + " variables."),
      std::string::npos)
      << question;
  EXPECT_EQ(mw->motion.data, old);
  EXPECT_STREQ(mw->motion.path.chars(), sample(kSampleMotionFile).c_str());

  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_OK_BUTTON);
  mw->rawPathValid = true;
  EXPECT_TRUE(mw->openMotionFile(VtStr(wider.c_str())));
  pvtest::drain();
  EXPECT_EQ(mw->motion.data->numSysVars(), count);
  EXPECT_STREQ(mw->motion.path.chars(), wider.c_str());
  EXPECT_FALSE(mw->rawPathValid);
}

TEST_F(OpenProjectWindow, ConfirmMotionVariableCountOffersTheConversion) {
  struct Case {
    int motionCount, setupCount;
    const char* button;
  };
  for (const Case& c : {Case{10, 12, "Add Variables"}, Case{12, 10, "Remove Variables"}}) {
    std::string label;
    pvtest::whenShown(mw->mainForm, "questionMessageBox", [&label](Widget box) {
      label = pvtest::xmStringResource(box, XmNokLabelString);
      pvtest::pressBoxButton(box, XmDIALOG_CANCEL_BUTTON);
    });
    EXPECT_FALSE(mw->confirmMotionVariableCount(c.motionCount, c.setupCount));
    EXPECT_EQ(label, c.button);
  }
}

// Save Motion As writes through the compressed stream under a name full of
// shell characters, which stays a name; the project then references the
// file instead of carrying the motion inline.
TEST_F(OpenProjectWindow, SaveMotionAsWritesTheFileAndTheProjectReferencesIt) {
  pvtest::InDirectory in(dir.path());
  const std::string name = dir.file("m;touch x.vmo.gz");
  answerDialog(mw->motionFileDialog, "motionFileDialog", name);
  mw->saveMotionAsCommand();
  pvtest::drain();
  EXPECT_EQ(access(name.c_str(), R_OK), 0);
  EXPECT_NE(access(dir.file("x").c_str(), F_OK), 0);
  EXPECT_NE(access("x", F_OK), 0);
  EXPECT_STREQ(mw->motion.path.chars(), name.c_str());
  VaMotion back;
  ASSERT_TRUE(back.readFile(VtStr(name.c_str())));
  EXPECT_TRUE(back == *mw->motion.data);

  ASSERT_TRUE(mw->saveProjectAs(VtStr(dir.file("again.pvp").c_str())));
  PendravineProject project;
  ASSERT_TRUE(project.readFile(VtStr(dir.file("again.pvp").c_str())));
  EXPECT_TRUE(project.motion.contents.isNull());
  EXPECT_STREQ(project.motion.path.chars(), name.c_str());
}

// A motion save that fails keeps the holder's path and state, so the next
// project save carries the changed motion inline.
TEST_F(OpenProjectWindow, AFailedMotionSaveKeepsTheOldSource) {
  mw->motion.data->frames[0]->values[0].value += 1.0f;
  ASSERT_FALSE(mw->motion.isUnchangedSinceSaved());
  std::string text;
  closeExceptionDialog(mw->mainForm, &text);
  EXPECT_FALSE(mw->saveMotionFile(VtStr(dir.file("missing/m.vmo").c_str())));
  pvtest::drain();
  EXPECT_FALSE(text.empty());
  EXPECT_STREQ(mw->motion.path.chars(), sample(kSampleMotionFile).c_str());
  EXPECT_FALSE(mw->motion.isUnchangedSinceSaved());

  ASSERT_TRUE(mw->saveProjectAs(VtStr(dir.file("again.pvp").c_str())));
  PendravineProject project;
  ASSERT_TRUE(project.readFile(VtStr(dir.file("again.pvp").c_str())));
  EXPECT_FALSE(project.motion.contents.isNull());
}

}  // namespace
