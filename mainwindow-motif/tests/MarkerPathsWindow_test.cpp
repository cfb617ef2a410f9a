// Window > Marker Paths... on an occluded take, as an operator uses it: the
// gaps shaded on screen, Fill Gaps... filling them in their methods'
// colours and marking the project changed, a click on the plots going to
// that frame, and Next Frame moving the frame's line.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <Xm/List.h>
#include <Xm/Xm.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "mainwindow-motif/tests/SuiteSampleWindow.h"
#include "mainwindow/export/MarkerPathCommands.h"
#include "road/tests/OccludedTake.h"
#include "testsupport/Screenshot.h"
#include "windows/Transaction.h"

namespace {

class MarkerPathsWindow : public pvtest::SuiteSampleWindow<MarkerPathsWindow> {
 public:
  static SampleSettings sampleSettings() { return pvtest::occludedSampleSettings(); }

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openSample(700, 600));
    testing::internal::CaptureStderr();
    const bool solved = pvtest::solveOccludedTake(*mw, SampleScene(sampleSettings()));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(solved);
    mw->markProjectSaved();
    mw->refreshUnsavedMark();
  }
  void TearDown() override { closeWindow(); }

  // The Window menu's item, as a click on it runs it.
  void openWindow() {
    Widget item = XtNameToWidget(mw->mainForm, "*windowPulldown.markerPathsButton");
    ASSERT_TRUE(item);
    XtCallCallbacks(item, XmNactivateCallback, nullptr);
    MarkerPathsDialog& d = mw->markerPathsDialog;
    ASSERT_TRUE(
        pvtest::pumpUntil([&] { return !d.hasNoWidget() && pvtest::isViewable(d.plotArea()); }, 30000));
    pvtest::drain();
  }

  // Pixels of the plots as the screen shows them, by colour 0xRRGGBB.
  std::map<uint32_t, int> screenColours() {
    Widget plot = mw->markerPathsDialog.plotArea();
    Display* dpy = XtDisplay(plot);
    Position x = 0, y = 0;
    XtTranslateCoords(plot, 0, 0, &x, &y);
    Dimension w = 0, h = 0;
    XtVaGetValues(plot, XmNwidth, &w, XmNheight, &h, nullptr);
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, w, h, AllPlanes, ZPixmap);
    std::map<uint32_t, int> out;
    if (!image) return out;
    Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
    // Below the legend, whose keys show every colour.
    for (int j = MarkerPathsView::kGap; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const unsigned long p = XGetPixel(image, i, j);
        ++out[uint32_t(pvtest::channelOf(p, v->red_mask) << 16 | pvtest::channelOf(p, v->green_mask) << 8 |
                       pvtest::channelOf(p, v->blue_mask))];
      }
    XDestroyImage(image);
    return out;
  }
  void screenshot(const char* name) {
    MarkerPathsDialog& d = mw->markerPathsDialog;
    pvtest::saveScreenshot(XtDisplay(d.plotArea()), XtWindow(XtParent(d.dialogWidget())), name);
  }
  // The items of one of the window's lists, as it shows them.
  static std::vector<std::string> items(Widget list) {
    XmStringTable table = nullptr;
    int n = 0;
    XtVaGetValues(list, XmNitems, &table, XmNitemCount, &n, nullptr);
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) {
      char* text = static_cast<char*>(
          XmStringUnparse(table[k], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
      out.push_back(text ? text : "");
      XtFree(text);
    }
    return out;
  }
  int tableRows() {
    int n = 0;
    XtVaGetValues(mw->markerPathsDialog.gapTable(), XmNitemCount, &n, nullptr);
    return n;
  }
};

const uint32_t kGapLeft = 0xd0d0d0, kGapFilled = 0xece8d0, kSpline = 0x1f5fd0, kSolve = 0xd07010;

TEST_F(MarkerPathsWindow, FillGapsFillsTheShadedGapsInTheirMethodsStyle) {
  ASSERT_NO_FATAL_FAILURE(openWindow());
  MarkerPathsDialog& d = mw->markerPathsDialog;
  // The left foot, selected as in the 2-D view: gaps of 1 to 40 frames,
  // none filled yet.
  {
    Transaction t;
    mw->_setSelectedMarkers(VtDArray<int>{9});
    mw->_markerSelectionChanged(t);
  }
  pvtest::drain();
  ASSERT_EQ(d.view().picked(), std::vector<int>{9});
  EXPECT_EQ(tableRows(), 8);
  std::map<uint32_t, int> before = screenColours();
  EXPECT_GT(before[kGapLeft], 1000);
  EXPECT_EQ(before[kSpline], 0);
  screenshot("marker-paths-before-filling");

  ASSERT_TRUE(d.fillGaps("spline:10,rigid,solve", false));
  pvtest::drain();
  std::map<uint32_t, int> after = screenColours();
  EXPECT_EQ(after[kGapLeft], 0);
  EXPECT_GT(after[kGapFilled], 1000);
  EXPECT_GT(after[kSpline], 20);
  EXPECT_GT(after[kSolve], 20);
  screenshot("marker-paths-after-filling");
  // The message area says what became of the gaps, as the batch does.
  EXPECT_EQ(d.message(), markerFillSummary(d.view().paths().counts));
  EXPECT_EQ(d.message().find(std::to_string(d.view().paths().counts.gaps) + " gaps: "), 0u) << d.message();
  EXPECT_EQ(markerFillText(mw->markerPathOptions.fill), "spline:10,rigid,solve");
  EXPECT_TRUE(mw->unsavedMarkShown);
  for (const MarkerGap& g : d.view().paths().gaps)
    if (g.marker == 9) {
      EXPECT_EQ(g.filledBy, g.length() <= 10 ? MarkerSampleState::Spline : MarkerSampleState::Solve)
          << g.first;
    }
  // A method list that does not read is shown and changes nothing.
  std::string message;
  pvtest::answerBox(mw->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  EXPECT_FALSE(d.fillGaps("spline,cubic", false));
  EXPECT_EQ(message.find("Unknown fill method 'cubic'"), 0u) << message;
  EXPECT_EQ(markerFillText(mw->markerPathOptions.fill), "spline:10,rigid,solve");
  // Filter says its setting, then the gaps.
  ASSERT_TRUE(d.filter("6", false));
  EXPECT_EQ(d.message(), "Low-pass 6 Hz on every marker; " + markerFillSummary(d.view().paths().counts));
}

TEST_F(MarkerPathsWindow, AClickGoesToItsFrameAndTheLineFollowsNextFrame) {
  ASSERT_NO_FATAL_FAILURE(openWindow());
  MarkerPathsDialog& d = mw->markerPathsDialog;
  // The pointer's click on the Y plot at frame 150.
  Display* dpy = XtDisplay(d.plotArea());
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, XtWindow(d.plotArea()), DefaultRootWindow(dpy),
                        int(std::lround(d.view().frameToX(150))), d.view().plot(1).top + 20, &rx, &ry,
                        &child);
  XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
  EXPECT_TRUE(pvtest::pumpUntil([&] { return mw->sceneFrame() == 150; }, 30000)) << mw->sceneFrame();
  EXPECT_EQ(d.view().currentFrame(), 150);
  mw->nextFrame();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return d.view().currentFrame() == 151; }, 30000))
      << d.view().currentFrame();
  // Zoomed in on frames 1..40, the next frames pull the view along.
  d.view().showAllFrames();
  d.view().zoom(40.0 / 300, 1);
  d.clickAt(int(std::lround(d.view().frameToX(40))));
  pvtest::drain();
  mw->nextFrame();
  EXPECT_TRUE(pvtest::pumpUntil([&] { return d.view().currentFrame() == 41; }, 30000))
      << d.view().currentFrame();
  EXPECT_GE(d.view().viewLast(), 41);
}

// The list and the gap table call each marker by the name the project
// gives it (a conventional marker set's, as the exports write it), and by
// its number where it has none.
TEST_F(MarkerPathsWindow, TheListAndTheGapTableNameTheMarkers) {
  struct Restore {
    MainWindow::Impl& mw;
    VtDArray<VtStr> names;
    ~Restore() { mw.markerNames = names; }
  } restore{*mw, mw->markerNames};
  mw->markerNames.clear();
  for (int m = 1; m <= 9; ++m) mw->markerNames.append(VtStr(m == 9 ? "LANK" : ""));
  ASSERT_NO_FATAL_FAILURE(openWindow());
  MarkerPathsDialog& d = mw->markerPathsDialog;
  {
    Transaction t;
    mw->_setSelectedMarkers(VtDArray<int>{9});
    mw->_markerSelectionChanged(t);
  }
  pvtest::drain();
  const std::vector<std::string> listed = items(d.markerList());
  ASSERT_GE(listed.size(), 9u);
  EXPECT_EQ(listed[8].rfind("LANK  (", 0), 0u) << listed[8];
  EXPECT_EQ(listed[0].rfind("marker1  (", 0), 0u) << listed[0];
  const std::vector<std::string> rows = items(d.gapTable());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].rfind("LANK       frames ", 0), 0u) << rows[0];
}

}  // namespace
