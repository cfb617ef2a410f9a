// The controller's hooks as the main window answers them on a test display:
// Auto Advance, the frame scale, the glob-id field, the view's bounds, the
// pending-error report and the redraw posts.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Handled once per transaction that reaches it.
class CountingEvent : public Event {
 public:
  // The transaction is not looked at: one call is one post, so a test zeroes count before the step
  // it measures.
  void handle(Transaction&) override { ++count; }
  const char* name() const override { return "Counting"; }
  int count = 0;
};

// Builds a main window without popping it up; tests that need a viewable window pop up the shell
// and wait for it themselves.
class MainWindowHooks : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // The handler is shared by the whole process, so messages left by another test would show up
    // in this one's checks. TearDown clears it again for the next.
    VtGlobalExceptionHandler().clear();
    buildMainWindow(pvtest::sizedShell(700, 600));
    set = mw->_createCameraSet(kCameraSetImageSequence, "seq");
    // The two arrays run in parallel: frame f has its file at index f - 1, so frame 60 is at index
    // 59.
    for (int f = 1; f <= 60; ++f) {
      set->imageFrames.append(f);
      set->imageFiles.append("missing.rgb");
    }
    set->currentFrame = 10;
    mw->cameraSets.current = set;
  }
  void TearDown() override {
    // played is a member of the fixture, while the event it hangs on belongs to the main window.
    // Both directions of the link are cut before the shell is destroyed, so neither side keeps a
    // pointer to the other.
    mw->playControlsFrameChanged.dependents.erase(&played);
    played.prerequisites.clear();
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }
  // Runs Auto Advance with the option's value; stderr of the frame's missing
  // image is swallowed.
  void advance(int choice) {
    // autoAdvance() takes its choice from the menu, so the value must be set first: 0 is None, 1
    // and 2 the previous and next frame, 3 and 4 the previous and next marker.
    mw->autoAdvanceMenu.setValue(choice);
    testing::internal::CaptureStderr();
    mw->autoAdvance();
    testing::internal::GetCapturedStderr();
    VtGlobalExceptionHandler().clear();
  }
  // XmTextFieldGetString hands out an allocated string that the caller must release with XtFree,
  // hence the copy before the return.
  std::string text(Widget field) {
    char* s = XmTextFieldGetString(field);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
  }

  CameraSet* set = nullptr;
  CountingEvent played;
};

TEST_F(MainWindowHooks, AutoAdvanceStepsFramesWithinTheRange) {
  mw->setFrameScaleRange({1, 60}, {1, 60}, 10);
  mw->playControlsFrameChanged.addDependent(played);
  struct Case {
    int choice, from, to;
  } cases[] = {
      {1, 30, 29},  // Previous Frame
      {2, 30, 31},  // Next Frame
      {1, 1, 1},    // at the start
      {2, 60, 60},  // at the end: no step, the views still follow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.choice) + " from " + std::to_string(c.from));
    set->currentFrame = c.from;
    // Zeroed after the frame is assigned, so that only what advance() posts is counted.
    played.count = 0;
    advance(c.choice);
    EXPECT_EQ(set->currentFrame, c.to);
    // One post is expected even where the frame stays put: from 60, Next Frame leaves 60 and still
    // posts once.
    EXPECT_EQ(played.count, 1);
  }
  // Marker steps and None leave the frame and post nothing.
  set->currentFrame = 30;
  // Zeroed once for all three choices: the check after the loop covers their sum.
  played.count = 0;
  for (int choice : {0, 3, 4}) advance(choice);
  EXPECT_EQ(set->currentFrame, 30);
  EXPECT_EQ(played.count, 0);
}

TEST_F(MainWindowHooks, AutoAdvanceStepsTheSelectedMarker) {
  // Asks for the selection anew on each call, so every check sees the state after the latest step.
  const auto selected = [&] { return mw->_selectedMarkers(); };
  mw->_setSelectedMarkers(VtDArray<int>{1});
  advance(3);  // Previous Marker from 1: there is no marker 0
  ASSERT_EQ(selected().count(), 1);
  EXPECT_EQ(selected()[0], 1);
  advance(4);
  ASSERT_EQ(selected().count(), 1);
  EXPECT_EQ(selected()[0], 2);
  // From 2 the step down does happen, which tells the stop at 1 above from a Previous Marker that
  // does nothing.
  advance(3);
  EXPECT_EQ(selected()[0], 1);
  // Two markers or none: no single id to step from.
  mw->_setSelectedMarkers(VtDArray<int>{3, 5});
  advance(4);
  EXPECT_EQ(selected().count(), 2);
  mw->_setSelectedMarkers(VtDArray<int>());
  advance(4);
  EXPECT_EQ(selected().count(), 0);
}

TEST_F(MainWindowHooks, AutoAdvanceNoneShowsTheSelectedGlobsId) {
  // Frame 10, camera 1: three globs, the second identified as marker 7.
  set->currentFrame = 10;
  set->currentCamera = 0;
  // _addGlob returns the new glob's index, here 0, 1 and 2. It counts cameras from 1, whereas
  // _setGlobId below and currentCamera count from 0: 1 here and 0 there are the same camera.
  for (int g = 0; g < 3; ++g) ASSERT_EQ(mw->_addGlob(VtPoint2D(10.0f * g, 5.0f), set, 1, 10), g);
  mw->_setGlobId(1, 7, set, 0, 10);

  mw->selectedGlobs = VtDArray<int>{1};
  // Blanked and locked first, so that the 7 and the editable state can only come from advance().
  mw->setGlobIdText("");
  mw->setGlobIdEditable(false);
  advance(0);
  EXPECT_EQ(text(mw->globIdField), "7");
  EXPECT_TRUE(XmTextFieldGetEditable(mw->globIdField));

  // Two globs have no single id to show. The field still holds 7 and is editable from the step
  // before, so both must be undone.
  mw->selectedGlobs = VtDArray<int>{0, 2};
  advance(0);
  EXPECT_EQ(text(mw->globIdField), "");
  EXPECT_FALSE(XmTextFieldGetEditable(mw->globIdField));
}

TEST_F(MainWindowHooks, TheSelectedMarkerIsTheSetupWindowsSelection) {
  // The set-up dialog holds the selection; the controller's readers must
  // ask it rather than the copy kept for a controller without one.
  ASSERT_NE(mw->problemSetupWindow(), nullptr);
  // With no glob selected, the id shown below can only come from the marker selection.
  mw->selectedGlobs.clear();
  mw->_setSelectedMarkers(VtDArray<int>{3});
  EXPECT_EQ(mw->_currentId(), 3);
  advance(0);
  EXPECT_EQ(text(mw->globIdField), "3");
  mw->_setSelectedMarkers(VtDArray<int>{3, 4});
  // 0 stands for no single marker: two are selected, so neither 3 nor 4 is returned.
  EXPECT_EQ(mw->_currentId(), 0);
}

TEST_F(MainWindowHooks, FrameScaleRangeMarksAndText) {
  // The arguments are the full range, the range within it and the current frame; different numbers
  // show which getter reads which.
  mw->setFrameScaleRange({1, 300}, {50, 100}, 60);
  EXPECT_EQ(mw->frameScale.scale.fullRange(), MainWindow::Impl::FrameRange(1, 300));
  EXPECT_EQ(mw->frameScaleRangeValue(), MainWindow::Impl::FrameRange(50, 100));
  EXPECT_EQ(mw->frameScaleCurrentFrame(), 60);
  EXPECT_EQ(text(mw->frameScale.textField), "60");
  // The play range is the full one, 1 to 300, not the 50 to 100 that frameScaleRangeValue() gives.
  EXPECT_EQ(mw->playRangeStart(), 1);
  EXPECT_EQ(mw->playRangeEnd(), 300);

  // Marks put on the scale alone; the camera set is not told of them.
  mw->frameScale.scale.setMarks(70, 80);
  ASSERT_FALSE(mw->frameScaleMarks().isNull());
  // The set has no marks: the scale's are cleared.
  mw->updateFrameScaleMarks();
  EXPECT_TRUE(mw->frameScaleMarks().isNull());
}

TEST_F(MainWindowHooks, GlobIdFieldSelectionFollowsEditable) {
  // A selection needs the field's window->
  XtPopup(shell, XtGrabNone);
  // Mapping is asynchronous: events have to be pumped until the server has made the window
  // viewable.
  pvtest::pumpUntil([&] { return pvtest::isViewable(shell); });
  mw->setGlobIdText("123");
  // Reset so that the comparison below proves that setGlobIdEditable recorded the field.
  mw->lastFocusedTextField = nullptr;
  mw->setGlobIdEditable(true);
  XmTextPosition left = -1, right = -1;
  // The selection must span the whole text; right is the position after the last character, so
  // "123" gives 0 and 3.
  ASSERT_TRUE(XmTextFieldGetSelectionPosition(mw->globIdField, &left, &right));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 3);
  EXPECT_EQ(mw->lastFocusedTextField, mw->globIdField);
  // XtVaGetValues writes through the pointer in the resource's own size, so the variable must be
  // an Xt Boolean, not a C++ bool.
  Boolean cursor = False;
  XtVaGetValues(mw->globIdField, XmNcursorPositionVisible, &cursor, nullptr);
  EXPECT_TRUE(cursor);

  mw->setGlobIdEditable(false);
  EXPECT_FALSE(XmTextFieldGetSelectionPosition(mw->globIdField, &left, &right));
  XtVaGetValues(mw->globIdField, XmNcursorPositionVisible, &cursor, nullptr);
  EXPECT_FALSE(cursor);
}

TEST_F(MainWindowHooks, ViewBoundsAreTheDrawingAreasPixels) {
  XtPopup(shell, XtGrabNone);
  pvtest::pumpUntil([&] { return pvtest::isViewable(shell); });
  // Dimension is the type of these resources; a wider integer would be only partly written.
  Dimension width = 0, height = 0;
  XtVaGetValues(mw->glView.widget(), XmNwidth, &width, XmNheight, &height, nullptr);
  ASSERT_GT(width, 1);
  // -1 is not a bound the view can give, so a value left unset is noticed.
  int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  mw->viewBounds(x0, x1, y0, y1);
  EXPECT_EQ(x0, 0);
  // Bounds are inclusive pixel indices: a width of 400 gives 0 to 399.
  EXPECT_EQ(x1, int(width) - 1);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(y1, int(height) - 1);
}

TEST_F(MainWindowHooks, PendingErrorIsShownAndAnsweredByKind) {
  XtPopup(shell, XtGrabNone);
  pvtest::pumpUntil([&] { return pvtest::isViewable(shell); });
  struct Case {
    bool error;
    const char* message;
  } cases[] = {{true, "The take is gone."}, {false, "The take is short."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.error)
      VtReportError("%s", c.message);
    else
      VtReportWarning("%s", c.message);
    std::string shown;
    // Must be registered before reportPendingError(), because the dialog is shown and answered
    // within that call. The callback reads the text and then runs the Close button's callbacks as
    // a click would.
    pvtest::whenShown(mw->mainForm, "exceptionDialog", [&](Widget d) {
      char* t = XmTextGetString(XtNameToWidget(d, "*text"));
      shown = t;
      XtFree(t);
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
    // Only an error makes the result true; a warning is shown and cleared just the same but
    // returns false.
    EXPECT_EQ(mw->reportPendingError(), c.error);
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  }
  // Nothing pending: no dialog, false.
  EXPECT_FALSE(mw->reportPendingError());
}

TEST_F(MainWindowHooks, FrameImageGetsOnlyAUsableGamma) {
  // The colour bytes go through the table; the low byte stays.
  struct Case {
    float gamma;
    // For gamma 2 each colour byte 0x40 = 64 becomes 255 * sqrt(64 / 255) = 127.7, cut to 127 =
    // 0x7f. NaN, infinity, zero and negative values leave the pixel as gamma 1 does, without an
    // error.
    uint32_t out;
  } cases[] = {
      {1.0f, 0x40404011u},     {2.0f, 0x7f7f7f11u}, {NAN, 0x40404011u},
      {INFINITY, 0x40404011u}, {0.0f, 0x40404011u}, {-2.0f, 0x40404011u},
  };
  set->linearize = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gamma);
    // The adjustment changes the pixels in place, so each case needs a fresh one; otherwise it
    // would start from the previous result.
    set->setImage(new uint32_t[1]{0x40404011u}, 1, 1, true);
    set->imageBufferWidth = set->imageBufferHeight = 1;
    set->gamma = c.gamma;
    mw->applyImageAdjustments();
    EXPECT_EQ(set->image[0], c.out);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  }
}

// A main window of its own shell, shown, for the dialogs' window states.
class ShownWindow : public pvtest::MainWindowFixture {
 public:
  // Construction and destruction do the work of SetUp and TearDown, so that one test can have two
  // main windows in turn.
  ShownWindow() { showMainWindow({}, false); }
  ~ShownWindow() {
    XtDestroyWidget(shell);
    pvtest::drain();
  }
};

// Positions are restored into a first window, whose dialogs are opened and saved; a second window
// restores that save, opens them again and saves once more. The two saves must agree.
TEST(MainWindowStates, EveryDialogComesBackWhereItStoodAndOpen) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
  typedef MotifMainWindow::Impl MW;
  // One row per dialog: its widget name, how to show it, whether it was open, where a project
  // keeps its state and how that state is restored.
  struct Dialog {
    const char* name;
    void (MW::*show)();
    bool (MW::*wasOpen)();
    // Returns a reference into the given project, so the same row both writes placed and reads
    // saved and resaved.
    std::function<WindowState&(PendravineProject&)> state;
    std::function<void(MW*, const PendravineProject&)> restore;
  };
  const Dialog dialogs[] = {
      {"threeDDlg", &MW::showThreeDWindow, &MW::threeDWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.threeDViewOptions.window; },
       [](MW* mw, const PendravineProject& p) { mw->restoreThreeDViewState(p.threeDViewOptions); }},
      {"camerasDialog", &MW::showCamerasWindow, &MW::camerasWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.camerasOptions; },
       [](MW* mw, const PendravineProject& p) { mw->restoreCamerasWindowState(p.camerasOptions); }},
      {"markerDlg", &MW::showMarkerWindow, &MW::markerWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.markerOptions; },
       [](MW* mw, const PendravineProject& p) { mw->restoreMarkerWindowState(p.markerOptions); }},
      {"varDlg", &MW::showVariablesWindow, &MW::variablesWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.varOptions; },
       [](MW* mw, const PendravineProject& p) { mw->restoreVariablesWindowState(p.varOptions); }},
      {"setupDialog", &MW::showSetupWindow, &MW::setupWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.problemSetupOptions; },
       [](MW* mw, const PendravineProject& p) { mw->restoreSetupWindowState(p.problemSetupOptions); }},
      {"trackingDialog", &MW::showTrackingWindow, &MW::trackingWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.trackingOptions; },
       [](MW* mw, const PendravineProject& p) { mw->restoreTrackingWindowState(p.trackingOptions); }},
      {"keyFramesDlg", &MW::showKeyFramesWindow, &MW::keyFramesWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.keyFramesOptions; },
       [](MW* mw, const PendravineProject& p) { mw->restoreKeyFramesWindowState(p.keyFramesOptions); }},
      {"cubeDialog", &MW::showColorCubeWindow, &MW::colorCubeWindowWasOpen,
       [](PendravineProject& p) -> WindowState& { return p.colorCubeOptions; },
       [](MW* mw, const PendravineProject& p) { mw->restoreColorCubeWindowState(p.colorCubeOptions); }},
  };
  const auto showAll = [&](ShownWindow& w) {
    for (const Dialog& d : dialogs) {
      (w.mw->*d.show)();
      // The leading asterisk finds the dialog at any depth below the main form.
      Widget dialog = XtNameToWidget(w.mw->mainForm, (std::string("*") + d.name).c_str());
      ASSERT_NE(dialog, nullptr) << d.name;
      ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(XtParent(dialog)); })) << d.name;
    }
    // Events still queued after the last dialog is mapped are handled before the callers save the
    // states.
    pvtest::drain();
  };

  PendravineProject placed, saved, resaved;
  {
    // The scope ends the first window before the second is built; only saved carries over.
    ShownWindow w;
    int i = 0;
    for (const Dialog& d : dialogs) {
      WindowState& state = d.state(placed);
      // Each dialog gets a place of its own, from 40, 30 for the first to 250, 170 for the eighth,
      // so swapped states would show.
      state.x = 40 + 30 * i;
      state.y = 30 + 20 * i;
      ++i;
      // Restored before the dialog is first shown. Only x and y are given; the size is left to the
      // dialog.
      d.restore(w.mw, placed);
    }
    showAll(w);
    w.mw->saveWindowStates(saved);
  }
  for (const Dialog& d : dialogs) {
    const WindowState& state = d.state(saved);
    // Every field can be null, and value() is read only once this has passed.
    ASSERT_FALSE(state.isOpen.isNull() || state.x.isNull() || state.y.isNull() || state.width.isNull() ||
                 state.height.isNull())
        << d.name;
    EXPECT_TRUE(state.isOpen.value()) << d.name;
  }
  ShownWindow again;
  for (const Dialog& d : dialogs) {
    d.restore(again.mw, saved);
    // Asked before any dialog of this window is shown, so the answer comes from the restored state
    // alone.
    EXPECT_TRUE((again.mw->*d.wasOpen)()) << d.name;
  }
  showAll(again);
  again.mw->saveWindowStates(resaved);
  for (const Dialog& d : dialogs) {
    // Compared with the first save, not with the coordinates in placed: what counts is that a
    // saved place is reproduced, wherever the display first put the dialog.
    const WindowState& a = d.state(saved);
    const WindowState& b = d.state(resaved);
    ASSERT_FALSE(b.x.isNull() || b.y.isNull() || b.width.isNull() || b.height.isNull()) << d.name;
    EXPECT_EQ(b.x.value(), a.x.value()) << d.name;
    EXPECT_EQ(b.y.value(), a.y.value()) << d.name;
    EXPECT_EQ(b.width.value(), a.width.value()) << d.name;
    EXPECT_EQ(b.height.value(), a.height.value()) << d.name;
  }
}

}  // namespace
