// Flip-book rendering: 100 frames of 640 x 480 into the frame store, beside
// drawing the same frames in a pbuffer and reading each back with
// glReadPixels into plain memory; with and without antialiasing. Also the
// movie render beside the in-memory render of the same frames.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/VgGLConfig.h"
#include "graphics/VgxContext.h"
#include "testsupport/TempDir.h"
#include "testsupport/XvfbDisplay.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"
#include "windows/motif/VagwFlipBookDialog.h"

namespace {

const int kW = 640, kH = 480, kFrames = 100;

// A fan of 2000 coloured triangles that turns with the frame.
class FanHandler : public VaguFlipBookDialog_SceneHandler {
 public:
  void setScene(VagAnim*, void*, VgDrawingArea*) override {}
  VagAnim* scene() override { return nullptr; }
  // Only remembers the number for currentFrame; the picture depends on the time passed to render.
  void setFrame(int frame) override { frame_ = frame; }
  // Takes the time as an angle in degrees, so frame 90 is a quarter turn from frame 0. It sets the
  // modelview matrix but not the projection, which the caller must have loaded.
  void render(float time) override {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(time, 0, 0, 1);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0, 0, 0);
    // The 2001 rim points make 2000 triangles; the last point falls on the first in x and y, a
    // full turn later, which closes the fan.
    for (int i = 0; i <= 2000; ++i) {
      const float a = float(i) * 6.2831853f / 2000.0f;
      glColor3f(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(3 * a), 0.5f);
      glVertex3f(200 * std::cos(a), 200 * std::sin(a), float(i % 7));
    }
    glEnd();
  }
  int currentFrame() override { return frame_; }
  int frameCount(int first, int last) override { return last - first + 1; }
  // Frames run from 1 to kFrames and -1 marks the end: 99 gives 100, and 100 gives -1.
  // previousFrame does the same at frame 1.
  int nextFrame(int frame) override { return frame < kFrames ? frame + 1 : -1; }
  int previousFrame(int frame) override { return frame > 1 ? frame - 1 : -1; }
  bool hasFrame(int frame) override { return frame >= 1 && frame <= kFrames; }
  // All zeros: the scene has no sound to offer.
  void audioFormat(int* c, int* r, int* b) override { *c = *r = *b = 0; }

 private:
  int frame_ = 0;
};

// The display, shared context, view configuration and scene that all the benchmarks here use. If
// the server, the connection or the view's context fails, display ends up null, and that is what
// each benchmark tests.
struct Setup {
  Setup() {
    if (!server.ok()) return;
    display = XOpenDisplay(server.name().c_str());
    // The view's context in the program: it fills the share cell and
    // outlives every render's buffer.
    if (display && !view.setUp(display, 8, 8, &cell)) display = nullptr;
    config.orthoMode = 1;
    config.setSize(kW, kH, 3600);
  }
  // The dialog is given pointers to members of this Setup, which must therefore outlive it. Every
  // frame from 1 to kFrames is to be rendered.
  void prepare(VagwFlipBookDialog& d, bool aa) {
    d.display = display;
    d.shareCell = &cell;
    d.config = &config;
    d.sceneHandler = &handler;
    d.renderWidth = kW;
    d.renderHeight = kH;
    d.setSamplingMethod(VAG_SAMPLE_EVERY);
    d.setAntialias(aa);
    d.requestedFirst = d.renderFirst = 1;
    d.renderLast = kFrames;
  }
  pvtest::XvfbDisplay server;
  Display* display = nullptr;
  GLXContext cell = nullptr;
  VgxPBuffer view;
  VgGLConfig config;
  FanHandler handler;
};

// Never deleted, so the X connection and the shared context stay until the process ends.
Setup& setup() {
  static Setup* s = new Setup;
  return *s;
}

// The argument turns antialiasing on. The same dialog renders in each pass and must end with
// exactly 100 pages, so pages may not pile up from one render to the next.
void BM_FlipBookRenderIntoStore(benchmark::State& state) {
  Setup& s = setup();
  if (!s.display) return state.SkipWithError("no display");
  VagwFlipBookDialog d;
  s.prepare(d, state.range(0) != 0);
  for (auto _ : state) {
    d.startRender();
    if (d.pages.count() != kFrames) return state.SkipWithError("render failed");
  }
}
BENCHMARK(BM_FlipBookRenderIntoStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PbufferRenderAndReadPeer(benchmark::State& state) {
  Setup& s = setup();
  if (!s.display) return state.SkipWithError("no display");
  const bool aa = state.range(0) != 0;
  // About 123 MB for all the frames, allocated once before timing.
  std::vector<uint32_t> memory(size_t(kW) * kH * kFrames);
  for (auto _ : state) {
    // The buffer is set up and released within each pass, so its cost is part of the time.
    VgxPBuffer area;
    area.setStencil(true);
    if (!area.setUp(s.display, kW, kH, &s.cell)) return state.SkipWithError("no pbuffer");
    area.beginDrawing();
    glViewport(0, 0, kW, kH);
    glEnable(GL_DEPTH_TEST);
    for (int f = 1; f <= kFrames; ++f) {
      if (aa) {
        // The accumulation buffer must be emptied for each frame, or the previous frame would show
        // through. Each shifted drawing then adds an eighth, so eight of them reach full
        // brightness: 8 x 0.125 = 1.
        glClear(GL_ACCUM_BUFFER_BIT);
        for (const auto& o : VagwFlipBookDialog::kJitter) {
          s.config.imageAAShift[0] = o[0];
          s.config.imageAAShift[1] = o[1];
          // Has to follow the change of shift and precede the drawing, because the shift takes
          // effect through the projection.
          s.config.loadProjection(kW, kH);
          s.handler.render(float(f));
          glAccum(GL_ACCUM, 0.125f);
        }
        // Copies the average back into the colour buffer, which is what glReadPixels reads.
        glAccum(GL_RETURN, 1.0f);
      } else {
        s.config.loadProjection(kW, kH);
        s.handler.render(float(f));
      }
      // Frame f goes to its own stretch of memory: frame 2 starts at pixel 307,200. A row is 2560
      // bytes, a multiple of four, so GL's default packing adds no padding.
      glReadPixels(0, 0, kW, kH, GL_ABGR_EXT, GL_UNSIGNED_BYTE, &memory[size_t(f - 1) * kW * kH]);
    }
    area.endDrawing();
    area.release();
    benchmark::DoNotOptimize(memory.data());
  }
  // The configuration is shared with the dialogs of the other benchmarks, which would otherwise
  // start from the last offset.
  s.config.imageAAShift[0] = s.config.imageAAShift[1] = 0;
}
BENCHMARK(BM_PbufferRenderAndReadPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FlipBookRenderMovie(benchmark::State& state) {
  Setup& s = setup();
  if (!s.display) return state.SkipWithError("no display");
  pvtest::TempDir dir;
  const std::string path = dir.path() + "/bench.mov";
  VagwFlipBookDialog d;
  // Without antialiasing, so the row to compare with is BM_FlipBookRenderIntoStore with argument
  // 0.
  s.prepare(d, false);
  for (auto _ : state) {
    d.renderToFile(VAG_OUTPUT_QUICKTIME, VtStr(path.c_str()), d.outputQuality, float(d.targetRate));
    // A failure is noticed through the errors the dialog has recorded, and the first one becomes
    // the message.
    if (!d.shownErrors.empty()) return state.SkipWithError(d.shownErrors[0].c_str());
  }
}
BENCHMARK(BM_FlipBookRenderMovie)->Unit(benchmark::kMillisecond);

}  // namespace
