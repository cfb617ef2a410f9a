/*
 * Checks clipping at three levels: a polygon against an axis line or a rectangle, a segment
 * against a plane, and a closed solid against a plane. Polygons are written as plain point lists,
 * turned into toolkit arrays and compared vertex by vertex, with order and winding counting as
 * part of the result. For the solid, faces are added one at a time, and result() then hands out
 * the kept pieces together with their tags and a cap over the cut.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtClip.h"
#include "toolkit/math/VtGeometry.h"

namespace {

class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

using Poly = std::vector<VtPoint>;

VtArray<VtPoint> toArray(const Poly& p) {
  VtArray<VtPoint> a(int(p.size()));
  for (size_t i = 0; i < p.size(); ++i) a[int(i)] = p[i];
  return a;
}

// Compares vertices in order, so a ring that starts elsewhere fails. The count is asserted first
// because the loop indexes got by want's size.
void expectPolygon(const VtArray<VtPoint>& got, const Poly& want, const char* what) {
  ASSERT_EQ(got.count(), int(want.size())) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[int(i)].x, want[i].x, 1e-6f) << what << " vertex " << i;
    EXPECT_NEAR(got[int(i)].y, want[i].y, 1e-6f) << what << " vertex " << i;
    EXPECT_NEAR(got[int(i)].z, want[i].z, 1e-6f) << what << " vertex " << i;
  }
}

const Poly kSquare = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

TEST_F(ClipTest, PolygonAgainstAxisLines) {
  struct Case {
    const char* name;
    Poly in;
    // The fields are the axis (0 for x, 1 for y), the position, and the side to keep: 1 keeps
    // values up to the position, 0 those from it on.
    VtAxisClipPlane plane;
    // The closing edge from last to first vertex comes first in the output. In the z case it runs
    // from (0, 2, 4) to (0, 0, 0) and gives (0, 1, 2) ahead of the first vertex.
    Poly out;
  } cases[] = {
      {"inside", kSquare, {0, 5, 1}, kSquare},
      {"outside", kSquare, {0, 5, 0}, {}},
      {"x <= 1", kSquare, {0, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}}},
      {"x >= 1", kSquare, {0, 1, 0}, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}}},
      {"y >= 1", kSquare, {1, 1, 0}, {{0, 1, 0}, {2, 1, 0}, {2, 2, 0}, {0, 2, 0}}},
      {"y <= 1, z carried",
       {{0, 0, 0}, {2, 0, 4}, {2, 2, 8}, {0, 2, 4}},
       {1, 1, 1},
       {{0, 1, 2}, {0, 0, 0}, {2, 0, 4}, {2, 1, 6}}},
      {"corner cut", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 0}, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}},
      {"empty", {}, {0, 1, 1}, {}},
  };
  for (const Case& c : cases) {
    VtArray<VtPoint> out;
    VtClipPolygonToAxis(out, toArray(c.in), c.plane);
    expectPolygon(out, c.out, c.name);
  }
  // Into its own input.
  VtArray<VtPoint> p = toArray(kSquare);
  // Input and output are one array here, so no vertex may be overwritten before it has been read.
  VtClipPolygonToAxis(p, p, VtAxisClipPlane{0, 1, 1});
  expectPolygon(p, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}}, "aliased");
}

TEST_F(ClipTest, PolygonAgainstRectangle) {
  struct Case {
    const char* name;
    Poly in;
    float xMin, xMax, yMin, yMax;
    Poly out;
  } cases[] = {
      {"inside", kSquare, -1, 3, -1, 3, kSquare},
      {"left of it", {{-5, 0, 0}, {-4, 0, 0}, {-4, 1, 0}}, 0, 1, 0, 1, {}},
      {"below it", {{0, -5, 0}, {1, -5, 0}, {1, -4, 0}}, 0, 1, 0, 1, {}},
      {"covering it",
       {{-1, -1, 0}, {3, -1, 0}, {3, 3, 0}, {-1, 3, 0}},
       0,
       2,
       0,
       2,
       {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}},
      {"overlapping a corner", kSquare, 1, 3, 1, 3, {{2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}}},
      // Every vertex passes the quick test, but the triangle misses the rectangle.
      {"missing it", {{0, 3, 0}, {3, 0, 0}, {3, 3, 0}}, 0, 1, 0, 1, {}},
  };
  for (const Case& c : cases) {
    // The stale vertex shows whether an empty result really clears the output: left alone, the
    // count would be 1.
    VtArray<VtPoint> out = toArray({{9, 9, 9}});
    VtClipPolygonToRect(out, toArray(c.in), c.xMin, c.xMax, c.yMin, c.yMax);
    if (c.out.empty()) {
      EXPECT_EQ(out.count(), 0) << c.name;
      continue;
    }
    // The passes may start the ring anywhere: compare as a rotation.
    ASSERT_EQ(out.count(), int(c.out.size())) << c.name;
    // shift is the place in out of the first expected vertex. For a ring (0, 0), (2, 0), (2, 2),
    // (0, 2) expected from (2, 0) it is 1. Only rotation is allowed for; a reversed ring still
    // fails.
    int shift = -1;
    for (int s = 0; s < out.count() && shift < 0; ++s)
      if (std::fabs(out[s].x - c.out[0].x) < 1e-6f && std::fabs(out[s].y - c.out[0].y) < 1e-6f) shift = s;
    ASSERT_GE(shift, 0) << c.name;
    Poly rotated;
    for (int k = 0; k < out.count(); ++k) rotated.push_back(out[(k + shift) % out.count()]);
    expectPolygon(toArray(rotated), c.out, c.name);
  }
  VtArray<VtPoint> untouched = toArray({{9, 9, 9}});
  // An empty input returns without touching the output, unlike a polygon that is clipped away,
  // which empties it.
  VtClipPolygonToRect(untouched, VtArray<VtPoint>(), 0, 1, 0, 1);
  EXPECT_EQ(untouched.count(), 1);
  VtArray<VtPoint> p = toArray(kSquare);
  VtClipPolygonToRect(p, p, 1, 3, 1, 3);
  EXPECT_EQ(p.count(), 4);
}

TEST_F(ClipTest, SegmentsAgainstAPlane) {
  const VtPoint origin(0, 0, 0), up(0, 1, 0);
  EXPECT_FALSE(VtIsInFrontOfPlane(origin, up, VtPoint(5, 0, 5)));
  EXPECT_TRUE(VtIsInFrontOfPlane(origin, up, VtPoint(5, 0.001f, 5)));
  VtPoint a, b;
  // From a point on the plane to one behind it: nothing is in front.
  EXPECT_FALSE(VtClipSegmentToPlane(a, b, VtPoint(1, 0, 0), VtPoint(1, -1, 0), origin, up));
  // Heights 3 and -1 cross the plane three quarters along, where z is 0 + 0.75 * 4 = 3. The cut
  // replaces the end behind the plane, so the direction stays: it is b here and a in the swapped
  // call below.
  ASSERT_TRUE(VtClipSegmentToPlane(a, b, VtPoint(1, 3, 0), VtPoint(1, -1, 4), origin, up));
  EXPECT_FLOAT_EQ(a.y, 3.0f);
  EXPECT_NEAR(b.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(b.z, 3.0f);
  ASSERT_TRUE(VtClipSegmentToPlane(a, b, VtPoint(1, -1, 4), VtPoint(1, 3, 0), origin, up));
  EXPECT_NEAR(a.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(b.y, 3.0f);
  ASSERT_TRUE(VtClipSegmentToPlane(a, b, VtPoint(0, 1, 0), VtPoint(0, 2, 0), origin, up));
  EXPECT_FLOAT_EQ(a.y, 1.0f);
  EXPECT_FLOAT_EQ(b.y, 2.0f);
}

// The unit cube, every face counter-clockwise seen from outside.
std::vector<Poly> unitCube() {
  return {
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},  // z = 1
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},  // z = 0
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},  // x = 1
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // x = 0
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // y = 1, top
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // y = 0, bottom
  };
}

VtDArray<VtPoint> face(const Poly& p) {
  VtDArray<VtPoint> a;
  for (const VtPoint& v : p) a.append(v);
  return a;
}

TEST_F(ClipTest, CubeCutThroughItsCentre) {
  int tags[7];
  VtPolyhedronClipper clipper(VtPoint(0.5f, 0.5f, 0.5f), VtPoint(0, 1, 0));
  const std::vector<Poly> cube = unitCube();
  for (size_t f = 0; f < cube.size(); ++f) clipper.addPolygon(face(cube[f]), &tags[f]);
  // Eight corners and four cut points, each edge's shared by its two faces.
  EXPECT_EQ(clipper.vertexCount(), 12);

  VtArray<VtDArray<VtPoint>> faces;
  VtArray<void*> faceTags;
  clipper.result(faces, &tags[6], faceTags);
  ASSERT_EQ(faces.count(), 6);
  ASSERT_EQ(faceTags.count(), 6);
  // In the order added, without the bottom (the last face added); the top
  // whole and in its order, each side halved with its orientation kept.
  for (int f = 0; f < 5; ++f) EXPECT_EQ(faceTags[f], &tags[f]) << f;
  expectPolygon(faces[4], cube[4], "top");
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(faces[f].count(), 4) << f;
    for (const VtPoint& p : faces[f]) {
      EXPECT_GE(p.y, 0.5f);
      EXPECT_LE(p.y, 1.0f);
    }
    VtPoint n, original;
    VtPolygonNormal(n, faces[f]);
    VtPolygonNormal(original, toArray(cube[f]));
    // Both normals have unit length, so a half face with reversed winding would give -1.
    EXPECT_NEAR(n.dot(original), 1.0f, 1e-6f) << f;
  }
  // The cap comes last, with the cap's tag.
  EXPECT_EQ(faceTags[5], &tags[6]);
  const VtDArray<VtPoint>& cap = faces[5];
  ASSERT_EQ(cap.count(), 4);
  // A set, since the cap may start at any corner; a repeated corner would leave fewer than four
  // entries.
  std::set<std::pair<float, float>> corners;
  for (const VtPoint& p : cap) {
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    corners.insert({p.x, p.z});
  }
  EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  VtPoint n;
  VtPolygonNormal(n, cap);
  EXPECT_NEAR(n.y, -1.0f, 1e-6f) << "the cap faces out of the kept part";
}

TEST_F(ClipTest, FacesWhollyOnOneSide) {
  int tag = 0;
  VtPolyhedronClipper clipper(VtPoint(0, 0, 0), VtPoint(0, 0, 1));
  const Poly front = {{0, 0, 1}, {1, 0, 1}, {1, 1, 2}};
  clipper.addPolygon(face(front), &tag);
  clipper.addPolygon(face({{0, 0, -1}, {1, 0, -1}, {1, 1, -2}}), &tag);
  VtArray<VtDArray<VtPoint>> faces;
  VtArray<void*> tags;
  // No face crosses the plane, so no cap is made and the null cap tag does not show up in the
  // result.
  clipper.result(faces, nullptr, tags);
  ASSERT_EQ(faces.count(), 1);
  expectPolygon(faces[0], front, "front face");
  EXPECT_EQ(tags[0], &tag);
}

}  // namespace
