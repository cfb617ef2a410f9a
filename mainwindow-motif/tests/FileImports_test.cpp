// The File menu's imports into the sample project: capture projects,
// movies, image sets, takes and camera sets of another set-up project.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/List.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/VhProject.h"
#include "capture/VhRawData.h"
#include "mainwindow-motif/tests/SampleWindow.h"
#include "media/VgImageFile.h"
#include "media/VgMovieWriter.h"
#include "setup/GlobIdData.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtEnv.h"

namespace {

const int kRawFrames = 5;

class FileImports : public pvtest::SampleWindow {
 protected:
  // Raw data of the sample's two cameras, with that many globs each, on
  // frames 1-5.
  std::string writeRawData(const char* name, int globs = 2) {
    VhRawData raw;
    for (int f = 1; f <= kRawFrames; ++f) {
      VhRDFrame frame;
      frame.number = f;
      for (int c = 1; c <= settings.cameras; ++c) {
        VhRDCamera* camera = new VhRDCamera(c);
        for (int g = 0; g < globs; ++g)
          camera->globs.append(VhRDGlob{4, 100.0f + float(f + g), 100.0f + float(c)});
        frame.cameras.append(camera);
      }
      raw.addFrame(frame);
    }
    raw.cameraCount = settings.cameras;
    const std::string path = dir.file(name);
    EXPECT_TRUE(raw.writeFile(VtStr(path.c_str())));
    return path;
  }
  // A capture project naming the raw data, the sample's calibration and,
  // when given, a glob-id file.
  std::string writeCaptureProject(const char* name, const std::string& raw, const std::string& globIds = "") {
    VhProject project;
    if (!raw.empty()) project.setRawDataFile(raw.c_str());
    if (!globIds.empty()) project.setGlobIdFile(globIds.c_str());
    project.setCalibrationFile(sample(kSampleCalibrationFile).c_str());
    const std::string path = dir.file(name);
    EXPECT_TRUE(project.writeFile(path.c_str()));
    return path;
  }
  std::string writeMovie(const char* name) {
    const std::string path = dir.file(name);
    VgMovieWriter writer(path.c_str(), 16, 8, 90, 0, 30.0f, 0, 0);
    for (int f = 0; f < 3; ++f) {
      std::vector<uint32_t> frame(16 * 8, 0x101010FFu + uint32_t(f) * 0x20202000u);
      EXPECT_TRUE(writer.writeFrame(frame.data()));
    }
    EXPECT_TRUE(writer.close());
    return path;
  }
  int setCount() { return mw->cameraSets.sets.count(); }
  CameraSet* last() { return mw->cameraSets.sets.last(); }
};

TEST_F(FileImports, ACaptureProjectAddsOneCurrentSetWithItsIdsAndCalibration) {
  const std::string prj = writeCaptureProject("take1.prj", writeRawData("take1.raw"));
  const int cameras = mw->cameraSets.combined.cameraCount();
  ASSERT_TRUE(mw->importCaptureProject(VtStr(prj.c_str())));
  pvtest::drain();
  ASSERT_EQ(setCount(), 2);
  CameraSet* set = last();
  EXPECT_EQ(mw->cameraSets.current, set);
  EXPECT_EQ(set->kind, kCameraSetRawData);
  // Glob ids made against the raw data, and carried inline by a save.
  EXPECT_EQ(set->globIds.data->count(), kRawFrames);
  ASSERT_TRUE(mw->saveProjectAs(VtStr(dir.file("after.pvp").c_str())));
  PendravineProject saved;
  ASSERT_TRUE(saved.readFile(VtStr(dir.file("after.pvp").c_str())));
  ASSERT_EQ(saved.cameraSets.size(), 2u);
  EXPECT_FALSE(saved.cameraSets[1].globIds.contents.isNull());
  // The calibration is read and merged with the other set's.
  EXPECT_TRUE(set->calibration.isUnchangedSinceSaved());
  EXPECT_EQ(set->calibration.data->cameraCount(), settings.cameras);
  EXPECT_EQ(mw->cameraSets.combined.merged.cameraCount(), cameras + settings.cameras);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// Glob ids that do not match the raw data are shown and left out; the set
// stays.
TEST_F(FileImports, GlobIdsThatDoNotMatchAreShownAndTheSetStays) {
  // Ids of three globs on camera 1, where the raw data has two.
  GlobIdData ids(kRawFrames, settings.cameras);
  for (int f = 1; f <= kRawFrames; ++f) {
    VhGIDFrameCam* r = ids.newFrameCam(f, 1, 3);
    for (int k = 0; k < 3; ++k) r->ids[k] = short(k + 1);
  }
  const std::string gid = dir.file("take1.gid");
  ASSERT_TRUE(ids.writeFile(VtStr(gid.c_str())));
  const std::string prj = writeCaptureProject("take1.prj", writeRawData("take1.raw"), gid);
  std::string text;
  closeExceptionDialog(mw->mainForm, &text);
  ASSERT_TRUE(mw->importCaptureProject(VtStr(prj.c_str())));
  pvtest::drain();
  EXPECT_NE(text.find("On frame 1, camera 1 has 2 globs in the raw data, but 3 globs in the glob ids."),
            std::string::npos)
      << text;
  ASSERT_EQ(setCount(), 2);
  EXPECT_EQ(mw->cameraSets.current, last());
  EXPECT_TRUE(last()->globIds.path.isNull());
}

// Sources that cannot be read add nothing: no set, no camera, no half-made
// entry in the combined cameras.
TEST_F(FileImports, UnreadableCaptureProjectsAddNothing) {
  const std::string damaged = dir.write("damaged.prj", "Vyr Capture Project\nRAW_DATA_FILE {{{\n");
  const std::string noRaw = writeCaptureProject("noraw.prj", "");
  const std::string badRaw = writeCaptureProject("badraw.prj", dir.write("bad.raw", "not raw data\n"));
  CameraSet* current = mw->cameraSets.current;
  const int cameras = mw->cameraSets.combined.cameraCount();
  struct Case {
    const std::string* path;
    bool errorBox;  // else the exception dialog
  };
  for (const Case& c : {Case{&damaged, false}, Case{&noRaw, true}, Case{&badRaw, false}}) {
    SCOPED_TRACE(*c.path);
    std::string text;
    pvtest::AnswerScope answers;  // gone before the text is
    if (c.errorBox)
      answerErrorBox(&text);
    else
      closeExceptionDialog(mw->mainForm, &text);
    EXPECT_FALSE(mw->importCaptureProject(VtStr(c.path->c_str())));
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers());
    if (c.errorBox) {
      EXPECT_EQ(text, "No Raw Data specified in the project.");
    }
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(setCount(), 1);
    EXPECT_EQ(mw->cameraSets.current, current);
    EXPECT_EQ(mw->cameraSets.combined.cameraCount(), cameras);
  }
}

TEST_F(FileImports, ImageSets) {
  std::vector<uint32_t> pixels(8 * 6, 0x808080FFu);
  ASSERT_EQ(mkdir(dir.file("frames").c_str(), 0700), 0);
  const std::string image = dir.file("frames/still.png");
  VgWriteImage(VtStr(image.c_str()), 8, 6, 100, pixels.data(), VG_IMAGE_PNG24);

  // The single-image choice of the dialog: one image as frames 1 to 1.
  mw->importImageSetCommand();
  pvtest::drain();
  mw->importImagesDlg.setSingleImage(VtStr(image.c_str()));
  mw->importImagesDlg.pressButton(VwDialogOk);
  pvtest::drain();
  EXPECT_FALSE(mw->importImagesDlg.isShown());
  ASSERT_EQ(setCount(), 2);
  EXPECT_EQ(last()->kind, kCameraSetImageSequence);
  EXPECT_EQ(mw->cameraSets.current, last());
  EXPECT_EQ(last()->frameRange().first, 1);
  EXPECT_EQ(last()->frameRange().second, 1);

  struct Case {
    const char *directory, *pattern, *path;
  };
  for (const Case& c : {Case{"frames", "a.#.png", "frames/a.#.png"},
                        Case{"frames/", "a.#.png", "frames/a.#.png"}, Case{"", "a.#.png", "a.#.png"}})
    EXPECT_STREQ(MotifMainWindow::Impl::_imageSetPattern(c.directory, c.pattern).chars(), c.path);

  // No match: the reason is shown and the set is kept, as a project keeps it.
  const std::string none = dir.file("frames/none.#.png");
  std::string text;
  answerErrorBox(&text);
  EXPECT_FALSE(mw->importImages(VtStr(none.c_str()), 1, 3));
  pvtest::drain();
  EXPECT_EQ(pvtest::oneLine(text), "No frames found matching " + none);
  EXPECT_EQ(setCount(), 3);
}

TEST_F(FileImports, MoviesAndTakes) {
  ASSERT_TRUE(mw->importMovie(VtStr(writeMovie("three.mov").c_str())));
  pvtest::drain();
  ASSERT_EQ(setCount(), 2);
  EXPECT_EQ(last()->kind, kCameraSetMovie);
  EXPECT_EQ(mw->cameraSets.current, last());
  EXPECT_EQ(last()->imageWidth, 16);

  // A movie that will not open keeps its set, with the warning shown.
  std::string text;
  closeExceptionDialog(mw->mainForm, &text);
  EXPECT_TRUE(mw->importMovie(VtStr(dir.write("damaged.mov", "not a movie").c_str())));
  pvtest::drain();
  EXPECT_FALSE(text.empty());
  ASSERT_EQ(setCount(), 3);
  EXPECT_EQ(last()->imageWidth, 640);
  EXPECT_EQ(last()->imageHeight, 480);

  ASSERT_TRUE(mw->importTakeFile(VtStr(sample(kSampleTakeFile).c_str())));
  pvtest::drain();
  ASSERT_EQ(setCount(), 4);
  EXPECT_EQ(last()->kind, kCameraSetTake);
  EXPECT_STREQ(last()->name.chars(), kSampleTakeFile);
  EXPECT_EQ(mw->cameraSets.current, last());

  closeExceptionDialog(mw->mainForm, &text);
  EXPECT_FALSE(mw->importTakeFile(VtStr(dir.write("bad.tak", "not a take\n").c_str())));
  pvtest::drain();
  EXPECT_EQ(setCount(), 4);
}

// A path whose file name the project's file could not hold names no camera
// set: each import refuses it at once, in an error box with the save's
// words, and the sets stay as they were.
TEST_F(FileImports, NamesTheProjectCannotHoldAreRefusedAtTheirEntry) {
  ASSERT_EQ(mkdir(dir.file("frames").c_str(), 0700), 0);
  // As the save words it: the data folder's part by its variable.
  const auto refusal = [](const std::string& path) {
    return "Cannot write the path '" + std::string(VtStrPathToStore(VtStr(path.c_str()), "VYR_DATA_DIR").chars()) +
           "' to a project file.";
  };
  struct Case {
    std::string path;
    std::function<bool(const VtStr&)> import;
  };
  const Case cases[] = {
      {dir.file("a\nb.tak"), [this](const VtStr& p) { return mw->importTakeFile(p); }},
      {dir.file("a\rb.mov"), [this](const VtStr& p) { return mw->importMovie(p); }},
      {dir.file("frames/a\x7f" "b.#.png"), [this](const VtStr& p) { return mw->importImages(p, 1, 3); }},
      {dir.file(" a.tak"), [this](const VtStr& p) { return mw->importTakeFile(p); }},
  };
  CameraSet* current = mw->cameraSets.current;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text;
    pvtest::AnswerScope answers;
    answerErrorBox(&text);
    EXPECT_FALSE(c.import(VtStr(c.path.c_str())));
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers());
    EXPECT_EQ(pvtest::oneLine(text), pvtest::oneLine(refusal(c.path)));
    EXPECT_EQ(setCount(), 1);
    EXPECT_EQ(mw->cameraSets.current, current);
  }
  // Through the take dialog's OK, as the operator gives it.
  std::string text;
  pvtest::AnswerScope answers;
  // The dialog takes only a file that is there.
  const std::string typed = dir.write("a\x7f" "b.tak", "not a take\n");
  answerDialog(mw->takeFileDialog, "takeFileDialog", typed);
  pvtest::whenShown(mw->mainForm, "errorMessageBox", [&text](Widget box) {
    text = pvtest::xmStringResource(box, XmNmessageString);
    XmUpdateDisplay(box);
    XSync(XtDisplay(box), False);
    pvtest::saveScreenshot(XtDisplay(box), DefaultRootWindow(XtDisplay(box)), "import-take-refused");
    pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
  });
  mw->importTakeCommand();
  pvtest::drain();
  EXPECT_TRUE(answers.waitForAnswers());
  EXPECT_EQ(pvtest::oneLine(text), refusal(typed));
  EXPECT_EQ(setCount(), 1);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

// Each import's dialog cancelled adds nothing and shows nothing.
TEST_F(FileImports, CancelledDialogsAddNothing) {
  struct Case {
    const char* name;
    VwFSDialog* dialog;
    void (MotifMainWindow::Impl::*command)();
  };
  const Case cases[] = {
      {"importCaptureProjectDlg", &mw->importCaptureProjectDlg,
       &MotifMainWindow::Impl::importCaptureProjectCommand},
      {"importMovieDlg", &mw->importMovieDlg, &MotifMainWindow::Impl::importMovieCommand},
      {"takeFileDialog", &mw->takeFileDialog, &MotifMainWindow::Impl::importTakeCommand},
  };
  for (const Case& c : cases) {
    pvtest::AnswerScope answers;
    answerDialog(*c.dialog, c.name, "");
    // Through std::invoke: in (mw->*command)() on a data member, GCC's vptr
    // check (ASan builds) calls on a pointer it never loaded.
    std::invoke(c.command, mw);
    pvtest::drain();
    EXPECT_TRUE(answers.waitForAnswers()) << c.name;
    EXPECT_STREQ(XtName(c.dialog->dialogWidget()), c.name);
  }
  mw->importImageSetCommand();
  pvtest::drain();
  mw->importImagesDlg.pressButton(VwDialogClose);
  mw->importCameraSetsCommand();
  pvtest::drain();
  mw->importCameraSetsView.pressButton(VwDialogClose);
  pvtest::drain();
  EXPECT_EQ(setCount(), 1);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

class ImportCameraSets : public FileImports {
 protected:
  // Sets: the sample's take, a blank set, a movie; then a take that does not
  // read.
  std::string writeSource(bool withBadTake) {
    PendravineProject p;
    p.cameraSets.resize(withBadTake ? 4 : 3);
    p.cameraSets[0].take = sample(kSampleTakeFile).c_str();
    p.cameraSets[2].movie = writeMovie("three.mov").c_str();
    if (withBadTake) p.cameraSets[3].take = dir.write("bad.tak", "not a take\n").c_str();
    const std::string path = dir.file(withBadTake ? "bad_source.pvp" : "source.pvp");
    EXPECT_TRUE(p.writeFile(VtStr(path.c_str())));
    return path;
  }
  MotifMainWindow::Impl::ImportCameraSetsModel& model() { return mw->importCameraSetsModel; }
};

TEST_F(ImportCameraSets, PositionsAreInstalledInOrderAndTheFirstBecomesCurrent) {
  ASSERT_TRUE(model().readProject(VtStr(writeSource(false).c_str())));
  const VtDArray<VtStr> names = model().cameraSetNames();
  ASSERT_EQ(names.count(), 3);
  EXPECT_STREQ(names[1].chars(), "blank");
  VtDArray<int> positions;
  positions.append(2);
  positions.append(0);
  ASSERT_TRUE(model().importCameraSets(positions));
  pvtest::drain();
  ASSERT_EQ(setCount(), 3);
  EXPECT_EQ(mw->cameraSets.sets[1]->kind, kCameraSetMovie);
  EXPECT_EQ(mw->cameraSets.sets[2]->kind, kCameraSetTake);
  EXPECT_EQ(mw->cameraSets.current, mw->cameraSets.sets[1]);
}

TEST_F(ImportCameraSets, NoSelectionChangesNothing) {
  ASSERT_TRUE(model().readProject(VtStr(writeSource(false).c_str())));
  CameraSet* current = mw->cameraSets.current;
  EXPECT_FALSE(model().importCameraSets(VtDArray<int>()));
  EXPECT_EQ(setCount(), 1);
  EXPECT_EQ(mw->cameraSets.current, current);
}

// A set that fails takes the sets this import installed before it out
// again: the project is as it was, behind the error box.
TEST_F(ImportCameraSets, AFailingSetLeavesTheProjectAsItWas) {
  ASSERT_TRUE(model().readProject(VtStr(writeSource(true).c_str())));
  CameraSet* current = mw->cameraSets.current;
  const int cameras = mw->cameraSets.combined.cameraCount();
  std::string text;
  closeExceptionDialog(mw->mainForm, &text);
  VtDArray<int> positions;
  positions.append(0);
  positions.append(3);
  EXPECT_FALSE(model().importCameraSets(positions));
  pvtest::drain();
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(setCount(), 1);
  EXPECT_EQ(mw->cameraSets.current, current);
  EXPECT_EQ(mw->cameraSets.combined.cameraCount(), cameras);

  // A position the project does not have is refused the same way.
  closeExceptionDialog(mw->mainForm, &text);
  positions[1] = 9;
  EXPECT_FALSE(model().importCameraSets(positions));
  pvtest::drain();
  EXPECT_NE(text.find("There is no camera set 10 in the project."), std::string::npos) << text;
  EXPECT_EQ(setCount(), 1);
}

// Through the view: the project's sets listed by name, Import adds them.
TEST_F(ImportCameraSets, TheViewListsTheSetsAndImportsTheSelection) {
  mw->importCameraSetsCommand();
  pvtest::drain();
  MotifImportCameraSetsView& view = mw->importCameraSetsView;
  ASSERT_TRUE(view.isShown());
  EXPECT_STREQ(XtName(view.VwDialogBase::dialogWidget()), "importCameraSetsDlg");
  ASSERT_TRUE(mw->importCameraSetController.projectPathEntered(VtStr(sample(kSampleProjectFile).c_str())));
  Widget list = view.list.widget();
  int count = 0;
  XtVaGetValues(list, XmNitemCount, &count, nullptr);
  EXPECT_EQ(count, 1);
  XmListSelectPos(list, 1, False);
  pvtest::drain();
  pvtest::saveScreenshot(XtDisplay(list), XtWindow(XtParent(view.VwDialogBase::dialogWidget())),
                         "import_camera_sets_view");
  view.pressButton(VwDialogOk);
  pvtest::drain();
  EXPECT_FALSE(view.isShown());
  ASSERT_EQ(setCount(), 2);
  EXPECT_EQ(mw->cameraSets.current, last());
  EXPECT_EQ(last()->kind, kCameraSetTake);
}

}  // namespace
