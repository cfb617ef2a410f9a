// One track-analyse step of 50 markers over 1 to 8 cameras of 640 x 480
// colour frames from channel files (soft green discs on grey, as the
// sample take draws them): the serial and the parallel step timed side by
// side in one run, each as a share of a 30 fps frame period, with the
// speed-up; the same for 400 tracks with 1, 2, 4 and 8 workers pinned to as
// many cores, beside what those cores give to as many independent threads
// of marker tracks at that moment (free_speedup: the machine is shared, so
// read speedup against it); and, per marker and camera, the predicted
// region plus its match beside the match alone.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/WorkerPool.h"
#include "app/tests/FakeMainWindow.h"
#include "setup/ChannelFile.h"
#include "testsupport/TempDir.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMarkers = 50;
constexpr double kFramePeriod = 1.0 / 30.0;

// Marker m's image position in frame f of camera c: a grid that drifts.
void blobAt(int m, int f, int c, float& x, float& y) {
  x = 40.0f + float(m % 10) * 60.0f + float(c) * 1.5f + float(f) * 1.3f;
  y = 60.0f + float(m / 10) * 80.0f + float(c) * 0.7f + float(f) * 0.6f;
}

// Rows top first, red, green and blue bytes, as a camera channel holds them.
std::string frameBytes(int f, int c) {
  std::string out(size_t(kWidth) * kHeight * 3, '\0');
  for (size_t k = 0; k < out.size(); k += 3) out[k] = out[k + 1] = out[k + 2] = char(0x30);
  for (int m = 0; m < kMarkers; ++m) {
    float px, py;
    blobAt(m, f, c, px, py);
    // Picture row r holds image y = kHeight - 0.5 - r (bottom row first in memory).
    const float cx = px - 0.5f, cy = float(kHeight) - 0.5f - py;
    for (int r = std::max(0, int(cy) - 6); r <= std::min(kHeight - 1, int(cy) + 6); ++r)
      for (int i = std::max(0, int(cx) - 6); i <= std::min(kWidth - 1, int(cx) + 6); ++i) {
        const float d = std::hypot(float(i) - cx, float(r) - cy);
        const float cover = std::clamp(4.0f - d, 0.0f, 1.0f);
        char* p = &out[(size_t(r) * kWidth + size_t(i)) * 3];
        p[0] = char(int(0x30 * (1 - cover)));
        p[1] = char(int(0x30 + (0xFF - 0x30) * cover));
        p[2] = char(int(0x30 * (1 - cover)));
      }
  }
  return out;
}

// A take of `cameras` channel files of two frames; frame 1 has every
// marker's glob and id, and every marker its template from camera 1.
struct Scene {
  explicit Scene(int cameras) {
    set = c._createCameraSet(kCameraSetTake, "bench");
    set->take.firstFrame = 1;
    set->take.lastFrame = 2;
    for (int k = 0; k < cameras; ++k) {
      const std::string name = "cam" + std::to_string(k + 1);
      const std::string path = dir.file(name + ".chn");
      VtArray<ChannelFile::ChannelInfo> infos{
          ChannelFile::ChannelInfo::cameraImage(k + 1, 'c', kWidth, kHeight)};
      ChannelFile::writeFile(VtStr(path.c_str()), infos, 2, [k](int f, int, std::string& bytes) {
        bytes = frameBytes(f + 1, k);
        return true;
      });
      HostChannels::ChannelInfo channel;
      channel.name = VtStr(name.c_str());
      channel.path = VtStr(path.c_str());
      set->take.groupOf(VtStr()).channels.append(channel);
      set->channelNames.append(VtStr(name.c_str()));
    }
    set->rawData.data = new VhRawData();
    c.cameraSets.current = set;
    c._setMasterCameraSet(set);
    c.playRangeStartResult = 1;
    c.playRangeEndResult = 2;
    c.cameraSetFrameRangeResult = Impl::FrameRange(1, 2);
    c.motionFrames[1].push_back({1, VtPoint(0, 0, 0)});
    c.motionFrames[0].push_back({1, VtPoint(0, 0, 0)});
    c.trackReplace = true;
    for (int m = 1; m <= kMarkers; ++m) c.markerSelection.append(m);
    for (int k = 0; k < cameras; ++k)
      for (int m = 0; m < kMarkers; ++m) {
        float px, py;
        blobAt(m, 1, k, px, py);
        VtPoint2D r;
        VtImageToReference(px, py, kWidth, kHeight, 0.0f, r.x, r.y);
        c._setGlobId(c._addGlob(r, set, k + 1, 1), m + 1, set, k, 1);
      }
    WorkingImage image;
    runFrameLoad(c._frameLoadJob(1, set, 0), image);
    for (int m = 0; m < kMarkers; ++m) {
      float px, py;
      blobAt(m, 1, 0, px, py);
      set->imageTrackers[m + 1].grabTemplate(1, 10, image.width, image.height, image.pixels,
                                             ImagePoint{px, py});
    }
  }
  ~Scene() {
    c.cameraSets.current = nullptr;
    c.cameraSets.master = nullptr;
  }
  double step(int workers) {
    c.trackingWorkers = workers;
    c.sceneFrameResult = 1;
    c.calls.clear();
    c._workerPool();
    const auto start = std::chrono::steady_clock::now();
    c._trackAnalyze(1, false);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  typedef MainWindow::Impl Impl;
  pvtest::TempDir dir;
  pvtest::FakeMainWindow c;
  CameraSet* set = nullptr;
};

// The step's trace lines go to a closed stream while it is measured.
struct QuietStderr {
  QuietStderr() { std::cerr.setstate(std::ios::failbit); }
  ~QuietStderr() { std::cerr.clear(); }
};

void BM_TrackAnalyzeSerialVsParallel(benchmark::State& state) {
  const int cameras = int(state.range(0));
  Scene scene(cameras);
  const int cores = std::min(8, WorkerPool::coreCount());
  QuietStderr quiet;
  double serial = 0, parallel = 0;
  for (auto _ : state) {
    serial += scene.step(1);
    parallel += scene.step(cores);
  }
  const double n = double(state.iterations());
  state.counters["serial_periods"] = serial / n / kFramePeriod;
  state.counters["parallel_periods"] = parallel / n / kFramePeriod;
  state.counters["speedup"] = parallel > 0 ? serial / parallel : 0;
  state.counters["workers"] = cores;
  state.counters["tracks"] = cameras * kMarkers;
}
BENCHMARK(BM_TrackAnalyzeSerialVsParallel)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Confines this thread, and the threads it starts afterwards, to the first
// n of the cores it may use; the old mask comes back at the end.
class Pinning {
 public:
  Pinning() { sched_getaffinity(0, sizeof all_, &all_); }
  ~Pinning() { sched_setaffinity(0, sizeof all_, &all_); }
  bool to(int n) {
    cpu_set_t some;
    CPU_ZERO(&some);
    int k = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && k < n; ++cpu)
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &some);
        ++k;
      }
    return k == n && sched_setaffinity(0, sizeof some, &some) == 0;
  }

 private:
  cpu_set_t all_;
};

// Threads that each track every marker of camera 1 into frame 2 four times
// with trackers of their own, sharing nothing: the seconds they take together.
double independentTracks(const Scene& scene, const WorkingImage& image, int threads) {
  std::vector<std::map<int, ImageTracker> > trackers(size_t(threads), scene.set->imageTrackers);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&, t] {
      for (int m = 0; m < 4 * kMarkers; ++m) {
        float px, py;
        blobAt(m % kMarkers, 1, 0, px, py);
        SearchRequest r;
        r.x = px;
        r.y = py;
        r.radius = 10;
        r.weight1 = 1;
        r.weight2 = 0.01f;
        benchmark::DoNotOptimize(
            trackers[size_t(t)][m + 1].track(1, image.width, image.height, image.pixels, r));
      }
    });
  for (std::thread& t : running) t.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TrackAnalyzePinned(benchmark::State& state) {
  const int workers = int(state.range(0));
  Scene scene(8);
  WorkingImage image;
  runFrameLoad(scene.c._frameLoadJob(2, scene.set, 0), image);
  Pinning pin;
  if (!pin.to(workers)) {
    state.SkipWithError("not as many cores to pin to");
    return;
  }
  QuietStderr quiet;
  double serial = 0, parallel = 0, alone = 0, together = 0;
  for (auto _ : state) {
    pin.to(1);
    serial += scene.step(1);
    alone += independentTracks(scene, image, 1);
    pin.to(workers);
    parallel += scene.step(workers);
    together += independentTracks(scene, image, workers);
  }
  const double n = double(state.iterations());
  state.counters["serial_periods"] = serial / n / kFramePeriod;
  state.counters["parallel_periods"] = parallel / n / kFramePeriod;
  state.counters["speedup"] = parallel > 0 ? serial / parallel : 0;
  state.counters["free_speedup"] = together > 0 ? alone * workers / together : 0;
  state.counters["workers"] = workers;
  state.counters["tracks"] = 8 * kMarkers;
}
BENCHMARK(BM_TrackAnalyzePinned)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Per marker of one camera, on frame 2 from frame 1: the region and the
// match, or the match alone at the glob's place.
void predictAndMatch(benchmark::State& state, bool predict) {
  Scene scene(1);
  WorkingImage image;
  runFrameLoad(scene.c._frameLoadJob(2, scene.set, 0), image);
  const MainWindow::Impl::ImageView view{image.pixels, image.width, image.height};
  VtDArray<int> ids;
  for (int m = 1; m <= kMarkers; ++m) ids.append(m);
  const MainWindow::Impl::MarkerMotion motion = scene.c._markerMotion(1, 1, ids);
  std::ostringstream log;
  for (auto _ : state) {
    for (int i = 0; i < kMarkers; ++i) {
      MainWindow::Impl::SearchRegion region;
      if (predict) {
        const VtNullable<MainWindow::Impl::SearchRegion> r =
            scene.c._predictSearchRegion(motion, i, 1, scene.set, 0, 1, view);
        if (!r.isNull()) region = r.value();
      } else {
        float px, py;
        blobAt(i, 1, 0, px, py);
        region = scene.c._makeTrackTarget(px, py, i + 1, scene.set, 10.0f);
      }
      benchmark::DoNotOptimize(scene.c._trackMarker(region, i + 1, scene.set, 0, view, log));
      log.str("");
    }
    scene.c.calls.clear();
  }
  state.SetItemsProcessed(state.iterations() * kMarkers);
}

void BM_PredictSearchRegionAndMatch(benchmark::State& state) { predictAndMatch(state, true); }
void BM_MatchAlone(benchmark::State& state) { predictAndMatch(state, false); }
BENCHMARK(BM_PredictSearchRegionAndMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
