// Glob ids of a long take in their document holder: every save asks every
// holder whether it changed (isUnchangedSinceSaved) and marks it saved,
// beside memcmp and memcpy of a flat buffer of the same ids. And records
// made frame by frame in forward, backward and random order, beside
// std::map inserts of the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "setup/FileObj.h"
#include "setup/GlobIdData.h"

namespace {

// One take is 10,000 x 16 x 30 = 4,800,000 ids, so the flat buffer of shorts holds 9.6 MB.
const int kFrames = 10000;
const int kCameras = 16;
const int kGlobs = 30;

// The holder's records and flat carry the same ids in the same order, frame by frame and camera by
// camera, so both sides of the comparison cover equal data.
struct LongTake {
  FileObj<GlobIdData> holder;
  std::vector<short> flat, flatCopy;

  LongTake() {
    std::mt19937 random(5);
    // The index gets its full size before the first record is made, so growing it is no part of
    // the fill. Frames and cameras count from 1.
    holder.data->resizeIndex(kFrames, kCameras);
    for (int f = 1; f <= kFrames; ++f)
      for (int c = 1; c <= kCameras; ++c) {
        VhGIDFrameCam* r = holder.data->newFrameCam(f, c, kGlobs);
        for (short& id : r->ids) id = short(random() % 40);
        flat.insert(flat.end(), r->ids.begin(), r->ids.end());
      }
    // Marking comes after the last id is written; ids changed later would make the unchanged
    // question a different one.
    holder.markSaved();
    flatCopy = flat;
  }
};

// Built on the first call and then shared. Callers fetch it ahead of their timed loop, so the fill
// is never measured.
LongTake& take() {
  static LongTake t;
  return t;
}

void BM_GlobIdHolderIsUnchanged(benchmark::State& state) {
  LongTake& t = take();
  for (auto _ : state) benchmark::DoNotOptimize(t.holder.isUnchangedSinceSaved());
}
BENCHMARK(BM_GlobIdHolderIsUnchanged)->Unit(benchmark::kMillisecond);

void BM_GlobIdFlatMemcmp(benchmark::State& state) {
  LongTake& t = take();
  // The two buffers are equal, so memcmp cannot stop early and has to go through all 9.6 MB.
  for (auto _ : state)
    benchmark::DoNotOptimize(memcmp(t.flat.data(), t.flatCopy.data(), t.flat.size() * sizeof(short)));
}
BENCHMARK(BM_GlobIdFlatMemcmp)->Unit(benchmark::kMillisecond);

void BM_GlobIdHolderMarkSaved(benchmark::State& state) {
  LongTake& t = take();
  for (auto _ : state) t.holder.markSaved();
}
BENCHMARK(BM_GlobIdHolderMarkSaved)->Unit(benchmark::kMillisecond);

void BM_GlobIdFlatMemcpy(benchmark::State& state) {
  LongTake& t = take();
  for (auto _ : state) {
    // A new vector per iteration means that the time includes allocating and zeroing the buffer as
    // well as the copy.
    std::vector<short> copy(t.flat.size());
    memcpy(copy.data(), t.flat.data(), t.flat.size() * sizeof(short));
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_GlobIdFlatMemcpy)->Unit(benchmark::kMillisecond);

// 10,000 frames x 16 cameras = 160,000 records.
std::vector<std::pair<int, int>> keysInOrder(int order) {
  std::vector<std::pair<int, int>> keys;
  for (int f = 1; f <= kFrames; ++f)
    for (int c = 1; c <= kCameras; ++c) keys.push_back({f, c});
  if (order == 1) std::reverse(keys.begin(), keys.end());
  // The generator is made afresh with a fixed seed, so both record benchmarks get the same
  // shuffled order.
  if (order == 2) std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
  return keys;
}

void BM_GlobIdNewFrameCam(benchmark::State& state) {
  const std::vector<std::pair<int, int>> keys = keysInOrder(int(state.range(0)));
  for (auto _ : state) {
    // The data starts empty in each iteration; its construction and destruction are inside the
    // timing.
    GlobIdData g(kFrames, kCameras);
    for (auto [f, c] : keys) g.newFrameCam(f, c, 0);
    benchmark::DoNotOptimize(g.list.count());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
// 0 forward, 1 backward, 2 random.
BENCHMARK(BM_GlobIdNewFrameCam)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GlobIdStdMapInsert(benchmark::State& state) {
  const std::vector<std::pair<int, int>> keys = keysInOrder(int(state.range(0)));
  for (auto _ : state) {
    std::map<std::pair<int, int>, VhGIDFrameCam*> m;
    // The map holds bare pointers and frees nothing, so this list owns the records until the
    // deletes below, which are timed too.
    std::vector<VhGIDFrameCam*> owned;
    owned.reserve(keys.size());
    for (auto [f, c] : keys) {
      VhGIDFrameCam* r = new VhGIDFrameCam(f, c, 0);
      owned.push_back(r);
      m.emplace(std::make_pair(f, c), r);
    }
    benchmark::DoNotOptimize(m.size());
    for (VhGIDFrameCam* r : owned) delete r;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(BM_GlobIdStdMapInsert)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
