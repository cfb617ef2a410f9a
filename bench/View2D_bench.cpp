// One pointer motion over the 2-D view with its redraw (a 640 x 480 frame,
// 30 globs with ids, a glob path over 300 frames, a template outline and
// its preview under the pointer, two search regions), beside drawing the bare
// image alone with glDrawPixels, in the same run: the overlays should cost
// less than the image itself.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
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

}  // namespace
