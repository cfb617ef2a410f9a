// The cameras dialog's tree of camera sets: a refresh of 500 takes with 32
// channels and 2 models each, beside the same rows added straight to a
// tree list ("vs_plain" is the refresh's time over the plain fill's); and
// the refill of one set in trees of 5 and 500 sets, which must not grow
// with the tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "setup/CameraSets.h"
#include "widgets/VwHList2.h"
#include "windows/motif/CameraSetHList.h"

namespace {

// Measures how the camera set tree fills, using synthetic sets and real widgets on the shared
// bench display. The refresh benchmark fills a new tree in each iteration, then divides its mean
// time by that of plainSeconds, which adds rows of the same shape to a bare list. The refill
// benchmark keeps one filled tree and fills a single set's contents again and again. Both sides
// call pump() inside the timed stretch, so the handling of X events counts as part of the work.
constexpr int kCameras = 32;
constexpr int kModels = 2;

void pump() {
  pvbench::BenchDisplay& d = pvbench::benchDisplay();
  // XSync waits until the server has handled the requests sent so far, so the events they cause
  // are already queued when the loop looks; without it the loop could stop too early. False keeps
  // the queued events.
  XSync(XtDisplay(d.shell), False);
  while (XtAppPending(d.app)) XtAppProcessEvent(d.app, XtIMAll);
}

struct Sets {
  // Needs n of at least 1, as the first and last sets become master and current. Each set stands
  // for 35 rows: itself, 32 channels and 2 models, so 500 sets make 17,500.
  explicit Sets(int n) {
    for (int s = 0; s < n; ++s) {
      auto* set = new CameraSet(kCameraSetTake, ("take" + std::to_string(s)).c_str());
      for (int c = 0; c < kCameras; ++c) set->channelNames.append(("channel" + std::to_string(c)).c_str());
      for (int m = 0; m < kModels; ++m) {
        auto* a = new AnimSet;
        a->animData.setModel(("/models/model" + std::to_string(m) + ".mdl").c_str());
        set->anims.children.append(a);
      }
      sets.sets.append(set);
    }
    sets.master = sets.sets[0];
    sets.current = sets.sets[n - 1];
  }
  ~Sets() {
    // The sets were allocated in the constructor and are freed here, while the member list that
    // points at them still exists.
    for (CameraSet* s : sets.sets) delete s;
  }
  CameraSets sets;
};

struct Tree {
  Tree() {
    tree.list.visibleRows = 10;
    tree.create(pvbench::benchDisplay().form, "cameraSetList", VwArgList());
    tree.list.manage();
    // Handles the events of creating the list now, so that they don't fall into the caller's
    // timing.
    pump();
  }
  MotifCameraSetHList tree;
};

class Node : public VwHListItem {
 public:
  explicit Node(std::string n) : name(std::move(n)) {}
  VtStr label() const override { return name.c_str(); }
  VwHListItem* copyItem(const VwHListItem*) const override { return nullptr; }
  std::string name;
};

// The same rows added straight to a tree list, in seconds, best of three.
double plainSeconds(int n) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    VwHList2 list;
    list.visibleRows = 10;
    list.create(pvbench::benchDisplay().form, "plainTree");
    list.manage();
    // Also clears what the previous run's list left behind when it was destroyed at the end of the
    // loop body.
    pump();
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < n; ++s) {
      auto* set = new Node("take" + std::to_string(s));
      // The set goes in before its channels and models, which name it as their parent.
      list.addTopLevelItem(set);
      for (int c = 0; c < kCameras; ++c) list.addItem(set, new Node("channel" + std::to_string(c)));
      for (int m = 0; m < kModels; ++m) list.addItem(set, new Node("model" + std::to_string(m) + ".mdl"));
    }
    pump();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  pump();
  return best;
}

void BM_CameraSetTreeRefresh(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  Sets sets(n);
  // Kept beside the benchmark's own timer because the ratio below needs the seconds here.
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<Tree>();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    t->tree.refresh(sets.sets);
    pump();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    // Destroys the tree and handles the resulting events while the timer is paused.
    t.reset();
    pump();
    state.ResumeTiming();
  }
  // The mean refresh is set against the best plain fill: 6 s over 3 iterations and a plain 0.5 s
  // would give 4. The test avoids dividing by zero.
  if (state.iterations() > 0)
    state.counters["vs_plain"] = total / double(state.iterations()) / plainSeconds(n);
}
BENCHMARK(BM_CameraSetTreeRefresh)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CameraSetTreeRefill(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  Sets sets(n);
  Tree t;
  t.tree.refresh(sets.sets);
  pump();
  // Index 2 of 5 or 250 of 500, so rows lie on both sides. The set has the same 34 rows below it
  // in either tree, which leaves the tree's size as the difference.
  CameraSet* middle = sets.sets.sets[n / 2];
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.tree.fillCameraSetContents(middle));
    pump();
  }
}
BENCHMARK(BM_CameraSetTreeRefill)->Arg(5)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
