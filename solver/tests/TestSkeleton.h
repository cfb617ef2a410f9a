#pragma once
// A small skeleton for the solver's tests: reference → A (slides along X,
// Y, Z and turns about Z: variables 1-4) → B (turns about X and Y: 5, 6)
// → C (turns about Z: 7), each with three Real markers whose measured
// points are their positions at a known pose.
#include <vector>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/VpRotation.h"
#include "solver/VpVariableSet.h"

namespace pvtest {

struct TestSkeleton {
  TestSkeleton() : vars(7), truth(7) {
    root = new VpBone("ReferenceSystemZero", "ReferenceSystemZero", VpFrame(), nullptr, 0);
    a = bone("A", "ReferenceSystemZero", VpFrame(VpAxisRotation(0, 0.2), 0, 0, 1),
             {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 2, 4}});
    b = bone("B", "A", VpFrame(VpAxisRotation(2, -0.3), 0.5, 0, 0), {{1, 0, 5}, {1, 1, 6}});
    c = bone("C", "B", VpFrame(0, 0.6, 0), {{1, 2, 7}});
    const VpPosVector locals[3] = {VpPosVector(0.1, 0, 0), VpPosVector(0, 0.2, 0.05),
                                   VpPosVector(-0.05, 0.1, 0.15)};
    for (VpBone* bn : {a, b, c})
      for (const VpPosVector& l : locals) {
        VpMarker* m = new VpMarker(int(markers.size()) + 1, VpMarkerReal, l, bn);
        // Two rays: the single-measurement error keeps the stored measured point.
        m->rays.setCount(2);
        m->rayWeights.setCount(2, 0.5);
        m->rayPoints.setCount(2, VpPosVector(0, 0, 0));
        markers.push_back(m);
      }
    root->relink();
    for (VpBone* bn = root->next; bn; bn = bn->next) bn->rebuildEnabledChain();
    VpSkeletonCountNeeded(root);
    vars.selectAllAdjustable();
    const double pose[7] = {0.3, -0.2, 0.4, 0.35, -0.25, 0.4, 0.3};
    truth.assignFrom(pose);
    measureAt(truth);
  }
  ~TestSkeleton() { VpDestroySkeleton(root); }

  struct Dof {
    int kind, axis, var;
  };
  VpBone* bone(const char* name, const char* parent, const VpFrame& base, std::initializer_list<Dof> dofs) {
    VpBone* bn = new VpBone(name, parent, base, root, 0);
    VtDoubleLinkedList list;
    for (const Dof& d : dofs) list.append(new VpTransform(d.kind, d.axis, d.var));
    bn->appendTransforms(list);
    return bn;
  }
  void measureAt(const VpVector& x) {
    VpBone::evaluateError(root, &x, &vars, nullptr, 0.0, 0.0);
    for (VpMarker* m : markers) m->measured = m->predicted;
  }

  VpBone *root, *a, *b, *c;
  std::vector<VpMarker*> markers;
  VpVariableSet vars;
  VpVector truth;
};

}  // namespace pvtest
