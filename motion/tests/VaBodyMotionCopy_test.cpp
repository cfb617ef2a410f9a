// Copying and offsetting body motion.
#include "motion/VaBodyMotionCopy.h"

#include <cmath>

#include "model/VaBody.h"
#include "motion/VaFrame.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "motion/tests/MotionTestSupport.h"

namespace {

class VaBodyMotionCopyTest : public pvtest::MotionTest {};

// A bare skeleton node: hierarchy, name and ids, with a default coordinate system and scale 1.
// Bodies live on the test's stack and the links between them are plain pointers that own nothing.
struct CopyBody : VaGenericBody {
  int id_ = 0;
  VtStr name_;
  CopyBody* parent_ = nullptr;
  std::vector<CopyBody*> kids;
  CopyBody(int id, const char* name) : id_(id), name_(name) {}
  const VtStr& name() const override { return name_; }
  // A body without a parent reports -1, so a root differs from a child of any real body.
  int parentId() const override { return parent_ ? parent_->id_ : -1; }
  int id() const override { return id_; }
  VaGenericBody* parent() const override { return parent_; }
  int numChildren() const override { return int(kids.size()); }
  VaGenericBody* child(int i) const override { return kids[size_t(i)]; }
  void coordSystem(VtCoordSystem& out) const override { out = VtCoordSystem(); }
  float scale() const override { return 1; }
  // Sets both directions of the link together, since parentId() reads one and numChildren() the
  // other.
  void adopt(CopyBody& c) {
    c.parent_ = this;
    kids.push_back(&c);
  }
};

// Body 1 with translations on 1-3 and rotations on 4-6.
VaUnlockedBodyMap fullMap(int body, int base = 0) {
  // The first list holds the dof codes (1-3 translations, 4-6 rotations), the second the variable
  // that drives each. With base 10, code 4 would be driven by variable 14.
  return VaUnlockedBodyMap(body, VtIntArray{1, 2, 3, 4, 5, 6},
                           VtIntArray{base + 1, base + 2, base + 3, base + 4, base + 5, base + 6});
}

// Value k of a frame is scale * id * 0.01 * (k + 1): id 3 at scale 5 has 0.15 in its first value.
// Two motions of different scale therefore differ visibly, and each value is a straight ramp over
// consecutive ids.
VaMotion motionOf(std::initializer_list<int> ids, float scale) {
  VaMotion m;
  for (int id : ids) {
    VaFrame f(id, 6);
    for (int k = 0; k < 6; ++k) f.values[k] = scale * float(id) * 0.01f * float(k + 1);
    m.appendFrame(f);
  }
  return m;
}

TEST_F(VaBodyMotionCopyTest, PoseCopyOverOffsetRanges) {
  CopyBody a(1, "a"), b(1, "b");
  VaGraphicMapping source;
  source.addBodyMap(fullMap(1));
  VaLoadedMapping target;
  target.addBodyMap(fullMap(1));
  const VaMotion from = motionOf({1, 2, 3, 4}, 1);
  VaMotion to = motionOf({3, 4, 5, 6, 7}, 5);
  const VaMotion before(to);
  // Source 1.. onto target 3..6: 1→3, 2→4, 3→5, 4→6; target 7 is beyond the last id.
  VaChangeBodyMotion(b, target, to, a, source, from, 3, 6, 1, false, nullptr, 1, nullptr);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  // The index is a position, not a frame id: position 0 is id 1 in the source and id 3 in the
  // target.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(to.frames[i]->values[k].value, from.frames[i]->values[k].value, 1e-5);
  EXPECT_TRUE(*to.frames[4] == *before.frames[4]);

  // These dof indices count from 0, unlike the codes 1-6 in a body map. Naming all six must copy
  // the last rotation just as the null list does: 0.12 replaces the 0.6 that frame 2 held.
  const VtDArray<int> all{0, 1, 2, 3, 4, 5};
  VaMotion again = motionOf({1, 2}, 5);
  VaChangeBodyMotion(b, target, again, a, source, from, 1, 2, 1, false, nullptr, 1, &all);
  EXPECT_NEAR(again.frames[1]->values[5].value, from.frames[1]->values[5].value, 1e-5);
}

TEST_F(VaBodyMotionCopyTest, ChildCountsMustAgree) {
  CopyBody a(1, "a"), b(1, "b"), a1(2, "a1"), a2(3, "a2"), b1(2, "b1"), b2(3, "b2"), b3(4, "b3");
  a.adopt(a1);
  a.adopt(a2);
  b.adopt(b1);
  b.adopt(b2);
  b.adopt(b3);
  // Both mappings stay empty, so the messages below show that the child counts are reported
  // without any body map being needed.
  VaGraphicMapping source;
  VaLoadedMapping target;
  const VaMotion from = motionOf({1}, 1);
  VaMotion to = motionOf({1}, 2);
  const VaMotion before(to);
  // The true argument asks for the descendants as well; with false, as in the calls above, the
  // copy concerns the one body.
  VaChangeBodyMotion(b, target, to, a, source, from, 1, 1, 1, true, nullptr, 1, nullptr);
  EXPECT_EQ(
      pvtest::messages(),
      (std::vector<std::string>{
          "Unable to change the motion of body 'b' and descendants.",
          "The number of children (2) of body a does not match the number of children (3) of body b."}));
  EXPECT_TRUE(to == before);
}

TEST_F(VaBodyMotionCopyTest, MatchingVariables) {
  CopyBody a(1, "a"), b(1, "b");
  // Source variable 1 drives rx and rz; target rx by 7 alone, rz by 7 and 8 (two matches including 7).
  VaGraphicMapping source;
  source.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 1, 0, 1}));
  VaLoadedMapping target;
  VaUnlockedBodyMap tm(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 7, 0, 0});
  // Position 5 is rz, counted from 0. It becomes the sum of variables 7 and 8, each with
  // coefficient 1.
  tm.replaceTransform(5, VaCombRotation(2, VtFloatArray{1, 1}, VtIntArray{7, 8}, 0));
  target.addBodyMap(tm);
  const VtDArray<int> rotations{3, 4, 5};
  VaVariablePairs pairs;
  // A target variable has to serve every dof that the source variable drives: rx allows {7}, rz
  // allows {7, 8}, and only 7 is in both.
  ASSERT_TRUE(VaMatchVariablesByUsage(pairs, a, source, b, target, rotations, false));
  ASSERT_EQ(pairs.sourceIds.count(), 1);
  EXPECT_EQ(pairs.targetIds[0].count(), 1);
  EXPECT_EQ(pairs.targetIds[0][0], 7);

  VaLoadedMapping other;
  VaUnlockedBodyMap om(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 7, 0, 0});
  // Now rx allows {7} and rz allows {8, 9}. Nothing is common to both, so the match fails.
  om.replaceTransform(5, VaCombRotation(2, VtFloatArray{1, 1}, VtIntArray{8, 9}, 0));
  other.addBodyMap(om);
  VaVariablePairs none;
  EXPECT_FALSE(VaMatchVariablesByUsage(none, a, source, b, other, rotations, false));

  VaGraphicMapping translating;
  translating.addBodyMap(fullMap(1));
  VaLoadedMapping undrivenX;
  // Only x (index 0) is asked for. The source drives it with variable 1, while the target has id 0
  // there, which means undriven.
  undrivenX.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 2, 3, 4, 5, 6}));
  VaVariablePairs structural;
  EXPECT_FALSE(
      VaMatchVariablesByStructure(structural, a, translating, b, undrivenX, VtDArray<int>{0}, false));
  EXPECT_EQ(pvtest::newestMessage(), "The destination body 'b' does not have an x translation.");
}

TEST_F(VaBodyMotionCopyTest, OffsetsUndoEachOther) {
  const VaUnlockedBodyMap m = fullMap(1);
  const VaWritableBodyMapWrapper w(&m, nullptr);
  const VaFrame a(1, VtFloatArray{0.5f, -1, 2, 0.3f, -0.2f, 0.4f});
  const VaFrame b(2, VtFloatArray{1, 0.5f, -1, -0.1f, 0.25f, 0.1f});
  // In either mode the offset leads from b to a, so applying it to b must arrive at a again.
  for (int mode : {1, 2}) {
    VaFrame offset(1, 6), back(1, 6);
    VaComputeBodyOffset(offset, w, a, b, mode);
    VaApplyBodyOffset(back, w, offset, b, mode);
    // Compared as coordinate systems because different angle triples can describe the same
    // rotation; the raw values need not agree.
    VtCoordSystem want, got;
    VaComputeLocalCoordSystem(want, a, m);
    VaComputeLocalCoordSystem(got, back, m);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-5) << mode << i << j;
  }
  // With ry alone driven, by variable 1, the frames need just one value and the offset is the
  // plain difference 2.5 - 0.5 = 2.
  const VaUnlockedBodyMap onlyY(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 1, 0});
  const VaWritableBodyMapWrapper wy(&onlyY, nullptr);
  VaFrame offset(1, 1);
  VaComputeBodyOffset(offset, wy, VaFrame(1, VtFloatArray{2.5f}), VaFrame(2, VtFloatArray{0.5f}), 1);
  EXPECT_NEAR(offset.values[0].value, 2.0f, 1e-6);
}

TEST_F(VaBodyMotionCopyTest, SmoothingBetweenKeys) {
  const VaUnlockedBodyMap m = fullMap(1);
  const VaWritableBodyMapWrapper w(&m, nullptr);
  // The first value runs 0.1, 0.2 to 0.5. Interpolating between frames 1 and 5 gives 0.3 at frame
  // 3, which is what it held already.
  VaMotion motion = motionOf({1, 2, 3, 4, 5}, 10);
  const VaMotion before(motion);
  // Refused because the motion has no frame 9; the next list is refused because its keys descend.
  // Neither call may change a frame.
  EXPECT_FALSE(VaSmoothBodyOffsets(motion, VtDArray<int>{1, 9}, w));
  EXPECT_FALSE(VaSmoothBodyOffsets(motion, VtDArray<int>{4, 2}, w));
  EXPECT_TRUE(motion == before);
  ASSERT_TRUE(VaSmoothBodyOffsets(motion, VtDArray<int>{1, 5}, w));
  // The key frames themselves have to stay exactly equal, not just near.
  EXPECT_TRUE(*motion.frames[0] == *before.frames[0]);
  EXPECT_TRUE(*motion.frames[4] == *before.frames[4]);
  // A linear ramp between two keys stays (translations are interpolated linearly).
  EXPECT_NEAR(motion.frames[2]->values[0].value, before.frames[2]->values[0].value, 1e-4);
}

}  // namespace
