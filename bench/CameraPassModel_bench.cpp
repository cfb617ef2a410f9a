// The 2-D view of the sample project redrawn through its calibrated camera
// with the model's bones shown and lit, beside the same redraw with the
// model hidden, in one run ("vs_base" is the first's time over the
// second's): the model should add well under the cost of the rest.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/SampleWindow.h"

namespace {

struct ModelView {
  pvbench::SampleWindow sample{settings()};
  bool ok = false;
  MotifMainWindow::Impl* mw() { return sample.mw(); }

  static SampleSettings settings() {
    SampleSettings s;
    s.cameras = 2;
    s.frames = 4;
    return s;
  }
  ModelView() {
    if (!sample.ok) return;
    pvbench::BenchDisplay& d = pvbench::benchDisplay();
    sample.window.manage();
    XtPopup(sample.shell, XtGrabNone);
    for (int i = 0; i < 100000 && !mw()->glView.normal.glInitialised; ++i) XtAppProcessEvent(d.app, XtIMAll);
    CameraSet* set = mw()->cameraSets.current;
    if (!mw()->glView.normal.glInitialised || !set) return;
    set->currentCamera = 0;
    {
      Transaction t;
      mw()->_setCurrentFrameId(t, 1);
    }
    mw()->scene.setShowBones(true, true);
    VagAnim* anim = mw()->modelAnims.anims[0];
    ok = set->image && anim && anim->graphicModel() && mw()->currentCameraCalibrated();
  }
  void draw() {
    mw()->glView.normal.beginDrawing();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mw()->draw2DView();
    glFinish();
    mw()->glView.normal.endDrawing();
  }
};

ModelView& view() {
  static ModelView* v = [] {
    auto* view = new ModelView;
    view->sample.removeFolderAtExit();
    return view;
  }();
  return *v;
}

double gBaseSeconds = 0;

double timeDraws(benchmark::State& state, ModelView& v) {
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    v.draw();
    ++runs;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
}

void BM_View2DSampleWithoutModel(benchmark::State& state) {
  ModelView& v = view();
  if (!v.ok) return state.SkipWithError("no calibrated sample view with its model");
  VagAnim* anim = v.mw()->modelAnims.anims[0];
  anim->hidden = true;
  gBaseSeconds = timeDraws(state, v);
  anim->hidden = false;
}
BENCHMARK(BM_View2DSampleWithoutModel)->Unit(benchmark::kMicrosecond);

void BM_View2DSampleWithModel(benchmark::State& state) {
  ModelView& v = view();
  if (!v.ok) return state.SkipWithError("no calibrated sample view with its model");
  const double seconds = timeDraws(state, v);
  if (gBaseSeconds > 0) state.counters["vs_base"] = seconds / gBaseSeconds;
}
BENCHMARK(BM_View2DSampleWithModel)->Unit(benchmark::kMicrosecond);

}  // namespace
