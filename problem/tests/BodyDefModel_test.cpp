// The body definition's data model: construction, equality, editing,
// numbering queries and merging.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/tests/DocFileSupport.h"
#include "problem/tests/ProbDefBuilders.h"

namespace {

using namespace pvtest;

// Exercises the body-definition container with small definitions built by hand in each test.
// Helpers append markers to the separate real, fix, double and artificial lists; the tests edit,
// compare, number or merge them and read the outcome back as plain vectors of ids or names. Marker
// ids are meant to run through the lists in that order, and many of the expected values follow
// from it.
class BodyDefModel : public ProbDefTest {};

TEST_F(BodyDefModel, NewBodiesAndTheirCopies) {
  VhBDBody b;
  // An empty name and a null one are different states, and a new body has the empty one.
  EXPECT_FALSE(b.name.isNull());
  EXPECT_TRUE(b.name.isEmpty());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(i == j ? 1.0f : 0.0f, b.baseMatrix.m[i][j]);
  EXPECT_EQ(0.0f, b.typeOneLength);
  EXPECT_EQ(1.0f, b.typeTwoValue);
  EXPECT_EQ(0.0f, b.direction.x);
  EXPECT_EQ(0.0f, b.direction.y);
  EXPECT_EQ(0.0f, b.direction.z);
  // Copy construction and assignment are both tried. typeTwoValue is read directly because
  // operator== ignores it, so comparing whole bodies would not notice it being lost.
  VhBDBody copy(b);
  VhBDBody copyOfCopy;
  copyOfCopy = copy;
  EXPECT_EQ(1.0f, copyOfCopy.typeTwoValue);

  copy.typeTwoValue = 3.0f;
  copyOfCopy = copy;
  EXPECT_EQ(3.0f, copyOfCopy.typeTwoValue);
}

TEST_F(BodyDefModel, BodyEqualityAllowsSmallMatrixDifferences) {
  VhBDBody a = body("Arm");
  struct Case {
    const char* what;
    void (*change)(VhBDBody&);
    bool equal;
  } cases[] = {
      {"matrix +0.0004", [](VhBDBody& b) { b.baseMatrix.m[3][1] += 0.0004f; }, true},
      {"matrix -0.0004", [](VhBDBody& b) { b.baseMatrix.m[0][0] -= 0.0004f; }, true},
      {"matrix +0.0006", [](VhBDBody& b) { b.baseMatrix.m[2][3] += 0.0006f; }, false},
      {"matrix NaN", [](VhBDBody& b) { b.baseMatrix.m[1][1] = std::nanf(""); }, false},
      {"type-two value", [](VhBDBody& b) { b.typeTwoValue = 7.0f; }, true},
      {"type-one length", [](VhBDBody& b) { b.typeOneLength = 0.0001f; }, false},
      {"direction", [](VhBDBody& b) { b.direction.z = 1e-7f; }, false},
      {"direction NaN", [](VhBDBody& b) { b.direction.y = std::nanf(""); }, false},
      {"name", [](VhBDBody& b) { b.name = "arm"; }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one change from leaking into the next, so each result rests on a
    // single field.
    VhBDBody b(a);
    c.change(b);
    EXPECT_EQ(c.equal, a == b) << c.what;
  }
}

TEST_F(BodyDefModel, DefinitionEqualityAndCopies) {
  VhBodyDefData a;
  a.addBody(body("Arm"));
  // Body lists may hold null entries; copying keeps the null in its place and comparison has to
  // cope with it.
  a.bodies.append(nullptr);
  addMarkers(a.realMarkers, {1, 2});
  addMarkers(a.artificialMarkers, {3, 4});
  a.addInclude("x.bdf", "");
  a.cameraCount = 4;

  VhBodyDefData b(a);
  EXPECT_EQ(nullptr, b.bodies[1]);
  EXPECT_EQ(4, b.cameraCount);
  EXPECT_TRUE(a == b);
  // The camera count is copied but is not part of equality, so 4 against 9 still compares equal.
  b.cameraCount = 9;
  EXPECT_TRUE(a == b);
  // Self-assignment must keep the contents; an assignment that emptied its target before copying
  // would lose them.
  VhBodyDefData& self = b;
  b = self;
  EXPECT_TRUE(a == b);

  VhBodyDefData c(a);
  c.realMarkers[1]->z = std::nanf("");
  EXPECT_FALSE(a == c);
  c = a;
  c.appendIncludeSuffix("_L");
  EXPECT_FALSE(a == c);
  c = a;
  c.clearIncludes();
  c.addInclude("x.bdf", VtStr());  // a null suffix differs from the empty one
  EXPECT_FALSE(a == c);

  c = a;
  // The copy owns separate bodies: the name matches while the address differs. Lookup by name is
  // case-sensitive.
  EXPECT_EQ(a.bodies[0]->name, c.findBody("Arm")->name);
  EXPECT_NE(a.bodies[0], c.findBody("Arm"));
  EXPECT_EQ(nullptr, c.findBody("arm"));
}

// The new marker takes the place its id names, and ids from there on move up by one, in the fix
// list too. Inserting 2 into 1, 2, 3 turns the old 2 and 3 into 3 and 4, and fix marker 4 into 5.
// The x of 9 tells the newcomer from the marker that held its id before.
TEST_F(BodyDefModel, InsertingARealMarkerRenumbersTheLaterPoints) {
  struct Case {
    int id;
    std::vector<int> real;
    std::vector<int> fix;
    int newAt;
  } cases[] = {
      {2, {1, 2, 3, 4}, {5}, 1},
      {4, {1, 2, 3, 4}, {5}, 3},
      {1, {1, 2, 3, 4}, {5}, 0},
  };
  for (const Case& c : cases) {
    VhBodyDefData d;
    addMarkers(d.realMarkers, {1, 2, 3});
    addMarkers(d.fixMarkers, {4});
    d.insertRealMarker(marker(c.id, 9.0f));
    EXPECT_EQ(c.real, ids(d.realMarkers)) << c.id;
    EXPECT_EQ(c.fix, ids(d.fixMarkers)) << c.id;
    EXPECT_EQ(9.0f, d.realMarkers[c.newAt]->x) << c.id;
  }
}

TEST_F(BodyDefModel, RemovingMarkersAndBodies) {
  VhBodyDefData d;
  addMarkers(d.realMarkers, {1, 2, 3});
  addMarkers(d.fixMarkers, {4, 5});
  addMarkers(d.artificialMarkers, {6, 7});
  d.removeRealMarker(9);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(d.realMarkers));
  // Unlike insertion, removal leaves a gap: marker 3 keeps its id.
  d.removeRealMarker(2);
  EXPECT_EQ((std::vector<int>{1, 3}), ids(d.realMarkers));
  d.removeMarkers({3, 5, 6});
  EXPECT_EQ(std::vector<int>{1}, ids(d.realMarkers));
  EXPECT_EQ(std::vector<int>{4}, ids(d.fixMarkers));
  EXPECT_EQ(std::vector<int>{7}, ids(d.artificialMarkers));
  EXPECT_EQ(7, d.findMarker(7)->id);
  EXPECT_EQ(nullptr, d.findMarker(6));
  d.removeLastRealMarker();
  // The list is already empty by this second call, which must do nothing.
  d.removeLastRealMarker();
  EXPECT_TRUE(d.realMarkers.isEmpty());
  EXPECT_EQ(0, d.lastRealMarkerId());

  d.addBody(body("Arm"));
  d.bodies.append(nullptr);
  d.addBody(body("Hand"));
  d.addBody(body("Arm"));
  d.addBody(body("Leg"));
  // Both bodies named Arm go, the unknown Foot is ignored, and the null entry is dropped as well.
  d.removeBodies({VtStr("Arm"), VtStr("Foot")});
  EXPECT_EQ((std::vector<std::string>{"Hand", "Leg"}), names(d.bodies));
}

TEST_F(BodyDefModel, DuplicateBodiesAreListedPerLaterNamesake) {
  VhBodyDefData d;
  d.addBody(body("Arm"));
  d.addBody(body("Leg"));
  d.addBody(body("Arm"));
  d.addBody(body("Arm"));
  VtDArray<VhBDBody*> dup = d.duplicateBodies();
  ASSERT_EQ(5, dup.count());
  // For each body that has later namesakes, the body is listed, followed by those namesakes. Index
  // 0 gives 0, 2, 3 and index 2 gives 2, 3, so entries repeat; index 3 has nothing after it and
  // adds nothing. The pointers are the definition's own bodies.
  const std::vector<VhBDBody*> expected = {d.bodies[0], d.bodies[2], d.bodies[3], d.bodies[2], d.bodies[3]};
  EXPECT_EQ(expected, std::vector<VhBDBody*>(dup.begin(), dup.end()));
}

// Consecutive means each id is one above the previous across list boundaries, whatever the first
// id is: 5, 6 then 7 passes. An empty list is skipped, so the start is judged by the first marker
// present.
TEST_F(BodyDefModel, NumberingQueries) {
  struct Case {
    const char* what;
    std::vector<int> real, fix, dbl, artificial;
    bool consecutive;
    bool startsAtOne;
  } cases[] = {
      {"real, fix, artificial", {1, 2}, {3}, {}, {4, 5}, true, true},
      {"gap before fix", {1, 2}, {4}, {}, {}, false, true},
      {"real from 5", {5, 6}, {7}, {}, {}, true, false},
      {"fix only", {}, {1, 2}, {3}, {}, true, true},
      {"double from 2", {}, {}, {2}, {}, false, false},
      {"falling real", {2, 1}, {}, {}, {}, false, false},
      {"empty", {}, {}, {}, {}, true, true},
  };
  for (const Case& c : cases) {
    VhBodyDefData d;
    addMarkers(d.realMarkers, c.real);
    addMarkers(d.fixMarkers, c.fix);
    addMarkers(d.doubleMarkers, c.dbl);
    addMarkers(d.artificialMarkers, c.artificial);
    EXPECT_EQ(c.consecutive, d.markerIdsConsecutive()) << c.what;
    EXPECT_EQ(c.startsAtOne, d.markerIdsStartAtOne()) << c.what;
  }

  VhBodyDefData d;
  EXPECT_TRUE(d.isEmpty());
  // With no markers this is false, although markerIdsStartAtOne() is true for the empty
  // definition.
  EXPECT_FALSE(d.firstRealMarkerIsOne());
  EXPECT_TRUE(d.fixMarkerIdsConsecutive());
  EXPECT_EQ(0, d.maxMarkerId());
  addMarkers(d.realMarkers, {1, 2});
  addMarkers(d.fixMarkers, {5, 3});
  EXPECT_TRUE(d.firstRealMarkerIsOne());
  EXPECT_FALSE(d.firstFixMarkerIsOne());
  EXPECT_FALSE(d.fixMarkerIdsConsecutive());
  EXPECT_EQ(5, d.maxMarkerId());
  EXPECT_EQ(4, d.markerCount());
  EXPECT_EQ(2, d.lastRealMarkerId());
  d.clear();
  // An include alone makes the definition non-empty without counting as an element.
  d.addInclude("a.bdf", "");
  EXPECT_TRUE(d.hasNoElements());
  EXPECT_FALSE(d.isEmpty());
}

TEST_F(BodyDefModel, CountsAgainstAProblemDefinition) {
  VhProbDefData p;
  p.addBody("Arm", VhReferenceSystemZero, 1);
  p.addBody("Hand", "Arm", 7);
  addReal(p, 1, "Hand");
  addArtificial(p, 2, 3, "Arm", "Hand");
  VhBodyDefData d;
  d.addBody(body("Arm"));
  addMarkers(d.realMarkers, {1});
  addMarkers(d.artificialMarkers, {2, 3});
  // One body against the problem's two gives -1; three against two gives 1 further down.
  EXPECT_EQ(-1, d.compareBodyCount(p));
  EXPECT_EQ(0, d.compareMarkerCount(p));
  d.addBody(body("Hand"));
  d.addBody(body("Leg"));
  addMarkers(d.fixMarkers, {4});
  EXPECT_EQ(1, d.compareBodyCount(p));
  EXPECT_EQ(1, d.compareMarkerCount(p));
  // The overload without an argument compares against this pointer. p is declared before d and so
  // outlives it.
  d.probDef = &p;
  d.removeBodies({VtStr("Leg")});
  EXPECT_EQ(0, d.compareBodyCount());

  // This lookup ignores case, unlike findBody(), but needs the whole name.
  EXPECT_EQ(7, VhBodyDefData::bodyIdByName("hAND", p.bodyMaps));
  EXPECT_EQ(-1, VhBodyDefData::bodyIdByName("Han", p.bodyMaps));
}

// Renumbering follows the old-to-new table and never reads outside it.
TEST_F(BodyDefModel, RenumberingMapsThroughTheTable) {
  VhBodyDefData d;
  addMarkers(d.realMarkers, {3, 1, 2});
  addMarkers(d.fixMarkers, {4, 0, -2, 99});
  addMarkers(d.artificialMarkers, {std::numeric_limits<int>::min(), 5});
  // Entry id - 1 holds the new id, so 3 becomes 1 and 4 becomes 5. Ids of zero, below zero or
  // above the table's length become 0. For the smallest int, id - 1 would itself overflow, so the
  // range has to be checked first.
  d.renumberMarkers(VtArray<int>{2, 3, 1, 5, 4});
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(d.realMarkers));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 5}), ids(d.fixMarkers));
  EXPECT_EQ((std::vector<int>{0, 4}), ids(d.artificialMarkers));
  d.renumberMarkers(VtArray<int>());
  EXPECT_EQ((std::vector<int>{0, 0, 0}), ids(d.realMarkers));
}

TEST_F(BodyDefModel, MergeNumbersAllRealMarkersFirst) {
  VhBodyDefData a, b;
  a.addBody(body("Arm"));
  addMarkers(a.realMarkers, {1, 2});
  addMarkers(a.fixMarkers, {3});
  b.addBody(body("Arm"));
  addMarkers(b.realMarkers, {1});
  addMarkers(b.fixMarkers, {2});
  addMarkers(b.doubleMarkers, {3});
  addMarkers(b.artificialMarkers, {4, 5});
  b.realMarkers[0]->y = 8.0f;
  VhBodyDefData t;
  t.cameraCount = 3;
  t.addInclude("kept.bdf", "");
  addMarkers(t.realMarkers, {42});
  // Reals come first, a's 1, 2 and then b's 1 as 3; fix markers become 4, 5, the double 6 and the
  // artificials 7, 8. The target's old marker 42 is dropped, while its camera count and include
  // stay.
  VhBodyDefData::merge(t, a, b, "", "_L");
  EXPECT_EQ((std::vector<std::string>{"Arm", "Arm_L"}), names(t.bodies));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(t.realMarkers));
  EXPECT_EQ(8.0f, t.realMarkers[2]->y);
  EXPECT_EQ((std::vector<int>{4, 5}), ids(t.fixMarkers));
  EXPECT_EQ(std::vector<int>{6}, ids(t.doubleMarkers));
  EXPECT_EQ((std::vector<int>{7, 8}), ids(t.artificialMarkers));
  EXPECT_TRUE(t.markerIdsStartAtOne() && t.markerIdsConsecutive());
  EXPECT_EQ(3, t.cameraCount);
  EXPECT_EQ(1, t.includeCount());
  EXPECT_EQ((std::vector<std::string>{"Arm"}), names(b.bodies));

  // The target may be one of the inputs.
  VhBodyDefData::merge(a, a, b, "_R", "_L");
  // Both inputs must be read before the target is overwritten, or a's own body and markers would
  // be missing here.
  EXPECT_EQ((std::vector<std::string>{"Arm_R", "Arm_L"}), names(a.bodies));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ids(a.realMarkers));
  EXPECT_EQ((std::vector<int>{7, 8}), ids(a.artificialMarkers));
}

}  // namespace
