/*
 * Renders each camera's picture of each frame in memory, finds the globs in it and gathers them as
 * input for the solve. The constructor first fills the markers and the colour table, which the
 * four workers then share. Each worker draws job numbers from one atomic counter and writes only
 * to that job's slot, so no lock is needed.
 */
#include "calibration/tests/CalibrationTake.h"

#include <atomic>
#include <thread>

#include "app/sample/SampleImages.h"

namespace {

// The match threshold of the generator's projects.
const int kThreshold = 127;

// The channel's bytes (top row first) as the image buffer holds them:
// bottom row first, red << 24 | green << 16 | blue << 8 | 0xFF.
std::vector<uint32_t> imagePixels(const std::string& rgb, int w, int h) {
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < w; ++i) {
      // Read as unsigned, since a signed char of 0x80 or more would sign-extend and spoil the
      // higher bytes.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(r) * w + i) * 3;
      out[size_t(h - 1 - r) * w + i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFFu;
    }
  return out;
}

}  // namespace

CalibrationTake::CalibrationTake(const SampleSettings& settings, GlobCentroid centroid) : scene(settings) {
  const int w = settings.width, h = settings.height;
  for (int f = 1; f <= settings.frames; ++f) markers.push_back(sampleCalibrationMarkers(scene, f));
  IntensityLUT lut;
  lut.build(VtArray<unsigned long>{kSampleMarkerColor}, VtArray<unsigned long>{kSampleBackgroundColor});
  lut.expand();
  input.cameras.assign(size_t(settings.cameras), CalibrationInput::Camera());
  for (CalibrationInput::Camera& c : input.cameras) {
    c.width = w;
    c.height = h;
  }
  // Both ranges overlap fully, so the solve has to part them itself.
  input.lFrameFrames = {1, settings.frames};
  input.wandFrames = {1, settings.frames};
  const int jobs = settings.frames * settings.cameras;
  std::vector<std::vector<CalibrationGlob>> found(static_cast<size_t>(jobs));
  std::atomic<int> next{0};
  auto work = [&]() {
    std::vector<uint8_t> buffer(size_t(w) * size_t(h));
    std::vector<GlobRun> runs(size_t(h) * 64 + 1);
    for (int j; (j = next++) < jobs;) {
      // With 4 cameras, job 5 is frame 2, camera index 1.
      const int f = j / settings.cameras + 1, c = j % settings.cameras;
      const std::vector<uint32_t> pixels = imagePixels(sampleCameraFrame(scene, markers[size_t(f - 1)], c), w, h);
      computeMatchBuffer(pixels.data(), w, h, lut, true, buffer.data());
      const int count = findMatchRuns(buffer.data(), w, h, kThreshold, runs.data(), int(runs.size()));
      FoundGlob globs[kMaxFoundGlobs];
      const int n =
          labelGlobRuns(runs.data(), count, w, h, centroid, GlobWeights{buffer.data(), kThreshold}, globs);
      // Glob positions come in 1/128 steps: 12800 becomes 100.0.
      for (int k = 0; k < n; ++k)
        found[size_t(j)].push_back({float(globs[k].x) / 128.0f, float(globs[k].y) / 128.0f, globs[k].pixels});
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  // Merged after the join because inserting into a map from several threads would race. A
  // camera-frame without globs gets no entry.
  for (int j = 0; j < jobs; ++j)
    if (!found[size_t(j)].empty())
      input.cameras[size_t(j % settings.cameras)].frames[j / settings.cameras + 1] = found[size_t(j)];
}
