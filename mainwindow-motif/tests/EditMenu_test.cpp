// The Edit menu in a shown main window under each desktop: Undo and Redo
// name the menu command they take back or do again and are greyed with
// nothing to do; the title's mark and the question before Exit follow
// the history; the history list goes back several steps at once.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>

#include <memory>
#include <string>

#include "app/UndoRecorder.h"
#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/Desktops.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

class EditMenu : public pvtest::OnDesktop, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    pvtest::OnDesktop::SetUp();
    if (HasFatalFailure()) return;
    VtGlobalExceptionHandler().clear();
    VtSetDataDir(VtStr(dir.path().c_str()));
    SampleSettings settings = pvtest::smallSample(6);
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    ASSERT_TRUE(showMainWindow(pvtest::cornerShell(), false));
    mw->endProcess = [this](int status) { ended = status; };
    testing::internal::CaptureStderr();
    const bool opened = window->openProject(VtStr(dir.file(kSampleProjectFile).c_str()));
    pvtest::drain();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
  }
  void TearDown() override {
    closeMainWindow();
    VtGlobalExceptionHandler().clear();
    pvtest::OnDesktop::TearDown();
  }

  std::string title() {
    char* t = nullptr;
    XtVaGetValues(shell, XmNtitle, &t, nullptr);
    return t ? t : "";
  }
  // The look a moment after an input: the step recorded, the mark set.
  void settle() {
    mw->scheduleUnsavedMarkCheck();
    pvtest::pumpUntil([this] { return mw->unsavedMarkTimer == 0; });
  }
  Widget widget(const char* name) {
    Widget w = XtNameToWidget(shell, (std::string("*") + name).c_str());
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // A menu entry chosen as a click chooses it.
  void press(const char* name) {
    testing::internal::CaptureStderr();
    if (Widget w = widget(name)) XtCallCallbacks(w, XmNactivateCallback, nullptr);
    pvtest::drain();
    testing::internal::GetCapturedStderr();
    settle();
  }
  std::string label(const char* name) { return pvtest::xmStringResource(widget(name), XmNlabelString); }
  bool sensitive(const char* name) { return XtIsSensitive(widget(name)); }
  void firstFrame() {
    Transaction t;
    mw->_setCurrentFrameId(t, 1);
  }

  pvtest::TempDir dir;
  int ended = -1;
};

TEST_P(EditMenu, UndoAndRedoNameTheirCommandAndAreGreyedWithNothingToDo) {
  EXPECT_EQ(label("undoButton"), "Undo");
  EXPECT_FALSE(sensitive("undoButton"));
  EXPECT_FALSE(sensitive("redoButton"));
  EXPECT_FALSE(sensitive("undoHistoryCascade"));
  press("generateRawdataButton");  // Tools > Generate Raw Data...
  firstFrame();
  press("idFromMotionBtn");  // Globs > Id From Motion
  EXPECT_EQ(label("undoButton"), "Undo Id From Motion");
  EXPECT_TRUE(sensitive("undoButton"));
  EXPECT_FALSE(sensitive("redoButton"));
  // A command that changes nothing a save writes is no step.
  press("nextFrameButton");
  EXPECT_EQ(label("undoButton"), "Undo Id From Motion");
  press("undoButton");
  EXPECT_EQ(label("undoButton"), "Undo Generate Raw Data");
  EXPECT_EQ(label("redoButton"), "Redo Id From Motion");
  EXPECT_TRUE(sensitive("redoButton"));
  press("redoKeyButton");  // Ctrl-Y
  EXPECT_EQ(label("undoButton"), "Undo Id From Motion");
  EXPECT_FALSE(sensitive("redoButton"));
}

TEST_P(EditMenu, TheUnsavedMarkAndExitsQuestionFollowTheHistory) {
  press("generateRawdataButton");
  ASSERT_TRUE(mw->saveProjectToItsPath());
  settle();
  EXPECT_EQ(title(), "sample.pvp");
  firstFrame();
  press("idFromMotionBtn");
  press("globSizeBtn");  // Options > Glob Size...; its dialog then sets it
  mw->globSize = 6;
  settle();
  EXPECT_EQ(title(), "sample.pvp *");
  ASSERT_EQ(mw->undoRecorder->history.count(), 3u);
  press("undoButton");
  press("undoButton");
  EXPECT_EQ(title(), "sample.pvp");
  const XtIntervalId dog = pvtest::watchdog(mw->mainForm);
  press("exitButton");  // nothing to ask: it ends at once
  XtRemoveTimeOut(dog);
  EXPECT_EQ(ended, 0);
  ended = -1;
  press("redoButton");
  EXPECT_EQ(title(), "sample.pvp *");
  EXPECT_TRUE(mw->hasUnsavedChanges());
}

TEST_P(EditMenu, TheHistoryListGoesBackSeveralStepsAtOnce) {
  press("generateRawdataButton");
  firstFrame();
  press("idFromMotionBtn");
  press("globSizeBtn");
  mw->globSize = 7;
  settle();
  ASSERT_EQ(mw->undoRecorder->history.count(), 3u);
  XtCallCallbacks(widget("undoHistoryCascade"), XmNcascadingCallback, nullptr);
  Widget pane = widget("undoHistoryPulldown");
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(pvtest::xmStringResource(children[0], XmNlabelString), "Undo to before Glob Size");
  EXPECT_EQ(pvtest::xmStringResource(children[2], XmNlabelString), "Undo to before Generate Raw Data");
  XtCallCallbacks(children[1], XmNactivateCallback, nullptr);  // back before Id From Motion
  pvtest::drain();
  EXPECT_EQ(mw->undoRecorder->history.position(), 1u);
  EXPECT_EQ(mw->globSize, 4);
  EXPECT_EQ(label("undoButton"), "Undo Generate Raw Data");
  EXPECT_EQ(label("redoButton"), "Redo Id From Motion");
}

PV_INSTANTIATE_ON_DESKTOPS(EditMenu);

}  // namespace
