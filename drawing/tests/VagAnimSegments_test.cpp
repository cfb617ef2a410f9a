// Body segments: roots, group hiding, pivots, free segments and the moves
// of segments over frame ranges and animation trees.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaMotionGroupRef.h"

namespace {

// Each value is both the bodyId and the index in model.bodies, so a test can pass it as either.
enum { ZERO = 0, A = 1, A1 = 2, A2 = 3, C = 4, C1 = 5 };

// The first point is the computed one and the second the expected one; gtest's failure text reads
// the wrong way round if they are swapped.
void expectPoint(const VtPoint& p, const VtPoint& q, float tolerance = 1e-3f) {
  EXPECT_NEAR(q.x, p.x, tolerance);
  EXPECT_NEAR(q.y, p.y, tolerance);
  EXPECT_NEAR(q.z, p.z, tolerance);
}

std::vector<int> idsOf(const VtArray<VagBody*>& list) {
  std::vector<int> out;
  for (const VagBody* b : list) out.push_back(b->id());
  return out;
}

std::vector<int> idsOf(const VtList<VagBody*>& list) {
  std::vector<int> out;
  // The range is its own cursor: next() moves its begin until that meets end, so r is used up
  // after one walk.
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    out.push_back((*VtList<VagBody*>::item(r.begin()))->id());
  return out;
}

// Body 0 with chains A -> A1 -> A2 and C -> C1. A moves and turns freely
// (variables 1-6), A2 turns about z (7), C1 moves along x (8); C is not
// driven. Ten frames: A at x = f.
struct Rig {
  VagGraphicModel model;
  VaLoadedMapping mapping;
  VaMotion motion;
  // Declared last and so destroyed first, while the model, mapping and motion it points to are
  // still alive.
  VagAnim anim;

  Rig() {
    // Indexed by body id, with -1 for no parent. A parent has to stand before its children,
    // because the loop looks it up in model.bodies while that is still being filled.
    const int parents[] = {-1, ZERO, A, A1, ZERO, C};
    for (int id = 0; id < 6; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      // The name is the id in digits; the name sets given to segmentPivot rely on this, "5" being
      // C1.
      b->bodyName = std::to_string(id).c_str();
      if (parents[id] >= 0) {
        b->parentBody = model.bodies[parents[id]];
        b->storedParentId = parents[id];
        model.bodies[parents[id]]->children.append(b);
        // Each body rests 1 above its parent in y, which puts A at y = 1, A1 at 2 and A2 at 3.
        // Body 0 gets neither link nor offset.
        b->restLocal.setTranslation(VtPoint(0, 1, 0));
      }
      model.bodies.append(b);
    }
    // Six bodies are in the list, but the count leaves out body 0.
    model.bodyCount = 5;
    // The second array holds variable numbers counted from 1, with 0 for a component that nothing
    // drives. The sixth component is the turn about z.
    mapping.addBodyMap(VaUnlockedBodyMap(A, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{1, 2, 3, 4, 5, 6}));
    mapping.addBodyMap(VaUnlockedBodyMap(A2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 7}));
    mapping.addBodyMap(VaUnlockedBodyMap(C1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{8, 0, 0, 0, 0, 0}));
    // Variable 1 is the frame number and variable 8 is 1 throughout, so A travels along x while C1
    // keeps a constant offset.
    for (int f = 1; f <= 10; ++f) motion.appendFrame(VaFrame(f, VtFloatArray{float(f), 0, 0, 0, 0, 0, 0, 1}));
    anim.setModel(&model);
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.currentFrame = 1;
  }
  VagBody& body(int id) { return *model.bodies[id]; }
  // Variables count from 1 and the values array from 0. The frame must exist, here 1 to 10, since
  // the pointer is not checked.
  float value(int f, int var) { return motion.frame(f)->values[var - 1].value; }
  VtPoint origin(int id, int f) {
    VtPoint p;
    anim.transformBodyPoint(p, body(id), VtPoint(0, 0, 0), f);
    return p;
  }
};

TEST(VagAnimSegmentsTest, Roots) {
  Rig r;
  // C has no body map, so its chain starts at the first driven body below it, C1.
  EXPECT_EQ((std::vector<int>{A, C1}), idsOf(r.anim.segmentRoots(false)));
  EXPECT_EQ((std::vector<int>{A, C1}), idsOf(r.anim.drivenRoots()));
  EXPECT_EQ(A, r.anim.segmentRootOf(r.body(A1))->id());
  EXPECT_EQ(A, r.anim.drivenRootOf(r.body(A2))->id());
  // Neither C nor body 0 above it is driven, so there is no root to find, although C1 below is
  // one.
  EXPECT_EQ(nullptr, r.anim.segmentRootOf(r.body(C)));
  EXPECT_EQ(2, r.anim.drivenRootCount());
  VtList<VagBody*> list;
  r.anim.segmentBodies(list, A1);
  // The order counts in this comparison: the body asked for, then the one below it, then the one
  // above.
  EXPECT_EQ((std::vector<int>{A1, A2, A}), idsOf(list));
  EXPECT_TRUE(r.anim.hasSegments());

  // Without mapping and motion no body is driven, and the segment roots fall back to the children
  // of body 0.
  VagAnim plain;
  plain.setModel(&r.model);
  EXPECT_EQ((std::vector<int>{A, C}), idsOf(plain.segmentRoots(false)));
  EXPECT_EQ(0, plain.drivenRootCount());
  VagAnim* found = nullptr;
  VagBody* first = nullptr;
  VagAnim::findFirstSegment(&plain, found, first);
  EXPECT_EQ(&plain, found);
  EXPECT_EQ(A, first->id());
}

std::vector<int> hidden(const VagAnim& a) {
  std::vector<int> out;
  // Body 0 is not asked about, so an empty result says nothing about it.
  for (int id = 1; id <= 5; ++id)
    if (a.isBodyHidden(id)) out.push_back(id);
  return out;
}

TEST(VagAnimSegmentsTest, Hiding) {
  Rig r;
  // Starting in the middle of the chain still hides all of it, and unhiding from the other end,
  // A2, brings all of it back.
  r.anim.hideSegment(A1);
  EXPECT_EQ((std::vector<int>{A, A1, A2}), hidden(r.anim));
  r.anim.unhideSegment(A2);
  EXPECT_TRUE(hidden(r.anim).empty());
  r.anim.hideBodyAndAncestors(C);  // a child of body 0: only itself
  EXPECT_EQ((std::vector<int>{C}), hidden(r.anim));
  r.anim.unhideBodyAndDescendants(ZERO);
  r.anim.hideBodyAndAncestors(A2);
  EXPECT_EQ((std::vector<int>{A, A1, A2}), hidden(r.anim));
  r.anim.unhideBodyAndDescendants(A);
  EXPECT_TRUE(hidden(r.anim).empty());
  r.anim.hideBodyAndDescendants(C);
  EXPECT_EQ((std::vector<int>{C, C1}), hidden(r.anim));

  VagAnim plain;
  plain.setModel(&r.model);
  // With no mapping the segment of C1 is rooted at C, so C is hidden too; in r the same body hides
  // alone.
  plain.hideSegment(C1);
  EXPECT_EQ((std::vector<int>{C, C1}), hidden(plain));

  // Selected bodies of the parent reach the children; none, nothing.
  Rig child;
  // Clears what the earlier steps hid, so that C1 alone can be expected below.
  r.anim.unhideBodyAndDescendants(C);
  r.anim.children.push_back(&child.anim);
  child.anim.selectBody(A1);
  VagAnim::hideSegmentsOfSelected(&r.anim);
  EXPECT_TRUE(hidden(child.anim).empty());
  r.anim.selectBody(C1);
  VagAnim::hideSegmentsOfSelected(&r.anim);
  EXPECT_EQ((std::vector<int>{C1}), hidden(r.anim));
  EXPECT_EQ((std::vector<int>{A, A1, A2}), hidden(child.anim));
  // child is destroyed before r, so its pointer must leave the list first.
  r.anim.children.clear();
}

TEST(VagAnimSegmentsTest, CollectorsAndPivot) {
  Rig r, child;
  child.anim.parent = &r.anim;
  r.anim.children.push_back(&child.anim);
  VtList<VagBody*> bodies;
  VtList<VagAnim*> anims;
  r.anim.collectSegments(bodies, anims, false);
  // The two lists run in parallel: entry i of anims is the animation that entry i of bodies
  // belongs to, parent first.
  EXPECT_EQ((std::vector<int>{A, C1, A, C1}), idsOf(bodies));
  EXPECT_EQ(&r.anim, *anims.at(0));
  EXPECT_EQ(&child.anim, *anims.at(3));
  EXPECT_EQ(4, VagAnim::segmentCount(&r.anim));
  EXPECT_EQ(4, VagAnim::drivenSegmentCount(&r.anim));

  VtPoint out(7, 7, 7);
  // The set names roots to leave out. With both named no pivot remains, and the output keeps its
  // old value.
  std::set<VtStr> all{"1", "5"};
  EXPECT_FALSE(VagAnim::segmentPivot(&r.anim, out, &child.anim, false, &all));
  expectPoint(out, VtPoint(7, 7, 7));
  std::set<VtStr> onlyA{"5"};
  ASSERT_TRUE(VagAnim::segmentPivot(&r.anim, out, &child.anim, false, &onlyA));
  expectPoint(out, child.origin(A, 1));  // a body without geometry: its origin
  r.anim.children.clear();
}

TEST(VagAnimSegmentsTest, FreeSegments) {
  Rig r;
  // A2 itself only turns; the answer comes from its root A, which has all three translations. C1
  // is its own root and has x alone.
  EXPECT_TRUE(VagAnim::segmentTranslates(&r.anim, r.body(A2)));
  EXPECT_TRUE(VagAnim::segmentMovesFreely(&r.anim, r.body(A1)));
  EXPECT_FALSE(VagAnim::segmentTranslates(&r.anim, r.body(C1)));
  EXPECT_TRUE(r.anim.hasTranslatingSegment());
  EXPECT_TRUE(r.anim.hasFreeSegment());
  EXPECT_TRUE(VagAnim::treeHasFreeSegment(&r.anim));
  // A mapping alone is not enough: without motion no segment counts as free.
  VagAnim still;
  still.setModel(&r.model);
  still.setMapping(&r.mapping);
  EXPECT_FALSE(still.hasFreeSegment());
  EXPECT_FALSE(VagAnim::treeHasFreeSegment(&still));
}

TEST(VagAnimSegmentsTest, Moves) {
  Rig r;
  // A quarter turn about z about A's origin keeps the origin and turns the
  // segment at every frame of the range.
  VtCoordSystem turn;
  // Points are row vectors, so this takes +x to +y and +y to -x.
  turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
  const VtPoint a1Before = r.origin(A1, 3);
  // A stands at x = f, so each frame needs its own pivot and is handled as a range of one.
  for (int f = 2; f <= 4; ++f) {
    // The rest offset is applied after the local transform, so the pivot leaves out its y of 1:
    // A's origin is (3, 1, 0) at frame 3, but the pivot is (3, 0, 0).
    const VtPoint pivot = VtPoint(float(f), 0, 0);  // A's local translation
    VagAnim::transformSegmentAbout(&r.anim, r.body(A1), turn, pivot, f, f);
  }
  expectPoint(r.origin(A, 3), VtPoint(3, 1, 0));
  EXPECT_NEAR(float(M_PI / 2), r.value(3, 6), 1e-4);  // A's z angle
  const VtPoint a1After = r.origin(A1, 3);
  // A1 was at (3, 2, 0), 1 above A; the quarter turn carries that offset to (-1, 0, 0).
  expectPoint(a1After - r.origin(A, 3), VtPoint(-(a1Before.y - 1), 0, 0));
  EXPECT_NEAR(0.0f, r.value(6, 6), 1e-6);  // outside the range

  // Dragging a point onto a target at each frame handled.
  Rig d;
  const int stop = VagAnim::dragSegmentPoint(&d.anim, d.body(A1), VtPoint(0, 0, 0), VtPoint(5, 5, 5), 2, 4);
  // The result is the frame after the last one handled.
  EXPECT_EQ(5, stop);
  for (int f = 2; f <= 4; ++f) expectPoint(d.origin(A1, f), VtPoint(5, 5, 5));
  // Frame 5 lies past the range and keeps A's x of 5 and the two rest offsets in y.
  expectPoint(d.origin(A1, 5), VtPoint(5, 2, 0));
  // First above last: first only.
  EXPECT_EQ(8, VagAnim::dragSegmentPoint(&d.anim, d.body(A1), VtPoint(0, 0, 0), VtPoint(1, 1, 1), 7, 3));
  expectPoint(d.origin(A1, 7), VtPoint(1, 1, 1));

  // Offsets: no axis moves nothing; x only moves along x.
  Rig o;
  const bool none[3] = {false, false, false}, xOnly[3] = {true, false, false};
  // This is the live motion, so value() sees the change directly.
  VaMotion& m = o.motion;
  VagAnim::offsetMotion(&o.anim, &m, 1, 10, 2, 5, none, nullptr);
  EXPECT_EQ(2.0f, o.value(2, 1));
  VagAnim::offsetMotion(&o.anim, &m, 1, 10, 2, 5, xOnly, &o.body(A));
  EXPECT_NEAR(5.0f, o.value(2, 1), 1e-4);  // moved by the x distance 5 - 2
  EXPECT_NEAR(0.0f, o.value(2, 2), 1e-4);

  VtPoint mean;
  VagAnim plain;
  plain.setModel(&r.model);
  // No driven roots means nothing to average.
  EXPECT_FALSE(VagAnim::meanDrivenRootPosition(mean, &plain, 1));
  expectPoint(mean, VtPoint(0, 0, 0));
}

TEST(VagAnimSegmentsTest, Trees) {
  Rig r, child;
  child.anim.parent = &r.anim;
  // Parent frame = child frame + 2, so the parent's range 3 to 5 is 1 to 3 in the child.
  child.anim.frameOffset = 2;
  child.anim.transform.setTranslation(VtPoint(0, 0, 1));
  r.anim.children.push_back(&child.anim);
  VtCoordSystem shift;
  shift.setTranslation(VtPoint(1, 0, 0));
  r.anim.applyTransformToTree(shift, 3, 5);
  EXPECT_NEAR(4.0f, r.value(3, 1), 1e-4);
  EXPECT_NEAR(6.0f, r.value(5, 1), 1e-4);
  // Frame 6 still has its own 6, while frame 5 reached the same number as 5 + 1.
  EXPECT_NEAR(6.0f, r.value(6, 1), 1e-4);
  // The child over 1..3 by shift · inverse(its transform): a step of 1 in x.
  EXPECT_NEAR(2.0f, child.value(1, 1), 1e-4);
  EXPECT_NEAR(4.0f, child.value(3, 1), 1e-4);
  EXPECT_NEAR(4.0f, child.value(4, 1), 1e-4);

  // Alignment writes into the group and leaves the live motions.
  const VaMotion live(r.motion), childLive(child.motion);
  VaMotionGroupRef group;
  r.anim.motionsToGroup(group);
  // Frames 5 to 10 move by A's path from frame 2 to frame 5. After the shift A's x is 2 and 6
  // there, so frame 5 becomes 6 + 4 = 10.
  r.anim.alignMotionTree(group, 5, 10, 2, 5, nullptr, &r.anim, &r.body(A));
  EXPECT_TRUE(r.motion == live);
  EXPECT_TRUE(child.motion == childLive);
  ASSERT_NE(nullptr, group.motion());
  // Moved by A's position at b less that at a.
  EXPECT_NEAR(r.value(5, 1) + (r.value(5, 1) - r.value(2, 1)), group.motion()->frame(5)->values[0].value,
              1e-3);
  EXPECT_NEAR(r.value(2, 1), group.motion()->frame(2)->values[0].value, 1e-3);  // outside the range

  // Starts empty, unlike the group above, which was first filled from the tree; the stitch itself
  // has to supply the motion.
  VaMotionGroupRef stitched;
  EXPECT_TRUE(VagAnim::stitchMotionTree(&r.anim, stitched, 3, 6, 4, nullptr, nullptr, nullptr, nullptr,
                                        &r.anim, &r.body(A), nullptr));
  EXPECT_TRUE(r.motion == live);
  ASSERT_NE(nullptr, stitched.motion());
  r.anim.children.clear();
}

}  // namespace
