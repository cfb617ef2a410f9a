#pragma once
// The nearest point of a body's surface to a point in the body's
// coordinates, with the triangle it lies in. Only polygons (plain and
// textured) and triangle meshes (plain and textured) are surface; lines,
// bones and flexible polygons are not.
#include "toolkit/math/VtPoint.h"

class VagBody;
class Vag_BodyElement;
class VagVertex;

// Over the elements in order: each polygon whole, each mesh triangle by
// triangle. The first strictly nearest candidate wins. signedDistance gets
// the polygon operation's signed distance of that candidate, and triangle
// (three entries) the vertices it lies between. Without a polygon or mesh
// with a proper triangle the result is (0, 0, 0), and the outputs are left
// alone.
void closestSurfacePoint(VtPoint& out, Vag_BodyElement* const* elements, int count, const VtPoint& point,
                         float* signedDistance = nullptr, VagVertex** triangle = nullptr);
// Over the body's live elements, in its current (deformed) shape.
void closestSurfacePoint(VtPoint& out, const VagBody& body, const VtPoint& point,
                         float* signedDistance = nullptr, VagVertex** triangle = nullptr);
