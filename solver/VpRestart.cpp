// Restart strategies for frames without a usable previous solution: the
// staged minimisation, start placements, and passes over the variables at
// or near their limits; every attempt leaves a candidate and the best wins.
#include <iostream>

#include "solver/VpBone.h"
#include "solver/VpLimits.h"
#include "solver/VpOptimizer.h"

// Puts the new candidate at the head, so the list runs from newest to oldest. Its error starts at
// 0.0, which beats a positive error, so result and error must be filled in before VpPickBest sees
// the list.
VpCandidate* VpNewCandidate(VpCandidate* list, const VpVector& x) {
  auto* c = new VpCandidate;
  c->start = x;
  c->result.resize(x.count);
  c->next = list;
  return c;
}

// The head is the newest attempt, so a tie goes to the more recent one: with errors 5, 2, 2 from
// the head, the middle candidate wins.
double VpPickBest(VpCandidate* list, VpVector& x) {
  VpCandidate* best = list;
  for (VpCandidate* c = list->next; c; c = c->next)
    if (c->error < best->error) best = c;
  x.assign(best->result);
  return best->error;
}

VpCandidate* VpCandidateAt(VpCandidate* list, int i) {
  VpCandidate* c = list;
  for (int k = 0; c && k < i; ++k) c = c->next;
  return c;
}

void VpFreeCandidates(VpCandidate* list) {
  while (list) {
    VpCandidate* n = list->next;
    delete list;
    list = n;
  }
}

VpBone* VpShallowestBone(const VpBoneNode* list) {
  VpBone* best = nullptr;
  for (const VpBoneNode* n = list; n; n = n->next)
    if (!best || n->bone->depth < best->depth) best = n->bone;
  return best;
}

// An empty list yields 0, the same as the root's depth, so a variable without bones ranks as
// shallowest.
int VpShallowestDepth(const VpBoneNode* list) {
  VpBone* b = VpShallowestBone(list);
  return b ? b->depth : 0;
}

int VpChooseCriticalVariable(const VpVariableSet& vars, const VpVariableSet& critical, VpVariableSet& adjust,
                             int verbose) {
  int c = 0, best = 0;
  // List entries are zero-based while c is one-based, which leaves 0 to mean that nothing is
  // chosen yet.
  for (int e = 0; e < critical.selectedCount; ++e) {
    unsigned k = critical.selectedList[e];
    int d = VpShallowestDepth(vars.bones[k]);
    if (c == 0 || d < best) {
      c = int(k) + 1;
      best = d;
    }
  }
  if (c == 0) return 0;
  if (verbose) std::cerr << "Variable " << c << " critical.\n";
  VpBone* b = VpShallowestBone(vars.bones[c - 1]);
  adjust.resize(vars.count);
  if (b) {
    VpVariableSet l(vars.count);
    l.selectForBone(b);
    // With depths falling by one per parent, b at depth 5 gives p1 = 4, p2 = 3 and r = 2, while b
    // at depth 3 puts r at 0 and takes all of l.
    VpBone* p1 = b->depth != 0 ? b->parent : nullptr;
    VpBone* p2 = p1 && p1->depth != 0 ? p1->parent : nullptr;
    VpBone* r = p2 && p2->depth != 0 ? p2->parent : nullptr;
    bool toRoot = !p1 || !p2 || !r || p1->depth == 0 || p2->depth == 0 || r->depth == 0;
    if (!toRoot) {
      // The variables of b and the two bones above it; higher up while that is empty.
      for (;;) {
        VpVariableSet t(vars.count);
        t.selectForBone(r);
        t.invert();
        t.intersect(l);
        if (t.selectedCount > 0) {
          adjust.assign(t);
          break;
        }
        r = r->parent;
        if (!r || r->depth == 0) {
          toRoot = true;
          break;
        }
      }
    }
    if (toRoot) adjust.assign(l);
  }
  if (verbose) {
    std::cerr << "Variables being adjusted include : ";
    for (int e = 0; e < adjust.selectedCount; ++e) std::cerr << "  " << adjust.selectedList[e] + 1;
    std::cerr << std::endl;
  }
  return c;
}

double VpOptimizer::minimizeStaged(int mode, VpVector& x) {
  if (!variables || variables->count == 0) return minimize(mode, x, nullptr, 0.0);
  VpVector q(x);
  VpVariableSet* v = variables;
  VpBone* tail = skeleton->listTail();
  int depth = tail->depth;
  if (depth == 0) return 0.0;
  VpVariableSet r(v->count), p(v->count);
  VpBone* b = skeleton->next;
  double e = 0.0;
  for (int i = 1; i <= depth; ++i) {
    // b carries over from level to level, so the bone list must be ordered by depth; a bone out of
    // order would stall the walk.
    while (b && b->depth == i) {
      p.selectForBone(b);
      r.selectFrom(p);
      b = b->next;
    }
    // Copying v afresh brings back the full limits, so each level scales the original range and
    // not one already narrowed.
    p.assign(*v);
    p.intersect(r);
    // The range opens around the start value q and is complete at the last level, where s is 1.
    // With depth 4, q = 10 and an upper limit of 50, the levels use 20, 30, 40 and 50.
    double s = double(i) / depth;
    for (int a = 0; a < p.selectedCount; ++a) {
      unsigned k = p.selectedList[a];
      int mode2 = p.limitMode[k];
      if (mode2 == 1 || mode2 == 2) p.upper[k] = q[k] + (v->upper[k] - q[k]) * s;
      if (mode2 == 2 || mode2 == -1) p.lower[k] = q[k] - (q[k] - v->lower[k]) * s;
    }
    variables = &p;
    e = minimize(mode, x, nullptr, 0.0);
    if (progressCallback) progressCallback(this, progressData, e);
  }
  // p is local, so the member must point back to the caller's set before returning.
  variables = v;
  return e;
}

// x is not reset between attempts, so each start derives from the previous result. Code 4 makes
// all three attempts, 3 the first two, 2 the first and last, 1 the first; -2 makes the last two,
// -1 the second, 0 the third.
VpCandidate* VpOptimizer::tryStarts(int mode, VpVector& x, VpCandidate* list, int code, double /*tol*/) {
  auto attempt = [&]() {
    VpClampToLimits(x, *variables);
    list = VpNewCandidate(list, x);
    double e = minimizeStaged(mode, x);
    list->result = x;
    list->error = e;
  };
  if (code > 0) attempt();
  if (code == -2 || code == -1 || code == 3 || code == 4) {
    VpMoveInsideLimits(x, *variables);
    attempt();
  }
  if (code == -2 || code == 0 || code == 2 || code == 4) {
    VpZeroSelected(x, *variables);
    attempt();
  }
  return list;
}

VpCandidate* VpOptimizer::tryOffLimitVariants(int mode, VpVector& x, VpCandidate* list,
                                              const VpVariableSet& adjust, int code, double tol) {
  // Unlike in tryStarts, each variant departs from the same saved x. Codes 0 to 2 run that single
  // kind, 3 runs all, 4 runs 0 and 1, 5 runs 0 and 2, 6 runs 1 and 2.
  VpVector s(x);
  bool kinds[3] = {code == 0 || code == 3 || code == 4 || code == 5,
                   code == 1 || code == 3 || code == 4 || code == 6,
                   code == 2 || code == 3 || code == 5 || code == 6};
  bool first = true;
  for (int kind = 0; kind < 3; ++kind) {
    if (!kinds[kind]) continue;
    if (!first) x.assign(s);
    first = false;
    VpMoveOffLimits(x, *variables, adjust, kind, tol);
    VpClampToLimits(x, *variables);
    list = VpNewCandidate(list, x);
    double e = minimize(mode, x, nullptr, 0.0);
    list->result = x;
    list->error = e;
  }
  return list;
}

VpCandidate* VpOptimizer::criticalPass(int mode, VpVector& x, VpCandidate* list, int code, double tol) {
  VpVariableSet& vars = *variables;
  VpVariableSet r(vars.count), s(vars.count);
  r.selectAllAdjustable();
  VpFindLimitedVariables(x, vars, s, tol);
  while (s.selectedCount > 0) {
    VpVariableSet a(vars.count);
    int c = VpChooseCriticalVariable(vars, s, a, verbose);
    list = tryOffLimitVariants(mode, x, list, a, code, tol);
    // tryOffLimitVariants leaves x at its last result, not its best. Picking from the whole list
    // also keeps earlier attempts in play.
    VpPickBest(list, x);
    a.invert();
    r.intersect(a);
    // Every turn takes the chosen variable out, so the pass ends.
    if (c > 0) r.deselect(unsigned(c));
    VpFindLimitedVariables(x, vars, s, tol);
    s.intersect(r);
  }
  return list;
}

double VpOptimizer::restartSearch(int mode, VpVector& x, int startCode, int variantCode, double tol) {
  if (!variables || variables->count == 0) return minimize(mode, x, nullptr, 0.0);
  VpCandidate* list = tryStarts(mode, x, nullptr, startCode, tol);
  if (!list) return minimize(mode, x, nullptr, 0.0);
  VpPickBest(list, x);
  list = criticalPass(mode, x, list, variantCode, tol);
  VpPickBest(list, x);
  // The second pass begins with a fresh r at the best point so far, so variables taken out before
  // get another turn.
  list = criticalPass(mode, x, list, variantCode, tol);
  double e = VpPickBest(list, x);
  VpFreeCandidates(list);
  return e;
}
