/*
 * Builds polygons and strips from model records and derives their normals. Each model vertex
 * becomes a heap vertex that VagShareVertex puts through the caller's sorted set, so elements
 * built with the same set meet in the same pointers. Normals are computed once the pointers are in
 * place and do not follow a vertex that moves later. Drawing is handed on to the current
 * VagDrawer.
 */
#include "animation/Vag_BodyElement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation/VagDrawer.h"
#include "animation/VagMaterial.h"
#include "animation/VagVertex.h"
#include "model/VaLine.h"
#include "model/VaPolygon.h"
#include "toolkit/VtSortedSet.h"

namespace {

template <class T>
void reverseArray(VtArray<T>& a) {
  for (int i = 0, j = a.count() - 1; i < j; ++i, --j) std::swap(a[i], a[j]);
}

}  // namespace

// Compares exactly, without a tolerance. Effects and normals play no part, so two vertices at one
// place are equal even when their effects differ.
int VagComparePositions(const void* a, const void* b) {
  const VtPoint& p = *static_cast<const VagVertex*>(a);
  const VtPoint& q = *static_cast<const VagVertex*>(b);
  for (int axis = 2; axis >= 0; --axis) {
    if (p[axis] < q[axis]) return -1;
    if (q[axis] < p[axis]) return 1;
  }
  return 0;
}

// The given vertex must come from new and may be gone after the call, so go on with the returned
// pointer. A held vertex keeps its own effects; those of the deleted one go with it.
VagVertex* VagShareVertex(VtSortedSet& vertexSet, VagVertex* vertex) {
  auto* held = static_cast<VagVertex*>(vertexSet.findOrInsert(vertex, VagComparePositions));
  if (held != vertex) delete vertex;
  return held;
}

// The sum is twice the area vector. For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) the third
// edge alone adds something, (1 - 0) * (1 + 1) = 2 in z, which gives (0, 0, 1): the front is the
// side that sees the corners counter-clockwise.
VtPoint VagNewellNormal(const VtArray<VagVertex*>& vertices) {
  VtPoint n;
  const int c = vertices.count();
  float largest = 0, extent = 0;
  for (int i = 0; i < c; ++i) {
    const VtPoint& a = *vertices[i];
    const VtPoint& b = *vertices[(i + 1) % c];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    for (int axis = 0; axis < 3; ++axis) {
      largest = std::max(largest, std::fabs(a[axis]));
      extent = std::max(extent, std::fabs(a[axis] - b[axis]));
    }
  }
  const float length = n.length();
  // Collinear points leave a sum of rounding errors only; normalised it
  // would be a direction picked by chance. Such a sum, a zero one and an
  // overflow give no direction (never NaN).
  const float noise = 4 * FLT_EPSILON * float(c) * largest * extent;
  // A unit square at the origin has a limit of about 1.9e-6 against a length of 2. The strict
  // comparison also turns away an empty list, where both are 0.
  if (length > noise && std::isfinite(length)) return n / length;
  return VtPoint();
}

// ---- Vag_BodyElement ----

bool Vag_BodyElement::isValid() const {
  return marker == kMarker && (!material || material->marker == VagMaterial::kMarker);
}

VagVertex** Vag_BodyElement::vertexPointers(int& n) {
  switch (kind) {
    case VAG_POLYGON:
    case VAG_TEXTURED_POLYGON:
    case VAG_TMESH:
    case VAG_TEXTURED_TMESH: {
      auto* e = static_cast<Vag_VertexListElement*>(this);
      n = e->count();
      return e->vertices.items();
    }
    default:
      return nullptr;
  }
}

// ---- Vag_VertexListElement ----

float Vag_VertexListElement::bound(int axis, bool minimum) const {
  // Starting from the opposite extreme lets the first vertex replace it. A NaN coordinate fails
  // both comparisons and is passed over.
  float b = minimum ? FLT_MAX : -FLT_MAX;
  for (const VagVertex* v : vertices) {
    const float c = (*v)[axis];
    if (minimum ? c < b : c > b) b = c;
  }
  return b;
}

bool Vag_VertexListElement::hasVertexEffects() const {
  for (const VagVertex* v : vertices)
    if (v->hasEffects()) return true;
  return false;
}

void Vag_VertexListElement::renameFlex2Body(int from, int to) {
  for (VagVertex* v : vertices) v->renameFlex2Body(from, to);
}

// ---- VagPolygon ----

void VagPolygon::buildFromModel(const VaPolygon& model, VtSortedSet& vertexSet,
                                const VtArray<VagSliderGroup*>& groups) {
  vertices.clear();
  vertices.setCount(model.vertices.count());
  for (int i = 0; i < model.vertices.count(); ++i)
    vertices[i] = VagShareVertex(vertexSet, new VagVertex(model.vertices[i], groups));
  computeFaceNormal();
}

void VagPolygon::buildFromFlexibleModel(const VaFlexiblePolygon& model, VtSortedSet& vertexSet,
                                        const VtArray<VagSliderGroup*>& groups) {
  vertices.clear();
  vertices.setCount(model.vertices.count());
  for (int i = 0; i < model.vertices.count(); ++i) {
    auto* v = new VagVertex(model.vertices[i], groups);
    // The effect has to go on before sharing, because VagShareVertex may delete v.
    if (model.vertices[i].mode < 0) v->addEffect(new VagVertexFlexEffect(1.0f));
    vertices[i] = VagShareVertex(vertexSet, v);
  }
  computeFaceNormal();
}

void VagPolygon::setVertices(const VtArray<VagVertex*>& list) {
  vertices = list;
  computeFaceNormal();
}

void VagPolygon::computeFaceNormal() { faceNormal = VagNewellNormal(vertices); }

// Compares pointers, not coordinates; after a build, repeated positions show up here because
// sharing made them one pointer.
bool VagPolygon::hasDuplicateVertices() const {
  for (int i = 0; i < count(); ++i)
    for (int j = i + 1; j < count(); ++j)
      if (vertices[i] == vertices[j]) return true;
  return false;
}

void VagPolygon::drawOutline() { drawWhiteLoop(); }

void VagPolygon::reverse() {
  reverseArray(vertices);
  // Negated rather than recomputed, so a normal assigned directly, as splitTriangles does, is
  // kept.
  faceNormal = VtPoint(-faceNormal.x, -faceNormal.y, -faceNormal.z);
}

// ---- VagLine ----

void VagLine::drawOutline() { drawWhiteLoop(); }

void VagLine::reverse() { reverseArray(vertices); }

// ---- VagTMesh ----

void VagTMesh::buildFromModel(const VaTMesh& model, VtSortedSet& vertexSet,
                              const VtArray<VagSliderGroup*>& groups) {
  const int n = model.vertices.count();
  vertices.clear();
  vertices.setCount(n);
  swapFlags.clear();
  swapFlags.setCount(n, 0);
  hasSwaps = 0;
  for (int i = 0; i < n; ++i) {
    // A record with fewer flags than vertices swaps nowhere else.
    swapFlags[i] = i < model.swapFlags.count() ? model.swapFlags[i] : 0;
    if (swapFlags[i] != 0) hasSwaps = 1;
    vertices[i] = VagShareVertex(vertexSet, new VagVertex(model.vertices[i], groups));
  }
  computeStripNormals();
}

void VagTMesh::setVertices(const VtArray<VagVertex*>& list, const VtArray<int>& flags) {
  vertices = list;
  swapFlags.clear();
  swapFlags.setCount(list.count(), 0);
  hasSwaps = 0;
  for (int i = 0; i < list.count() && i < flags.count(); ++i) {
    swapFlags[i] = flags[i];
    if (flags[i] != 0) hasSwaps = 1;
  }
  computeStripNormals();
}

// Entry i is the normal of the triangle that vertex i completes. Four vertices without swaps give
// (0, 1, 2) and (2, 1, 3); a swap flag on vertex 2 makes the second (0, 2, 3), since vertex 2 then
// replaces vertex 1.
void VagTMesh::computeStripNormals() {
  stripNormals.clear();
  stripNormals.setCount(count(), VtPoint());
  if (count() < 3) return;
  forEachTriangle([this](int a, int b, int i) {
    VtTriangleNormal(stripNormals[i], *vertices[a], *vertices[b], *vertices[i]);
  });
  // No triangle ends at the first two vertices, yet VagTMeshRenderElement::build looks up a flat
  // normal for them too.
  stripNormals[0] = stripNormals[2];
  stripNormals[1] = stripNormals[2];
}

void VagTMesh::splitTriangles(VtArray<VagPolygon>& out) const {
  forEachTriangle([&](int a, int b, int i) {
    VagPolygon p;
    p.setVertices(VtArray<VagVertex*>{vertices[a], vertices[b], vertices[i]});
    // Must follow setVertices, which has just stored a normal computed from the three corners.
    if (i < stripNormals.count()) p.faceNormal = stripNormals[i];
    p.material = material;
    out.append(std::move(p));
  });
}

void VagTMesh::reverse() {
  if (count() > 1) {
    reverseArray(vertices);
    reverseArray(swapFlags);
  }
  for (VtPoint& n : stripNormals) n = VtPoint(-n.x, -n.y, -n.z);
}

// ---- Drawing: the drawing library's drawer does it ----

void Vag_VertexListElement::drawWhiteLoop() const {
  VagDrawer::current("Vag_VertexListElement::drawWhiteLoop").drawWhiteLoop(*this);
}
void VagPolygon::drawSmooth() { VagDrawer::current("VagPolygon::drawSmooth").drawSmooth(*this); }
void VagPolygon::drawFlat() { VagDrawer::current("VagPolygon::drawFlat").drawFlat(*this); }
void VagLine::drawSmooth() { VagDrawer::current("VagLine::drawSmooth").drawSmooth(*this); }
void VagLine::drawFlat() { VagDrawer::current("VagLine::drawFlat").drawFlat(*this); }
void VagTMesh::drawSmooth() { VagDrawer::current("VagTMesh::drawSmooth").drawSmooth(*this); }
void VagTMesh::drawFlat() { VagDrawer::current("VagTMesh::drawFlat").drawFlat(*this); }
