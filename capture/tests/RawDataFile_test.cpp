/*
 * Checks reading and writing of raw data, that is numbered frames of cameras with lists of globs,
 * in a text and a binary form. Most tests build a set or a string of bytes, pass it through read
 * or write, and compare the data, the exact bytes or the chain of messages in the global exception
 * handler, newest first. That handler is shared state, so loops clear it before each case. Bad
 * input must leave an empty set with a message, whereas a refused save must produce no bytes and
 * keep the old file. Both forms are tried against limits, cut-off input and streams that buffer
 * differently.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "capture/VhRawData.h"
#include "capture/VhRawDataFile.h"
#include "capture/tests/RawDataFixtures.h"
#include "toolkit/VtSStream.h"
#include "testsupport/EdgeValues.h"
#include "toolkit/VtTimecode.h"

namespace {

using rawtest::makeFrame;
using rawtest::makeRawData;
using rawtest::messages;
using rawtest::toText;

// Adds helpers to the shared raw data fixture for reading from memory, searching the message chain
// and listing the temporary folder.
class RawDataFile : public rawtest::Test {
 protected:
  // Reads bytes through the format detection, as a document's inline text is.
  bool readBytes(VhRawData& d, const std::string& bytes) {
    std::istringstream in(bytes);
    return d.read(in);
  }
  // Matches a whole message at any depth of the chain, for cases where its place among the others
  // is not the point.
  bool chainHas(const std::string& text) {
    for (const std::string& m : messages())
      if (m == text) return true;
    return false;
  }
  // Lists the temporary folder to show what a save left behind. Names that begin with a dot are
  // skipped, "." and ".." among them, and the order is whatever readdir gives. The folder must
  // exist, since the result of opendir is used directly.
  std::vector<std::string> files() {
    std::vector<std::string> out;
    DIR* d = opendir(dir.path().c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
    return out;
  }
};

// Builds binary raw data byte by byte.
struct Bin {
  std::string s;
  // Writes 31 bytes with the default version: 25 for the first line and 6 for "v1.00" with its
  // newline. Offsets used in the tests count from there.
  Bin& magic(const char* version = "v1.00") {
    s += "Vyr Raw Data File Binary\n";
    s += version;
    s += "\n";
    return *this;
  }
  // Keeps the low eight bits, which lets the wider writers pass shifted values without masking
  // them.
  Bin& u8(int v) {
    s += char(v & 0xff);
    return *this;
  }
  // The low byte comes first: 288 is 0x0120 and is written as 0x20, 0x01.
  Bin& u16(int v) { return u8(v).u8(v >> 8); }
  Bin& u32(uint32_t v) { return u8(int(v)).u8(int(v >> 8)).u8(int(v >> 16)).u8(int(v >> 24)); }
  // The size byte counts what follows it: two bytes of cameras and four of frames make 6. A larger
  // size is filled up with 0xaa. A smaller one is merely claimed, as the six bytes are still
  // written, which is how a false header is made.
  Bin& header(int cameras, uint32_t frames, int size = 6) {
    u8(size).u16(cameras).u32(frames);
    for (int i = 6; i < size; ++i) u8(0xaa);
    return *this;
  }
  // The size byte 4 covers the frame number alone and so marks a frame without a timecode.
  Bin& frame(uint32_t number) { return u8(4).u32(number); }
  // Four bytes of frame number and five of timecode make the record size 9. The field count comes
  // before the hours.
  Bin& timecodedFrame(uint32_t number, int fieldCount, int h, int m, int sec, int f) {
    return u8(9).u32(number).u8(fieldCount).u8(h).u8(m).u8(sec).u8(f);
  }
  // The values are the stored 16-bit units, 128 to the pixel, so {128, 256} stands for the point
  // 1, 2. The count is taken from the list and is therefore true; a test that needs a false count
  // writes it with u16.
  Bin& camera(const std::vector<std::pair<int, int>>& xy) {
    u16(int(xy.size()));
    for (auto& p : xy) u16(p.first).u16(p.second);
    return *this;
  }
};

// Neither file form stores the rate, so the default of 0 is what a timecode read back is compared
// with.
VtTimecode packed(int h, int m, int s, int f, int fps = 0) {
  int u[5] = {h, m, s, f, fps};
  VtTimecode tc = 0;
  VtPackTimecode(u, &tc);
  return tc;
}

// ---- Text ---------------------------------------------------------------------

TEST_F(RawDataFile, TextLayout) {
  VhRawData d;
  VhRDFrame f = makeFrame(5, {{{3, 1.5f, 2.25f}}, {}});
  f.timecode = packed(1, 2, 3, 4, 30);
  d.addFrame(f);
  // The lines are the camera count, the frame count, the frame's number and timecode, and then for
  // each camera its glob count and globs. Coordinates have four decimals and are padded on the
  // right to eight characters, so "1.5000" is followed by two spaces of padding and one separator.
  EXPECT_EQ(toText(d, 1), "2\n1\n5 01:02:03:04\n1\n3 1.5000   2.2500  \n0\n");

  VhRawData wide;
  wide.addFrame(makeFrame(1, {{{12, 123.45678f, -0.00004f}, {1, 1234.5f, 7.0f}}}));
  // "1234.5000" is nine characters long and overruns its column; it is written whole and still has
  // a space after it, so the next number stays separate.
  EXPECT_EQ(toText(wide, 1), "1\n1\n1\n2\n12 123.4568 -0.0000 \n1 1234.5000 7.0000  \n");

  VhRawData noCameras;
  noCameras.addFrame(makeFrame(1, {}));
  // A frame without cameras still ends in an empty line after its number.
  EXPECT_EQ(toText(noCameras, 1), "0\n1\n1\n\n");
}

TEST_F(RawDataFile, TextRoundTripKeepsEverythingButTheRate) {
  VhRawData d = makeRawData({1, 2, 4}, 3);
  d.frames[1]->timecode = packed(10, 20, 30, 15, 30);
  d.frames[0]->cameras[2]->globs[1].x = 1.0f / 3.0f;
  VhRawData back;
  ASSERT_TRUE(readBytes(back, toText(d, 1)));
  EXPECT_EQ(back.fileFormat, 1);
  EXPECT_EQ(back.cameraCount, 3);
  EXPECT_EQ(back.frameCount, 3);
  // The table has a slot for every number up to the highest, at index number minus one. Frames 1,
  // 2 and 4 thus take four slots with a null at index 2, while frameCount counts the three
  // present.
  ASSERT_EQ(back.frames.count(), 4);
  EXPECT_EQ(back.frames[2], nullptr);
  EXPECT_EQ(back.frames[1]->timecode.value(), packed(10, 20, 30, 15, 0));
  EXPECT_TRUE(back.frames[0]->timecode.isNull());
  EXPECT_EQ(back.frames[0]->cameras[2]->globs[1].x, 0.3333f);
  EXPECT_EQ(back.frames[3]->cameras[1]->globs[1].pixels, 5);
  // The two values known to change, the timecode's rate and the third that became 0.3333, are put
  // back so that the comparison can cover everything else exactly.
  back.frames[1]->timecode = d.frames[1]->timecode.value();
  back.frames[0]->cameras[2]->globs[1].x = d.frames[0]->cameras[2]->globs[1].x;
  EXPECT_TRUE(back == d);
  EXPECT_FALSE(rawtest::hasError());
}

// Frames 2, 5 and 9 make a table of nine slots, six of them null. A writer that counted slots
// would announce 9 frames and the reader would then run out of data.
TEST_F(RawDataFile, MissingFramesAreNotWritten) {
  VhRawData d = makeRawData({2, 5, 9}, 1);
  for (int format : {1, 2}) {
    std::string bytes = toText(d, format);
    if (format == 1) {
      EXPECT_EQ(bytes.substr(0, 4), "1\n3\n");
    } else {
      // Offset 34 follows from 31 bytes of identification, one size byte and two bytes of camera
      // count.
      EXPECT_EQ(uint8_t(bytes[34]), 3);  // the frame count's low byte
    }
    VhRawData back;
    ASSERT_TRUE(readBytes(back, bytes)) << format;
    ASSERT_EQ(back.frames.count(), 9);
    int empty = 0;
    for (int i = 0; i < 9; ++i) empty += back.frames[i] == nullptr;
    EXPECT_EQ(empty, 6);
    EXPECT_EQ(back.frameCount, 3);
  }
}

TEST_F(RawDataFile, TextReadsAnyWhiteSpaceAndCarriageReturns) {
  VhRawData d;
  // Mixes line ends, tabs, leading blanks, plus signs, an exponent and a number without a leading
  // digit. The lone frame is number 3, so it lands at index 2.
  ASSERT_TRUE(readBytes(d, "1\r\n1\r\n3 00:00:01:02\r\n2\r\n 4   1.5\t2\r\n+5 -1e1 .5\r\n"));
  ASSERT_EQ(d.frames.count(), 3);
  EXPECT_EQ(d.frames[2]->timecode.value(), packed(0, 0, 1, 2));
  const VtDArray<VhRDGlob>& g = d.frames[2]->cameras[0]->globs;
  ASSERT_EQ(g.count(), 2);
  EXPECT_EQ(g[0].pixels, 4);
  EXPECT_EQ(g[0].y, 2.0f);
  EXPECT_EQ(g[1].pixels, 5);
  EXPECT_EQ(g[1].x, -10.0f);
  EXPECT_EQ(g[1].y, 0.5f);
}

// Numbers are read as strtod reads them and narrowed to single precision,
// and integers as the stream extraction reads them, whether or not they lie
// whole in the stream's buffer (PieceBuf 0 keeps none).
TEST_F(RawDataFile, TextNumbersReadAsStrtodReadsThem) {
  const char* decimals[] = {"0", "-0.0000", "123.4568", "511.9921875", "0.1", ".5", "5.", "+7.25", "1e3",
                            "1E-2", "007.50", "16777217", "0.30000000000000004441", "9007199254740993",
                            "12345678901234567890.5", "3.14159265358979323846", "-1234.5678",
                            // Within a double's rounding of a float rounding boundary.
                            "12.5421404838562", "15.9208025932312"};
  for (const char* x : decimals) {
    const std::string text = std::string("1\n1\n1\n1\n2 ") + x + " " + x + "\n";
    // Rounded twice, first to double and then to float. Parsing straight to float can differ in
    // the last bit near a rounding boundary, which is what the last two numbers are there to
    // catch.
    const float expected = float(strtod(x, nullptr));
    // With 0 the buffer exposes nothing, with 3 it splits most numbers, and 1000 holds the whole
    // text, so both the direct and the piecewise way of reading are used.
    for (size_t piece : {size_t(0), size_t(3), size_t(1000)}) {
      rawtest::PieceBuf buf(text, piece);
      std::istream in(&buf);
      VhRawData d;
      ASSERT_TRUE(d.read(in)) << x << " " << piece;
      EXPECT_EQ(d.frames[0]->cameras[0]->globs[0].x, expected) << x << " " << piece;
      // Equality treats 0 and -0 as the same, so the sign is compared separately; "-0.0000" has to
      // keep its minus.
      EXPECT_EQ(std::signbit(d.frames[0]->cameras[0]->globs[0].y), std::signbit(expected)) << x;
    }
  }
  struct Case {
    const char* text;
    int value;
  } integers[] = {{"7", 7},
                  {"+5", 5},
                  {"007", 7},
                  {"-0", 0},
                  {"2147483647", 2147483647},
                  {"-2147483648", -2147483647 - 1},
                  {"12.5", 12},
                  {"3e4", 3}};
  // Reading stops at the first character that cannot belong to an integer, so "12.5" gives 12 and
  // "3e4" gives 3, and the rest stays in the stream.
  for (const Case& c : integers) {
    for (size_t piece : {size_t(0), size_t(1000)}) {
      // The newline gives the number an end before the end of the text; without it the stream
      // would reach end of file and good() would be false.
      rawtest::PieceBuf buf(std::string(c.text) + "\n", piece);
      std::istream in(&buf);
      int v = 0;
      ASSERT_TRUE(VhReadRawInt(in, &v)) << c.text;
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_TRUE(in.good()) << c.text;
    }
  }
  // One past each end of the int range, a number far beyond it, a sign without digits and a
  // letter. These must set the stream's fail state as well as return false, since a caller may
  // look at either.
  for (const char* bad : {"2147483648", "-2147483649", "99999999999999999999", "-", "x"}) {
    for (size_t piece : {size_t(0), size_t(1000)}) {
      rawtest::PieceBuf buf(std::string(bad) + "\n", piece);
      std::istream in(&buf);
      int v = 0;
      EXPECT_FALSE(VhReadRawInt(in, &v)) << bad;
      EXPECT_TRUE(in.fail()) << bad;
    }
  }
}

// A frame whose timecode cannot be read is kept with a null timecode, and the next frame is read
// as usual, so the reader does not lose its place in the line.
TEST_F(RawDataFile, UnreadableTimecodeIsOnlyAWarning) {
  VhRawData d;
  ASSERT_TRUE(readBytes(d, "1\n2\n1 noon\n0\n2 00:00:00:01\n0\n"));
  EXPECT_FALSE(rawtest::hasError());
  EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
  EXPECT_TRUE(chainHas("Unable to convert \"noon\" to timecode."));
  EXPECT_TRUE(d.frames[0]->timecode.isNull());
  EXPECT_EQ(d.frames[1]->timecode.value(), packed(0, 0, 0, 1));
}

TEST_F(RawDataFile, TruncatedTextFileNamesTheLastFrameRead) {
  std::string text = toText(makeRawData({1, 2, 3, 4, 5, 6, 7}, 2), 1);
  // The text ends in a newline at size - 1, so the search starts one character before it and finds
  // the end of the line above. Erasing from there drops the last glob while its camera's count
  // still promises it.
  text.erase(text.rfind('\n', text.size() - 2) + 1);  // frame 7 loses its last glob
  std::string path = dir.write("x", text);
  // Starts with a frame in it, so that the empty set expected at the end shows that the failed
  // read threw the old data away.
  VhRawData d = makeRawData({1});
  EXPECT_FALSE(d.readFile(path.c_str()));
  std::vector<std::string> m = messages();
  // Must stop the test when the chain is shorter, as the lines below index up to 6.
  ASSERT_GE(m.size(), 7u);
  EXPECT_EQ(m[0], "Unable to read raw data file \"" + path + "\".");
  EXPECT_EQ(m[1], "The last successfully read frame was 6.");
  EXPECT_EQ(m[2], "Unable to read frame data.");
  EXPECT_EQ(m[3], "The last successfully read camera was 1.");
  EXPECT_EQ(m[4], "Cannot read data for camera.");
  EXPECT_EQ(m[5], "Unable to read data for glob.");
  EXPECT_EQ(m[6], "Unable to read number of pixels.");
  EXPECT_EQ(d.frames.count(), 0);
  EXPECT_EQ(d.frameCount, 0);
}

TEST_F(RawDataFile, BadTextFilesLeaveAnEmptySet) {
  struct Case {
    // In the texts the first two numbers are the camera and frame counts. For example "1, 2, 1, 0,
    // 1, 0" has one camera and two frames that both claim number 1. Of the x values, 1e999
    // overflows a double, while 1e39 fits a double but not the single precision that is stored,
    // and both are refused.
    const char* text;
    std::vector<std::string> newestFirst;
  } cases[] = {
      {"", {"Unable to read number of cameras."}},
      {"2\n", {"Unable to read number of frames."}},
      {"1\n2\n1\n0\n1\n0\n", {"The last successfully read frame was 1.", "Duplicate frame number."}},
      {"1\n1\n0\n0\n", {"Invalid frame number."}},
      {"1\n3\n1\n0\n",
       {"The last successfully read frame was 1.", "Unable to read frame header.",
        "Unable to read frame number."}},
      {"1\n1\n1\n", {"An error occurred while reading the first frame.", "Unable to read frame data."}},
      {"2\n1\n1\n0\nx\n",
       {"An error occurred while reading the first frame.", "Unable to read frame data.",
        "The last successfully read camera was 1.", "Cannot read data for camera.",
        "Error reading number of globs for camera."}},
      {"1\n1\n1\n1\n1 2 1e\n", {"Unable to read data for glob.", "Error reading value for y."}},
      {"1\n1\n1\n1\n1 x 2\n", {"Unable to read data for glob.", "Error reading value for x."}},
      {"1\n1\n1\n1\n1 1e999 2\n", {"Unable to read data for glob.", "Error reading value for x."}},
      {"1\n1\n1\n1\n1 1e39 2\n", {"Unable to read data for glob.", "Error reading value for x."}},
      // Counts and numbers that would size arrays are checked first.
      {"2\n1\n1\n-3\n", {"Cannot read data for camera.", "Invalid number of globs for camera (-3)."}},
      {"2\n1\n1\n2000000\n",
       {"Cannot read data for camera.", "Invalid number of globs for camera (2000000)."}},
      {"1\n1\n1\n70000\n1 1 1\n", {"Unable to read data for glob.", "Unable to read number of pixels."}},
      {"70000\n1\n", {"Invalid number of cameras (70000)."}},
      {"-1\n1\n", {"Invalid number of cameras (-1)."}},
      {"1\n1\n2000000000\n0\n", {"Frame number 2000000000 is too large (at most 1000000)."}},
      {"1\n1\n99999999999\n0\n", {"Unable to read frame header.", "Unable to read frame number."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    // Frames from before the read must not survive a failure, so the set starts with two.
    VhRawData d = makeRawData({1, 2});
    EXPECT_FALSE(readBytes(d, c.text)) << c.text;
    EXPECT_EQ(d.frames.count(), 0) << c.text;
    EXPECT_EQ(d.frameCount, 0) << c.text;
    // The expected messages, newest first, among those of the chain.
    std::vector<std::string> m = messages();
    // Walks the chain once and moves on in the expected list at each match, so the expected
    // messages must appear in this order but others may stand between them.
    size_t found = 0;
    for (size_t i = 0; i < m.size() && found < c.newestFirst.size(); ++i)
      if (m[i] == c.newestFirst[found]) ++found;
    EXPECT_EQ(found, c.newestFirst.size()) << c.text;
  }
}

TEST_F(RawDataFile, CancellingEmptiesTheSet) {
  // Lets the first request pass and cancels from the second on, which shows that frames read
  // before the cancellation are dropped as well.
  struct Hook {
    static bool cancel(void* calls) { return ++*static_cast<int*>(calls) >= 2; }
  };
  int calls = 0;
  VtSetCancelHook(&Hook::cancel, &calls);
  VhRawData many;
  // With 101 frames the reader passes both points at which it asks, so the cancelled read still
  // has a frame ahead of it.
  for (int n = 1; n <= 101; ++n) many.addFrame(makeFrame(n, {{{1, 1, 1}}}));
  VhRawData d;
  std::string bytes = toText(many, 1);
  bool ok = readBytes(d, bytes);
  // The hook is global and points at the local counter, so it is taken away before any check can
  // end the test.
  VtSetCancelHook(nullptr, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(calls, 2);  // asked at frames 50 and 100
  EXPECT_EQ(rawtest::newest(), "Canceled.");
  EXPECT_EQ(d.frames.count(), 0);
}

// Zero frames is valid input in both forms: the read succeeds without an error and still replaces
// what the set held.
TEST_F(RawDataFile, FrameCountZeroIsAnEmptySet) {
  VhRawData d = makeRawData({1});
  EXPECT_TRUE(readBytes(d, "3\n0\n"));
  EXPECT_EQ(d.frames.count(), 0);
  EXPECT_FALSE(rawtest::hasError());
  EXPECT_TRUE(readBytes(d, Bin().magic().header(3, 0).s));
  EXPECT_EQ(d.frames.count(), 0);
  EXPECT_EQ(d.fileFormat, 2);
  EXPECT_FALSE(rawtest::hasError());
}

// ---- Binary -------------------------------------------------------------------

TEST_F(RawDataFile, BinaryLayout) {
  VhRawData d;
  VhRDFrame f = makeFrame(5, {{{3, 1.5f, 2.25f}}, {}});
  f.timecode = packed(1, 2, 3, 4, 30);
  d.addFrame(f);
  d.addFrame(makeFrame(6, {{}, {{1, 0.0f, 511.0f}}}));
  // Stored coordinates are pixels times 128: 1.5 becomes 192, 2.25 becomes 288 and 511 becomes
  // 65408. The glob's pixel count and the timecode's rate do not appear in the bytes. Frame 6 has
  // no timecode and so uses the short record.
  std::string expected = Bin()
                             .magic()
                             .header(2, 2)
                             .timecodedFrame(5, 4, 1, 2, 3, 4)
                             .camera({{192, 288}})
                             .camera({})
                             .frame(6)
                             .camera({})
                             .camera({{0, 65408}})
                             .s;
  std::string bytes = toText(d, 2);
  EXPECT_EQ(bytes.substr(0, 31), "Vyr Raw Data File Binary\nv1.00\n");
  EXPECT_EQ(uint8_t(bytes[31]), 6);
  EXPECT_EQ(bytes, expected);
}

TEST_F(RawDataFile, BinaryCoordinatesAreQuantisedTo128thPixel) {
  struct Case {
    // Values go to the nearest 1/128: a third is 42.67 steps and becomes 43, 1/256 is exactly half
    // a step and goes up to 1, and 0.003 is 0.38 steps and becomes 0. At the ends, -0.001 still
    // rounds to 0 and 511.995 is 65535.36 steps, which rounds to 65535, the largest 16-bit value.
    float in, out;
  } cases[] = {
      {-0.001f, 0.0f},
      {0.0f, 0.0f},
      {0.003f, 0.0f},
      {1.0f / 256, 1.0f / 128},
      {1.0f / 3, 43.0f / 128},
      {100.25f, 100.25f},
      {511.9921875f, 511.9921875f},
      {511.995f, 511.9921875f},
  };
  VhRawData d;
  std::vector<VhRDGlob> globs;
  for (const Case& c : cases) globs.push_back({9, c.in, c.in});
  d.addFrame(makeFrame(1, {globs}));
  VhRawData back;
  ASSERT_TRUE(readBytes(back, toText(d, 2)));
  EXPECT_EQ(back.fileFormat, 2);
  const VtDArray<VhRDGlob>& g = back.frames[0]->cameras[0]->globs;
  ASSERT_EQ(g.count(), int(sizeof cases / sizeof cases[0]));
  for (int i = 0; i < g.count(); ++i) {
    EXPECT_EQ(g[i].x, cases[i].out) << cases[i].in;
    EXPECT_EQ(g[i].y, cases[i].out) << cases[i].in;
    // Written as 9, the pixel count is not part of the binary form and comes back as 1.
    EXPECT_EQ(g[i].pixels, 1);
  }

  // Quantised data survives a second trip unchanged, to the byte.
  VhRawData again;
  // Taken from the data already read once, because the first trip rounds the coordinates and drops
  // the pixel counts. From then on nothing more may change.
  std::string bytes = toText(back, 2);
  ASSERT_TRUE(readBytes(again, bytes));
  EXPECT_TRUE(again == back);
  EXPECT_EQ(toText(again, 2), bytes);
}

TEST_F(RawDataFile, BinaryRoundTripOfFramesAndTimecodes) {
  VhRawData d = makeRawData({1, 3, 4}, 3);
  // The frame field takes a whole byte in the binary form, so a value as high as 156 must come
  // through unchanged.
  d.frames[3]->timecode = packed(23, 59, 59, 156, 0);
  VhRawData back;
  ASSERT_TRUE(readBytes(back, toText(d, 2)));
  EXPECT_EQ(back.cameraCount, 3);
  ASSERT_EQ(back.frames.count(), 4);
  EXPECT_EQ(back.frames[3]->timecode.value(), packed(23, 59, 59, 156, 0));
  EXPECT_TRUE(back.frames[0]->timecode.isNull());
  for (int n : {1, 3, 4})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back.frames[n - 1]->cameras[c]->globs.count(), c + 1);
  // Written back in the format it was read in.
  std::ostringstream out;
  // Reading set the format to binary, and write follows it without being told, so the bytes must
  // equal those of the original set in that form.
  ASSERT_TRUE(back.write(out));
  EXPECT_EQ(out.str(), toText(d, 2));
}

TEST_F(RawDataFile, BinaryHeaderAndRecordSizes) {
  VhRawData d;
  // A longer header record has its extra bytes skipped.
  ASSERT_TRUE(readBytes(d, Bin().magic().header(1, 1, 8).frame(3).camera({{128, 256}}).s));
  EXPECT_EQ(d.frames.count(), 3);
  EXPECT_EQ(d.frames[2]->cameras[0]->globs[0].y, 2.0f);
  // A frame record of 12 bytes: the last three are skipped too.
  Bin longRecord;
  // Four bytes of number and five of timecode leave three of the twelve, the sevens. If they were
  // not skipped, the first two would be taken for the camera's glob count.
  longRecord.magic().header(1, 1).u8(12).u32(2).u8(4).u8(1).u8(2).u8(3).u8(4).u8(7).u8(7).u8(7).camera({});
  ASSERT_TRUE(readBytes(d, longRecord.s));
  EXPECT_EQ(d.frames[1]->timecode.value(), packed(1, 2, 3, 4));
  // A field count of 0 means no timecode.
  ASSERT_TRUE(readBytes(d, Bin().magic().header(1, 1).timecodedFrame(1, 0, 9, 9, 9, 9).camera({}).s));
  EXPECT_TRUE(d.frames[0]->timecode.isNull());
}

TEST_F(RawDataFile, BadBinaryFilesLeaveAnEmptySet) {
  struct Case {
    // Some rows cut the data at a chosen byte. With 65535 globs claimed and three values
    // following, the first glob is 1, 2 and the second has an X of 3 but no Y, so the message
    // names Y and glob 2. Record sizes 5 and 8 lie between the 4 of a bare number and the 9 of a
    // full timecode.
    std::string bytes;
    // Frame number 0xffffffff is refused as invalid, while 5000000 is refused as too large. A huge
    // frame count does not fail by itself; the read ends when the second frame is missing.
    std::vector<std::string> newestFirst;
  } cases[] = {
      {"Vyr Raw Data File\nv1.00\n", {"File is not a Vyr Raw Data File.", "Invalid datafile header id."}},
      {"V\n", {"File is not a Vyr Raw Data File.", "Invalid datafile header id."}},
      {Bin().magic("v2.0").s,
       {"File is not a Vyr Raw Data File.",
        "Unsupported datafile version 2.00.  Application uses version 1.00."}},
      {Bin().magic("vx").s, {"File is not a Vyr Raw Data File.", "Unable to read datafile version number."}},
      {Bin().magic().s, {"Unable to read header information."}},
      {Bin().magic().header(1, 1, 5).s, {"Invalid header size."}},
      {Bin().magic().u8(255).u32(1).s, {"Unable to read header information."}},
      {Bin().magic().header(1, 2).frame(1).camera({}).frame(1).camera({}).s, {"Duplicate frame number."}},
      {Bin().magic().header(1, 1).frame(0).camera({}).s, {"Invalid frame number."}},
      {Bin().magic().header(1, 1).frame(0xffffffffu).camera({}).s, {"Invalid frame number."}},
      {Bin().magic().header(1, 1).frame(5000000).camera({}).s,
       {"Frame number 5000000 is too large (at most 1000000)."}},
      {Bin().magic().header(1, 0x7fffffff).frame(1).camera({}).s,
       {"The last successfully read frame was 1.", "Unable to read frame header.",
        "Unable to read frame number."}},
      {Bin().magic().header(1, 1).timecodedFrame(7, 2, 0, 0, 0, 0).camera({}).s,
       {"An error occurred while reading the first frame.", "Unable to read frame header.",
        "Invalid timecode for frame 7"}},
      {Bin().magic().header(1, 1).timecodedFrame(7, 4, 200, 0, 0, 0).camera({}).s,
       {"An error occurred while reading the first frame.", "Unable to read frame header.",
        "Invalid timecode for frame 7"}},
      // Frame records too short for what they claim to hold.
      {Bin().magic().header(1, 1).u8(3).u8(1).u8(0).u8(0).camera({}).s,
       {"An error occurred while reading the first frame.", "Unable to read frame header.",
        "Invalid frame record size (3)."}},
      {Bin().magic().header(1, 1).u8(5).u32(1).u8(4).camera({}).s,
       {"An error occurred while reading the first frame.", "Unable to read frame header.",
        "Invalid frame record size (5)."}},
      {Bin().magic().header(1, 1).u8(8).u32(1).u8(4).u8(1).u8(1).u8(1).camera({}).s,
       {"An error occurred while reading the first frame.", "Unable to read frame header.",
        "Invalid frame record size (8)."}},
      // A glob count larger than what follows.
      {Bin().magic().header(2, 1).frame(1).camera({}).u16(65535).u16(1).u16(2).u16(3).s,
       {"Unable to read frame data.", "Cannot read camera 2", "Unable to read glob 2",
        "Cannot read Y coordinate.", "Hit end of file."}},
      {Bin().magic().header(1, 1).frame(1).u16(2).u16(1).u16(2).u8(1).s,
       {"Unable to read frame data.", "Cannot read camera 1", "Unable to read glob 2",
        "Cannot read X coordinate.", "Hit end of file."}},
      {Bin().magic().header(3, 1).frame(1).camera({}).u8(1).s,
       {"Unable to read frame data.", "Cannot read camera 2", "File read error.", "Hit end of file."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhRawData d = makeRawData({1, 2});
    EXPECT_FALSE(readBytes(d, c.bytes)) << c.newestFirst[0];
    EXPECT_EQ(d.frames.count(), 0) << c.newestFirst[0];
    // The leading "V" has already settled the format, so it stays binary although the read failed.
    EXPECT_EQ(d.fileFormat, 2);
    std::vector<std::string> m = messages();
    ASSERT_GE(m.size(), c.newestFirst.size()) << c.newestFirst[0];
    // Stricter than the check for text files: the messages must match from the newest down with
    // none in between, though older ones may follow.
    for (size_t i = 0; i < c.newestFirst.size(); ++i) EXPECT_EQ(m[i], c.newestFirst[i]) << c.newestFirst[0];
  }
}

// Each count and frame number at its limit is taken and one past it is
// refused before it sizes a table. The binary counts are 16 bits wide, so
// there only the limit itself can be written. The text glob limit is cut
// short: the read then fails for lack of data, not for the count.
TEST_F(RawDataFile, CountsAtTheirLimitReadAndOnePastAreRefused) {
  // Gives one frame in which each of the n cameras has no globs, so the text is complete for
  // whatever count is asked.
  auto textCameras = [](int n) {
    std::string s = std::to_string(n) + "\n1\n1\n";
    for (int i = 0; i < n; ++i) s += "0\n";
    return s;
  };
  // Promises n globs but supplies one. An accepted count therefore shows up as missing glob data,
  // and a refused one by its own message.
  auto textGlobs = [](int n) { return "1\n1\n1\n" + std::to_string(n) + "\n1 1 1\n"; };
  auto textFrame = [](int n) { return "1\n1\n" + std::to_string(n) + "\n0\n"; };
  auto binaryFrame = [](int n) { return Bin().magic().header(1, 1).frame(uint32_t(n)).camera({}).s; };
  // The count goes into a 16-bit field, so n must not be more than 65535; a larger one would be
  // cut to its low bits.
  auto binaryCameras = [](int n) {
    Bin b;
    b.magic().header(n, 1).frame(1);
    for (int i = 0; i < n; ++i) b.camera({});
    return b.s;
  };
  auto binaryGlobs = [](int n) {
    return Bin().magic().header(1, 1).frame(1).camera(std::vector<std::pair<int, int>>(size_t(n), {8, 8})).s;
  };
  // Both forms must refuse the number with the same words, so the two frame number rows share this
  // text.
  const std::string tooLarge = "Frame number " + std::to_string(kVhRawMaxFrameNumber + 1) +
                               " is too large (at most " + std::to_string(kVhRawMaxFrameNumber) + ").";
  struct Case {
    const char* what;
    int limit;
    // Builds the input for a given count, which lets the same row be tried at the limit and at one
    // more.
    std::function<std::string(int)> bytes;
    std::vector<std::string> atLimit;              // newest first; empty when it reads
    std::vector<std::string> onePast;              // newest first; empty where the field cannot hold more
    std::function<int(const VhRDFrame&)> counted;  // what the limit bounds, in the frame read
  };
  auto cameras = [](const VhRDFrame& f) { return f.cameras.count(); };
  auto globs = [](const VhRDFrame& f) { return int(f.cameras[0]->globs.count()); };
  auto number = [](const VhRDFrame& f) { return f.number; };
  const std::vector<Case> cases = {
      {"text cameras",
       kVhRawMaxCameras,
       textCameras,
       {},
       {"Invalid number of cameras (" + std::to_string(kVhRawMaxCameras + 1) + ")."},
       cameras},
      {"text globs",
       kVhRawMaxTextGlobs,
       textGlobs,
       {"Unable to read data for glob.", "Unable to read number of pixels."},
       {"Cannot read data for camera.",
        "Invalid number of globs for camera (" + std::to_string(kVhRawMaxTextGlobs + 1) + ")."},
       globs},
      {"text frame number", kVhRawMaxFrameNumber, textFrame, {}, {tooLarge}, number},
      {"binary frame number", kVhRawMaxFrameNumber, binaryFrame, {}, {tooLarge}, number},
      {"binary cameras", kVhRawMaxCameras, binaryCameras, {}, {}, cameras},
      {"binary globs", kVhRawMaxGlobs, binaryGlobs, {}, {}, globs},
  };
  // Like the check for bad text files, it wants the expected messages in order and allows others
  // between them. An empty list gives true.
  auto newestAmong = [](const std::vector<std::string>& expected) {
    std::vector<std::string> m = messages();
    size_t found = 0;
    for (size_t i = 0; i < m.size() && found < expected.size(); ++i)
      if (m[i] == expected[found]) ++found;
    return found == expected.size();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtGlobalExceptionHandler().clear();
    VhRawData d;
    // The read has to succeed exactly when the row expects no messages at the limit.
    EXPECT_EQ(c.atLimit.empty(), readBytes(d, c.bytes(c.limit)));
    if (c.atLimit.empty()) {
      ASSERT_EQ(d.frameCount, 1) << rawtest::newest();
      // The frame read is in the last slot of the table: for the frame number rows every slot
      // before it is null, and in the other rows it is the first slot as well.
      const VhRDFrame* f = d.frames[d.frames.count() - 1];
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(c.counted(*f), c.limit);
    } else {
      EXPECT_TRUE(newestAmong(c.atLimit)) << rawtest::newest();
    }
    if (c.onePast.empty()) continue;
    VtGlobalExceptionHandler().clear();
    VhRawData refused;
    EXPECT_FALSE(readBytes(refused, c.bytes(c.limit + 1)));
    EXPECT_TRUE(newestAmong(c.onePast)) << rawtest::newest();
    EXPECT_EQ(refused.frames.count(), 0);
  }
}

TEST_F(RawDataFile, FormatIsToldByTheFirstCharacter) {
  VhRawData d;
  // The read fails, yet the "V" alone is enough to have it treated as binary; a digit leads to the
  // text reader.
  EXPECT_FALSE(readBytes(d, "Vxyz\n"));
  EXPECT_EQ(d.fileFormat, 2);
  EXPECT_TRUE(readBytes(d, "1\n0\n"));
  EXPECT_EQ(d.fileFormat, 1);

  // readFormat keeps the format and reads what it is told.
  std::istringstream text("1\n1\n1\n0\n");
  // Set to the opposite of what is read, so that a readFormat that stored its argument would be
  // noticed.
  d.fileFormat = 2;
  EXPECT_TRUE(d.readFormat(text, 1));
  EXPECT_EQ(d.fileFormat, 2);
  EXPECT_EQ(d.frames.count(), 1);

  // Inline document text goes through the toolkit's string stream.
  std::string text2 = toText(makeRawData({2}), 1);
  VtISStream inlineText(text2.c_str());
  EXPECT_TRUE(d.read(inlineText));
  EXPECT_TRUE(d == makeRawData({2}));
}

// Frames are decoded where they lie in the stream's buffer when they lie
// there whole, and copied piece by piece otherwise: whatever the buffer
// holds at a time, a read gives the same data and the same messages as one
// from a string, whole files and files cut anywhere alike.
TEST_F(RawDataFile, ReadingDoesNotDependOnHowTheStreamBuffersItsBytes) {
  VhRawData d = makeRawData({1, 2, 4, 5}, 3);
  d.frames[1]->timecode = packed(1, 2, 3, 4);
  // Nine globs take 38 bytes in the binary form with their count, more than the pieces of 1 and 5
  // bytes hold, so this camera has to be gathered across refills.
  d.frames[3]->cameras[2]->setGlobs(VtArray<VhRDGlob>(9, VhRDGlob{1, 3.5f, 500.25f}));
  for (int format : {1, 2}) {
    const std::string whole = toText(d, format);
    std::vector<size_t> cuts;
    // The shorter binary form is cut at every byte and the text at every third. The full length is
    // added afterwards because the loop stops short of it.
    for (size_t cut = 0; cut < whole.size(); cut += format == 2 ? 1 : 3) cuts.push_back(cut);
    cuts.push_back(whole.size());
    for (size_t cut : cuts) {
      const std::string bytes = whole.substr(0, cut);
      VtGlobalExceptionHandler().clear();
      VhRawData expected;
      // The read from a string sets the standard for data, result and messages alike; the pieces
      // below are compared with it and not with values written out by hand.
      bool expectedOk = readBytes(expected, bytes);
      std::vector<std::string> expectedMessages = messages();
      for (size_t piece : {size_t(0), size_t(1), size_t(5), size_t(64)}) {
        VtGlobalExceptionHandler().clear();
        rawtest::PieceBuf buf(bytes, piece);
        std::istream in(&buf);
        // Begins with an unrelated frame, so that old data surviving a failed read would make the
        // comparison fail.
        VhRawData got = makeRawData({3});
        ASSERT_EQ(got.read(in), expectedOk) << format << " " << cut << " " << piece;
        EXPECT_TRUE(got == expected) << format << " " << cut << " " << piece;
        EXPECT_EQ(got.frameCount, expected.frameCount);
        EXPECT_EQ(messages(), expectedMessages) << format << " " << cut << " " << piece;
      }
    }
    VhRawData back;
    ASSERT_TRUE(readBytes(back, whole));
    EXPECT_EQ(back.frames[3]->cameras[2]->globs[8].y, 500.25f);
  }
}

// ---- Writing ------------------------------------------------------------------

// Accepts a number of bytes, then fails every write.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(size_t room) : room_(room) {}

 protected:
  // Returns not_eof of the character, so that an accepted one cannot be mistaken for the failure
  // value.
  int_type overflow(int_type c) override {
    if (room_ == 0) return traits_type::eof();
    --room_;
    return traits_type::not_eof(c);
  }
  // Takes what fits and returns the shorter count, as a full disk would. The output stream sees
  // fewer bytes than it asked for and goes into its bad state.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    std::streamsize k = n < std::streamsize(room_) ? n : std::streamsize(room_);
    room_ -= size_t(k);
    return k;
  }

 private:
  size_t room_;
};

TEST_F(RawDataFile, AFailedStreamIsReported) {
  VhRawData d = makeRawData({1, 2, 3}, 4);
  for (int format : {1, 2}) {
    VtGlobalExceptionHandler().clear();
    // The binary identification and header take 38 bytes, so the failure comes after they are
    // accepted, in the middle of the data.
    FailingBuf buf(40);
    std::ostream out(&buf);
    d.fileFormat = format;
    EXPECT_FALSE(d.write(out)) << format;
    EXPECT_EQ(rawtest::newest(), "Unable to write raw data.") << format;
  }
  // Neither of the two known forms, so write has to fail before it sends anything.
  d.fileFormat = 3;
  std::ostringstream out;
  EXPECT_FALSE(d.write(out));
  EXPECT_EQ(out.str(), "");
}

TEST_F(RawDataFile, BinaryWriterRefusesWhatItCannotHold) {
  VhRawData many;
  // The 65536 globs are one more than a 16-bit count holds and would be stored as 0. The message
  // counts cameras from 1, hence camera 2 for the second list.
  many.addFrame(makeFrame(3, {{}, std::vector<VhRDGlob>(65536, VhRDGlob{1, 1, 1})}));
  std::ostringstream out;
  many.fileFormat = 2;
  EXPECT_FALSE(many.write(out));
  EXPECT_EQ(rawtest::newest(),
            "Frame 3, camera 2 holds 65536 globs; the binary raw data format holds at most 65535.");
  // No bytes at all, which means the check comes before the header goes out and not when the
  // writer reaches the camera.
  EXPECT_EQ(out.str(), "");
  // The text format has no such limit.
  VtGlobalExceptionHandler().clear();
  VhRawData back;
  ASSERT_TRUE(readBytes(back, toText(many, 1)));
  EXPECT_EQ(back.frames[2]->cameras[1]->globs.count(), 65536);

  VhRawData cameras;
  cameras.addFrame(makeFrame(1, std::vector<std::vector<VhRDGlob>>(65536)));
  cameras.fileFormat = 2;
  EXPECT_FALSE(cameras.write(out));
  EXPECT_EQ(rawtest::newest(),
            "The binary raw data format holds at most 65535 cameras; this raw data has 65536.");
}

// A coordinate beyond what the binary form's 16 bits hold is refused, not
// saved as the nearest edge.
TEST_F(RawDataFile, BinaryWriterRefusesCoordinatesOutsideItsRange) {
  // What counts is the rounded value: -0.004 is -0.512 steps and rounds to -1, just outside,
  // whereas -0.001 in the rounding test becomes 0. At the other end, 512 is 65536 steps, one more
  // than 16 bits hold.
  for (float bad : {-1.0f, -0.004f, 512.0f, 1000.0f, 1e38f, HUGE_VALF, -HUGE_VALF, NAN}) {
    VhRawData d;
    // The bad glob is the second one of the second camera, behind valid ones, so the message must
    // find the right place and the earlier globs must not reach the output.
    d.addFrame(makeFrame(2, {{{1, 3.0f, 4.0f}}, {{1, 5.0f, 6.0f}, {2, bad, 7.0f}}}));
    d.fileFormat = 2;
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    EXPECT_FALSE(d.write(out)) << bad;
    char where[64];
    // Infinity and NaN are spelled by the C library, so the expected text is printed here and not
    // written out; the 7 is the glob's y.
    snprintf(where, sizeof where, "%g 7", double(bad));
    EXPECT_EQ(rawtest::newest(),
              "Frame 2, camera 2 holds a glob at " + std::string(where) +
                  ", outside the 0 to 511.99 pixels that the binary raw data format holds.")
        << bad;
    EXPECT_EQ(out.str(), "");
  }
}

// The text form writes coordinates as they are, so one that is infinite or
// NaN fails the save.
TEST_F(RawDataFile, TextWriterRefusesCoordinatesThatAreNotNumbers) {
  for (float bad : {HUGE_VALF, -HUGE_VALF, NAN}) {
    VhRawData d;
    d.addFrame(makeFrame(2, {{{1, 3.0f, 4.0f}}, {{1, 5.0f, 6.0f}, {2, 7.0f, bad}}}));
    d.fileFormat = 1;
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    EXPECT_FALSE(d.write(out)) << bad;
    // Compares the whole chain, so no further message may be added, and the reason lies beneath
    // the one that names the place.
    EXPECT_EQ(pvtest::messages(),
              (std::vector<std::string>{"Frame 2, camera 2 holds a glob at a position that is not a number.",
                                        "Invalid floating point value."}))
        << bad;
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(RawDataFile, FilesRoundTripAndAFailedSaveKeepsTheOldFile) {
  VhRawData d = makeRawData({1, 2}, 2);
  d.fileFormat = 2;
  std::string path = dir.file("take.raw");
  ASSERT_TRUE(d.writeFile(path.c_str()));
  EXPECT_TRUE(VhIsBinaryRawDataFile(path.c_str()));
  std::string saved = pvtest::TempDir::read(path);

  VhRawData back, expected;
  ASSERT_TRUE(back.readFile(path.c_str()));
  EXPECT_EQ(back.fileFormat, 2);
  // Saving in binary rounds coordinates and drops pixel counts, so the file is compared with a set
  // that made the same trip in memory and not with the original.
  ASSERT_TRUE(readBytes(expected, toText(d, 2)));
  EXPECT_TRUE(back == expected);

  VhRawData tooMany = d;
  // 70000 globs are more than the binary form holds, which makes the save fail over an existing
  // good file.
  tooMany.frames[0]->cameras[0]->setGlobs(VtArray<VhRDGlob>(70000, VhRDGlob{1, 2, 3}));
  EXPECT_FALSE(tooMany.writeFile(path.c_str()));
  EXPECT_EQ(rawtest::newest(), "Unable to write raw data file \"" + path + "\".");
  EXPECT_EQ(pvtest::TempDir::read(path), saved);
  // The folder holds the one file, so the failed save left no partial file with a visible name
  // beside it.
  EXPECT_EQ(files(), std::vector<std::string>{"take.raw"});

  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(d.writeFile(dir.file("missing/take.raw").c_str()));
  EXPECT_TRUE(rawtest::hasError());
}

TEST_F(RawDataFile, CompressedFilesAreFoundAndReadThroughGzip) {
  VhRawData d = makeRawData({1, 2, 5}, 3);
  ASSERT_TRUE(d.writeFile(dir.file("take.raw.gz").c_str())) << rawtest::newest();
  std::string bytes = pvtest::TempDir::read(dir.file("take.raw.gz"));
  ASSERT_GE(bytes.size(), 2u);
  // 0x1f 0x8b opens every gzip stream, so the ".gz" in the name did lead to compressed output and
  // not to plain text under that name.
  EXPECT_EQ(uint8_t(bytes[0]), 0x1f);
  EXPECT_EQ(uint8_t(bytes[1]), 0x8b);

  VhRawData back;
  // Asks for the name without ".gz"; the reader has to find the compressed file by itself.
  ASSERT_TRUE(back.readFile(dir.file("take.raw").c_str())) << rawtest::newest();
  EXPECT_TRUE(back == d);
  EXPECT_EQ(back.fileFormat, 1);
  EXPECT_FALSE(VhIsBinaryRawDataFile(dir.file("take.raw").c_str()));
}

TEST_F(RawDataFile, AFileThatCannotBeOpenedLeavesTheDataAlone) {
  VhRawData d = makeRawData({1, 2});
  // Unlike a read that fails halfway, which empties the set, a file that cannot be opened must not
  // cost the caller the data already loaded.
  VhRawData before(d);
  EXPECT_FALSE(d.readFile(dir.file("nothing.raw").c_str()));
  EXPECT_TRUE(rawtest::hasError());
  EXPECT_TRUE(d == before);
  EXPECT_FALSE(VhIsBinaryRawDataFile(dir.file("nothing.raw").c_str()));
  EXPECT_EQ(rawtest::newest(), "Unable to open raw data file \"" + dir.file("nothing.raw") + "\".");
}

}  // namespace

namespace {

// Edge values written into a real raw data file (text, as the glob finder
// writes it), opened and saved in both forms: each is kept as the form
// holds it (the text form to 1/10000 of a pixel, the binary form to 1/128
// from 0 to 511.99) or refused with a message.
TEST_F(RawDataFile, EdgeValuesComeBackAsTheFormHoldsThemOrAreRefused) {
  // A glob's x near the picture's edge and one off it, beside the edges.
  std::vector<std::string> values = pvtest::edgeNumbers();
  values.insert(values.end(), {"511.99", "-1"});
  for (const std::string& v : values) {
    for (bool crLf : {false, true}) {
      for (int form : {VhRawData::kTextFormat, VhRawData::kBinaryFormat}) {
        SCOPED_TRACE(pvtest::edgeCase("x", v, crLf) + (form == VhRawData::kBinaryFormat ? " binary" : " text"));
        // The "@" marks where the value goes, as the x of the one glob in frame 7; the rest of the
        // text is valid, so a refusal must come from the value.
        const std::string text = pvtest::edgeDocument("1\n1\n7\n1\n4 @ 2.5\n", v, crLf);
        VtGlobalExceptionHandler().clear();
        VhRawData d;
        if (!readBytes(d, text)) {
          // Refusing is a permitted outcome for an edge value, but not in silence, either here or
          // at the save below.
          EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << "refused without a message";
          continue;
        }
        ASSERT_NE(d.frame(7), nullptr);
        const float read = d.frame(7)->cameras[0]->globs[0].x;
        // Nothing may be altered on the way in: what is accepted equals the text read as a double
        // and narrowed, so a value clamped to a limit would fail here.
        EXPECT_EQ(read, float(std::strtod(v.c_str(), nullptr)));
        d.fileFormat = form;
        std::ostringstream out;
        VtGlobalExceptionHandler().clear();
        if (!d.write(out)) {
          EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << "save refused without a message";
          continue;
        }
        VhRawData back;
        ASSERT_TRUE(readBytes(back, out.str()));
        ASSERT_NE(back.frame(7), nullptr);
        const float saved = back.frame(7)->cameras[0]->globs[0].x;
        const double step = form == VhRawData::kBinaryFormat ? 1.0 / 128 : 1e-4;
        // Rounding to the nearest step may move a value by half a step, 1/256 in binary or 0.00005
        // in text. The small additions allow for the single precision of large values. As an
        // example, 511.99 is 65534.72 steps, is saved as 65535 and returns as 511.9922, about
        // 0.0022 away.
        EXPECT_LE(std::fabs(double(saved) - double(read)), step / 2 * (1 + 1e-6) + std::fabs(read) * 1e-7)
            << "saved as " << saved;
      }
    }
  }
}

}  // namespace

