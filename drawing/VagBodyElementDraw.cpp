// Drawing the body elements with GL: polygons, lines, strips, their textured
// and flexible kinds, bones and the merged render elements.
#include <GL/gl.h>

#include "animation/VagBone.h"
#include "animation/VagMaterial.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "animation/Vag_BodyRenderElement.h"
#include "graphics/VgGL.h"
#include "model/VaLine.h"

namespace {

// Row i of a GL matrix in the row-vector convention.
VtPoint row(const float* m, int i) { return VtPoint(m[4 * i], m[4 * i + 1], m[4 * i + 2]); }

// The cast picks the vertex's VtPoint base, whose x, y and z GL reads as three consecutive floats.
const float* position(const VagVertex* v) { return &static_cast<const VtPoint*>(v)->x; }

// The fourth component of the row keeps its value.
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

void Vag_VertexListElement::drawWhiteLoopGL() const {
  VgPlainColor(0xFFFFFF, 255);
  VgBeginLineLoop();
  for (const VagVertex* v : vertices) VgVertex3fv(position(v));
  VgEndLineLoop();
}

// One normal per vertex lets the lighting blend across the face; drawFlatGL sends a single normal
// ahead of the vertices, and GL keeps it for all of them.
void VagPolygon::drawSmoothGL() {
  VgBeginPolygon();
  for (const VagVertex* v : vertices) {
    VgNormal3fv(&v->normal.x);
    VgVertex3fv(position(v));
  }
  VgEndPolygon();
}

void VagPolygon::drawFlatGL() {
  VgBeginPolygon();
  VgNormal3fv(&faceNormal.x);
  for (const VagVertex* v : vertices) VgVertex3fv(position(v));
  VgEndPolygon();
}

void VagLine::drawSmoothGL() {
  VgLineWidth(width);
  VgBeginLineStrip();
  for (const VagVertex* v : vertices) {
    VgNormal3fv(&v->normal.x);
    VgVertex3fv(position(v));
  }
  VgEndLineStrip();
}

void VagLine::drawFlatGL() {
  VgBeginLineStrip();
  for (const VagVertex* v : vertices) VgVertex3fv(position(v));
  VgEndLineStrip();
}

void VagTMesh::drawSmoothGL() {
  if (hasSwaps) return;
  glBegin(GL_TRIANGLE_STRIP);
  for (const VagVertex* v : vertices) {
    glNormal3fv(&v->normal.x);
    glVertex3fv(position(v));
  }
  glEnd();
}

void VagTMesh::drawFlatGL() {
  if (hasSwaps) return;
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < count(); ++i) {
    // stripNormals may be shorter than the vertex list; the remaining vertices then keep the last
    // normal sent.
    if (i < stripNormals.count()) glNormal3fv(&stripNormals[i].x);
    glVertex3fv(position(vertices[i]));
  }
  glEnd();
}

// When facesViewer is set, the polygon is drawn under a temporary modelview turned toward the
// viewer. The vertices themselves do not change.
void VagTexturedPolygon::drawSmoothGL() {
  int depth = 0;
  if (facesViewer && count() > 0) {
    VtPoint c;
    for (const VagVertex* v : vertices) c += *v;
    c /= float(count());
    depth = VgPushMatrix();
    float m[16];
    VgGetCurrentMatrix(m);
    const VtPoint a = rotate(c, m);
    // Turn about the polygon's own y axis: z toward the viewer, y as the
    // modelview has it; the centroid stays at its eye-space point.
    const VtPoint r1 = row(m, 1);
    // The new z axis is perpendicular to the eye's x axis and the polygon's y axis. For an upright
    // y of (0, 1, 0) it is (0, 0, 1), and the new x row becomes (1, 0, 0).
    VtPoint z = VtCross(VtPoint(1, 0, 0), r1);
    const float length = z.length();
    if (length > 0) z /= length;
    setRow(m, 0, VtCross(r1, z));
    setRow(m, 2, z);
    const VtPoint b = rotate(c, m);
    // a and b are the centroid under the old and the new rotation, without translation. Adding
    // their difference cancels the shift that the turn would cause.
    m[12] += a.x - b.x;
    m[13] += a.y - b.y;
    m[14] += a.z - b.z;
    VgLoadMatrix(m);
  }
  glBegin(GL_POLYGON);
  for (int i = 0; i < count(); ++i) {
    glNormal3fv(&vertices[i]->normal.x);
    glTexCoord2fv(texCoordAt(i));
    glVertex3fv(position(vertices[i]));
  }
  glEnd();
  // This must test the same condition as the push above, or the matrix stack loses its balance.
  if (facesViewer && count() > 0) VgPopMatrix(depth);
}

void VagTexturedPolygon::drawFlatGL() {
  VgBeginPolygon();
  VgNormal3fv(&faceNormal.x);
  for (int i = 0; i < count(); ++i) {
    VgTexCoord2fv(texCoordAt(i));
    VgVertex3fv(position(vertices[i]));
  }
  VgEndPolygon();
}

void VagTexturedTMesh::drawStripGL(bool flat) const {
  glBegin(GL_TRIANGLE_STRIP);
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

void VagFlexiblePolygon::drawSmoothGL() {
  VgBeginPolygon();
  for (const VagVertex* v : vertices) {
    VgNormal3fv(&v->normal.x);
    VgVertex3fv(position(v));
  }
  VgEndPolygon();
}

void VagFlexiblePolygon::drawFlatGL() {
  VgBeginPolygon();
  VgNormal3fv(&faceNormal.x);
  for (const VagVertex* v : vertices) VgVertex3fv(position(v));
  VgEndPolygon();
}

// The bone's colour is set after the override material and so comes last when both are given. The
// per-face palette counts only when neither is present, and the bone's own material is the
// fallback.
void VagBone::drawGL(const VtDArray<VagMaterial*>* perFace, VagMaterial* override) {
  if (override) VagUseMaterial(override);
  if (!colour.isNull()) {
    VgPlainColor(int(colour.value()), 255);
  } else if (!override) {
    if (perFace) {
      for (int i = 0; i < faces.count(); ++i) {
        // Faces beyond the palette take the bone's material: with 2 entries and 6 faces, that is
        // faces 2 to 5.
        VagUseMaterial(i < perFace->count() ? (*perFace)[i] : material);
        faces[i]->drawFlat();
      }
      return;
    }
    VagUseMaterial(material);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions.items());
  glNormalPointer(GL_FLOAT, 0, normals.items());
  glDrawElements(GL_TRIANGLES, 3 * triangleCount, GL_UNSIGNED_INT, indices.items());
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void VagBone::drawWireGL(const VtDArray<VagMaterial*>* perFace, VagMaterial* override) {
  // Saving the polygon state brings back whatever mode was set before. Setting fill mode instead
  // would end the line mode that VagBody::draw may have turned on for the whole body.
  glPushAttrib(GL_POLYGON_BIT);
  VgPolygonMode(VG_LINE);
  draw(perFace, override);
  glPopAttrib();
}

// Null and the material already current cost no GL work, so VagMaterial::current has to match what
// GL holds: with a stale pointer the material would not be applied. A display list is built on
// first use, unless the material has a plain colour.
void VagUseMaterial(VagMaterial* m) {
  if (!m || m == VagMaterial::current) return;
  if (m->displayList() == 0 && m->plainColor.isNull()) m->build();
  m->apply();
}

// applyMaterial is false under an override, which then stays in force.
void VagBasicRenderElement::drawSmoothGL(bool applyMaterial) {
  if (applyMaterial) VagUseMaterial(source->material);
  source->drawSmooth();
}

void VagBasicRenderElement::drawFlatGL() {
  VagUseMaterial(source->material);
  source->drawFlat();
}

// The indices point into the arrays that VagBody::drawRenderElements has enabled, so this cannot
// be drawn without them.
void VagTMeshRenderElement::drawSmoothGL(bool applyMaterial) {
  if (applyMaterial) VagUseMaterial(source->material);
  glDrawElements(GL_TRIANGLE_STRIP, indexCount, GL_UNSIGNED_INT, smoothIndices.items());
}

void VagTMeshRenderElement::drawFlatGL() {
  VagUseMaterial(source->material);
  glDrawElements(GL_TRIANGLE_STRIP, indexCount, GL_UNSIGNED_INT, flatIndices.items());
}

void VagPolyGroupRenderElement::drawSmoothGL(bool applyMaterial) {
  if (applyMaterial) VagUseMaterial(source);
  if (triangleCount > 0) glDrawElements(GL_TRIANGLES, 3 * triangleCount, GL_UNSIGNED_INT, indices.items());
}

void VagPolyGroupRenderElement::drawFlatGL() {
  VagUseMaterial(source);
  // Neighbouring triangles may share a vertex in the arrays, which hold one normal for it. Each
  // triangle therefore gets its own draw call after its face normal, with the normal array
  // switched off.
  for (int t = 0; t < triangleCount; ++t) {
    VgNormal3fv(&faceNormals[t].x);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, triangle(t));
  }
}
