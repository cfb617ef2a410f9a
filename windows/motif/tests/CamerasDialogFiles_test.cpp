// The cameras dialog's file commands and the camera-motion optimisation on a
// test display, against the recording main window: the file each command
// offers, what it hands on, what it refuses, the glob-id save, and the
// range dialog with its weights.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/motif/CamerasDialogLocalData.h"
#include "windows/motif/tests/CamerasTestClient.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

using Calls = std::vector<std::string>;

// Leaves an error for the dialog to show after the call.
class ComplainingClient : public pvtest::CamerasTestClient {
 public:
  // The base call comes first, so the request is still recorded and take() can show that it
  // reached the client. The reported error then stays pending in the global handler until the
  // dialog picks it up.
  void openCalibration(CameraSet* set, const VtStr& path) override {
    CamerasTestClient::openCalibration(set, path);
    VtReportError("Unable to read the calibration.");
  }
};

// Lets an expectation state a message as one plain sentence however the box wrapped it: "greater
// than\nthe last" becomes "greater than the last". Only newlines change, so the length stays the
// same.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

class CamerasDialogFilesGui : public testing::Test {
 protected:
  // An ASSERT that fails here skips the test body but not TearDown, which therefore has to cope
  // with a dialog that was never created.
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    // The data folder the file dialogs fall back to, this test's own (the
    // program settles it once per process); the tear-down gives it back.
    mkdir((dir.path() + "/data").c_str(), 0755);
    VtSetDataDir((dir.path() + "/data").c_str());
    set = new CameraSet(kCameraSetTake, "walk");
    // These bounds come back in the range test: 5 and 40 are the first values its fields show, and
    // a First of 4 is refused because 5 is the minimum.
    set->take.firstFrame = 5;
    set->take.lastFrame = 40;
    sets.sets.append(set);
    sets.master = sets.current = set;
    dialog.setCameraSets(&sets);
    // One object is passed twice because it implements both client interfaces, so calls through
    // either one land in the same list in the order they were made.
    dialog.setMotifClient(&client, &client);
    dialog.create(dialog, pvtest::XtTestApp::get().shell, "camerasDialog", VwArgList());
    d = dialog.localData();
    dialog.show();
    ASSERT_TRUE(pvtest::pumpUntil([this]() { return pvtest::isViewable(dialog.shell()); }));
    pvtest::drain();
    d->cameraSet = set;
    dog = pvtest::watchdog(dialog.dialogWidget());
  }
  void TearDown() override {
    XtRemoveTimeOut(dog);
    // The widgets go first and pending events are drained while the camera sets still exist,
    // because the dialog was given a pointer to them. The null check covers a SetUp that stopped
    // before create().
    if (dialog.dialogWidget()) XtDestroyWidget(dialog.shell());
    pvtest::drain();
    // Appending a set to the list hands it over to this loop. A test that adds its own, as the
    // range test does with "run", must not delete it as well.
    for (CameraSet* s : sets.sets) delete s;
    // The handler is global to the process, so an error left pending here would otherwise turn up
    // in the next test.
    VtGlobalExceptionHandler().clear();
    VtRestoreStartupDataDir();
  }
  // Once the kind's file dialog is up: records its selection and runs the
  // action.
  void whenFileDialog(const char* name, std::function<void(VwFSDialog&)> action) {
    // Register this before running the command, since the tests read the result as soon as the
    // command returns. The action is captured by copy because the callback runs after this
    // function has returned. The name finds the widget, and the loop then finds the VwFSDialog
    // that owns it.
    pvtest::whenShown(dialog.dialogWidget(), name, [this, action](Widget w) {
      for (VwFSDialog& f : d->fileDialogs)
        if (f.dialogWidget() == w) {
          // Read before the action runs, because choose() overwrites this field and the offered
          // path would be lost.
          selection = pvtest::text(f.selectionText);
          action(f);
        }
    });
  }
  static void choose(VwFSDialog& f, const std::string& path) {
    XmTextFieldSetString(f.selectionText, const_cast<char*>(path.c_str()));
    f.pressButton(VwDialogOk);
  }
  // The message of the error box the action shows, "" when none came.
  std::string errorOf(std::function<void()> action) {
    // The callback writes into this local, so the function pumps events until text has arrived. An
    // action that shows no box therefore costs the whole wait before "" is returned.
    std::string message;
    pvtest::whenShown(dialog.dialogWidget(), "errorMessageBox", [&](Widget box) {
      message = pvtest::xmStringResource(box, XmNmessageString);
      pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
    });
    action();
    pvtest::pumpUntil([&]() { return !message.empty(); });
    return oneLine(message);
  }
  // The exception dialog's newest message after the action.
  std::string pendingOf(std::function<void()> action) {
    std::string message;
    pvtest::whenShown(dialog.dialogWidget(), "exceptionDialog", [&](Widget box) {
      // XmTextGetString returns an allocated copy that the caller must free, so the text goes into
      // the std::string before XtFree.
      char* s = XmTextGetString(XtNameToWidget(box, "*text"));
      message = s;
      XtFree(s);
      // Running the button's activate callbacks closes the dialog without a synthetic mouse event.
      XtCallCallbacks(XtNameToWidget(box, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
    action();
    pvtest::pumpUntil([&]() { return !message.empty(); });
    return message;
  }
  void addModel(const char* path) {
    auto* m = new AnimSet;
    m->animData.setModel(path);
    set->anims.children.append(m);
  }
  void validCalibration() {
    VhCalibration& c = *set->calibration.data;
    // The count comes first so that camera 0 exists when its coefficients are set. Choosing it as
    // the current camera then gives the export commands a camera with params; without this they
    // stop with "The current camera has no params."
    c.setCameraCount(1);
    float k[VhCalibration::kCoefficientCount] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    c.setCameraCoefficients(0, k);
    set->currentCamera = 0;
  }

  // The order of these members matters. HOME is built from dir.path(), so dir has to precede it,
  // and destruction in reverse order lets the dialog go before the client and the sets it points
  // to.
  pvtest::TempDir dir;
  pvtest::ScopedEnv home{"HOME", dir.path().c_str()};
  CameraSets sets;
  CameraSet* set = nullptr;
  ComplainingClient client;
  MotifCamerasDialog dialog;
  CamerasDialog_LocalData* d = nullptr;
  XtIntervalId dog = 0;
  std::string selection;
};

}  // namespace

TEST_F(CamerasDialogFilesGui, CameraSetCommandsNeedACameraSet) {
  d->cameraSet = nullptr;
  const std::function<void()> commands[] = {[this] { d->openModel(); }, [this] { d->openCalibration(); },
                                            [this] { d->saveGlobIds(); }};
  // Each command has to refuse before it reaches a file dialog or the client, which is why no file
  // dialog is answered here and the call list stays empty.
  for (const auto& command : commands) EXPECT_EQ(errorOf(command), "No camera set is selected.");
  EXPECT_TRUE(client.take().empty());
}

TEST_F(CamerasDialogFilesGui, OpenModelOffersTheOnlyModelAndHandsOnTheChoice) {
  pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");  // the developer trace it checks
  const std::string model = dir.write("hero.mdl", "x");
  addModel(model.c_str());
  whenFileDialog("modelFileDlg", [&](VwFSDialog& f) { choose(f, model); });
  d->openModel();
  EXPECT_EQ(selection, model);
  EXPECT_EQ(client.take(), Calls{"openModel walk " + model});

  // Two models: no default path; cancelling does nothing further.
  addModel("/elsewhere/other.mdl");
  whenFileDialog("modelFileDlg", [](VwFSDialog& f) { f.pressButton(VwDialogClose); });
  // Capturing starts just before the second command, so trace output from the first one cannot
  // come ahead of the expected line. The rfind(..., 0) == 0 form checks only that the output
  // begins with it.
  testing::internal::CaptureStderr();
  d->openModel();
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("SelectFile: default_path is null\n", 0), 0u);
  EXPECT_TRUE(client.take().empty());
}

TEST_F(CamerasDialogFilesGui, APendingErrorIsShownAfterTheCall) {
  const std::string cal = dir.write("walk.cal", "x");
  set->calibration.path = cal.c_str();
  // The exception dialog's handler is registered by pendingOf before its action runs, and the file
  // dialog's handler inside the action. Both are thus waiting before openCalibration() starts.
  std::string message = pendingOf([&] {
    whenFileDialog("calibFileDlg", [&](VwFSDialog& f) { choose(f, pvtest::text(f.selectionText)); });
    d->openCalibration();
  });
  EXPECT_EQ(selection, cal);
  EXPECT_EQ(client.take(), Calls{"openCalibration walk " + cal});
  EXPECT_EQ(message.rfind("Unable to read the calibration.", 0), 0u) << message;
}

TEST_F(CamerasDialogFilesGui, CameraParamsAndImageFeatures) {
  const std::string params = dir.write("cam.cpf", "x");
  whenFileDialog("cameraParamsFileDlg", [&](VwFSDialog& f) { choose(f, params); });
  d->importCameraParams();
  EXPECT_EQ(client.take(), Calls{"importCameraParams walk " + params});

  // With no calibration the export ends in the exception dialog. No file dialog handler is set,
  // since none is expected to open.
  EXPECT_EQ(pendingOf([&] { d->exportCameraParams(); }).rfind("The current camera has no params.", 0), 0u);
  validCalibration();
  set->imageDir = dir.path().c_str();
  // The recording client writes nothing, so this file does not exist on the second pass either and
  // no overwrite question has to be answered.
  const std::string out = dir.path() + "/out.cpf";
  for (bool baked : {false, true}) {
    whenFileDialog("cameraParamsFileDlg", [&](VwFSDialog& f) { choose(f, out); });
    baked ? d->exportBakedCameraParams() : d->exportCameraParams();
  }
  EXPECT_EQ(client.take(), (Calls{"exportCameraParams walk " + out + " plain",
                                  "exportCameraParams walk " + out + " baked"}));

  whenFileDialog("imageFeaturesFileDlg", [&](VwFSDialog& f) { choose(f, pvtest::text(f.selectionText)); });
  d->exportImageFeatures();
  EXPECT_EQ(selection, dir.path() + "/features.2dt");
  EXPECT_EQ(client.take(), Calls{"exportImageFeatures walk " + dir.path() + "/features.2dt"});
}

TEST_F(CamerasDialogFilesGui, GlobIdsSavedToANewPathCountAsSaved) {
  set->globIds.path = "/old/walk.gid";
  // Without the snapshot the ids count as unsaved. The assertion below makes sure of that, or the
  // final check could pass without any save.
  set->globIds.dropSnapshot();
  ASSERT_FALSE(set->globIds.isUnchangedSinceSaved());
  VtReportError("A stale error from before.");  // must not refuse the save
  const std::string target = dir.path() + "/walk.gid";
  whenFileDialog("globIdsFileDlg", [&](VwFSDialog& f) { choose(f, target); });
  d->saveGlobIds();
  EXPECT_EQ(std::string(set->globIds.path.chars()), target);
  EXPECT_TRUE(set->globIds.isUnchangedSinceSaved());
  struct stat st;
  EXPECT_EQ(stat(target.c_str(), &st), 0);
}

TEST_F(CamerasDialogFilesGui, AFailedGlobIdSaveKeepsThePathAndTheUnsavedState) {
  set->globIds.path = "/old/walk.gid";
  set->globIds.dropSnapshot();
  const std::string folder = dir.path() + "/gone";
  mkdir(folder.c_str(), 0755);
  const std::string target = folder + "/walk.gid";
  // The file has to exist already: that is what raises the overwrite question, and the question is
  // the moment at which the folder can be removed between the choice and the write.
  dir.write("gone/walk.gid", "old");
  // The folder goes away while the overwrite question is open.
  whenFileDialog("globIdsFileDlg", [&](VwFSDialog& f) {
    pvtest::whenShown(f.dialogWidget(), "questionMessageBox", [&](Widget box) {
      // The file goes before its folder because rmdir removes only empty directories.
      unlink(target.c_str());
      rmdir(folder.c_str());
      pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
    });
    choose(f, target);
  });
  const std::string message = pendingOf([&] { d->saveGlobIds(); });
  EXPECT_FALSE(message.empty());
  // Path and saved state may change only once the write has succeeded. Otherwise the unsaved ids
  // would look saved under a path that holds nothing.
  EXPECT_EQ(std::string(set->globIds.path.chars()), "/old/walk.gid");
  EXPECT_FALSE(set->globIds.isUnchangedSinceSaved());
}

TEST_F(CamerasDialogFilesGui, OptimizeCameraMotionChecksTheRangeAndTheWeights) {
  VwRangeDialog<int>& r = d->frameRangeDialog;
  std::string first, last, weights, order, minimum, negative;
  auto fill = [&](const char* a, const char* b, const char* smooth) {
    XmTextFieldSetString(r.firstText, const_cast<char*>(a));
    XmTextFieldSetString(r.lastText, const_cast<char*>(b));
    XmTextFieldSetString(d->smoothnessText, const_cast<char*>(smooth));
  };
  // Answers one error box on the range dialog, then runs the next step from a short timer, so that
  // step starts outside the box's own callback. The captures are copies because the parameters are
  // gone by the time the box appears.
  auto answerError = [&](std::string* message, std::function<void()> next) {
    pvtest::whenShown(r.dialogWidget(), "errorMessageBox", [=](Widget box) {
      *message = oneLine(pvtest::xmStringResource(box, XmNmessageString));
      pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
      pvtest::after(20, next);
    });
  };
  pvtest::whenShown(dialog.dialogWidget(), "frameRangeDialog", [&](Widget) {
    first = pvtest::text(r.firstText);
    last = pvtest::text(r.lastText);
    weights = pvtest::text(d->smoothnessText) + " " + pvtest::text(d->currentWeightText) + " " +
              pvtest::text(d->sceneMarkerWeightText);
    // The steps nest, so they run from the outside in: 10 to 5 fails on order, 4 to 30 falls below
    // the minimum of 5, a smoothness of -1 is refused, and 6 to 30 with 20.0 is accepted. Each
    // handler is registered before the OK press that raises its box.
    answerError(&order, [&] {
      answerError(&minimum, [&] {
        answerError(&negative, [&] {
          EXPECT_EQ(pvtest::text(r.firstText), "6");  // kept for another try
          fill("6", "30", "20.0");
          r.pressButton(VwDialogOk);
        });
        fill("6", "30", "-1");
        r.pressButton(VwDialogOk);
      });
      fill("4", "30", "20.0");
      r.pressButton(VwDialogOk);
    });
    fill("10", "5", "20.0");
    r.pressButton(VwDialogOk);
  });
  d->optimizeCameraMotion();
  EXPECT_EQ(first, "5");
  EXPECT_EQ(last, "40");
  EXPECT_EQ(weights, "20.0 0.2 10.0");
  EXPECT_EQ(order, "The first field cannot be greater than the last field.");
  EXPECT_EQ(minimum, "The minimum valid value for First is 5");
  EXPECT_NE(negative.find("Smoothness"), std::string::npos) << negative;
  // Only the accepted attempt reaches the client. The stream prints 20.0 as 20 and 10.0 as 10.
  EXPECT_EQ(client.take(), Calls{"optimizeCameraMotion 6 30 20 0.2 10"});
  EXPECT_FALSE(r.isShown());

  // A later use keeps the fields; the bounds follow this use's camera set.
  CameraSet* other = new CameraSet(kCameraSetTake, "run");
  other->take.firstFrame = 100;
  other->take.lastFrame = 200;
  sets.sets.append(other);
  d->cameraSet = other;
  // The client still records the call and then returns this text as its answer.
  client.errors["optimizeCameraMotion"] = "Not enough rays.";
  std::string kept, refused, shown;
  pvtest::whenShown(dialog.dialogWidget(), "frameRangeDialog", [&](Widget) {
    kept = pvtest::text(r.firstText) + " " + pvtest::text(r.lastText);
    answerError(&refused, [&] {
      fill("120", "150", "5");
      // The main window's answer comes in a box on the cameras dialog.
      pvtest::whenShown(dialog.dialogWidget(), "errorMessageBox", [&](Widget box) {
        shown = oneLine(pvtest::xmStringResource(box, XmNmessageString));
        pvtest::pressBoxButton(box, XmDIALOG_OK_BUTTON);
      });
      r.pressButton(VwDialogOk);
    });
    // The handlers above must be in place before this press. It submits the kept 6 to 30, which is
    // refused because 6 is below 100; the handler then enters 120 to 150.
    r.pressButton(VwDialogOk);  // 6..30 lies below this set's frames
  });
  d->optimizeCameraMotion();
  EXPECT_EQ(kept, "6 30");
  EXPECT_EQ(refused, "The minimum valid value for First is 100");
  EXPECT_EQ(shown, "Not enough rays.");
  // Smoothness is the 5 just entered, while 0.2 and 10 are still the weights from the first use.
  EXPECT_EQ(client.take(), Calls{"optimizeCameraMotion 120 150 5 0.2 10"});

  // Cancel sends nothing.
  pvtest::whenShown(dialog.dialogWidget(), "frameRangeDialog", [&](Widget) { r.pressButton(VwDialogClose); });
  d->optimizeCameraMotion();
  EXPECT_TRUE(client.take().empty());
}
