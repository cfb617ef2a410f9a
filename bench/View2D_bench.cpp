// One pointer motion over the 2-D view with its redraw (a 640 x 480 frame,
// 30 globs with ids, a glob path over 300 frames, a template outline and
// its preview under the pointer, two search regions), beside drawing the bare
// image alone with glDrawPixels, in the same run: the overlays should cost
// less than the image itself. And the view drawn through a calibrated camera
// with the model's marker overlay in its scene pass, through the camera's
// pinhole alone and through its lens (the pass drawn off the screen and
// laid over the picture on the lens's grid), in the same run: "vs_pinhole"
// is the second's time over the first's.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
#include "app/sample/SampleScene.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

constexpr int kW = 640, kH = 480, kFrames = 300, kGlobs = 30;

struct View {
  Widget shell = nullptr;
  MotifMainWindow window;
  CameraSet* set = nullptr;
  bool ok = false;
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }

  View() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.shell) return;
    shell = pvbench::popUpMainWindow(window, 800, 700);
    if (!mw()->glView.normal.glInitialised) return;
    set = mw()->_createCameraSet(kCameraSetImageSequence, "bench");
    uint32_t* image = new uint32_t[size_t(kW) * kH];
    for (size_t i = 0; i < size_t(kW) * kH; ++i) image[i] = uint32_t(i * 2654435761u) | 0xffu;
    set->setImage(image, kW, kH, true);
    set->currentCamera = 0;
    set->currentFrame = 150;
    for (int f = 1; f <= kFrames; ++f) {
      VhRDFrame frame;
      frame.number = f;
      VhRDCamera* camera = new VhRDCamera(1);
      for (int g = 0; g < kGlobs; ++g) {
        float rx = 0, ry = 0;
        VtImageToReference(40.0f + 18.0f * float(g), 100.0f + float(f) + float(g % 5) * 40, kW, kH, 0.0f, rx,
                           ry);
        camera->globs.append(VhRDGlob{5, rx, ry});
      }
      frame.cameras.append(camera);
      set->rawData.data->addFrame(frame);
    }
    set->globIds.data->resizeToRawData(*set->rawData.data);
    mw()->cameraSets.current = set;
    for (int f = 1; f <= kFrames; ++f)
      for (int g = 0; g < kGlobs; ++g) mw()->_setGlobId(g, g + 1, set, 0, f);
    mw()->selectedGlobs.clear();
    mw()->selectedGlobs.append(3);
    mw()->showGlobPath = true;
    mw()->showGlobs = true;
    // Marker 4 (glob 3) selected with a template: its outline, the two
    // search regions of Track Forward and Reverse, and the preview of its
    // template under the pointer.
    mw()->setFrameScaleRange(MainWindow::Impl::FrameRange(1, kFrames),
                             MainWindow::Impl::FrameRange(1, kFrames), 150);
    mw()->_setSelectedMarkers(VtDArray<int>{4});
    float gx = 0, gy = 0;
    mw()->_globPosition(3, gx, gy);
    const VtPoint2D at = mw()->_referenceToView(VtPoint2D(gx, gy), mw()->_currentImageView(), set, 0);
    set->imageTrackers[4].grabTemplate(1, 10, kW, kH, image, ImagePoint{at.x, at.y});
    mw()->showSearchRadius[0] = mw()->showSearchRadius[1] = true;
    ok = set->imageTrackers[4].hasTemplate;
  }
};

View& view() {
  static View* v = new View;
  return *v;
}

void BM_View2DPointerMotionAndRedraw(benchmark::State& state) {
  View& v = view();
  if (!v.ok) return state.SkipWithError("no view");
  int x = 300;
  for (auto _ : state) {
    x = x == 300 ? 301 : 300;
    v.mw()->pointerMoved(0, x, 200);
    v.mw()->glView.normal.beginDrawing();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    v.mw()->draw2DView();
    glFinish();
    v.mw()->glView.normal.endDrawing();
  }
}
BENCHMARK(BM_View2DPointerMotionAndRedraw)->Unit(benchmark::kMicrosecond);

void BM_View2DBareImage(benchmark::State& state) {
  View& v = view();
  if (!v.ok) return state.SkipWithError("no view");
  for (auto _ : state) {
    v.mw()->glView.normal.beginDrawing();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 1);
    glRasterPos2i(80, 60);
    glDrawPixels(kW, kH, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, v.set->image);
    glFinish();
    v.mw()->glView.normal.endDrawing();
  }
}
BENCHMARK(BM_View2DBareImage)->Unit(benchmark::kMicrosecond);

// A 640 x 480 picture of the sample's camera 0, with its lens, and 64
// markers of the set over the scene that its pass draws as the overlay.
struct LensView {
  Widget shell = nullptr;
  MotifMainWindow window;
  CameraSet* set = nullptr;
  VtLensDistortion lens;
  bool ok = false;
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }

  LensView() {
    if (!pvbench::benchDisplay().shell) return;
    shell = pvbench::popUpMainWindow(window, 800, 700);
    if (!mw()->glView.normal.glInitialised) return;
    SampleSettings settings;
    settings.cameras = 2;
    settings.lens = true;
    const SampleScene scene(settings);
    set = mw()->_createCameraSet(kCameraSetRawData, "lens");
    set->calibration.data = new VhCalibration(scene.calibration());
    lens = set->calibration.data->lens(0);
    uint32_t* image = new uint32_t[size_t(kW) * kH];
    for (size_t i = 0; i < size_t(kW) * kH; ++i) image[i] = 0x202020ffu;
    set->setImage(image, kW, kH, true);
    for (int k = 0; k < 64; ++k) {
      Marker m;
      m.id = k + 1;
      m.local = VtPoint(float(k % 8) * 2.5f - 9, float(k / 8) * 2.5f - 9, 30 + float(k % 5));
      set->markers.append(m);
    }
    VhRDFrame frame;
    frame.number = 1;
    frame.setCameraCount(2);
    for (int c = 0; c < 2; ++c) frame.cameras[c] = new VhRDCamera(c + 1);
    set->rawData.data->addFrame(frame);
    set->globIds.data->resizeToRawData(*set->rawData.data);
    mw()->_setMasterCameraSet(set);
    mw()->cameraSets.current = set;
    set->currentCamera = 0;
    set->currentFrame = 1;
    mw()->setSceneFrame(1);
    mw()->cameraSets.combined.setCurrentFrame(1);
    ok = mw()->currentCameraCalibrated() && mw()->markerPointSets().predicted.count() == 64;
  }
  // Camera 0 with its lens, or with the lens's bend taken out.
  void useLens(bool bent) {
    VtLensDistortion l = lens;
    if (!bent) l.k1 = l.k2 = l.k3 = l.p1 = l.p2 = 0;
    set->calibration.data->setLens(0, l);
  }
  // Seconds per redraw of the view over the benchmark's loop.
  double run(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
      mw()->glView.normal.beginDrawing();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      mw()->draw2DView();
      glFinish();
      mw()->glView.normal.endDrawing();
      ++runs;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
  }
};

LensView& lensView() {
  static LensView* v = new LensView;
  return *v;
}

double gPinholeSeconds = 0;

void BM_View2DScenePassThroughPinhole(benchmark::State& state) {
  LensView& v = lensView();
  if (!v.ok) return state.SkipWithError("no calibrated view");
  v.useLens(false);
  gPinholeSeconds = v.run(state);
}
BENCHMARK(BM_View2DScenePassThroughPinhole)->Unit(benchmark::kMicrosecond);

void BM_View2DScenePassThroughLens(benchmark::State& state) {
  LensView& v = lensView();
  if (!v.ok) return state.SkipWithError("no calibrated view");
  v.useLens(true);
  const double seconds = v.run(state);
  if (gPinholeSeconds > 0) state.counters["vs_pinhole"] = seconds / gPinholeSeconds;
}
BENCHMARK(BM_View2DScenePassThroughLens)->Unit(benchmark::kMicrosecond);

}  // namespace
