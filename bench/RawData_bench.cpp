// Raw data files of a long take: 10,000 frames x 16 cameras x 30 globs,
// in text and binary, against the plain cost of getting the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/NumberScan.h"
#include "capture/VhRawData.h"
#include "capture/VhRawDataReader.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const int kFrames = 10000;
const int kCameras = 16;
const int kGlobs = 30;

struct TakeFiles {
  pvtest::TempDir dir;
  std::string text, binary;
  std::string textBytes;  // the text file's content, for the token scan
  int64_t textSize = 0, binarySize = 0;

  TakeFiles() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 511.0f);
    VhRawData data;
    VhRDFrame frame;
    frame.setCameraCount(kCameras);
    for (int c = 0; c < kCameras; ++c) {
      frame.cameras[c] = new VhRDCamera(c + 1);
      frame.cameras[c]->globs.setCount(kGlobs);
    }
    for (int f = 1; f <= kFrames; ++f) {
      frame.number = f;
      for (int c = 0; c < kCameras; ++c)
        for (VhRDGlob& g : frame.cameras[c]->globs)
          g = {int(random() % 40) + 1, coordinate(random), coordinate(random)};
      data.addFrame(frame);
    }
    text = dir.file("take.raw");
    binary = dir.file("take.rawb");
    data.fileFormat = 1;
    data.writeFile(text.c_str());
    data.fileFormat = 2;
    data.writeFile(binary.c_str());
    textBytes = pvtest::TempDir::read(text);
    textSize = int64_t(textBytes.size());
    binarySize = int64_t(pvtest::TempDir::read(binary).size());
    if (VtGlobalExceptionHandler().hasError()) VtPrintExceptions();
  }
};

TakeFiles& files() {
  static TakeFiles take;  // built on first use, removed at exit
  return take;
}

// Reading only: the destruction of what was read is not timed.
void readFile(benchmark::State& state, const std::string& path, int64_t size) {
  for (auto _ : state) {
    VhRawData* data = new VhRawData;
    if (!data->readFile(path.c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data->frameCount);
    state.PauseTiming();
    delete data;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
}

// The floor of any reader of this model: the frames, cameras and glob
// arrays built from 16-bit coordinates already in memory, without parsing.
// Each frame's cameras and globs are made in one allocation, as the readers
// make them.
void BM_BuildModelOnly(benchmark::State& state) {
  std::vector<uint16_t> xy(size_t(kFrames) * kCameras * kGlobs * 2, 1000);
  const std::vector<int> counts(kCameras, kGlobs);
  for (auto _ : state) {
    VhRawData* data = new VhRawData;
    data->cameraCount = kCameras;
    data->frames.setCount(kFrames);
    const uint16_t* p = xy.data();
    for (int f = 0; f < kFrames; ++f) {
      VhRDFrame* frame = new VhRDFrame;
      frame->number = f + 1;
      VhRDGlob* g = frame->makeCameras(kCameras, counts.data());
      for (int k = 0; k < kCameras * kGlobs; ++k, p += 2) g[k] = {1, p[0] / 128.0f, p[1] / 128.0f};
      data->frames[f] = frame;
    }
    data->frameCount = kFrames;
    benchmark::DoNotOptimize(data->frames[0]);
    state.PauseTiming();
    delete data;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * files().binarySize);
}

// The same with a camera and a glob array allocated one by one, as code
// that builds frames itself does.
void BM_BuildModelPerCamera(benchmark::State& state) {
  std::vector<uint16_t> xy(size_t(kFrames) * kCameras * kGlobs * 2, 1000);
  for (auto _ : state) {
    VhRawData* data = new VhRawData;
    data->cameraCount = kCameras;
    data->frames.setCount(kFrames);
    const uint16_t* p = xy.data();
    for (int f = 0; f < kFrames; ++f) {
      VhRDFrame* frame = new VhRDFrame;
      frame->number = f + 1;
      frame->setCameraCount(kCameras);
      for (int c = 0; c < kCameras; ++c) {
        VhRDCamera* camera = new VhRDCamera(c + 1);
        camera->globs.setCount(kGlobs);
        for (VhRDGlob& g : camera->globs) {
          g = {1, p[0] / 128.0f, p[1] / 128.0f};
          p += 2;
        }
        frame->cameras[c] = camera;
      }
      data->frames[f] = frame;
    }
    data->frameCount = kFrames;
    benchmark::DoNotOptimize(data->frames[0]);
    state.PauseTiming();
    delete data;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * files().binarySize);
}

// The copy a document holder keeps as its saved snapshot after every load.
// The copy lands at the top of the heap, which the allocator gives back to
// the system when it is freed, so this includes the kernel's cost of fresh
// pages, as the first read of a take into a new process does.
void BM_CopyBinaryTake(benchmark::State& state) {
  VhRawData data;
  data.readFile(files().binary.c_str());
  for (auto _ : state) {
    VhRawData* copy = new VhRawData(data);
    benchmark::DoNotOptimize(copy->frames[0]);
    state.PauseTiming();
    delete copy;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * files().binarySize);
}

void writeFile(benchmark::State& state, int format) {
  VhRawData data;
  data.readFile(files().binary.c_str());
  data.fileFormat = format;
  std::string path = files().dir.file(format == 1 ? "out.raw" : "out.rawb");
  for (auto _ : state)
    if (!data.writeFile(path.c_str())) state.SkipWithError("write failed");
  struct stat st;
  if (stat(path.c_str(), &st) == 0) state.SetBytesProcessed(state.iterations() * int64_t(st.st_size));
}

void plainRead(benchmark::State& state, const std::string& path, int64_t size) {
  std::vector<char> buf(1 << 16);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    int64_t total = 0;
    for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) total += n;
    close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_RawReadText(benchmark::State& s) { readFile(s, files().text, files().textSize); }
void BM_RawReadBinary(benchmark::State& s) { readFile(s, files().binary, files().binarySize); }
void BM_PlainReadText(benchmark::State& s) { plainRead(s, files().text, files().textSize); }
void BM_PlainReadBinary(benchmark::State& s) { plainRead(s, files().binary, files().binarySize); }
void BM_RawWriteText(benchmark::State& s) { writeFile(s, 1); }
void BM_RawWriteBinary(benchmark::State& s) { writeFile(s, 2); }

// The floor for any reader of this format: the text file's bytes split
// into tokens and every number converted, as the reader must, nothing else.
void BM_TokenScanText(benchmark::State& state) {
  const std::string& text = files().textBytes;
  for (auto _ : state) benchmark::DoNotOptimize(VbSumOfTokens(text));
  state.SetBytesProcessed(state.iterations() * files().textSize);
}

void randomFrames(benchmark::State& state, const std::string& path) {
  std::mt19937 random(3);
  for (auto _ : state) {
    VhRawDataReader reader{VtStr(path.c_str())};
    if (!reader.buildIndex()) state.SkipWithError("index failed");
    VhRDFrame frame;
    for (int i = 0; i < 1000; ++i)
      if (!reader.readFrame(int(random() % kFrames) + 1, frame)) state.SkipWithError("frame failed");
    benchmark::DoNotOptimize(frame.number);
  }
}

void BM_IndexAnd1000RandomFramesText(benchmark::State& s) { randomFrames(s, files().text); }
void BM_IndexAnd1000RandomFramesBinary(benchmark::State& s) { randomFrames(s, files().binary); }

}  // namespace

BENCHMARK(BM_PlainReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenScanText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexAnd1000RandomFramesText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildModelOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildModelPerCamera)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBinaryTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexAnd1000RandomFramesBinary)->Unit(benchmark::kMillisecond);
