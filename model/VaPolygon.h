#pragma once
// Polygons and triangle meshes of the graphic model, with or without texture
// coordinates, and their records 'F', 'P', 'T' and 't' of the version-1
// model file. Elements hold their vertices by value.
#include <cstdint>
#include <iosfwd>

#include "model/VaMaterial.h"
#include "model/VaVertex.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"

class VaTextureCoords {
 public:
  static constexpr uint64_t kMarker = 0x97819;
  VaTextureCoords() = default;
  VaTextureCoords(float ps, float pt) : s(ps), t(pt) {}
  VaTextureCoords(const VaTextureCoords& o) : s(o.s), t(o.t) {}
  VaTextureCoords& operator=(const VaTextureCoords& o) {
    s = o.s;
    t = o.t;
    return *this;
  }
  ~VaTextureCoords() { marker = 0; }

  uint64_t marker = kMarker;
  float s = 0;
  float t = 0;
};

template <>
struct VtBytewiseMovable<VaTextureCoords> : std::true_type {};

class VaPolygon {
 public:
  static constexpr uint64_t kMarker = 0x98123;
  VaPolygon() = default;
  VaPolygon(const VaPolygon& other);
  VaPolygon& operator=(const VaPolygon& other);
  virtual ~VaPolygon();

  virtual void readVertex(VaVertex& vertex, int index, std::istream& in);
  virtual void writeLetter(std::ostream& out) const;
  virtual void writeVertex(const VaVertex& vertex, int index, std::ostream& out) const;

  // The vertices are left alone (unlike VaTMesh::setBodyId).
  void setBodyId(int id) { bodyId = id; }
  void renameBody(int oldId, int newId);
  void renameFlex2Body(int oldId, int newId);
  void setVertices(const VtDArray<VaVertex>& v);
  virtual void reverse();

  // The record after its letter ('F' or 'P', an "S" prefix already applied
  // to the swap flag), and the whole record.
  void read(std::istream& in);
  void write(std::ostream& out) const;

  int32_t bodyId = -1;
  int32_t materialId = 0;
  uint64_t marker = kMarker;
  int32_t numVertices = 0;  // always vertices.count()
  int32_t swapFlag = 0;
  VtDArray<VaVertex> vertices;

 protected:
  // Removes vertex k and whatever travels with it.
  virtual void removeVertexEntries(int from, int count);
  virtual void moveVertexEntry(int to, int from);
};

class VaTexturedPolygon : public VaPolygon {
 public:
  static constexpr uint64_t kMarker2 = 0xFF5482;
  VaTexturedPolygon() = default;
  VaTexturedPolygon(const VaTexturedPolygon& other) = default;
  VaTexturedPolygon(const VaPolygon& polygon, const VtDArray<VaTextureCoords>& coords)
      : VaPolygon(polygon), textureCoords(coords) {}
  VaTexturedPolygon& operator=(const VaTexturedPolygon& other) = default;
  ~VaTexturedPolygon() override { marker2 = 0; }

  void setTextureCoords(const VtDArray<VaTextureCoords>& coords) { textureCoords = coords; }
  // numVertices entries from a plain array.
  void setTextureCoords(const VaTextureCoords* coords);
  void reverse() override;

  void readVertex(VaVertex& vertex, int index, std::istream& in) override;
  void writeLetter(std::ostream& out) const override;
  void writeVertex(const VaVertex& vertex, int index, std::ostream& out) const override;

  VtDArray<VaTextureCoords> textureCoords;
  uint64_t marker2 = kMarker2;

 protected:
  void removeVertexEntries(int from, int count) override;
  void moveVertexEntry(int to, int from) override;
};

// One triangle strip; the swap flags steer how it is walked.
class VaTMesh {
 public:
  void setBodyId(int id) { renameBody(bodyId, id); }
  void renameBody(int oldId, int newId);
  void renameFlex2Body(int oldId, int newId);
  void read(std::istream& in);
  void write(std::ostream& out) const;

  int32_t bodyId = -1;
  int32_t materialId = -1;
  VtDArray<VaVertex> vertices;
  VtDArray<int> swapFlags;
};

class VaTexturedTMesh : public VaTMesh {
 public:
  // One entry per vertex, copied from the given coordinates.
  void setTextureCoords(const VtDArray<VaTextureCoords>& coords) { setTextureCoords(coords.items()); }
  void setTextureCoords(const VaTextureCoords* coords);
  bool hasTextureCoords() const { return !textureCoords.isEmpty(); }
  void read(std::istream& in);
  void write(std::ostream& out) const;

  // Empty until set.
  VtDArray<VaTextureCoords> textureCoords;
};

// Removes each vertex equal to its predecessor, then the last one when it
// equals the first; coordinates, when given, follow. True when any went.
bool VaRemoveDuplicateVertices(VtDArray<VaVertex>& vertices, VtDArray<VaTextureCoords>* coords = nullptr);

// The first material of the list equal to the given one (and, when asked,
// with equal textures); null when none.
VaMaterial* VaFindMatchingMaterial(const VtList<VaMaterial*>& materials, const VaMaterial& material,
                                   bool compareTextures);
