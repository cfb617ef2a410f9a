/*
 * Covers both directions between AMC timecode data and the motion's own: specifications become
 * streams and sample values become frame timecodes on loading, and streams become specifications
 * again on saving. A sample's values have no names and belong to the specifications by position.
 * "Unknown" is a separate flag in a specification, but in a stream it is a rate of 0 or a
 * drop-frame value of -1, so many checks concern that translation. Small builder functions keep
 * the test data short.
 */
#include "interchange/VaAMCTimecodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

VaAMCTimecodeSpec spec(const char* name, float rate, bool dropFrame, bool rateUnknown = false,
                       bool dropFrameUnknown = false) {
  VaAMCTimecodeSpec s;
  s.name = name;
  s.rate = rate;
  s.dropFrame = dropFrame;
  s.rateUnknown = rateUnknown;
  s.dropFrameUnknown = dropFrameUnknown;
  return s;
}

// Here dropFrame is an int with three states: 1 for yes, 0 for no and -1 for unknown.
VtTimecodeStream stream(const char* name, float rate, int dropFrame) {
  VtTimecodeStream s;
  s.name = name;
  s.framesPerSecond = rate;
  s.dropFrame = dropFrame;
  return s;
}

// The default subframe of -1 means that the value carries none; 0 or more is a real fraction.
VaAMCTimecodeValue value(VtTimecode time, float subframe = -1, bool unknown = false) {
  VaAMCTimecodeValue v;
  v.time = time;
  v.subframe = subframe;
  v.unknown = unknown;
  return v;
}

// 01:02:03 and the given frame, without a rate.
VtTimecode tcAt(int frame) {
  const int fields[5] = {1, 2, 3, frame, 0};
  VtTimecode packed = 0;
  VtPackTimecode(fields, &packed);
  return packed;
}

// Messages live on a global handler, so it is emptied on both sides of each test.
class VaAMCTimecodesTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(VaAMCTimecodesTest, StreamRatesBroughtToSupportedOnes) {
  struct Case {
    float rate;
    bool dropFrame;
    float expected;
    const char* warning;  // null: none
  };
  // Unsupported rates are not simply moved to the nearest one: 26 goes up to 29.97 and 20 up to
  // 23.976, while 70 comes down to 60. Drop-frame 25 becomes 29.97 and stays drop-frame.
  const Case cases[] = {
      {30, false, 30, nullptr},
      {29.97f, true, 29.97f, nullptr},
      {26, false, 29.97f,
       "An unsupported timecode rate of 26.000 was specified for \"cam\", using a timecode rate of 29.970 "
       "instead."},
      {25, true, 29.97f,
       "An unsupported timecode rate of 25.000df was specified for \"cam\", using a timecode rate of "
       "29.970df instead."},
      {70, false, 60,
       "An unsupported timecode rate of 70.000 was specified for \"cam\", using a timecode "
       "rate of 60.000 instead."},
      {20, false, 23.976f,
       "An unsupported timecode rate of 20.000 was specified for \"cam\", using a "
       "timecode rate of 23.976 instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // Each case compares the complete message chain, so warnings of the previous case must be
    // gone.
    VtGlobalExceptionHandler().clear();
    VaAMCData amc;
    amc.header.timecodeSpecs.append(spec("cam", c.rate, c.dropFrame));
    amc.header.timecodeSpecs[0].aliases.append("left");
    VtDArray<VtTimecodeStream> streams;
    VaGetAMCTimecodeStreams(streams, amc);
    ASSERT_EQ(streams.count(), 1);
    // The tolerance accepts both the rounded 29.97 and the exact 30000/1001, about 29.97003.
    EXPECT_NEAR(streams[0].framesPerSecond, c.expected, 0.0005);
    EXPECT_EQ(streams[0].dropFrame, c.dropFrame ? 1 : 0);
    ASSERT_EQ(streams[0].bodyNames.count(), 1);
    EXPECT_EQ(streams[0].bodyNames[0], VtStr("left"));
    // The chain puts "W " before a warning. Comparing whole vectors also proves that supported
    // rates report nothing and the others report exactly once.
    EXPECT_EQ(pvtest::chain(), c.warning ? std::vector<std::string>{std::string("W ") + c.warning}
                                         : std::vector<std::string>{});
  }
}

TEST_F(VaAMCTimecodesTest, UnknownRateOrDropFrameAndSubframeFlags) {
  VaAMCData amc;
  amc.header.timecodeSpecs.append(spec("master", 0, false, true, true));
  amc.header.timecodeSpecs.append(spec("cam", 30, false, false, true));
  VaAMCSample* s = amc.appendSample(1);
  // The first value belongs to master and the second to cam, by position. Only cam's has a
  // sub-frame, so only a cam stream may be flagged.
  s->timecodes.append(value(100));
  s->timecodes.append(value(100, 0.5f));
  VtDArray<VtTimecodeStream> streams;
  streams.append(stream("cam", 25, 0));  // already there: the first of that name takes the flag
  VaGetAMCTimecodeStreams(streams, amc);
  // The stream already present is kept and both specifications are appended after it, even though
  // one repeats the name cam.
  ASSERT_EQ(streams.count(), 3);
  EXPECT_EQ(streams[1].framesPerSecond, 0);
  EXPECT_EQ(streams[1].dropFrame, -1);
  EXPECT_EQ(streams[2].framesPerSecond, 30);
  EXPECT_EQ(streams[2].dropFrame, -1);
  EXPECT_TRUE(streams[0].spareFlag);
  EXPECT_FALSE(streams[1].spareFlag);
  EXPECT_FALSE(streams[2].spareFlag);
  // A rate of 0 that is marked unknown must not be treated as an unsupported rate, which would
  // bring a warning and a replacement.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(VaAMCTimecodesTest, SampleValuesOntoFrame) {
  VtDArray<VaAMCTimecodeSpec> specs;
  specs.append(spec("master", 30, false));
  specs.append(spec("cam", 30, false));
  specs.append(spec("aux", 30, false));
  VaAMCSample sample;
  sample.timecodes.append(value(tcAt(2)));            // master without sub-frame
  sample.timecodes.append(value(tcAt(3), 0.25f));     // cam with one
  sample.timecodes.append(value(tcAt(4), -1, true));  // aux unknown
  sample.timecodes.append(value(tcAt(5)));            // beyond the specifications
  VaFrame frame(1, 0);
  // Set beforehand to show that a master value without a sub-frame does not overwrite it.
  frame.subframe = 0.75f;
  VtDArray<bool> flags;
  frame.setTimecodesFromAMC(flags, specs, sample);
  // Master has its own field in the frame, and its sub-frame goes to frame.subframe. Other streams
  // are stored by name together with their fraction.
  ASSERT_FALSE(frame.masterTimecode.isNull());
  EXPECT_EQ(VtTimecode(frame.masterTimecode.value()), tcAt(2));
  EXPECT_EQ(frame.subframe, 0.75f);  // left as the frame had it
  VtTimecode tc = 0;
  float fraction = 0;
  ASSERT_TRUE(frame.getTimecode("cam", &tc, &fraction));
  EXPECT_EQ(tc, tcAt(3));
  EXPECT_NEAR(fraction, 0.25f, 1e-4);
  EXPECT_FALSE(frame.hasTimecode("aux"));
  // One flag per specification, not per value: the sample has four values, and the fourth has no
  // specification to belong to.
  ASSERT_EQ(flags.count(), 3);
  EXPECT_FALSE(flags[0]);
  EXPECT_TRUE(flags[1]);
  EXPECT_FALSE(flags[2]);

  // With a sub-frame on master, the same call now replaces the 0.75 and sets the first flag.
  sample.timecodes[0].subframe = 0.5f;
  frame.setTimecodesFromAMC(flags, specs, sample);
  EXPECT_EQ(frame.subframe, 0.5f);
  EXPECT_TRUE(flags[0]);
}

TEST_F(VaAMCTimecodesTest, SavingKeepsOnlyTheStreamsTheFramesCarry) {
  VaMotion motion(0, 0);
  VaFrame frame(1, 0);
  // Cam is the only timecode in the motion, which decides what survives the save.
  frame.setTimecode("cam", tcAt(3), 0);
  motion.insertFrame(frame);

  VaAMCHeader header;
  header.timecodeSpecs.append(spec("master", 30, false));
  header.timecodeSpecs.append(spec("cam", 24, false));
  header.timecodeSpecs.append(spec("old", 24, false));
  VtDArray<VtTimecodeStream> streams;
  streams.append(stream("master", 30, 0));
  streams.append(stream("cam", 0, 1));  // unknown rate: the old one stays, marked unknown
  streams[1].bodyNames.append("left");
  streams.append(stream("aux", 25, 0));  // no frame carries it
  VaPutAMCTimecodeStreams(header, streams, motion);
  // Three specifications shrink to one. Master has a stream but no frame carries it, "old" has
  // neither, and aux is not added because no frame uses it.
  ASSERT_EQ(header.timecodeSpecs.count(), 1);
  const VaAMCTimecodeSpec& cam = header.timecodeSpecs[0];
  EXPECT_EQ(cam.name, VtStr("cam"));
  EXPECT_TRUE(cam.rateUnknown);
  // The stream's rate of 0 does not overwrite the 24; the flag alone says that it is no longer
  // known. Drop-frame is known to be 1, so it does replace the old false.
  EXPECT_EQ(cam.rate, 24);
  EXPECT_FALSE(cam.dropFrameUnknown);
  EXPECT_TRUE(cam.dropFrame);
  ASSERT_EQ(cam.aliases.count(), 1);
  EXPECT_EQ(cam.aliases[0], VtStr("left"));
}

TEST_F(VaAMCTimecodesTest, SavingAddsSpecificationsForNewStreams) {
  VaMotion motion(0, 0);
  VaFrame frame(1, 0);
  frame.masterTimecode = tcAt(1);
  frame.setTimecode("cam", tcAt(3), 0);
  motion.insertFrame(frame);
  VaAMCHeader header;
  VtDArray<VtTimecodeStream> streams;
  // Here the header starts empty and the frame carries both streams, so both get new
  // specifications. The -1 turns into dropFrameUnknown, while the rate of 30 stays known.
  streams.append(stream("master", 30, -1));
  streams.append(stream("cam", 0, 0));
  VaPutAMCTimecodeStreams(header, streams, motion);
  ASSERT_EQ(header.timecodeSpecs.count(), 2);
  EXPECT_EQ(header.timecodeSpecs[0].name, VtStr("master"));
  EXPECT_FALSE(header.timecodeSpecs[0].rateUnknown);
  EXPECT_EQ(header.timecodeSpecs[0].rate, 30);
  EXPECT_TRUE(header.timecodeSpecs[0].dropFrameUnknown);
  EXPECT_TRUE(header.timecodeSpecs[1].rateUnknown);
  // No earlier specification exists to supply a rate, so it stays 0 next to the unknown flag.
  EXPECT_EQ(header.timecodeSpecs[1].rate, 0);
  EXPECT_FALSE(header.timecodeSpecs[1].dropFrame);
}

}  // namespace
