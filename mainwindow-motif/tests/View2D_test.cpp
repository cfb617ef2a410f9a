// The 2-D view: what pointer motion does with the modifier and button
// state, and what is drawn over a small fixture image, read back from the
// view.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <GL/gl.h>
#include <X11/extensions/XTest.h>
#include <Xm/Label.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "mainwindow/View2DMapping.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "windows/TrackingWindow.h"

namespace {

constexpr uint32_t kGrey = 0x202020ffu;
constexpr uint32_t kYellowPx = 0xffff00ffu, kBluePx = 0x0000ffffu;
constexpr uint32_t kPickedPx = 0xff0080ffu;  // the glob colour chosen below

// A shown main window whose current set holds a 64 x 48 grey image with
// three globs on frame 1: glob 0 selected, glob 1 id 7, glob 2 unided.
class View2D : public ::testing::Test, public pvtest::MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    showMainWindow(pvtest::sizedShell(700, 600));
    set = mw->_createCameraSet(kCameraSetRawData, "raw");
    ASSERT_TRUE(set->rawData.data && set->globIds.data);
    uint32_t* image = new uint32_t[64 * 48];
    for (int i = 0; i < 64 * 48; ++i) image[i] = kGrey;
    image[34 * 64 + 12] = kPickedPx;
    set->setImage(image, 64, 48, true);
    set->zoom = 4;
    set->currentFrame = 1;
    set->currentCamera = 0;
    VhRDFrame frame;
    frame.number = 1;
    VhRDCamera* camera = new VhRDCamera(1);
    for (int i = 0; i < 3; ++i) {
      float rx = 0, ry = 0;
      VtImageToReference(globImageX(i), globImageY, 64, 48, 0.0f, rx, ry);
      camera->globs.append(VhRDGlob{5, rx, ry});
    }
    frame.cameras.append(camera);
    set->rawData.data->addFrame(frame);
    set->globIds.data->resizeToRawData(*set->rawData.data);
    mw->cameraSets.current = set;
    mw->_setGlobId(1, 7, set, 0, 1);
    mw->selectedGlobs.clear();
    mw->selectedGlobs.append(0);
    mw->globColorOptions();
    mw->colorDialog.setColorBytes(0xff, 0x00, 0x80);
    mw->colorDialog.changedCallback(&mw->colorDialog, mw->colorDialog.changedData);
    pvtest::drain();
  }
  void TearDown() override {
    destroyShell();
  }
  static float globImageX(int i) { return 16.5f + 16.0f * float(i); }
  static constexpr float globImageY = 24.5f;

  // The view drawn once, read back bottom row first.
  void draw() {
    mw->_viewSize(vw, vh);
    VgwGLWidget::Window& view = mw->glView.normal;
    view.beginDrawing();
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mw->draw2DView();
    glFinish();
    glReadBuffer(GL_BACK);
    pixels.assign(size_t(vw) * size_t(vh), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, vw, vh, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, pixels.data());
    view.swapBuffers();
    view.endDrawing();
  }
  // What was read back, as a screenshot to look at.
  void savePixels(const char* name) {
    const std::string folder = pvtest::buildFolder() + "/screenshots";
    mkdir(folder.c_str(), 0777);
    VgWriteImage(VtStr((folder + "/" + name + ".png").c_str()), vw, vh, 100, pixels.data(), VG_IMAGE_PNG24);
  }
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= vw || y >= vh) return 0;
    return pixels[size_t(y) * size_t(vw) + size_t(x)];
  }
  // Whether the colour is drawn within a pixel of the GL point (x, y) in
  // image coordinates of the overlays.
  bool near(float gx, float gy, uint32_t colour) {
    View2DPlacement p;
    mw->imagePlacement(p.left, p.right, p.bottom, p.top);
    const float z = set->zoom, s = mw->_imageYScale(set);
    const int x = int(std::floor(float(p.left) + gx * z)),
              y = int(std::floor(float(p.bottom) + (gy + 1) * z * s));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (at(x + dx, y + dy) == colour) return true;
    return false;
  }
  // The rightmost vertex of a glob's circle.
  bool globCircleIs(int i, uint32_t colour) {
    const float r = float(mw->globSize) / 2;
    return near(globImageX(i) + r, globImageY - 1, colour);
  }
  int count(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : pixels) n += p == colour;
    return n;
  }
  std::string label() {
    XmString s = nullptr;
    XtVaGetValues(mw->pixelValueLabel, XmNlabelString, &s, nullptr);
    char* text = nullptr;
    XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text);
    std::string out = text ? text : "";
    XtFree(text);
    XmStringFree(s);
    return out;
  }
  // The view pixel (y downwards) over the centre of image pixel (x, y).
  void viewPixelOf(int x, int y, int& a, int& b) {
    mw->_viewSize(vw, vh);
    View2DPlacement p;
    mw->imagePlacement(p.left, p.right, p.bottom, p.top);
    const float z = set->zoom, s = mw->_imageYScale(set);
    a = int(float(p.left) + (float(x) + 0.5f) * z);
    b = vh - 1 - int(float(p.bottom) + (float(y) + 0.5f) * z * s);
  }

  CameraSet* set = nullptr;
  int vw = 0, vh = 0;
  std::vector<uint32_t> pixels;
};

TEST_F(View2D, TheImageAndTheGlobsInTheirColours) {
  draw();
  savePixels("view2d-globs");
  // The image at zoom 4 and field scale 2, centred.
  View2DPlacement p;
  mw->imagePlacement(p.left, p.right, p.bottom, p.top);
  EXPECT_EQ(p.right - p.left + 1, 256);
  EXPECT_EQ(p.top - p.bottom + 1, 384);
  EXPECT_EQ(at(p.left + 1, p.bottom + 1), kGrey);
  EXPECT_EQ(at(p.right - 1, p.top - 1), kGrey);
  EXPECT_NE(at(p.left - 2, p.bottom + 10), kGrey);
  EXPECT_TRUE(globCircleIs(0, kYellowPx));
  EXPECT_TRUE(globCircleIs(1, kBluePx));
  EXPECT_TRUE(globCircleIs(2, kPickedPx));
  EXPECT_FALSE(globCircleIs(2, kBluePx));

  // Selected and identified is yellow.
  mw->selectedGlobs.clear();
  mw->selectedGlobs.append(1);
  draw();
  EXPECT_TRUE(globCircleIs(1, kYellowPx));
  EXPECT_FALSE(globCircleIs(1, kBluePx));
  EXPECT_TRUE(globCircleIs(0, kPickedPx));
}

TEST_F(View2D, ZoomAndPanMoveTheImage) {
  set->zoom = 2;
  draw();
  View2DPlacement before;
  mw->imagePlacement(before.left, before.right, before.bottom, before.top);
  EXPECT_EQ(at(before.left + 1, before.bottom + 1), kGrey);
  set->panX = 30;
  set->panY = -20;
  draw();
  View2DPlacement after;
  mw->imagePlacement(after.left, after.right, after.bottom, after.top);
  EXPECT_EQ(after.left, before.left + 30);
  EXPECT_EQ(after.bottom, before.bottom - 20);
  EXPECT_EQ(at(after.left + 1, after.bottom + 1), kGrey);
  EXPECT_NE(at(before.left + 1, before.bottom + 1), kGrey);
  // Panned partly out of the view, the rest of the image is still drawn.
  set->panX = -int(before.left) - 40;
  draw();
  mw->imagePlacement(after.left, after.right, after.bottom, after.top);
  ASSERT_LT(after.left, 0);
  EXPECT_EQ(at(0, after.bottom + 1), kGrey);
  EXPECT_EQ(at(after.right - 1, after.bottom + 1), kGrey);
}

TEST_F(View2D, AGlobPathOfOneFrameIsADiamond) {
  mw->showGlobPath = true;
  mw->showGlobs = false;
  mw->selectedGlobs.clear();
  mw->selectedGlobs.append(1);  // the current id is 7
  draw();
  float gx = 0, gy = 0;
  float rx = 0, ry = 0;
  VtImageToReference(globImageX(1), globImageY, 64, 48, 0.0f, rx, ry);
  view2DReferenceVertex(rx, ry, 64, 48, 0.0f, gx, gy);
  EXPECT_TRUE(near(gx - 1, gy, kBluePx));
  EXPECT_TRUE(near(gx + 1, gy, kBluePx));
  EXPECT_TRUE(near(gx, gy + 1, kBluePx));
  EXPECT_FALSE(globCircleIs(0, kYellowPx));
}

TEST_F(View2D, MatchRunsOnlyInMatchMode) {
  mw->showGlobs = false;
  draw();
  EXPECT_EQ(count(kYellowPx), 0);
  GlobRun* runs = static_cast<GlobRun*>(malloc(sizeof(GlobRun) * 1));
  runs[0].row = 10;
  runs[0].start = 20;
  runs[0].length = 5;
  mw->globRuns = runs;
  mw->globRunCount = 1;
  draw();
  // Columns 20..24 of row 10: 5 x 4 image pixels of 4 x 8 view pixels.
  EXPECT_TRUE(near(22, 10, kYellowPx));
  EXPECT_EQ(count(kYellowPx), 5 * 4 * 4 * 2);
  mw->globRuns = nullptr;
  mw->globRunCount = 0;
  free(runs);
}

TEST_F(View2D, TheSelectionRectangleAtItsCorners) {
  mw->showGlobs = false;
  float x0, y0, x1, y1;
  VtImageToReference(10.5f, 10.5f, 64, 48, 0.0f, x0, y0);
  VtImageToReference(40.5f, 30.5f, 64, 48, 0.0f, x1, y1);
  const float box[4] = {x0, y0, x1, y1};
  for (int i = 0; i < 4; ++i) mw->selectionBox[i] = box[i];
  mw->selectionBoxShown = true;
  draw();
  EXPECT_TRUE(near(10.5f, 9.5f, kYellowPx));
  EXPECT_TRUE(near(40.5f, 9.5f, kYellowPx));
  EXPECT_TRUE(near(40.5f, 29.5f, kYellowPx));
  EXPECT_TRUE(near(10.5f, 29.5f, kYellowPx));
  EXPECT_FALSE(near(25.5f, 19.5f, kYellowPx));
}

// A template for marker 7 (glob 1): an 8 x 8 interior on its centre,
// turned by 45 degrees, so that the outline is a diamond around the glob.
void giveMarker7ATemplate(CameraSet* set) {
  ImageTracker& t = set->imageTrackers[7];
  t.templateImage.resize(8, 8);
  t.hotSpot = ImagePoint{4, 4};
  t.hasTemplate = true;
  t.matchState[2] = float(M_PI / 4);
}

TEST_F(View2D, TheSelectedGlobsTemplateOutlines) {
  giveMarker7ATemplate(set);
  const float x = globImageX(1), y = globImageY - 1, d = 4 * std::sqrt(2.0f);
  // Corners on the axes through the glob; the glob's own circle is smaller.
  const float corners[4][2] = {{x, y - d}, {x + d, y}, {x, y + d}, {x - d, y}};
  struct Case {
    const char* what;
    int selected;
    bool outlined;
  };
  const Case cases[] = {
      {"the identified glob", 1, true},
      {"a glob without an id", 0, false},
  };
  for (const Case& k : cases) {
    mw->selectedGlobs.clear();
    mw->selectedGlobs.append(k.selected);
    draw();
    if (k.outlined) savePixels("view2d-template-outline");
    for (const auto& c : corners) EXPECT_EQ(near(c[0], c[1], kYellowPx), k.outlined) << k.what;
  }
  // No template, no outline.
  set->imageTrackers[7].hasTemplate = false;
  mw->selectedGlobs.clear();
  mw->selectedGlobs.append(1);
  draw();
  EXPECT_FALSE(near(corners[0][0], corners[0][1], kYellowPx));
}

TEST_F(View2D, SearchRegionsByTheirToggles) {
  constexpr uint32_t kGreenPx = 0x00ff00ffu;
  mw->showGlobs = false;
  mw->_setSelectedMarkers(VtDArray<int>{7});
  // Frames 1 to 3 with marker 7 standing still at glob 1; frame 2 shown.
  for (int f = 2; f <= 3; ++f) {
    VhRDFrame frame;
    frame.number = f;
    frame.cameras.append(new VhRDCamera(*set->rawData.data->frame(1)->cameras[0]));
    set->rawData.data->addFrame(frame);
  }
  set->globIds.data->resizeToRawData(*set->rawData.data);
  for (int f = 2; f <= 3; ++f) mw->_setGlobId(1, 7, set, 0, f);
  set->currentFrame = 2;
  mw->setFrameScaleRange(MainWindow::Impl::FrameRange(1, 3), MainWindow::Impl::FrameRange(1, 3), 2);
  // Either way the region is centred on the glob, as wide as the search
  // extension (10 pixels).
  const float x = globImageX(1), y = globImageY - 1;
  struct Case {
    int toggle;  // -1 none
    bool drawn;
  };
  const Case cases[] = {{-1, false}, {0, true}, {1, true}, {2, false}, {4, false}};
  for (const Case& k : cases) {
    for (bool& on : mw->showSearchRadius) on = false;
    if (k.toggle >= 0) mw->showSearchRadius[k.toggle] = true;
    testing::internal::CaptureStderr();
    draw();
    testing::internal::GetCapturedStderr();
    if (k.toggle == 0) savePixels("view2d-search-region");
    // Without a motion the analysis regions are not drawn. The circle has
    // vertices at its left and right.
    EXPECT_EQ(near(x + 10, y, kGreenPx), k.drawn) << k.toggle;
    EXPECT_EQ(near(x - 10, y, kGreenPx), k.drawn) << k.toggle;
    EXPECT_FALSE(near(x, y, kGreenPx)) << k.toggle;
  }
  for (bool& on : mw->showSearchRadius) on = false;
}

TEST_F(View2D, ThePointerPreviewsTheSelectedMarkersTemplate) {
  // A real template of marker 7, taken at its glob.
  set->imageTrackers[7].grabTemplate(1, 10, 64, 48, set->image, ImagePoint{globImageX(1), globImageY});
  ASSERT_TRUE(set->imageTrackers[7].hasTemplate);
  TrackingWindow::Impl* tracking = mw->trackingWindow()->impl();
  int a = 0, b = 0;
  struct Case {
    const char* what;
    int marker;
    bool previewed;
  };
  const Case cases[] = {{"marker 7", 7, true}, {"no marker", 0, false}, {"a marker without one", 3, false}};
  for (const Case& k : cases) {
    mw->_setSelectedMarkers(k.marker ? VtDArray<int>{k.marker} : VtDArray<int>());
    viewPixelOf(20, 30, a, b);
    mw->pointerMoved(0, a, b);
    viewPixelOf(int(globImageX(1)), int(globImageY), a, b);
    mw->pointerMoved(0, a, b);
    EXPECT_EQ(tracking->currentImage.width > 0, k.previewed) << k.what;
  }
}

TEST_F(View2D, WithoutRawDataFramesOnlyTheImage) {
  CameraSet* bare = mw->_createCameraSet(kCameraSetImageSequence, "bare");
  uint32_t* image = new uint32_t[64 * 48];
  for (int i = 0; i < 64 * 48; ++i) image[i] = kGrey;
  bare->setImage(image, 64, 48, true);
  bare->zoom = 4;
  bare->currentFrame = 1;
  bare->currentCamera = 0;
  mw->cameraSets.current = bare;
  Transaction t;
  draw();
  View2DPlacement p;
  mw->imagePlacement(p.left, p.right, p.bottom, p.top);
  EXPECT_EQ(count(kGrey), (p.right - p.left + 1) * (p.top - p.bottom + 1));
  EXPECT_EQ(count(kYellowPx), 0);
}

TEST_F(View2D, PointerZoomPanAndDrag) {
  set->zoom = 1;
  mw->pointerMoved(0x108, 100, 100);  // no last position: Alt does nothing
  EXPECT_FLOAT_EQ(set->zoom, 1.0f);
  mw->pointerMoved(0x108, 110, 100);
  EXPECT_FLOAT_EQ(set->zoom, float(std::pow(1.02, 10)));
  mw->pointerMoved(0x108, 110, 100);  // the same position
  EXPECT_FLOAT_EQ(set->zoom, float(std::pow(1.02, 10)));
  mw->pointerMoved(0x408, 100, 100);
  EXPECT_NEAR(set->zoom, 1.0f, 1e-6f);

  const int x0 = set->panX, y0 = set->panY;
  mw->pointerMoved(0x208, 107, 95);
  EXPECT_EQ(set->panX, x0 + 7);
  EXPECT_EQ(set->panY, y0 + 5);

  mw->buttonPressed(0x000, 1, 200, 200);
  mw->pointerMoved(0x100, 205, 200);
  EXPECT_FALSE(mw->selectionBoxShown);
  mw->pointerMoved(0x100, 205, 195);
  EXPECT_FALSE(mw->selectionBoxShown);
  mw->pointerMoved(0x100, 206, 200);
  EXPECT_TRUE(mw->selectionBoxShown);
  const VtPoint2D press = mw->_viewPixelToReference(200, 200), now = mw->_viewPixelToReference(206, 200);
  EXPECT_FLOAT_EQ(mw->selectionBox[0], press.x);
  EXPECT_FLOAT_EQ(mw->selectionBox[1], press.y);
  EXPECT_FLOAT_EQ(mw->selectionBox[2], now.x);
  EXPECT_FLOAT_EQ(mw->selectionBox[3], now.y);
  pvtest::drain();
}

TEST_F(View2D, TheDigitizePointFollowsControl) {
  mw->pointerMoved(0x4, 150, 160);
  EXPECT_TRUE(mw->digitizePointShown);
  VtPoint2D want = mw->_viewPixelToReference(150, 160);
  EXPECT_FLOAT_EQ(mw->digitizePoint[0], want.x);
  EXPECT_FLOAT_EQ(mw->digitizePoint[1], want.y);
  mw->pointerMoved(0x5, 170, 180);  // Shift too
  want = mw->_viewPixelToReference(170, 180);
  EXPECT_FLOAT_EQ(mw->digitizePoint[0], want.x);
  mw->pointerMoved(0xC, 171, 180);  // with Alt it is not shown
  EXPECT_FALSE(mw->digitizePointShown);
  mw->pointerMoved(0x4, 171, 180);  // the same position still moves it
  EXPECT_TRUE(mw->digitizePointShown);
  mw->pointerMoved(0x0, 171, 180);
  EXPECT_FALSE(mw->digitizePointShown);
  mw->mouseMode = MainWindow::Impl::kDigitize;
  mw->pointerMoved(0x0, 172, 180);
  EXPECT_TRUE(mw->digitizePointShown);
  pvtest::drain();
}

TEST_F(View2D, ThePixelReadOut) {
  int a = 0, b = 0;
  viewPixelOf(12, 34, a, b);
  mw->pointerMoved(0, a, b);
  EXPECT_EQ(label(), "(012,034) ff:00:80");
  viewPixelOf(0, 0, a, b);
  mw->pointerMoved(0, a, b);
  EXPECT_EQ(label(), "(000,000) 20:20:20");
  mw->pointerMoved(0, 1, 1);  // left of the image
  EXPECT_NE(label().find("--:--:--"), std::string::npos) << label();
  viewPixelOf(64, 48, a, b);
  mw->pointerMoved(0, a, b);
  EXPECT_EQ(label(), "(064,048) --:--:--");
  set->setImage(nullptr, 0, 0, false);
  mw->pointerMoved(0, 5, 5);
  EXPECT_EQ(label(), "");
  pvtest::drain();
}

TEST_F(View2D, TheServersPointerReachesTheReadOut) {
  // The view's input callback receives the real motion events.
  int a = 0, b = 0;
  viewPixelOf(12, 34, a, b);
  Display* dpy = XtDisplay(shell);
  // Above the colour dialog that the fixture opened.
  XRaiseWindow(dpy, XtWindow(shell));
  pvtest::drain();
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, XtWindow(mw->glView.widget()), DefaultRootWindow(dpy), a, b, &rx, &ry, &child);
  XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
  XFlush(dpy);
  EXPECT_TRUE(pvtest::pumpUntil([this] { return label() == "(012,034) ff:00:80"; })) << label();
}

// A press over a pixel in Pick Marker Colors teaches its colour through
// the view's mapping; Alt held or another mode teaches nothing.
TEST_F(View2D, PickingAColourThroughTheView) {
  set->colorData.setCount(1);
  int a = 0, b = 0;
  viewPixelOf(12, 34, a, b);
  mw->mouseMode = MainWindow::Impl::kPickMarkerColors;
  testing::internal::CaptureStderr();
  mw->buttonPressed(8, 1, a, b);
  EXPECT_EQ(set->colorData[0].markerColors.count(), 0);
  mw->buttonPressed(0, 1, a, b);
  const std::string trace = testing::internal::GetCapturedStderr();
  ASSERT_EQ(set->colorData[0].markerColors.count(), 1);
  EXPECT_EQ(set->colorData[0].markerColors[0], kPickedPx);
  EXPECT_NE(trace.find("ff0080"), std::string::npos) << trace;
  // Outside the image nothing is listed.
  testing::internal::CaptureStderr();
  mw->buttonPressed(0, 1, 2, 2);
  mw->mouseMode = MainWindow::Impl::kSelectGlob;
  mw->buttonPressed(0, 1, a, b);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(set->colorData[0].markerColors.count(), 1);
  pvtest::drain();
}

TEST_F(View2D, Button2OnAnUncalibratedCameraSelectsNothing) {
  mw->buttonPressed(0, 2, 200, 200);
  ASSERT_EQ(mw->selectedGlobs.count(), 1);
  EXPECT_EQ(mw->selectedGlobs[0], 0);
  EXPECT_EQ(mw->selectedMainBody(), nullptr);
}

}  // namespace
