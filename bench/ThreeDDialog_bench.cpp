// The 3D View dialog: one redraw of its view with 200 predicted markers,
// 200 raw points and the rays of 32 cameras, beside the same scene without
// the overlay drawable; and a marker pick (mode 2) over the same 200
// markers, beside the pixel-to-ray step alone. The client builds its
// arrays anew on every draw and pick, as the program's does.
#include <GL/gl.h>
#include <Xm/ToggleB.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "BenchDisplay.h"
#include "windows/motif/MotifThreeDDialog.h"
#include "windows/motif/VagSceneHelpers.h"

namespace {

constexpr int kMarkers = 200;
constexpr int kCameras = 32;

void pump() {
  pvbench::BenchDisplay& d = pvbench::benchDisplay();
  XSync(XtDisplay(d.shell), False);
  while (XtAppPending(d.app)) XtAppProcessEvent(d.app, XtIMAll);
}

// Markers on a sphere of radius 40, the raw points beside them, one ray
// from each camera on a ring of radius 300 through the selected marker.
class Client : public AbstractThreeDDialogClient {
 public:
  void selectionChanged() override {}
  void predictedMarkerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) override {
    for (int i = 0; i < kMarkers; ++i) {
      points.append(on(i, 40));
      ids.append(i + 1);
    }
  }
  void rawPointPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) override {
    for (int i = 0; i < kMarkers; ++i) {
      points.append(on(i, 41));
      ids.append(i + 1);
    }
  }
  void cameraRays(VtDArray<Ray>& rays, VtDArray<int>& cameraIndexes) override {
    const VtPoint target = on(0, 40);
    for (int c = 0; c < kCameras; ++c) {
      const float a = 6.2831853f * float(c) / kCameras;
      Ray r;
      r.camera = c + 1;
      r.pos = VtPoint(300 * std::cos(a), 80, 300 * std::sin(a));
      r.dir = target - r.pos;
      rays.append(r);
      cameraIndexes.append(c);
    }
  }
  void selectMarker(int id) override { picked = id; }
  void setCurrentCamera(int) override {}
  int selectedMarker() override { return 1; }
  VtDArray<int> selectedMarkers() override {
    VtDArray<int> ids;
    ids.append(1);
    return ids;
  }
  int currentCamera() override { return 3; }
  VtNullable<VtCoordSystem> currentCameraTransform() override { return VtNullable<VtCoordSystem>(); }
  void bodyMoved() override {}
  void renderCameras() override {}
  void renderCameraPaths() override {}
  void renderRawPath() override {}
  float markerSize() override { return 0.8f; }
  bool selectedMarkerHasPosition() override { return true; }
  void placeMarker(const VtPoint&, bool) override {}
  void generateCamera(const VtCoordSystem&) override {}

  static VtPoint on(int i, float radius) {
    const float z = 1 - 2 * (float(i) + 0.5f) / kMarkers;
    const float r = std::sqrt(1 - z * z), a = 2.39996f * float(i);
    return VtPoint(radius * r * std::cos(a), radius * z, radius * r * std::sin(a));
  }
  int picked = -1;
};

struct Dialog {
  Dialog() {
    if (!pvbench::benchDisplay().form) return;
    dialog.setClient(&client);
    dialog.PVDialogBase::create(dialog, pvbench::benchDisplay().form, "threeDDlg", VwArgList());
    dialog.show();
    VgwGLWidget& gl = dialog.localData->viewer.glWidget;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gl.normal.glInitialised && std::chrono::steady_clock::now() < end) {
      pump();
      XtAppProcessEvent(pvbench::benchDisplay().app, XtIMAll);
    }
    ok = gl.normal.glInitialised;
    // Rays are off by default; the benchmark draws them.
    dialog.localData->showToggles[ThreeDDialog_LocalData::kRays].state = true;
    XmToggleButtonSetState(dialog.localData->showToggles[ThreeDDialog_LocalData::kRays].toggle, True, False);
  }
  void redraw() {
    VgwGLWidget::Window& w = dialog.localData->viewer.glWidget.normal;
    w.redrawNow();
    w.beginDrawing();
    glFinish();
    w.endDrawing();
  }
  Client client;
  MotifThreeDDialog dialog;
  bool ok = false;
};

Dialog& dialog() {
  static Dialog* d = new Dialog;
  return *d;
}

void BM_ThreeDViewRedraw(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Dialog& d = dialog();
  if (!d.ok) {
    state.SkipWithError("no GL view");
    return;
  }
  ThreeDDialog_LocalData& local = *d.dialog.localData;
  const bool withOverlays = state.range(0) != 0;
  if (!withOverlays) local.viewer.removeDrawable(&local.drawable);
  for (auto _ : state) d.redraw();
  if (!withOverlays) local.viewer.addDrawable(&local.drawable);
  state.SetLabel(withOverlays ? "200 markers, 200 points, 32 rays" : "scene alone");
}
BENCHMARK(BM_ThreeDViewRedraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ThreeDViewPick(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Dialog& d = dialog();
  if (!d.ok) {
    state.SkipWithError("no GL view");
    return;
  }
  ThreeDDialog_LocalData& local = *d.dialog.localData;
  local.setMode(2);
  XEvent e = {};
  e.type = ButtonPress;
  e.xbutton.button = Button1;
  e.xbutton.x = 200;
  e.xbutton.y = 200;
  const bool wholePick = state.range(0) != 0;
  // The pick's trace line is not part of what is measured.
  std::ostringstream sink;
  std::streambuf* saved = std::cerr.rdbuf(sink.rdbuf());
  for (auto _ : state) {
    if (wholePick) {
      local.pick(&e);
    } else {
      benchmark::DoNotOptimize(VagPixelToRay(local.viewer, e.xbutton.x, e.xbutton.y));
    }
    sink.str("");
  }
  std::cerr.rdbuf(saved);
  local.setMode(1);
  state.SetLabel(wholePick ? "mode-2 pick over 200 markers" : "VagPixelToRay alone");
}
BENCHMARK(BM_ThreeDViewPick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
