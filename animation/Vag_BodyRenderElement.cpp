/*
 * Turns strips and runs of polygons into index lists over a body's GL arrays by looking up each
 * corner's key in the body's key map. The map has to be filled before a build, with the same
 * vertices, coordinates and normals, because keys match on exact values. The elements keep
 * pointers to their sources and hand drawing on to the current VagDrawer.
 */
#include "animation/Vag_BodyRenderElement.h"

#include "animation/VagDrawer.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"

namespace {

// -1, 0 or 1 in a total order: NaN after every number, equal to itself, so a
// stray NaN normal cannot upset the map.
int compareFloats(float a, float b) {
  if (a < b) return -1;
  if (b < a) return 1;
  const bool an = a != a, bn = b != b;
  // Neither is smaller, so they are equal numbers or a NaN is involved: (NaN, 2) gives 1, (2, NaN)
  // gives -1 and (NaN, NaN) gives 0.
  return an == bn ? 0 : (an ? 1 : -1);
}

// Both operators rest on this one order, so they cannot disagree. Vertices sort by address, which
// can change between runs, so slot numbers must not be taken from the map's order.
int compareKeys(const VagBody_VertexKey& a, const VagBody_VertexKey& b) {
  if (a.vertex != b.vertex) return a.vertex < b.vertex ? -1 : 1;
  if (a.hasTexCoords != b.hasTexCoords) return a.hasTexCoords ? 1 : -1;
  if (a.hasTexCoords) {
    if (int c = compareFloats(a.s, b.s)) return c;
    if (int c = compareFloats(a.t, b.t)) return c;
  }
  for (int axis = 0; axis < 3; ++axis)
    if (int c = compareFloats(a.normal[axis], b.normal[axis])) return c;
  return 0;
}

// The slot of a key, -1 when the map lacks it.
int slotOf(const VagBody_VertexKeyMap& keys, const VagBody_VertexKey& key) {
  const auto found = keys.find(key);
  return found == keys.end() ? -1 : found->second;
}

// Static, so that VagElementTexCoords can return a pointer to it for an index without coordinates.
const VaTextureCoords kNoCoords(0, 0);

}  // namespace

// Everything but the vertex pointer is copied, so a key does not follow later changes of the
// vertex's normal. Null coordinates make a different key from coordinates (0, 0).
VagBody_VertexKey::VagBody_VertexKey(VagVertex* v, const VaTextureCoords* coords, const VtPoint& n)
    : vertex(v),
      hasTexCoords(coords != nullptr),
      s(coords ? coords->s : 0),
      t(coords ? coords->t : 0),
      normal(n) {}

bool VagBody_VertexKey::operator==(const VagBody_VertexKey& o) const { return compareKeys(*this, o) == 0; }
bool VagBody_VertexKey::operator<(const VagBody_VertexKey& o) const { return compareKeys(*this, o) < 0; }

const VaTextureCoords* VagElementTexCoords(const Vag_BodyElement& element, int i) {
  const VtDArray<VaTextureCoords>* coords = nullptr;
  if (element.kind == VAG_TEXTURED_POLYGON)
    coords = &static_cast<const VagTexturedPolygon&>(element).texCoords;
  else if (element.kind == VAG_TEXTURED_TMESH)
    coords = &static_cast<const VagTexturedTMesh&>(element).texCoords;
  if (!coords) return nullptr;
  return i >= 0 && i < coords->count() ? &(*coords)[i] : &kNoCoords;
}

// ---- VagBasicRenderElement ----

bool VagBasicRenderElement::isTextured() const {
  return source->kind == VAG_TEXTURED_POLYGON || source->kind == VAG_TEXTURED_TMESH;
}

// Read through the source on each call, so a new material on the element takes effect without a
// rebuild; a polygon group stores its material when built.
VagMaterial* VagBasicRenderElement::material() const { return source->material; }

void VagBasicRenderElement::drawOutline() { source->drawOutline(); }
void VagBasicRenderElement::drawSmoothUntextured() { source->drawSmoothUntextured(); }

// ---- VagTMeshRenderElement ----

void VagTMeshRenderElement::assign(const VagTMeshRenderElement& other) {
  kind = other.kind;
  pass = other.pass;
  source = other.source;
  smoothIndices = other.smoothIndices;
  flatIndices = other.flatIndices;
  indexCount = other.indexCount;
}

bool VagTMeshRenderElement::isTextured() const { return source->kind == VAG_TEXTURED_TMESH; }
VagMaterial* VagTMeshRenderElement::material() const { return source->material; }

void VagTMeshRenderElement::build(const VagBody_VertexKeyMap& keys) {
  smoothIndices.clear();
  flatIndices.clear();
  indexCount = source->count();
  if (indexCount == 0) return;
  smoothIndices.setCount(indexCount, 0);
  flatIndices.setCount(indexCount, 0);
  for (int i = 0; i < indexCount; ++i) {
    VagVertex* v = source->vertices[i];
    const VaTextureCoords* coords = VagElementTexCoords(*source, i);
    const VtPoint flat = i < source->stripNormals.count() ? source->stripNormals[i] : VtPoint();
    const int smooth = slotOf(keys, VagBody_VertexKey(v, coords, v->normal));
    const int faceted = slotOf(keys, VagBody_VertexKey(v, coords, flat));
    // One missing key empties the whole strip: leaving out a single index would join the later
    // vertices into wrong triangles.
    if (smooth < 0 || faceted < 0) {
      smoothIndices.clear();
      flatIndices.clear();
      indexCount = 0;
      return;
    }
    smoothIndices[i] = smooth;
    flatIndices[i] = faceted;
  }
}

// ---- Polygon groups ----

template <class P>
void VagPolyGroupRenderElement::buildRun(const VagBody_VertexKeyMap& keys, const VtVec<P*>& run) {
  // A polygon of n corners gives n - 2 triangles: corner counts 5, 4 and 2 make 3 + 2 + 0 = 5
  // triangles and 15 indices.
  int total = 0;
  for (const P* p : run)
    if (p->count() >= 3) total += p->count() - 2;
  indices.clear();
  indices.setCount(3 * total, 0);
  faceNormals.clear();
  faceNormals.setCount(total, VtPoint());
  int t = 0;
  for (const P* p : run) {
    if (p->count() < 3) continue;
    auto slot = [&](int k) {
      VagVertex* v = p->vertices[k];
      return slotOf(keys, VagBody_VertexKey(v, VagElementTexCoords(*p, k), v->normal));
    };
    const int s0 = slot(0);
    int prev = slot(1);
    // A quad gives (0, 1, 2) and (0, 2, 3).
    for (int k = 2; k < p->count(); ++k) {
      const int next = slot(k);
      if (s0 >= 0 && prev >= 0 && next >= 0) {
        indices[3 * t] = s0;
        indices[3 * t + 1] = prev;
        indices[3 * t + 2] = next;
        faceNormals[t] = p->faceNormal;
        ++t;
      }
      // Moves on even when the triangle was left out, so the next one still gets its own edge: a
      // quad that lacks the slot of corner 1 keeps (0, 2, 3).
      prev = next;
    }
  }
  // Triangles left out for missing keys leave no gaps.
  triangleCount = t;
  indices.setCount(3 * t);
  faceNormals.setCount(t);
  // Polygons without a material that opened the run draw in the material
  // of the polygons that joined them.
  source = nullptr;
  for (const P* p : run)
    if ((source = p->material)) break;
}

void VagPolyGroupRenderElement::build(const VagBody_VertexKeyMap& keys, const VtVec<VagPolygon*>& run) {
  buildRun(keys, run);
}

void VagTPolyGroupRenderElement::build(const VagBody_VertexKeyMap& keys,
                                       const VtVec<VagTexturedPolygon*>& run) {
  buildRun(keys, run);
}

// ---- Drawing: the drawing library's drawer does it ----

void VagBasicRenderElement::drawSmooth(bool applyMaterial) {
  VagDrawer::current("VagBasicRenderElement::drawSmooth").drawSmooth(*this, applyMaterial);
}
void VagBasicRenderElement::drawFlat() {
  VagDrawer::current("VagBasicRenderElement::drawFlat").drawFlat(*this);
}
void VagTMeshRenderElement::drawSmooth(bool applyMaterial) {
  VagDrawer::current("VagTMeshRenderElement::drawSmooth").drawSmooth(*this, applyMaterial);
}
void VagTMeshRenderElement::drawFlat() {
  VagDrawer::current("VagTMeshRenderElement::drawFlat").drawFlat(*this);
}
// Textured groups inherit this and reach the drawer as a VagPolyGroupRenderElement, so kind or
// isTextured() has to tell them apart.
void VagPolyGroupRenderElement::drawSmooth(bool applyMaterial) {
  VagDrawer::current("VagPolyGroupRenderElement::drawSmooth").drawSmooth(*this, applyMaterial);
}
void VagPolyGroupRenderElement::drawFlat() {
  VagDrawer::current("VagPolyGroupRenderElement::drawFlat").drawFlat(*this);
}
