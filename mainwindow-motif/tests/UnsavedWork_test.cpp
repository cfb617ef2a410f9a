// Work the operator could lose, in a shown main window under each desktop:
// the question of unsaved changes before Exit, the window manager's close,
// New and Open Project; File > Save Project; the title's mark; the question
// before Generate Raw Data replaces identified frames; and keys typed into
// the frame and mark fields.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/Desktops.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiKeys.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/CamerasDialogLocalData.h"

namespace {

// A wrapped box text on one line.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!out.empty() && out.back() != ' ')) out += blank ? ' ' : c;
  }
  return out;
}

class UnsavedWork : public pvtest::OnDesktop, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    pvtest::OnDesktop::SetUp();
    if (HasFatalFailure()) return;
    VtGlobalExceptionHandler().clear();
    VtSetDataDir(VtStr(dir.path().c_str()));
    SampleSettings settings = pvtest::smallSample(6);
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    project = dir.file(kSampleProjectFile);
    ASSERT_TRUE(showMainWindow(pvtest::cornerShell(), false));
    ASSERT_TRUE(waitForGL());
    mw->endProcess = [this](int status) { ended = status; };
    open();
  }
  void TearDown() override {
    closeMainWindow();
    VtGlobalExceptionHandler().clear();
    pvtest::OnDesktop::TearDown();
  }

  void open() {
    testing::internal::CaptureStderr();
    const bool opened = window->openProject(VtStr(project.c_str()));
    pvtest::drain();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
    set = mw->cameraSets.current;
    ASSERT_NE(set, nullptr);
    ended = -1;
  }
  std::string title() {
    char* t = nullptr;
    XtVaGetValues(shell, XmNtitle, &t, nullptr);
    return t ? t : "";
  }
  // The title once the mark has been looked at again, as after an input.
  std::string settledTitle() {
    mw->scheduleUnsavedMarkCheck();
    pvtest::pumpUntil([this] { return mw->unsavedMarkTimer == 0; });
    return title();
  }
  std::string bytes() const { return pvtest::TempDir::read(project); }
  void press(const char* button) {
    Widget b = XtNameToWidget(shell, (std::string("*") + button).c_str());
    ASSERT_NE(b, nullptr) << button;
    XtCallCallbacks(b, XmNactivateCallback, nullptr);
  }
  void goTo(int frame) {
    Transaction t;
    mw->_setCurrentFrameId(t, frame);
  }
  void rootShot(const std::string& name) {
    Display* dpy = XtDisplay(shell);
    XSync(dpy, False);
    std::string written;
    EXPECT_TRUE(pvtest::saveScreenshot(dpy, DefaultRootWindow(dpy), shotName(name), &written)) << written;
  }

  // ---- The changes, each through the commands an operator uses ----
  void generateRawData() {
    testing::internal::CaptureStderr();
    mw->generateRawData();
    pvtest::drain();
    testing::internal::GetCapturedStderr();
  }
  // Globs found and saved; then Id From Motion names them on frame 1.
  void identify() {
    generateRawData();
    ASSERT_TRUE(mw->saveProjectToItsPath());
    ASSERT_FALSE(mw->hasUnsavedChanges());
    goTo(1);
    testing::internal::CaptureStderr();
    for (int c = 0; c < 2; ++c) {
      mw->_setCurrentCamera(c);
      mw->idFromMotion();
    }
    pvtest::drain();
    testing::internal::GetCapturedStderr();
  }
  // Set Last Mark on another frame each time, so that it changes the
  // marks whatever the last save left.
  void changeMark() {
    goTo(2 + markChanges++ % 5);
    press("setLastMarkButton");
  }
  int markChanges = 1;
  // The gamma wheel of the cameras dialog, on the camera set's pane.
  void changeCameraSet() {
    mw->showCamerasWindow();
    pvtest::drain();
    CamerasDialog_LocalData* data = mw->camerasDialog.localData();
    data->tree.list.selectItem(data->tree.items[set], true);
    pvtest::drain();
    data->gamma.setRawValue(150, true);
    pvtest::drain();
  }

  struct Change {
    const char* name;
    void (UnsavedWork::*make)();
  };
  static std::vector<Change> changes() {
    return {{"generate", &UnsavedWork::generateRawData},
            {"identify", &UnsavedWork::identify},
            {"mark", &UnsavedWork::changeMark},
            {"cameraset", &UnsavedWork::changeCameraSet}};
  }

  // ---- What closes the project ----
  struct Closer {
    const char* name;
    const char* ending;  // of the question
    std::function<void(UnsavedWork&)> run;
  };
  static std::vector<Closer> closers() {
    return {{"exit", "exiting", [](UnsavedWork& w) { w.press("exitButton"); }},
            {"close", "exiting",
             [](UnsavedWork& w) {
               pvtest::sendDeleteWindow(w.shell);
               pvtest::drain();
             }},
            {"new", "closing it", [](UnsavedWork& w) { w.press("newProjectButton"); }},
            {"open", "closing it", [](UnsavedWork& w) { w.press("openProjectButton"); }}};
  }
  // Runs the closer with its save question answered by the button, shot
  // first when named; the question, "" when none came.
  std::string answering(const Closer& c, unsigned char button, const char* shot = nullptr) {
    std::string question;
    pvtest::AnswerScope answers;
    pvtest::whenShown(mw->mainForm, "questionMessageBox", [&, button, shot](Widget box) {
      question = oneLine(pvtest::xmStringResource(box, XmNmessageString));
      if (shot) rootShot(shot);
      pvtest::pressBoxButton(box, button);
    });
    c.run(*this);
    EXPECT_TRUE(answers.waitForAnswers());
    return question;
  }
  // Answers the next project file dialog with the path, or cancels it.
  void answerFileDialog(const std::string& path) {
    pvtest::whenShown(mw->mainForm, "openProjectDlg", [this, path](Widget) {
      if (path.empty()) {
        mw->openProjectDlg.pressButton(VwDialogClose);
        return;
      }
      XmTextFieldSetString(mw->openProjectDlg.selectionText, const_cast<char*>(path.c_str()));
      mw->openProjectDlg.pressButton(VwDialogOk);
    });
  }

  pvtest::TempDir dir;
  pvtest::ScopedEnv zentuData{"ZENTU_DATA_DIR", nullptr};
  pvtest::ScopedEnv vyrData{"VYR_DATA_DIR", nullptr};
  pvtest::ScopedEnv toData{"TO_DATA_DIR", nullptr};
  std::string project;
  CameraSet* set = nullptr;
  int ended = -1;  // the status Exit ended the process with, -1 while it lives
};

const unsigned char kSave = XmDIALOG_OK_BUTTON;
const unsigned char kDontSave = XmDIALOG_CANCEL_BUTTON;
const unsigned char kCancel = XmDIALOG_HELP_BUTTON;

TEST_P(UnsavedWork, EveryCloserAsksAfterEveryChangeAndCancelKeepsAll) {
  for (const Change& change : changes()) {
    SCOPED_TRACE(change.name);
    open();
    if (HasFatalFailure()) return;
    (this->*change.make)();
    if (HasFatalFailure()) return;
    EXPECT_EQ(settledTitle(), "sample.pvp *");
    const std::string before = bytes();
    for (const Closer& c : closers()) {
      SCOPED_TRACE(c.name);
      const std::string shot = std::string("unsaved-question-") + c.name;
      const std::string question =
          answering(c, kCancel, std::string(change.name) == "mark" ? shot.c_str() : nullptr);
      EXPECT_EQ(question, std::string("Save changes to sample.pvp before ") + c.ending + "?");
      // Nothing went and nothing was written.
      EXPECT_EQ(ended, -1);
      EXPECT_EQ(title(), "sample.pvp *");
      EXPECT_TRUE(mw->hasUnsavedChanges());
      EXPECT_EQ(mw->cameraSets.sets.count(), 1);
      EXPECT_EQ(bytes(), before);
    }
  }
}

// Save writes and then goes on; Don't Save goes on without writing.
TEST_P(UnsavedWork, SaveWritesThenGoesOnAndDontSaveGoesOnWithoutWriting) {
  for (const Closer& c : closers()) {
    for (const unsigned char answer : {kSave, kDontSave}) {
      const bool save = answer == kSave;
      SCOPED_TRACE(std::string(c.name) + (save ? " save" : " don't save"));
      open();
      if (HasFatalFailure()) return;
      const std::string before = bytes();
      changeMark();
      const double lastMark = mw->lastMarkTime;
      pvtest::AnswerScope dialogs;
      // Open goes on to ask which project: the same one again.
      if (std::string(c.name) == "open") answerFileDialog(project);
      EXPECT_NE(answering(c, answer), "");
      EXPECT_TRUE(dialogs.waitForAnswers());
      if (save) {
        EXPECT_NE(bytes(), before);
        PendravineProject written;
        ASSERT_TRUE(written.readFile(VtStr(project.c_str())));
        ASSERT_FALSE(written.markedRange.isNull());
        EXPECT_NEAR(written.markedRange.value().second, lastMark, 1e-5);
      } else {
        EXPECT_EQ(bytes(), before);
      }
      const std::string name = c.name;
      if (name == "exit" || name == "close") {
        EXPECT_EQ(ended, 0);
      }
      if (name == "new") {
        EXPECT_EQ(title(), "Pendravine");
        EXPECT_EQ(mw->cameraSets.sets.count(), 0);
      }
      if (name == "open") {
        EXPECT_EQ(title(), "sample.pvp");
        EXPECT_FALSE(mw->hasUnsavedChanges());
      }
    }
  }
}

// A project without a name is given one by Save, and a save refused there
// keeps the process.
// Another window saved the project since this one opened it: Save asks,
// with Cancel as the default, and Cancel keeps both that window's file and
// this window's change; Overwrite writes this window's work.
TEST_P(UnsavedWork, SaveOverAProjectAnotherWindowSavedAsksFirst) {
  changeMark();
  const double lastMark = mw->lastMarkTime;
  {
    // The other window's save: a new file put in place of the old one.
    PendravineProject other;
    ASSERT_TRUE(other.readFile(VtStr(project.c_str())));
    other.globSize = 7;
    ASSERT_TRUE(other.writeFile(VtStr(project.c_str())));
  }
  const std::string theirs = bytes();
  const auto save = [&](unsigned char button, const char* shot, bool* cancelIsTheDefault) {
    std::string question;
    pvtest::AnswerScope answers;
    pvtest::whenShown(mw->mainForm, "questionMessageBox", [&, button, shot](Widget box) {
      question = oneLine(pvtest::xmStringResource(box, XmNmessageString));
      Widget defaultButton = nullptr;
      XtVaGetValues(box, XmNdefaultButton, &defaultButton, nullptr);
      if (cancelIsTheDefault)
        *cancelIsTheDefault = defaultButton == XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON);
      if (shot) rootShot(shot);
      pvtest::pressBoxButton(box, button);
    });
    press("saveOwnProjectButton");
    EXPECT_TRUE(answers.waitForAnswers());
    return question;
  };
  bool cancelIsTheDefault = false;
  EXPECT_EQ(save(XmDIALOG_CANCEL_BUTTON, "project-changed-elsewhere-question", &cancelIsTheDefault),
            "sample.pvp was changed by another program since it was opened. Overwrite it?");
  EXPECT_TRUE(cancelIsTheDefault);
  EXPECT_EQ(bytes(), theirs);
  EXPECT_EQ(mw->lastMarkTime, lastMark);
  EXPECT_EQ(settledTitle(), "sample.pvp *");

  EXPECT_NE(save(XmDIALOG_OK_BUTTON, nullptr, nullptr), "");
  PendravineProject written;
  ASSERT_TRUE(written.readFile(VtStr(project.c_str())));
  ASSERT_FALSE(written.markedRange.isNull());
  EXPECT_NEAR(written.markedRange.value().second, lastMark, 1e-5);
  EXPECT_EQ(settledTitle(), "sample.pvp");
}

TEST_P(UnsavedWork, SaveAsksForANameWhenTheProjectHasNone) {
  mw->projectPath = VtStr();
  changeMark();
  const Closer exit = closers()[0];
  {
    pvtest::AnswerScope dialogs;
    answerFileDialog("");
    EXPECT_EQ(answering(exit, kSave), "Save changes to Untitled before exiting?");
    EXPECT_TRUE(dialogs.waitForAnswers());
  }
  EXPECT_EQ(ended, -1);
  const std::string named = dir.file("named.pvp");
  {
    pvtest::AnswerScope dialogs;
    answerFileDialog(named);
    answering(exit, kSave);
    EXPECT_TRUE(dialogs.waitForAnswers());
  }
  EXPECT_EQ(ended, 0);
  PendravineProject written;
  EXPECT_TRUE(written.readFile(VtStr(named.c_str())));
}

TEST_P(UnsavedWork, NothingIsAskedRightAfterAnOpenOrASave) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "after a save" : "after an open");
    open();
    if (HasFatalFailure()) return;
    if (saved) {
      changeMark();
      EXPECT_EQ(settledTitle(), "sample.pvp *");
      press("saveOwnProjectButton");  // File > Save Project
      EXPECT_EQ(title(), "sample.pvp");
    }
    // A question would hold the wait: the watchdog would end it and fail.
    const XtIntervalId dog = pvtest::watchdog(mw->mainForm);
    press("exitButton");
    EXPECT_EQ(ended, 0);
    ended = -1;
    pvtest::sendDeleteWindow(shell);
    pvtest::drain();
    EXPECT_EQ(ended, 0);
    {
      pvtest::AnswerScope dialogs;
      answerFileDialog("");  // Open goes straight to its file dialog
      press("openProjectButton");
      EXPECT_TRUE(dialogs.waitForAnswers());
    }
    XtRemoveTimeOut(dog);
    // New keeps its own question for a project without changes.
    std::string question;
    {
      pvtest::AnswerScope answers;
      pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_CANCEL_BUTTON, &question);
      press("newProjectButton");
      EXPECT_TRUE(answers.waitForAnswers());
    }
    EXPECT_EQ(question, "Clear current project?");
    EXPECT_EQ(mw->cameraSets.sets.count(), 1);
  }
}

TEST_P(UnsavedWork, EveryChangeASaveWritesMarksTheTitle) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"Generate Raw Data", [this] { generateRawData(); }},
      {"Id From Motion", [this] { identify(); }},
      {"Set Last Mark", [this] { changeMark(); }},
      {"a camera set's gamma", [this] { changeCameraSet(); }},
      // As the Glob Size dialog's scale sets it.
      {"the glob size", [this] { mw->globSize = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    if (HasFatalFailure()) return;
    EXPECT_EQ(title(), "sample.pvp");
    c.change();
    EXPECT_EQ(settledTitle(), "sample.pvp *");
  }
  // Stepping frames, changing camera and moving a window write nothing new.
  open();
  press("nextFrameButton");
  mw->_setCurrentCamera(1);
  mw->showCamerasWindow();
  pvtest::drain();
  XtVaSetValues(XtParent(mw->camerasDialog.dialogWidget()), XmNx, 500, XmNy, 40, nullptr);
  pvtest::drain();
  EXPECT_EQ(settledTitle(), "sample.pvp");
}

// The mark follows the operator's own input, without any call of the test.
TEST_P(UnsavedWork, AKeyInTheViewMarksTheTitleByItself) {
  const pvtest::PointerKept pointer;
  goTo(4);
  Display* dpy = XtDisplay(shell);
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, XtWindow(mw->glView.widget()), DefaultRootWindow(dpy), 40, 40, &rx, &ry, &child);
  XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
  XmProcessTraversal(mw->glView.widget(), XmTRAVERSE_CURRENT);
  pvtest::focus(shell);
  pvtest::drain();
  pvtest::tapKey(XK_s);  // Set Last Mark
  EXPECT_TRUE(pvtest::pumpUntil([this] { return title() == "sample.pvp *"; }));
  ASSERT_FALSE(mw->_markedFrameRange().isNull());
  EXPECT_EQ(mw->_markedFrameRange().value().second, 4);
}

TEST_P(UnsavedWork, KeysTypedIntoTheFieldsAreText) {
  const pvtest::PointerKept pointer;
  goTo(2);
  const auto text = [](Widget w) {
    char* t = XmTextFieldGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
  };
  Display* dpy = XtDisplay(shell);
  // The widget given the keys, the pointer over it. Not by a click: a
  // window manager that focuses on click (openbox) re-focuses the window
  // for each click in its own time, and on a busy machine that came
  // between two typed keys, so the field, losing the focus, took in its
  // half-typed text and refused it.
  const auto pointAt = [&](Widget w) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, XtWindow(w), DefaultRootWindow(dpy), 5, 5, &rx, &ry, &child);
    pvtest::focus(shell);
    XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
    XmProcessTraversal(w, XmTRAVERSE_CURRENT);
    XFlush(dpy);
    pvtest::pumpUntil([&] { return XmGetFocusWidget(shell) == w && pvtest::hasInputFocus(shell); });
    pvtest::drain();
  };
  struct Typed {
    const char* what;
    std::vector<KeySym> keys;
    const char* text;
  };
  const Typed typed[] = {{"s", {XK_s}, "s"},
                         {"a", {XK_a}, "a"},
                         {"abc", {XK_a, XK_b, XK_c}, "abc"},
                         {"[", {XK_bracketleft}, "["},
                         // Space is Play/Stop, and would move the frame.
                         {"Space", {XK_a, XK_space, XK_b}, "a b"},
                         {"digits and a sign", {XK_minus, XK_1, XK_2}, "-12"}};
  const struct {
    const char* name;
    Widget field;
  } fields[] = {{"frame", mw->frameScale.textField},
                {"first mark", mw->firstMarkText},
                {"last mark", mw->lastMarkText}};
  const std::pair<int, int> marks(1, 6);
  for (const auto& f : fields) {
    for (const Typed& t : typed) {
      SCOPED_TRACE(std::string(f.name) + " " + t.what);
      XmTextFieldSetString(f.field, const_cast<char*>(""));
      pointAt(f.field);
      for (KeySym k : t.keys) pvtest::tapKey(k);
      EXPECT_TRUE(pvtest::pumpUntil([&] { return text(f.field) == t.text; })) << text(f.field);
      ASSERT_FALSE(mw->_markedFrameRange().isNull());
      EXPECT_EQ(mw->_markedFrameRange().value(), marks);
      EXPECT_EQ(set->currentFrame, 2);
    }
  }
  rootShot("typed-into-the-last-mark");
  mw->_showMarks();

  // With the 2-D view focused the same keys are the Hot Keys again.
  pointAt(mw->glView.widget());
  goTo(3);
  pvtest::tapKey(XK_a);  // Set First Mark
  EXPECT_TRUE(pvtest::pumpUntil([&] { return mw->_markedFrameRange().value().first == 3; }));
  goTo(5);
  pvtest::tapKey(XK_s);  // Set Last Mark
  EXPECT_TRUE(pvtest::pumpUntil([&] { return mw->_markedFrameRange().value().second == 5; }));
  pvtest::tapKey(XK_bracketleft);  // Go to First Mark
  EXPECT_TRUE(pvtest::pumpUntil([&] { return set->currentFrame == 3; }));
  // A key with Ctrl still works from a field: Alt-s is File > Save Project.
  pointAt(mw->lastMarkText);
  pvtest::tapKey(XK_s, {XK_Alt_L});
  EXPECT_TRUE(pvtest::pumpUntil([&] { return !mw->hasUnsavedChanges(); }));
  EXPECT_EQ(text(mw->lastMarkText), "5");
}

TEST_P(UnsavedWork, TheFrameFieldRefusesAFrameOutsideTheTake) {
  goTo(4);
  std::string message;
  {
    pvtest::AnswerScope answers;
    pvtest::answerBox(mw->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    XmTextFieldSetString(mw->frameScale.textField, const_cast<char*>("999"));
    mw->frameScale.textEntered();
    EXPECT_TRUE(answers.waitForAnswers());
  }
  EXPECT_EQ(message, "Frame 999 is outside the take (1-6).");
  char* shown = XmTextFieldGetString(mw->frameScale.textField);
  EXPECT_STREQ(shown, "4");
  XtFree(shown);
  EXPECT_EQ(set->currentFrame, 4);
}

TEST_P(UnsavedWork, GenerateRawDataAsksBeforeItReplacesIdentifiedFrames) {
  identify();
  ASSERT_EQ(MainWindow::Impl::identifiedFrameCount(*set, 1, 6), 1);
  std::unique_ptr<GlobIdData> ids(set->globIds.data->snapshot());
  const VhRawData raw(*set->rawData.data);
  // Return presses the default button: Cancel, which keeps the ids.
  bool cancelIsTheDefault = false;
  const auto ask = [&](unsigned char button, const char* shot) {
    std::string question;
    pvtest::AnswerScope answers;
    pvtest::whenShown(mw->mainForm, "questionMessageBox", [&, button, shot](Widget box) {
      question = oneLine(pvtest::xmStringResource(box, XmNmessageString));
      Widget defaultButton = nullptr;
      XtVaGetValues(box, XmNdefaultButton, &defaultButton, nullptr);
      cancelIsTheDefault =
          defaultButton && defaultButton == XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON);
      if (shot) rootShot(shot);
      pvtest::pressBoxButton(box, button);
    });
    generateRawData();
    EXPECT_TRUE(answers.waitForAnswers());
    return question;
  };
  EXPECT_EQ(ask(XmDIALOG_CANCEL_BUTTON, "generate-raw-data-question"),
            "Generating raw data replaces the globs and ids of 1 identified frame. Continue?");
  EXPECT_TRUE(cancelIsTheDefault);
  EXPECT_TRUE(set->globIds.data->sameRecords(*ids));
  EXPECT_TRUE(*set->rawData.data == raw);

  // Continue: the frames hold what was found again, no more, unidentified.
  EXPECT_NE(ask(XmDIALOG_OK_BUTTON, nullptr), "");
  EXPECT_EQ(MainWindow::Impl::identifiedFrameCount(*set, 1, 6), 0);
  for (int f = 1; f <= 6; ++f) {
    ASSERT_NE(set->rawData.data->frame(f), nullptr);
    EXPECT_EQ(set->rawData.data->frame(f)->globCount(), raw.frame(f)->globCount()) << f;
  }
}

PV_INSTANTIATE_ON_DESKTOPS(UnsavedWork);

}  // namespace
