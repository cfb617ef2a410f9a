// Model-level body edits: bones from the hierarchy and moving a body under
// another parent with its model-space place kept.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagBone.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "interchange/VaAMCData.h"
#include "interchange/VaASFModel.h"
#include "interchange/VaASFSkeleton.h"
#include "model/VaGraphicModelData.h"
#include "model/VaMaterial.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"

namespace {

// A fresh model per test, already holding body 0 and one default material. The error handler is
// global to the process, so it is cleared on both sides of a test; a message left by one test
// could otherwise be read by the next through newestMessage().
class ModelBodyEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    // Has to come before any add(): top-level bodies are created with parent id 0, which add()
    // looks up through model.body(0).
    model.addReferenceSystemZero();
    materialId = model.addMaterial(VaMaterial());
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  // Adds a body whose origin is given relative to its parent, which must exist already. The world
  // placement is derived from restLocal, so updateRestWorld() comes after the translation is set;
  // a test that later changes restLocal or scaleFactor by hand has to call it again.
  VagBody* add(int id, int parent, const VtPoint& origin) {
    VagBody* b = model.addBody(model.body(parent), id);
    b->restLocal.setTranslation(origin);
    b->drawMatrix = b->restLocal;
    b->updateRestWorld();
    return b;
  }
  // Compares element by element with a tolerance of 1e-5, because a placement carried through a
  // rotation and a scale comes back with rounding errors.
  static bool sameMatrix(const VtCoordSystem& a, const VtCoordSystem& b) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (std::fabs(a.m[i][j] - b.m[i][j]) > 1e-5f) return false;
    return true;
  }
  VagGraphicModel model;
  int materialId = 0;
};

TEST_F(ModelBodyEdit, BonesFromTheHierarchy) {
  VagMaterial* m = model.material(materialId);
  VagBody* one = add(1, 0, VtPoint(0, 0, 0));
  add(2, 1, VtPoint(0, 5, 0));
  // With a single child there is one bone, from the body's own origin to the child's, here (0, 0,
  // 0) to (0, 5, 0). The second argument asks for a bone on bodies without children.
  one->makeBones(m, false);
  ASSERT_EQ(one->bones.count(), 1);
  EXPECT_TRUE(one->bones[0].start.almostEqual(VtPoint(0, 0, 0)));
  EXPECT_TRUE(one->bones[0].end.almostEqual(VtPoint(0, 5, 0)));
  EXPECT_EQ(one->bones[0].material, m);

  // Three children about a mean of (0, 0, 0), one of them at it: the bone
  // to the mean and one to each of the other two.
  VagBody* hub = add(3, 0, VtPoint(0, 0, 0));
  add(4, 3, VtPoint(2, 0, 0));
  add(5, 3, VtPoint(-2, 0, 0));
  add(6, 3, VtPoint(0, 0, 0));
  hub->makeBones(m, false);
  ASSERT_EQ(hub->bones.count(), 3);
  // Index 0 is the bone to the mean, so the bones to the children start at 1 and follow the order
  // in which the children were added. Child 6 sits on the mean and gets none, which makes the
  // count 3 and not 4.
  EXPECT_TRUE(hub->bones[1].end.almostEqual(VtPoint(2, 0, 0)));
  EXPECT_TRUE(hub->bones[2].end.almostEqual(VtPoint(-2, 0, 0)));

  // Leaves.
  VagBody* leaf = model.body(2);
  // Body 2 has no children. Without the leaf flag it ends with no bones; with it, it gets one bone
  // of zero length that ends at its own origin.
  leaf->makeBones(m, false);
  EXPECT_EQ(leaf->bones.count(), 0);
  leaf->makeBones(m, true);
  ASSERT_EQ(leaf->bones.count(), 1);
  EXPECT_TRUE(leaf->bones[0].end.almostEqual(VtPoint(0, 0, 0)));
  // Marks the bone by hand. Had the next call remade it, its end would be back at (0, 0, 0).
  leaf->bones[0].end = VtPoint(0, 1, 0);
  leaf->makeBones(m, true);  // exactly one bone: kept
  EXPECT_TRUE(leaf->bones[0].end.almostEqual(VtPoint(0, 1, 0)));
  // Nothing for a null material or body 0.
  model.body(0)->makeBones(m, true);
  EXPECT_EQ(model.body(0)->bones.count(), 0);
  hub->makeBones(nullptr, true);
  // The three bones made earlier are still there: a null material makes the call return without
  // clearing what the body has.
  EXPECT_EQ(hub->bones.count(), 3);
}

TEST_F(ModelBodyEdit, SkeletonBonesWithANewMaterial) {
  add(1, 0, VtPoint(0, 0, 0));
  add(2, 1, VtPoint(0, 4, 0));
  bool added = false;
  // An id of -1 makes the model add a material of its own for the bones and report that through
  // the flag.
  model.makeSkeletonBones(-1, true, &added);
  EXPECT_TRUE(added);
  const int boneMaterial = model.maxMaterialId();
  // The new material takes the next id after the fixture's, so it is also the highest one.
  EXPECT_EQ(boneMaterial, materialId + 1);
  EXPECT_STREQ(model.material(boneMaterial)->name.chars(), "bone_material");
  ASSERT_EQ(model.body(1)->bones.count(), 1);
  EXPECT_EQ(model.body(1)->bones[0].material, model.material(boneMaterial));
  EXPECT_EQ(model.body(2)->bones.count(), 1);  // the leaf, with boneForLeaf
  // Naming an existing material adds none, and the flag is written back to false although it was
  // true before the call. The bone of body 1 is given the named material, replacing bone_material.
  model.makeSkeletonBones(materialId, false, &added);
  EXPECT_FALSE(added);
  EXPECT_EQ(model.body(1)->bones[0].material, model.material(materialId));
}

TEST_F(ModelBodyEdit, ReparentKeepsTheModelSpacePlace) {
  VagBody* scaled = add(1, 0, VtPoint(1, 0, 0));
  // The new parent is scaled and the old one, below, is rotated, so keeping the place needs a new
  // local matrix that makes up for both. With plain translations a wrong order of matrix products
  // could go unnoticed.
  scaled->scaleFactor = 2;
  scaled->updateRestWorld();
  VagBody* turned = add(2, 0, VtPoint(0, 3, 0));
  turned->restLocal.rotateZ(0.7f);
  turned->updateRestWorld();
  VagBody* moved = add(3, 2, VtPoint(1, 1, 1));
  // Held by value, so that the reparenting below cannot change what it is compared with.
  const VtCoordSystem before = moved->modelSpaceTransform();
  ASSERT_TRUE(model.reparentBody(3, 1, true));
  // A body's place in the tree is recorded three times: in its parent pointer, in its stored
  // parent id and in the parent's child list. The checks here and below cover all three, including
  // the removal from the old parent's list.
  EXPECT_EQ(moved->parentBody, scaled);
  EXPECT_EQ(moved->storedParentId, 1);
  EXPECT_TRUE(turned->children.isEmpty());
  ASSERT_EQ(scaled->children.count(), 1);
  EXPECT_TRUE(sameMatrix(moved->modelSpaceTransform(), before));

  // Without keepPlacement the rest placement stays relative to the parent.
  const VtCoordSystem local = moved->restLocal;
  // The local matrix is carried over as it is, so under the differently placed body 2 the body
  // ends up somewhere else in model space.
  ASSERT_TRUE(model.reparentBody(3, 2, false));
  EXPECT_TRUE(sameMatrix(moved->restLocal, local));

  // Refused: a cycle, body 0, a missing body or parent.
  VagBody* below = add(4, 3, VtPoint(0, 0, 1));
  // Body 4 hangs under body 3, so this move would close a loop. Body 3 under itself is the
  // shortest such loop and is refused as well.
  EXPECT_FALSE(model.reparentBody(3, 4, false));
  EXPECT_EQ(pvtest::newestMessage(), "Body 3 cannot be moved under itself or one of its descendants.");
  EXPECT_FALSE(model.reparentBody(3, 3, false));
  EXPECT_FALSE(model.reparentBody(0, 1, false));
  EXPECT_FALSE(model.reparentBody(9, 1, false));
  EXPECT_FALSE(model.reparentBody(3, 9, false));
  // A refused move leaves the tree alone: body 4 is still under 3, and 3 is still under 2, where
  // the last successful move put it.
  EXPECT_EQ(below->parentBody, moved);
  EXPECT_EQ(moved->parentBody, turned);
}

// A triangle of fresh vertices in the body, the first vertex at p.
VagPolygon* triangle(VagBody& body, const VtPoint& p, VagMaterial* m) {
  // The vertices go both into the body's list and into the polygon, as the same pointers. Callers
  // run finishVertices() on the body once its geometry is complete.
  VagVertex* v[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = new VagVertex;
    // Assigns the point part alone and leaves the normal, the effects and the marker as
    // constructed. The comparisons turn into 0 or 1, which gives p, p + (1, 0, 0) and p + (0, 1,
    // 0).
    static_cast<VtPoint&>(*v[i]) = p + VtPoint(float(i == 1), float(i == 2), 0);
    body.vertices.append(v[i]);
  }
  auto* t = new VagPolygon;
  t->setVertices(VtDArray<VagVertex*>{v[0], v[1], v[2]});
  t->material = m;
  body.addElement(t);
  return t;
}

// A segment from (0, 0, 0) to (1, 0, 0), used as the kind of element that a move or merge has to
// leave behind.
VagLine* line(VagBody& body, VagMaterial* m) {
  auto* a = new VagVertex;
  auto* b = new VagVertex;
  b->x = 1;
  body.vertices.append(a);
  body.vertices.append(b);
  auto* l = new VagLine;
  l->setVertices(VtDArray<VagVertex*>{a, b});
  l->material = m;
  body.addElement(l);
  return l;
}

// The product works in place, hence the copy: callers pass live vertices that must keep their
// body-space coordinates.
VtPoint placed(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint out = p;
  out *= m;
  return out;
}

// Null entries are skipped, so the counts do not depend on whether a moved element leaves an empty
// slot in the list.
int liveElements(const VagBody& b) {
  int n = 0;
  for (const Vag_BodyElement* e : b.elements) n += e ? 1 : 0;
  return n;
}

TEST_F(ModelBodyEdit, MovingAndMergingElements) {
  VagMaterial* m = model.material(materialId);
  VagBody* a = add(1, 0, VtPoint(10, 0, 0));
  VagBody* b = add(2, 0, VtPoint(0, 5, 0));
  VagPolygon* t = triangle(*a, VtPoint(1, 1, 1), m);
  a->finishVertices();
  // The result is looked up in body 2's own list below and not through t, since moving works by
  // copying the element.
  ASSERT_TRUE(a->moveElementTo(t, *b));
  EXPECT_EQ(liveElements(*a), 0);
  ASSERT_EQ(liveElements(*b), 1);
  // The same place in model space: (11, 1, 1) is (11, -4, 1) in body 2.
  const auto* moved = static_cast<const Vag_VertexListElement*>(b->elements[0]);
  EXPECT_TRUE(moved->vertices[0]->almostEqual(VtPoint(11, -4, 1))) << *moved->vertices[0];

  // A line cannot be copied: it stays, with an error.
  VagLine* l = line(*a, m);
  a->finishVertices();
  EXPECT_FALSE(a->moveElementTo(l, *b));
  EXPECT_EQ(pvtest::newestMessage(), "An element of body 1 cannot be moved to body 2.");
  EXPECT_EQ(liveElements(*a), 1);

  // Merging: the triangle goes, the line stays with a warning.
  triangle(*a, VtPoint(0, 0, 0), m);
  a->finishVertices();
  // Drops the error of the refused move, so that the message checked below has to come from the
  // merge.
  VtGlobalExceptionHandler().clear();
  // Body 1 is merged into body 2. Success does not mean that body 1 is empty: elements that cannot
  // go over are counted in a warning and the call still returns true.
  ASSERT_TRUE(model.mergeBody(1, 2, VtCoordSystem::identity, false));
  EXPECT_EQ(liveElements(*a), 1);
  EXPECT_EQ(a->elements[0], l);
  // One triangle from the move above and one from the merge.
  EXPECT_EQ(liveElements(*b), 2);
  EXPECT_EQ(pvtest::newestMessage(), "1 element(s) of body 1 could not be merged and stay in it.");
  // Body 0 cannot be merged into another body, nor a body into itself.
  EXPECT_FALSE(model.mergeBody(0, 2, VtCoordSystem::identity, false));
  EXPECT_FALSE(model.mergeBody(2, 2, VtCoordSystem::identity, false));
}

TEST_F(ModelBodyEdit, ElementsGoWhereTheirVerticesWeighMost) {
  VagMaterial* m = model.material(materialId);
  VagBody* a = add(1, 0, VtPoint(0, 0, 0));
  add(2, 0, VtPoint(0, 0, 0));
  triangle(*a, VtPoint(5, 0, 0), m);  // no effects: stays
  VagPolygon* heavy = triangle(*a, VtPoint(0, 0, 0), m);
  // Each vertex gives 0.8 to body 2, which leaves 0.2 for its own body 1, so body 2 wins the whole
  // triangle. The triangle without effects belongs fully to body 1.
  for (VagVertex* v : heavy->vertices) v->addEffect(new VagVertexFlex2Effect(0.8f, 2));
  a->finishVertices();
  model.assignElementsByWeight();
  EXPECT_EQ(liveElements(*a), 1);
  EXPECT_EQ(liveElements(*model.body(2)), 1);
}

TEST_F(ModelBodyEdit, BakedRestPoseDrawsLikeThePosedOne) {
  VagMaterial* m = model.material(materialId);
  VagBody* arm = add(1, 0, VtPoint(0, 2, 0));
  VagBody* hand = add(2, 1, VtPoint(3, 0, 0));
  triangle(*arm, VtPoint(1, 0, 0), m);
  triangle(*hand, VtPoint(0.5f, 0, 0), m);
  arm->finishVertices();
  hand->finishVertices();
  // Body 1 turns a quarter about z by variable 1.
  VaLoadedMapping mapping;
  // The first array lists the six channels and the second the variable that drives each, with 0
  // for none. Here the sixth channel, the turn about z, follows variable 1.
  mapping.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 1}));
  // Body 2 has no variable of its own, so any motion of the hand comes from its parent.
  mapping.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 0, 0}));
  // Variable ids count from 1, so variable 1 reads the first value, a quarter turn in radians.
  const VaFrame frame(1, VtFloatArray{1.5707964f});
  // Where the posed model puts the vertices.
  std::vector<VtPoint> posed;
  {
    VaMotion motion;
    motion.appendFrame(frame);
    VagAnim anim(&model, &mapping, &motion, nullptr);
    anim.setMotion(&motion);
    anim.poseAndDeformAll(motion.frameAt(0));
    // Stores model-space points, three for the arm and then three for the hand, so posed[3] is the
    // hand's first vertex. At rest that vertex lies at (3.5, 2, 0), which is 3.5 away from the
    // arm's origin, so the turn has to move it.
    for (VagBody* b : {arm, hand})
      for (VagVertex* v : b->vertices) posed.push_back(placed(*v, b->poseWorld));
  }
  // The quarter turn moves the hand's vertices away from their rest places.
  EXPECT_FALSE(placed(*hand->vertices[0], hand->restWorld).almostEqual(posed[3]));
  // Makes the frame's pose the new rest pose. From here on restWorld must put the vertices where
  // poseWorld put them before.
  model.bakeFrame(mapping, frame);
  // Counts in the order in which the posed points were collected, so both loops have to visit the
  // same bodies in the same order.
  size_t k = 0;
  for (VagBody* b : {arm, hand})
    for (VagVertex* v : b->vertices) {
      const VtPoint rest = placed(*v, b->restWorld);
      EXPECT_TRUE(rest.almostEqual(posed[k])) << k << ": " << rest << " vs " << posed[k];
      ++k;
    }
  // Without this check the loops would also pass if the baked bodies had lost their vertices.
  EXPECT_EQ(k, 6u);
}

TEST_F(ModelBodyEdit, ScalingBodiesAndJoints) {
  VaMaterial boneMaterial;
  boneMaterial.setBoneMaterial(0);
  const int boneId = model.addMaterial(boneMaterial);
  // No name was set by hand: setBoneMaterial() supplies it, and the lookup by name depends on it.
  EXPECT_EQ(model.materialIdByName(VtStr("bone_material")), boneId);
  EXPECT_EQ(model.materialIdByName(VtStr("no such")), -1);
  VagBody* hip = add(1, 0, VtPoint(0, 0, 0));
  VagBody* knee = add(2, 1, VtPoint(1, 2, 3));
  add(3, 2, VtPoint(0, -4, 0));
  hip->makeBones(model.material(boneId), true);
  triangle(*knee, VtPoint(1, 1, 1), model.material(materialId));
  knee->finishVertices();

  // A factor of 1 changes nothing.
  const VtPoint before = *knee->vertices[0];
  model.scaleBody(knee, false, 1);
  model.scaleBodyTree(hip, false, 1);
  EXPECT_TRUE(knee->vertices[0]->almostEqual(before));
  EXPECT_TRUE(knee->restLocal.getTranslation().almostEqual(VtPoint(1, 2, 3)));

  // Joints by (2, 1, 1): the child's origin x doubles, bones remade.
  model.scaleJoints(hip, 2, 1, 1);
  // Factors apply per axis to the child's origin, (1, 2, 3) to (2, 2, 3). The hip's bone is remade
  // to end there and keeps its material.
  EXPECT_TRUE(knee->restLocal.getTranslation().almostEqual(VtPoint(2, 2, 3)));
  ASSERT_EQ(hip->bones.count(), 1);
  EXPECT_TRUE(hip->bones[0].end.almostEqual(VtPoint(2, 2, 3)));
  EXPECT_EQ(hip->bones[0].material, model.material(boneId));

  // The tree by 3: the knee's vertices and the joints below the hip.
  model.scaleBodyTree(hip, false, 3);
  // Three times the untouched vertex, (3, 3, 3). The joint scaling before it therefore left the
  // vertices alone; otherwise x would be 6.
  EXPECT_TRUE(knee->vertices[0]->almostEqual(before * 3.0f)) << *knee->vertices[0];
  // Scalings add up over the calls: (2, 2, 3) from the joint step, times 3.
  EXPECT_TRUE(knee->restLocal.getTranslation().almostEqual(VtPoint(6, 6, 9)));
  EXPECT_TRUE(model.body(3)->restLocal.getTranslation().almostEqual(VtPoint(0, -12, 0)));
  // Vertices only: the joints stay.
  model.scaleBody(knee, true, 0.5f);
  // Half of the tripled vertex, so 1.5 times the first one.
  EXPECT_TRUE(knee->vertices[0]->almostEqual(before * 1.5f));
  EXPECT_TRUE(model.body(3)->restLocal.getTranslation().almostEqual(VtPoint(0, -12, 0)));
}

TEST_F(ModelBodyEdit, MassesPerVariable) {
  add(1, 0, VtPoint(0, 0, 0));
  add(2, 1, VtPoint(0, 1, 0));
  VaLoadedMapping mapping;
  mapping.addBodyMap(VaUnlockedBodyMap(1, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 1, 0, 0}));
  mapping.addBodyMap(VaUnlockedBodyMap(2, VtIntArray{1, 2, 3, 4, 5, 6}, VtIntArray{0, 0, 0, 0, 2, 0}));
  // Follows the last addBodyMap(), so that the count of variables covers both 1 and 2.
  mapping.updateNumSysVars();
  VtDArray<float> weights;
  // The masses are added to what the array holds: 0.5 + 1 for body 1 + 1 for its child gives 2.5.
  // The entry for variable 2 is missing and starts at 0.
  weights.append(0.5f);
  model.variableMasses(weights, mapping);
  ASSERT_GE(weights.count(), 2);
  // Bodies without geometry weigh 1; body 1 carries its child too.
  EXPECT_FLOAT_EQ(weights[0], 2.5f);
  EXPECT_FLOAT_EQ(weights[1], 1.0f);

  // A child whose geometry spans 2 x 3 x 4 weighs its box, and its parent
  // carries it.
  VagBody* child = model.body(2);
  VagPolygon* low = triangle(*child, VtPoint(0, 0, 0), model.material(materialId));
  VagPolygon* high = triangle(*child, VtPoint(0, 0, 4), model.material(materialId));
  // With this vertex and the next one moved out, x runs from 0 to 2, y from 0 to 3 and z from 0 to
  // 4. The box holds 24, and the parent without geometry adds its 1 to make 25. The moves come
  // before finishVertices(), which has to see the final positions.
  static_cast<VtPoint&>(*low->vertices[1]) = VtPoint(2, 0, 0);
  static_cast<VtPoint&>(*high->vertices[2]) = VtPoint(0, 3, 4);
  child->finishVertices();
  VtDArray<float> boxed;
  model.variableMasses(boxed, mapping);
  ASSERT_GE(boxed.count(), 2);
  EXPECT_NEAR(boxed[0], 25.0f, 1e-4);
  EXPECT_NEAR(boxed[1], 24.0f, 1e-4);
}

TEST_F(ModelBodyEdit, AsfScaleSections) {
  VagBody* a = add(1, 0, VtPoint(0, 0, 0));
  VagBody* b = add(2, 0, VtPoint(0, 0, 0));
  VagBody* stray = add(3, 0, VtPoint(0, 0, 0));
  a->bodyName = VtStr("a");
  b->bodyName = VtStr("b");
  stray->bodyName = VtStr("stray_element_body");
  VtDArray<VaAMCASFScale> sections(2);
  sections[0].factor = 2;
  sections[0].root = VtStr("a");
  // This section names no root, so it covers the bodies that no other section claims: b gets 3
  // while a keeps the 2 of its own section. The body named stray_element_body is left out and
  // stays at 1.
  sections[1].factor = 3;
  EXPECT_TRUE(model.applyAsfScales(sections));
  EXPECT_EQ(a->scaleFactor, 2.0f);
  EXPECT_EQ(b->scaleFactor, 3.0f);
  EXPECT_EQ(stray->scaleFactor, 1.0f);
  // The result tells whether a factor changed, so applying the same sections again gives false.
  EXPECT_FALSE(model.applyAsfScales(sections));

  VtDArray<VaAMCASFScale> made;
  model.makeAsfScales(made);
  ASSERT_EQ(made.count(), 2);
  EXPECT_STREQ(made[0].root.chars(), "a");
  EXPECT_EQ(made[1].factor, 3.0f);
  // Now a and b share the factor 2, and one section without a root is enough. The stray body's
  // factor of 1 does not count against that.
  b->scaleFactor = 2;
  VtDArray<VaAMCASFScale> common;
  model.makeAsfScales(common);
  ASSERT_EQ(common.count(), 1);
  EXPECT_TRUE(common[0].root.isNull());
  EXPECT_EQ(common[0].factor, 2.0f);

  // No sections: no scaling to set, none to clear.
  VaASFSkeleton skeleton;
  EXPECT_FALSE(model.applyAsfScaling(VtDArray<VaAMCASFScale>(), skeleton));
}

// Runs without the fixture, as the model is built from a skeleton, and so clears the handler
// itself.
TEST(AsfScaling, SectionsScaleTheSkeletonModelAndNoneClearIt) {
  VtGlobalExceptionHandler().clear();
  // hips (1); spine (2) on it along Y, length 10; neck (3) at the spine's end.
  std::istringstream in(
      ":version 2.10\n:name t\n:units\n  mass kg\n  length in\n  angle deg\n"
      ":root\n  id 1\n  name hips\n  axis xyz\n  order tx ty tz rz ry rx\n  position (0, 0, 0)\n"
      "  orientation 0 0 0\n"
      ":bonedata\n"
      "  begin\n    id 2\n    name spine\n    direction 0 1 0\n    length 10\n    axis 0 0 0 xyz\n  end\n"
      "  begin\n    id 3\n    name neck\n    direction 1 0 0\n    length 4\n    axis 0 0 0 xyz\n  end\n"
      ":hierarchy\n  begin\n    hips spine\n    spine neck\n  end\n");
  VaASFSkeleton skeleton;
  ASSERT_TRUE(skeleton.read(in, "/")) << pvtest::newestMessage();
  VaGraphicModelData data;
  ASSERT_TRUE(VaBuildASFModel(data, skeleton)) << pvtest::newestMessage();
  VagGraphicModel model;
  model.buildFromModelData(data);
  VagBody* neck = model.findBody("neck");
  ASSERT_NE(neck, nullptr);
  // Copied before any scaling, since the same body is read again after each step: (0, 10, 0).
  const VtPoint origin = neck->restWorld.getTranslation();
  ASSERT_NEAR(origin.y, 10, 1e-5);

  // Everything below the root twice as large.
  VtDArray<VaAMCASFScale> sections(1);
  sections[0].root = VtStr("hips");
  VaAMCASFScale::Entry e;
  // The entry names the root bone alone. The neck has no entry and moves because it hangs below,
  // from y 10 to y 20.
  e.bone = VtStr("hips");
  e.operations.append(new VaAMCASFScale::UniformFactor(2));
  sections[0].entries.append(e);
  EXPECT_TRUE(model.applyAsfScaling(sections, skeleton)) << pvtest::newestMessage();
  ASSERT_NE(model.bodyScaling, nullptr);
  EXPECT_TRUE(neck->restWorld.getTranslation().almostEqual(origin * 2.0f))
      << neck->restWorld.getTranslation();

  // No sections on a scaled model clear the scalings; then nothing is left to clear.
  EXPECT_TRUE(model.applyAsfScaling(VtDArray<VaAMCASFScale>(), skeleton));
  // A null bodyScaling stands for an unscaled model. The neck returns to its first place, so the
  // scaling had not been worked into the rest pose for good.
  EXPECT_EQ(model.bodyScaling, nullptr);
  EXPECT_TRUE(neck->restWorld.getTranslation().almostEqual(origin)) << neck->restWorld.getTranslation();
  EXPECT_FALSE(model.applyAsfScaling(VtDArray<VaAMCASFScale>(), skeleton));
  // Finding nothing to clear is reported by the return value alone and raises no error.
  EXPECT_FALSE(VtGlobalExceptionHandler().hasError());
}

}  // namespace
