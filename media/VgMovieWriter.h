#pragma once
// The flip book's movie sink: a QuickTime file with one Motion-JPEG video
// track and, when channels > 0, one PCM sound track ("raw " 8-bit or "sowt"
// 16-bit). The movie is written to a temporary file beside the target and
// renamed over it when it was completed without a failure.
#include <cstdint>

#include "toolkit/VtStr.h"

class VtAudioSamples;

class VgMovieWriter {
 public:
  // Failures are left on the process-wide error chain.
  VgMovieWriter(const char* path, int width, int height, int quality, int channels, float frameRate,
                long sampleRate, int bytesPerSample);
  // Completes the movie (close).
  ~VgMovieWriter();
  VgMovieWriter(const VgMovieWriter&) = delete;
  VgMovieWriter& operator=(const VgMovieWriter&) = delete;

  bool hasAudio() const;
  // One frame of width x height pixels (bottom-up); false with "Unable to
  // write image." when it could not be encoded or appended.
  bool writeFrame(const uint32_t* pixels);
  bool writeCompressedFrame(const unsigned char* data, int length);
  bool writeAudio(const VtAudioSamples& samples);
  // Finishes the file and puts it in place; false (the target untouched)
  // when the movie was not created or any write failed.
  bool close();

  struct Impl;

 private:
  Impl* d_;
};
