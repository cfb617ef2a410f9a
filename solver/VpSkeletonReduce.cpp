// Preparing a skeleton for solving: needed counts, the selected variables,
// bones that cannot change the error merged into their parents, and the
// undo of those merges.
#include <cmath>
#include <cstring>

#include "solver/VpBone.h"
#include "solver/VpMarker.h"
#include "solver/VpVariableSet.h"

namespace {

// The caller owns the copy and must release it with delete[].
char* copyName(const char* s) {
  size_t n = std::strlen(s);
  char* c = new char[n + 1];
  std::memcpy(c, s, n + 1);
  return c;
}

// The bone's base followed by its constant transforms, as posing applies them.
VpFrame constantFrame(const VpBone* b) {
  VpFrame f = b->base;
  for (const VpTransform* t = b->firstTransform; t; t = t->next) {
    // Transforms driven by a variable are left out, so the frame equals the bone's pose only if it
    // has none or its variables do not matter.
    if (t->varRef != -1) continue;
    double a = t->coefficients[0];
    int k = t->axis;
    if (k < 0 || k > 2) continue;
    if (t->kind == 1) {
      double c = std::cos(a), s = std::sin(a);
      int i = (k + 1) % 3, j = (k + 2) % 3;
      VpMatrix3& r = f.rotation;
      for (int col = 0; col < 3; ++col) {
        // Both old values are read before either row is written. The effect is a multiplication
        // from the left by the axis rotation, so later transforms act in the turned axes.
        double ri = r.m[i][col], rj = r.m[j][col];
        r.m[i][col] = c * ri + s * rj;
        r.m[j][col] = -s * ri + c * rj;
      }
      f.hasRotation = 1;
    } else {
      f.translation = f.translation + f.rotation.row(k) * a;
    }
  }
  return f;
}

bool hasEnabledMarker(const VpBone* b) {
  for (const VpMarker* m = b->firstMarker; m; m = m->nextOnBone)
    if (m->enabled) return true;
  return false;
}

void enableAllMarkers(VpBone* head) {
  for (VpBone* b = head->next; b; b = b->next) {
    for (VpMarker* m = b->firstMarker; m; m = m->nextOnBone) {
      m->enabled = true;
      if (m->pair) m->pair->enabled = true;
      if (m->dependents) m->enableDependents();
    }
    b->rebuildEnabledChain();
  }
}

}  // namespace

bool VpBone::mergeIntoParent() {
  VpBone* p = parent;
  if (!active || !p || firstMarker) return false;
  // neededCount must be up to date. At zero there is no enabled marker at or below the bone, so
  // even its variable transforms may be dropped; otherwise one variable transform blocks the
  // merge.
  if (neededCount != 0)
    for (const VpTransform* t = firstTransform; t; t = t->next)
      if (t->varRef >= 1 || t->varRef <= -2) return false;
  VpFrame t = constantFrame(this);
  for (VpBone* g : graphicChildren) {
    p->graphicChildren.append(g);
    if (g->hasGraphicsOffset) g->graphicsOffset.rightMultiply(t.rotation);
  }
  if (hasGraphicsOffset) graphicsOffset.rightMultiply(t.rotation);
  p->graphicChildren.append(this);
  // From here until unmerge the list has another use: it records the bones handed over to the
  // parent.
  graphicChildren.clear();
  // The scan starts after this bone, so children must follow their parent in the list.
  for (VpBone* k = next; k; k = k->next) {
    if (k->parent != this) continue;
    graphicChildren.append(k);
    k->parent = p;
    delete[] k->parentName;
    k->parentName = copyName(parentName);
    k->base.append(t);
  }
  active = 0;
  return true;
}

bool VpBone::unmerge() {
  VpBone* p = parent;
  // Only the bone appended last to the parent can be undone, so merges into one parent must be
  // reversed in the opposite order.
  if (active || !p || p->graphicChildren.count() == 0 || p->graphicChildren.last() != this) return false;
  VpFrame inv = constantFrame(this);
  inv.invert();
  for (VpBone* k : graphicChildren) {
    k->parent = this;
    // The saved base is relative to savedParent, so it can be restored exactly only when that is
    // this bone. A child gained by an earlier merge has its base converted with the inverse frame
    // instead.
    if (k->savedParent == this)
      k->base = k->savedBase;
    else
      k->base.append(inv);
    delete[] k->parentName;
    k->parentName = copyName(name);
  }
  if (firstMarker) {
    // Markers that followed the bone into its parent sit at the end of the parent's chain.
    VpMarker** link = &p->firstMarker;
    while (*link && *link != firstMarker) link = &(*link)->nextOnBone;
    if (*link) {
      *link = nullptr;
      for (VpMarker* m = firstMarker; m; m = m->nextOnBone) {
        VpPosVector l = inv.translation;
        inv.rotation.transposeTimesAdd(m->local, l);
        m->local = l;
        m->bone = this;
        for (VtDLListNode* n = p->markers.firstNode(); n; n = n->next)
          if (!n->deleted && n->data == m) {
            p->markers.remove(n);
            break;
          }
      }
    }
  }
  VpRemoveBone(p->graphicChildren, this);
  graphicChildren.clear();
  active = 1;
  return true;
}

// Must run before any merge, because unmerge reads savedParent and savedBase.
void VpSkeletonSnapshot(VpBone* head) {
  for (VpBone* b = head->next; b; b = b->next) {
    b->savedParent = b->parent;
    b->savedBase = b->base;
    for (VpMarker* m = b->firstMarker; m; m = m->nextOnBone) {
      m->originalLocal = m->local;
      m->originalBone = m->bone;
    }
  }
}

void VpSkeletonCountNeeded(VpBone* head) {
  for (VpBone* b = head->next; b; b = b->next) b->neededCount = 0;
  // Walking from the tail completes each child's count before it is added to its parent. The count
  // is of bones, not markers: in a chain of three with markers only on the last, each bone gets 1.
  for (VpBone* b = head->listTail(); b && b != head; b = b->prev) {
    if (hasEnabledMarker(b)) ++b->neededCount;
    if (b->parent) b->parent->neededCount += b->neededCount;
  }
}

void VpSkeletonSelectNeeded(VpBone* head, VpVariableSet& vars) {
  vars.deselectAll();
  for (VpBone* b = head->next; b; b = b->next)
    if (b->neededCount != 0) vars.selectBoneVariables(b);
}

void VpSkeletonBuildVariableBones(VpBone* head, VpVariableSet& vars) {
  vars.freeBoneLists();
  VpVariableSet tmp(vars.count);
  for (VpBone* b = head->next; b; b = b->next) {
    // Only bones with enabled markers at or below them: marker disabling
    // removes exactly these, so an unobserved bone never keeps a variable selected.
    if (b->neededCount == 0) continue;
    tmp.selectForBone(b);
    for (int e = 0; e < tmp.selectedCount; ++e) {
      // addBone takes a one-based variable number, while selected is indexed from zero.
      unsigned k = tmp.selectedList[e] + 1;
      if (vars.selected[k - 1]) vars.addBone(k, b);
    }
  }
}

void VpSkeletonReduce(VpBone* head, VpVariableSet& vars) {
  VpSkeletonCountNeeded(head);
  VpSkeletonSelectNeeded(head, vars);
  // Going from the front merges parents before their children. If B and C below A are both
  // constant, B hands C to A, and then C hands its own children to A.
  for (VpBone* b = head->next; b; b = b->next) b->mergeIntoParent();
  head->relink();
  VpSkeletonBuildVariableBones(head, vars);
}

void VpSkeletonPrepare(VpBone* head, VpVariableSet& vars) {
  VpSkeletonSnapshot(head);
  // The reduction works with the enabled flags as they stand; switching all markers on first would
  // make more bones count as needed.
  VpSkeletonReduce(head, vars);
  enableAllMarkers(head);
}

void VpSkeletonEnableAll(VpBone* head, VpVariableSet& /*vars*/) {
  VpSkeletonSnapshot(head);
  enableAllMarkers(head);
}

void VpEnableMarkers(VpBone* head, int count, VpMarker* const* markers) {
  for (int i = 0; i < count; ++i) {
    VpMarker* m = markers[i];
    m->enabled = true;
    if (m->pair) m->pair->enabled = true;
    if (m->dependents) m->enableDependents();
  }
  // Pairs and dependents may sit on other bones, so the chains are rebuilt for the whole list once
  // all flags are set. Markers not listed keep their flag.
  for (VpBone* b = head->next; b; b = b->next) b->rebuildEnabledChain();
}

void VpSkeletonRestore(VpBone* head, VpVariableSet& vars) {
  for (VpBone* b = head; b; b = b->next)
    for (int i = b->graphicChildren.count() - 1; i >= 0; --i)
      if (i < b->graphicChildren.count()) b->graphicChildren[i]->unmerge();
  vars.selectAllAdjustable();
  head->relink();
}
