#pragma once
// Bones: the drawn sticks of a skeleton, closed tubes of a regular polygonal
// cross-section between two points of a body. A bone builds its own ring
// vertices, caps and sides and the arrays it draws from, and draws with its
// material, an override, per-face materials or a plain colour. Bodies hold
// their bones by value, so a copy rebuilds its faces over its own vertices.
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "toolkit/VtNullable.h"

class VaBone;
class VagMaterial;
class VagPolygon;

class VagBone : public Vag_BodyElement {
 public:
  static constexpr float kRadius = 0.15f;

  VagBone();
  VagBone(const VtPoint& from, const VtPoint& to);
  // Rebuilt from the source's values over its own vertices; no override.
  VagBone(const VagBone& other);
  VagBone(VagBone&& other) noexcept;
  VagBone& operator=(const VagBone& other);
  VagBone& operator=(VagBone&& other) noexcept;
  ~VagBone() override;

  float minX() const override { return boundsMin.x; }
  float maxX() const override { return boundsMax.x; }
  float minY() const override { return boundsMin.y; }
  float maxY() const override { return boundsMax.y; }
  float minZ() const override { return boundsMin.z; }
  float maxZ() const override { return boundsMax.z; }
  bool hasVertexEffects() const override { return false; }
  void drawSmooth() override { drawFlat(); }
  void drawFlat() override { draw(faceMaterials, overrideMaterial); }
  void drawOutline() override { drawWire(faceMaterials, overrideMaterial); }
  void reverse() override {}

  // The model bone's end points, then rebuild.
  void set(const VaBone& model);
  // Rings, faces, bounds and drawing arrays from start, end and sides (a
  // tube of fewer than three sides is built with three).
  void rebuild();
  void clear();
  // The bounds rebuild would give with that radius and side count.
  void ringBounds(float radius, int sideCount, float& minX, float& maxX, float& minY, float& maxY,
                  float& minZ, float& maxZ) const;
  void draw(const VtDArray<VagMaterial*>* perFace, VagMaterial* override);
  // draw in outline polygon mode; the polygon mode is left as it was.
  void drawWire(const VtDArray<VagMaterial*>* perFace, VagMaterial* override);
  // The drawing library's halves of draw and drawWire.
  void drawGL(const VtDArray<VagMaterial*>* perFace, VagMaterial* override);
  void drawWireGL(const VtDArray<VagMaterial*>* perFace, VagMaterial* override);
  void renameFlex2Body(int from, int to);

  VtDArray<VagVertex> ringVertices;
  VtDArray<VagPolygon*> faces;  // owned: the two caps, then the sides
  VagMaterial* overrideMaterial = nullptr;
  VtNullable<unsigned> colour;
  int sides = 4;
  VtPoint start;
  VtPoint end;
  VtPoint boundsMin;
  VtPoint boundsMax;
  const VtDArray<VagMaterial*>* faceMaterials = nullptr;  // not owned
  int triangleCount = 0;
  VtDArray<int> indices;
  VtDArray<float> positions;
  VtDArray<float> normals;

 private:
  void copyValues(const VagBone& other);
  void moveFrom(VagBone& other);
  void fillArrays();
};
