/*
 * Checks reading raw data through VhRawDataReader and the VhReadRawDataFrame functions, in the
 * text form (format 1) and the binary form (format 2). Test data is built as a VhRawData, turned
 * into bytes by toText, and read back from a string stream, a PieceBuf or a file in the test's
 * folder. A reader takes the counts when it is constructed and then works in one of two ways: in
 * sequence, with nextFrameId followed by skipCameras or readData, or by number, with buildIndex
 * before readFrame. Failures are checked through the global message chain, which outlives a single
 * reader, so the tests clear it between cases.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "capture/VhRawData.h"
#include "capture/VhRawDataFile.h"
#include "capture/VhRawDataReader.h"
#include "capture/tests/RawDataFixtures.h"

namespace {

using rawtest::makeFrame;
using rawtest::makeRawData;
using rawtest::toText;

class RawDataReader : public rawtest::Test {
 protected:
  // Frames 1, 2 and 4, camera 2 of frame 4 with three globs.
  VhRawData sample() {
    VhRawData d = makeRawData({1, 2, 4}, 2);
    // Frames sit at number minus one, so frames[3] is frame 4 and frame 3 is a gap. makeRawData
    // gave this camera two globs; three equal ones replace them, so a glob count of 3 shows that
    // the right record was read.
    d.frames[3]->cameras[1]->setGlobs(VtArray<VhRDGlob>(3, VhRDGlob{1, 4.0f, 5.0f}));
    d.frames[1]->timecode = 1234 * 158;
    return d;
  }
  // The name depends only on the format, so a second call for the same format writes to the same
  // name in the test's folder.
  std::string samplePath(int format) {
    return dir.write(format == 1 ? "take.raw" : "take.rawb", toText(sample(), format));
  }
};

TEST_F(RawDataReader, IndexReadsAnyFrameByNumber) {
  for (int format : {1, 2}) {
    VtGlobalExceptionHandler().clear();
    VhRawDataReader reader(VtStr(samplePath(format).c_str()));
    ASSERT_TRUE(reader.isOpen()) << format;
    EXPECT_EQ(reader.binary, format == 2);
    EXPECT_EQ(reader.frameCount, 3);
    EXPECT_EQ(reader.cameraCount, 2);
    ASSERT_TRUE(reader.buildIndex()) << rawtest::newest();
    // The index has a slot for each number up to the largest, not one per stored frame: three
    // frames numbered 1, 2 and 4 give four slots, and the slot of the absent frame 3 holds 0.
    ASSERT_EQ(reader.index.count(), 4);
    EXPECT_EQ(reader.index[2], 0);
    EXPECT_EQ(reader.framesRead, 0);

    VhRawData expected = sample();
    VhRDFrame f;
    ASSERT_TRUE(reader.readFrame(4, f));
    EXPECT_EQ(f.number, 4);
    EXPECT_EQ(f.cameras[1]->globs.count(), 3);
    // Whole frames are compared only for the text form; for binary the test relies on the number,
    // the glob count and the timecode.
    if (format == 1) {
      EXPECT_TRUE(f == *expected.frames[3]);
    }
    ASSERT_TRUE(reader.readFrame(1, f));
    EXPECT_EQ(f.number, 1);
    // Two frames have been read by now, 4 and then 1, yet 1 is expected: framesRead is not a
    // running total of readFrame calls.
    EXPECT_EQ(reader.framesRead, 1);
    ASSERT_TRUE(reader.readFrame(2, f));
    EXPECT_EQ(f.timecode.value(), 1234 * 158);

    // A gap inside the index fails without a message, while numbers outside it, 5 and 0, fail with
    // one. The no-message check has to come before those two calls, since they fill the chain.
    EXPECT_FALSE(reader.readFrame(3, f));
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
    EXPECT_FALSE(reader.readFrame(5, f));
    EXPECT_EQ(rawtest::newest(), "Frame 5 does not exist.");
    EXPECT_FALSE(reader.readFrame(0, f));
    EXPECT_EQ(rawtest::newest(), "Frame 0 does not exist.");
  }
}

// The index holds the stream position of every frame record, as the
// stream itself tells it, also when the stream's buffer hands out its bytes
// in small pieces; any frame then reads through it.
TEST_F(RawDataReader, IndexPositionsAreThoseOfTheFrameRecords) {
  VhRawData d = sample();
  for (int format : {1, 2}) {
    const std::string bytes = toText(d, format);
    std::vector<std::streamoff> expected;
    {
      std::istringstream in(bytes);
      VhRawDataReader reader(in);
      for (int i = 0; i < 3; ++i) {
        // The constructor has already consumed everything before the first record, so the position
        // taken before nextFrameId is where a record starts.
        expected.push_back(in.tellg());
        ASSERT_NE(reader.nextFrameId(), 0);
        ASSERT_TRUE(reader.skipCameras());
      }
    }
    // Piece 0 has no get area, 1 refills for each character, and 7 lets numbers and lines straddle
    // refills. A position worked out from buffered bytes must come out the same for all of them.
    for (size_t piece : {size_t(0), size_t(1), size_t(7), size_t(4096)}) {
      VtGlobalExceptionHandler().clear();
      rawtest::PieceBuf buf(bytes, piece);
      std::istream in(&buf);
      VhRawDataReader reader(in);
      ASSERT_TRUE(reader.buildIndex()) << format << " " << piece << " " << rawtest::newest();
      ASSERT_EQ(reader.index.count(), 4);
      EXPECT_EQ(reader.index[0], expected[0]) << format << " " << piece;
      EXPECT_EQ(reader.index[1], expected[1]) << format << " " << piece;
      // There are three expected positions but four slots: the third record is frame 4, which
      // belongs in slot 3.
      EXPECT_EQ(reader.index[3], expected[2]) << format << " " << piece;
      // Indexing runs through the whole stream and must then put it back at the first record.
      EXPECT_EQ(in.tellg(), expected[0]);
      VhRDFrame f;
      // The order jumps back as well as forward, and it ends on frame 2 because the timecode check
      // after the loop looks at that frame.
      for (int n : {4, 1, 2}) {
        ASSERT_TRUE(reader.readFrame(n, f)) << format << " " << piece << " " << n;
        EXPECT_EQ(f.number, n);
        if (format == 1) {
          EXPECT_TRUE(f == *d.frames[n - 1]) << n;
        }
      }
      EXPECT_EQ(f.timecode.value(), 1234 * 158);
      EXPECT_FALSE(rawtest::hasError());
    }
  }
}

// Files far longer than the reader's and the writer's blocks, which grow
// from small to large ones: the index still holds every record's position
// and the file reads back to what was written.
TEST_F(RawDataReader, LongFilesIndexAndReadBackAcrossBlocks) {
  VhRawData d;
  for (int n = 1; n <= 3000; ++n) {
    std::vector<std::vector<VhRDGlob>> globs(4);
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 12; ++k)
        globs[size_t(c)].push_back({k + 1, float(n % 500) + 0.5f * k, float(c) + k});
    d.addFrame(makeFrame(n, globs));
  }
  for (int format : {1, 2}) {
    const std::string bytes = toText(d, format);
    // Guards the test itself: the bytes must exceed 524288, or the data would no longer be long
    // enough to cross many blocks.
    ASSERT_GT(bytes.size(), size_t(1) << 19) << format;
    VhRawData back;
    std::istringstream whole(bytes);
    ASSERT_TRUE(back.read(whole)) << format << " " << rawtest::newest();
    EXPECT_EQ(toText(back, format), bytes) << format;

    std::vector<std::streamoff> expected;
    {
      std::istringstream in(bytes);
      VhRawDataReader reader(in);
      for (int i = 0; i < 3000; ++i) {
        expected.push_back(in.tellg());
        ASSERT_NE(reader.nextFrameId(), 0);
        ASSERT_TRUE(reader.skipCameras());
      }
    }
    std::istringstream in(bytes);
    VhRawDataReader reader(in);
    ASSERT_TRUE(reader.buildIndex()) << format << " " << rawtest::newest();
    ASSERT_EQ(reader.index.count(), 3000);
    // Numbers run from 1 to 3000 without a gap, so slot i and the i-th record match directly,
    // unlike in the sample with its missing frame 3.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(reader.index[i], expected[size_t(i)]) << format << " " << i;
    VhRDFrame f;
    ASSERT_TRUE(reader.readFrame(2999, f));
    // The comparison is with the frame read back from the same bytes, not with the one built
    // above, so any rounding done by the file form affects both sides alike.
    EXPECT_TRUE(f == *back.frames[2998]);
  }
}

// A file cut inside a frame fails the index with the frame's messages and
// leaves the index as it was.
TEST_F(RawDataReader, IndexingAFileCutShortFails) {
  for (int format : {1, 2}) {
    std::string bytes = toText(sample(), format);
    // The search starts before the final newline and so finds the one that ends the previous line;
    // erasing after it leaves whole lines only. For example "a\nb\n" has size 4, the search from 2
    // finds 1, and "a\n" remains.
    if (format == 1)
      bytes.erase(bytes.rfind('\n', bytes.size() - 2) + 1);  // the last glob line
    else
      bytes.resize(bytes.size() - 3);
    VtGlobalExceptionHandler().clear();
    std::istringstream in(bytes);
    VhRawDataReader reader(in);
    EXPECT_FALSE(reader.buildIndex()) << format;
    EXPECT_EQ(reader.index.count(), 0);
    // Messages come newest first. The innermost failure is recorded first, so the chain reads from
    // the frame down to the globs.
    std::vector<std::string> m = rawtest::messages();
    ASSERT_GE(m.size(), 3u);
    EXPECT_EQ(m[0], "Unable to read frame 4") << format;
    EXPECT_EQ(m[1], "Unable to read camera data.") << format;
    EXPECT_EQ(m[2], "Unable to read glob data.") << format;
  }
}

TEST_F(RawDataReader, SequentialReadingAndSkipping) {
  std::istringstream in(toText(sample(), 1));
  VhRawDataReader reader(in);
  ASSERT_TRUE(reader.isOpen());
  // Starts at 0 so that the -1 expected for a frame without a timecode can only have been written
  // by the call.
  int tc = 0;
  EXPECT_EQ(reader.nextFrameId(&tc), 1);
  EXPECT_EQ(tc, -1);
  ASSERT_TRUE(reader.skipCameras());
  EXPECT_EQ(reader.framesRead, 0);
  EXPECT_EQ(reader.nextFrameId(&tc), 2);
  EXPECT_EQ(tc, 1234 * 158);

  // The frame passed in had a timecode; frame 4's header has none.
  VhRDFrame f;
  // readData carries on from the header that nextFrameId has just read, so the frame gets its
  // number and timecode from that earlier call.
  ASSERT_TRUE(reader.readData(f));
  EXPECT_EQ(f.number, 2);
  EXPECT_EQ(f.timecode.value(), 1234 * 158);
  ASSERT_TRUE(reader.readNextFrame(f));
  EXPECT_EQ(f.number, 4);
  EXPECT_TRUE(f.timecode.isNull());
  EXPECT_EQ(reader.framesRead, 2);
  EXPECT_FALSE(rawtest::hasError());
}

TEST_F(RawDataReader, SkipCamerasPassesOverExactlyTheCameraLines) {
  // Two cameras with 3 and 0 globs: two count lines and three glob lines.
  std::istringstream in("2\n2\n7\n3\n1 1 1\n1 2 2\n1 3 3\n0\n8 00:00:00:01\n0\n0\n");
  VhRawDataReader reader(in);
  EXPECT_EQ(reader.nextFrameId(), 7);
  ASSERT_TRUE(reader.skipCameras());
  int tc = 0;
  // Landing on 8 proves the skip was exact: one line too few would leave the last 0 to be read as
  // the frame number, and one too many would pass over the line with the 8.
  EXPECT_EQ(reader.nextFrameId(&tc), 8);
  EXPECT_NE(tc, -1);

  // Three globs are announced but one line follows, so the skip must notice the end of the stream
  // instead of trusting the count.
  std::istringstream bad("1\n1\n7\n3\n1 1 1\n");
  VhRawDataReader truncated(bad);
  EXPECT_EQ(truncated.nextFrameId(), 7);
  EXPECT_FALSE(truncated.skipCameras());
  EXPECT_EQ(rawtest::messages()[0], "Unable to read camera data.");
  EXPECT_EQ(rawtest::messages()[1], "Unable to read glob data.");

  // The binary form passes over the glob bytes.
  std::istringstream binary(toText(sample(), 2));
  VhRawDataReader b(binary);
  EXPECT_EQ(b.nextFrameId(), 1);
  ASSERT_TRUE(b.skipCameras());
  EXPECT_EQ(b.nextFrameId(), 2);
}

TEST_F(RawDataReader, ScanningForOneFrame) {
  for (int format : {1, 2}) {
    std::string bytes = toText(sample(), format);
    VhRDFrame f;
    VtGlobalExceptionHandler().clear();
    std::istringstream in2(bytes);
    EXPECT_TRUE(VhReadRawDataFrame(in2, 2, f));
    EXPECT_EQ(f.number, 2);
    EXPECT_FALSE(rawtest::hasError());

    std::istringstream in3(bytes);
    EXPECT_FALSE(VhReadRawDataFrame(in3, 3, f));
    EXPECT_EQ(rawtest::newest(), "Frame 3 does not exist.");
    EXPECT_EQ(f.number, 4);  // the last frame read

    // The message about frame 3 is still in the chain, and the check for frame 5 compares the
    // complete list, so it has to be cleared first.
    VtGlobalExceptionHandler().clear();
    std::istringstream in5(bytes);
    EXPECT_FALSE(VhReadRawDataFrame(in5, 5, f));
    EXPECT_EQ(rawtest::messages(), std::vector<std::string>{"Frame 5 does not exist."});
    EXPECT_EQ(f.number, 4);
  }
  std::string path = samplePath(1);
  VhRDFrame f;
  VtGlobalExceptionHandler().clear();
  EXPECT_TRUE(VhReadRawDataFrameFile(path.c_str(), 4, f));
  // The file opens but lacks the frame, which puts a message with the path on top; a file that
  // cannot be opened gets a different one.
  EXPECT_FALSE(VhReadRawDataFrameFile(path.c_str(), 3, f));
  EXPECT_EQ(rawtest::newest(), "Unable to read raw data file \"" + path + "\".");
  EXPECT_FALSE(VhReadRawDataFrameFile(dir.file("none.raw").c_str(), 1, f));
  EXPECT_EQ(rawtest::newest(), "Unable to open raw data file \"" + dir.file("none.raw") + "\".");
}

TEST_F(RawDataReader, NotRawDataHoldsNoCounts) {
  std::istringstream in("Vyr Raw Data Fil\nv1.00\n");
  VhRawDataReader reader(in);
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(rawtest::messages()[0], "File is not a a Vyr Raw Data file.");
  EXPECT_EQ(rawtest::messages()[1], "Invalid datafile header id.");
  EXPECT_EQ(reader.frameCount, 0);
  EXPECT_EQ(reader.cameraCount, 0);
  VhRDFrame f;
  // A reader that did not open refuses both ways of reading with a plain false.
  EXPECT_FALSE(reader.readNextFrame(f));
  EXPECT_FALSE(reader.buildIndex());

  VtGlobalExceptionHandler().clear();
  // This fails at a later point than the text above: it is not refused for its header but because
  // no counts can be read from it.
  std::istringstream text("x");
  VhRawDataReader counts(text);
  EXPECT_FALSE(counts.isOpen());
  EXPECT_EQ(rawtest::newest(), "Unable to read raw data statistics.");

  VtGlobalExceptionHandler().clear();
  VhRawDataReader missing(VtStr(dir.file("none.raw").c_str()));
  EXPECT_FALSE(missing.isOpen());
  EXPECT_EQ(missing.stream, nullptr);
  EXPECT_TRUE(rawtest::hasError());
}

// Indexing takes the largest frame number and glob count and refuses one
// more of either before the index is sized.
TEST_F(RawDataReader, IndexingTakesCountsAtTheirLimitAndRefusesOnePast) {
  // The glob lines are blank, so the accepted case also shows that indexing passes over lines
  // without parsing globs. The refused case supplies all the lines it announces, so it fails on
  // the count and not on a short file.
  struct Case {
    const char* what;
    std::string at, past;
    std::vector<std::string> refusal;  // the newest messages one past the limit
  } cases[] = {
      {"frame number",
       "1\n1\n" + std::to_string(kVhRawMaxFrameNumber) + "\n0\n",
       "1\n1\n" + std::to_string(kVhRawMaxFrameNumber + 1) + "\n0\n",
       {"Invalid frame number."}},
      {"glob count",
       "1\n1\n1\n" + std::to_string(kVhRawMaxTextGlobs) + "\n" + std::string(kVhRawMaxTextGlobs, '\n'),
       "1\n1\n1\n" + std::to_string(kVhRawMaxTextGlobs + 1) + "\n" +
           std::string(kVhRawMaxTextGlobs + 1, '\n'),
       {"Unable to read frame 1", "Unable to read camera data.",
        "Invalid number of globs for camera (" + std::to_string(kVhRawMaxTextGlobs + 1) + ")."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtGlobalExceptionHandler().clear();
    std::istringstream at(c.at);
    VhRawDataReader reader(at);
    EXPECT_TRUE(reader.buildIndex()) << rawtest::newest();
    // Serves both cases: the first sizes the index by the largest frame number, the second holds
    // only frame 1.
    EXPECT_GE(reader.index.count(), 1);

    VtGlobalExceptionHandler().clear();
    std::istringstream past(c.past);
    VhRawDataReader refused(past);
    EXPECT_FALSE(refused.buildIndex());
    EXPECT_EQ(refused.index.count(), 0);
    std::vector<std::string> m = rawtest::messages();
    // Drops older messages beyond those compared. If the chain were shorter, resize would add
    // empty strings and the comparison would still fail.
    m.resize(c.refusal.size());
    EXPECT_EQ(m, c.refusal);
  }
}

TEST_F(RawDataReader, IndexingRefusesWhatItCannotUse) {
  // A frame number that would size a huge index.
  std::istringstream huge("1\n1\n2000000000\n0\n");
  VhRawDataReader reader(huge);
  EXPECT_FALSE(reader.buildIndex());
  EXPECT_EQ(reader.index.count(), 0);
  EXPECT_EQ(rawtest::newest(), "Invalid frame number.");

  // A stream decompressed through a pipe cannot be positioned.
  VtGlobalExceptionHandler().clear();
  VhRawData d = sample();
  ASSERT_TRUE(d.writeFile(dir.file("take.raw.gz").c_str()));
  VhRawDataReader piped(VtStr(dir.file("take.raw.gz").c_str()));
  ASSERT_TRUE(piped.isOpen()) << rawtest::newest();
  EXPECT_FALSE(piped.buildIndex());
  EXPECT_EQ(rawtest::newest(), "Unable to index the raw data: the stream cannot be positioned.");
  // Sequential reading works all the same.
  VtGlobalExceptionHandler().clear();
  VhRDFrame f;
  ASSERT_TRUE(piped.readNextFrame(f));
  // Getting frame 1 shows that the refused indexing consumed nothing from the pipe, which could
  // not have been rewound.
  EXPECT_EQ(f.number, 1);
}

}  // namespace
