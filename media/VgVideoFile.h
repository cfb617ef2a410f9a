#pragma once
// QuickTime movies with Motion-JPEG video ("jpeg" or "mjpa"), read frame by
// frame into bottom-up pixel buffers, optionally with their sound track
// ("sowt" or "twos" PCM) loaded into a VtAudioSamples.
#include <string>

#include "media/VgVideoObject.h"

class VgVideoFile : public VgSeekableVideo {
 public:
  // Failures are left on the process-wide error chain; the object then
  // answers a frame count of 0.
  explicit VgVideoFile(const char* path, bool loadAudio = false);
  ~VgVideoFile() override;
  VgVideoFile(const VgVideoFile&) = delete;
  VgVideoFile& operator=(const VgVideoFile&) = delete;

  uint32_t* image() override;
  int width() override;
  int height() override;
  int reserved1() override { return 0; }
  int reserved2() override { return 0; }
  int frameCount() override;
  void frameRange(int& first, int& last) override;
  void fileNames(VtDArray<VtStr>& names) override;
  bool setFrame(int frame) override;
  VtAudioSamples* audioSamples() override;
  float frameRate();

  // The 44-byte header of the in-memory WAVE file that carries the sound.
  static std::string waveHeader(int channels, int sampleRate, int bits, uint32_t dataBytes);

  struct Impl;

 private:
  Impl* d_;
};
