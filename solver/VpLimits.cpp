/*
 * Moves variable values onto, inside or away from their limits, and finds those that sit at one.
 * The limit handling branches on limitMode: 1 has an upper limit, -1 a lower one, 2 both, and
 * other values none. Some routines walk the selection, whose list holds zero-based indices, and
 * others walk all of x. Only clamping looks at softness.
 */
#include "solver/VpLimits.h"

#include <cmath>

namespace {

// A softness of 0 already counts as soft, so that limit is not enforced here.
void clamp(VpVector& x, const VpVariableSet& v, unsigned i) {
  double& val = x.items[i];
  switch (v.limitMode[i]) {
    case 1:
      if (v.upperSoftness[i] < 0 && val > v.upper[i]) val = v.upper[i];
      break;
    case 2:
      if (v.lowerSoftness[i] < 0 && val < v.lower[i])
        val = v.lower[i];
      else if (v.upperSoftness[i] < 0 && val > v.upper[i])
        val = v.upper[i];
      break;
    case -1:
      if (v.lowerSoftness[i] < 0 && val < v.lower[i]) val = v.lower[i];
      break;
    default:
      break;
  }
}

}  // namespace

void VpClampToLimits(VpVector& x, const VpVariableSet& vars) {
  for (int e = 0; e < vars.selectedCount; ++e) clamp(x, vars, vars.selectedList[e]);
}

void VpClampAllToLimits(VpVector& x, const VpVariableSet& vars) {
  for (unsigned i = 0; i < x.count; ++i) clamp(x, vars, i);
}

// Softness is ignored. With an upper limit of 90, 95 becomes 89 while 90 itself stays.
void VpMoveInsideLimits(VpVector& x, const VpVariableSet& vars) {
  for (int e = 0; e < vars.selectedCount; ++e) {
    unsigned i = vars.selectedList[e];
    double& v = x.items[i];
    switch (vars.limitMode[i]) {
      case 1:
        if (v > vars.upper[i]) v = vars.upper[i] - 1;
        break;
      case 2:
        v = (vars.lower[i] + vars.upper[i]) / 2;
        break;
      case -1:
        if (v < vars.lower[i]) v = vars.lower[i] + 1;
        break;
      default:
        break;
    }
  }
}

void VpZeroSelected(VpVector& x, const VpVariableSet& vars) {
  for (int e = 0; e < vars.selectedCount; ++e) x.items[vars.selectedList[e]] = 0.0;
}

// Moves every variable of set that has a limit, wherever it stands; limits come from vars and the
// selection from set. Another kind leaves x unchanged.
void VpMoveOffLimits(VpVector& x, const VpVariableSet& vars, const VpVariableSet& set, int kind, double tol) {
  if (kind < 0 || kind > 2) return;
  for (int e = 0; e < set.selectedCount; ++e) {
    unsigned i = set.selectedList[e];
    double& v = x.items[i];
    double lo = vars.lower[i], up = vars.upper[i];
    switch (vars.limitMode[i]) {
      case 1:
        v = kind == 0 ? 0.0 : kind == 1 ? up - 1 : up - 2;
        break;
      case 2:
        if (kind == 0) {
          v = 0.0;
        } else if (kind == 1) {
          v = (lo + up) / 2;
        } else {
          double f = (up - lo) * tol / 2;
          // Jumps to the end farther from v. For 0 to 10 and tol 0.2, f is 1: 9 becomes 1 and 2
          // becomes 9; the exact middle goes to the upper end.
          v = std::fabs(v - lo) > std::fabs(v - up) ? lo + f : up - f;
        }
        break;
      case -1:
        v = kind == 0 ? 0.0 : kind == 1 ? lo + 1 : lo + 2;
        break;
      default:
        break;
    }
  }
}

// Goes through all of x, regardless of selection. tol is an absolute distance here, also for
// ranges.
void VpMoveNearLimits(VpVector& x, const VpVariableSet& vars, int kind, double tol) {
  if (kind < 0 || kind > 2) return;
  for (unsigned i = 0; i < x.count; ++i) {
    double& v = x.items[i];
    double lo = vars.lower[i], up = vars.upper[i];
    switch (vars.limitMode[i]) {
      case 1:
        if (v > up - tol) v = kind == 0 ? 0.0 : kind == 1 ? up - 1 : up - 2;
        break;
      case 2:
        // The upper end is tested first and wins if the range is so narrow that both tests hold.
        // For 0 to 10, tol 1 and kind 2, 9.5 becomes 1 and 0.5 becomes 9.
        if (v > up - tol)
          v = kind == 0 ? 0.0 : kind == 1 ? (lo + up) / 2 : lo + tol;
        else if (v < lo + tol)
          v = kind == 0 ? 0.0 : kind == 1 ? (lo + up) / 2 : up - tol;
        break;
      case -1:
        if (v < lo + tol) v = kind == 0 ? 0.0 : kind == 1 ? lo + 1 : lo + 2;
        break;
      default:
        break;
    }
  }
}

void VpFindLimitedVariables(const VpVector& x, const VpVariableSet& vars, VpVariableSet& out, double tol) {
  for (unsigned i = 0; i < x.count; ++i) {
    if (!vars.bones[i]) continue;
    double v = x.items[i], lo = vars.lower[i], up = vars.upper[i];
    bool at = false;
    switch (vars.limitMode[i]) {
      case 1:
        at = v >= up - tol;
        break;
      case 2:
        // For 0 to 90 and tol 0.1 this holds from 81 upwards and from 9 downwards, values beyond
        // the limits included.
        at = v >= up - (up - lo) * tol || v <= lo + (up - lo) * tol;
        break;
      case -1:
        at = v <= lo + tol;
        break;
      default:
        break;
    }
    // select takes an id, which is the index plus 1.
    if (at) out.select(i + 1);
  }
  // out is not cleared at the start, so earlier selections survive if vars selects them too.
  out.intersect(vars);
}
