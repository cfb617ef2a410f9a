/*
 * Tests reading and writing of sample files, both on disk and in memory, through the audiofile
 * library. Input files are built byte by byte from RIFF chunks, so that broadcast (bext) data,
 * sample widths and damaged headers can be set exactly. Reading from disk reports into the handler
 * passed in, while the memory reads and the writer are checked through the newest global message,
 * so tests clear the handlers where an old message could be mistaken for a new one. The last tests
 * call the memory file callbacks directly and check the arithmetic on time references.
 */
#include "media/VtAudioSampleFile.h"

#include <af_vfs.h>
#include <audiofile.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/tests/WaveBuilder.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

using namespace pvtest;

namespace {

std::string pcm16(std::initializer_list<int> values) {
  std::string s;
  // The conversion to uint32_t wraps negatives modulo 2^32, and the low 16 bits are then the two's
  // complement sample: -2 ends up as 0xFFFE.
  for (int v : values) s += le16(uint32_t(v));
  return s;
}

class VtAudioSampleReaderTest : public testing::Test {
 protected:
  // The global handler outlives a single test, so messages of an earlier one are dropped here. The
  // handler member is new for each test.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  TempDir dir;
  VtExceptionHandler handler;
};

TEST_F(VtAudioSampleReaderTest, PlainWaveHasNoBext) {
  const std::string path =
      dir.write("a.wav", waveFile(waveFormat(2, 48000, 16) + riffChunk("data", pcm16({1, -2, 3, -4}))));
  VtAudioSampleReader r;
  EXPECT_FALSE(r.isOpen());
  ASSERT_TRUE(r.readFile(VtStr(path.c_str()), handler)) << handler.toStr().chars();
  EXPECT_TRUE(r.isOpen());
  EXPECT_FALSE(r.hasBext());
  EXPECT_FALSE(handler.hasMessages());
  EXPECT_EQ(r.channels(), 2);
  EXPECT_EQ(r.rate(), 48000);
  EXPECT_EQ(r.frameCount(), 2);
  EXPECT_EQ(r.bytesPerSample(), 2);
  int16_t s[4];
  // Counts are in frames, not samples: 2 stereo frames fill all 4 elements of s.
  EXPECT_EQ(r.readFrames(s, 2), 2);
  EXPECT_EQ(s[1], -2);
  EXPECT_EQ(s[3], -4);
  r.close();
  EXPECT_FALSE(r.isOpen());
}

TEST_F(VtAudioSampleReaderTest, BextChunks) {
  const std::string data = riffChunk("data", pcm16({0, 0}));
  VtBextInfo b;
  {
    // Other chunks before it are skipped; the coding history ends after CR LF.
    const std::string path =
        dir.write("b.wav", waveFile(riffChunk("LIST", "xyz") + waveFormat(1, 48000, 16) +
                                    riffChunk("bext", bextData(172800000, "A\r\nB")) + data));
    VtAudioSampleReader r;
    ASSERT_TRUE(r.readFile(VtStr(path.c_str()), handler)) << handler.toStr().chars();
    EXPECT_TRUE(r.hasBext());
    r.copyBext(b);
    // 172800000 samples at 48000 a second are 3600 seconds, one hour.
    EXPECT_EQ(b.timeReference(), 172800000u);
    EXPECT_STREQ(b.description, "desc");
    EXPECT_EQ(b.version, 1);
    EXPECT_EQ(b.codingHistoryLength, 2);
    EXPECT_EQ(std::string(b.codingHistory, 3), "A\r\n");
    EXPECT_EQ(b.codingHistory[3], '\0');
  }
  {
    // Shorter than the fixed fields: only the fields it holds.
    const std::string path = dir.write(
        "s.wav", waveFile(waveFormat(1, 48000, 16) + riffChunk("bext", bextData(5).substr(0, 300)) + data));
    VtAudioSampleReader r;
    ASSERT_TRUE(r.readFile(VtStr(path.c_str()), handler));
    r.copyBext(b);
    EXPECT_TRUE(r.hasBext());
    EXPECT_STREQ(b.description, "desc");
    // The time reference starts at byte 338 of a bext chunk, after the text, date and time fields,
    // so the 300 bytes kept here end before it. As b still held the value of the block above, the
    // 0 also shows that copyBext replaces old contents.
    EXPECT_EQ(b.timeReference(), 0u);
  }
  {
    // Cut at the file's end: a warning, and the file still opens.
    const std::string path = dir.write(
        "c.wav", waveFile(waveFormat(1, 48000, 16) + data + riffChunk("bext", bextData(5)).substr(0, 200)));
    // The chunk was cut after its header was made: the header still announces the full length, but
    // only 192 bytes follow it. In the block above the chunk was short but its size was true, and
    // no warning was due.
    VtAudioSampleReader r;
    EXPECT_TRUE(r.readFile(VtStr(path.c_str()), handler)) << handler.toStr().chars();
    EXPECT_FALSE(r.hasBext());
    EXPECT_EQ(messages(handler),
              (std::vector<std::string>{"File " + path +
                                        " contains an incomplete 'bext' section.  Timecode will "
                                        "not be available."}));
    EXPECT_TRUE(handler.newestIsWarning());
  }
  {
    // Other chunks are skipped by seeking; one cut short still warns.
    handler.clear();
    const std::string path = dir.write(
        "l.wav", waveFile(waveFormat(1, 48000, 16) + data + riffChunk("LIST", "abcdefgh").substr(0, 12)));
    VtAudioSampleReader r;
    EXPECT_TRUE(r.readFile(VtStr(path.c_str()), handler)) << handler.toStr().chars();
    EXPECT_EQ(messages(handler),
              (std::vector<std::string>{"File " + path + " contains an incomplete 'LIST' chunk, ignoring."}));
  }
}

TEST_F(VtAudioSampleReaderTest, SampleWidths) {
  {
    // 8-bit WAVE bytes are unsigned: 128 is silence and reads as 0.
    const std::string path = dir.write(
        "8.wav", waveFile(waveFormat(1, 8000, 8) + riffChunk("data", std::string("\x80\x81\x7F\x00", 4))));
    VtAudioSampleReader r;
    ASSERT_TRUE(r.readFile(VtStr(path.c_str()), handler));
    EXPECT_EQ(r.bytesPerSample(), 1);
    int8_t s[4];
    ASSERT_EQ(r.readFrames(s, 4), 4);
    // Reading subtracts 128 from each stored byte: 0x81 gives 1, 0x7F gives -1 and 0x00 gives
    // -128.
    EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{0, 1, -1, -128}));
  }
  {
    const std::string path = dir.write(
        "24.wav",
        waveFile(waveFormat(1, 8000, 24) + riffChunk("data", std::string("\x56\x34\x12\x00\x00\x80", 6))));
    VtAudioSampleReader r;
    ASSERT_TRUE(r.readFile(VtStr(path.c_str()), handler)) << handler.toStr().chars();
    // 24-bit samples are handed out in 32-bit integers, moved up by 8 bits: 0x123456 reads as
    // 0x12345600, and the lowest value 0x800000 becomes the lowest 32-bit one. Buffers must
    // therefore allow 4 bytes a sample, not 3.
    EXPECT_EQ(r.bytesPerSample(), 4);
    int32_t s[2];
    ASSERT_EQ(r.readFrames(s, 2), 2);
    EXPECT_EQ(s[0], 0x12345600);
    EXPECT_EQ(s[1], int32_t(0x80000000u));
  }
}

TEST_F(VtAudioSampleReaderTest, Failures) {
  VtAudioSampleReader r;
  EXPECT_FALSE(r.readFile(VtStr(dir.file("none.wav").c_str()), handler));
  EXPECT_FALSE(r.isOpen());
  // The missing file may have left a message, and the next check expects exactly one.
  handler.clear();
  const std::string path = dir.write("junk.wav", std::string("RIFF\x10\0\0\0JUNKxxxxxxxx", 20));
  EXPECT_FALSE(r.readFile(VtStr(path.c_str()), handler));
  EXPECT_EQ(messages(handler), (std::vector<std::string>{"File is not a valid BWF file."}));

  // A RIFF size of about 1.3 GB over a file of 95 bytes: the library is
  // not walked through the missing bytes (it used to take minutes).
  const std::string lying(
      "\x52\x49\x46\x46\x01\x00\x00\x4d\x57\x41\x56\x45\x66\x6d\x74\x46\x46\x2a\x00\x00\x00\x57\x41\x56\x45"
      "\x66\x6d\x74\x20\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\xc0\x5d\x00\x00\x03\x00\x18\x00\x64"
      "\x61\x74\x61\x06\x00\x00\x00\x56\x34\x12\x20\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\xc0\x5d"
      "\x00\x00\x03\x00\x18\x00\x64\x61\x74\x61\x06\x00\x00\x00\x56\x34\x12\x00\x00\x80",
      95);
  // The result is not checked: what counts is that the call returns promptly. The same holds for
  // the circling data below.
  r.readFile(VtStr(dir.write("lying.wav", lying).c_str()), handler);
  // The same in memory, with a RIFF size of 2 GB over 48 bytes.
  const std::string lyingToo(
      "\x52\x49\x46\x46\x74\x00\x00\x80\x57\x41\x56\x45\x66\x6d\x74\x20\x10\x00\x00\x00\x01\x00\x01\x00\x40"
      "\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00\x64\x61\x74\x61\x03\x00\x00\x00\x80\x81\x7f\x00",
      48);
  EXPECT_TRUE(r.readMemory(lyingToo.data(), lyingToo.size())) << newestMessage();
  EXPECT_EQ(r.frameCount(), 3);
  // A chunk size that would take the library backwards (it went round for ever).
  const std::string circling(
      "\x52\x49\x46\x46\x2a\x00\x00\x00\x57\x41\x56\x45\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xbf\xf8"
      "\xff\xff\xff\xbf\x5d\x00\x00\x03\x00\x18\x00\x64\x61\x74\x61\xff\xff\x5f\xb0\x00\x00\x5a\xb5\x00\x80",
      50);
  r.readMemory(circling.data(), circling.size());
  // A chunk header that the container's end cuts in two: the library read
  // it all the same, and its size wrapped the position round (for ever).
  const std::string cut("RIFF\x13\x00\x00\x00WAVEfm\x00\x00\x00\x00\x00\x00\x02\x00\x04\x00\xf0\xff\xff\xff",
                        28);
  EXPECT_FALSE(r.readMemory(cut.data(), cut.size()));

  const std::string garbage = "this is not audio at all, not even close";
  EXPECT_FALSE(r.readMemory(garbage.data(), garbage.size()));
  EXPECT_EQ(newestMessage(), "Unable to setup audio data for decoding.");
  EXPECT_FALSE(r.isOpen());
  // 2^31 bytes or more are refused before anything is copied.
  VtGlobalExceptionHandler().clear();
  // Only the length is false: the pointer still leads to the short string, so the refusal has to
  // come from the size alone, before any byte past its end is touched.
  EXPECT_FALSE(r.readMemory(garbage.data(), size_t(1) << 31));
  EXPECT_EQ(newestMessage(), "Unable to setup audio data for decoding.");
}

// The extension picks the container, whatever its case, and an unknown one is refused before a
// file appears on disk. Signed samples go in, and 8-bit WAVE stores them unsigned, so 0, 1, -1 end
// up as 0x80, 0x81, 0x7F. Those bytes hold for RIFF only, hence the condition.
TEST(VtAudioSampleWriter, FilesByExtension) {
  TempDir dir;
  VtGlobalExceptionHandler().clear();
  const int8_t silence[3] = {0, 1, -1};
  struct Case {
    const char* name;
    const char* magic;
  } cases[] = {{"x.WAV", "RIFF"}, {"x.wav", "RIFF"}, {"x.aiff", "FORM"}};
  for (const Case& c : cases) {
    VtAudioSampleWriter w;
    ASSERT_TRUE(w.createFile(VtStr(dir.file(c.name).c_str()), 8000, 1, 1)) << c.name;
    EXPECT_TRUE(w.isOpen());
    EXPECT_EQ(w.writeFrames(silence, 3), 3);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isOpen());
    const std::string bytes = TempDir::read(dir.file(c.name));
    EXPECT_EQ(bytes.substr(0, 4), c.magic) << c.name;
    if (std::string(c.magic) == "RIFF") {
      EXPECT_EQ(bytes.substr(bytes.size() - 3), "\x80\x81\x7F") << c.name;
    }
  }
  VtAudioSampleWriter w;
  EXPECT_FALSE(w.createFile(VtStr(dir.file("x.au").c_str()), 8000, 2, 1));
  EXPECT_EQ(newestMessage(), "Unknown file format: .au");
  EXPECT_FALSE(VtFileExists(dir.file("x.au").c_str()));
  EXPECT_FALSE(w.createFile(VtStr(dir.file("no/dir/x.wav").c_str()), 8000, 2, 1));
  EXPECT_EQ(newestMessage(), "Couldn't create file.");
}

TEST(VtAudioSampleWriter, MemoryWaveReadsBack) {
  VtGlobalExceptionHandler().clear();
  VtByteBuffer target;
  std::vector<int16_t> samples(2000);
  // Gives values from -30000 to 1999 * 31 - 30000 = 31969, which all fit 16 bits and are all
  // different, so a lost or swapped sample would show. The subtraction wraps in size_t for small
  // i, and the narrowing brings the negative value back.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 31 - 30000);
  {
    VtAudioSampleWriter w;
    ASSERT_TRUE(w.createMemory(target, 22050, 2, 2));
    EXPECT_EQ(w.writeFrames(samples.data(), 1000), 1000);
    // The target is examined only after close has reported success; the writer is finished with it
    // by then.
    EXPECT_TRUE(w.close());
  }
  // 1000 frames of 2 channels and 2 bytes make 4000 bytes, and the header comes on top.
  ASSERT_GT(target.size(), 4000u);
  EXPECT_EQ(std::string(target.start, 4), "RIFF");
  VtAudioSampleReader r;
  ASSERT_TRUE(r.readMemory(target.start, target.size())) << newestMessage();
  EXPECT_FALSE(r.hasBext());
  EXPECT_EQ(r.rate(), 22050);
  EXPECT_EQ(r.channels(), 2);
  EXPECT_EQ(r.frameCount(), 1000);
  std::vector<int16_t> back(2000);
  EXPECT_EQ(r.readFrames(back.data(), 1000), 1000);
  EXPECT_EQ(back, samples);
}

// Calls the callbacks without the library, so the closure pointer is the only field of the virtual
// file that is filled in. It must point to the local data type whose callbacks are used; it is
// switched from the writer's to the reader's half way through.
TEST(VtAudioSampleWriter, MemorySeekRules) {
  VtByteBuffer target;
  VtAudioSampleWriter_LocalData d;
  d.target = &target;
  AFvirtualfile vf;
  std::memset(&vf, 0, sizeof vf);
  vf.closure = &d;
  using D = VtAudioSampleWriter_LocalData;
  // Without storage only offset 0 is accepted.
  EXPECT_EQ(D::memoryLength(&vf), 0);
  EXPECT_EQ(D::memoryTell(&vf), 0);
  EXPECT_EQ(D::memorySeek(&vf, 0, 0), 0);
  EXPECT_EQ(D::memorySeek(&vf, 5, 0), -1);
  EXPECT_EQ(D::memorySeek(&vf, 1, 1), -1);
  EXPECT_EQ(D::memoryWrite(&vf, "0123456789", 10), 10);
  EXPECT_EQ(D::memoryLength(&vf), 10);
  EXPECT_EQ(D::memoryTell(&vf), 10);

  // The rows depend on their order, as each starts from the position the last one left, beginning
  // at 10. A relative value of 0 counts from the start and 1 from the current position. Seeking to
  // the end itself is allowed, but not beyond it or below 0: from 4, +6 reaches 10, and a further
  // +1 gives -1 and leaves the position at 10.
  struct Case {
    int64_t offset;
    int relative;
    int64_t result, tell;
  } cases[] = {
      {10, 0, 10, 10}, {11, 0, -1, 10}, {-1, 0, -1, 10}, {-10, 1, 0, 0},
      {-1, 1, -1, 0},  {4, 1, 4, 4},    {6, 1, 10, 10},  {1, 1, -1, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D::memorySeek(&vf, c.offset, c.relative), c.result) << c.offset << " " << c.relative;
    EXPECT_EQ(D::memoryTell(&vf), c.tell) << c.offset << " " << c.relative;
  }
  // Writing in the middle keeps the size; past the end grows it.
  D::memorySeek(&vf, 8, 0);
  // From offset 8 of 10, the first two bytes overwrite "89" and the other two extend the data to
  // 12.
  EXPECT_EQ(D::memoryWrite(&vf, "abcd", 4), 4);
  EXPECT_EQ(std::string(target.start, target.size()), "01234567abcd");

  // The reader's memory file follows the same rules and copies what remains.
  VtAudioSampleReader_LocalData r;
  char* pos = nullptr;
  r.buffer.grow(pos, 3);
  std::memcpy(r.buffer.start, "xyz", 3);
  vf.closure = &r;
  char out[8];
  EXPECT_EQ(VtAudioSampleReader_LocalData::memoryRead(&vf, out, 2), 2);
  // Only one byte is left after "xy", so a request for 8 gives 1 and leaves the position at 3, the
  // end.
  EXPECT_EQ(VtAudioSampleReader_LocalData::memoryRead(&vf, out, 8), 1);
  EXPECT_EQ(out[0], 'z');
  EXPECT_EQ(VtAudioSampleReader_LocalData::memorySeek(&vf, 4, 0), -1);
  EXPECT_EQ(VtAudioSampleReader_LocalData::memoryTell(&vf), 3);
}

TEST(VtBextInfo, AdvanceAndTimecode) {
  VtBextInfo b{};
  b.timeReferenceLow = 0xFFFFFFF0u;
  b.advanceTimeReference(0x20);
  // The reference is kept in two 32-bit halves, so 0xFFFFFFF0 + 0x20 must carry into the high one,
  // and the step back must borrow from it.
  EXPECT_EQ(b.timeReference(), 0x100000010ull);
  b.advanceTimeReference(-0x20);
  EXPECT_EQ(b.timeReference(), 0xFFFFFFF0ull);
  VtBextInfo zero{};
  zero.advanceTimeReference(-1);
  // There is no clamping at zero: going below it wraps round to the largest 64-bit value.
  EXPECT_EQ(zero.timeReference(), ~0ull);

  VtBextInfo hour{};
  hour.timeReferenceLow = 172800000u;
  VtTimecode tc = 0;
  ASSERT_TRUE(hour.timecode(&tc, 48000, false, 0.5, 30));
  int u[5];
  VtUnpackTimecode(tc, u);
  // One hour comes from the reference and the offset of 0.5 seconds adds 15 frames at 30 a second.
  // The last element is the frame rate itself.
  EXPECT_EQ(std::vector<int>(u, u + 5), (std::vector<int>{1, 0, 0, 15, 30}));
  // The hour less one second would still be a positive time, so it is the negative offset itself
  // that is refused.
  EXPECT_FALSE(hour.timecode(&tc, 48000, false, -1, 30));
}

}  // namespace
