// A list of many keyed items, as an import or marker list can hold: fill in
// one call, replace every text by key, select by pattern and by keys, move
// the last item to the top; each beside the same work on a std::vector.
#include <Xm/List.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "SortMatch.h"
#include "toolkit/VtStrMatcher.h"
#include "widgets/VwList.h"

namespace {

// Each list benchmark makes a Filled with n texts and keys 1 to n, then times one operation on its
// widget. Filled creates the widget but leaves it empty: the items enter with insertItems, which
// BM_KeyedFill times and the others call before their loop. Because a key is just the index plus
// one, held as a pointer, later steps recompute keys instead of storing them. The std::vector
// benchmark touches no widget and so runs without a display.
std::vector<std::string> names(int n) {
  std::vector<std::string> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) out.push_back("item" + std::to_string(i));
  return out;
}

// Callers test haveDisplay first, because the constructor puts its list on the bench display's
// form.
struct Filled {
  explicit Filled(int n) {
    list.selectionType = 3;
    list.create(pvbench::benchDisplay().form, "benchList");
    std::vector<std::string> t = names(n);
    for (int i = 0; i < n; ++i) {
      texts.append(VtStr(t[size_t(i)].c_str()));
      // Counting from 1 keeps a null pointer from being a key: item0 has key 1.
      keys.append(reinterpret_cast<void*>(uintptr_t(i + 1)));
    }
  }
  VwList list;
  VtDArray<VtStr> texts;
  VtDArray<void*> keys;
};

void BM_KeyedFill(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  for (auto _ : state) {
    // Each pass needs an empty list, so making it and destroying its widget stay outside the
    // timing.
    state.PauseTiming();
    Filled f(n);
    state.ResumeTiming();
    f.list.insertItems(f.texts, f.keys, 1);
    state.PauseTiming();
    XtDestroyWidget(f.list.outerForm);
    state.ResumeTiming();
  }
}

void BM_KeyedReplaceByKey(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  Filled f(n);
  f.list.insertItems(f.texts, f.keys, 1);
  VtDArray<VwListClosureItem_t> items;
  items.setCount(n);
  for (int i = 0; i < n; ++i) {
    // The same numbers as in Filled, so every replacement names an item in the list: key 1 turns
    // from item0 into renamed0.
    items[i].key = uint64_t(i + 1);
    items[i].text = VtStr(("renamed" + std::to_string(i)).c_str());
  }
  for (auto _ : state) f.list.core.replaceItemsOf(items);
}

void BM_KeyedPatternSelect(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  Filled f(n);
  f.list.insertItems(f.texts, f.keys, 1);
  VtStrMatcher matcher;
  for (auto _ : state) {
    // Matching, copying the hits and selecting are all timed. With 20,000 items 6,878 names have a
    // 7 in their number, with 200,000 it is 81,902, so the selection grows with the list too.
    std::vector<int> hits;
    VwPatternMatches(matcher, "*7*", f.list.itemTexts(), &hits);
    VtDArray<int> positions;
    for (int p : hits) positions.append(p);
    f.list.selectPositions(positions, false);
  }
}

void BM_KeyedSelectKeys(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  Filled f(n);
  f.list.insertItems(f.texts, f.keys, 1);
  VtDArray<void*> some;
  // 7919 is prime and does not divide n, so the 10,000 keys are distinct and scattered over the
  // list: with n = 100,000, i = 13 gives 102947 % 100000 + 1 = 2948. The largest product, about 79
  // million, fits an int.
  for (int i = 0; i < 10000; ++i) some.append(reinterpret_cast<void*>(uintptr_t(1 + (i * 7919) % n)));
  for (auto _ : state) f.list.selectKeys(some, false);
}

void BM_KeyedMoveLastToTop(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  const int n = int(state.range(0));
  Filled f(n);
  f.list.insertItems(f.texts, f.keys, 1);
  // The last key is asked for on each pass, since a move leaves another item last.
  for (auto _ : state) f.list.keyedList()->moveKeyToTop(f.list.keyedList()->lastKey());
}

// The same work on plain strings: fill, sort, match.
void BM_VectorFillSortMatch(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::string> source = names(n);
  VtStrMatcher matcher;
  matcher.setPattern("*7*", true, false);
  for (auto _ : state) {
    pvbench::sortAndMatch(source, matcher);
  }
}

// One fixed iteration spares the library's trial runs, each of which would build a list of this
// size again.
BENCHMARK(BM_KeyedFill)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedReplaceByKey)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);
// A factor 10 apart, so that the growth shows.
BENCHMARK(BM_KeyedPatternSelect)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedSelectKeys)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedMoveLastToTop)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFillSortMatch)->Arg(20000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
