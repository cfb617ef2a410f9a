/*
 * Checks how marker offsets collected over several poses move the markers' local positions. Each
 * pose adds a weighted offset to offsetSum and its weight to weightSum; applying them shifts local
 * by offsetSum / (weightSum + damping) and sets weightSum back to 0, and the undo call takes the
 * shift back. Double markers are passed over by the offsets step and moved by the deltas step. The
 * last test drives both steps through the analysis manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "solver/VhpAnalyzeManager.h"
#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/tests/SolverDocs.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const char* kRef = "ReferenceSystemZero";

struct OneBone {
  OneBone() {
    root = new VpBone(kRef, kRef, VpFrame(), nullptr, 0);
    bone = new VpBone("B", kRef, VpFrame(), root, 1);
    root->relink();
  }
  ~OneBone() { VpDestroySkeleton(root); }
  VpMarker* add(int type, const VpPosVector& local, VpMarker* pair = nullptr) {
    VpMarker* m = new VpMarker(++ids, type, local, bone, pair);
    bone->rebuildEnabledChain();
    VpSkeletonCountNeeded(root);
    return m;
  }
  VpBone *root, *bone;
  int ids = 0;
};

void expectNear(const VpPosVector& a, const VpPosVector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-15);
  EXPECT_NEAR(a.y, b.y, 1e-15);
  EXPECT_NEAR(a.z, b.z, 1e-15);
}

TEST(VpLocalPositions, DampedWeightedMean) {
  for (double damping : {0.0, 4.0}) {
    OneBone s;
    VpMarker* m = s.add(VpMarkerReal, VpPosVector(0.5, 0, 0));
    m->weight = 2;
    // Two rays make the marker count as seen, and evaluatePose gives its bone a world frame; with
    // x at 0, local and world positions agree here.
    m->rays.setCount(2);
    VpVector x(1);
    VpBone::evaluatePose(s.root, &x);
    for (double off : {1.0, 3.0}) {
      m->measured.set(0.5 + off, 0, 0);
      VpSkeletonAccumulateOffsets(s.root, x);
    }
    VpSkeletonApplyOffsets(s.root, false, damping);
    // Offsets 1 and 3 with weight 2 sum to 8 over a total weight of 4: undamped the shift is 8 / 4
    // = 2, and with damping 4 it is 8 / (4 + 4) = 1.
    expectNear(m->local, VpPosVector(damping == 0 ? 2.5 : 1.5, 0, 0));
    EXPECT_EQ(0.0, m->weightSum);
    VpSkeletonUndoShift(s.root);
    expectNear(m->local, VpPosVector(0.5, 0, 0));
  }
  // Nothing accumulated, damping 0: nothing moves; a damping that is no number neither.
  OneBone s;
  VpMarker* m = s.add(VpMarkerReal, VpPosVector(0.5, 0, 0));
  VpSkeletonApplyOffsets(s.root, false, 0.0);
  expectNear(m->local, VpPosVector(0.5, 0, 0));
  // This time an offset is waiting, so a NaN damping that got into the division would turn local
  // into NaN.
  m->offsetSum.set(1, 1, 1);
  m->weightSum = 1;
  VpSkeletonApplyOffsets(s.root, false, std::nan(""));
  VpSkeletonApplyMarkerDeltas(s.root, false, INFINITY);
  expectNear(m->local, VpPosVector(0.5, 0, 0));
}

TEST(VpLocalPositions, DirectionsDoublesAndReports) {
  OneBone s;
  VpMarker* g = s.add(VpMarkerGlobalDirection, VpPosVector(1, 0, 0));
  g->offsetSum.set(-1, 1, 0);
  g->weightSum = 1;
  VpMarker* real = s.add(VpMarkerReal, VpPosVector(0, 0, 0));
  VpMarker* dbl = s.add(VpMarkerDouble, VpPosVector(0, 0, 0), real);
  dbl->offsetSum.set(0, 0, 2);
  dbl->weightSum = 1;
  VpSkeletonApplyOffsets(s.root, false, 0.0);
  expectNear(g->local, VpPosVector(0, 1, 0));
  expectNear(g->localOffset, VpPosVector(-1, 1, 0));
  expectNear(dbl->local, VpPosVector(0, 0, 0));  // a Double marker waits for the deltas step
  EXPECT_EQ(1.0, dbl->weightSum);
  testing::internal::CaptureStdout();
  VpSkeletonApplyMarkerDeltas(s.root, true, 0.0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(0u, out.find("Marker deltas\n"));
  expectNear(dbl->local, VpPosVector(0, 0, 2));
  EXPECT_NE(std::string::npos, out.find("0  0  2  3\n"));
}

TEST(VpLocalPositions, ManagerAppliesEverySubProblem) {
  VtGlobalExceptionHandler().clear();
  pvtest::SolverDocs d;
  d.var(1, "a");
  d.var(2, "b");
  // The two bodies hang on the reference and share no variable, which splits the problem into two
  // sub-problems; the manager must reach both.
  d.body("A", kRef, 1, {{1, 1}});
  d.body("B", kRef, 2, {{1, 2}});
  d.real(1, "A");
  d.real(2, "B");
  VhpAnalyzeManager m;
  ASSERT_TRUE(m.configure(d.pd, d.bd, d.limits, d.search, VtGlobalExceptionHandler()));
  ASSERT_EQ(2, m.subProblemCount());
  for (int id : {1, 2}) {
    m.marker(id)->offsetSum.set(0, 1, 0);
    m.marker(id)->weightSum = 1;
  }
  m.applyMarkerDeltas(false, 1.0);
  // Damping 1 halves the shift, 1 / (1 + 1) = 0.5; damping 0 further down gives the full 1.
  EXPECT_EQ(0.5, m.localPosition(1)->y);
  EXPECT_EQ(0.5, m.localPosition(2)->y);
  for (int id : {1, 2}) {
    m.marker(id)->offsetSum.set(1, 0, 0);
    m.marker(id)->weightSum = 1;
  }
  m.applyMarkerOffsets(false, 0.0);
  EXPECT_EQ(1.0, m.localPosition(1)->x);
  EXPECT_EQ(1.0, m.localPosition(2)->x);
}

}  // namespace
