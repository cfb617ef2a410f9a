/*
 * Exercises the analyse manager on small documents built in code, from solving and start values to
 * refused input and ray handling. The solving tests share one path: docs describes two independent
 * bodies, configure loads them, and target evaluates a known pose and stores the predicted markers
 * as the measured ones, so that pose has no marker error. Failures are read back from the global
 * exception handler, which is why it is cleared before each test. Sub-problem indices count from 0
 * in calls but from 1 in messages, and variables are numbered from 1 while vector entries start at
 * 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "motion/VaBodyMap.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaTransform.h"
#include "solver/VhpAnalyzeManager.h"
#include "solver/VpBodyMaps.h"
#include "solver/VpImageSet.h"
#include "solver/tests/SolverDocs.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::SolverDocs;

class VhpAnalyzeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

// Hip slides along X and Y (1, 2) and turns about Z (3); Box slides along
// X (4) and Y (5); two Fixed markers each.
SolverDocs docs() {
  SolverDocs d;
  for (int v = 1; v <= 5; ++v) d.var(v, ("v" + std::to_string(v)).c_str());
  d.body("Hip", "ReferenceSystemZero", 1, {{1, 1}, {2, 2}, {6, 3}});
  d.body("Box", "ReferenceSystemZero", 2, {{1, 4}, {2, 5}});
  d.fix(1, "Hip");
  d.fix(2, "Hip");
  d.fix(3, "Box");
  d.fix(4, "Box");
  // fix places its markers at the origin, where a turn would not move them. Off the axis, Hip's
  // two markers make variable 3 observable.
  d.bd.fixMarkers[0]->x = 0.5f;
  d.bd.fixMarkers[1]->y = 0.5f;
  d.bd.fixMarkers[2]->x = 0.2f;
  d.bd.fixMarkers[3]->z = 0.3f;
  return d;
}

void configure(VhpAnalyzeManager& m, const SolverDocs& d) {
  ASSERT_TRUE(m.configure(d.pd, d.bd, d.limits, d.search, VtGlobalExceptionHandler()));
}

// Fixed targets of the pose (1, 2, 0.3, −1, 0.5): the solve recovers it.
void target(VhpAnalyzeManager& m) {
  VpVector x(5);
  const double pose[5] = {1, 2, 0.3, -1, 0.5};
  x.assignFrom(pose);
  // The evaluation must come first, as it fills the predicted positions that the loop copies.
  m.evaluate(x);
  for (int id = 1; id <= 4; ++id) {
    const VpPosVector* p = m.predictedPosition(id);
    m.setMeasuredPosition(id, p->x, p->y, p->z);
  }
}

TEST_F(VhpAnalyzeFrameTest, AnalyzeSolvesEverySubProblem) {
  VhpAnalyzeManager m;
  configure(m, docs());
  target(m);
  VpVector x(5);
  m.setGradientTolerance(1e-12);
  double e = m.analyze(x, false);
  EXPECT_LT(e, 1e-12);
  const double pose[5] = {1, 2, 0.3, -1, 0.5};
  for (unsigned k = 0; k < 5; ++k) EXPECT_NEAR(pose[k], x[k], 1e-5) << k;

  // The mean of the two errors, not their sum.
  VpVector y(5);
  // Entry 0 belongs to Hip and entry 3 to Box, so both sub-problems have an error and their mean
  // differs from their sum.
  y[0] = 0.1;
  y[3] = -0.2;
  VpVector copy(y);
  double mean = m.evaluate(copy);
  VhpAnalyzeManager_LocalData* d = m.data();
  // Repeats the error computation on the values that evaluate left in each sub-problem.
  double e0 = VpBone::evaluateError(d->analyses[0]->skeleton, &d->analyses[0]->values,
                                    &d->analyses[0]->variables, nullptr, 2000.0, 0.0);
  double e1 = VpBone::evaluateError(d->analyses[1]->skeleton, &d->analyses[1]->values,
                                    &d->analyses[1]->variables, nullptr, 2000.0, 0.0);
  EXPECT_DOUBLE_EQ((e0 + e1) / 2, mean);
  m.setGradientTolerance(1e9);  // the start error alone
  // With so large a tolerance the search takes no step. Index 1 is the second sub-problem, Box, so
  // its start error must equal e1.
  EXPECT_DOUBLE_EQ(e1, m.analyzeSubProblem(copy, 1, true));
}

TEST_F(VhpAnalyzeFrameTest, StartValues) {
  SolverDocs d = docs();
  d.limit(1, 1, 0, 0.5f);  // hard upper 0.5
  // Built by hand because d.limit sets no weights. The start value −0.9 lies below the lower bound
  // −0.5 and must stay there.
  VhSysVarLimit soft(4);
  soft.mode = 2;
  soft.lower = -0.5f;
  soft.upper = 0.5f;
  soft.upperWeight = 1.0f;
  soft.lowerWeight = 1.0f;
  d.limits.addLimit(soft);
  VhpAnalyzeManager m;
  configure(m, d);
  target(m);
  m.setGradientTolerance(1e9);  // start values only: no search moves them
  // Variable 2 is entry 1 of the vector.
  m.deselectVariable(2);
  VpVector x(5);
  const double in[5] = {0.9, 0.7, 0.2, -0.9, 0.4};
  x.assignFrom(in);
  m.analyze(x, true);
  // An exact comparison is possible because 0.5 has the same value as float and as double.
  EXPECT_EQ(0.5, x[0]);   // onto the hard limit
  EXPECT_EQ(0.7, x[1]);   // unselected: as given
  EXPECT_EQ(-0.9, x[3]);  // soft limits do not clamp
  VpVector z(5);
  z.assignFrom(in);
  // Without start values the selected variables begin at 0, while the unselected one keeps its
  // input 0.7.
  m.analyze(z, false);
  EXPECT_EQ(0.7, z[1]);
  EXPECT_EQ(0.0, z[2]);  // selected ones start from 0
}

TEST_F(VhpAnalyzeFrameTest, FailuresLeaveTheValues) {
  struct Case {
    const char* what;
    std::function<double(VhpAnalyzeManager&, VpVector&)> run;
    const char* message;
    // Indices from 0. An entry the case itself makes non-finite is left out, since it no longer
    // equals the input.
    std::vector<unsigned> kept;  // entries of the failing sub-problem
  };
  const double nan = std::nan("");
  // Entries 0 to 2 belong to Hip, sub-problem 1, and entries 3 and 4 to Box, sub-problem 2. In the
  // first case x[4] is NaN, so Box fails and only entry 3 can be compared; Hip's entries are not
  // listed, as its own solve may move them. The infinite prior weight must leave all five entries
  // alone. In the last case index 2 is the first one past the two sub-problems.
  const std::vector<Case> cases = {
      {"value not finite",
       [=](VhpAnalyzeManager& m, VpVector& x) {
         x[4] = nan;
         return m.analyze(x, true);
       },
       "Sub-problem 2 could not be analysed: its values are not finite.",
       {3}},
      {"reference not finite",
       [=](VhpAnalyzeManager& m, VpVector& x) {
         VpVector ref(5);
         // Variable 1 belongs to Hip, so here the first sub-problem is the one that fails.
         ref[0] = nan;
         return m.analyze(x, true, &ref, 0.1);
       },
       "Sub-problem 1 could not be analysed: its values are not finite.",
       {0, 1, 2}},
      {"prior weight not finite",
       [=](VhpAnalyzeManager& m, VpVector& x) { return m.analyze(x, false, nullptr, INFINITY); },
       "Sub-problem 2 could not be analysed: its values are not finite.",
       {0, 1, 2, 3, 4}},
      {"error not finite",
       [=](VhpAnalyzeManager& m, VpVector& x) {
         m.measuredPosition(3)->x = nan;  // past the setter's check
         return m.analyze(x, false);
       },
       "Sub-problem 2 could not be analysed: its values are not finite.",
       {3, 4}},
      {"evaluate not finite",
       [=](VhpAnalyzeManager& m, VpVector& x) {
         x[0] = INFINITY;
         return m.evaluate(x);
       },
       "Sub-problem 1 could not be analysed: its values are not finite.",
       {1, 2}},
      {"sub-problem index",
       [](VhpAnalyzeManager& m, VpVector& x) { return m.analyzeSubProblem(x, 2, true); },
       "There is no sub-problem to analyse.",
       {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    // A new manager per case, because a case may leave a NaN in a marker or other state that would
    // spoil the next one.
    VhpAnalyzeManager m;
    configure(m, docs());
    target(m);
    VpVector x(5);
    const double in[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
    x.assignFrom(in);
    double e = c.run(m, x);
    // −1 marks a failed analysis.
    EXPECT_EQ(-1.0, e) << c.what;
    ASSERT_FALSE(pvtest::messages().empty()) << c.what;
    EXPECT_EQ(c.message, pvtest::messages()[0]) << c.what;
    // The failure must not leave non-finite predicted positions behind, even when the input held a
    // NaN.
    for (int id = 1; id <= 4; ++id) {
      const VpPosVector* p = m.predictedPosition(id);
      EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z)) << c.what;
    }
    // The failing sub-problem's values stay as given.
    for (unsigned k : c.kept) EXPECT_EQ(in[k], x[k]) << c.what << " " << k;
  }

  // No sub-problem at all.
  SolverDocs none;
  // A variable without a body gives the manager nothing to solve.
  none.var(1, "x");
  VhpAnalyzeManager m;
  configure(m, none);
  VpVector x(1);
  x[0] = 0.25;
  // Each entry point must report failure and leave x alone, including analyzeFromZero, which would
  // otherwise start from zeros.
  for (double e : {m.analyze(x, true), m.analyze(x, false), m.analyzeVariant(x, true), m.evaluate(x),
                   m.evaluateWithLimitWeight(x, 1.0), m.analyzeFromZero(x, false)})
    EXPECT_EQ(-1.0, e);
  EXPECT_EQ(0.25, x[0]);
  EXPECT_EQ("There is no sub-problem to analyse.", pvtest::messages()[0]);
}

VhRDFrame rawFrame(int cameras) {
  VhRDFrame f;
  f.number = 1;
  f.setCameraCount(cameras);
  for (int j = 0; j < cameras; ++j) f.cameras[j] = new VhRDCamera(j + 1);
  return f;
}

TEST_F(VhpAnalyzeFrameTest, RaysFrameInputAndRayCounts) {
  SolverDocs d;
  d.var(1, "x");
  d.body("A", "ReferenceSystemZero", 1, {{1, 1}});
  d.real(1, "A");
  d.real(2, "A");
  VhpAnalyzeManager m;
  configure(m, d);
  VhRDFrame f = rawFrame(2);
  f.cameras[0]->globs.append(VhRDGlob{5, 250, 260});
  GlobIdList list;
  VhGIDFrameCam* rec = list.newFrameCam(1, 1, 1);
  // Glob 0 of camera 1 is identified as marker 2.
  rec->ids[0] = 2;
  VtDArray<VpCamera*> none;
  m.computeUnweightedRaysFromFrame(f, list, none);  // no calibration: no ray
  EXPECT_EQ(0, m.rayCount(2));
  EXPECT_EQ(1, m.marker(1)->id);
  EXPECT_EQ(2, m.marker(2)->id);

  VhRawData raw;
  raw.addFrame(f);
  VhpFrameInput input;
  input.rawData = &raw;
  input.globIds = &list;
  input.cameras = &none;
  // A fixed point stands in for a measurement: marker 1 ends up with two rays and takes the given
  // position as measured.
  input.fixedPoints.append(VhpFixedPoint{1, 0.5f, -1.0f, 2.0f});
  input.fixedPoints.append(VhpFixedPoint{7, 1, 1, 1});  // no such marker
  m.setWeightedFrameInput(input, 1);
  EXPECT_EQ(2, m.rayCount(1));
  EXPECT_EQ(-1.0, m.measuredPosition(1)->y);
  EXPECT_EQ(1.0, m.marker(1)->rays[1].weight);
  EXPECT_EQ(0.0, m.marker(1)->rays[1].origin.x);
  m.setUnweightedFrameInput(input, 9);  // no raw frame 9: an empty set
  EXPECT_EQ(0, m.rayCount(2));

  // Rays, ray weights and ray points are parallel lists and must shrink together.
  EXPECT_TRUE(m.setRayCount(1, 0));
  EXPECT_EQ(0, m.marker(1)->rays.count());
  EXPECT_EQ(0, m.marker(1)->rayWeights.count());
  EXPECT_EQ(0, m.marker(1)->rayPoints.count());
  EXPECT_FALSE(m.setRayCount(99, 1));
  m.setRayCount(1, 1);
  // With one ray, slot 0 exists and slot 1 does not. The NaN weight is refused for its value, the
  // call with slot 1 for its index, and the accepted weight 2 must survive that refusal.
  EXPECT_FALSE(m.setRay(1, 0, VpImage_t(NAN, VpPosVector(0, 0, 0), VpPosVector(1, 0, 0))));
  EXPECT_TRUE(m.setRay(1, 0, VpImage_t(2, VpPosVector(0, 0, 1), VpPosVector(1, 0, 0))));
  EXPECT_FALSE(m.setRay(1, 1, VpImage_t()));
  EXPECT_EQ(2.0, m.marker(1)->rays[0].weight);
  // Freed last, because input.globIds points to this list.
  list.deleteAll();
}

TEST_F(VhpAnalyzeFrameTest, WorldToMarkerLocalOnTwistAndStretch) {
  // Type 1 twists, 2 stretches and 3 does both, so bit 2 tells whether the stretch variable
  // matters.
  for (int type : {1, 2, 3}) {
    SolverDocs d;
    for (int v = 1; v <= 3; ++v) d.var(v, ("v" + std::to_string(v)).c_str());
    VhPDDBodyMap* b = d.body("Arm", "ReferenceSystemZero", 1, {{4, 1}}, 0.5f, 0, 0);
    b->type = type;
    b->typeOneVar = 2;
    b->typeTwoVar = 3;
    // Deliberately not of unit length: (0, 3, 4) has length 5.
    d.bd.bodies[0]->direction = VtPoint(0, 3, 4);
    d.bd.bodies[0]->typeOneLength = 0.8f;
    d.bd.bodies[0]->typeTwoValue = 1.25f;
    d.real(1, "Arm");
    VhpAnalyzeManager m;
    configure(m, d);
    VpVector x(3);
    const double vals[3] = {0.4, 0.7, 0.3};
    x.assignFrom(vals);
    m.evaluate(x);
    VpBone* bone = m.findBoneByName("Arm");
    VpPosVector local(0.2, -0.3, 0.6), out(9, 9, 9);
    // Carries a local point out to the world with the solver's own forward mapping;
    // worldToMarkerLocal must then bring it back.
    VpPosVector world = VpBoneLocalToWorld(bone->world, bone, m.data()->analyses[0]->values, local);
    ASSERT_TRUE(m.worldToMarkerLocal(out, 1, bone->world, x, world));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(local[i], out[i], 1e-12) << type;
    if (type & 2) {
      VpVector collapse(x);
      // The base value 1.25 plus −1.25 gives a stretch of 0, which has no inverse. The call must
      // return false and leave the output at its preset 9.
      collapse[2] = -1.25;  // the axis shrinks to nothing
      VpPosVector keep(9, 9, 9);
      EXPECT_FALSE(m.worldToMarkerLocal(keep, 1, bone->world, collapse, world));
      EXPECT_EQ(9.0, keep.x);
    }
  }
}

TEST_F(VhpAnalyzeFrameTest, BodyMapsFromTheProblemDefinition) {
  SolverDocs d;
  for (int v = 1; v <= 4; ++v) d.var(v, ("v" + std::to_string(v)).c_str());
  VhPDDBodyMap* a = d.body("A", "ReferenceSystemZero", 7, {{1, 1}, {6, 2}});
  VhPDDMapping comb;
  comb.varId = -1;  // a combination without pairs: its constant alone
  comb.constant = 0.5f;
  // Slot 1 is code 2, the slide along Y, which no variable drives so far.
  a->setMapping(1, comb);
  VaExtBodyMap* map = makeExtBodyMap(*a);
  EXPECT_EQ(7, map->bodyId);
  // A body map holds six transforms even when fewer slots are driven.
  ASSERT_EQ(6, map->count());
  int combos = 0;
  for (VaUnlockedTransform* t : *map)
    if (t->isCombination()) {
      ++combos;
      auto* c = dynamic_cast<VaSysVarComb*>(t);
      ASSERT_NE(nullptr, c);
      EXPECT_EQ(0.5f, c->constant);
      EXPECT_EQ(0, c->numTerms());
    }
  EXPECT_EQ(1, combos);
  delete map;

  VhPDDBodyMap* still = d.body("S", "A", 8, {});
  VaExtBodyMap* undriven = makeExtBodyMap(*still);
  ASSERT_EQ(6, undriven->count());
  // Not the order of the codes: the turns come as Z, Y, X, although codes 4 to 6 stand for X, Y,
  // Z.
  const int canonical[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}};  // tx ty tz rz ry rx
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(canonical[i][0] == 1, (*undriven)[i]->isRotation()) << i;
    EXPECT_EQ(canonical[i][1], (*undriven)[i]->axis) << i;
  }
  delete undriven;

  // A refused body map keeps its message; the others are added and the variables recounted.
  d.body("Zero", "A", 0, {{1, 4}});
  // Reuses graphic number 7, which body A already has; the body before it has number 0. Both are
  // refused, which accounts for the two messages.
  d.body("Twice", "A", 7, {{1, 3}});
  VaGraphicMapping mapping;
  EXPECT_FALSE(addProblemDefinitionBodyMaps(mapping, d.pd));
  EXPECT_NE(nullptr, mapping.bodyMap(7));
  EXPECT_NE(nullptr, mapping.bodyMap(8));
  // Variables 3 and 4 occur only in the refused bodies, so the recount stops at 2.
  EXPECT_EQ(2, mapping.numSysVars);
  EXPECT_EQ(2u, pvtest::messages().size());
}

}  // namespace
