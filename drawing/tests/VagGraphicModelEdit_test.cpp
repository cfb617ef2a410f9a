// Editing the drawable model's body tree: adding, inserting, removing and
// renumbering bodies, with flex weights and muscles following, and the
// refusals of ids that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagBone.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "model/VaLine.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"

namespace {

// Each test starts with a fresh model that holds just body 0. The helpers build a body tree on it
// and look up vertex effects by what they point to.
class ModelEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error chain is global: a message left by another test would otherwise be read as the
    // newest one here.
    VtGlobalExceptionHandler().clear();
    model.addReferenceSystemZero();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // Bodies 1..n under the given parents (ids, 0 the root).
  void chain(std::initializer_list<std::pair<int, int>> idParent) {
    // A body's parent must come earlier in the list, since it is looked up at once: {1, 0}, {2, 1}
    // hangs 1 under the root and then 2 under 1. A failed assertion leaves this helper, not the
    // calling test.
    for (const auto& p : idParent)
      ASSERT_NE(model.addBody(model.body(p.second), p.first), nullptr) << p.first;
  }
  // Keeps the order of the children, which the tests compare too.
  std::vector<int> childIds(int id) {
    std::vector<int> out;
    for (const VagBody* c : model.body(id)->children) out.push_back(c->id());
    return out;
  }
  // A vertex of the body with the given effects.
  VagVertex* vertexOf(int id) {
    auto* v = new VagVertex;
    model.body(id)->vertices.append(v);
    return v;
  }
  // Returns null when no flex2 effect names that body; the tests use this to show that an effect
  // is gone.
  static const VagVertexFlex2Effect* flex2(const VagVertex* v, int toward) {
    for (const Vag_VertexEffect* e : v->effects)
      if (auto* f = dynamic_cast<const VagVertexFlex2Effect*>(e))
        if (f->bodyId == toward) return f;
    return nullptr;
  }
  // A flex2 effect must not count here: after insertParent the vertex has one, and this is
  // expected to be false.
  static bool hasFlex(const VagVertex* v) {
    for (const Vag_VertexEffect* e : v->effects)
      if (dynamic_cast<const VagVertexFlexEffect*>(e)) return true;
    return false;
  }
  VaMuscle* muscleOver(std::initializer_list<int> ids) {
    auto* m = new VaMuscle;
    for (int id : ids) m->bodyIds.append(id);
    model.muscles.append(m);
    return m;
  }
  VagGraphicModel model;
};

TEST_F(ModelEdit, AddBody) {
  // Gives the model a material array, so the check of axesMaterials below can tell that the new
  // body points at that very array.
  for (int c = 0; c < 3; ++c) model.primaryMaterials.append(VagPrimaryMaterial(c));
  // Slots 0 to 100, empty but for body 0. Id 120 lies past them, so adding it has to grow the
  // table to 121.
  model.bodies.setCount(101, nullptr);
  VagBody* root = model.body(0);
  VagBody* b = model.addBody(root, 120);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(model.bodies.count(), 121);
  EXPECT_EQ(model.body(120), b);
  EXPECT_EQ(b->parentBody, root);
  EXPECT_EQ(b->storedParentId, 0);
  EXPECT_EQ(b->axesMaterials, model.primaryMaterials.items());
  EXPECT_EQ(childIds(0), std::vector<int>({120}));
  // Counts bodies, not slots, and leaves out body 0: 1 here, with 121 slots.
  EXPECT_EQ(model.bodyCount, 1);

  // Has an id but was never added to the model, so it is refused as a parent under its own id, 7.
  // A null parent is reported as body -1.
  VagBody stranger;
  stranger.bodyId = 7;
  const struct {
    VagBody* parent;
    int id;
    const char* message;
  } refused[] = {{root, 120, "Body id 120 is already taken."},
                 {root, 0, "Body id 0 is outside 1 to 100000."},
                 {root, 100001, "Body id 100001 is outside 1 to 100000."},
                 {&stranger, 5, "There is no body 7 in the model."},
                 {nullptr, 5, "There is no body -1 in the model."}};
  for (const auto& r : refused) {
    // Cleared for each row, so the message read below comes from this refusal.
    VtGlobalExceptionHandler().clear();
    EXPECT_EQ(model.addBody(r.parent, r.id), nullptr) << r.id;
    EXPECT_EQ(pvtest::newestMessage(), r.message);
  }
  // A refused id must not grow the table either.
  EXPECT_EQ(model.bodies.count(), 121);
  EXPECT_EQ(model.bodyCount, 1);
}

TEST_F(ModelEdit, InsertParentTurnsFlexWeightsIntoFlex2) {
  chain({{1, 0}, {2, 1}});
  VagVertex* v = vertexOf(2);
  // A flex weight names no body; it means the current parent. Once body 5 stands between 1 and 2
  // it would mean 5, so it has to become a flex2 that names body 1 with the same 0.5.
  v->addEffect(new VagVertexFlexEffect(0.5f));
  VagBody* inserted = model.insertParent(model.body(2), 5);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(model.body(2)->parentBody, inserted);
  EXPECT_EQ(inserted->parentBody, model.body(1));
  EXPECT_EQ(childIds(1), std::vector<int>({5}));
  EXPECT_EQ(childIds(5), std::vector<int>({2}));
  EXPECT_FALSE(hasFlex(v));
  ASSERT_NE(flex2(v, 1), nullptr);
  EXPECT_EQ(flex2(v, 1)->weight, 0.5f);
  // The root cannot be given a parent, even with a free id.
  EXPECT_EQ(model.insertParent(model.body(0), 6), nullptr);
  EXPECT_EQ(model.insertParent(model.body(2), 1), nullptr);
  EXPECT_EQ(pvtest::newestMessage(), "Body id 1 is already taken.");
}

// World positions of the body's vertices with bodies 1 and 2 turned about z
// by variables 1 and 2; the inserted body has no map of its own.
std::vector<VtPoint> posedVertices(VagGraphicModel& model, int id) {
  // Mapping, motion and animation are built anew on each call, so positions taken before and after
  // an edit come from the same frame.
  VaLoadedMapping mapping;
  mapping.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 1}));
  mapping.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 2}));
  VaMotion motion;
  motion.appendFrame(VaFrame(1, VtFloatArray{0.7f, -1.1f}));
  VagAnim anim(&model, &mapping, &motion, nullptr);
  anim.setMotion(&motion);
  anim.poseAndDeformAll(motion.frameAt(0));
  std::vector<VtPoint> out;
  const VagBody* b = model.body(id);
  for (const VagVertex* v : b->vertices) {
    // Copies just the point out of the vertex. It is in the body's own coordinates and needs the
    // body's posed matrix to become a world position.
    VtPoint p = *v;
    p *= b->poseWorld;
    out.push_back(p);
  }
  return out;
}

TEST_F(ModelEdit, InsertParentKeepsTheDeformedPositions) {
  chain({{1, 0}, {2, 1}});
  VagBody* two = model.body(2);
  two->restLocal.setTranslation(VtPoint(3, 0, 0));
  // restLocal was written directly, so the draw matrix and the rest world matrix have to be
  // brought up to date by hand.
  two->drawMatrix = two->restLocal;
  two->updateRestWorld();
  // Two vertices at one place, the first blended half toward the parent.
  for (int i = 0; i < 2; ++i) {
    VagVertex* v = vertexOf(2);
    // Assigns the coordinates alone, through the point base of the vertex.
    static_cast<VtPoint&>(*v) = VtPoint(1, 0.5f, 0);
  }
  two->vertices[0]->addEffect(new VagVertexFlexEffect(0.5f));
  two->finishVertices();
  const std::vector<VtPoint> before = posedVertices(model, 2);
  // Both vertices rest at one place, so they differ here through the flex weight alone. Without
  // that difference the comparison below would pass even if the weight were lost.
  ASSERT_FALSE(before[0].almostEqual(before[1]));  // the blend shows at this pose

  ASSERT_NE(model.insertParent(two, 5), nullptr);
  const std::vector<VtPoint> after = posedVertices(model, 2);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(after[i].almostEqual(before[i])) << i << ": " << after[i] << " vs " << before[i];
}

TEST_F(ModelEdit, RemoveBody) {
  chain({{4, 0}, {1, 0}, {2, 1}, {3, 1}});
  // Body 1 is given no offset of its own, so body 2 should keep y = 2 after moving up to the root.
  model.body(2)->restLocal.setTranslation(VtPoint(1, 2, 3));
  VagVertex* child = vertexOf(2);
  child->addEffect(new VagVertexFlexEffect(0.3f));  // followed body 1
  VagVertex* other = vertexOf(4);
  // Of these two effects just the one toward the removed body may go; the one toward body 3 must
  // stay.
  other->addEffect(new VagVertexFlex2Effect(0.4f, 1));
  other->addEffect(new VagVertexFlex2Effect(0.2f, 3));
  // Passes over the body to be removed, so the whole muscle goes, even though body 4 remains.
  muscleOver({1, 4});
  VaMuscle* kept = muscleOver({4, 3});
  ASSERT_TRUE(model.removeBody(1));
  EXPECT_EQ(model.body(1), nullptr);
  EXPECT_EQ(childIds(0), std::vector<int>({4, 2, 3}));
  EXPECT_EQ(model.body(2)->parentBody, model.body(0));
  EXPECT_EQ(model.body(2)->restLocal.getTranslation().y, 2.0f);
  EXPECT_FALSE(hasFlex(child));
  EXPECT_EQ(flex2(other, 1), nullptr);
  EXPECT_NE(flex2(other, 3), nullptr);
  ASSERT_EQ(model.muscles.count(), 1);
  EXPECT_EQ(model.muscles[0], kept);
  EXPECT_EQ(model.bodyCount, 3);
  // The highest id: the table shrinks to the next occupied id plus one.
  ASSERT_TRUE(model.removeBody(4));
  EXPECT_EQ(model.bodies.count(), 4);
  // Refused: body 0, an empty slot, an id past the table.
  for (int id : {0, 1, 50, -2}) EXPECT_FALSE(model.removeBody(id)) << id;
  EXPECT_EQ(pvtest::newestMessage(), "There is no body -2 in the model.");
  EXPECT_EQ(model.bodyCount, 2);
}

TEST_F(ModelEdit, RenumberBody) {
  chain({{3, 0}, {7, 0}, {8, 7}});
  // Ten slots, so the new id 12 lies past the end and the table has to grow to 13.
  model.bodies.setCount(10, nullptr);
  VagVertex* v = vertexOf(3);
  v->addEffect(new VagVertexFlex2Effect(0.4f, 7));
  VaMuscle* m = muscleOver({3, 7});
  // Whatever refers to the body by id has to follow: its slot, the child's stored parent id, the
  // flex2 effect on body 3 and the muscle.
  ASSERT_TRUE(model.renumberBody(7, 12));
  EXPECT_EQ(model.bodies.count(), 13);
  EXPECT_EQ(model.body(7), nullptr);
  EXPECT_EQ(model.body(12)->id(), 12);
  EXPECT_EQ(model.body(8)->parentId(), 12);
  EXPECT_EQ(model.body(8)->storedParentId, 12);
  ASSERT_NE(flex2(v, 12), nullptr);
  EXPECT_EQ(flex2(v, 12)->weight, 0.4f);
  EXPECT_EQ(flex2(v, 7), nullptr);
  EXPECT_TRUE(m->hasBody(12));
  EXPECT_FALSE(m->hasBody(7));
  EXPECT_FALSE(model.renumberBody(12, 3));
  EXPECT_EQ(pvtest::newestMessage(), "Body id 3 is already taken.");
  EXPECT_FALSE(model.renumberBody(0, 20));
  EXPECT_EQ(pvtest::newestMessage(), "Body 0 cannot be renumbered.");
  EXPECT_FALSE(model.renumberBody(5, 20));
  // The refused calls asked for id 20, which would have needed 21 slots.
  EXPECT_EQ(model.bodies.count(), 13);
}

// A scaling of body 1 by the factors, without rotation.
VaGraphicScaling stretchOf(const VtPoint& factors) {
  VaGraphicScaling s;
  VaBodyScaling b(1, 1);
  // Without rotation the factors act along x, y and z themselves: (1, 2, 3) stretched by (2, 1, 1)
  // becomes (2, 2, 3).
  b.rotation = VtMatrix3::identity;
  b.scale = factors;
  s.addBodyScaling(b);
  return s;
}

TEST_F(ModelEdit, BodyScalings) {
  chain({{1, 0}, {2, 1}});
  model.body(2)->restLocal.setTranslation(VtPoint(0, 10, 0));
  model.body(0)->updateRestWorld();
  model.body(1)->bones.append(VagBone(VtPoint(0, 0, 0), VtPoint(1, 1, 1)));
  VagVertex* plain = vertexOf(1);
  plain->x = 1;
  plain->y = 2;
  plain->z = 3;
  VagVertex* flexed = vertexOf(2);
  flexed->x = 1;
  // At rest this vertex is at (1, 10, 0) as seen from body 1. Stretching x by 2 gives (2, 10, 0),
  // which is (2, 0, 0) in body 2, and the weight 0.5 stops half way, at 1.5.
  flexed->addEffect(new VagVertexFlexEffect(0.5f));  // toward body 1

  const VaGraphicScaling twiceX = stretchOf(VtPoint(2, 1, 1));
  model.setBodyScalings(twiceX);
  EXPECT_TRUE(model.body(1)->bones[0].end.almostEqual(VtPoint(2, 1, 1)));
  EXPECT_TRUE(plain->almostEqual(VtPoint(2, 2, 3)));
  // Half way toward where the parent's scaling takes it: (2, 0, 0).
  EXPECT_TRUE(flexed->almostEqual(VtPoint(1.5f, 0, 0))) << *flexed;
  ASSERT_NE(model.bodyScaling, nullptr);
  // The model keeps the factors that undo the scaling, by body id: 1 / 2 = 0.5 for x.
  EXPECT_TRUE(model.bodyScaling->scalings[1]->scale.almostEqual(VtPoint(0.5f, 1, 1)));

  // Setting it again first undoes the first: scaled once.
  model.setBodyScalings(twiceX);
  EXPECT_TRUE(plain->almostEqual(VtPoint(2, 2, 3)));
  EXPECT_TRUE(model.body(1)->bones[0].end.almostEqual(VtPoint(2, 1, 1)));
  EXPECT_TRUE(flexed->almostEqual(VtPoint(1.5f, 0, 0))) << *flexed;
  model.clearBodyScalings();
  EXPECT_EQ(model.bodyScaling, nullptr);
  EXPECT_NEAR(plain->x, 1.0f, 1e-5f);
  // A vertex blended toward the scaled body comes back too.
  EXPECT_NEAR(flexed->x, 1.0f, 1e-5f);
  EXPECT_NEAR(model.body(1)->bones[0].end.x, 1.0f, 1e-5f);
  // A second undo would halve x to 0.5, so the record must be gone after the first.
  model.clearBodyScalings();  // nothing to undo
  EXPECT_NEAR(plain->x, 1.0f, 1e-5f);

  // A factor of 0 is undone with 1.
  VaGraphicScaling undo;
  // The undo factors are reciprocals, 4 giving 0.25, but 0 has none and is replaced by 1.
  model.copyBodyScalings(stretchOf(VtPoint(0, 4, 1)), undo);
  ASSERT_NE(undo.scalings[1], nullptr);
  EXPECT_TRUE(undo.scalings[1]->scale.almostEqual(VtPoint(1, 0.25f, 1)));
  EXPECT_TRUE(undo.scalings[1]->otoCorrection.almostEqual(VtPoint(0, 0, 0)));

  // clear drops the undo record without applying it.
  model.setBodyScalings(twiceX);
  model.clear();
  EXPECT_EQ(model.bodyScaling, nullptr);
}

}  // namespace
