/*
 * Cuts polygons, segments and polyhedra in float coordinates and keeps the part on one side of
 * each boundary. The polygon clippers walk the vertices as a closed ring and emit a crossing point
 * wherever two neighbours lie on different sides; the rectangle is four such passes in a row. The
 * polyhedron clipper gives points shared indices as faces come in, and each cut face leaves one
 * directed segment on the plane. Asking for the result chains those segments into the cap, so it
 * must follow the last added face.
 */
#include "toolkit/math/VtClip.h"

#include <cmath>

namespace {

bool insideAxis(const VtAxisClipPlane& plane, const VtPoint& p) {
  const float v = p[plane.axis == 0 ? 0 : 1];
  return plane.keepBelow ? v <= plane.value : v >= plane.value;
}

}  // namespace

// The clipped coordinate is set to the plane's value, not interpolated, so the point counts as
// inside when tested again. For p = (0, 0), q = (4, 2) and x = 1, y is 2 * 1 / 4 + 0 = 0.5. The
// ends must differ on the clipped axis, as they do for a crossing edge.
void VtAxisIntersection(VtPoint& out, const VtAxisClipPlane& plane, const VtPoint& p, const VtPoint& q) {
  const int a = plane.axis == 0 ? 0 : 1;
  const int o = 1 - a;
  VtPoint r;
  r[a] = plane.value;
  r[o] = (q[o] - p[o]) * (plane.value - p[a]) / (q[a] - p[a]) + p[o];
  r.z = (q.z - p.z) * (plane.value - p[a]) / (q[a] - p[a]) + p.z;
  out = r;
}

void VtClipPolygonToAxis(VtArray<VtPoint>& out, const VtArray<VtPoint>& in, const VtAxisClipPlane& plane) {
  const int n = in.count();
  VtArray<VtPoint> result;
  if (n == 0) {
    out = std::move(result);
    return;
  }
  // Room for the worst case: each vertex adds at most a crossing and itself. The triangle (0,0),
  // (4,0), (0,4) kept at x <= 2 gives (0,0), (2,0), (2,2), (0,4).
  result.setCount(2 * n);
  int emitted = 0;
  // Start where the boundary is entered, or at 0 when the last vertex is
  // inside; every edge is then visited as (previous → current).
  int first = 0;
  if (!insideAxis(plane, in[n - 1])) {
    while (first < n && !insideAxis(plane, in[first])) ++first;
    if (first == n) {
      out = VtArray<VtPoint>();
      return;
    }
  }
  int prev = first == 0 ? n - 1 : first - 1;
  bool prevInside = insideAxis(plane, in[prev]);
  for (int k = first; k < n; ++k) {
    const bool inside = insideAxis(plane, in[k]);
    if (inside != prevInside) VtAxisIntersection(result[emitted++], plane, in[prev], in[k]);
    if (inside) result[emitted++] = in[k];
    prev = k;
    prevInside = inside;
  }
  result.setCount(emitted);
  out = std::move(result);
}

void VtClipPolygonToRect(VtArray<VtPoint>& out, const VtArray<VtPoint>& in, float xMin, float xMax,
                         float yMin, float yMax) {
  if (in.isEmpty()) return;
  // Each flag means that some vertex is on the inner side of one border. One unset flag puts the
  // whole polygon beyond that border; all four set does not prove an overlap, since a polygon can
  // pass outside a corner, so the passes below test for empty again.
  bool right = false, left = false, above = false, below = false;
  for (const VtPoint& p : in) {
    right = right || p.x >= xMin;
    left = left || p.x <= xMax;
    above = above || p.y >= yMin;
    below = below || p.y <= yMax;
  }
  if (!(right && left && above && below)) {
    out.clear();
    return;
  }
  const VtAxisClipPlane planes[4] = {{0, xMin, 0}, {0, xMax, 1}, {1, yMin, 0}, {1, yMax, 1}};
  VtArray<VtPoint> a(in), b;
  for (const VtAxisClipPlane& plane : planes) {
    VtClipPolygonToAxis(b, a, plane);
    if (b.isEmpty()) {
      out.clear();
      return;
    }
    std::swap(a, b);
  }
  out = std::move(a);
}

bool VtIsInFrontOfPlane(const VtPoint& planePoint, const VtPoint& normal, const VtPoint& point) {
  return (point - planePoint).dot(normal) > 0.0f;
}

void VtSegmentPlaneIntersection(VtPoint& out, const VtPoint& a, const VtPoint& b, const VtPoint& planePoint,
                                const VtPoint& normal) {
  const VtPoint d = b - a;
  // Solves (a + w * d - planePoint) · normal = 0. The normal's length cancels, so it need not be a
  // unit vector.
  const float w = (planePoint - a).dot(normal) / d.dot(normal);
  out = a + d * w;
}

bool VtClipSegmentToPlane(VtPoint& outA, VtPoint& outB, const VtPoint& a, const VtPoint& b,
                          const VtPoint& planePoint, const VtPoint& normal) {
  // Copies, because the outputs are written before the inputs are last used and may be the same
  // objects.
  const VtPoint ca = a, cb = b;
  outA = ca;
  outB = cb;
  const bool frontA = VtIsInFrontOfPlane(planePoint, normal, ca);
  const bool frontB = VtIsInFrontOfPlane(planePoint, normal, cb);
  if (frontA && frontB) return true;
  if (!frontA && !frontB) return false;
  VtPoint cut;
  VtSegmentPlaneIntersection(cut, ca, cb, planePoint, normal);
  if (frontA)
    outB = cut;
  else
    outA = cut;
  return true;
}

// ---------------------------------------------------------------------------
// VtPolyhedronClipper

bool VtPolyhedronClipper::PointLess::operator()(const VtPoint& a, const VtPoint& b) const {
  for (int i = 0; i < 3; ++i) {
    // Two not-a-numbers count as equal here, so a point holding one is found again in the map.
    const bool na = std::isnan(a[i]), nb = std::isnan(b[i]);
    if (na || nb) {
      if (na != nb) return nb;
      continue;
    }
    if (a[i] < b[i]) return true;
    if (b[i] < a[i]) return false;
  }
  return false;
}

VtPolyhedronClipper::VtPolyhedronClipper(const VtPoint& planePoint, const VtPoint& planeNormal)
    : planePoint_(planePoint), planeNormal_(planeNormal) {}

// Matches exact coordinates: faces share a vertex index only if they give identical values. The
// side is decided once, on registration, and indices stay valid because the table only grows.
int VtPolyhedronClipper::pointIndex(const VtPoint& p) {
  auto found = pointIndex_.find(p);
  if (found != pointIndex_.end()) return found->second;
  const int index = int(vertices_.size());
  vertices_.push_back(Vertex{p, VtIsInFrontOfPlane(planePoint_, planeNormal_, p) ? 1 : 0});
  pointIndex_.emplace(p, index);
  return index;
}

int VtPolyhedronClipper::cutPoint(int i, int j) {
  // Neighbouring faces run along a shared edge in opposite directions. Ordering the ends makes
  // both find one cached cut point, without which rounding could split it in two and the cap would
  // not chain.
  if (j < i) std::swap(i, j);
  const std::pair<int, int> key(i, j);
  auto found = edgeIndex_.find(key);
  if (found != edgeIndex_.end()) return found->second;
  VtPoint p;
  VtSegmentPlaneIntersection(p, vertices_[i].p, vertices_[j].p, planePoint_, planeNormal_);
  const int index = pointIndex(p);
  edgeIndex_.emplace(key, index);
  return index;
}

void VtPolyhedronClipper::addPolygon(const VtDArray<VtPoint>& face, void* tag) {
  const int n = face.count();
  if (n == 0) return;
  std::vector<int> indices(n);
  for (int k = 0; k < n; ++k) indices[k] = pointIndex(face[k]);

  Face kept{tag, {}};
  // A convex face crosses the plane at most twice, so one entry and one exit describe its cut.
  // With A, B in front and C, D behind, the kept ring is cut(DA), A, B, cut(BC), and the segment
  // runs from cut(DA) to cut(BC).
  int entry = -1, exit = -1;
  int prev = indices[n - 1];
  for (int k = 0; k < n; ++k) {
    const int cur = indices[k];
    const bool front = vertices_[cur].side != 0;
    if (vertices_[cur].side != vertices_[prev].side) {
      const int cut = cutPoint(prev, cur);
      kept.vertices.push_back(cut);
      if (front)
        entry = cut;
      else
        exit = cut;
    }
    if (front) kept.vertices.push_back(cur);
    prev = cur;
  }
  // Equal ends mean the face meets the plane in a single point, which adds no edge to the cap.
  if (entry != -1 && entry != exit) cutSegments_.emplace_back(entry, exit);
  // A face with no vertex in front has collected nothing and is dropped here.
  if (kept.vertices.size() >= 3) faces_.push_back(std::move(kept));
}

std::vector<int> VtPolyhedronClipper::chainCap() const {
  const int n = int(cutSegments_.size());
  if (n == 0) return {};
  auto entryOf = [this](int s) { return cutSegments_[s].first; };
  auto exitOf = [this](int s) { return cutSegments_[s].second; };
  // link[s] is the segment that follows s; mark[s] is the pass that last took s, or -1. Segments
  // (5,6), (6,7), (7,5) link 0 to 1 to 2 to 0 and give the cap 5, 6, 7. The cap runs entry to
  // exit, against the exit-to-entry edge that closes each kept face, which keeps the orientation
  // consistent.
  std::vector<int> link(n, -1), mark(n, -1);
  int links = 0;
  int pass = 0;
  // Every step either links or marks a segment; a chain that needs far
  // more steps than that does not close.
  long budget = 4L * n * n + 64;
  for (;;) {
    int start = 0;
    while (start < n && mark[start] != -1) ++start;
    if (start == n) return {};
    mark[start] = pass;
    int c = start;
    bool closed = false;
    while (!closed) {
      if (--budget < 0) return {};
      int s = 0;
      while (s < n && !(mark[s] >= 0 && mark[s] < pass && entryOf(s) == exitOf(c))) ++s;
      if (s < n) {
        // Join a loop of an earlier pass that this chain touches.
        link[c] = s;
        // Walks the old loop to the segment that led back to s, restamping it so this pass does
        // not join it again. The chain then goes on from that segment's exit, the point where both
        // loops touch.
        int k = s;
        for (int steps = 0; link[k] != s; ++steps) {
          if (steps > n) return {};
          mark[k] = pass;
          k = link[k];
          if (k < 0) return {};
        }
        c = k;
        continue;
      }
      int t = 0;
      while (t < n && !(entryOf(t) == exitOf(c) && (t == start || mark[t] == -1))) ++t;
      if (t == n) return {};
      link[c] = t;
      // A join is not counted, but the old loop's last segment is relinked and counted a second
      // time, so the total still matches the segments taken.
      ++links;
      if (t == start) {
        if (links >= n) {
          std::vector<int> cap;
          int k = 0;
          do {
            cap.push_back(entryOf(k));
            k = link[k];
            if (k < 0 || int(cap.size()) > n) return {};
          } while (k != 0);
          return cap;
        }
        ++pass;
        closed = true;
      } else {
        mark[t] = pass;
        c = t;
      }
    }
  }
}

void VtPolyhedronClipper::result(VtArray<VtDArray<VtPoint>>& faces, void* capTag,
                                 VtArray<void*>& tags) const {
  const std::vector<int> cap = chainCap();
  const bool hasCap = cap.size() >= 3;
  const int count = int(faces_.size()) + (hasCap ? 1 : 0);
  faces.setCount(count);
  tags.setCount(count);
  for (int f = 0; f < int(faces_.size()); ++f) {
    const Face& face = faces_[f];
    VtDArray<VtPoint>& out = faces[f];
    out.setCount(int(face.vertices.size()));
    for (int k = 0; k < int(face.vertices.size()); ++k) out[k] = vertices_[face.vertices[k]].p;
    tags[f] = face.tag;
  }
  if (hasCap) {
    VtDArray<VtPoint>& out = faces[count - 1];
    out.setCount(int(cap.size()));
    for (int k = 0; k < int(cap.size()); ++k) out[k] = vertices_[cap[k]].p;
    tags[count - 1] = capTag;
  }
}
