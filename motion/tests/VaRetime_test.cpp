// Frame interpolation and motion retiming.
#include "motion/VaRetime.h"

#include <cmath>

#include "motion/VaBodyValues.h"
#include "motion/VaGraphicMapping.h"
#include "motion/tests/MotionTestSupport.h"

namespace {

using pvtest::idsOf;
typedef std::vector<int> Ids;

class VaRetimeTest : public pvtest::MotionTest {};

// One body whose rotations are driven by variables 1-3 (X, Y, Z) and X translation by 4.
VaLoadedMapping threeRotations() {
  VaLoadedMapping m;
  // The second array gives the variable that drives each slot, translations before rotations, and
  // 0 leaves a slot undriven. Variable ids count from 1, so variable 4 is values[3] of a frame.
  m.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{4, 0, 0, 1, 2, 3}));
  return m;
}

// Frames 1..n of n variables where variable k of frame f is f * (k + 1) / 10.
VaMotion ramp(int frames, int vars) {
  // The constructor takes the variable count first, the reverse of this helper's own parameters.
  // As an example of the fill, frame 3 gets 0.3 in values[0] and 0.6 in values[1].
  VaMotion m(vars, frames);
  for (VaFrame* f : m.frames)
    for (int k = 0; k < vars; ++k) f->values[k] = float(f->id * (k + 1)) / 10.0f;
  return m;
}

// The ends of the interval must reproduce frames A and B. The three rotation variables are
// compared as a matrix and not one by one, because different angle triples can describe the same
// orientation. Values 3 and 4, a translation and a variable the body does not use, must match
// directly.
TEST_F(VaRetimeTest, InterpolateValuesAndOrientations) {
  const VaLoadedMapping mapping = threeRotations();
  const VaFrame a(1, VtFloatArray{0.1f, 0.2f, 0.3f, 1, 5});
  const VaFrame b(2, VtFloatArray{0.4f, -0.2f, 0.9f, 3, 7});
  for (float s : {0.0f, 1.0f}) {
    VaFrame f(a);
    f.interpolate(a, b, mapping, 0, s);
    const VaFrame& end = s == 0 ? a : b;
    EXPECT_NEAR(f.values[3].value, end.values[3].value, 1e-6);
    EXPECT_NEAR(f.values[4].value, end.values[4].value, 1e-6);
    VtMatrix3 got, want;
    VaDrivenRotationMatrix(got, f, *mapping.bodyMap(1));
    VaDrivenRotationMatrix(want, end, *mapping.bodyMap(1));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-5) << s;
  }
  // With a single driven rotation the angle itself can be checked: halfway between 0.1 and 0.4 is
  // 0.25.
  VaLoadedMapping oneRotation;
  oneRotation.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 1, 0, 0}));
  VaFrame half(a);
  half.interpolate(a, b, oneRotation, 0, 0.5f);
  EXPECT_NEAR(half.values[0].value, 0.25f, 1e-6);
}

TEST_F(VaRetimeTest, AttributesAndTimecodes) {
  VaLoadedMapping mapping;
  VaUnlockedBodyMap m(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 0});
  // Declaring the attribute as FLOAT on body 1 is what lets "body1.focus" be blended as a number
  // below, while the undeclared "who" can only switch from one text to the other.
  m.attributes.append(VaBodyMapAttribute("focus", 0, VaBodyMapAttribute::FLOAT));
  mapping.addBodyMap(m);
  VaFrame a(1, 1), b(2, 1);
  a.attributes.set("who", "a");
  b.attributes.set("who", "b");
  a.attributes.set("body1.focus", "1");
  b.attributes.set("body1.focus", "3");
  a.setTimecode("master", pvtest::timecodeOf("00:00:01:00"), 0.6f);
  b.setTimecode("master", pvtest::timecodeOf("00:00:01:01"), 0.2f);
  VaFrame f(1, 1);
  // Text attributes switch at the midpoint: 0.49 still gives A's text and 0.5 already gives B's.
  // The declared number is averaged instead, (1 + 3) / 2 = 2.
  f.interpolate(a, b, mapping, 0, 0.49f);
  EXPECT_EQ(f.attributes.get("who"), "a");
  f.interpolate(a, b, mapping, 0, 0.5f);
  EXPECT_EQ(f.attributes.get("who"), "b");
  EXPECT_EQ(f.attributes.get("body1.focus"), "2");
  // Timecode and subframe are blended as one time. Counted from 00:00:01:00, A lies at 0.6 and B
  // at 1 + 0.2, so the middle is 0.9, which leaves the timecode at A's frame.
  EXPECT_EQ(f.masterTimecode.value(), pvtest::timecodeOf("00:00:01:00"));
  EXPECT_NEAR(f.subframe, 0.9f, 1e-6);

  // With 1 as the fourth argument both texts survive, B's under the name with a 2 appended. The
  // blended number yields one result, so it gets no second entry.
  VaFrame merged(1, 1);
  merged.interpolate(a, b, mapping, 1, 0.5f);
  EXPECT_EQ(merged.attributes.get("who"), "a");
  EXPECT_EQ(merged.attributes.get("who2"), "b");
  EXPECT_TRUE(merged.attributes.get("body1.focus2").isNull());

  VaFrame longer(1, 5);  // more values than A or B: nothing read past them
  longer.interpolate(a, b, mapping, 0, 0.5f);
  EXPECT_EQ(longer.values[4].value, 0.0f);
}

TEST_F(VaRetimeTest, CurvesAndCounts) {
  // The samples fall from 1 to 0, yet the curve built from them must return x for x. Code that
  // fills such a table has to keep this direction.
  VtDArray<float> samples(100, 0.0f);
  for (int i = 0; i < 100; ++i) samples[i] = 1 - float(i) / 99;
  const VtInterpFloatArrayCurve identity(samples);
  for (float x : {0.0f, 0.3f, 0.77f, 1.0f}) EXPECT_NEAR(identity.value(x), x, 1e-5);
  // Going from 1 to 11 in steps of 2 visits 1, 3, 5, 7, 9 and 11, so both ends count and the
  // result is 6, not 5.
  EXPECT_EQ(VaRetimeFrameCount(1, 11, 2, 2), 6);
  const VtInterpFloatArrayCurve ease = VaRetimeEaseCurve(10, 11, 1, 1);
  for (float x : {0.0f, 0.5f, 1.0f}) EXPECT_NEAR(ease.value(x), x, 1e-5);
}

TEST_F(VaRetimeTest, RetimingSpans) {
  const VaLoadedMapping none;
  // Frame 12 lies behind the span 1 to 11, so the results also show what happens to the frames
  // after a retimed span.
  const VaMotion source = ramp(12, 2);
  VaMotion same;
  ASSERT_TRUE(VaRetimeSpanBySpeeds(source, none, 1, 11, 1, 1, same, nullptr, nullptr, nullptr));
  // This has to be an assertion that stops the test, since the loop below indexes twelve frames.
  ASSERT_EQ(same.frameCount(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_NEAR(same.frames[i]->values[1].value, source.frames[i]->values[1].value, 1e-5);

  VaMotion faster;
  ASSERT_TRUE(VaRetimeSpanBySpeeds(source, none, 1, 11, 2, 2, faster, nullptr, nullptr, nullptr));
  EXPECT_EQ(idsOf(faster), (Ids{1, 2, 3, 4, 5, 6, 7}));  // 6 frames for the span, then frame 12 as 7

  // The frames 3 to 5 are replaced by the requested number of new ones and the rest is renumbered
  // without a gap. One new frame gives 2 + 1 + 7 = 10 frames, and none gives 2 + 7 = 9.
  VaMotion one;
  VaRetimeSpan(source, none, 3, 5, 1, one, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(idsOf(one), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_NEAR(one.frames[2]->values[0].value, 0.4f, 1e-6);  // halfway between 3 and 5
  VaMotion zero;
  VaRetimeSpan(source, none, 3, 5, 0, zero, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(idsOf(zero), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_NEAR(zero.frames[2]->values[0].value, 0.6f, 1e-6);  // the former 6

  VaMotion stopped;
  // The callback refuses frame 4. The call then returns false, but the three frames accepted
  // before stay in the output, without the refused one.
  auto stopAtFour = [](void*, VaMotion&, void*, int id, float) { return id < 4; };
  EXPECT_FALSE(VaRetimeSpan(source, none, 1, 11, 11, stopped, nullptr, stopAtFour, nullptr, nullptr));
  EXPECT_EQ(idsOf(stopped), (Ids{1, 2, 3}));
}

TEST_F(VaRetimeTest, GapsAndRefusals) {
  const VaLoadedMapping none;
  VaMotion gap = ramp(9, 1);
  // Passing false leaves the later ids as they are, so frames 4 and 6 now enclose a real gap in
  // time.
  gap.deleteFrame(5, false);
  VaMotion retimed;
  ASSERT_TRUE(VaRetimeSpan(gap, none, 3, 7, 9, retimed, nullptr, nullptr, nullptr, nullptr));
  VaFrame at;
  ASSERT_TRUE(VaMotionFrameAt(at, gap, none, 4, 6, nullptr, 0.5f));  // time 5: between 4 and 6
  EXPECT_NEAR(at.values[0].value, 0.5f, 1e-6);

  // One target serves all the refused calls, so the final check shows that none of them wrote to
  // it. The cases are a zero or negative rate, an empty source, a zero speed, a span that starts
  // on the missing frame 5 and a span that runs backwards.
  VaMotion dst;
  for (float r : {0.0f, -1.0f}) EXPECT_FALSE(VaMotionResample(dst, gap, 30, r));
  EXPECT_FALSE(VaMotionResample(dst, VaMotion(), 30, 120));
  EXPECT_FALSE(VaRetimeSpanBySpeeds(gap, none, 1, 9, 0, 1, dst, nullptr, nullptr, nullptr));
  EXPECT_FALSE(VaRetimeSpanBySpeeds(gap, none, 5, 9, 1, 1, dst, nullptr, nullptr, nullptr));
  EXPECT_FALSE(VaRetimeSpanBySpeeds(gap, none, 9, 1, 1, 1, dst, nullptr, nullptr, nullptr));
  EXPECT_TRUE(dst.isEmpty());

  VaMotion source = ramp(40, 1);
  source.deleteFrame(8, false);
  VaMotion resampled = ramp(3, 1);
  ASSERT_TRUE(VaMotionResample(resampled, source, 30, 120));
  // Frame d is source frame 4d; source frame 8 is missing, so the old frame 2 stays; no id doubles.
  EXPECT_EQ(idsOf(resampled), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Frame 1 comes from source frame 4 and frame 3 from source frame 12, which replaces the old
  // 0.3. Frame 2 keeps its old 0.2.
  EXPECT_NEAR(resampled.frames[0]->values[0].value, 0.4f, 1e-6);
  EXPECT_NEAR(resampled.frames[1]->values[0].value, 0.2f, 1e-6);
  EXPECT_NEAR(resampled.frames[2]->values[0].value, 1.2f, 1e-6);
  // An empty target has no old frame to fall back on, so id 2 is simply absent and the later ids
  // do not close up.
  VaMotion fresh;
  ASSERT_TRUE(VaMotionResample(fresh, source, 30, 120));
  EXPECT_EQ(idsOf(fresh), (Ids{1, 3, 4, 5, 6, 7, 8, 9, 10}));
}

}  // namespace
