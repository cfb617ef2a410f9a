// A tree list as large as a studio's camera sets could make it: sets of 100
// cameras added in one call, rebuilt, selected by pattern and opened with
// Control on every set; each beside the same labels in a std::vector
// filled, sorted and matched. The "vs_vector" counter is the step's time
// over that of the vector.
#include <Xm/TextF.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "SortMatch.h"
#include "toolkit/VtStrMatcher.h"
#include "widgets/VwHList2.h"
#include "widgets/VwTreeGrid.h"

namespace {

// Measures list operations on a two-level tree and divides their mean time by that of sorting and
// matching the same labels held flat in a vector. The tree benchmarks return at once without a
// display; otherwise they build a list, time one operation per iteration and drain the X event
// queue inside the timed span, so that redrawing it causes is counted. Stopwatch keeps its own
// total beside the library's timer, and the vector is measured only when the ratio is reported,
// after the loop.
constexpr int kPerSet = 100;
const char* const kPattern = "_42";  // partial: one camera in every set

class Node : public VwHListItem {
 public:
  Node(std::string n, bool leaf) : name(std::move(n)) { isLeaf = leaf; }
  VtStr label() const override { return name.c_str(); }
  VwHListItem* copyItem(const VwHListItem*) const override { return nullptr; }
  std::string name;
};

// Here n counts cameras, not labels: 100000 gives 1000 sets and so 101000 strings. A remainder
// below a full set is dropped. The texts and their order must match those of forest(), or the
// ratio compares different data.
std::vector<std::string> labels(int n) {
  std::vector<std::string> out;
  out.reserve(size_t(n + n / kPerSet));
  for (int s = 0; s < n / kPerSet; ++s) {
    out.push_back("Set" + std::to_string(s));
    for (int c = 0; c < kPerSet; ++c) out.push_back("Cam" + std::to_string(s) + "_" + std::to_string(c));
  }
  return out;
}

void forest(int n, VtList<VwHListItem*>& sets) {
  for (int s = 0; s < n / kPerSet; ++s) {
    auto* set = new Node("Set" + std::to_string(s), false);
    for (int c = 0; c < kPerSet; ++c)
      set->appendChild(new Node("Cam" + std::to_string(s) + "_" + std::to_string(c), true));
    sets.append(set);
  }
}

// XSync waits until the server has handled every request, so the events these cause are already
// queued when the loop starts. Without it, late exposures could spill into the next measurement.
void pump() {
  pvbench::BenchDisplay& d = pvbench::benchDisplay();
  XSync(XtDisplay(d.shell), False);
  while (XtAppPending(d.app)) XtAppProcessEvent(d.app, XtIMAll);
}

// The vector's fill, sort and match, in seconds, best of three.
double vectorSeconds(int n) {
  const std::vector<std::string> source = labels(n);
  VtStrMatcher matcher;
  // The stars make the partial pattern match anywhere in a label: "*_42*" finds "Cam7_42". With
  // camera numbers ending at 99, no second camera of a set can match.
  matcher.setPattern((std::string("*") + kPattern + "*").c_str(), true, false);
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    pvbench::sortAndMatch(source, matcher);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Times the timed part of each iteration, for the ratio to the vector.
class Stopwatch {
 public:
  void start() { start_ = std::chrono::steady_clock::now(); }
  void stop() { total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  // Mean seconds per iteration over the vector's seconds: 2 s in 4 iterations against 0.05 s gives
  // 10. The guard avoids dividing by zero when no iteration ran.
  void report(benchmark::State& state) const {
    if (state.iterations() > 0)
      state.counters["vs_vector"] = total_ / double(state.iterations()) / vectorSeconds(int(state.range(0)));
  }

 private:
  std::chrono::steady_clock::time_point start_;
  double total_ = 0;
};

struct Tree {
  // With fill false the items are made but left in sets, so that a caller can time the adding
  // alone.
  explicit Tree(int n, bool fill = true, bool highlight = false) {
    list = std::make_unique<VwHList2>();
    list->selectionPolicy = 2;
    list->highlightAncestors = highlight;
    list->visibleRows = 20;
    list->showSelectionButtons = list->showPatternButton = true;
    list->create(pvbench::benchDisplay().form, "benchTree");
    list->manage();
    forest(n, sets);
    if (fill) list->addItems(nullptr, sets);
    pump();
  }
  std::unique_ptr<VwHList2> list;
  VtList<VwHListItem*> sets;
};

void BM_TreeListAddItems(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Stopwatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration needs an empty list, so building and destroying it stay outside both timers.
    auto t = std::make_unique<Tree>(int(state.range(0)), false);
    state.ResumeTiming();
    watch.start();
    t->list->addItems(nullptr, t->sets);
    pump();
    watch.stop();
    state.PauseTiming();
    t.reset();
    // Handles what the destruction left queued, before timing resumes.
    pump();
    state.ResumeTiming();
  }
  watch.report(state);
}

void BM_TreeListRefresh(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Tree t(int(state.range(0)));
  Stopwatch watch;
  for (auto _ : state) {
    watch.start();
    t.list->refresh();
    pump();
    watch.stop();
  }
  watch.report(state);
}

// With the ancestor highlight on, as every selection change repaints the
// sets of the selected cameras.
void BM_TreeListPatternSelect(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Tree t(int(state.range(0)), true, true);
  // Runs the button's callbacks as a click would, before the dialog's text field is filled.
  XtCallCallbacks(t.list->patternBtn, XmNactivateCallback, nullptr);
  XmTextFieldSetString(t.list->patternDialog.patternText, const_cast<char*>(kPattern));
  Stopwatch watch;
  for (auto _ : state) {
    watch.start();
    t.list->selectByPattern(&t.list->patternDialog);
    pump();
    watch.stop();
  }
  // One match per set: 100000 cameras must leave 1000 rows selected.
  if (t.list->selectedRowCount() != int(state.range(0)) / kPerSet) state.SkipWithError("wrong matches");
  watch.report(state);
}

// As a press on a set's expand control with Control held reaches the list.
void pressWithControl(VwHList2& list, VwHListItem* set, bool expand) {
  const int row = list.rowIndexOf(set);
  // Calling the callbacks by hand does not change the grid, so the row's state is set first.
  // XtCallCallbacks returns after they have run, so the event and call data can live on the stack.
  XtVaSetValues(list.tree, XmNrow, row, XmNcolumn, 0, XmNrowIsExpanded, Boolean(expand), nullptr);
  XEvent e = {};
  e.xbutton.type = ButtonPress;
  e.xbutton.state = ControlMask;
  XmLGridCallbackStruct cb = {};
  cb.reason = expand ? XmCR_EXPAND_ROW : XmCR_COLLAPSE_ROW;
  cb.event = &e;
  cb.rowType = XmCONTENT;
  cb.row = row;
  XtCallCallbacks(list.tree, expand ? XmNexpandCallback : XmNcollapseCallback, &cb);
}

void BM_TreeListControlExpand(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Tree t(int(state.range(0)));
  VwHList2& list = *t.list;
  std::vector<VwHListItem*> sets;
  for (int i = 0; i < list.root()->childCount(); ++i) sets.push_back(list.root()->childAt(i));
  Stopwatch watch;
  for (auto _ : state) {
    watch.start();
    for (VwHListItem* s : sets) pressWithControl(list, s, true);
    pump();
    watch.stop();
    state.PauseTiming();
    // Collapses the sets again, untimed, so that the next iteration has something to expand.
    for (VwHListItem* s : sets) pressWithControl(list, s, false);
    pump();
    state.ResumeTiming();
  }
  watch.report(state);
}

void BM_TreeListVectorBaseline(benchmark::State& state) {
  const std::vector<std::string> source = labels(int(state.range(0)));
  VtStrMatcher matcher;
  matcher.setPattern((std::string("*") + kPattern + "*").c_str(), true, false);
  for (auto _ : state) {
    pvbench::sortAndMatch(source, matcher);
  }
}

// Wall time is used because the X server draws in a process of its own, whose work this process's
// CPU time would miss.
BENCHMARK(BM_TreeListAddItems)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeListRefresh)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeListPatternSelect)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeListControlExpand)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreeListVectorBaseline)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
