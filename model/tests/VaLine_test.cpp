// Lines, bones, muscles and flexible polygons.
#include "model/VaLine.h"

#include <gtest/gtest.h>

#include "model/tests/ModelTestSupport.h"

namespace {

using namespace pvtest;
using VaLineTest = ModelTest;

TEST_F(VaLineTest, BoneTubePoints) {
  VtDArray<VtPoint> p;
  // Four sides give eight points: 0 to 3 ring the first end and 4 to 7 the second, with j and 4 +
  // j opposite each other. The first corner lies at 45 degrees, so radius 1 gives 0.7071 on each
  // axis.
  VaBoneTubePoints(p, VtPoint(0, 0, 0), VtPoint(0, 0, 2), 4, 1);
  ASSERT_EQ(p.count(), 8);
  EXPECT_NEAR(p[0].x, -0.7071, 1e-4);
  EXPECT_NEAR(p[0].y, -0.7071, 1e-4);
  EXPECT_NEAR(p[0].z, 0, 1e-6);
  EXPECT_NEAR(p[4].x, -0.7071, 1e-4);
  EXPECT_NEAR(p[4].y, -0.7071, 1e-4);
  EXPECT_NEAR(p[4].z, 2, 1e-6);

  // With both ends equal there is no direction to build on. The result is a tube along Z from -1.5
  // to 1.5 with radius 1.5, whatever radius was passed. The array still holds the earlier points,
  // so this also shows that they are replaced.
  VaBoneTubePoints(p, VtPoint(0, 0, 0), VtPoint(0, 0, 0), 4, 1);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(p[j].z, -1.5f);
    EXPECT_EQ(p[4 + j].z, 1.5f);
    EXPECT_NEAR(std::hypot(p[j].x, p[j].y), 1.5, 1e-5);
  }

  VaBone bone(1, 2, VtPoint(0, 0, 0), VtPoint(0, 0, 2));
  float b[6];
  // The box encloses the four-sided tube and not the full circle, so x reaches 0.7071 rather than
  // 1.
  bone.boundingBox(1, 4, b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_NEAR(b[0], -0.7071, 1e-4);
  EXPECT_NEAR(b[1], 0.7071, 1e-4);
  EXPECT_EQ(b[5], 2);
}

TEST_F(VaLineTest, BoneRecord) {
  VaBone bone;
  readFrom(bone, "3 4 1 2 3 4 5 6");
  ASSERT_TRUE(chain().empty());
  EXPECT_EQ(writeOf(bone), "B  3  4\n1.000000  2.000000  3.000000  4.000000  5.000000  6.000000\n");
  VaBone partial;
  // The sixth number is missing. The first point is already stored by then, but the second stays
  // at zero as a whole, although its x of 4 was present.
  readFrom(partial, "3 4 1 2 3 4 5");
  EXPECT_EQ(newestMessage(), "Unable to read second bone coordinate.");
  EXPECT_EQ(partial.first.z, 3);
  EXPECT_EQ(partial.second.x, 0);
}

TEST_F(VaLineTest, MuscleRecord) {
  struct Case {
    std::string text;
    // Null in a case without an error means that the first 79 characters of longName are expected.
    const char* name;
    std::vector<int> bodies;
    const char* error;
  };
  const std::string longName(200, 'n');
  // Blanks around a name are dropped, those inside it stay, and an empty second line means no
  // bodies. A body list must end with a newline: " 4" at the end of input is an error, though body
  // 4 is kept.
  const Case cases[] = {
      {" 3  Left biceps  \n  4  5\n", "Left biceps", {4, 5}, nullptr},
      {" 3 arm\n\n", "arm", {}, nullptr},
      {" 3 " + longName + "\n 7 8\n", nullptr, {7, 8}, nullptr},
      {" 3\n 4 5\n", nullptr, {}, "Unable to read name for muscle data."},
      {" 3 \r\n 4 5\n", nullptr, {}, "Unable to read name for muscle data."},
      {" x", nullptr, {}, "Unable to read material id for muscle data."},
      {" 3 a\n 4 x\n", nullptr, {4}, "Error reading body id for muscle."},
      {" 3 a\n 4", nullptr, {4}, "Error reading muscle data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    VaMuscle m;
    readFrom(m, c.text);
    EXPECT_EQ(newestMessage(), c.error ? c.error : "");
    // When a fault comes before any body id there is nothing more to compare. The later faults go
    // on, to check the ids read up to that point.
    if (c.error && c.bodies.empty()) continue;
    std::vector<int> ids;
    for (VtDLListReadRange r(m.bodyIds); r.begin() != r.end(); r.begin().next())
      ids.push_back(*VtList<int>::item(r.begin()));
    EXPECT_EQ(ids, c.bodies);
    if (c.error) continue;
    EXPECT_EQ(m.materialId, 3);
    if (c.name)
      EXPECT_EQ(m.name, c.name);
    else
      EXPECT_EQ(m.name, VtStr(longName.substr(0, 79).c_str()));
  }
}

TEST_F(VaLineTest, MuscleWriteReadsBack) {
  VaMuscle m;
  m.name = "Left biceps";
  m.materialId = 3;
  m.bodyIds.append(4);
  m.bodyIds.append(5);
  EXPECT_EQ(writeOf(m), "m 3 Left biceps\n  4  5\n");
  VaMuscle back;
  // The record letter "m" is cut off before reading.
  readFrom(back, writeOf(m).substr(1));
  EXPECT_EQ(back.name, "Left biceps");
  EXPECT_TRUE(back.hasBody(5));
  back.renameBody(5, 9);
  EXPECT_TRUE(back.hasBody(9));
  VaMuscle copy(back);
  // Still two ids, so renaming 5 to 9 changed an entry and did not add one.
  EXPECT_EQ(copy.bodyIds.count(), 2);
}

TEST_F(VaLineTest, FlexiblePolygonRecord) {
  VaFlexiblePolygon f;
  // The third number is the vertex count and the fourth the other body's id, so a polygon with no
  // vertices is accepted.
  readFrom(f, "1 2 0 7");
  EXPECT_TRUE(chain().empty());
  EXPECT_EQ(f.otherBodyId, 7);
  EXPECT_EQ(f.vertices.count(), 0);

  struct Case {
    const char* text;
    std::vector<std::string> newest;  // newest first, as far as given
  };
  // The count of 2000000000 is followed by a single vertex. Reading has to fail at the missing
  // second one without making room for all that were announced.
  const Case cases[] = {
      {"1 2 1 7 x", {"Unable to read flexible vertex.", "Unable to read mode."}},
      {"1 2 -1 7", {"Unable to read number of vertices."}},
      {"1 2 2000000000 7 1 0 0 0 -1", {"Unable to read flexible vertex.", "Unable to read mode."}},
      {"1 2 1 x", {"Unable to read other body id."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VtGlobalExceptionHandler().clear();
    VaFlexiblePolygon p;
    readFrom(p, c.text);
    auto m = messages();
    // Cuts the list to the messages the case names. If there are fewer, empty strings fill it up
    // and the comparison fails.
    m.resize(c.newest.size());
    EXPECT_EQ(m, c.newest);
    EXPECT_LE(p.vertices.count(), 2);
  }

  VtGlobalExceptionHandler().clear();
  VaFlexiblePolygon two;
  // The first vertex has mode 3, position 0 0 0 and one effect, "3 0.5 4"; the second has mode 1,
  // position 1 1 1 and none. Each effect list ends with -1.
  readFrom(two, "1 2 2 7 3 0 0 0 3 0.5 4 -1 1 1 1 1 -1");
  ASSERT_TRUE(chain().empty());
  const std::string text = writeOf(two);
  EXPECT_EQ(text.substr(0, 19), "f   1   2   2   7\n ");
  VaFlexiblePolygon back;
  readFrom(back, text.substr(1));
  EXPECT_EQ(writeOf(back), text);
  EXPECT_EQ(back.vertices[0].mode, 3);
  EXPECT_EQ(back.vertices[0].effects.count(), 1);
}

TEST_F(VaLineTest, LineReverse) {
  VaLine line;
  VtDArray<VaVertex> v(2);
  v[0] = VaVertex(1, 0, 0);
  line.setVertices(v);
  line.reverse();
  EXPECT_EQ(line.vertices[1].x, 1);
  VtDArray<VaVertex> one(1);
  line.setVertices(one);
  line.reverse();
  // A single vertex must survive the reversal, and the count has to follow the shorter array, from
  // 2 down to 1.
  EXPECT_EQ(line.numVertices, 1);
}

}  // namespace
