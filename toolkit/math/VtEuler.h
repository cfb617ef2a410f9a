#pragma once
// Euler angles by rotation order, the nearest equivalent angles, rotation
// order names and the reduction of a rotation to one axis.
//
// Axis codes: 1 is x, 2 is y, 3 is z. An order is three axis codes
// (o1, o2, o3); angles are stored by axis (element 0 about x, 1 about y,
// 2 about z) whatever the order, except in the "InOrder" functions, which
// take the three angles in order positions. The matrix of the angles is
// R(o3)·R(o2)·R(o1) in the row-vector convention: the last listed rotation
// acts on a point first.
#include "toolkit/VtArray.h"
#include "toolkit/VtIntArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

void VtEulerToMatrix(VtMatrix3& out, const float angles[3], const int order[3]);
void VtEulerToMatrix(VtMatrix3& out, const VtArray<float>& angles, const VtArray<int>& order);
void VtEulerToMatrix(VtMatrix3& out, const VtPoint& angles, const VtArray<int>& order);

// The angles of a rotation for an order of three different axes. For an
// order whose first and third axes are equal the third angle overwrites the
// first in that axis' slot and the slot of the missing axis is left as it
// was; use VtMatrixToEulerInOrder to keep all three.
void VtMatrixToEuler(float angles[3], const int order[3], const VtMatrix3& m);
void VtMatrixToEuler(VtArray<float>& angles, const VtArray<int>& order, const VtMatrix3& m);
void VtMatrixToEuler(VtPoint& angles, const VtArray<int>& order, const VtMatrix3& m);

// The same with the angles in order positions (alpha about o1, beta about
// o2, gamma about o3), so that orders with equal first and third axes keep
// both of their angles: M = R(o3, gamma)·R(o2, beta)·R(o1, alpha).
void VtMatrixToEulerInOrder(float triple[3], const int order[3], const VtMatrix3& m);
void VtEulerToMatrixInOrder(VtMatrix3& out, const float triple[3], const int order[3]);

// a moved by whole turns until r - pi <= a <= r + pi. A non-finite a or r
// gives a back unchanged.
float VtWrapAngleNear(float r, float a);
// a + 2pi·k with k = floor((r - a)/2pi + 0.5).
float VtNearestEquivalentAngle(float a, float r);

// Triples in order positions. The equivalent triple of (a, b, c) is
// (a + pi, pi - b, c + pi).
// Quadrant rule: the equivalent triple when the middle angles lie on
// different sides of ±pi/2, then each angle next to the reference.
void VtEulerNearestPair(float out[3], const float reference[3], const float input[3]);
// Distance rule: the triple or its equivalent, whichever is nearer.
void VtEulerNearestByDistance(float out[3], const float reference[3], const float input[3]);

// The input angles, or their equivalent, moved next to the reference, by
// the rule the nearest mode selects. Angles by axis; out may alias input.
void VtEulerNearest(float out[3], const float reference[3], const float input[3], const int order[3]);
void VtEulerNearest(VtArray<float>& out, const VtArray<float>& reference, const VtArray<float>& input,
                    const VtArray<int>& order);
// The selected rule on triples in order positions.
void VtEulerNearestInOrder(VtArray<float>& out, const VtArray<float>& reference, const VtArray<float>& input);

// 1 selects the quadrant rule (the default), anything else the distance rule.
void VtSetEulerNearestMode(int mode);
int VtEulerNearestMode();

// Rotation-order codes 0..5: "xyz", "yzx", "zxy", "xzy", "yxz", "zyx".
// The name, or a null string for any other code.
VtStr VtRotationOrderName(int code);
// True and the code when the text is one of the names ignoring case.
bool VtParseRotationOrder(int& code, const VtStr& text);
// The three axis codes of a code; 3 2 1 (as code 5) for any other code.
VtIntArray VtRotationOrderAxes(int code);
// The code of three axis codes; 5 for anything else.
int VtRotationOrderCode(const VtArray<int>& axes);

// atan2f(y, x), stored in out and returned.
float VtAtan2(float& out, float y, float x);
// asin of s clamped to [-1, 1], or pi minus it when c < 0.
float VtAngleFromSineCosine(float s, float c);

// Keeps only the rotation about axis index 0, 1 or 2 (x, y, z); any other
// index is a programming error and aborts.
void VtRestrictRotationToAxis(VtMatrix3& m, int axis);
