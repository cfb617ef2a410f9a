/*
 * Turns a body's polygons and mesh triangles into faces, links faces across shared edges and finds
 * which edges outline the shadow for a light. The calls build on each other: addBody collects
 * faces, buildEdges pairs their edges, groupFaces gathers connected faces into shells, and update
 * then runs for each light and view. Faces, edges and shells refer to one another by index into
 * the face list, so that list must not change after buildEdges. Faces also keep raw pointers to
 * vertices and elements, which must outlive them.
 */
#include "animation/VagShadowVolume.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation/VagBody.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"

namespace {

VtPoint toPoint(const VtHomogenCoord& h) { return VtPoint(h.x, h.y, h.z); }

// Row vector times the whole 4x4 matrix.
VtHomogenCoord transform(const VtHomogenCoord& p, const VtCoordSystem& m) {
  VtHomogenCoord out;
  for (int j = 0; j < 4; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + p.w * m.m[3][j];
  return out;
}

VtPoint transformPoint(const VtPoint& p, const VtCoordSystem& m) {
  const VtHomogenCoord h = transform(VtHomogenCoord(p.x, p.y, p.z, 1), m);
  // Divides by w only where that changes something and is possible.
  return h.w != 0 && h.w != 1 ? VtPoint(h.x / h.w, h.y / h.w, h.z / h.w) : VtPoint(h.x, h.y, h.z);
}

// Newell's sums over the corners, not normalised.
VtPoint newell(const VtVec<VtPoint>& corners) {
  // Works for polygons with any number of corners. The triangle (0,0,0), (1,0,0), (0,1,0) gives
  // (0,0,1), so counter-clockwise corners point the normal at the viewer.
  VtPoint n;
  const size_t c = corners.size();
  for (size_t i = 0; i < c; ++i) {
    const VtPoint& a = corners[i];
    const VtPoint& b = corners[(i + 1) % c];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

bool facing(const VtPoint& n, const VtPoint& p, const VtHomogenCoord& l) {
  // One formula for both kinds of light: with w = 1 it is (l - p).n, with w = 0 it is the
  // direction l.n. Only the sign matters, so n need not have unit length. A light exactly in the
  // plane counts as facing.
  return l.x * n.x + l.y * n.y + l.z * n.z - p.dot(n) * l.w >= 0;
}

// The part of a convex polygon on the side a plane's normal points to.
VtVec<VtPoint> clip(const VtVec<VtPoint>& polygon, const VtPoint& through, const VtPoint& normal) {
  VtVec<VtPoint> out;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const VtPoint& a = polygon[i];
    const VtPoint& b = polygon[(i + 1) % n];
    const float da = (a - through).dot(normal), db = (b - through).dot(normal);
    if (da >= 0) out.push_back(a);
    // The signs differ here, so the divisor cannot be zero. Distances 1 and -3 put the cut a
    // quarter of the way from a to b.
    if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

// The corner indices (bit 0 x, bit 1 y, bit 2 z of the maximum) of the six
// faces of a box, counter-clockwise from outside, in the order of their
// outward normals.
const int kBoxFaces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                             {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
const VtPoint kBoxNormals[6] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

// The box face across the edge (a, b) of face f.
int boxNeighbour(int f, int a, int b) {
  // Both faces run counter-clockwise, so the neighbour holds the same edge reversed. Edge (4, 5)
  // of face 0 appears as 5, 4 in face 5.
  for (int g = 0; g < 6; ++g) {
    if (g == f) continue;
    for (int k = 0; k < 4; ++k)
      if (kBoxFaces[g][k] == b && kBoxFaces[g][(k + 1) % 4] == a) return g;
  }
  return -1;
}

}  // namespace

// Null tells the caller to compute the normal from the corners, as for a face with a deformable
// vertex. Otherwise the pointer leads into the element itself, so a normal updated there is seen
// here.
const VtPoint* VagShadowFace::storedNormal() const {
  if (!hasStoredNormal || !element) return nullptr;
  if (element->kind == VAG_POLYGON || element->kind == VAG_TEXTURED_POLYGON)
    return &static_cast<const VagPolygon*>(element)->faceNormal;
  if (element->kind == VAG_TMESH || element->kind == VAG_TEXTURED_TMESH) {
    const auto* mesh = static_cast<const VagTMesh*>(element);
    return normalEntry >= 0 && normalEntry < mesh->stripNormals.count() ? &mesh->stripNormals[normalEntry]
                                                                        : nullptr;
  }
  return nullptr;
}

void VagShadowVolume::addFace(VtVec<VagVertex*> corners, const Vag_BodyElement* element, int entry) {
  VagShadowFace face;
  // Has to be evaluated before corners is moved from below.
  face.hasStoredNormal =
      std::none_of(corners.begin(), corners.end(), [](VagVertex* v) { return v->hasEffects(); });
  face.vertices = std::move(corners);
  face.element = element;
  face.normalEntry = entry;
  faces.push_back(std::move(face));
}

void VagShadowVolume::addBody(const VagBody& body) {
  // Stops at the smaller of the two counts. Faces are added to those already collected, so several
  // bodies can share one volume.
  for (int i = 0; i < body.elementCount && i < body.elements.count(); ++i) {
    const Vag_BodyElement* e = body.elements[i];
    if (!e) continue;
    if (e->kind == VAG_POLYGON || e->kind == VAG_TEXTURED_POLYGON) {
      const auto* p = static_cast<const VagPolygon*>(e);
      if (p->count() >= 3) addFace(VtVec<VagVertex*>(p->vertices.begin(), p->vertices.end()), e, -1);
    } else if (e->kind == VAG_TMESH || e->kind == VAG_TEXTURED_TMESH) {
      const auto* m = static_cast<const VagTMesh*>(e);
      m->forEachTriangle([&](int a, int b, int k) {
        addFace(VtVec<VagVertex*>{m->vertices[a], m->vertices[b], m->vertices[k]}, e, k);
      });
    }
  }
}

// Pairs each edge with one running the opposite way in another face. Vertices are matched by
// address, not position, so coincident but separate vertices leave an open edge.
void VagShadowVolume::buildEdges() {
  std::map<const VagVertex*, VtVec<VagShadowEdge*>> starting;
  for (size_t f = 0; f < faces.size(); ++f) {
    VagShadowFace& face = faces[f];
    const size_t n = face.vertices.size();
    face.edges.assign(n, VagShadowEdge());
    for (size_t i = 0; i < n; ++i) {
      VagShadowEdge& e = face.edges[i];
      e.owner = int(f);
      e.start = face.vertices[i];
      e.end = face.vertices[(i + 1) % n];
    }
  }
  // Registered once the edge vectors no longer move.
  for (VagShadowFace& face : faces)
    for (VagShadowEdge& e : face.edges) starting[e.start].push_back(&e);
  for (VagShadowFace& face : faces) {
    for (VagShadowEdge& e : face.edges) {
      if (e.neighbour >= 0) continue;
      auto found = starting.find(e.end);
      if (found == starting.end()) continue;
      for (VagShadowEdge* o : found->second) {
        // An edge takes at most one partner; where more than two faces meet, the surplus edges
        // stay without a neighbour.
        if (o->end != e.start || o->owner == e.owner || o->neighbour >= 0) continue;
        e.neighbour = o->owner;
        o->neighbour = e.owner;
        // Matches faces that all start with the same lit flag. update recomputes outlines only
        // after a flag changes, so the starting value has to be right.
        e.silhouette = o->silhouette = false;
        break;
      }
    }
  }
}

void VagShadowVolume::groupFaces() {
  shells.clear();
  // Decided over all faces: a single one without a stored normal makes every shell non-rigid.
  const bool rigid = std::all_of(faces.begin(), faces.end(),
                                 [](const VagShadowFace& f) { return f.storedNormal() != nullptr; });
  VtVec<char> placed(faces.size(), 0);
  VtVec<int> stack;
  for (size_t start = 0; start < faces.size(); ++start) {
    if (placed[start]) continue;
    VagShadowShell shell;
    shell.rigid = rigid;
    shell.closed = true;
    // Grown with a stack of our own: one closed skin may have a great many
    // faces.
    placed[start] = 1;
    stack.push_back(int(start));
    while (!stack.empty()) {
      const int f = stack.back();
      stack.pop_back();
      shell.faces.push_back(f);
      for (const VagShadowEdge& e : faces[f].edges) {
        if (e.neighbour < 0) {
          shell.closed = false;
          continue;
        }
        if (placed[e.neighbour]) continue;
        // Marked when pushed rather than when popped, so a face reached from two sides enters the
        // stack once.
        placed[e.neighbour] = 1;
        stack.push_back(e.neighbour);
      }
    }
    if (!shell.faces.empty()) shells.push_back(std::move(shell));
  }
}

bool VagShadowVolume::facesLight(const VagShadowFace& face, const VtHomogenCoord& l) const {
  if (face.vertices.empty()) return false;
  if (const VtPoint* n = face.storedNormal()) return facing(*n, *face.vertices.front(), l);
  VtVec<VtPoint> corners;
  for (const VagVertex* v : face.vertices) corners.push_back(*v);
  return facing(newell(corners), corners.back(), l);
}

// The light is brought into body coordinates, which spares transforming the vertices. Lit flags
// and outlines are kept between calls and redone only where the light or the shape may have
// changed.
void VagShadowVolume::update(const VagShadowRendererState& state) {
  VtCoordSystem inverse;
  inverse.setAffineInverse(state.modelView);
  const VtHomogenCoord light = transform(state.light, inverse);
  bool moved = !classified_;
  for (int j = 0; j < 4; ++j)
    if (std::fabs(light[j] - lightPosition[j]) >= 0.001f) moved = true;
  // Stored only on a real move, so slow drift adds up against the last classified position and is
  // noticed in the end.
  if (moved) lightPosition = light;
  classified_ = true;

  for (VagShadowShell& shell : shells) {
    if (moved || !shell.rigid) {
      bool changed = false;
      for (int f : shell.faces) {
        VagShadowFace& face = faces[f];
        if (!moved && face.storedNormal()) continue;
        const bool lit = facesLight(face, lightPosition);
        if (lit != face.lit) changed = true;
        face.lit = lit;
      }
      // Runs after the whole shell is classified, because an edge compares the flags of both its
      // faces. An edge without a neighbour is part of the outline regardless of the light.
      if (changed)
        for (int f : shell.faces)
          for (VagShadowEdge& e : faces[f].edges)
            e.silhouette = e.neighbour < 0 || faces[e.neighbour].lit != faces[f].lit;
    }
    // Redone on every call, since the near plane can enter the shadow while the light stands still
    // in body coordinates.
    shell.needsZFail = !shell.closed || nearPlaneInShadow(shell, state);
  }
}

// Clips the near-plane rectangle against the shadow of the shell's bounding box; anything left
// means true. As the box encloses the shell, true can also come out where the shell itself casts
// no shadow on the plane.
bool VagShadowVolume::nearPlaneInShadow(const VagShadowShell& shell,
                                        const VagShadowRendererState& state) const {
  VtCoordSystem inverse;
  inverse.setAffineInverse(state.modelView);
  const VtHomogenCoord l = transform(state.light, inverse);

  // The near-plane rectangle in body coordinates.
  const float z = -state.near;
  VtVec<VtPoint> rectangle = {
      transformPoint(VtPoint(state.left, state.top, z), inverse),
      transformPoint(VtPoint(state.left, state.bottom, z), inverse),
      transformPoint(VtPoint(state.right, state.bottom, z), inverse),
      transformPoint(VtPoint(state.right, state.top, z), inverse),
  };

  // The shell's box.
  VtPoint low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (int f : shell.faces)
    for (const VagShadowEdge& e : faces[f].edges)
      for (int axis = 0; axis < 3; ++axis) {
        // Every corner of a face starts one of its edges, so the start points cover them all.
        low[axis] = std::min(low[axis], (*e.start)[axis]);
        high[axis] = std::max(high[axis], (*e.start)[axis]);
      }
  if (low.x > high.x) return false;
  VtPoint corner[8];
  for (int c = 0; c < 8; ++c)
    corner[c] = VtPoint(c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z);
  bool lit[6];
  // With the light inside the box no face is lit, nothing is clipped and the result is true.
  for (int f = 0; f < 6; ++f) lit[f] = facing(kBoxNormals[f], corner[kBoxFaces[f][0]], l);

  // Behind each lit face as the light sees it...
  for (int f = 0; f < 6 && !rectangle.empty(); ++f)
    if (lit[f]) rectangle = clip(rectangle, corner[kBoxFaces[f][0]], -kBoxNormals[f]);
  // ...and inside the planes through the silhouette edges and the light.
  const VtPoint lightPoint = toPoint(l);
  for (int f = 0; f < 6 && !rectangle.empty(); ++f) {
    if (!lit[f]) continue;
    for (int k = 0; k < 4 && !rectangle.empty(); ++k) {
      const int a = kBoxFaces[f][k], b = kBoxFaces[f][(k + 1) % 4];
      const int across = boxNeighbour(f, a, b);
      // An edge between two lit faces lies inside the outline and bounds nothing.
      if (across >= 0 && lit[across]) continue;
      const VtPoint& pa = corner[a];
      // Points into the shadow. With light from +z (w = 0), the top face's edge along +x gives +x
      // cross -z = +y, towards the box.
      VtPoint normal = VtCross(corner[b] - pa, pa * l.w - lightPoint);
      const float length = normal.length();
      // A zero normal, from a flat box or a light in line with the edge, is left as it is; clip
      // then keeps the whole rectangle.
      if (length > 0) normal /= length;
      rectangle = clip(rectangle, pa, normal);
    }
  }
  return !rectangle.empty();
}
