#pragma once
// The solver's benchmark skeleton: 40 bodies below the reference bone with
// 60 system variables (a six-degree-of-freedom root, 15 two-axis joints,
// 24 hinges) and 50 Real markers, posed at a smooth pose; each marker has
// eight camera rays toward its true position.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/VpRotation.h"
#include "solver/VpVariableSet.h"

namespace pvbench {

struct BenchSkeleton {
  static const int kBodies = 40;
  static const int kVariables = 60;
  static const int kMarkers = 50;
  static const int kCameras = 8;

  BenchSkeleton() : vars(kVariables), truth(kVariables) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    root = new VpBone("ReferenceSystemZero", "ReferenceSystemZero", VpFrame(), nullptr, 0);
    int var = 1;
    char name[32];
    for (int i = 0; i < kBodies; ++i) {
      std::snprintf(name, sizeof name, "Body%02d", i);
      // A branching tree: four limbs of ten from the first body.
      int parent = i == 0 ? -1 : (i < 5 ? 0 : i - 4);
      char parentName[32];
      if (parent < 0)
        std::snprintf(parentName, sizeof parentName, "ReferenceSystemZero");
      else
        std::snprintf(parentName, sizeof parentName, "Body%02d", parent);
      VpMatrix3 r = VpRotationFromVector(VpPosVector(0.2 * u(rng), 0.2 * u(rng), 0.2 * u(rng)));
      VpFrame base(r, 0.1 * u(rng), 0.25 + 0.05 * u(rng), 0.1 * u(rng));
      VpBone* b = new VpBone(name, parentName, base, root, i + 1);
      VtDoubleLinkedList list;
      if (i == 0) {
        for (int d = 0; d < 6; ++d) list.append(new VpTransform(d < 3 ? 0 : 1, d % 3, var++));
      } else if (i <= 15) {
        list.append(new VpTransform(1, 2, var++));
        list.append(new VpTransform(1, 0, var++));
      } else {
        list.append(new VpTransform(1, i % 3, var++));
      }
      b->appendTransforms(list);
      bones.push_back(b);
    }
    for (int m = 0; m < kMarkers; ++m) {
      VpBone* b = bones[size_t(m % kBodies)];
      markers.push_back(
          new VpMarker(m + 1, VpMarkerReal, VpPosVector(0.05 * u(rng), 0.1 * u(rng), 0.05 * u(rng)), b));
    }
    root->relink();
    for (VpBone* b = root->next; b; b = b->next) b->rebuildEnabledChain();
    VpSkeletonCountNeeded(root);
    vars.selectAllAdjustable();
    for (int k = 0; k < kVariables; ++k) truth[unsigned(k)] = k < 3 ? 0.5 * u(rng) : 0.4 * u(rng);
    observe(truth, 0.0, rng);
  }
  ~BenchSkeleton() { VpDestroySkeleton(root); }

  // Rays from eight cameras on a ring toward the markers' positions at x,
  // each aimed off by noise (world units); measured is their intersection.
  template <class Rng>
  void observe(const VpVector& x, double noise, Rng& rng) {
    std::normal_distribution<double> n(0.0, noise > 0 ? noise : 1.0);
    VpBone::evaluateError(root, &x, &vars, nullptr, 0.0, 0.0);  // places every marker
    for (VpMarker* m : markers) {
      m->rays.setCount(kCameras);
      m->rayWeights.setCount(kCameras);
      m->rayPoints.setCount(kCameras);
      for (int c = 0; c < kCameras; ++c) {
        double a = 2 * M_PI * c / kCameras;
        VpPosVector eye(6 * std::cos(a), 6 * std::sin(a), 2.5);
        VpPosVector aim = m->predicted;
        if (noise > 0) aim = aim + VpPosVector(n(rng), n(rng), n(rng)) * noise;
        VpPosVector d = aim - eye;
        d.normalize();
        m->rays[c].origin = eye;
        m->rays[c].direction = d;
        m->rays[c].weight = 1.0;
        m->rayWeights[c] = m->weight / kCameras;
        m->rayPoints[c] = eye;
      }
      m->measured = m->predicted;
    }
  }

  VpBone* root;
  std::vector<VpBone*> bones;
  std::vector<VpMarker*> markers;
  VpVariableSet vars;
  VpVector truth;
};

}  // namespace pvbench
