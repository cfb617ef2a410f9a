// Reading a compressed document through VtCompIFStream against the bare
// decompressor writing to /dev/null, and directory listings of a folder of
// numbered frame files against a bare readdir loop.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtProcess.h"

namespace {

// About 100 MB of document text, stored as a .gz file.
struct GzDocument {
  pvtest::TempDir dir;
  std::string path;
  // The uncompressed size: the base of all three throughput figures and of the short-read check.
  size_t bytes = 0;

  GzDocument() {
    std::string plain = dir.file("doc.txt");
    {
      // The block around this stream closes it, and so flushes the text to disk, before gzip reads
      // the file.
      std::ofstream out(plain);
      out << "Vyr Project File\nv3.00\n";
      // The length of the two header lines, 17 + 6 bytes with their newlines.
      bytes = 23;
      char line[160];
      for (int i = 0; bytes < 100u * 1000 * 1000; ++i) {
        // For i = 14 the record has NAME M14 and POSITION 0.014000 -1.500000 0.000000. A record
        // stays well under the 160 bytes of line; that matters because snprintf returns the
        // untruncated length, which write then uses.
        int n = snprintf(line, sizeof line, "MARKER {\n  NAME: M%d\n  POSITION: %.6f %.6f %.6f\n}\n", i % 97,
                         i * 0.001, -1.5 * (i % 13), 0.25 * (i % 7));
        out.write(line, n);
        bytes += size_t(n);
      }
    }
    path = plain + ".gz";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // With -c gzip writes to its standard output, here fd, and leaves its input in place. The wait
    // must come before the unlink below, or gzip might not have opened the text yet.
    VtWaitProgram(VtSpawnProgram({"gzip", "-6", "-c", plain.c_str()}, -1, fd));
    close(fd);
    unlink(plain.c_str());
  }
};

GzDocument& gzDocument() {
  static GzDocument doc;
  return doc;
}

// Each pass includes starting a process, and the decompressed bytes are thrown away by the kernel.
void BM_GzipToDevNull(benchmark::State& state) {
  GzDocument& doc = gzDocument();
  int devNull = open("/dev/null", O_WRONLY);
  for (auto _ : state) VtWaitProgram(VtSpawnProgram({"gzip", "-dc", doc.path.c_str()}, -1, devNull));
  close(devNull);
  // Counts uncompressed bytes, as the stream benchmarks do, so the rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.bytes));
}
// Real time is needed because the work is done in a child process, whose processor time the
// library does not count by default.
BENCHMARK(BM_GzipToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CompIFStreamRead(benchmark::State& state) {
  GzDocument& doc = gzDocument();
  std::vector<char> buf(1 << 16);
  // Adds up gcount rather than the buffer size: the last, partly filled block makes read fail, yet
  // its bytes still count. The loop ends when a read brings nothing.
  size_t total = 0;
  for (auto _ : state) {
    VtExceptionHandler h;
    VtCompIFStream in;
    in.open(doc.path.c_str(), h);
    while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) total += size_t(in.gcount());
    in.close();
  }
  // total runs over all passes, so it is compared with the document's size times the number of
  // passes.
  if (total != doc.bytes * state.iterations()) state.SkipWithError("short read");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.bytes));
}
BENCHMARK(BM_CompIFStreamRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same document taken line by line, which adds the search for newlines and the filling of a
// string to the plain block read.
void BM_CompIFStreamGetline(benchmark::State& state) {
  GzDocument& doc = gzDocument();
  for (auto _ : state) {
    VtExceptionHandler h;
    VtCompIFStream in;
    in.open(doc.path.c_str(), h);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
    in.close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.bytes));
}
BENCHMARK(BM_CompIFStreamGetline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 100,000 numbered frame files.
struct FrameFolder {
  pvtest::TempDir dir;
  // Creates empty files shot.000000.jpg to shot.099999.jpg. The zero padding makes all names
  // equally long, so order by name is also order by number.
  FrameFolder() {
    char name[64];
    for (int i = 0; i < 100000; ++i) {
      snprintf(name, sizeof name, "/shot.%06d.jpg", i);
      int fd = open((dir.path() + name).c_str(), O_WRONLY | O_CREAT, 0644);
      close(fd);
    }
  }
};

FrameFolder& frames() {
  static FrameFolder f;
  return f;
}

void BM_ReaddirLoop(benchmark::State& state) {
  const std::string& path = frames().dir.path();
  for (auto _ : state) {
    std::vector<std::string> names;
    // Skipping names that begin with a dot drops the entries "." and "..", which readdir also
    // returns, and leaves the 100,000 frame files.
    DIR* d = opendir(path.c_str());
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_ReaddirLoop)->Unit(benchmark::kMillisecond);

// What sorting by time needs at the least: the status of every entry.
void BM_ReaddirStatLoop(benchmark::State& state) {
  const std::string& path = frames().dir.path();
  for (auto _ : state) {
    std::vector<std::pair<std::string, time_t>> entries;
    // fstatat looks each name up relative to the open directory, so no full path has to be built
    // per entry; an entry whose status cannot be read is left out.
    DIR* d = opendir(path.c_str());
    struct stat st;
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.' && fstatat(dirfd(d), e->d_name, &st, 0) == 0)
        entries.emplace_back(e->d_name, st.st_mtime);
    closedir(d);
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_ReaddirStatLoop)->Unit(benchmark::kMillisecond);

void BM_ListDirectory(benchmark::State& state) {
  VtStr path(frames().dir.path().c_str());
  int type = int(state.range(0)), sort = int(state.range(1));
  // The pattern matches every file in the folder, so rows with and without it must list the same
  // number of names.
  const char* pattern = state.range(2) ? "shot.*.jpg" : nullptr;
  for (auto _ : state) {
    VtDArray<VtStr> names = VtListDirectory(path, type, sort, pattern);
    // The check holds for every row below, since the folder contains nothing but the frame files.
    if (names.count() != 100000) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(names.items());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
// (type, sort, pattern): all names; files matching a glob; files by name; newest first.
BENCHMARK(BM_ListDirectory)
    ->Args({VT_LIST_ALL, VT_SORT_NONE, 0})
    ->Args({VT_LIST_FILES, VT_SORT_NONE, 1})
    ->Args({VT_LIST_FILES, VT_SORT_NAME, 1})
    ->Args({VT_LIST_ALL, VT_SORT_NEWEST, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
