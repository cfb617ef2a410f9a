// The problem definition's data model and its read-only queries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "problem/VhProbDefData.h"
#include "problem/tests/ProbDefBuilders.h"

namespace {

using namespace pvtest;

// A definition with one element of every kind and a little of everything.
VhProbDefData sample() {
  // The tests below lean on this layout: Hip sits at index 0 and Leg at index 1, the variables
  // have ids 1 and 2, and the markers number their points 1 (real), 2 (fix), 3 (double) and 4 with
  // 5 (artificial). Changing an id or the order here shifts the indices and largest ids they
  // expect.
  VhProbDefData d;
  addVar(d, 1, "tx");
  addVar(d, 2, "rz");
  VhPDDBodyMap* hip = d.addBody("Hip", VhReferenceSystemZero, 1);
  hip->setVariableMapping(0, 1);
  // The term in slot 5 is what the "mapping term" change edits through forEachTerm and what makes
  // usesLinearCombinations true. Without a term here that edit would leave the copy equal.
  hip->setMapping(5, combination(0.5f, {{2, 1.0f}}));
  hip->type = 3;
  hip->typeOneVar = 1;
  hip->typeTwoVar = 2;
  d.addBody("Leg", "Hip", 2);
  addReal(d, 1, "Hip", 1.0f, 2);
  addFix(d, 2, "Leg", 0.5f);
  // The 1 is the paired number, stored in doubleId; the marker's own point is 3.
  addDouble(d, 3, 1, "Leg");
  addArtificial(d, 4, 5, "Hip", "Leg");
  d.addInclude("/x/sub.pdf", "_R", 10, -1);
  return d;
}

TEST(ProbDefModel, NewBodyMapDefaults) {
  VhPDDBodyMap b;
  EXPECT_EQ(-1, b.id);
  EXPECT_EQ(0, b.type);
  EXPECT_EQ(std::vector<int>(6, 0), toVector(b.transformationOrder));
  ASSERT_EQ(6, b.mappings.count());
  for (const VhPDDMapping& m : b.mappings) EXPECT_TRUE(m == VhPDDMapping());
  EXPECT_EQ(0, b.typeOneVar);
  EXPECT_EQ(0, b.typeTwoVar);
  // A bare body map has an order of six zeros, while addBody fills it in, and its last three
  // entries run down: 6, 5, 4.
  VhProbDefData d;
  EXPECT_EQ((std::vector<int>{1, 2, 3, 6, 5, 4}), toVector(d.addBody("A", "B", 4)->transformationOrder));
}

TEST(ProbDefModel, MarkerKindFlags) {
  VhPDDFixMarker fix;
  VhPDDRealMarker real;
  VhPDDDoubleMarker dbl;
  VhPDDArtificialMarker art;
  // The other three kinds convert to a pointer to the fix marker, so it is their base. The flags
  // must still tell the real kind through that pointer, and isFix must be false for the derived
  // ones.
  const VhPDDFixMarker* all[] = {&fix, &real, &dbl, &art};
  for (int i = 0; i < 4; ++i) {
    const VhPDDFixMarker* m = all[i];
    EXPECT_EQ((std::vector<bool>{i == 0, i == 1, i == 2, i == 3}),
              (std::vector<bool>{m->isFix(), m->isReal(), m->isDouble(), m->isArtificial()}))
        << i;
  }
}

// Takes equal copies as the baseline, then changes one thing at a time and expects the comparison
// to notice. A field left out of a comparison shows up as the row named in the failure message.
TEST(ProbDefModel, CopyEqualsAndEveryFieldCounts) {
  const VhProbDefData original = sample();
  {
    VhProbDefData copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(VhProbDefData::sysVarsEqual(copy.sysVars, original.sysVars));
    EXPECT_TRUE(VhProbDefData::bodyMapsEqual(copy.bodyMaps, original.bodyMaps));
    EXPECT_TRUE(VhProbDefData::artificialMarkersEqual(copy.artificialMarkers, original.artificialMarkers));
    // Deep: the copy's elements are its own.
    EXPECT_NE(copy.bodyMaps[0], original.bodyMaps[0]);
  }
  struct Change {
    const char* what;
    std::function<void(VhProbDefData&)> apply;
    // May be empty, in which case just the comparison of whole definitions is checked.
    std::function<bool(const VhProbDefData&, const VhProbDefData&)> arrayEqual;
  };
  auto vars = [](const VhProbDefData& a, const VhProbDefData& b) {
    return VhProbDefData::sysVarsEqual(a.sysVars, b.sysVars);
  };
  auto bodies = [](const VhProbDefData& a, const VhProbDefData& b) {
    return VhProbDefData::bodyMapsEqual(a.bodyMaps, b.bodyMaps);
  };
  auto reals = [](const VhProbDefData& a, const VhProbDefData& b) {
    return VhProbDefData::realMarkersEqual(a.realMarkers, b.realMarkers);
  };
  auto fixes = [](const VhProbDefData& a, const VhProbDefData& b) {
    return VhProbDefData::fixMarkersEqual(a.fixMarkers, b.fixMarkers);
  };
  auto doubles = [](const VhProbDefData& a, const VhProbDefData& b) {
    return VhProbDefData::doubleMarkersEqual(a.doubleMarkers, b.doubleMarkers);
  };
  auto arts = [](const VhProbDefData& a, const VhProbDefData& b) {
    return VhProbDefData::artificialMarkersEqual(a.artificialMarkers, b.artificialMarkers);
  };
  // Include entries have no array comparison of their own.
  std::nullptr_t none = nullptr;
  // A row works only if its new value differs from the one in sample(), for example weight 1.0 to
  // 0.75 or transformationOrder[2] from 3 to 4. If sample() is edited to hold the same value, the
  // row fails although the comparison is right.
  std::vector<Change> changes = {
      {"var id", [](VhProbDefData& d) { d.sysVars[1]->id = 7; }, vars},
      {"var description", [](VhProbDefData& d) { d.sysVars[0]->description = "ty"; }, vars},
      {"var count", [](VhProbDefData& d) { addVar(d, 3, "z"); }, vars},
      {"body name", [](VhProbDefData& d) { d.bodyMaps[1]->name = "Arm"; }, bodies},
      {"parent name", [](VhProbDefData& d) { d.bodyMaps[1]->parentName = "X"; }, bodies},
      {"body id", [](VhProbDefData& d) { d.bodyMaps[0]->id = 9; }, bodies},
      {"type", [](VhProbDefData& d) { d.bodyMaps[0]->type = 1; }, bodies},
      {"typeOneVar", [](VhProbDefData& d) { d.bodyMaps[0]->typeOneVar = 2; }, bodies},
      {"typeTwoVar", [](VhProbDefData& d) { d.bodyMaps[0]->typeTwoVar = 1; }, bodies},
      {"order", [](VhProbDefData& d) { d.bodyMaps[0]->transformationOrder[2] = 4; }, bodies},
      {"mapping", [](VhProbDefData& d) { d.bodyMaps[0]->setVariableMapping(1, 2); }, bodies},
      {"mapping term",
       [](VhProbDefData& d) { d.bodyMaps[0]->mappings[5].forEachTerm([](auto& t) { t.coefficient = 2; }); },
       bodies},
      {"real id", [](VhProbDefData& d) { d.realMarkers[0]->id = 8; }, reals},
      {"real weight", [](VhProbDefData& d) { d.realMarkers[0]->weight = 0.75f; }, reals},
      {"real body", [](VhProbDefData& d) { d.realMarkers[0]->bodyName = "Leg"; }, reals},
      {"prediction", [](VhProbDefData& d) { d.realMarkers[0]->predictionType = 1; }, reals},
      {"fix weight", [](VhProbDefData& d) { d.fixMarkers[0]->weight = 1.0f; }, fixes},
      {"double id", [](VhProbDefData& d) { d.doubleMarkers[0]->doubleId = 2; }, doubles},
      {"other id", [](VhProbDefData& d) { d.artificialMarkers[0]->otherId = 6; }, arts},
      {"other body", [](VhProbDefData& d) { d.artificialMarkers[0]->otherBodyName = "Hip"; }, arts},
      {"include file", [](VhProbDefData& d) { d.includeEntries()[0]->fileName = "/y.pdf"; }, none},
      {"include offset", [](VhProbDefData& d) { d.includeEntries()[0]->sysVarIdOffset = 3; }, none},
      {"include count", [](VhProbDefData& d) { d.clearIncludes(); }, none},
  };
  for (const Change& c : changes) {
    // A fresh copy per row keeps earlier edits from hiding a comparison that misses this one.
    VhProbDefData copy(original);
    c.apply(copy);
    // Calling an empty std::function throws, so the include rows have to skip this check.
    if (c.arrayEqual) {
      EXPECT_FALSE(c.arrayEqual(copy, original)) << c.what;
    }
    EXPECT_FALSE(copy == original) << c.what;
  }
}

TEST(ProbDefModel, SelfAssignmentAndNullSlots) {
  VhProbDefData d = sample();
  VhProbDefData& alias = d;
  // Both sides are the same object. An assignment that released its elements before copying them
  // would lose the data, so the result is compared with a newly built sample.
  d = alias;
  EXPECT_TRUE(d == sample());

  // A null slot must survive copying as a null slot: the count stays 2, and two nulls in the same
  // position compare equal.
  d.fixMarkers.append(nullptr);
  VhProbDefData copy(d);
  ASSERT_EQ(2, copy.fixMarkers.count());
  EXPECT_EQ(nullptr, copy.fixMarkers[1]);
  EXPECT_TRUE(copy == d);
  d.fixMarkers.setCount(1);
}

TEST(ProbDefModel, NaNWeightIsNeverEqual) {
  VhProbDefData d;
  // NaN is unequal to itself, so even an exact copy compares as different. A bytewise comparison
  // of the weights would break this expectation.
  addFix(d, 1, "A", std::nanf(""));
  VhProbDefData copy(d);
  EXPECT_FALSE(VhProbDefData::fixMarkersEqual(d.fixMarkers, copy.fixMarkers));
}

TEST(ProbDefModel, ClearEmptiesEverything) {
  VhProbDefData d = sample();
  EXPECT_FALSE(d.isEmpty());
  d.clear();
  EXPECT_TRUE(d.isEmpty());
  // An include entry is not an element: hasNoElements stays true with one present, but isEmpty
  // turns false.
  d.addInclude("a.pdf", VtStr(), 0, -1);
  EXPECT_TRUE(d.hasNoElements());
  EXPECT_TRUE(d.hasOnlyIncludes());
  EXPECT_FALSE(d.isEmpty());
}

// ---- Queries ----

TEST(ProbDefQuery, EmptyDefinition) {
  VhProbDefData d;
  EXPECT_EQ(0, d.maxSysVarId());
  EXPECT_EQ(0, d.maxMarkerId());
  EXPECT_EQ(0, d.maxBodyId());
  EXPECT_EQ(0, d.pointCount());
  // With nothing to number, the start and sequence checks hold, whereas firstRealMarkerIsOne needs
  // an actual real marker and hasOnlyIncludes an actual include.
  EXPECT_TRUE(d.markerIdsStartAtOne());
  EXPECT_TRUE(d.markerIdsConsecutive());
  EXPECT_TRUE(d.sysVarsStartAtOne());
  EXPECT_TRUE(d.sysVarsConsecutive());
  EXPECT_EQ(0, d.unusedSysVarIds().count());
  EXPECT_TRUE(d.isEmpty());
  EXPECT_FALSE(d.hasOnlyIncludes());
  EXPECT_FALSE(d.firstRealMarkerIsOne());
}

TEST(ProbDefQuery, CountsLargestIdsAndLookUps) {
  VhProbDefData d = sample();
  addDouble(d, 6, 40, "Leg");  // a paired number is not a point number
  // An artificial marker counts as two points: 1 real + 1 fix + 2 double + 2 for the artificial
  // pair gives 6.
  EXPECT_EQ(6, d.pointCount());
  EXPECT_EQ(6, d.maxMarkerId());
  EXPECT_EQ(2, d.maxSysVarId());
  EXPECT_EQ(2, d.maxBodyId());
  // Starts at a value that no look-up here yields, and the failed search must overwrite the 1 left
  // by the successful one with -1.
  int index = -2;
  EXPECT_EQ(d.bodyMaps[1], d.findBody("Leg", &index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(nullptr, d.findBody("Arm", &index));
  EXPECT_EQ(-1, index);
  EXPECT_EQ(d.bodyMaps[0], d.findBodyById(1));
  EXPECT_EQ(d.sysVars[1], d.findSysVar(2, &index));
  EXPECT_EQ(d.sysVars[0], d.findSysVarByName("tx"));
  EXPECT_EQ(nullptr, d.findSysVarByName("nope"));
  EXPECT_EQ(0, d.artificialMarkerIndex(4));
  EXPECT_EQ(-1, d.artificialMarkerIndex(5));  // otherId does not count
  EXPECT_EQ(0, d.realMarkerIndex(1));
  EXPECT_TRUE(d.hasFixMarker(2));
  EXPECT_FALSE(d.hasFixMarker(1));
  EXPECT_TRUE(d.hasDoubleMarker(3));
  EXPECT_TRUE(d.usesSysVar(2));
  EXPECT_FALSE(d.usesSysVar(3));
  EXPECT_TRUE(d.usesLinearCombinations());
  d.bodyMaps.append(nullptr);  // null slots are skipped by look-ups
  EXPECT_EQ(nullptr, d.findBody("Nope"));
  d.bodyMaps.setCount(2);
}

TEST(ProbDefQuery, MarkerNumberingChecks) {
  // The two answers are separate: numbering can start at one and still have a gap or a repeat.
  struct Case {
    const char* what;
    std::function<void(VhProbDefData&)> build;
    bool startsAtOne, consecutive;
  };
  // Numbering runs on through the kinds in the order real, fix, double, artificial. Consecutive
  // here means 1, 2, 3 and so on without a gap, so 2, 3 alone does not pass.
  std::vector<Case> cases = {
      {"all kinds",
       [](VhProbDefData& d) {
         addReal(d, 1, "A");
         addReal(d, 2, "A");
         addFix(d, 3, "A");
         addDouble(d, 4, 0, "A");
         addDouble(d, 5, 0, "A");
         addArtificial(d, 6, 7, "A", "A");
         addArtificial(d, 8, 9, "A", "A");
       },
       true, true},
      {"artificial pairs swapped and reversed",
       [](VhProbDefData& d) {
         addReal(d, 1, "A");
         // The pairs (5, 4) and (2, 3) fill 2 to 5 after the real marker 1. Neither the order of
         // the pairs nor the order within a pair matters.
         addArtificial(d, 5, 4, "A", "A");
         addArtificial(d, 2, 3, "A", "A");
       },
       true, true},
      {"only artificial (2, 1)", [](VhProbDefData& d) { addArtificial(d, 2, 1, "A", "A"); }, true, true},
      {"artificial scan reaches point one",
       [](VhProbDefData& d) {
         // Point 1 is in the second pair, so looking at the first pair alone would give the wrong
         // answer.
         addArtificial(d, 2, 3, "A", "A");
         addArtificial(d, 1, 4, "A", "A");
       },
       true, true},
      {"artificial repeat",
       [](VhProbDefData& d) {
         // The points are 2, 3, 1, 3: four points whose largest is 3, so one repeats and 4 is
         // absent.
         addArtificial(d, 2, 3, "A", "A");
         addArtificial(d, 1, 3, "A", "A");
       },
       true, false},
      {"artificial zero before one",
       [](VhProbDefData& d) {
         // The points 0 to 3 have no gap and include 1, yet both checks fail because the numbering
         // begins at 0.
         addArtificial(d, 0, 2, "A", "A");
         addArtificial(d, 1, 3, "A", "A");
       },
       false, false},
      {"real 2, 3",
       [](VhProbDefData& d) {
         addReal(d, 2, "A");
         addReal(d, 3, "A");
       },
       false, false},
      {"fix after real gap",
       [](VhProbDefData& d) {
         addReal(d, 1, "A");
         addFix(d, 3, "A");
       },
       true, false},
      {"double follows real when no fix",
       [](VhProbDefData& d) {
         addReal(d, 1, "A");
         // With no fix markers, the double markers must continue from the last real one, at 2. The
         // paired number 9 plays no part.
         addDouble(d, 2, 9, "A");
       },
       true, true},
      {"fix alone from 1", [](VhProbDefData& d) { addFix(d, 1, "A"); }, true, true},
  };
  for (const Case& c : cases) {
    VhProbDefData d;
    c.build(d);
    EXPECT_EQ(c.startsAtOne, d.markerIdsStartAtOne()) << c.what;
    EXPECT_EQ(c.consecutive, d.markerIdsConsecutive()) << c.what;
  }
}

TEST(ProbDefQuery, SysVarNumberingAndNames) {
  VhProbDefData d;
  addVar(d, 1, "a");
  addVar(d, 2, "b");
  addVar(d, 4, "c");
  EXPECT_TRUE(d.sysVarsStartAtOne());
  EXPECT_FALSE(d.sysVarsConsecutive());
  EXPECT_TRUE(d.sysVarNamesUnique());
  // The names compared are the descriptions. The two equal ones are first and last, so comparing
  // neighbours in the stored order would miss them.
  d.sysVars[2]->description = "a";
  EXPECT_FALSE(d.sysVarNamesUnique());
  EXPECT_EQ("a", std::string(d.sysVars[0]->description.chars()));  // a copy was sorted
  EXPECT_EQ("b", std::string(d.sysVars[1]->description.chars()));
}

TEST(ProbDefQuery, DuplicateBodyNames) {
  VhProbDefData d;
  d.addBody("A", VhReferenceSystemZero, 1);
  d.addBody("B", VhReferenceSystemZero, 2);
  d.addBody("A", VhReferenceSystemZero, 3);
  VtStr dup;
  EXPECT_FALSE(d.bodyNamesUnique(&dup));
  EXPECT_EQ("A", std::string(dup.chars()));
  EXPECT_EQ(std::vector<std::string>{"A"}, toVectorOfStrings(d.duplicateBodyNames()));
  EXPECT_EQ((std::vector<std::string>{"A", "B", "A"}), bodyNames(d));  // not reordered

  VhProbDefData e;
  // A name is listed once for each repeat after its first use: three bodies called A give two
  // entries, and B gives none.
  for (const char* n : {"A", "A", "A", "B"}) e.addBody(n, VhReferenceSystemZero, 0);
  EXPECT_EQ((std::vector<std::string>{"A", "A"}), toVectorOfStrings(e.duplicateBodyNames()));
  VtArray<VtStr> sorted;
  e.sortedBodyNames(sorted);
  EXPECT_EQ((std::vector<std::string>{"A", "A", "A", "B"}), toVectorOfStrings(sorted));
}

TEST(ProbDefQuery, UnusedSysVars) {
  VhProbDefData d;
  for (int i = 1; i <= 3; ++i) addVar(d, i, "v");
  VhPDDBodyMap* b = d.addBody("A", VhReferenceSystemZero, 1);
  b->setVariableMapping(0, 1);
  b->setMapping(3, combination(0, {{3, 1.0f}}));
  b->typeOneVar = 2;  // type 0: not counted as used here
  EXPECT_EQ(std::vector<int>{2}, toVector(d.unusedSysVarIds()));
  EXPECT_TRUE(d.hasUnusedSysVars());
  // Setting the type makes typeOneVar count, so variable 2 joins 1 from slot 0 and 3 from slot 3,
  // and nothing is left unused.
  b->type = 1;
  EXPECT_EQ(0, d.unusedSysVarIds().count());
  // A gap in the ids is listed; an id beyond the largest is ignored.
  d.sysVars[2]->id = 5;
  b->setVariableMapping(1, 9);
  // The ids are now 1, 2 and 5, so the range checked is 1 to 5. The body uses 1, 2 and 3, which
  // leaves 4, although no variable has that id, and 5.
  EXPECT_EQ((std::vector<int>{4, 5}), toVector(d.unusedSysVarIds()));
}

TEST(ProbDefQuery, BodyMapSysVarIds) {
  VhPDDBodyMap b;
  b.typeOneVar = 4;  // counted whatever the type bits say
  b.setVariableMapping(2, 3);
  b.setMapping(5, combination(1, {{3, 1.0f}, {1, 2.0f}}));
  // Id 3 occurs in slots 2 and 5 but is listed once, and the result is in ascending order.
  EXPECT_EQ((std::vector<int>{1, 3, 4}), toVector(b.sysVarIds()));
  EXPECT_TRUE(b.usesSysVar(4));
  // The 2 occurs only as a slot index and a coefficient, neither of which is a variable id.
  EXPECT_FALSE(b.usesSysVar(2));
}

TEST(ProbDefQuery, MarkersByBody) {
  VhProbDefData d;
  d.addBody("A", VhReferenceSystemZero, 1);
  d.addBody("B", "A", 2);
  addReal(d, 1, "A");
  addReal(d, 2, "B");
  addReal(d, 3, "A");
  addFix(d, 4, "Gone");
  addDouble(d, 5, 0, "Lost");
  addArtificial(d, 6, 7, "A", "A");
  addArtificial(d, 8, 9, "B", "A");
  addArtificial(d, 10, 11, "B", "Nowhere");

  VtArray<VhPDDRealMarker*> onA;
  d.realMarkersOnBody(onA, "A");
  EXPECT_EQ((std::vector<int>{1, 3}), idsOf(onA));
  VtArray<int> points;
  d.artificialPointsOnBody(points, "A");
  // Pair 6/7 has both ends on A but yields only its first point, 6. Pair 8/9 has just its other
  // end on A and yields 9.
  EXPECT_EQ((std::vector<int>{6, 9}), toVector(points));

  VtArray<VtStr> names;
  d.sortedBodyNames(names);
  EXPECT_EQ(std::vector<int>{4}, idsOf(d.fixMarkersWithUnknownBody(names)));
  EXPECT_TRUE(idsOf(d.realMarkersWithUnknownBody(names)).empty());
  EXPECT_EQ(std::vector<int>{5}, idsOf(d.doubleMarkersWithUnknownBody(names)));
  // One unknown end is enough: marker 10 is on the known body B, but its other body is not in the
  // list.
  EXPECT_EQ(std::vector<int>{10}, idsOf(d.artificialMarkersWithUnknownBody(names)));
}

TEST(ProbDefQuery, ArtificialOtherIdsDistinct) {
  VhProbDefData d;
  addReal(d, 1, "A");
  addArtificial(d, 2, 3, "A", "A");
  EXPECT_TRUE(d.artificialOtherIdsDistinct());
  // The other id 1 clashes with the real marker's id, so the check looks beyond the artificial
  // markers themselves.
  addArtificial(d, 4, 1, "A", "A");
  EXPECT_FALSE(d.artificialOtherIdsDistinct());
}

TEST(ProbDefQuery, StringArrayHelpers) {
  VtArray<VtStr> names{"c", "a", "b"};
  VtStr dup("unchanged");
  // The check sorts the caller's array in place and leaves dup alone when there is no repeat. Code
  // that needs the original order must pass a copy.
  EXPECT_TRUE(VhStrArrayAllUnique(names, &dup));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), toVectorOfStrings(names));
  EXPECT_EQ("unchanged", std::string(dup.chars()));
  for (const char* n : {"a", "b", "c"}) EXPECT_TRUE(VhStrArrayContains(names, n)) << n;
  // "bb" would sort between "b" and "c", so this searches for a missing name inside the range
  // rather than past an end.
  EXPECT_FALSE(VhStrArrayContains(names, "bb"));
  EXPECT_FALSE(VhStrArrayContains(VtArray<VtStr>(), "a"));
}

}  // namespace
