// The 2-D view over the sample project, drawn through its calibration: the
// globs found on frame 1 sit on their blobs, and the line from each
// identified glob ends where the camera sees its marker.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <GL/gl.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "mainwindow/MotifMainWindow.h"
#include "mainwindow/View2DMapping.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"

namespace {

constexpr uint32_t kBluePx = 0x0000ffffu;

// The sample (2 cameras, 4 frames, 320 x 240) opened in a shown main
// window, its frame 1 searched for globs and each glob given the id of the
// marker whose blob it lies on.
class View2DSample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
    settings.cameras = 2;
    settings.frames = 4;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, pvtest::XtTestApp::get().shell,
                                 XtNwidth, 900, XtNheight, 800, nullptr);
    window = std::make_unique<MotifMainWindow>();
    window->buildWidgets(shell);
    window->manage();
    XtPopup(shell, XtGrabNone);
    pvtest::pumpUntil([this] { return pvtest::isViewable(shell); });
    mw = window->motifImpl();
    pvtest::pumpUntil([this] { return mw->glView.normal.glInitialised; });
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
    set = mw->cameraSets.current;
    ASSERT_TRUE(set);
    mw->findGlobs(5, nullptr, 1, 1);
    testing::internal::GetCapturedStderr();
    set->currentCamera = 0;
    {
      Transaction t;
      mw->_setCurrentFrameId(t, 1);
    }
    pvtest::drain();
    ASSERT_TRUE(set->image);

    const SampleScene scene(settings);
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(1));
    const VhRDCamera* globs = mw->_rawDataCameraAt(1, 1, set);
    ASSERT_TRUE(globs);
    for (int g = 0; g < globs->globs.count(); ++g) {
      float gx = 0, gy = 0;
      VtReferenceToImage(globs->globs[g].x, globs->globs[g].y, settings.width, settings.height, 0.0f, gx, gy);
      for (size_t m = 0; m < world.size(); ++m) {
        float px = 0, py = 0;
        scene.projectToPixel(world[m], 0, px, py);
        if (std::hypot(px - gx, py - gy) > 1) continue;
        mw->_setGlobId(g, int(m) + 1, set, 0, 1);
        Blob b;
        b.glob = g;
        b.marker = int(m) + 1;
        b.centroid[0] = px;
        b.centroid[1] = py;
        blobs.push_back(b);
      }
    }
    mw->selectedGlobs.clear();
    set->zoom = 2;
  }
  void TearDown() override {
    window.reset();
    XtDestroyWidget(shell);
    pvtest::drain();
    VtGlobalExceptionHandler().clear();
  }

  // Every frame's globs replaced by the truth's projections that fall in
  // the picture, each identified as its marker.
  void truthRawData() {
    const SampleScene scene(settings);
    VhRawData* raw = new VhRawData;
    for (int f = 1; f <= settings.frames; ++f) {
      const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
      VhRDFrame frame;
      frame.number = f;
      for (int c = 0; c < settings.cameras; ++c) {
        VhRDCamera* camera = new VhRDCamera(c + 1);
        for (const VtPoint& p : world) {
          float px = 0, py = 0, x = 0, y = 0;
          scene.projectToPixel(p, c, px, py);
          if (!scene.insidePicture(px, py)) continue;
          scene.project(p, c, x, y);
          camera->globs.append(VhRDGlob{9, x, y});
        }
        frame.cameras.append(camera);
      }
      raw->addFrame(frame);
    }
    delete set->rawData.data;
    set->rawData.data = raw;
    set->globIds.data->resizeToRawData(*raw);
    for (int f = 1; f <= settings.frames; ++f) {
      const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
      for (int c = 0; c < settings.cameras; ++c) {
        const VhRDCamera* camera = raw->frame(f)->cameras[c];
        VhGIDFrameCam* ids = set->globIds.data->newFrameCam(f, c + 1, camera->globs.count());
        int g = 0;
        for (size_t m = 0; m < world.size(); ++m) {
          float px = 0, py = 0;
          scene.projectToPixel(world[m], c, px, py);
          if (scene.insidePicture(px, py)) ids->ids[g++] = short(m + 1);
        }
      }
    }
    mw->_updateMeasuredPositions();
  }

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
  void savePixels(const char* name) {
    const std::string folder = pvtest::buildFolder() + "/screenshots";
    mkdir(folder.c_str(), 0777);
    VgWriteImage(VtStr((folder + "/" + name + ".png").c_str()), vw, vh, 100, pixels.data(), VG_IMAGE_PNG24);
  }
  // The intensity-weighted centre of the bright pixels of the shown image
  // near an image point: where the picture has its blob.
  void imageCentroid(float px, float py, float& cx, float& cy) const {
    double sx = 0, sy = 0, sw = 0;
    for (int y = int(py) - 6; y <= int(py) + 6; ++y)
      for (int x = int(px) - 6; x <= int(px) + 6; ++x) {
        if (x < 0 || y < 0 || x >= set->imageBufferWidth || y >= set->imageBufferHeight) continue;
        const uint32_t p = set->image[size_t(y) * size_t(set->imageBufferWidth) + size_t(x)];
        const double v = double(p >> 16 & 0xff);
        if (v < 64) continue;
        sx += v * x;
        sy += v * y;
        sw += v;
      }
    cx = sw > 0 ? float(sx / sw) : -1;
    cy = sw > 0 ? float(sy / sw) : -1;
  }
  // Image coordinates of the centre of a read-back view pixel.
  void viewToImage(int x, int y, float& ix, float& iy) const {
    View2DPlacement p;
    mw->imagePlacement(p.left, p.right, p.bottom, p.top);
    const float z = set->zoom, s = mw->_imageYScale(set);
    ix = (float(x) + 0.5f - float(p.left)) / z;
    iy = (float(y) + 0.5f - float(p.bottom)) / (z * s);
  }
  // The mean image position of the pixels of a colour within a radius of
  // an image point; false when none is there.
  bool meanOf(uint32_t colour, float px, float py, float radius, float& mx, float& my) const {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < vh; ++y)
      for (int x = 0; x < vw; ++x) {
        if (pixels[size_t(y) * size_t(vw) + size_t(x)] != colour) continue;
        float ix = 0, iy = 0;
        viewToImage(x, y, ix, iy);
        if (std::hypot(ix - px, iy - py) > radius) continue;
        sx += ix;
        sy += iy;
        ++n;
      }
    if (n == 0) return false;
    mx = float(sx / n);
    my = float(sy / n);
    return true;
  }

  struct Blob {
    int glob = 0;
    int marker = 0;
    float centroid[2] = {0, 0};  // the truth's projection, image coordinates
  };

  pvtest::TempDir dir;
  SampleSettings settings;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* mw = nullptr;
  CameraSet* set = nullptr;
  std::vector<Blob> blobs;
  int vw = 0, vh = 0;
  std::vector<uint32_t> pixels;
};

TEST_F(View2DSample, GlobsOnTheirBlobsAndLinesToTheProjectedMarkers) {
  ASSERT_GE(blobs.size(), 6u);
  ASSERT_TRUE(mw->currentCameraCalibrated());
  EXPECT_EQ(mw->sceneFrame(), 1);

  // The marker positions are the pose of frame 1, which the motion holds.
  const SampleScene scene(settings);
  const std::vector<VtPoint> world = scene.markerPositions(scene.pose(1));
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  mw->markerPositions(1, points, ids);
  ASSERT_EQ(ids.count(), int(world.size()));
  for (int k = 0; k < ids.count(); ++k) {
    EXPECT_EQ(ids[k], k + 1);
    EXPECT_NEAR(points[k].x, world[size_t(k)].x, 1e-2) << k + 1;
    EXPECT_NEAR(points[k].y, world[size_t(k)].y, 1e-2) << k + 1;
    EXPECT_NEAR(points[k].z, world[size_t(k)].z, 1e-2) << k + 1;
  }

  // One glob moved 8 pixels off its blob: its line runs back to the blob.
  const Blob moved = blobs[0];
  VhRDCamera* globs = const_cast<VhRDCamera*>(mw->_rawDataCameraAt(1, 1, set));
  const float shift = 8.0f * 512.0f / float(settings.width);
  globs->globs[moved.glob].x += shift;
  draw();
  savePixels("view2d-sample-lines");

  const float radius = float(mw->globSize) / 2;
  for (const Blob& b : blobs) {
    float cx = 0, cy = 0;
    imageCentroid(b.centroid[0], b.centroid[1], cx, cy);
    ASSERT_GE(cx, 0) << "marker " << b.marker;
    EXPECT_LT(std::hypot(cx - b.centroid[0], cy - b.centroid[1]), 1.0f) << "marker " << b.marker;
    if (b.glob == moved.glob) continue;
    // The circle (blue: identified) is centred on the blob.
    float mx = 0, my = 0;
    ASSERT_TRUE(meanOf(kBluePx, cx, cy, radius + 1.5f, mx, my)) << "marker " << b.marker;
    EXPECT_LT(std::hypot(mx - cx, my - cy), 1.0f) << "marker " << b.marker;
  }

  // The moved glob's circle is around its new place; its line's far end,
  // the blue pixel farthest from it along the line, is on the blob.
  float cx = 0, cy = 0;
  imageCentroid(moved.centroid[0], moved.centroid[1], cx, cy);
  const float gx = moved.centroid[0] + 8.0f, gy = moved.centroid[1];
  float mx = 0, my = 0;
  ASSERT_TRUE(meanOf(kBluePx, gx, gy, radius + 0.75f, mx, my));
  float farthest = -1, ex = 0, ey = 0;
  for (int y = 0; y < vh; ++y)
    for (int x = 0; x < vw; ++x) {
      if (pixels[size_t(y) * size_t(vw) + size_t(x)] != kBluePx) continue;
      float ix = 0, iy = 0;
      viewToImage(x, y, ix, iy);
      if (std::fabs(iy - gy) > 1.5f || ix > gx || ix < cx - 3) continue;
      if (gx - ix > farthest) {
        farthest = gx - ix;
        ex = ix;
        ey = iy;
      }
    }
  ASSERT_GT(farthest, radius + 1);
  EXPECT_LT(std::hypot(ex - cx, ey - cy), 2.0f)
      << "line ends at " << ex << "," << ey << ", blob at " << cx << "," << cy;
  pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), "view2d-sample-window");
}

// The raw 3-D path of each marker over the take is where the truth has it,
// on every frame that two cameras see it.
TEST_F(View2DSample, RawPathsAreTheTruth) {
  truthRawData();
  const SampleScene scene(settings);
  testing::internal::CaptureStderr();
  for (int id = 1; id <= scene.markerCount(); ++id) {
    const MotifMainWindow::Impl::RawPath path = mw->_calcRawPath(id);
    ASSERT_EQ(path.first, 1);
    ASSERT_EQ(path.last, settings.frames);
    for (int f = 1; f <= settings.frames; ++f) {
      const VtPoint truth = scene.markerPositions(scene.pose(f))[size_t(id - 1)];
      int seen = 0;
      for (int c = 0; c < settings.cameras; ++c) {
        float px = 0, py = 0;
        scene.projectToPixel(truth, c, px, py);
        seen += scene.insidePicture(px, py);
      }
      const VtNullable<VtPoint>& p = path.points[f - 1];
      if (seen < 2) {
        EXPECT_TRUE(p.isNull()) << "marker " << id << " frame " << f;
        continue;
      }
      ASSERT_FALSE(p.isNull()) << "marker " << id << " frame " << f;
      EXPECT_NEAR(p.value().x, truth.x, 1e-3) << "marker " << id << " frame " << f;
      EXPECT_NEAR(p.value().y, truth.y, 1e-3) << "marker " << id << " frame " << f;
      EXPECT_NEAR(p.value().z, truth.z, 1e-3) << "marker " << id << " frame " << f;
    }
  }
  testing::internal::GetCapturedStderr();
}

// Stats over the marked frames: rays of the truth agree; one glob moved on
// a known frame and camera is named with its marker.
TEST_F(View2DSample, StatsNamesTheDisplacedGlob) {
  truthRawData();
  mw->_markTimesFromFrames(1, settings.frames);
  testing::internal::CaptureStderr();
  mw->stats();
  std::string out = testing::internal::GetCapturedStderr();
  ASSERT_EQ(out.find("Current error: "), 0u) << out;
  EXPECT_LT(std::stod(out.substr(15)), 1e-6) << out;

  VhRDCamera* camera = const_cast<VhRDCamera*>(mw->_rawDataCameraAt(3, 2, set));
  ASSERT_GT(camera->globs.count(), 0);
  camera->globs[0].x += 20;
  const int marker = set->globIds.data->record(3, 2)->ids[0];
  testing::internal::CaptureStderr();
  mw->stats();
  out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Max ray-point divided distance: "), std::string::npos) << out;
  EXPECT_NE(out.find("  Frame: 3\n  Camera: 2\n  Marker: " + std::to_string(marker) + "\n"),
            std::string::npos)
      << out;
}

// The nearest marker to a click and the markers in a box, through the
// camera, in the two marker modes.
TEST_F(View2DSample, MarkersByClickAndBox) {
  truthRawData();
  const SampleScene scene(settings);
  const std::vector<VtPoint> world = scene.markerPositions(scene.pose(1));
  float x = 0, y = 0;
  scene.project(world[4], 0, x, y);
  // The view pixel nearest to the marker's reference point.
  int vw = 0, vh = 0, a = 0, b = 0;
  mw->_viewSize(vw, vh);
  float best = 1e30f;
  for (int v = 0; v < vh; v += 2)
    for (int u = 0; u < vw; u += 2) {
      const VtPoint2D r = mw->_viewPixelToReference(u, v);
      const float d = (r.x - x) * (r.x - x) + (r.y - y) * (r.y - y);
      if (d < best) {
        best = d;
        a = u;
        b = v;
      }
    }
  mw->mouseMode = MainWindow::Impl::kSelectMarker;
  mw->viewButtonReleased(1, 0, a, b);
  ASSERT_EQ(mw->_selectedMarkers().count(), 1);
  EXPECT_EQ(mw->_selectedMarkers()[0], 5);

  // A box around two markers' projections, corners given backwards.
  float x2 = 0, y2 = 0;
  scene.project(world[7], 0, x2, y2);
  mw->selectionBox[0] = std::max(x, x2) + 1;
  mw->selectionBox[1] = std::max(y, y2) + 1;
  mw->selectionBox[2] = std::min(x, x2) - 1;
  mw->selectionBox[3] = std::min(y, y2) - 1;
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  mw->_allMarkerPositions(points, ids);
  const VtDArray<int> inBox = mw->markersInSelectionBox(points, ids);
  bool has5 = false, has8 = false;
  for (int id : inBox) {
    has5 |= id == 5;
    has8 |= id == 8;
  }
  EXPECT_TRUE(has5 && has8);
  mw->mouseMode = MainWindow::Impl::kSelectPoint;
  mw->selectionBoxShown = true;
  testing::internal::CaptureStderr();
  mw->viewButtonReleased(1, 0, a, b);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(mw->_selectedMarkers().count(), inBox.count());
}

}  // namespace
