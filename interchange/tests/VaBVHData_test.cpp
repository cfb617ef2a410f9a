/*
 * Drives VaBVHData through its whole cycle: parse a BVH text into a joint tree and motion rows,
 * write it in the tab layout, and read that back. The fixture's read() and written() work on
 * strings, while other tests go through plain and compressed files in a temporary directory.
 * Refusals are checked by their message chains, newest first, from the file-level message down to
 * the cause. Limits on nesting, channels and frames are tried at the bound and one past it, and
 * frame times are checked for keeping both their rate and their text.
 */
#include "interchange/VaBVHData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaModelToBVH.h"
#include "testsupport/EdgeValues.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Messages = std::vector<std::string>;

// The joints have 6 + 3 = 9 channels, so each frame takes nine values. The second frame is split
// over two lines on purpose.
const char* const kTwoJoints =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "  OFFSET 0 1.5 -2\n"
    "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "  JOINT Left Up Leg {\n"
    "    OFFSET 1 0 0\n"
    "    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n"
    "    {\n"
    "      OFFSET 0 -1 0\n"
    "    }\n"
    "  }\n"
    "}\n"
    "MOTION\n"
    "Frames: 2\n"
    "Frame Time: 0.0083333\n"
    "1 2 3 4 5 6 7 8 9\n"
    "10 11 12\n13 14 15 16 17 18\n";

// Empties the global exception handler around each test, and holds one document that successive
// reads of a test go into.
class VaBVHDataTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // The messages of reading the text, newest first; empty on success.
  Messages read(const std::string& text) {
    // Dropping older messages first means the returned list belongs to this read alone, so
    // comparing it with an empty list is a full check for success.
    VtGlobalExceptionHandler().clear();
    std::istringstream in(text);
    // The name is used in messages; the data comes from the stream.
    ok = bvh.readStream(in, "f.bvh");
    return pvtest::messages();
  }
  std::string written(const VaBVHData& d) {
    std::ostringstream out;
    // A non-fatal check, so the text is still returned and the caller's comparison shows how far
    // the writer got.
    EXPECT_TRUE(d.writeStream(out));
    return out.str();
  }

  // Kept between read() calls, which is how a test can see that a failed read left the former
  // contents.
  VaBVHData bvh;
  bool ok = false;
};

TEST_F(VaBVHDataTest, ReadsJointsChannelsEndSiteAndRows) {
  EXPECT_EQ(read(kTwoJoints), Messages{});
  ASSERT_TRUE(ok);
  ASSERT_EQ(bvh.roots.count(), 1);
  const VaBVHJoint& hips = bvh.roots[0];
  EXPECT_STREQ(hips.name.chars(), "Hips");
  EXPECT_FLOAT_EQ(hips.offset.y, 1.5f);
  EXPECT_FLOAT_EQ(hips.offset.z, -2.0f);
  ASSERT_EQ(hips.channels.count(), 6);
  // Channels keep the order of the file, and that order decides which value of a row belongs to
  // which channel.
  EXPECT_EQ(hips.channels[3], VaBVHJoint::Zrotation);
  EXPECT_TRUE(hips.endSite.isNull());
  ASSERT_EQ(hips.children.count(), 1);
  const VaBVHJoint& leg = hips.children[0];
  EXPECT_STREQ(leg.name.chars(), "Left Up Leg");  // brace on the name line, inner blanks kept
  ASSERT_FALSE(leg.endSite.isNull());
  EXPECT_FLOAT_EQ(leg.endSite.value().y, -1.0f);
  // Counts the whole subtree, 6 of its own and 3 of the child, which is also the length of a row
  // here.
  EXPECT_EQ(hips.channelCount(), 9);
  int at = -1;
  EXPECT_TRUE(leg.hasChannel(VaBVHJoint::Xrotation, &at));
  // The position is counted within the joint's own channels, not within the row: Zrotation is 0,
  // Xrotation 1.
  EXPECT_EQ(at, 1);
  EXPECT_FALSE(leg.hasChannel(VaBVHJoint::Xposition));
  EXPECT_FLOAT_EQ(bvh.motion.frameTime, 0.0083333f);
  ASSERT_EQ(bvh.motion.frames.count(), 2);
  // Line ends inside the rows do not matter.
  EXPECT_EQ(bvh.motion.frames[1].values.count(), 9);
  EXPECT_FLOAT_EQ(bvh.motion.frames[1].values[0], 10.0f);
  // 18 is the last number of the text, so no value was lost or shifted at the line break inside
  // the second row.
  EXPECT_FLOAT_EQ(bvh.motion.frames[1].values[8], 18.0f);
}

TEST_F(VaBVHDataTest, ReadsLooseForms) {
  // Only the header; a bare ROOT line; JOINT opening a root; skipped words;
  // a second MOTION after one with no frames; rows counting earlier roots only.
  EXPECT_EQ(read("HIERARCHY\n"), Messages{});
  EXPECT_TRUE(ok);
  EXPECT_EQ(bvh.roots.count(), 0);
  EXPECT_EQ(read("HIERARCHY\nROOT\n{ OFFSET 0 0 0 CHANNELS 1 Xposition junk }\n"
                 "JOINT B { OFFSET 0 0 0 CHANNELS 0 }\n"
                 "MOTION Frames: 0 Frame Time: 1\n"
                 "ROOT C { OFFSET 0 0 0 CHANNELS 2 Xrotation Yrotation }\n"
                 "MOTION Frames: 1 Frame Time: 0.5\n1 2 3\n"
                 "ROOT D { OFFSET 0 0 0 CHANNELS 0 }\n"),
            Messages{});
  ASSERT_TRUE(ok);
  ASSERT_EQ(bvh.roots.count(), 4);
  // A ROOT line without a name gives an empty string, not a null one to guard against.
  EXPECT_STREQ(bvh.roots[0].name.chars(), "");
  EXPECT_STREQ(bvh.roots[1].name.chars(), "B");
  EXPECT_FLOAT_EQ(bvh.motion.frameTime, 0.5f);
  ASSERT_EQ(bvh.motion.frames.count(), 1);
  // The roots read before the second MOTION have 1 + 0 + 2 channels. The last root comes later and
  // has none, so it doesn't upset the rows.
  EXPECT_EQ(bvh.motion.frames[0].values.count(), 3);
}

TEST_F(VaBVHDataTest, RefusesBadInputWithMessages) {
  const char* const head = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xposition\n";
  struct Case {
    std::string text;
    // May be shorter than the real chain; the comparison covers as many messages as are given
    // here.
    Messages newest;  // the newest messages, newest first
  } cases[] = {
      {"",
       {"Unable to read file \"f.bvh\".", "Not a valid BVH file.", "Expecting \"HIERARCHY\" keyword.",
        "Unexpected end of file."}},
      {std::string(head) + "End Site { OFFSET 0 0 0 }\nJOINT B { OFFSET 0 0 0 CHANNELS 0 }\n}\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.",
        "Root \"A\" has both child joints and an end site."}},
      {std::string(head) + "JOINT B { OFFSET 0 0 0 CHANNELS 0 End Site { OFFSET 0 0 0 } JOINT C }\n}\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.", "Unable to read joint section.",
        "Joint \"B\" has both child joints and an end site."}},
      {std::string(head) + "JOINT B { OFFSET 0 0 0 CHANNELS 0 End Site { OFFSET 0 0 0 } End Site }\n}\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.", "Unable to read joint section.",
        "Mutliple end sites specified for joint \"B\"."}},
      {std::string(head) + "End Point { OFFSET 0 0 0 }\n}\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.",
        "Unexpected keyword \"End Point\"."}},
      {std::string(head) + "}\nMOTION Frames: 1 Frame Time: 1 5\nMOTION Frames: 0 Frame Time: 1\n",
       {"Unable to read file \"f.bvh\".", "MOTION specified more than once."}},
      {std::string(head) + "}\nMOTION Frames: 2 Frame Time: 1 5\n",
       {"Unable to read file \"f.bvh\".", "Unable to read frame 2.", "Unable to read floating point value.",
        "Unexpected end of file."}},
      {std::string(head) + "}\nMOTION Frames: 1 Frame Tim: 1\n",
       {"Unable to read file \"f.bvh\".", "Expecting \"Frame Time:\" keyword."}},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Wrotation\n}\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.", "Unable to read channels section.",
        "Invalid value \"Wrotation\" for channel."}},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 x 0\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.", "Unable to read offset section.",
        "Unable to read floating point value."}},
      {"HIERARCHY\nROOT A\n{\nOFFSETS 0 0 0\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.", "Unable to read offset section.",
        "Unexpected keyword \"OFFSETS\".  Expecting \"OFFSET\"."}},
      {"HIERARCHY\nBONE\n", {"Unable to read file \"f.bvh\".", "Unexpected keyword \"BONE\"."}},
      // Counts that would size storage are refused, naming the line.
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS -3\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.", "Unable to read channels section.",
        "Line 5:  Invalid channel count -3."}},
      {"HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 99999999 Xposition\n",
       {"Unable to read file \"f.bvh\".", "Unable to read ROOT section.", "Unable to read channels section.",
        "Line 5:  Invalid channel count 99999999."}},
      {std::string(head) + "}\nMOTION\nFrames: -1\nFrame Time: 1\n",
       {"Unable to read file \"f.bvh\".", "Line 8:  Invalid frame count -1."}},
      {std::string(head) + "}\nMOTION\nFrames: 2000000000\nFrame Time: 1\n",
       {"Unable to read file \"f.bvh\".", "Line 8:  Invalid frame count 2000000000."}},
      // Without channels, more frames than the rest of the input has line ends for.
      {"HIERARCHY\n\nMOTION\nFrames: 9773177\nFrame Time: 07",
       {"Unable to read file \"f.bvh\".", "Line 4:  Invalid frame count 9773177."}},
      {"HIERARCHY\nROOT A { OFFSET 0 0 0 CHANNELS 0 }\nMOTION\nFrames: 3\nFrame Time: 1\n\n",
       {"Unable to read file \"f.bvh\".", "Line 4:  Invalid frame count 3."}},
      // Its rows could never be written back after the earlier motion.
      {std::string(head) +
           "}\nMOTION Frames: 1 Frame Time: 1 5\nROOT B { OFFSET 0 0 0 CHANNELS 1 Xposition }\n",
       {"Unable to read file \"f.bvh\".",
        "Line 8:  Root \"B\" has channels but follows the frames of the motion."}},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty document with a frame time of 7, a mark that the failed read
    // has to leave alone.
    bvh = VaBVHData();
    bvh.motion.frameTime = 7;
    Messages got = read(c.text);
    EXPECT_FALSE(ok) << c.text;
    // Cuts off the older messages beyond those listed. With fewer messages than expected nothing
    // is padded, so the comparison still fails.
    got.resize(std::min(got.size(), c.newest.size()));
    EXPECT_EQ(got, c.newest) << c.text;
    // A failed read keeps what the document held.
    EXPECT_EQ(bvh.roots.count(), 0);
    EXPECT_FLOAT_EQ(bvh.motion.frameTime, 7.0f);
  }
}

// A motion without channels reads the frames its empty rows stand for, and
// gives them back so.
// The channel and frame counts read at their bounds and are refused one past
// them, before anything is sized.
TEST_F(VaBVHDataTest, CountsAtTheirBoundsReadAndOnePastAreRefused) {
  // Builds a root that really has n channel words, so at the bound the read can succeed and one
  // past it the count is the sole reason to refuse.
  auto channels = [](int n) {
    std::string text = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS " + std::to_string(n);
    for (int i = 0; i < n; ++i) text += " Xrotation";
    return text + "\n}\n";
  };
  EXPECT_EQ(read(channels(VaBVHMaxJointChannels)), Messages{});
  ASSERT_TRUE(ok);
  EXPECT_EQ(bvh.roots[0].channels.count(), VaBVHMaxJointChannels);
  EXPECT_EQ(read(channels(VaBVHMaxJointChannels + 1)),
            (Messages{"Unable to read file \"f.bvh\".", "Unable to read ROOT section.",
                      "Unable to read channels section.", "Line 5:  Invalid channel count 1001."}));
  EXPECT_FALSE(ok);

  // Rows without channels: one line end each.
  auto frames = [](int n) {
    // The line ends must be present, because a count without channels is checked against the line
    // ends left in the input. The first newline closes the "Frame Time:" line, and n more stand
    // for the empty rows.
    return "HIERARCHY\nROOT A { OFFSET 0 0 0 CHANNELS 0 }\nMOTION\nFrames: " + std::to_string(n) +
           "\nFrame Time: 1\n" + std::string(size_t(n), '\n');
  };
  EXPECT_EQ(read(frames(VaBVHMaxFrames)), Messages{});
  ASSERT_TRUE(ok);
  EXPECT_EQ(bvh.motion.frames.count(), VaBVHMaxFrames);
  // Ten million frames pass and 10000001 are refused, although the text has line ends enough for
  // them.
  EXPECT_EQ(read(frames(VaBVHMaxFrames + 1)),
            (Messages{"Unable to read file \"f.bvh\".", "Line 4:  Invalid frame count 10000001."}));
  EXPECT_FALSE(ok);
}

TEST_F(VaBVHDataTest, FramesWithoutChannelsRoundTrip) {
  // Rows are empty in both cases: once with no roots at all, once with a root that has zero
  // channels.
  for (const char* hierarchy : {"HIERARCHY\n", "HIERARCHY\nROOT A\n{\n\tOFFSET 0 0 0\n\tCHANNELS 0\n}\n"}) {
    SCOPED_TRACE(hierarchy);
    bvh = VaBVHData();
    // Three blank lines follow the frame time, one for each of the three frames.
    EXPECT_EQ(read(std::string(hierarchy) + "MOTION\nFrames: 3\nFrame Time: 0.5\n\n\n\n"), Messages{});
    ASSERT_TRUE(ok);
    EXPECT_EQ(bvh.motion.frames.count(), 3);
    const std::string text = written(bvh);
    VaBVHData back;
    std::istringstream in(text);
    ASSERT_TRUE(back.readStream(in, "back.bvh")) << text;
    EXPECT_EQ(back.motion.frames.count(), 3);
    // The second save must match the first in every character, so the blank rows are neither lost
    // nor added to.
    EXPECT_EQ(written(back), text);
  }
}

TEST_F(VaBVHDataTest, DeepNestingIsRefusedNotOverflowed) {
  std::string text = "HIERARCHY\n";
  // A hundred times the permitted depth, with balanced braces, so that nesting is the one thing
  // wrong with the text.
  const int levels = 100000;
  for (int i = 0; i < levels; ++i)
    text += (i ? "JOINT j\n{ OFFSET 0 0 0 CHANNELS 0\n" : "ROOT r\n{ OFFSET 0 0 0 CHANNELS 0\n");
  for (int i = 0; i < levels; ++i) text += "}\n";
  Messages got = read(text);
  EXPECT_FALSE(ok);
  // Stops the test before got[0] and got.back() would be taken from a list that is too short.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "Unable to read file \"f.bvh\".");
  // The last entry is the oldest message, the cause met at the deepest point. It is searched
  // rather than compared whole because the text around it isn't part of the check.
  EXPECT_NE(got.back().find("Joints are nested deeper than 1000 levels."), std::string::npos) << got.back();

  // At the bound it reads, and writes back.
  text = "HIERARCHY\n";
  for (int i = 0; i < VaBVHMaxJointDepth; ++i)
    text += i ? "JOINT j\n{ OFFSET 0 0 0 CHANNELS 0\n" : "ROOT r\n{ OFFSET 0 0 0 CHANNELS 0\n";
  for (int i = 0; i < VaBVHMaxJointDepth; ++i) text += "}\n";
  EXPECT_EQ(read(text), Messages{});
  ASSERT_TRUE(ok);
  // The root counts as level 1, so a root with 999 joints below it has the full depth of 1000.
  EXPECT_EQ(bvh.roots[0].depth(), VaBVHMaxJointDepth);
  // The tree is extended below, on a copy, so the document that was read stays as it is.
  VaBVHData copy = bvh;
  std::ostringstream out;
  EXPECT_TRUE(copy.writeStream(out));

  // A tree built deeper than the bound is not written.
  VaBVHJoint* leaf = &copy.roots[0];
  while (leaf->children.count()) leaf = &leaf->children[0];
  // Makes 1001 levels, a tree that reading would refuse but code can build. The writer has to
  // check the depth for itself.
  leaf->children.append(VaBVHJoint());
  std::ostringstream refused;
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(copy.writeStream(refused));
  // A write to a stream adds no file-level message, so the cause stands alone.
  EXPECT_EQ(pvtest::messages(), Messages{"Joints are nested deeper than 1000 levels."});
}

// Fixes the exact output: one tab per level, offsets and row values with six decimals and
// separated by tabs, and keywords each on their own line. Other programs read this text, so a
// change of spacing shows up here.
TEST_F(VaBVHDataTest, WritesTheTabLayout) {
  VaBVHData d;
  VaBVHJoint root;
  root.name = "Hips";
  root.offset = VtPoint(1.5f, 0, -2);
  root.channels = VtDArray<VaBVHJoint::Channel>{VaBVHJoint::Zposition, VaBVHJoint::Xrotation};
  root.endSite = VtPoint(9, 9, 9);  // has children: written without it
  VaBVHJoint leaf;
  // The offset is not set and is written as three zeros.
  leaf.name = "Head";
  leaf.channels = VtDArray<VaBVHJoint::Channel>{VaBVHJoint::Yrotation};
  leaf.endSite = VtPoint(0, 2, 0);
  root.children.append(leaf);
  d.roots.append(root);
  d.motion.frameTime = 0.04;
  VaBVHFrame f;
  // One value per channel over the whole tree, 2 for the root and 1 for the leaf, in the order the
  // joints are written.
  f.values = VtDArray<float>{1.5f, -2, 3};
  d.motion.frames.append(f);
  EXPECT_EQ(written(d),
            "HIERARCHY\n"
            "ROOT Hips\n"
            "{\n"
            "\tOFFSET\t1.500000\t0.000000\t-2.000000\n"
            "\tCHANNELS 2 Zposition Xrotation\n"
            "\tJOINT Head\n"
            "\t{\n"
            "\t\tOFFSET\t0.000000\t0.000000\t0.000000\n"
            "\t\tCHANNELS 1 Yrotation\n"
            "\t\tEnd Site\n"
            "\t\t{\n"
            "\t\t\tOFFSET\t0.000000\t2.000000\t0.000000\n"
            "\t\t}\n"
            "\t}\n"
            "}\n"
            "MOTION\n"
            "Frames: 1\n"
            "Frame Time: 0.040000\n"
            "1.500000\t-2.000000\t3.000000\n");
}

TEST_F(VaBVHDataTest, RoundTripsThroughFilesPlainAndCompressed) {
  ASSERT_EQ(read(kTwoJoints), Messages{});
  pvtest::TempDir dir;
  // Both names go through the same write, recognition and read calls; the caller does nothing
  // special for the compressed one.
  for (const char* name : {"x.bvh", "x.bvh.gz"}) {
    const std::string path = dir.file(name);
    bvh.write(path.c_str());
    // write() and read() are checked through the global error state here. The message list is
    // indexed only when the check fails, which is when it has an entry.
    EXPECT_FALSE(VtHasError()) << pvtest::messages()[0];
    EXPECT_TRUE(VaIsBVHFile(path.c_str()));
    VaBVHData back;
    back.read(path.c_str());
    ASSERT_FALSE(VtHasError()) << name;
    EXPECT_EQ(written(back), written(bvh)) << name;
    ASSERT_EQ(back.roots[0].children.count(), 1);
    EXPECT_STREQ(back.roots[0].children[0].name.chars(), "Left Up Leg");
    EXPECT_FLOAT_EQ(back.motion.frames[1].values[8], 18.0f);
  }
  // A file that starts with MOTION instead of HIERARCHY isn't recognised.
  EXPECT_FALSE(VaIsBVHFile(dir.write("no.bvh", "MOTION\n").c_str()));
}

// A person's hands and toes end chains five or six joints deep: each leaf's
// End Site comes back from the file wherever it hangs.
TEST_F(VaBVHDataTest, EveryLeafKeepsItsEndSiteAtAnyDepth) {
  std::string text = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n";
  const int depth = 6;
  for (int d = 1; d <= depth; ++d)
    text += "JOINT J" + std::to_string(d) + "\n{\nOFFSET 0 1 0\nCHANNELS 1 Zrotation\n";
  text += "End Site\n{\nOFFSET 0 0.5 0\n}\n";
  // Runs from 0 to depth inclusive, since the root's brace has to be closed along with those of
  // the six joints: seven in all.
  for (int d = 0; d <= depth; ++d) text += "}\n";
  // The root has 3 channels and each of the 6 joints has 1, which makes the nine values of the
  // row.
  text += "MOTION\nFrames: 1\nFrame Time: 0.04\n" + std::string("0 0 0 1 2 3 4 5 6\n");
  ASSERT_EQ(read(text), Messages{});
  // The text is written before read() begins, so replacing bvh with the result doesn't disturb the
  // source. The checks below then see a tree that has been through a save.
  ASSERT_EQ(read(written(bvh)), Messages{});
  const VaBVHJoint* j = &bvh.roots[0];
  for (int d = 1; d <= depth; ++d) {
    ASSERT_EQ(j->children.count(), 1) << d;
    // The inner joints have children and so must have no end site; it belongs to the last joint of
    // the chain.
    EXPECT_TRUE(j->endSite.isNull()) << d;
    j = &j->children[0];
  }
  EXPECT_EQ(j->children.count(), 0);
  ASSERT_FALSE(j->endSite.isNull());
  EXPECT_FLOAT_EQ(j->endSite.value().y, 0.5f);
}

// Uses a tree that the writer refuses to make a save fail partway, then looks at the file that was
// there before.
TEST_F(VaBVHDataTest, FailedSaveKeepsTheOldFile) {
  pvtest::TempDir dir;
  const std::string path = dir.write("x.bvh", "old\n");
  VaBVHData d;
  d.roots.append(VaBVHJoint());
  d.roots[0].channels.append(VaBVHJoint::Channel(0));
  VaBVHJoint* leaf = &d.roots[0];
  // Adds 1000 joints below the root, which gives 1001 levels, one more than may be written.
  for (int i = 0; i < VaBVHMaxJointDepth; ++i) {
    leaf->children.append(VaBVHJoint());
    leaf = &leaf->children[0];
  }
  d.write(path.c_str());
  Messages got = pvtest::messages();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "Unable to write file \"" + path + "\".");
  // The old contents survive in full, so a failed save must not have truncated or replaced the
  // file.
  EXPECT_EQ(pvtest::TempDir::read(path), "old\n");

  VaBVHData missing;
  missing.read(dir.file("none.bvh").c_str());
  EXPECT_TRUE(VtHasError());
}

}  // namespace

namespace {

// The value of the "Frame Time:" line of a written document.
std::string frameTimeText(const std::string& text) {
  const size_t at = text.find("Frame Time: ");
  // The label with its blank is 12 characters long, so the value starts at at + 12 and ends before
  // the next line end. With the label at 20 and the line end at 40, that takes 40 - 20 - 12 = 8
  // characters, the length of "0.040000". A text without the label gives an empty string.
  return at == std::string::npos ? "" : text.substr(at + 12, text.find('\n', at) - at - 12);
}

// Rounds to six decimals as text, so two rates can be compared the way a reader would see them.
std::string sixDecimals(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  return text;
}

// The frame time is written with the digits that give the take's rate back:
// 0.033333 reads as 30.0003 frames per second. It is seconds, not
// milliseconds; and a file's own frame time is written back as it was.
TEST_F(VaBVHDataTest, FrameTimeGivesTheRateBack) {
  struct Case {
    float rate;
    const char* written;
  } cases[] = {{30, "0.0333333333"},  {29.97f, "0.0333667"}, {60, "0.0166666667"},
               {120, "0.0083333333"}, {25, "0.040000"},      {24, "0.0416666667"}};
  for (const Case& c : cases) {
    VaBVHData d;
    // The frame time is seconds per frame, so 25 frames per second become 0.04. That value needs
    // no more than six decimals, while 1/30 is written with ten.
    d.motion.frameTime = VaBVHFrameTimeOfRate(c.rate);
    const std::string time = frameTimeText(written(d));
    EXPECT_EQ(time, c.written) << c.rate;
    const double seconds = std::strtod(time.c_str(), nullptr);
    // Guards the divisions below against a frame time that was written or parsed as zero.
    ASSERT_GT(seconds, 0.0) << c.rate;
    char rate[64];
    // A float can't hold 29.97 exactly. Printing it with %g gives "29.97" again, so the rate is
    // compared with the decimal number meant and not with the float's nearest value.
    std::snprintf(rate, sizeof rate, "%g", double(c.rate));
    EXPECT_EQ(sixDecimals(1.0 / seconds), sixDecimals(std::strtod(rate, nullptr))) << c.rate;
    EXPECT_NEAR(1.0 / seconds, std::strtod(rate, nullptr), 1e-6) << c.rate;
    // Read back, the document has the same rate.
    std::istringstream in(written(d));
    VaBVHData back;
    ASSERT_TRUE(back.readStream(in, "f.bvh")) << pvtest::newestMessage();
    // Checks the parsed number as well as the written text, since a reader that narrowed it to
    // float could lose the rate again.
    EXPECT_NEAR(1.0 / back.motion.frameTime, std::strtod(rate, nullptr), 1e-6) << c.rate;
  }
  // Read and saved again, .0083333 stays 0.0083333 (it became 0.008333).
  ASSERT_EQ(read(kTwoJoints), Messages{});
  // The reciprocal of 0.0083333 is about 120.0005, so the file's own digits are kept and not
  // replaced by those of a rate of 120.
  EXPECT_EQ(frameTimeText(written(bvh)), "0.0083333");
}

// A frame time read from a file and saved is saved again to the same text:
// 6.033333333 gives its rate back as 6.03333333, but that in turn as
// 6.0333333, so each save of the saved file lost a digit. A frame time
// longer than 64 characters in fixed notation is written whole, each digit
// as the number holds it.
TEST_F(VaBVHDataTest, FrameTimeSavedTwiceKeepsItsText) {
  struct Case {
    const char* read;
    const char* written;
  } cases[] = {{"6.033333333", "6.033333333"},
               {"0.0083333", "0.0083333"},
               {"0.0333333333", "0.0333333333"},
               {"1e58", "9999999999999999438119489974413630815797154428513196965888.000000"}};
  for (const Case& c : cases) {
    // The smallest document with a frame time: no joints and no frames, so nothing else can affect
    // the text.
    const std::string text = std::string("HIERARCHY\nMOTION\nFrames: 0\nFrame Time: ") + c.read + "\n";
    ASSERT_EQ(read(text), Messages{}) << c.read;
    const std::string first = written(bvh);
    // The double nearest to 1e58 lies just below it, so it has 58 digits before the point. With
    // the point and six decimals that is 65 characters, one more than 64.
    EXPECT_EQ(frameTimeText(first), c.written);
    ASSERT_EQ(read(first), Messages{}) << c.read;
    // Compares the whole documents, so a digit lost in the second save can't go unnoticed.
    EXPECT_EQ(written(bvh), first) << c.read;
  }
}

// Edge values written into a real BVH file, opened and saved: each comes
// back in its field as the format holds it (a float, kept to six decimals
// by a save; the frame time's rate; a count; a name whole) or is refused
// with a message. The fuzz driver compares a first read with a re-read
// only, so it cannot see a value the first read already changed.
TEST_F(VaBVHDataTest, EdgeValuesComeBackOrAreRefused) {
  using namespace std::string_literals;
  // The kind selects the comparison: Float is narrowed to float, Double is kept at full precision,
  // Count must be a whole number in range, and Name is compared as text.
  enum Kind { Float, Double, Count, Name };
  struct Field {
    const char* name;
    Kind kind;
    std::string document;  // '@' is the value
    // Fetches the field from a document that was read. Names have none and go through the name
    // lambda below.
    std::function<double(const VaBVHData&)> number;
  };
  // Puts the given pieces into an otherwise valid document with one root and one channel, so that
  // a refusal comes from the piece being tried.
  const auto doc = [](const std::string& name, const std::string& x, const std::string& frames,
                      const std::string& time, const std::string& rows) {
    return "HIERARCHY\nROOT " + name + "\n{\n\tOFFSET\t" + x +
           "\t0\t0\n\tCHANNELS 1 Xposition\n}\nMOTION\nFrames: " + frames + "\nFrame Time: " + time + "\n" +
           rows + "\n";
  };
  // Null unless there is exactly one root, so a document that was read wrongly shows as NAN or
  // "none" and isn't indexed.
  const auto root = [](const VaBVHData& d) { return d.roots.count() == 1 ? &d.roots[0] : nullptr; };
  // The frame count field has three one-value rows behind it, so a count above three runs out of
  // numbers and is refused.
  const Field fields[] = {
      {"OFFSET x", Float, doc("Hips", "@", "1", "0.04", "2"),
       [&](const VaBVHData& d) { return root(d) ? double(root(d)->offset.x) : NAN; }},
      {"frame value", Float, doc("Hips", "1", "1", "0.04", "@"),
       [](const VaBVHData& d) {
         return d.motion.frames.count() == 1 ? double(d.motion.frames[0].values[0]) : NAN;
       }},
      {"Frame Time", Double, doc("Hips", "1", "1", "@", "2"),
       [](const VaBVHData& d) { return d.motion.frameTime; }},
      {"Frames", Count, doc("Hips", "1", "@", "0.04", "1 2 3"),
       [](const VaBVHData& d) { return double(d.motion.frames.count()); }},
      {"ROOT name", Name, doc("@", "1", "1", "0.04", "2"), nullptr},
  };
  const std::vector<std::string> numbers = pvtest::edgeNumbers();
  const std::vector<std::string> names = pvtest::edgeTexts("Hips");
  // NaN is unequal to itself and 0 equals -0 in C++, so both are handled apart: two NaNs match,
  // and zeros match only with the same sign.
  const auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
  };
  // Predicts what a float field holds after a save: 1.23456789 is written as 1.234568 and read as
  // the nearest float to that. The largest double takes 309 digits, a sign, a point and six
  // decimals, 317 characters, so the buffer holds it.
  const auto sixDecimals = [](double v) {
    char s[400];
    std::snprintf(s, sizeof s, "%.6f", v);
    return double(float(std::strtod(s, nullptr)));
  };
  // Built from the length and not up to the first NUL, so a name cut short at such a character
  // would show as a difference.
  const auto name = [&](const VaBVHData& d) {
    return root(d) ? std::string(root(d)->name.chars(), size_t(root(d)->name.length())) : "none"s;
  };
  pvtest::TempDir dir;
  for (const Field& f : fields) {
    for (const std::string& v : f.kind == Name ? names : numbers) {
      // Each value is tried with both kinds of line end, since a carriage return left on a token
      // could spoil the value.
      for (bool crLf : {false, true}) {
        const std::string text = pvtest::edgeDocument(f.document, v, crLf);
        const std::string where = pvtest::edgeCase(f.name, v, crLf);
        VaBVHData d;
        d.read(dir.write("probe.bvh", text).c_str());
        // No clear() comes between the cases, so this check relies on read() beginning with a
        // clean error state, as the later one does on write().
        if (VtHasError()) continue;  // refused, with its message
        const double given = std::strtod(v.c_str(), nullptr);
        if (f.kind == Float) {
          // The text is parsed as a double and then narrowed, which gives the float the field is
          // expected to hold, sign of zero included.
          EXPECT_TRUE(same(f.number(d), double(float(given)))) << where << ": read as " << f.number(d);
        } else if (f.kind == Double) {
          EXPECT_TRUE(same(f.number(d), given)) << where << ": read as " << f.number(d);
        } else if (f.kind == Count) {
          // A count of 3 is valid; -1 fails the lower bound, 1.5 differs from its floor, and NaN
          // fails the first comparison.
          const bool valid = given == std::floor(given) && given >= 0 && given <= VaBVHMaxFrames;
          EXPECT_TRUE(valid) << where << ": read as " << f.number(d) << " instead of refused";
        } else {
          EXPECT_EQ(name(d), v) << where;
        }
        const std::string saved = dir.file("saved.bvh");
        d.write(saved.c_str());
        if (VtHasError()) continue;  // a save refused, with its message
        VaBVHData back;
        back.read(saved.c_str());
        // Whatever write() produced without an error must be readable, so from here on a refusal
        // is a failure and no longer an accepted outcome.
        ASSERT_FALSE(VtHasError()) << where << ": " << pvtest::messages()[0];
        if (f.kind == Float) {
          // The expected value starts from what the first read held, not from the given text, so
          // this judges the save alone.
          EXPECT_TRUE(same(f.number(back), sixDecimals(f.number(d))))
              << where << ": saved as " << f.number(back);
        } else if (f.kind == Double) {
          const double a = f.number(d), b = f.number(back);
          // A frame time may be saved with fewer digits as long as the rate comes back: 1/30 saved
          // as 0.0333333333 is off by about 1e-9 of its value, within the 5e-9 allowed. Testing b
          // first avoids dividing by zero.
          EXPECT_TRUE(same(a, b) || (b != 0 && std::fabs(a / b - 1) <= 5e-9)) << where << ": saved as " << b;
        } else if (f.kind == Count) {
          EXPECT_EQ(f.number(back), f.number(d)) << where;
        } else {
          EXPECT_EQ(name(back), name(d)) << where;
        }
      }
    }
  }
}

}  // namespace
