// The main window's widgets built on a test display: names, layout at the
// forms' origins, the Hot Keys layouts, focus tracking and the one action.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"

#include <X11/IntrinsicP.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XtTestApp.h"
#include "widgets/tests/GuiKeys.h"

namespace {

// A main window of its own top-level shell, shown.
class Shown : public pvtest::MainWindowFixture {
 public:
  explicit Shown(bool alternativeHotKeys) {
    showMainWindow({}, true, alternativeHotKeys);
  }
  ~Shown() {
    XtDestroyWidget(shell);
    pvtest::drain();
  }
  Widget named(const char* name) { return XtNameToWidget(shell, (std::string("*") + name).c_str()); }
};

int countNamed(Widget w, const char* name) {
  int n = std::string(XtName(w)) == name;
  if (XtIsWidget(w)) {
    for (Cardinal i = 0; i < w->core.num_popups; ++i) n += countNamed(w->core.popup_list[i], name);
  }
  if (XtIsComposite(w)) {
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) n += countNamed(children[i], name);
  }
  return n;
}

void countActivation(Widget, XtPointer client, XtPointer) { ++*static_cast<int*>(client); }

class MotifMainWindowGui : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display"; }
};

TEST_F(MotifMainWindowGui, WidgetTreeHasItsNamedParts) {
  Shown w(false);
  ASSERT_NE(w.mw->mainForm, nullptr);
  EXPECT_STREQ(XtName(w.mw->mainForm), "mainWindow");
  for (const char* cascade :
       {"fileCascade", "viewCascade", "globsCascade", "motionCascade", "showCascade", "bodyCascade",
        "markerCascade", "toolsCascade", "processCascade", "windowCascade", "hotKeysCascade",
        "optionsCascade", "exportImageCascade", "exportMotionCascade"})
    EXPECT_NE(w.named(cascade), nullptr) << cascade;
  for (int d = 0; d <= 9; ++d) {
    for (const char* prefix : {"number", "keypadNumber"}) {
      const std::string name = prefix + std::to_string(d) + "Btn";
      EXPECT_NE(w.named(name.c_str()), nullptr) << name;
    }
  }
  for (const char* name : {"enterBtn", "keypadEnterBtn", "previousFrameeBtn", "playControls", "globIdText",
                           "firstText", "lastText", "pixelValueLabel", "glWidget", "frameScale"})
    EXPECT_NE(w.named(name), nullptr) << name;
  EXPECT_EQ(countNamed(w.shell, "findGapForwardBtn"), 4);
  EXPECT_EQ(countNamed(w.shell, "secondaryAnimsButton"), 3);
  EXPECT_EQ(w.mw->mouseModeButtons.count(), 9);
  EXPECT_EQ(w.mw->autoAdvanceMenu.value(), 0);

  int value = 0;
  XmScaleGetValue(w.named("matchThreshholdScale"), &value);
  EXPECT_EQ(value, 127);
  // The Show toggles start as the controller's flags.
  EXPECT_TRUE(XmToggleButtonGetState(w.named("predictedToggle")));
  EXPECT_FALSE(XmToggleButtonGetState(w.named("globPathToggle")));
}

TEST_F(MotifMainWindowGui, UnattachedWidgetsSitAtTheirFormsOrigin) {
  Shown w(false);
  for (const char* name : {"processButton", "matchToggle"}) {
    Position x = -1, y = -1;
    XtVaGetValues(w.named(name), XmNx, &x, XmNy, &y, nullptr);
    EXPECT_EQ(x, 0) << name;
    EXPECT_EQ(y, 0) << name;
  }
}

// A window that goes while its idle work is still to run takes that work
// out: it would otherwise run on the window's remains (the sanitizer build
// reports the use after free). Two idle-time procedures of the test's own,
// the second added by the first, come after the window's in either order
// Xt may call them in.
TEST_F(MotifMainWindowGui, IdleWorkStillPendingGoesWithTheWindow) {
  pvtest::XtTestApp& app = pvtest::XtTestApp::get();
  Widget shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, app.shell, nullptr);
  struct Rounds {
    XtAppContext app;
    bool done = false;
  } rounds{app.app};
  XtAppAddWorkProc(
      app.app,
      [](XtPointer r) -> Boolean {
        Rounds* rs = static_cast<Rounds*>(r);
        XtAppAddWorkProc(
            rs->app,
            [](XtPointer r2) -> Boolean {
              static_cast<Rounds*>(r2)->done = true;
              return True;
            },
            r);
        return True;
      },
      &rounds);
  {
    MotifMainWindow window;
    window.buildWidgets(shell);
    window.manage();
    window.motifImpl()->requestDeferredFrameChange();
    EXPECT_TRUE(window.motifImpl()->idleWorkInstalled);
  }
  XtDestroyWidget(shell);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return rounds.done; }));
}

// A sharded parent (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) still has its
// child run the one test it was started for.
TEST(FreshProcess, TheChildRunsItsTestWhateverShardTheParentRuns) {
  pvtest::ScopedEnv shards("GTEST_TOTAL_SHARDS", "2"), index("GTEST_SHARD_INDEX", "1");
  if (!pvtest::inFreshProcess()) return;
  SUCCEED();
}

TEST_F(MotifMainWindowGui, HotKeysFollowTheLayout) {
  for (bool alternative : {false, true}) {
    SCOPED_TRACE(alternative ? "alternative keys" : "normal keys");
    Shown w(alternative);
    int lastMark = 0, nextFrame = 0;
    XtAddCallback(w.named("goToLastMarkButton"), XmNactivateCallback, countActivation, &lastMark);
    XtAddCallback(w.named("nextFrameButton"), XmNactivateCallback, countActivation, &nextFrame);
    pvtest::focus(w.shell);
    pvtest::tapKey(XK_w);
    pvtest::tapKey(XK_x);
    // Next Frame answers "w" in one layout and "x" in the other.
    pvtest::pumpUntil([&] { return nextFrame == 1; });
    pvtest::drain();
    EXPECT_EQ(lastMark, alternative ? 1 : 0);
    EXPECT_EQ(nextFrame, 1);
  }
}

// The pointer resting on the menu bar as the window opens, and "w" typed
// before the program reads any event (a project opened at start keeps it
// busy): the menu bar, which takes keys of its own, must not get the key.
TEST_F(MotifMainWindowGui, HotKeysWorkAtOnceUnderAPointerOnTheMenuBar) {
  pvtest::XtTestApp& app = pvtest::XtTestApp::get();
  Display* dpy = app.display;
  pvtest::PointerKept kept;
  Widget shell =
      XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, app.shell, XtNx, 30, XtNy, 30, nullptr);
  MotifMainWindow window;
  window.buildWidgets(shell);
  window.manage();
  int nextFrame = 0;
  XtAddCallback(XtNameToWidget(shell, "*nextFrameButton"), XmNactivateCallback, countActivation, &nextFrame);
  XtRealizeWidget(shell);
  Widget bar = XtNameToWidget(shell, "*menuBar");
  ASSERT_NE(bar, nullptr);
  // Past the titles, on the bar itself.
  Position x = 0, y = 0;
  XtTranslateCoords(bar, Position(bar->core.width - 4), Position(bar->core.height / 2), &x, &y);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XtPopup(shell, XtGrabNone);
  for (const auto end = pvtest::waitDeadline(); !pvtest::isViewable(shell) && std::chrono::steady_clock::now() < end;)
    usleep(1000);
  ASSERT_TRUE(pvtest::isViewable(shell));
  pvtest::focus(shell);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(dpy, XtWindow(bar), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_TRUE(wx >= 0 && wy >= 0 && wx < bar->core.width && wy < bar->core.height) << wx << "," << wy;
  pvtest::tapKey(XK_w);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return nextFrame == 1; }));
  XtDestroyWidget(shell);
  pvtest::drain();
}

TEST_F(MotifMainWindowGui, FocusIntoATextFieldIsRemembered) {
  Shown w(false);
  EXPECT_EQ(w.mw->lastFocusedTextField, nullptr);
  pvtest::focus(w.shell);
  pvtest::drain();
  XmProcessTraversal(w.mw->firstMarkText, XmTRAVERSE_CURRENT);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return w.mw->lastFocusedTextField == w.mw->firstMarkText; }));
}

TEST_F(MotifMainWindowGui, ControlKeyActionOnlyTraces) {
  Shown w(false);
  testing::internal::CaptureStderr();
  XtCallActionProc(w.mw->mainForm, const_cast<char*>("PendravineControlKeyPressed"), nullptr, nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "_controlKeyPressedAction:\n");
}

TEST_F(MotifMainWindowGui, HooksDriveTheBottomForm) {
  Shown w(false);
  MotifMainWindow::Impl* mw = w.mw;
  mw->setGlobIdText("12  ");
  EXPECT_STREQ(mw->globIdText().chars(), "12");
  mw->setGlobIdEditable(true);
  EXPECT_TRUE(XmTextFieldGetEditable(mw->globIdField));
  EXPECT_EQ(mw->lastFocusedTextField, mw->globIdField);
  mw->setGlobIdEditable(false);
  EXPECT_FALSE(XmTextFieldGetEditable(mw->globIdField));

  mw->setMatchModeToggle(true);
  EXPECT_TRUE(XmToggleButtonGetState(mw->matchToggle));

  mw->showMarks(MainWindow::Impl::FrameRange(3, 40));
  char* first = XmTextFieldGetString(mw->firstMarkText);
  char* last = XmTextFieldGetString(mw->lastMarkText);
  EXPECT_STREQ(first, "3");
  EXPECT_STREQ(last, "40");
  XtFree(first);
  XtFree(last);
  mw->showMarks(VtNullable<MainWindow::Impl::FrameRange>());
  first = XmTextFieldGetString(mw->firstMarkText);
  EXPECT_STREQ(first, "");
  XtFree(first);

  mw->setFrameScaleRange({1, 100}, {10, 50}, 20);
  int a = 0, b = 0;
  mw->frameScaleRange(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 100);
  EXPECT_EQ(mw->frameScaleCurrentFrame(), 20);

  mw->setTitle("Pendravine - take.pvp");
  char* title = nullptr;
  XtVaGetValues(w.shell, XmNtitle, &title, nullptr);
  EXPECT_STREQ(title, "Pendravine - take.pvp");

  mw->mouseMode = 7;
  mw->updateMouseModeMenu();
  Widget history = nullptr;
  XtVaGetValues(mw->mouseModeOptionMenu, XmNmenuHistory, &history, nullptr);
  EXPECT_EQ(history, mw->mouseModeButtons[6].button);
  mw->mouseMode = 42;  // no entry: the menu stays
  mw->updateMouseModeMenu();
  XtVaGetValues(mw->mouseModeOptionMenu, XmNmenuHistory, &history, nullptr);
  EXPECT_EQ(history, mw->mouseModeButtons[6].button);
}

void countDraw(VgwGLWidget*, void* data) { ++*static_cast<int*>(data); }

TEST_F(MotifMainWindowGui, MouseModeButtonSetsTheModeAndRedrawsTheViewOnce) {
  Shown w(false);
  int draws = 0;
  w.mw->glView.normal.setDrawCallback(countDraw, &draws);
  Widget digitize = w.named("digitizeBtn");
  ASSERT_NE(digitize, nullptr);
  XtCallCallbacks(digitize, XmNactivateCallback, nullptr);
  EXPECT_EQ(w.mw->mouseMode, 6);
  EXPECT_EQ(draws, 1);
}

}  // namespace
