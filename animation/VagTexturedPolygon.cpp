/*
 * Gives polygons and strips their texture coordinates, kept as an array parallel to the vertices,
 * and hands drawing to the current VagDrawer. Building runs the base class first, because the
 * coordinate array is sized by the vertex count. Lookups outside the array yield a shared zero
 * pair, so splitting and drawing code can read coordinates without testing for them.
 */
#include "animation/VagTexturedPolygon.h"

#include "animation/VagDrawer.h"
#include "animation/VagVertex.h"
#include "model/VaLine.h"
#include "toolkit/math/VtPoint.h"

namespace {

const float kNoCoords[2] = {0, 0};

// The result points at s and is read as two floats, so t must directly follow s in
// VaTextureCoords. It points into the array itself and lasts no longer than the array's storage.
const float* coordsAt(const VtArray<VaTextureCoords>& coords, int i) {
  return i >= 0 && i < coords.count() ? &coords[i].s : kNoCoords;
}

// count entries, copied from those given as far as they go.
void copyCoords(VtDArray<VaTextureCoords>& to, const VtArray<VaTextureCoords>& from, int count) {
  // Emptied first so that old coordinates cannot survive in places the new array does not reach:
  // with 4 vertices and 2 given pairs, entries 2 and 3 hold the default.
  to.clear();
  to.setCount(count, VaTextureCoords());
  for (int i = 0; i < count && i < from.count(); ++i) to[i] = VaTextureCoords(from[i].s, from[i].t);
}

template <class T>
void reverseArray(VtArray<T>& a) {
  // With an odd count the middle entry stays; an empty array gives j = -1 and no swap.
  for (int i = 0, j = a.count() - 1; i < j; ++i, --j) std::swap(a[i], a[j]);
}

}  // namespace

// ---- VagTexturedPolygon ----

void VagTexturedPolygon::buildFromModel(const VaTexturedPolygon& model, VtSortedSet& vertexSet,
                                        const VtArray<VagSliderGroup*>& groups) {
  VagPolygon::buildFromModel(model, vertexSet, groups);
  facesViewer = model.swapFlag;
  setTexCoords(model.textureCoords);
}

void VagTexturedPolygon::setTexCoords(const VtArray<VaTextureCoords>& coords) {
  copyCoords(texCoords, coords, count());
}

const float* VagTexturedPolygon::texCoordAt(int i) const { return coordsAt(texCoords, i); }

void VagTexturedPolygon::reverse() {
  VagPolygon::reverse();
  // The coordinates turn round together with the base class's reversal, so that a pair stays with
  // its vertex.
  reverseArray(texCoords);
}

// ---- VagTexturedTMesh ----

void VagTexturedTMesh::buildFromModel(const VaTexturedTMesh& model, VtSortedSet& vertexSet,
                                      const VtArray<VagSliderGroup*>& groups) {
  VagTMesh::buildFromModel(model, vertexSet, groups);
  setTexCoords(model.textureCoords);
}

void VagTexturedTMesh::setTexCoords(const VtArray<VaTextureCoords>& coords) {
  copyCoords(texCoords, coords, count());
}

const float* VagTexturedTMesh::texCoordAt(int i) const { return coordsAt(texCoords, i); }

void VagTexturedTMesh::splitTexturedTriangles(VtArray<VagTexturedPolygon*>& out) const {
  // The walk supplies vertex indices, with i the triangle's last corner, which is also the index
  // of its strip normal. The new polygons point at the strip's own vertices, while normal and
  // coordinates are copied.
  forEachTriangle([&](int a, int b, int i) {
    auto* p = new VagTexturedPolygon;
    p->setVertices(VtArray<VagVertex*>{vertices[a], vertices[b], vertices[i]});
    if (i < stripNormals.count()) p->faceNormal = stripNormals[i];
    p->material = material;
    const float* ca = texCoordAt(a);
    const float* cb = texCoordAt(b);
    const float* ci = texCoordAt(i);
    // Reading through texCoordAt gives the triangle three pairs even when the strip has no
    // coordinates; they are then (0, 0).
    p->texCoords = VtArray<VaTextureCoords>{VaTextureCoords(ca[0], ca[1]), VaTextureCoords(cb[0], cb[1]),
                                            VaTextureCoords(ci[0], ci[1])};
    out.append(p);
  });
}

void VagTexturedTMesh::drawSmooth() { drawStrip(false); }
void VagTexturedTMesh::drawFlat() { drawStrip(true); }

void VagTexturedTMesh::reverse() {
  VagTMesh::reverse();
  if (count() > 1) reverseArray(texCoords);
}

// ---- VagFlexiblePolygon ----

void VagFlexiblePolygon::buildFromModel(const VaFlexiblePolygon& model, VtSortedSet& vertexSet,
                                        const VtArray<VagSliderGroup*>& groups) {
  vertices.clear();
  vertices.setCount(model.vertices.count());
  for (int i = 0; i < model.vertices.count(); ++i)
    vertices[i] = VagShareVertex(vertexSet, new VagFlexibleVertex(model.vertices[i], groups));
  // Computed from the stored vertices once the whole list is filled, not from the model's
  // positions.
  faceNormal = VagNewellNormal(vertices);
}

// ---- Drawing: the drawing library's drawer does it ----

void VagTexturedPolygon::drawSmooth() {
  VagDrawer::current("VagTexturedPolygon::drawSmooth").drawSmooth(*this);
}
void VagTexturedPolygon::drawFlat() { VagDrawer::current("VagTexturedPolygon::drawFlat").drawFlat(*this); }
void VagTexturedTMesh::drawStrip(bool flat) const {
  VagDrawer::current("VagTexturedTMesh::drawStrip").drawStrip(*this, flat);
}
void VagFlexiblePolygon::drawSmooth() {
  VagDrawer::current("VagFlexiblePolygon::drawSmooth").drawSmooth(*this);
}
void VagFlexiblePolygon::drawFlat() { VagDrawer::current("VagFlexiblePolygon::drawFlat").drawFlat(*this); }
