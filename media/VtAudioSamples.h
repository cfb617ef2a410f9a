#pragma once
// Audio held in memory: interleaved signed samples of 1, 2 or 4 bytes with
// their channel count and sample rate, the Broadcast Wave information of the
// file they came from, and the frame rate of the pictures they accompany
// (picture frames are numbered from 1). Plays through one stream of the
// process-wide mixer, converted to the device's format on the way.
#include <iosfwd>
#include <vector>

#include "media/VtAudioDevice.h"
#include "media/VtAudioSampleFile.h"

class VtAudioMixer;
struct VtAudioSamples_LocalData;

class VtAudioSamples {
 public:
  // Fetches the process-wide mixer, which on first use chooses the device.
  VtAudioSamples();
  ~VtAudioSamples();
  VtAudioSamples(const VtAudioSamples& other);
  VtAudioSamples& operator=(const VtAudioSamples& other);

  int channels() const;
  void setChannels(int n);
  int frameCount() const;
  int bytesPerSample() const;
  void setBytesPerSample(int n);
  int sampleRate() const;
  void setSampleRate(int n);
  float frameRate() const;
  void setFrameRate(float rate);
  bool portEnabled() const;
  void setPortEnabled(bool enabled);
  bool hasBext() const;
  const VtBextInfo& bext() const;
  int streamId() const;
  void setStreamId(int id);
  void clearStreamId();
  bool isStreamOpen() const;
  VtAudioMixer* mixer() const;
  void setMixer(VtAudioMixer* mixer);
  const unsigned char* data() const;

  int totalBytes() const;
  int bytesPerSecond() const;
  int bytesForFrames(int n) const;
  // Picture frames the sound lasts (rounded up).
  int videoFrameCount() const;

  // The first sample of a picture frame, at the samples' rate or the
  // output device's.
  int sampleForFrame(int frame) const;
  float sampleForFrameFloat(int frame) const;
  int deviceSampleForFrame(int frame) const;

  // The sample scaled to [-1, 1).
  float sampleValue(int frameIndex, int channel) const;
  void copyFrames(void* destination, int count, int first) const;
  // Grows the storage when the frames reach past the end.
  void writeFrames(const void* source, int count, int at);
  void setData(const void* source, int count);
  void setFrameCount(int n);
  // Keeps the sample frames first..last; the time reference follows.
  void crop(int first, int last);
  void cropFrames(int firstFrame, int lastFrame);
  void extractFrame(VtAudioSamples& destination, int frame) const;

  bool readFile(const VtStr& path);
  bool readMemory(const void* bytes, size_t length);
  // Takes everything the reader holds; a failure leaves the samples empty.
  bool load(VtAudioSampleReader& reader);
  // Through a temporary file beside the target, renamed when all was written.
  bool writeFile(const VtStr& path);

  bool timecodeForFrame(VtTimecode* out, int frame, bool dropFrame, float timecodeRate) const;
  bool timecodeAt(VtTimecode* out, double seconds, bool dropFrame, float timecodeRate) const;

  bool openStream(VtStr* error);
  void updatePort(VtStr* error);
  void closeStream();
  void printStreamState(std::ostream& out) const;

  // Device samples; nothing without an open stream.
  void play(int first, int count, float startGain, float endGain);
  void playSeconds(double start, double duration, float startGain, float endGain);
  void playFrames(int frame, int count);
  void playRange(int first, int count);
  void playAll();

  int marker = 403487;

 private:
  void copyFrom(const VtAudioSamples& other);
  void dropData();
  VtAudioSamples_LocalData* d_;
};

// A device that records into and plays from a samples object (not owned).
class VtBufferAudioDevice : public VtAudioDevice {
 public:
  explicit VtBufferAudioDevice(VtAudioSamples* samples) : samples(samples) {}
  bool setFormat(VtStr* error, int bytesPerSample, int channels, float rate) override;
  bool isOpen(VtAudioDirection direction) override;
  bool open(VtStr* error, VtAudioDirection direction) override;
  void close(VtAudioDirection direction) override;
  void write(const void* frames, int count) override;
  int bytesPerSample() override;
  int channels() override;
  float rate() override;
  int read(void* buffer, int count, bool availableOnly) override;

  VtAudioSamples* samples;
  bool inputOpen = false;
  bool outputOpen = false;
  int readPosition = 0;
  int writePosition = 0;
};
