// Picking in the 2-D view of a main window on a test display: what a
// release, a box, a digitize key and the Marker menu do.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <X11/keysym.h>
#include <Xm/MessageB.h>

#include <string>

#include "mainwindow/Picking.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

VhRDCamera* cameraWith(std::initializer_list<VtPoint2D> points) {
  auto* c = new VhRDCamera(1);
  for (const VtPoint2D& p : points) c->globs.append(VhRDGlob{5, p.x, p.y});
  return c;
}

std::string joined(const VtDArray<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

// A shown main window whose current set has four globs on frame 1 of its
// camera 1; glob 1 carries marker 3.
class Picking : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    showMainWindow(pvtest::sizedShell(700, 600), false);
    set = mw->_createCameraSet(kCameraSetRawData, "raw");
    set->setImage(new uint32_t[64 * 48](), 64, 48, true);
    VhRDFrame frame;
    frame.number = 1;
    frame.cameras.append(cameraWith({{100, 100}, {200, 200}, {300, 300}, {400, 100}}));
    set->rawData.data->addFrame(frame);
    set->globIds.data->resizeToRawData(*set->rawData.data);
    set->currentFrame = 1;
    set->currentCamera = 0;
    mw->cameraSets.current = set;
    mw->_setGlobId(1, 3, set, 0, 1);
    pvtest::drain();
  }
  void TearDown() override {
    destroyShell();
    VtGlobalExceptionHandler().clear();
  }
  // The view pixel over a reference point.
  void viewPixelOf(float rx, float ry, int& a, int& b) {
    // Searched, so that the test does not restate the mapping: coarsely,
    // then pixel by pixel around the best.
    int vw = 0, vh = 0;
    mw->_viewSize(vw, vh);
    float best = 1e30f;
    for (int y = 0; y < vh; y += 8)
      for (int x = 0; x < vw; x += 8) {
        const VtPoint2D r = mw->_viewPixelToReference(x, y);
        const float d = (r.x - rx) * (r.x - rx) + (r.y - ry) * (r.y - ry);
        if (d < best) {
          best = d;
          a = x;
          b = y;
        }
      }
    const int ca = a, cb = b;
    for (int y = cb - 8; y <= cb + 8; ++y)
      for (int x = ca - 8; x <= ca + 8; ++x) {
        const VtPoint2D r = mw->_viewPixelToReference(x, y);
        const float d = (r.x - rx) * (r.x - rx) + (r.y - ry) * (r.y - ry);
        if (d < best) {
          best = d;
          a = x;
          b = y;
        }
      }
  }
  void release(int button, unsigned state, float rx, float ry) {
    int a = 0, b = 0;
    viewPixelOf(rx, ry, a, b);
    mw->viewButtonReleased(button, state, a, b);
  }
  int globCount() { return mw->_rawDataCameraAt(1, 1, set)->globs.count(); }

  CameraSet* set = nullptr;
};

TEST_F(Picking, ReleasesByButtonModifierAndMode) {
  MotifMainWindow::Impl::ViewPixel p;
  mw->pressPosition = p;
  // Alt: only the press is forgotten.
  release(1, 8, 200, 200);
  EXPECT_TRUE(mw->pressPosition.isNull());
  EXPECT_EQ(mw->selectedGlobs.count(), 0);
  // Buttons 2 and 3 do nothing.
  release(2, 0, 200, 200);
  release(3, 0, 200, 200);
  EXPECT_EQ(mw->selectedGlobs.count(), 0);

  // Select Glob: the nearest glob and its marker.
  release(1, 0, 190, 210);
  ASSERT_EQ(mw->selectedGlobs.count(), 1);
  EXPECT_EQ(mw->selectedGlobs[0], 1);
  EXPECT_EQ(joined(mw->_selectedMarkers()), "3 ");

  // Shift in Select Marker picks the nearest glob with add: with marker 3
  // selected it is identified as 3, and the raw path is stale.
  mw->mouseMode = MainWindow::Impl::kSelectMarker;
  mw->rawPathValid = true;
  release(1, 1, 310, 290);
  EXPECT_EQ(mw->selectedGlobs[0], 2);
  EXPECT_EQ(mw->_globIdOf(2), 3);
  EXPECT_EQ(mw->_globIdOf(1), 0);  // the id moved
  EXPECT_FALSE(mw->rawPathValid);
  EXPECT_TRUE(mw->_hasTemplate(3, set)) << "made at its new glob";
  // With several markers selected an add changes nothing.
  mw->_setSelectedMarkers(VtDArray<int>{3, 4});
  mw->_clickGlob(0, true);
  EXPECT_EQ(mw->selectedGlobs[0], 2);
  EXPECT_EQ(mw->_globIdOf(0), 0);

  // Control digitizes: a new glob at the pointer, given the one selected
  // marker's id; in Digitize mode without Control too.
  mw->_selectGlob(-1);
  mw->_setSelectedMarkers(VtDArray<int>{5});
  release(1, 4, 250, 50);
  ASSERT_EQ(globCount(), 5);
  EXPECT_EQ(mw->selectedGlobs[0], 4);
  EXPECT_EQ(mw->_globIdOf(4), 5);
  EXPECT_TRUE(mw->_hasTemplate(5, set));
  EXPECT_NEAR(mw->_rawDataCameraAt(1, 1, set)->globs[4].x, 250, 10);
  // With a glob selected the new one drops the marker selection.
  mw->mouseMode = MainWindow::Impl::kDigitize;
  release(1, 0, 50, 250);
  EXPECT_EQ(globCount(), 6);
  EXPECT_EQ(mw->selectedGlobs[0], 5);
  EXPECT_EQ(mw->_globIdOf(5), 0);
  EXPECT_EQ(mw->_selectedMarkers().count(), 0);
  // Shift replaces the selected glob.
  release(1, 1, 60, 260);
  EXPECT_EQ(globCount(), 6);
}

TEST_F(Picking, BoxesSelectGlobsWithTheModifiers) {
  auto box = [&](float x0, float y0, float x1, float y1, unsigned state) {
    mw->selectionBox[0] = x0;
    mw->selectionBox[1] = y0;
    mw->selectionBox[2] = x1;
    mw->selectionBox[3] = y1;
    mw->selectionBoxShown = true;
    release(1, state, x1, y1);
    EXPECT_FALSE(mw->selectionBoxShown);
  };
  box(450, 50, 150, 150, 0);
  EXPECT_EQ(joined(mw->selectedGlobs), "3 ");
  box(150, 150, 350, 350, 1);  // Shift adds
  EXPECT_EQ(joined(mw->selectedGlobs), "3 1 2 ");
  box(50, 50, 250, 250, 4);  // Control takes away
  EXPECT_EQ(joined(mw->selectedGlobs), "3 2 ");
}

TEST_F(Picking, WithoutCalibrationOrMarkersNothingIsPicked) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(mw->_closestPos(VtDArray<VtPoint>{VtPoint(0, 0, 0)}, VtDArray<int>{1}, 10, 10), 0);
  mw->mouseMode = MainWindow::Impl::kSelectPoint;
  release(1, 0, 100, 100);
  const MotifMainWindow::Impl::RawPath path = mw->_calcRawPath(201);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("_closestPos: No calibration\n"), std::string::npos);
  EXPECT_NE(err.find("_closestPoint: ids=[  ]\n_closestPoint: global_poss=[  ]\n"), std::string::npos);
  EXPECT_NE(err.find("No closest point\n"), std::string::npos);
  EXPECT_NE(err.find("_calcRawPath: invalid marker 201\n"), std::string::npos);
  EXPECT_EQ(path.first, 1);
  EXPECT_EQ(path.last, 0);
  EXPECT_EQ(path.points.count(), 0);

  // Stats with no marker seen twice: the error line alone.
  mw->cameraSets.master = set;
  testing::internal::CaptureStderr();
  mw->stats();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Current error: 0\n");
  mw->cameraSets.master = nullptr;
}

TEST_F(Picking, TheDigitizeKeyOnlyActsOnDOverTheView) {
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = XtDisplay(shell);
  Position rx = 0, ry = 0;
  XtTranslateCoords(mw->glView.widget(), 0, 0, &rx, &ry);
  auto press = [&](KeySym key, int x, int y) {
    e.xkey.keycode = XKeysymToKeycode(e.xkey.display, key);
    e.xkey.x_root = rx + x;
    e.xkey.y_root = ry + y;
    testing::internal::CaptureStderr();
    mw->digitizeKeyPressed(&e);
    return testing::internal::GetCapturedStderr();
  };
  testing::internal::CaptureStderr();
  mw->digitizeKeyPressed(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No event pointer\n");
  EXPECT_EQ(press(XK_e, 20, 20), "");
  EXPECT_EQ(press(XK_d, -3, 20), "");
  EXPECT_EQ(press(XK_d, 20, 20), "No current marker id\n");

  // The marker's glob is tracked to the pointer: without a template
  // nothing moves and nothing is added.
  mw->_setSelectedMarkers(VtDArray<int>{3});
  int a = 0, b = 0;
  viewPixelOf(120, 330, a, b);
  EXPECT_EQ(press(XK_d, a, b), "Marker 3 has no tracking template.\n");
  pvtest::drain();
  const VhRDGlob& g = mw->_rawDataCameraAt(1, 1, set)->globs[1];
  EXPECT_EQ(g.x, 200);
  EXPECT_EQ(g.y, 200);
  EXPECT_EQ(globCount(), 4);
}

TEST_F(Picking, GenerateLocalNeedsAMarkerAndAMotionFrame) {
  mw->_setSelectedMarkers(VtDArray<int>());
  EXPECT_EQ(errorShownBy([&] { mw->generateLocal(); }), "No marker is selected.");
  mw->_setSelectedMarkers(VtDArray<int>{3});
  EXPECT_EQ(errorShownBy([&] { mw->generateLocal(); }), "This frame has no motion.");
}

}  // namespace
