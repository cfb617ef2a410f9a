#pragma once
// Clipping in float coordinates: polygons against axis-parallel lines and
// rectangles (x and y used, z carried along), segments against a plane, and
// a polyhedron against a plane with the cut closed by a cap face.
#include <map>
#include <utility>
#include <vector>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

// The half-plane on one side of x = value (axis 0) or y = value (axis 1).
// A not-a-number coordinate is outside.
struct VtAxisClipPlane {
  int axis;
  float value;
  int keepBelow;  // 1: coordinate <= value is inside; 0: coordinate >= value
};

// Where the edge p→q meets the plane's line.
void VtAxisIntersection(VtPoint& out, const VtAxisClipPlane& plane, const VtPoint& p, const VtPoint& q);
// One Sutherland–Hodgman pass; out may be in.
void VtClipPolygonToAxis(VtArray<VtPoint>& out, const VtArray<VtPoint>& in, const VtAxisClipPlane& plane);
// The part inside xMin <= x <= xMax, yMin <= y <= yMax; out may be in. An
// empty input leaves out untouched.
void VtClipPolygonToRect(VtArray<VtPoint>& out, const VtArray<VtPoint>& in, float xMin, float xMax,
                         float yMin, float yMax);

// (point - planePoint)·normal > 0: points on the plane are not in front.
bool VtIsInFrontOfPlane(const VtPoint& planePoint, const VtPoint& normal, const VtPoint& point);
// a + w·(b - a) on the plane; a segment parallel to it gives non-finite values.
void VtSegmentPlaneIntersection(VtPoint& out, const VtPoint& a, const VtPoint& b, const VtPoint& planePoint,
                                const VtPoint& normal);
// The part of a..b in front of the plane; false when none of it is.
bool VtClipSegmentToPlane(VtPoint& outA, VtPoint& outB, const VtPoint& a, const VtPoint& b,
                          const VtPoint& planePoint, const VtPoint& normal);

// Cuts the faces of a polyhedron by one plane, keeps what lies in front of
// it and closes the cut with a cap, so that a closed convex polyhedron stays
// closed and consistently oriented. Built for one plane, given its faces,
// asked once for the result.
class VtPolyhedronClipper {
 public:
  VtPolyhedronClipper(const VtPoint& planePoint, const VtPoint& planeNormal);

  // Cuts one face; the tag is handed back with the face's kept part.
  void addPolygon(const VtDArray<VtPoint>& face, void* tag);
  // The kept faces in the order they were added, then the cap (three or
  // more points) with capTag. Both arrays get one entry per face.
  void result(VtArray<VtDArray<VtPoint>>& faces, void* capTag, VtArray<void*>& tags) const;

  // Vertex-table index of a point, registering it when new.
  int pointIndex(const VtPoint& p);
  int vertexCount() const { return int(vertices_.size()); }

 private:
  struct Vertex {
    VtPoint p;
    int side;  // 1 in front of the plane, 0 otherwise
  };
  // x, then y, then z by less-than; a not-a-number sorts after all numbers
  // so that the order stays strict.
  struct PointLess {
    bool operator()(const VtPoint& a, const VtPoint& b) const;
  };
  struct Face {
    void* tag;
    std::vector<int> vertices;
  };

  int cutPoint(int i, int j);
  // The cap's vertex indices; empty when the cut segments do not close.
  std::vector<int> chainCap() const;

  VtPoint planePoint_;
  VtPoint planeNormal_;
  std::vector<Vertex> vertices_;
  std::map<VtPoint, int, PointLess> pointIndex_;
  std::map<std::pair<int, int>, int> edgeIndex_;
  std::vector<std::pair<int, int>> cutSegments_;  // (entry, exit)
  std::vector<Face> faces_;
};
