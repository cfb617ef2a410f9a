#pragma once
// Lines, bones (segments drawn as tubes), muscles (named groups of bodies)
// and flexible polygons (tied to a second body), with the records 'B', 'm'
// and 'f' of the version-1 model file. Lines have no record of their own.
#include <cstdint>
#include <iosfwd>

#include "model/VaVertex.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

class VaLine {
 public:
  static constexpr uint64_t kMarker = 0x88123;
  VaLine() = default;
  VaLine(const VaLine& o)
      : bodyId(o.bodyId), materialId(o.materialId), numVertices(o.vertices.count()), vertices(o.vertices) {}
  VaLine& operator=(const VaLine& o);
  virtual ~VaLine();

  void setBodyId(int id) { bodyId = id; }
  void renameBody(int oldId, int newId);
  void renameFlex2Body(int oldId, int newId);
  void setVertices(const VtDArray<VaVertex>& v);
  void reverse();

  int32_t bodyId = -1;
  int32_t materialId = 0;
  uint64_t marker = kMarker;
  int32_t numVertices = 0;  // always vertices.count()
  VtDArray<VaVertex> vertices;
};

class VaBone {
 public:
  VaBone() = default;
  VaBone(int body, int material, const VtPoint& a, const VtPoint& b)
      : bodyId(body), materialId(material), first(a), second(b) {}

  void read(std::istream& in);
  void write(std::ostream& out) const;
  // Extremes of the bone's tube (n points per ring, n >= 1, radius r).
  void boundingBox(float r, int n, float& minX, float& maxX, float& minY, float& maxY, float& minZ,
                   float& maxZ) const;

  int32_t bodyId = -1;
  int32_t materialId = 0;
  VtPoint first;
  VtPoint second;
};

// 2n points: a ring of n around each end point of the bone, radius r.
void VaBoneTubePoints(VtDArray<VtPoint>& out, const VtPoint& first, const VtPoint& second, int n, float r);

class VaMuscle {
 public:
  VaMuscle() = default;
  VaMuscle(const VaMuscle& other);
  VaMuscle& operator=(const VaMuscle& other);
  virtual ~VaMuscle() = default;

  bool hasBody(int id) const;
  void renameBody(int oldId, int newId);
  void read(std::istream& in);
  void write(std::ostream& out) const;

  VtStr name;
  int32_t materialId = -1;
  VtList<int> bodyIds;
};

class VaFlexibleVertex : public VaVertex {
 public:
  VaFlexibleVertex() = default;
  ~VaFlexibleVertex() override = default;
  VaFlexibleVertex(const VaFlexibleVertex&) = default;
  VaFlexibleVertex(VaFlexibleVertex&&) noexcept = default;
  VaFlexibleVertex& operator=(const VaFlexibleVertex& o) {
    VaVertex::operator=(o);
    mode = o.mode;
    return *this;
  }
  VaFlexibleVertex& operator=(VaFlexibleVertex&& o) noexcept {
    VaVertex::operator=(std::move(o));
    mode = o.mode;
    return *this;
  }

  // The mode, then the vertex fragment.
  void read(std::istream& in);
  void write(std::ostream& out) const;

  int32_t mode = 0;
};

template <>
struct VtBytewiseMovable<VaFlexibleVertex> : std::true_type {};

class VaFlexiblePolygon {
 public:
  void read(std::istream& in);
  void write(std::ostream& out) const;

  int32_t bodyId = 0;
  int32_t materialId = 0;
  VtDArray<VaFlexibleVertex> vertices;
  int32_t otherBodyId = 0;
};

// The unit normal of a flexible polygon: the sum over every run of three
// consecutive vertices a, b, c (no wrap-around) of (c - b) x (a - b),
// divided by its length. Fewer than three vertices, vertices on one line,
// or a sum whose length is not a finite number above 0 give (0, 0, 0).
void VaVertexStripNormal(VtPoint& out, const VtArray<VaFlexibleVertex>& vertices);
