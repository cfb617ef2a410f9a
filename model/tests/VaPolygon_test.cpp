// Polygons, textured polygons and triangle meshes with their records.
#include "model/VaPolygon.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaPolygonTest = ModelTest;

// Vertex fragments: three coordinates, then -1 to end an empty effect list. The trailing blank
// lets record join them as they are.
const char* const P = "0 0 0 -1 ";
const char* const Q = "1 0 0 -1 ";
const char* const R = "1 1 0 -1 ";

std::string record(int n, std::initializer_list<const char*> vertices) {
  // Body id 1, material id 2, then the count. The count comes from n and not from the list, so a
  // caller has to keep the two in step.
  std::string s = "1 2 " + std::to_string(n) + " ";
  for (const char* v : vertices) s += v;
  return s;
}

TEST_F(VaPolygonTest, RepeatedVerticesAreRemoved) {
  struct Case {
    std::string text;
    int vertices;
    // Newest message first. The degenerate warning is raised after the removals, so it stands
    // before the duplicates.
    std::vector<std::string> chain;
  };
  const std::string dup = "W Duplicate vertex removed in polygon.";
  const std::string degenerate = "W Degnerate polygon in model.";
  // Each dropped vertex raises its own warning, so P P P Q gives two. The outline is closed: in P
  // Q R P the last vertex repeats the first and goes too. P Q P shrinks to two vertices and
  // becomes degenerate, while an empty record is degenerate without any removal.
  const Case cases[] = {
      {record(4, {P, P, Q, R}), 3, {dup}}, {record(4, {P, P, P, Q}), 2, {degenerate, dup, dup}},
      {record(4, {P, Q, R, P}), 3, {dup}}, {record(3, {P, Q, P}), 2, {degenerate, dup}},
      {record(0, {}), 0, {degenerate}},    {record(3, {P, Q, R}), 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The handler is shared by all cases, so messages of the previous one would otherwise show up
    // in this chain.
    VtGlobalExceptionHandler().clear();
    VaPolygon p;
    readFrom(p, c.text);
    EXPECT_EQ(p.vertices.count(), c.vertices);
    EXPECT_EQ(p.numVertices, c.vertices);
    EXPECT_EQ(chain(), c.chain);
    EXPECT_EQ(p.bodyId, 1);
    EXPECT_EQ(p.materialId, 2);
  }
}

TEST_F(VaPolygonTest, ReadErrors) {
  struct Case {
    const char* text;
    const char* newest;
  };
  // A count of -3 is refused with the same message as text that is no number. A count of
  // 2000000000 is accepted, and the read fails only when the second vertex is missing.
  const Case cases[] = {
      {"x", "Unable to read body id."},
      {"1 x", "Unable to read material id."},
      {"1 2 x", "Unable to read the number of vertices."},
      {"1 2 -3 0 0 0 -1", "Unable to read the number of vertices."},
      {"1 2 2000000000 0 0 0 -1", "Unable to read vertex."},
      {"1 2 2 0 0", "Unable to read vertex."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    VaPolygon p;
    readFrom(p, c.text);
    EXPECT_EQ(newestMessage(), c.newest);
    EXPECT_LE(p.vertices.count(), 2);
  }
}

TEST_F(VaPolygonTest, HugeCountsNeverSizeArrays) {
  // Two billion vertices are claimed and at most one is supplied. A mesh has a swap flag before
  // each position and a textured mesh has two texture coordinates before that flag, so the second
  // and third texts hold one whole vertex and fail at the first field of the next.
  const char* texts[] = {"1 2 2000000000 0 0 0 -1", "1 2 2000000000 0 0 0 0 -1",
                         "1 2 2000000000 0 0 0 0 0 0 -1"};
  VaTexturedPolygon tp;
  // The textured polygon takes 0 0 as texture coordinates, which leaves only 0 -1 for the
  // position, so its first vertex already fails.
  readFrom(tp, texts[0]);
  EXPECT_EQ(newestMessage(), "Unable to read vertex.");
  EXPECT_LE(tp.textureCoords.count(), 1);
  VaTMesh mesh;
  readFrom(mesh, texts[1]);
  EXPECT_EQ(newestMessage(), "Unable to read swap flag.");
  EXPECT_EQ(mesh.vertices.count(), 1);
  VaTexturedTMesh tmesh;
  readFrom(tmesh, texts[2]);
  EXPECT_EQ(newestMessage(), "Unable to read texture coordinates.");
  EXPECT_EQ(tmesh.textureCoords.count(), 1);
  VaTMesh negative;
  readFrom(negative, "1 2 -1");
  EXPECT_EQ(newestMessage(), "Unable to read the number of vertices.");
}

TEST_F(VaPolygonTest, TexturedPolygonKeepsCoordinatesOfRemainingVertices) {
  VaTexturedPolygon p;
  // The second vertex repeats the first one's position and is dropped together with its pair 0.3
  // 0.4. If only the vertex went, the later ones would end up with their predecessors'
  // coordinates.
  readFrom(p, "1 2 4 0.1 0.2 0 0 0 -1 0.3 0.4 0 0 0 -1 0.5 0.6 1 0 0 -1 0.7 0.8 1 1 0 -1");
  ASSERT_EQ(p.vertices.count(), 3);
  ASSERT_EQ(p.textureCoords.count(), 3);
  EXPECT_FLOAT_EQ(p.textureCoords[0].s, 0.1f);
  EXPECT_FLOAT_EQ(p.textureCoords[1].s, 0.5f);
  EXPECT_FLOAT_EQ(p.textureCoords[2].t, 0.8f);
  EXPECT_EQ(p.vertices[1].x, 1);
}

TEST_F(VaPolygonTest, MeshKeepsRepeatedVertices) {
  VaTMesh mesh;
  // The first two vertices share a position but have swap flags 0 and 1. Both stay and no warning
  // is raised, unlike in a polygon.
  readFrom(mesh, "1 2 3 0 0 0 0 -1 1 0 0 0 -1 0 1 0 0 -1");
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(mesh.vertices.count(), 3);
  EXPECT_EQ(mesh.swapFlags[1], 1);
}

TEST_F(VaPolygonTest, WritesLettersAndLayout) {
  VaPolygon p;
  p.bodyId = 1;
  p.materialId = 2;
  VtDArray<VaVertex> v(1);
  v[0] = VaVertex(1, 2, 3);
  p.setVertices(v);
  EXPECT_EQ(writeOf(p), "F   1   2   1\n1.000000   2.000000   3.000000   -1\n");
  p.swapFlag = 1;
  EXPECT_EQ(writeOf(p).substr(0, 3), "SF ");

  VaTexturedPolygon tp;
  // Only the base part is assigned, so the texture coordinates are set separately, one for each
  // vertex. The swap flag comes along, hence the S in SP.
  static_cast<VaPolygon&>(tp) = p;
  tp.setTextureCoords(VtDArray<VaTextureCoords>{VaTextureCoords(0.5f, 0.25f)});
  EXPECT_EQ(writeOf(tp), "SP   1   2   1\n0.500000   0.250000   1.000000   2.000000   3.000000   -1\n");

  VaTMesh mesh;
  mesh.bodyId = 1;
  mesh.materialId = 2;
  mesh.vertices = v;
  mesh.swapFlags = VtDArray<int>{1};
  EXPECT_EQ(writeOf(mesh), "T  1  2  1\n1  1.000000   2.000000   3.000000   -1\n");
  VaTexturedTMesh tmesh;
  static_cast<VaTMesh&>(tmesh) = mesh;
  tmesh.setTextureCoords(VtDArray<VaTextureCoords>{VaTextureCoords(0.5f, 0.25f)});
  EXPECT_EQ(writeOf(tmesh), "t  1  2  1\n0.500000  0.250000  1  1.000000   2.000000   3.000000   -1\n");
}

TEST_F(VaPolygonTest, RecordsRoundTrip) {
  const std::string text = "3 4 3 0.1 0.2 0 0 0 3 0.5 7 -1 0.3 0.4 1 0 0 -1 0.5 0.6 1 1 0 2 0.25 -1";
  VaTexturedTMesh mesh;
  std::istringstream in("3 4 3 0.1 0.2 1 0 0 0 3 0.5 7 -1 0.3 0.4 0 1 0 0 -1 0.5 0.6 1 1 1 0 2 0.25 -1");
  mesh.read(in);
  ASSERT_TRUE(chain().empty());
  std::string written = writeOf(mesh);
  // The reader starts after the record letter, so the first character is cut off. Writing rounds
  // to six decimals, which is why the second writing is compared with the first and not with the
  // input.
  std::istringstream again(written.substr(1));
  VaTexturedTMesh back;
  back.read(again);
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(writeOf(back), written);

  VaTexturedPolygon tp;
  readFrom(tp, text);
  written = writeOf(tp);
  VaTexturedPolygon tpBack;
  readFrom(tpBack, written.substr(1));
  EXPECT_EQ(writeOf(tpBack), written);
}

TEST_F(VaPolygonTest, SetBodyIdRenamesOnlyMeshReferences) {
  VtDArray<VaVertex> v(1);
  v[0].addEffect(new VaVertexFlex2Effect(0.5f, 4));
  VaTMesh mesh;
  mesh.bodyId = 4;
  mesh.vertices = v;
  // The old id is 4, so the mesh's effect toward 4 follows to 6. The mesh has its own clones of
  // the vertices, so v still names 4 when the polygon takes it below, and the polygon leaves that
  // reference alone.
  mesh.setBodyId(6);
  EXPECT_EQ(mesh.bodyId, 6);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(mesh.vertices[0].effects[0])->bodyId, 6);

  VaPolygon p;
  p.bodyId = 4;
  p.setVertices(v);
  p.setBodyId(6);
  EXPECT_EQ(p.bodyId, 6);
  EXPECT_EQ(static_cast<VaVertexFlex2Effect*>(p.vertices[0].effects[0])->bodyId, 4);
}

TEST_F(VaPolygonTest, ReverseKeepsCoordinatesWithTheirVertices) {
  VaTexturedPolygon p;
  // The s values 0.1, 0.2 and 0.3 tag the vertices, so reversing the positions alone would leave
  // 0.1 in front.
  readFrom(p, "1 2 3 0.1 0 0 0 0 -1 0.2 0 1 0 0 -1 0.3 0 1 1 0 -1");
  p.reverse();
  EXPECT_EQ(p.vertices[0].y, 1);
  EXPECT_FLOAT_EQ(p.textureCoords[0].s, 0.3f);
  EXPECT_FLOAT_EQ(p.textureCoords[2].s, 0.1f);
}

TEST_F(VaPolygonTest, RemoveDuplicateVertices) {
  VtDArray<VaVertex> empty;
  EXPECT_FALSE(VaRemoveDuplicateVertices(empty));
  VtDArray<VaVertex> one(1);
  // A list of one vertex ends empty, so a caller cannot count on one being left.
  EXPECT_TRUE(VaRemoveDuplicateVertices(one));
  EXPECT_EQ(one.count(), 0);

  // Entries 1 and 2 differ only in their effects, so position alone decides. Entry 2 goes with its
  // coordinates, which leaves the s values 0, 1 and 3.
  VtDArray<VaVertex> v(4);
  v[1] = VaVertex(1, 0, 0);
  v[2] = VaVertex(1, 0, 0);
  v[2].addEffect(new VaVertexFlexEffect(1));
  v[3] = VaVertex(0, 1, 0);
  VtDArray<VaTextureCoords> coords(4);
  for (int i = 0; i < 4; ++i) coords[i] = VaTextureCoords(float(i), 0);
  EXPECT_TRUE(VaRemoveDuplicateVertices(v, &coords));
  ASSERT_EQ(v.count(), 3);
  ASSERT_EQ(coords.count(), 3);
  EXPECT_EQ(coords[2].s, 3);
  EXPECT_EQ(v[1].effects.count(), 0);  // the first of the repeated pair stays
}

}  // namespace
