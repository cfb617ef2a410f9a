/*
 * Checks the value curve by its keys, tangents and evaluation. Curves are built key by key,
 * changed through the tangent and slope setters, and then read back as slopes, values and ranges
 * that can be worked out by hand or by sampling. Much depends on the end tangent type: by default
 * it overrides the outer sides of the first and last key with flat ones, and tests that need the
 * keys' own tangents there set it to VtTangentNone. The last test runs the same operations on the
 * three-component curve.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtFCurve.h"

namespace {

class FCurveTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

VtFCurve splineCurve(std::initializer_list<std::pair<float, float>> keys, int endType = VtTangentFlat) {
  VtFCurve c;
  c.setEndTangentType(endType);
  for (auto& k : keys) c.addKey(VtTangentSpline, nullptr, k.first, k.second);
  return c;
}

// Least and greatest value of dense samples over [a, b], ends included.
void sampledRange(const VtFCurve& c, float a, float b, float& min, float& max) {
  min = max = c.evaluate(a);
  // The longest interval used, 0.2 to 3.7, gives steps of 0.000175, fine enough for the tolerance
  // of 0.001.
  const int steps = 20000;
  for (int i = 1; i <= steps; ++i) {
    float v = c.evaluate(a + (b - a) * float(i) / float(steps));
    min = std::min(min, v);
    max = std::max(max, v);
  }
}

TEST_F(FCurveTest, OneKeyHoldsItsValueWithTheFlatEnds) {
  VtFCurve c;
  EXPECT_EQ(c.endTangentType(), VtTangentFlat);
  // The key is a spline, but a lone key has two outer sides, and the flat ends set both slopes to
  // 0.
  c.addKey(VtTangentSpline, nullptr, 1.0f, 5.0f);
  for (float t : {-10.0f, 0.0f, 1.0f, 1.5f, 100.0f}) {
    EXPECT_EQ(c.evaluate(t), 5.0f) << t;
    EXPECT_EQ(c.slopeAt(t), 0.0f) << t;
  }
}

TEST_F(FCurveTest, WithoutEndOverrideSplineEndsExtrapolateTheSecant) {
  VtFCurve c = splineCurve({{0, 0}, {1, 1}}, VtTangentNone);
  for (int i = 0; i < 2; ++i)
    for (int side : {VtSideIn, VtSideOut}) EXPECT_EQ(c.slope(i, side), 1.0f);
  EXPECT_FLOAT_EQ(c.evaluate(0.5f), 0.5f);
  // Beyond the keys the curve runs on straight with the end slope: 1 + 1 * (2 - 1) = 2, and 0 + 1
  // * (-1 - 0) = -1.
  EXPECT_FLOAT_EQ(c.evaluate(2.0f), 2.0f);
  EXPECT_FLOAT_EQ(c.evaluate(-1.0f), -1.0f);
}

TEST_F(FCurveTest, FlatEndsAndCentralDifferenceGiveZeroSlopes) {
  VtFCurve c = splineCurve({{0, 0}, {1, 1}, {2, 0}});
  for (int i = 0; i < 3; ++i)
    for (int side : {VtSideIn, VtSideOut}) EXPECT_EQ(c.slope(i, side), 0.0f) << i << " " << side;
  EXPECT_FLOAT_EQ(c.evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(c.evaluate(1.5f), 0.5f);
  EXPECT_EQ(c.evaluate(1.0f), 1.0f);
}

TEST_F(FCurveTest, OnAKeyTheSlopeIsTheMeanOfItsSides) {
  VtFCurve c = splineCurve({{0, 0}, {1, 2}, {3, 2}}, VtTangentNone);
  c.setTangentType(1, VtSideIn, VtTangentLinear);
  c.setTangentType(1, VtSideOut, VtTangentFlat);
  // Linear takes the segment's own slope, (2 - 0) / (1 - 0) = 2. With flat on the other side, the
  // mean at the key is 1.
  EXPECT_EQ(c.slope(1, VtSideIn), 2.0f);
  EXPECT_EQ(c.slope(1, VtSideOut), 0.0f);
  EXPECT_EQ(c.evaluate(1.0f), 2.0f);
  EXPECT_EQ(c.slopeAt(1.0f), 1.0f);
}

TEST_F(FCurveTest, AddingAtAnExistingTimeReplacesOnlyTheValue) {
  VtFCurve c;
  c.setEndTangentType(VtTangentNone);  // a lone key's sides are both outer
  bool isNew = false;
  EXPECT_EQ(c.addKey(VtTangentFixed, &isNew, 2.0f, 1.0f), 0);
  EXPECT_TRUE(isNew);
  c.setSlope(0, VtSideBoth, 0.25f);
  // The linear type asked for here is dropped, and so is the broken state that comes with it: the
  // key keeps type, flag and slope, and takes only the value.
  EXPECT_EQ(c.addKey(VtTangentLinear, &isNew, 2.0f, 7.0f), 0);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(c.keyCount(), 1);
  EXPECT_EQ(c.keyValue(0), 7.0f);
  EXPECT_EQ(c.tangentType(0, VtSideBoth), VtTangentFixed);
  EXPECT_TRUE(c.tangentFlag(0));
  EXPECT_EQ(c.slope(0, VtSideIn), 0.25f);
}

TEST_F(FCurveTest, LinearKeysAreBrokenOthersUnified) {
  struct Case {
    int type;
    bool unified;
  } cases[] = {
      {VtTangentSpline, true}, {VtTangentFixed, true}, {VtTangentFlat, true}, {VtTangentLinear, false}};
  for (const Case& k : cases) {
    VtFCurve c;
    c.addKey(k.type, nullptr, 0.0f, 0.0f);
    EXPECT_EQ(c.tangentFlag(0), k.unified) << k.type;
    // tangentType() gives the key's own type, even on outer sides under the default flat ends; the
    // override shows in the slopes.
    EXPECT_EQ(c.tangentType(0, VtSideIn), k.type);
    EXPECT_EQ(c.tangentType(0, VtSideOut), k.type);
  }
}

TEST_F(FCurveTest, ASplineSideFacingAnotherTypeIsFrozenAsFixed) {
  VtFCurve c;
  c.setEndTangentType(VtTangentNone);
  c.addKey(VtTangentSpline, nullptr, 0.0f, 0.0f);
  // Two types given one by one make a broken key, even if they are the same.
  c.addKey(VtTangentSpline, VtTangentSpline, nullptr, 1.0f, 1.0f);
  c.addKey(VtTangentSpline, nullptr, 2.0f, 4.0f);
  EXPECT_FALSE(c.tangentFlag(1));
  EXPECT_EQ(c.slope(1, VtSideIn), 2.0f);  // (4 - 0) / (2 - 0)

  // A spline slope belongs to both sides, so the in side cannot stay spline next to a flat one. It
  // turns fixed and keeps its last slope, 2.
  c.setTangentType(1, VtSideOut, VtTangentFlat);
  EXPECT_EQ(c.tangentType(1, VtSideIn), VtTangentFixed);
  EXPECT_EQ(c.tangentType(1, VtSideOut), VtTangentFlat);
  EXPECT_EQ(c.slope(1, VtSideIn), 2.0f);
  EXPECT_EQ(c.slope(1, VtSideOut), 0.0f);

  // For the same reason, setting one side to spline makes the other spline too.
  c.setTangentType(1, VtSideIn, VtTangentSpline);
  EXPECT_EQ(c.tangentType(1, VtSideIn), VtTangentSpline);
  EXPECT_EQ(c.tangentType(1, VtSideOut), VtTangentSpline);
  EXPECT_EQ(c.slope(1, VtSideOut), 2.0f);
}

TEST_F(FCurveTest, UnifyingKeepsMatchingTypesAndOtherwiseMakesSpline) {
  VtFCurve c;
  c.addKey(VtTangentFlat, VtTangentLinear, nullptr, 0.0f, 0.0f);
  c.addKey(VtTangentFlat, VtTangentFlat, nullptr, 1.0f, 0.0f);
  c.setTangentFlag(0, true);
  c.setTangentFlag(1, true);
  EXPECT_EQ(c.tangentType(0, VtSideIn), VtTangentSpline);
  EXPECT_EQ(c.tangentType(0, VtSideOut), VtTangentSpline);
  EXPECT_EQ(c.tangentType(1, VtSideIn), VtTangentFlat);
  EXPECT_EQ(c.tangentType(1, VtSideOut), VtTangentFlat);
  EXPECT_TRUE(c.tangentFlag(0));
  EXPECT_TRUE(c.tangentFlag(1));
}

TEST_F(FCurveTest, NeighbourIndices) {
  VtFCurve c = splineCurve({{1, 0}, {2, 0}, {4, 0}});
  struct Case {
    float time;
    // previous and next leave out a key at the time itself, so at 2.0 they are 0 and 2 while the
    // key found is 1. -1 stands for none.
    int previous, next, at;
  } cases[] = {{0.0f, -1, 0, -1}, {1.0f, -1, 1, 0}, {2.0f, 0, 2, 1},
               {3.0f, 1, 2, -1},  {4.0f, 1, -1, 2}, {5.0f, 2, -1, -1}};
  for (const Case& k : cases) {
    EXPECT_EQ(c.previousKeyIndex(k.time), k.previous) << k.time;
    EXPECT_EQ(c.nextKeyIndex(k.time), k.next) << k.time;
    EXPECT_EQ(c.keyIndexAt(k.time), k.at) << k.time;
  }
  float first, last;
  ASSERT_TRUE(c.timeRange(first, last));
  EXPECT_EQ(first, 1.0f);
  EXPECT_EQ(last, 4.0f);
  EXPECT_FALSE(VtFCurve().timeRange(first, last));
}

TEST_F(FCurveTest, ReverseMirrorsTheCurveInTime) {
  VtFCurve c = splineCurve({{1, 0}, {2, 3}, {4, 1}}, VtTangentNone);
  c.setTangentType(1, VtSideBoth, VtTangentFixed);
  c.setSlope(1, VtSideBoth, 0.5f);
  VtFCurve r = c;
  // Each time t becomes first + last - t, here 5 - t, so the inner key moves from 2 to 3. Slopes
  // change sign, or the mirrored values would not match.
  r.reverse();
  ASSERT_EQ(r.keyCount(), 3);
  EXPECT_EQ(r.keyTime(0), 1.0f);
  EXPECT_EQ(r.keyTime(1), 3.0f);
  EXPECT_EQ(r.keyTime(2), 4.0f);
  // 0.125 is exact in binary, so t reaches 5 without drift; the loop also covers the straight runs
  // outside the keys.
  for (float t = 0.0f; t <= 5.0f; t += 0.125f) EXPECT_NEAR(r.evaluate(5.0f - t), c.evaluate(t), 1e-5) << t;
}

TEST_F(FCurveTest, RangeMatchesDenseSampling) {
  VtFCurve c = splineCurve({{0, 0}, {1, 3}, {2, -1}, {4, 2}}, VtTangentNone);
  c.setTangentType(2, VtSideBoth, VtTangentFixed);
  // With slope -2 at the value -1 the curve dips further after the key, so the least value there
  // lies inside a segment and not on a key.
  c.setSlope(2, VtSideBoth, -2.0f);
  struct Interval {
    float a, b;
  } intervals[] = {{0.1f, 0.9f},   {0.2f, 3.7f}, {-1.0f, 0.5f}, {1.2f, 1.9f}, {3.0f, 6.0f},
                   {-3.0f, -1.0f}, {5.0f, 7.0f}, {1.0f, 1.0f},  {0.5f, 0.5f}};
  for (const Interval& k : intervals) {
    float min, max, smin, smax;
    c.range(k.a, k.b, min, max);
    sampledRange(c, k.a, k.b, smin, smax);
    EXPECT_NEAR(min, smin, 1e-3) << k.a << ".." << k.b;
    EXPECT_NEAR(max, smax, 1e-3) << k.a << ".." << k.b;
  }
}

TEST_F(FCurveTest, RangeFindsTheSegmentPeak) {
  // y = 4s - 4s^2 on [0, 1]: the peak 1 lies inside, both ends are lower.
  VtFCurve c;
  c.setEndTangentType(VtTangentNone);
  c.addKey(VtTangentFixed, nullptr, 0.0f, 0.0f);
  c.addKey(VtTangentFixed, nullptr, 1.0f, 0.0f);
  c.setSlope(0, VtSideBoth, 4.0f);
  c.setSlope(1, VtSideBoth, -4.0f);
  float min, max;
  // The peak is at 0.5. At 0.1 and 0.9 the curve has 0.4 - 0.04 = 0.36, the least value of the
  // interval.
  c.range(0.1f, 0.9f, min, max);
  EXPECT_FLOAT_EQ(max, 1.0f);
  EXPECT_FLOAT_EQ(min, c.evaluate(0.1f));
  // Before the first key the extrapolated value at the start counts.
  c.range(-1.0f, 0.5f, min, max);
  EXPECT_FLOAT_EQ(min, -4.0f);
  EXPECT_FLOAT_EQ(max, 1.0f);
}

TEST_F(FCurveTest, InsertKeyAtKeepsTheShape) {
  // With fixed neighbours the split cubic is the same cubic.
  VtFCurve c;
  c.setEndTangentType(VtTangentNone);
  c.addKey(VtTangentFixed, nullptr, 0.0f, 0.0f);
  c.addKey(VtTangentFixed, nullptr, 2.0f, 4.0f);
  c.setSlope(0, VtSideBoth, 1.0f);
  c.setSlope(1, VtSideBoth, -2.0f);
  VtFCurve before = c;
  bool isNew = false;
  // The new key takes value and slope from the curve: the cubic is -1.25 t^3 + 3 t^2 + t, so at
  // 0.5 the value is 1.09375 and the slope 3.0625.
  int i = c.insertKeyAt(VtTangentFixed, &isNew, 0.5f);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(c.keyCount(), 3);
  for (float t = -1.0f; t <= 3.0f; t += 0.125f) EXPECT_NEAR(c.evaluate(t), before.evaluate(t), 1e-4) << t;
  EXPECT_EQ(c.insertKeyAt(VtTangentFixed, &isNew, 2.0f), 2);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(c.keyCount(), 3);
}

TEST_F(FCurveTest, CopyKeyCarriesTypesAndFixedSlopes) {
  VtFCurve source;
  source.setEndTangentType(VtTangentNone);
  source.addKey(VtTangentFixed, VtTangentLinear, nullptr, 1.0f, 3.0f);
  source.setSlope(0, VtSideIn, 0.75f);
  VtFCurve target;
  target.setEndTangentType(VtTangentNone);
  target.copyKey(source, 0, 10.0f);
  ASSERT_EQ(target.keyCount(), 1);
  EXPECT_EQ(target.keyTime(0), 11.0f);
  EXPECT_EQ(target.keyValue(0), 3.0f);
  EXPECT_FALSE(target.tangentFlag(0));
  EXPECT_EQ(target.tangentType(0, VtSideIn), VtTangentFixed);
  EXPECT_EQ(target.tangentType(0, VtSideOut), VtTangentLinear);
  EXPECT_EQ(target.slope(0, VtSideIn), 0.75f);

  // Onto an existing key: the unified source makes the target unified.
  VtFCurve unified;
  unified.setEndTangentType(VtTangentNone);
  unified.addKey(VtTangentFixed, nullptr, 0.0f, 5.0f);
  unified.setSlope(0, VtSideBoth, -1.5f);
  // 0 + 11 lands on the key from above. Unlike addKey(), copying replaces its types, slopes and
  // flag as well as the value.
  target.copyKey(unified, 0, 11.0f);
  EXPECT_EQ(target.keyValue(0), 5.0f);
  EXPECT_TRUE(target.tangentFlag(0));
  EXPECT_EQ(target.tangentType(0, VtSideOut), VtTangentFixed);
  EXPECT_EQ(target.slope(0, VtSideOut), -1.5f);
}

TEST_F(FCurveTest, RemoveAndClear) {
  VtFCurve c = splineCurve({{0, 0}, {1, 1}, {2, 0}});
  c.removeKeyAt(1.0f);
  ASSERT_EQ(c.keyCount(), 2);
  EXPECT_EQ(c.keyTime(1), 2.0f);
  c.removeKeyAt(9.0f);  // after the last key: the last key
  ASSERT_EQ(c.keyCount(), 1);
  EXPECT_EQ(c.keyTime(0), 0.0f);
  c.clear();
  EXPECT_EQ(c.keyCount(), 0);
  c.removeKeyAt(0.0f);
  EXPECT_EQ(c.evaluate(1.0f), 0.0f);
  float min, max;
  c.range(0.0f, 1.0f, min, max);
  EXPECT_EQ(min, 0.0f);
  EXPECT_EQ(max, 0.0f);
}

TEST_F(FCurveTest, DefaultEndSlopeIsNotCopiedButSurvivesAssignment) {
  VtFCurve c;
  c.setEndTangentType(VtTangentFixed);
  c.setDefaultEndSlope(2.0f);
  c.addKey(VtTangentSpline, nullptr, 0.0f, 0.0f);
  c.addKey(VtTangentSpline, nullptr, 1.0f, 1.0f);
  // A fixed end override takes its slope from the default end slope, and the run before the first
  // key follows it: 0 + 2 * (-1) = -2.
  EXPECT_EQ(c.slope(0, VtSideIn), 2.0f);
  EXPECT_EQ(c.evaluate(-1.0f), -2.0f);

  VtFCurve copy(c);
  copy.setKeyValue(0, 0.0f);                 // dirty: the slopes are derived again
  EXPECT_EQ(copy.slope(0, VtSideIn), 2.0f);  // the stored fixed slope stays
  copy.setSlope(0, VtSideIn, 0.0f);
  copy.setKeyValue(0, 0.0f);
  EXPECT_EQ(copy.slope(0, VtSideIn), 0.0f);  // no default slope to restore it

  VtFCurve assigned;
  assigned.setDefaultEndSlope(3.0f);
  // Assignment brings over the keys but leaves the target its own default end slope.
  assigned = copy;
  EXPECT_EQ(assigned.defaultEndSlope(), 3.0f);
}

TEST_F(FCurveTest, EqualityIsApproximateIdentityExact) {
  VtFCurve a = splineCurve({{0, 0}, {1, 1}});
  VtFCurve b = splineCurve({{0, 0}, {1, 1.00005f}});
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a.isIdentical(b));
  // A value off by 0.00005 still counts as equal, one off by 0.001 does not.
  VtFCurve c = splineCurve({{0, 0}, {1, 1.001f}});
  EXPECT_FALSE(a == c);
  VtFCurve d = splineCurve({{0, 0}, {1, 1}});
  d.setTangentFlag(1, false);
  EXPECT_FALSE(a == d);
  EXPECT_TRUE(a.isIdentical(splineCurve({{0, 0}, {1, 1}})));
}

TEST_F(FCurveTest, MemorySizeGrowsPerKey) {
  VtFCurve c;
  long empty = c.memorySize();
  c.addKey(VtTangentSpline, nullptr, 0.0f, 0.0f);
  c.addKey(VtTangentSpline, nullptr, 1.0f, 0.0f);
  long perKey = (c.memorySize() - empty) / 2;
  // More than the bare key record must be counted for each key.
  EXPECT_GT(perKey, long(sizeof(VtBasicCurve<float>::Key)));
}

TEST_F(FCurveTest, PointCurveDrivesThreeCurves) {
  VtPointFCurve p;
  bool isNew = false;
  p.addKey(VtTangentSpline, &isNew, 0.0f, VtPoint(0, 0, 0));
  EXPECT_TRUE(isNew);
  p.addKey(VtTangentSpline, nullptr, 1.0f, VtPoint(2, 4, 6));
  p.addKey(VtTangentSpline, nullptr, 2.0f, VtPoint(0, 0, 0));
  EXPECT_EQ(p.keyCount(), 3);
  // The outer slopes are flat and the inner ones (0 - 0) / (2 - 0) = 0, so halfway in time is
  // halfway in value.
  VtPoint v = p.evaluate(0.5f);
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, 2.0f);
  EXPECT_FLOAT_EQ(v.z, 3.0f);
  p.setTangentType(1, VtSideBoth, VtTangentFlat);
  EXPECT_EQ(p.z().tangentType(1, VtSideOut), VtTangentFlat);
  VtPointFCurve q = p;
  EXPECT_TRUE(q == p);
  EXPECT_TRUE(q.isIdentical(p));
  q.setKeyValue(1, VtPoint(2, 4, 7));
  EXPECT_FALSE(q == p);
  float t;
  VtPoint k;
  q.getKey(t, k, 1);
  EXPECT_EQ(t, 1.0f);
  EXPECT_EQ(k.z, 7.0f);
  // The key times 0, 1, 2 mirror onto themselves, so the middle key is still found at 1.0.
  q.reverse();
  EXPECT_EQ(q.keyValue(0).x, 0.0f);
  q.removeKeyAt(1.0f);
  EXPECT_EQ(q.keyCount(), 2);
  EXPECT_EQ(q.y().keyCount(), 2);
}

}  // namespace
