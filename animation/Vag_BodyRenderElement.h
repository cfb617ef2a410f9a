#pragma once
// Render elements: the drawing units a body builds over its three GL arrays
// (positions, normals, texture coordinates). A strip becomes one element of
// two index lists (smooth and flat normals), a run of polygons of one
// material one element of triangles; every other element, and every element
// whose vertices deform, is wrapped and drawn in immediate mode. The body
// points the client arrays at its own arrays; a render element only applies
// its material and issues the draw calls.
//
// The body's key map gives each combination of vertex, texture coordinates
// and normal one slot of its arrays, numbered in order of first occurrence.
#include <cstdint>
#include <map>

#include "toolkit/VtArray.h"
#include "toolkit/VtVec.h"
#include "toolkit/math/VtPoint.h"

class VaTextureCoords;
class VagMaterial;
class VagPolygon;
class VagTMesh;
class VagTexturedPolygon;
class VagVertex;
class Vag_BodyElement;

// The key of one slot of a body's GL arrays.
struct VagBody_VertexKey {
  VagBody_VertexKey(VagVertex* v, const VaTextureCoords* coords, const VtPoint& n);

  // Same vertex, both with or both without coordinates (equal s and t when
  // present), equal normals.
  bool operator==(const VagBody_VertexKey& other) const;
  // Vertex pointer, keys without coordinates first, s, t, normal x, y, z;
  // only for finding equal keys.
  bool operator<(const VagBody_VertexKey& other) const;

  VagVertex* vertex;
  bool hasTexCoords;
  float s, t;
  VtPoint normal;
};

// Key to slot.
using VagBody_VertexKeyMap = std::map<VagBody_VertexKey, int>;

// The texture coordinates of vertex i of a textured polygon or strip ((0, 0)
// where the element has none for it); null for the other kinds.
const VaTextureCoords* VagElementTexCoords(const Vag_BodyElement& element, int i);

// Applies the material unless it is current (built first when it has no
// display list yet); nothing for null.
void VagUseMaterial(VagMaterial* material);

class Vag_BodyRenderElement {
 public:
  static constexpr uint64_t kMarker = 0xFF9182;
  enum { BASIC = 0, TMESH = 1, POLY_GROUP = 2, TPOLY_GROUP = 3 };

  Vag_BodyRenderElement(int elementKind, int elementPass) : kind(elementKind), pass(elementPass) {}
  Vag_BodyRenderElement(const Vag_BodyRenderElement&) = delete;
  Vag_BodyRenderElement& operator=(const Vag_BodyRenderElement&) = delete;
  virtual ~Vag_BodyRenderElement() { marker = 0; }

  virtual bool isTextured() const = 0;
  // The flat index list of a strip points at slots that hold the flat
  // normals; the others get theirs one at a time.
  virtual bool needsNormalArrayWhenFlat() const = 0;
  virtual void drawSmooth(bool applyMaterial) = 0;
  virtual void drawFlat() = 0;
  virtual void drawOutline() = 0;
  virtual void drawSmoothUntextured() = 0;
  // The material drawn with.
  virtual VagMaterial* material() const = 0;

  uint64_t marker = kMarker;
  int kind;
  // 0 made from the body's opaque list, 1 from its transparent list.
  int pass;
};

class VagBasicRenderElement : public Vag_BodyRenderElement {
 public:
  VagBasicRenderElement(Vag_BodyElement* element, int elementPass)
      : Vag_BodyRenderElement(BASIC, elementPass), source(element) {}

  bool isTextured() const override;
  bool needsNormalArrayWhenFlat() const override { return false; }
  void drawSmooth(bool applyMaterial) override;
  void drawFlat() override;
  void drawOutline() override;
  void drawSmoothUntextured() override;
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL(bool applyMaterial);
  void drawFlatGL();
  VagMaterial* material() const override;

  Vag_BodyElement* source;  // not owned
};

class VagTMeshRenderElement : public Vag_BodyRenderElement {
 public:
  VagTMeshRenderElement(VagTMesh* mesh, int elementPass)
      : Vag_BodyRenderElement(TMESH, elementPass), source(mesh) {}
  // Kind, pass, mesh and both index lists.
  void assign(const VagTMeshRenderElement& other);

  // Both index lists from the map; a mesh whose key is missing from it gets
  // none (and draws nothing) rather than an index outside the arrays.
  void build(const VagBody_VertexKeyMap& keys);

  bool isTextured() const override;
  bool needsNormalArrayWhenFlat() const override { return true; }
  void drawSmooth(bool applyMaterial) override;
  void drawFlat() override;
  void drawOutline() override {}
  void drawSmoothUntextured() override {}
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL(bool applyMaterial);
  void drawFlatGL();
  VagMaterial* material() const override;

  VagTMesh* source;  // not owned
  VtDArray<int> smoothIndices;
  int indexCount = 0;
  VtDArray<int> flatIndices;
};

class VagPolyGroupRenderElement : public Vag_BodyRenderElement {
 public:
  explicit VagPolyGroupRenderElement(int elementPass) : Vag_BodyRenderElement(POLY_GROUP, elementPass) {}

  // Each polygon a fan around its first vertex; source becomes the first
  // material among the run's polygons. Triangles with a key missing from the map are left
  // out.
  void build(const VagBody_VertexKeyMap& keys, const VtVec<VagPolygon*>& run);

  bool isTextured() const override { return false; }
  bool needsNormalArrayWhenFlat() const override { return false; }
  void drawSmooth(bool applyMaterial) override;
  void drawFlat() override;
  void drawOutline() override {}
  void drawSmoothUntextured() override {}
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL(bool applyMaterial);
  void drawFlatGL();
  VagMaterial* material() const override { return source; }

  // The three slots of triangle t.
  const int* triangle(int t) const { return indices.items() + 3 * t; }

  VagMaterial* source = nullptr;  // not owned
  int triangleCount = 0;
  VtDArray<int> indices;  // three per triangle
  VtDArray<VtPoint> faceNormals;

 protected:
  VagPolyGroupRenderElement(int elementKind, int elementPass)
      : Vag_BodyRenderElement(elementKind, elementPass) {}
  template <class P>
  void buildRun(const VagBody_VertexKeyMap& keys, const VtVec<P*>& run);
};

class VagTPolyGroupRenderElement : public VagPolyGroupRenderElement {
 public:
  explicit VagTPolyGroupRenderElement(int elementPass)
      : VagPolyGroupRenderElement(TPOLY_GROUP, elementPass) {}

  void build(const VagBody_VertexKeyMap& keys, const VtVec<VagTexturedPolygon*>& run);
  bool isTextured() const override { return true; }
};
