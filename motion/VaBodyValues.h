#pragma once
// A body's values for one frame along its axes: driven translation and
// rotation angles, the rotation matrix, and the pairing of body ids of two
// body trees.
#include <map>

#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VaFrame;
class VaGenericBody;
class VaUnlockedTransformList;

void VaDrivenTranslation(const VaFrame& frame, const VaUnlockedTransformList& map, float out[3]);
void VaDrivenRotationAngles(VtPoint& out, const VaFrame& frame, const VaUnlockedTransformList& map);
void VaDrivenRotationMatrix(VtMatrix3& out, const VaFrame& frame, const VaUnlockedTransformList& map);
// Pairs b's id with a's (key b); with recurse, the children by index too.
bool VaMapBodyIds(std::map<int, int>& ids, const VaGenericBody& a, const VaGenericBody& b, bool recurse);
