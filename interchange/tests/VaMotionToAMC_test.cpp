/*
 * Checks the conversion of a motion into AMC data by comparing it with the AMC text the motion
 * came from. The fixture reads one small ASF skeleton and builds a mapping for it; a helper then
 * carries text through the parser, a motion and the conversion back. The last two tests instead
 * supply a damaged mapping or a motion with too few variables and compare the reported messages.
 * Errors arrive through one global handler, which the fixture clears before and after each test.
 */
#include "interchange/VaMotionToAMC.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interchange/VaAMCMotion.h"
#include "interchange/VaAMCTimecodes.h"
#include "interchange/VaASFMapping.h"
#include "motion/VaMotionConversion.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Root hips, spine rx ry rz, neck rz sx with an int, a string and a double
// attribute, in millimetres and degrees.
const char* const kSkeleton =
    ":version 2.20\n:name t\n:units\n  mass kg\n  length mm\n  angle deg\n"
    ":root\n  name hips\n  axis xyz\n  order tx ty tz rx ry rz\n  position (0, 0, 0)\n"
    "  orientation 0 0 0\n"
    ":bonedata\n"
    "  begin\n    name spine\n    direction 0 1 0\n    length 10\n    axis 0 0 0 xyz\n    rotorder xyz\n"
    "    dof rx ry rz\n  end\n"
    "  begin\n    name neck\n    direction 0 1 0\n    length 5\n    axis 0 0 0 xyz\n    rotorder xyz\n"
    "    dof rz sx\n    const level.type \"int\" label.type \"string\" gain.type \"double\"\n"
    "    attr level label gain\n  end\n"
    ":hierarchy\n  begin\n    hips spine\n    spine neck\n  end\n";

// gtest builds a new fixture object for each test, so no motion, stream or result carries over
// from one test to the next.
class VaMotionToAMCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    std::istringstream in(kSkeleton);
    // A fatal failure here makes gtest skip the test body, so no test runs on a half-read
    // skeleton.
    ASSERT_TRUE(skeleton.read(in, "/base")) << ::testing::PrintToString(pvtest::messages());
    VtGlobalExceptionHandler().clear();
    VaBuildASFMapping(mapping, skeleton, true);
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // AMC text to motion and back to AMC.
  void roundTrip(const std::string& text) {
    // An ASSERT in this helper ends only the helper, not the test that called it, so the tests
    // check the sample count themselves before they index the samples.
    std::istringstream in(text);
    ASSERT_TRUE(source.readStream(in, "/base", 0, false)) << pvtest::newestMessage();
    VtGlobalExceptionHandler().clear();
    motion.setFromAMC(&skeleton, source, true);
    // The conversion is judged by the handler and not by a return value, which is why the entries
    // left by the parser are cleared first.
    ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << pvtest::newestMessage();
    // Timecodes travel beside the motion: they are taken from the source and handed to the
    // conversion as streams.
    VaGetAMCTimecodeStreams(streams, source);
    VaMotionToAMC(back, skeleton, &source.header, streams, mapping, motion);
    ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << ::testing::PrintToString(pvtest::messages());
  }

  VaASFSkeleton skeleton;
  VaGraphicMapping mapping;
  VaAMCData source, back;
  VaMotion motion;
  VtDArray<VtTimecodeStream> streams;
};

TEST_F(VaMotionToAMCTest, RoundTripKeepsValuesTimecodesAndAttributes) {
  roundTrip(
      ":version 2.1\n:timecode-specification\n  master 30\n  cam 30\n:fully-specified\n:samples\n"
      "1 01:00:00:00 01:00:00:05\n:meta take \"a\"\nhips 1 2 25.4 90 45 10\nspine 10 20 30\nneck 5 1.5 3 \"a "
      "b\" 0.25\n"
      "2 01:00:00:01.5 01:00:00:06\nhips 2 3 4 -90 0.5 1\nspine 11 21 31\nneck 6 2 4 \"c\" 0.5\n");
  ASSERT_EQ(back.samples.count(), 2);
  ASSERT_EQ(back.boneIndex.names.count(), 3);
  EXPECT_EQ(back.boneIndex.names[0], VtStr("hips"));
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const VaAMCSample& in = source.samples[s];
    const VaAMCSample& out = back.samples[s];
    EXPECT_EQ(out.number, in.number);
    // Groups are matched by position: 0 is hips, 1 spine and 2 neck.
    ASSERT_EQ(out.groups.count(), in.groups.count());
    for (int g = 0; g < in.groups.count(); ++g) {
      ASSERT_EQ(out.groups[g].values.count(), in.groups[g].values.count()) << g;
      for (int v = 0; v < in.groups[g].values.count(); ++v) {
        EXPECT_EQ(out.groups[g].values[v].text, in.groups[g].values[v].text) << g << " " << v;
        // The tolerance allows for rounding on the way through the motion; text has no such
        // allowance.
        EXPECT_NEAR(out.groups[g].values[v].number, in.groups[g].values[v].number, 1e-4) << g << " " << v;
      }
    }
    // One timecode for each line of the specification, in its order: master, then cam.
    ASSERT_EQ(out.timecodes.count(), 2);
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(out.timecodes[t].unknown, in.timecodes[t].unknown);
      EXPECT_EQ(out.timecodes[t].time, in.timecodes[t].time) << t;
    }
  }
  EXPECT_EQ(back.samples[0].groups[0].values[3].number, 90.0);  // degrees come back exactly
  // The master timecode of the second sample is 01:00:00:01.5, so half a frame must survive.
  EXPECT_NEAR(back.samples[1].timecodes[0].subframe, 0.5f, 1e-4);
  EXPECT_EQ(back.samples[0].attributes.get("take"), source.samples[0].attributes.get("take"));
  // 2.1 names the transform values; the scale stays unnamed.
  EXPECT_EQ(back.samples[0].groups[0].values[0].name, VtStr("tx"));
  // The root order is tx ty tz rx ry rz, which puts rz at index 5.
  EXPECT_EQ(back.samples[0].groups[0].values[5].name, VtStr("rz"));
  EXPECT_TRUE(back.samples[0].groups[2].values[1].name.isNull());
}

TEST_F(VaMotionToAMCTest, AttributeValuesFromVariablesAndFrameAttributes) {
  roundTrip(
      ":version 2.1\n:fully-specified\n:samples\n1\nhips 0 0 0 0 0 0\nspine 0 0 0\nneck 0 1 7 \"a b\" "
      "0.25\n");
  ASSERT_EQ(back.samples.count(), 1);
  const VtDArray<VaAMCChannelValue>* neck = &back.samples[0].groups[2].values;
  // Two channels (rz, sx) come first, then the three attributes in attr order: level at 2, label
  // at 3, gain at 4.
  ASSERT_EQ(neck->count(), 5);
  EXPECT_EQ((*neck)[2].number, 7);
  EXPECT_EQ((*neck)[2].name, VtStr("level"));
  EXPECT_EQ((*neck)[3].kind, VaAMCString);
  EXPECT_EQ((*neck)[3].text, VtStr("a b"));
  EXPECT_NEAR((*neck)[4].number, 0.25, 1e-9);

  // Without the frame attributes the text values are unknown; a double that
  // does not read is unknown too.
  VaFrame* frame = motion.frame(1);
  // The frame keeps these values under "$$a_" and the attribute's name; the conversion reads them
  // when it runs, so a change here shows in the next result.
  frame->attributes.set("$$a_label", VtStr());
  frame->attributes.set("$$a_gain", "much");
  // A fresh result, so that values from the first conversion cannot pass for those of the second.
  VaAMCData again;
  VaMotionToAMC(again, skeleton, &source.header, streams, mapping, motion);
  neck = &again.samples[0].groups[2].values;
  EXPECT_TRUE((*neck)[3].unknown);
  EXPECT_TRUE((*neck)[4].unknown);
}

TEST_F(VaMotionToAMCTest, Version11HeaderNamesTheRootRootAndLeavesValuesUnnamed) {
  // There is no :version line here, and the root's line starts with "root" although the skeleton
  // calls it hips; the result must follow the source header in both.
  roundTrip(":fully-specified\n:degrees\n1\nroot 0 0 0 90 0 0\nspine 1 2 3\nneck 4 1 0 \"x\" 1\n");
  ASSERT_EQ(back.boneIndex.names.count(), 3);
  EXPECT_EQ(back.boneIndex.names[0], VtStr("root"));
  ASSERT_EQ(back.samples.count(), 1);
  EXPECT_TRUE(back.samples[0].groups[0].values[0].name.isNull());
  EXPECT_EQ(back.samples[0].groups[0].values[3].number, 90.0);
}

TEST_F(VaMotionToAMCTest, MappingThatDoesNotDriveTheSkeletonStops) {
  const int spine = skeleton.findBone("spine")->id;
  const int neck = skeleton.findBone("neck")->id;
  struct Case {
    const char* name;
    std::vector<std::string> errors;  // newest first
  };
  // The newest entry names the bone that failed, the one after it the cause.
  const Case cases[] = {
      {"no body map",
       {"The number of channels in the AMC does not match the number of channels in the ASF for bone "
        "'spine'.",
        "No mapping for body id " + std::to_string(spine) + "."}},
      {"undriven rotation",
       {"The degrees of freedom in the mapping do not match the degrees of freedom in the ASF for 'spine'.",
        "No \"" + std::string(VaDofName(4).chars()) + "\" transform exists."}},
      {"no numeric attribute",
       {"The float attributes in the mapping does not match the float attributes in the ASF for 'neck'.",
        "No \"level\" float attribute exists."}},
  };
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(cases[c].name);
    VtGlobalExceptionHandler().clear();
    // Each case damages its own copy: case 1 needs the spine map that case 0 has removed.
    VaGraphicMapping m(mapping);
    if (c == 0) m.removeBodyMap(spine);
    // System variable 0 stands for no driver, so rx counts as missing although its transform is
    // still there.
    if (c == 1) static_cast<VaPlainTransform*>(m.bodyMap(spine)->findRotationX())->sysVarId = 0;
    if (c == 2) m.bodyMap(neck)->attributes.clear();
    VtDArray<VaASFNodeChannelSet> sets;
    VtDArray<VtStr> names;
    EXPECT_FALSE(VaBuildASFNodeChannels(sets, names, skeleton, m));
    // The whole chain is compared, so an additional message fails the case as much as a missing
    // one.
    EXPECT_EQ(pvtest::messages(), cases[c].errors);
  }
}

TEST_F(VaMotionToAMCTest, VariableBeyondTheMotionStops) {
  // Three system variables, while the mapping built in SetUp still expects the full skeleton; hips
  // is the first node to reach past the end.
  VaMotion shortMotion(3, 0);
  VaFrame frame(1, 3);
  shortMotion.insertFrame(frame);
  VaAMCHeader header;
  // rx, the first entry after the translations, drives variable 6.
  VaMotionToAMC(back, skeleton, &header, streams, mapping, shortMotion);
  EXPECT_EQ(
      pvtest::newestMessage(),
      "The dofs for skeleton node \"hips\" specifies a system variable id (6) that is not in the motion.  "
      "The last system variable id of the motion is 3.");
}

}  // namespace
