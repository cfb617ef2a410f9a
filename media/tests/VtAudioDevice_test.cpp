/*
 * Checks how an audio device is chosen, sized, filled and closed, with no need for sound hardware.
 * The ALSA tests put a private .asoundrc in a temporary home folder; where it names a file PCM,
 * what the device plays lands in a WAVE file whose header and samples can be compared. That file
 * is read only after the device is closed. The OSS tests depend on /dev/dsp being absent, apart
 * from the fragment arithmetic, which works on plain numbers. Failure paths check both the error
 * text and that the device does not report itself open.
 */
#include "media/VtAudioDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtPath.h"

using namespace pvtest;

namespace {

// ALSA's "default" as a file PCM (a WAVE file over the null PCM) in a
// private home folder.
class AlsaFile {
 public:
  // The folder must exist before HOME can point to it, so dir_ has to stay declared ahead of the
  // ScopedEnv members. Destruction runs the other way round: the environment objects go first, the
  // folder last.
  AlsaFile()
      : home_("HOME", dir_.path().c_str()),
        xdg_("XDG_CONFIG_HOME", nullptr),
        conf_("ALSA_CONFIG_PATH", nullptr) {
    dir_.write(".asoundrc", "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" + out() +
                                "\"\n  format \"wav\"\n}\n");
  }
  std::string out() const { return dir_.file("out.wav"); }
  std::string bytes() const { return TempDir::read(out()); }
  // The sample bytes after the WAVE header, and its bits per sample.
  std::string samples() const {
    const std::string b = bytes();
    const size_t data = b.find("data");
    // Skips 8 bytes, the 4 of the chunk id and the 4 of its size. A file without a "data" id gives
    // an empty string, which the size assertions in the tests then catch.
    return data == std::string::npos ? std::string() : b.substr(data + 8);
  }
  int bits() const {
    const std::string b = bytes();
    // Bits per sample are the little-endian pair at offsets 34 and 35, so a file under 36 bytes
    // gives -1. The unsigned casts keep a byte of 0x80 or more from being sign-extended.
    return b.size() < 36 ? -1 : (unsigned char)b[34] | (unsigned char)b[35] << 8;
  }

 private:
  TempDir dir_;
  ScopedEnv home_, xdg_, conf_;
};

TEST(VtAudioDevice, SelectionByZAudio) {
  // The fallback notice is printed once in a process: in a fresh one.
  if (!pvtest::inFreshProcess()) return;
  ASSERT_FALSE(VtFileExists("/dev/dsp"));
  AlsaFile alsa;
  VtAudioDevice* chosen;
  std::string err;
  {
    ScopedEnv unset("Z_AUDIO", nullptr);
    testing::internal::CaptureStderr();
    chosen = VtSelectAudioDevice();
    // The second call sits inside the same capture, so the single line expected in err shows that
    // the notice is not repeated.
    EXPECT_EQ(VtSelectAudioDevice(), chosen);
    err = testing::internal::GetCapturedStderr();
  }
  EXPECT_NE(dynamic_cast<VtAlsaAudioDevice*>(chosen), nullptr);
  EXPECT_EQ(err, "No /dev/dsp -- falling back to ALSA\n");
  {
    ScopedEnv alsaName("Z_AUDIO", "alsa");
    testing::internal::CaptureStderr();
    EXPECT_EQ(VtSelectAudioDevice(), chosen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  {
    // Names are matched by case: "OSS" is refused with a message, and the device already chosen is
    // still returned.
    ScopedEnv wrong("Z_AUDIO", "OSS");
    testing::internal::CaptureStderr();
    EXPECT_EQ(VtSelectAudioDevice(), chosen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Invalid value for environment variable Z_AUDIO\n  valid values are: oss alsa\n");
  }
}

TEST(VtAudioDevice, OssFragmentRequest) {
  // Worked for the first row: 44100 * 2 * 2 = 176400 bytes a second, a sixtieth of that is 2940,
  // and the next power of two is 4096, hence exponent 12. The request packs the count above the
  // low 16 bits: 12 * 65536 + 12 = 786444.
  struct Case {
    int channels, bytes;
    float rate;
    int perSecond, fragBytes, exponent, count;
  } cases[] = {
      {2, 2, 44100, 176400, 2940, 12, 12},
      {1, 1, 8000, 8000, 133, 8, 12},
      {2, 2, 48000, 192000, 3200, 12, 12},
      {1, 1, 100, 100, 1, 0, 20},  // fewer than 60 bytes a fragment: fragments of a byte
      {1, 1, 10, 10, 1, 0, 2},
  };
  for (const Case& c : cases) {
    const VtOSSFragmentLayout f = VtOSSFragmentRequest(c.channels, c.bytes, c.rate);
    EXPECT_EQ(f.bytesPerSecond, c.perSecond) << c.rate;
    EXPECT_EQ(f.fragBytes, c.fragBytes) << c.rate;
    EXPECT_EQ(f.exponent, c.exponent) << c.rate;
    EXPECT_EQ(f.count, c.count) << c.rate;
    EXPECT_EQ(f.request, c.count * 65536 + c.exponent) << c.rate;
  }
}

TEST(VtAudioDevice, OssWithoutDspFailsAndStaysClosed) {
  VtOSSAudioDevice oss;
  VtStr error;
  ASSERT_TRUE(oss.setFormat(&error, 2, 2, 44100));
  for (VtAudioDirection dir : {VtAudioOutput, VtAudioInput}) {
    EXPECT_FALSE(oss.open(&error, dir));
    EXPECT_STREQ(error.chars(), "Couldn't open /dev/dsp.  No such file or directory");
    EXPECT_FALSE(oss.isOpen(dir));
  }
  // A caller may pass no error string; the failure is then told by the result alone.
  EXPECT_FALSE(oss.open(nullptr, VtAudioOutput));
}

TEST(VtAudioDevice, AlsaPrefillsTheFirstWrite) {
  AlsaFile file;
  // 100 and 30 stereo frames. The ramps run from 1000 to 1199 and from -1 to -60, so no sample is
  // zero and none can pass for padding.
  std::vector<int16_t> a(200), b(60);
  for (size_t i = 0; i < a.size(); ++i) a[i] = int16_t(1000 + i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = int16_t(-1 - int(i));
  {
    VtAlsaAudioDevice alsa;
    VtStr error;
    ASSERT_TRUE(alsa.setFormat(&error, 2, 2, 48000));
    ASSERT_TRUE(alsa.open(&error, VtAudioOutput)) << error.chars();
    alsa.write(a.data(), 100);
    alsa.write(b.data(), 30);
    alsa.close(VtAudioOutput);
    EXPECT_FALSE(alsa.isOpen(VtAudioOutput));
  }
  const std::string s = file.samples();
  ASSERT_GE(s.size(), size_t(4830 * 4));
  // A frame is 4 bytes here. The first write is padded in front to 4800 frames, a tenth of a
  // second at 48000: 4700 of silence, then the 100 of a. The second write follows with no gap,
  // from frame 4800 to 4830.
  EXPECT_EQ(s.substr(0, 4700 * 4), std::string(4700 * 4, '\0'));
  EXPECT_EQ(std::memcmp(s.data() + 4700 * 4, a.data(), 400), 0);
  EXPECT_EQ(std::memcmp(s.data() + 4800 * 4, b.data(), 120), 0);
  // Closing writes one device buffer of silence (about 16384 frames).
  const size_t tail = s.size() / 4 - 4830;
  EXPECT_GE(tail, 8192u);
  EXPECT_EQ(s.substr(4830 * 4), std::string(tail * 4, '\0'));
}

TEST(VtAudioDevice, AlsaSampleSizesAndFormatChanges) {
  struct Case {
    int bytes, bits;
  } cases[] = {{1, 8}, {2, 16}, {4, 32}};
  for (const Case& c : cases) {
    AlsaFile file;
    VtAlsaAudioDevice alsa;
    VtStr error;
    alsa.setFormat(&error, c.bytes, 1, 8000);
    ASSERT_TRUE(alsa.open(&error, VtAudioOutput)) << c.bytes << " " << error.chars();
    alsa.writeSilence(800);
    alsa.close(VtAudioOutput);
    EXPECT_EQ(file.bits(), c.bits);
    const std::string s = file.samples();
    ASSERT_GE(s.size(), size_t(800 * c.bytes));
    // Silence in 8-bit WAVE data is the midpoint 0x80, as those samples are unsigned; the wider
    // sizes are signed and use 0.
    EXPECT_EQ(s.substr(0, 800 * c.bytes), std::string(size_t(800 * c.bytes), c.bytes == 1 ? '\x80' : '\0'));
  }
  {
    AlsaFile file;
    VtAlsaAudioDevice alsa;
    VtStr error;
    alsa.setFormat(&error, 3, 2, 48000);
    EXPECT_FALSE(alsa.open(&error, VtAudioOutput));
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(std::string(error.chars()).rfind("Unsupported audio sample size: ", 0), 0u) << error.chars();
    EXPECT_FALSE(alsa.isOpen(VtAudioOutput));
  }
  {
    // Re-opened in the new format while open.
    AlsaFile file;
    VtAlsaAudioDevice alsa;
    VtStr error;
    alsa.setFormat(&error, 2, 2, 48000);
    ASSERT_TRUE(alsa.open(&error, VtAudioOutput));
    ASSERT_TRUE(alsa.setFormat(&error, 1, 1, 22050));
    EXPECT_TRUE(alsa.isOpen(VtAudioOutput));
    alsa.writeSilence(10);
    alsa.close(VtAudioOutput);
    EXPECT_EQ(file.bits(), 8);
    EXPECT_EQ(alsa.rate(), 22050.0f);
  }
}

TEST(VtAudioDevice, AlsaWithoutADeviceFailsAndStaysClosed) {
  TempDir dir;
  ScopedEnv home("HOME", dir.path().c_str());
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  dir.write(".asoundrc", "pcm.!default {\n  type hw\n  card 57\n}\n");
  VtAlsaAudioDevice alsa;
  VtStr error;
  alsa.setFormat(&error, 2, 2, 48000);
  // Keeps whatever is printed to stderr during the failed open out of the test output; the
  // captured text is dropped.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(alsa.open(&error, VtAudioOutput));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string(error.chars()).rfind("Can't open device: ", 0), 0u) << error.chars();
  EXPECT_FALSE(alsa.isOpen(VtAudioOutput));
  alsa.write("abcd", 1);  // nothing open: ignored
}

}  // namespace
