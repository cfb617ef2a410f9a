/*
 * Holds one sound in memory as interleaved frames, with editing, loading, saving and playback. A
 * reader fills it through load, and saving goes through a temporary file that replaces the target
 * at the end. To be heard, a sound needs an enabled port, some frames and a stream opened at the
 * mixer; play then converts rate, channels, width and gain to the device's layout and queues the
 * result. Positions come in three units, kept apart by the methods: the sound's own sample frames,
 * the device's sample frames, and video frames counted from 1. A device that records into and
 * plays from such a sound closes the code.
 */
#include "media/VtAudioSamples.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include "media/VgTempFile.h"
#include "media/VtAudioMixer.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

// The methods that store frames keep data at frameCount * frameBytes() bytes. The setters for
// channels and sample width do not touch data, so they belong before the frames are put in. A
// streamId of -1 means that no stream is open.
struct VtAudioSamples_LocalData {
  int marker = 625343;
  bool hasBext = false;
  VtBextInfo bext{};
  int channels = 0;
  int frameCount = 0;
  int bytesPerSample = 0;
  int sampleRate = 0;
  float frameRate = 60.0f;
  bool portEnabled = false;
  std::vector<unsigned char> data;
  VtAudioMixer* mixer = nullptr;
  int streamId = -1;

  size_t frameBytes() const {
    return size_t(channels > 0 ? channels : 0) * size_t(bytesPerSample > 0 ? bytesPerSample : 0);
  }
};

VtAudioSamples::VtAudioSamples() : d_(new VtAudioSamples_LocalData) { d_->mixer = VtAudioMixer::instance(); }

VtAudioSamples::~VtAudioSamples() {
  closeStream();
  d_->marker = 0;
  delete d_;
  marker = 0;
}

VtAudioSamples::VtAudioSamples(const VtAudioSamples& other) : d_(new VtAudioSamples_LocalData) {
  d_->mixer = VtAudioMixer::instance();
  copyFrom(other);
}

VtAudioSamples& VtAudioSamples::operator=(const VtAudioSamples& other) {
  if (this == &other) return *this;
  // Comes before the copy, which resets streamId and would leave the old stream open in the mixer.
  closeStream();
  copyFrom(other);
  return *this;
}

// Copies the sound and its settings but not the stream: two objects with one index would close it
// under each other. The mixer is left as it is.
void VtAudioSamples::copyFrom(const VtAudioSamples& other) {
  d_->channels = other.d_->channels;
  d_->frameCount = other.d_->frameCount;
  d_->bytesPerSample = other.d_->bytesPerSample;
  d_->sampleRate = other.d_->sampleRate;
  d_->frameRate = other.d_->frameRate;
  d_->portEnabled = other.d_->portEnabled;
  d_->data = other.d_->data;
  d_->hasBext = other.d_->hasBext;
  d_->bext = other.d_->bext;
  d_->streamId = -1;
}

int VtAudioSamples::channels() const { return d_->channels; }
void VtAudioSamples::setChannels(int n) { d_->channels = n; }
int VtAudioSamples::frameCount() const { return d_->frameCount; }
int VtAudioSamples::bytesPerSample() const { return d_->bytesPerSample; }
void VtAudioSamples::setBytesPerSample(int n) { d_->bytesPerSample = n; }
int VtAudioSamples::sampleRate() const { return d_->sampleRate; }
void VtAudioSamples::setSampleRate(int n) { d_->sampleRate = n; }
float VtAudioSamples::frameRate() const { return d_->frameRate; }
void VtAudioSamples::setFrameRate(float rate) { d_->frameRate = rate; }
bool VtAudioSamples::portEnabled() const { return d_->portEnabled; }
void VtAudioSamples::setPortEnabled(bool enabled) { d_->portEnabled = enabled; }
bool VtAudioSamples::hasBext() const { return d_->hasBext; }
const VtBextInfo& VtAudioSamples::bext() const { return d_->bext; }
int VtAudioSamples::streamId() const { return d_->streamId; }
void VtAudioSamples::setStreamId(int id) { d_->streamId = id; }
void VtAudioSamples::clearStreamId() { d_->streamId = -1; }
bool VtAudioSamples::isStreamOpen() const { return d_->streamId != -1; }
VtAudioMixer* VtAudioSamples::mixer() const { return d_->mixer; }
void VtAudioSamples::setMixer(VtAudioMixer* mixer) { d_->mixer = mixer; }
const unsigned char* VtAudioSamples::data() const { return d_->data.empty() ? nullptr : d_->data.data(); }

int VtAudioSamples::totalBytes() const { return d_->channels * d_->frameCount * d_->bytesPerSample; }
int VtAudioSamples::bytesPerSecond() const { return d_->channels * d_->bytesPerSample * d_->sampleRate; }
int VtAudioSamples::bytesForFrames(int n) const { return n * d_->bytesPerSample * d_->channels; }

// A partly filled last frame counts as a whole one: 48001 samples at 48000 Hz and 24 frames a
// second give 25.
int VtAudioSamples::videoFrameCount() const {
  if (d_->sampleRate <= 0) return 0;
  return int(std::ceil(double(d_->frameCount) * double(d_->frameRate) / double(d_->sampleRate)));
}

// Frame 1 starts at sample 0. At 44100 Hz and 24 frames a second, frame 2 starts at 1837.5, which
// sampleForFrame cuts to 1837; frames below 1 give negative positions.
float VtAudioSamples::sampleForFrameFloat(int frame) const {
  return float(frame - 1) * (float(d_->sampleRate) / d_->frameRate);
}

int VtAudioSamples::sampleForFrame(int frame) const { return int(sampleForFrameFloat(frame)); }

int VtAudioSamples::deviceSampleForFrame(int frame) const {
  const float rate = d_->mixer ? d_->mixer->deviceRate() : 0.0f;
  return int(float(frame - 1) * (rate / d_->frameRate));
}

float VtAudioSamples::sampleValue(int frameIndex, int channel) const {
  if (frameIndex < 0 || frameIndex >= d_->frameCount || channel < 0 || channel >= d_->channels) return 0;
  const unsigned char* p =
      d_->data.data() + size_t(frameIndex) * d_->frameBytes() + size_t(channel) * d_->bytesPerSample;
  return float(VtSixteenBitSample(p, d_->bytesPerSample)) / 32768.0f;
}

// The range is not checked against frameCount, so the caller has to clamp it first, as
// VtBufferAudioDevice::read does.
void VtAudioSamples::copyFrames(void* destination, int count, int first) const {
  if (count <= 0) return;
  std::memcpy(destination, d_->data.data() + size_t(first) * d_->frameBytes(),
              size_t(count) * d_->frameBytes());
}

// Overwrites frames and extends the sound when needed. A gap is filled with zeros: writing 10
// frames at 150 into a sound of 100 gives 160 frames, with 100 to 149 silent. The source must not
// lie in this sound's own data, which the resize may move.
void VtAudioSamples::writeFrames(const void* source, int count, int at) {
  if (count <= 0 || at < 0) return;
  const size_t fb = d_->frameBytes();
  if (at + count > d_->frameCount) {
    d_->data.resize(size_t(at + count) * fb);
    d_->frameCount = at + count;
  }
  std::memcpy(d_->data.data() + size_t(at) * fb, source, size_t(count) * fb);
}

// A null source gives count frames of silence, since the resize fills with zeros what assign did
// not copy.
void VtAudioSamples::setData(const void* source, int count) {
  const size_t n = size_t(count > 0 ? count : 0) * d_->frameBytes();
  const unsigned char* s = static_cast<const unsigned char*>(source);
  d_->data.assign(s, s + (s ? n : 0));
  d_->data.resize(n);
  d_->frameCount = count > 0 ? count : 0;
}

void VtAudioSamples::setFrameCount(int n) {
  if (n == d_->frameCount) return;
  if (n < 0) n = 0;
  d_->data.resize(size_t(n) * d_->frameBytes(), 0);
  d_->frameCount = n;
}

// Keeps the frames first to last, both included, after clamping them to the sound. The bext time
// reference moves on by the clamped first, so it still names the first sample left: crop(1000,
// 2999) keeps 2000 frames and adds 1000.
void VtAudioSamples::crop(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, d_->frameCount - 1);
  const int n = last >= first ? last - first + 1 : 0;
  const size_t fb = d_->frameBytes();
  if (n > 0 && first > 0) std::memmove(d_->data.data(), d_->data.data() + size_t(first) * fb, size_t(n) * fb);
  d_->data.resize(size_t(n) * fb);
  d_->frameCount = n;
  if (d_->hasBext) d_->bext.advanceTimeReference(first);
}

// The last sample is the one before the next video frame starts. At 48000 Hz and 24 frames a
// second, frames 2 to 3 are samples 2000 to 5999.
void VtAudioSamples::cropFrames(int firstFrame, int lastFrame) {
  crop(sampleForFrame(firstFrame), std::min(d_->frameCount, sampleForFrame(lastFrame + 1)) - 1);
}

// Each frame ends where the next starts, so neighbours neither overlap nor leave gaps: at 44100 Hz
// and 24 a second, frame 1 gets 1837 samples and frame 2 gets 1838. The destination must be
// another object, because setData would be copying from the storage it replaces.
void VtAudioSamples::extractFrame(VtAudioSamples& destination, int frame) const {
  destination.d_->channels = d_->channels;
  destination.d_->frameRate = d_->frameRate;
  destination.d_->sampleRate = d_->sampleRate;
  destination.d_->bytesPerSample = d_->bytesPerSample;
  const int from = std::max(0, sampleForFrame(frame));
  const int to = std::min(d_->frameCount, sampleForFrame(frame + 1));
  if (to > from) {
    destination.setData(d_->data.data() + size_t(from) * d_->frameBytes(), to - from);
  } else {
    destination.setData(nullptr, 0);
  }
}

void VtAudioSamples::dropData() {
  closeStream();
  // The swap gives the memory back, where clear() would keep the capacity.
  std::vector<unsigned char>().swap(d_->data);
  d_->frameCount = 0;
  d_->hasBext = false;
  d_->bext = VtBextInfo{};
}

// Uses the reader up: it is closed on success and on failure. The old frames are dropped first,
// and the new ones are swapped in after a full read, so a failed load leaves no frames.
bool VtAudioSamples::load(VtAudioSampleReader& reader) {
  dropData();
  d_->hasBext = reader.hasBext();
  d_->bext = VtBextInfo{};
  if (d_->hasBext) reader.copyBext(d_->bext);
  const int frames = reader.frameCount(), ch = reader.channels(), size = reader.bytesPerSample();
  // Worked out before the allocation, so that a header claiming too many frames is refused first:
  // a source of 1000 bytes may decode to at most 8000.
  const uint64_t need =
      uint64_t(frames > 0 ? frames : 0) * uint64_t(ch > 0 ? ch : 0) * uint64_t(size > 0 ? size : 0);
  // Decoding may widen samples (8-bit or ADPCM data to 32 bits), never by
  // more than eight times what the source holds.
  if (need > 8 * uint64_t(reader.sourceBytes() > 0 ? reader.sourceBytes() : 0) ||
      need >= (uint64_t(1) << 31)) {
    reader.close();
    VtReportError("The audio data are larger than their file.");
    return false;
  }
  std::vector<unsigned char> buffer(static_cast<size_t>(need));
  const int got = frames > 0 ? reader.readFrames(buffer.data(), frames) : 0;
  reader.close();
  if (got < frames) return false;
  d_->sampleRate = reader.rate();
  d_->channels = ch;
  d_->bytesPerSample = size;
  d_->data.swap(buffer);
  d_->frameCount = frames;
  return true;
}

bool VtAudioSamples::readFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  VtAudioSampleReader reader;
  if (!reader.readFile(path, VtGlobalExceptionHandler())) {
    dropData();  // no stale sound stays behind
    VtReportError("Could not read %s.", path.chars());
    return false;
  }
  return load(reader);
}

bool VtAudioSamples::readMemory(const void* bytes, size_t length) {
  VtAudioSampleReader reader;
  if (!reader.readMemory(bytes, length)) {
    dropData();  // no stale sound stays behind
    return false;
  }
  return load(reader);
}

// Writes to a temporary file beside the target and renames it over the target, so a failed save
// leaves an existing file as it was. createFile picks the format from the temporary name, which
// therefore needs the target's extension.
bool VtAudioSamples::writeFile(const VtStr& path) {
  std::string target = VtAbsolutePath(path).chars();
  const std::string temp = VgMakeTempBeside(target);
  if (temp.empty()) {
    VtReportError("Couldn't create file.");
    return false;
  }
  VtAudioSampleWriter writer;
  bool ok = writer.createFile(VtStr(temp.c_str()), d_->sampleRate, d_->bytesPerSample, d_->channels);
  if (ok) {
    ok = d_->frameCount == 0 || writer.writeFrames(d_->data.data(), d_->frameCount) >= d_->frameCount;
    if (!ok) VtReportError("Could not write %s.", path.chars());
    // close() stands first so that it runs after a failed write too, and it must succeed before
    // the rename, as it finishes the file.
    ok = writer.close() && ok;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    VtReportError("Could not write %s.", path.chars());
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool VtAudioSamples::timecodeAt(VtTimecode* out, double seconds, bool dropFrame, float timecodeRate) const {
  if (seconds < 0) return false;
  return d_->bext.timecode(out, double(d_->sampleRate), dropFrame, seconds, timecodeRate);
}

// False for a frame that starts at or after the end of the sound, or before its first sample. With
// no bext chunk the time reference is zero, so the timecode counts from the start of the sound.
bool VtAudioSamples::timecodeForFrame(VtTimecode* out, int frame, bool dropFrame, float timecodeRate) const {
  const int s = sampleForFrame(frame);
  if (s >= d_->frameCount || d_->sampleRate <= 0) return false;
  const double seconds = double(s) / double(d_->sampleRate);
  if (seconds < 0) return false;
  return d_->bext.timecode(out, double(d_->sampleRate), dropFrame, seconds, timecodeRate);
}

bool VtAudioSamples::openStream(VtStr* error) {
  if (!d_->portEnabled) {
    if (error) *error = "Audio port not enabled.";
    return false;
  }
  if (d_->data.empty() || d_->frameCount <= 0) {
    if (error) *error = "No audio samples.";
    return false;
  }
  closeStream();
  if (!d_->mixer) return false;
  d_->streamId = d_->mixer->openStream(d_->bytesPerSample, d_->channels, error, float(d_->sampleRate));
  return d_->streamId != -1;
}

// Brings the stream in line with portEnabled. After a failed open the port stays enabled, so the
// next call tries again.
void VtAudioSamples::updatePort(VtStr* error) {
  if (d_->portEnabled && !isStreamOpen()) {
    openStream(error);
  } else if (!d_->portEnabled && isStreamOpen()) {
    closeStream();
  }
}

void VtAudioSamples::closeStream() {
  if (d_->streamId != -1 && d_->mixer) d_->mixer->closeStream(d_->streamId);
  d_->streamId = -1;
}

void VtAudioSamples::printStreamState(std::ostream& out) const {
  if (!d_->mixer) {
    out << "audio samples stream state: mixer does not exist\n";
    return;
  }
  d_->mixer->printState(out);
}

// Here first and count are in device frames. The gain runs in a straight line and stops one step
// short of endGain: 0 to 1 over 4 frames gives 0, 0.25, 0.5 and 0.75. Without an open stream
// nothing is queued.
void VtAudioSamples::play(int first, int count, float startGain, float endGain) {
  VtAudioMixer* mixer = d_->mixer;
  if (!isStreamOpen() || !mixer || count <= 0) return;
  const int n = mixer->deviceChannels(), h = mixer->deviceBytesPerSample(), m = int(mixer->deviceRate());
  const int e = d_->channels, g = d_->bytesPerSample, l = d_->sampleRate;
  if (n <= 0 || h <= 0 || m <= 0 || e <= 0 || g <= 0 || l <= 0) return;
  // The start in the sound's own frames, split into a whole frame and a remainder in units of 1/m:
  // device frame 3 at 48000 Hz is 1.5 in a 24000 Hz sound, so t is 1 and phase 24000.
  const double o = double(first) * l / m;
  const int64_t t = int64_t(std::floor(o));
  const int64_t phase = int64_t(std::floor((o - double(t)) * m));
  std::vector<unsigned char> out(size_t(count) * n * h);
  const size_t fb = d_->frameBytes();
  // Plain copying needs equal rates and widths, no gain and a range wholly inside the sound, as
  // this branch does no bounds test per frame.
  const bool fast = l == m && startGain == 1.0f && endGain == 1.0f && first >= 0 && h == g &&
                    int64_t(first) + count <= d_->frameCount;
  for (int i = 0; i < n; ++i) {
    // Device channels beyond the sound's own repeat its last one, so mono is heard on all of them.
    const int src = std::min(i, e - 1);
    if (fast) {
      for (int j = 0; j < count; ++j)
        std::memcpy(out.data() + (size_t(j) * n + i) * h,
                    d_->data.data() + size_t(first + j) * fb + size_t(src) * g, size_t(h));
      continue;
    }
    int64_t frame = t, a = phase;
    for (int j = 0; j < count; ++j) {
      int v = 0;
      if (frame >= 0 && frame < d_->frameCount)
        v = VtSixteenBitSample(d_->data.data() + size_t(frame) * fb + size_t(src) * g, g);
      const float gain = (float(j) / float(count)) * (endGain - startGain) + startGain;
      double x = std::floor(double(float(v) * gain) + 0.5);
      // A gain above 1 can leave the 16-bit range, so the value is clamped before it is narrowed.
      x = std::max(-32768.0, std::min(32767.0, x));
      const int s = int(x);
      unsigned char* p = out.data() + (size_t(j) * n + i) * h;
      if (h == 2) {
        const int16_t y = int16_t(s);
        std::memcpy(p, &y, 2);
      } else if (h == 4) {
        const int32_t y = int32_t(uint32_t(s) << 16);
        std::memcpy(p, &y, 4);
      } else if (h == 1) {
        *p = (unsigned char)(int8_t(s / 256));
      }
      // Whole-number stepping keeps a below m and does not drift: from 44100 to 48000 Hz, 48000
      // steps advance exactly 44100 frames. Frames are repeated or skipped, not interpolated.
      a += l;
      frame += a / m;
      a %= m;
    }
  }
  mixer->writeStream(d_->streamId, out.data(), count);
}

// The count is the difference of two cut positions, so calls that follow each other join up: at
// 11025 Hz, two halves of a second take 5512 and 5513 frames.
void VtAudioSamples::playSeconds(double start, double duration, float startGain, float endGain) {
  if (start < 0 || !d_->mixer) return;
  const double rate = d_->mixer->deviceRate();
  const int first = int(rate * start);
  const int count = int((start + duration) * rate) - first;
  play(first, count, startGain, endGain);
}

void VtAudioSamples::playFrames(int frame, int count) {
  const int first = deviceSampleForFrame(frame);
  play(first, deviceSampleForFrame(frame + count) - first, 1.0f, 1.0f);
}

// Takes the sound's own frames, cuts the range at its end and converts both ends: frames 1000 to
// 1500 at 24000 Hz become device frames 2000 to 3000 at 48000 Hz.
void VtAudioSamples::playRange(int first, int count) {
  if (first + count >= d_->frameCount) count = d_->frameCount - first;
  if (count <= 0 || !d_->mixer || d_->sampleRate <= 0) return;
  const double rate = d_->mixer->deviceRate();
  const int a = int(double(first) * rate / d_->sampleRate);
  const int b = int(double(first + count) * rate / d_->sampleRate);
  play(a, b - a, 1.0f, 1.0f);
}

void VtAudioSamples::playAll() { playRange(0, d_->frameCount); }

// ---- VtBufferAudioDevice ------------------------------------------------------------

bool VtBufferAudioDevice::setFormat(VtStr*, int bytes, int ch, float r) {
  // Relabels the sound without converting frames it already holds; a fractional rate is cut to a
  // whole one.
  samples->setSampleRate(int(r));
  samples->setBytesPerSample(bytes);
  samples->setChannels(ch);
  return true;
}

bool VtBufferAudioDevice::isOpen(VtAudioDirection direction) {
  return direction == VtAudioInput ? inputOpen : outputOpen;
}

bool VtBufferAudioDevice::open(VtStr*, VtAudioDirection direction) {
  (direction == VtAudioInput ? inputOpen : outputOpen) = true;
  return true;
}

// Closing rewinds that direction, so after the next open writing starts over the first frame
// again.
void VtBufferAudioDevice::close(VtAudioDirection direction) {
  if (direction == VtAudioInput) {
    inputOpen = false;
    readPosition = 0;
  } else {
    outputOpen = false;
    writePosition = 0;
  }
}

void VtBufferAudioDevice::write(const void* frames, int count) {
  if (count <= 0) return;
  const size_t n = size_t(count) * size_t(samples->bytesPerSample()) * size_t(samples->channels());
  if (samples->bytesPerSample() == 1) {
    std::vector<unsigned char> signedBytes(static_cast<const unsigned char*>(frames),
                                           static_cast<const unsigned char*>(frames) + n);
    // Moves unsigned bytes to the signed form the sound keeps: 0 becomes -128, 128 becomes 0 and
    // 255 becomes 127. It works on a copy because the caller's frames are const.
    for (unsigned char& b : signedBytes) b = (unsigned char)(b - 128);
    samples->writeFrames(signedBytes.data(), count, writePosition);
  } else {
    samples->writeFrames(frames, count, writePosition);
  }
  writePosition += count;
}

int VtBufferAudioDevice::bytesPerSample() { return samples->bytesPerSample(); }
int VtBufferAudioDevice::channels() { return samples->channels(); }
float VtBufferAudioDevice::rate() { return float(samples->sampleRate()); }

// Returns what is left without waiting, and 0 once the sound has been read to its end.
int VtBufferAudioDevice::read(void* buffer, int count, bool) {
  const int n = std::min(count, samples->frameCount() - readPosition);
  if (n <= 0) return 0;
  samples->copyFrames(buffer, n, readPosition);
  readPosition += n;
  return n;
}
