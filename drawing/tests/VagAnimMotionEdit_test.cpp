// Motion editing through an animation: transforms, gap filling, re-timing,
// smoothing, offsets, splices, motion-group trees and edited-frame blends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaMotionGroupRef.h"
#include "motion/VaRetime.h"
#include "testsupport/ErrorChain.h"

namespace {

// Body 0; A (id 1) moved along x by variable 1 and turned about z by
// variable 2; B (id 2) under A moved along x by variable 3.
class MotionEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    for (int id = 0; id < 3; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      model.bodies.append(b);
    }
    link(1, 0);
    link(2, 1);
    // Parallel arrays again: A takes entry 1 from variable 1 and entry 6 from variable 2, and B
    // below takes entry 1 from variable 3. A 0 means undriven.
    mapping.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 0, 0, 0, 0, 2}));
    mapping.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{3, 0, 0, 0, 0, 0}));
    setFrames(range(1, 30));
  }
  // Sets the link in three places, the parent pointer, the stored id and the child list, so that
  // they agree.
  void link(int child, int parent) {
    model.bodies[child]->parentBody = model.bodies[parent];
    model.bodies[child]->storedParentId = parent;
    model.bodies[parent]->children.append(model.bodies[child]);
  }
  // Both ends are included: range(1, 30) gives 30 ids, and a > b gives none.
  static std::vector<int> range(int a, int b) {
    std::vector<int> out;
    for (int f = a; f <= b; ++f) out.push_back(f);
    return out;
  }
  // Frame f: variable 1 is f, variable 2 is f / 100, variable 3 is 2f.
  void setFrames(const std::vector<int>& ids) {
    // Assigns into the same object, so the address of motion stays the same while its frames are
    // replaced.
    motion = VaMotion();
    for (int f : ids) motion.appendFrame(VaFrame(f, VtFloatArray{float(f), f / 100.0f, 2.0f * f}));
    anim.model = &model;
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
  }
  // id is a frame id, not an index, and must exist in m. var counts from 1, so variable 3 is
  // values[2].
  static float value(const VaMotion& m, int id, int var) { return m.frame(id)->values[var - 1].value; }
  static std::vector<int> ids(const VaMotion& m) {
    std::vector<int> out;
    for (const VaFrame* f : m.frames) out.push_back(f->id);
    return out;
  }
  VagBody& a() { return *model.bodies[1]; }
  VagBody& b() { return *model.bodies[2]; }

  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim anim;
};

bool abortAtOnce(VagAnim*, VaMotion*, void* calls, int) {
  // The caller must pass the address of an int as the user pointer; returning false asks the
  // running operation to stop.
  ++*static_cast<int*>(calls);
  return false;
}

TEST_F(MotionEdit, TransformingABodysMotion) {
  VtCoordSystem step;
  step.setTranslation(VtPoint(1, 0, 0));
  anim.preTransformBodyMotion(b(), step, 5, 7);
  // Frame 5 had 2 * 5 = 10 in variable 3, so a step of 1 gives 11; frame 7 goes from 14 to 15,
  // both ends included.
  EXPECT_NEAR(11.0f, value(motion, 5, 3), 1e-4);
  EXPECT_NEAR(15.0f, value(motion, 7, 3), 1e-4);
  EXPECT_NEAR(16.0f, value(motion, 8, 3), 1e-4);  // outside the range
  anim.postTransformBodyMotion(b(), step, 5, 5, false);
  // B has no rotation of its own, so applying the step before or after its motion adds the same 1:
  // 11 becomes 12.
  EXPECT_NEAR(12.0f, value(motion, 5, 3), 1e-4);
  // Frame 99 has no data, so there is nothing to write to and the call reports false.
  EXPECT_FALSE(anim.setBodyFrameFromTransform(b(), step, 99, false));
  // In model space: B's rest is A's rest, so a model-space step of 1 along
  // x is one along B's x at rest.
  anim.transformBodyMotionInModel(b(), step, 9, 9, false);
  // 18 + 1. A is turned by 0.09 at this frame, and letting that turn in would miss 19 by about
  // 0.004, more than the tolerance.
  EXPECT_NEAR(19.0f, value(motion, 9, 3), 1e-4);
}

TEST_F(MotionEdit, FillingGaps) {
  setFrames({1, 4, 6});
  VaMotion out;
  ASSERT_TRUE(anim.fillMotionGaps(1, 6, out, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), ids(out));
  EXPECT_NEAR(2.0f, value(out, 2, 1), 1e-5);  // 1/3 of the way from 1 to 4
  EXPECT_NEAR(3.0f, value(out, 3, 1), 1e-5);
  EXPECT_NEAR(5.0f, value(out, 5, 1), 1e-5);
  // Variable 3 is 8 at frame 4 and 12 at frame 6, so the made frame 5 gets 10.
  EXPECT_NEAR(10.0f, value(out, 5, 3), 1e-5);

  // An easing curve (value x squared) moves the made frames.
  VtDArray<float> table;
  for (int i = 0; i <= 10; ++i) table.append(1 - (i / 10.0f) * (i / 10.0f));
  VtInterpFloatArrayCurve squared(table);
  VaMotion easedOut;
  ASSERT_TRUE(anim.fillMotionGaps(1, 6, easedOut, &squared, nullptr, nullptr));
  // With x squared, one third of the way counts as one ninth: about 1 + 3 / 9 = 1.33 instead of 2.
  EXPECT_LT(value(easedOut, 2, 1), 2.0f - 0.1f);

  // Nothing is made after the last frame with data.
  VaMotion past;
  ASSERT_TRUE(anim.fillMotionGaps(1, 9, past, nullptr, nullptr, nullptr));
  // Asking for frames up to 9 is no failure; the output just ends at 6.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), ids(past));
}

TEST_F(MotionEdit, CallbacksThatAbortAtOnce) {
  struct Case {
    const char* what;
    std::function<bool(VaMotion&, int&)> run;
    std::vector<int> kept;  // output frame ids afterwards
  };
  const Case cases[] = {
      {"fill",
       [&](VaMotion& out, int& calls) {
         // Frames 3 and 4 are missing too, but lie before the range and are not made. The abort
         // comes before 6 and 7 are added, which leaves 1, 2, 5.
         setFrames({1, 2, 5, 8});
         return anim.fillMotionGaps(5, 8, out, nullptr, abortAtOnce, &calls);
       },
       {1, 2, 5}},
      {"retime",
       [&](VaMotion& out, int& calls) {
         setFrames(range(1, 30));
         // Re-timing works on the motion it is given, so out starts as a copy; after the abort it
         // still has all 30 frames.
         out = motion;
         return anim.retimeBodyMotion(out, nullptr, false, 3, 6, nullptr, abortAtOnce, &calls);
       },
       range(1, 30)},
      {"smooth",
       [&](VaMotion& out, int& calls) {
         setFrames(range(1, 30));
         return anim.smoothMotion(out, 3, 20, 2, abortAtOnce, &calls);
       },
       range(1, 30)},
      {"splice",
       [&](VaMotion& out, int& calls) {
         setFrames(range(1, 30));
         return VagAnim::spliceMotions(motion, 10, 20, motion, 2, &mapping, out, abortAtOnce, &anim, &calls,
                                       nullptr);
       },
       range(1, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VaMotion out;
    int calls = 0;
    EXPECT_FALSE(c.run(out, calls));
    // Exactly one call: once the callback has said no, it must not be asked again.
    EXPECT_EQ(1, calls);
    EXPECT_EQ(c.kept, ids(out));
  }
}

TEST_F(MotionEdit, RetimingAndItsGaps) {
  VaMotion out(motion);
  ASSERT_TRUE(anim.retimeBodyMotion(out, &a(), true, 1, 11, nullptr, nullptr, nullptr));
  // Evenly re-timed onto the same span: the same values.
  EXPECT_NEAR(value(motion, 6, 1), value(out, 6, 1), 1e-4);
  // B's variable is checked although A was named, since B hangs under A. Values rise evenly with
  // the frame number, so even spacing gives them back.
  EXPECT_NEAR(value(motion, 6, 3), value(out, 6, 3), 1e-4);

  // A gap: an error, false, and the output as it was.
  setFrames({1, 2, 3, 5, 6});
  VaMotion before(motion);
  out = motion;
  EXPECT_FALSE(anim.retimeBodyMotion(out, nullptr, false, 1, 6, nullptr, nullptr, nullptr));
  EXPECT_EQ("Frame 4 is missing from the motion; nothing was changed.", pvtest::newestMessage());
  EXPECT_TRUE(out == before);
  // Removes the expected error, so that it does not stay in the global chain.
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(VagAnim::smoothBodyMotion(out, motion, 1, 6, *anim.writableBodyMaps[1].get()));
  EXPECT_TRUE(out == before);
}

TEST_F(MotionEdit, Smoothing) {
  VaMotion out;
  ASSERT_TRUE(anim.smoothMotion(out, 1, 30, 0, nullptr, nullptr));
  // Zero passes still fill the output, with an exact copy.
  EXPECT_TRUE(out == motion);

  const VaMotion own(motion);
  VaMotion* ownPointer = anim.playedMotion;
  ASSERT_TRUE(anim.smoothMotion(out, 1, 30, 2, nullptr, nullptr));
  // Smoothing several times must not leave the animation playing an intermediate result: both the
  // pointer and the frames behind it are checked.
  EXPECT_EQ(ownPointer, anim.playedMotion);
  EXPECT_TRUE(*anim.playedMotion == own);
  // Linear values stay linear under smoothing.
  EXPECT_NEAR(value(motion, 15, 1), value(out, 15, 1), 1e-3);

  // An abort in the second pass: the own motion is back too.
  struct Counter {
    static bool secondPass(VagAnim*, VaMotion*, void*, int pass) { return pass < 2; }
  };
  EXPECT_FALSE(anim.smoothMotion(out, 1, 30, 3, Counter::secondPass, nullptr));
  EXPECT_EQ(ownPointer, anim.playedMotion);
}

TEST_F(MotionEdit, ExtrapolatingAndOffsets) {
  VtCoordSystem m, out;
  VagAnim::composeTransformFromAngles(m, VtPoint(1, 2, 3), VtPoint(0.3f, 0.2f, 0.1f), VtPoint(1, 1, 1));
  VagAnim::extrapolateTransform(out, m, m);
  // Both inputs are the same transform, so there is no change to carry on and the result equals
  // the input.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], out.m[r][c], 1e-5) << r << c;

  // Zero offsets at both ends change nothing.
  const VaMotion other(motion);
  anim.distributeBodyOffset(other, 5, 15, *anim.writableBodyMaps[1].get(), 0, nullptr);
  // An exact comparison: with nothing to distribute, not even rounding may alter the frames.
  EXPECT_TRUE(motion == other);
  // B moved by 1 at both ends: the frames between move by 1 too.
  motion.frame(5)->values[2].value += 1;
  motion.frame(15)->values[2].value += 1;
  anim.distributeOffsets(other, 5, 15, 0, nullptr);
  // other serves as the state before the edit: frame 10 goes from 20 to 21, because both ends
  // moved from their old values by the same 1.
  EXPECT_NEAR(value(other, 10, 3) + 1, value(motion, 10, 3), 1e-4);
  // Frame 16 lies just past the range and keeps its value.
  EXPECT_NEAR(value(other, 16, 3), value(motion, 16, 3), 1e-4);
}

TEST_F(MotionEdit, Splicing) {
  VaMotion target(motion), source;
  // The source has four variables and the target three, so the result must be widened to hold the
  // larger count.
  for (int f = 1; f <= 30; ++f) source.appendFrame(VaFrame(f, VtFloatArray{100.0f + f, 0, 0, 7}));
  VaMotion out;
  ASSERT_TRUE(
      VagAnim::spliceMotions(target, 10, 20, source, 0, &mapping, out, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(4, out.numSysVars());
  EXPECT_NEAR(5.0f, value(out, 5, 1), 1e-5);
  // Target frame 11 meets source frame 1: frame 15 is halfway, between
  // target 15 and source 5.
  EXPECT_NEAR((15.0f + 105.0f) / 2, value(out, 15, 1), 1e-4);
  // From frame 20 on the source goes on with its own steps: 10 .. 30.
  EXPECT_NEAR(110.0f, value(out, 20, 1), 1e-5);
  // Source frame 10 lands on 20, so the last one, 30, lands on 40.
  EXPECT_EQ(40, ids(out).back());

  // A target with no frame after first: the source from first + 1 on.
  VaMotion shortTarget;
  shortTarget.appendFrame(VaFrame(1, VtFloatArray{1}));
  VaMotion stepped;
  for (int f : {10, 12, 14}) stepped.appendFrame(VaFrame(f, VtFloatArray{float(f)}));
  VaMotion joined;
  ASSERT_TRUE(VagAnim::spliceMotions(shortTarget, 1, 5, stepped, 0, &mapping, joined, nullptr, nullptr,
                                     nullptr, nullptr));
  // The source's gaps of 2 are kept: 10, 12, 14 become 2, 4, 6 behind target frame 1.
  EXPECT_EQ((std::vector<int>{1, 2, 4, 6}), ids(joined));
}

TEST_F(MotionEdit, SplicingTreesWithALog) {
  VagGraphicModel childModel;
  VaMotion childMotion(motion);
  VagAnim child;
  child.setMapping(&mapping);
  child.setMotion(&childMotion);
  // A child's own frame is the parent's minus its offset, so 10..15 of the root is 8..13 here, as
  // the log shows below.
  child.frameOffset = 2;
  child.parent = &anim;
  anim.children.push_back(&child);
  VtList<VagAnim::VagSpliceRecord> log;
  ASSERT_TRUE(anim.spliceOwnMotionTree(10, 15, 3, nullptr, nullptr, nullptr, &log));
  ASSERT_EQ(2, log.count());
  const VagAnim::VagSpliceRecord& top = *log.at(0);
  const VagAnim::VagSpliceRecord& below = *log.at(1);
  EXPECT_EQ(&anim, top.target);
  EXPECT_EQ(10, top.first);
  EXPECT_EQ(15, top.last);
  EXPECT_EQ(8, top.sourceLast);  // 15 + 3 - 10
  EXPECT_EQ(&child, below.target);
  EXPECT_EQ(8, below.first);
  EXPECT_EQ(13, below.last);
  EXPECT_EQ(1, below.sourceFirst);
  // The child is a local that dies before anim, so the list must not keep its address.
  anim.children.clear();
}

TEST_F(MotionEdit, MotionGroupTrees) {
  VaMotion childMotion(motion);
  VagAnim child;
  child.setMapping(&mapping);
  child.setMotion(&childMotion);
  child.frameOffset = 5;
  anim.children.push_back(&child);
  VaMotionGroupRef group;
  anim.motionsToGroup(group);
  ASSERT_EQ(1, group.children().count());
  const VaMotion saved(motion), childSaved(childMotion);
  motion.frame(3)->values[0].value = -1;
  childMotion.frame(3)->values[0].value = -1;
  // The group holds its own copies: the edits made just above do not reach it, and both motions
  // come back whole.
  anim.setMotionsFromGroup(group);
  EXPECT_TRUE(motion == saved);
  EXPECT_TRUE(childMotion == childSaved);

  VaMotionGroupRef atFrame;
  anim.frameToGroup(atFrame, 12);
  EXPECT_TRUE(anim.groupMatchesFrame(atFrame, 12, 12));
  EXPECT_EQ(1, atFrame.children()[0].motion()->frameCount());
  // The root's frame 12 is stored for the child under the child's own number.
  EXPECT_EQ(7, atFrame.children()[0].motion()->frames[0]->id);  // 12 - 5
  motion.frame(12)->values[0].value = -5;
  // One changed value in the root's motion is enough to break the match; groupToFrame then writes
  // the stored frame back.
  EXPECT_FALSE(anim.groupMatchesFrame(atFrame, 12, 12));
  anim.groupToFrame(atFrame, 12, 12);
  EXPECT_TRUE(anim.groupMatchesFrame(atFrame, 12, 12));
  anim.children.clear();
}

TEST_F(MotionEdit, BlendingEditedFrames) {
  const VaMotion other(motion);
  // B was moved by 1 along x at frames 10 and 20.
  motion.frame(10)->values[2].value += 1;
  motion.frame(20)->values[2].value += 1;
  VtDArray<VagBody*> edited{&b()};
  // The frame list holds the edited keys and must be in ascending order: the same two frames the
  // other way round are refused below.
  ASSERT_TRUE(anim.blendEditedFrames(other, VtDArray<int>{10, 20}, edited, 0));
  // The edit of 1 at both keys carries over to the frames between: frame 15 goes from 30 to 31.
  for (int f : {10, 15, 20}) EXPECT_NEAR(value(other, f, 3) + 1, value(motion, f, 3), 1e-3) << f;
  // Frames outside the keys must be untouched, hence the exact comparison.
  for (int f : {5, 25}) EXPECT_TRUE(*motion.frame(f) == *other.frame(f)) << f;
  EXPECT_FALSE(anim.blendEditedFrames(other, VtDArray<int>{20, 10}, edited, 0));
}

TEST_F(MotionEdit, ResamplingAndChecks) {
  VaMotion viaAnim, direct;
  ASSERT_TRUE(anim.resampleRange(5, 10, 11, viaAnim, nullptr, nullptr, nullptr));
  ASSERT_TRUE(VaRetimeSpan(motion, mapping, 5, 10, 11, direct, nullptr, nullptr, nullptr, nullptr));
  // The animation's method must add nothing of its own: the same span and count of 11 give the
  // same motion as the free function.
  EXPECT_TRUE(viaAnim == direct);
  VaMotion bySpeeds, byFactor;
  EXPECT_TRUE(anim.resampleRangeBySpeeds(5, 10, 1, 1, bySpeeds, nullptr, nullptr));
  EXPECT_TRUE(anim.resampleRangeByFactor(5, 10, 6, byFactor, nullptr, nullptr, nullptr));
  EXPECT_EQ(11, VagAnim::framesForSpeeds(1, 11, 1, 1));
  // The span from 1 to 11 is 10 long. At speed 2 that is 5 steps and so 6 frames; at speed 1 it is
  // 10 steps and 11 frames.
  EXPECT_EQ(6, VagAnim::framesForSpeeds(1, 11, 2, 2));
  EXPECT_TRUE(anim.validateMotion());
  EXPECT_TRUE(motion.checkFrames());
}

}  // namespace
