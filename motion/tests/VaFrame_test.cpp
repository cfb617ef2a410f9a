/*
 * Checks how a frame keeps its values, timecodes and attributes. The master timecode and its
 * subframe live in fields of the frame, while each other stream is text in the attributes under
 * "$$tc_" and the stream's name. Equality therefore sees named streams through the attributes, and
 * clearing one must leave no trace there. Variable ids count from 1, so id 3 is values[2].
 */
#include "motion/VaFrame.h"

#include <cmath>

#include "motion/tests/MotionTestSupport.h"

namespace {

using pvtest::timecodeOf;

class VaFrameTest : public pvtest::MotionTest {};

TEST_F(VaFrameTest, DefaultFrameAndValues) {
  VaFrame f;
  EXPECT_EQ(f.id, 0);
  EXPECT_TRUE(f.isEmpty());
  VaStreamNameSet streams;
  f.collectTimecodeStreams(streams);
  // The master stream is listed even while its timecode is null; hasTimecode() tells whether there
  // is one.
  EXPECT_EQ(streams, VaStreamNameSet{VtStr("master")});
  EXPECT_FALSE(f.hasTimecode("master"));
  EXPECT_FALSE(f.hasTimecode("ltc"));

  VaFrame g(3, VtFloatArray{1, 2, 3});
  // Growing keeps the old values and fills the new ones with zero.
  g.setNumSysVars(5);
  ASSERT_EQ(g.numSysVars(), 5);
  EXPECT_EQ(g.values[2].value, 3.0f);
  EXPECT_EQ(g.values[4].value, 0.0f);
  g.setNumSysVars(0);
  EXPECT_EQ(g.numSysVars(), 0);
}

TEST_F(VaFrameTest, RemapTakesValuesByIdAndOutsideIdsGiveZero) {
  VaFrame f(1, VtFloatArray{10, 20, 30});
  // The list's length sets the new number of values. Id 3 fetches 30 and id 1 fetches 10, while 0,
  // 4 and -7 lie outside 1-3 and give 0.
  f.remapSysVars(VtIntArray{3, 1, 0, 4, -7, 2});
  ASSERT_EQ(f.numSysVars(), 6);
  const float expected[] = {30, 10, 0, 0, 0, 20};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f.values[k].value, expected[k]) << k;
}

TEST_F(VaFrameTest, EqualityIgnoresSubframeOnly) {
  VaFrame a(1, VtFloatArray{1, 2});
  VaFrame b(a);
  b.subframe = 0.5f;
  EXPECT_TRUE(a == b);
  b.masterTimecode = timecodeOf("01:00:00:00");
  EXPECT_FALSE(a == b);
  VaFrame c(a);
  c.values[1] = NAN;
  VaFrame d(c);
  EXPECT_FALSE(c == d);  // a NaN never equals
  VaFrame e(a);
  e.attributes.set("x", "1");
  EXPECT_FALSE(a == e);
  const VaFrame& self = e;  // through a reference: a self-assignment on purpose
  e = self;
  EXPECT_EQ(e.attributes.get("x"), "1");
}

TEST_F(VaFrameTest, NamedStreamsHoldTimecodeText) {
  const VtTimecode tc = timecodeOf("01:02:03:04");
  VaFrame f(1, 2);
  const VaFrame before(f);
  f.setTimecode("ltc", tc, 0.25f);
  // The subframe follows the frame number as four decimals, so 0.25 becomes ".2500".
  EXPECT_EQ(f.attributes.get("$$tc_ltc"), "01:02:03:04.2500");
  VtTimecode got;
  float sub;
  ASSERT_TRUE(f.getTimecode("ltc", &got, &sub));
  EXPECT_EQ(got, tc);
  EXPECT_FLOAT_EQ(sub, 0.25f);

  // A subframe of -1 stands for none: the text gets no suffix, and reading it gives -1 again.
  f.setTimecode("ltc", tc, -1.0f);
  EXPECT_EQ(f.attributes.get("$$tc_ltc"), "01:02:03:04");
  ASSERT_TRUE(f.getTimecode("ltc", &got, &sub));
  EXPECT_EQ(sub, -1.0f);

  VaStreamNameSet streams;
  f.collectTimecodeStreams(streams);
  EXPECT_EQ(streams, (VaStreamNameSet{VtStr("ltc"), VtStr("master")}));

  f.clearTimecode("ltc");
  // Removing the last attribute also drops the list, which lets the frame equal one that never had
  // attributes.
  EXPECT_EQ(f.attributes.list(), nullptr);
  EXPECT_TRUE(f == before);

  // An attribute with the right prefix but unreadable text counts as no timecode.
  f.attributes.set("$$tc_bad", "not a timecode");
  EXPECT_FALSE(f.hasTimecode("bad"));
  EXPECT_FALSE(f.getTimecode("bad", &got, &sub));
}

TEST_F(VaFrameTest, MasterTimecodeAndSubframe) {
  VaFrame f(1, 1);
  f.setTimecode("master", timecodeOf("00:00:01:00"), 0.75f);
  EXPECT_TRUE(f.hasTimecode("master"));
  EXPECT_EQ(f.subframe, 0.75f);
  EXPECT_EQ(f.timecode("master"), timecodeOf("00:00:01:00"));
  f.clearTimecode("master");
  EXPECT_TRUE(f.masterTimecode.isNull());
}

TEST_F(VaFrameTest, AddAttributesRenamedCountsFromTwo) {
  VaFrame a, b;
  a.attributes.set("x", "a");
  a.attributes.set("x2", "a2");
  b.attributes.set("x", "b");
  b.attributes.set("y", "by");
  b.attributes.set("skip", "s");
  const VaStreamNameSet excluded{VtStr("skip")};
  // Both x and x2 are taken, so b's x becomes x3; y is free and keeps its name.
  a.addAttributesRenamed(b, &excluded);
  EXPECT_EQ(a.attributes.get("x3"), "b");
  EXPECT_EQ(a.attributes.get("y"), "by");
  EXPECT_TRUE(a.attributes.get("skip").isNull());
  // Source and target are the same list here, so the pairs appended on the way must not be visited
  // in turn. The first x becomes x4, as x2 and x3 exist by now.
  a.addAttributesRenamed(a);  // with itself: every pair once more, renamed
  EXPECT_EQ(a.attributes.get("x4"), "a");
  EXPECT_EQ(a.attributes.get("y2"), "by");
}

struct InterpolationCase {
  const char* a;
  float subA;
  const char* b;
  float subB;
  float t;
  const char* expected;
  float expectedSub;
};

TEST_F(VaFrameTest, InterpolateTimecode) {
  // Frame and subframe are interpolated as one number. In the second case 0.6 to 1.2 at t = 0.5
  // gives 0.9, still in the first frame; at t = 1 the result is 1.2, which is the next frame with
  // subframe 0.2.
  const InterpolationCase cases[] = {
      {"00:00:01:00", 0.2f, "00:00:01:00", 0.6f, 0.5f, "00:00:01:00", 0.4f},
      {"00:00:01:00", 0.6f, "00:00:01:01", 0.2f, 0.5f, "00:00:01:00", 0.9f},
      {"00:00:01:00", 0.6f, "00:00:01:01", 0.2f, 1.0f, "00:00:01:01", 0.2f},
  };
  for (const InterpolationCase& c : cases) {
    VaFrame a, b;
    a.setTimecode("master", timecodeOf(c.a), c.subA);
    b.setTimecode("master", timecodeOf(c.b), c.subB);
    VtTimecode tc;
    float sub;
    VaInterpolateTimecode(a, b, c.t, &tc, &sub);
    EXPECT_EQ(tc, timecodeOf(c.expected)) << c.a << " " << c.b << " " << c.t;
    EXPECT_NEAR(sub, c.expectedSub, 1e-6) << c.a << " " << c.b << " " << c.t;
  }
}

}  // namespace
