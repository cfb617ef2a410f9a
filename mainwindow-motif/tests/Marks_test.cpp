// The first and last marks and marker stepping of the main window on a
// test display.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include <string>
#include <utility>

#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

class Marks : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    buildMainWindow(pvtest::sizedShell(700, 600));
    set = mw->_createCameraSet(kCameraSetImageSequence, "seq");
    for (int f = 1; f <= 60; ++f) {
      set->imageFrames.append(f);
      set->imageFiles.append("missing.rgb");
    }
    set->currentFrame = 10;
    mw->cameraSets.current = set;
  }
  void TearDown() override {
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }
  std::pair<int, int> marks() {
    const VtNullable<MainWindow::Impl::FrameRange> m = mw->_markedFrameRange();
    return m.isNull() ? std::make_pair(0, 0) : m.value();
  }
  void at(int frame) { set->currentFrame = frame; }
  // The refusal shown for the typed marks (its lines joined), or "" when
  // none is expected.
  std::string typed(const char* first, const char* last, bool refused = false) {
    XmTextFieldSetString(mw->firstMarkText, const_cast<char*>(first));
    XmTextFieldSetString(mw->lastMarkText, const_cast<char*>(last));
    std::string message;
    if (refused) pvtest::answerBox(mw->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    testing::internal::CaptureStderr();
    mw->marksTyped();
    if (refused) pvtest::pumpUntil([&]() { return !message.empty(); });
    testing::internal::GetCapturedStderr();
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }

  CameraSet* set = nullptr;
};

TEST_F(Marks, SettingOneMarkMovesTheOtherWhenItWouldCross) {
  testing::internal::CaptureStderr();
  mw->setFirstMark();  // the marks start on the whole range
  EXPECT_EQ(marks(), std::make_pair(10, 60));
  at(20);
  mw->setLastMark();
  EXPECT_EQ(marks(), std::make_pair(10, 20));
  at(30);
  mw->setFirstMark();
  EXPECT_EQ(marks(), std::make_pair(30, 30));
  at(5);
  mw->setLastMark();
  EXPECT_EQ(marks(), std::make_pair(5, 5));
  at(9);
  mw->setLastMark();
  EXPECT_EQ(marks(), std::make_pair(5, 9));

  // Go to a mark makes it the current frame.
  mw->goToLastMark();
  EXPECT_EQ(set->currentFrame, 9);
  mw->goToFirstMark();
  EXPECT_EQ(set->currentFrame, 5);
  testing::internal::GetCapturedStderr();
}

TEST_F(Marks, TypedMarks) {
  struct Case {
    const char *first, *last, *message;
  } refused[] = {
      {"", "20", "No value entered for First Mark."},
      {"12a", "20", "Invalid input for First Mark."},
      {"0", "20", "First Mark 0 is outside the take (1-60)."},
      {"61", "20", "First Mark 61 is outside the take (1-60)."},
      {"12", "x", "Invalid input for Last Mark."},
      {"12", "", "No value entered for Last Mark."},
      {"12", "2.5", "Invalid input for Last Mark."},
      {"12", "99", "Last Mark 99 is outside the take (1-60)."},
      {"12", "-4", "Last Mark -4 is outside the take (1-60)."},
  };
  testing::internal::CaptureStderr();
  at(3);
  mw->setFirstMark();
  testing::internal::GetCapturedStderr();
  const auto text = [](Widget w) {
    char* t = XmTextFieldGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.last);
    EXPECT_EQ(typed(c.first, c.last, true), c.message);
    EXPECT_EQ(marks(), std::make_pair(3, 60));
    // The fields show the marks again, not what was refused.
    EXPECT_EQ(text(mw->firstMarkText), "3");
    EXPECT_EQ(text(mw->lastMarkText), "60");
  }
  EXPECT_EQ(typed("12", "7"), "");  // below the first: the first for both
  EXPECT_EQ(marks(), std::make_pair(12, 12));
  EXPECT_EQ(typed("12", "40"), "");
  EXPECT_EQ(marks(), std::make_pair(12, 40));
}

TEST_F(Marks, MarkerStepping) {
  const auto selection = [&] { return mw->_selectedMarkers(); };
  mw->_setSelectedMarkers(VtDArray<int>{1});
  mw->selectPrevMarker();
  ASSERT_EQ(selection().count(), 1);
  EXPECT_EQ(selection()[0], 1);
  mw->selectNextMarker();
  EXPECT_EQ(selection()[0], 2);
  mw->_setSelectedMarkers(VtDArray<int>{4, 7});
  mw->selectNextMarker();
  EXPECT_EQ(selection().count(), 2);
  mw->_setSelectedMarkers(VtDArray<int>());
  mw->selectPrevMarker();
  EXPECT_EQ(selection().count(), 0);
}

// Handled once per transaction that reaches it.
class CountingEvent : public Event {
 public:
  void handle(Transaction&) override { ++count; }
  const char* name() const override { return "Counting"; }
  int count = 0;
};

TEST_F(Marks, MarkViewedAndGoingToAMark) {
  testing::internal::CaptureStderr();
  at(5);
  mw->setFirstMark();
  at(25);
  mw->setLastMark();
  // A shown range of frames 10 to 20 becomes the marks.
  mw->setFrameScaleRange(MainWindow::Impl::FrameRange(1, 60), MainWindow::Impl::FrameRange(10, 20), 25);
  mw->markViewed();
  EXPECT_EQ(marks(), std::make_pair(10, 20));
  // An empty shown range leaves them, and only shows them again.
  mw->frameScale.scale.setViewedRange(30, 29);
  ASSERT_LT(mw->frameScaleRangeValue().second, mw->frameScaleRangeValue().first);
  XmTextFieldSetString(mw->firstMarkText, const_cast<char*>("99"));
  mw->markViewed();
  EXPECT_EQ(marks(), std::make_pair(10, 20));
  char* text = XmTextFieldGetString(mw->firstMarkText);
  EXPECT_STREQ(text, "10");
  XtFree(text);

  // Going to a mark runs the current-frame chain once.
  CountingEvent chain;
  mw->currentFrameIdChanged.addDependent(chain);
  mw->goToFirstMark();
  EXPECT_EQ(set->currentFrame, 10);
  EXPECT_EQ(chain.count, 1);
  mw->goToLastMark();
  EXPECT_EQ(set->currentFrame, 20);
  EXPECT_EQ(chain.count, 2);
  testing::internal::GetCapturedStderr();
}

// File > New leaves no marks behind, in the fields or on the frame scale.
TEST_F(Marks, ANewProjectClearsTheShownMarks) {
  testing::internal::CaptureStderr();
  mw->setFirstMark();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mw->frameScale.scale.hasMarks());
  char* shown = XmTextFieldGetString(mw->firstMarkText);
  const std::string shownText = shown;
  XtFree(shown);
  ASSERT_NE(shownText, "");
  // The set and the marks made here are unsaved: New asks about them, and
  // Don't Save lets them go.
  std::string question;
  pvtest::answerBox(mw->mainForm, "questionMessageBox", XmDIALOG_CANCEL_BUTTON, &question);
  mw->newProject();
  pvtest::drain();
  set = nullptr;
  EXPECT_EQ(question, "Save changes to Untitled before closing it?");
  EXPECT_EQ(mw->cameraSets.current, nullptr);
  char* first = XmTextFieldGetString(mw->firstMarkText);
  char* last = XmTextFieldGetString(mw->lastMarkText);
  EXPECT_STREQ(first, "");
  EXPECT_STREQ(last, "");
  XtFree(first);
  XtFree(last);
  EXPECT_FALSE(mw->frameScale.scale.hasMarks());
}

}  // namespace
