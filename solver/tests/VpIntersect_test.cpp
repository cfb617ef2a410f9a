/*
 * Checks the functions that find the point closest to several weighted rays, and the marker
 * measurement built on them. The result is the point with the smallest weighted sum of squared
 * distances to the rays, so the two-, three- and four-ray forms are compared with the general one
 * and their residuals with that sum. Scene then feeds the calculation from an image set: see links
 * globs to a marker, and measureMarker gathers the rays of those globs and writes the point to
 * measured. When too few usable rays are left, measured must keep its old value.
 */
#include "solver/VpIntersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "solver/VpBone.h"
#include "solver/VpCamera.h"
#include "solver/VpMarker.h"
#include "solver/VpVariableSet.h"
#include "solver/tests/PinholeCamera.h"

namespace {

VpImage_t rayThrough(const VpPosVector& from, const VpPosVector& to, double w) {
  VpPosVector d = to - from;
  d.normalize();
  return VpImage_t(w, from, d);
}

void expectNear(const VpPosVector& a, const VpPosVector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(VpIntersect, MeetingAndSkewRays) {
  VpPosVector target(0.3, -0.2, 1.1);
  for (double w2 : {0.1, 1.0, 7.0}) {
    VpPosVector p;
    VpIntersect2(p, rayThrough(VpPosVector(5, 0, 0), target, 1.0),
                 rayThrough(VpPosVector(0, 4, 2), target, w2));
    expectNear(p, target, 1e-12);
  }
  // Skew: X along x at z = 0, Y along y at z = 1; the perpendicular runs from (0,0,0) to (0,0,1).
  VpImage_t a(1.0, VpPosVector(-2, 0, 0), VpPosVector(1, 0, 0));
  VpImage_t b(3.0, VpPosVector(0, 5, 1), VpPosVector(0, -1, 0));
  VpPosVector p;
  VpIntersect2(p, a, b);
  expectNear(p, VpPosVector(0, 0, 0.75), 1e-15);  // a quarter of the way from X2 to X1
  EXPECT_NEAR(1.0, VpImage_t::rayDistance2(a, b), 1e-15);
  // For two rays the least weighted sum is w1 * w2 / (w1 + w2) times the squared gap: 1 * 3 / 4 *
  // 1 = 0.75. Taken from the point at z = 0.75 it is 1 * 0.5625 + 3 * 0.0625, the same value.
  EXPECT_NEAR(0.75, VpImage_t::weightedRayDistance2(a, b), 1e-15);
  double residual;
  VpIntersect2WithResidual(p, residual, a, b);
  EXPECT_NEAR(0.75, residual, 1e-15);
  EXPECT_NEAR(1.0 * 0.75 * 0.75 + 3.0 * 0.25 * 0.25,
              a.weight * a.pointDistance2(p) + b.weight * b.pointDistance2(p), 1e-15);

  VpPosVector foot;
  double d2;
  a.closestPointWithDistance2(foot, d2, VpPosVector(3, 1, 2));
  expectNear(foot, VpPosVector(3, 0, 0), 0);
  EXPECT_EQ(5.0, d2);
  expectNear(a.closestPoint(VpPosVector(3, 1, 2)), foot, 0);
}

TEST(VpIntersect, UnrolledFormsEqualTheGeneralOne) {
  // The fixed seed repeats the same 50 ray sets on each run, and the weights start at 0.2 so that
  // no ray drops out.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-3, 3), w(0.2, 4);
  for (int trial = 0; trial < 50; ++trial) {
    VpImage_t rays[4];
    for (VpImage_t& r : rays) {
      VpPosVector d(u(rng), u(rng), u(rng));
      d.normalize();
      r = VpImage_t(w(rng), VpPosVector(u(rng), u(rng), u(rng)), d);
    }
    VpPosVector pn, p;
    VpIntersectN(pn, rays, 2);
    VpIntersect2(p, rays[0], rays[1]);
    expectNear(pn, p, 1e-12);
    VpIntersectN(pn, rays, 3);
    VpIntersect3(p, rays[0], rays[1], rays[2]);
    expectNear(pn, p, 1e-12);
    VpIntersectN(pn, rays, 4);
    VpIntersect4(p, rays[0], rays[1], rays[2], rays[3]);
    expectNear(pn, p, 1e-12);
    // The two-ray least-squares point is the weighted perpendicular midpoint.
    VpImage_t three[3] = {rays[0], rays[1], rays[2]};
    // Weight 0 takes the third ray out of the sum, so the three-ray form must agree with the
    // two-ray form on the first two rays.
    three[2].weight = 0.0;
    VpIntersect3(p, three[0], three[1], three[2]);
    VpPosVector two;
    VpIntersect2(two, rays[0], rays[1]);
    expectNear(p, two, 1e-9);
    double r3;
    VpIntersect3WithResidual(p, r3, rays[0], rays[1], rays[2]);
    EXPECT_NEAR(r3, VpIntersect3Residual(rays[0], rays[1], rays[2]), 0);
    // pn still holds the four-ray point from the last VpIntersectN call; a call for fewer rays
    // placed in between would make this sum wrong.
    EXPECT_NEAR(VpIntersect4Residual(rays[0], rays[1], rays[2], rays[3]),
                rays[0].weight * rays[0].pointDistance2(pn) + rays[1].weight * rays[1].pointDistance2(pn) +
                    rays[2].weight * rays[2].pointDistance2(pn) + rays[3].weight * rays[3].pointDistance2(pn),
                1e-12);
  }
}

TEST(VpIntersect, SpreadAndTriangulation) {
  VpPosVector target(0.2, 0.1, 0.9);
  VpImage_t rays[4] = {
      rayThrough(VpPosVector(5, 0, 0), target, 1), rayThrough(VpPosVector(0, 5, 0), target, 1),
      rayThrough(VpPosVector(-4, 1, 2), target, 1), rayThrough(VpPosVector(1, -5, 3), target, 2)};
  VtPoint out;
  EXPECT_NEAR(0.0f, VpIntersectWithSpread(rays, 4, out), 1e-6f);
  EXPECT_NEAR(0.2f, out.x, 1e-6f);
  EXPECT_EQ(0.0f, VpIntersectWithSpread(rays, 0, out));

  pvtest::Pinhole pins[2] = {pvtest::lookAt(VpPosVector(6, 0, 1), VpPosVector(0, 0, 0), 700),
                             pvtest::lookAt(VpPosVector(0, 6, 1), VpPosVector(0, 0, 0), 700)};
  VtDArray<VpCamera*> cams;
  float xy[4];
  for (int c = 0; c < 2; ++c) {
    double l[11];
    pins[c].dlt(l);
    cams.append(VpCamera::create(l, VtLensDistortion()));
    double x, y;
    pins[c].pixel(target, x, y);
    xy[2 * c] = float(x);
    xy[2 * c + 1] = float(y);
  }
  // The 9s show whether p was written: with one camera flagged, the call returns 0 and leaves p
  // alone. A spread of 0 is also what exactly meeting rays give, so the return value does not tell
  // the two cases apart.
  VtPoint p(9, 9, 9);
  EXPECT_EQ(0.0f, triangulateFromCameras(xy, VtArray<int>{1, 0}, cams, p));
  EXPECT_EQ(9.0f, p.x);
  float spread = triangulateFromCameras(xy, VtArray<int>{1, 1}, cams, p);
  EXPECT_LT(spread, 1e-3f);
  EXPECT_NEAR(0.2f, p.x, 1e-3f);
  EXPECT_NEAR(0.9f, p.z, 1e-3f);

  // Reprojection-weighted points of globs that see one point exactly.
  VpGlobImage_t g1(target, cams[0]), g2(target, cams[1]);
  g2.x += 0.5;  // a little off in camera 2
  // Writing x directly leaves the ray as it was, so the ray has to be recomputed before the
  // intersection can notice the shift.
  g2.updateRay(cams[1]);
  VpPosVector r = VpReprojectionIntersect2(g1, g2);
  EXPECT_LT(std::sqrt(VpDot(r - target, r - target)), 0.05);
  cams.deleteAll();
}

// Four cameras that see a marker on a bone; their glob rays given weights.
struct Scene {
  Scene() {
    bone = new VpBone("B", "ReferenceSystemZero", VpFrame(), root, 1);
    marker = new VpMarker(1, VpMarkerReal, VpPosVector(0, 0, 0), bone);
    marker->weight = 2.0;
    // No ray set here leads to this point, so a test can see whether measured was written.
    marker->measured.set(7, 7, 7);
    set.setFrameCount(1);
    set.setCameraCount(4);
    set.setMarkerCount(1);
    set.setRealMarkerCount(1);
    const VpPosVector eyes[4] = {VpPosVector(5, 0, 0), VpPosVector(0, 5, 0), VpPosVector(-5, 0, 1),
                                 VpPosVector(0, -5, 2)};
    for (unsigned j = 1; j <= 4; ++j) {
      set.setGlobCount(1, j, 1);
      // The rays are set directly, without cameras, and aim at target with weight 1; they count
      // for the marker once see has assigned their globs.
      set.globImage(1, j, 1).ray = rayThrough(eyes[j - 1], target, 1.0);
    }
  }
  ~Scene() { VpDestroySkeleton(root); }
  void see(std::initializer_list<unsigned> cams) {
    for (unsigned j : cams) set.assignGlob(1, j, 1, 1);
  }
  VpBone* root = new VpBone("ReferenceSystemZero", "ReferenceSystemZero", VpFrame(), nullptr, 0);
  VpBone* bone;
  VpMarker* marker;
  VpImageSet set;
  VpPosVector target{0.1, 0.2, 0.3};
};

TEST(VpMeasureMarker, WeightsAndCounts) {
  Scene s;
  s.see({1, 2, 3, 4});
  s.set.frame(1).measureMarker(s.marker, nullptr, true, false);
  ASSERT_EQ(4, s.marker->rayCount());
  // Four rays of weight 1 on a marker of weight 2 come out at 0.5 each, as 2 / 4 gives; with the
  // flag off in the second call, each keeps its own weight of 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0.5, s.marker->rayWeights[i]);
  expectNear(s.marker->measured, s.target, 1e-12);
  s.set.frame(1).measureMarker(s.marker, nullptr, false, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(1.0, s.marker->rayWeights[i]);
  EXPECT_EQ(4, s.marker->rayPoints.count());
}

TEST(VpMeasureMarker, TooFewOrUnusableRaysLeaveMeasured) {
  struct Case {
    const char* what;
    std::initializer_list<unsigned> cams;
    double weight;  // of every ray
    bool parallel;
    int rays;
  };
  const Case cases[] = {
      {"one camera", {2}, 1.0, false, 1},
      {"no camera", {}, 1.0, false, 0},
      {"two rays of weight 0", {1, 2}, 0.0, false, 0},
      {"negative weights", {1, 2, 3}, -1.0, false, 0},
      {"NaN weights", {1, 2}, NAN, false, 0},
      {"parallel rays", {1, 2}, 1.0, true, 0},
  };
  for (const Case& c : cases) {
    Scene s;
    s.see(c.cams);
    for (unsigned j = 1; j <= 4; ++j) s.set.globImage(1, j, 1).ray.weight = c.weight;
    if (c.parallel) {
      // Parallel lines have no single closest point. These rays replace the old ones after the
      // weight loop, so their weight comes from here.
      s.set.globImage(1, 1, 1).ray = VpImage_t(1.0, VpPosVector(0, 0, 0), VpPosVector(1, 0, 0));
      s.set.globImage(1, 2, 1).ray = VpImage_t(1.0, VpPosVector(0, 1, 0), VpPosVector(1, 0, 0));
    }
    s.set.frame(1).measureMarker(s.marker, nullptr, true, false);
    EXPECT_EQ(c.rays, s.marker->rayCount()) << c.what;
    expectNear(s.marker->measured, VpPosVector(7, 7, 7), 0);
  }
}

TEST(VpMeasureMarker, UncalibratedCameraGivesNoRay) {
  Scene s;
  s.see({1, 2, 3});
  s.set.globImage(1, 3, 1).updateRay(nullptr);
  s.set.frame(1).measureMarker(s.marker, nullptr, false, false);
  EXPECT_EQ(2, s.marker->rayCount());
  expectNear(s.marker->measured, s.target, 1e-12);
}

TEST(VpMeasureMarker, ActivationFollowsVisibility) {
  Scene s;
  s.bone->transforms.append(s.bone->firstTransform = new VpTransform(1, 0, 1));
  // The order matters from here on: linked bones, enabled chain, needed counts, selected
  // variables, then the bones each variable moves. Later steps work from what the earlier ones set
  // up.
  s.root->relink();
  VpVariableSet vars(1);
  s.bone->rebuildEnabledChain();
  VpSkeletonCountNeeded(s.root);
  VpSkeletonSelectNeeded(s.root, vars);
  VpSkeletonBuildVariableBones(s.root, vars);
  VpMarker* list[1] = {s.marker};
  s.set.measureMarkers(1, list, &vars, true);  // unseen, no pair: disabled
  EXPECT_FALSE(s.marker->enabled);
  EXPECT_EQ(0, vars.selectedCount);
  s.see({1, 4});
  VpMeasureMarkersWeighted(s.set, 1, list, &vars);
  EXPECT_TRUE(s.marker->enabled);
  EXPECT_EQ(1, vars.selectedCount);
  s.marker->disable(vars);
  enableDisabledMarkers(1, list, vars);
  EXPECT_TRUE(s.marker->enabled);
}

}  // namespace
