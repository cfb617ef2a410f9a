// The 2-D view over the sample project, drawn through its calibration: the
// globs found on frame 1 sit on their blobs, and the line from each
// identified glob ends where the camera sees its marker.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include <GL/gl.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "mainwindow/MarkerOverlay.h"
#include "mainwindow/View2DLensGrid.h"
#include "mainwindow/View2DMapping.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/ShownSample.h"
#include "solver/VpBone.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/MarkerWindow.h"
#include "windows/motif/VagwFlipBookDialog.h"

namespace {

constexpr uint32_t kBluePx = 0x0000ffffu;

// The sample (2 cameras, 4 frames, 320 x 240) opened in a shown main
// window, its frame 1 searched for globs and each glob given the id of the
// marker whose blob it lies on.
class View2DSample : public ::testing::Test, protected pvtest::ShownSample {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    ASSERT_NO_FATAL_FAILURE(openSample(900, 800));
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
  void TearDown() override { closeSample(); }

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
        const double v = double(p >> 24 & 0xff);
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

  // The mean image position of a colour's pixels near an image point.
  bool colourNear(uint32_t colour, float px, float py, float radius, float& mx, float& my) const {
    return meanOf(colour, px, py, radius, mx, my);
  }
  uint32_t pixelAtImage(float px, float py) const {
    View2DPlacement p;
    mw->imagePlacement(p.left, p.right, p.bottom, p.top);
    const float z = set->zoom, s = mw->_imageYScale(set);
    const int x = int(std::floor(float(p.left) + px * z)), y = int(std::floor(float(p.bottom) + py * z * s));
    if (x < 0 || y < 0 || x >= vw || y >= vh) return 0;
    return pixels[size_t(y) * size_t(vw) + size_t(x)];
  }

  struct Segment {
    float x0, y0, x1, y1;
  };
  using PixelOf = std::function<void(const VtPoint&, float&, float&)>;
  // The model's bones at the scene frame in image coordinates, through the
  // truth's camera 0 unless told: from each body's origin to its children's
  // origins and to its markers.
  std::vector<Segment> boneSegments(PixelOf pixelOf = nullptr) {
    const SampleScene truth(settings);
    const std::vector<VtPoint> markers = truth.markerPositions(truth.pose(1));
    VagAnim* anim = mw->modelAnims.anims[0];
    if (!anim || !anim->graphicModel()) {
      ADD_FAILURE() << "no model";
      return {};
    }
    std::vector<VtPoint> origins;
    for (const SampleBody& b : truth.bodies()) {
      VagBody* body = anim->graphicModel()->findBody(VtStr(b.name));
      VtPoint o;
      if (!body || !mw->scene.bodyOriginInScene(anim, body, o)) {
        ADD_FAILURE() << "no origin for " << b.name;
        return {};
      }
      origins.push_back(o);
    }
    if (!pixelOf) pixelOf = [&](const VtPoint& p, float& x, float& y) { truth.projectToPixel(p, 0, x, y); };
    std::vector<Segment> bones;
    // In pieces: a lens bends a straight bone.
    auto add = [&](const VtPoint& a, const VtPoint& b) {
      constexpr int kPieces = 8;
      for (int k = 0; k < kPieces; ++k) {
        Segment s{};
        pixelOf(a + (b - a) * (float(k) / kPieces), s.x0, s.y0);
        pixelOf(a + (b - a) * (float(k + 1) / kPieces), s.x1, s.y1);
        bones.push_back(s);
      }
    };
    for (size_t b = 0; b < truth.bodies().size(); ++b) {
      const int parent = truth.bodies()[b].parent;
      if (parent >= 0) add(origins[b], origins[size_t(parent)]);
    }
    for (int m = 0; m < truth.markerCount(); ++m) add(origins[size_t(truth.markerBody(m))], markers[size_t(m)]);
    // A body without children is drawn along itself, out to its tip.
    const std::vector<VtPoint> tips = truth.tipPositions(truth.pose(1));
    for (size_t b = 0; b < truth.bodies().size(); ++b) {
      const VtPoint& tip = truth.bodies()[b].tip;
      if (tip.x != 0 || tip.y != 0 || tip.z != 0) add(origins[b], tips[b]);
    }
    return bones;
  }
  static float distanceTo(const std::vector<Segment>& bones, float x, float y) {
    float best = 1e30f;
    for (const Segment& s : bones) {
      const float dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
      float t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0;
      t = std::min(1.0f, std::max(0.0f, t));
      best = std::min(best, std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy));
    }
    return best;
  }
  // Show > Bones and the overlays that would cover the model, through the
  // Show toggles.
  void showOnlyTheModel(bool bones) {
    for (int toggle : {3, 4, 5}) XmToggleButtonSetState(mw->showToggles[toggle], False, False);
    XmToggleButtonSetState(mw->showToggles[1], bones ? True : False, False);
    mw->showTogglesChanged();
  }

  struct Blob {
    int glob = 0;
    int marker = 0;
    float centroid[2] = {0, 0};  // the truth's projection, image coordinates
  };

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

  // Frames side by side on several workers print what one worker prints.
  for (int workers : {1, 3}) {
    mw->trackingWorkers = workers;
    testing::internal::CaptureStderr();
    mw->stats();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), out) << workers << " workers";
  }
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
  mw->showMarkerWindow();
  pvtest::drain();
  mw->mouseMode = MainWindow::Impl::kSelectPoint;
  mw->selectionBoxShown = true;
  testing::internal::CaptureStderr();
  mw->viewButtonReleased(1, 0, a, b);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(mw->_selectedMarkers().count(), inBox.count());
  // The markers window shows the box's selection.
  ASSERT_NE(mw->markerWindow(), nullptr);
  VtDArray<int> listed = mw->markerWindow()->impl()->selectedMarkers();
  VtDArray<int> selected = mw->_selectedMarkers();
  std::sort(listed.begin(), listed.end());
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(std::vector<int>(listed.begin(), listed.end()),
            std::vector<int>(selected.begin(), selected.end()));
}

// The camera pass carries a world point to the same place as the overlays'
// own projection of it.
TEST_F(View2DSample, TheCameraMatrixMatchesTheProjection) {
  const VhCalibration* c = mw->_currentCalibration();
  ASSERT_TRUE(c);
  float m[16];
  cameraImageMatrix(*c, 0, set->imageBufferWidth, set->imageBufferHeight, m);
  const SampleScene scene(settings);
  for (const VtPoint& p : scene.markerPositions(scene.pose(1))) {
    float clip[4];
    for (int j = 0; j < 4; ++j) clip[j] = m[j] * p.x + m[4 + j] * p.y + m[8 + j] * p.z + m[12 + j];
    ASSERT_GT(clip[3], 0);
    float rx = 0, ry = 0, gx = 0, gy = 0;
    c->projectIdeal(p, 0, rx, ry);
    view2DReferenceVertex(rx, ry, set->imageBufferWidth, set->imageBufferHeight, 0.0f, gx, gy);
    EXPECT_NEAR(clip[0] / clip[3], gx, 1e-2);
    EXPECT_NEAR(clip[1] / clip[3], gy, 1e-2);
    // In the depth range, in front of the camera.
    EXPECT_GT(-clip[2] / clip[3], -1);
    EXPECT_LT(-clip[2] / clip[3], 1);
  }
}

// Predicted and measured markers drawn through the camera: boxes on the
// blobs, the selected one yellow, a line to a measured point that is off,
// the two shapes, and a hidden body's markers left out of the predicted.
TEST_F(View2DSample, MarkerBoxesThroughTheCamera) {
  truthRawData();
  mw->showGlobs = false;
  const SampleScene scene(settings);
  const std::vector<VtPoint> world = scene.markerPositions(scene.pose(1));

  // Predicted only: the box colour at each blob in the picture.
  mw->showRawPoints = false;
  draw();
  savePixels("view2d-sample-markers");
  float px = 0, py = 0;
  scene.projectToPixel(world[0], 0, px, py);
  const uint32_t predictedColour = pixelAtImage(px, py);
  EXPECT_EQ(predictedColour, 0xff007fffu);
  int checked = 0;
  for (size_t m = 0; m < world.size(); ++m) {
    scene.projectToPixel(world[m], 0, px, py);
    if (!scene.insidePicture(px, py)) continue;
    float cx = 0, cy = 0, mx = 0, my = 0;
    imageCentroid(px, py, cx, cy);
    ASSERT_TRUE(colourNear(predictedColour, cx, cy, 3, mx, my)) << "marker " << m + 1;
    EXPECT_LT(std::hypot(mx - cx, my - cy), 2.0f) << "marker " << m + 1;
    ++checked;
  }
  EXPECT_GE(checked, 6);

  // Measured only, from two rays: its own colour, also on the blobs.
  mw->showMarkers = false;
  mw->showRawPoints = true;
  draw();
  scene.projectToPixel(world[0], 0, px, py);
  const uint32_t measuredColour = pixelAtImage(px, py);
  EXPECT_NE(measuredColour, predictedColour);
  for (size_t m = 0; m < world.size(); ++m) {
    int seen = 0;
    for (int c = 0; c < settings.cameras; ++c) {
      float qx = 0, qy = 0;
      scene.projectToPixel(world[m], c, qx, qy);
      seen += scene.insidePicture(qx, qy);
    }
    if (seen < 2) continue;
    scene.projectToPixel(world[m], 0, px, py);
    float cx = 0, cy = 0, mx = 0, my = 0;
    imageCentroid(px, py, cx, cy);
    ASSERT_TRUE(colourNear(measuredColour, cx, cy, 3, mx, my)) << "marker " << m + 1;
    EXPECT_LT(std::hypot(mx - cx, my - cy), 2.0f) << "marker " << m + 1;
  }

  // The selected marker is yellow; both sets on, a measured point moved off
  // its marker is joined to the predicted box by a green line.
  mw->showMarkers = true;
  mw->_setSelectedMarkers(VtDArray<int>{1});
  draw();
  scene.projectToPixel(world[0], 0, px, py);
  EXPECT_EQ(pixelAtImage(px, py), 0xffff00ffu);
  mw->_setSelectedMarkers(VtDArray<int>());
  const VtPoint off = world[1] + VtPoint(8, 0, 0);
  ASSERT_TRUE(mw->analyzeManager.setMeasuredPosition(2, off.x, off.y, off.z));
  draw();
  savePixels("view2d-sample-marker-line");
  float ax = 0, ay = 0, bx = 0, by = 0;
  scene.projectToPixel(world[1], 0, ax, ay);
  scene.projectToPixel(off, 0, bx, by);
  ASSERT_GT(std::hypot(bx - ax, by - ay), 12.0f);
  float mx = 0, my = 0;
  EXPECT_TRUE(colourNear(0x00ff00ffu, (ax + bx) / 2, (ay + by) / 2, 1.5f, mx, my));

  // The two shapes of the boxes differ.
  mw->showRawPoints = false;
  draw();
  int solid = 0;
  for (uint32_t p : pixels) solid += p == predictedColour;
  mw->drawMarkerSizes = false;
  draw();
  int wire = 0;
  for (uint32_t p : pixels) wire += p == predictedColour;
  EXPECT_NE(solid, wire);
  mw->drawMarkerSizes = true;

  // Marker 1's body hidden in the main scene: left out of the predicted
  // points, still among the measured ones.
  VagAnim* anim = mw->modelAnims.anims[0];
  const VpBone* bone = mw->analyzeManager.markerBone(1);
  ASSERT_TRUE(anim && bone);
  const VagBody* body = anim->graphicModel()->findBody(VtStr(bone->name));
  ASSERT_TRUE(body);
  anim->hideBody(body->id());
  mw->showRawPoints = true;
  const MarkerPointSets sets = mw->markerPointSets();
  bool predicted1 = false, measured1 = false;
  for (int id : sets.predictedIds) predicted1 |= id == 1;
  for (int id : sets.measuredIds) measured1 |= id == 1;
  EXPECT_FALSE(predicted1);
  EXPECT_TRUE(measured1);
}

// The model drawn through the camera over the picture. The sample's model
// is bones only (from each body's origin to its children's origins and its
// markers), which Show > Bones turns on. Every pixel the model adds lies on
// a bone as the truth's camera sees it, every bone is drawn, every blob in
// the picture is covered, and the camera's light shades it: with ideal
// cameras, and on a take whose every camera has a lens, which bends the
// model as it bends the picture.
class View2DModelSample : public View2DSample, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    settings.lens = GetParam();
    View2DSample::SetUp();
  }
};

TEST_P(View2DModelSample, TheModelCoversTheBlobs) {
  showOnlyTheModel(false);
  draw();
  const std::vector<uint32_t> picture = pixels;
  showOnlyTheModel(true);
  draw();
  const std::string shot = std::string("view2d-sample-model") + (GetParam() ? "-lens" : "");
  savePixels(shot.c_str());
  pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), (shot + "-window").c_str());
  std::vector<bool> model(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) model[i] = pixels[i] != picture[i];

  const SampleScene truth(settings);
  const std::vector<VtPoint> markers = truth.markerPositions(truth.pose(1));
  const std::vector<Segment> bones = boneSegments();
  ASSERT_FALSE(bones.empty());
  auto pixelOf = [&](const VtPoint& p, float& x, float& y) { truth.projectToPixel(p, 0, x, y); };
  auto distanceToBones = [&](float x, float y) { return distanceTo(bones, x, y); };

  int drawn = 0;
  for (int y = 0; y < vh; ++y)
    for (int x = 0; x < vw; ++x) {
      if (!model[size_t(y) * size_t(vw) + size_t(x)]) continue;
      ++drawn;
      float ix = 0, iy = 0;
      viewToImage(x, y, ix, iy);
      ASSERT_LT(distanceToBones(ix, iy), 1.0f) << "model pixel off its bones at " << ix << "," << iy;
    }
  ASSERT_GT(drawn, 100);
  auto modelNear = [&](float px, float py) {
    for (float dy = -0.5f; dy <= 0.5f; dy += 0.5f)
      for (float dx = -0.5f; dx <= 0.5f; dx += 0.5f) {
        View2DPlacement p;
        mw->imagePlacement(p.left, p.right, p.bottom, p.top);
        const int x = int(std::floor(float(p.left) + (px + dx) * set->zoom));
        const int y = int(std::floor(float(p.bottom) + (py + dy) * set->zoom * mw->_imageYScale(set)));
        if (x >= 0 && y >= 0 && x < vw && y < vh && model[size_t(y) * size_t(vw) + size_t(x)]) return true;
      }
    return false;
  };
  // Along every bone that the picture shows, and on every blob.
  for (const Segment& s : bones)
    for (float t = 0.1f; t < 0.95f; t += 0.1f) {
      const float x = s.x0 + t * (s.x1 - s.x0), y = s.y0 + t * (s.y1 - s.y0);
      if (truth.insidePicture(x, y)) {
        EXPECT_TRUE(modelNear(x, y)) << "bone gap at " << x << "," << y;
      }
    }
  int blobs = 0;
  for (const VtPoint& m : markers) {
    float px = 0, py = 0;
    pixelOf(m, px, py);
    if (!truth.insidePicture(px, py)) continue;
    EXPECT_TRUE(modelNear(px, py)) << "blob at " << px << "," << py << " not covered";
    ++blobs;
  }
  EXPECT_GE(blobs, 6);

  // Lit by the camera's light: without it only the ambient part is left.
  auto brightness = [&]() {
    double sum = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (model[i])
        sum +=
            double(pixels[i] >> 24 & 0xff) + double(pixels[i] >> 16 & 0xff) + double(pixels[i] >> 8 & 0xff);
    return sum;
  };
  const double lit = brightness();
  VagLight* light = mw->scene.lightAt(0);
  ASSERT_TRUE(light);
  light->on = false;
  draw();
  light->on = true;
  EXPECT_GT(lit, 1.5 * brightness());
}

INSTANTIATE_TEST_SUITE_P(Cameras, View2DModelSample, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithLenses" : "Ideal");
                         });

// The model where the camera's lens bends it by pixels: camera 0's lens
// centred near the picture's corner, so that the model, in the middle of the
// picture, lies where the lens moves it furthest. Every pixel the model adds
// lies on a bone as the overlays project it (through the lens), and a good
// part of them lie off the bones as the pinhole alone would have put them.
class View2DLensSample : public View2DSample {
 protected:
  void SetUp() override {
    settings.lens = true;
    View2DSample::SetUp();
  }
};

// A lens that moves the picture by hundredths of a pixel is drawn off the
// screen and laid over the view, and what shows is what the direct pass
// draws, to the byte.
TEST_F(View2DLensSample, ABarelyBendingLensShowsTheDirectPass) {
  VhCalibration* c = set->calibration.data;
  ASSERT_TRUE(c);
  VtLensDistortion lens = c->lens(0);
  lens.k1 = lens.k2 = lens.k3 = lens.p1 = lens.p2 = 0;
  c->setLens(0, lens);
  showOnlyTheModel(true);
  draw();
  const std::vector<uint32_t> direct = pixels;
  lens.k1 = 1e-4f;
  c->setLens(0, lens);
  const int w = set->imageBufferWidth, h = set->imageBufferHeight;
  View2DLensGrid grid;
  ASSERT_TRUE(view2DLensGrid(view2DCameraLens(*set, *c, 0, 0, w, h), -0.5f, float(w) - 0.5f, -1.5f,
                             float(h) - 1.5f, 0, 4, 3, grid))
      << "the lens should send the pass off the screen";
  draw();
  ASSERT_NE(mw->cameraPassTarget.texture(), 0u);
  size_t differ = 0;
  for (size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != direct[i];
  EXPECT_EQ(differ, 0u);
}

TEST_F(View2DLensSample, TheModelLiesWhereTheLensPutsIt) {
  VhCalibration* c = set->calibration.data;
  ASSERT_TRUE(c);
  VtLensDistortion lens = c->lens(0);
  lens.cx = 40;
  lens.cy = 40;
  lens.k1 = -0.2f;
  c->setLens(0, lens);
  showOnlyTheModel(false);
  draw();
  const std::vector<uint32_t> picture = pixels;
  showOnlyTheModel(true);
  draw();
  savePixels("view2d-sample-model-strong-lens");
  const int w = set->imageBufferWidth, h = set->imageBufferHeight;
  const std::vector<Segment> seen = boneSegments([&](const VtPoint& p, float& x, float& y) {
    float rx = 0, ry = 0;
    set->referencePoint(*c, 0, 0, p, rx, ry);
    VtReferenceToImage(rx, ry, w, h, set->cameraK(0), x, y);
  });
  const std::vector<Segment> pinhole = boneSegments([&](const VtPoint& p, float& x, float& y) {
    float rx = 0, ry = 0;
    c->projectIdeal(p, 0, rx, ry);
    VtReferenceToImage(rx, ry, w, h, 0.0f, x, y);
  });
  ASSERT_FALSE(seen.empty());
  int drawn = 0, offThePinhole = 0;
  for (int y = 0; y < vh; ++y)
    for (int x = 0; x < vw; ++x) {
      if (pixels[size_t(y) * size_t(vw) + size_t(x)] == picture[size_t(y) * size_t(vw) + size_t(x)]) continue;
      ++drawn;
      float ix = 0, iy = 0;
      viewToImage(x, y, ix, iy);
      // The lens widens the lines where it magnifies the picture, here by
      // up to a half again.
      ASSERT_LT(distanceTo(seen, ix, iy), 1.25f) << "model pixel off its bones at " << ix << "," << iy;
      offThePinhole += distanceTo(pinhole, ix, iy) > 3.0f;
    }
  ASSERT_GT(drawn, 100);
  EXPECT_GT(offThePinhole, drawn / 2);
}

// A model that joins the scene (a project opened, a model installed) comes
// with its own defaults, bones off; it draws as the Show menu says.
TEST_F(View2DSample, AJoiningModelFollowsTheShowMenu) {
  showOnlyTheModel(false);
  draw();
  const std::vector<uint32_t> picture = pixels;
  showOnlyTheModel(true);
  VagAnim* anim = mw->modelAnims.anims[0];
  ASSERT_TRUE(anim);
  mw->removeAnimationFromScenes(mw->modelAnims);
  anim->setShowBones(false, true);
  mw->addAnimationToScenes(mw->modelAnims);
  draw();
  int changed = 0;
  for (size_t i = 0; i < pixels.size(); ++i) changed += pixels[i] != picture[i];
  EXPECT_GT(changed, 100);
}

// The flip book renders the model through the same camera pass, on its
// pages' images: what the bones add lies on the bones where the image is
// placed in the page.
TEST_F(View2DSample, TheFlipBookDrawsTheModelOnItsImages) {
  mw->frameScale.scale._markPicked(0, 1);
  mw->frameScale.scale._markPicked(1, 1);
  // The page's pixels (they live in the flip book's frame store).
  struct Page {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  };
  auto render = [&](bool bones) {
    showOnlyTheModel(bones);
    mw->flipBook();
    VagwFlipBookDialog& book = mw->flipBookDialog;
    pvtest::pumpUntil([&] { return book.view.normal.glInitialised; });
    book.startRender();
    EXPECT_TRUE(book.shownErrors.empty());
    Page page;
    if (book.pages.count() != 1 || book.pages[0]->isEmpty()) return page;
    const VagFramePage& p = *book.pages[0];
    page.width = p.width();
    page.height = p.height();
    page.pixels.assign(p.pixels, p.pixels + p.pixelCount());
    return page;
  };
  const Page without = render(false);
  const Page with = render(true);
  ASSERT_GT(with.width, 0);
  ASSERT_EQ(with.width, without.width);
  ASSERT_EQ(with.height, without.height);
  const std::string folder = pvtest::buildFolder() + "/screenshots";
  mkdir(folder.c_str(), 0777);
  VgWriteImage(VtStr((folder + "/view2d-flip-book-model.png").c_str()), with.width, with.height, 100,
               with.pixels.data(), VG_IMAGE_PNG24);
  const std::vector<Segment> bones = boneSegments();
  ASSERT_FALSE(bones.empty());
  // The page's placement of the image, as the flip book's scene handler has it.
  const int pw = with.width, ph = with.height, w = set->imageBufferWidth, h = set->imageBufferHeight;
  const float z = mw->_imageZoom(set), ys = mw->_imageYScale(set);
  const int left = int((float(pw) - float(w) * z) / 2), bottom = int((float(ph) - float(h) * z * ys) / 2);
  int drawn = 0, inImage = 0;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      if (with.at(x, y) == without.at(x, y)) continue;
      ++drawn;
      const float ix = (float(x) + 0.5f - float(left)) / z, iy = (float(y) + 0.5f - float(bottom)) / (z * ys);
      inImage += distanceTo(bones, ix, iy) < 1.0f;
    }
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(inImage, drawn) << "model pixels off the bones";
  mw->flipBookDialog.hide();
}

// Aim At Selected Glob centres the view on the glob; Follow keeps doing it
// at every change of the selection until it is turned off.
TEST_F(View2DSample, AimAndFollow) {
  const float cx = mw->viewCentreX, cy = mw->viewCentreY;
  mw->aimAtSelectedGlob();  // nothing selected
  EXPECT_EQ(mw->viewCentreX, cx);
  EXPECT_EQ(mw->viewCentreY, cy);

  const Blob& b = blobs[0];
  const VhRDGlob& g = mw->_rawDataCameraAt(1, 1, set)->globs[b.glob];
  const VtPoint2D at = mw->_referenceToImage(VtPoint2D(g.x, g.y), set, 0);
  MotifMainWindow::Impl::ViewPixel pointer;
  pointer.x = 100;
  pointer.y = 100;
  mw->lastPointerPosition = pointer;
  mw->digitizePointShown = true;
  const VtPoint2D before = mw->_viewPixelToReference(100, 100);
  mw->_selectGlob(b.glob);
  mw->aimAtSelectedGlob();
  EXPECT_FLOAT_EQ(mw->viewCentreX, at.x / float(set->imageBufferWidth));
  EXPECT_FLOAT_EQ(mw->viewCentreY, at.y / float(set->imageBufferHeight));
  // The digitize point stays under the pointer, which now shows another place.
  const VtPoint2D after = mw->_viewPixelToReference(100, 100);
  EXPECT_FLOAT_EQ(mw->digitizePoint[0], after.x);
  EXPECT_NE(after.x, before.x);
  mw->digitizePointShown = false;

  Widget follow = mw->followSelectedGlobToggle;
  XmToggleButtonSetState(follow, True, True);
  const Blob& other = blobs[1];
  mw->_selectGlob(other.glob);
  const VhRDGlob& h = mw->_rawDataCameraAt(1, 1, set)->globs[other.glob];
  const VtPoint2D there = mw->_referenceToImage(VtPoint2D(h.x, h.y), set, 0);
  EXPECT_FLOAT_EQ(mw->viewCentreX, there.x / float(set->imageBufferWidth));
  XmToggleButtonSetState(follow, False, True);
  EXPECT_FLOAT_EQ(mw->viewCentreX, there.x / float(set->imageBufferWidth));
  mw->_selectGlob(b.glob);
  EXPECT_FLOAT_EQ(mw->viewCentreX, there.x / float(set->imageBufferWidth));
}

// Show > Cameras draws the merged calibration's cameras with the current
// one marked; without a current camera set there is nothing to draw them in.
TEST_F(View2DSample, CamerasShownThroughTheCamera) {
  mw->camerasShown = true;
  set->currentCamera = 1;
  draw();
  EXPECT_EQ(mw->calibrationDrawable.extents.count(), settings.cameras);
  EXPECT_EQ(mw->calibrationDrawable.rayMode, 1);
  EXPECT_EQ(mw->calibrationDrawable.selectedCamera, 2);
  savePixels("view2d-sample-cameras");
  mw->calibrationDrawable.extents.clear();
  mw->cameraSets.current = nullptr;
  draw();
  EXPECT_EQ(mw->calibrationDrawable.extents.count(), 0);
  mw->cameraSets.current = set;
  set->currentCamera = 0;
}

}  // namespace
