#pragma once
// Moving system-variable values with respect to their limits. x holds the
// values (entry k − 1 for id k), vars the limits and the selection. A
// softness below 0 marks a hard limit; soft limits are never clamped.
#include "solver/VpVariableSet.h"
#include "solver/VpVector.h"

// Onto the hard limits, every selected variable.
void VpClampToLimits(VpVector& x, const VpVariableSet& vars);
// Onto the hard limits, every variable.
void VpClampAllToLimits(VpVector& x, const VpVariableSet& vars);
// Upper − 1, lower + 1, or the midpoint of a range (always), every selected variable.
void VpMoveInsideLimits(VpVector& x, const VpVariableSet& vars);
void VpZeroSelected(VpVector& x, const VpVariableSet& vars);
// Kind 0 to zero, 1 one unit inside (midpoint of a range), 2 two units
// inside (far end of a range, inset by a fraction tol/2 of it), for every
// variable selected in set.
void VpMoveOffLimits(VpVector& x, const VpVariableSet& vars, const VpVariableSet& set, int kind, double tol);
// The same for variables within tol of a limit; a range's inset is tol itself.
void VpMoveNearLimits(VpVector& x, const VpVariableSet& vars, int kind, double tol);
// Selects in out the variables that move a bone and sit at or near a limit
// (tol a fraction of a range), then keeps only those selected in vars.
void VpFindLimitedVariables(const VpVector& x, const VpVariableSet& vars, VpVariableSet& out, double tol);
