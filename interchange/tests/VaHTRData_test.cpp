/*
 * Reads and writes HTR text through streams and files, and checks what the reader accepts, what it
 * refuses and with which messages. Most tests put sections behind a common valid header, pass the
 * text to the fixture's read() and compare the returned message list, which runs from newest to
 * oldest. Round trips write the data, read it again and compare the text. The exception handler is
 * shared by the whole program, so it is cleared around each test and before each read whose
 * messages are compared.
 */
#include "interchange/VaHTRData.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Messages = std::vector<std::string>;

// The path is joined by literal concatenation, so the build has to define PV_SOURCE_DIR as a
// string literal.
const std::string kDataDir = PV_SOURCE_DIR "/interchange/tests/data";

// A complete start of a file: header, two segments and their base positions, without motion. The
// extra text goes in while [Header] is still open; tests add further sections after the returned
// string. The frames argument sets the most rows a motion section may have.
std::string header(const std::string& extra = "", int frames = 3) {
  return "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 2\nNumFrames " +
         std::to_string(frames) + "\nDataFrameRate 120\nEulerRotationOrder ZYX\nCalibrationUnits mm\n" +
         extra +
         "[SegmentNames&Hierarchy]\nHips\tGLOBAL\nChest\tHips\n"
         "[BasePosition]\nHips 0 900 0 0 0 0 100\nChest 0 0 0 0 0 90 50\n";
}

class VaHTRDataTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Gives the messages of this read alone and leaves its result in ok. The same htr is used again
  // on each call, so the checks after a second read rely on the reader replacing the old content.
  // A keep of 0 holds all frames, 1 holds just one.
  Messages read(const std::string& text, int keep = 0) {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(text);
    ok = htr.read(in, keep);
    return pvtest::messages();
  }
  std::string written(const VaHTRData& d) {
    std::ostringstream out;
    EXPECT_TRUE(d.write(out));
    return out.str();
  }

  VaHTRData htr;
  bool ok = false;
};

TEST_F(VaHTRDataTest, ExampleWritesByteForByteAndReadsBack) {
  const std::string example = pvtest::TempDir::read(kDataDir + "/example.htr");
  pvtest::TempDir dir;
  VaHTRData d;
  ASSERT_TRUE(VaReadHTRFile(d, (kDataDir + "/example.htr").c_str())) << pvtest::messages()[0];
  EXPECT_STREQ(d.header.EulerRotationOrder.chars(), "ZYX");
  EXPECT_EQ(d.header.GlobalAxisofGravity, 'Y');
  ASSERT_EQ(d.basePositions.count(), 1);
  EXPECT_FLOAT_EQ(d.basePositions[0].Ty, 900.0f);
  ASSERT_EQ(d.segMotions.count(), 1);
  ASSERT_EQ(d.segMotions[0].frames.count(), 1);
  EXPECT_EQ(d.segMotions[0].frames[0].frameNumber, 1);
  // The same data goes through a plain and a .gz name. The comment passed to the writer is not
  // part of the data, so the text written from the file read back equals the example without it.
  for (const char* name : {"x.htr", "x.htr.gz"}) {
    const std::string path = dir.file(name);
    ASSERT_TRUE(VaWriteHTRFile(d, path.c_str(), "Written by a test")) << pvtest::messages()[0];
    EXPECT_TRUE(VaIsHTRFile(path.c_str()));
    VaHTRData back;
    ASSERT_TRUE(VaReadHTRFile(back, path.c_str())) << name;
    EXPECT_EQ(written(back), example) << name;
  }
  // Just the plain file can be compared as text; the given comment comes first, then the writer's
  // own line.
  const std::string text = pvtest::TempDir::read(dir.file("x.htr"));
  EXPECT_EQ(text, "# Written by a test\n# Hierarchical Translation and Rotation (.htr) file\n" + example);
}

TEST_F(VaHTRDataTest, ReadsHeaderForms) {
  // One text holds many permitted forms: a comment and a blank line ahead of the header, a section
  // name in capitals, a comment after a value, and a key without a value, which reads as 0. The
  // line after [EndOfFile] would be refused if it were still parsed.
  EXPECT_EQ(read("# c\n\n[HEADER]\nEulerRotationOrder zyx\nCalibrationUnits in\nScaleFactor 2.5\n"
                 "GlobalAxisofGravity Y # up\nBoneLengthAxis\nNumSegments 0\n[EndOfFile]\nnot read\n"),
            Messages{});
  EXPECT_TRUE(ok);
  EXPECT_STREQ(htr.header.EulerRotationOrder.chars(), "zyx");
  EXPECT_EQ(htr.header.GlobalAxisofGravity, 'Y');
  EXPECT_EQ(htr.header.BoneLengthAxis, 0);
  // ScaleFactor round-trips in six decimals.
  EXPECT_NE(written(htr).find("ScaleFactor 2.500000\n"), std::string::npos);
  EXPECT_FLOAT_EQ(htr.header.inchesPerUnit(), 1.0f);
}

TEST_F(VaHTRDataTest, BadHeaderLeavesOnlyTheFileMessagesAboveTheCallers) {
  const char* const noHtr = "File does not contain htr data.";
  const std::string units = "[Header]\nCalibrationUnits mm\nNumFrames 1\n";
  // In turn: an order of two letters, units in capitals, no units, two words for one axis, a
  // negative count, a count past the bound, an unknown key, a section with no header before it,
  // and empty text.
  const std::string bad[] = {
      "[Header]\nEulerRotationOrder ZY\nCalibrationUnits mm\n",
      "[Header]\nCalibrationUnits MM\n",
      "[Header]\nNumSegments 2\n",
      "[Header]\nCalibrationUnits mm\nGlobalAxisofGravity Y Z\n",
      "[Header]\nCalibrationUnits mm\nNumFrames -1\n",
      "[Header]\nCalibrationUnits mm\nNumSegments 999999999\n",
      "[Header]\nCalibrationUnits mm\nColour red\n",
      "[SegmentNames&Hierarchy]\nHips GLOBAL\n",
      "",
  };
  for (const std::string& text : bad) {
    VtGlobalExceptionHandler().clear();
    // Reported before the read, this message shows that the reader removes its own header messages
    // and leaves older ones in place.
    VtReportError("caller's own");
    std::istringstream in(text);
    EXPECT_FALSE(htr.read(in, 0)) << text;
    EXPECT_EQ(pvtest::messages(), (Messages{noHtr, "caller's own"})) << text;
  }
  pvtest::TempDir dir;
  const std::string path = dir.write("mm.htr", "[Header]\nCalibrationUnits MM\n");
  VtGlobalExceptionHandler().clear();
  VtReportError("caller's own");
  EXPECT_FALSE(VaReadHTRFile(htr, path.c_str()));
  EXPECT_EQ(pvtest::messages(), (Messages{"Unable to read file '" + path + "'.", noHtr, "caller's own"}));
  // The header's own words are there for whoever asks for them.
  std::istringstream in("[Header]\nEulerRotationOrder ZY\n");
  VtGlobalExceptionHandler().clear();
  // With null as second argument the refusal shows only in the return value, and the handler stays
  // empty.
  EXPECT_FALSE(VaReadHTRHeader(in, nullptr));
  EXPECT_EQ(pvtest::messages(), Messages{});
}

TEST_F(VaHTRDataTest, RefusesBadSections) {
  const std::string seg = "[Hips]\n";
  struct Case {
    // A motion section here may hold 3 rows, its frame numbers start at 1 and must rise, so a
    // repeated 2 is refused as well. Sections added after header() work on what it already set up,
    // which is why a second hierarchy section naming Hips is a duplicate.
    std::string text;
    Messages newest;
  } cases[] = {
      {header() + seg + "1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n",
       {"Unable to read motion for segment \"Hips\".", "Frames are not in ascending order."}},
      {header() + seg + "0 0 0 0 0 0 0 1\n",
       {"Unable to read motion for segment \"Hips\".", "Invalid frame number (0)."}},
      {header() + seg + "1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n3 0 0 0 0 0 0 1\n4 0 0 0 0 0 0 1\n",
       {"Unable to read motion for segment \"Hips\".", "Too many frames specified."}},
      {header() + seg + "1 0 0 0 0 0 0\n",
       {"Unable to read motion for segment \"Hips\".", "Unable to read Scale Factor."}},
      {header() + "[Knee]\n", {"Motion specified for unknown segment \"Knee\"."}},
      {header() + "[Hips\n", {"Expecting ']'."}},
      {header() + seg + "[Hips]\n", {"Motion specified for segment \"Hips\" more than once."}},
      {header() + "[SegmentNames&Hierarchy]\nHips GLOBAL\n",
       {"Unable to read [SegmentNames&Hierarchy] section.", "Duplicate segment name \"Hips\"."}},
      {header() + "[SegmentNames&Hierarchy]\nKnee Thigh\n",
       {"Unable to read [SegmentNames&Hierarchy] section.",
        "Segment \"Knee\" specifies a non-existent parent \"Thigh\"."}},
      {header() + "[BasePosition]\nKnee 0 0 0 0 0 0 1\n",
       {"Unable to read [BasePosition] section.", "Unknown segment \"Knee\"."}},
      {header() + "[BasePosition]\nHips 0 0 0 0 0 0\n",
       {"Unable to read [BasePosition] section.", "Unable to read BoneLength."}},
  };
  for (const Case& c : cases) {
    Messages got = read(c.text);
    EXPECT_FALSE(ok) << c.text;
    // Just the newest messages are compared, and older ones are cut off. Taking the smaller size
    // keeps resize() from padding a short list with empty strings.
    got.resize(std::min(got.size(), c.newest.size()));
    EXPECT_EQ(got, c.newest) << c.text;
  }
  // Two segments allowed, a third distinct one is one too many.
  std::string three =
      "[Header]\nCalibrationUnits mm\nNumSegments 1\nNumFrames 1\n"
      "[SegmentNames&Hierarchy]\nA GLOBAL\nB A\n[A]\n1 0 0 0 0 0 0 1\n[B]\n";
  // NumSegments is 1 here, so [A] uses up the allowance and the heading [B] is refused before any
  // row of it. The two names in the hierarchy section pass, as the message speaks of motion
  // segments.
  EXPECT_EQ(read(three), Messages{"Too many motion segments specified for B."});
}

// The header's counts are refused by the header check (its own words are
// dropped, the caller tells the file), the nesting by the hierarchy section.
TEST_F(VaHTRDataTest, CountsAtTheirBoundsReadAndOnePastAreRefused) {
  const char* const noHtr = "File does not contain htr data.";
  // Repeats a key the header already has and relies on the later line winning, so one count
  // changes while the other stays 1.
  auto counts = [](const char* key, int n) {
    return "[Header]\nCalibrationUnits mm\nNumSegments 1\nNumFrames 1\n" + std::string(key) + " " +
           std::to_string(n) + "\n[SegmentNames&Hierarchy]\nA GLOBAL\n[A]\n1 0 0 0 0 0 0 1\n";
  };
  // Each segment hangs from the one before: chain(3) gives s1 under GLOBAL, s2 under s1 and s3
  // under s2, so the number of entries is also the depth.
  auto chain = [](int levels) {
    std::string text = "[Header]\nCalibrationUnits mm\n[SegmentNames&Hierarchy]\ns1 GLOBAL\n";
    for (int i = 2; i <= levels; ++i) text += "s" + std::to_string(i) + " s" + std::to_string(i - 1) + "\n";
    return text;
  };
  struct Case {
    std::string what, text;
    Messages messages;
  } cases[] = {
      {"segments at the bound", counts("NumSegments", VaHTRMaxSegments), {}},
      {"segments one past", counts("NumSegments", VaHTRMaxSegments + 1), {noHtr}},
      {"frames at the bound", counts("NumFrames", VaHTRMaxFrames), {}},
      {"frames one past", counts("NumFrames", VaHTRMaxFrames + 1), {noHtr}},
      {"nesting at the bound", chain(VaHTRMaxHierarchyDepth), {}},
      {"nesting one past",
       chain(VaHTRMaxHierarchyDepth + 1),
       {"Unable to read [SegmentNames&Hierarchy] section.",
        "Segment \"s1001\" is nested deeper than 1000 levels."}},
  };
  // An empty message list stands for a read that must succeed, so ok is checked against it too.
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.text), c.messages) << c.what;
    EXPECT_EQ(ok, c.messages.empty()) << c.what;
  }
  // Read again because the loop left htr holding its last case.
  ASSERT_TRUE(read(counts("NumFrames", VaHTRMaxFrames)).empty());
  EXPECT_EQ(htr.header.NumFrames, VaHTRMaxFrames);
  EXPECT_EQ(htr.segMotions[0].frames.count(), 1) << "frames grow as their lines come, not by the count";
  ASSERT_TRUE(read(chain(VaHTRMaxHierarchyDepth)).empty());
  EXPECT_EQ(htr.hierarchy.count(), VaHTRMaxHierarchyDepth);
}

TEST_F(VaHTRDataTest, ShortSegmentsHoldTheFramesGivenAndPreviewKeepsOne) {
  const std::string text =
      header("", 3) + "[Hips]\n1 1 2 3 4 5 6 1\n2 0 0 0 0 0 0 2\n[Chest]\n5 0 0 0 0 0 0 1\n";
  // NumFrames limits how many rows a segment has and not their numbers: Chest has a single row,
  // numbered 5, under a count of 3.
  EXPECT_EQ(read(text), Messages{});
  ASSERT_TRUE(ok);
  ASSERT_EQ(htr.segMotions.count(), 2);
  EXPECT_EQ(htr.segMotions[0].frames.count(), 2);
  EXPECT_EQ(htr.findSegmentMotion("Chest")->frames.count(), 1);
  EXPECT_EQ(htr.findSegmentMotion("Chest")->frames[0].frameNumber, 5);
  EXPECT_STREQ(htr.findSegment("Chest")->parentName.chars(), "Hips");
  // Segment names are matched with their case.
  EXPECT_EQ(htr.findSegment("chest"), nullptr);
  // Written, the short segment reads back as it was: no frames numbered 0.
  const std::string w = written(htr);
  EXPECT_EQ(read(w), Messages{});
  EXPECT_EQ(written(htr), w);

  // The preview keeps one frame but still tests every line.
  EXPECT_EQ(read(text, 1), Messages{});
  // The limit is tested against the rows read and not the rows kept: below, NumFrames is 1 and a
  // second row is refused although the preview would drop it.
  EXPECT_EQ(htr.segMotions[0].frames.count(), 1);
  EXPECT_FALSE(read(header("", 1) + "[Hips]\n1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n", 1).empty());
}

TEST_F(VaHTRDataTest, UnitsAndFailedSave) {
  VaHTRHeader h;
  struct {
    const char* word;
    float inches;
  } units[] = {{"mm", 0.03937008f}, {"CM", 0.39370078f}, {"feet", 12}, {"Inches", 1}};
  // Units are looked up here without regard to case, whereas the header check above refuses "MM".
  for (const auto& u : units) {
    h.CalibrationUnits = u.word;
    EXPECT_FLOAT_EQ(h.inchesPerUnit(), u.inches) << u.word;
  }
  h.CalibrationUnits = "furlong";
  // An unknown unit gives 0 and one message. The exact list also shows that the four known units
  // reported nothing.
  EXPECT_EQ(h.inchesPerUnit(), 0.0f);
  EXPECT_EQ(pvtest::messages(), Messages{"Unsupported CalibrationUnits \"furlong\"."});

  pvtest::TempDir dir;
  std::ostringstream sink;
  // A stream that has already failed takes no output, so write() has to notice the stream's state
  // and return false.
  sink.setstate(std::ios_base::failbit);
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(htr.write(sink));
  EXPECT_FALSE(VaWriteHTRFile(htr, (dir.path() + "/missing/x.htr").c_str(), nullptr));
}

}  // namespace
