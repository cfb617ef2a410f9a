/*
 * Configures VhpAnalyzeManager from small hand-built documents and checks how it splits bodies
 * into sub-problems, answers lookups and treats bad input. Most tests start from twoTrees(),
 * change one detail, and pass the result through the fixture's configure(), which hands the four
 * parts of a SolverDocs and the global exception handler to the manager. Errors gather in that
 * shared handler, so it is emptied before each test and again for each refused document. Two kinds
 * of failure are told apart: a refused document leaves the previous configuration in place, while
 * a failure during the build leaves the manager empty.
 */
#include "solver/VhpAnalyzeManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "solver/tests/SolverDocs.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::SolverDocs;

class VhpAnalyzeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  bool configure(VhpAnalyzeManager& m, const SolverDocs& d) {
    return m.configure(d.pd, d.bd, d.limits, d.search, VtGlobalExceptionHandler());
  }
};

// Two trees: Hip (variables 1-3) → Leg (4); Box (5, 6) alone.
SolverDocs twoTrees() {
  SolverDocs d;
  for (int v = 1; v <= 6; ++v) d.var(v, ("v" + std::to_string(v)).c_str());
  // Each pair is a channel and the id of the variable that drives it, so {6, 3} puts variable 3 on
  // channel 6 of Hip. The three numbers at the end are the base offset from the parent.
  d.body("Hip", "ReferenceSystemZero", 1, {{1, 1}, {2, 2}, {6, 3}}, 0, 0, 1);
  d.body("Leg", "Hip", 2, {{4, 4}}, 0, -0.5f, 0);
  d.body("Box", "ReferenceSystemZero", 3, {{1, 5}, {2, 6}});
  d.real(1, "Hip", 0.1f, 0, 0);
  d.real(2, "Leg", 0, -0.2f, 0);
  d.real(3, "Box", 0, 0, 0.1f);
  return d;
}

TEST_F(VhpAnalyzeManagerTest, NewManagerIsEmpty) {
  VhpAnalyzeManager m;
  EXPECT_EQ(0, m.maxMarkerId());
  EXPECT_EQ(0, m.realMarkerCount());
  EXPECT_EQ(0, m.sysVarCount());
  EXPECT_FALSE(m.isConfigured());
  EXPECT_TRUE(m.isEmpty());
  // Lookups by id give null or false before the first configuration, so callers may query without
  // checking isConfigured().
  EXPECT_EQ(nullptr, m.marker(1));
  EXPECT_EQ(nullptr, m.findBoneById(1));
  EXPECT_FALSE(m.isVariableSelected(1));
  VpOptimizerSettings s;
  m.settings(s);
  EXPECT_EQ(0, s.maxInnerIterations);
}

TEST_F(VhpAnalyzeManagerTest, SplitsIntoIndependentSubProblems) {
  VhpAnalyzeManager m;
  SolverDocs d = twoTrees();
  ASSERT_TRUE(configure(m, d)) << pvtest::messages().size();
  EXPECT_TRUE(m.isConfigured());
  EXPECT_EQ(2, m.subProblemCount());
  // Leg hangs from Hip, so their markers 1 and 2 land together in sub-problem 0, and Box gets 1.
  EXPECT_EQ(0, m.markerSubProblem(1));
  EXPECT_EQ(0, m.markerSubProblem(2));
  EXPECT_EQ(1, m.markerSubProblem(3));
  EXPECT_EQ(1, m.boneSubProblem(3));
  EXPECT_STREQ("Leg", m.findBoneById(2)->name);
  EXPECT_EQ(m.findBoneById(3), m.findBoneByName("Box"));
  EXPECT_EQ(m.findBoneByName("Leg"), m.markerBone(2));
  EXPECT_EQ(VpMarkerReal, m.markerType(1));
  EXPECT_TRUE(m.isMarkerValid(3));
  EXPECT_EQ(1, m.isMarkerEnabled(3));
  // The document stores floats and the manager doubles. The expected value is therefore -0.2f
  // widened; the double literal -0.2 would not compare equal.
  EXPECT_EQ(double(-0.2f), m.localPosition(2)->y);
  EXPECT_EQ(6, m.selectedVariableCount());
  EXPECT_EQ(3, m.realMarkerCount());

  // A shared variable makes one sub-problem.
  SolverDocs shared = twoTrees();
  // bodyMaps[2] is Box. Its channel 2 now follows variable 4, which also moves Leg, so neither
  // tree can be solved without the other.
  shared.pd.bodyMaps[2]->setVariableMapping(2, 4);
  ASSERT_TRUE(configure(m, shared));
  EXPECT_EQ(1, m.subProblemCount());

  // Roots 0 and 2 coupled, root 1 alone: root 1 first, then 0 and 2.
  SolverDocs three = twoTrees();
  three.var(7, "v7");
  // Cup takes variable 1 from Hip, giving the groups {Hip, Leg, Cup} and {Box}. Box gets index 0
  // although Hip was declared first, so the first body must not be assumed to be in sub-problem 0.
  three.body("Cup", "ReferenceSystemZero", 4, {{1, 7}, {2, 1}});
  three.real(4, "Cup");
  ASSERT_TRUE(configure(m, three));
  ASSERT_EQ(2, m.subProblemCount());
  EXPECT_EQ(0, m.markerSubProblem(3));
  EXPECT_EQ(1, m.markerSubProblem(1));
  EXPECT_EQ(1, m.markerSubProblem(4));

  // An artificial or a double marker between the trees joins them.
  SolverDocs art = twoTrees();
  art.artificial(4, 5, "Leg", "Box");
  ASSERT_TRUE(configure(m, art));
  EXPECT_EQ(1, m.subProblemCount());
  EXPECT_EQ(0, m.markerSubProblem(5));
  EXPECT_EQ(4, m.pairedMarkerId(5));
  SolverDocs twin = twoTrees();
  // Marker 4 on Box doubles marker 1 on Hip. The pairing can be read from either end, as the
  // checks on 4 and 1 show.
  twin.twin(4, 1, "Box");
  ASSERT_TRUE(configure(m, twin));
  EXPECT_EQ(1, m.subProblemCount());
  EXPECT_EQ(1, m.pairedMarkerId(4));
  EXPECT_EQ(4, m.pairedMarkerId(1));
  EXPECT_EQ(VpMarkerDouble, m.markerType(4));
}

TEST_F(VhpAnalyzeManagerTest, VariablesLimitsAndSettings) {
  SolverDocs d = twoTrees();
  d.var(8, "gap");  // variable 7 does not exist, 8 moves nothing
  // The arguments are variable, mode, lower and upper. The document modes 0, 1, 2 and 3 read back
  // from limitMode() as 0, 1, -1 and 2.
  d.limit(1, 1, 0, 1.5f);
  d.limit(2, 2, -0.5f, 0);
  d.limit(3, 3, -1, 1);
  d.limit(4, 0, 0, 0);
  VhSysVarLimit soft(5);
  soft.mode = 1;
  soft.upper = 2;
  soft.upperWeight = 0.25f;
  d.limits.addLimit(soft);
  VhpAnalyzeManager m;
  ASSERT_TRUE(configure(m, d));
  // The count follows the highest id, not the seven variables declared. The table is indexed by id
  // - 1, so entry 6 stands for the absent variable 7 and entry 7 for variable 8.
  EXPECT_EQ(8, m.sysVarCount());
  EXPECT_EQ(-1, m.data()->sysVarIds[6].analysisIndex);
  EXPECT_EQ(0, m.data()->sysVarIds[7].localId);
  // Variable 8 exists but belongs to no sub-problem, so selecting it has no effect and its limit
  // cannot be set.
  m.selectVariable(8);
  EXPECT_FALSE(m.isVariableSelected(8));
  EXPECT_FALSE(m.setUpperLimit(8, 1.0f));
  EXPECT_EQ(1, m.limitMode(1));
  EXPECT_EQ(-1, m.limitMode(2));
  EXPECT_EQ(2, m.limitMode(3));
  EXPECT_EQ(0, m.limitMode(4));
  // Limits added without a weight read back as -1; variable 5 carries its own weight of 0.25.
  EXPECT_EQ(-1.0f, m.upperSoftness(1));
  EXPECT_EQ(0.25f, m.upperSoftness(5));
  EXPECT_EQ(-1.0f, m.lowerSoftness(2));

  VpOptimizerSettings s;
  m.settings(s);
  // The defaults are float constants widened to double, so the expected values must be widened the
  // same way to match exactly.
  EXPECT_EQ(double(1e-7f), s.gradientTolerance);
  EXPECT_EQ(0.0, s.stepTolerance);
  EXPECT_EQ(double(0.03f), s.initialStep);
  EXPECT_EQ(double(5e-5f), s.lineSearchTolerance);
  EXPECT_EQ(200, s.maxInnerIterations);
  EXPECT_EQ(0, s.iterationBudget);
  EXPECT_EQ(2000.0, s.limitWeight);
  m.setGradientTolerance(0.5);
  // Checked on the second sub-problem, because the setter has to reach further than the first.
  EXPECT_EQ(0.5, m.data()->analyses[1]->optimiser.gradientTolerance);

  // Setters refuse values that are not numbers.
  EXPECT_FALSE(m.setMeasuredPosition(1, NAN, 0, 0));
  EXPECT_TRUE(m.setMeasuredPosition(1, 1, 2, 3));
  EXPECT_EQ(2.0, m.measuredPosition(1)->y);
  // Finite values can be refused as well: a negative weight is one. A marker id beyond the last is
  // refused too, and its ray count is 0.
  EXPECT_FALSE(m.setMarkerWeight(1, -1));
  EXPECT_FALSE(m.setVariableWeight(1, INFINITY));
  EXPECT_FALSE(m.setLocalPosition(99, 0, 0, 0));
  EXPECT_EQ(0, m.rayCount(99));
  m.deselectAllVariables();
  EXPECT_EQ(0, m.selectedVariableCount());
  m.selectVariable(2);
  EXPECT_TRUE(m.isVariableSelected(2));
}

// One way to break a good document: spoil edits a fresh twoTrees(), and message is the exact text
// expected as the first error.
struct Refusal {
  const char* message;
  std::function<void(SolverDocs&)> spoil;
};

TEST_F(VhpAnalyzeManagerTest, RefusedDocumentsKeepTheLastConfiguration) {
  const std::vector<Refusal> cases = {
      {"Marker 3 is on body Foo which does not exist.",
       [](SolverDocs& d) { d.pd.realMarkers[2]->bodyName = "Foo"; }},
      {"Body \"Arm\" is in the problem definition but not in the body definition.",
       [](SolverDocs& d) {
         // body() enters Arm in both definitions. Taking the last entry out of the body definition
         // again leaves Arm in the problem definition only.
         d.body("Arm", "Hip", 9, {});
         delete d.bd.bodies.last();
         d.bd.bodies.setCount(d.bd.bodies.count() - 1);
       }},
      {"There are limits for sysvar 9, but the last sysvar in the probdef is 7\n",
       [](SolverDocs& d) {
         d.var(7, "v7");
         d.limit(9, 1, 0, 1);
       }},
      {"The parent (Hip) of body 'Leg' does not exist.",
       [](SolverDocs& d) {
         // Hip is renamed in both definitions and on its marker, so that Leg's parent is the only
         // name left dangling.
         d.pd.bodyMaps[0]->name = "Pelvis";
         d.bd.bodies[0]->name = "Pelvis";
         d.pd.realMarkers[0]->bodyName = "Pelvis";
       }},
      {"The body name 'ReferenceSystemZero' is reserved in the problem definition.",
       [](SolverDocs& d) { d.body("ReferenceSystemZero", "ReferenceSystemZero", 9, {}); }},
      {"The parents of body 'A' form a loop in the problem definition.",
       [](SolverDocs& d) {
         // A and B name each other as parent, so a walk from A up to its root would never end
         // without a loop check. The timed wait below exists for this kind of input.
         d.body("A", "B", 7, {});
         d.body("B", "A", 8, {});
         d.artificial(4, 5, "A", "Box");
       }},
      {"Body 'Leg' uses system variable 12, which is not in the problem definition.",
       [](SolverDocs& d) { d.pd.bodyMaps[1]->setVariableMapping(4, 12); }},
      {"Body 'Leg' uses system variable 0, which is not in the problem definition.",
       [](SolverDocs& d) { d.pd.bodyMaps[1]->type = 1; }},
      {"Double marker 4 is paired with marker 6, which is not a real or fix marker.",
       [](SolverDocs& d) { d.twin(4, 6, "Box"); }},
      {"Marker 1 is paired with more than one double marker.",
       [](SolverDocs& d) {
         d.twin(4, 1, "Box");
         d.twin(5, 1, "Leg");
       }},
      {"Invalid marker ID: 0", [](SolverDocs& d) { d.fix(0, "Box"); }},
  };
  for (const Refusal& c : cases) {
    VtGlobalExceptionHandler().clear();
    VhpAnalyzeManager m;
    SolverDocs good = twoTrees();
    ASSERT_TRUE(configure(m, good));
    // A marked value and a marker address from the good configuration. Both survive only if the
    // refused attempt leaves the existing analyses untouched instead of rebuilding them.
    m.data()->analyses[0]->values[0] = 0.75;
    VpMarker* before = m.marker(2);
    VtReportError("stale");  // an old error must not stop or count
    SolverDocs bad = twoTrees();
    c.spoil(bad);
    // Run on a second thread so that an endless loop shows up as a timeout.
    auto done = std::async(std::launch::async, [&] { return configure(m, bad); });
    if (done.wait_for(std::chrono::milliseconds(pvtest::waitMs())) != std::future_status::ready) {
      ADD_FAILURE() << "configuration did not end: " << c.message;
      // The future from std::async blocks in its destructor until the task ends, so returning from
      // here would hang. _Exit() ends the process without running destructors.
      std::_Exit(1);
    }
    EXPECT_FALSE(done.get()) << c.message;
    std::vector<std::string> msgs = pvtest::messages();
    ASSERT_FALSE(msgs.empty());
    // The first message has to be the new one, which also shows that the stale error is not listed
    // ahead of it.
    EXPECT_EQ(c.message, msgs[0]);
    EXPECT_TRUE(m.isConfigured()) << c.message;
    EXPECT_EQ(2, m.subProblemCount());
    EXPECT_EQ(3, m.realMarkerCount());
    EXPECT_EQ(before, m.marker(2));
    EXPECT_EQ(0.75, m.data()->analyses[0]->values[0]);
  }
  // A stale error alone does not stop a configuration.
  VtGlobalExceptionHandler().clear();
  VtReportError("stale");
  VhpAnalyzeManager m;
  EXPECT_TRUE(configure(m, twoTrees()));
}

TEST_F(VhpAnalyzeManagerTest, BuildFailuresAndUnusualShapes) {
  VhpAnalyzeManager m;
  ASSERT_TRUE(configure(m, twoTrees()));
  // Marker 3 now sits on Box and on Hip. This is found only while building, so the earlier
  // configuration is lost, unlike with the refused documents above.
  SolverDocs dup = twoTrees();
  dup.real(3, "Hip");
  dup.real(4, "Hip");
  dup.pd.realMarkers[3]->id = 3;
  dup.bd.realMarkers[3]->id = 3;
  EXPECT_FALSE(configure(m, dup));
  EXPECT_FALSE(pvtest::messages().empty());
  EXPECT_FALSE(m.isConfigured());
  EXPECT_TRUE(m.isEmpty());
  EXPECT_EQ(0, m.maxMarkerId());

  // Variables without bodies: configured into no sub-problem.
  SolverDocs none;
  none.var(1, "x");
  EXPECT_TRUE(configure(m, none));
  // isConfigured() and isEmpty() answer different questions: the document was accepted, yet it
  // produced nothing to solve.
  EXPECT_TRUE(m.isConfigured());
  EXPECT_TRUE(m.isEmpty());
  EXPECT_EQ(1, m.sysVarCount());

  // A prop of constant transforms: a sub-problem without variables.
  SolverDocs prop = twoTrees();
  prop.body("Prop", "ReferenceSystemZero", 5, {}, 1, 2, 3);
  prop.real(4, "Prop");
  ASSERT_TRUE(configure(m, prop));
  EXPECT_EQ(3, m.subProblemCount());
  EXPECT_EQ(0u, m.data()->analyses[m.markerSubProblem(4)]->variables.count);
  EXPECT_DOUBLE_EQ(3.0, m.findBoneByName("Prop")->base.translation.z);

  // Reconfiguring and resetting.
  ASSERT_TRUE(configure(m, twoTrees()));
  // reset() drops the sub-problems and variables but leaves isConfigured() true, so that flag
  // alone does not mean there is anything to solve.
  m.reset();
  EXPECT_TRUE(m.isEmpty());
  EXPECT_TRUE(m.isConfigured());
  EXPECT_EQ(0, m.sysVarCount());
}

}  // namespace
