// Drawable vertices: effects made from model vertices, the flex weight maps
// and the writing back into model vertices.
#include "animation/VagVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "animation/VagSliderGroup.h"
#include "model/VaLine.h"
#include "model/description/VaModelDescription.h"

namespace {

// A model effect of a code the drawing layer does not know.
class OddEffect : public Va_VertexEffect {
 public:
  // Hands any code to the base class. Reading and writing stay empty because the tests look at
  // nothing but the code, and clone() carries it along.
  explicit OddEffect(int code) : Va_VertexEffect(code) {}
  void read(std::istream&) override {}
  void write(std::ostream&) const override {}
  Va_VertexEffect* clone() const override { return new OddEffect(*this); }
};

// One effect described by kind, weight and body (flex2) for comparing lists.
struct Fx {
  // One of the VA_ effect codes. The weight is read for the two flex kinds, the body for flex2
  // alone.
  int type;
  float weight;
  int body;
};

// std::to_string prints six decimals, so weights that went through a subtraction still compare
// equal as text when they differ by a tiny rounding error.
std::string flexText(float w) { return "flex " + std::to_string(w); }
std::string flex2Text(float w, int body) {
  return "flex2 " + std::to_string(w) + " -> " + std::to_string(body);
}

// Model and drawable effects alike.
std::string describe(const Va_VertexEffect* e) {
  // The drawable and the model flex effects are separate classes, so both are tried for each kind.
  // The other kinds carry nothing that is compared here and are told apart by the type code that
  // both families share.
  if (auto* f = dynamic_cast<const VagVertexFlexEffect*>(e)) return flexText(f->weight);
  if (auto* f = dynamic_cast<const VaVertexFlexEffect*>(e)) return flexText(f->weight);
  if (auto* f = dynamic_cast<const VagVertexFlex2Effect*>(e)) return flex2Text(f->weight, f->bodyId);
  if (auto* f = dynamic_cast<const VaVertexFlex2Effect*>(e)) return flex2Text(f->weight, f->bodyId);
  switch (e->type) {
    case VA_BLEND_EFFECT:
      return "blend";
    case VA_BULGE_EFFECT:
      return "bulge";
    case VA_MORPH_L1V2_EFFECT:
      return "morph";
    default:
      return "?";
  }
}

std::string describe(const Fx& f) {
  switch (f.type) {
    case VA_FLEX_EFFECT:
      return flexText(f.weight);
    case VA_FLEX2_EFFECT:
      return flex2Text(f.weight, f.body);
    case VA_BLEND_EFFECT:
      return "blend";
    case VA_BULGE_EFFECT:
      return "bulge";
    default:
      return "morph";
  }
}

// describe() is overloaded, and a template argument cannot be deduced from an overloaded name;
// this gives the list functions a single one to take.
std::string describeDrawable(const Vag_VertexEffect* e) { return describe(e); }

// Takes any list of effect pointers together with the function that turns one into text, so
// drawable and model lists come out in the same form as the expected ones below.
template <class List, class Describe>
std::vector<std::string> describeAll(const List& list, Describe d) {
  std::vector<std::string> out;
  for (const auto* e : list) out.push_back(d(e));
  return out;
}

std::vector<std::string> describeAll(const std::vector<Fx>& list) {
  std::vector<std::string> out;
  for (const Fx& f : list) out.push_back(describe(f));
  return out;
}

// Codes other than flex, flex2 and bulge make a blend effect. The tables start from those three
// kinds alone.
Vag_VertexEffect* makeDrawable(const Fx& f) {
  switch (f.type) {
    case VA_FLEX_EFFECT:
      return new VagVertexFlexEffect(f.weight);
    case VA_FLEX2_EFFECT:
      return new VagVertexFlex2Effect(f.weight, f.body);
    case VA_BULGE_EFFECT:
      return new VagVertexBulgeEffect;
    default:
      return new VagVertexBlendEffect;
  }
}

VagVertex vertexWith(const std::vector<Fx>& effects) {
  VagVertex v;
  for (const Fx& f : effects) v.addEffect(makeDrawable(f));
  return v;
}

VaMDSliderGroup declared(const char* name, const std::vector<const char*>& sliders) {
  VaMDSliderGroup g;
  g.name = name;
  VtDArray<VtStr> names;
  for (const char* s : sliders) names.append(VtStr(s));
  g.setSliders(names);
  return g;
}

VaVertexBlendEffect* modelBlend(const char* group, const char* slider, VtPoint offset) {
  auto* b = new VaVertexBlendEffect;
  b->sliderGroupName = group;
  b->sliderName = slider;
  b->offset = offset;
  return b;
}

// Eleven effects go in and seven come out, in their old order: the two with a weight of exactly 0
// and the two with unknown codes are left out.
TEST(VagVertexTest, MadeFromModelVertex) {
  VagSliderGroup face, hand;
  face.set(declared("face", {"smile", "blink"}));
  hand.set(declared("hand", {"fist"}));
  VtDArray<VagSliderGroup*> groups{&hand, &face};

  VaVertex model(1, 2, 3);
  model.addEffect(new VaVertexFlexEffect(0.0f));
  model.addEffect(new VaVertexFlexEffect(0.25f));
  model.addEffect(new VaVertexFlex2Effect(0.0f, 4));
  model.addEffect(new VaVertexFlex2Effect(0.4f, 7));
  model.addEffect(new OddEffect(5));
  auto* bulge = new VaVertexBulgeEffect;
  bulge->bo = VtPoint(1, 1, 1);
  bulge->br = 2.5f;
  bulge->vn = 3;
  model.addEffect(bulge);
  auto* morph = new VaVertexMorphL1V2Effect;
  morph->op = VtPoint(0, 0, 9);
  morph->uv = 0.5f;
  model.addEffect(morph);
  model.addEffect(new OddEffect(-1));
  model.addEffect(modelBlend("face", "blink", VtPoint(0, 1, 0)));
  model.addEffect(modelBlend("legs", "kick", VtPoint(0, 0, 1)));
  model.addEffect(modelBlend("hand", "open", VtPoint(1, 0, 0)));

  // Unknown codes are reported on standard output and not through the error handler. Capturing has
  // to begin before the constructor runs, as that is where the two lines are printed.
  testing::internal::CaptureStdout();
  VagVertex v(model, groups);
  EXPECT_EQ("Unknown vertex effect\nUnknown vertex effect\n", testing::internal::GetCapturedStdout());

  EXPECT_EQ(VtPoint(1, 2, 3).x, v.x);
  EXPECT_EQ(2.0f, v.y);
  EXPECT_EQ(3.0f, v.z);
  EXPECT_EQ(0.0f, v.normal.x + v.normal.y + v.normal.z);
  EXPECT_EQ(VagVertex::kMarker, v.marker);
  EXPECT_EQ((std::vector<std::string>{"flex 0.250000", "flex2 0.400000 -> 7", "bulge", "morph", "blend",
                                      "blend", "blend"}),
            describeAll(v.effects, describeDrawable));
  auto* b = static_cast<VagVertexBulgeEffect*>(v.effects[2]);
  EXPECT_EQ(2.5f, b->br);
  EXPECT_EQ(3, b->vn);
  EXPECT_EQ(1.0f, b->bo.y);
  auto* m = static_cast<VagVertexMorphL1V2Effect*>(v.effects[3]);
  EXPECT_EQ(9.0f, m->op.z);
  EXPECT_EQ(0.5f, m->uv);

  struct BlendCase {
    VagSliderGroup* group;
    int sliderIndex;
    bool linked;
  };
  // The three outcomes of linking by name: group and slider found; no such group, so neither is
  // set; and the group found without the slider, which keeps the group but leaves the index at -1.
  // slider() gives null for the last two.
  const BlendCase blends[] = {{&face, 1, true}, {nullptr, -1, false}, {&hand, -1, false}};
  for (int i = 0; i < 3; ++i) {
    // The blend effects start at index 4, behind flex, flex2, bulge and morph.
    auto* e = static_cast<VagVertexBlendEffect*>(v.effects[4 + i]);
    EXPECT_EQ(blends[i].group, e->group) << i;
    EXPECT_EQ(blends[i].sliderIndex, e->sliderIndex) << i;
    EXPECT_EQ(blends[i].linked, e->slider() != nullptr) << i;
  }
  EXPECT_EQ(1.0f, static_cast<VagVertexBlendEffect*>(v.effects[4])->offset.y);

  // A NaN weight is not exactly 0 and is taken.
  VaVertex nanModel;
  nanModel.addEffect(new VaVertexFlexEffect(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(1, VagVertex(nanModel, groups).effects.count());

  // The flexible vertex takes its effects over in the same way and adds the mode.
  VaFlexibleVertex flexible;
  flexible.mode = 3;
  flexible.addEffect(new VaVertexFlexEffect(0.5f));
  VagFlexibleVertex fv(flexible, groups);
  EXPECT_EQ(3, fv.mode);
  EXPECT_EQ(1, fv.effects.count());
}

TEST(VagVertexTest, BlendEffectOfAShrunkGroupIsUnlinked) {
  VagSliderGroup face;
  face.set(declared("face", {"smile", "blink"}));
  VtDArray<VagSliderGroup*> groups{&face};
  VaVertex model;
  model.addEffect(modelBlend("face", "blink", VtPoint(0, 1, 0)));
  VagVertex v(model, groups);
  auto* e = static_cast<VagVertexBlendEffect*>(v.effects[0]);
  ASSERT_NE(nullptr, e->slider());
  // The effect keeps the group and an index, here 1, and looks the slider up on each call. Once
  // the group has a single slider the index is out of range, and slider() gives null instead of a
  // pointer to something gone.
  face.set(declared("face", {"smile"}));
  EXPECT_EQ(nullptr, e->slider());
  VaVertex out;
  VtDArray<VagSliderGroup*> seen;
  v.toModelVertex(out, -2, -2, -1, -1, nullptr, seen);
  // An effect without a slider has no name to write, so it is left out, and its group is not
  // listed as used either.
  EXPECT_TRUE(out.effects.isEmpty());
  EXPECT_TRUE(seen.isEmpty());
}

enum class Op { Weights, Set, Move, ToModel };

// One row of the table. Which fields count depends on the operation: Weights compares the map, and
// the others compare the effect list.
struct WeightCase {
  const char* what;
  std::vector<Fx> start;
  Op op;
  // Weights and Set take the own body and the flex body. Move takes the source, the target, the
  // own body, and the flex body before and after. ToModel takes the own body, the body to skip,
  // the flex body and the flex body of the output.
  std::vector<int> args;            // as the operation takes them, in order
  std::map<int, float> map;         // Weights: expected; Set: given
  std::vector<Fx> expected;         // Set, Move, ToModel: the effects after
  // Position is the old body id and the value is the new one; an id past the end counts as -1.
  std::vector<int> bodyIdMap = {};  // ToModel: renumbering, when not empty
};

constexpr int F = VA_FLEX_EFFECT;
constexpr int F2 = VA_FLEX2_EFFECT;
constexpr int BULGE = VA_BULGE_EFFECT;

TEST(VagVertexTest, FlexWeightMaps) {
  // A flex effect names no body and means the flex body; a flex2 effect names its own. What the
  // weights leave up to 1 belongs to the own body. In the skipped-body case, 1 - 0.25 - 0.25
  // leaves 0.5 for body 2, so body 5's share is lost. In the renumbered case, body 1 becomes 10,
  // the output's flex body, and is written as flex, while body 2 becomes 20 and is written as
  // flex2. With the save's arguments, the own body is also the skipped one, so no remainder is
  // written.
  const WeightCase cases[] = {
      {"weights of two flex2 effects summing to 1",
       {{F2, 0.3f, 5}, {F2, 0.7f, 6}},
       Op::Weights,
       {2, 1},
       {{5, 0.3f}, {6, 0.7f}},
       {}},
      {"weights: the own body takes the rest",
       {{F2, 0.3f, 5}},
       Op::Weights,
       {2, 1},
       {{2, 0.7f}, {5, 0.3f}},
       {}},
      {"weights without effects", {{BULGE, 0, 0}}, Op::Weights, {2, 1}, {{2, 1.0f}}, {}},
      {"weights: flex toward the flex body, flex2 toward the own body ignored",
       {{F, 0.4f, 0}, {F2, 0.2f, 2}},
       Op::Weights,
       {2, 1},
       {{1, 0.4f}, {2, 0.6f}},
       {}},
      {"set: own body skipped, flex body as flex, others flex2; other effects kept first",
       {{BULGE, 0, 0}, {F, 0.9f, 0}},
       Op::Set,
       {2, 1},
       {{1, 0.2f}, {2, 0.5f}, {4, 0.3f}},
       {{BULGE, 0, 0}, {F, 0.2f, 0}, {F2, 0.3f, 4}}},
      {"move 5 onto 6", {{F2, 0.2f, 5}, {F2, 0.3f, 6}}, Op::Move, {5, 6, 2, 1, 1}, {}, {{F2, 0.5f, 6}}},
      {"move onto the new flex body", {{F2, 0.25f, 5}}, Op::Move, {5, 1, 2, 1, 1}, {}, {{F, 0.25f, 0}}},
      {"move of a body without weight rebuilds only",
       {{F, 0.5f, 0}},
       Op::Move,
       {7, 3, 2, 1, 1},
       {},
       {{F, 0.5f, 0}}},
      {"move with another flex body after", {{F, 0.5f, 0}}, Op::Move, {7, 3, 2, 1, 4}, {}, {{F2, 0.5f, 1}}},
      {"to model: no flex effects, output flex body is the own body",
       {},
       Op::ToModel,
       {2, -2, 1, 2},
       {},
       {{F, 1.0f, 0}}},
      {"to model: no flex effects, another output flex body",
       {},
       Op::ToModel,
       {2, -2, 1, 3},
       {},
       {{F2, 1.0f, 2}}},
      {"to model: the save's arguments write flex effects back unchanged",
       {{F, 0.3f, 0}, {F2, 0.2f, 5}},
       Op::ToModel,
       {-2, -2, -1, -1},
       {},
       {{F, 0.3f, 0}, {F2, 0.2f, 5}}},
      {"to model: skipped body left out, its weight not given to the own body",
       {{F, 0.25f, 0}, {F2, 0.25f, 5}},
       Op::ToModel,
       {2, 5, 1, 1},
       {},
       {{F, 0.25f, 0}, {F2, 0.5f, 2}}},
      {"to model: renumbered, ids beyond the map become -1 and are skipped",
       {{F2, 0.4f, 5}, {F, 0.1f, 0}},
       Op::ToModel,
       {2, -1, 1, 10},
       {},
       {{F, 0.1f, 0}, {F2, 0.5f, 20}},
       {0, 10, 20, 30}},
  };
  for (const WeightCase& c : cases) {
    // Puts the case's text into each failure message, since all rows share the same checks.
    SCOPED_TRACE(c.what);
    VagVertex v = vertexWith(c.start);
    const std::vector<int>& a = c.args;
    switch (c.op) {
      case Op::Weights: {
        VagFlexWeightMap map;
        v.flexWeights(map, a[0], a[1]);
        // Stops here on a wrong size: the loop below reads with operator[], which would quietly
        // add a missing body with weight 0.
        ASSERT_EQ(c.map.size(), map.size());
        // Compared with a float tolerance, as the own body's share comes from a subtraction such
        // as 1 - 0.3.
        for (const auto& e : c.map) EXPECT_FLOAT_EQ(e.second, map[e.first]) << e.first;
        break;
      }
      case Op::Set:
        v.setFlexEffects(VagFlexWeightMap(c.map.begin(), c.map.end()), a[0], a[1]);
        EXPECT_EQ(describeAll(c.expected), describeAll(v.effects, describeDrawable));
        break;
      case Op::Move:
        v.moveFlexWeight(a[0], a[1], a[2], a[3], a[4]);
        EXPECT_EQ(describeAll(c.expected), describeAll(v.effects, describeDrawable));
        break;
      case Op::ToModel: {
        // Starts with another position and another effect, so the checks show that the call
        // replaces both.
        VaVertex out(9, 9, 9);
        out.addEffect(new VaVertexFlexEffect(0.75f));  // replaced, not kept
        v.x = 4;
        VtDArray<int> ids;
        for (int id : c.bodyIdMap) ids.append(id);
        VtDArray<VagSliderGroup*> seen;
        // A null map leaves the ids as they are. The skipped body and the output's flex body are
        // compared with ids that have already been renumbered.
        v.toModelVertex(out, a[0], a[1], a[2], a[3], c.bodyIdMap.empty() ? nullptr : &ids, seen);
        EXPECT_EQ(4.0f, out.x);
        EXPECT_EQ(describeAll(c.expected),
                  describeAll(out.effects, [](const Va_VertexEffect* e) { return describe(e); }));
        break;
      }
    }
  }
}

TEST(VagVertexTest, BlendEffectsWrittenBackWithTheirGroupOnce) {
  VagSliderGroup face, hand;
  face.set(declared("face", {"smile", "blink"}));
  hand.set(declared("hand", {"fist"}));
  VtDArray<VagSliderGroup*> groups{&face, &hand};
  VaVertex model;
  model.addEffect(modelBlend("face", "blink", VtPoint(0, 1, 0)));
  model.addEffect(modelBlend("face", "smile", VtPoint(0, 2, 0)));
  // The face has no slider of this name, so the effect stays unlinked and is missing from what is
  // written: two of three remain.
  model.addEffect(modelBlend("face", "wink", VtPoint(0, 3, 0)));
  std::vector<VagVertex*> owned{new VagVertex(model, groups), new VagVertex(model, groups)};
  VtDArray<VagVertex*> vertices{owned[0], owned[1]};
  VtDArray<VaVertex> out;
  // The list may already hold groups from earlier calls. The call appends those that are not in it
  // yet, so the face is added once although four blend effects on two vertices use it.
  VtDArray<VagSliderGroup*> seen{&hand};
  VagVertex::toModelVertices(vertices, out, -2, -2, -1, -1, nullptr, seen);
  ASSERT_EQ(2, out.count());
  for (const VaVertex& o : out) {
    ASSERT_EQ(2, o.effects.count());
    auto* b = static_cast<VaVertexBlendEffect*>(o.effects[1]);
    EXPECT_STREQ("face", b->sliderGroupName.chars());
    EXPECT_STREQ("smile", b->sliderName.chars());
    EXPECT_EQ(2.0f, b->offset.y);
  }
  EXPECT_EQ((VtDArray<VagSliderGroup*>{&hand, &face}).count(), seen.count());
  EXPECT_EQ(&face, seen[1]);
  // The vertex array holds plain pointers and writing back does not take the vertices over, so
  // they are deleted here.
  for (VagVertex* v : owned) delete v;
}

TEST(VagVertexTest, EffectListEditing) {
  VagVertex v = vertexWith({{F2, 0.25f, 5}, {BULGE, 0, 0}, {F, 0.5f, 0}, {F2, 0.125f, 5}});
  // 0.25 + 0.5 + 0.125; the bulge has no weight and adds nothing.
  EXPECT_FLOAT_EQ(0.875f, v.flexWeightSum());

  VagVertexFlexEffect stranger(0.5f);
  // The effect is a local variable that was never in the list, so removing it must change nothing
  // and must not delete it.
  v.removeEffect(&stranger);
  EXPECT_EQ(4, v.effects.count());
  EXPECT_FALSE(v.hasEffect(&stranger));
  EXPECT_TRUE(v.hasEffect(v.effects[1]));

  VagVertex copy(v);
  EXPECT_EQ(describeAll(v.effects, describeDrawable), describeAll(copy.effects, describeDrawable));
  // Copying a vertex clones its effects. The edits to v below therefore leave the copy as it was,
  // and it is used again further down.
  EXPECT_NE(v.effects[0], copy.effects[0]);

  // The last flex2 toward 5 moves into the first's place and goes as well.
  v.removeFlexEffectsFor(5, 1);
  // Removal fills the gap with the last effect: flex2, bulge, flex, flex2 becomes flex2, bulge,
  // flex. The slot just filled has to be looked at again, and then the flex moves to the front.
  EXPECT_EQ((std::vector<std::string>{"flex 0.500000", "bulge"}), describeAll(v.effects, describeDrawable));
  // Body 1 is the flex body here, so the plain flex effect, which names no body, counts as its
  // weight and goes.
  v.removeFlexEffectsFor(1, 1);
  EXPECT_EQ((std::vector<std::string>{"bulge"}), describeAll(v.effects, describeDrawable));

  copy.renameFlex2Body(5, 8);
  EXPECT_EQ("flex2 0.125000 -> 8", describeDrawable(copy.effects[3]));
  copy.addEffect(new VagVertexBlendEffect);
  // Unlike the removal for one body, this keeps the remaining effects in order: the bulge still
  // comes before the blend.
  copy.removeFlexEffects();
  EXPECT_EQ((std::vector<std::string>{"bulge", "blend"}), describeAll(copy.effects, describeDrawable));
  EXPECT_EQ(0.0f, copy.flexWeightSum());
  EXPECT_TRUE(copy.hasEffects());

  Vag_VertexEffect* bulge = copy.effects[0];
  copy.removeEffect(bulge);
  EXPECT_EQ((std::vector<std::string>{"blend"}), describeAll(copy.effects, describeDrawable));

  EXPECT_TRUE(VagVertex().effectsValid());
  EXPECT_TRUE(copy.effectsValid());
  // A changed marker on one effect is enough to make the whole vertex invalid. It is restored at
  // the end, so the copy is destroyed with its effects intact.
  copy.effects[0]->marker = 0;
  EXPECT_FALSE(copy.effectsValid());
  copy.effects[0]->marker = Va_VertexEffect::kMarker;
}

TEST(VagVertexTest, FlexApplyBlendsTowardTheInversePose) {
  // A quarter turn about z (x goes to y), then a step of 1 along x.
  VtCoordSystem pose;
  // Points are row vectors: row 0 is where the x axis goes, row 1 the y axis, and row 3 holds the
  // translation.
  pose.m[0][0] = 0, pose.m[0][1] = 1;
  pose.m[1][0] = -1, pose.m[1][1] = 0;
  pose.m[3][0] = 1;
  VtCoordSystem inverse = pose;
  inverse.invertRigid();
  const VtPoint rest(2, 3, 4);
  VtPoint expected = rest;
  expected *= inverse;

  struct Case {
    float weight;
    VtPoint at;
  };
  // The result is weight times the point brought back by the inverse pose, plus the rest of the
  // weight times the rest point. Half way between (3, -1, 4) and (2, 3, 4) lies (2.5, 1, 4).
  const Case cases[] = {
      {1.0f, expected},
      {0.0f, rest},
      {0.5f, (expected + rest) * 0.5f},
  };
  for (const Case& c : cases) {
    VagVertex v;
    v.addEffect(new VagVertexFlexEffect(c.weight));
    v.addEffect(new VagVertexBulgeEffect);  // moves nothing
    // A leftover position: deform() starts from the rest point it is given, so repeated calls do
    // not build up.
    v.x = 100;
    v.deform(rest, pose);
    EXPECT_NEAR(c.at.x, v.x, 1e-6) << c.weight;
    EXPECT_NEAR(c.at.y, v.y, 1e-6) << c.weight;
    EXPECT_NEAR(c.at.z, v.z, 1e-6) << c.weight;
  }
  // (2 - 1, 3, 4) turned back a quarter: y goes to x.
  EXPECT_NEAR(3.0f, expected.x, 1e-6);
  EXPECT_NEAR(-1.0f, expected.y, 1e-6);
}

TEST(VagVertexTest, ModelFlexEffectKind) {
  // When the body is the flex body itself, the plain kind is made, which stores no body; any other
  // body needs flex2 with its id. The caller owns the result.
  Va_VertexEffect* flex = makeModelFlexEffect(3, 3, 0.5f);
  Va_VertexEffect* flex2 = makeModelFlexEffect(4, 3, 0.25f);
  EXPECT_EQ("flex 0.500000", describe(flex));
  EXPECT_EQ("flex2 0.250000 -> 4", describe(flex2));
  delete flex;
  delete flex2;
}

}  // namespace
