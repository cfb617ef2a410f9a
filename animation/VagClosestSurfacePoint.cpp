#include "animation/VagClosestSurfacePoint.h"

#include <cfloat>

#include "animation/VagBody.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtGeometry.h"

namespace {

struct Nearest {
  const VtPoint& point;
  VtPoint& out;
  float* signedDistance;
  VagVertex** triangle;
  float best = FLT_MAX;
  VtDArray<VtPoint> positions;

  // One polygon given by its vertex pointers.
  void consider(VagVertex* const* vertices, int n) {
    positions.setCount(n);
    for (int i = 0; i < n; ++i) positions[i] = *vertices[i];
    VtPoint candidate;
    float signedDist = 0;
    int corners[3];
    VtClosestPointOnPolygon(candidate, positions, point, &signedDist, corners);
    // A polygon without a proper triangle gives no candidate (its corner
    // indexes are not vertices).
    if (corners[0] < 0 || corners[1] < 0 || corners[2] < 0) return;
    const float distance = (candidate - point).length();
    if (!(distance < best)) return;
    best = distance;
    out = candidate;
    if (signedDistance) *signedDistance = signedDist;
    if (triangle)
      for (int k = 0; k < 3; ++k) triangle[k] = vertices[corners[k]];
  }

  // The strip's first three vertices, then for each further vertex: the
  // previous third vertex moves into slot p, the new one is third, and p
  // toggles unless the new vertex swaps.
  void considerMesh(const VagTMesh& mesh) {
    const int n = mesh.count();
    if (n < 3) return;
    VagVertex* tri[3] = {mesh.vertices[0], mesh.vertices[1], mesh.vertices[2]};
    consider(tri, 3);
    int p = 0;
    for (int k = 3; k < n; ++k) {
      tri[p] = tri[2];
      tri[2] = mesh.vertices[k];
      const bool swap = k < mesh.swapFlags.count() && mesh.swapFlags[k] != 0;
      if (!swap) p ^= 1;
      consider(tri, 3);
    }
  }
};

}  // namespace

void closestSurfacePoint(VtPoint& out, Vag_BodyElement* const* elements, int count, const VtPoint& point,
                         float* signedDistance, VagVertex** triangle) {
  out = VtPoint(0, 0, 0);
  Nearest nearest{point, out, signedDistance, triangle, FLT_MAX, {}};
  for (int i = 0; i < count; ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e) continue;
    switch (e->kind) {
      case VAG_POLYGON:
      case VAG_TEXTURED_POLYGON: {
        const auto* polygon = static_cast<const VagPolygon*>(e);
        if (polygon->count() >= 3) nearest.consider(polygon->vertices.items(), polygon->count());
        break;
      }
      case VAG_TMESH:
      case VAG_TEXTURED_TMESH:
        nearest.considerMesh(*static_cast<const VagTMesh*>(e));
        break;
      default:
        break;
    }
  }
}

void closestSurfacePoint(VtPoint& out, const VagBody& body, const VtPoint& point, float* signedDistance,
                         VagVertex** triangle) {
  closestSurfacePoint(out, body.elements.items(), body.elementCount, point, signedDistance, triangle);
}
