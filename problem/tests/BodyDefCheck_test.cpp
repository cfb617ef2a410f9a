// The checks of a body definition against its problem definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/tests/DocFileSupport.h"
#include "problem/tests/ProbDefBuilders.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using namespace pvtest;

// Tests the comparisons between a body definition and a problem definition, and the body
// definition's checks on itself. Before each test the fixture builds a matching pair with two
// bodies and six markers; a test then spoils one side and looks at the return value and at the
// messages in an exception handler. Cases in a table work on a copy of the fixture's definition,
// so that one case does not disturb the next.
class BodyDefCheck : public ProbDefTest {
 protected:
  // Arm and Hand; real 1-3, fix 4, one artificial pair 5/6.
  void SetUp() override {
    ProbDefTest::SetUp();
    problem.addBody("Arm", VhReferenceSystemZero, 1);
    problem.addBody("Hand", "Arm", 2);
    for (int id = 1; id <= 3; ++id) addReal(problem, id, "Hand");
    addFix(problem, 4, "Arm");
    addArtificial(problem, 5, 6, "Arm", "Hand");
    bodyDef.addBody(body("Arm"));
    bodyDef.addBody(body("Hand"));
    addMarkers(bodyDef.realMarkers, {1, 2, 3});
    addMarkers(bodyDef.fixMarkers, {4});
    addMarkers(bodyDef.artificialMarkers, {5, 6});
    // check() and compareBodyCount() take no problem definition and go through this pointer;
    // checkBodyCount() gets its own as an argument.
    bodyDef.probDef = &problem;
  }

  VhProbDefData problem;
  VhBodyDefData bodyDef;
};

TEST_F(BodyDefCheck, MatchingDefinitionsPass) {
  EXPECT_TRUE(problem.checkBodyDefinition(bodyDef));
  bodyDef.checkBodyCount(problem);
  bodyDef.check();
  EXPECT_TRUE(messages().empty());

  // A body that no body map names is not questioned here.
  bodyDef.addBody(body("Spare"));
  // Three bodies against two body maps still pass, because this check goes from the maps to the
  // bodies; the counts are compared by checkBodyCount().
  EXPECT_TRUE(problem.checkBodyDefinition(bodyDef));
  EXPECT_TRUE(messages().empty());
}

TEST_F(BodyDefCheck, MarkerCountsAreComparedKindByKind) {
  struct Case {
    const char* kind;
    void (*change)(VhBodyDefData&);
  } cases[] = {
      {"real", [](VhBodyDefData& d) { d.removeLastRealMarker(); }},
      {"fix", [](VhBodyDefData& d) { addMarkers(d.fixMarkers, {7}); }},
      {"double", [](VhBodyDefData& d) { addMarkers(d.doubleMarkers, {7}); }},
      {"artificial", [](VhBodyDefData& d) { d.removeMarkers({6}); }},
      // Both the real and the fix counts differ: only the first is named.
      {"real",
       [](VhBodyDefData& d) {
         // Leaves real 2 against 3 and fix 0 against 1; the comparison ends at real.
         d.removeMarkers({1, 4});
       }},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhBodyDefData d(bodyDef);
    c.change(d);
    EXPECT_FALSE(problem.checkBodyDefinition(d)) << c.kind;
    EXPECT_EQ(
        std::vector<std::string>{std::string("The number of ") + c.kind +
                                 " markers in the problem definition and body definition do not match."},
        messages());
  }
}

TEST_F(BodyDefCheck, EveryBodyMapNeedsABodyOfExactlyItsName) {
  bodyDef.bodies[0]->name = "arm";
  EXPECT_FALSE(problem.checkBodyDefinition(bodyDef));
  EXPECT_EQ(
      std::vector<std::string>{"Body \"Arm\" is in the problem definition but not in the body definition."},
      messages());
}

TEST_F(BodyDefCheck, BodyCountMismatchGivesTwoErrors) {
  bodyDef.addBody(body("Spare"));
  // The detail with the numbers is added first and the general message after it; messages() lists
  // the newest first.
  bodyDef.checkBodyCount(problem);
  EXPECT_EQ((std::vector<std::string>{
                "The body def does not match the previously loaded problem def.",
                "The number of bodies in this body def (3) does not match the number of bodies in the given "
                "problem "
                "def (2).",
            }),
            messages());
}

TEST_F(BodyDefCheck, SelfConsistencyReportsTheFirstFailure) {
  struct Case {
    const char* message;
    void (*change)(VhBodyDefData&);
  } cases[] = {
      {"There are duplicate body names in the bodydef.",
       [](VhBodyDefData& d) {
         d.bodies[1]->name = "Arm";
         d.removeMarkers({1});  // would fail later checks too
       }},
      {"The number of bodies in the bodydef does not match the problem definition.",
       [](VhBodyDefData& d) { d.addBody(body("Spare")); }},
      {"The marker ids do not start at 1 in the bodydef.",
       [](VhBodyDefData& d) {
         // Ids 2 to 7 are consecutive and still six in number, so the start is the one thing
         // wrong.
         d.renumberMarkers(VtArray<int>{2, 3, 4, 5, 6, 7});
       }},
      {"The markers are not consecutively numbered in the bodydef.",
       [](VhBodyDefData& d) { d.fixMarkers[0]->id = 5; }},
      {"The number of markers in the bodydef does not match the problem definition.",
       [](VhBodyDefData& d) {
         // The ids become 1-3, 4, 5 and 6/7: they start at 1 and have no gap, so the check gets as
         // far as the total, seven against the problem's six.
         addMarkers(d.doubleMarkers, {5});
         d.artificialMarkers[0]->id = 6;
         d.artificialMarkers[1]->id = 7;
       }},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    // The cases write through the element pointers, so the copy must have elements of its own, or
    // the duplicate "Arm" of the first case would still be there in the second. It must also keep
    // the binding, or check() would report that instead.
    VhBodyDefData d(bodyDef);
    c.change(d);
    d.check();
    EXPECT_EQ(std::vector<std::string>{c.message}, messages());
  }
}

TEST_F(BodyDefCheck, RealMarkerIdsAreCheckedOnTheGivenHandler) {
  VhBodyDefData d;
  addMarkers(d.realMarkers, {1, 0, -3});
  VtExceptionHandler handler;
  // Ends at the first id below 1: 0 is reported, -3 is not, and the one entry goes to the handler
  // passed in.
  d.checkRealMarkerIds(handler);
  ASSERT_NE(nullptr, handler.newestEntry());
  EXPECT_EQ(std::string("Invalid marker ID: 0"), handler.newestEntry()->message().chars());
  EXPECT_FALSE(handler.newestEntry()->hasNext());
  EXPECT_TRUE(messages().empty());
}

TEST_F(BodyDefCheck, UnboundProblemDefinitionIsReported) {
  bodyDef.probDef = nullptr;
  bodyDef.check();
  EXPECT_EQ(std::vector<std::string>{"No problem definition is bound to the body definition."}, messages());
  VtGlobalExceptionHandler().clear();
  // The comparison needs the binding too; without one it adds the same message and returns 1
  // instead of following the null pointer.
  EXPECT_EQ(1, bodyDef.compareBodyCount());
  EXPECT_EQ(std::vector<std::string>{"No problem definition is bound to the body definition."}, messages());
}

}  // namespace
