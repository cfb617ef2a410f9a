// Tools > Calibrate Cameras on a calibration take in a shown main window:
// the dialog's table after Calibrate, Apply making the result the set's
// calibration, and Cancel leaving it as it was; and the dialog's view of
// the cameras it proposes around the L-frame, judged by what the screen
// shows at its place, bare, under twm and under openbox.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/CalibrationPreview.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "mainwindow-motif/tests/MenuItems.h"
#include "testsupport/Desktops.h"
#include "testsupport/ScreenDump.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

bool calibrated(const CameraSet* set, int c) {
  const VhCalibration& k = *set->calibration.data;
  return c < k.cameraCount() && k.isCameraValid(c);
}

class CalibrateCameras : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.calibrationTake = true;
    s.frames = 150;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s));
    showMainWindow(pvtest::sizedShell(900, 700), false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    closeMainWindow();
  }
  std::string table() {
    Widget t = XtNameToWidget(mw->mainForm, "*calibrateTable");
    if (!t) return "";
    char* s = XmTextGetString(t);
    std::string out = s;
    XtFree(s);
    return out;
  }
  bool applySensitive() {
    Widget buttons = XtNameToWidget(mw->mainForm, "*calibrateButtons");
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(buttons, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    return n >= 2 && XtIsSensitive(children[1]);
  }

  pvtest::TempDir dir;
};

TEST_F(CalibrateCameras, CalibrateShowsTheTableAndApplyInstallsIt) {
  CameraSet* set = mw->cameraSets.current;
  ASSERT_TRUE(set);
  EXPECT_FALSE(calibrated(set, 0));
  mw->calibrateCamerasCommand();
  pvtest::drain();
  EXPECT_FALSE(applySensitive());
  mw->_runCalibration();
  pvtest::drain();
  const std::string text = table();
  EXPECT_EQ(text.rfind("Camera  Wand frames  Image error (px)", 0), 0u) << text;
  // The take's weighted globs: image errors of a hundredth of a pixel.
  EXPECT_NE(text.find("     4          120             0.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Wand length 500.0"), std::string::npos) << text;
  EXPECT_TRUE(applySensitive());
  Widget form = XtNameToWidget(mw->mainForm, "*calibrateCamerasDialog");
  ASSERT_TRUE(form);
  XmUpdateDisplay(form);
  XSync(XtDisplay(form), False);
  pvtest::saveScreenshot(XtDisplay(form), XtWindow(XtParent(form)), "calibrate-cameras-dialog");

  // Cancel, then Calibrate again and Apply.
  XtUnmanageChild(form);
  EXPECT_FALSE(calibrated(set, 0));
  mw->calibrateCamerasCommand();
  mw->_runCalibration();
  mw->_applyCalibration();
  pvtest::drain();
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(calibrated(set, c)) << c;
  EXPECT_FALSE(set->calibration.isUnchangedSinceSaved());
  EXPECT_FALSE(XtIsManaged(form));
}

// Wand frames out of the take: one message in the table, at once, nothing
// found or solved. Open Project with a result shown: the result goes with
// the dialog, and Apply cannot give it to the new project.
TEST_F(CalibrateCameras, FramesOutOfTheTakeAndANewProjectDropTheResult) {
  mw->calibrateCamerasCommand();
  Widget wandFrames = nullptr;
  WidgetList rows = nullptr;
  Cardinal n = 0;
  Widget box = XtNameToWidget(mw->mainForm, "*calibrateBox");
  ASSERT_TRUE(box);
  XtVaGetValues(box, XmNchildren, &rows, XmNnumChildren, &n, nullptr);
  // The wand's frames are the seventh row's field.
  for (Cardinal i = 0; i < n && !wandFrames; ++i) {
    WidgetList fields = nullptr;
    Cardinal m = 0;
    XtVaGetValues(rows[i], XmNchildren, &fields, XmNnumChildren, &m, nullptr);
    if (i == 6 && m >= 2) wandFrames = fields[1];
  }
  ASSERT_TRUE(wandFrames);
  XmTextFieldSetString(wandFrames, const_cast<char*>("700-800"));
  mw->_runCalibration();
  pvtest::drain();
  EXPECT_EQ(table(), "The wand's frames 700-800 are not all in the take, whose frames are 1-150.\n");
  EXPECT_FALSE(applySensitive());

  XmTextFieldSetString(wandFrames, const_cast<char*>("31-150"));
  mw->_runCalibration();
  pvtest::drain();
  ASSERT_TRUE(applySensitive());
  Widget form = XtNameToWidget(mw->mainForm, "*calibrateCamerasDialog");
  ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
  pvtest::drain();
  EXPECT_FALSE(XtIsManaged(form));
  EXPECT_FALSE(applySensitive());
}

// ---- The view of the proposed cameras, on the screen ----

// A camera's glyph and number: white, lit to greys above the floor's own
// (0x5F, unlit), which neither the floor, its black grid, the background
// nor the L-frame shows.
bool cameraPixel(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
  return std::min({r, g, b}) >= 0x68 && std::max({r, g, b}) - std::min({r, g, b}) <= 0x10;
}

bool lFramePixel(uint32_t rgb) {
  const uint32_t c = CalibrationPreview::kLFrameColour;  // 0x00BBGGRR
  const int want[3] = {int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff)};
  const int got[3] = {int(rgb >> 16 & 0xff), int(rgb >> 8 & 0xff), int(rgb & 0xff)};
  for (int k = 0; k < 3; ++k)
    if (std::abs(want[k] - got[k]) > 24) return false;
  return true;
}

// Some pixel of the box of half-side `reach` about (x, y) answers yes.
template <typename F>
bool anyNear(const pvtest::ScreenImage& image, int x, int y, int reach, const F& is) {
  for (int yy = y - reach; yy <= y + reach; ++yy)
    for (int xx = x - reach; xx <= x + reach; ++xx)
      if (xx >= 0 && yy >= 0 && xx < image.width && yy < image.height && is(image.at(xx, yy))) return true;
  return false;
}

template <typename F>
int countOf(const pvtest::ScreenImage& image, const F& is) {
  int n = 0;
  for (uint32_t p : image.rgb) n += is(p);
  return n;
}

class CalibrationViewOnScreen : public pvtest::OnDesktop, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    pvtest::OnDesktop::SetUp();
    if (HasFatalFailure()) return;
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.calibrationTake = true;
    s.frames = 150;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s));
    ASSERT_TRUE(showMainWindow(pvtest::cornerShell(1000, 800), false));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    closeMainWindow();
    pvtest::OnDesktop::TearDown();
  }

  Widget dialog() { return XtNameToWidget(mw->mainForm, "*calibrateCamerasDialog"); }

  // Once the view is shown and has drawn since.
  void waitDrawn(CalibrationPreview& view) {
    VgwGLWidget& gl = view.viewer.glWidget;
    ASSERT_TRUE(
        pvtest::pumpUntil([&] { return gl.normal.glInitialised && pvtest::isViewable(gl.widget()); }));
    pvtest::drain();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return gl.normal.redrawState == 0; }));
    XSync(XtDisplay(gl.widget()), False);
  }

  // The view as the screen shows it, read from the root's pixels and from
  // a screen dump.
  std::vector<pvtest::ScreenImage> onScreen(CalibrationPreview& view) {
    Display* dpy = XtDisplay(view.viewer.glWidget.widget());
    const pvtest::ScreenRect r = pvtest::screenRectOf(dpy, XtWindow(view.viewer.glWidget.widget()));
    std::vector<pvtest::ScreenImage> out;
    for (const pvtest::ScreenImage& screen : {pvtest::rootPixels(dpy), pvtest::dumpScreen(dpy)}) {
      EXPECT_TRUE(screen.ok()) << screen.error;
      pvtest::ScreenImage part;
      part.width = r.width;
      part.height = r.height;
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
          const int sx = r.x + x, sy = r.y + y;
          part.rgb.push_back(screen.ok() && sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height
                                 ? screen.at(sx, sy)
                                 : 0);
        }
      out.push_back(part);
    }
    return out;
  }

  pvtest::TempDir dir;
  CameraSet* set = nullptr;
};

// Calibrate: the view shows the four solved cameras on their ring around
// the L-frame, the rig filling it; Cancel leaves the set's calibration as
// it was.
TEST_P(CalibrationViewOnScreen, ShowsTheProposedCamerasAroundTheLFrameAndCancelKeepsTheCalibration) {
  ASSERT_TRUE(pvtest::chooseMenuItem(shell, "Calibrate Cameras...")) << "no menu item";
  ASSERT_TRUE(dialog());
  CalibrationPreview* view = mw->calibrationPreview();
  ASSERT_TRUE(view);
  ASSERT_NO_FATAL_FAILURE(waitDrawn(*view));
  // Before a result: the L-frame where the rig puts it, and no camera.
  EXPECT_TRUE(view->cameraPositions().empty());
  for (const pvtest::ScreenImage& shown : onScreen(*view)) {
    EXPECT_EQ(countOf(shown, cameraPixel), 0) << "a camera is drawn before the result";
    EXPECT_GT(countOf(shown, lFramePixel), 20) << "no L-frame";
  }

  const VhCalibration before = *set->calibration.data;
  ASSERT_TRUE(pvtest::chooseMenuItem(dialog(), "Calibrate"));
  ASSERT_NO_FATAL_FAILURE(waitDrawn(*view));
  const std::vector<VtPoint> cameras = view->cameraPositions();
  ASSERT_EQ(cameras.size(), 4u);
  // The take's cameras stand 112.5 inches from the y axis, 78 up.
  for (const VtPoint& c : cameras) {
    EXPECT_NEAR(std::hypot(c.x, c.z), 112.5, 3) << c;
    EXPECT_NEAR(c.y, 78, 3) << c;
  }
  ASSERT_EQ(view->lFrame().size(), 4u);
  EXPECT_NEAR(view->lFrame()[2].x, 800 / 25.4, 0.5);

  // Where the view draws each of them, and how much of it the rig spans.
  const int w = view->viewer.glWidget.normal.width, h = view->viewer.glWidget.normal.height;
  std::vector<std::pair<int, int>> cameraAt, lFrameAt;
  int left = w, right = 0;
  for (const std::vector<VtPoint>* points : {&cameras, &view->lFrame()})
    for (const VtPoint& p : *points) {
      int x = 0, y = 0;
      ASSERT_TRUE(view->pixelOf(p, x, y)) << p;
      EXPECT_TRUE(x >= 0 && y >= 0 && x < w && y < h) << p << " is drawn outside the view, at " << x << "," << y;
      (points == &cameras ? cameraAt : lFrameAt).push_back({x, y});
      left = std::min(left, x);
      right = std::max(right, x);
    }
  EXPECT_GT(right - left, w / 2) << "the rig is a speck in the view";
  const char* const kReads[2] = {"the root's pixels", "the screen dump"};
  const std::vector<pvtest::ScreenImage> shown = onScreen(*view);
  for (size_t k = 0; k < shown.size(); ++k) {
    for (size_t c = 0; c < cameraAt.size(); ++c)
      EXPECT_TRUE(anyNear(shown[k], cameraAt[c].first, cameraAt[c].second, 4, cameraPixel))
          << kReads[k] << ": no camera " << c + 1 << " at " << cameraAt[c].first << "," << cameraAt[c].second;
    for (size_t m = 0; m < lFrameAt.size(); ++m)
      EXPECT_TRUE(anyNear(shown[k], lFrameAt[m].first, lFrameAt[m].second, 2, lFramePixel))
          << kReads[k] << ": no L-frame marker " << m + 1 << " at " << lFrameAt[m].first << ","
          << lFrameAt[m].second;
  }
  pvtest::saveScreenImage(pvtest::dumpScreen(XtDisplay(shell)), shotName("calibrate-cameras-view"));

  // Cancel: nothing of it reached the project.
  EXPECT_TRUE(*set->calibration.data == before);
  ASSERT_TRUE(pvtest::chooseMenuItem(dialog(), "Cancel"));
  pvtest::drain();
  EXPECT_FALSE(XtIsManaged(dialog()));
  EXPECT_TRUE(*set->calibration.data == before);
  EXPECT_TRUE(set->calibration.isUnchangedSinceSaved());
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(calibrated(set, c)) << c;
}

PV_INSTANTIATE_ON_DESKTOPS(CalibrationViewOnScreen);

}  // namespace
