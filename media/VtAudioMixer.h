#pragma once
// Mixes any number of sample streams into the one audio output device of
// the process. Each stream queues frames already in the device's layout;
// the mixer plays, in lock step, as many frames as every open stream has
// queued, sums them with 16-bit saturation and writes them to the device,
// which it keeps configured to the largest format among the active streams.
#include <cstdint>
#include <cstring>
#include <iosfwd>

#include "toolkit/VtStr.h"

class VtAudioDevice;
struct VtAudioMixer_LocalData;

// One sample of 1, 2 or 4 bytes in native order (8-bit ones signed) as a
// 16-bit value; other sizes give 0. Inline: it runs once a sample.
inline int VtSixteenBitSample(const unsigned char* p, int size) {
  switch (size) {
    case 2: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 4: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v / 65536;
    }
    case 1:
      return int(int8_t(*p)) * 256;
    default:
      return 0;
  }
}

class VtAudioMixer {
 public:
  // The process-wide mixer over VtSelectAudioDevice, made on first use.
  static VtAudioMixer* instance();

  // A mixer of its own over a device (not owned).
  explicit VtAudioMixer(VtAudioDevice* device);
  ~VtAudioMixer();
  VtAudioMixer(const VtAudioMixer&) = delete;
  VtAudioMixer& operator=(const VtAudioMixer&) = delete;

  // The stream's index, or -1 with the reason in *error.
  int openStream(int bytesPerSample, int channels, VtStr* error, float rate);
  // Indexes outside the streams are ignored by these three.
  void closeStream(int index);
  // count frames in the device's layout.
  void writeStream(int index, const void* frames, int count);
  void appendSilence(int index, int bytes);

  void pump();
  void flush();
  void mix(int frames);
  bool configure(VtStr* error);

  VtAudioDevice* device();
  int deviceChannels();
  float deviceRate();
  int deviceBytesPerSample();
  void setDevice(VtAudioDevice* device, bool streamsOpen);
  void printState(std::ostream& out);

 private:
  VtAudioMixer_LocalData* d_;
};
