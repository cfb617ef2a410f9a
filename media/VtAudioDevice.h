#pragma once
// Sound devices: a sample size, a channel count and a rate, opened
// separately for capture (input) and playback (output), reading and
// writing interleaved frames. 1-byte samples are unsigned (silence 128),
// 2- and 4-byte samples signed little-endian (silence 0).
//
// Error texts: a failure sets *error to its message; a null pointer drops it.
#include "toolkit/VtStr.h"

enum VtAudioDirection : int { VtAudioInput = 1, VtAudioOutput = 2 };

class VtAudioDevice {
 public:
  virtual ~VtAudioDevice() = default;
  // Stores the format and re-opens the directions that were open.
  virtual bool setFormat(VtStr* error, int bytesPerSample, int channels, float rate) = 0;
  virtual bool isOpen(VtAudioDirection direction) = 0;
  virtual bool open(VtStr* error, VtAudioDirection direction) = 0;
  virtual void close(VtAudioDirection direction) = 0;
  virtual void write(const void* frames, int count) = 0;
  virtual int bytesPerSample() = 0;
  virtual int channels() = 0;
  virtual float rate() = 0;
  // availableOnly limits the read to what the device has ready.
  virtual int read(void* buffer, int count, bool availableOnly) = 0;

  // count frames of silence through write.
  void writeSilence(int count);
};

// The fragment layout asked of an OSS driver for a playback format: about
// twelve fragments, each at least a sixtieth of a second.
struct VtOSSFragmentLayout {
  int bytesPerSecond;
  int fragBytes;
  int exponent;  // fragment size 2^exponent bytes
  int count;
  int request;  // count * 65536 + exponent, for SNDCTL_DSP_SETFRAGMENT
};
VtOSSFragmentLayout VtOSSFragmentRequest(int channels, int bytesPerSample, float rate);

struct VtOSSAudioDevice_LocalData;
// The OSS device file "/dev/dsp".
class VtOSSAudioDevice : public VtAudioDevice {
 public:
  VtOSSAudioDevice();
  ~VtOSSAudioDevice() override;
  bool setFormat(VtStr* error, int bytesPerSample, int channels, float rate) override;
  bool isOpen(VtAudioDirection direction) override;
  bool open(VtStr* error, VtAudioDirection direction) override;
  void close(VtAudioDirection direction) override;
  void write(const void* frames, int count) override;
  int bytesPerSample() override;
  int channels() override;
  float rate() override;
  int read(void* buffer, int count, bool availableOnly) override;
  // Seconds of one output fragment.
  float outputLatency();

 private:
  VtOSSAudioDevice_LocalData* d_;
};

struct VtAlsaAudioDevice_LocalData;
// The ALSA PCM "default".
class VtAlsaAudioDevice : public VtAudioDevice {
 public:
  VtAlsaAudioDevice();
  ~VtAlsaAudioDevice() override;
  bool setFormat(VtStr* error, int bytesPerSample, int channels, float rate) override;
  bool isOpen(VtAudioDirection direction) override;
  bool open(VtStr* error, VtAudioDirection direction) override;
  void close(VtAudioDirection direction) override;
  void write(const void* frames, int count) override;
  int bytesPerSample() override;
  int channels() override;
  float rate() override;
  int read(void* buffer, int count, bool availableOnly) override;
  int bytesPerFrame();

 private:
  VtAlsaAudioDevice_LocalData* d_;
};

// The device that Z_AUDIO names ("oss", the default, or "alsa"); "oss"
// without /dev/dsp falls back to ALSA with a notice printed once, and an
// unknown value is reported and treated as unset. The device objects are
// made once per process.
VtAudioDevice* VtSelectAudioDevice();
