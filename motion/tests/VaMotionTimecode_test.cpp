// Timecode streams, sub-frame restriping and timecode fitting of motions.
#include <cmath>

#include "motion/VaMotion.h"
#include "motion/tests/MotionTestSupport.h"

namespace {

using pvtest::timecodeOf;

class VaMotionTimecodeTest : public pvtest::MotionTest {};

// Frames 1..count; frame i gets timecode frame (i - 1) / perTimecode at 30 fps
// unless it is listed in without.
VaMotion steadyMotion(int count, int perTimecode, std::vector<int> without = {}, int firstRun = 0) {
  VaMotion m(1, count);
  for (VaFrame* f : m.frames) {
    if (std::find(without.begin(), without.end(), f->id) != without.end()) continue;
    // A nonzero firstRun shortens the first run by starting partway into it. With perTimecode 4
    // and firstRun 2, ids 1 to 3 give 2, 3 and 4, which divide to timecode frames 0, 0 and 1.
    const int shifted = f->id - 1 + (firstRun ? perTimecode - firstRun : 0);
    VtTimecode tc = VtAddTimecodeFrames(timecodeOf("01:00:00:00/30"), shifted / perTimecode);
    f->masterTimecode = tc;
  }
  return m;
}

std::vector<float> subframes(const VaMotion& m) {
  std::vector<float> out;
  for (const VaFrame* f : m.frames) out.push_back(f->subframe);
  return out;
}

TEST_F(VaMotionTimecodeTest, RestripeSpreadsFramesOverTheirTimecodeFrame) {
  VaMotion m = steadyMotion(12, 4);
  m.restripeSubframes("master");
  // Each frame sits in the middle of its share of the timecode frame: (k + 0.5) / 4 for k = 0 to
  // 3.
  const float expected[] = {0.125f, 0.375f, 0.625f, 0.875f};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m.frames[i]->subframe, expected[i % 4], 1e-6) << i;
}

TEST_F(VaMotionTimecodeTest, RestripeSkipsAPartialFirstRun) {
  VaMotion m = steadyMotion(10, 4, {}, 2);  // runs of 2, 4, 4
  m.restripeSubframes("master");
  // The short first run takes the opening slots of a four-frame run; an even split of two frames
  // would give 0.25 and 0.75.
  EXPECT_NEAR(m.frames[0]->subframe, 0.125f, 1e-6);
  EXPECT_NEAR(m.frames[1]->subframe, 0.375f, 1e-6);
  // The change after two frames is corrected by clamping: positions stay inside.
  for (const VaFrame* f : m.frames) {
    EXPECT_GE(f->subframe, 0.01f - 1e-6);
    EXPECT_LE(f->subframe, 0.99f + 1e-6);
  }
}

TEST_F(VaMotionTimecodeTest, RestripeNeedsACompletedRun) {
  VaMotion same(1, 6);
  // With one timecode on all six frames, no change marks where a run starts or ends, so the preset
  // 0.5 must survive.
  for (VaFrame* f : same.frames) f->setTimecode("master", timecodeOf("01:00:00:00"), 0.5f);
  same.restripeSubframes("master");
  EXPECT_EQ(subframes(same), std::vector<float>(6, 0.5f));

  // Frames 4..7 share a timecode between frames without one: that run counts.
  VaMotion islands(1, 9);
  for (int id = 4; id <= 7; ++id) islands.frames[id - 1]->masterTimecode = timecodeOf("01:00:00:00");
  islands.restripeSubframes("master");
  EXPECT_NEAR(islands.frames[3]->subframe, 0.125f, 1e-6);
  EXPECT_NEAR(islands.frames[6]->subframe, 0.875f, 1e-6);
  EXPECT_EQ(islands.frames[0]->subframe, 0.0f);
}

TEST_F(VaMotionTimecodeTest, NamedStreamsRestripeInTheirAttributes) {
  VaMotion m(1, 12);
  for (VaFrame* f : m.frames)
    f->setTimecode("ltc", VtAddTimecodeFrames(timecodeOf("00:00:10:00/30"), (f->id - 1) / 4), -1.0f);
  m.restripeAllSubframes();
  // Frame 5 opens the second run: (5 - 1) / 4 = 1 gives timecode frame 01, and its position 0.125
  // is appended with four decimals, replacing the -1 set above.
  EXPECT_EQ(m.frames[4]->attributes.get("$$tc_ltc"), "00:00:10:01.1250");
}

TEST_F(VaMotionTimecodeTest, StreamsOfAMotion) {
  VaStreamNameSet streams;
  VaMotion().collectTimecodeStreams(streams);
  EXPECT_TRUE(streams.empty());
  VaMotion m(1, 2);
  m.collectTimecodeStreams(streams);
  // Collecting lists master as soon as the motion has frames, while hasTimecodeStream wants a
  // frame that really carries a master timecode.
  EXPECT_EQ(streams, VaStreamNameSet{VtStr("master")});
  EXPECT_FALSE(m.hasTimecodeStream("master"));
  // For a named stream the attribute's presence on one frame is enough; its text need not parse.
  m.frames[1]->attributes.set("$$tc_ltc", "garbage");
  EXPECT_TRUE(m.hasTimecodeStream("ltc"));
  m.frames[0]->masterTimecode = timecodeOf("01:00:00:00");
  EXPECT_TRUE(m.hasTimecodeStream("master"));
}

TEST_F(VaMotionTimecodeTest, RestripeTimecodeFitsALine) {
  VaMotion m = steadyMotion(12, 4);
  // The last argument of restripeTimecode is 0 below, so the rate has to come from the motion: 120
  // against 30 gives the four frames per timecode used here.
  m.setFrameRate(120);
  const VaMotion before(m);
  VtExceptionHandler h;
  ASSERT_TRUE(m.restripeTimecode(0, h, 30, 0)) << h.toStr().chars();
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(
        VtCompareTimecodes(m.frames[i]->masterTimecode.value(), before.frames[i]->masterTimecode.value()), 0)
        << i;

  VaMotion off = steadyMotion(12, 4);
  // Frame 6 moves from timecode frame 1 to 3, while the fitted line still puts it at 1. The
  // distance of 2 fails a tolerance of 1, leaving the motion unchanged, and passes a tolerance of
  // 2.
  off.frames[5]->masterTimecode = VtAddTimecodeFrames(off.frames[5]->masterTimecode.value(), 2);
  const VaMotion offBefore(off);
  EXPECT_FALSE(off.restripeTimecode(1, h, 30, 120));
  EXPECT_EQ(std::string(h.newestEntry()->message().chars()),
            "Restripe timecode failed closeness requirement of 1 timecode frame(s).");
  EXPECT_TRUE(off == offBefore);
  EXPECT_TRUE(off.restripeTimecode(2, h, 30, 120));
  EXPECT_EQ(
      VtCompareTimecodes(off.frames[5]->masterTimecode.value(), before.frames[5]->masterTimecode.value()), 0);
}

TEST_F(VaMotionTimecodeTest, RestripeTimecodeRefusals) {
  VtExceptionHandler h;
  // Neither the motion nor the last argument supplies a rate here.
  VaMotion noRate = steadyMotion(4, 4);
  EXPECT_FALSE(noRate.restripeTimecode(0, h, 30, 0));
  EXPECT_EQ(pvtest::messages(h),
            std::vector<std::string>{"Unable to determine the frame rate of the motion."});
  h.clear();
  VaMotion none(1, 3);
  EXPECT_FALSE(none.restripeTimecode(0, h, 30, 30));
  EXPECT_EQ(pvtest::messages(h),
            std::vector<std::string>{"At least one frame of the motion must have timecode."});
  h.clear();
  VaMotion gap = steadyMotion(8, 4, {3});
  EXPECT_FALSE(gap.restripeTimecode(0, h, 30, 120));
  EXPECT_EQ(pvtest::messages(h), (std::vector<std::string>{
                                     "Restripe timecode failed closeness requirement of 0 timecode frame(s).",
                                     "Frame 3 must already have timecode."}));
  // A refused restripe must not have filled the gap already.
  EXPECT_TRUE(gap.frames[2]->masterTimecode.isNull());
  EXPECT_TRUE(gap.restripeTimecode(-1, h, 30, 120));  // no check: the gap is filled
  EXPECT_FALSE(gap.frames[2]->masterTimecode.isNull());
}

TEST_F(VaMotionTimecodeTest, FrameRangeForTimecodes) {
  const VaMotion m = steadyMotion(12, 4);  // 01:00:00:00 .. 01:00:00:02
  auto r = m.frameRangeForTimecodes(timecodeOf("01:00:00:01"), timecodeOf("01:00:00:01"));
  ASSERT_FALSE(r.isNull());
  // Frames 5 to 8 hold timecode frame 1, as (5 - 1) / 4 and (8 - 1) / 4 are both 1; the returned
  // ids include both ends.
  EXPECT_EQ(r.value(), std::make_pair(5, 8));
  EXPECT_TRUE(m.frameRangeForTimecodes(timecodeOf("00:00:00:00"), timecodeOf("00:59:59:00")).isNull());
}

}  // namespace
