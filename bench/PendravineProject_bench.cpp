// Opening and saving a large project: 16 camera sets, each with raw data by
// reference and 10,000 frames x 4 cameras x 30 globs of glob ids inline.
// Open = readFile plus loading every glob-id holder against its raw data,
// beside read() of the same bytes and beside reading the same ids from
// ".gid" files; save = toFileSource of every holder plus writeFile, beside
// write(). 5,000 frames show whether the time stays linear.
// Install = the controller's openProject of the same sets, each with the
// sample's calibration, beside reading and loading those files alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "app/tests/FakeMainWindow.h"
#include "setup/FileObj.h"
#include "setup/PendravineProject.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Builds one big project in a temporary folder, then times opening, saving and installing it next
// to the bare reads and writes those jobs contain. project() makes the data for a frame count on
// first request, and installProject() derives from it a second project file that has calibrations.
// The benchmarks fetch these shared objects before their timed loop starts, so building them is
// not measured. Since later benchmarks reuse the same objects, a loop must leave them as it found
// them.
const int kSets = 16;
const int kCameras = 4;
const int kGlobs = 30;

// Holds the same take as files and in memory: the paths feed the benchmarks that read files, bytes
// feeds the ones that must not touch the disk, and holders feed the save. The raw data is filled
// first because the glob-id holders are loaded against it.
struct LargeProject {
  pvtest::TempDir dir;
  std::string project, rawPath, gidPath, bytes;
  VhRawData raw;
  std::vector<std::unique_ptr<FileObj<GlobIdData>>> holders;

  explicit LargeProject(int frames) {
    // The fixed seed gives the same ids in every run, so text sizes and times can be compared
    // between runs.
    std::mt19937 random(3);
    VhRDFrame frame;
    frame.setCameraCount(kCameras);
    for (int c = 0; c < kCameras; ++c) {
      frame.cameras[c] = new VhRDCamera(c + 1);
      frame.cameras[c]->globs.setCount(kGlobs, VhRDGlob{3, 1.0f, 2.0f});
    }
    // One frame object is added again and again with only its number changed, so every frame has
    // the same 4 x 30 globs; only the ids vary.
    for (int f = 1; f <= frames; ++f) {
      frame.number = f;
      raw.addFrame(frame);
    }
    raw.cameraCount = kCameras;
    rawPath = dir.file("take.raw");
    raw.writeFile(rawPath.c_str());
    GlobIdData ids(frames, kCameras);
    // For 10,000 frames this makes 10,000 x 4 x 30 = 1,200,000 ids, each from 0 to 39. The 16 sets
    // repeat them, so the project file carries 19,200,000.
    for (int f = 1; f <= frames; ++f)
      for (int c = 1; c <= kCameras; ++c) {
        VhGIDFrameCam* r = ids.newFrameCam(f, c, kGlobs);
        for (short& id : r->ids) id = short(random() % 40);
      }
    gidPath = dir.file("take.gid");
    ids.writeFile(gidPath.c_str());
    std::ostringstream text;
    // The ids are turned to text once; that text becomes the inline contents of each set and the
    // source of each holder.
    ids.write(text);
    PendravineProject p;
    for (int s = 0; s < kSets; ++s) {
      p.cameraSets.emplace_back();
      p.cameraSets.back().rawData.path = rawPath.c_str();
      p.cameraSets.back().globIds.contents = text.str().c_str();
      p.cameraSets.back().globIds.path = gidPath.c_str();
    }
    project = dir.file("large.pvp");
    p.writeFile(project.c_str());
    bytes = pvtest::TempDir::read(project);
    for (int s = 0; s < kSets; ++s) {
      holders.emplace_back(new FileObj<GlobIdData>);
      FileSource source;
      source.contents = text.str().c_str();
      holders.back()->load(source, raw);
    }
  }
};

// Keeps one project per frame count until the program ends. The map owns it through a pointer, so
// the returned reference stays valid when another size is added.
LargeProject& project(int frames) {
  static std::map<int, std::unique_ptr<LargeProject>> projects;
  std::unique_ptr<LargeProject>& p = projects[frames];
  if (!p) p.reset(new LargeProject(frames));
  return *p;
}

// The raw data is already in memory, so its files are not read here. The project and each id
// holder are destroyed inside the loop, so freeing them counts in the time.
void BM_ProjectOpen(benchmark::State& state) {
  LargeProject& large = project(int(state.range(0)));
  for (auto _ : state) {
    PendravineProject p;
    // A failure ends the program, because a time for a project that was only partly loaded would
    // look like a good result.
    if (!p.readFile(large.project.c_str())) abort();
    for (const PendravineProject::CameraSet& d : p.cameraSets) {
      FileObj<GlobIdData> ids;
      if (!ids.load(d.globIds, large.raw)) abort();
    }
  }
}
BENCHMARK(BM_ProjectOpen)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ProjectReadOnly(benchmark::State& state) {
  LargeProject& large = project(int(state.range(0)));
  for (auto _ : state) {
    // The stream takes its own copy of the bytes in each pass, so that copy is part of the
    // measured time.
    std::istringstream in(large.bytes);
    PendravineProject p;
    if (!p.read(in)) abort();
  }
}
BENCHMARK(BM_ProjectReadOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ProjectGlobIdFilesAsPeer(benchmark::State& state) {
  LargeProject& large = project(int(state.range(0)));
  for (auto _ : state)
    for (int s = 0; s < kSets; ++s) {
      // All sixteen passes read the same file, matching the sets of the project, which share one
      // text.
      GlobIdData ids;
      if (!ids.readFile(large.gidPath.c_str(), large.raw)) abort();
    }
}
BENCHMARK(BM_ProjectGlobIdFilesAsPeer)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ProjectSave(benchmark::State& state) {
  LargeProject& large = project(int(state.range(0)));
  // Each pass writes over the same file, so the folder does not grow with the number of
  // iterations.
  const std::string out = large.dir.file("saved.pvp");
  for (auto _ : state) {
    PendravineProject p;
    for (auto& h : large.holders) {
      p.cameraSets.emplace_back();
      p.cameraSets.back().rawData.path = large.rawPath.c_str();
      if (!h->toFileSource(p.cameraSets.back().globIds)) abort();
    }
    if (!p.writeFile(out.c_str())) abort();
  }
}
BENCHMARK(BM_ProjectSave)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ProjectWriteOnly(benchmark::State& state) {
  // The project is parsed once before the loop; each pass then writes to a new stream, whose
  // growth is timed too.
  LargeProject& large = project(int(state.range(0)));
  std::istringstream in(large.bytes);
  PendravineProject p;
  p.read(in);
  for (auto _ : state) {
    std::ostringstream out;
    p.write(out);
    benchmark::DoNotOptimize(out.tellp());
  }
}
BENCHMARK(BM_ProjectWriteOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

// The large project again, each set with the sample generator's
// four-camera calibration, as the controller opens it.
struct InstallProject {
  std::string path, calibration;
  // Only the calibration file of the sample is used, so two small frames are enough. The camera
  // count has to agree with the four cameras of the raw data.
  explicit InstallProject(LargeProject& large) {
    SampleSettings s;
    s.cameras = kCameras;
    s.frames = 2;
    s.width = 160;
    s.height = 120;
    const std::string sampleDir = large.dir.file("sample");
    if (!writeSampleProject(VtStr(sampleDir.c_str()), s)) abort();
    calibration = sampleDir + "/" + kSampleCalibrationFile;
    PendravineProject p;
    if (!p.readFile(large.project.c_str())) abort();
    for (PendravineProject::CameraSet& d : p.cameraSets) d.calibration.path = calibration.c_str();
    p.cameraSets[0].isMaster = true;
    // Saved under its own name, which leaves the large project without calibrations for the other
    // benchmarks. The file lies in the LargeProject's folder and goes with it.
    path = large.dir.file("install.pvp");
    if (!p.writeFile(path.c_str())) abort();
  }
};

InstallProject& installProject(int frames) {
  static std::map<int, std::unique_ptr<InstallProject>> projects;
  std::unique_ptr<InstallProject>& p = projects[frames];
  if (!p) p.reset(new InstallProject(project(frames)));
  return *p;
}

void BM_ProjectInstall(benchmark::State& state) {
  InstallProject& install = installProject(int(state.range(0)));
  // One window serves all passes, so from the second pass on the time includes replacing the sets
  // opened before. The count check would catch sets that pile up: 32 instead of 16.
  pvtest::FakeMainWindow fake;
  fake.importTakeResult = true;
  for (auto _ : state) {
    // Errors recorded by an earlier pass are dropped, so each opening starts with an empty
    // handler.
    VtGlobalExceptionHandler().clear();
    if (!fake.openProject(install.path.c_str()) || fake.cameraSets.sets.count() != kSets) abort();
  }
}
BENCHMARK(BM_ProjectInstall)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same files read and loaded into holders, without installing them.
void BM_ProjectInstallFilesAlone(benchmark::State& state) {
  InstallProject& install = installProject(int(state.range(0)));
  for (auto _ : state) {
    PendravineProject p;
    if (!p.readFile(install.path.c_str())) abort();
    for (const PendravineProject::CameraSet& d : p.cameraSets) {
      // Unlike BM_ProjectOpen, this loads the raw data from its file for each set. It has to come
      // first, since the ids are loaded against *raw.data. The holders die at the end of each
      // turn, so one set is in memory at a time.
      FileObj<VhRawData> raw;
      FileObj<GlobIdData> ids;
      FileObj<VhCalibration> calibration;
      if (!raw.load(d.rawData) || !ids.load(d.globIds, *raw.data) || !calibration.load(d.calibration))
        abort();
    }
  }
}
BENCHMARK(BM_ProjectInstallFilesAlone)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
