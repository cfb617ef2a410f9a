// Editing, renumbering and merging problem definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/tests/ProbDefBuilders.h"

namespace {

using namespace pvtest;
// Both names stand for the same fixture class; they sort the tests below into an editing and a
// merging suite.
typedef ProbDefTest ProbDefEdit;
typedef ProbDefTest ProbDefMerge;

// Removal has to close up the arrays, and this finds slots that were emptied but left in place.
template <class T>
bool hasNull(const VtArray<T*>& a) {
  for (const T* e : a)
    if (!e) return true;
  return false;
}

TEST_F(ProbDefEdit, InsertRealMarkerShiftsLaterPoints) {
  VhProbDefData d;
  for (int i = 1; i <= 3; ++i) addReal(d, i, "A");
  addFix(d, 4, "A");
  addDouble(d, 5, 2, "A");  // paired with real 2, which moves up
  addDouble(d, 6, 1, "A");  // paired with real 1, which stays
  addArtificial(d, 7, 8, "A", "A");
  // Id 2 is already taken, so real markers 2 and 3 become 3 and 4. The other kinds are numbered
  // after the real ones and move up by one as well: fix 4 to 5, doubles 5 and 6 to 6 and 7, and
  // the pair 7/8 to 8/9.
  d.insertRealMarker(VhPDDRealMarker(2, 0, 1.0f, "New"));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), idsOf(d.realMarkers));
  EXPECT_EQ("New", std::string(d.realMarkers[1]->bodyName.chars()));
  EXPECT_EQ(std::vector<int>{5}, idsOf(d.fixMarkers));
  EXPECT_EQ((std::vector<int>{6, 7}), idsOf(d.doubleMarkers));
  // The doubleId follows the marker it points to, so 2 becomes 3 here, while the partner with id 1
  // lies before the insertion point and keeps its number.
  EXPECT_EQ(3, d.doubleMarkers[0]->doubleId);
  EXPECT_EQ(1, d.doubleMarkers[1]->doubleId);
  EXPECT_EQ(8, d.artificialMarkers[0]->id);
  EXPECT_EQ(9, d.artificialMarkers[0]->otherId);
  EXPECT_TRUE(d.markerIdsConsecutive());
}

TEST_F(ProbDefEdit, InsertRealMarkerIntoAConsecutiveNumbering) {
  VhProbDefData d;
  addReal(d, 1, "A");
  addReal(d, 2, "A");
  addReal(d, 3, "A");
  addFix(d, 4, "A");
  addArtificial(d, 5, 6, "A", "A");
  d.insertRealMarker(VhPDDRealMarker(2, 0, 1.0f, "A"));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), idsOf(d.realMarkers));
  EXPECT_EQ(std::vector<int>{5}, idsOf(d.fixMarkers));
  EXPECT_EQ(6, d.artificialMarkers[0]->id);
  EXPECT_EQ(7, d.artificialMarkers[0]->otherId);

  // Beyond every real id: appended, the other kinds still move.
  d.insertRealMarker(VhPDDRealMarker(9, 0, 1.0f, "Last"));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 9}), idsOf(d.realMarkers));
  EXPECT_EQ(std::vector<int>{6}, idsOf(d.fixMarkers));
}

TEST_F(ProbDefEdit, RemoveBodyTakesDescendantsAndTheirMarkers) {
  VhProbDefData d;
  d.addBody("Hip", VhReferenceSystemZero, 1);
  d.addBody("Arm", VhReferenceSystemZero, 2);
  d.addBody("Shin", "Thigh", 4);  // listed before its parent
  d.addBody("Thigh", "Hip", 3);
  addReal(d, 1, "Hip");
  addReal(d, 2, "Arm");
  addReal(d, 3, "Shin");
  addFix(d, 4, "Thigh");
  addFix(d, 5, "Arm");
  addDouble(d, 6, 0, "Shin");
  // This pair has one end on Arm, which stays, and the other on Thigh, which goes. Losing one end
  // removes the whole pair, while pair 9/10 with both ends on Arm survives.
  addArtificial(d, 7, 8, "Arm", "Thigh");
  addArtificial(d, 9, 10, "Arm", "Arm");
  // Thigh is a child of Hip and Shin a child of Thigh, but Shin comes first in the list. A single
  // forward pass would look at Shin before Thigh is known to go, and miss it.
  d.removeBody("Hip");
  EXPECT_EQ(std::vector<std::string>{"Arm"}, bodyNames(d));
  // The survivors keep their ids 2, 5 and 9; removing a body does not renumber markers.
  EXPECT_EQ(std::vector<int>{2}, idsOf(d.realMarkers));
  EXPECT_EQ(std::vector<int>{5}, idsOf(d.fixMarkers));
  EXPECT_EQ(0, d.doubleMarkers.count());
  EXPECT_EQ(std::vector<int>{9}, idsOf(d.artificialMarkers));
  EXPECT_FALSE(hasNull(d.bodyMaps) || hasNull(d.realMarkers) || hasNull(d.fixMarkers) ||
               hasNull(d.doubleMarkers) || hasNull(d.artificialMarkers));
}

TEST_F(ProbDefEdit, RemoveBodyEndsOnParentCycles) {
  VhProbDefData self;
  // A body that is its own parent must not send the search for descendants round forever.
  self.addBody("Loop", "Loop", 1);
  self.addBody("Other", VhReferenceSystemZero, 2);
  self.removeBody("Loop");
  EXPECT_EQ(std::vector<std::string>{"Other"}, bodyNames(self));

  VhProbDefData cycle;
  cycle.addBody("A", "B", 1);
  cycle.addBody("B", "A", 2);
  cycle.addBody("C", "B", 3);
  // A and B are each other's parent and C hangs on B. Starting from A, the descendants are B and
  // then C, and the search has to end when it comes back to A.
  cycle.removeBody("A");
  EXPECT_TRUE(bodyNames(cycle).empty());

  cycle.addBody("D", VhReferenceSystemZero, 4);
  // A name that no body has removes nothing.
  cycle.removeBody("Missing");
  EXPECT_EQ(std::vector<std::string>{"D"}, bodyNames(cycle));
}

TEST_F(ProbDefEdit, RenameBodyRenamesEveryReference) {
  VhProbDefData d;
  d.addBody("A", VhReferenceSystemZero, 1);
  d.addBody("Child", "A", 2);
  addReal(d, 1, "A");
  addFix(d, 2, "A");
  addDouble(d, 3, 0, "A");
  addArtificial(d, 4, 5, "Child", "A");
  addArtificial(d, 6, 7, "A", "Child");
  // The same call that renames body A still has to match Child's parent and the markers against
  // "A", so the old name must survive until the last reference is compared.
  d.renameBody(d.bodyMaps[0]->name, "Z");  // the old name may be the body's own string
  EXPECT_EQ((std::vector<std::string>{"Z", "Child"}), bodyNames(d));
  EXPECT_EQ("Z", std::string(d.bodyMaps[1]->parentName.chars()));
  EXPECT_EQ(std::vector<std::string>{"Z"}, bodiesOf(d.realMarkers));
  EXPECT_EQ(std::vector<std::string>{"Z"}, bodiesOf(d.fixMarkers));
  EXPECT_EQ(std::vector<std::string>{"Z"}, bodiesOf(d.doubleMarkers));
  // The first pair has A as its other body and the second as its first body, so both name fields
  // of a pair are covered.
  EXPECT_EQ((std::vector<std::string>{"Child", "Z"}), bodiesOf(d.artificialMarkers));
  EXPECT_EQ("Z", std::string(d.artificialMarkers[0]->otherBodyName.chars()));

  // Renaming a body that does not exist must leave the definition equal to this copy.
  VhProbDefData before(d);
  d.renameBody("Nobody", "Q");
  EXPECT_TRUE(d == before);
}

TEST_F(ProbDefEdit, RenumberMarkers) {
  VhProbDefData d;
  addReal(d, 3, "A");
  addReal(d, 7, "A");
  addFix(d, 9, "A");
  addArtificial(d, 12, 10, "A", "A");
  // The table maps old ids to new ones: entry old - 1 holds the new id, and 0 marks an id nobody
  // had. Its length is the largest old id, here 12.
  VtDArray<int> table = d.renumberMarkers();
  EXPECT_EQ((std::vector<int>{1, 2}), idsOf(d.realMarkers));
  EXPECT_EQ(std::vector<int>{3}, idsOf(d.fixMarkers));
  EXPECT_EQ(4, d.artificialMarkers[0]->id);
  EXPECT_EQ(5, d.artificialMarkers[0]->otherId);
  std::vector<int> expected(12, 0);
  expected[3 - 1] = 1;
  expected[7 - 1] = 2;
  expected[9 - 1] = 3;
  expected[12 - 1] = 4;
  // New numbers go first to id and then to otherId, whatever their old order, so 12 becomes 4 and
  // 10 becomes 5.
  expected[10 - 1] = 5;
  EXPECT_EQ(expected, toVector(table));
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
}

TEST_F(ProbDefEdit, RenumberMarkersKeepsPairsTogether) {
  VhProbDefData d;
  addReal(d, 5, "A");
  addReal(d, 8, "A");
  addDouble(d, 11, 8, "A");   // paired with real 8
  addDouble(d, 12, 40, "A");  // names no point: left alone
  addArtificial(d, 20, 14, "A", "B");
  // The table says that real 8 became 2, so the first double's partner changes from 8 to 2. No
  // marker had id 40, and that doubleId is kept instead of being set to 0.
  d.renumberMarkers();
  EXPECT_EQ((std::vector<int>{3, 4}), idsOf(d.doubleMarkers));
  EXPECT_EQ(2, d.doubleMarkers[0]->doubleId);
  EXPECT_EQ(40, d.doubleMarkers[1]->doubleId);
  EXPECT_EQ(5, d.artificialMarkers[0]->id);
  EXPECT_EQ(6, d.artificialMarkers[0]->otherId);
}

TEST_F(ProbDefEdit, RenumberMarkersReportsIdsOutsideTheTable) {
  VhProbDefData d;
  addReal(d, 2, "A");
  addFix(d, 0, "A");
  addArtificial(d, -4, 3, "A", "A");
  // Ids 0 and -4 have no place in a table that begins at old id 1. They are reported, and their
  // markers still get the next numbers, 2 and 3.
  VtDArray<int> table = d.renumberMarkers();
  // Newest first: the fix marker is handled before the pair, so its message comes last in the
  // list.
  EXPECT_EQ((std::vector<std::string>{"Invalid marker ID: -4", "Invalid marker ID: 0"}), messages());
  EXPECT_EQ(std::vector<int>{1}, idsOf(d.realMarkers));
  EXPECT_EQ(std::vector<int>{2}, idsOf(d.fixMarkers));
  EXPECT_EQ(3, d.artificialMarkers[0]->id);
  EXPECT_EQ(4, d.artificialMarkers[0]->otherId);
  // The largest old id is 3, which gives three entries: nobody had 1, real 2 became 1, and the
  // pair's other id 3 became 4.
  EXPECT_EQ((std::vector<int>{0, 1, 4}), toVector(table));
}

TEST_F(ProbDefEdit, RenumberSysVars) {
  VhProbDefData d;
  addVar(d, 2, "a");
  addVar(d, 5, "b");
  VhPDDBodyMap* b = d.addBody("A", VhReferenceSystemZero, 1);
  b->setVariableMapping(0, 5);
  // Id 9 is beyond the largest variable id, 5, and therefore outside the table, whereas 3 in the
  // next mapping is inside it but unused. Both end up as 0.
  b->setMapping(1, combination(1, {{2, 1.0f}, {9, 1.0f}}));
  b->setVariableMapping(2, 3);  // no variable had 3
  b->typeOneVar = 5;
  b->typeTwoVar = 7;  // beyond the largest id
  VtDArray<int> table = d.renumberSysVars();
  EXPECT_EQ((std::vector<int>{1, 2}), sysVarIdsOf(d));
  EXPECT_EQ((std::vector<int>{0, 1, 0, 0, 2}), toVector(table));
  EXPECT_EQ(2, b->mappings[0].varId);
  // The term of the unknown variable stays in the combination with id 0, so the number of terms
  // does not change.
  EXPECT_EQ((std::vector<int>{1, 0}), toVector(b->mappings[1].sysVarIds()));
  EXPECT_EQ(0, b->mappings[2].varId);
  EXPECT_EQ(2, b->typeOneVar);
  EXPECT_EQ(0, b->typeTwoVar);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());

  VhProbDefData bad;
  addVar(bad, 0, "zero");
  addVar(bad, 1, "one");
  // The largest old id is 1, so the table has a single entry. The variable with id 0 takes the new
  // id 1, which pushes old 1 to 2.
  EXPECT_EQ(std::vector<int>{2}, toVector(bad.renumberSysVars()));  // old 1 became 2
  EXPECT_EQ((std::vector<int>{1, 2}), sysVarIdsOf(bad));
  EXPECT_EQ("Invalid system variable ID: 0", newestMessage());
}

TEST_F(ProbDefEdit, RemoveSysVars) {
  VhProbDefData d;
  for (int i = 1; i <= 3; ++i) addVar(d, i, "v");
  VhPDDBodyMap* b = d.addBody("A", VhReferenceSystemZero, 1);
  b->setVariableMapping(0, 2);
  b->setVariableMapping(1, 3);
  b->setMapping(2, combination(1, {{2, 1.0f}, {3, 1.0f}}));
  b->typeOneVar = 2;
  // The remaining variables keep their ids, so 3 stays 3 and the mapping on it needs no change.
  d.removeSysVars(VtArray<int>{2});
  EXPECT_EQ((std::vector<int>{1, 3}), sysVarIdsOf(d));
  EXPECT_EQ(0, b->mappings[0].varId);
  EXPECT_EQ(3, b->mappings[1].varId);
  // The combination loses the term on variable 2, and varId goes from -3 for two terms to -2 for
  // one.
  EXPECT_EQ(-2, b->mappings[2].varId);
  EXPECT_EQ(std::vector<int>{3}, toVector(b->mappings[2].sysVarIds()));
  // Type variables are left alone by this call, even when they name the removed variable.
  EXPECT_EQ(2, b->typeOneVar);
}

TEST_F(ProbDefEdit, RemovingMarkers) {
  VhProbDefData d;
  addReal(d, 1, "A");
  addReal(d, 2, "A");
  addReal(d, 3, "A");
  addFix(d, 4, "A");
  addArtificial(d, 5, 6, "A", "A");
  VhProbDefData before(d);
  d.removeRealMarker(9);
  EXPECT_TRUE(d == before);
  d.removeRealMarker(2);
  EXPECT_EQ((std::vector<int>{1, 3}), idsOf(d.realMarkers));
  d.removeLastRealMarker();
  EXPECT_EQ(std::vector<int>{1}, idsOf(d.realMarkers));
  // Pairs are matched by their first id. Fix marker 4 goes, but 6 is the second number of pair
  // 5/6, so the pair stays.
  d.removeMarkers(VtArray<int>{4, 6});  // 6 is an otherId only
  EXPECT_EQ(0, d.fixMarkers.count());
  EXPECT_EQ(1, d.artificialMarkers.count());
  d.removeMarkers(VtArray<int>{5, 1});
  EXPECT_EQ(0, d.pointCount());
  // With no real marker left, the call has to return without doing anything.
  d.removeLastRealMarker();
}

TEST_F(ProbDefEdit, SettersCopyAndTolerateTheirOwnArrays) {
  VhProbDefData d;
  addVar(d, 1, "a");
  addReal(d, 1, "A");
  d.addBody("A", VhReferenceSystemZero, 1);
  // The argument is the definition's own array. A setter that freed its old records before copying
  // the new ones would read deleted objects here.
  d.setSysVars(d.sysVars);
  d.setRealMarkers(d.realMarkers);
  d.setBodyMaps(d.bodyMaps);
  EXPECT_EQ(std::vector<int>{1}, sysVarIdsOf(d));
  EXPECT_EQ(std::vector<int>{1}, idsOf(d.realMarkers));
  EXPECT_EQ(std::vector<std::string>{"A"}, bodyNames(d));

  VhProbDefData other;
  other.setRealMarkers(d.realMarkers);
  // The records are copied and not shared, so the two definitions hold different pointers.
  EXPECT_NE(other.realMarkers[0], d.realMarkers[0]);
  d.appendSysVars(VtArray<VhPDDSysVar>{VhPDDSysVar(2, "b")});
  EXPECT_EQ((std::vector<int>{1, 2}), sysVarIdsOf(d));
  VtList<VhPDDSysVar> list;
  list.append(VhPDDSysVar(7, "x"));
  // Setting from a list replaces all variables, 1 and 2 here, while appendSysVars above added to
  // them.
  d.setSysVarsFromList(list);
  EXPECT_EQ(std::vector<int>{7}, sysVarIdsOf(d));
  d.offsetArtificialIds(3);
  d.clearFixMarkers();
  d.clearDoubleMarkers();
  // "Z" names no body and is passed over. In contrast to removeBody, the real marker on A stays
  // even though its body is gone.
  d.removeBodies(VtArray<VtStr>{"A", "Z"});
  EXPECT_EQ(0, d.bodyMaps.count());
  EXPECT_EQ(1, d.realMarkers.count());  // markers are not touched
}

// ---- Includes and merging ----

VhProbDefData armDefinition() {
  VhProbDefData b;
  addVar(b, 1, "arm x");
  addVar(b, 2, "arm y");
  addVar(b, 3, "hand");
  VhPDDBodyMap* arm = b.addBody("Arm", VhReferenceSystemZero, 3);
  arm->setVariableMapping(3, 1);
  VhPDDBodyMap* hand = b.addBody("Hand", "Arm", 4);
  // The terms name variable 3 before 2, so a merge that sorted them instead of keeping their order
  // would show up.
  hand->setMapping(5, combination(0.5f, {{3, 1.0f}, {2, 2.0f}}));
  hand->type = 1;
  hand->typeOneVar = 2;
  addReal(b, 1, "Hand");
  addFix(b, 2, "Arm");
  return b;
}

TEST_F(ProbDefMerge, VariablesFollowOrTakeTheOffset) {
  VhProbDefData a;
  addVar(a, 1, "a1");
  addVar(a, 2, "a2");
  VhProbDefData b = armDefinition();
  VhProbDefData follow, offset;
  // An offset of -1 lets B's variables follow A's: A ends at 2, so 1, 2, 3 become 3, 4, 5.
  follow.merge(a, b, "", "", 0, -1);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), sysVarIdsOf(follow));
  // An offset of zero or more is added to B's own ids: 1, 2, 3 become 11, 12, 13, and the gap
  // after A's 2 is allowed.
  offset.merge(a, b, "", "_B", 0, 10);
  EXPECT_EQ((std::vector<int>{1, 2, 11, 12, 13}), sysVarIdsOf(offset));
  EXPECT_EQ("arm x_B", std::string(offset.sysVars[2]->description.chars()));
  EXPECT_EQ("a1", std::string(offset.sysVars[0]->description.chars()));
  // B's mappings and type variables move with its variables.
  const VhPDDBodyMap* arm = offset.findBody("Arm_B");
  const VhPDDBodyMap* hand = offset.findBody("Hand_B");
  ASSERT_TRUE(arm && hand);
  EXPECT_EQ(11, arm->mappings[3].varId);
  // A mapping of 0 means no variable and must not become 10; the same holds for typeTwoVar below.
  EXPECT_EQ(0, arm->mappings[0].varId);
  EXPECT_EQ((std::vector<int>{13, 12}), toVector(hand->mappings[5].sysVarIds()));
  EXPECT_EQ(12, hand->typeOneVar);
  EXPECT_EQ(0, hand->typeTwoVar);
}

TEST_F(ProbDefMerge, SuffixesNamesAndParents) {
  VhProbDefData a;
  a.addBody("Torso", VhReferenceSystemZero, 1);
  addReal(a, 1, "Torso");
  VhProbDefData b = armDefinition();
  VhProbDefData m;
  // The offset of 100 applies to B's body ids, 3 to 103 and 4 to 104, while Torso keeps 1.
  m.merge(a, b, "", "_R", 100, -1);
  EXPECT_EQ((std::vector<std::string>{"Torso", "Arm_R", "Hand_R"}), bodyNames(m));
  // The reference system is not a body of B, so the suffix must not be added to it, or Arm_R would
  // have a parent that does not exist.
  EXPECT_EQ(VhReferenceSystemZero, std::string(m.bodyMaps[1]->parentName.chars()));
  EXPECT_EQ("Arm_R", std::string(m.bodyMaps[2]->parentName.chars()));
  EXPECT_EQ((std::vector<std::string>{"Torso", "Hand_R"}), bodiesOf(m.realMarkers));
  EXPECT_EQ(std::vector<std::string>{"Arm_R"}, bodiesOf(m.fixMarkers));
  EXPECT_EQ(1, m.bodyMaps[0]->id);
  EXPECT_EQ(103, m.bodyMaps[1]->id);
  EXPECT_EQ(104, m.bodyMaps[2]->id);
  // A and B are left as they were.
  EXPECT_TRUE(b == armDefinition());
  EXPECT_EQ(std::vector<std::string>{"Torso"}, bodyNames(a));
}

TEST_F(ProbDefMerge, MarkersAreRenumberedAcrossBothSides) {
  VhProbDefData a, b;
  addReal(a, 1, "A");
  addReal(a, 2, "A");
  addArtificial(a, 3, 4, "A", "A");
  addReal(b, 1, "B");
  addFix(b, 2, "B");
  addDouble(b, 3, 1, "B");  // paired with B's real marker 1
  VhProbDefData m;
  // Real markers of both sides come first, so B's real 1 becomes 3. Then follow B's fix marker 2
  // as 4, its double 3 as 5 and A's pair 3/4 as 6/7.
  m.merge(a, b, "_a", "_b", 0, -1);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), idsOf(m.realMarkers));
  EXPECT_EQ((std::vector<std::string>{"A_a", "A_a", "B_b"}), bodiesOf(m.realMarkers));
  EXPECT_EQ(std::vector<int>{4}, idsOf(m.fixMarkers));
  EXPECT_EQ(std::vector<int>{5}, idsOf(m.doubleMarkers));
  // The partner is B's real marker 1, now 3. Looking it up after the two sides were joined would
  // confuse it with A's marker 1.
  EXPECT_EQ(3, m.doubleMarkers[0]->doubleId);
  EXPECT_EQ(6, m.artificialMarkers[0]->id);
  EXPECT_EQ(7, m.artificialMarkers[0]->otherId);
  EXPECT_EQ("A_a", std::string(m.artificialMarkers[0]->otherBodyName.chars()));
  EXPECT_TRUE(m.markerIdsConsecutive());
}

TEST_F(ProbDefMerge, IntoOneOfItsOwnParts) {
  VhProbDefData a = armDefinition();
  a.addInclude("kept.pdf", "", 0, -1);
  VhProbDefData b = armDefinition();
  // The target is also the first source, so its content must be taken before it is replaced. B's
  // variables 1 to 3 follow as 4 to 6.
  a.merge(a, b, "_L", "_R", 10, -1);
  EXPECT_EQ((std::vector<std::string>{"Arm_L", "Hand_L", "Arm_R", "Hand_R"}), bodyNames(a));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), sysVarIdsOf(a));
  EXPECT_EQ(1, a.includeCount());  // includes are not touched
}

TEST_F(ProbDefMerge, IncludeEntries) {
  VhProbDefData d;
  d.addInclude("a.pdf", VtStr(), 0, -1);
  d.addInclude("b.pdf", "_R", 5, 3);
  // A null suffix counts as empty, so the first entry gets "_x" and the second "_R_x".
  d.appendIncludeSuffix("_x");
  VtArray<VhPDDInclude*> entries = d.includeEntries();
  ASSERT_EQ(2, entries.count());
  EXPECT_EQ("_x", std::string(entries[0]->bodyNameSuffix.chars()));
  EXPECT_EQ("_R_x", std::string(entries[1]->bodyNameSuffix.chars()));
  EXPECT_EQ(5, entries[1]->bodyIdOffset);
  EXPECT_EQ(3, entries[1]->sysVarIdOffset);
  VhProbDefData copy(d);
  EXPECT_TRUE(copy == d);
  // The copy has include entries of its own, which outlive the clearing of the source.
  d.clearIncludes();
  EXPECT_EQ(0, d.includeCount());
  EXPECT_EQ(2, copy.includeCount());
}

// The new real marker follows the last one; the body definition gets its
// position, and the later kinds of marker move up in both documents.
TEST_F(ProbDefEdit, AppendRealMarkerWithPositionRenumbersBothDocuments) {
  VhProbDefData d;
  VhBodyDefData b;
  for (int id = 1; id <= 3; ++id) {
    addReal(d, id, "Hips");
    VhBDMarker m;
    m.id = id;
    b.addRealMarker(m);
  }
  addFix(d, 4, "Hips");
  VhBDMarker fix;
  fix.id = 4;
  // The position marks this record, so the test can tell that it was renumbered and not replaced.
  fix.x = 9.0f;
  b.fixMarkers.append(new VhBDMarker(fix));
  // The return value is the new id: three real markers exist, so it is 4. Fix marker 4 has to make
  // room and becomes 5 in both documents, which must keep the same numbering.
  EXPECT_EQ(d.appendRealMarkerWithPosition(b, "Global_2", 1.0f, 2.0f, 3.0f, 0.25f), 4);
  EXPECT_EQ(idsOf(d.realMarkers), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(idsOf(d.fixMarkers), (std::vector<int>{5}));
  EXPECT_STREQ(d.realMarkers.last()->bodyName.chars(), "Global_2");
  EXPECT_EQ(d.realMarkers.last()->weight, 0.25f);
  EXPECT_EQ(d.realMarkers.last()->predictionType, 0);
  ASSERT_EQ(b.realMarkers.count(), 4);
  EXPECT_EQ(b.realMarkers.last()->x, 1.0f);
  EXPECT_EQ(b.realMarkers.last()->y, 2.0f);
  EXPECT_EQ(b.realMarkers.last()->z, 3.0f);
  ASSERT_EQ(b.fixMarkers.count(), 1);
  EXPECT_EQ(b.fixMarkers[0]->id, 5);
  EXPECT_EQ(b.fixMarkers[0]->x, 9.0f);

  VhProbDefData empty;
  VhBodyDefData emptyBodies;
  // Without real markers the numbering starts at 1.
  EXPECT_EQ(empty.appendRealMarkerWithPosition(emptyBodies, "Global_1", 0, 0, 0, 0), 1);
}

}  // namespace
