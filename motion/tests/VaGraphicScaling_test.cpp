/*
 * Checks reading, mending, combining and writing of body scalings, and the matrices made from
 * them. A file holds the body records first and then one origin to origin correction for each
 * body, matched by body id, so a correction without its record or a record without its correction
 * is an error. In memory the scalings sit in a table indexed by body id with null for absent
 * bodies, and includes are merged in by shifting their ids. Failures are judged by the exact chain
 * of messages, newest first.
 */
#include "motion/VaGraphicScaling.h"

#include <cmath>
#include <sstream>

#include "model/VaBody.h"
#include "motion/tests/MotionTestSupport.h"
#include "testsupport/TempDir.h"
#include "toolkit/math/VtEuler.h"

namespace {

using pvtest::messages;
using pvtest::TempDir;
typedef std::vector<std::string> Messages;

class VaGraphicScalingTest : public pvtest::MotionTest {};

const std::string kHeader = "Vyr Graphic Scaling File\nv1.00\n";

// The lines are: the body id as third integer, the weighted body id, three rows of the rotation,
// the scale and the number of children. The default is a stretch by 2 along x with no rotation and
// no children.
std::string bodyRecord(int id, const char* row0 = "1 0 0", const char* scale = "2 1 1") {
  return "0 0 " + std::to_string(id) + "\n0\n" + row0 + "\n0 1 0\n0 0 1\n" + scale + "\n0\n";
}
// The body id is the second integer here, not the third as in a body record.
std::string correction(int id, const char* v = "1 2 3") {
  return "0 " + std::to_string(id) + "\n" + v + "\n";
}

bool readText(VaGraphicScaling& s, const std::string& text) {
  std::istringstream in(text);
  return s.read(in, true);
}

// Scalings that differ in nothing but their body id, for tests where only the ids matter.
VaGraphicScaling scalingOf(std::initializer_list<int> ids) {
  VaGraphicScaling s;
  for (int id : ids) {
    VaBodyScaling b(id, 0);
    b.scale = VtPoint(1, 1, 1);
    s.addBodyScaling(b);
  }
  s.numScalings = int(ids.size());
  return s;
}

std::vector<int> idsOf(const VaGraphicScaling& s) {
  std::vector<int> out;
  // The position in the table is the body id; empty slots are null and skipped.
  for (int i = 0; i < s.scalings.count(); ++i)
    if (s.scalings[i]) out.push_back(i);
  return out;
}

TEST_F(VaGraphicScalingTest, ReadsRecordsAndMendsThem) {
  VaGraphicScaling empty;
  // A header with nothing after it is a valid file without bodies.
  ASSERT_TRUE(readText(empty, kHeader));
  EXPECT_EQ(empty.numScalings, 0);
  EXPECT_EQ(empty.maxBodyId(), 0);

  VaGraphicScaling s;
  // Body 4 needs mending twice: its first row has length 2 and is normalized, and its x and y
  // scales, 0.0002 and -0.0005, are raised to 0.001. Only the rotation gives a warning, so the
  // chain has one entry.
  ASSERT_TRUE(readText(s, kHeader + bodyRecord(4, "2 0 0", "0.0002 -0.0005 3") + bodyRecord(9) +
                              correction(4) + correction(9, "0 0 1")));
  EXPECT_EQ(pvtest::chain(),
            (std::vector<std::string>{
                "W The scaling rotation matrix for body 4 was not normalized in the scaling file."}));
  EXPECT_EQ(s.numScalings, 2);
  ASSERT_TRUE(s.hasBodyScaling(4));
  EXPECT_EQ(s.bodyScaling(4)->rotation.row[0].x, 1.0f);
  EXPECT_EQ(s.bodyScaling(4)->scale.x, 0.001f);
  EXPECT_EQ(s.bodyScaling(4)->scale.y, 0.001f);
  EXPECT_EQ(s.bodyScaling(4)->otoCorrection.z, 3.0f);
  EXPECT_EQ(s.bodyScaling(9)->otoCorrection.z, 1.0f);
  // Slots 0 to 9, for the highest body id 9.
  EXPECT_EQ(s.scalings.count(), 10);
}

struct BadCase {
  const char* what;
  std::string body;
  Messages messages;  // newest first
  // True where the old contents must be gone after the failure. False makes no claim about what is
  // left.
  bool emptied;
};

TEST_F(VaGraphicScalingTest, RefusedFiles) {
  // The first case is just a name; its text and messages are filled in by the loop, because it
  // needs a header of its own.
  const BadCase cases[] = {
      {"version", "", {}, false},
      {"too few corrections",
       bodyRecord(3) + bodyRecord(5) + correction(3),
       {"Unexpected end of file.", "Expected 2 origin to origin correction vectors but there are only 1."},
       false},
      {"correction for a missing body",
       bodyRecord(3) + bodyRecord(5) + correction(7),
       {"Unable to locate body id 7 for origin to origin correction vector."},
       true},
      {"huge body id",
       bodyRecord(100001) + correction(100001),
       {"Invalid body id 100001 or number of bodies does not match number in mapping."},
       true},
      {"zero body id",
       bodyRecord(0) + correction(0),
       {"Invalid body id 0 or number of bodies does not match number in mapping."},
       true},
      {"zero rotation row",
       bodyRecord(2, "0 0 0") + correction(2),
       {"The scaling rotation matrix for body 2 has a row of length 0."},
       false},
      {"negative child count",
       "0 0 2\n0\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n-4\n" + correction(2),
       {"Invalid number of child bodies (-4) for body 2."},
       false},
      {"one integer on a record line", "7\n0\n", {"Unable to read the body id of a scaling record."}, true},
      {"records only", bodyRecord(3), {"Unexpected end of file."}, true},
      {"unknown block", "MODEL {\n}\n", {"Unexpected key word MODEL."}, false},
      {"include without file",
       "INCLUDE {\n  BODY_ID_OFFSET: 2\n}\n",
       {"Unable to read INCLUDE section.", "No FILE_NAME specified."},
       false},
  };
  for (const BadCase& c : cases) {
    VtGlobalExceptionHandler().clear();
    // Starts with body 1, so that a failed read which empties the scaling can be told from one
    // that leaves it alone.
    VaGraphicScaling s = scalingOf({1});
    std::string text = kHeader + c.body;
    if (std::string(c.what) == "version") text = "Vyr Graphic Scaling File\nv1.01\n";
    EXPECT_FALSE(readText(s, text)) << c.what;
    Messages expected = c.messages;
    if (std::string(c.what) == "version")
      expected = {"Invalid datafile.", "Unable to validate datafile header.",
                  "Unsupported datafile version 1.01. Application uses version 1.00."};
    EXPECT_EQ(messages(), expected) << c.what;
    if (c.emptied) {
      EXPECT_EQ(idsOf(s), std::vector<int>{}) << c.what;
    }
  }
}

// A body has at most as many children as there are body ids.
TEST_F(VaGraphicScalingTest, CountsAtTheirBoundsReadAndOnePastAreRefused) {
  // Repeats child id 3 n times. Only the number is limited, so a repeated child isn't an error.
  auto children = [](int n) {
    std::string text = "0 0 2\n0\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) text += "3 ";
    return text + "\n" + correction(2);
  };
  // An empty message list means that the text must be read.
  struct Case {
    std::string what, body;
    Messages messages;
  } cases[] = {
      {"body id at the bound", bodyRecord(VaMaxBodyId) + correction(VaMaxBodyId), {}},
      {"body id one past",
       bodyRecord(VaMaxBodyId + 1) + correction(VaMaxBodyId + 1),
       {"Invalid body id 100001 or number of bodies does not match number in mapping."}},
      {"children at the bound", children(VaMaxBodyId), {}},
      {"children one past",
       children(VaMaxBodyId + 1),
       {"Invalid number of child bodies (100001) for body 2."}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VaGraphicScaling s;
    EXPECT_EQ(readText(s, kHeader + c.body), c.messages.empty()) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
  }
  VaGraphicScaling s;
  ASSERT_TRUE(readText(s, kHeader + children(VaMaxBodyId)));
  EXPECT_EQ(s.bodyScaling(2)->childBodyIds->count(), VaMaxBodyId);
  // Reading replaces what was there: body 2 from the read before is gone.
  ASSERT_TRUE(readText(s, kHeader + bodyRecord(VaMaxBodyId) + correction(VaMaxBodyId)));
  EXPECT_EQ(idsOf(s), std::vector<int>{VaMaxBodyId});
}

TEST_F(VaGraphicScalingTest, Combining) {
  VaGraphicScaling combined;
  // The offset 2 applies to the second scaling only: its bodies 1 and 3 become 3 and 5.
  ASSERT_TRUE(combined.combine(scalingOf({1, 2}), scalingOf({1, 3}), 2));
  EXPECT_EQ(idsOf(combined), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(combined.numScalings, 4);
  // With offset 1, body 1 of the second scaling becomes 2, which the first one has.
  EXPECT_FALSE(combined.combine(scalingOf({1, 2}), scalingOf({1, 3}), 1));
  EXPECT_EQ(pvtest::newestMessage(), "Combining would result in two scalings for body 2");
  // The failed call doesn't keep the earlier result of 4 bodies; the count is now that of the
  // first scaling alone.
  EXPECT_EQ(combined.numScalings, 2);
  VaGraphicScaling s = scalingOf({3});
  EXPECT_FALSE(s.addBodyScaling(VaBodyScaling(3, 0)));
  EXPECT_EQ(pvtest::newestMessage(), "There is already a body scaling for body 3.");
  // The table slot and the id inside the scaling have to change together, as both checks below
  // show.
  s.moveBodyScaling(3, 8);
  EXPECT_EQ(idsOf(s), std::vector<int>{8});
  EXPECT_EQ(s.bodyScaling(8)->bodyId, 8);
}

TEST_F(VaGraphicScalingTest, IncludesAndTheirChain) {
  TempDir dir;
  // Bodies 1 and 2 are to be added to a file that holds body 4 only.
  dir.write("sub.vgs", kHeader + bodyRecord(1) + bodyRecord(2) + correction(1) + correction(2));
  const std::string main = dir.write("main.vgs", kHeader + bodyRecord(4) + correction(4) +
                                                     "INCLUDE {\n  FILE_NAME: " + dir.file("sub.vgs") +
                                                     "\n  BODY_ID_OFFSET: -1\n}\n");
  VaGraphicScaling s;
  ASSERT_TRUE(s.readFile(main.c_str(), true)) << VtGlobalExceptionHandler().toStr().chars();
  // Offset -1 asks for a free range: the included ids follow the highest one, 4, and become 5 and
  // 6.
  EXPECT_EQ(idsOf(s), (std::vector<int>{4, 5, 6}));
  // Once merged, an include is no longer listed, or a later write would name bodies that are
  // already in the file.
  EXPECT_EQ(s.includes.count(), 0);

  // A file may consist of includes alone, without any body record before them.
  const std::string onlyIncludes =
      dir.write("only.vgs", kHeader + "INCLUDE {\n  FILE_NAME: " + dir.file("sub.vgs") + "\n}\n");
  VaGraphicScaling only;
  ASSERT_TRUE(only.readFile(onlyIncludes.c_str(), true)) << VtGlobalExceptionHandler().toStr().chars();
  EXPECT_EQ(idsOf(only), (std::vector<int>{1, 2}));

  // The loop runs through a second file, so comparing a file with its direct include wouldn't find
  // it; the whole path of open files matters.
  const std::string loop =
      dir.write("loop.vgs", kHeader + "INCLUDE {\n  FILE_NAME: " + dir.file("loop2.vgs") + "\n}\n");
  dir.write("loop2.vgs", kHeader + "INCLUDE {\n  FILE_NAME: " + dir.file("loop.vgs") + "\n}\n");
  VaGraphicScaling looping;
  EXPECT_FALSE(looping.readFile(loop.c_str(), true));
  const Messages chain = messages();
  ASSERT_GE(chain.size(), 2u);
  EXPECT_NE(
      std::find(chain.begin(), chain.end(), "Scaling file '" + dir.file("loop.vgs") + "' includes itself."),
      chain.end());
  EXPECT_NE(std::find(chain.begin(), chain.end(), "Unable to include sub-scaling."), chain.end());
}

TEST_F(VaGraphicScalingTest, WritingAndReadingBack) {
  VaGraphicScaling s;
  VaBodyScaling b(3, 7);
  b.scale = VtPoint(1.5f, 2, 0.25f);
  b.otoCorrection = VtPoint(-1, 0.5f, 2);
  // Child ids are kept in memory but not written: the record read back below has none.
  b.childBodyIds->append(4);
  s.addBodyScaling(b);
  s.numScalings = 1;
  s.addInclude("x.vgs", 2);
  std::ostringstream out;
  ASSERT_TRUE(s.write(out));
  // Each number takes 15 columns. The first line has three of them and a line break, 46
  // characters, and the second has 16, which makes the 62 compared here.
  EXPECT_EQ(out.str().substr(kHeader.size(), 62),
            "              0              0              3\n              7\n");
  EXPECT_NE(out.str().find("       1.500000       2.000000       0.250000\n"), std::string::npos);
  VaGraphicScaling back;
  std::istringstream in(out.str());
  // The include names a file that isn't there, so this read succeeds only because includes are
  // kept as entries instead of being opened.
  ASSERT_TRUE(back.read(in, false));  // includes left unresolved
  ASSERT_TRUE(back.hasBodyScaling(3));
  EXPECT_EQ(back.bodyScaling(3)->weightedBodyId, 7);
  // Exact equality holds since 0.25 needs no more than the six decimals written and is exact as a
  // float.
  EXPECT_EQ(back.bodyScaling(3)->scale.z, 0.25f);
  EXPECT_EQ(back.bodyScaling(3)->otoCorrection.x, -1.0f);
  EXPECT_EQ(back.bodyScaling(3)->childBodyIds->count(), 0);
  ASSERT_EQ(back.includes.count(), 1);
  EXPECT_EQ(back.includes[0].bodyIdOffset, 2);

  TempDir dir;
  const std::string path = dir.write("keep.vgs", "old");
  EXPECT_FALSE(s.writeFile(dir.file("no/such.vgs").c_str()));
  EXPECT_EQ(TempDir::read(path), "old");
  ASSERT_TRUE(s.writeFile(path.c_str()));
  // The old text must be replaced completely, with the same bytes that the stream got.
  EXPECT_EQ(TempDir::read(path), out.str());
}

// Numbers wider than their 15 columns keep a blank before them, so they
// read back as the numbers they were.
TEST_F(VaGraphicScalingTest, WideNumbersStayApart) {
  VaGraphicScaling s;
  VaBodyScaling b(3, 0);
  b.scale = VtPoint(1, 1, 1);
  // "20000000.000000" fills all 15 columns. Without the extra blank it would run into the 0.500000
  // before it, and the line would hold two numbers instead of three. The value is exact as a
  // float, so it can be compared for equality.
  b.otoCorrection = VtPoint(-1, 0.5f, 20000000);
  s.addBodyScaling(b);
  s.numScalings = 1;
  std::ostringstream out;
  ASSERT_TRUE(s.write(out));
  EXPECT_NE(out.str().find("      -1.000000       0.500000 20000000.000000\n"), std::string::npos)
      << out.str();
  VaGraphicScaling back;
  std::istringstream in(out.str());
  ASSERT_TRUE(back.read(in, false));
  ASSERT_TRUE(back.hasBodyScaling(3));
  EXPECT_EQ(back.bodyScaling(3)->otoCorrection.y, 0.5f);
  EXPECT_EQ(back.bodyScaling(3)->otoCorrection.z, 20000000.0f);
}

TEST_F(VaGraphicScalingTest, TransformAndMatrices) {
  VaBodyScaling b;
  // A turn by 30 degrees about z, so that the stretch axis lies along none of the coordinate axes.
  const float angles[3] = {0, 0, float(M_PI / 6)};
  const int order[3] = {1, 2, 3};
  VtMatrix3 r;
  VtEulerToMatrix(r, angles, order);
  b.rotation = r;
  b.scale = VtPoint(2, 1, 1);
  VtCoordSystem t;
  b.transform(t);
  // Along R's first row the stretch is 2, across it 1.
  const VtPoint axis = r.row[0];
  // The axis as a row vector times the matrix. It must come out twice as long in the same
  // direction, which fails if the rotation is applied on the wrong side.
  const float along[3] = {axis.x * t.m[0][0] + axis.y * t.m[1][0] + axis.z * t.m[2][0],
                          axis.x * t.m[0][1] + axis.y * t.m[1][1] + axis.z * t.m[2][1],
                          axis.x * t.m[0][2] + axis.y * t.m[1][2] + axis.z * t.m[2][2]};
  EXPECT_NEAR(along[0], 2 * axis.x, 1e-5);
  EXPECT_NEAR(along[1], 2 * axis.y, 1e-5);

  // A symmetric stretch, and a rotation times it, give the stretch back.
  VtCoordSystem v(r, VtPoint(0, 0, 0)), sigma(1.0f), vt;
  // The stretches are 3, 2 and 1. Being different, they show up any mix-up of the axes.
  sigma.m[0][0] = 3;
  sigma.m[1][1] = 2;
  vt.setInverse(v);
  VtCoordSystem m;
  VtCoordSystemMultiply(m, vt, sigma);
  // The result is the inverse of V times sigma times V. As V is a rotation, this matrix is
  // symmetric: a pure stretch along turned axes.
  m *= v;
  VtMatrix3 q;
  // Any rotation will do here, as it has to drop out of the result.
  const float qa[3] = {0.3f, -0.2f, 0.5f};
  VtEulerToMatrix(q, qa, order);
  for (int withRotation = 0; withRotation < 2; ++withRotation) {
    float nine[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float x = m.m[i][j];
        // In the second pass the nine numbers are the product of q and the stretch, stored row by
        // row.
        if (withRotation) x = q[i][0] * m.m[0][j] + q[i][1] * m.m[1][j] + q[i][2] * m.m[2][j];
        nine[3 * i + j] = x;
      }
    VaBodyScaling from;
    // The stretch can be recovered because the transpose of M times M is S·Qᵀ·Q·S = S², where the
    // rotation cancels. Both passes must therefore give the same matrix back.
    from.setFromMatrix(nine);
    VtCoordSystem back;
    from.transform(back);
    // A rotation times the stretch: M = Q·S, whose symmetric stretch is S.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.m[i][j], m.m[i][j], 1e-5) << withRotation << i << j;
  }
}

}  // namespace
