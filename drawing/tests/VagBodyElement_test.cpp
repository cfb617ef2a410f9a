// Body elements: normals, bounds, vertex sharing through the body's vertex
// set, strip walks and splits, texture coordinates, and what each draw slot
// sends to GL (read back in feedback mode in a pbuffer).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "drawing/tests/DrawingTestSupport.h"
#include "graphics/VgGL.h"
#include "graphics/tests/GlTestSupport.h"
#include "model/VaLine.h"
#include "model/VaPolygon.h"
#include "toolkit/VtSortedSet.h"

namespace {

using pvtest::feedback;
using pvtest::P3;
using pvtest::points;
using pvtest::Primitive;
using pvtest::sameCycle;
using pvtest::vertexCount;

// Vertices a test makes itself; freed with the fixture.
class Vertices {
 public:
  // The vector holds pointers, so its growth never moves a vertex and the returned address stays
  // valid until the fixture goes. Tests declare it before their elements so that the vertices
  // outlive them.
  VagVertex* at(float x, float y, float z) {
    owned_.push_back(std::make_unique<VagVertex>());
    VagVertex* v = owned_.back().get();
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
  }
  // Makes a new vertex for each point, even for equal points. Sharing by position happens only
  // when an element is built from a model through a vertex set.
  VtDArray<VagVertex*> list(std::initializer_list<P3> points) {
    VtDArray<VagVertex*> out;
    for (const P3& p : points) out.append(at(p[0], p[1], p[2]));
    return out;
  }

 private:
  std::vector<std::unique_ptr<VagVertex>> owned_;
};

// A body's vertex set that deletes what it holds.
struct VertexSet {
  // Elements built from a model point into this set without owning its vertices, so the set is
  // declared before them and destroyed after them.
  ~VertexSet() {
    set.clear([](void* v, void*) { delete static_cast<VagVertex*>(v); });
  }
  VtSortedSet set;
};

// Turns a point into an array that compares exactly. Note that -0 equals 0 in such a comparison;
// where the sign of a zero matters, std::signbit is tested separately.
P3 vec(const VtPoint& p) { return {p.x, p.y, p.z}; }

const VtArray<VagSliderGroup*> kNoGroups;

// A flexible polygon as only tests make one.
class TestFlexiblePolygon : public VagFlexiblePolygon {
 public:
  // Fixed answers for the two methods overridden here: a flexible polygon in these tests reports
  // no vertex effects, and reversing it leaves its vertices as they are.
  bool hasVertexEffects() const override { return false; }
  void reverse() override {}
};

TEST(VagPolygonTest, FaceNormalOfASquareAndItsReverse) {
  Vertices made;
  VagPolygon square;
  square.setVertices(made.list({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(vec(square.faceNormal), (P3{0, 0, 1}));
  // A copy of the pointer list, since reverse() reorders the polygon's own list in place.
  const VtDArray<VagVertex*> before = square.vertices;
  square.reverse();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(square.vertices[i], before[3 - i]) << i;
  EXPECT_EQ(vec(square.faceNormal), (P3{0, 0, -1}));
  // The reversed normal is the old one negated part by part, which turns 0 into -0. The comparison
  // above cannot see that.
  EXPECT_TRUE(std::signbit(square.faceNormal.x));
  EXPECT_TRUE(std::signbit(square.faceNormal.y));
}

// Covers no vertices, one point, one point repeated, points on a line and a path that goes back
// over itself. Normalizing a zero cross product would divide by zero and give NaN.
TEST(VagPolygonTest, PolygonsWithoutAreaHaveNoNormal) {
  const std::vector<std::vector<P3>> cases = {
      {},
      {{1, 2, 3}},
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
      {{0.1f, 0.7f, 0.3f}, {0.2f, 1.4f, 0.6f}, {0.3f, 2.1f, 0.9f}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    Vertices made;
    VtDArray<VagVertex*> list;
    for (const P3& p : cases[c]) list.append(made.at(p[0], p[1], p[2]));
    VagPolygon polygon;
    polygon.setVertices(list);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_FALSE(std::isnan(polygon.faceNormal[axis])) << c;
      // A tolerance is needed because 0.1, 0.7 and the like are rounded, so the cross product of
      // collinear points may not be exactly zero. Normalizing that tiny remainder would give a
      // unit vector and fail here.
      EXPECT_LT(std::fabs(polygon.faceNormal[axis]), 1e-3f) << "case " << c;
    }
  }
}

TEST(VagPolygonTest, BoundsEffectsAndDuplicates) {
  VagPolygon empty;
  // An empty element gives the largest float as its minimum and the negative of it as its maximum,
  // so merging it into running bounds changes nothing.
  EXPECT_EQ(empty.minX(), 3.4028235e38f);
  EXPECT_EQ(empty.minY(), 3.4028235e38f);
  EXPECT_EQ(empty.minZ(), 3.4028235e38f);
  EXPECT_EQ(empty.maxX(), -3.4028235e38f);
  EXPECT_EQ(empty.maxY(), -3.4028235e38f);
  EXPECT_EQ(empty.maxZ(), -3.4028235e38f);
  EXPECT_FALSE(empty.hasVertexEffects());
  EXPECT_FALSE(empty.hasDuplicateVertices());

  Vertices made;
  VtDArray<VagVertex*> list = made.list({{-1, 2, 5}, {3, -4, 0}, {0, 0, 9}});
  VagPolygon p;
  p.setVertices(list);
  EXPECT_EQ(p.minX(), -1);
  EXPECT_EQ(p.maxX(), 3);
  EXPECT_EQ(p.minY(), -4);
  EXPECT_EQ(p.maxY(), 2);
  EXPECT_EQ(p.minZ(), 0);
  EXPECT_EQ(p.maxZ(), 9);
  EXPECT_FALSE(p.hasVertexEffects());
  // The effect is added to the vertex after setVertices(), so the polygon has to ask its vertices
  // at the time of the call and not remember an earlier answer.
  list[1]->addEffect(new VagVertexFlexEffect(0.5f));
  EXPECT_TRUE(p.hasVertexEffects());
  EXPECT_FALSE(p.hasDuplicateVertices());
  // The same pointer twice, not just an equal position. The polygon gets the longer list through a
  // second setVertices().
  list.append(list[0]);
  p.setVertices(list);
  EXPECT_TRUE(p.hasDuplicateVertices());
}

TEST(VagPolygonTest, ElementsOfABodyShareVerticesByPosition) {
  VaPolygon first, second;
  // d lies where a does but will carry another flex weight, so the test can tell which of the two
  // the shared vertex was made from.
  VaVertex a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), d(1, 2, 3);
  a.addEffect(new VaVertexFlexEffect(0.5f));
  d.addEffect(new VaVertexFlexEffect(0.25f));
  first.setVertices(VtDArray<VaVertex>{a, b, c});
  second.setVertices(VtDArray<VaVertex>{c, d, b});

  VertexSet body;
  VagPolygon p, q;
  p.buildFromModel(first, body.set, kNoGroups);
  q.buildFromModel(second, body.set, kNoGroups);
  // Six corners at three positions leave three vertices in the set.
  EXPECT_EQ(body.set.count(), 3);
  EXPECT_EQ(q.vertices[1], p.vertices[0]);
  EXPECT_EQ(q.vertices[0], p.vertices[2]);
  ASSERT_EQ(p.vertices[0]->effects.count(), 1);
  // The first element built decides: the shared vertex keeps weight 0.5 from a, and the 0.25 of d
  // is neither added nor put in its place.
  EXPECT_FLOAT_EQ(static_cast<VagVertexFlexEffect*>(p.vertices[0]->effects[0])->weight, 0.5f);
}

TEST(VagPolygonTest, NegativeModeAddsAFullFlexAfterTheOwnEffects) {
  VaFlexiblePolygon model;
  VaFlexibleVertex v0, v1, v2;
  v0.setPosition(VtPoint(0, 0, 0));
  // Just v0 gets a negative mode; v1 and v2 keep the default and serve as the comparison.
  v0.mode = -1;
  v0.addEffect(new VaVertexFlexEffect(0.3f));
  v1.setPosition(VtPoint(1, 0, 0));
  v2.setPosition(VtPoint(0, 1, 0));
  model.vertices = VtDArray<VaFlexibleVertex>{v0, v1, v2};

  VertexSet body;
  VagPolygon p;
  p.buildFromFlexibleModel(model, body.set, kNoGroups);
  // The vertex's own 0.3 comes first and the added weight of 1 second. The order is part of what
  // is checked, as is that v1 gets no effect at all.
  ASSERT_EQ(p.vertices[0]->effects.count(), 2);
  EXPECT_FLOAT_EQ(static_cast<VagVertexFlexEffect*>(p.vertices[0]->effects[0])->weight, 0.3f);
  EXPECT_EQ(p.vertices[0]->effects[1]->type, VA_FLEX_EFFECT);
  EXPECT_FLOAT_EQ(static_cast<VagVertexFlexEffect*>(p.vertices[0]->effects[1])->weight, 1.0f);
  EXPECT_EQ(p.vertices[1]->effects.count(), 0);
  EXPECT_EQ(vec(p.faceNormal), (P3{0, 0, 1}));

  // The flexible polygon keeps the mode on its vertices.
  VertexSet other;
  TestFlexiblePolygon f;
  f.buildFromModel(model, other.set, kNoGroups);
  ASSERT_EQ(f.count(), 3);
  EXPECT_EQ(static_cast<VagFlexibleVertex*>(f.vertices[0])->mode, -1);
  EXPECT_EQ(f.kind, VAG_FLEXIBLE_POLYGON);
  EXPECT_EQ(f.maxX(), 1);
  int n = -7;
  // For a flexible polygon the call returns null and leaves the count untouched. A caller must
  // test the pointer before using n, which otherwise still holds its old value.
  EXPECT_EQ(f.vertexPointers(n), nullptr);
  EXPECT_EQ(n, -7);
}

// A strip of five vertices in the plane z = 0.
class VagTMeshTest : public ::testing::Test {
 protected:
  // The vertices zigzag between y = 0 and y = 1, so three neighbours always span a triangle with
  // area. The first one, (0,0), (0,1), (1,0), runs clockwise seen from +z and so has the normal
  // (0, 0, -1).
  void SetUp() override { strip = made.list({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}); }
  // Reduces the split polygons to their vertex pointers, so a comparison checks identity and
  // order, not just positions.
  std::vector<std::vector<VagVertex*>> triangles(const VtArray<VagPolygon>& split) {
    std::vector<std::vector<VagVertex*>> out;
    for (const VagPolygon& p : split)
      out.push_back(std::vector<VagVertex*>(p.vertices.begin(), p.vertices.end()));
    return out;
  }
  Vertices made;
  VtDArray<VagVertex*> strip;
  VagMaterial material;
};

TEST_F(VagTMeshTest, StripWalksWithAndWithoutSwaps) {
  struct Case {
    const char* name;
    VtDArray<int> flags;
    std::vector<std::array<int, 3>> triangles;
  };
  // A swap changes which two vertices the next triangle is built on. Without one the last triangle
  // is 2, 3, 4; with the flag at V3 vertex 1 is kept in place of 2, giving 3, 1, 4. Flags missing
  // at the end count as 0.
  const Case cases[] = {
      {"no swaps", {0, 0, 0, 0, 0}, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
      {"swap at V3", {0, 0, 0, 1, 0}, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}},
      {"fewer flags than vertices", {0, 0}, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
  };
  for (const Case& c : cases) {
    VagTMesh mesh;
    mesh.material = &material;
    mesh.setVertices(strip, c.flags);
    // The expected value is read from the first letter of the case name, so a new case with swaps
    // needs a name starting with "s", and one without must not start with it.
    EXPECT_EQ(mesh.hasSwaps, c.name[0] == 's' ? 1 : 0) << c.name;
    ASSERT_EQ(mesh.stripNormals.count(), 5) << c.name;
    // There is one normal per vertex. A triangle's normal is stored at its last vertex, so the
    // first two entries complete no triangle and repeat entry 2.
    EXPECT_EQ(vec(mesh.stripNormals[0]), vec(mesh.stripNormals[2])) << c.name;
    EXPECT_EQ(vec(mesh.stripNormals[1]), vec(mesh.stripNormals[2])) << c.name;
    EXPECT_EQ(vec(mesh.stripNormals[2]), (P3{0, 0, -1})) << c.name;

    VtDArray<VagPolygon> split;
    mesh.splitTriangles(split);
    ASSERT_EQ(split.count(), int(c.triangles.size())) << c.name;
    for (int t = 0; t < split.count(); ++t) {
      const std::vector<VagVertex*> expected = {strip[c.triangles[t][0]], strip[c.triangles[t][1]],
                                                strip[c.triangles[t][2]]};
      EXPECT_EQ(triangles(split)[t], expected) << c.name << " triangle " << t;
      // Triangle t is completed by vertex t + 2, hence the offset into the normals.
      EXPECT_EQ(vec(split[t].faceNormal), vec(mesh.stripNormals[t + 2])) << c.name;
      EXPECT_EQ(split[t].material, &material);
      EXPECT_EQ(split[t].kind, VAG_POLYGON);
    }
  }
}

TEST_F(VagTMeshTest, ShortStripsKeepZeroNormals) {
  // Zero, one and two vertices form no triangle. The normal array must still have as many entries
  // as there are vertices, since the two are indexed together.
  for (int n = 0; n < 3; ++n) {
    VagTMesh mesh;
    VtDArray<VagVertex*> list;
    for (int i = 0; i < n; ++i) list.append(strip[i]);
    mesh.setVertices(list, VtDArray<int>());
    ASSERT_EQ(mesh.stripNormals.count(), n);
    for (const VtPoint& p : mesh.stripNormals) EXPECT_EQ(vec(p), (P3{0, 0, 0}));
    VtDArray<VagPolygon> split;
    mesh.splitTriangles(split);
    EXPECT_EQ(split.count(), 0);
  }
}

TEST_F(VagTMeshTest, ReverseTurnsVerticesFlagsAndNormals) {
  VagTMesh mesh;
  // A single flag at the first vertex, so the checks below can follow it to the last place
  // together with its vertex.
  mesh.setVertices(strip, VtDArray<int>{1, 0, 0, 0, 0});
  mesh.reverse();
  EXPECT_EQ(mesh.vertices[0], strip[4]);
  EXPECT_EQ(mesh.swapFlags[4], 1);
  EXPECT_EQ(mesh.swapFlags[0], 0);
  // Reversing flips the facing as well: this normal was (0, 0, -1) before.
  EXPECT_EQ(vec(mesh.stripNormals[3]), (P3{0, 0, 1}));
}

TEST(VagTMeshModelTest, BuildCopiesSwapFlagsAndSharesVertices) {
  VaTMesh model;
  // The fourth vertex repeats the position of the first, so both corners must end up as one
  // pointer and the set holds three vertices for a count of four.
  model.vertices =
      VtDArray<VaVertex>{VaVertex(0, 0, 0), VaVertex(0, 1, 0), VaVertex(1, 0, 0), VaVertex(0, 0, 0)};
  model.swapFlags = VtDArray<int>{0, 0, 0, 1};
  VertexSet body;
  VagTMesh mesh;
  mesh.buildFromModel(model, body.set, kNoGroups);
  EXPECT_EQ(mesh.count(), 4);
  EXPECT_EQ(mesh.hasSwaps, 1);
  EXPECT_EQ(mesh.vertices[3], mesh.vertices[0]);
  EXPECT_EQ(body.set.count(), 3);
  int n = 0;
  // The mesh hands out its own array, not a copy, so the pointer is good only as long as the
  // vertex list is left alone.
  EXPECT_EQ(mesh.vertexPointers(n), mesh.vertices.items());
  EXPECT_EQ(n, 4);
}

TEST(VagTexturedElementTest, ReverseKeepsEachVertexWithItsCoordinate) {
  Vertices made;
  VagTexturedPolygon square;
  square.setVertices(made.list({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  // Each coordinate equals the x and y of its vertex, so after the reversal a pair that came apart
  // shows at once.
  square.setTexCoords(VtDArray<VaTextureCoords>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  const VtDArray<VagVertex*> before = square.vertices;
  square.reverse();
  for (int i = 0; i < 4; ++i) {
    const VagVertex* v = square.vertices[i];
    EXPECT_EQ(v, before[3 - i]);
    EXPECT_EQ(square.texCoords[i].s, v->x) << i;
    EXPECT_EQ(square.texCoords[i].t, v->y) << i;
  }
  EXPECT_EQ(vec(square.faceNormal), (P3{0, 0, -1}));
}

TEST(VagTexturedElementTest, TexCoordsOfAnotherLengthNeverOverrun) {
  Vertices made;
  VagTexturedPolygon p;
  p.setVertices(made.list({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
  // Asking for a coordinate before any were given must yield a readable zero and not run past an
  // empty array.
  EXPECT_EQ(p.texCoordAt(0)[0], 0);  // none given yet
  // One coordinate for three vertices: the missing two are filled with zero. The opposite case
  // below, five for three, is cut after the third.
  p.setTexCoords(VtDArray<VaTextureCoords>{{0.5f, 0.25f}});
  ASSERT_EQ(p.texCoords.count(), 3);
  EXPECT_EQ(p.texCoords[0].s, 0.5f);
  EXPECT_EQ(p.texCoords[2].s, 0);
  EXPECT_EQ(p.texCoords[2].t, 0);
  p.setTexCoords(VtDArray<VaTextureCoords>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  ASSERT_EQ(p.texCoords.count(), 3);
  EXPECT_EQ(p.texCoords[2].s, 3);

  VaTexturedTMesh model;
  model.vertices = VtDArray<VaVertex>{VaVertex(0, 0, 0), VaVertex(0, 1, 0), VaVertex(1, 0, 0)};
  model.swapFlags = VtDArray<int>{0, 0, 0};
  // The same shortage, this time coming from a model: the build must even out the length too,
  // leaving zeros for vertices 1 and 2.
  model.textureCoords = VtDArray<VaTextureCoords>{{0.1f, 0.2f}};
  VertexSet body;
  VagTexturedTMesh mesh;
  mesh.buildFromModel(model, body.set, kNoGroups);
  ASSERT_EQ(mesh.texCoords.count(), 3);
  EXPECT_FLOAT_EQ(mesh.texCoords[0].t, 0.2f);
  EXPECT_EQ(mesh.texCoords[1].s, 0);
}

TEST(VagTexturedElementTest, TexturedPolygonTakesTheModelsFlag) {
  VaTexturedPolygon model;
  model.setVertices(VtDArray<VaVertex>{VaVertex(0, 0, 0), VaVertex(1, 0, 0), VaVertex(1, 1, 0)});
  model.textureCoords = VtDArray<VaTextureCoords>{{0, 0}, {1, 0}, {1, 1}};
  // The model calls this value swapFlag; the built polygon holds it as facesViewer, which decides
  // whether it turns toward the eye when drawn.
  model.swapFlag = 1;
  VertexSet body;
  VagTexturedPolygon p;
  p.buildFromModel(model, body.set, kNoGroups);
  EXPECT_EQ(p.facesViewer, 1);
  EXPECT_EQ(p.kind, VAG_TEXTURED_POLYGON);
  EXPECT_FALSE(p.transparent);
  ASSERT_EQ(p.texCoords.count(), 3);
  EXPECT_EQ(p.texCoords[2].t, 1);
}

TEST(VagTexturedElementTest, SplitTexturedTrianglesCarryTheirCornersCoordinates) {
  Vertices made;
  VagMaterial material;
  VagTexturedTMesh mesh;
  mesh.material = &material;
  const VtDArray<VagVertex*> strip = made.list({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
  mesh.setVertices(strip, VtDArray<int>{0, 0, 0, 0});
  // Again s is x and t is y, so the loop below can check the corners of a triangle against their
  // own positions.
  mesh.setTexCoords(VtDArray<VaTextureCoords>{{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  VtDArray<VagTexturedPolygon*> out;
  mesh.splitTexturedTriangles(out);
  ASSERT_EQ(out.count(), 2);
  const VagTexturedPolygon& second = *out[1];
  // The second triangle starts 2, 1, 3 and not 1, 2, 3: every other triangle of a strip is turned
  // so that all face the same way.
  EXPECT_EQ(second.vertices[0], strip[2]);
  EXPECT_EQ(second.vertices[1], strip[1]);
  EXPECT_EQ(second.vertices[2], strip[3]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(second.texCoords[i].s, second.vertices[i]->x) << i;
    EXPECT_EQ(second.texCoords[i].t, second.vertices[i]->y) << i;
  }
  EXPECT_EQ(vec(second.faceNormal), vec(mesh.stripNormals[3]));
  EXPECT_EQ(second.material, &material);
  EXPECT_EQ(second.kind, VAG_TEXTURED_POLYGON);
  // The split allocates its polygons and leaves them to the caller, who has to delete them. The
  // vertices stay with the fixture.
  out.deleteAll();
}

TEST(VagBodyElementTest, ValidityFollowsBothMarkers) {
  VagMaterial material;
  VagLine line;
  // A line without a material is valid, so the check must allow for a null pointer before it looks
  // at the material's marker.
  EXPECT_TRUE(line.isValid());
  line.material = &material;
  EXPECT_TRUE(line.isValid());
  material.marker = 0;
  EXPECT_FALSE(line.isValid());
  // The material's marker is restored first, so the next failure can come from the line's own
  // marker alone.
  material.marker = VagMaterial::kMarker;
  line.marker = 0;
  EXPECT_FALSE(line.isValid());
  line.marker = Vag_BodyElement::kMarker;

  VagLine copy(line, VAG_LINE);
  // The copy points to the same material; it is not duplicated.
  EXPECT_EQ(copy.material, &material);
  EXPECT_EQ(copy.width, 1);
}

// ---- Drawing, in a pbuffer with window coordinates equal to eye x and y ----

class VagBodyElementGLTest : public pvtest::PBufferFixture {
 protected:
  void SetUp() override {
    PBufferFixture::SetUp();
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    VgOrtho(0, kWidth, 0, kHeight, -100, 100);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    // With culling on, shapes facing away, such as strips with a normal along -z, would be dropped
    // before feedback and the counts below would be wrong.
    glDisable(GL_CULL_FACE);
    VagMaterial::current = nullptr;
  }
  void TearDown() override {
    // Ending the material may need GL, so it comes before the base class takes the pbuffer down.
    VagMaterial::endCurrent();
    PBufferFixture::TearDown();
  }
  // Feedback records hold no normals. This reads the last one sent, which GL keeps as current
  // state after the drawing is over.
  static P3 currentNormal() {
    float n[4];
    glGetFloatv(GL_CURRENT_NORMAL, n);
    return {n[0], n[1], n[2]};
  }
  Vertices made;
};

TEST_F(VagBodyElementGLTest, PolygonSlotsSendTheirVerticesInOrder) {
  VagPolygon p;
  p.setVertices(made.list({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}}));
  // Vertex normals along y and a face normal along z: the current normal afterwards tells which of
  // the two a slot has sent.
  for (VagVertex* v : p.vertices) v->normal = VtPoint(0, 1, 0);
  auto smooth = feedback([&] { p.drawSmooth(); });
  ASSERT_EQ(smooth.size(), 1u);
  EXPECT_EQ(smooth[0].token, GL_POLYGON_TOKEN);
  EXPECT_TRUE(sameCycle(smooth[0].vertices, {{10, 10}, {20, 10}, {20, 20}}));
  EXPECT_EQ(currentNormal(), (P3{0, 1, 0}));
  // Zero means the slot has closed the primitive it began.
  EXPECT_EQ(VgInBeginEnd(), 0);

  // The feedback result is dropped on purpose; the run is wanted for the normal it leaves behind.
  feedback([&] { p.drawFlat(); });
  EXPECT_EQ(currentNormal(), (P3{0, 0, 1}));

  VagMaterial lit;
  lit.build();
  // Gives drawOutline() something to undo: it has to end the current material and switch lighting
  // off, or the outline would be shaded and not plain white.
  lit.apply();
  auto outline = feedback([&] { p.drawOutline(); });
  EXPECT_EQ(VagMaterial::current, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(vertexCount(outline), 6);  // three segments of a closed loop
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], 1);
  EXPECT_EQ(colour[1], 1);
  EXPECT_EQ(colour[2], 1);
  EXPECT_EQ(colour[3], 1);
}

TEST_F(VagBodyElementGLTest, LineSlots) {
  VagLine line;
  line.setVertices(made.list({{10, 10, 0}, {20, 10, 0}, {30, 20, 0}}));
  line.width = 3;
  // Set to 1 first, so the 3 read below must come from the line's own width. The slot leaves that
  // width in force.
  VgLineWidth(1);
  auto smooth = feedback([&] { line.drawSmooth(); });
  EXPECT_EQ(VgGetLineWidth(), 3);
  // Three vertices joined by an open line give two segments; the outline further down closes the
  // loop and gives three.
  ASSERT_EQ(smooth.size(), 2u);
  // GL reports a segment as a reset token when the line stipple starts over, as at the beginning
  // of a strip, so both tokens are accepted.
  for (const Primitive& p : smooth) EXPECT_TRUE(p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN);
  EXPECT_FLOAT_EQ(smooth[1].vertices[1][0], 30);
  EXPECT_EQ(feedback([&] { line.drawFlat(); }).size(), 2u);
  auto outline = feedback([&] { line.drawOutline(); });
  EXPECT_EQ(outline.size(), 3u);  // closed
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[1], 1);
  line.reverse();
  EXPECT_EQ(line.vertices[0]->x, 30);
}

TEST_F(VagBodyElementGLTest, MeshSlotsAndSwaps) {
  const VtDArray<VagVertex*> strip =
      made.list({{10, 10, 0}, {10, 20, 0}, {20, 10, 0}, {20, 20, 0}, {30, 10, 0}});
  VagTMesh plain;
  plain.setVertices(strip, VtDArray<int>{0, 0, 0, 0, 0});
  // A strip of n vertices gives n - 2 triangles, here 5 - 2 = 3.
  EXPECT_EQ(feedback([&] { plain.drawSmooth(); }).size(), 3u);
  EXPECT_EQ(feedback([&] { plain.drawFlat(); }).size(), 3u);
  // The flat slot sends a normal along with the strip, and the one left current is that of the
  // last vertex.
  EXPECT_EQ(currentNormal(), vec(plain.stripNormals[4]));
  EXPECT_EQ(feedback([&] { plain.drawOutline(); }).size(), 3u);

  VagTMesh swapped;
  swapped.setVertices(strip, VtDArray<int>{0, 0, 0, 1, 0});
  // With swap flags the plain mesh sends nothing from these two slots. The textured mesh built
  // from it below sends all three triangles.
  EXPECT_TRUE(feedback([&] { swapped.drawSmooth(); }).empty());
  EXPECT_TRUE(feedback([&] { swapped.drawFlat(); }).empty());

  VagTexturedTMesh textured(swapped);
  EXPECT_EQ(textured.kind, VAG_TEXTURED_TMESH);
  // An empty list is enough: the coordinates are filled up with zeros, one for each vertex.
  textured.setTexCoords(VtDArray<VaTextureCoords>());
  EXPECT_EQ(feedback([&] { textured.drawSmooth(); }).size(), 3u);
  EXPECT_EQ(feedback([&] { textured.drawFlat(); }).size(), 3u);
  EXPECT_EQ(feedback([&] { textured.drawOutline(); }).size(), 3u);
  EXPECT_TRUE(feedback([&] { textured.drawSmoothUntextured(); }).empty());
}

TEST_F(VagBodyElementGLTest, FacesViewerTurnsTowardTheEyeAboutItsCentroid) {
  VagTexturedPolygon square;
  square.setVertices(made.list({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}}));
  square.setTexCoords(VtDArray<VaTextureCoords>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  square.setFacesViewer(1);
  VgTranslate(32, 32, 0);
  // The angle is in radians. A quarter turn about y after the shift takes (x, y, 0) to eye (32, 32
  // + y, -x), so the centroid (15, 15, 0) lands at (32, 47, -15).
  VgRotateY(float(M_PI / 2));
  float before[16], after[16];
  VgGetCurrentMatrix(before);
  const int depth = VgMatrixStackDepth(VG_MODELVIEW);

  // Unturned the square is seen edge-on: every corner at one window x.
  const std::vector<P3> flat = points(feedback([&] { square.drawFlat(); }));
  ASSERT_FALSE(flat.empty());
  for (const P3& v : flat) EXPECT_NEAR(v[0], 32, 1e-3);

  const std::vector<P3> turned = points(feedback([&] { square.drawSmooth(); }));
  ASSERT_EQ(turned.size(), 4u);
  P3 centre{0, 0, 0}, low{1e9f, 1e9f, 0}, high{-1e9f, -1e9f, 0};
  for (const P3& v : turned)
    for (int k = 0; k < 3; ++k) {
      // Four corners, a quarter of each: the sum is the centroid, gathered together with the
      // extents in one loop.
      centre[k] += v[k] / 4;
      low[k] = std::min(low[k], v[k]);
      high[k] = std::max(high[k], v[k]);
    }
  // Face-on: ten units wide and high, all at one depth, the centroid where
  // the modelview put it (eye (32, 47, -15)).
  EXPECT_NEAR(high[0] - low[0], 10, 1e-3);
  EXPECT_NEAR(high[1] - low[1], 10, 1e-3);
  for (const P3& v : turned) EXPECT_NEAR(v[2], turned[0][2], 1e-5);
  EXPECT_NEAR(centre[0], 32, 1e-3);
  EXPECT_NEAR(centre[1], 47, 1e-3);
  // Window depth depends on the depth range, so the expected value is averaged from the unturned
  // corners rather than written as a number. Turning about the centroid must leave it unchanged.
  float flatDepth = 0;
  for (const P3& v : flat) flatDepth += v[2] / float(flat.size());
  EXPECT_NEAR(centre[2], flatDepth, 1e-5);

  VgGetCurrentMatrix(after);
  // Compared exactly: the matrix has to be restored from the stack, as turning back by calculation
  // would leave rounding errors.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(VgMatrixStackDepth(VG_MODELVIEW), depth);

  // The untextured slot never turns.
  for (const P3& v : points(feedback([&] { square.drawSmoothUntextured(); }))) EXPECT_NEAR(v[0], 32, 1e-3);
}

TEST_F(VagBodyElementGLTest, FlexiblePolygonSlots) {
  TestFlexiblePolygon empty;
  EXPECT_EQ(empty.minX(), 3.4028235e38f);
  EXPECT_EQ(empty.maxZ(), -3.4028235e38f);

  VaFlexiblePolygon model;
  // The count is set first, so the three vertices exist before they are placed by index.
  model.vertices.setCount(3);
  model.vertices[0].setPosition(VtPoint(10, 10, 0));
  model.vertices[1].setPosition(VtPoint(20, 10, 0));
  model.vertices[2].setPosition(VtPoint(20, 20, 0));
  VertexSet body;
  TestFlexiblePolygon f;
  f.buildFromModel(model, body.set, kNoGroups);
  EXPECT_EQ(vertexCount(feedback([&] { f.drawSmooth(); })), 3);
  feedback([&] { f.drawFlat(); });
  EXPECT_EQ(currentNormal(), (P3{0, 0, 1}));
  // The outline is closed as for the plain polygon: three segments with two ends each.
  EXPECT_EQ(vertexCount(feedback([&] { f.drawOutline(); })), 6);
}

}  // namespace
