// Analysis of one frame on the benchmark skeleton (40 bodies, 60 system
// variables, 50 markers seen by 8 cameras) through the analysis manager,
// frame after frame of smooth motion with 0.2 px noise on the pixels.
// "frameShare" is the time per frame as a share of a 60 Hz frame period
// on one core; "evaluations" the error evaluations per frame. With the
// use-start flag each frame continues from the previous solution; without
// it every frame runs the restart search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "solver/VhpAnalyzeManager.h"
#include "solver/VpCamera.h"
#include "solver/VpImageSet.h"
#include "solver/tests/PinholeCamera.h"
#include "solver/tests/SolverDocs.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The slots handed out in benchDocuments must add up to kVariables: 6 for the first body, 2 each
// for bodies 1 to 15 and 1 each for the other 24, so 6 + 30 + 24 = 60. Change the counts together.
const int kBodies = 40, kVariables = 60, kMarkers = 50, kCameras = 8, kFrames = 60;

pvtest::SolverDocs benchDocuments() {
  // The fixed seed gives both benchmarks the same skeleton on each call.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  pvtest::SolverDocs d;
  for (int v = 1; v <= kVariables; ++v) d.var(v, ("v" + std::to_string(v)).c_str());
  int var = 1;
  for (int i = 0; i < kBodies; ++i) {
    std::string name = "Body" + std::to_string(i);
    // From body 5 on, each body hangs four places back: 5 on 1, 9 on 5, 13 on 9. The parent thus
    // has the lower index and is created first.
    int parent = i == 0 ? -1 : (i < 5 ? 0 : i - 4);  // four limbs of ten
    std::string parentName = parent < 0 ? "ReferenceSystemZero" : "Body" + std::to_string(parent);
    std::vector<std::pair<int, int>> slots;
    // Pairs of a 1-based code and a variable number. The braces evaluate left to right, so body 1
    // gets variables 7 and 8; body 16 gets code 4 + 16 % 3 = 5.
    if (i == 0)
      for (int code = 1; code <= 6; ++code) slots.push_back({code, var++});
    else if (i <= 15)
      slots = {{4, var++}, {6, var++}};
    else
      slots = {{4 + i % 3, var++}};
    VhPDDBodyMap* b =
        d.body(name.c_str(), parentName.c_str(), i + 1, {}, 0.1f * u(rng), 0.25f, 0.1f * u(rng));
    for (auto [code, v] : slots) b->setVariableMapping(code - 1, v);
    for (int k = 0; k < 6; ++k) b->transformationOrder[k] = k + 1;
  }
  // Markers 1 to 40 go one to a body; 41 to 50 put a second one on Body0 to Body9.
  for (int m = 1; m <= kMarkers; ++m)
    d.real(m, ("Body" + std::to_string((m - 1) % kBodies)).c_str(), 0.05f * u(rng), 0.1f * u(rng),
           0.05f * u(rng));
  d.search.value1 = 1e-4f;  // gradient tolerance, as a set-up would give it
  d.search.value2 = 0.0f;
  d.search.value3 = 0.03f;
  d.search.value4 = 5e-5f;
  return d;
}

struct Scene {
  Scene() {
    pvtest::SolverDocs d = benchDocuments();
    manager.configure(d.pd, d.bd, d.limits, d.search, VtGlobalExceptionHandler());
    std::vector<pvtest::Pinhole> pins;
    for (int c = 0; c < kCameras; ++c) {
      double a = 2 * M_PI * c / kCameras;
      pins.push_back(pvtest::lookAt(VpPosVector(7 * std::cos(a), 1.25 + 7 * std::sin(a), 2.0 + 0.2 * c),
                                    VpPosVector(0, 1.25, 0), 300));
      double l[11];
      pins.back().dlt(l);
      cameras.append(VpCamera::create(l, VtLensDistortion()));
    }
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.2);
    std::uniform_real_distribution<double> phase(0, 6.28);
    std::vector<double> ph(kVariables);
    for (double& p : ph) p = phase(rng);
    for (int f = 0; f < kFrames; ++f) {
      VpVector x(kVariables);
      // Over the 60 frames the phase advances 59 x 0.05 = 2.95 radians, under half a period, so
      // the last pose does not lead back to the first.
      for (unsigned k = 0; k < x.count; ++k) x[k] = (k < 3 ? 0.2 : 0.3) * std::sin(0.05 * f + ph[k]);
      poses.push_back(x);
      // Must come before the pixel loop, which projects the positions predicted for this pose.
      manager.evaluate(x);  // the markers' true positions
      auto set = std::make_unique<VpImageSet>();
      set->setFrameCount(1);
      set->setCameraCount(kCameras);
      set->setMarkerCount(kMarkers);
      set->setRealMarkerCount(kMarkers);
      for (unsigned j = 1; j <= unsigned(kCameras); ++j) {
        set->setGlobCount(1, j, kMarkers);
        for (unsigned m = 1; m <= unsigned(kMarkers); ++m) {
          double px, py;
          pins[j - 1].pixel(*manager.predictedPosition(int(m)), px, py);
          set->globImage(1, j, m).set(9, px + noise(rng), py + noise(rng));
          set->globImage(1, j, m).ray.weight = 1.0;
          // Glob m is marker m's own projection, so the identities are right by construction.
          set->assignGlob(1, j, m, m);
        }
      }
      set->computeRays(cameras);
      frames.push_back(std::move(set));
    }
  }
  // The cameras are held as raw pointers, so they are deleted here.
  ~Scene() { cameras.deleteAll(); }
  // Returns the count since the last call and zeroes the counters, so each call covers just the
  // work in between.
  int evaluations() {
    int n = 0;
    for (int i = 0; i < manager.subProblemCount(); ++i) {
      VpOptimizer& o = manager.data()->analyses[i]->optimiser;
      n += o.errorCallCount + o.searchCount;
      o.errorCallCount = o.searchCount = o.concaveUpCount = o.concaveUpCallCount = o.concaveDownCount =
          o.concaveDownCallCount = 0;
    }
    return n;
  }

  VhpAnalyzeManager manager;
  VtDArray<VpCamera*> cameras;
  std::vector<VpVector> poses;
  std::vector<std::unique_ptr<VpImageSet>> frames;
};

// The scene is built outside the timed loop, but computeRays is timed with the analysis. At 5 ms a
// frame, frameShare is 0.005 x 60 = 0.3.
void run(benchmark::State& state, bool useStart) {
  Scene s;
  VpVector x(s.poses[0]);
  long frames = 0, evaluations = 0;
  // Drops whatever was counted while the scene was built.
  s.evaluations();
  for (auto _ : state) {
    int f = int(frames % kFrames);
    // The motion jumps when it wraps from frame 59 to 0, so the start values are set back to the
    // first true pose.
    if (f == 0) x = s.poses[0];
    s.manager.computeRays(*s.frames[size_t(f)]);
    benchmark::DoNotOptimize(s.manager.analyze(x, useStart));
    evaluations += s.evaluations();
    ++frames;
  }
  // Seconds per frame times 60.
  state.counters["frameShare"] = benchmark::Counter(
      double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Guards the division when no frame ran.
  state.counters["evaluations"] = double(evaluations) / double(frames ? frames : 1);
}

void BM_SolverAnalyzeContinued(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_SolverAnalyzeContinued)->Unit(benchmark::kMillisecond);

void BM_SolverAnalyzeRestart(benchmark::State& state) { run(state, false); }
// Thirty fixed iterations cover frames 0 to 29 only and never wrap, so the evaluations average is
// over the first half of the motion.
BENCHMARK(BM_SolverAnalyzeRestart)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
