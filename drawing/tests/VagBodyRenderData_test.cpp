// A body's render data: keys and GL arrays, the grouping of pass lists into
// render elements, the sort by material and the deferring batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"

namespace {

// Registers each element twice, in the body and in its opaque pass list. The pass lists are what
// rebuildRenderData groups, and the tests fill them by hand instead of running the classification.
class RenderBody {
 public:
  VagVertex* vertex(float x, float y, float z) {
    auto* v = new VagVertex;
    v->x = x;
    v->y = y;
    v->z = z;
    body.vertices.append(v);
    return v;
  }
  VagPolygon* polygon(VagMaterial* m, std::initializer_list<VagVertex*> corners) {
    auto* p = new VagPolygon;
    p->setVertices(VtDArray<VagVertex*>(corners));
    p->material = m;
    add(p);
    return p;
  }
  VagPolygon* triangle(VagMaterial* m) {
    // Read before the new vertices are added, so the triangles start at x = 0, 3, 6 and so on, and
    // no two of them share a position.
    const float x = float(body.vertices.count());
    return polygon(m, {vertex(x, 0, 0), vertex(x + 1, 0, 0), vertex(x, 1, 0)});
  }
  VagTexturedPolygon* texturedTriangle(VagMaterial* m, std::initializer_list<VagVertex*> corners,
                                       bool clear) {
    auto* p = new VagTexturedPolygon;
    p->setVertices(VtDArray<VagVertex*>(corners));
    p->setTexCoords(VtDArray<VaTextureCoords>{{0, 0}, {1, 0}, {0, 1}});
    p->material = m;
    p->transparent = clear;
    add(p);
    return p;
  }
  void add(Vag_BodyElement* e) {
    body.addElement(e);
    body.opaqueElements.append(e);
  }
  // The render elements' kinds and materials, in order.
  std::vector<std::pair<int, VagMaterial*>> summary() const {
    std::vector<std::pair<int, VagMaterial*>> out;
    for (int i = 0; i < body.renderElementCount; ++i)
      out.emplace_back(body.renderElements[i]->kind, body.renderElements[i]->material());
    return out;
  }
  // Slots used by the render elements: one past the largest index.
  int slotsUsed() const {
    // Starting at -1 makes the result 0 when no element uses a slot. A largest index of 7 gives 8.
    int top = -1;
    for (int i = 0; i < body.renderElementCount; ++i) {
      const auto* r = body.renderElements[i];
      // The kind decides which cast is valid, so it is tested first. BASIC elements carry no slot
      // indices and are passed over.
      if (r->kind == Vag_BodyRenderElement::POLY_GROUP || r->kind == Vag_BodyRenderElement::TPOLY_GROUP)
        for (int k : static_cast<const VagPolyGroupRenderElement*>(r)->indices) top = std::max(top, k);
      if (r->kind == Vag_BodyRenderElement::TMESH)
        for (const VtDArray<int>* list : {&static_cast<const VagTMeshRenderElement*>(r)->smoothIndices,
                                          &static_cast<const VagTMeshRenderElement*>(r)->flatIndices})
          for (int k : *list) top = std::max(top, k);
    }
    return top + 1;
  }
  VagBody body;
};

TEST(VagBodyRenderDataTest, CubeOfSharedVerticesHasEightKeys) {
  RenderBody b;
  VagMaterial m;
  VagVertex* c[8];
  for (int k = 0; k < 8; ++k) c[k] = b.vertex(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f);
  const int faces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                           {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
  for (const auto& f : faces) b.polygon(&m, {c[f[0]], c[f[1]], c[f[2]], c[f[3]]});
  // Has to come before the rebuild, which copies the normals into normalArray; later changes to a
  // vertex would not show there.
  b.body.computeVertexNormals();
  b.body.rebuildRenderData();
  ASSERT_EQ(b.body.renderElementCount, 1);
  EXPECT_EQ(b.summary()[0], std::make_pair(int(Vag_BodyRenderElement::POLY_GROUP), &m));
  // The six faces have 24 corners in all, but a corner shared by three faces takes one slot.
  EXPECT_EQ(b.slotsUsed(), 8);
  // Each face with four corners is drawn as two triangles, so six faces give 12.
  EXPECT_EQ(static_cast<VagPolyGroupRenderElement*>(b.body.renderElements[0])->triangleCount, 12);
  ASSERT_NE(b.body.vertexArray, nullptr);
  // Each slot holds its vertex's position and normal.
  const auto* group = static_cast<VagPolyGroupRenderElement*>(b.body.renderElements[0]);
  const int slot = group->triangle(0)[0];
  const VagVertex* first = c[faces[0][0]];
  EXPECT_EQ(b.body.vertexArray[3 * slot], first->x);
  EXPECT_EQ(b.body.vertexArray[3 * slot + 2], first->z);
  EXPECT_EQ(b.body.normalArray[3 * slot + 2], first->normal.z);
}

TEST(VagBodyRenderDataTest, PlainAndTexturedUsesOfAVertexAreTwoSlots) {
  RenderBody b;
  VagMaterial m;
  VagVertex* shared = b.vertex(0, 0, 0);
  b.polygon(&m, {shared, b.vertex(1, 0, 0), b.vertex(0, 1, 0)});
  b.texturedTriangle(&m, {shared, b.vertex(-1, 0, 0), b.vertex(0, -1, 0)}, false);
  b.body.rebuildRenderData();
  ASSERT_EQ(b.body.renderElementCount, 2);
  // There are five vertices, but the shared one needs a slot with texture coordinates and one
  // without: three plain slots plus three textured ones.
  EXPECT_EQ(b.slotsUsed(), 6);
  const auto* p = static_cast<VagPolyGroupRenderElement*>(b.body.renderElements[0]);
  const auto* t = static_cast<VagPolyGroupRenderElement*>(b.body.renderElements[1]);
  EXPECT_EQ(t->kind, Vag_BodyRenderElement::TPOLY_GROUP);
  EXPECT_NE(p->triangle(0)[0], t->triangle(0)[0]);
  // Texture coordinates land in the textured slots only.
  EXPECT_EQ(b.body.texCoordArray[2 * t->triangle(0)[1] + 0], 1);
}

TEST(VagBodyRenderDataTest, ElementsWithEffectsStayOnTheirOwn) {
  RenderBody b;
  VagMaterial m;
  // One affected corner out of three is enough to keep a triangle out of a group. All three share
  // a material, so without the effects they would form a single one.
  for (int i = 0; i < 3; ++i) b.triangle(&m)->vertices[0]->addEffect(new VagVertexFlexEffect(0.5f));
  b.body.rebuildRenderData();
  EXPECT_EQ(b.body.vertexArray, nullptr);
  EXPECT_EQ(b.body.normalArray, nullptr);
  ASSERT_EQ(b.body.renderElementCount, 3);
  for (const auto& s : b.summary()) EXPECT_EQ(s.first, Vag_BodyRenderElement::BASIC);
}

TEST(VagBodyRenderDataTest, RunsCloseWhenTheMaterialChanges) {
  VagMaterial a, bMat;
  using S = std::vector<std::pair<int, VagMaterial*>>;
  const int G = Vag_BodyRenderElement::POLY_GROUP;
  {
    RenderBody b;
    Vag_BodyElement* e[4] = {b.triangle(&a), b.triangle(&a), b.triangle(&bMat), b.triangle(&a)};
    b.body.rebuildRenderData();
    // Only neighbours in the list are joined: the last triangle has the same material as the first
    // two, but the one between them has closed their run.
    EXPECT_EQ(b.summary(), (S{{G, &a}, {G, &bMat}, {G, &a}}));
    // The sort alone leaves the pass list as it was: still three groups.
    b.body.sortElementsByMaterial();
    EXPECT_EQ(b.body.elements[0], e[0]);
    EXPECT_EQ(b.body.elements[1], e[1]);
    EXPECT_EQ(b.body.elements[2], e[3]);
    EXPECT_EQ(b.body.elements[3], e[2]);
    // Sorting changes body.elements only. The render elements come from the pass list and stay as
    // they were until that is refilled and rebuilt.
    EXPECT_EQ(b.summary(), (S{{G, &a}, {G, &bMat}, {G, &a}}));
    // Refilled in the new order (as the classification does): two.
    b.body.opaqueElements.clear();
    for (int i = 0; i < b.body.elementCount; ++i) b.body.opaqueElements.append(b.body.elements[i]);
    b.body.rebuildRenderData();
    EXPECT_EQ(b.summary(), (S{{G, &a}, {G, &bMat}}));
  }
  {
    // Without a material they join the run that follows; at the end of a
    // list they get none.
    RenderBody b;
    b.triangle(nullptr);
    b.triangle(nullptr);
    b.triangle(&a);
    b.body.rebuildRenderData();
    ASSERT_EQ(b.summary(), (S{{G, &a}}));
    EXPECT_EQ(static_cast<VagPolyGroupRenderElement*>(b.body.renderElements[0])->triangleCount, 3);
    b.triangle(nullptr);
    b.body.rebuildRenderData();
    // The new triangle has no material and nothing after it to join, so it adds no group of its
    // own.
    EXPECT_EQ(b.summary(), (S{{G, &a}}));
  }
}

TEST(VagBodyRenderDataTest, SortKeepsTheSwapOrder) {
  RenderBody b;
  VagMaterial a, m2, c;
  Vag_BodyElement* e[6] = {b.triangle(&a), b.triangle(&m2), b.triangle(&a),
                           b.triangle(&c), b.triangle(&m2), b.triangle(&a)};
  b.body.sortElementsByMaterial();
  // Group a: e2 swaps into position 1 (e1 to 2), e5 into position 2 (e1 to
  // 5). Then c's group is e3 alone, and m2's e4 and e1.
  const std::vector<Vag_BodyElement*> expected = {e[0], e[2], e[5], e[3], e[4], e[1]};
  // The result is grouped but not stable: e4 ends up before e1, although it was added later.
  // Groups follow the first element still waiting, so c comes before m2.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.body.elements[i], expected[i]) << i;
}

TEST(VagBodyRenderDataTest, TexturedRunsSplitByTransparency) {
  RenderBody b;
  VagMaterial m;
  auto corner = [&](float x) { return b.vertex(x, 0, 0); };
  b.texturedTriangle(&m, {corner(0), corner(1), corner(2)}, false);
  b.texturedTriangle(&m, {corner(3), corner(4), corner(5)}, true);
  // Joins the run of the transparent triangle before it. The opaque one closed its run when the
  // flag changed, and that run is the first render element.
  b.texturedTriangle(&m, {corner(6), corner(7), corner(8)}, true);
  auto* mesh = new VagTMesh;
  mesh->setVertices(VtDArray<VagVertex*>{corner(9), corner(10), corner(11)}, VtDArray<int>());
  mesh->material = &m;
  b.add(mesh);
  // The strip and the line do not close the open transparent run. It closes at the end of the list
  // and therefore comes out last.
  b.add(new VagLine);
  b.body.rebuildRenderData();
  const int T = Vag_BodyRenderElement::TPOLY_GROUP;
  using S = std::vector<std::pair<int, VagMaterial*>>;
  // The strip and the line come out before the runs they interrupted close.
  EXPECT_EQ(
      b.summary(),
      (S{{T, &m}, {Vag_BodyRenderElement::TMESH, &m}, {Vag_BodyRenderElement::BASIC, nullptr}, {T, &m}}));
  // The pass follows from the list an element is in. This strip was added to the opaque list, so
  // its pass is 0.
  EXPECT_EQ(b.body.renderElements[1]->pass, 0);
}

TEST(VagBodyRenderDataTest, TransparentListIsPassOne) {
  RenderBody b;
  VagMaterial m;
  Vag_BodyElement* e = b.triangle(&m);
  // The same triangle moves from one list to the other with nothing else changed, so the pass can
  // only come from the list.
  b.body.opaqueElements.clear();
  b.body.transparentElements.append(e);
  b.body.rebuildRenderData();
  ASSERT_EQ(b.body.renderElementCount, 1);
  EXPECT_EQ(b.body.renderElements[0]->pass, 1);
}

TEST(VagBodyRenderDataTest, DeferringBatchRebuildsEachBodyOnceAtTheEnd) {
  RenderBody first, second;
  VagMaterial m;
  first.triangle(&m);
  second.triangle(&m);
  first.body.rebuildRenderData();
  const float* oldArray = first.body.vertexArray;
  // Added after the rebuild, so the render data still describes one triangle. That makes it
  // visible below whether the batch has held back the work.
  first.triangle(&m);

  VagBodyUpdateBatch batch(true);
  first.body.rebuildRenderData(&batch);
  first.body.sortElementsByMaterial(&batch);
  second.body.rebuildRenderData(&batch);
  EXPECT_EQ(first.body.vertexArray, oldArray);
  EXPECT_EQ(static_cast<VagPolyGroupRenderElement*>(first.body.renderElements[0])->triangleCount, 1);
  EXPECT_EQ(second.body.renderElementCount, 0);
  // Three requests were made but only two bodies are waiting: the rebuild and the sort of the
  // first body count once.
  EXPECT_EQ(batch.pendingCount(), 2);

  // Switching deferral off carries out the waiting work at once, so the counts below are already
  // up to date.
  batch.setDeferred(false);
  EXPECT_EQ(batch.pendingCount(), 0);
  EXPECT_EQ(static_cast<VagPolyGroupRenderElement*>(first.body.renderElements[0])->triangleCount, 2);
  EXPECT_EQ(second.body.renderElementCount, 1);
  // Not deferring, the batch rebuilds at once.
  first.triangle(&m);
  first.body.rebuildRenderData(&batch);
  EXPECT_EQ(static_cast<VagPolyGroupRenderElement*>(first.body.renderElements[0])->triangleCount, 3);
}

TEST(VagBodyRenderDataTest, BodyWithoutElementsHasNoRenderData) {
  VagBody body;
  body.rebuildRenderData();
  EXPECT_EQ(body.renderElementCount, 0);
  EXPECT_EQ(body.vertexArray, nullptr);
}

}  // namespace
