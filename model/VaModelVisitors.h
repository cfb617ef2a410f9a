/*
 * Callback interfaces for walking vertices, one that may change them and one that only reads, with
 * small visitors that transform, box and measure. Results go through pointers the caller supplies,
 * so their targets must be initialised before the walk and outlive it.
 */
#pragma once
// Visitors over the vertices of one body's polygons and meshes.
#include "model/VaVertex.h"
#include "toolkit/math/VtCoordSystem.h"

class VaVertexVisitor {
 public:
  virtual ~VaVertexVisitor() = default;
  virtual void visit(VaVertex& vertex) = 0;
};

class VaConstVertexVisitor {
 public:
  virtual ~VaConstVertexVisitor() = default;
  virtual void visit(const VaVertex& vertex) = 0;
};

// Lets a read-only visitor run through a walk written for changing ones; the target is borrowed,
// not owned.
class ToConstVertexVisitor : public VaVertexVisitor {
 public:
  explicit ToConstVertexVisitor(VaConstVertexVisitor* t) : target(t) {}
  void visit(VaVertex& vertex) override { target->visit(vertex); }
  VaConstVertexVisitor* target;
};

// p = p · matrix (row vector, translation in row 3).
class LocalizeVisitor : public VaVertexVisitor {
 public:
  explicit LocalizeVisitor(const VtCoordSystem* m) : matrix(m) {}
  void visit(VaVertex& vertex) override { vertex.transform(*matrix); }
  const VtCoordSystem* matrix;
};

// Only widens the box, so start the minima high and the maxima low. The two tests per axis are
// independent so that the first vertex can set both ends.
class BoundingBoxVisitor : public VaConstVertexVisitor {
 public:
  BoundingBoxVisitor(float* x0, float* x1, float* y0, float* y1, float* z0, float* z1)
      : minX(x0), maxX(x1), minY(y0), maxY(y1), minZ(z0), maxZ(z1) {}
  void visit(const VaVertex& v) override {
    if (v.x < *minX) *minX = v.x;
    if (v.x > *maxX) *maxX = v.x;
    if (v.y < *minY) *minY = v.y;
    if (v.y > *maxY) *maxY = v.y;
    if (v.z < *minZ) *minZ = v.z;
    if (v.z > *maxZ) *maxZ = v.z;
  }
  float *minX, *maxX, *minY, *maxY, *minZ, *maxZ;
};

// The result only grows, so it should start at 0.
class FurthestDistanceVisitor : public VaConstVertexVisitor {
 public:
  FurthestDistanceVisitor(float* r, float x, float y, float z)
      : result(r), centreX(x), centreY(y), centreZ(z) {}
  void visit(const VaVertex& v) override {
    const float d = (VtPoint(v.x, v.y, v.z) - VtPoint(centreX, centreY, centreZ)).length();
    if (*result < d) *result = d;
  }
  float* result;
  float centreX, centreY, centreZ;
};
