// One 640 x 480 colour frame of a local channel file turned into
// background-image words (read and decode), beside the read alone.
#include <benchmark/benchmark.h>

#include <string>

#include "hosts/VhChannelFrame.h"
#include "setup/ChannelFile.h"
#include "testsupport/TempDir.h"

namespace {

// Each benchmark makes its own four-frame channel file, opened once before timing, and cycles
// through frames 0 to 3, so neither loop includes the opening. Both read into a new buffer on
// every pass; only the first also decodes it. The directory is declared ahead of the file and so
// is destroyed after it.
struct OneChannel {
  OneChannel() {
    VtArray<ChannelFile::ChannelInfo> infos{ChannelFile::ChannelInfo::cameraImage(1, 'c', 640, 480)};
    path = dir.file("cam1.chn");
    ChannelFile::writeFile(path.c_str(), infos, 4, [](int, int, std::string& bytes) {
      bytes.assign(640 * 480 * 3, '\x5a');
      return true;
    });
    file.path = path.c_str();
    file.open();
  }
  pvtest::TempDir dir;
  std::string path;
  ChannelFile file;
};

void BM_ChannelFrameToImage(benchmark::State& state) {
  OneChannel c;
  int frame = 0;
  for (auto _ : state) {
    VtByteBuffer data;
    c.file.readFrame(0, frame++ % 4, data);
    VhChannelImage image;
    VhDecodeChannelFrame(c.file.channelInfos[0].description, data, image);
    benchmark::DoNotOptimize(image.pixels);
    // The decoded pixels belong to the caller, so each pass frees its own image, and that cost is
    // part of the time.
    delete[] image.pixels;
  }
}
BENCHMARK(BM_ChannelFrameToImage)->Unit(benchmark::kMicrosecond);

void BM_ChannelFrameReadOnly(benchmark::State& state) {
  OneChannel c;
  int frame = 0;
  for (auto _ : state) {
    VtByteBuffer data;
    c.file.readFrame(0, frame++ % 4, data);
    benchmark::DoNotOptimize(data.start);
  }
}
BENCHMARK(BM_ChannelFrameReadOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
