// The road without a display, as pendravine-batch runs it.
//
// BM_BatchRoadSteps: each step on the sample take (4 cameras, 60 frames of
// 320 x 240) in a window-less controller, timed per camera-frame, beside
// what each cannot do without, measured in the same run: Generate Raw Data
// against loading every picture and finding its globs
// (generate_to_load_and_find, to stay within 1.3), auto id and tracking
// against the markers of a camera-frame times one track of one marker on
// the take's own pictures (autoid_to_tracks, track_to_tracks, to stay
// within 2).
//
// BM_BatchJobs/N: pendravine-batch with N jobs on ten small sample takes;
// speedup_over_1 is the time of 1 job over this one's in the same run, with
// the machine's load average before and after and its cores beside it.
//
// BM_BatchDay and BM_BatchTrackWorkers: a day of one long take beside
// short ones, with the cores shared and with one thread a take, and one
// take's tracking with 1 and 8 workers (see below).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/FrameLoad.h"
#include "app/sample/SampleProject.h"
#include "bench/RemoveAtExit.h"
#include "mainwindow/images/GlobFinding.h"
#include "road/HeadlessController.h"
#include "road/RoadSteps.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

extern char** environ;

namespace {

double secondsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The controller's traces go nowhere while it is timed.
struct QuietStreams {
  QuietStreams() : out(dup(1)), err(dup(2)) {
    fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  ~QuietStreams() {
    fflush(stdout);
    fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
  }
  int out, err;
};

// Every camera-frame loaded into a private buffer and searched: what
// Generate Raw Data's results rest on, with nothing else.
int loadAndFind(HeadlessController& c, road::FrameRange range) {
  CameraSet* set = c.cameraSets.current;
  const int cameras = set->cameraCount();
  std::vector<IntensityLUT> tables(static_cast<size_t>(cameras));
  for (int i = 0; i < cameras; ++i) {
    tables[size_t(i)].build(set->colorData[i].markerColors, set->colorData[i].backgroundColors);
    if (i > 0) {
      tables[size_t(i)] = tables[0];  // the sample's cameras share their colours
    } else {
      tables[0].expand();
    }
  }
  std::vector<uint8_t> match;
  const int capacity = HeadlessController::kGlobRunCapacity;
  std::vector<GlobRun> runs(size_t(capacity), GlobRun{});
  FoundGlob found[kMaxFoundGlobs];
  int globs = 0;
  for (int f = range.first; f <= range.second; ++f)
    for (int i = 0; i < cameras; ++i) {
      WorkingImage image;
      if (!runFrameLoad(c._frameLoadJob(f, set, i), image)) continue;
      match.resize(size_t(image.width) * size_t(image.height));
      computeMatchBuffer(image.pixels, image.width, image.height, tables[size_t(i)], true, match.data());
      const int n =
          findMatchRuns(match.data(), image.width, image.height, c.matchThreshold, runs.data(), capacity);
      globs += labelGlobRuns(runs.data(), n, image.width, image.height, found);
    }
  return globs;
}

// One track of one marker: the last camera's first tracked marker from
// frame 2 to frame 3, its template as tracking left it.
double oneTrackSeconds(HeadlessController& c, int repeats) {
  CameraSet* set = c.cameraSets.current;
  const int camera = set->cameraCount() - 1;
  const VhGIDFrameCam* record = c._globIdRecord(2, camera + 1, set);
  int id = 0;
  for (int g = 0; record && g < record->ids.count() && id == 0; ++g) id = record->ids[g];
  if (id == 0) return 0;
  WorkingImage image;
  if (!runFrameLoad(c._frameLoadJob(3, set, camera), image)) return 0;
  MainWindow::Impl::ImageView view;
  view.pixels = image.pixels;
  view.width = image.width;
  view.height = image.height;
  const VtNullable<MainWindow::Impl::SearchRegion> region =
      c._predictFromGlobDisplacement(id, 1, 2, set, camera, view);
  if (region.isNull()) return 0;
  std::ostringstream log;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < repeats; ++k) {
    const MainWindow::Impl::TrackResult r = c._trackMarker(region.value(), id, set, camera, view, log);
    benchmark::DoNotOptimize(r);
    log.str("");
  }
  return secondsSince(start) / repeats;
}

void BM_BatchRoadSteps(benchmark::State& state) {
  pvtest::TempDir dir;
  if (!writeSampleProject(VtStr(dir.path().c_str()), SampleSettings())) {
    state.SkipWithError("the sample could not be written");
    return;
  }
  const SampleSettings settings;
  const double cameraFrames = double(settings.cameras) * settings.frames;
  const double stepCameraFrames = double(settings.cameras) * (settings.frames - 1);
  double generate = 0, loadFind = 0, id = 0, autoId = 0, track = 0, analyze = 0, oneTrack = 0, markers = 0;
  for (auto _ : state) {
    QuietStreams quiet;
    HeadlessController c;
    VtGlobalExceptionHandler().clear();
    if (!c.openProject(dir.file(kSampleProjectFile).c_str()) || !c.cameraSets.current) {
      state.SkipWithError("the sample did not open");
      return;
    }
    const road::FrameRange range(1, settings.frames);
    c._markTimesFromFrames(range.first, range.second);
    auto t = std::chrono::steady_clock::now();
    loadAndFind(c, range);
    const double lf = secondsSince(t);
    t = std::chrono::steady_clock::now();
    road::generateRawData(c, range, c.processingOperation, nullptr);
    const double g = secondsSince(t);
    t = std::chrono::steady_clock::now();
    road::idFromMotion(c, 1, nullptr);
    id += secondsSince(t);
    t = std::chrono::steady_clock::now();
    const road::Result a = road::autoIdForward(c, range, nullptr);
    autoId += secondsSince(t);
    t = std::chrono::steady_clock::now();
    const road::Result tr = road::trackForward(c, range, nullptr);
    track += secondsSince(t);
    t = std::chrono::steady_clock::now();
    road::analyzeRange(c, range, nullptr);
    analyze += secondsSince(t);
    oneTrack += oneTrackSeconds(c, 200);
    markers += a.frames > 0 ? double(a.ids) / a.frames : 0;
    if (a.frames != int(stepCameraFrames) || tr.frames != int(stepCameraFrames))
      state.SkipWithError("auto id or tracking stopped before the last frame");
    generate += g;
    loadFind += lf;
    state.SetIterationTime(g + lf);
  }
  const double n = double(state.iterations());
  const double us = 1e6 / n;
  state.counters["generate_us_per_camera_frame"] = generate * us / cameraFrames;
  state.counters["load_and_find_us_per_camera_frame"] = loadFind * us / cameraFrames;
  state.counters["generate_to_load_and_find"] = loadFind > 0 ? generate / loadFind : 0;
  state.counters["id_from_motion_us_per_camera"] = id * us / settings.cameras;
  state.counters["autoid_us_per_camera_frame"] = autoId * us / stepCameraFrames;
  state.counters["track_us_per_camera_frame"] = track * us / stepCameraFrames;
  state.counters["analyze_us_per_frame"] = analyze * us / settings.frames;
  state.counters["one_track_us"] = oneTrack * us;
  state.counters["markers_per_camera_frame"] = markers / n;
  const double tracks = oneTrack / n * (markers / n);
  state.counters["autoid_to_tracks"] = tracks > 0 ? autoId / n / stepCameraFrames / tracks : 0;
  state.counters["track_to_tracks"] = tracks > 0 ? track / n / stepCameraFrames / tracks : 0;
}
BENCHMARK(BM_BatchRoadSteps)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Jobs ----

struct Takes {
  Takes() {
    const std::vector<std::vector<int>> sizes = {
        {2, 24, 160, 120}, {4, 20, 240, 180}, {2, 40, 320, 240}, {4, 28, 256, 192}, {2, 18, 192, 144},
        {4, 24, 320, 240}, {2, 32, 240, 180}, {4, 16, 200, 150}, {4, 32, 320, 240}, {2, 20, 160, 120}};
    for (size_t i = 0; i < sizes.size(); ++i) {
      SampleSettings s;
      s.cameras = sizes[i][0];
      s.frames = sizes[i][1];
      s.width = sizes[i][2];
      s.height = sizes[i][3];
      const std::string folder = dir.file("take" + std::to_string(i + 1));
      if (!writeSampleProject(VtStr(folder.c_str()), s)) continue;
      projects.push_back(folder + "/" + kSampleProjectFile);
      pristine.push_back(pvtest::TempDir::read(projects.back()));
      cameraFrames += double(s.cameras) * s.frames;
    }
  }
  void restore() const {
    for (size_t i = 0; i < projects.size(); ++i)
      std::ofstream(projects[i], std::ios::binary | std::ios::trunc) << pristine[i];
  }
  pvtest::TempDir dir;
  std::vector<std::string> projects;
  std::vector<std::string> pristine;
  double cameraFrames = 0;
};

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

int runBatch(const std::vector<std::string>& args) {
  std::vector<std::string> all = {PV_BATCH_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_BatchJobs(benchmark::State& state) {
  static Takes* takes = pvbench::madeForTheRun<Takes>();
  static double oneJob = 0;
  if (takes->projects.size() != 10) {
    state.SkipWithError("the takes could not be written");
    return;
  }
  const int jobs = int(state.range(0));
  std::vector<std::string> args = {"--jobs", std::to_string(jobs)};
  args.insert(args.end(), takes->projects.begin(), takes->projects.end());
  const double loadBefore = loadAverage();
  double total = 0;
  for (auto _ : state) {
    takes->restore();
    const auto start = std::chrono::steady_clock::now();
    if (runBatch(args) != 0) {
      state.SkipWithError("pendravine-batch failed");
      return;
    }
    const double took = secondsSince(start);
    total += took;
    state.SetIterationTime(took);
  }
  const double mean = total / double(state.iterations());
  if (jobs == 1) oneJob = mean;
  state.counters["speedup_over_1"] = oneJob > 0 && mean > 0 ? oneJob / mean : 0;
  state.counters["us_per_camera_frame"] = mean * 1e6 / takes->cameraFrames;
  state.counters["load1_before"] = loadBefore;
  state.counters["load1_after"] = loadAverage();
  state.counters["cores"] = double(sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_BatchJobs)->Arg(1)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- A day of one long take and eleven short ones ----

// BM_BatchDay/0: one 1000-frame take (4 cameras of 160 x 120) and eleven
// 60-frame sample takes with --jobs 12, the takes tracking on the cores the
// ended ones leave; BM_BatchDay/1: the same with one thread a take
// (PV_BATCH_TAKE_THREADS=1), in the same run. speedup_over_one_thread is
// the time of /1 over this one's, beside the load average before and after
// and the cores.
struct Day {
  Day() {
    SampleSettings longTake;
    longTake.frames = 1000;
    longTake.width = 160;
    longTake.height = 120;
    add("long", longTake);
    for (int i = 0; i < 11; ++i) add("short" + std::to_string(i + 1), SampleSettings());
  }
  void add(const std::string& name, const SampleSettings& s) {
    const std::string folder = dir.file(name);
    if (!writeSampleProject(VtStr(folder.c_str()), s)) return;
    projects.push_back(folder + "/" + kSampleProjectFile);
    pristine.push_back(pvtest::TempDir::read(projects.back()));
  }
  void restore() const {
    for (size_t i = 0; i < projects.size(); ++i)
      std::ofstream(projects[i], std::ios::binary | std::ios::trunc) << pristine[i];
  }
  pvtest::TempDir dir;
  std::vector<std::string> projects;
  std::vector<std::string> pristine;
};

void BM_BatchDay(benchmark::State& state) {
  static Day* day = pvbench::madeForTheRun<Day>();
  static double oneThread = 0;
  if (day->projects.size() != 12) {
    state.SkipWithError("the takes could not be written");
    return;
  }
  const bool single = state.range(0) == 1;
  std::vector<std::string> args = {"--jobs", "12"};
  args.insert(args.end(), day->projects.begin(), day->projects.end());
  if (single)
    setenv("PV_BATCH_TAKE_THREADS", "1", 1);
  else
    unsetenv("PV_BATCH_TAKE_THREADS");
  const double loadBefore = loadAverage();
  double total = 0;
  for (auto _ : state) {
    day->restore();
    const auto start = std::chrono::steady_clock::now();
    const int status = runBatch(args);
    const double took = secondsSince(start);
    if (status != 0) {
      state.SkipWithError("pendravine-batch failed");
      break;
    }
    total += took;
    state.SetIterationTime(took);
  }
  unsetenv("PV_BATCH_TAKE_THREADS");
  const double mean = state.iterations() > 0 ? total / double(state.iterations()) : 0;
  if (single) oneThread = mean;
  state.counters["speedup_over_one_thread"] = oneThread > 0 && mean > 0 ? oneThread / mean : 0;
  state.counters["load1_before"] = loadBefore;
  state.counters["load1_after"] = loadAverage();
  state.counters["cores"] = double(sysconf(_SC_NPROCESSORS_ONLN));
}
// One thread a take first, so that the shared run's speed-up is known.
BENCHMARK(BM_BatchDay)->Arg(1)->Arg(0)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// BM_BatchTrackWorkers/N: the track step of one sample take (8 cameras,
// 120 frames of 640 x 480) with N workers: one worker tracks the cameras one
// after another, more track them side by side, a camera a worker, each
// reading and decoding its own pictures; speedup_over_1 against /1 in the
// same run (at least 4 with 8 workers on 8 free cores), beside the load
// average.
void BM_BatchTrackWorkers(benchmark::State& state) {
  static pvtest::TempDir* dir = nullptr;
  static double oneWorker = 0;
  SampleSettings settings;
  settings.cameras = 8;
  settings.frames = 120;
  settings.width = 640;
  settings.height = 480;
  if (!dir) {
    dir = new pvtest::TempDir;
    if (!writeSampleProject(VtStr(dir->path().c_str()), settings)) {
      state.SkipWithError("the sample could not be written");
      return;
    }
  }
  const int workers = int(state.range(0));
  const double loadBefore = loadAverage();
  double total = 0;
  for (auto _ : state) {
    QuietStreams quiet;
    HeadlessController c;
    VtGlobalExceptionHandler().clear();
    if (!c.openProject(dir->file(kSampleProjectFile).c_str()) || !c.cameraSets.current) {
      state.SkipWithError("the sample did not open");
      return;
    }
    const road::FrameRange range(1, settings.frames);
    c._markTimesFromFrames(range.first, range.second);
    road::generateRawData(c, range, c.processingOperation, nullptr);
    road::idFromMotion(c, 1, nullptr);
    c.trackingWorkers = workers;
    const auto start = std::chrono::steady_clock::now();
    const road::Result r = road::trackForward(c, range, nullptr);
    const double took = secondsSince(start);
    if (r.frames != settings.cameras * (settings.frames - 1)) state.SkipWithError("tracking stopped early");
    total += took;
    state.SetIterationTime(took);
  }
  const double mean = total / double(state.iterations());
  if (workers == 1) oneWorker = mean;
  state.counters["speedup_over_1"] = oneWorker > 0 && mean > 0 ? oneWorker / mean : 0;
  state.counters["load1_before"] = loadBefore;
  state.counters["load1_after"] = loadAverage();
  state.counters["cores"] = double(sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_BatchTrackWorkers)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
