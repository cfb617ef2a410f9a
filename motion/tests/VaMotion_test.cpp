/*
 * Exercises VaMotion as a list of frames addressed by id: searching, inserting, deleting,
 * renumbering and copying, along with attributes and system variable counts. Many tests build a
 * motion with motionWithIds, run one operation and compare idsOf with the expected ids. Since
 * motionWithIds gives frame 3 a first value of 30, values[0] also tells which original frame ended
 * up under a new id.
 */
#include "motion/VaMotion.h"

#include "motion/tests/MotionTestSupport.h"

namespace {

using pvtest::idsOf;
using pvtest::motionWithIds;
typedef std::vector<int> Ids;

class VaMotionTest : public pvtest::MotionTest {};

TEST_F(VaMotionTest, SearchesByFrameId) {
  const VaMotion m = motionWithIds({1, 2, 4});
  EXPECT_EQ(m.nextFrameId(2, 1), 4);
  EXPECT_EQ(m.nextFrameId(3, 1), 4);
  EXPECT_EQ(m.nextFrameId(4, 1), -1);
  // The second argument counts frames, not ids: two steps from 1 pass 2 and reach 4. The starting
  // id need not exist, and zero steps hand it back even when it is not a frame.
  EXPECT_EQ(m.nextFrameId(1, 2), 4);
  EXPECT_EQ(m.nextFrameId(3, 0), 3);
  EXPECT_EQ(m.previousFrameId(3, 1), 2);
  EXPECT_EQ(m.previousFrameId(1, 1), -1);
  EXPECT_EQ(m.previousFrameId(9, 3), 1);
  EXPECT_EQ(m.countFramesInRange(2, 4), 2);

  const VaMotion gaps = motionWithIds({2, 6});
  // Id 4 is equally far from 2 and 6, so the direction only breaks the tie. From 5 the closer 6
  // wins either way, and from 1 a search backwards still finds 2.
  EXPECT_EQ(gaps.nearestFrameId(4, VA_SEARCH_NEXT), 6);
  EXPECT_EQ(gaps.nearestFrameId(4, VA_SEARCH_PREVIOUS), 2);
  EXPECT_EQ(gaps.nearestFrameId(5, VA_SEARCH_NEXT), 6);
  EXPECT_EQ(gaps.nearestFrameId(5, VA_SEARCH_PREVIOUS), 6);
  EXPECT_EQ(gaps.nearestFrameId(1, VA_SEARCH_PREVIOUS), 2);
  EXPECT_EQ(VaMotion().nearestFrameId(1, VA_SEARCH_NEXT), -1);

  const VaMotion runs = motionWithIds({1, 2, 3, 7, 8});
  EXPECT_EQ(runs.lastIdOfRun(1), 3);
  EXPECT_EQ(runs.lastIdOfRun(7), 8);
  EXPECT_EQ(runs.lastIdOfRun(5), -1);
  // Ids 2 and 3 are taken, so the search runs on to 4; from 6 it passes 7 and 8 to reach 9.
  EXPECT_EQ(runs.firstUnusedIdAfter(1), 4);
  EXPECT_EQ(runs.firstUnusedIdAfter(3), 4);
  EXPECT_EQ(runs.firstUnusedIdAfter(6), 9);
  VtIntArray missing;
  runs.missingFrameIds(3, 7, missing);
  EXPECT_EQ(std::vector<int>(missing.begin(), missing.end()), (Ids{4, 5, 6}));
  VtIntArray none;
  runs.missingFrameIds(4, 7, none);  // 4 is not a frame
  EXPECT_EQ(none.count(), 0);
}

TEST_F(VaMotionTest, InsertPlacesARepeatedIdSecond) {
  VaMotion m = motionWithIds({1, 3, 5});
  VaFrame f(3, 1);
  f.values[0] = 99;
  m.insertFrame(f);
  m.insertFrame(VaFrame(0, 1));
  m.insertFrame(VaFrame(9, 1));
  EXPECT_EQ(idsOf(m), (Ids{0, 1, 3, 3, 5, 9}));
  EXPECT_EQ(m.frames[3]->values[0].value, 99.0f);
  f.values[0] = 7;
  EXPECT_EQ(m.updateFrame(f)->values[0].value, 7.0f);
  // An id without a frame, here 4, is reported by a null result.
  EXPECT_EQ(m.updateFrame(VaFrame(4, 1)), nullptr);
}

struct DeleteCase {
  const char* what;
  Ids ids;
  bool renumber;
  Ids remaining;
  int result;
};

TEST_F(VaMotionTest, DeleteFrames) {
  // Renumbering lowers each remaining id by the number of listed ids below it. Listing 0 and 2
  // turns 1 into 0 and 3 into 1, and the result is 2 although only one frame goes.
  const DeleteCase cases[] = {
      {"renumbered", {2, 4}, true, {1, 2, 3}, 2},
      {"kept", {2, 4}, false, {1, 3, 5}, 2},
      {"an id below the frames counts", {0, 2}, true, {0, 1, 2, 3}, 2},
      {"ids past the end are not consumed", {5, 8, 9}, true, {1, 2, 3, 4}, 1},
      {"nothing listed", {}, true, {1, 2, 3, 4, 5}, 0},
  };
  for (const DeleteCase& c : cases) {
    VaMotion m = motionWithIds({1, 2, 3, 4, 5});
    VtIntArray ids;
    for (int id : c.ids) ids.append(id);
    EXPECT_EQ(m.deleteFrames(ids, c.renumber), c.result) << c.what;
    EXPECT_EQ(idsOf(m), c.remaining) << c.what;
  }
  VaMotion m = motionWithIds({1, 2, 3, 4, 5});
  m.deleteFrames(VtIntArray{2, 4}, true);
  EXPECT_EQ(m.frames[1]->values[0].value, 30.0f);  // the former frame 3
}

TEST_F(VaMotionTest, DeleteWrappers) {
  VaMotion odd = motionWithIds({1, 2, 3, 4, 5, 6});
  // Only 3 and 5 are odd and inside 2 to 6; frame 1 lies outside the range and stays.
  odd.deleteOddFrames(2, 6, false);
  EXPECT_EQ(idsOf(odd), (Ids{1, 2, 4, 6}));
  VaMotion even = motionWithIds({1, 2, 3, 4, 5, 6});
  even.deleteEvenFrames(1, 5, false);
  EXPECT_EQ(idsOf(even), (Ids{1, 3, 5, 6}));
  VaMotion nth = motionWithIds({1, 2, 3, 4, 5, 6, 7});
  // The range ends may come in either order; a step of 3 removes 1, 4 and 7.
  EXPECT_EQ(nth.deleteEveryNthFrame(7, 1, 3, false), 3);
  EXPECT_EQ(idsOf(nth), (Ids{2, 3, 5, 6}));
  // A step that is zero or negative must delete nothing.
  for (int step : {0, -2}) {
    VaMotion m = motionWithIds({1, 2, 3});
    EXPECT_EQ(m.deleteEveryNthFrame(1, 3, step, true), 0);
    EXPECT_EQ(idsOf(m), (Ids{1, 2, 3}));
  }
  VaMotion crop = motionWithIds({1, 2, 3, 4, 5, 6});
  // Reversed ends again: frames 2 to 4 are kept and renumbered from 1, so the first value is 20.
  crop.cropFrames(4, 2, true);
  EXPECT_EQ(idsOf(crop), (Ids{1, 2, 3}));
  EXPECT_EQ(crop.frames[0]->values[0].value, 20.0f);
  VaMotion empty;
  EXPECT_EQ(empty.cropFrames(2, 4, true), 0);
  VaMotion one = motionWithIds({5});
  one.deleteFrame(5, true);
  EXPECT_TRUE(one.isEmpty());
}

TEST_F(VaMotionTest, ChangingIdsAndRanges) {
  VaMotion m = motionWithIds({1, 2, 3, 4});
  m.changeFrameId(2, 9);
  EXPECT_EQ(idsOf(m), (Ids{1, 3, 4, 9}));
  m.changeFrameId(5, 1);  // no such frame
  EXPECT_EQ(idsOf(m), (Ids{1, 3, 4, 9}));

  VaMotion r = motionWithIds({1, 2, 3, 5});
  // Ids are mirrored within the range as 2 + 5 - id: 5 becomes 2, 3 becomes 4 and 2 becomes 5, so
  // the gap at 4 moves to 3.
  r.reverseFrameRange(2, 5);
  EXPECT_EQ(idsOf(r), (Ids{1, 2, 4, 5}));
  EXPECT_EQ(r.frames[1]->values[0].value, 50.0f);

  VaMotion s = motionWithIds({1, 2, 3, 8});
  s.shiftFrameIds(2, 3, 3);
  EXPECT_EQ(idsOf(s), (Ids{1, 5, 6, 8}));
  // The array is indexed by old id: entries 1, 5 and 6 hold 10, 11 and 12. Frame 8 is outside 0 to
  // 7 and stays last, so the ids end up out of order.
  s.renumberFrames(0, 7, VtIntArray{0, 10, 0, 0, 0, 11, 12, 0}, false);
  EXPECT_EQ(idsOf(s), (Ids{10, 11, 12, 8}));

  VaMotion dst = motionWithIds({2, 9});
  motionWithIds({1, 2, 3}).copyFramesInto(1, 3, dst);
  EXPECT_EQ(idsOf(dst), (Ids{1, 2, 3, 9}));
  VaMotion range;
  EXPECT_EQ(motionWithIds({1, 3, 5, 7}).copyFrameRange(range, 2, 6), 5);
  EXPECT_EQ(idsOf(range), (Ids{3, 5}));

  VaMotion a = motionWithIds({1, 2});
  // The appended frames keep their spacing: 10 becomes 3, right after the last frame, and 12
  // becomes 5.
  EXPECT_EQ(a.appendFramesAfterEnd(motionWithIds({10, 12})), 3);
  EXPECT_EQ(idsOf(a), (Ids{1, 2, 3, 5}));
  VaMotion b = motionWithIds({1, 4});
  VaMotion c = motionWithIds({2, 4});
  // Merging keeps both frames with id 4 and empties the source motion.
  b.mergeFrames(c);
  EXPECT_EQ(idsOf(b), (Ids{1, 2, 4, 4}));
  EXPECT_TRUE(c.isEmpty());
  EXPECT_EQ(b.frames[2]->values[0].value, 40.0f);  // the other's frame first
}

TEST_F(VaMotionTest, CopiesAndSelfAssignment) {
  VaMotion m = motionWithIds({1, 2, 3}, 2);
  m.frames[0]->attributes.set("a", "1");
  m.setFrameRate(120);
  VaMotion& alias = m;
  m = alias;
  EXPECT_EQ(idsOf(m), (Ids{1, 2, 3}));
  VaMotion copy(m);
  EXPECT_TRUE(copy == m);
  EXPECT_EQ(copy.attribute("FRAME_RATE"), "120.000000");
  copy.frames[0]->values[0] = 5;
  EXPECT_FALSE(copy == m);
  VaMotion counted(3, 2);
  EXPECT_EQ(idsOf(counted), (Ids{1, 2}));
  EXPECT_EQ(counted.numSysVars(), 3);
  // Both sizes fit 28 bytes per frame plus 4 per system variable: 28 + 3 * 4 = 40, and 100000 *
  // (28 + 60 * 4) = 26800000.
  EXPECT_EQ(counted.frameByteSize(), 40);
  EXPECT_EQ(VaMotion::byteSize(100000, 60), 26800000LL);
}

TEST_F(VaMotionTest, AnalyzedFrames) {
  VaAnalyzedFrame four;
  four.frameId = 3;
  four.sysVars.setCount(4);
  for (int k = 0; k < 4; ++k) four.sysVars[k].value = float(k);
  VaMotion m;
  // An empty motion takes its system variable count from the first analyzed frame; later frames
  // must match it or are refused without changing the motion.
  ASSERT_TRUE(m.setAnalyzedFrame(four));
  EXPECT_EQ(m.numSysVars(), 4);
  EXPECT_EQ(idsOf(m), (Ids{3}));

  VaAnalyzedFrame five;
  five.frameId = 3;
  five.sysVars.setCount(5);
  const VaMotion before(m);
  EXPECT_FALSE(m.setAnalyzedFrame(five));
  EXPECT_TRUE(m == before);
  EXPECT_EQ(pvtest::newestMessage(),
            "The shipped analyzed frame's number of system variables (5) does not match the current motion's "
            "number of system variables (4).");

  four.sysVars[0].value = 42;
  // The same id overwrites the existing frame, while the new id 1 below is placed ahead of 3.
  m.setAnalyzedFrame(four);
  EXPECT_EQ(m.frames[0]->values[0].value, 42.0f);
  four.frameId = 1;
  m.setAnalyzedFrame(four);
  EXPECT_EQ(idsOf(m), (Ids{1, 3}));
  EXPECT_EQ(VaMotion(four).numSysVars(), 4);
}

TEST_F(VaMotionTest, FrameRateAttribute) {
  VaMotion m;
  m.setFrameRate(30);
  EXPECT_EQ(m.attribute("FRAME_RATE"), "30.000000");
  float rate = 0;
  ASSERT_TRUE(m.getFrameRate(&rate));
  EXPECT_EQ(rate, 30.0f);
  // A rate of zero removes the attribute, which then reads as an empty string.
  m.setFrameRate(0);
  EXPECT_EQ(m.attributes().count(VtStr("FRAME_RATE")), 0u);
  EXPECT_EQ(m.attribute("FRAME_RATE"), "");
  // Rejected in turn: a rate too close to zero, text that is no number, a value beyond float
  // range, and a negative rate.
  for (const char* text : {"0.0005", "abc", "1e39", "-5"}) {
    m.setAttribute("FRAME_RATE", text);
    EXPECT_FALSE(m.getFrameRate(&rate)) << text;
  }
  m.setTimecodeRate(29.97f);
  ASSERT_TRUE(m.getTimecodeRate(&rate));
  EXPECT_FLOAT_EQ(rate, 29.97f);
}

TEST_F(VaMotionTest, FrameAttributesOfAllFrames) {
  VaMotion m = motionWithIds({1, 2});
  m.frames[0]->attributes.set("b", "1");
  m.frames[1]->attributes.set("a", "1");
  m.frames[1]->attributes.set("$$tc_x", "00:00:00:00");
  // Tags are gathered over all frames and come back sorted; passing true leaves out the timecode
  // stream entry.
  EXPECT_EQ(m.frameAttributeTags(true), (std::vector<VtStr>{"a", "b"}));
  EXPECT_EQ(m.frameAttributeTags(false).size(), 3u);
  m.removeFrameAttribute("b");
  // Removing a frame's last attribute leaves a null list, not an empty one.
  EXPECT_EQ(m.frames[0]->attributes.list(), nullptr);
}

TEST_F(VaMotionTest, SysVarCountsFollowTheFrames) {
  VaMotion m = motionWithIds({1, 2}, 3);
  m.setNumSysVars(5);
  // Changing the count must resize each frame too, since the motion and its frames have to agree.
  EXPECT_EQ(m.frames[1]->numSysVars(), 5);
  m.remapSysVars(VtIntArray{2});
  EXPECT_EQ(m.numSysVars(), 1);
  EXPECT_EQ(m.frames[1]->values[0].value, 21.0f);
}

}  // namespace
