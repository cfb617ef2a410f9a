// The System Variables dialog with a frame of 5,000 (and 10,000) system
// variables through a client: a rebuild (fetch, row texts, all items set),
// a refresh in place, and the switch to "Selected Body" with 500 of them;
// beside the yardstick of the same texts appended to a kit list in one
// call. The "vs_append" counter is the step's time over the yardstick's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "BenchDisplay.h"
#include "windows/motif/VarDialog.h"

namespace {

struct FrameClient : VarDialog::Client {
  explicit FrameClient(int n) {
    for (int i = 1; i <= n; ++i) {
      VarInfo v;
      v.id = i;
      v.name = ("joint" + std::to_string(i / 6) + "_" + "xyzabc"[i % 6]).c_str();
      v.value = 0.001f * float(i);
      all.append(v);
      if (i % 10 == 0) body.append(v);
    }
  }
  VtDArray<VarInfo> variables(int filter) override { return filter == 2 ? body : all; }
  void setValues(const VtArray<VarValue>&) override {}
  void analyzeFrame() override {}
  VtDArray<VarInfo> all, body;
};

void pump() {
  pvbench::BenchDisplay& d = pvbench::benchDisplay();
  XSync(XtDisplay(d.shell), False);
  while (XtAppPending(d.app)) XtAppProcessEvent(d.app, XtIMAll);
}

// A shown dialog over a client of n variables, one per size.
struct Fixture {
  explicit Fixture(int n) : client(n) {
    dialog.setClient(&client);
    dialog.create(dialog, pvbench::benchDisplay().form, "varDlg", VwArgList());
    dialog.show();
    pump();
  }
  FrameClient client;
  VarDialog dialog;
};

Fixture& fixture(int n) {
  static std::unique_ptr<Fixture> f5000, f10000;
  std::unique_ptr<Fixture>& f = n == 5000 ? f5000 : f10000;
  if (!f) f = std::make_unique<Fixture>(n);
  return *f;
}

// The same texts appended to a realized kit list in one call, in seconds,
// best of three.
double appendSeconds(int n) {
  static VwList* list = nullptr;
  if (!list) {
    list = new VwList;
    list->visibleItems = 30;
    list->create(pvbench::benchDisplay().form, "yardstick");
    list->manage();
    pump();
  }
  FrameClient client(n);
  VtDArray<VtStr> texts;
  VtDArray<void*> keys;
  for (const VarInfo& v : client.all) {
    texts.append(VarDialog::LocalData::itemText(v));
    keys.append(reinterpret_cast<void*>(intptr_t(v.id)));
  }
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    list->keyedList()->deleteAllItems();
    const auto start = std::chrono::steady_clock::now();
    list->appendItems(texts, keys);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void report(benchmark::State& state, double seconds) {
  if (state.iterations() > 0)
    state.counters["vs_append"] = seconds / double(state.iterations()) / appendSeconds(int(state.range(0)));
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_VarDialogRebuild(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  VarDialog::LocalData& d = *fixture(int(state.range(0))).dialog.localData();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    d.rebuild();
    seconds += since(start);
  }
  report(state, seconds);
}
BENCHMARK(BM_VarDialogRebuild)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_VarDialogRefreshInPlace(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Fixture& f = fixture(int(state.range(0)));
  VarDialog::LocalData& d = *f.dialog.localData();
  d.rebuild();
  double seconds = 0;
  float step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    step += 1.0f;
    for (VarInfo& v : f.client.all) v.value = v.value.value() + step;  // a new frame
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    d.refresh();
    seconds += since(start);
  }
  report(state, seconds);
}
BENCHMARK(BM_VarDialogRefreshInPlace)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_VarDialogSelectedBodyFilter(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  VarDialog::LocalData& d = *fixture(int(state.range(0))).dialog.localData();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.filterMenu.setValue(1);
    d.rebuild();
    d.filterMenu.setValue(2);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    d.rebuild();  // what the filter's change callback runs
    seconds += since(start);
  }
  d.filterMenu.setValue(1);
  report(state, seconds);
}
BENCHMARK(BM_VarDialogSelectedBodyFilter)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
