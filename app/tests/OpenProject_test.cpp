// Opening and installing projects on a controller without a window: the
// sample project, read errors, a project without camera sets, File > New,
// and the model/problem set-up/motion install with its refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/DefaultMapping.h"
#include "app/sample/SampleProject.h"
#include "app/tests/FakeMainWindow.h"
#include "capture/VhCalibration.h"
#include "capture/VhRawData.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::FakeMainWindow;

// Each test gets its own folder with a freshly written sample project, so a test may delete,
// rename or rewrite the files without harm to the next one. The members are destroyed in reverse
// order, so the window goes before the folder its project came from.
class OpenProjectTest : public ::testing::Test {
 protected:
  // The exception handler is global to the process, so it is emptied before and after each test; a
  // message left by one test would otherwise be taken for a failure in the next. A failed
  // assertion here keeps the test body from running on a half-written project.
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.cameras = 2;
    s.frames = 8;
    s.width = 160;
    s.height = 120;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s)) << pvtest::newestMessage();
    fake.importTakeResult = true;
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  std::string file(const char* name) const { return dir.file(name); }
  // Fills in the path alone. The tests pass a default FileSource for a document that is not given.
  FileSource source(const char* name) const {
    FileSource f;
    f.path = VtStr(file(name).c_str());
    return f;
  }
  // A file that cannot be opened gives an empty string, not a failure. Two unreadable files would
  // thus compare equal, so the tests assert that the save worked before they compare bytes.
  static std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty: it would be found at every
  // position and the loop would not end.
  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }

  pvtest::TempDir dir;
  FakeMainWindow fake;
};

TEST_F(OpenProjectTest, SampleInstallsEverythingAndNamesTheFile) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()))
      << (fake.errors.empty() ? "" : fake.errors.back());
  // The streamed text is evaluated on failure only, when the list has at least one entry, so
  // front() is not called on an empty list.
  EXPECT_TRUE(fake.errors.empty()) << fake.errors.front();
  EXPECT_EQ(fake.title, "sample.pvp");
  EXPECT_STREQ(fake.projectPath.chars(), file(kSampleProjectFile).c_str());

  ASSERT_EQ(fake.cameraSets.sets.count(), 1);
  EXPECT_EQ(fake.cameraSets.master, fake.cameraSets.sets[0]);
  EXPECT_EQ(fake.cameraSets.current, fake.cameraSets.master);
  EXPECT_STREQ(fake.graphicModelPath.chars(), file(kSampleModelFile).c_str());
  ASSERT_NE(fake.modelAnims.anims[0], nullptr);
  ASSERT_NE(fake.modelAnims.anims[0]->graphicModel(), nullptr);
  // One model object serves both animations, so a change to it shows in both. What differs is the
  // drawing: the first is wire frame, the second is not.
  EXPECT_EQ(fake.modelAnims.anims[0]->graphicModel(), fake.modelAnims.anims[1]->graphicModel());
  EXPECT_TRUE(fake.modelAnims.anims[0]->drawOptions.wireFrame);
  EXPECT_FALSE(fake.modelAnims.anims[1]->drawOptions.wireFrame);
  EXPECT_STREQ(fake.problemSetup.probDef.path.chars(), file(kSampleProblemFile).c_str());
  EXPECT_STREQ(fake.problemSetup.bodyDef.path.chars(), file(kSampleBodyFile).c_str());
  EXPECT_TRUE(fake.analyzeManager.isConfigured());
  ASSERT_EQ(fake.motion.data->frameCount(), 1);
  // The motion must have as many system variables as the configured set-up; with another count
  // _setMotion would ask the operator first.
  EXPECT_EQ(fake.motion.data->numSysVars(), fake.analyzeManager.sysVarCount());
  EXPECT_STREQ(fake.motion.path.chars(), file(kSampleMotionFile).c_str());
  EXPECT_EQ(fake.modelAnims.anims[0]->motion(), fake.motion.data);
  // MARKED_RANGE as stored; the tracking defaults without TRACKING_* keywords.
  EXPECT_DOUBLE_EQ(fake.firstMarkTime, 0.0);
  // SetUp wrote 8 frames, so the last one lies 7 intervals after the first: 7 / 30 is about
  // 0.2333. The tolerance leaves room for the rounding of the stored number.
  EXPECT_NEAR(fake.lastMarkTime, 7.0 / 30.0, 1e-5);
  EXPECT_EQ(fake.templateSize, 10);
  EXPECT_FLOAT_EQ(fake.trackingMaxError, 0.01f);
  EXPECT_EQ(fake.trackingNormalization, 1);
  EXPECT_EQ(fake.trackingAdaptivePercent, 0);
  EXPECT_EQ(fake.trackingSearchExtension, 10);
  EXPECT_EQ(fake.globSize, 4);
  EXPECT_FLOAT_EQ(fake.markerSize, 0.3f);
}

TEST_F(OpenProjectTest, RelativePathIsStoredAbsolute) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  const std::string folder = dir.path().substr(dir.path().rfind('/') + 1);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // With a folder such as /tmp/abc this opens "../abc/./sample.pvp" from within /tmp/abc. Both the
  // ".." and the "." must be gone from the stored path. The result is kept in a variable because
  // the working directory has to be put back before anything is asserted on it.
  const bool opened = fake.openProject(("../" + folder + "/./sample.pvp").c_str());
  // The working directory belongs to the whole process. Left in the temporary folder, it would
  // change what relative paths mean in later tests.
  ASSERT_EQ(chdir(old), 0);
  ASSERT_TRUE(opened);
  EXPECT_STREQ(fake.projectPath.chars(), file(kSampleProjectFile).c_str());
  EXPECT_EQ(fake.title, "sample.pvp");
}

// A first frame that cannot be read is told, but the project is open all
// the same: the title and the path name it.
TEST_F(OpenProjectTest, AFirstFrameThatCannotBeReadStillNamesTheProject) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
  } cases[] = {
      {"a missing picture", [](const std::string& path) { unlink(path.c_str()); }},
      {"a named pipe",
       [](const std::string& path) {
         // The regular file must go first, since mkfifo refuses a path that exists. Opening a pipe
         // that has no writer blocks a plain read, so a reader that does not look at the kind of
         // file would hang here instead of failing.
         unlink(path.c_str());
         mkfifo(path.c_str(), 0600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder and each spoils cam1.chn, so the project is written again, with
    // the settings of SetUp, before every case.
    SampleSettings small;
    small.cameras = 2;
    small.frames = 8;
    small.width = 160;
    small.height = 120;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), small)) << pvtest::newestMessage();
    c.spoil(file("cam1.chn"));
    // The title the window has while the failure is shown over it.
    struct Window : FakeMainWindow {
      // The title is noted before the call is passed on, so it is the one in place while the
      // message is pending. A report without messages leaves the note alone. If nothing is ever
      // reported, the initial text stays and the comparison below fails.
      bool reportPendingError() override {
        if (VtGlobalExceptionHandler().hasMessages()) titleWhenTold = title;
        return FakeMainWindow::reportPendingError();
      }
      std::string titleWhenTold = "(nothing told)";
    } window;
    window.importTakeResult = true;
    window.readTakeFiles = true;
    // The return value is not looked at; the recorded errors, the title and the path carry the
    // result.
    window.openProject(file(kSampleProjectFile).c_str());
    EXPECT_FALSE(window.errors.empty()) << "the frame's failure is told";
    EXPECT_EQ(window.titleWhenTold, "sample.pvp");
    EXPECT_EQ(window.title, "sample.pvp");
    EXPECT_STREQ(window.projectPath.chars(), file(kSampleProjectFile).c_str());
  }
}

TEST_F(OpenProjectTest, ReadErrorKeepsTheOpenProject) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  // The address is kept to show that the failed open leaves the very same camera set object in
  // place, not an equal one built again.
  CameraSet* before = fake.cameraSets.sets[0];
  const std::string missing = file("none.pvp");
  EXPECT_FALSE(fake.openProject(missing.c_str()));
  ASSERT_FALSE(fake.errors.empty());
  EXPECT_NE(fake.errors.back().find(missing), std::string::npos) << fake.errors.back();
  EXPECT_EQ(fake.title, "sample.pvp");
  EXPECT_STREQ(fake.projectPath.chars(), file(kSampleProjectFile).c_str());
  ASSERT_EQ(fake.cameraSets.sets.count(), 1);
  EXPECT_EQ(fake.cameraSets.sets[0], before);
}

// A project-level calibration that is missing fails the whole open, unlike a missing motion, which
// is reported while the install goes on. No project was open before, so the old path is null, and
// neither path may be set by the attempt.
TEST_F(OpenProjectTest, MissingCalibrationIsAnErrorAndKeepsTheOldPath) {
  // The smallest project text: the magic line, the version line, then a single keyword.
  const std::string text =
      std::string(PendravineProject::kMagic) + "\nv1.00\nCALIBRATION: " + file("none.cal") + "\n";
  const std::string path = dir.write("cal.pvp", text);
  EXPECT_FALSE(fake.openProject(path.c_str()));
  EXPECT_FALSE(fake.errors.empty());
  EXPECT_TRUE(fake.projectPath.isNull());
  EXPECT_TRUE(fake.calibrationPath.isNull());
}

// A motion that cannot be read is shown and the install goes on, with an
// empty motion from no file in place of the one open before.
TEST_F(OpenProjectTest, AnUnreadableMotionLeavesAnEmptyMotion) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  ASSERT_EQ(fake.motion.data->frameCount(), 1);
  const std::string missing = file("none.mot");
  const std::string path =
      dir.write("motion.pvp", std::string(PendravineProject::kMagic) + "\nv1.00\nMOTION: " + missing + "\n");
  // Emptied so that the newest error checked below comes from the second open.
  fake.errors.clear();
  EXPECT_TRUE(fake.openProject(path.c_str()));
  ASSERT_FALSE(fake.errors.empty());
  EXPECT_NE(fake.errors.back().find(missing), std::string::npos) << fake.errors.back();
  EXPECT_EQ(fake.motion.data->frameCount(), 0);
  EXPECT_TRUE(fake.motion.path.isNull());
  // The empty motion that takes the place of the unreadable one does not count as unsaved work.
  EXPECT_TRUE(fake.motion.isUnchangedSinceSaved());
  // The window still holds a motion object with no frames, but the animation is given none at all.
  // Code that goes through the animation must therefore expect a null motion.
  EXPECT_EQ(fake.modelAnims.anims[0]->motion(), nullptr);
}

TEST_F(OpenProjectTest, ProjectWithoutCameraSetsAppliesDefaults) {
  // Every value is set to something other than its default, so the checks can tell a reset value
  // from an untouched one. The project below has no content after its version line: the marked
  // range stays at 1.5 to 2.5, while the template size goes from 31 back to 10, the glob size from
  // 9 to 4, and the view range opens fully.
  fake.firstMarkTime = 1.5;
  fake.lastMarkTime = 2.5;
  fake.templateSize = 31;
  fake.globSize = 9;
  fake.viewStartTime = 3;
  fake.viewEndTime = 4;
  const std::string path = dir.write("empty.pvp", std::string(PendravineProject::kMagic) + "\nv1.00\n");
  ASSERT_TRUE(fake.openProject(path.c_str()));
  EXPECT_EQ(fake.cameraSets.current, nullptr);
  EXPECT_EQ(fake.cameraSets.master, nullptr);
  EXPECT_DOUBLE_EQ(fake.firstMarkTime, 1.5);
  EXPECT_DOUBLE_EQ(fake.lastMarkTime, 2.5);
  EXPECT_EQ(fake.viewStartTime, -MainWindow::Impl::kWholeRange);
  EXPECT_EQ(fake.viewEndTime, MainWindow::Impl::kWholeRange);
  EXPECT_EQ(fake.templateSize, 10);
  EXPECT_EQ(fake.globSize, 4);
  EXPECT_EQ(fake.title, "empty.pvp");
  EXPECT_GT(fake.callCount("setThreeDWindowVisible"), 0);
  // Checked for exactly one call, while the 3D window's visibility may be set more than once.
  EXPECT_EQ(fake.callCount("resetExportProjectDirectory"), 1);
}

TEST_F(OpenProjectTest, NewProject) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  // The open has recorded calls of its own; without this the counts and the last call below would
  // include them.
  fake.clearCalls();
  fake.confirmClearProjectResult = false;
  fake.newProject();
  EXPECT_EQ(fake.cameraSets.sets.count(), 1);
  EXPECT_EQ(fake.title, "sample.pvp");
  // Asked once, and nothing was installed after the answer.
  EXPECT_EQ(fake.callCount("confirmClearProject"), 1);
  ASSERT_FALSE(fake.calls.empty());
  // The question being the last call recorded shows that declining it has no effect after the
  // answer.
  EXPECT_EQ(fake.calls.back(), "confirmClearProject");

  fake.confirmClearProjectResult = true;
  fake.newProject();
  EXPECT_EQ(fake.title, "Pendravine");
  EXPECT_TRUE(fake.projectPath.isNull());
  EXPECT_EQ(fake.cameraSets.sets.count(), 0);
  EXPECT_EQ(fake.motion.data->frameCount(), 0);
  // At least three calls are needed for end() - 3 to be a valid iterator, so this has to be an
  // assertion that stops the test.
  ASSERT_GE(fake.calls.size(), 3u);
  // Only the end of the list is compared: clearing the project may call other hooks first, but the
  // two redraws and the set-up window's update must come last and in this order.
  const std::vector<std::string> tail(fake.calls.end() - 3, fake.calls.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"postRedraw2DView", "postRedraw3DView", "postSetupWindowUpdate"}));
}

// ---- The model, the problem set-up and the motion ----

class ProblemSetupInstallTest : public OpenProjectTest {
 protected:
  // The sample is opened first, so each install replaces a complete set-up and motion and the
  // tests can see what survives. The handler is cleared afterwards so that the messages they read
  // come from the install alone.
  void SetUp() override {
    OpenProjectTest::SetUp();
    ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
    VtGlobalExceptionHandler().clear();
  }
  void install(const std::string& model, const FileSource& pd, const FileSource& bd, const FileSource& sp,
               const FileSource& limits) {
    fake._installProblemSetup(VtStr(model.c_str()), VtStr(), pd, bd, sp, limits);
  }
};

TEST_F(ProblemSetupInstallTest, BodyMissingFromTheModelKeepsTheMotion) {
  std::string model = readAll(file(kSampleModelFile));
  // The problem definition still names Chest while the model now has Torso in its place, so
  // exactly that body fails to match.
  replaceAll(model, "Chest", "Torso");
  const std::string other = dir.write("other.vgm", model);
  // The pointer shows that the motion is the same object after the refused install, not a copy or
  // a fresh load of the same file.
  VaMotion* held = fake.motion.data;
  install(other, source(kSampleProblemFile), source(kSampleBodyFile), source(kSampleSearchFile),
          FileSource());
  const std::vector<std::string> m = pvtest::messages();
  // The general message comes first and the body at fault second; more may follow, hence no exact
  // count.
  ASSERT_GE(m.size(), 2u);
  EXPECT_EQ(m[0], "The problem definition is not compatible with the graphic model.");
  EXPECT_EQ(m[1], "Body 'Chest' is in the problem definition, but not the graphic model.");
  // The new model is in, the set-up empty, the motion the one held before.
  EXPECT_TRUE(fake.problemSetup.probDef.path.isNull());
  EXPECT_EQ(fake.motion.data, held);
  EXPECT_EQ(fake.motion.data->frameCount(), 1);
  EXPECT_STREQ(fake.motion.path.chars(), file(kSampleMotionFile).c_str());
}

// A graphic scaling is given to both animations and scales the model they
// share.
TEST_F(ProblemSetupInstallTest, GraphicScalingScalesTheModel) {
  VagGraphicModel* model = fake.modelAnims.anims[0]->graphicModel();
  ASSERT_NE(model, nullptr);
  const VagBody* chest = model->findBody(VtStr("Chest"));
  ASSERT_NE(chest, nullptr);
  // The scaling refers to the body by its id in the loaded model, so the model must be open before
  // the file is made. It doubles the body along all three axes.
  VaBodyScaling s(chest->id(), 0);
  s.scale = VtPoint(2, 2, 2);
  VaGraphicScaling scaling;
  ASSERT_TRUE(scaling.addBodyScaling(s));
  const std::string path = dir.file("sample.sca");
  ASSERT_TRUE(scaling.writeFile(VtStr(path.c_str())));
  // Cleared after writing the file, so the check that follows speaks for the load alone.
  VtGlobalExceptionHandler().clear();
  fake._loadGraphicScaling(VtStr(path.c_str()));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  ASSERT_NE(fake.modelAnims.anims[0]->bodyScalings(), nullptr);
  EXPECT_EQ(fake.modelAnims.anims[0]->bodyScalings(), fake.modelAnims.anims[1]->bodyScalings());
  EXPECT_NE(model->bodyScaling, nullptr);  // the model holds the undo of what it applied
}

// The set-up window's install: the documents, then the predicted positions,
// both redraws and the window's own update.
TEST_F(ProblemSetupInstallTest, InstallFromPathsUpdatesTheViewsLast) {
  ProblemSetupPaths paths;
  paths.graphicModel = VtStr(file(kSampleModelFile).c_str());
  paths.problemDefinition = VtStr(file(kSampleProblemFile).c_str());
  paths.bodyDefinition = VtStr(file(kSampleBodyFile).c_str());
  paths.searchParams = VtStr(file(kSampleSearchFile).c_str());
  // SetUp has already opened a project and recorded its redraws; they would otherwise count as the
  // install's.
  fake.clearCalls();
  fake._installProblemSetupFromPaths(paths);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  EXPECT_STREQ(fake.problemSetup.probDef.path.chars(), file(kSampleProblemFile).c_str());
  std::vector<std::string> posts;  // the update actions' own hooks left out
  // Redraws may be posted earlier during the install as well. Only the order of the last three
  // matters, since the views should be drawn from the finished state.
  for (const std::string& c : fake.calls)
    if (c == "postRedraw2DView" || c == "postRedraw3DView" || c == "postSetupWindowUpdate")
      posts.push_back(c);
  ASSERT_GE(posts.size(), 3u);
  const std::vector<std::string> tail(posts.end() - 3, posts.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"postRedraw2DView", "postRedraw3DView", "postSetupWindowUpdate"}));
}

// The problem definition is missing here, so the body definition has nothing to belong to and the
// operator is told. The motion loaded by SetUp stays.
TEST_F(ProblemSetupInstallTest, BodyDefinitionWithoutProblemDefinition) {
  install(file(kSampleModelFile), FileSource(), source(kSampleBodyFile), source(kSampleSearchFile),
          FileSource());
  EXPECT_EQ(pvtest::newestMessage(), "BODY_DEF specified without PROBLEM_DEF.");
  EXPECT_EQ(fake.motion.data->frameCount(), 1);
}

// The reverse case is silent: without a body definition the problem definition is passed over with
// no message at all, and the one loaded by SetUp is gone too. The model is still installed.
TEST_F(ProblemSetupInstallTest, ProblemDefinitionWithoutBodyDefinitionLoadsNothing) {
  install(file(kSampleModelFile), source(kSampleProblemFile), FileSource(), FileSource(), FileSource());
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << pvtest::newestMessage();
  EXPECT_TRUE(fake.problemSetup.probDef.path.isNull());
  EXPECT_STREQ(fake.graphicModelPath.chars(), file(kSampleModelFile).c_str());
}

// Search parameters are the one part of the set-up that may be absent: the problem and body
// definitions are installed all the same and a warning is left.
TEST_F(ProblemSetupInstallTest, MissingSearchParametersIsAWarning) {
  install(file(kSampleModelFile), source(kSampleProblemFile), source(kSampleBodyFile), FileSource(),
          FileSource());
  EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
  EXPECT_EQ(pvtest::newestMessage(), "BODY_DEF specified without SEARCH_PARAMS.");
  EXPECT_FALSE(fake.problemSetup.probDef.path.isNull());
  EXPECT_EQ(fake.motion.data->frameCount(), 1);
}

// Without a model there is nothing to check a problem definition against, so the set-up ends up
// empty although all its files are given and readable.
TEST_F(ProblemSetupInstallTest, NoGraphicModelClearsTheModelAndKeepsTheMotion) {
  fake._installProblemSetup(VtStr(), VtStr(), source(kSampleProblemFile), source(kSampleBodyFile),
                            source(kSampleSearchFile), FileSource());
  EXPECT_EQ(fake.modelAnims.anims[0]->graphicModel(), nullptr);
  EXPECT_TRUE(fake.graphicModelPath.isNull());
  EXPECT_TRUE(fake.problemSetup.probDef.path.isNull());
  EXPECT_EQ(fake.motion.data->frameCount(), 1);
}

TEST_F(ProblemSetupInstallTest, MotionVariableCountAskedAndDeclinedOrAccepted) {
  // The count is read before any motion is offered, so the offered motion can be made two
  // variables short of it.
  const int setupCount = fake.analyzeManager.sysVarCount();
  // Declining comes first because it must leave the window as it was, so the second pass starts
  // from the same state. After accepting, the motion is another one.
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "declined");
    FileObj<VaMotion> other;
    // A new FileObj already holds a motion, which has to be deleted before its pointer is
    // replaced.
    delete other.data;
    other.data = new VaMotion(setupCount - 2, 3);
    fake.confirmMotionVariableCountResult = accept;
    VaMotion* before = fake.motion.data;
    fake.clearCalls();
    EXPECT_EQ(fake._setMotion(other), accept);
    EXPECT_EQ(fake.callCount("confirmMotionVariableCount"), 1);
    if (accept) {
      // On acceptance the motion is fitted to the set-up, not the other way round: with n
      // variables configured, n - 2 come in and n are there afterwards, while all 3 frames are
      // kept.
      EXPECT_EQ(fake.motion.data->numSysVars(), setupCount);
      EXPECT_EQ(fake.motion.data->frameCount(), 3);
    } else {
      EXPECT_EQ(fake.motion.data, before);
    }
  }
  // No frames: taken without a question.
  FileObj<VaMotion> empty;
  // Cleared so that the expected count of zero does not include the question of the accepted pass.
  fake.clearCalls();
  EXPECT_TRUE(fake._setMotion(empty));
  EXPECT_EQ(fake.callCount("confirmMotionVariableCount"), 0);
}

}  // namespace

namespace {

// ---- Saving, and a failed open leaving the working model whole ----

TEST_F(OpenProjectTest, SaveOpenSaveGivesTheSameBytesAndReferencesOnly) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  // Both saves go into the project's own folder, so the relative names in them are the same and
  // the bytes can be compared.
  const std::string first = file("first.pvp"), second = file("second.pvp");
  ASSERT_TRUE(fake.saveProject(VtStr(first.c_str()))) << pvtest::newestMessage();
  const std::string text = readAll(first);
  // A keyword followed by a brace starts contents written in the project; followed by a colon it
  // names a file. None of the unchanged documents may be written out in full.
  for (const char* keyword : {"MOTION {", "PROBLEM_DEF {", "BODY_DEF {", "SEARCH_PARAMS {", "LIMITS {",
                              "RAW_DATA {", "GLOB_IDS {", "CALIBRATION {"})
    EXPECT_EQ(text.find(keyword), std::string::npos) << keyword << " inline:\n" << text;
  // Named relative to the project, so that its folder can move.
  EXPECT_NE(text.find(std::string("\nMOTION: ") + kSampleMotionFile + "\n"), std::string::npos) << text;
  // Settings that still have their default value are left out of the file; a template size of 11,
  // for instance, is written.
  EXPECT_EQ(text.find("TEMPLATE_SIZE"), std::string::npos);
  EXPECT_EQ(text.find("GLOB_SIZE"), std::string::npos);

  // A second window is used so that the second save can draw only on what the first file holds,
  // not on state left from the original open.
  FakeMainWindow other;
  other.importTakeResult = true;
  ASSERT_TRUE(other.openProject(first.c_str()));
  ASSERT_TRUE(other.saveProject(VtStr(second.c_str())));
  EXPECT_EQ(readAll(second), text);
}

// A file the project names that went missing stays named by the next
// save, each key as the project had it; the batch refuses such a take.
TEST_F(OpenProjectTest, ASaveKeepsNamingTheFilesTheOpenCouldNotRead) {
  struct Case {
    const char* file;
    std::vector<std::string> keys;  // what the open leaves unread
  };
  // The keys show what depends on what. Search parameters fall alone. The problem and body
  // definitions need each other and take the search parameters with them. A missing model takes
  // the whole set-up along, four keys for one lost file. The motion and the calibration stand by
  // themselves.
  const std::vector<Case> cases = {
      {kSampleProblemFile, {"PROBLEM_DEF", "BODY_DEF", "SEARCH_PARAMS"}},
      {kSampleBodyFile, {"PROBLEM_DEF", "BODY_DEF", "SEARCH_PARAMS"}},
      {kSampleSearchFile, {"SEARCH_PARAMS"}},
      {kSampleModelFile, {"PROBLEM_DEF", "BODY_DEF", "SEARCH_PARAMS", "GFX_MODEL"}},
      {kSampleMotionFile, {"MOTION"}},
      {kSampleCalibrationFile, {"CALIBRATION"}},
  };
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  EXPECT_TRUE(fake.unloadedReferences.empty());
  // This save, made with every file present, is the yardstick: a save with any one file missing
  // must give the same bytes.
  ASSERT_TRUE(fake.saveProject(VtStr(file("whole.pvp").c_str())));
  const std::string project = readAll(file("whole.pvp"));
  for (const Case& c : cases) {
    const std::string moved = file(c.file) + ".away";
    // Renamed, not deleted, so the file can be put back at the end of the pass and each case lacks
    // one file only.
    ASSERT_EQ(rename(file(c.file).c_str(), moved.c_str()), 0);
    FakeMainWindow window;
    window.importTakeResult = true;
    window.openProject(file(kSampleProjectFile).c_str());
    std::vector<std::string> keys;
    for (const auto& r : window.unloadedReferences) keys.push_back(r.key);
    // Both lists are sorted because the order in which the references were recorded is not part of
    // the check.
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> expected = c.keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected) << c.file;
    bool named = false;
    // One message must contain both the quoted full path and the reason. The other messages may be
    // about files that exist but were left unread because of the missing one.
    for (const std::string& m : window.unloadedReferenceMessages())
      named |= m.find("\"" + file(c.file) + "\"") != std::string::npos &&
               m.find("does not exist.") != std::string::npos;
    EXPECT_TRUE(named) << c.file;
    const std::string saved = file("saved.pvp");
    ASSERT_TRUE(window.saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
    EXPECT_EQ(readAll(saved), project) << c.file;
    ASSERT_EQ(rename(moved.c_str(), file(c.file).c_str()), 0);
  }
}

// The sample's folder moved elsewhere, the original gone: the project
// opens with every file from its new place and saves naming them relative.
TEST_F(OpenProjectTest, AProjectWhoseFolderMovedOpensFromItsNewPlace) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  // Saved over itself first, so the project that moves is one written by saveProject.
  ASSERT_TRUE(fake.saveProject(VtStr(file(kSampleProjectFile).c_str())));
  pvtest::TempDir other;
  // The target is a name that does not exist yet inside the second folder, so the rename moves the
  // whole project folder there.
  const std::string moved = other.file("moved");
  ASSERT_EQ(rename(dir.path().c_str(), moved.c_str()), 0);
  FakeMainWindow window;
  window.importTakeResult = true;
  const bool opened = window.openProject((moved + "/" + kSampleProjectFile).c_str());
  // Moved back before the result is asserted: a failing assertion returns at once, and the
  // fixture's folder must be at its own path again by then. The checks below therefore compare
  // paths only and open no file.
  ASSERT_EQ(rename(moved.c_str(), dir.path().c_str()), 0);
  ASSERT_TRUE(opened) << (window.errors.empty() ? "" : window.errors.back());
  EXPECT_TRUE(window.errors.empty()) << window.errors.front();
  EXPECT_TRUE(window.unloadedReferences.empty());
  const std::string in = moved + "/";
  EXPECT_EQ(window.graphicModelPath, (in + kSampleModelFile).c_str());
  EXPECT_EQ(window.problemSetup.probDef.path, (in + kSampleProblemFile).c_str());
  EXPECT_EQ(window.problemSetup.searchParams.path, (in + kSampleSearchFile).c_str());
  EXPECT_EQ(window.motion.path, (in + kSampleMotionFile).c_str());
  ASSERT_EQ(window.cameraSets.sets.count(), 1);
  EXPECT_EQ(window.cameraSets.sets[0]->calibration.path, (in + kSampleCalibrationFile).c_str());
}

// What the operator made in place of a missing file is saved, not the
// name of the file.
TEST_F(OpenProjectTest, ADocumentMadeInPlaceOfAMissingFileIsSaved) {
  ASSERT_EQ(unlink(file(kSampleMotionFile).c_str()), 0);
  fake.openProject(file(kSampleProjectFile).c_str());
  // Exactly one reference is unread at this point, the motion; the save has to drop it once the
  // operator has supplied another.
  ASSERT_EQ(fake.unloadedReferences.size(), 1u);
  // The variable count is set before the frame goes in, so that the motion and its frame agree on
  // 7.
  fake.motion.data->setNumSysVars(7);
  fake.motion.data->insertFrame(VaFrame(3, 7));
  const std::string saved = file("saved.pvp");
  ASSERT_TRUE(fake.saveProject(VtStr(saved.c_str())));
  const std::string text = readAll(saved);
  // The motion took no path from the missing file, so its frames are written into the project as a
  // block and the old name must not appear next to them.
  EXPECT_EQ(text.find("MOTION: "), std::string::npos) << text;
  EXPECT_NE(text.find("MOTION {"), std::string::npos) << text;
}

TEST_F(OpenProjectTest, EditedMotionAndSettingsAreSaved) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  fake.motion.data->frameAt(0)->values[0].value += 1.5f;
  // Read back after the addition, because the sum is rounded to a float and that rounded value is
  // what the reopened project has to give.
  const float edited = fake.motion.data->frameAt(0)->values[0].value;
  fake.templateSize = 11;
  const std::string saved = file("edited.pvp");
  ASSERT_TRUE(fake.saveProject(VtStr(saved.c_str())));
  const std::string text = readAll(saved);
  EXPECT_NE(text.find("TEMPLATE_SIZE: 11"), std::string::npos) << text;

  FakeMainWindow other;
  other.importTakeResult = true;
  ASSERT_TRUE(other.openProject(saved.c_str()));
  ASSERT_EQ(other.motion.data->frameCount(), 1);
  EXPECT_FLOAT_EQ(other.motion.data->frameAt(0)->values[0].value, edited);
  // The reopened motion has the edited value and still knows the file it first came from.
  EXPECT_STREQ(other.motion.path.chars(), file(kSampleMotionFile).c_str());
  EXPECT_EQ(other.templateSize, 11);
}

// What each kind of set writes as its source, and which frame transforms
// make it into the file.
TEST_F(OpenProjectTest, SavedSourcesAndFrameTransforms) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  // A two-camera raw-data set whose calibration has one frame per camera:
  // frame transforms are kept for the calibration's frames only.
  VhCalibration calibration;
  ASSERT_TRUE(calibration.readFile(file(kSampleCalibrationFile).c_str()));
  // Gives every camera a frame 1, so a transform for frame 1 has a calibration frame to belong to.
  for (int c = 0; c < calibration.cameraCount(); ++c) calibration.storeFrame(c, 1);
  ASSERT_TRUE(calibration.writeFile(file(kSampleCalibrationFile).c_str()));
  VhRawData raw;
  VhRDFrame frame;
  // The camera count is set first, so the slots filled in the next loop exist. The cameras are
  // numbered 1 and 2.
  frame.setCameraCount(2);
  for (int c = 0; c < 2; ++c) frame.cameras[c] = new VhRDCamera(c + 1);
  frame.number = 1;
  raw.addFrame(frame);
  raw.cameraCount = 2;
  ASSERT_TRUE(raw.writeFile(file("take.raw").c_str()));

  PendravineProject project;
  project.cameraSets.emplace_back();
  project.cameraSets[0].rawData.path = VtStr(file("take.raw").c_str());
  project.cameraSets[0].calibration.path = VtStr(file(kSampleCalibrationFile).c_str());
  // Only the frame number is set; everything else stays at its default, which moves nothing. The
  // save is expected to leave such a transform out.
  FrameTransform identity;
  identity.frameId = 1;
  FrameTransform moved;
  moved.frameId = 1;
  moved.translation = VtPoint(1.0f, 2.0f, 3.0f);
  project.addCameraFrameTransform(0, identity);
  project.addCameraFrameTransform(1, moved);
  // The trace setting makes the install print to the error stream. That output is caught and
  // dropped here; only the text printed by the save is compared.
  testing::internal::CaptureStderr();
  fake._installProject(project);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(fake.cameraSets.combined.cameraCount(), 2) << pvtest::newestMessage();

  // Added second and the image set third, so the three sets cover three kinds of source, and the
  // saved file must list them in this order.
  CameraSet* blank = fake._addBlankCameraSet();
  blank->startTime = 2.5f;
  blank->frameRate = 25.0f;
  blank->placement[0] = 4.0f;
  testing::internal::CaptureStderr();
  fake._importImageSet(VtStr(file("shots/img.#.rgb").c_str()), 3, 9, false);
  testing::internal::GetCapturedStderr();
  VtGlobalExceptionHandler().clear();  // the pattern matches no files: a warning

  const std::string saved = file("kinds.pvp");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(fake.saveProject(VtStr(saved.c_str())));
  const std::string err = testing::internal::GetCapturedStderr();
  // The whole output is compared, so a second line would fail the test: of the two transforms
  // installed, just the moved one is written.
  EXPECT_EQ(err, "Adding frame transform for frame 1 to the project.\n");

  PendravineProject read;
  ASSERT_TRUE(read.readFile(VtStr(saved.c_str())));
  ASSERT_EQ(read.cameraSets.size(), 3u);
  EXPECT_STREQ(read.cameraSets[0].rawData.path.chars(), file("take.raw").c_str());
  const PendravineProject::CameraSet& b = read.cameraSets[1];
  // A blank set has no source of any kind, so neither a name nor contents may be made up for it.
  // Its start time, frame rate and placement must still come back.
  EXPECT_TRUE(b.take.isNull() && b.movie.isNull() && b.imagePattern.isNull());
  EXPECT_TRUE(b.rawData.path.isNull() && b.rawData.contents.isNull());
  EXPECT_FLOAT_EQ(b.startTime, 2.5f);
  EXPECT_FLOAT_EQ(b.frameRate, 25.0f);
  EXPECT_FLOAT_EQ(b.translation.x, 4.0f);
  const PendravineProject::CameraSet& images = read.cameraSets[2];
  EXPECT_STREQ(images.imagePattern.chars(), file("shots/img.#.rgb").c_str());
  EXPECT_EQ(images.imageStart, 3);
  EXPECT_EQ(images.imageEnd, 9);

  // There is one list per camera, also for a camera without transforms. The empty first list keeps
  // the moved transform at index 1, the camera it was given to.
  ASSERT_EQ(read.cameraFrameTransforms.count(), 2);
  EXPECT_EQ(read.cameraFrameTransforms[0].count(), 0);
  ASSERT_EQ(read.cameraFrameTransforms[1].count(), 1);
  EXPECT_FLOAT_EQ(read.cameraFrameTransforms[1][0].translation.y, 2.0f);
}

TEST_F(OpenProjectTest, SaveToAFolderFails) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  EXPECT_FALSE(fake.saveProject(VtStr(dir.path().c_str())));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  // A failed save must not take over the path it was given.
  EXPECT_STREQ(fake.projectPath.chars(), file(kSampleProjectFile).c_str());
}

TEST_F(OpenProjectTest, FailingCameraSetLeavesTheWorkingModelAsItWas) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  // Exists in memory only. If the failed open were undone by reading the project file again, this
  // change would be lost and the two saves would differ.
  fake.motion.data->frameAt(0)->values[0].value += 2.0f;  // unsaved work
  const std::string before = file("before.pvp"), after = file("after.pvp");
  ASSERT_TRUE(fake.saveProject(VtStr(before.c_str())));

  // The first camera set is valid and the second names a missing file, so the failure comes after
  // one set was accepted. That is the harder case, since the part already installed has to be
  // undone.
  const std::string bad =
      dir.write("bad.pvp", std::string(PendravineProject::kMagic) +
                               "\nv1.00\nCAMERA_SET {\n  START_TIME: 0\n}\nCAMERA_SET {\n  RAW_DATA: " +
                               file("none.raw") + "\n}\n");
  fake.errors.clear();
  EXPECT_FALSE(fake.openProject(bad.c_str()));
  EXPECT_FALSE(fake.errors.empty());
  // The save to before.pvp has not renamed the open project either.
  EXPECT_EQ(fake.title, "sample.pvp");
  EXPECT_STREQ(fake.projectPath.chars(), file(kSampleProjectFile).c_str());
  ASSERT_TRUE(fake.saveProject(VtStr(after.c_str())));
  // Comparing two saves covers everything a project file can hold, without a list of fields to
  // keep up to date.
  EXPECT_EQ(readAll(after), readAll(before));
}

TEST_F(OpenProjectTest, FrameTransformsOutsideTheCamerasAreSkipped) {
  PendravineProject project;
  ASSERT_TRUE(project.readFile(VtStr(file(kSampleProjectFile).c_str())));
  FrameTransform zero;
  zero.frameId = 0;
  FrameTransform beyond;
  beyond.frameId = 2;
  // Camera 0 exists but frame 0 is not accepted; camera index 40 is far beyond the sample's two
  // cameras. The messages count cameras from 1, so index 40 is reported as camera 41.
  project.addCameraFrameTransform(0, zero);
  project.addCameraFrameTransform(40, beyond);
  fake._installProject(project);
  const std::vector<std::string> m = pvtest::messages();
  // The messages are searched, not compared by position, because the install may leave others.
  // Each transform is skipped with its own text, and none of it counts as an error.
  bool frameZero = false, camera41 = false;
  for (const std::string& text : m) {
    frameZero |= text == "Frame transform of camera 1 for frame 0 skipped.";
    camera41 |= text == "Frame transform of camera 41 for frame 2 skipped.";
  }
  EXPECT_TRUE(frameZero);
  EXPECT_TRUE(camera41);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
}

}  // namespace

namespace {

TEST_F(OpenProjectTest, DefaultMappingFillsTheBodiesTheProblemLeavesOut) {
  VagGraphicModel model;
  model.open(VtStr(file(kSampleModelFile).c_str()));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  VhProbDefData problem;
  ASSERT_TRUE(problem.readFile(file(kSampleProblemFile).c_str()));
  // Taken before the maps are replaced: it is the number of bodies the finished mapping must
  // cover.
  const int bodyCount = problem.bodyMaps.count();
  // Keep body 1's map, drop the others, and add one for a body the model lacks.
  VtDArray<VhPDDBodyMap*> kept;
  for (VhPDDBodyMap* b : problem.bodyMaps) {
    if (b->id == 1) kept.append(new VhPDDBodyMap(*b));
  }
  ASSERT_EQ(kept.count(), 1);
  // A copy of body 1's map under an id and a name that the model does not have.
  VhPDDBodyMap* ghost = new VhPDDBodyMap(*kept[0]);
  ghost->id = 99;
  ghost->name = "Ghost";
  kept.append(ghost);
  problem.setBodyMaps(kept);
  // The test made the maps in kept and deletes them itself, before the mapping is built from the
  // problem.
  for (VhPDDBodyMap* b : kept) delete b;

  VaLoadedMapping* mapping = makeMappingFromProblemDefinition(model, problem);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->numSysVars, problem.maxSysVarId());
  // With n maps at first, one is kept, n - 1 are filled in by default and the ghost is left out,
  // which gives n again.
  EXPECT_EQ(mapping->bodyMaps.count(), bodyCount);
  for (const VaUnlockedBodyMap* map : mapping->bodyMaps) {
    EXPECT_NE(map->bodyId, 99);
    // Body 1 has the map from the problem definition, so the defaults below do not apply to it.
    if (map->bodyId == 1) continue;
    SCOPED_TRACE(map->bodyId);
    ASSERT_EQ(map->count(), 6);
    // The order is part of the check and not a plain count: the fourth entry has code 6 and the
    // sixth has code 4.
    const int codes[6] = {1, 2, 3, 6, 5, 4};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ((*map)[k]->dofCode(), codes[k]);
      EXPECT_FALSE((*map)[k]->isUnlocked());  // variable 0: not driven
    }
  }
  // The caller owns the mapping it was given.
  delete mapping;
}

TEST_F(OpenProjectTest, OpenedSampleHasOneSharedMapping) {
  ASSERT_TRUE(fake.openProject(file(kSampleProjectFile).c_str()));
  ASSERT_NE(fake.modelAnims.anims[0]->mapping(), nullptr);
  EXPECT_EQ(fake.modelAnims.anims[0]->mapping(), fake.modelAnims.anims[1]->mapping());
  // The mapping is as wide as the highest variable id in the problem definition, the same rule as
  // for a mapping built directly.
  EXPECT_EQ(fake.modelAnims.anims[0]->mapping()->numSysVars, fake.problemSetup.probDef.data->maxSysVarId());
}

}  // namespace

namespace {

TEST_F(ProblemSetupInstallTest, LimitsBeyondTheLastVariableAreRefused) {
  // The highest variable id is the boundary: a limit on it is accepted, one on id + 2 is refused.
  const int last = fake.problemSetup.probDef.data->maxSysVarId();
  VhLimitData good, bad;
  VhSysVarLimit inside(last);
  inside.mode = 1;
  inside.upper = 1;
  good.addLimit(inside);
  VhSysVarLimit beyond(last + 2);
  beyond.mode = 1;
  beyond.upper = 1;
  bad.addLimit(beyond);
  ASSERT_TRUE(good.writeFile(file("good.lim").c_str()));
  ASSERT_TRUE(bad.writeFile(file("bad.lim").c_str()));

  // A problem definition loaded in the same install empties the limits
  // first; the limits document comes after it and stays.
  install(file(kSampleModelFile), source(kSampleProblemFile), source(kSampleBodyFile),
          source(kSampleSearchFile), source("good.lim"));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
  EXPECT_STREQ(fake.problemSetup.limits.path.chars(), file("good.lim").c_str());

  testing::internal::CaptureStderr();
  // The refused limits must not replace the good ones, so the path checked at the end still names
  // good.lim.
  EXPECT_FALSE(fake._loadLimits(source("bad.lim")));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error configuring analyze manager\n"), std::string::npos) << err;
  bool named = false;
  // A result of 0 means the message starts with this text; the variable named after it is not
  // compared.
  for (const std::string& m : pvtest::messages()) named |= m.find("There are limits for sysvar") == 0;
  EXPECT_TRUE(named) << pvtest::newestMessage();
  EXPECT_STREQ(fake.problemSetup.limits.path.chars(), file("good.lim").c_str());
}

}  // namespace
namespace {

// ---- The project's own CALIBRATION ----

// A project-level CALIBRATION is read for the projects that have one and is
// never written: its cameras go into the camera sets' calibrations, which a
// save writes in their place.
class ProjectCalibrationTest : public OpenProjectTest {
 protected:
  // Two calibrations result: the camera set's own file and top.cal, whose first camera is shifted.
  // Because they differ, the tests can tell which one a window ended up with.
  void SetUp() override {
    OpenProjectTest::SetUp();
    ASSERT_TRUE(top.readFile(file(kSampleCalibrationFile).c_str()));
    top.shiftImage(0, 3.0f, 1.0f);  // unlike the set's own file
    ASSERT_TRUE(top.writeFile(file("top.cal").c_str()));
    std::string text = readAll(file(kSampleProjectFile));
    // The keyword goes in after the second line break, that is, behind the magic and version lines
    // and outside any camera set. For "M\nv1.00\nX" the breaks are at 1 and 7, so the text is
    // inserted at 8, before the X.
    text.insert(text.find('\n', text.find('\n') + 1) + 1, "CALIBRATION: top.cal\n");
    project = dir.write("top.pvp", text);
  }
  // Opened as the window opens it, the set's own calibration compared.
  static bool open(FakeMainWindow& window, const std::string& path) {
    window.importTakeResult = true;
    window.readTakeFiles = true;
    testing::internal::CaptureStderr();
    const bool opened = window.openProject(path.c_str());
    testing::internal::GetCapturedStderr();
    // True only if there is exactly one camera set as well, so a test that asserts this result may
    // use calibrationOf, which reads the first set without a check.
    return opened && window.cameraSets.sets.count() == 1;
  }
  // Returns a reference into the window, so later changes show through it. Tests that need the
  // state of a moment copy it.
  static const VhCalibration& calibrationOf(const FakeMainWindow& window) {
    return *window.cameraSets.sets[0]->calibration.data;
  }

  VhCalibration top;
  std::string project;
};

TEST_F(ProjectCalibrationTest, ASaveKeepsItInTheCameraSetAndWritesWhatChanged) {
  FakeMainWindow first;
  ASSERT_TRUE(open(first, project)) << pvtest::newestMessage();
  // The project's calibration wins over the file named by the camera set itself.
  EXPECT_TRUE(calibrationOf(first) == top);
  const std::string saved = file("saved.pvp");
  ASSERT_TRUE(first.saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
  const std::string text = readAll(saved);
  // The line break followed directly by the keyword finds only the project-level entry. The next
  // check looks for the indented block in the camera set, where the cameras are now kept.
  EXPECT_EQ(text.find("\nCALIBRATION: "), std::string::npos) << text;
  EXPECT_NE(text.find("  CALIBRATION {\n"), std::string::npos) << text;

  // Opened again, the cameras are the project's file's; a second save
  // writes the same bytes.
  FakeMainWindow second;
  ASSERT_TRUE(open(second, saved)) << pvtest::newestMessage();
  EXPECT_TRUE(calibrationOf(second) == top);
  const std::string again = file("again.pvp");
  ASSERT_TRUE(second.saveProject(VtStr(again.c_str())));
  EXPECT_EQ(readAll(again), text);

  // A camera moved in the program is what the next save keeps.
  second.cameraSets.sets[0]->calibration.data->shiftImage(1, 0.0f, 2.0f);
  // A copy, since the window's own calibration lives on. The check after it makes sure that the
  // shift had an effect; otherwise the last comparison would prove nothing.
  const VhCalibration moved = calibrationOf(second);
  ASSERT_FALSE(moved == top);
  ASSERT_TRUE(second.saveProject(VtStr(again.c_str())));
  FakeMainWindow third;
  ASSERT_TRUE(open(third, again)) << pvtest::newestMessage();
  EXPECT_TRUE(calibrationOf(third) == moved);
}

// A failed open puts back the project that was open; its calibration is
// the one the operator had, not its project file's again.
TEST_F(ProjectCalibrationTest, AFailedOpenKeepsTheCalibrationMadeSince) {
  FakeMainWindow window;
  ASSERT_TRUE(open(window, project)) << pvtest::newestMessage();
  // Changes the cameras after the open and without a save, so they match neither top.cal nor any
  // project file.
  window.cameraSets.sets[0]->calibration.data->shiftImage(1, 0.0f, 2.0f);
  const VhCalibration moved = calibrationOf(window);
  const std::string bad =
      dir.write("bad.pvp", std::string(PendravineProject::kMagic) +
                               "\nv1.00\nCAMERA_SET {\n  RAW_DATA: " + file("none.raw") + "\n}\n");
  // The helper also returns false when the number of sets is wrong, so the count is asserted
  // separately before the calibration is read.
  EXPECT_FALSE(open(window, bad));
  ASSERT_EQ(window.cameraSets.sets.count(), 1);
  EXPECT_TRUE(calibrationOf(window) == moved);
  EXPECT_EQ(window.calibrationPath, file("top.cal").c_str());
}

// A camera set's glob ids whose file went missing: the open warns and goes
// on, and the save keeps naming the file.
TEST_F(OpenProjectTest, ASaveKeepsNamingAMissingGlobIdFile) {
  std::string text = readAll(file(kSampleProjectFile));
  // Inserted before the indented calibration line, which puts it inside the camera set.
  text.insert(text.find("  CALIBRATION: "), "  GLOB_IDS: gone.gid\n");
  const std::string path = dir.write("ids.pvp", text);
  fake.readTakeFiles = true;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(fake.openProject(path.c_str()));
  testing::internal::GetCapturedStderr();
  // The batch refuses the take with this message.
  const std::vector<std::string> messages = fake.unloadedReferenceMessages();
  ASSERT_EQ(messages.size(), 1u);
  // The message gives the full path and counts camera sets from 1, while the save below must keep
  // the name as it was written, relative to the project.
  EXPECT_EQ(messages[0], "The file \"" + file("gone.gid") + "\" (GLOB_IDS of camera set 1) does not exist.");
  const std::string saved = file("saved.pvp");
  ASSERT_TRUE(fake.saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
  EXPECT_NE(readAll(saved).find("  GLOB_IDS: gone.gid\n"), std::string::npos) << readAll(saved);
}

// A calibration whose value lies beyond a float (1e39) does not read: the
// open warns and goes on, and a save keeps it as it was, written in the
// project or named, never drops it.
TEST_F(OpenProjectTest, ACalibrationThatDoesNotReadIsKeptAsItWas) {
  std::string calibration = readAll(file(kSampleCalibrationFile));
  const size_t dlt = calibration.find("DLT {\n");
  ASSERT_NE(dlt, std::string::npos) << calibration;
  // Finds the first value behind the "DLT {" line. In "DLT {\n  0.5\n" the break is at 5 and the
  // value starts at 8; everything up to the next break, 3 characters, is replaced.
  const size_t number = calibration.find_first_not_of(' ', calibration.find('\n', dlt) + 1);
  calibration.replace(number, calibration.find('\n', number) - number, "1e39");
  dir.write("bad.cal", calibration);
  const std::string sample = readAll(file(kSampleProjectFile));
  const size_t line = sample.find("  CALIBRATION: ");
  ASSERT_NE(line, std::string::npos);
  // Includes the line break, so the line can be replaced as a whole by an entry that ends in one
  // of its own.
  const size_t lineEnd = sample.find('\n', line) + 1;
  // A block's lines are read without their leading blanks.
  std::string flat;
  std::istringstream lines(calibration);
  // For a line of blanks the search finds nothing and returns the largest size; taking the smaller
  // of that and the line's length gives an empty line, where substr alone would throw.
  for (std::string l; std::getline(lines, l);)
    flat += l.substr(std::min(l.size(), l.find_first_not_of(' '))) + "\n";
  struct Case {
    const char* name;
    std::string entry, saved;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"inline", "  CALIBRATION {\n" + calibration + "  }\n", "  CALIBRATION {\n" + flat + "  }\n",
       "The CALIBRATION of camera set 1 written in the project was not read."},
      {"named", "  CALIBRATION: bad.cal\n", "  CALIBRATION: bad.cal\n",
       "The file \"" + file("bad.cal") + "\" (CALIBRATION of camera set 1) was not read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the unchanged text each time, so the line's position found above is valid in
    // every case.
    std::string text = sample;
    text.replace(line, lineEnd - line, c.entry);
    const std::string path = dir.write("bad.pvp", text);
    FakeMainWindow window;
    window.importTakeResult = true;
    window.readTakeFiles = true;
    testing::internal::CaptureStderr();
    window.openProject(path.c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(window.cameraSets.sets.count(), 1);
    // Nothing of the calibration that failed is kept in memory, so a save of the set's own data
    // would lose it. The text must come from the recorded reference.
    EXPECT_TRUE(window.cameraSets.sets[0]->calibration.data->isEmpty());
    EXPECT_EQ(window.unloadedReferenceMessages(), std::vector<std::string>{c.message});
    const std::string saved = file("saved.pvp");
    ASSERT_TRUE(window.saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
    const std::string back = readAll(saved);
    EXPECT_NE(back.find(c.saved), std::string::npos) << back;
    // And again after an open of that save.
    FakeMainWindow again;
    again.importTakeResult = true;
    again.readTakeFiles = true;
    testing::internal::CaptureStderr();
    again.openProject(saved.c_str());
    testing::internal::GetCapturedStderr();
    const std::string twice = file("twice.pvp");
    ASSERT_TRUE(again.saveProject(VtStr(twice.c_str()))) << pvtest::newestMessage();
    // The block lost its indentation in the first save; a second round must change nothing more.
    EXPECT_EQ(readAll(twice), back);
  }
}

// A start time is saved as the project gave it while the camera set's
// float is unchanged, and as that float once the operator set another.
TEST_F(OpenProjectTest, AStartTimeIsSavedAsGiven) {
  std::string text = readAll(file(kSampleProjectFile));
  const size_t at = text.find("  START_TIME: ");
  ASSERT_NE(at, std::string::npos) << text;
  // Near 36000 a float has steps of 1/256, so the nearest one to this time is 36000.0078125.
  // Written from the float, the saved time would differ from the given 36000.0083.
  text.replace(at, text.find('\n', at) - at, "  START_TIME: 36000.0083");
  const std::string path = dir.write("late.pvp", text);
  fake.readTakeFiles = true;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(fake.openProject(path.c_str())) << pvtest::newestMessage();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fake.cameraSets.sets[0]->startTime, 36000.0083f);
  const std::string saved = file("saved.pvp");
  ASSERT_TRUE(fake.saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
  EXPECT_NE(readAll(saved).find("  START_TIME: 36000.0083\n"), std::string::npos) << readAll(saved);
  // Once the float is changed, the text from the project no longer holds and has to give way to
  // the new value, which a float represents exactly.
  fake.cameraSets.sets[0]->startTime = 12.5f;
  ASSERT_TRUE(fake.saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
  EXPECT_NE(readAll(saved).find("  START_TIME: 12.5\n"), std::string::npos) << readAll(saved);
}

// A scaling is read only with its model: with the model gone, the save
// still names both.
TEST_F(OpenProjectTest, ASaveKeepsNamingTheScalingOfAModelThatWasNotRead) {
  std::string text = readAll(file(kSampleProjectFile));
  const std::string model = std::string("GFX_MODEL: ") + kSampleModelFile + "\n";
  // Placed directly behind the model's line. No sample.gsc is ever written, so the scaling is
  // missing as well as the model, and the message must still name it.
  text.insert(text.find(model) + model.size(), "GFX_SCALING: sample.gsc\n");
  const std::string path = dir.write("scaled.pvp", text);
  ASSERT_EQ(unlink(file(kSampleModelFile).c_str()), 0);
  fake.readTakeFiles = true;
  testing::internal::CaptureStderr();
  fake.openProject(path.c_str());
  testing::internal::GetCapturedStderr();
  bool told = false;
  for (const std::string& m : fake.unloadedReferenceMessages())
    told |= m == "The file \"" + file("sample.gsc") + "\" (GFX_SCALING) does not exist.";
  EXPECT_TRUE(told);
  const std::string saved = file("saved.pvp");
  ASSERT_TRUE(fake.saveProject(VtStr(saved.c_str()))) << pvtest::newestMessage();
  // Equal to the text as a whole, so the set-up files that were not read for want of the model are
  // still named too, each entry in its old place.
  EXPECT_EQ(readAll(saved), text);
}

}  // namespace
