// The tree grid under the cameras tree with many rows: drawing the view
// (which must not grow with the rows out of view), inserting all rows in one
// call, reading and setting cells row by row, and expanding every set, each
// at two sizes to show the growth, beside a std::vector of the same texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "widgets/VwArgList.h"
#include "widgets/VwTreeGrid.h"

namespace {

// Sets of 100 cameras: a set row at level 1, its cameras at level 2.
struct Definitions {
  explicit Definitions(int n, bool expanded = true) : defs(size_t(n)) {
    for (int i = 0; i < n; ++i) {
      bool set = i % 100 == 0;
      std::string text = set ? "Set" + std::to_string(i / 100) : "Cam" + std::to_string(i % 100);
      defs[size_t(i)] = {set ? 1 : 2,          set,
                         set && expanded,      XmUNSPECIFIED_PIXMAP,
                         XmUNSPECIFIED_PIXMAP, VwCreateXmString(text.c_str())};
    }
  }
  ~Definitions() {
    for (auto& d : defs) VwFreeXmString(d.string);
  }
  std::vector<XmLTreeRowDefinition> defs;
};

Widget makeTree() {
  VwArgList a;
  a.attachForm("LRTB");
  Widget tree =
      XmLCreateTree(pvbench::benchDisplay().form, const_cast<char*>("benchTree"), a.args(), a.count());
  XtManageChild(tree);
  return tree;
}

void settle(Widget tree) {
  XmLGridRedrawNow(tree);
  XSync(XtDisplay(tree), False);
}

// A tree holding n rows of sets, drawn once; destroyed with the object. A
// policy of 0 keeps the tree's own selection policy.
struct FilledTree {
  explicit FilledTree(int n, bool expanded = true, unsigned char policy = 0)
      : d(n, expanded), tree(makeTree()) {
    if (policy) XtVaSetValues(tree, XmNselectionPolicy, policy, nullptr);
    XmLTreeAddRows(tree, d.defs.data(), n, 0);
    settle(tree);
  }
  ~FilledTree() { XtDestroyWidget(tree); }
  FilledTree(const FilledTree&) = delete;
  FilledTree& operator=(const FilledTree&) = delete;
  Definitions d;
  Widget tree;
};

// One drawing of the view, rows out of view not counted.
void BM_TreeGridDraw(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  FilledTree t(int(state.range(0)));
  XtVaSetValues(t.tree, XmNscrollRow, int(state.range(0)) / 2, nullptr);
  settle(t.tree);
  for (auto _ : state) settle(t.tree);
}
BENCHMARK(BM_TreeGridDraw)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// All rows in one call, then the first drawing.
void BM_TreeGridInsert(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  Definitions d(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Widget tree = makeTree();
    settle(tree);
    state.ResumeTiming();
    XmLTreeAddRows(tree, d.defs.data(), int(d.defs.size()), 0);
    settle(tree);
    state.PauseTiming();
    XtDestroyWidget(tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeGridInsert)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same texts into a std::vector, the yardstick of the insertion.
void BM_TreeGridVectorYardstick(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) texts.push_back((i % 100 ? "Cam" : "Set") + std::to_string(i));
  for (auto _ : state) {
    std::vector<std::string> copy;
    copy.reserve(texts.size());
    for (const auto& t : texts) copy.push_back(t);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeGridVectorYardstick)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Row by row: read each row's text, expand state and pixmap through the row
// and column handles, as a tree list checks its rows.
void BM_TreeGridReadEveryRow(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  FilledTree t(n);
  Widget tree = t.tree;
  XmLGridColumn column = XmLGridGetColumn(tree, XmCONTENT, 0);
  for (auto _ : state) {
    for (int row = 0; row < n; ++row) {
      XmString s = nullptr;
      Boolean expands = False, expanded = False;
      Pixmap pixmap = 0;
      XtVaGetValues(tree, XmNrowPtr, XmLGridGetRow(tree, XmCONTENT, row), XmNcolumnPtr, column, XmNcellString,
                    &s, XmNrowExpands, &expands, XmNrowIsExpanded, &expanded, XmNcellPixmap, &pixmap,
                    nullptr);
      XmStringFree(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TreeGridReadEveryRow)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Every set expanded by "rowIsExpanded" through "row", one selection per set
// with the focus on it, then one drawing: a Control-expand of every set.
void BM_TreeGridExpandEverySet(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  FilledTree t(n, false, XmSELECT_MULTIPLE_ROW);
  Widget tree = t.tree;
  for (auto _ : state) {
    for (int row = 0; row < n; row += 100) {
      XtVaSetValues(tree, XmNrow, row, XmNcolumn, 0, XmNrowIsExpanded, True, nullptr);
      XmLGridSelectRow(tree, row, True);
      XmLGridSetFocus(tree, row, 0);
    }
    settle(tree);
    state.PauseTiming();
    for (int row = 0; row < n; row += 100)
      XtVaSetValues(tree, XmNrow, row, XmNcolumn, 0, XmNrowIsExpanded, False, nullptr);
    XmLGridDeselectAllRows(tree, False);
    settle(tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TreeGridExpandEverySet)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Browse selection stepped over every set, each step asking for the
// selected rows, as a tree list's selectItem and selectedItem do.
void BM_TreeGridBrowseEverySet(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  FilledTree t(n);
  Widget tree = t.tree;
  for (auto _ : state) {
    for (int row = n - 100; row >= 0; row -= 100) {
      XmLGridSelectRow(tree, row, True);
      int selected = -1;
      XmLGridGetSelectedRows(tree, &selected, XmLGridGetSelectedRowCount(tree));
      benchmark::DoNotOptimize(selected);
    }
  }
  state.SetItemsProcessed(state.iterations() * n / 100);
}
BENCHMARK(BM_TreeGridBrowseEverySet)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// Deleting the rows of one set from the middle, and putting them back.
void BM_TreeGridDeleteAndInsertOneSet(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  FilledTree t(n);
  Widget tree = t.tree;
  for (auto _ : state) {
    XmLGridDeleteRows(tree, XmCONTENT, n / 2, 100);
    XmLTreeAddRows(tree, t.d.defs.data() + n / 2, 100, n / 2);
    settle(tree);
  }
}
BENCHMARK(BM_TreeGridDeleteAndInsertOneSet)->Arg(100000)->Arg(200000)->Unit(benchmark::kMicrosecond);

}  // namespace
