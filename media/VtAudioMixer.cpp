/*
 * Adds the sound of several streams together and sends the sum to one audio device. Each stream
 * queues its frames, and pump mixes as many as every open stream can supply, so the streams stay
 * in step. A closed stream keeps its slot until its queue has drained. Opening or closing a stream
 * runs configure, which fits the device format to the streams in use and opens or closes the
 * output.
 */
#include "media/VtAudioMixer.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "media/VtAudioDevice.h"
#include "toolkit/VtArray.h"

struct VtAudioMixer_LocalData {
  struct Stream {
    float rate;
    int bytesPerSample;
    int channels;
    int isOpen;
    unsigned char* buf;  // queued frames in the device's layout, null when empty
    int bufsize;
  };

  VtAudioDevice* device = nullptr;
  VtDArray<Stream> streams;
  bool streamsOpen = true;
  int activeStreams = 0;

  // Stream has no destructor of its own, so copying one inside the array frees nothing. The queues
  // are released here, and sound still in them is not played.
  ~VtAudioMixer_LocalData() {
    for (Stream& s : streams) delete[] s.buf;
  }
  bool valid(int index) const { return index >= 0 && index < streams.count(); }
};

namespace {

int frameBytes(VtAudioDevice* device) { return device->channels() * device->bytesPerSample(); }

int queuedFrames(const VtAudioMixer_LocalData::Stream& s, VtAudioDevice* device) {
  const int fb = frameBytes(device);
  return s.buf && fb > 0 ? s.bufsize / fb : 0;
}

void append(VtAudioMixer_LocalData::Stream& s, const void* bytes, int n) {
  if (n <= 0) return;
  unsigned char* grown = new unsigned char[size_t(s.bufsize) + size_t(n)];
  if (s.buf) std::memcpy(grown, s.buf, size_t(s.bufsize));
  if (bytes) {
    std::memcpy(grown + s.bufsize, bytes, size_t(n));
  } else {
    std::memset(grown + s.bufsize, 0, size_t(n));
  }
  delete[] s.buf;
  s.buf = grown;
  s.bufsize += n;
}

}  // namespace

VtAudioMixer* VtAudioMixer::instance() {
  // The device is selected before the mixer is built, so the static device objects outlive the
  // mixer at program exit. The mixer does not own its device.
  static VtAudioMixer mixer(VtSelectAudioDevice());
  return &mixer;
}

VtAudioMixer::VtAudioMixer(VtAudioDevice* device) : d_(new VtAudioMixer_LocalData) { d_->device = device; }

VtAudioMixer::~VtAudioMixer() { delete d_; }

int VtAudioMixer::openStream(int bytesPerSample, int channels, VtStr* error, float rate) {
  int index = -1;
  // A closed slot that still has queued sound is not reused. Slots are never removed, so the
  // indexes held by callers stay valid.
  for (int i = 0; i < d_->streams.count(); ++i)
    if (!d_->streams[i].isOpen && !d_->streams[i].buf) {
      index = i;
      break;
    }
  if (index < 0) {
    d_->streams.append(VtAudioMixer_LocalData::Stream{0, 0, 0, 0, nullptr, 0});
    index = d_->streams.count() - 1;
  }
  VtAudioMixer_LocalData::Stream& s = d_->streams[index];
  s.rate = rate;
  s.bytesPerSample = bytesPerSample;
  s.channels = channels;
  s.isOpen = 1;
  s.buf = nullptr;
  s.bufsize = 0;
  if (!configure(error)) {
    d_->streams[index].isOpen = 0;
    return -1;
  }
  return index;
}

void VtAudioMixer::closeStream(int index) {
  if (!d_->valid(index)) return;
  // Cleared before pump so that this stream no longer holds the others back: with this queue empty
  // and another open one holding 500 frames, pump now mixes those 500. If it was the last open
  // stream, pump flushes what is left.
  d_->streams[index].isOpen = 0;
  pump();
  VtStr error;
  if (!configure(&error)) std::fprintf(stderr, "%s\n", error.isNull() ? "" : error.chars());
}

void VtAudioMixer::writeStream(int index, const void* frames, int count) {
  if (!d_->valid(index) || count <= 0 || !d_->device) return;
  // The count is turned to bytes by the device's frame size, so callers must supply frames in the
  // device's format, not the one given to openStream.
  append(d_->streams[index], frames, count * frameBytes(d_->device));
  pump();
}

void VtAudioMixer::appendSilence(int index, int bytes) {
  if (!d_->valid(index)) return;
  append(d_->streams[index], nullptr, bytes);
}

void VtAudioMixer::pump() {
  if (!d_->device) return;
  int smallest = -1;
  for (const auto& s : d_->streams) {
    if (!s.isOpen) continue;
    const int q = queuedFrames(s, d_->device);
    if (smallest < 0 || q < smallest) smallest = q;
  }
  // Open queues of 800 and 300 frames mix 300 and leave 500 and 0; an empty open queue stops the
  // mixing until it gets data. Closed streams don't count here, but mix still adds their remaining
  // sound.
  if (smallest < 0) {
    flush();
  } else if (smallest >= 1) {
    mix(smallest);
  }
}

void VtAudioMixer::flush() {
  if (!d_->device) return;
  int largest = 0;
  for (const auto& s : d_->streams)
    if (s.buf) largest = std::max(largest, queuedFrames(s, d_->device));
  if (largest > 0) mix(largest);
}

void VtAudioMixer::mix(int n) {
  VtAudioDevice* device = d_->device;
  if (!device || n <= 0) return;
  const int c = device->channels(), h = device->bytesPerSample();
  if (c <= 0 || h <= 0) return;
  std::vector<unsigned char> out(size_t(n) * size_t(c) * size_t(h));
  std::vector<int> sums(static_cast<size_t>(n));
  for (int ch = 0; ch < c; ++ch) {
    std::fill(sums.begin(), sums.end(), 0);
    for (const auto& s : d_->streams) {
      if (!s.buf) continue;
      const int frames = std::min(n, queuedFrames(s, device));
      for (int f = 0; f < frames; ++f)
        sums[size_t(f)] += VtSixteenBitSample(s.buf + (size_t(f) * c + ch) * h, h);
    }
    for (int f = 0; f < n; ++f) {
      int v = sums[size_t(f)];
      if (v > 32767) v = 32767;
      if (v < -32768) v = -32768;
      // The clamped 16-bit sum is scaled to the device's size. Four bytes take it in the upper
      // half, shifted as unsigned because the sum may be negative. One byte wraps into the
      // unsigned range: 0 gives 128, 32767 gives 255 and -32768 gives 0.
      unsigned char* p = out.data() + (size_t(f) * c + ch) * h;
      if (h == 2) {
        const int16_t x = int16_t(v);
        std::memcpy(p, &x, 2);
      } else if (h == 4) {
        const int32_t x = int32_t(uint32_t(v) << 16);
        std::memcpy(p, &x, 4);
      } else if (h == 1) {
        *p = (unsigned char)(v / 256 - 128);
      }
    }
  }
  device->write(out.data(), n);
  const int drop = n * c * h;
  for (auto& s : d_->streams) {
    if (!s.buf) continue;
    if (s.bufsize <= drop) {
      delete[] s.buf;
      s.buf = nullptr;
      s.bufsize = 0;
    } else {
      std::memmove(s.buf, s.buf + drop, size_t(s.bufsize - drop));
      s.bufsize -= drop;
    }
  }
}

bool VtAudioMixer::configure(VtStr* error) {
  int count = 0, size = 0, channels = 0;
  float rate = 0;
  for (const auto& s : d_->streams) {
    // A closed stream counts until its queue is empty. The maxima are taken separately, so 2-byte
    // mono at 48000 and 1-byte stereo at 44100 ask for 2-byte stereo at 48000.
    if (!s.isOpen && !s.buf) continue;
    ++count;
    size = std::max(size, s.bytesPerSample);
    channels = std::max(channels, s.channels);
    rate = std::max(rate, s.rate);
  }
  d_->activeStreams = count;
  if (!d_->streamsOpen || !d_->device) return true;
  VtAudioDevice* device = d_->device;
  if (count > 0) {
    if (!device->setFormat(error, size, channels, rate)) return false;
    // setFormat re-opens an output that was open but does not open a closed one.
    if (!device->isOpen(VtAudioOutput)) return device->open(error, VtAudioOutput);
    return true;
  }
  if (device->isOpen(VtAudioOutput)) device->close(VtAudioOutput);
  return true;
}

VtAudioDevice* VtAudioMixer::device() { return d_->device; }
int VtAudioMixer::deviceChannels() { return d_->device ? d_->device->channels() : 0; }
float VtAudioMixer::deviceRate() { return d_->device ? d_->device->rate() : 0; }
int VtAudioMixer::deviceBytesPerSample() { return d_->device ? d_->device->bytesPerSample() : 0; }

// Just stores both values. The next openStream or closeStream applies the format, and with
// streamsOpen false configure leaves the device alone.
void VtAudioMixer::setDevice(VtAudioDevice* device, bool streamsOpen) {
  d_->device = device;
  d_->streamsOpen = streamsOpen;
}

void VtAudioMixer::printState(std::ostream& out) {
  out << "mixer stream states:\n";
  out << "  mixer streams open flag: " << int(d_->streamsOpen) << "\n";
  out << "  num streams: " << d_->streams.count() << "\n";
  for (int i = 0; i < d_->streams.count(); ++i) {
    const auto& s = d_->streams[i];
    out << "  stream " << i << " {\n";
    out << "    is open: " << (s.isOpen ? "true\n" : "false\n");
    out << "    bytes per samp: " << s.bytesPerSample << "\n";
    out << "    channels: " << s.channels << "\n";
    // Cast so that the address is printed; an unsigned char pointer would be written as text.
    out << "    buf: " << static_cast<const void*>(s.buf) << "\n";
    out << "    bufsize: " << s.bufsize << "\n";
    out << "  }\n";
  }
}
