/*
 * Builds, draws and reverses textured polygons and triangle strips, and builds and draws flexible
 * polygons. Texture coordinates sit in a table parallel to the vertices, so the vertices must be
 * built before the coordinates are copied, and reversing a face reverses the coordinates too.
 * Smooth drawing sends each vertex's own normal, while flat drawing sends the stored face or strip
 * normals. A textured polygon with facesViewer set also turns the modelview matrix for the length
 * of a smooth draw.
 */
#include "drawing/VagTexturedPolygon.h"

#include <GL/gl.h>

#include "drawing/VagVertex.h"
#include "graphics/VgGL.h"
#include "model/VaLine.h"
#include "toolkit/math/VtPoint.h"

namespace {

const float kNoCoords[2] = {0, 0};

// GL reads three floats from this address, so y and z must directly follow x in VtPoint.
const float* position(const VagVertex* v) { return &static_cast<const VtPoint*>(v)->x; }

// An index without coordinates yields (0, 0), so drawing can ask for any vertex. The pointer
// reaches two floats, which needs t to follow s.
const float* coordsAt(const VtArray<VaTextureCoords>& coords, int i) {
  return i >= 0 && i < coords.count() ? &coords[i].s : kNoCoords;
}

// count entries, copied from those given as far as they go.
void copyCoords(VtDArray<VaTextureCoords>& to, const VtArray<VaTextureCoords>& from, int count) {
  to.clear();
  to.setCount(count, VaTextureCoords());
  for (int i = 0; i < count && i < from.count(); ++i) to[i] = VaTextureCoords(from[i].s, from[i].t);
}

template <class T>
void reverseArray(VtArray<T>& a) {
  // The middle entry of an odd count stays put, and an empty array starts with j at -1, so nothing
  // is swapped.
  for (int i = 0, j = a.count() - 1; i < j; ++i, --j) std::swap(a[i], a[j]);
}

// Row i of a GL matrix in the row-vector convention.
VtPoint row(const float* m, int i) { return VtPoint(m[4 * i], m[4 * i + 1], m[4 * i + 2]); }
void setRow(float* m, int i, const VtPoint& r) {
  m[4 * i] = r.x;
  m[4 * i + 1] = r.y;
  m[4 * i + 2] = r.z;
}
// The row vector c times the rotation rows of m.
VtPoint rotate(const VtPoint& c, const float* m) {
  return c.x * row(m, 0) + c.y * row(m, 1) + c.z * row(m, 2);
}

}  // namespace

// ---- VagTexturedPolygon ----

void VagTexturedPolygon::buildFromModel(const VaTexturedPolygon& model, VtSortedSet& vertexSet,
                                        const VtArray<VagSliderGroup*>& groups) {
  // Runs first because setTexCoords sizes its table by count(), the number of vertices built here.
  VagPolygon::buildFromModel(model, vertexSet, groups);
  facesViewer = model.swapFlag;
  setTexCoords(model.textureCoords);
}

void VagTexturedPolygon::setTexCoords(const VtArray<VaTextureCoords>& coords) {
  copyCoords(texCoords, coords, count());
}

const float* VagTexturedPolygon::texCoordAt(int i) const { return coordsAt(texCoords, i); }

void VagTexturedPolygon::drawSmooth() {
  int depth = 0;
  // The count test keeps the centroid's division away from zero; the matrix pop at the end repeats
  // the same condition so that push and pop stay paired.
  if (facesViewer && count() > 0) {
    VtPoint c;
    for (const VagVertex* v : vertices) c += *v;
    c /= float(count());
    depth = VgPushMatrix();
    float m[16];
    VgGetCurrentMatrix(m);
    // The centroid under the old rotation, taken before the rows change. The translation is left
    // out here and in b, since it cancels in their difference.
    const VtPoint a = rotate(c, m);
    // Turn about the polygon's own y axis: z toward the viewer, y as the
    // modelview has it; the centroid stays at its eye-space point.
    const VtPoint r1 = row(m, 1);
    // The cross product is (0, -r1.z, r1.y). For an upright y axis of (0, 1, 0) that is (0, 0, 1),
    // straight at the viewer, and the x row below becomes (1, 0, 0).
    VtPoint z = VtCross(VtPoint(1, 0, 0), r1);
    const float length = z.length();
    if (length > 0) z /= length;
    setRow(m, 0, VtCross(r1, z));
    setRow(m, 2, z);
    const VtPoint b = rotate(c, m);
    // Moves the translation by what the turn shifted the centroid. If it went from a = (0, 0, -1)
    // to b = (1, 0, 0), adding (-1, 0, -1) brings it back to a.
    m[12] += a.x - b.x;
    m[13] += a.y - b.y;
    m[14] += a.z - b.z;
    VgLoadMatrix(m);
  }
  glBegin(GL_POLYGON);
  for (int i = 0; i < count(); ++i) {
    // GL attaches the current normal and texture coordinates when the vertex is sent, so both must
    // come before it.
    glNormal3fv(&vertices[i]->normal.x);
    glTexCoord2fv(texCoordAt(i));
    glVertex3fv(position(vertices[i]));
  }
  glEnd();
  if (facesViewer && count() > 0) VgPopMatrix(depth);
}

void VagTexturedPolygon::drawFlat() {
  VgBeginPolygon();
  VgNormal3fv(&faceNormal.x);
  for (int i = 0; i < count(); ++i) {
    VgTexCoord2fv(texCoordAt(i));
    VgVertex3fv(position(vertices[i]));
  }
  VgEndPolygon();
}

void VagTexturedPolygon::reverse() {
  VagPolygon::reverse();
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

// Makes one separate polygon per strip triangle. Index i is the triangle's last corner and also
// selects its strip normal. The vertices are shared by pointer, the coordinates are copied, and
// the new polygons are left in out for the caller to delete.
void VagTexturedTMesh::splitTexturedTriangles(VtArray<VagTexturedPolygon*>& out) const {
  forEachTriangle([&](int a, int b, int i) {
    auto* p = new VagTexturedPolygon;
    p->setVertices(VtArray<VagVertex*>{vertices[a], vertices[b], vertices[i]});
    if (i < stripNormals.count()) p->faceNormal = stripNormals[i];
    p->material = material;
    const float* ca = texCoordAt(a);
    const float* cb = texCoordAt(b);
    const float* ci = texCoordAt(i);
    p->texCoords = VtArray<VaTextureCoords>{VaTextureCoords(ca[0], ca[1]), VaTextureCoords(cb[0], cb[1]),
                                            VaTextureCoords(ci[0], ci[1])};
    out.append(p);
  });
}

void VagTexturedTMesh::drawStrip(bool flat) const {
  glBegin(GL_TRIANGLE_STRIP);
  // Strip normal i goes out with vertex i, the one that completes its triangle and from which GL
  // takes the colour under flat shading. If the normals run out, the last one sent stays current.
  for (int i = 0; i < count(); ++i) {
    if (!flat)
      glNormal3fv(&vertices[i]->normal.x);
    else if (i < stripNormals.count())
      glNormal3fv(&stripNormals[i].x);
    glTexCoord2fv(texCoordAt(i));
    glVertex3fv(position(vertices[i]));
  }
  glEnd();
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
  // Fills the vertices itself so that each one is created as a VagFlexibleVertex. The pointer
  // VagShareVertex returns is the one stored, and the face normal is worked out once all are in
  // place.
  vertices.clear();
  vertices.setCount(model.vertices.count());
  for (int i = 0; i < model.vertices.count(); ++i)
    vertices[i] = VagShareVertex(vertexSet, new VagFlexibleVertex(model.vertices[i], groups));
  faceNormal = VagNewellNormal(vertices);
}

void VagFlexiblePolygon::drawSmooth() {
  VgBeginPolygon();
  for (const VagVertex* v : vertices) {
    VgNormal3fv(&v->normal.x);
    VgVertex3fv(position(v));
  }
  VgEndPolygon();
}

void VagFlexiblePolygon::drawFlat() {
  VgBeginPolygon();
  VgNormal3fv(&faceNormal.x);
  for (const VagVertex* v : vertices) VgVertex3fv(position(v));
  VgEndPolygon();
}
