/*
 * Each test feeds a short AMC text, ASF text or file to the readers and checks what reaches the
 * skeleton, the motion's frames or the error messages. In most of them the text is parsed into AMC
 * data, which is then matched to a skeleton and written into frames as numbered system variables
 * and named attributes. Messages gather on one global exception handler, so it is cleared just
 * before the step whose messages are to be checked. Rotations are expected in radians, lengths as
 * inches and scales as the difference from 1.
 */
#include "interchange/VaAMCMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaASFMapping.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using Messages = std::vector<std::string>;

// Root hips (variables 1-6: tx ty tz, then rz ry rx), spine rx ry rz
// (7 rz, 8 ry, 9 rx), neck rz sx (10 rz, 11 scale X) with an int attribute
// (12), a string one (none) and a boolean one (13).
const char* const kSkeleton =
    ":version 2.20\n:name t\n:units\n  mass kg\n  length mm\n  angle deg\n"
    ":root\n  id 1\n  name hips\n  axis xyz\n  order tx ty tz rx ry rz\n  position (0, 0, 0)\n"
    "  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    name spine\n    direction 0 1 0\n    length 10\n    axis 0 0 0 xyz\n    rotorder xyz\n"
    "    dof rx ry rz\n  end\n"
    "  begin\n    name neck\n    direction 0 1 0\n    length 5\n    axis 0 0 0 xyz\n    rotorder xyz\n"
    "    dof rz sx\n    const level.type \"int\" label.type \"string\" on.type \"boolean\"\n"
    "    attr level label on\n  end\n"
    ":hierarchy\n  begin\n    hips spine\n    spine neck\n  end\n";

// Compares whole messages, not parts of them, so an expected text must match down to its final
// full stop.
bool has(const Messages& m, const std::string& text) {
  return std::find(m.begin(), m.end(), text) != m.end();
}

// The skeleton is read afresh for each test, while amc and motion are shared by all conversions
// inside one test. A second conversion therefore meets the frames left by the first, unless the
// test clears the motion.
class VaAMCMotionTest : public ::testing::Test {
 protected:
  // The first clear keeps leftovers of other tests out of the failure text, the second keeps
  // skeleton messages out of the test. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(kSkeleton);
    ASSERT_TRUE(skeleton.read(in, "/base")) << ::testing::PrintToString(pvtest::messages());
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Reads the AMC text and converts it onto the skeleton.
  Messages convert(const std::string& text) {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(text);
    EXPECT_TRUE(amc.readStream(in, "/base", 0, false)) << ::testing::PrintToString(pvtest::messages()) << "\n"
                                                       << text;
    // Drops what the reader reported, so the returned list holds only messages from setFromAMC.
    VtGlobalExceptionHandler().clear();
    motion.setFromAMC(&skeleton, amc, true);
    return pvtest::messages();
  }
  // Variable ids count from 1, so id 3 is values[2]; an id below 1 must not be passed. A missing
  // frame or an id past the end gives -12345, a number no test expects, instead of an access out
  // of range.
  float value(int frameId, int id) const {
    const VaFrame* f = motion.frame(frameId);
    EXPECT_NE(f, nullptr);
    return f && id <= f->numSysVars() ? f->values[id - 1].value : -12345.0f;
  }

  VaASFSkeleton skeleton;
  VaAMCData amc;
  VaMotion motion;
};

TEST_F(VaAMCMotionTest, PositionalValuesInSystemUnits) {
  // Positional values follow the order lists of the skeleton, not the variable ids. The root reads
  // tx ty tz rx ry rz, so 25.4 is tz (id 3) and 90 is rx (id 6); the third spine value, 45, is rz
  // (id 7).
  const Messages m = convert(":fully-specified\n:degrees\n1\nroot 0 0 25.4 90 0 0\nspine 0 0 45\nneck 0 1\n");
  ASSERT_EQ(motion.frameCount(), 1);
  EXPECT_FLOAT_EQ(value(1, 3), 1.0f);         // 25.4 mm
  // The factor is pi/180, so 90 degrees become about 1.5708. EXPECT_EQ asks for the identical
  // float, so a conversion that rounds differently fails here.
  EXPECT_EQ(value(1, 6), 90 * 0.017453292f);  // rx
  EXPECT_EQ(value(1, 7), 45 * 0.017453292f);  // spine rz
  // Scale is stored as its distance from 1: the file's 1 becomes 0, and a 2 would become 1.
  EXPECT_EQ(value(1, 11), 0.0f);              // scale 1
  EXPECT_TRUE(
      has(m,
          "An AMC 1.x motion was loaded onto an ASF 2.x which does not contain a root named \"root\".  "
          "The AMC root's data will instead be placed on the ASF root named \"hips\"."));
}

TEST_F(VaAMCMotionTest, PositionalAttributes) {
  struct Case {
    const char* level;
    float expected;
    const char* on;
    float onExpected;
  };
  // An int attribute is rounded with halves going up, as floor(x + 0.5) does: 2.5 gives 3, but
  // -2.5 gives -2. A boolean becomes 1 for the nonzero inputs 0.5 and -1, and 0 for 0.
  for (const Case& c : {Case{"2.5", 3, "0.5", 1}, Case{"-2.5", -2, "0", 0}, Case{"2", 2, "-1", 1}}) {
    SCOPED_TRACE(c.level);
    // Without this, frame 1 of the previous case could satisfy the checks if the conversion added
    // nothing.
    motion.clear();
    const Messages m =
        convert(std::string(":fully-specified\n:degrees\n1\nroot 0 0 0 0 0 0\nspine 0 0 0\nneck 0 1 ") +
                c.level + " \"a b\" " + c.on + "\n");
    EXPECT_EQ(value(1, 12), c.expected) << ::testing::PrintToString(m);
    EXPECT_EQ(value(1, 13), c.onExpected);
    ASSERT_NE(motion.frame(1), nullptr);
    // A string attribute has no system variable, so its text is looked up among the frame's
    // attributes under a prefixed name. The quotes in the AMC keep "a b" together as one value.
    EXPECT_EQ(motion.frame(1)->attributes.get("$$a_label"), VtStr("a b"));
  }
}

TEST_F(VaAMCMotionTest, MissingBonesKeepValues) {
  // Neck is absent from both samples and gets zeros. Spine is complete in sample 1 but one value
  // short in sample 2: 11 and 21 fill rx and ry, and rz has to come from the sample before.
  const Messages m = convert(
      ":fully-specified\n:degrees\n1\nroot 0 0 0 0 0 0\nspine 10 20 30\n"
      "2\nroot 0 0 0 0 0 0\nspine 11 21\n");
  EXPECT_TRUE(
      has(m, "Adding zero values for dofs of bone \"neck\". The AMC does not contain motion for this bone."));
  EXPECT_TRUE(has(m, "Generated missing AMC values for: spine")) << ::testing::PrintToString(m);
  EXPECT_EQ(value(2, 10), 0.0f);
  EXPECT_EQ(value(2, 7), 30 * 0.017453292f);  // rz kept from the first sample
  EXPECT_EQ(value(2, 9), 11 * 0.017453292f);
}

TEST_F(VaAMCMotionTest, SampleNumberAlreadyPresentReplacesFrame) {
  convert(":fully-specified\n:degrees\n1\nroot 1 0 0 0 0 0\n");
  // The motion still holds frame 1 from the first call. A count of 1 afterwards, with tx at 2 /
  // 25.4 (about 0.079), shows that the frame was replaced and not added or skipped.
  const Messages m = convert(":fully-specified\n:degrees\n1\nroot 2 0 0 0 0 0\n");
  ASSERT_EQ(motion.frameCount(), 1) << ::testing::PrintToString(m);
  EXPECT_FLOAT_EQ(value(1, 1), 2.0f / 25.4f);
}

TEST_F(VaAMCMotionTest, DoubleAtBoundPositionStops) {
  // A 1.1 motion names its root "root"; under the skeleton's own root name
  // its values are never typed for the skeleton and stay double.
  const Messages m = convert(":fully-specified\n:degrees\n1\nhips 0 0 0 0 0 0\n");
  EXPECT_TRUE(has(m, "The AMC is incompatible with the ASF."));
  EXPECT_TRUE(
      has(m, "Invalid value \"0.000000\" for hips. Expecting a floating point value, not a double value."));
  // The motion started empty, so a count of 0 means the conversion stopped without leaving a
  // partly filled frame.
  EXPECT_EQ(motion.frameCount(), 0);
}

TEST_F(VaAMCMotionTest, ByChannelNamesAndChannelsWithNothingToDrive) {
  // "Rx" and "tZ" are degrees of freedom, "SX" an attribute name; neck has
  // no ry and spine no scale, so those channels drive nothing.
  const Messages m = convert(
      ":version 2.1\n:units\n  angle deg\n:fully-specified-by-channel\n:samples\n"
      "1\nhips Rx=90 tZ=25.4\nspine SX=2 sy=3 rz=10\nneck ry=5 sx=2\n"
      "2\nhips Rx=45 tZ=0\nspine SX=2 sy=3 rz=10\nneck ry=5 sx=2\n");
  ASSERT_EQ(motion.frameCount(), 2);
  EXPECT_EQ(value(1, 6), 90 * 0.017453292f);
  // The header names only an angle unit, yet 25.4 still becomes 1.0, so the length counts as
  // millimetres, the skeleton's unit.
  EXPECT_FLOAT_EQ(value(1, 3), 1.0f);
  EXPECT_EQ(value(1, 7), 10 * 0.017453292f);
  EXPECT_EQ(value(1, 11), 1.0f);
  EXPECT_EQ(value(2, 6), 45 * 0.017453292f);
  // Ids 3, 6, 7 and 11 are the driven ones. The rest must be zero, which shows that the unmatched
  // channels did not land on a neighbouring variable, such as neck's ry on spine's id 8.
  for (int id = 1; id <= 11; ++id) {
    if (id != 3 && id != 6 && id != 7 && id != 11) {
      EXPECT_EQ(value(1, id), 0.0f) << id;
    }
  }
  // Names appear once although both samples carry them, and in character order instead of file
  // order: capitals first, then ry before sy.
  EXPECT_TRUE(has(m, "Ignoring unexpected AMC attribute names: SX ry sy")) << ::testing::PrintToString(m);
}

TEST_F(VaAMCMotionTest, ByChannelAttributes) {
  const Messages m = convert(
      ":version 2.1\n:fully-specified-by-channel\n:samples\n"
      "1\nhips rx=0\nneck rz=1 sx=1 level=2 label=hello bogus=1\n");
  ASSERT_EQ(motion.frameCount(), 1);
  EXPECT_EQ(value(1, 12), 2.0f);
  EXPECT_EQ(motion.frame(1)->attributes.get("$$a_label"), VtStr("hello"));
  // Neck gives level and label but not "on", which is enough for this message. The unknown name
  // "bogus" is reported separately and does not stop the conversion.
  EXPECT_TRUE(has(m, "Generated missing AMC attribute values for: neck")) << ::testing::PrintToString(m);
  EXPECT_TRUE(has(m, "Ignoring unexpected AMC attribute names: bogus"));
}

TEST_F(VaAMCMotionTest, ByChannelMissingTextAttributeIsUnknown) {
  convert(":version 2.1\n:fully-specified-by-channel\n:samples\n1\nneck rz=1 level=2\n");
  ASSERT_EQ(motion.frameCount(), 1);
  // The skeleton text gives its bones no id, so the one assigned on reading is looked up. It forms
  // part of the attribute name under which the substitute text "unknown" is expected.
  const int neckId = skeleton.findBone("neck")->id;
  EXPECT_EQ(motion.frame(1)->attributes.get(("$$a_body" + std::to_string(neckId) + ".label").c_str()),
            VtStr("unknown"));
}

TEST_F(VaAMCMotionTest, ByChannelUnknownNodeStops) {
  const Messages m =
      convert(":version 2.1\n:fully-specified-by-channel\n:samples\n1\nhips rx=1\ntail rz=1\n");
  EXPECT_TRUE(has(m, "Could not find a bone or root named \"tail\" in the asf."))
      << ::testing::PrintToString(m);
  // The hips line before "tail" is valid, but one unknown node is enough for the whole sample to
  // leave no frame.
  EXPECT_EQ(motion.frameCount(), 0);
}

// A 2.x motion on a 1.10 skeleton: the motion's reference skeleton tells
// which of its nodes is the root; a name the reference knows only as a
// bone is dropped without a report.
TEST_F(VaAMCMotionTest, RootFromTheReferenceOnA1xSkeleton) {
  VaASFSkeleton old;
  std::istringstream asf(
      ":version 1.10\n:name old\n:units\n  mass 1.0\n  length 1.0\n  angle deg\n"
      ":root\n  axis XYZ\n  order TX TY TZ RX RY RZ\n  position 0 0 0\n  orientation 0 0 0\n"
      ":bonedata\n  begin\n    id 1\n    name spine\n    direction 0 1 0\n    length 10\n"
      "    axis 0 0 0 XYZ\n    dof rx ry rz\n  end\n:hierarchy\n  begin\n    root spine\n  end\n");
  ASSERT_TRUE(old.read(asf, "/base")) << ::testing::PrintToString(pvtest::messages());
  // The test depends on this code: 1 marks a 1.x skeleton, and the root is only matched across
  // versions when a 2.x motion meets one.
  ASSERT_EQ(old.version, 1);
  // The fixture's skeleton text is embedded as the reference. It names hips as the root and also
  // describes neck, which the old skeleton lacks.
  std::istringstream in(std::string(":version 2.1\n:asf-reference-begin\n") + kSkeleton +
                        ":asf-reference-end\n:fully-specified\n:samples\n"
                        "1\nhips 0 0 0 90 0 0\nspine 10 20 30\nneck 5 1 2 \"x\" 1\n");
  ASSERT_TRUE(amc.readStream(in, "/base", 0, false)) << ::testing::PrintToString(pvtest::messages());
  ASSERT_NE(amc.header.referenceASF, nullptr);
  VtGlobalExceptionHandler().clear();
  motion.setFromAMC(&old, amc, true);
  const Messages m = pvtest::messages();
  EXPECT_TRUE(has(m,
                  "An AMC 2.x motion was loaded onto an ASF 1.x.  The AMC node named \"hips\" was chosen to "
                  "match to the root node of the skeleton based on the AMC's Reference ASF."))
      << ::testing::PrintToString(m);
  // Searches inside every message, since a report about neck would start with this phrase and go
  // on with names.
  for (const std::string& text : m) EXPECT_EQ(text.find("The following skeleton nodes"), std::string::npos);
  ASSERT_EQ(motion.frameCount(), 1);
  EXPECT_EQ(value(1, 6), 90 * 0.017453292f);    // the root's rx
  // The old skeleton numbers its variables the same way: root 1-6, then spine rz ry rx as 7-9. The
  // values 10 20 30 therefore end up in ids 9, 8 and 7.
  EXPECT_EQ(value(1, 9), 10 * 0.017453292f);    // spine rx
  EXPECT_EQ(value(1, 7), 30 * 0.017453292f);    // spine rz
  EXPECT_EQ(motion.frame(1)->numSysVars(), 9);  // nothing of neck
}

// By channel, a numeric attribute whose value is text (as a reader other
// than ours may leave it) is set to 0 and reported; int and boolean values
// keep their numbers.
TEST_F(VaAMCMotionTest, ByChannelTextOnANumericAttributeIsZero) {
  std::istringstream in(
      ":version 2.1\n:fully-specified-by-channel\n:samples\n"
      "1\nneck rz=1 sx=1 level=7 label=hello on=1\n2\nneck rz=1 sx=1 level=7 label=hello on=1\n");
  ASSERT_TRUE(amc.readStream(in, "/base", 0, false)) << ::testing::PrintToString(pvtest::messages());
  // Binding comes before the edits below, so bindASF sees only well-formed numbers and the text
  // first turns up during conversion.
  ASSERT_TRUE(amc.bindASF(skeleton)) << ::testing::PrintToString(pvtest::messages());
  // Neck is the only node in the sample, hence group 0. Its values keep file order (rz sx level
  // label on), which puts level at index 2 and "on" at index 4.
  VtDArray<VaAMCChannelValue>& second = amc.samples[1].groups[0].values;
  ASSERT_EQ(second[2].name, VtStr("level"));
  second[2].kind = VaAMCString;
  second[2].text = "high";
  second[4].kind = VaAMCWord;
  second[4].text = "yes";
  VtGlobalExceptionHandler().clear();
  VaAMCToMotion(motion, skeleton, nullptr, amc, true);
  const Messages m = pvtest::messages();
  EXPECT_TRUE(has(m, "AMC float attributes with incorect type set to 0: level on"))
      << ::testing::PrintToString(m);
  ASSERT_EQ(motion.frameCount(), 2);
  // Only the second sample was edited, so the first must keep 7 and 1; a fault in one sample does
  // not reset the attribute elsewhere.
  EXPECT_EQ(value(1, 12), 7.0f);
  EXPECT_EQ(value(1, 13), 1.0f);
  EXPECT_EQ(value(2, 12), 0.0f);
  EXPECT_EQ(value(2, 13), 0.0f);
}

TEST_F(VaAMCMotionTest, ReadFileGivesHeaderAndStreamsOnlyOnSuccess) {
  pvtest::TempDir dir;
  const std::string path = dir.write(
      "walk.amc",
      ":version 2.1\n:samples-per-second 60\n:timecode-specification\n  master 30\n:fully-specified\n"
      ":samples\n1 01:00:00:00\nhips 0 0 0 0 0 0\nspine 0 0 0\nneck 0 1 0 \"\" 0\n");
  VaAMCHeader header;
  VtDArray<VtTimecodeStream> streams;
  ASSERT_TRUE(motion.readAMCFile(path.c_str(), &skeleton, &header, &streams, 0))
      << ::testing::PrintToString(pvtest::messages());
  EXPECT_EQ(motion.frameCount(), 1);
  EXPECT_EQ(header.samplesPerSecond, 60);
  ASSERT_EQ(streams.count(), 1);
  EXPECT_EQ(streams[0].name, VtStr("master"));
  float rate = 0;
  // The header's 60 samples per second must also arrive in the motion itself, not just in the
  // returned header.
  EXPECT_TRUE(motion.getFrameRate(&rate));
  EXPECT_EQ(rate, 60);

  // The 7 is a marker: a failed read must leave header, streams and motion as they were. The
  // motion still has its one frame from the successful read above.
  VaAMCHeader untouched;
  untouched.samplesPerSecond = 7;
  VtDArray<VtTimecodeStream> none;
  EXPECT_FALSE(motion.readAMCFile(dir.file("missing.amc").c_str(), &skeleton, &untouched, &none, 0));
  EXPECT_EQ(untouched.samplesPerSecond, 7);
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(motion.frameCount(), 1);
}

TEST_F(VaAMCMotionTest, BindingsFollowTheReferenceSkeleton) {
  std::istringstream in(":fully-specified\n:degrees\n1\nroot 0 0 0 0 0 0\nspine 1 2 3\nneck 0 1 0 \"\" 0\n");
  ASSERT_TRUE(amc.readStream(in, "/base", 0, false));
  VaASFSkeleton reference(skeleton);
  // The codes 6, 5, 4 stand for rz ry rx, the reverse of the skeleton's own order. Edits go to a
  // copy, so the fixture's skeleton keeps its order and its three attributes.
  reference.findBone("spine")->dofs.setDofs(VtDArray<int>({6, 5, 4}));
  VaASFBone* neck = reference.findBone("neck");
  // The list holds pointers, so the attributes are deleted first; after clear() they could no
  // longer be reached through it.
  for (VaASFAttr* a : neck->attributes) delete a;
  neck->attributes.clear();
  neck->addAttribute(VaASFAttr("level"));
  VaGraphicMapping mapping;
  VaBuildASFMapping(mapping, skeleton, true);
  VtGlobalExceptionHandler().clear();
  VtDArray<VaAMCChannelBindingList> bindings;
  VtStr fromReference, unknown, replacement;
  VaBuildAMCChannelBindings(bindings, skeleton, &reference, amc, &amc.samples[0], mapping, fromReference,
                            unknown, replacement);
  const Messages m = pvtest::messages();
  EXPECT_TRUE(has(m, "The ASF dof order for \"spine\" does not match the Reference ASF."))
      << ::testing::PrintToString(m);
  EXPECT_TRUE(has(
      m,
      "The number of attributes (1) for \"neck\" in the Reference ASF does not match the original ASF (3)."));
  // The motion calls its root "root" and the skeleton has none of that name, so the skeleton's own
  // root is given as the replacement.
  EXPECT_EQ(replacement, VtStr("hips"));
  // One binding list per node of the sample, in sample order: root, spine, neck.
  ASSERT_EQ(bindings.count(), 3);
  ASSERT_EQ(bindings[1].count(), 3);
  EXPECT_EQ(bindings[1][0].sysVarId, 7);  // rz first, as the reference lists it
  EXPECT_EQ(bindings[1][2].sysVarId, 9);
  EXPECT_TRUE(bindings[1][0].isRotation);
  ASSERT_EQ(bindings[2].count(), 3);  // two dofs and the one attribute the reference has
  EXPECT_EQ(bindings[2][2].attributeName, VtStr("level"));
  EXPECT_EQ(bindings[2][2].sysVarId, 12);
}

// An ordinary tag is copied from sample to frame, while one with the reserved "$$tc_" beginning is
// held back.
TEST(VaFrameFromAMC, ReservedSampleTagsStayBehind) {
  VaAMCSample sample;
  sample.attributes.set("take", "3");
  sample.attributes.set("$$tc_cam", "x");
  VaFrame frame(1, 0);
  frame.copySampleAttributes(sample);
  EXPECT_EQ(frame.attributes.get("take"), VtStr("3"));
  EXPECT_TRUE(frame.attributes.get("$$tc_cam").isNull());
}

TEST_F(VaAMCMotionTest, NoSkeletonAtAll) {
  VaAMCData empty;
  // A null skeleton must be reported and not dereferenced, even when the AMC data is empty.
  motion.setFromAMC(nullptr, empty, true);
  EXPECT_EQ(pvtest::newestMessage(), "Animation contains an amc but no asf.");
}

TEST(VaASFSkeletonIsVersion2, UnknownCodeIsAnError) {
  VtGlobalExceptionHandler().clear();
  VaASFSkeleton s;
  s.version = 3;
  EXPECT_TRUE(s.isVersion2());
  s.version = 1;
  EXPECT_FALSE(s.isVersion2());
  // Checked before the unknown code is tried, so the message found below can only come from
  // version 7.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  s.version = 7;
  EXPECT_FALSE(s.isVersion2());
  EXPECT_EQ(pvtest::newestMessage(), "Invalid case.");
  VtGlobalExceptionHandler().clear();
}

}  // namespace
