#pragma once
// Where marker tracking searches next (search regions and their blend, a
// camera's image scale at a point, a calibration camera's pixel projection),
// set operations on marker-id arrays, and two text helpers.
#include <ostream>
#include <set>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// The quadratic Q(p) = k |p - c|^2 - maxError with k = weight maxError /
// radius^2: -maxError at the centre, 0 on the circle.
struct SearchRegion {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
  float weight = 1.0f;
  float maxError = 0.0f;
};

// The region of (1 - t) Q_A + t Q_B. Regions too far apart, a region of
// radius 0, or weights and errors that cancel give radius 0: no region.
SearchRegion blendSearchRegions(const SearchRegion& a, const SearchRegion& b, float t);

// A calibration camera matrix times the fixed matrix that gives pixel
// coordinates of the 512-unit image, centred at (256, 256), y down.
VtCoordSystem dltImageProjection(const VtCoordSystem& cameraMatrix);
// The world displacement that moves the image of x by d, to first order.
VtPoint imageStepToWorld(const VtCoordSystem& projection, const VtPoint& d, const VtPoint& x);
// Image pixels per world unit at x along the image's x and y.
void imageScaleAt(const VtCoordSystem& projection, const VtPoint& x, float& sx, float& sy);

std::set<int> intSetUnion(const VtArray<int>& a, const VtArray<int>& b);
std::set<int> intSetDifference(const VtArray<int>& a, const VtArray<int>& b);

// dir + "/" + name (one slash); an empty name gives dir with one trailing
// slash, an empty or null dir the name unchanged.
VtStr joinPath(const VtStr& dir, const VtStr& name);
// Two spaces per level.
void writeIndent(std::ostream& out, int level);
