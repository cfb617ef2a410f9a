/*
 * Drives the mixer against a fake device that stores the bytes and frame counts it is given, so
 * mixing can be checked exactly and without sound. Streams are opened, fed and closed by index,
 * and the mixer passes on only as many frames as every open stream can supply. An open stream with
 * nothing queued therefore holds the others back, which several tests use to keep data waiting.
 * The rest covers clamped sums, the format picked for the device, reuse of slots, and a device
 * that refuses to open.
 */
#include "media/VtAudioMixer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "media/VtAudioDevice.h"

namespace {

// A device that records what the mixer asks of it.
class RecordingDevice : public VtAudioDevice {
 public:
  bool setFormat(VtStr*, int bytes, int ch, float r) override {
    size = bytes;
    chans = ch;
    hz = r;
    ++formats;
    return true;
  }
  bool isOpen(VtAudioDirection dir) override { return dir == VtAudioOutput && outputOpen; }
  bool open(VtStr* error, VtAudioDirection) override {
    if (refuseOpen) {
      if (error) *error = "refused";
      return false;
    }
    outputOpen = true;
    ++opens;
    return true;
  }
  void close(VtAudioDirection) override {
    outputOpen = false;
    ++closes;
  }
  void write(const void* frames, int count) override {
    const unsigned char* p = static_cast<const unsigned char*>(frames);
    // The byte length comes from the last setFormat, so a write before it would record nothing.
    // Widening count first makes the whole product size_t arithmetic.
    played.insert(played.end(), p, p + size_t(count) * size * chans);
    writes.push_back(count);
  }
  int bytesPerSample() override { return size; }
  int channels() override { return chans; }
  float rate() override { return hz; }
  int read(void*, int, bool) override { return 0; }

  // Copies the bytes out rather than casting the pointer, which avoids alignment and aliasing
  // trouble; a trailing part of a T is dropped.
  template <class T>
  std::vector<T> playedAs() const {
    std::vector<T> v(played.size() / sizeof(T));
    std::memcpy(v.data(), played.data(), v.size() * sizeof(T));
    return v;
  }

  int size = 0, chans = 0;
  float hz = 0;
  bool outputOpen = false, refuseOpen = false;
  int formats = 0, opens = 0, closes = 0;
  std::vector<unsigned char> played;
  std::vector<int> writes;
};

TEST(VtAudioMixer, OpenStreamsPlayInLockStep) {
  RecordingDevice dev;
  VtAudioMixer mixer(&dev);
  VtStr error;
  const int a = mixer.openStream(2, 1, &error, 48000);
  const int b = mixer.openStream(2, 1, &error, 48000);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_TRUE(dev.outputOpen);
  std::vector<int16_t> hundred(100, 10), forty(40, 1);
  mixer.writeStream(a, hundred.data(), 100);
  EXPECT_TRUE(dev.writes.empty());  // b has nothing queued yet
  mixer.writeStream(b, forty.data(), 40);
  // Only min(100, 40) = 40 frames can be mixed, each 10 + 1 = 11. Stream a keeps 60 frames of 2
  // bytes, the bufsize of 120 expected below.
  EXPECT_EQ(dev.writes, std::vector<int>{40});
  EXPECT_EQ(dev.playedAs<int16_t>(), std::vector<int16_t>(40, 11));

  std::ostringstream state;
  mixer.printState(state);
  EXPECT_NE(state.str().find("  stream 0 {\n    is open: true\n    bytes per samp: 2\n    channels: 1\n"),
            std::string::npos);
  EXPECT_NE(state.str().find("    bufsize: 120\n  }\n  stream 1 {"), std::string::npos);

  // Closing b holds a back no longer: its 60 frames wait for the next pump.
  mixer.closeStream(b);
  mixer.closeStream(a);
  EXPECT_EQ(dev.writes, (std::vector<int>{40, 60}));
  // With the last stream closed and its frames played, the device is closed too, and just once.
  EXPECT_FALSE(dev.outputOpen);
  EXPECT_EQ(dev.closes, 1);
}

// Both streams get the same number of frames, so the second write completes the mix. At 2 bytes,
// 60000 is clamped to 32767 and -60000 to -32768. At 1 byte, 16 + 32 = 48 becomes 48 - 128 = -80,
// stored as 0xB0. At 4 bytes the clamped 16-bit sum returns in the upper half and the low 16 bits
// are zero.
TEST(VtAudioMixer, SumsSaturateAtSixteenBits) {
  struct Case {
    int size;
    std::vector<unsigned char> a, b, expected;
  } cases[] = {
      // 2-byte: 30000 + 30000 and -30000 + -30000.
      {2, {0x30, 0x75, 0xD0, 0x8A}, {0x30, 0x75, 0xD0, 0x8A}, {0xFF, 0x7F, 0x00, 0x80}},
      // 1-byte signed in the streams, unsigned out: (sum / 256) - 128.
      {1, {0x10, 0xF0}, {0x20, 0x00}, {0xB0, 0x70}},
      // 4-byte: the 16-bit scale shifted back up.
      {4, {0, 0, 0x30, 0x75}, {0, 0, 0x30, 0x75}, {0, 0, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    RecordingDevice dev;
    VtAudioMixer mixer(&dev);
    const int a = mixer.openStream(c.size, 1, nullptr, 8000);
    const int b = mixer.openStream(c.size, 1, nullptr, 8000);
    const int frames = int(c.a.size()) / c.size;
    mixer.writeStream(a, c.a.data(), frames);
    mixer.writeStream(b, c.b.data(), frames);
    EXPECT_EQ(dev.played, c.expected) << c.size;
  }
}

TEST(VtAudioMixer, DeviceTakesTheLargestFormat) {
  RecordingDevice dev;
  VtAudioMixer mixer(&dev);
  mixer.openStream(2, 1, nullptr, 22050);
  mixer.openStream(1, 2, nullptr, 44100);
  // Each property takes its own maximum: the sample size comes from the first stream, channels and
  // rate from the second. The device ends up in a format that neither stream asked for.
  EXPECT_EQ(dev.size, 2);
  EXPECT_EQ(dev.chans, 2);
  EXPECT_EQ(dev.hz, 44100.0f);
  EXPECT_EQ(mixer.deviceChannels(), 2);
  EXPECT_EQ(mixer.deviceBytesPerSample(), 2);
  EXPECT_EQ(mixer.deviceRate(), 44100.0f);
}

TEST(VtAudioMixer, SlotsAndBadIndexes) {
  RecordingDevice dev;
  VtAudioMixer mixer(&dev);
  const int a = mixer.openStream(2, 1, nullptr, 8000);
  const int b = mixer.openStream(2, 1, nullptr, 8000);
  int16_t one[3] = {1, 2, 3};
  mixer.writeStream(a, one, 3);
  mixer.closeStream(a);  // b is open and empty: a keeps its frames
  EXPECT_TRUE(dev.writes.empty());
  // A slot is free only when it is closed and its queue is empty. Slot 0 is closed but still has 3
  // frames and slot 1 is open, so a third one is added.
  EXPECT_EQ(mixer.openStream(2, 1, nullptr, 8000), 2);  // a still holds data
  mixer.closeStream(2);
  mixer.closeStream(b);  // now everything drains
  EXPECT_EQ(dev.writes, std::vector<int>{3});
  EXPECT_EQ(mixer.openStream(2, 1, nullptr, 8000), 0);  // a free slot again

  // Three slots exist by now, so 3 is the first index past the end. All three calls must ignore
  // such an index without disturbing the device.
  for (int bad : {-1, 3, 99}) {
    mixer.writeStream(bad, one, 3);
    mixer.appendSilence(bad, 4);
    mixer.closeStream(bad);
  }
  EXPECT_EQ(dev.writes, std::vector<int>{3});

  // A device that will not open gives -1 and leaves the slot closed.
  RecordingDevice refusing;
  refusing.refuseOpen = true;
  VtAudioMixer other(&refusing);
  VtStr error;
  EXPECT_EQ(other.openStream(2, 1, &error, 8000), -1);
  EXPECT_STREQ(error.chars(), "refused");
  std::ostringstream state;
  other.printState(state);
  // The failed open still leaves its slot in the list, with the requested format but marked
  // closed.
  EXPECT_EQ(state.str(),
            "mixer stream states:\n  mixer streams open flag: 1\n  num streams: 1\n  stream 0 {\n"
            "    is open: false\n    bytes per samp: 2\n    channels: 1\n    buf: 0\n    bufsize: 0\n  }\n");
}

TEST(VtAudioMixer, SilenceAndQueuedBuffersAtDestruction) {
  // The device is declared outside the block so that it outlives the mixer, which holds a pointer
  // to it.
  RecordingDevice dev;
  {
    VtAudioMixer mixer(&dev);
    const int a = mixer.openStream(2, 1, nullptr, 8000);
    mixer.openStream(2, 1, nullptr, 8000);
    mixer.appendSilence(a, 8);
    int16_t x[2] = {5, 6};
    mixer.writeStream(a, x, 2);  // the other stream holds the data back
    EXPECT_TRUE(dev.writes.empty());
  }  // the queued bytes are freed here (the leak check sees it)
}

}  // namespace
