// The calibration dialog's view of eight proposed cameras on a ring, as the
// screen shows it: every camera's white number stands apart from its white
// glyph, whichever way the view is turned.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/sample/SampleProject.h"
#include "capture/VhCalibrationData.h"
#include "capture/VhDltSet.h"
#include "mainwindow-motif/CalibrationPreview.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MenuItems.h"
#include "testsupport/Desktops.h"
#include "testsupport/ScreenDump.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// Rows: image right, image up, backwards, position.
VtCoordSystem lookAt(const VtPoint& eye, const VtPoint& target) {
  const VtPoint back = (eye - target) / (eye - target).length();
  VtPoint right = VtCross(VtPoint(0, 1, 0), back);
  right = right / right.length();
  const VtPoint up = VtCross(back, right);
  VtCoordSystem pose;
  const VtPoint rows[4] = {right, up, back, eye};
  for (int i = 0; i < 4; ++i) {
    pose.m[i][0] = rows[i].x;
    pose.m[i][1] = rows[i].y;
    pose.m[i][2] = rows[i].z;
  }
  return pose;
}

// Eight cameras 112.5 inches from the y axis and 78 up, as the generator
// stands them, looking at the middle of the floor.
VhCalibrationData ring() {
  VhDlt_t set;
  set.setCameraCount(8);
  for (int c = 0; c < 8; ++c) {
    const float a = float(M_PI) / 4 * float(c);
    const VtPoint eye(112.5f * std::cos(a), 78, 112.5f * std::sin(a));
    set.setCameraGeometry(c, lookAt(eye, VtPoint(0, 0, 0)), 0.8f, 0.8f, 1, 1);
    set.setCoefficientsFromGeometry(c);
  }
  VhCalibrationData data;
  set.toCalibrationData(data);
  return data;
}

// The glyphs and numbers: light grey to white, brighter than the unlit
// floor (0x5F) and unlike the L-frame's orange.
bool light(uint32_t rgb) {
  const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
  return std::min({r, g, b}) >= 0x68 && std::max({r, g, b}) - std::min({r, g, b}) <= 0x10;
}

// The separate patches of light pixels (touching sideways or corner to
// corner) that lie wholly inside the box of half-side `reach` about (x, y).
int patchesNear(const pvtest::ScreenImage& image, int x, int y, int reach) {
  const int x0 = x - reach, y0 = y - reach, side = 2 * reach + 1;
  std::vector<int> seen(size_t(side) * size_t(side), 0);
  auto at = [&](int xx, int yy) {
    const int ix = x0 + xx, iy = y0 + yy;
    return ix >= 0 && iy >= 0 && ix < image.width && iy < image.height && light(image.at(ix, iy));
  };
  int patches = 0;
  for (int sy = 0; sy < side; ++sy)
    for (int sx = 0; sx < side; ++sx) {
      if (seen[size_t(sy * side + sx)] || !at(sx, sy)) continue;
      bool inside = true;
      std::vector<std::pair<int, int>> stack{{sx, sy}};
      seen[size_t(sy * side + sx)] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= side || ny >= side) {
              inside = inside && !at(nx, ny);
              continue;
            }
            if (seen[size_t(ny * side + nx)] || !at(nx, ny)) continue;
            seen[size_t(ny * side + nx)] = 1;
            stack.push_back({nx, ny});
          }
      }
      patches += inside;
    }
  return patches;
}

class CalibrationPreviewNumbers : public pvtest::OnDesktop {
 protected:
  void SetUp() override {
    pvtest::OnDesktop::SetUp();
    if (HasFatalFailure()) return;
    VtGlobalExceptionHandler().clear();
    SampleSettings s;
    s.calibrationTake = true;
    s.frames = 40;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), s));
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, pvtest::XtTestApp::get().shell, XtNx,
                                 0, XtNy, 0, XtNwidth, 1000, XtNheight, 800, nullptr);
    window = std::make_unique<MotifMainWindow>();
    window->buildWidgets(shell);
    window->manage();
    XtPopup(shell, XtGrabNone);
    ASSERT_TRUE(pvtest::pumpUntil([this] { return pvtest::isViewable(shell); }));
    mw = window->motifImpl();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    window.reset();
    if (shell) XtDestroyWidget(shell);
    pvtest::drain();
    pvtest::OnDesktop::TearDown();
  }
  void waitDrawn(CalibrationPreview& view) {
    VgwGLWidget& gl = view.viewer.glWidget;
    ASSERT_TRUE(
        pvtest::pumpUntil([&] { return gl.normal.glInitialised && pvtest::isViewable(gl.widget()); }));
    pvtest::drain();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return gl.normal.redrawState == 0; }));
    XSync(XtDisplay(gl.widget()), False);
  }
  // The view's part of the root window's pixels.
  pvtest::ScreenImage shown(CalibrationPreview& view) {
    Display* dpy = XtDisplay(view.viewer.glWidget.widget());
    const pvtest::ScreenRect r = pvtest::screenRectOf(dpy, XtWindow(view.viewer.glWidget.widget()));
    const pvtest::ScreenImage screen = pvtest::rootPixels(dpy);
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
    return part;
  }

  pvtest::TempDir dir;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* mw = nullptr;
};

// Framed as the dialog frames a result, then seen from three other
// bearings: about each camera, its glyph and, apart from it, its number.
TEST_P(CalibrationPreviewNumbers, EveryCameraShowsItsNumberApartFromItsGlyph) {
  ASSERT_TRUE(pvtest::chooseMenuItem(shell, "Calibrate Cameras...")) << "no menu item";
  CalibrationPreview* view = mw->calibrationPreview();
  ASSERT_TRUE(view);
  ASSERT_NO_FATAL_FAILURE(waitDrawn(*view));
  const std::vector<VtPoint> lFrame = view->lFrame();
  view->show(ring(), 1, lFrame);
  ASSERT_NO_FATAL_FAILURE(waitDrawn(*view));
  const std::vector<VtPoint> cameras = view->cameraPositions();
  ASSERT_EQ(cameras.size(), 8u);
  const VtCoordSystem framed = view->view().pose();
  const VtPoint centre = view->view().centre;
  const float distance = (view->view().eye - centre).length();
  for (int turn = 0; turn < 4; ++turn) {
    if (turn > 0) {
      // Round the vertical through the rig's middle, 45 degrees at a time
      // past the framing bearing, at the framing's height.
      const float a = float(M_PI) / 4 * float(turn) + float(M_PI) / 8;
      const VtPoint back(framed.m[2][0], framed.m[2][1], framed.m[2][2]);
      const float level = std::hypot(back.x, back.z), bearing = std::atan2(back.z, back.x) + a;
      CalibrationPreviewView turned = view->view();
      turned.eye = centre + distance * VtPoint(level * std::cos(bearing), back.y, level * std::sin(bearing));
      view->viewer.setCameraTransform(turned.pose());
      view->viewer.requestRedraw();
      ASSERT_NO_FATAL_FAILURE(waitDrawn(*view));
    }
    const pvtest::ScreenImage image = shown(*view);
    pvtest::saveScreenImage(image, shotName("calibrate-cameras-numbers-" + std::to_string(turn)));
    const int w = view->viewer.glWidget.normal.width, h = view->viewer.glWidget.normal.height;
    for (size_t c = 0; c < cameras.size(); ++c) {
      int x = 0, y = 0;
      ASSERT_TRUE(view->pixelOf(cameras[c], x, y)) << c;
      if (x < 0 || y < 0 || x >= w || y >= h) continue;  // turned out of the view
      EXPECT_GE(patchesNear(image, x, y, 30), 2)
          << "turn " << turn << ": camera " << c + 1 << " at " << x << "," << y << " shows no number apart";
    }
  }
}

PV_INSTANTIATE_ON_DESKTOPS(CalibrationPreviewNumbers);

}  // namespace
