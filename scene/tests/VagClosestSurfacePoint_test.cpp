// The nearest point on a body's polygons and meshes, with its triangle.
#include "animation/VagClosestSurfacePoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"

namespace {

// Vertices and elements owned by the test, as a body would own them.
struct Surface {
  std::vector<std::unique_ptr<VagVertex>> vertices;
  std::vector<std::unique_ptr<Vag_BodyElement>> elements;

  VagVertex* vertex(float x, float y, float z) {
    vertices.emplace_back(new VagVertex);
    VagVertex* v = vertices.back().get();
    v->x = x, v->y = y, v->z = z;
    return v;
  }
  VtDArray<VagVertex*> list(std::initializer_list<VtPoint> points) {
    VtDArray<VagVertex*> out;
    for (const VtPoint& p : points) out.append(vertex(p.x, p.y, p.z));
    return out;
  }
  template <class T>
  T* add(T* element) {
    elements.emplace_back(element);
    return element;
  }
  VagPolygon* polygon(std::initializer_list<VtPoint> points, int kind = VAG_POLYGON) {
    VagPolygon* p = kind == VAG_TEXTURED_POLYGON ? add(new VagTexturedPolygon) : add(new VagPolygon);
    p->setVertices(list(points));
    return p;
  }
  VagTMesh* mesh(std::initializer_list<VtPoint> points, const VtDArray<int>& swaps = {}) {
    VagTMesh* m = add(new VagTMesh);
    m->setVertices(list(points), swaps);
    return m;
  }
  std::vector<Vag_BodyElement*> all() const {
    std::vector<Vag_BodyElement*> out;
    for (const auto& e : elements) out.push_back(e.get());
    return out;
  }
};

struct Result {
  VtPoint at;
  VagVertex* triangle[3] = {nullptr, nullptr, nullptr};
  float signedDistance = -99;
};

Result nearest(const Surface& s, const VtPoint& q) {
  Result r;
  const std::vector<Vag_BodyElement*> elements = s.all();
  closestSurfacePoint(r.at, elements.data(), int(elements.size()), q, &r.signedDistance, r.triangle);
  return r;
}

void expectAt(const VtPoint& want, const VtPoint& got) {
  EXPECT_NEAR(want.x, got.x, 1e-6);
  EXPECT_NEAR(want.y, got.y, 1e-6);
  EXPECT_NEAR(want.z, got.z, 1e-6);
}

TEST(VagClosestSurfacePointTest, UnitSquare) {
  for (int kind : {VAG_POLYGON, VAG_TEXTURED_POLYGON}) {
    SCOPED_TRACE(kind);
    Surface s;
    VagPolygon* square = s.polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kind);
    Result above = nearest(s, VtPoint(0.5f, 0.5f, 2));
    expectAt(VtPoint(0.5f, 0.5f, 0), above.at);
    EXPECT_NEAR(2.0f, std::fabs(above.signedDistance), 1e-6);
    for (VagVertex* v : above.triangle) {
      bool corner = false;
      for (VagVertex* c : square->vertices) corner = corner || c == v;
      EXPECT_TRUE(corner);
    }
    EXPECT_NE(above.triangle[0], above.triangle[1]);
    EXPECT_NE(above.triangle[1], above.triangle[2]);
    // Beyond an edge: onto the edge.
    expectAt(VtPoint(1, 0.25f, 0), nearest(s, VtPoint(3, 0.25f, 1)).at);
  }
}

TEST(VagClosestSurfacePointTest, MeshTrianglesFollowTheStrip) {
  // A, B, C, D without swaps: (A, B, C) and (C, B, D). The point lies over
  // the second triangle only.
  Surface s;
  VagTMesh* m = s.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  Result r = nearest(s, VtPoint(0.8f, 0.8f, 1));
  expectAt(VtPoint(0.8f, 0.8f, 0), r.at);
  EXPECT_EQ(m->vertices[2], r.triangle[0]);
  EXPECT_EQ(m->vertices[1], r.triangle[1]);
  EXPECT_EQ(m->vertices[3], r.triangle[2]);

  // One triangle: visited once, its own vertices.
  Surface one;
  VagTMesh* t = one.mesh({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
  Result r1 = nearest(one, VtPoint(0.2f, 0.2f, 0));
  expectAt(VtPoint(0.2f, 0.2f, 5), r1.at);
  EXPECT_EQ(t->vertices[0], r1.triangle[0]);

  // A swap flag keeps the slot for the next vertex: A..F with E swapping
  // gives (C, E, F) as the fifth triangle, not (E, D, F).
  Surface swapped;
  VtDArray<int> flags{0, 0, 0, 0, 1, 0};
  VagTMesh* w = swapped.mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, flags);
  Result rw = nearest(swapped, VtPoint(1.8f, 0.8f, 1));
  expectAt(VtPoint(1.8f, 0.8f, 0), rw.at);
  EXPECT_EQ(w->vertices[2], rw.triangle[0]);
  EXPECT_EQ(w->vertices[4], rw.triangle[1]);
  EXPECT_EQ(w->vertices[5], rw.triangle[2]);
}

TEST(VagClosestSurfacePointTest, NearestOfSeveralAndWhatIsNotSurface) {
  Surface s;
  s.polygon({{0, 0, 3}, {1, 0, 3}, {0, 1, 3}});
  s.polygon({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
  s.polygon({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});  // as near: the first stays
  // A line and a degenerate polygon nearer than any face are not surface.
  VagLine* line = s.add(new VagLine);
  line->setVertices(s.list({{0.1f, 0.1f, 0}, {0.2f, 0.1f, 0}}));
  s.polygon({{0.1f, 0.1f, 0}, {0.2f, 0.2f, 0}, {0.3f, 0.3f, 0}});
  Result r = nearest(s, VtPoint(0.1f, 0.1f, 0));
  expectAt(VtPoint(0.1f, 0.1f, 1), r.at);
  EXPECT_EQ(static_cast<VagPolygon*>(s.elements[1].get())->vertices[0], r.triangle[0]);

  // Nothing to land on: (0, 0, 0), outputs untouched.
  Surface bare;
  VagLine* only = bare.add(new VagLine);
  only->setVertices(bare.list({{5, 5, 5}, {6, 5, 5}}));
  Result none = nearest(bare, VtPoint(5, 5, 5));
  expectAt(VtPoint(0, 0, 0), none.at);
  EXPECT_EQ(nullptr, none.triangle[0]);
  EXPECT_EQ(-99.0f, none.signedDistance);
  VtPoint out(7, 7, 7);
  closestSurfacePoint(out, nullptr, 0, VtPoint(1, 1, 1));
  expectAt(VtPoint(0, 0, 0), out);
}

TEST(VagClosestSurfacePointTest, OverABodysLiveElements) {
  VagBody body;
  VtDArray<VagVertex*> corners;
  for (const VtPoint& p : {VtPoint(0, 0, 0), VtPoint(1, 0, 0), VtPoint(1, 1, 0), VtPoint(0, 1, 0)}) {
    auto* v = new VagVertex;
    v->x = p.x, v->y = p.y, v->z = p.z;
    body.vertices.append(v);
    corners.append(v);
  }
  VtPoint out(9, 9, 9);
  closestSurfacePoint(out, body, VtPoint(0.5f, 0.5f, 2));
  expectAt(VtPoint(0, 0, 0), out);  // no elements yet
  auto* square = new VagPolygon;
  square->setVertices(corners);
  body.addElement(square);
  VagVertex* triangle[3] = {};
  closestSurfacePoint(out, body, VtPoint(0.5f, 0.5f, 2), nullptr, triangle);
  expectAt(VtPoint(0.5f, 0.5f, 0), out);
  EXPECT_NE(nullptr, triangle[2]);
}

}  // namespace
