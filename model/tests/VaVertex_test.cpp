// Vertices, their effects and the version-1 vertex fragment.
#include "model/VaVertex.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaVertexTest = ModelTest;

// Gives null when entry i is of another kind, so a test that follows the pointer stops instead of
// reading the wrong class. The index has to be in range.
VaVertexFlex2Effect* flex2(const VaVertex& v, int i) {
  return v.effects[i]->type == VA_FLEX2_EFFECT ? static_cast<VaVertexFlex2Effect*>(v.effects[i]) : nullptr;
}

TEST_F(VaVertexTest, FragmentsRead) {
  struct Case {
    const char* text;
    int effects;
    std::vector<std::string> chain;  // newest first
  };
  // A fragment is a position, then effects that each start with a type number, then -1. Type 2
  // takes a weight, type 3 a weight and a body id. An effect that breaks off is not added and
  // leaves two messages, the newer naming the effect and the older the missing field. 1e39 exceeds
  // the float range and fails like missing text.
  const Case cases[] = {
      {"1 2 3 -1", 0, {}},
      {"0 0 0 2 0.25 2 0.5 -1", 1, {}},
      {"0 0 0 3 0.4 7 3 0.4 7 3 0.2 8 -1", 2, {}},
      {"0 0 0 5 -1", 0, {"E Unknown vertex effect type - 5."}},
      {"0 0 0 2", 0, {"E Unable to read flex effect.", "E Unable to read weight for morph effect."}},
      {"0 0 0", 0, {"E Unable to read effect type."}},
      {"0 0", 0, {"E Unable to read x,y and z."}},
      {"0 0 1e39 -1", 0, {"E Unable to read x,y and z."}},
      {"0 0 0 3 0.5", 0, {"E Unable to read flex2 effect.", "E Unable to read body ID for flex2 effect."}},
      {"0 0 0 0 1 2 3 4 5",
       0,
       {"E Unable to read bulge effect.", "E Unable to read bc x,y,z coords for bulge effect."}},
      {"0 0 0 1 1 2 3 4 5",
       0,
       {"E Unable to read morph effect.", "E Unable to read vn, lv and uv for morph effect."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    VaVertex v;
    readFrom(v, c.text);
    EXPECT_EQ(v.effects.count(), c.effects);
    EXPECT_EQ(chain(), c.chain);
  }
}

TEST_F(VaVertexTest, RepeatedFlexEffectsMerge) {
  VaVertex v;
  // Both plain flex effects follow the same parent, so they become one with 0.25 + 0.5 = 0.75.
  readFrom(v, "0 0 0 2 0.25 2 0.5 -1");
  ASSERT_EQ(v.effects.count(), 1);
  EXPECT_FLOAT_EQ(static_cast<VaVertexFlexEffect*>(v.effects[0])->weight, 0.75f);

  VaVertex w;
  // Flex2 effects merge only when they name the same body: 0.4 + 0.4 for body 7, with 0.2 for body
  // 8 kept apart. The order of first appearance stays.
  readFrom(w, "0 0 0 3 0.4 7 3 0.4 7 3 0.2 8 -1");
  ASSERT_EQ(w.effects.count(), 2);
  EXPECT_EQ(flex2(w, 0)->bodyId, 7);
  EXPECT_FLOAT_EQ(flex2(w, 0)->weight, 0.8f);
  EXPECT_EQ(flex2(w, 1)->bodyId, 8);
  EXPECT_FLOAT_EQ(flex2(w, 1)->weight, 0.2f);
}

TEST_F(VaVertexTest, UnknownEffectStopsAfterItsId) {
  // Reading stops right after the unknown 5. Its fields cannot be skipped because their number is
  // not known, so the -1 is still in the stream for the caller.
  std::istringstream in("0 0 0 5 -1");
  VaVertex v;
  v.read(in);
  int next = 0;
  in >> next;
  EXPECT_EQ(next, -1);
}

TEST_F(VaVertexTest, WritesFlex2Line) {
  VaVertex v(1, 2, 3);
  v.addEffect(new VaVertexFlex2Effect(0.5f, 7));
  // Weights are written with six decimals and the body id as an integer, and -1 closes the list.
  EXPECT_EQ(writeOf(v), "1.000000   2.000000   3.000000   3 0.500000 7 -1\n");
}

TEST_F(VaVertexTest, BulgeAndMorphRoundTrip) {
  VaVertex v(1, 2, 3);
  auto* bulge = new VaVertexBulgeEffect;
  bulge->bo = VtPoint(1, 2, 3);
  bulge->bc = VtPoint(4, 5, 6);
  bulge->br = 0.5f;
  bulge->vn = 9;
  bulge->fv = 0.25f;
  auto* morph = new VaVertexMorphL1V2Effect;
  morph->op = VtPoint(-1, -2, -3);
  morph->vn = 4;
  morph->lv = 0.125f;
  morph->uv = 0.75f;
  // The vertex owns both effects from here on. The pointers stay usable for the comparisons below
  // because v lives to the end of the test.
  v.addEffect(bulge);
  v.addEffect(morph);
  const std::string text = writeOf(v);
  // A bulge is stored as 0 and a morph as 1.
  EXPECT_EQ(text.compare(0, 35, "1.000000   2.000000   3.000000   0 "), 0) << text;

  VaVertex back;
  readFrom(back, text);
  ASSERT_TRUE(chain().empty());
  ASSERT_EQ(back.effects.count(), 2);
  ASSERT_EQ(back.effects[0]->type, VA_BULGE_EFFECT);
  ASSERT_EQ(back.effects[1]->type, VA_MORPH_L1V2_EFFECT);
  auto* b = static_cast<VaVertexBulgeEffect*>(back.effects[0]);
  auto* m = static_cast<VaVertexMorphL1V2Effect*>(back.effects[1]);
  EXPECT_TRUE(VaSamePosition(b->bo, bulge->bo));
  EXPECT_TRUE(VaSamePosition(b->bc, bulge->bc));
  // Exact comparison works here because values such as 0.5, 0.25 and 0.125 survive six decimals
  // and are exact in binary.
  EXPECT_EQ(b->br, bulge->br);
  EXPECT_EQ(b->vn, bulge->vn);
  EXPECT_EQ(b->fv, bulge->fv);
  EXPECT_TRUE(VaSamePosition(m->op, morph->op));
  EXPECT_EQ(m->vn, morph->vn);
  EXPECT_EQ(m->lv, morph->lv);
  EXPECT_EQ(m->uv, morph->uv);
}

TEST_F(VaVertexTest, BlendEffectIsLeftOutOfTheFragment) {
  VaVertex v(0, 0, 0);
  v.addEffect(new VaVertexFlexEffect(0.5f));
  auto* blend = new VaVertexBlendEffect;
  blend->sliderGroupName = "face";
  blend->sliderName = "smile";
  v.addEffect(blend);
  // Capturing has to start before the write, since the complaint about the blend effect goes to
  // standard output and not to the exception handler.
  testing::internal::CaptureStdout();
  const std::string text = writeOf(v);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown effect type\n");

  // Reading back shows that skipping the blend effect left no stray type number behind: the flex
  // effect before it and the closing -1 still fit together.
  VaVertex back;
  readFrom(back, text);
  EXPECT_TRUE(chain().empty());
  ASSERT_EQ(back.effects.count(), 1);
  EXPECT_EQ(back.effects[0]->type, VA_FLEX_EFFECT);
}

TEST_F(VaVertexTest, CopiesCloneEffects) {
  VaVertex v(1, 1, 1);
  auto* blend = new VaVertexBlendEffect;
  blend->offset = VtPoint(1, 2, 3);
  blend->sliderGroupName = "face";
  blend->sliderName = "smile";
  v.addEffect(blend);
  VaVertex copy(v);
  ASSERT_EQ(copy.effects.count(), 1);
  // Each vertex owns its effects, so a copy has to have its own object. A shared pointer would be
  // released by both vertices.
  EXPECT_NE(copy.effects[0], v.effects[0]);
  auto* c = static_cast<VaVertexBlendEffect*>(copy.effects[0]);
  EXPECT_TRUE(VaSamePosition(c->offset, blend->offset));
  EXPECT_EQ(c->sliderGroupName, "face");
  EXPECT_EQ(c->sliderName, "smile");

  VaVertex assigned;
  // Gives the target an effect beforehand, to show that assignment replaces the list instead of
  // adding to it.
  assigned.addEffect(new VaVertexFlexEffect(1));
  assigned = v;
  ASSERT_EQ(assigned.effects.count(), 1);
  EXPECT_EQ(assigned.effects[0]->type, VA_BLEND_EFFECT);
}

TEST_F(VaVertexTest, NormalizeFlex2Weights) {
  struct Case {
    float a, b, wantA, wantB;
  };
  // The first pair sums to 1.5, so the weights become 0.6 / 1.5 = 0.4 and 0.9 / 1.5 = 0.6. The
  // second already sums to 1 and stays the same.
  for (const Case& c : {Case{0.6f, 0.9f, 0.4f, 0.6f}, Case{0.5f, 0.5f, 0.5f, 0.5f}}) {
    VaVertex v;
    v.addEffect(new VaVertexFlex2Effect(c.a, 1));
    v.addEffect(new VaVertexFlex2Effect(c.b, 2));
    v.normalizeFlex2Weights();
    EXPECT_FLOAT_EQ(flex2(v, 0)->weight, c.wantA);
    EXPECT_FLOAT_EQ(flex2(v, 1)->weight, c.wantB);
  }
}

TEST_F(VaVertexTest, EffectListEdits) {
  VaVertex v;
  auto* a = new VaVertexFlex2Effect(0.1f, 3);
  auto* b = new VaVertexFlexEffect(0.2f);
  auto* c = new VaVertexFlex2Effect(0.3f, 4);
  v.addEffect(a);
  v.addEffect(b);
  v.addEffect(c);
  VaVertexFlexEffect outside(1);
  // An effect that is not in the list is ignored, so passing one that lives on the stack does no
  // harm.
  v.removeEffect(&outside);
  EXPECT_EQ(v.effects.count(), 3);
  // Removing hands the effect back without deleting it, which is why the test deletes a itself.
  // The order is not kept: a, b, c becomes c, b.
  v.removeEffect(a);
  ASSERT_EQ(v.effects.count(), 2);
  EXPECT_EQ(v.effects[0], c);  // the last moves into the freed place
  delete a;

  v.renameFlex2Body(4, 9);
  EXPECT_EQ(c->bodyId, 9);
  EXPECT_TRUE(v.hasDistinctFlex2Bodies());
  // addEffect does not merge as reading does, so body 9 is now named twice. collectFlex2Bodies
  // still lists it once.
  v.addEffect(new VaVertexFlex2Effect(0.1f, 9));
  EXPECT_FALSE(v.hasDistinctFlex2Bodies());
  VtList<int> ids;
  v.collectFlex2Bodies(ids);
  EXPECT_EQ(ids.count(), 1);

  // Both effects toward body 9 go in one call, and the plain flex effect, which names no body, is
  // left.
  v.removeFlex2EffectsTo(9);
  ASSERT_EQ(v.effects.count(), 1);
  EXPECT_EQ(v.effects[0], b);
}

TEST_F(VaVertexTest, RemoveFlex2EffectsOutsideExaminesEveryEntry) {
  VtDArray<VaVertex> vertices(1);
  vertices[0].addEffect(new VaVertexFlex2Effect(0.1f, 1));
  vertices[0].addEffect(new VaVertexFlex2Effect(0.1f, 2));
  vertices[0].addEffect(new VaVertexFlex2Effect(0.1f, 3));
  // Body 2 is the one to keep. When the last entry fills a freed place, removing the effect toward
  // 1 brings the one toward 3 to the front, so that place has to be looked at again. The result
  // tells whether anything was removed, hence false on the second call.
  EXPECT_TRUE(VaRemoveFlex2EffectsOutside(vertices, {2}));
  ASSERT_EQ(vertices[0].effects.count(), 1);
  EXPECT_EQ(flex2(vertices[0], 0)->bodyId, 2);
  EXPECT_FALSE(VaRemoveFlex2EffectsOutside(vertices, {2}));
}

TEST_F(VaVertexTest, TransformUsesRowVectors) {
  VtCoordSystem m;
  // With the point as a row, x = 1 + 10 = 11 and y = 1 * 1 + 2 = 3. Row 3 holds the translation.
  // Treating the point as a column would feed y into x instead.
  m.m[0][1] = 1;  // x feeds y
  m.m[3][0] = 10;
  VaVertex v(1, 2, 3);
  v.transform(m);
  EXPECT_EQ(v.x, 11);
  EXPECT_EQ(v.y, 3);
  EXPECT_EQ(v.z, 3);
}

}  // namespace
