// A 1000-frame 1280x720 Motion-JPEG movie through VgVideoFile, frames in
// order and at random, beside a bare libavcodec decode and sws_scale loop on
// the same compressed frames; frames per second as a ratio to 60 fps.
#include <benchmark/benchmark.h>
#include <lqt/quicktime.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "media/VgImageFile.h"
#include "media/VgMovieWriter.h"
#include "media/VgVideoFile.h"
#include "testsupport/TempDir.h"

namespace {

// Encodes eight distinct pictures as JPEG, writes them in rotation into a movie in a temporary
// folder, and times reading it back. Two benchmarks go through VgVideoFile, in order and at
// random; the third decodes the same packets straight from memory and scales them to BGRA, with no
// movie file involved. The movie is built on the first call of movie(), which each benchmark makes
// before its timed loop.
const int kW = 1280, kH = 720, kFrames = 1000;

struct Movie {
  pvtest::TempDir dir;
  std::string path;
  std::vector<std::string> packets;  // the distinct compressed frames
  Movie() {
    // Has to come before the writer is created, so that libquicktime sees this folder from its
    // first use.
    setenv("HOME", dir.path().c_str(), 1);  // libquicktime's codec registry
    path = dir.file("bench.mov");
    std::vector<uint32_t> px(size_t(kW) * kH);
    for (int f = 0; f < 8; ++f) {
      // A ramp in x that shifts by 40 for each picture, a ramp in y, and a checkerboard of
      // 32-pixel squares that swaps its colours from one picture to the next.
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          px[size_t(y) * kW + x] = uint32_t((x + f * 40) & 0xff) << 24 | uint32_t(y & 0xff) << 16 |
                                   uint32_t(((x / 32 + y / 32 + f) % 2) * 200) << 8 | 0xff;
      unsigned char* data = nullptr;
      size_t n = 0;
      VgEncodeJPEG(px.data(), kW, kH, 90, &data, &n);
      // The string takes its own copy of the bytes, so the encoder's buffer can be freed right
      // after.
      packets.emplace_back(reinterpret_cast<char*>(data), n);
      VgFreeEncoded(&data);
    }
    VgMovieWriter writer(path.c_str(), kW, kH, 90, 0, 60, 0, 2);
    // Frame i gets packet i % 8, so the ninth frame repeats the first picture.
    for (int i = 0; i < kFrames; ++i) {
      const std::string& p = packets[size_t(i) % packets.size()];
      writer.writeCompressedFrame(reinterpret_cast<const unsigned char*>(p.data()), int(p.size()));
    }
  }
};

const Movie& movie() {
  static Movie m;
  return m;
}

void report(benchmark::State& state) {
  // kIsRate divides the value by the measured time: 240 frames in 2 seconds give 240 / 60 / 2 = 2,
  // twice the speed of 60 fps.
  state.counters["fps_over_60"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_VgVideoFileSequential(benchmark::State& state) {
  VgVideoFile file(movie().path.c_str());
  int frame = 0;
  for (auto _ : state) {
    // Frame numbers start at 1: the counter's 999 gives frame 1000, and 1000 wraps to frame 1.
    file.setFrame(frame % kFrames + 1);
    benchmark::DoNotOptimize(file.image());
    ++frame;
  }
  report(state);
}
BENCHMARK(BM_VgVideoFileSequential)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VgVideoFileRandom(benchmark::State& state) {
  VgVideoFile file(movie().path.c_str());
  // The fixed seed gives the same sequence of frames in every run.
  std::mt19937 random(7);
  for (auto _ : state) {
    file.setFrame(int(random() % kFrames) + 1);
    benchmark::DoNotOptimize(file.image());
  }
  report(state);
}
BENCHMARK(BM_VgVideoFileRandom)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainDecodeAndScale(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  std::vector<uint8_t> bgra(size_t(kW) * kH * 4);
  uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
  int lines[4] = {kW * 4, 0, 0, 0};
  std::vector<std::vector<uint8_t>> padded;
  for (const std::string& p : movie().packets) {
    padded.emplace_back(p.begin(), p.end());
    // libavcodec's bit readers may read past the end of the data, so each packet is followed by
    // zeroed padding; the size passed to the decoder leaves it out.
    padded.back().resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  }
  size_t i = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& p = padded[i++ % padded.size()];
    packet->data = const_cast<uint8_t*>(p.data());
    packet->size = int(p.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    avcodec_send_packet(ctx, packet);
    if (avcodec_receive_frame(ctx, frame) == 0) {
      // Reuses the scaler while the sizes and formats stay the same, so its tables are set up once
      // and not for every frame.
      sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), kW, kH,
                                 AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, lines);
      av_frame_unref(frame);
    }
    benchmark::DoNotOptimize(bgra.data());
  }
  report(state);
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
}
BENCHMARK(BM_PlainDecodeAndScale)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
