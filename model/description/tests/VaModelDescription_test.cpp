// The model description records and their container.
#include "model/description/VaModelDescription.h"

#include <gtest/gtest.h>

#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaModelDescriptionTest = ModelTest;

// An omitted id stays unset, which is not the same as id 0, and an omitted parent puts the body
// under GLOBAL.
VaMDBody body(const char* name, VtNullable<int> id = VtNullable<int>(), const char* parent = "GLOBAL") {
  VaMDBody b;
  b.name = name;
  b.id = id;
  b.parentName = parent;
  return b;
}

TEST_F(VaModelDescriptionTest, NewDescription) {
  VaModelDescription d;
  EXPECT_TRUE(d.isEmpty());
  EXPECT_TRUE(d.isEmptyWithIncludes());
  EXPECT_TRUE(d.combineVertexNormals);
  EXPECT_EQ(d.lengthUnits, "INCHES");
  EXPECT_EQ(d.lengthScale, 1.0f);
  EXPECT_EQ(d.angleUnits, "RADIANS");
  EXPECT_EQ(d.angleScale, 1.0f);
  EXPECT_EQ(d.maxBodyId(), 0);
  d.addBody(body("a", -5));
  d.addBody(body("b", -2));
  d.addBody(body("c"));
  // The maximum never drops below 0: the ids -5 and -2 and the unset id of "c" leave it there, and
  // 7 then raises it.
  EXPECT_EQ(d.maxBodyId(), 0);
  d.addBody(body("d", 7));
  EXPECT_EQ(d.maxBodyId(), 7);
  EXPECT_EQ(d.findBodyById(7)->name, "d");
  EXPECT_EQ(d.findBodyById(3), nullptr);
  VaMDBody b;
  EXPECT_EQ(b.coordSystem.rotationOrder.count(), 3);
  // The default order runs from 3 down to 1, which the writer prints as Z Y X.
  EXPECT_EQ(b.coordSystem.rotationOrder[0], 3);
  EXPECT_EQ(b.coordSystem.rotationOrder[2], 1);
}

TEST_F(VaModelDescriptionTest, SliderIndex) {
  VaMDSliderGroup g;
  // order holds slider positions sorted by name: for b, a, c that is 1, 0, 2. sliderIndex answers
  // with the position in the list as given, so "a" is 1 although it sorts first.
  g.setSliders(VtArray<VtStr>{"b", "a", "c"});
  ASSERT_EQ(g.order.count(), 3);
  EXPECT_EQ(g.order[0], 1);
  EXPECT_EQ(g.order[1], 0);
  EXPECT_EQ(g.order[2], 2);
  EXPECT_EQ(g.sliderIndex("c"), 2);
  EXPECT_EQ(g.sliderIndex("a"), 1);
  EXPECT_EQ(g.sliderIndex("d"), -1);
  VaMDSliderGroup empty;
  EXPECT_EQ(empty.sliderIndex("a"), -1);
}

TEST_F(VaModelDescriptionTest, CopyClearAndIncludes) {
  VaModelDescription d;
  d.addBody(body("arm"));
  VaMDInclude inc;
  inc.fileName = "hand.vgm";
  inc.bodyIdOffset = 100;
  inc.bodyNameSuffix = "_L";
  d.addInclude(inc);
  EXPECT_TRUE(VaModelDescription().isEmpty());
  VaModelDescription copy(d);
  ASSERT_EQ(copy.includes.count(), 1);
  // The containers hold pointers, so a copy needs records of its own; it must stay usable after d
  // is cleared below.
  EXPECT_NE(copy.includes[0], d.includes[0]);
  EXPECT_EQ(copy.includes[0]->bodyNameSuffix, "_L");
  EXPECT_EQ(copy.bodies[0]->name, "arm");

  VaModelDescription onlyInclude;
  onlyInclude.addInclude(inc);
  EXPECT_TRUE(onlyInclude.isEmpty());
  EXPECT_FALSE(onlyInclude.isEmptyWithIncludes());

  d.clear();
  EXPECT_TRUE(d.isEmptyWithIncludes());
  // clear() leaves the units null and does not go back to the constructor's "INCHES" and
  // "RADIANS". A cleared description therefore differs from a new one until units are assigned.
  EXPECT_TRUE(d.lengthUnits.isNull());
  EXPECT_TRUE(d.angleUnits.isNull());
  d = copy;
  EXPECT_EQ(d.lengthUnits, "INCHES");
  EXPECT_EQ(d.includes.count(), 1);
}

TEST_F(VaModelDescriptionTest, AppendEffectsPutsBlendBeforeFlex) {
  VaMDVertexEffects other;
  VaMDFlexVEffects f1, f2;
  f1.bodyName = "f1";
  f2.bodyName = "f2";
  VaMDBlendVEffects b1, b2;
  b1.sliderName = "b1";
  b2.sliderName = "b2";
  other.addFlex(f1);
  other.addFlex(f2);
  other.addBlend(b1);
  other.addBlend(b2);
  VaMDVertices v;
  VaMDBlendVEffects own;
  own.sliderName = "own";
  v.effects.addBlend(own);
  // Blend and flex effects are kept in two lists. Appended ones follow those already there in
  // their old order: own, b1, b2.
  v.appendEffects(other);
  ASSERT_EQ(v.effects.blend.count(), 3);
  EXPECT_EQ((*v.effects.blend.at(1))->sliderName, "b1");
  EXPECT_EQ((*v.effects.blend.at(2))->sliderName, "b2");
  ASSERT_EQ(v.effects.flex.count(), 2);
  EXPECT_EQ((*v.effects.flex.at(0))->bodyName, "f1");

  VaMDFlexVEffects w;
  w.weights.append({0.5f, 1});
  w.weights.append({0.5f, 2});
  EXPECT_TRUE(w.hasUniqueVertices());
  // Uniqueness is about the vertex index, not the weight: 0.5 on vertices 1 and 2 passes, a second
  // entry for vertex 1 does not.
  w.weights.append({0.5f, 1});
  EXPECT_FALSE(w.hasUniqueVertices());
  VaMDVertexEffects e;
  e.addFlex(w);
  e.offsetVertexIndices(10);
  EXPECT_EQ((*e.flex.at(0))->weights[2].vertexIndex, 11);
}

TEST_F(VaModelDescriptionTest, Queries) {
  VaModelDescription d;
  VaMDVertices unnamed;
  d.addVertices(unnamed);
  VaMDVertices named;
  named.name = VaMDVerticesName("arm");
  d.addVertices(named);
  // A null name finds nothing here although an unnamed record exists, whereas findBody below
  // returns the unnamed body for a null name.
  EXPECT_EQ(d.findVertices(VtStr()), nullptr);
  EXPECT_EQ(d.findVertices("arm_vertices"), d.vertices[1]);
  VaMDBody noName;
  d.addBody(noName);
  d.addBody(body("hand", VtNullable<int>(), "arm"));
  EXPECT_EQ(d.findBody(VtStr()), d.bodies[0]);
  VtArray<VaMDBody*> children;
  // The match is on the stored parent name; no body called "arm" is in this description.
  d.childBodies(children, "arm");
  EXPECT_EQ(children.count(), 1);

  VaMDGeometry g;
  g.bodyName = "arm";
  g.verticesName = "arm_vertices";
  VaMDMaterialGroup group;
  group.materialName = "skin";
  group.bones.setCount(2);
  int tri[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) group.polygons.addElement(tri, 3);
  group.lines.addElement(tri, 2);
  // Two bones, three polygons and one line make 6. hasElements leaves bones out, so a group can
  // have a count above zero and still no elements.
  EXPECT_EQ(group.elementCount(), 6);
  EXPECT_TRUE(group.hasElements());
  g.addMaterialGroup(group);
  d.addGeometry(g);
  VtArray<VaMDGeometry*> found;
  d.geometriesForBody(found, "arm");
  ASSERT_EQ(found.count(), 1);
  EXPECT_NE(found[0]->findMaterialGroup("skin"), nullptr);
  EXPECT_NE(found[0]->findMaterialGroup("skin"), g.findMaterialGroup("skin"));

  VaMDMaterialGroup bonesOnly;
  bonesOnly.bones.setCount(1);
  EXPECT_FALSE(bonesOnly.hasElements());
  group.clear();
  EXPECT_EQ(group.elementCount(), 0);
  // An element list with nothing in it still keeps one offset.
  EXPECT_EQ(group.polygons.offsets.count(), 1);

  d.removeVertices("arm_vertices");
  EXPECT_EQ(d.vertices.count(), 1);
}

TEST_F(VaModelDescriptionTest, BodyCoordSystem) {
  VaMDBody b;
  b.coordSystem.translation = VtPoint(1, 2, 3);
  // A quarter turn in radians as the third angle, which is the one about Z: it brings m[0][1] to 1
  // or -1, and the check leaves the sign open.
  const float angles[3] = {0, 0, 1.5707964f};
  b.coordSystem.setRotation(angles);
  const VtCoordSystem m = b.coordSystemMatrix();
  // The translation sits in the last row, and the last column ends in 1.
  EXPECT_EQ(m.m[3][0], 1);
  EXPECT_EQ(m.m[3][2], 3);
  EXPECT_EQ(m.m[3][3], 1);
  EXPECT_EQ(m.m[0][3], 0);
  EXPECT_NEAR(std::fabs(m.m[0][1]), 1, 1e-6);
}

}  // namespace
