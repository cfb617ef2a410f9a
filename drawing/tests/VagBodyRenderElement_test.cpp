// Render elements: index lists built from a hand-filled key map, the kinds'
// queries, the current-material rule, and the draws they issue over client
// arrays in a pbuffer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyRenderElement.h"
#include "drawing/tests/DrawingTestSupport.h"

namespace {

// Each vertex sits on the heap behind a unique_ptr, so when the vector grows only the handles move
// and pointers handed out earlier stay good. The object has to outlive the polygons, meshes and
// keys that hold those pointers.
class Vertices {
 public:
  // Equal points still get separate vertices, so two calls give lists with no vertex in common. A
  // test that wants a shared vertex has to repeat the pointer itself, as the textured strip does.
  VtDArray<VagVertex*> list(std::initializer_list<pvtest::P3> points) {
    VtDArray<VagVertex*> out;
    for (const pvtest::P3& p : points) {
      owned_.push_back(std::make_unique<VagVertex>());
      VagVertex* v = owned_.back().get();
      v->x = p[0];
      v->y = p[1];
      v->z = p[2];
      // A +z normal matches the face normal of a polygon wound counterclockwise in a plane of
      // constant z. Tests that need the two to differ set the face normal by hand.
      v->normal = VtPoint(0, 0, 1);
      out.append(v);
    }
    return out;
  }

 private:
  std::vector<std::unique_ptr<VagVertex>> owned_;
};

// Slots numbered in order of first entry, as the body numbers them, from a
// first slot the test picks.
struct KeyMap {
  // emplace leaves an existing entry alone, so a repeated key returns its first slot and uses up
  // no number. With next at 10, four new keys get 10 to 13 and next ends at 14; entering the first
  // again gives 10.
  int enter(VagVertex* v, const VaTextureCoords* c, const VtPoint& n) {
    auto found = map.emplace(VagBody_VertexKey(v, c, n), next);
    if (found.second) ++next;
    return found.first->second;
  }
  VagBody_VertexKeyMap map;
  // Also one past the highest slot handed out, which pointArrays relies on to size its arrays.
  int next = 0;
};

TEST(VagBodyVertexKeyTest, EqualityAndOrder) {
  VagVertex a, b;
  // The two share their first coordinate and differ in the second, so a comparison that stopped
  // after the first would take them for equal.
  const VaTextureCoords c1(0.5f, 0.25f), c2(0.5f, 0.75f);
  const VtPoint up(0, 0, 1), side(1, 0, 0);
  EXPECT_EQ(VagBody_VertexKey(&a, nullptr, up), VagBody_VertexKey(&a, nullptr, up));
  EXPECT_FALSE(VagBody_VertexKey(&a, nullptr, up) == VagBody_VertexKey(&b, nullptr, up));
  EXPECT_FALSE(VagBody_VertexKey(&a, nullptr, up) == VagBody_VertexKey(&a, &c1, up));
  EXPECT_FALSE(VagBody_VertexKey(&a, &c1, up) == VagBody_VertexKey(&a, &c2, up));
  EXPECT_FALSE(VagBody_VertexKey(&a, &c1, up) == VagBody_VertexKey(&a, &c1, side));
  EXPECT_EQ(VagBody_VertexKey(&a, &c1, up), VagBody_VertexKey(&a, &c1, up));
  // side has the larger x, so an order that began with the normal's x would put the keys the other
  // way round. The missing coordinates have to decide before the normal is looked at.
  EXPECT_TRUE(VagBody_VertexKey(&a, nullptr, side) < VagBody_VertexKey(&a, &c1, up));
  // A NaN normal still finds itself.
  KeyMap keys;
  // Under plain float comparison NaN equals nothing, itself included, and is neither less nor
  // greater than any number. A key could then miss its own entry or pass for another normal's; the
  // two checks below cover one case each.
  const VtPoint bad(NAN, 0, 0);
  const int slot = keys.enter(&a, nullptr, bad);
  EXPECT_EQ(keys.enter(&a, nullptr, bad), slot);
  EXPECT_NE(keys.enter(&a, nullptr, up), slot);
}

TEST(VagRenderElementBuildTest, QuadRunBecomesAFanWithItsFaceNormal) {
  Vertices made;
  VagMaterial material;
  VagPolygon quad;
  quad.setVertices(made.list({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  quad.material = &material;
  KeyMap keys;
  // Starting at 10 keeps slots apart from corner numbers. If the build wrote corners 0 to 3
  // instead of looking the slots up, the comparisons below would fail.
  keys.next = 10;
  int s[4];
  // The group is untextured, so its keys carry a null coordinate pointer and the vertex normal.
  // The lookup in build only succeeds for keys put together the same way.
  for (int k = 0; k < 4; ++k) s[k] = keys.enter(quad.vertices[k], nullptr, quad.vertices[k]->normal);
  VagPolyGroupRenderElement group(0);
  group.build(keys.map, {&quad});
  ASSERT_EQ(group.triangleCount, 2);
  EXPECT_EQ(std::vector<int>(group.triangle(0), group.triangle(0) + 3), (std::vector<int>{s[0], s[1], s[2]}));
  // Both triangles start at the first corner: four corners at slots 10 to 13 give (10, 11, 12) and
  // (10, 12, 13), which keeps the winding of the quad.
  EXPECT_EQ(std::vector<int>(group.triangle(1), group.triangle(1) + 3), (std::vector<int>{s[0], s[2], s[3]}));
  for (const VtPoint& n : group.faceNormals) EXPECT_EQ(n.z, 1);
  // For a group the source is the shared material itself; for a strip element it is the mesh, as
  // the copy in the strip test shows.
  EXPECT_EQ(group.source, &material);
  EXPECT_EQ(group.material(), &material);

  // Polygons of fewer than three vertices add nothing.
  VagPolygon line;
  // A fan has two triangles fewer than it has corners, so two corners give none.
  line.setVertices(made.list({{0, 0, 0}, {1, 0, 0}}));
  VagPolyGroupRenderElement empty(1);
  empty.build(keys.map, {&line});
  EXPECT_EQ(empty.triangleCount, 0);
  EXPECT_EQ(empty.pass, 1);

  // A key the map lacks leaves its triangle out instead of indexing past
  // the arrays.
  VagPolygon stranger;
  stranger.setVertices(made.list({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}));
  VagPolyGroupRenderElement partial(0);
  partial.build(keys.map, {&quad, &stranger});
  EXPECT_EQ(partial.triangleCount, 2);
  // Two triangles of three indices each: the list has no gap or placeholder for the triangle left
  // out.
  EXPECT_EQ(partial.indices.count(), 6);
}

TEST(VagRenderElementBuildTest, TexturedStripSlotsFollowCoordinatesAndStripNormals) {
  Vertices made;
  const VtDArray<VagVertex*> v = made.list({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
  VagTexturedTMesh mesh;
  // Vertex 2 comes twice, with two coordinates.
  mesh.setVertices(VtDArray<VagVertex*>{v[0], v[1], v[2], v[3], v[2]}, VtDArray<int>());
  // Coordinates go by position in the strip, not by vertex. Vertex 2 therefore has (1, 0) at
  // position 2 and (0.5, 0.5) at position 4.
  mesh.setTexCoords(VtDArray<VaTextureCoords>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0.5f, 0.5f}});
  KeyMap keys;
  // Every position needs two keys, one with the vertex normal for smoothIndices and one with the
  // strip normal for flatIndices. Where the normals agree, the second call finds the first slot
  // again.
  for (int i = 0; i < mesh.count(); ++i) {
    keys.enter(mesh.vertices[i], &mesh.texCoords[i], mesh.vertices[i]->normal);
    keys.enter(mesh.vertices[i], &mesh.texCoords[i], mesh.stripNormals[i]);
  }
  VagTMeshRenderElement element(&mesh, 0);
  element.build(keys.map);
  // A strip keeps one index per position, so this is 5 and not three per triangle.
  ASSERT_EQ(element.indexCount, 5);
  // Same vertex and same normal at both positions; only the coordinates separate the slots.
  EXPECT_NE(element.smoothIndices[2], element.smoothIndices[4]);
  for (int i = 0; i < 5; ++i) {
    const VagBody_VertexKey flat(mesh.vertices[i], &mesh.texCoords[i], mesh.stripNormals[i]);
    // at() throws for a key that is absent, so a wrong key in the test shows up as a failure and
    // not as a new entry.
    EXPECT_EQ(element.flatIndices[i], keys.map.at(flat)) << i;
  }

  VagTMeshRenderElement copy(nullptr, 1);
  // The copy starts with no source and pass 1, so the checks below show that assign replaces both
  // along with the lists.
  copy.assign(element);
  EXPECT_EQ(copy.source, &mesh);
  EXPECT_EQ(copy.pass, 0);
  EXPECT_EQ(copy.smoothIndices.count(), 5);

  // Without its keys in the map the strip gets no index lists.
  VagTMeshRenderElement missing(&mesh, 0);
  missing.build(VagBody_VertexKeyMap());
  EXPECT_EQ(missing.indexCount, 0);
  EXPECT_TRUE(missing.smoothIndices.isEmpty());

  VagTMesh none;
  VagTMeshRenderElement empty(&none, 0);
  empty.build(keys.map);
  EXPECT_EQ(empty.indexCount, 0);
  // A null items() shows that an empty mesh leaves the lists without storage, not merely with a
  // count of zero.
  EXPECT_EQ(empty.smoothIndices.items(), nullptr);
  EXPECT_EQ(empty.flatIndices.items(), nullptr);
}

TEST(VagRenderElementBuildTest, KindsAnswerTheirQueries) {
  VagPolygon polygon;
  VagTexturedPolygon textured;
  VagTMesh mesh;
  VagTexturedTMesh texturedMesh;
  // Basic and strip elements share one class for both cases and answer isTextured from their
  // source object. Groups have a class for each case, which is why their kinds differ, 2 and 3.
  VagBasicRenderElement basicPlain(&polygon, 0), basicTextured(&textured, 0);
  VagTMeshRenderElement plainStrip(&mesh, 0), texturedStrip(&texturedMesh, 0);
  VagPolyGroupRenderElement group(0);
  VagTPolyGroupRenderElement texturedGroup(0);
  const struct {
    const char* name;
    Vag_BodyRenderElement* element;
    int kind;
    // Only strips want the normal array in flat drawing: their flatIndices name slots that hold
    // strip normals. Groups keep a face normal per triangle instead.
    bool textured, normalsWhenFlat;
  } cases[] = {
      {"basic polygon", &basicPlain, 0, false, false}, {"basic textured", &basicTextured, 0, true, false},
      {"strip", &plainStrip, 1, false, true},          {"textured strip", &texturedStrip, 1, true, true},
      {"polygon group", &group, 2, false, false},      {"textured group", &texturedGroup, 3, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.element->kind, c.kind) << c.name;
    EXPECT_EQ(c.element->isTextured(), c.textured) << c.name;
    EXPECT_EQ(c.element->needsNormalArrayWhenFlat(), c.normalsWhenFlat) << c.name;
    EXPECT_EQ(c.element->marker, Vag_BodyRenderElement::kMarker) << c.name;
  }
}

// Client arrays over the slots of a key map, as a body sets them.
class VagRenderElementGLTest : public pvtest::OrthoPBufferFixture {
 protected:
  void SetUp() override {
    OrthoPBufferFixture::SetUp();
    // The pointer is static and outlives a test. A leftover value could name a destroyed material
    // or make the first draw skip applying its own.
    VagMaterial::current = nullptr;
  }
  void TearDown() override {
    // GL calls need a current context, so this clean-up comes before the base class's TearDown.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    VagMaterial::endCurrent();
    OrthoPBufferFixture::TearDown();
  }
  // Fills each slot from the key that owns it, so the map must be complete and its vertices alive.
  // Slots below the first one used stay zero and are not indexed by the elements.
  void pointArrays(const KeyMap& keys, bool withNormals) {
    positions.assign(3 * size_t(keys.next), 0);
    normals.assign(3 * size_t(keys.next), 0);
    for (const auto& entry : keys.map)
      for (int axis = 0; axis < 3; ++axis) {
        // Slot 2 fills floats 6, 7 and 8. Position and normal share the slot because one index
        // selects from both arrays.
        positions[3 * entry.second + axis] = (*entry.first.vertex)[axis];
        normals[3 * entry.second + axis] = entry.first.normal[axis];
      }
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL stores the address, not the data. The vectors are members so that they last until the
    // draw, and they must not be resized between this call and the draw.
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    if (withNormals) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, normals.data());
    } else {
      // With the array off, GL lights vertices with the current normal, which lets the normals
      // sent by flat drawing take effect.
      glDisableClientState(GL_NORMAL_ARRAY);
    }
  }
  // Makes each application of the material visible as a move of one unit in x. build() has to come
  // first, because it provides the list whose contents are then replaced.
  static void makeCounting(VagMaterial& m) {
    m.build();
    // GL_COMPILE records without executing, so preparing the material does not count as an
    // application.
    glNewList(GLuint(m.displayList()), GL_COMPILE);
    glTranslatef(1, 0, 0);
    glEndList();
  }
  static float applications() {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // GL stores matrices by column, so element 12 is the x translation. It equals the number of
    // applications as long as nothing else moves the modelview in x.
    return m[12];
  }
  std::vector<float> positions, normals;
  Vertices made;
};

TEST_F(VagRenderElementGLTest, CurrentMaterialIsNotAppliedAgain) {
  VagMaterial material;
  makeCounting(material);
  VagPolygon a, b;
  a.setVertices(made.list({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}}));
  b.setVertices(made.list({{30, 10, 0}, {40, 10, 0}, {40, 20, 0}}));
  a.material = b.material = &material;
  VagBasicRenderElement first(&a, 0), second(&b, 0);
  pvtest::feedback([&] {
    first.drawSmooth(true);
    second.drawSmooth(true);
    // Three draws by two elements, smooth and flat mixed, share one material. Only the first finds
    // it not current, so the count stops at 1.
    second.drawFlat();
  });
  EXPECT_EQ(applications(), 1);
  EXPECT_EQ(VagMaterial::current, &material);
  VagMaterial::endCurrent();
  // Nothing is current here, so applying the material would raise the count to 2. That it stays at
  // 1 shows that false makes drawSmooth leave materials alone.
  pvtest::feedback([&] { second.drawSmooth(false); });
  EXPECT_EQ(applications(), 1);
  EXPECT_EQ(VagMaterial::current, nullptr);
}

TEST_F(VagRenderElementGLTest, GroupsDrawSmoothWithArraysAndFlatPerTriangle) {
  VagMaterial material;
  VagPolygon front, tilted;
  front.setVertices(made.list({{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}}));
  tilted.setVertices(made.list({{30, 10, 0}, {40, 10, 0}, {40, 20, 0}}));
  // A unit vector, since 0.36 + 0.64 = 1. The vertices keep their +z normals, so smooth and flat
  // drawing light this triangle differently.
  tilted.faceNormal = VtPoint(0.6f, 0, 0.8f);
  front.material = tilted.material = &material;
  KeyMap keys;
  // Only vertex normals are entered; the tilted face normal needs no slot because the group
  // carries it itself.
  for (VagPolygon* p : {&front, &tilted})
    for (VagVertex* v : p->vertices) keys.enter(v, nullptr, v->normal);
  VagPolyGroupRenderElement group(0);
  group.build(keys.map, {&front, &tilted});
  // Two triangles from the quad, then one from the tilted polygon. The checks below rely on that
  // order: index 2 is the tilted one.
  ASSERT_EQ(group.triangleCount, 3);

  // One white light from the viewer: the lit colour tells the normal used.
  const float position[4] = {0, 0, 1, 0};
  // A fourth component of 0 makes this a direction. The diffuse factor is 1 for a +z normal and
  // 0.8 for (0.6, 0, 0.8).
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);
  pointArrays(keys, true);
  auto smooth = pvtest::feedback([&] { group.drawSmooth(true); }, GL_3D_COLOR);
  ASSERT_EQ(smooth.size(), 3u);
  EXPECT_TRUE(pvtest::sameCycle(smooth[2].vertices, {{30, 10}, {40, 10}, {40, 20}}));
  // The tilted triangle is as bright as the quad, since smooth drawing reads the vertex normals
  // and not the face normals.
  for (const pvtest::Primitive& p : smooth)
    for (const auto& c : p.colours) EXPECT_NEAR(c[0], smooth[0].colours[0][0], 1e-4);

  // An enabled normal array would supply a normal for each vertex and hide the one sent per
  // triangle.
  pointArrays(keys, false);
  auto flat = pvtest::feedback([&] { group.drawFlat(); }, GL_3D_COLOR);
  ASSERT_EQ(flat.size(), 3u);
  EXPECT_NEAR(flat[0].colours[0][0], flat[1].colours[0][0], 1e-4);
  EXPECT_LT(flat[2].colours[0][0], flat[0].colours[0][0] - 0.05f);
  float n[4];
  glGetFloatv(GL_CURRENT_NORMAL, n);
  // The last triangle's normal is still the current one, which shows that it was sent as a current
  // normal and not through an array.
  EXPECT_FLOAT_EQ(n[0], 0.6f);
  glDisable(GL_LIGHT0);

  // A group without triangles draws nothing.
  VagPolyGroupRenderElement empty(0);
  empty.build(keys.map, {});
  EXPECT_TRUE(pvtest::feedback([&] {
                empty.drawSmooth(true);
                empty.drawFlat();
              }).empty());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VagRenderElementGLTest, StripDrawsItsIndexListsEvenWithSwaps) {
  VagMaterial material;
  VagTMesh mesh;
  mesh.setVertices(made.list({{10, 10, 0}, {10, 20, 0}, {20, 10, 0}, {20, 20, 0}}),
                   VtDArray<int>{0, 0, 0, 1});
  mesh.material = &material;
  KeyMap keys;
  for (int i = 0; i < mesh.count(); ++i) {
    keys.enter(mesh.vertices[i], nullptr, mesh.vertices[i]->normal);
    keys.enter(mesh.vertices[i], nullptr, mesh.stripNormals[i]);
  }
  VagTMeshRenderElement element(&mesh, 0);
  element.build(keys.map);
  // Both draws need the normal array, the flat one too, because its slots hold the strip normals.
  pointArrays(keys, true);
  // Swaps are ignored here: the strip is drawn plain.
  EXPECT_EQ(pvtest::feedback([&] { element.drawSmooth(true); }).size(), 2u);
  // Four strip positions make two triangles, as in the smooth draw; the swap flag on the last
  // vertex changes nothing.
  EXPECT_EQ(pvtest::feedback([&] { element.drawFlat(); }).size(), 2u);
  // These two modes send nothing for a strip element, even with index lists and arrays in place.
  EXPECT_TRUE(pvtest::feedback([&] {
                element.drawOutline();
                element.drawSmoothUntextured();
              }).empty());

  VagTMesh none;
  VagTMeshRenderElement empty(&none, 0);
  empty.build(keys.map);
  EXPECT_TRUE(pvtest::feedback([&] { empty.drawSmooth(true); }).empty());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
