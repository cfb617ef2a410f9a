#pragma once
// Body elements: the polygons, lines, triangle strips and bones a drawable
// body owns as its geometry, each with a material. Elements share the body's
// vertices by pointer, so deforming a vertex moves every element that uses
// it; deleting an element frees its own arrays, never the vertices.
//
// Strips are in the swap-mesh style: two vertices are retained and the next
// one replaces the retained vertex in the "next slot", which alternates; a
// vertex's swap flag makes the slot switch once more before it is stored.
// Without swaps the triangles are (V0, V1, V2), (V2, V1, V3), (V2, V3, V4)...
// so every triangle's front faces the same way.
#include <cstdint>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

class VaFlexiblePolygon;
class VaPolygon;
class VaTMesh;
class VagMaterial;
class VagSliderGroup;
class VagVertex;
class VtSortedSet;

// Element kinds.
enum {
  VAG_POLYGON = 0,
  VAG_FLEXIBLE_POLYGON = 1,
  VAG_TEXTURED_POLYGON = 4,
  VAG_TMESH = 5,
  VAG_TEXTURED_TMESH = 6,
  VAG_BONE = 7,
  VAG_LINE = 8,
};

// The order of a body's vertex set: z, then y, then x, the smaller first;
// 0 when the positions are equal. Elements are VagVertex pointers.
int VagComparePositions(const void* a, const void* b);

// Finds the vertex's position in the set: the held vertex when there is
// one (the given one is then deleted), else the given one, now held.
VagVertex* VagShareVertex(VtSortedSet& vertexSet, VagVertex* vertex);

// Newell's normal of the positions, over every edge and the closing one;
// (0, 0, 0) when they span no area (collinear or repeated points).
VtPoint VagNewellNormal(const VtArray<VagVertex*>& vertices);

class Vag_BodyElement {
 public:
  static constexpr uint64_t kMarker = 0xFF9182;

  explicit Vag_BodyElement(int elementKind) : kind(elementKind) {}
  // The other's material, the given kind.
  Vag_BodyElement(const Vag_BodyElement& other, int elementKind)
      : kind(elementKind), material(other.material) {}
  Vag_BodyElement& operator=(const Vag_BodyElement&) = delete;
  virtual ~Vag_BodyElement() { marker = 0; }

  // Bounds of the current positions; without vertices 3.4028235e38 for the
  // minima and -3.4028235e38 for the maxima.
  virtual float minX() const = 0;
  virtual float maxX() const = 0;
  virtual float minY() const = 0;
  virtual float maxY() const = 0;
  virtual float minZ() const = 0;
  virtual float maxZ() const = 0;
  virtual bool hasVertexEffects() const = 0;
  // Immediate-mode drawing; the body applies the material first.
  virtual void drawSmooth() = 0;
  virtual void drawFlat() = 0;
  virtual void drawOutline() = 0;
  virtual void drawSmoothUntextured() { drawSmooth(); }
  // Turns the front face around.
  virtual void reverse() = 0;

  // The marker is alive and the material, when there is one, too.
  bool isValid() const;
  // The vertex pointers of polygons and strips (kinds 0, 4, 5, 6) with
  // their count; null for the other kinds, count left alone.
  VagVertex** vertexPointers(int& count);

  int kind;
  uint64_t marker = kMarker;
  VagMaterial* material = nullptr;  // not owned

 protected:
  Vag_BodyElement(const Vag_BodyElement& other) : kind(other.kind), material(other.material) {}
};

// The bounds and effect query over a vertex-pointer array, shared by the
// element classes.
class Vag_VertexListElement : public Vag_BodyElement {
 public:
  float minX() const override { return bound(0, true); }
  float maxX() const override { return bound(0, false); }
  float minY() const override { return bound(1, true); }
  float maxY() const override { return bound(1, false); }
  float minZ() const override { return bound(2, true); }
  float maxZ() const override { return bound(2, false); }
  bool hasVertexEffects() const override;

  int count() const { return vertices.count(); }
  void renameFlex2Body(int from, int to);

  VtDArray<VagVertex*> vertices;  // the array is owned, the vertices are the body's

 protected:
  explicit Vag_VertexListElement(int elementKind) : Vag_BodyElement(elementKind) {}
  Vag_VertexListElement(const Vag_VertexListElement& other, int elementKind)
      : Vag_BodyElement(other, elementKind), vertices(other.vertices) {}
  Vag_VertexListElement(const Vag_VertexListElement& other)
      : Vag_BodyElement(other), vertices(other.vertices) {}
  float bound(int axis, bool minimum) const;
  // A white line loop through the positions.
  void drawWhiteLoop() const;
  void drawWhiteLoopGL() const;  // the drawing library's half
  friend class VagGLDrawer;
};

class VagPolygon : public Vag_VertexListElement {
 public:
  VagPolygon() : Vag_VertexListElement(VAG_POLYGON) {}
  // Shares the other's vertices; normal, flag and material copied.
  VagPolygon(const VagPolygon& other, int elementKind)
      : Vag_VertexListElement(other, elementKind),
        faceNormal(other.faceNormal),
        facesViewer(other.facesViewer) {}
  VagPolygon(const VagPolygon& other) : VagPolygon(other, other.kind) {}

  void buildFromModel(const VaPolygon& model, VtSortedSet& vertexSet, const VtArray<VagSliderGroup*>& groups);
  // A vertex of negative mode also gets a flex effect of weight 1.0.
  void buildFromFlexibleModel(const VaFlexiblePolygon& model, VtSortedSet& vertexSet,
                              const VtArray<VagSliderGroup*>& groups);
  void setVertices(const VtArray<VagVertex*>& list);
  // Newell's normal, (0, 0, 0) when the polygon has no area.
  void computeFaceNormal();
  bool hasDuplicateVertices() const;
  void setFacesViewer(int flag) { facesViewer = flag; }

  void drawSmooth() override;
  void drawFlat() override;
  void drawOutline() override;
  void reverse() override;
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL();
  void drawFlatGL();

  VtPoint faceNormal;
  int facesViewer = 0;

 protected:
  explicit VagPolygon(int elementKind) : Vag_VertexListElement(elementKind) {}
};

class VagLine : public Vag_VertexListElement {
 public:
  VagLine() : Vag_VertexListElement(VAG_LINE) {}
  // Shares the other's vertices; the copy's width is 1.
  VagLine(const VagLine& other, int elementKind) : Vag_VertexListElement(other, elementKind) {}
  VagLine(const VagLine& other) : VagLine(other, other.kind) {}

  void setVertices(const VtArray<VagVertex*>& list) { vertices = list; }

  void drawSmooth() override;
  void drawFlat() override;
  void drawOutline() override;
  void reverse() override;
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL();
  void drawFlatGL();

  int width = 1;
};

class VagTMesh : public Vag_VertexListElement {
 public:
  explicit VagTMesh(int elementKind = VAG_TMESH) : Vag_VertexListElement(elementKind) {}
  VagTMesh(const VagTMesh& other, int elementKind)
      : Vag_VertexListElement(other, elementKind),
        swapFlags(other.swapFlags),
        hasSwaps(other.hasSwaps),
        stripNormals(other.stripNormals) {}
  VagTMesh(const VagTMesh& other) : VagTMesh(other, other.kind) {}

  void buildFromModel(const VaTMesh& model, VtSortedSet& vertexSet, const VtArray<VagSliderGroup*>& groups);
  // One flag per vertex (missing flags are 0).
  void setVertices(const VtArray<VagVertex*>& list, const VtArray<int>& flags);
  void computeStripNormals();
  // One polygon per strip triangle, with its strip normal and the mesh's
  // material, appended.
  void splitTriangles(VtArray<VagPolygon>& out) const;

  // The strip's triangles in order: each call gives the two retained
  // vertex indices and the new vertex index, which is also the index of the
  // triangle's strip normal.
  template <class F>
  void forEachTriangle(F f) const;

  // Nothing when the strip has swaps: only merged data carries them, and
  // GL's strips cannot swap.
  void drawSmooth() override;
  void drawFlat() override;
  void drawOutline() override { drawFlat(); }
  void reverse() override;
  // The drawing library's halves of drawSmooth and drawFlat.
  void drawSmoothGL();
  void drawFlatGL();

  VtDArray<int> swapFlags;
  int hasSwaps = 0;
  VtDArray<VtPoint> stripNormals;
};

template <class F>
void VagTMesh::forEachTriangle(F f) const {
  if (count() < 3) return;
  int retained[2] = {0, 1};
  int next = 0;
  for (int i = 2; i < count(); ++i) {
    f(retained[0], retained[1], i);
    if (i < swapFlags.count() && swapFlags[i] != 0) next ^= 1;
    retained[next] = i;
    next ^= 1;
  }
}
