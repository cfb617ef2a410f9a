// The drawable body: defaults, tree links, the element array and its pass
// lists, bones and the bounding box.
#include "animation/VagBody.h"

#include <gtest/gtest.h>

#include <sstream>

#include "animation/VagDrawable.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "model/VaLine.h"
#include "model/description/VaModelDescription.h"

namespace {

// A polygon over vertices the body owns.
VagPolygon* polygonIn(VagBody& body, std::initializer_list<VtPoint> points) {
  // The body takes over both the vertices and the polygon, so callers delete neither. Points
  // repeated between calls become separate vertices.
  VtDArray<VagVertex*> list;
  for (const VtPoint& p : points) {
    auto* v = new VagVertex;
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    body.vertices.append(v);
    list.append(v);
  }
  auto* polygon = new VagPolygon;
  polygon->setVertices(list);
  body.addElement(polygon);
  return polygon;
}

TEST(VagBodyTest, Defaults) {
  VagBody body;
  EXPECT_EQ(body.kind, 3);
  EXPECT_EQ(body.magic, VagBody::kMagic);
  EXPECT_EQ(body.id(), -1);
  EXPECT_EQ(body.parentId(), -1);
  EXPECT_TRUE(body.name().isNull());
  EXPECT_EQ(body.parent(), nullptr);
  EXPECT_TRUE(body.pickable);
  EXPECT_FALSE(body.hidden);
  EXPECT_FALSE(body.showSkin);
  EXPECT_EQ(body.axesMode, 0);
  EXPECT_EQ(body.highlightColour, 0xFFFFFFu);
  EXPECT_EQ(body.axesSize, 100);
  // The box starts inverted, minimum at the largest float and maximum at the lowest, so the first
  // point taken in replaces both.
  EXPECT_EQ(body.minX, 3.4028235e38f);
  EXPECT_EQ(body.maxZ, -3.4028235e38f);
  EXPECT_FALSE(body.boundsValid);
  EXPECT_EQ(body.scale(), 1.0f);
  EXPECT_TRUE(body.restLocal == VtCoordSystem::identity);
  EXPECT_TRUE(body.drawMatrix == VtCoordSystem::identity);
  EXPECT_TRUE(body.overrideColour.isNull());
  EXPECT_EQ(body.elementCount, 0);
  EXPECT_EQ(body.shadowVolume, nullptr);
  EXPECT_EQ(body.vertexArray, nullptr);
}

TEST(VagBodyTest, TreeLinks) {
  VagBody root, a, b, c;
  root.bodyId = 1;
  a.bodyId = 2;
  b.bodyId = 3;
  c.bodyId = 2;
  // A stored id of 7 matches no body here. It makes visible whether parentId() answers from the
  // stored number or from the parent link.
  a.storedParentId = b.storedParentId = c.storedParentId = 7;
  for (VagBody* child : {&a, &b, &c}) {
    child->parentBody = &root;
    root.children.append(child);
  }
  EXPECT_EQ(a.parentId(), 1);
  EXPECT_EQ(root.numChildren(), 3);
  EXPECT_EQ(root.child(1), &b);
  // An index past either end gives null instead of reading outside the child list.
  EXPECT_EQ(root.child(3), nullptr);
  EXPECT_EQ(root.child(-1), nullptr);

  root.restLocal.postTranslate(1, 0, 0);
  root.updateRestWorld();
  EXPECT_EQ(a.restWorld.m[3][0], 1);

  // a and c share id 2 and stand on both sides of b, so the removal has to go on after its first
  // match and must not skip an entry when the list closes up.
  root.removeChildrenWithId(2);
  ASSERT_EQ(root.numChildren(), 1);
  EXPECT_EQ(root.child(0), &b);
  for (VagBody* gone : {&a, &c}) {
    EXPECT_EQ(gone->parent(), nullptr);
    // Neither the old parent's id nor the stored 7 may show once the link is gone.
    EXPECT_EQ(gone->parentId(), -1);
    EXPECT_EQ(gone->restWorld.m[3][0], 0);  // its own rest frame again
  }
  EXPECT_EQ(b.parentId(), 1);
}

TEST(VagBodyTest, RestWorldScalesRowsAndFollowsTheParentsModel) {
  VagBody root, child;
  root.model = reinterpret_cast<VagGraphicModel*>(&root);  // only compared
  // The child keeps its own factor of 1, so a 2 in its rest frame can only have come from the
  // root.
  root.scaleFactor = 2;
  root.restLocal.postTranslate(0, 0, 3);
  child.parentBody = &root;
  root.children.append(&child);
  root.updateRestWorld();
  EXPECT_EQ(root.restWorld.m[0][0], 2);
  // The factor scales the axis rows and not the translation row, so this is 3 and not 6.
  EXPECT_EQ(root.restWorld.m[3][2], 3);
  EXPECT_EQ(child.restWorld.m[1][1], 2);
  // The child was given no model; updateRestWorld hands down the parent's.
  EXPECT_EQ(child.model, root.model);
}

TEST(VagBodyTest, ElementArrayGrowsInBlocksAndTrims) {
  VagBody body;
  // One more than 500, so the array has to grow again and comes out at 1000.
  for (int i = 0; i < 501; ++i) body.addElement(new VagLine);
  EXPECT_EQ(body.elementCount, 501);
  // elementCount is the number of live elements, while elements.count() is the room in the array.
  // Loops over elements have to stop at the former, since the slots after it are null.
  EXPECT_EQ(body.elements.count(), 1000);
  EXPECT_EQ(body.elements[501], nullptr);
  body.trimElements();
  EXPECT_EQ(body.elements.count(), 501);
}

TEST(VagBodyTest, RemoveElementTakesItFromTheArrayAndItsPassList) {
  VagBody body;
  auto* a = new VagLine;
  auto* b = new VagLine;
  auto* c = new VagLine;
  for (Vag_BodyElement* e : {a, b, c}) body.addElement(e);
  // The pass lists are filled by hand here, so that removal has something to take out of each.
  body.opaqueElements = VtDArray<Vag_BodyElement*>{a, c};
  body.transparentElements = VtDArray<Vag_BodyElement*>{b};

  VagLine stranger;
  // An element the body does not hold, like null, is refused, and the array and both lists stay as
  // they were.
  EXPECT_FALSE(body.removeElement(&stranger));
  EXPECT_FALSE(body.removeElement(nullptr));
  EXPECT_EQ(body.elementCount, 3);
  EXPECT_EQ(body.opaqueElements.count(), 2);
  EXPECT_EQ(body.transparentElements.count(), 1);

  EXPECT_TRUE(body.removeElement(a));
  EXPECT_EQ(body.elementCount, 2);
  // Removal does not keep order: {a, b, c} becomes {c, b} and the freed last slot is set to null.
  // An index held across a removal may then name another element.
  EXPECT_EQ(body.elements[0], c);  // the last live entry moved in
  EXPECT_EQ(body.elements[1], b);
  EXPECT_EQ(body.elements[2], nullptr);
  ASSERT_EQ(body.opaqueElements.count(), 1);
  EXPECT_EQ(body.opaqueElements[0], c);
  EXPECT_TRUE(body.removeElement(b));
  EXPECT_TRUE(body.transparentElements.isEmpty());
  EXPECT_EQ(body.elementCount, 1);
}

TEST(VagBodyTest, BoundsFromElementsBonesOrNothing) {
  VagBody empty;
  empty.computeBounds();
  EXPECT_TRUE(empty.boundsValid);
  // With neither elements nor bones the box becomes a cube from -1 to 1 instead of staying
  // inverted.
  EXPECT_EQ(empty.minX, -1);
  EXPECT_EQ(empty.maxY, 1);
  EXPECT_EQ(empty.maxZ, 1);

  VagBody withElements;
  polygonIn(withElements, {{0, 0, 0}, {2, 0, -1}, {2, 3, 0}});
  polygonIn(withElements, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 5}});
  withElements.computeBounds();
  EXPECT_EQ(withElements.minX, -1);
  EXPECT_EQ(withElements.maxX, 2);
  EXPECT_EQ(withElements.maxY, 3);
  EXPECT_EQ(withElements.minZ, -1);
  EXPECT_EQ(withElements.maxZ, 5);
  // The sides measure 3 in x, 3 in y and 5 - (-1) = 6 in z. The largest coordinate is 5, measured
  // from the origin and not across the box.
  EXPECT_EQ(withElements.largestExtent(), 6);
  EXPECT_EQ(withElements.largestCoordinate(), 5);

  // A bone reporting 0..1 in x and 0 in y and z.
  VagBody withBone;
  VagBone flat;
  flat.boundsMax.x = 1;
  withBone.bones.append(flat);
  withBone.computeBounds();
  // Bones get a margin of 0.06 on each side: 0 - 0.06 and 1 + 0.06 in x. Axes where the bone is
  // flat get a thickness of 0.12 that way.
  EXPECT_FLOAT_EQ(withBone.minX, -0.06f);
  EXPECT_FLOAT_EQ(withBone.maxX, 1.06f);
  EXPECT_FLOAT_EQ(withBone.minY, -0.06f);
  EXPECT_FLOAT_EQ(withBone.maxY, 0.06f);
  EXPECT_FLOAT_EQ(withBone.maxZ, 0.06f);
}

TEST(VagBodyTest, BoundsWithBonesUseTheRingsOfTheGivenTube) {
  VagBody none;
  float b[6];
  // The six values are minimum and maximum of x, then y, then z. Without bones or elements they
  // stay at the inverted start values, unlike computeBounds, so a caller has to expect an inverted
  // box.
  none.boundsWithBones(b[0], b[1], b[2], b[3], b[4], b[5], 0.15f, 4);
  EXPECT_EQ(b[0], 3.4028235e38f);
  EXPECT_EQ(b[1], -3.4028235e38f);

  VagBody body;
  VaMDBone record{VtPoint(0, 0, 0), VtPoint(0, 0, 1)};
  body.addBones(VtDArray<VaMDBone>{record}, nullptr);
  body.addModelBone(VaBone(1, 1, VtPoint(0, 0, 2), VtPoint(0, 0, 3)), nullptr);
  ASSERT_EQ(body.bones.count(), 2);
  body.boundsWithBones(b[0], b[1], b[2], b[3], b[4], b[5], 1.0f, 0);  // the bones' own 4 sides
  // A four-sided ring has its corners on the diagonals, so radius 1 reaches 0.7071 in x and y,
  // plus the margin of 0.06. In z the two bones together run from 0 to 3.
  const float r = std::cos(float(M_PI / 4));
  EXPECT_NEAR(b[0], -r - 0.06f, 1e-5);
  EXPECT_NEAR(b[3], r + 0.06f, 1e-5);
  EXPECT_NEAR(b[4], -0.06f, 1e-5);
  EXPECT_NEAR(b[5], 3.06f, 1e-5);

  // With elements the cached box answers.
  polygonIn(body, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  body.computeBounds();
  body.boundsWithBones(b[0], b[1], b[2], b[3], b[4], b[5], 1.0f, 4);
  // The polygon lies in z = 0, so the bones reaching to z = 3 no longer count, and neither do the
  // radius and sides passed in.
  EXPECT_EQ(b[5], 0);

  body.setBoneSides(6);
  body.updateBones();
  // Two rings of six vertices, one at each end.
  EXPECT_EQ(body.bones[0].ringVertices.count(), 12);
  body.clearBones();
  EXPECT_TRUE(body.bones.isEmpty());
}

TEST(VagBodyTest, PrintAndLargestCoordinate) {
  VagBody head;
  head.bodyName = VtStr("Head");
  head.bodyId = 3;
  std::ostringstream out;
  head.print(out);
  EXPECT_EQ(out.str(), "Head (3): -1 1, -1 1, -1 1\n");
  VagBody fresh;
  EXPECT_EQ(fresh.largestCoordinate(), 1);  // the box is computed first: -1..1
  // An element without vertices leaves the box at its start values.
  VagBody hollow;
  hollow.addElement(new VagPolygon);
  // Reading the inverted start values as a box would give a huge number; the answer is 0 instead.
  EXPECT_EQ(hollow.largestCoordinate(), 0);
}

TEST(VagBodyTest, DestructionFreesUnfinishedVertices) {
  // Vertices still in the set and those in the vertex array are each freed
  // once (a vertex in both must not be touched after the array freed it).
  auto* body = new VagBody;
  auto* shared = new VagVertex;
  body->vertices.append(shared);
  body->vertexSet.findOrInsert(shared, VagComparePositions);
  auto* pending = new VagVertex;
  // The set compares positions, so this vertex has to lie away from the first. At an equal
  // position it would be taken as found and not stored, and the body would not free it.
  pending->x = 1;
  body->vertexSet.findOrInsert(pending, VagComparePositions);
  polygonIn(*body, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  delete body;
}

TEST(VagBodyTest, DrawableAttachedToABodyTakesItsId) {
  struct Marker : VagDrawable {
    void draw(bool) override {}
  } marker;
  VagBody body;
  body.bodyId = 12;
  marker.attachTo(nullptr, &body);
  // The id is copied from the body even though the first argument is null.
  EXPECT_EQ(marker.attachedBodyId, 12);
}

}  // namespace
