// The 2-D view drawn through a calibrated camera with the marker overlay of
// 100 markers in both sets (predicted and measured from two rays), beside
// the same pass with the overlay's drawable hidden, in one run ("vs_base"
// is the first's time over the second's): the overlay should add under 0.5x.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/sample/SampleScene.h"
#include "bench/BenchDisplay.h"
#include "bench/SampleWindow.h"
#include "mainwindow-motif/MotifMainWindow.h"

namespace {

// Both benchmarks draw one shared view, made on first use, and differ only in whether mainDrawable
// is hidden. The constructor opens the window, builds a camera set with a picture, a calibration
// and one frame of labelled globs, and makes it current; ok turns true only if all markers arrive
// in both point sets. The pass without the overlay is registered first and leaves its time in
// gPassSeconds, which the second divides by, so that order matters.
constexpr int kMarkers = 100, kW = 640, kH = 480;

struct OverlayView {
  Widget shell = nullptr;
  MotifMainWindow window;
  CameraSet* set = nullptr;
  bool ok = false;
  MotifMainWindow::Impl* mw() { return window.motifImpl(); }

  OverlayView() {
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    if (!d.shell) return;
    shell = pvbench::popUpMainWindow(window, 800, 700);
    if (!mw()->glView.normal.glInitialised) return;
    SampleSettings settings;
    settings.cameras = 2;
    const SampleScene scene(settings);
    set = mw()->_createCameraSet(kCameraSetRawData, "bench");
    set->calibration.data = new VhCalibration(scene.calibration());
    uint32_t* image = new uint32_t[size_t(kW) * kH];
    for (size_t i = 0; i < size_t(kW) * kH; ++i) image[i] = 0x303030ffu;
    set->setImage(image, kW, kH, true);
    // Local markers of the set spread over the scene, each seen by both
    // cameras, so that each has a measured point too.
    VhRDFrame frame;
    // The ids, the set's current frame and the scene frame below all use this same number; a
    // mismatch would leave the globs without labels or the view on another frame.
    frame.number = 1;
    frame.setCameraCount(2);
    for (int c = 0; c < 2; ++c) frame.cameras[c] = new VhRDCamera(c + 1);
    for (int k = 0; k < kMarkers; ++k) {
      Marker m;
      m.id = k + 1;
      // A 10 x 10 grid with x and y from -9 to 9 and depth 30 to 36. The integer division k / 10
      // picks the row: k = 57 gives (5, 1, 31).
      m.local = VtPoint(float(k % 10) * 2 - 9, float(k / 10) * 2 - 9, 30 + float(k % 7));
      set->markers.append(m);
      for (int c = 0; c < 2; ++c) {
        float x = 0, y = 0;
        // Projected with the calibration the set was given, so that the two rays through a
        // marker's globs meet at the marker.
        scene.calibration().projectIdeal(m.local, c, x, y);
        frame.cameras[c]->globs.append(VhRDGlob{6, x, y});
      }
    }
    set->rawData.data->addFrame(frame);
    // Follows addFrame, as the ids are sized from the raw data and need its frame there.
    set->globIds.data->resizeToRawData(*set->rawData.data);
    for (int c = 1; c <= 2; ++c) {
      VhGIDFrameCam* r = set->globIds.data->newFrameCam(1, c, kMarkers);
      // Globs were appended in marker order for each camera, so glob k belongs to the marker with
      // id k + 1.
      for (int k = 0; k < kMarkers; ++k) r->ids[k] = short(k + 1);
    }
    mw()->_setMasterCameraSet(set);
    mw()->cameraSets.current = set;
    set->currentCamera = 0;
    set->currentFrame = 1;
    mw()->setSceneFrame(1);
    mw()->cameraSets.combined.setCurrentFrame(1);
    mw()->_updateMeasuredPositions();
    mw()->showGlobs = false;
    const MarkerPointSets sets = mw()->markerPointSets();
    // A marker missing from either set would make the overlay cheaper than the benchmark's name
    // says, so the view then counts as unusable.
    ok = mw()->currentCameraCalibrated() && sets.predicted.count() == kMarkers &&
         sets.measured.count() == kMarkers;
  }
  void draw() {
    mw()->glView.normal.beginDrawing();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mw()->draw2DView();
    // Waits until GL has carried out the commands; otherwise the clock could stop with drawing
    // still queued.
    glFinish();
    mw()->glView.normal.endDrawing();
  }
};

OverlayView& view() {
  // Never deleted, so the window is not torn down during static destruction at exit.
  static OverlayView* v = new OverlayView;
  return *v;
}

// Seconds per pass without the overlay, 0 until that benchmark has run, as when a filter picks
// only the other one; vs_base is then left out.
double gPassSeconds = 0;

void BM_CameraPassWithoutOverlay(benchmark::State& state) {
  OverlayView& v = view();
  if (!v.ok) return state.SkipWithError("no calibrated view with 100 markers");
  v.mw()->mainDrawable.hidden = true;
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    v.draw();
    ++runs;
  }
  gPassSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
  // The view is shared, so the flag must go back or the next benchmark would draw no markers
  // either.
  v.mw()->mainDrawable.hidden = false;
}
BENCHMARK(BM_CameraPassWithoutOverlay)->Unit(benchmark::kMicrosecond);

void BM_CameraPassWith100Markers(benchmark::State& state) {
  OverlayView& v = view();
  if (!v.ok) return state.SkipWithError("no calibrated view with 100 markers");
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    v.draw();
    ++runs;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
  // Holds the whole pass, not just the overlay: 300 us over 200 us gives 1.5, an overlay cost of
  // 0.5.
  if (gPassSeconds > 0) state.counters["vs_base"] = seconds / gPassSeconds;
}
BENCHMARK(BM_CameraPassWith100Markers)->Unit(benchmark::kMicrosecond);

}  // namespace
