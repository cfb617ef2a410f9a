/*
 * Checks the sample buffer class with WAV data built in memory or written to a temporary
 * directory, and with two devices. An environment set up before the tests points ALSA at a null
 * device, so they need no sound hardware. FourChannels sits behind a mixer and records the frames
 * it is given for comparison, while VtBufferAudioDevice stores what is written to it in a samples
 * object.
 */
#include "media/VtAudioSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "media/VtAudioMixer.h"
#include "media/tests/WaveBuilder.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

using namespace pvtest;

namespace {

// The first samples object of the process chooses the sound device: point
// it at a private ALSA configuration whose default PCM is a null one.
class PrivateAlsa : public testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    dir_->write(".asoundrc", "pcm.!default {\n  type null\n}\n");
    setenv("HOME", dir_->path().c_str(), 1);
    // Either variable could lead ALSA to a configuration outside the private home directory.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("ALSA_CONFIG_PATH");
    setenv("Z_AUDIO", "alsa", 1);
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<TempDir> dir_;
};
// googletest takes ownership of the environment and deletes it, so nothing here does.
testing::Environment* const privateAlsa = testing::AddGlobalTestEnvironment(new PrivateAlsa);

// A device of four 16-bit channels at 48000 Hz whatever it is asked for.
class FourChannels : public VtAudioDevice {
 public:
  // Accepts each request without storing it, so a caller learns the real format only from
  // channels(), bytesPerSample() and rate().
  bool setFormat(VtStr*, int, int, float) override { return true; }
  bool isOpen(VtAudioDirection d) override { return d == VtAudioOutput && open_; }
  bool open(VtStr*, VtAudioDirection) override { return open_ = true; }
  void close(VtAudioDirection) override { open_ = false; }
  // count is in frames, not samples: 2 frames append 8 values.
  void write(const void* frames, int count) override {
    const int16_t* p = static_cast<const int16_t*>(frames);
    played.insert(played.end(), p, p + size_t(count) * 4);
  }
  int bytesPerSample() override { return 2; }
  int channels() override { return 4; }
  float rate() override { return 48000; }
  int read(void*, int, bool) override { return 0; }
  std::vector<int16_t> played;

 private:
  bool open_ = false;
};

std::string pcm16(const std::vector<int16_t>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 2);
}

class VtAudioSamplesTest : public testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  TempDir dir;
};

// Frame numbers start at 1. At 48000 Hz and 24 frames per second a frame is 2000 samples, so frame
// 3 starts at (3 - 1) * 2000 = 4000, and 8000 samples make 4 frames.
TEST_F(VtAudioSamplesTest, FramePositionsCropAndTimecodes) {
  std::vector<int16_t> mono(8000);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = int16_t(i);
  const std::string path =
      dir.write("t.wav", waveFile(waveFormat(1, 48000, 16) + riffChunk("bext", bextData(172800000)) +
                                  riffChunk("data", pcm16(mono))));
  VtAudioSamples s;
  ASSERT_TRUE(s.readFile(VtStr(path.c_str()))) << newestMessage();
  EXPECT_TRUE(s.hasBext());
  EXPECT_EQ(s.frameCount(), 8000);
  s.setFrameRate(24);
  EXPECT_EQ(s.sampleForFrame(1), 0);
  EXPECT_EQ(s.sampleForFrame(3), 4000);
  EXPECT_EQ(s.videoFrameCount(), 4);

  VtTimecode tc = 0;
  // At 30 frames per second a frame is 1600 samples, so frame 6 would start at 5 * 1600 = 8000.
  // The time reference, 172800000 / 48000 = 3600 seconds, puts frame 1 at one hour.
  s.setFrameRate(30);
  ASSERT_TRUE(s.timecodeForFrame(&tc, 1, false, 30));
  EXPECT_STREQ(VtFormatTimecode(tc, false, false, -1).chars(), "01:00:00:00");
  EXPECT_FALSE(s.timecodeForFrame(&tc, 6, false, 30));  // sample 8000: past the end
  EXPECT_TRUE(s.timecodeAt(&tc, 1.0, false, 30));
  EXPECT_FALSE(s.timecodeAt(&tc, -1.0, false, 30));

  s.setFrameRate(24);
  // Keeps frames 2 and 3, samples 2000 to 5999. The time reference grows by the 2000 samples cut
  // from the front, so the remaining audio keeps its timecode.
  s.cropFrames(2, 3);
  EXPECT_EQ(s.frameCount(), 4000);
  EXPECT_EQ(s.sampleValue(0, 0), 2000.0f / 32768.0f);
  EXPECT_EQ(s.sampleValue(3999, 0), 5999.0f / 32768.0f);
  EXPECT_EQ(s.bext().timeReference(), 172802000u);

  VtAudioSamples one;
  s.extractFrame(one, 2);
  EXPECT_EQ(one.frameCount(), 2000);
  EXPECT_EQ(one.sampleRate(), 48000);
}

TEST_F(VtAudioSamplesTest, WritesAndReadsBackThroughATemporaryFile) {
  VtAudioSamples s;
  s.setChannels(1);
  s.setBytesPerSample(1);
  s.setSampleRate(8000);
  // Signed in memory; the file value is 128 higher, so 0 becomes 0x80, -1 becomes 0x7F and -128
  // becomes 0.
  const int8_t bytes[4] = {0, 1, -1, -128};
  s.setData(bytes, 4);
  const std::string path = dir.file("out.wav");
  ASSERT_TRUE(s.writeFile(VtStr(path.c_str()))) << newestMessage();
  const std::string file = TempDir::read(path);
  EXPECT_EQ(file.substr(file.size() - 4), std::string("\x80\x81\x7F\x00", 4));  // unsigned in the file
  VtAudioSamples back;
  ASSERT_TRUE(back.readFile(VtStr(path.c_str())));
  ASSERT_EQ(back.frameCount(), 4);
  EXPECT_EQ(std::memcmp(back.data(), bytes, 4), 0);
  EXPECT_EQ(TempDir::read(path).size(), file.size());

  // A failed save keeps the old file and leaves no temporary one.
  EXPECT_FALSE(s.writeFile(VtStr(dir.file("x.au").c_str())));
  EXPECT_EQ(newestMessage(), "Unknown file format: .au");
  EXPECT_FALSE(VtFileExists(dir.file("x.au").c_str()));
  EXPECT_FALSE(s.writeFile(VtStr(dir.file("missing/x.wav").c_str())));

  // Copies are deep and have no stream.
  VtAudioSamples copy(s);
  s.setFrameCount(1);
  EXPECT_EQ(copy.frameCount(), 4);
  EXPECT_FALSE(copy.isStreamOpen());
  const VtAudioSamples& self = copy;  // through a reference: a self-assignment on purpose
  copy = self;
  EXPECT_EQ(copy.frameCount(), 4);
}

TEST_F(VtAudioSamplesTest, FailedLoadsLeaveNothing) {
  VtAudioSamples s;
  s.setChannels(1);
  s.setBytesPerSample(2);
  const int16_t x[2] = {1, 2};
  s.setData(x, 2);
  const std::string garbage(64, 'g');
  // Failure also drops the two samples set above: the object ends up empty, not as it was.
  EXPECT_FALSE(s.readMemory(garbage.data(), garbage.size()));
  EXPECT_EQ(s.frameCount(), 0);
  EXPECT_EQ(s.data(), nullptr);
  EXPECT_FALSE(s.readFile(VtStr(dir.file("none.wav").c_str())));
  EXPECT_EQ(newestMessage(), "Could not read " + dir.file("none.wav") + ".");

  // A data chunk that claims far more frames than the bytes hold gives the
  // frames that are there.
  const std::string lying = waveFile(waveFormat(2, 48000, 16) + riffChunk("data", "abcd", 0x7FFFFF00));
  EXPECT_TRUE(s.readMemory(lying.data(), lying.size())) << newestMessage();
  // The four bytes present make one frame of two 16-bit channels.
  EXPECT_EQ(s.frameCount(), 1);
}

TEST_F(VtAudioSamplesTest, PlayingThroughAFourChannelDevice) {
  FourChannels device;
  VtAudioMixer mixer(&device);
  VtAudioSamples s;
  s.setMixer(&mixer);
  s.setChannels(2);
  s.setBytesPerSample(2);
  s.setSampleRate(48000);

  VtStr error;
  // The port is checked before the samples: both are missing here, and the port message is the one
  // reported.
  EXPECT_FALSE(s.openStream(&error));
  EXPECT_STREQ(error.chars(), "Audio port not enabled.");
  s.setPortEnabled(true);
  EXPECT_FALSE(s.openStream(&error));
  EXPECT_STREQ(error.chars(), "No audio samples.");
  s.playAll();  // no stream: nothing
  EXPECT_TRUE(device.played.empty());

  std::vector<int16_t> stereo;
  for (int i = 0; i < 4; ++i) {
    stereo.push_back(int16_t(100 + i));
    stereo.push_back(int16_t(-1000 - i));
  }
  s.setData(stereo.data(), 4);
  ASSERT_TRUE(s.openStream(&error));
  s.playAll();
  // Device channel 0 gets the left sample and the other three repeat the right one: frame 0, (100,
  // -1000), becomes 100, -1000, -1000, -1000.
  const std::vector<int16_t> expected = {100, -1000, -1000, -1000, 101, -1001, -1001, -1001,
                                         102, -1002, -1002, -1002, 103, -1003, -1003, -1003};
  EXPECT_EQ(device.played, expected);

  // Gains 0 to 1 fade in linearly over the range.
  device.played.clear();
  std::vector<int16_t> loud(8, 1000);
  s.setData(loud.data(), 4);
  s.play(0, 4, 0.0f, 1.0f);
  ASSERT_EQ(device.played.size(), 16u);
  // The gain of frame j is j / 4, so 1000 becomes 0, 250, 500 and 750; the end gain of 1 is not
  // reached inside the range.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(device.played[size_t(j) * 4], 250 * j) << j;
  s.closeStream();
  EXPECT_FALSE(s.isStreamOpen());
  std::ostringstream state;
  s.printStreamState(state);
  EXPECT_EQ(state.str().rfind("mixer stream states:\n", 0), 0u);
}

TEST_F(VtAudioSamplesTest, BufferDevice) {
  VtAudioSamples s;
  VtBufferAudioDevice device(&s);
  // One byte per sample and two channels; the fractional rate is cut to 8000, not rounded to 8001.
  EXPECT_TRUE(device.setFormat(nullptr, 1, 2, 8000.7f));
  EXPECT_EQ(s.sampleRate(), 8000);
  EXPECT_TRUE(device.open(nullptr, VtAudioOutput));
  EXPECT_TRUE(device.isOpen(VtAudioOutput));
  EXPECT_FALSE(device.isOpen(VtAudioInput));
  const unsigned char frames[4] = {128, 129, 0, 255};
  device.write(frames, 2);
  ASSERT_EQ(s.frameCount(), 2);
  // Unsigned device bytes are stored signed, 128 lower: 0 becomes -128, which reads as 128 in an
  // unsigned byte.
  EXPECT_EQ(std::vector<int>(s.data(), s.data() + 4), (std::vector<int>{0, 1, 128, 127}));
  device.open(nullptr, VtAudioInput);
  unsigned char back[8];
  // Asks for 4 frames and gets the 2 that were written; the next read starts at the end and gets
  // none.
  EXPECT_EQ(device.read(back, 4, false), 2);
  EXPECT_EQ(device.read(back, 4, false), 0);
  device.close(VtAudioInput);
  EXPECT_EQ(device.readPosition, 0);
  device.close(VtAudioOutput);
  EXPECT_EQ(device.writePosition, 0);
}

}  // namespace
