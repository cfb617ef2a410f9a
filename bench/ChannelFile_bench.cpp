// Playing a take's camera channel from a local channel file: 1,000
// consecutive 640 x 480 x 3 frames fetched as the main window does (open,
// header, readFrame, close per frame), beside pread from a descriptor kept
// open. Frames per second / 60 is the margin over the playback rate.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/ChannelFile.h"
#include "testsupport/TempDir.h"

namespace {

// A temporary file with two camera channels is written once and shared by both benchmarks, which
// read its second channel frame by frame and start over after the last frame. The first goes
// through a new ChannelFile each time, while the second uses the offset, stride and size noted
// when the file was made.
const int kFrames = 1000;

struct TakeChannels {
  pvtest::TempDir dir;
  std::string path;
  int64_t offset = 0;
  int size = 0, stride = 0;

  TakeChannels() {
    path = dir.file("take.zcb");
    ChannelFile file;
    file.path = path.c_str();
    VtArray<ChannelFile::ChannelInfo> infos{ChannelFile::ChannelInfo::cameraImage(1, 'c', 640, 480),
                                            ChannelFile::ChannelInfo::cameraImage(2, 'c', 640, 480)};
    if (!file.create(infos)) abort();
    offset = file.slices[1].offset;
    stride = file.slices[1].stride;
    size = file.channelInfos[1].size;
    // One buffer of a whole stride serves for every frame, written from the first slice's offset
    // onward, so consecutive writes join without gaps.
    std::vector<char> frame(size_t(stride), 0);
    for (int f = 0; f < kFrames; ++f) {
      // Only one byte in 4096 is changed per frame. As i is a multiple of 4096, the byte stored is
      // the low byte of f: frame 258 stores 2.
      for (size_t i = 0; i < frame.size(); i += 4096) frame[i] = char(f + int(i));
      if (pwrite(file.descriptor, frame.data(), frame.size(),
                 off_t(file.slices[0].offset) + off_t(f) * stride) != ssize_t(frame.size()))
        abort();
    }
    file.close();
  }
};

// Built on the first call, before either timed loop, and kept until the program ends, so the
// temporary directory outlives both benchmarks.
TakeChannels& take() {
  static TakeChannels t;
  return t;
}

void BM_ChannelFileFramePerOpen(benchmark::State& state) {
  TakeChannels& t = take();
  int f = 0;
  for (auto _ : state) {
    ChannelFile file;
    file.path = t.path.c_str();
    if (!file.open()) abort();
    // The channel is looked up by name on every pass as part of the timed work; the search ends at
    // the first match and leaves -1 if there is none.
    int channel = -1;
    for (int i = 0; i < file.channelInfos.count() && channel < 0; ++i)
      if (file.channelInfos[i].name == "cam2") channel = i;
    VtByteBuffer data;
    if (!file.readFrame(channel, f, data)) abort();
    benchmark::DoNotOptimize(data.start);
    file.close();
    f = (f + 1) % kFrames;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * t.size);
  // kIsRate divides the value by the measured time, so 6,000 frames in one second show as 100, a
  // hundred times the playback rate.
  state.counters["x60Hz"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelFileFramePerOpen)->Unit(benchmark::kMicrosecond);

void BM_ChannelFilePreadKeptOpen(benchmark::State& state) {
  TakeChannels& t = take();
  int fd = ::open(t.path.c_str(), O_RDONLY);
  std::vector<char> data(size_t(t.size));
  int f = 0;
  for (auto _ : state) {
    // f is widened to off_t before the multiplication, so the byte position is not limited to the
    // range of int. A short read aborts, since it would make the yardstick look too fast.
    if (pread(fd, data.data(), data.size(), off_t(t.offset) + off_t(f) * t.stride) != ssize_t(data.size()))
      abort();
    benchmark::DoNotOptimize(data.data());
    f = (f + 1) % kFrames;
  }
  ::close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * t.size);
  state.counters["x60Hz"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelFilePreadKeptOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
