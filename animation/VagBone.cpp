/*
 * Builds the drawable shape of a bone, a closed tube between two end points, both as polygon faces
 * and as flat arrays. rebuild() computes the ring points, lays the faces over ringVertices and has
 * fillArrays() spread them into positions, normals and triangle indices. The bone owns its faces,
 * which point into ringVertices, so the two must be replaced together: a copy builds its own,
 * while a move takes over the storage. New end points or sides show in the geometry only after a
 * rebuild.
 */
#include "animation/VagBone.h"

#include <algorithm>

#include "animation/VagDrawer.h"
#include "animation/VagMaterial.h"
#include "animation/Vag_BodyRenderElement.h"
#include "model/VaLine.h"

namespace {

void tubeBounds(const VtDArray<VtPoint>& points, VtPoint& low, VtPoint& high) {
  // Starts from the first point, not from zero, so a tube away from the origin does not get bounds
  // that reach back to it. Without points both corners are the default point.
  low = high = points.isEmpty() ? VtPoint() : points[0];
  for (const VtPoint& p : points)
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
}

}  // namespace

VagBone::VagBone() : Vag_BodyElement(VAG_BONE) {}

VagBone::VagBone(const VtPoint& from, const VtPoint& to) : Vag_BodyElement(VAG_BONE), start(from), end(to) {}

VagBone::VagBone(const VagBone& other) : Vag_BodyElement(other, VAG_BONE) {
  copyValues(other);
  // Copied faces would point into the other bone's vertices, so the geometry is built afresh. A
  // bone that was not built yet stays unbuilt.
  if (!other.faces.isEmpty()) rebuild();
}

VagBone::VagBone(VagBone&& other) noexcept : Vag_BodyElement(other, VAG_BONE) { moveFrom(other); }

VagBone& VagBone::operator=(const VagBone& other) {
  // Without this test, clear() would delete the faces of the very bone that is to be copied.
  if (this == &other) return *this;
  clear();
  // Set before rebuild(), which hands the material on to each new face.
  material = other.material;
  copyValues(other);
  if (!other.faces.isEmpty()) rebuild();
  return *this;
}

VagBone& VagBone::operator=(VagBone&& other) noexcept {
  if (this == &other) return *this;
  clear();
  material = other.material;
  moveFrom(other);
  return *this;
}

VagBone::~VagBone() { clear(); }

void VagBone::copyValues(const VagBone& o) {
  sides = o.sides;
  start = o.start;
  end = o.end;
  faceMaterials = o.faceMaterials;
  colour = o.colour;
  boundsMin = o.boundsMin;
  boundsMax = o.boundsMax;
  overrideMaterial = nullptr;
}

// The faces point into the vertex array's storage, which moves along with
// the array, so the geometry stays valid.
void VagBone::moveFrom(VagBone& o) {
  copyValues(o);
  ringVertices = std::move(o.ringVertices);
  faces = std::move(o.faces);
  triangleCount = o.triangleCount;
  indices = std::move(o.indices);
  positions = std::move(o.positions);
  normals = std::move(o.normals);
  // The faces now belong to this bone; the source must not keep pointers that its destructor would
  // delete.
  o.faces.clear();
  o.ringVertices.clear();
  o.triangleCount = 0;
}

void VagBone::set(const VaBone& model) {
  start = model.first;
  end = model.second;
  rebuild();
}

void VagBone::clear() {
  faces.deleteAll();
  ringVertices.clear();
  overrideMaterial = nullptr;
}

void VagBone::ringBounds(float radius, int sideCount, float& minX, float& maxX, float& minY, float& maxY,
                         float& minZ, float& maxZ) const {
  VtDArray<VtPoint> points;
  // Computes the tube for any radius and side count without touching the bone's own geometry;
  // fewer than three sides count as three.
  VaBoneTubePoints(points, start, end, std::max(sideCount, 3), radius);
  VtPoint low, high;
  tubeBounds(points, low, high);
  minX = low.x;
  maxX = high.x;
  minY = low.y;
  maxY = high.y;
  minZ = low.z;
  maxZ = high.z;
}

void VagBone::rebuild() {
  clear();
  const int n = std::max(sides, 3);
  VtDArray<VtPoint> points;
  VaBoneTubePoints(points, start, end, n, kRadius);
  tubeBounds(points, boundsMin, boundsMax);
  // Sized once: the faces keep pointers into this array.
  ringVertices.setCount(2 * n);
  for (int k = 0; k < 2 * n && k < points.count(); ++k) {
    ringVertices[k].x = points[k].x;
    ringVertices[k].y = points[k].y;
    ringVertices[k].z = points[k].z;
  }
  auto ring = [this](int k) { return &ringVertices[k]; };
  auto addFace = [&](const VtArray<VagVertex*>& corners) {
    auto* face = new VagPolygon;
    face->setVertices(corners);
    VtTriangleNormal(face->faceNormal, *corners[0], *corners[1], *corners[2]);
    face->material = material;
    faces.append(face);
  };
  VtDArray<VagVertex*> cap;
  // The first cap runs backwards and the second forwards, so that their normals point in opposite
  // directions.
  for (int k = n - 1; k >= 0; --k) cap.append(ring(k));
  addFace(cap);
  cap.clear();
  for (int k = n; k < 2 * n; ++k) cap.append(ring(k));
  addFace(cap);
  // The modulo closes the tube: with n = 4, the last side, i = 3, joins the ring vertices 3, 0, 4
  // and 7. Four sides thus give 8 ring vertices and 6 faces.
  for (int i = 0; i < n; ++i)
    addFace(VtArray<VagVertex*>{ring(i), ring((i + 1) % n), ring(n + (i + 1) % n), ring(n + i)});
  fillArrays();
}

void VagBone::fillArrays() {
  int entries = 0, triangles = 0;
  // Corners are not shared between faces, because each entry carries the normal of its face. A
  // four-sided bone has 6 faces of 4 corners, which makes 24 entries and 12 triangles.
  for (const VagPolygon* f : faces) {
    entries += f->count();
    if (f->count() >= 3) triangles += f->count() - 2;
  }
  if (positions.count() != 3 * entries) {
    positions.setCount(3 * entries, 0.0f);
    normals.setCount(3 * entries, 0.0f);
  }
  indices.clear();
  indices.setCount(3 * triangles, 0);
  int e = 0, t = 0;
  for (const VagPolygon* f : faces) {
    for (int k = 0; k < f->count(); ++k)
      for (int axis = 0; axis < 3; ++axis) {
        positions[3 * (e + k) + axis] = (*f->vertices[k])[axis];
        normals[3 * (e + k) + axis] = f->faceNormal[axis];
      }
    // Splits the face into a fan around its first corner. A quad whose entries start at 8 gives
    // the triangles 8, 9, 10 and 8, 10, 11.
    for (int j = e + 2; j < e + f->count(); ++j) {
      indices[3 * t] = e;
      indices[3 * t + 1] = j - 1;
      indices[3 * t + 2] = j;
      ++t;
    }
    e += f->count();
  }
  triangleCount = t;
}

void VagBone::renameFlex2Body(int from, int to) {
  for (VagVertex& v : ringVertices) v.renameFlex2Body(from, to);
  for (VagPolygon* f : faces) f->renameFlex2Body(from, to);
}

// ---- Drawing: the drawing library's drawer does it ----

void VagBone::draw(const VtDArray<VagMaterial*>* perFace, VagMaterial* override) {
  VagDrawer::current("VagBone::draw").draw(*this, perFace, override);
}

void VagBone::drawWire(const VtDArray<VagMaterial*>* perFace, VagMaterial* override) {
  VagDrawer::current("VagBone::drawWire").drawWire(*this, perFace, override);
}
