// Validation, the real-marker check and the comparison of definitions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "problem/VhProbDefData.h"
#include "problem/tests/ProbDefBuilders.h"

namespace {

using namespace pvtest;
// The alias gives these tests a suite name of their own while they run on the shared fixture and
// its SetUp.
typedef ProbDefTest ProbDefCheck;

// Bodies A (root) and B (child of A), variables 1 and 2, real markers 1
// and 2: a definition that validates.
VhProbDefData valid() {
  // Returned by value, so a case can break its own definition without touching the next one.
  VhProbDefData d;
  addVar(d, 1, "x");
  addVar(d, 2, "y");
  d.addBody("A", VhReferenceSystemZero, 1);
  d.addBody("B", "A", 2);
  addReal(d, 1, "A");
  addReal(d, 2, "B");
  return d;
}

TEST_F(ProbDefCheck, ValidateMessagesInOrder) {
  struct Case {
    const char* what;
    std::function<void(VhProbDefData&)> change;
    std::string message;  // "" when the definition validates
  };
  // Most cases break one rule of valid(); those that break two show which check comes first.
  std::vector<Case> cases = {
      {"valid", [](VhProbDefData&) {}, ""},
      {"empty", [](VhProbDefData& d) { d.clear(); }, ""},
      {"parent listed later",
       [](VhProbDefData& d) {
         // Emptying the definition first puts Bar at index 0 and its parent Foo at index 1, so the
         // parent has to be looked up in the whole list and not just among the bodies before it.
         d.clear();
         d.addBody("Bar", "Foo", 1);
         d.addBody("Foo", VhReferenceSystemZero, 2);
       },
       ""},
      {"missing parent", [](VhProbDefData& d) { d.addBody("Bar", "Foo", 3); },
       "The parent (Foo) of body 'Bar' does not exist."},
      {"parent before variables",
       [](VhProbDefData& d) {
         // Two rules are broken at once, the missing parent Foo and a variable id of 0. The
         // expected message is the parent's, which fixes the order of the two checks.
         d.addBody("Bar", "Foo", 3);
         d.sysVars[0]->id = 0;
       },
       "The parent (Foo) of body 'Bar' does not exist."},
      {"variables from 0",
       [](VhProbDefData& d) {
         // Ids 0 and 1 are consecutive, so the start at 1 is the one rule broken here.
         d.sysVars[0]->id = 0;
         d.sysVars[1]->id = 1;
       },
       "The system variables do not start at 1 in the problem definition."},
      {"variables 1, 2, 4", [](VhProbDefData& d) { addVar(d, 4, "z"); },
       "The system variables are not consecutively numbered in the problem definition."},
      {"variable names", [](VhProbDefData& d) { d.sysVars[1]->description = "x"; },
       "The system variables do not have unique names in the problem definition."},
      {"duplicate body, smallest name reported",
       [](VhProbDefData& d) {
         // The bodies are now A, B, B, A. Going down the list, B is the first to repeat, yet A is
         // expected because the smallest repeated name is the one reported.
         d.addBody("B", "A", 3);
         d.addBody("A", VhReferenceSystemZero, 4);
       },
       "Body A occurs more than once in the problem definition."},
      {"markers from 2", [](VhProbDefData& d) { d.realMarkers[0]->id = 3; },
       "The marker ids do not start at 1 in the problem definition."},
      {"marker gap", [](VhProbDefData& d) { addFix(d, 4, "A"); },
       "The markers do not have consecutive ids in the problem definition."},
      {"artificial numbers overlap",
       [](VhProbDefData& d) {
         // With the real markers gone, the two pairs use ids 2, 1 and other ids 3, 3. The numbers
         // start at 1 and leave no gap, but 3 is taken twice, which also counts as not
         // consecutive.
         d.setRealMarkers(VtArray<VhPDDRealMarker*>());
         addArtificial(d, 2, 3, "A", "A");
         addArtificial(d, 1, 3, "A", "A");
       },
       "The markers do not have consecutive ids in the problem definition."},
      {"one fix marker on a missing body", [](VhProbDefData& d) { addFix(d, 3, "Gone"); },
       "Fix marker (3) references a body (Gone) that does not exist in the problem definition."},
      {"two fix markers on missing bodies",
       [](VhProbDefData& d) {
         // Marker 4 sits on the existing body A and is left out of the message. The two lists run
         // in parallel: 3 goes with Gone and 5 with Lost.
         addFix(d, 3, "Gone");
         addFix(d, 4, "A");
         addFix(d, 5, "Lost");
       },
       "Fix markers (3,5) reference bodies (Gone,Lost) that does not exist in the problem definition."},
      {"one real marker", [](VhProbDefData& d) { d.realMarkers[1]->bodyName = "Gone"; },
       "Real marker 2 references a body (Gone) that does not exist in the problem definition."},
      {"two real markers",
       [](VhProbDefData& d) {
         // With a single offender the message names the body, but with two the real-marker form
         // lists the ids alone, unlike the one for fix markers.
         d.realMarkers[0]->bodyName = "Gone";
         d.realMarkers[1]->bodyName = "Lost";
       },
       "Real markers 1, 2 reference bodies that does not exist in the problem definition."},
      {"one double marker", [](VhProbDefData& d) { addDouble(d, 3, 0, "Gone"); },
       "Double marker 3 references a body that does not exist in the problem definition."},
      {"two double markers",
       [](VhProbDefData& d) {
         // The double-marker messages give no body name, neither for one offender nor for two.
         addDouble(d, 3, 0, "Gone");
         addDouble(d, 4, 0, "Lost");
       },
       "Double markers 3, 4 reference bodies that does not exist in the problem definition."},
      {"one artificial marker", [](VhProbDefData& d) { addArtificial(d, 3, 4, "A", "Gone"); },
       "Artificial marker (3) references a body (A,Gone) that does not exist in the problem definition."},
      {"two artificial markers",
       [](VhProbDefData& d) {
         // One missing end is enough to report a pair, and both of its names are printed, as in
         // (Gone,A). Pair 5/6 has both bodies and is skipped, and a reported pair is identified by
         // its first id, so the list reads 3,7.
         addArtificial(d, 3, 4, "Gone", "A");
         addArtificial(d, 5, 6, "A", "B");
         addArtificial(d, 7, 8, "B", "Lost");
       },
       "Artificial markers (3,7) reference bodies (Gone,A),(B,Lost) that does not exist in the problem "
       "definition."},
      {"fix before real",
       [](VhProbDefData& d) {
         // A real and a fix marker are both on missing bodies; the fix marker is reported although
         // it was added last.
         d.realMarkers[0]->bodyName = "Gone";
         addFix(d, 3, "Lost");
       },
       "Fix marker (3) references a body (Lost) that does not exist in the problem definition."},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test and not once per case, so the process-wide chain has to be emptied
    // here.
    VtGlobalExceptionHandler().clear();
    VhProbDefData d = valid();
    c.change(d);
    // This copy is compared after validate() to show that validation leaves the definition as it
    // was, on failure as well.
    VhProbDefData before(d);
    d.validate();
    EXPECT_EQ(c.message, newestMessage()) << c.what;
    // Validation stops at the first broken rule, so there is one message at most, and none for the
    // cases that validate.
    EXPECT_LE(messages().size(), 1u) << c.what;
    EXPECT_TRUE(d == before) << c.what;
  }
}

TEST_F(ProbDefCheck, StandingErrorStopsValidationAfterParents) {
  VtReportError("earlier");
  VhProbDefData d = valid();
  // Variables 1, 2, 9 would normally be reported as not consecutive. With an error already
  // standing, that message must not appear.
  addVar(d, 9, "gap");
  d.validate();
  EXPECT_EQ(std::vector<std::string>{"earlier"}, messages());
}

TEST_F(ProbDefCheck, ValidateStructureAllowsGapsButNotBrokenReferences) {
  struct Case {
    const char* what;
    std::function<void(VhProbDefData&)> change;
    std::string message;
  };
  // The first two cases leave gaps in the numbering, which validate() refuses and
  // validateStructure() accepts. The others break references or uniqueness and give the same
  // wording as validate().
  const std::vector<Case> cases = {
      {"variables 1, 2, 4", [](VhProbDefData& d) { addVar(d, 4, "z"); }, ""},
      {"markers 1, 2, 5", [](VhProbDefData& d) { addReal(d, 5, "B"); }, ""},
      {"missing parent", [](VhProbDefData& d) { d.addBody("Bar", "Foo", 3); },
       "The parent (Foo) of body 'Bar' does not exist."},
      {"variable names", [](VhProbDefData& d) { addVar(d, 3, "x"); },
       "The system variables do not have unique names in the problem definition."},
      {"body names", [](VhProbDefData& d) { d.addBody("A", VhReferenceSystemZero, 3); },
       "Body A occurs more than once in the problem definition."},
      {"marker body", [](VhProbDefData& d) { addReal(d, 3, "Foo"); },
       "Real marker 3 references a body (Foo) that does not exist in the problem definition."},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhProbDefData d = valid();
    c.change(d);
    d.validateStructure();
    std::vector<std::string> want;
    if (!c.message.empty()) want.push_back(c.message);
    EXPECT_EQ(want, messages()) << c.what;
  }
  // A standing error does not stop it.
  VtGlobalExceptionHandler().clear();
  // The earlier error stays and the missing parent is added to it, which makes two messages,
  // whereas validate() gives up its later checks in this situation.
  VtReportError("earlier");
  VhProbDefData d = valid();
  d.addBody("Bar", "Foo", 3);
  d.validateStructure();
  EXPECT_EQ(2u, messages().size());
}

TEST_F(ProbDefCheck, CheckRealMarkers) {
  struct Case {
    const char* what;
    std::function<void(VhProbDefData&)> change;
    std::string message;
  };
  std::vector<Case> cases = {
      {"fine", [](VhProbDefData&) {}, ""},
      {"missing body", [](VhProbDefData& d) { d.realMarkers[1]->bodyName = "Gone"; },
       "Marker 2 is on body Gone which does not exist."},
      {"id 0", [](VhProbDefData& d) { d.realMarkers[0]->id = 0; }, "Invalid marker ID: 0"},
      {"first failure wins",
       [](VhProbDefData& d) {
         // Both markers are wrong. Had the check gone on to marker 2, its message would be the
         // newest one.
         d.realMarkers[0]->id = -1;
         d.realMarkers[1]->bodyName = "Gone";
       },
       "Invalid marker ID: -1"},
  };
  for (const Case& c : cases) {
    VhProbDefData d = valid();
    c.change(d);
    // The check reports to the handler it is given. A local one keeps the results apart, and the
    // global chain must still be empty afterwards.
    VtExceptionHandler handler;
    d.checkRealMarkers(handler);
    // There is no newest entry when nothing was reported, so a null pointer stands for the empty
    // message of the passing case.
    VtExceptionHandler::Entry* e = handler.newestEntry();
    EXPECT_EQ(c.message, e ? std::string(e->message().chars()) : std::string()) << c.what;
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << c.what;
  }
}

TEST_F(ProbDefCheck, ComparisonLooksAtIncludes) {
  VhProbDefData a = valid(), b = valid();
  EXPECT_TRUE(a == a);
  EXPECT_TRUE(a == b);
  // The two includes differ in the file name alone, which is enough to make the definitions
  // unequal.
  a.addInclude("x.pdf", "_R", 0, -1);
  b.addInclude("y.pdf", "_R", 0, -1);
  EXPECT_FALSE(a == b);
  b.clearIncludes();
  b.addInclude("x.pdf", "_R", 0, -1);
  EXPECT_TRUE(a == b);
  // Same file and offsets, but a null suffix against "_R": the suffix takes part in the comparison
  // too.
  b.includeEntries()[0]->bodyNameSuffix = VtStr();
  EXPECT_FALSE(a == b);
}

}  // namespace
