/*
 * Checks the mapping as a container of body maps: merging, renumbering, lookup by body id and
 * locks. A body map ties each dof to a variable, and 0 means undriven. The variable count is the
 * highest id in use, not how many are used, because a frame must hold a value for each id up to
 * it. Merges check both body ids and variable ids before anything is added.
 */
#include "motion/VaGraphicMapping.h"

#include "model/VaBody.h"
#include "motion/tests/MotionTestSupport.h"

namespace {

class VaGraphicMappingTest : public pvtest::MotionTest {};

// A body map of the body whose rotations are driven by the three ids (0: undriven).
VaUnlockedBodyMap mapOf(int bodyId, int rx, int ry, int rz) {
  return VaUnlockedBodyMap(bodyId, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, rx, ry, rz});
}

// Copies the ids to a std::vector, which can be compared with a list and is printed on failure.
std::vector<int> used(const VaGraphicMapping& m) {
  VtDArray<int> ids;
  m.usedSysVarIds(ids);
  return std::vector<int>(ids.begin(), ids.end());
}

TEST_F(VaGraphicMappingTest, MergingWithOffsets) {
  VaGraphicMapping ten;
  ten.addBodyMap(mapOf(1, 1, 2, 10));
  VaGraphicMapping four;
  four.addBodyMap(mapOf(1, 1, 2, 0));
  four.addBodyMap(mapOf(2, 3, 4, 0));
  ASSERT_EQ(ten.numSysVars, 10);
  ASSERT_EQ(four.numSysVars, 4);

  VaGraphicMapping merged(ten);
  // A variable offset of -1 lets the merge choose: ids 1-4 move behind the 10 variables of the
  // target and become 11-14. Bodies 1 and 2 become 11 and 12.
  ASSERT_TRUE(merged.merge(four, 10, -1));
  EXPECT_EQ(merged.numSysVars, 14);
  EXPECT_EQ(used(merged), (std::vector<int>{1, 2, 10, 11, 12, 13, 14}));

  VaGraphicMapping overlap(ten);
  // Offset 5 gives ids 6-9, none of which is used by the target. It is refused all the same, since
  // they lie within its count of 10; offset 10 is the first that fits.
  EXPECT_FALSE(overlap.merge(four, 10, 5));
  EXPECT_EQ(pvtest::newestMessage(), "The resulting mapping would have overlapping system variable ids.");
  EXPECT_EQ(overlap.bodyMaps.count(), 1);
  EXPECT_TRUE(overlap.merge(four, 10, 10));

  VaGraphicMapping shifted(ten);
  VaGraphicMapping body2;
  body2.addBodyMap(mapOf(2, 1, 0, 0));
  EXPECT_FALSE(shifted.merge(body2, -3, -1));
  EXPECT_EQ(pvtest::newestMessage(), "The resulting body id -1 would be invalid.");
  // The variables would fit at offset 20, but body 1 keeps its id and exists already.
  EXPECT_FALSE(shifted.merge(ten, 0, 20));
  EXPECT_EQ(pvtest::newestMessage(), "The resulting mapping would contain two mappings for body id 1.");
}

TEST_F(VaGraphicMappingTest, NumberOfSystemVariables) {
  VaGraphicMapping sliders;
  VaBlendEffectMap group;
  group.sliderGroup = "face";
  group.sliders.append(VaBlendEffectSlider{"smile", 9});
  sliders.blendEffectMaps.append(group);
  sliders.materialTextureIndexMaps.append(VaMaterialTextureIndexMap{1, 12});
  sliders.updateNumSysVars();
  // The slider's variable 9 counts, the 12 in the texture index map doesn't.
  EXPECT_EQ(sliders.numSysVars, 9);
  EXPECT_EQ(sliders.sliderSysVarId("smile", "face"), 9);
  // An unknown slider gives 0, the id that means no variable.
  EXPECT_EQ(sliders.sliderSysVarId("frown", "face"), 0);

  // Distinct ids 1, 2, 5: frames must hold 5 values.
  const VaUnlockedBodyMap a = mapOf(1, 1, 2, 0), b = mapOf(2, 5, 0, 0);
  const VaGraphicMapping fromList(VtArray<const VaUnlockedBodyMap*>{&a, &b});
  EXPECT_EQ(fromList.numSysVars, 5);

  VaGraphicMapping other(fromList);
  // The count takes no part in equality, whereas an include does, down to its offsets.
  other.numSysVars = 99;
  EXPECT_TRUE(other == fromList);
  other.addInclude("x.vmp", 0, 3);
  VaGraphicMapping otherOffset(fromList);
  otherOffset.addInclude("x.vmp", 0, 4);
  EXPECT_FALSE(other == otherOffset);
}

TEST_F(VaGraphicMappingTest, CompactingIds) {
  VaGraphicMapping m;
  m.addBodyMap(mapOf(1, 2, 5, 9));
  const VtDArray<int> old = m.compactSysVarIds();
  // The old ids come back in ascending order, so position i tells what the new id i + 1 was: 2, 5,
  // 9 became 1, 2, 3.
  EXPECT_EQ(std::vector<int>(old.begin(), old.end()), (std::vector<int>{2, 5, 9}));
  EXPECT_EQ(used(m), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(m.numSysVars, 3);
}

TEST_F(VaGraphicMappingTest, InsertRefusesBadIds) {
  VaGraphicMapping m;
  for (int id : {0, -4, VaMaxBodyId + 1}) {
    VaUnlockedBodyMap* map = new VaUnlockedBodyMap(mapOf(1, 1, 0, 0));
    map->bodyId = id;
    EXPECT_FALSE(m.insertBodyMap(map)) << id;
    EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
    VtGlobalExceptionHandler().clear();
  }
  EXPECT_NE(m.addBodyMap(mapOf(3, 1, 0, 0)), nullptr);
  EXPECT_EQ(m.addBodyMap(mapOf(3, 2, 0, 0)), nullptr);
  EXPECT_EQ(pvtest::newestMessage(), "There is already a body map for body id 3.");
  // The table is indexed by body id: slots 0-3 for body 3. The refused ids haven't enlarged it,
  // and an id past its end gives null.
  EXPECT_EQ(m.bodyMapsById.count(), 4);
  EXPECT_EQ(m.bodyMap(99), nullptr);

  m.changeBodyId(3, 5);
  ASSERT_NE(m.bodyMap(5), nullptr);
  EXPECT_EQ(m.bodyMap(3), nullptr);
  // A body with no driven dof, which is what the removal below looks for.
  m.addBodyMap(mapOf(6, 0, 0, 0));
  m.removeUndrivenBodyMaps();
  VtDArray<int> ids;
  m.bodyIds(ids);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), std::vector<int>{5});
}

TEST_F(VaGraphicMappingTest, SharingAndLocks) {
  VaLoadedMapping m;
  m.addBodyMap(mapOf(1, 1, 2, 3));
  m.addBodyMap(mapOf(2, 3, 4, 0));
  VtDArray<int> bodies;
  m.bodiesUsingSysVar(bodies, 3);
  EXPECT_EQ(std::vector<int>(bodies.begin(), bodies.end()), (std::vector<int>{1, 2}));
  const VaUnlockedTransform* rz1 = m.bodyMap(1)->findRotationZ();
  // Variable 3 drives rz of body 1 and rx of body 2, so it is shared; variable 1 drives a single
  // dof.
  EXPECT_TRUE(m.sharesSysVars(*rz1));
  EXPECT_FALSE(m.sharesSysVars(*m.bodyMap(1)->findRotationX()));

  m.lockedVariables.ids = {3, 4};
  // Variables 3 and 4 drive rx and ry of body 2, whose codes are 4 and 5.
  const VtDArray<int> codes = m.lockedDofCodes(2);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), (std::vector<int>{4, 5}));
  m.bodiesUsingFreeSysVar(bodies, 3);
  // Variable 3 is locked, so no body counts, and the two ids left from the query above must be
  // gone.
  EXPECT_EQ(bodies.count(), 0);

  VaGraphicMapping differs(m);
  // Replaces rx of body 2 (position 3, from 0), so variable 7 drives it instead of 3.
  differs.bodyMap(2)->replaceTransform(3, VaRotation(0, 7));
  EXPECT_FALSE(m.sameTransforms(differs));
  EXPECT_EQ(pvtest::newestMessage(), "The transformations do not match for body with id of 2.");
}

}  // namespace
