// The file dialog on a folder of 100,000 frame files: its refresh by name
// and by time beside the bare listing and sort, and counting a numbered
// sequence beside finding its frame files.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchDisplay.h"
#include "bench/RemoveAtExit.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtFrameFiles.h"
#include "toolkit/VtPath.h"
#include "widgets/VuLoadBkgImageDialog.h"
#include "widgets/VwFSDialog.h"

namespace {

// The folder holds this many frame files, numbered from 1, besides its configuration file.
const int kFiles = 100000;

// Built on the first call, which each benchmark makes before its timed loop, so writing the files
// is never timed. The TempDir is never deleted, so its destructor does not run; the path goes to
// removeAtExit instead.
pvtest::TempDir& frameFolder() {
  static pvtest::TempDir* dir = [] {
    auto* d = new pvtest::TempDir;
    pvbench::removeAtExit(d->path());
    for (int i = 1; i <= kFiles; ++i) d->write("take_" + std::to_string(i) + ".rgb", "");
    // Hidden names must not make the listing quadratic.
    std::string config = "Zentu Studios Directory Configuration File\nv1.00\nHIDDEN_FILES {\n";
    // Hides take_7.rgb, take_14.rgb and so on to take_7000.rgb: 1000 names, each of which exists
    // in the folder.
    for (int i = 1; i <= 1000; ++i) config += "  \"take_" + std::to_string(i * 7) + ".rgb\"\n";
    d->write(".zentu_dir_config", config + "}\n");
    return d;
  }();
  return *dir;
}

// The argument is the sort, 1 or 2, the same values BM_FileDialogRefresh gives to sortMode, so
// rows with equal arguments belong together.
void BM_ListDirectoryAndSort(benchmark::State& state) {
  const std::string dir = frameFolder().path();
  for (auto _ : state) {
    VtDArray<VtStr> names = VtListDirectory(dir.c_str(), 1, int(state.range(0)), nullptr);
    benchmark::DoNotOptimize(names.count());
  }
}
BENCHMARK(BM_ListDirectoryAndSort)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FileDialogRefresh(benchmark::State& state) {
  if (!pvbench::haveDisplay(state)) return;
  pvbench::BenchDisplay& d = pvbench::benchDisplay();
  const std::string dir = frameFolder().path() + "/";
  VwFSDialog dialog(VtStr("bench"));
  // Set before the dialog gets its directory and widgets, so that the whole run uses one sort.
  dialog.sortMode = int(state.range(0));
  dialog.setDirectory(dir.c_str(), false);
  dialog.create(d.form, "benchFileDialog");
  for (auto _ : state) dialog.refresh();
  // Read after the timed loop; the count shows how many entries the dialog really listed.
  state.counters["files"] = double(dialog.fileList.keyedList()->count());
}
// A fixed count of two keeps the library from repeating a slow refresh until its minimum time is
// reached.
BENCHMARK(BM_FileDialogRefresh)->Arg(1)->Arg(2)->Iterations(2)->Unit(benchmark::kMillisecond);

// Both arrays are made anew in each pass, so the search starts with empty results and their growth
// and release are part of the time.
void BM_FindFrameFilesOfAFolder(benchmark::State& state) {
  const std::string dir = frameFolder().path();
  for (auto _ : state) {
    VtDArray<VtStr> names;
    VtDArray<int> frames;
    benchmark::DoNotOptimize(VtFindFrameFiles(dir.c_str(), "take_#.rgb", -1, -1, 1, &names, &frames));
  }
}
BENCHMARK(BM_FindFrameFilesOfAFolder)->Unit(benchmark::kMillisecond);

// Stands in for the real dialog without any widgets: it answers as a created dialog set to a
// numbered sequence, take_#.rgb in dir, and ignores whatever it is told to show.
class CountOnly : public VuLoadBkgImageDialog {
 public:
  bool isUncreated() const override { return false; }
  void setTitle(const char*) override {}
  void show() override {}
  void hide() override {}
  void showError(int, const char*) override {}
  void showLowerForm(bool) override {}
  void showNumberedForm(bool) override {}
  bool isSingleSet() override { return false; }
  void setSingle(bool, bool) override {}
  bool isNumberedSet() override { return true; }
  void setNumbered(bool) override {}
  VtStr directory() override { return dir; }
  void setDirectory(const VtStr& t) override { dir = t; }
  VtStr fileTemplate() override { return "take_#.rgb"; }
  void setFileTemplate(const VtStr&) override {}
  VtStr filePath() override { return VtStr(); }
  void setFilePath(const VtStr&) override {}
  void setBrowseDirectory(const VtStr&) override {}
  // Returns true without writing through the pointer, as getEnd and getStep do, so the caller's
  // variable keeps the value it had.
  bool getStart(int*, int, bool) override { return true; }
  void setStart(int) override {}
  bool getEnd(int*, int, bool) override { return true; }
  void setEnd(int) override {}
  bool getStep(int*, int, bool) override { return true; }
  void setStep(int) override {}
  void setTotal(int) override {}
  void clearTotal() override {}
  VtStr dir;
};

void BM_CountFrames(benchmark::State& state) {
  CountOnly c;
  c.dir = frameFolder().path().c_str();
  for (auto _ : state) {
    // Reset in each pass because countFrames gets their addresses and could leave other values for
    // the next pass.
    int start = -1, end = -1, step = 3;
    benchmark::DoNotOptimize(c.countFrames(1, &start, &end, &step));
  }
}
BENCHMARK(BM_CountFrames)->Unit(benchmark::kMillisecond);

}  // namespace
