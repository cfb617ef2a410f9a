// System-variable files: text, binary and prediction kinds.
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "motion/VaMotion.h"
#include "motion/tests/MotionTestSupport.h"
#include "testsupport/EdgeValues.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtProcess.h"

namespace {

using pvtest::idsOf;
using pvtest::messages;
using pvtest::motionWithIds;
using pvtest::TempDir;
using pvtest::timecodeOf;
// Expected message texts, newest first: the general failure leads and its causes follow.
typedef std::vector<std::string> Messages;

class VaMotionFileTest : public pvtest::MotionTest {};

// The writer reports to the handler it is given, so a failed write shows up here and not in the
// global handler. The expectation does not stop the test, and the bytes written so far are still
// returned.
std::string bytesOf(const VaMotion& m) {
  std::ostringstream out;
  VtExceptionHandler h;
  EXPECT_TRUE(m.write(out, h)) << h.toStr().chars();
  return out.str();
}

// Unlike the writer, the reader reports to the global handler, so that is where the failure text
// is taken from.
VaMotion readBack(const std::string& bytes) {
  std::istringstream in(bytes);
  VaMotion m;
  EXPECT_TRUE(m.read(in)) << VtGlobalExceptionHandler().toStr().chars();
  return m;
}

// Each byte becomes two digits and a blank, so expected strings end in a blank too. The unsigned
// loop variable matters: a negative char would be widened and printed with leading FFs, which the
// four-byte buffer would cut off.
std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// The first line alone tells the two kinds apart; the version line is the same in both.
const char* const kTextHeader = "Vyr System Variable File\nv1.00\n";
const char* const kBinaryHeader = "Vyr System Variable File Binary\nv1.00\n";

TEST_F(VaMotionFileTest, BinaryLayoutWithoutTimecodes) {
  VaMotion m(3, 2);
  m.kind = VA_MOTION_FILE_BINARY;
  // 1, 2 and 3 have easily recognised big-endian float patterns: 3F800000, 40000000 and 40400000.
  for (int k = 0; k < 3; ++k) m.frames[0]->values[k] = float(k + 1);
  const std::string bytes = bytesOf(m);
  const std::string header(kBinaryHeader);
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  const std::string body = bytes.substr(header.size());
  // Two blocks, each led by its length. The first has 8 bytes: 2 frames and 3 variables. The
  // second has 6: the timecode flag 0, the frame size 0x13 = 19 and a closing zero byte.
  EXPECT_EQ(hex(body.substr(0, 12 + 10)),
            "00 00 00 08 00 00 00 02 00 00 00 03 00 00 00 06 00 00 00 00 13 00 ");
  // A record without timecode takes 4 bytes for the id, 3 * 4 for the values and 3 for an empty
  // attribute block, which is 19.
  ASSERT_EQ(body.size(), 22u + 2 * 19);
  // The attribute block at the end is a two-byte length of 1 followed by its one byte, the pair
  // count 0.
  EXPECT_EQ(hex(body.substr(22, 19)), "00 00 00 01 3F 80 00 00 40 00 00 00 40 40 00 00 00 01 00 ");
  EXPECT_TRUE(readBack(bytes) == m);
}

TEST_F(VaMotionFileTest, BinaryRecordsWithATimecode) {
  VaMotion m(3, 2);
  m.kind = VA_MOTION_FILE_BINARY;
  // One frame with a timecode is enough to set the flag for the whole file, and the record size
  // grows for both frames.
  m.frames[1]->masterTimecode = timecodeOf("01:02:03:04/30");
  const std::string body = bytesOf(m).substr(std::strlen(kBinaryHeader));
  EXPECT_EQ(hex(body.substr(16, 5)), "01 00 00 00 19 ");  // timecode flag, frame size 25
  // The size allows 6 bytes for a timecode: a presence byte, four fields and the rate. 19 + 6 =
  // 25.
  ASSERT_EQ(body.size(), 22u + 2 * 25);
  // Frame 1 without a timecode: the byte 0, then its values at once.
  EXPECT_EQ(hex(body.substr(22, 10)), "00 00 00 01 00 00 00 00 00 00 ");
  // The second record starts a full 25 bytes after the first, although frame 1 needs just 20, so a
  // short record is filled up to the common size. 1E is the rate, 30.
  EXPECT_EQ(hex(body.substr(22 + 25, 10)), "00 00 00 02 01 01 02 03 04 1E ");
  const VaMotion back = readBack(bytesOf(m));
  EXPECT_TRUE(back == m);
  EXPECT_EQ(back.frames[1]->masterTimecode.value(), timecodeOf("01:02:03:04/30"));
}

TEST_F(VaMotionFileTest, RoundTripsInBothKinds) {
  VaMotion m = motionWithIds({1, 2, 5, 9}, 4);
  // Quotes and backslashes have to be escaped in the text kind, where values stand between quotes.
  m.frames[0]->attributes.set("note", "a \"quoted\" \\ value");
  // A lone frame of its stream: every read puts it in the middle of its timecode frame.
  m.frames[0]->attributes.set("$$tc_ltc", "01:00:00:00.5000");
  // An empty value has to survive as a pair of its own.
  m.frames[2]->attributes.set("x", "");
  for (int i = 0; i < 4; ++i) m.frames[i]->masterTimecode = VtAddTimecodeFrames(timecodeOf("10:00:00:00"), i);
  // Small enough to need an exponent in the text form.
  m.frames[3]->values[2] = -1.5e-7f;
  m.setFrameRate(120);
  // The two blanks in a row must not be merged when the attribute line is read.
  m.setAttribute("SUBJECT", "bob  smith");
  for (VaMotionFileKind kind : {VA_MOTION_FILE_TEXT, VA_MOTION_FILE_BINARY}) {
    m.kind = kind;
    const VaMotion back = readBack(bytesOf(m));
    EXPECT_TRUE(back == m) << kind;
    EXPECT_EQ(back.kind, kind);
    EXPECT_EQ(back.attributes(), m.attributes()) << kind;
    // Writing the motion again must give identical bytes, which also catches differences that the
    // comparison of two motions might not look at.
    EXPECT_EQ(bytesOf(back), bytesOf(m)) << kind;
  }
}

TEST_F(VaMotionFileTest, TextLayout) {
  VaMotion m = motionWithIds({7}, 2);
  m.frames[0]->values[1] = 0.1f;
  // The text form writes the timecode without its rate, so the /30 does not appear in the expected
  // frame line.
  m.frames[0]->masterTimecode = timecodeOf("01:00:00:00/30");
  m.setFrameRate(60);
  // The frame count comes first, then the variable count. Values are left-aligned in nine columns,
  // ids in three, and 0.1f is written in its short form, not with all the digits of the float.
  EXPECT_EQ(bytesOf(m), std::string(kTextHeader) +
                            "1\n2\n"
                            " Results for frame 7    01:00:00:00\n"
                            "    Value      #   Description\n"
                            "    70        1  \n"
                            "    0.1       2  \n"
                            "FRAME_RATE: 60.000000\n");
  VaMotion withPairs = motionWithIds({12}, 1);
  withPairs.frames[0]->attributes.set("A", "1");
  // A frame with attributes has its pairs on a line starting with a colon, in the place where
  // other frames have the column heading.
  EXPECT_NE(bytesOf(withPairs).find(" Results for frame 12  \n:A \"1\"\n    120       1  \n"),
            std::string::npos);
}

TEST_F(VaMotionFileTest, TextFrameLines) {
  // Hand-made input looser than what the writer produces: uneven blanks, a description after an
  // id, and a frame line without a timecode. The line after the last value belongs to the motion,
  // not to frame 2.
  const std::string text = std::string(kTextHeader) +
                           "2\n1\n"
                           " Results for frame 1   01:00:00:00 \n"
                           "    Value      #   Description\n"
                           "    1.5   1  a description\n"
                           " Results for frame 2\n"
                           ":A \"1\"\n"
                           "    2     1\n"
                           "TIMECODE_RATE: 30.000000\n";
  const VaMotion m = readBack(text);
  ASSERT_EQ(idsOf(m), (std::vector<int>{1, 2}));
  EXPECT_EQ(m.frames[0]->masterTimecode.value(), timecodeOf("01:00:00:00"));
  // The rate stays 0 because the frame line does not carry one; the TIMECODE_RATE attribute is
  // kept as text and not applied to the timecode.
  EXPECT_EQ(VtTimecodeFps(m.frames[0]->masterTimecode.value()), 0);
  EXPECT_EQ(m.frames[0]->values[0].value, 1.5f);
  // The column heading sits where an attribute line may stand and must not be mistaken for one.
  EXPECT_EQ(m.frames[0]->attributes.list(), nullptr);
  EXPECT_EQ(m.frames[1]->attributes.get("A"), "1");
  EXPECT_EQ(m.attribute("TIMECODE_RATE"), "30.000000");
}

TEST_F(VaMotionFileTest, EightDigitFilesComeBackByteForByte) {
  std::string text =
      std::string(kTextHeader) + "1\n4\n Results for frame 1   \n    Value      #   Description\n";
  // Each has eight significant digits, up to the largest float. The writer must choose exactly
  // these digits again, neither fewer nor a ninth, or the saved file would differ from the one
  // read.
  const char* values[] = {"0.12345678", "-12345.679", "1.0000001e-05", "3.4028235e+38"};
  for (int k = 0; k < 4; ++k) {
    char line[64];
    // The same layout as the writer's. Values longer than nine characters are not cut; they push
    // the id to the right.
    std::snprintf(line, sizeof line, "    %-9s %-3d\n", values[k], k + 1);
    text += line;
  }
  EXPECT_EQ(bytesOf(readBack(text)), text);
}

TEST_F(VaMotionFileTest, RandomFloatsSurviveATextSave) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(7);
  VaMotion m(100, 100);
  for (VaFrame* f : m.frames)
    for (VaVar& v : f->values) {
      // Drawing bit patterns instead of numbers spreads the values over all exponents, including
      // very small floats that a uniform range would hardly hit.
      uint32_t bits;
      // Infinities and NaNs are drawn again, since this test is about ordinary numbers. The bits
      // are copied with memcpy, which is the defined way to view them as a float.
      do bits = uint32_t(random());
      while (!std::isfinite([&] {
        float x;
        std::memcpy(&x, &bits, 4);
        return x;
      }()));
      std::memcpy(&v.value, &bits, 4);
    }
  const VaMotion back = readBack(bytesOf(m));
  ASSERT_EQ(back.frameCount(), 100);
  // The comparison is bitwise over 100 values of 4 bytes, so even a lost sign on a zero would
  // fail.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(std::memcmp(back.frames[i]->values.items(), m.frames[i]->values.items(), 400), 0) << i;
}

// An empty message list means that the file must be read successfully.
struct HeaderCase {
  const char* file;
  Messages messages;  // newest first, after "Unable to read file '<path>'."
};

TEST_F(VaMotionFileTest, HeaderChecks) {
  // A higher minor version such as 1.5 is accepted, while 2.0 is refused. The first line must
  // match to its end, so a carriage return before the line feed already makes the id invalid.
  const HeaderCase cases[] = {
      {"Vyr System Variable File\nv1.5\n0\n0\n", {}},
      {"Vyr System Variable File\nv2.0\n0\n0\n",
       {"Not a valid Vyr System Variable File.", "Unable to validate datafile header.",
        "Unsupported datafile version 2.00.  Application uses version 1.00."}},
      {"Vyr System Variable File\r\nv1.00\n0\n0\n",
       {"Not a valid Vyr System Variable File.", "Unable to validate datafile header.",
        "Invalid datafile header id."}},
      {"Vyr System Variable File\nvx\n",
       {"Not a valid Vyr System Variable File.", "Unable to validate datafile header.",
        "Unable to read datafile version number."}},
      {"Vyr System Variable File, with a first line much longer than the eighty characters a header may "
       "have\n",
       {"Not a valid Vyr System Variable File.", "Unable to validate datafile header.",
        "Error reading file."}},
  };
  TempDir dir;
  for (const HeaderCase& c : cases) {
    const std::string path = dir.write("m.sv", c.file);
    VaMotion m = motionWithIds({1});
    const bool ok = m.readFile(path.c_str());
    EXPECT_EQ(ok, c.messages.empty()) << c.file;
    Messages expected;
    // The path differs from run to run, so the line that names it is built here and not listed in
    // the cases.
    if (!c.messages.empty()) expected.push_back("Unable to read file '" + path + "'.");
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(messages(), expected) << c.file;
    // A motion whose header was refused loses its former kind as well.
    if (!ok) {
      EXPECT_EQ(m.kind, VA_MOTION_FILE_INVALID);
    }
  }
}

// The order of the messages shows how deep the reader was: the outermost step comes first and the
// exact cause last.
struct BadBodyCase {
  const char* what;
  std::string body;   // after the text header
  Messages messages;  // newest first, after "Unable to read file '<path>'."
};

TEST_F(VaMotionFileTest, BadTextBodiesLeaveAnEmptyMotion) {
  // A complete first frame with three values. Cases that begin with it fail later, so their
  // message can name frame 1 as the last good one.
  const std::string frame1 = " Results for frame 1\n\n    1 1\n    2 2\n    3 3\n";
  // Ids must run 1, 2, 3 within a frame, and a frame id may occur once in the file, even when the
  // repeats are not neighbours, as in 1, 3, 1. Counts that are negative or too large are refused
  // before a frame is read. 1e39 is a valid number but exceeds the largest float, about 3.4e38.
  const BadBodyCase cases[] = {
      {"wrong value id",
       "2\n3\n" + frame1 + " Results for frame 2\n\n    1 1\n    2 2\n    3 4\n",
       {"Unable to read frame.  Last successfully read frame was 1.",
        "Unable to the read system variable after system variable id 2.",
        "Invalid id for system variable 3."}},
      {"repeated id",
       "3\n3\n" + frame1 +
           " Results for frame 3\n\n 1 1\n 2 2\n 3 3\n Results for frame 3\n\n 1 1\n 2 2\n 3 3\n",
       {"Duplicate frame #3 in file."}},
      {"repeated id out of order",
       "3\n3\n" + frame1 +
           " Results for frame 3\n\n 1 1\n 2 2\n 3 3\n Results for frame 1\n\n 1 1\n 2 2\n 3 3\n",
       {"Duplicate frame #1 in file."}},
      {"first value missing",
       "1\n3\n Results for frame 1\n\n",
       {"Unable to read first frame.", "Unable to read first system variable.", "Error reading file"}},
      {"id out of range",
       "1\n0\n Results for frame 10000001\n\n",
       {"Unable to read first frame.", "Invalid frame id 10000001."}},
      {"bad timecode",
       "1\n0\n Results for frame 1   25:99\n\n",
       {"Unable to read first frame.", "Unable to convert \"25:99\" to timecode."}},
      {"no attribute line",
       "1\n0\n Results for frame 1\n",
       {"Unable to read first frame.", "Unexpected end of file encountered."}},
      {"bad attribute line",
       "1\n0\n Results for frame 1\n:A \"open\n",
       {"Unable to read first frame.", "Unable to read tag value pair.",
        "Unable to read value for tag \"A\".", "No closing '\"' found."}},
      {"value out of float range",
       "1\n1\n Results for frame 1\n\n 1e39 1\n",
       {"Unable to read first frame.", "Unable to read first system variable.", "Error reading file"}},
      {"negative frame count", "-1\n3\n", {"Invalid frame count"}},
      {"huge frame count", "2000000000\n3\n", {"Invalid frame count"}},
      {"negative variable count", "1\n-3\n", {"Invalid system variable count"}},
      {"huge variable count", "1\n2000000000\n", {"Invalid system variable count"}},
      {"no counts", "x\n", {"Unable to read number of frames."}},
      {"no variable count", "1\n", {"Unable to read number of variables."}},
      {"fewer frames than announced",
       "2\n3\n" + frame1,
       {"Unable to read frame.  Last successfully read frame was 1.", "Error reading file."}},
  };
  TempDir dir;
  for (const BadBodyCase& c : cases) {
    const std::string path = dir.write("m.sv", kTextHeader + c.body);
    // The motion starts out filled so that the checks below prove something: a failed read has to
    // drop the old frames and variables, not keep them or a part of the new ones.
    VaMotion m = motionWithIds({4, 5}, 2);
    EXPECT_FALSE(m.readFile(path.c_str())) << c.what;
    Messages expected{"Unable to read file '" + path + "'."};
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(messages(), expected) << c.what;
    EXPECT_TRUE(m.isEmpty()) << c.what;
    EXPECT_EQ(m.numSysVars(), 0) << c.what;
  }
}

// Builds a big-endian integer as the binary kind stores it. The length is passed explicitly
// because most of these numbers contain zero bytes, which would end a plain C string.
std::string be32(uint32_t v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return std::string(b, 4);
}

TEST_F(VaMotionFileTest, BadBinaryBodies) {
  // A block of 8 bytes announcing one frame with one variable.
  const std::string stats = be32(8) + be32(1) + be32(1);
  // No timecodes and a record size of 9. The cases using it fail earlier than the attribute block,
  // so the size need not match the 11 bytes of record.
  const std::string extra = be32(6) + std::string(1, '\0') + be32(9) + std::string(1, '\0');
  // Id 1, the value 1.0 and an empty attribute block: 4 + 4 + 3 = 11 bytes.
  const std::string record = be32(1) + be32(0x3f800000) + std::string("\x00\x01\x00", 3);
  // Each case breaks one layer further in. A size of 6 leaves 2 bytes after the id, too few for a
  // float; an attribute block of length 0 has no room for its pair count. Lengths are unsigned, so
  // 0xfffffff0 is reported as 4294967280, whereas a variable count of 0xffffffff is taken as
  // negative.
  const BadBodyCase cases[] = {
      {"no stats", "", {"Unable to read stats.", "Unexpected end of file."}},
      {"short stats", be32(3) + "abc", {"Unable to read stats.", "Unable to read number of frames."}},
      {"stats cut off", be32(8) + "abc", {"Unable to read stats.", "Error reading 8 bytes."}},
      {"huge block", be32(0xfffffff0u) + "abc", {"Unable to read stats.", "Error reading 4294967280 bytes."}},
      {"negative variables", be32(8) + be32(1) + be32(0xffffffffu), {"Invalid system variable count"}},
      {"no extra stats", stats, {"Unable to read extra stats.", "Unexpected end of file."}},
      {"empty extra stats",
       stats + be32(0),
       {"Unable to read extra stats.", "Unable to read existence of timecode."}},
      {"short frame",
       stats + extra + record.substr(0, 5),
       {"Unable to read first frame.", "Error reading 9 bytes."}},
      {"zero id",
       stats + extra + be32(0) + record.substr(4),
       {"Unable to read first frame.", "Invalid frame id 0."}},
      {"frame too small for its values",
       stats + be32(6) + std::string(1, '\0') + be32(6) + std::string(1, '\0') + record.substr(0, 6),
       {"Unable to read first frame.", "Unable to read sys var value."}},
      {"zero attribute block",
       stats + be32(6) + std::string(1, '\0') + be32(11) + std::string(1, '\0') + record.substr(0, 8) +
           std::string("\x00\x00\x00", 3),
       {"Unable to read first frame.", "Unable to read the number of tag values."}},
      {"timecode out of range",
       stats + be32(6) + std::string(1, '\x01') + be32(15) + std::string(1, '\0') + be32(1) +
           std::string("\x01\xff\x00\x00\x00\x00", 6) + be32(0) + std::string("\x00\x01\x00", 3),
       {"Unable to read first frame.", "Invalid timecode 255:00:00:00/0."}},
  };
  TempDir dir;
  for (const BadBodyCase& c : cases) {
    const std::string path = dir.write("m.sv", kBinaryHeader + c.body);
    // As with the text bodies, old frames are put in first so that their removal can be seen.
    VaMotion m = motionWithIds({4, 5}, 2);
    EXPECT_FALSE(m.readFile(path.c_str())) << c.what;
    Messages expected{"Unable to read file '" + path + "'."};
    expected.insert(expected.end(), c.messages.begin(), c.messages.end());
    EXPECT_EQ(messages(), expected) << c.what;
    EXPECT_TRUE(m.isEmpty()) << c.what;
  }
}

// Counts too large to give in full are taken, and the read then ends for
// want of data; one past is refused before anything is sized.
TEST_F(VaMotionFileTest, CountsAtTheirBoundsReadAndOnePastAreRefused) {
  // The limits come from the constants, so these cases move with them, whereas the texts naming
  // frame id 10000001 have to be changed by hand.
  const std::string maxFrames = std::to_string(VaMaxSysVarFileFrames);
  const std::string maxVars = std::to_string(VaMaxSysVars);
  // A frame without values, complete when the variable count is 0. With a higher count it is the
  // first value that is missing.
  const std::string textFrame1 = " Results for frame 1\n\n";
  const Messages shortText = {"Unable to read frame.  Last successfully read frame was 1.",
                              "Error reading file."};
  // Binary records without values: id, then an empty attribute block.
  const std::string noValues = be32(6) + std::string(1, '\0') + be32(7) + std::string(1, '\0');
  // Seven bytes, which matches the record size given in noValues.
  const std::string record1 = be32(1) + std::string("\x00\x01\x00", 3);
  // At the bound the failure comes from the missing data, one past it from the count itself. The
  // difference in the messages proves which check was reached.
  const std::vector<BadBodyCase> text = {
      {"frames at the bound", maxFrames + "\n0\n" + textFrame1, shortText},
      {"frames one past",
       std::to_string(VaMaxSysVarFileFrames + 1) + "\n0\n" + textFrame1,
       {"Invalid frame count"}},
      {"variables at the bound",
       "1\n" + maxVars + "\n" + textFrame1,
       {"Unable to read first frame.", "Unable to read first system variable.", "Error reading file"}},
      {"variables one past",
       "1\n" + std::to_string(VaMaxSysVars + 1) + "\n" + textFrame1,
       {"Invalid system variable count"}},
      {"frame id at the bound", "1\n0\n Results for frame " + std::to_string(VaFrame::kMaxId) + "\n\n", {}},
      {"frame id one past",
       "1\n0\n Results for frame " + std::to_string(VaFrame::kMaxId + 1) + "\n\n",
       {"Unable to read first frame.", "Invalid frame id 10000001."}},
  };
  // The same limits in the binary kind. With the frame count at the bound the first record is
  // read, and the failure is the second one's 7 bytes.
  const std::vector<BadBodyCase> binary = {
      {"frames at the bound",
       be32(8) + be32(VaMaxSysVarFileFrames) + be32(0) + noValues + record1,
       {"Unable to read frame.  Last successfully read frame was 1.", "Error reading 7 bytes."}},
      {"frames one past",
       be32(8) + be32(VaMaxSysVarFileFrames + 1) + be32(0) + noValues + record1,
       {"Invalid frame count"}},
      {"variables at the bound",
       be32(8) + be32(1) + be32(VaMaxSysVars) + noValues + record1,
       {"Unable to read first frame.", "Unable to read sys var value."}},
      {"variables one past",
       be32(8) + be32(1) + be32(VaMaxSysVars + 1) + noValues + record1,
       {"Invalid system variable count"}},
      {"frame id at the bound",
       be32(8) + be32(1) + be32(0) + noValues + be32(VaFrame::kMaxId) + record1.substr(4),
       {}},
      {"frame id one past",
       be32(8) + be32(1) + be32(0) + noValues + be32(VaFrame::kMaxId + 1) + record1.substr(4),
       {"Unable to read first frame.", "Invalid frame id 10000001."}},
  };
  TempDir dir;
  for (bool isBinary : {false, true}) {
    for (const BadBodyCase& c : isBinary ? binary : text) {
      SCOPED_TRACE(std::string(isBinary ? "binary: " : "text: ") + c.what);
      const std::string path = dir.write("m.sv", (isBinary ? kBinaryHeader : kTextHeader) + c.body);
      VaMotion m;
      // The cases at the bound of the frame id expect no messages at all, so nothing may be left
      // over from the case before.
      VtGlobalExceptionHandler().clear();
      EXPECT_EQ(m.readFile(path.c_str()), c.messages.empty());
      Messages expected;
      if (!c.messages.empty()) expected.push_back("Unable to read file '" + path + "'.");
      expected.insert(expected.end(), c.messages.begin(), c.messages.end());
      EXPECT_EQ(messages(), expected);
      // The cases without messages are the ones with the frame id at its bound, so the frame read
      // must carry exactly that id.
      if (c.messages.empty()) {
        ASSERT_EQ(m.frames.count(), 1);
        EXPECT_EQ(m.frames[0]->id, VaFrame::kMaxId);
      }
    }
  }
}

TEST_F(VaMotionFileTest, BinaryAttributeBlocks) {
  // One frame and no variables, so that a record consists of its id and the attribute block alone.
  const std::string head = std::string(kBinaryHeader) + be32(8) + be32(1) + be32(0);
  // The record size is computed from the content, 4 bytes of id plus the rest, so it is right
  // whatever the block claims. The literals passed in are split after the count byte because \x01
  // followed by an a would be read as one longer hex escape, and their lengths are given because
  // they contain zeros.
  auto withRecord = [&](const std::string& rest) {
    return head + be32(6) + std::string(1, '\0') + be32(uint32_t(4 + rest.size())) + std::string(1, '\0') +
           be32(1) + rest;
  };
  // A block longer than the record: no attributes, no message.
  VaMotion m =
      readBack(withRecord(std::string("\x00\x09\x01"
                                      "a\0b\0",
                                      7)));
  // The block claims 9 bytes but 5 follow its length, so it is passed over quietly and the frame
  // is still accepted.
  EXPECT_EQ(m.frames[0]->attributes.list(), nullptr);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  VaMotion pairs =
      readBack(withRecord(std::string("\x00\x09\x02"
                                      "a\0b\0c\0d\0",
                                      11)));
  // Here the length is right: one count byte and four texts of two bytes each make 9.
  EXPECT_EQ(pairs.frames[0]->attributes.get("c"), "d");
  // The length of 5 fits the record, so the block is read, but it announces two pairs and holds
  // one. That is an error, unlike a block that is too long.
  std::istringstream cut(
      withRecord(std::string("\x00\x05\x02"
                             "a\0b\0",
                             7)));
  VaMotion bad;
  EXPECT_FALSE(bad.read(cut));
  EXPECT_EQ(messages()[1], "Unable to read the tag.");
}

TEST_F(VaMotionFileTest, WritersRefuseWhatWouldNotReadBack) {
  // spoil makes one frame unwritable in the given kind; the rest of the motion stays valid.
  struct Case {
    const char* what;
    VaMotionFileKind kind;
    std::function<void(VaFrame&)> spoil;
  };
  // The limits follow from the formats. The pair count is one byte, so 256 pairs do not fit. The
  // block length has two bytes, and 1 + 2 + 65534 + 1 = 65538 exceeds 65535. In the text kind a
  // pair lies on one line and a blank ends the tag.
  const Case cases[] = {
      {"256 pairs", VA_MOTION_FILE_BINARY,
       [](VaFrame& f) {
         for (int i = 0; i < 256; ++i) f.attributes.set(VtStr().format("t%d", i), "v");
       }},
      {"a long block", VA_MOTION_FILE_BINARY,
       [](VaFrame& f) { f.attributes.set("t", std::string(65534, 'x').c_str()); }},
      {"a line end in a value", VA_MOTION_FILE_TEXT, [](VaFrame& f) { f.attributes.set("t", "a\nb"); }},
      {"a line end in a tag", VA_MOTION_FILE_TEXT, [](VaFrame& f) { f.attributes.set("t\r", "a"); }},
      {"an empty tag", VA_MOTION_FILE_TEXT, [](VaFrame& f) { f.attributes.set("", "a"); }},
      {"a tag with a blank", VA_MOTION_FILE_TEXT, [](VaFrame& f) { f.attributes.set("a b", "a"); }},
      {"a value that is not a number", VA_MOTION_FILE_TEXT, [](VaFrame& f) { f.values[0] = NAN; }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // A file is already in place, so the test can tell whether a refused save damages it.
    const std::string path = dir.write("keep.sv", "old contents");
    VaMotion m = motionWithIds({1, 2});
    m.kind = c.kind;
    // The second frame is spoiled, not the first, so the problem lies behind a frame that could be
    // written. The old file must survive even so.
    c.spoil(*m.frames[1]);
    VtExceptionHandler h;
    EXPECT_FALSE(m.writeFile(path.c_str(), h)) << c.what;
    EXPECT_EQ(std::string(h.newestEntry()->message().chars()), "Unable to save file \"" + path + "\".")
        << c.what;
    // Failures go to the handler passed in; the global one stays untouched.
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << c.what;
    EXPECT_EQ(TempDir::read(path), "old contents") << c.what;
  }
  // Motion attributes are lines of the form key: value, so a colon inside the key would move the
  // split, and a blank at its end could be lost on reading.
  for (const char* key : {"a:b", "#c", "d "}) {
    VaMotion m = motionWithIds({1});
    m.setAttribute(key, "v");
    std::ostringstream out;
    VtExceptionHandler h;
    EXPECT_FALSE(m.write(out, h)) << key;
    EXPECT_EQ(std::string(h.newestEntry()->message().chars()),
              std::string("The motion attribute \"") + key + "\" cannot be written.");
  }
  VaMotion fine = motionWithIds({1});
  // One count byte, two for the tag and its zero, 65531 characters and a final zero add up to the
  // limit.
  fine.frames[0]->attributes.set("t", std::string(65531, 'x').c_str());  // a block of 65535 bytes just fits
  fine.kind = VA_MOTION_FILE_BINARY;
  EXPECT_TRUE(readBack(bytesOf(fine)) == fine);
}

TEST_F(VaMotionFileTest, FilesOnDiskAndCompressed) {
  TempDir dir;
  VaMotion m = motionWithIds({1, 2, 3}, 2);
  VtExceptionHandler h;
  // The ending .gz in the name is what asks for compression.
  const std::string gz = dir.file("m.sv.gz");
  ASSERT_TRUE(m.writeFile(gz.c_str(), h)) << h.toStr().chars();
  VaMotion back;
  // Read under the name without .gz: no such file exists, and the reader finds the compressed one
  // instead.
  ASSERT_TRUE(back.readFile(dir.file("m.sv").c_str())) << VtGlobalExceptionHandler().toStr().chars();
  EXPECT_TRUE(back == m);

  const std::string plain = dir.file("p.sv");
  m.kind = VA_MOTION_FILE_BINARY;
  ASSERT_TRUE(m.writeFile(plain.c_str(), h));
  int frames = 0, vars = 0;
  // Takes the counts from the file without loading a motion.
  ASSERT_TRUE(VaReadSysVarFileCounts(plain.c_str(), &frames, &vars));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(vars, 2);
  double version;
  int kind;
  ASSERT_TRUE(VaReadSysVarFileHeader(plain.c_str(), &version, &kind));
  EXPECT_EQ(kind, VA_MOTION_FILE_BINARY);
  // plain is binary and gz is compressed text, so the functions that look for frame ids are tried
  // on both kinds and with compression.
  for (const std::string& path : {plain, gz}) {
    VtIntArray ids;
    ASSERT_TRUE(VaReadSysVarFileFrameIds(path.c_str(), ids)) << path;
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 2, 3})) << path;
    EXPECT_TRUE(VaSysVarFileHasFrame(path.c_str(), 2));
    EXPECT_FALSE(VaSysVarFileHasFrame(path.c_str(), 4));
  }
  VaMotion missing;
  EXPECT_FALSE(missing.readFile(dir.file("none.sv").c_str()));
  // A file that does not exist is a failure with a message, not an empty motion that passes for a
  // good one.
  EXPECT_FALSE(VtGlobalExceptionHandler().newestEntry() == nullptr);
}

TEST_F(VaMotionFileTest, PredictionFiles) {
  TempDir dir;
  // The first line goes on after the expected words and the frame line after its id; both are
  // accepted in a prediction file.
  std::string text =
      "Vyr System Variable Prediction File, from the solver\nv1.0\n Results for frame 12 whatever\n"
      "    Value      #   Description\n";
  // The file states no variable count. The reader has to take values until they end and derive the
  // 5 from them.
  for (int k = 1; k <= 5; ++k) text += "  " + std::to_string(k * 0.5) + " " + std::to_string(k) + "  d\n";
  const std::string path = dir.write("p.svp", text);
  EXPECT_TRUE(VaIsPredictionFile(path.c_str()));
  // A message left from earlier work, which a successful read must clear.
  VtReportError("stale");
  // These two frames must be replaced by the single frame of the file, not joined by it.
  VaMotion m = motionWithIds({1, 2});
  ASSERT_TRUE(m.readPredictionFile(path.c_str()));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  ASSERT_EQ(idsOf(m), std::vector<int>{12});
  EXPECT_EQ(m.numSysVars(), 5);
  EXPECT_EQ(m.frames[0]->values[4].value, 2.5f);

  // The ids jump from 1 to 3. The end of the values is not known in advance, yet a wrong id is an
  // error and not taken as the end.
  const std::string wrongId = dir.write("w.svp",
                                        "Vyr System Variable Prediction File\nv1.0\n Results for frame 1\n\n"
                                        " 1 1\n 2 3\n");
  EXPECT_FALSE(m.readPredictionFile(wrongId.c_str()));
  // Unlike readFile, the chain has no leading line with the path.
  EXPECT_EQ(messages(), (Messages{"Unable to read frame.",
                                  "Unable to the read system variable after system variable id 1.",
                                  "Invalid id for system variable 2."}));
  // An ordinary system variable file is refused by its first line, although its version would do.
  const std::string notOne = dir.write("n.svp", "Vyr System Variable File\nv1.0\n");
  EXPECT_FALSE(m.readPredictionFile(notOne.c_str()));
  EXPECT_EQ(messages(), (Messages{"Not a valid Vyr System Variable Prediction File.",
                                  "Unable to validate datafile header.", "Invalid datafile header id."}));
}

TEST_F(VaMotionFileTest, FramesAloneAndSingleFrames) {
  VaMotion m = motionWithIds({3}, 1);
  std::ostringstream out;
  // Writes the frames without header and counts, followed by one blank line.
  ASSERT_TRUE(VaWriteFramesText(out, m));
  EXPECT_EQ(out.str(), " Results for frame 3   \n    Value      #   Description\n    30        1  \n\n");
  std::istringstream in(out.str());
  VaFrame f;
  // The text holds no variable count, so the caller has to supply it.
  ASSERT_TRUE(f.readText(in, 1));
  EXPECT_TRUE(f == *m.frames[0]);
}

// Edge values written into a real motion, opened and saved in both kinds:
// each comes back in its field as the format holds it (a value as the float
// it narrows to, an id from 1 to 10000000, a text whole) or is refused with
// a message. The fuzz driver compares a first read with a re-read only, so
// it cannot see a value the first read already changed.
TEST_F(VaMotionFileTest, EdgeValuesComeBackOrAreRefused) {
  using namespace std::string_literals;
  // Decides how a result is judged: a Float against the narrowed number, an Id against the valid
  // range, a Text against the exact input.
  enum Kind { Float, Id, Text };
  struct Field {
    const char* name;
    Kind kind;
    std::string body;  // after the header; '@' is the value
    // Returns the field as text, so that one comparison serves numbers, ids and strings alike.
    std::function<std::string(const VaMotion&)> get;
  };
  // The sign is written separately as an s, which keeps -0 and 0 apart, and nine significant
  // digits are enough to distinguish any two floats.
  auto number = [](double v) {
    char s[64];
    std::snprintf(s, sizeof s, "%s%.9g", std::signbit(v) ? "s" : "", std::fabs(v));
    return std::string(s);
  };
  // Gives null unless there is exactly one frame. The getters then return "none", which matches no
  // expected value, so a lost frame fails the test instead of crashing it.
  auto frame = [](const VaMotion& m) { return m.frameCount() == 1 ? m.frames[0] : nullptr; };
  // Each body holds a single placeholder and is otherwise valid, so a refusal can be traced to the
  // value put in. The last one has no frames at all.
  const Field fields[] = {
      {"value", Float, "1\n1\n Results for frame 7\n    Value      #   Description\n    @ 1\n",
       [&](const VaMotion& m) { return frame(m) ? number(frame(m)->values[0].value) : "none"s; }},
      {"frame id", Id, "1\n1\n Results for frame @\n    Value      #   Description\n    1.5 1\n",
       [&](const VaMotion& m) { return frame(m) ? std::to_string(frame(m)->id) : "none"s; }},
      {"frame attribute", Text, "1\n1\n Results for frame 7\n:A \"@\"\n    1.5 1\n",
       [&](const VaMotion& m) {
         return frame(m) ? std::string(frame(m)->attributes.get("A").chars()) : "none"s;
       }},
      {"motion attribute", Text, "0\n1\nSUBJECT: @\n",
       [](const VaMotion& m) { return std::string(m.attribute("SUBJECT").chars()); }},
  };
  const std::vector<std::string> numbers = pvtest::edgeNumbers();
  const std::vector<std::string> texts = pvtest::edgeTexts("plain");
  TempDir dir;
  for (const Field& f : fields) {
    for (const std::string& v : f.kind == Text ? texts : numbers) {
      for (bool crLf : {false, true}) {
        const std::string text = pvtest::edgeDocument(kTextHeader + f.body, v, crLf);
        const std::string where = pvtest::edgeCase(f.name, v, crLf);
        VtGlobalExceptionHandler().clear();
        VaMotion m;
        const bool read = m.readFile(dir.write("probe.vmo", text).c_str());
        // A refusal is a valid outcome provided that it left an error. A read that returns true
        // but reports an error counts as refused too.
        if (!read || VtGlobalExceptionHandler().hasError()) {
          EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << where << ": refused without a message";
          continue;
        }
        const std::string first = f.get(m);
        const double given = std::strtod(v.c_str(), nullptr);
        if (f.kind == Float) {
          // The file holds a decimal number and the motion a float, so the expected value is
          // narrowed in the same way before comparing.
          EXPECT_EQ(first, number(double(float(given)))) << where;
        } else if (f.kind == Id) {
          // Fractions, zero, negative and too large numbers must have been refused before this
          // point. A NaN fails as well, because it does not equal itself.
          const bool valid = given == std::floor(given) && given >= 1 && given <= 10000000;
          EXPECT_TRUE(valid) << where << ": read as " << first << " instead of refused";
          // The conversion to int is done for valid ids alone, since it is undefined for numbers
          // outside the range of int.
          if (valid) {
            EXPECT_EQ(first, std::to_string(int(given))) << where;
          }
        } else if (v.back() != '\\') {
          // A backslash escapes in the quoted form and continues a line in
          // the tagged one; every other text is kept whole.
          EXPECT_EQ(first, v) << where;
        }
        // The same motion is saved in both kinds, so what was read from text must survive the
        // binary form too.
        for (VaMotionFileKind kind : {VA_MOTION_FILE_TEXT, VA_MOTION_FILE_BINARY}) {
          m.kind = kind;
          const std::string saved = dir.file(kind == VA_MOTION_FILE_TEXT ? "saved.vmo" : "saved.vmb");
          VtGlobalExceptionHandler().clear();
          VtExceptionHandler h;
          // The writer uses its own handler, but both are looked at: an error in either one makes
          // this a refusal, and a refusal without any error fails.
          if (!m.writeFile(saved.c_str(), h) || h.hasError() || VtGlobalExceptionHandler().hasError()) {
            EXPECT_TRUE(h.hasError() || VtGlobalExceptionHandler().hasError())
                << where << " kind " << kind << ": save refused without a message";
            continue;
          }
          VaMotion back;
          // What was saved without complaint must be readable; here a refusal is no longer
          // accepted.
          EXPECT_TRUE(back.readFile(saved.c_str())) << where << " kind " << kind;
          EXPECT_FALSE(VtGlobalExceptionHandler().hasError())
              << where << " kind " << kind << ": " << VtGlobalExceptionHandler().toStr().chars();
          // Compared with the first result, which was already checked against the input above, so
          // a change here comes from saving or from reading again.
          EXPECT_EQ(f.get(back), first) << where << " kind " << kind;
        }
      }
    }
  }
}

}  // namespace
