// The controller's event graph: change events fanned out in layers of
// actions, six deep; each transaction posts five events at the top and needs
// one deep event at once. Beside it the same posts and removals on a plain
// ordered set, with no prerequisite search.
#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <set>
#include <vector>

#include "windows/Transaction.h"

namespace {

constexpr int kDepth = 6;

struct LayeredGraph {
  explicit LayeredGraph(int count) {
    // One block, as members of one owner: layers lie in ascending addresses.
    storage.reset(static_cast<StandardEvent*>(::operator new(sizeof(StandardEvent) * size_t(count))));
    for (int i = 0; i < count; ++i) events.push_back(new (&storage.get()[i]) StandardEvent("Bench"));
    int perLayer = count / kDepth;
    for (int i = 0; i < count - perLayer; ++i) {
      int fan = 3 + i % 3;  // three to five dependents in the next layer
      int next = (i / perLayer + 1) * perLayer;
      for (int k = 0; k < fan; ++k) {
        int d = next + (i * 7 + k * 5) % perLayer;
        if (d < count) events[size_t(i)]->addDependent(*events[size_t(d)]);
      }
    }
    // The last of the sixth layer: the events past whole layers may have no
    // prerequisites at all (at 400 the very last has none).
    deep = events[size_t(kDepth * perLayer - 1)];
    perLayerCount = perLayer;
  }
  ~LayeredGraph() {
    for (StandardEvent* e : events) e->~StandardEvent();
  }
  Event* top(int i) const { return events[size_t(i % perLayerCount)]; }

  struct Free {
    void operator()(StandardEvent* p) const { ::operator delete(p); }
  };
  std::unique_ptr<StandardEvent, Free> storage;
  std::vector<StandardEvent*> events;
  Event* deep = nullptr;
  int perLayerCount = 1;
};

void BM_TransactionGraph(benchmark::State& state) {
  LayeredGraph g(int(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    for (int n = 0; n < 1000; ++n, ++round) {
      Transaction t;
      for (int k = 0; k < 5; ++k) t.post(g.top(round + k));
      t._handle(*g.deep);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
// Factors of 10: from 40 to 400 the graph leaves the first-level cache, so
// 400 to 4000 shows the growth of the work itself.
BENCHMARK(BM_TransactionGraph)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same cascade through dependents on a plain set: what the posts and
// removals cost without ordering.
void BM_PlainSetCascade(benchmark::State& state) {
  LayeredGraph g(int(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    for (int n = 0; n < 1000; ++n, ++round) {
      std::set<Event*> pending;
      for (int k = 0; k < 5; ++k) pending.insert(g.top(round + k));
      while (!pending.empty()) {
        Event* e = *pending.begin();
        pending.erase(pending.begin());
        for (Event* d : e->dependents) pending.insert(d);
      }
      benchmark::DoNotOptimize(pending);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainSetCascade)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
