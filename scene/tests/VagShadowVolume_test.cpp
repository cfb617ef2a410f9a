// Shadow volume data: faces of a body's polygons and strips, edge linking,
// shells, the classification against a light with its movement threshold,
// and the near-plane test.
#include "animation/VagShadowVolume.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animation/VagBody.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"

namespace {

// Corner c of a box has bit 0 for x, bit 1 for y, bit 2 for z at the
// maximum; faces counter-clockwise from outside, +z, -z, -x, +x, +y, -y.
const int kCubeFaces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                              {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};

class ShadowBody {
 public:
  VagVertex* vertex(float x, float y, float z) {
    auto* v = new VagVertex;
    v->x = x;
    v->y = y;
    v->z = z;
    body.vertices.append(v);
    return v;
  }
  VagPolygon* polygon(std::initializer_list<VagVertex*> corners) {
    auto* p = new VagPolygon;
    p->setVertices(VtDArray<VagVertex*>(corners));
    body.addElement(p);
    return p;
  }
  // A cube of side 2 about the centre; faces as listed, one left out when
  // asked.
  void cube(const VtPoint& centre, int leaveOut = -1) {
    for (int c = 0; c < 8; ++c)
      corners[c] =
          vertex(centre.x + (c & 1 ? 1 : -1), centre.y + (c & 2 ? 1 : -1), centre.z + (c & 4 ? 1 : -1));
    for (int f = 0; f < 6; ++f) {
      if (f == leaveOut) continue;
      const int* k = kCubeFaces[f];
      faces[f] = polygon({corners[k[0]], corners[k[1]], corners[k[2]], corners[k[3]]});
    }
  }
  VagShadowVolume& build() {
    volume.addBody(body);
    volume.buildEdges();
    volume.groupFaces();
    return volume;
  }
  static int linkedEdges(const VagShadowVolume& v) {
    int n = 0;
    for (const VagShadowFace& f : v.faces)
      for (const VagShadowEdge& e : f.edges) n += e.neighbour >= 0;
    return n;
  }

  VagBody body;
  VagShadowVolume volume;
  VagVertex* corners[8] = {};
  VagPolygon* faces[6] = {};
};

VagShadowRendererState lightFrom(float x, float y, float z, float w) {
  VagShadowRendererState s;
  s.light = VtHomogenCoord(x, y, z, w);
  s.left = s.bottom = -0.1f;
  s.right = s.top = 0.1f;
  s.near = 0.1f;
  return s;
}

TEST(VagShadowVolumeTest, ClosedCubeIsOneShellOfLinkedEdges) {
  ShadowBody b;
  b.cube(VtPoint(0, 0, 0));
  VagShadowVolume& v = b.build();
  ASSERT_EQ(v.faces.size(), 6u);
  ASSERT_EQ(v.shells.size(), 1u);
  EXPECT_TRUE(v.shells[0].closed);
  EXPECT_TRUE(v.shells[0].rigid);
  EXPECT_EQ(v.shells[0].faces.size(), 6u);
  EXPECT_EQ(ShadowBody::linkedEdges(v), 24);  // twelve pairs
  for (const VagShadowFace& f : v.faces)
    for (const VagShadowEdge& e : f.edges) EXPECT_FALSE(e.silhouette);

  ShadowBody open;
  open.cube(VtPoint(0, 0, 0), 2);
  VagShadowVolume& o = open.build();
  ASSERT_EQ(o.shells.size(), 1u);
  EXPECT_FALSE(o.shells[0].closed);
  EXPECT_EQ(ShadowBody::linkedEdges(o), 16);
}

TEST(VagShadowVolumeTest, EdgesLinkOnlyAcrossOppositeDirections) {
  ShadowBody b;
  VagVertex* a = b.vertex(0, 0, 0);
  VagVertex* c = b.vertex(1, 0, 0);
  VagVertex* up = b.vertex(0, 1, 0);
  VagVertex* down = b.vertex(0, -1, 0);
  b.polygon({a, c, up});
  b.polygon({a, c, down});  // crosses a-c the same way
  VagShadowVolume& v = b.build();
  EXPECT_EQ(ShadowBody::linkedEdges(v), 0);
  EXPECT_EQ(v.shells.size(), 2u);
  EXPECT_TRUE(v.faces[0].edges[0].silhouette);
  EXPECT_TRUE(v.faces[1].edges[0].silhouette);
}

TEST(VagShadowVolumeTest, StripTrianglesFollowTheStripWalk) {
  ShadowBody b;
  VagVertex* v[4] = {b.vertex(0, 0, 0), b.vertex(0, 1, 0), b.vertex(1, 0, 0), b.vertex(1, 1, 0)};
  auto* mesh = new VagTMesh;
  mesh->setVertices(VtDArray<VagVertex*>{v[0], v[1], v[2], v[3]}, VtDArray<int>());
  b.body.addElement(mesh);
  b.body.addElement(new VagLine);
  VagShadowVolume& s = b.build();
  ASSERT_EQ(s.faces.size(), 2u);
  EXPECT_EQ(s.faces[0].vertices, (VtVec<VagVertex*>{v[0], v[1], v[2]}));
  EXPECT_EQ(s.faces[1].vertices, (VtVec<VagVertex*>{v[2], v[1], v[3]}));
  EXPECT_EQ(s.faces[1].storedNormal(), &mesh->stripNormals[3]);
  EXPECT_EQ(ShadowBody::linkedEdges(s), 2);
  EXPECT_EQ(s.shells.size(), 1u);
  // Normals recomputed into new storage are still found.
  mesh->computeStripNormals();
  EXPECT_EQ(s.faces[1].storedNormal(), &mesh->stripNormals[3]);
}

TEST(VagShadowVolumeTest, DirectionalLightLightsFacesTurnedToward) {
  ShadowBody b;
  b.cube(VtPoint(0, 0, 0));
  VagShadowVolume& v = b.build();
  v.update(lightFrom(0.3f, -0.2f, 1, 0));
  // +z, -z, -x, +x, +y, -y
  const bool expected[6] = {true, false, false, true, false, true};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(v.faces[f].lit, expected[f]) << f;
  EXPECT_FLOAT_EQ(v.lightPosition.x, 0.3f);
  // Edges between lit and unlit faces are the silhouette.
  int silhouettes = 0;
  for (const VagShadowFace& f : v.faces)
    for (const VagShadowEdge& e : f.edges) silhouettes += e.silhouette;
  EXPECT_EQ(silhouettes, 12);  // six edges, seen from both sides

  // A point light on the +x side sees only that face.
  v.update(lightFrom(5, 0, 0, 1));
  for (int f = 0; f < 6; ++f) EXPECT_EQ(v.faces[f].lit, f == 3) << f;
}

TEST(VagShadowVolumeTest, RigidShellsAreRetestedOnlyWhenTheLightMoves) {
  ShadowBody b;
  b.cube(VtPoint(0, 0, 0));
  VagShadowVolume& v = b.build();
  v.update(lightFrom(0, 0, 1, 0));
  ASSERT_TRUE(v.faces[0].lit);
  // The +z face's stored normal turned around: not seen while the light
  // stays within 0.001.
  b.faces[0]->faceNormal = VtPoint(0, 0, -1);
  v.update(lightFrom(0.0009f, 0, 1, 0));
  EXPECT_TRUE(v.faces[0].lit);
  EXPECT_FLOAT_EQ(v.lightPosition.x, 0);
  v.update(lightFrom(0.01f, 0, 1, 0));
  EXPECT_FALSE(v.faces[0].lit);
}

TEST(VagShadowVolumeTest, DeformingFacesAreRetestedEveryTime) {
  ShadowBody b;
  b.cube(VtPoint(0, 0, 0));
  b.corners[4]->addEffect(new VagVertexFlexEffect(0.5f));
  VagShadowVolume& v = b.build();
  EXPECT_FALSE(v.shells[0].rigid);
  v.update(lightFrom(0, 0, 1, 0));
  ASSERT_TRUE(v.faces[0].lit);
  EXPECT_EQ(v.faces[0].storedNormal(), nullptr);
  // Mirror the top face in x: its own normal now points down.
  for (int c : {4, 5, 6, 7}) b.corners[c]->x = -b.corners[c]->x;
  v.update(lightFrom(0, 0, 1, 0));
  EXPECT_FALSE(v.faces[0].lit);
}

TEST(VagShadowVolumeTest, NearPlaneTest) {
  // An open shell always needs the depth-fail passes.
  ShadowBody open;
  open.cube(VtPoint(0, 0, -10), 0);
  VagShadowVolume& o = open.build();
  o.update(lightFrom(0, 0, 1, 0));
  EXPECT_TRUE(o.shells[0].needsZFail);

  // A closed cube in front of the eye: lit from behind the viewer its
  // shadow falls away; lit from beyond it, its shadow reaches the eye.
  ShadowBody b;
  b.cube(VtPoint(0, 0, -10));
  VagShadowVolume& v = b.build();
  v.update(lightFrom(0, 0, 1, 0));
  EXPECT_FALSE(v.shells[0].needsZFail);
  v.update(lightFrom(0, 0, -1, 0));
  EXPECT_TRUE(v.shells[0].needsZFail);
  // A point light beside the eye throws the shadow away from it.
  v.update(lightFrom(0.5f, 0, 0, 1));
  EXPECT_FALSE(v.shells[0].needsZFail);

  // The same cube seen through a model-view that puts it behind the eye's
  // side: the body's coordinates follow the matrix.
  VagShadowRendererState moved = lightFrom(0, 0, -1, 0);
  moved.modelView.postTranslate(0, 5, 0);  // cube now at y = 5, off the eye's line
  v.update(moved);
  EXPECT_FALSE(v.shells[0].needsZFail);
}

TEST(VagShadowVolumeTest, LargeClosedSkinIsOneShell) {
  // A torus of 250 x 200 quads, each two triangles: 100,000 faces.
  ShadowBody b;
  const int around = 250, across = 200;
  std::vector<VagVertex*> grid(size_t(around) * across);
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      const float u = float(2 * M_PI * i / around), w = float(2 * M_PI * j / across);
      const float r = 3 + std::cos(w);
      grid[size_t(i) * across + j] = b.vertex(r * std::cos(u), r * std::sin(u), std::sin(w));
    }
  auto at = [&](int i, int j) {
    return grid[size_t((i + around) % around) * across + (j + across) % across];
  };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      b.polygon({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      b.polygon({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  VagShadowVolume& v = b.build();
  ASSERT_EQ(v.faces.size(), 100000u);
  ASSERT_EQ(v.shells.size(), 1u);
  EXPECT_TRUE(v.shells[0].closed);
  EXPECT_EQ(v.shells[0].faces.size(), 100000u);
}

}  // namespace
