// The screen-rectangle hit test: without drawing, every face of every body
// under a window rectangle, found by projecting the geometry with the view's
// matrices, clipping it by the near plane and by the rectangle.
//
// A body is placed through its parent body's posed matrix (the model-space
// chain), so that child bodies are tested where they are drawn. Strips give
// the triangles of the mesh's own walk (VagTMesh::forEachTriangle), the
// ones that are drawn.
#include <GL/gl.h>

#include <cmath>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "scene/VagScene.h"
#include "toolkit/math/VtClip.h"
#include "toolkit/math/VtGeometry.h"

namespace {

VtPoint project(const VtPoint& p, const VtCoordSystem& m, float* w = nullptr) {
  VtPoint out;
  const float h = VagScene::projectPoint(out, p, m);
  if (w) *w = h;
  return out;
}

// Device point back to body coordinates through the inverse matrix.
VtPoint unproject(const VtPoint& device, const VtCoordSystem& inverse) {
  const float in[4] = {device.x, device.y, device.z, 1.0f};
  float h[4];
  VtMultiply4(h, in, inverse);
  // The division undoes the perspective. With h[3] zero the point lies at infinity, and the
  // undivided coordinates are returned, which then give a direction and not a place.
  return h[3] != 0 ? VtPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]) : VtPoint(h[0], h[1], h[2]);
}

// The sign of the distance along nearNormal decides, so this relies on hitTestBody having turned
// that normal toward the inside of the view. A point exactly on the plane counts as behind.
bool inFront(const HitClip_t& clip, const VtPoint& p) {
  const VtPoint d = p - clip.nearPoint;
  return d.x * clip.nearNormal.x + d.y * clip.nearNormal.y + d.z * clip.nearNormal.z > 0;
}

// The part of a body-space polygon in front of the near plane.
void clipByNearPlane(VtArray<VtPoint>& out, const VtArray<VtPoint>& in, const HitClip_t& clip) {
  out.clear();
  const int n = in.count();
  // Walks the closed outline, the modulo joining the last point to the first, and adds a cut
  // wherever an edge changes sides. A triangle with one corner in front gives three points (the
  // corner and two cuts); with two corners in front it gives four. An empty input never reaches
  // the modulo.
  for (int i = 0; i < n; ++i) {
    const VtPoint& a = in[i];
    const VtPoint& b = in[(i + 1) % n];
    const bool aIn = inFront(clip, a), bIn = inFront(clip, b);
    if (aIn) out.append(a);
    if (aIn != bIn) {
      VtPoint cut;
      VtSegmentPlaneIntersection(cut, a, b, clip.nearPoint, clip.nearNormal);
      out.append(cut);
    }
  }
}

// Projects, replacing the part behind the near plane by its cut; false when
// nothing lies in front of it. With farTest a point at or beyond the far
// plane makes the face no hit.
bool projectClipped(VtArray<VtPoint>& out, const VtArray<VtPoint>& points, const HitClip_t& clip,
                    bool farTest) {
  out.clear();
  bool anyInFront = false, anyBehind = false;
  for (const VtPoint& p : points) {
    const VtPoint q = project(p, clip.bodyToClip);
    // One point at or past the far plane is enough to drop the whole face; nothing is cut there,
    // unlike at the near plane.
    if (farTest && q.z >= 1) return false;
    if (q.z > -1)
      anyInFront = true;
    else
      anyBehind = true;
    out.append(q);
  }
  if (!anyInFront) return false;
  // The cut is made on the original body-space points, because clip holds the near plane in body
  // coordinates. The projections collected so far are thrown away and the cut polygon is projected
  // afresh.
  if (anyBehind) {
    VtArray<VtPoint> front;
    clipByNearPlane(front, points, clip);
    out.clear();
    for (const VtPoint& p : front) out.append(project(p, clip.bodyToClip));
    // The loop above judged the points by device z, the cut judges them by plane distance.
    // Rounding can make the two disagree for a point close to the plane, so the cut polygon can
    // still come out empty.
    if (out.count() == 0) return false;
  }
  return true;
}

// Works in device coordinates, after the near plane has been dealt with. It serves polygons and
// the two-point segments of testLine alike.
bool clipToRect(VtArray<VtPoint>& out, const VtArray<VtPoint>& projected, const HitClip_t& clip) {
  VtArray<VtPoint> clipped;
  VtClipPolygonToRect(clipped, projected, clip.xmin, clip.xmax, clip.ymin, clip.ymax);
  out = clipped;
  return out.count() > 0;
}

// The mean of the corners, not the centre of the area. An empty list gives the origin instead of
// dividing by zero.
VtPoint centroid(const VtArray<VtPoint>& points) {
  VtPoint sum(0, 0, 0);
  for (const VtPoint& p : points) sum = sum + p;
  return points.count() ? sum * (1.0f / float(points.count())) : sum;
}

void copy3(float out[3], const VtPoint& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// What the test functions share for one body. It holds references to locals of hitTestBody, so it
// must not be kept beyond that call; inverse is the inverse of clip.bodyToClip and takes device
// points back to the body.
struct BodyContext {
  VagAnim* anim;
  VagBody* body;
  const HitClip_t& clip;
  const VtCoordSystem& inverse;
  const HitTestParams_t& params;
};

// A face hit whose reported point is the centroid (or the first point) of
// the clipped polygon.
void reportFace(const BodyContext& c, Vag_BodyElement* element, int index, const VtPoint& normal,
                const VtArray<VtPoint>& clipped, bool firstPoint) {
  if (!c.params.faceCallback) return;
  VagScene::HitFaceData_t hit;
  hit.anim = c.anim;
  hit.body = c.body;
  hit.element = element;
  hit.elementIndex = index;
  copy3(hit.normal, normal);
  // The point is chosen in device space and then taken back to body coordinates, so hit.point is
  // in the body's own system while hit.depth stays a device z.
  const VtPoint device = firstPoint ? clipped[0] : centroid(clipped);
  copy3(hit.point, unproject(device, c.inverse));
  hit.depth = device.z;
  // The pointer refers to the caller's array and holds only during the callback, which must copy
  // what it wants to keep. Hits without an element, from boxes and bones, get null.
  hit.polygon = element ? &clipped : nullptr;
  c.params.faceCallback(hit, c.params.context);
}

void testPolygon(const BodyContext& c, Vag_BodyElement* element, int index, const VtArray<VtPoint>& points,
                 const VtPoint& normal) {
  VtArray<VtPoint> clipped;
  if (VagScene::clipFaceToRect(clipped, points, c.clip))
    reportFace(c, element, index, normal, clipped, false);
}

// Each segment is clipped and reported by itself, so one line can give several hits with the same
// index. A line of fewer than two vertices gives none.
void testLine(const BodyContext& c, VagLine* line, int index) {
  for (int k = 1; k < line->count(); ++k) {
    VtPoint a = *line->vertices[k - 1], b = *line->vertices[k];
    const VtPoint pa = project(a, c.clip.bodyToClip), pb = project(b, c.clip.bodyToClip);
    // Same rule as for faces: an end at or past the far plane drops the segment.
    if (pa.z >= 1 || pb.z >= 1) continue;
    const bool aIn = pa.z > -1, bIn = pb.z > -1;
    if (!aIn && !bIn) continue;
    VtArray<VtPoint> segment;
    if (aIn && bIn) {
      segment.append(pa);
      segment.append(pb);
    } else {
      // Just one end is behind here. The cut takes the place of that end and the order from a to b
      // is kept.
      VtPoint cut;
      VtSegmentPlaneIntersection(cut, a, b, c.clip.nearPoint, c.clip.nearNormal);
      segment.append(aIn ? pa : project(cut, c.clip.bodyToClip));
      segment.append(bIn ? pb : project(cut, c.clip.bodyToClip));
    }
    VtArray<VtPoint> clipped;
    if (clipToRect(clipped, segment, c.clip)) reportFace(c, line, index, VtPoint(0, 0, 0), clipped, false);
  }
}

void testElements(const BodyContext& c) {
  VagBody& body = *c.body;
  // Both limits are needed: elementCount may differ from the length of the array, and neither may
  // be overrun.
  for (int i = 0; i < body.elementCount && i < body.elements.count(); ++i) {
    Vag_BodyElement* e = body.elements[i];
    if (!e) continue;
    if (e->kind == VAG_POLYGON || e->kind == VAG_TEXTURED_POLYGON) {
      auto* polygon = static_cast<VagPolygon*>(e);
      VtArray<VtPoint> points;
      for (VagVertex* v : polygon->vertices) points.append(*v);
      testPolygon(c, e, i, points, polygon->faceNormal);
    } else if (e->kind == VAG_TMESH || e->kind == VAG_TEXTURED_TMESH) {
      auto* mesh = static_cast<VagTMesh*>(e);
      // Each triangle of the strip is tested as a polygon of its own, so a mesh can report several
      // hits, all with the mesh's element index i.
      mesh->forEachTriangle([&](int a, int b, int n) {
        VtArray<VtPoint> points;
        points.append(*mesh->vertices[a]);
        points.append(*mesh->vertices[b]);
        points.append(*mesh->vertices[n]);
        // The normal is looked up by the triangle's last vertex index n; a mesh with too few strip
        // normals reports a zero normal.
        const VtPoint normal = n < mesh->stripNormals.count() ? mesh->stripNormals[n] : VtPoint(0, 0, 0);
        testPolygon(c, e, i, points, normal);
      });
    } else if (e->kind == VAG_LINE) {
      testLine(c, static_cast<VagLine*>(e), i);
    }
  }
}

void testVertices(const BodyContext& c) {
  // Hits are gathered first and reported afterwards, so no callback runs while the body's vertex
  // list is being walked.
  VtDArray<BodyVertHit_t> hits;
  for (VagVertex* v : c.body->vertices) {
    if (!v) continue;
    VtPoint q;
    // Behind the eye a vertex has no place on the screen.
    if (!(VagScene::projectPoint(q, *v, c.clip.bodyToClip) > 0)) continue;
    // Vertices on the rectangle's border count as inside. Depth is not limited here: apart from
    // the test for being behind the eye, a vertex is judged by x and y alone.
    if (q.x < c.clip.xmin || q.x > c.clip.xmax || q.y < c.clip.ymin || q.y > c.clip.ymax) continue;
    BodyVertHit_t hit;
    hit.vertex = v;
    hit.depth = q.z;
    hits.append(hit);
  }
  for (const BodyVertHit_t& h : hits) {
    VagScene::HitVertexData_t data;
    data.anim = c.anim;
    data.body = c.body;
    data.vertex = h.vertex;
    data.depth = h.depth;
    c.params.vertexCallback(data, c.params.context);
  }
}

bool boxStyle(VagAnim* anim, int bodyId) {
  const VagAnimBodyData_t* record = anim->findBodyData(bodyId);
  // A style set on the body's record wins over the animation's: a record with style 1 under an
  // animation with style 2 gives false.
  if (record && record->drawOptions.styleSet) return record->drawOptions.style == 2;
  return anim->drawOptions.style == 2;
}

// The six faces of the body's box that keep points in the rectangle.
void boxFaces(VtDArray<BoundingPolyHit_t>& out, VagBody& body, const HitClip_t& clip) {
  // The bounds are computed on demand, and must be valid before the corners below are read from
  // them.
  if (!body.boundsValid) body.computeBounds();
  const float x0 = body.minX, x1 = body.maxX, y0 = body.minY, y1 = body.maxY, z0 = body.minZ, z1 = body.maxZ;
  const VtPoint c[8] = {VtPoint(x0, y0, z0), VtPoint(x0, y1, z0), VtPoint(x1, y1, z0), VtPoint(x1, y0, z0),
                        VtPoint(x1, y1, z1), VtPoint(x0, y1, z1), VtPoint(x0, y0, z1), VtPoint(x1, y0, z1)};
  // Rows run parallel to normals, and each lists its corners counterclockwise as seen from
  // outside. Row 2, for example, takes corners 0, 6, 5 and 1, all with x0, and goes with (-1, 0,
  // 0). A change to one table needs the same change in the other.
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 6, 5, 1},
                           {2, 4, 7, 3}, {5, 4, 2, 1}, {6, 0, 3, 7}};
  const VtPoint normals[6] = {VtPoint(0, 0, -1), VtPoint(0, 0, 1), VtPoint(-1, 0, 0),
                              VtPoint(1, 0, 0),  VtPoint(0, 1, 0), VtPoint(0, -1, 0)};
  for (int f = 0; f < 6; ++f) {
    VtArray<VtPoint> points;
    for (int k = 0; k < 4; ++k) points.append(c[faces[f][k]]);
    BoundingPolyHit_t hit;
    VtArray<VtPoint> clipped;
    // This variant has no far test and no culling, so a box that reaches past the far plane, or
    // shows only its inner sides, still counts.
    if (!VagScene::clipPolygonToRect(clipped, points, clip)) continue;
    hit.polygon = clipped;
    hit.normal = normals[f];
    out.append(hit);
  }
}

}  // namespace

// Maps the centre of pixel p to device coordinates, with hi the last pixel and not one past it.
// For lo = 0 and hi = 99, pixel 0 gives 0.5 * 2 / 100 - 1 = -0.99 and pixel 99 gives 0.99.
float VagScene::pixelToDevice(float p, int lo, int hi) {
  return float((double(p) - lo + 0.5) * 2.0 / double(hi - lo + 1) - 1.0);
}

bool VagScene::clipFaceToRect(VtArray<VtPoint>& out, const VtArray<VtPoint>& points, const HitClip_t& clip) {
  VtArray<VtPoint> projected;
  if (!projectClipped(projected, points, clip, true)) return false;
  // The facing is taken from the projected outline before the rectangle cuts it. The cross
  // products at successive corners are added up: (0,0), (1,0), (1,1) gives -1, so counterclockwise
  // faces stay and clockwise ones are dropped. An edge-on face with sum 0 stays too.
  if (clip.cull) {
    if (projected.count() < 3) return false;
    float sum = 0;
    for (int k = 0; k + 2 < projected.count(); ++k) {
      const VtPoint a = projected[k] - projected[k + 1];
      const VtPoint b = projected[k + 2] - projected[k + 1];
      sum += a.x * b.y - a.y * b.x;
    }
    if (sum > 0) return false;
  }
  return clipToRect(out, projected, clip);
}

bool VagScene::clipPolygonToRect(VtArray<VtPoint>& out, const VtArray<VtPoint>& points,
                                 const HitClip_t& clip) {
  VtArray<VtPoint> projected;
  if (!projectClipped(projected, points, clip, false)) return false;
  return clipToRect(out, projected, clip);
}

void VagScene::hitTestPixels(int vx0, int vx1, int vy0, int vy1, float x0, float y0, float x1, float y1,
                             bool cull, bool includeHidden, HitFaceCallback faceCallback,
                             HitVertexCallback vertexCallback, void* context) {
  float ax = pixelToDevice(x0, vx0, vx1), bx = pixelToDevice(x1, vx0, vx1);
  float ay = pixelToDevice(y0, vy0, vy1), by = pixelToDevice(y1, vy0, vy1);
  // The corners may come in any order; the clipping needs the minimum first.
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  // Reads the matrices current in GL, so the view's context and matrices must be set before the
  // call. The model-view matrix comes first in the product, as points are multiplied from the
  // left.
  VtCoordSystem modelView, projection, m;
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
  glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
  VtCoordSystemMultiply(m, modelView, projection);
  hitTestAnimation(this, true, cull, includeHidden && showHiddenBodies, m, faceCallback, ax, ay, bx, by,
                   vertexCallback, context);
}

void VagScene::hitTestAnimation(VagAnim* anim, bool pickableOnly, bool cull, bool includeHidden,
                                const VtCoordSystem& matrix, HitFaceCallback faceCallback, float xmin,
                                float ymin, float xmax, float ymax, HitVertexCallback vertexCallback,
                                void* context) {
  // A hidden animation takes its whole subtree out of the test.
  if (!anim || anim->hidden) return;
  VtCoordSystem m;
  VtCoordSystemMultiply(m, anim->transform, matrix);
  HitTestParams_t params;
  params.pickableOnly = pickableOnly;
  params.xmin = xmin, params.ymin = ymin, params.xmax = xmax, params.ymax = ymax;
  params.cull = cull;
  params.includeHidden = includeHidden;
  params.faceCallback = faceCallback;
  params.vertexCallback = vertexCallback;
  params.context = context;
  // Decides about this animation's own bodies only. Its children are still visited below and
  // judged by their own flags.
  const bool ownBodies = !(pickableOnly && !anim->isPickable()) && (anim->showSkin || anim->showBones);
  VagGraphicModel* model = anim->graphicModel();
  // An animation that has motion but no current frame has no pose to test, so its bodies are left
  // out. Body 0 is only the root of the tree: its children are tested, not the root itself.
  if (ownBodies && model && (!anim->hasMotion() || anim->currentMotionFrame(false))) {
    if (VagBody* root = model->body(0))
      for (VagBody* child : root->children) hitTestBody(anim, child, VtCoordSystem(), m, params);
  }
  // Children with a parentBody are skipped because they must be placed by that body's matrix;
  // hitTestBody reaches them through the body's record.
  for (VagAnim* child : anim->children)
    if (!child->parentBody)
      hitTestAnimation(child, pickableOnly, cull, includeHidden, m, faceCallback, xmin, ymin, xmax, ymax,
                       vertexCallback, context);
}

void VagScene::hitTestBody(VagAnim* anim, VagBody* body, const VtCoordSystem& parentModel,
                           const VtCoordSystem& matrix, const HitTestParams_t& params) {
  if (!body) return;
  // S · pose · rest local, then the parent body's posed matrix.
  VtCoordSystem local = body->restLocal;
  // Without a frame, or when no pose is found for this body, the rest placement stands.
  if (const VaFrame* frame = anim->hasMotion() ? anim->currentMotionFrame(false) : nullptr) {
    VtCoordSystem pose;
    if (anim->bodyPoseTransform(pose, *body, *frame)) VtCoordSystemMultiply(local, pose, local);
  }
  VtCoordSystem scale(body->scaleFactor);
  // The scale must leave w at 1. Were w scaled as well, a factor of 2 would turn (x, y, z, 1) into
  // (2x, 2y, 2z, 2), which is the same point after the division.
  scale.m[3][3] = 1;
  VtCoordSystem model;
  VtCoordSystemMultiply(model, scale, local);
  VtCoordSystemMultiply(model, model, parentModel);
  HitClip_t clip;
  clip.xmin = params.xmin, clip.ymin = params.ymin, clip.xmax = params.xmax, clip.ymax = params.ymax;
  clip.cull = params.cull;
  VtCoordSystemMultiply(clip.bodyToClip, model, matrix);
  VtCoordSystem inverse;
  inverse.setInverse(clip.bodyToClip);
  // Four corners of the device cube's near face, z = -1, are taken back to the body and give the
  // near plane there. Points can then be tested against it without being transformed.
  VtArray<VtPoint> nearPlane;
  for (const VtPoint& p : {VtPoint(-1, 1, -1), VtPoint(1, 1, -1), VtPoint(1, -1, -1), VtPoint(-1, -1, -1)})
    nearPlane.append(unproject(p, inverse));
  clip.nearPoint = nearPlane[0];
  VtPolygonNormal(clip.nearNormal, nearPlane);
  // Turned toward the inside of the view, whatever the matrix's handedness.
  const VtPoint inside = unproject(VtPoint(0, 0, 0), inverse) - clip.nearPoint;
  if (inside.x * clip.nearNormal.x + inside.y * clip.nearNormal.y + inside.z * clip.nearNormal.z < 0)
    clip.nearNormal = -clip.nearNormal;

  const VagAnimBodyData_t* record = anim->findBodyData(body->id());
  const bool hidden = record && record->hidden;
  // Being hidden affects only this body's own geometry; child bodies and attached animations are
  // visited either way.
  if (!hidden || params.includeHidden) {
    const BodyContext c{anim, body, clip, inverse, params};
    const bool boxes = boxStyle(anim, body->id());
    VtDArray<BoundingPolyHit_t> box;
    // The box serves as a quick rejection before the elements and vertices are tested. A body with
    // effectVertices is not rejected by its box unless it has the box style, so boxHit starts as
    // true.
    bool boxHit = true;
    if (body->effectVertices.count() == 0 || boxes) {
      boxFaces(box, *body, clip);
      boxHit = box.count() > 0;
    }
    if (boxHit && anim->showSkin) {
      if (boxes) {
        // In box style the box faces stand for the body: no element, index -1, and no vertex hits.
        for (const BoundingPolyHit_t& f : box) reportFace(c, nullptr, -1, f.normal, f.polygon, true);
      } else {
        if (params.faceCallback) testElements(c);
        if (params.vertexCallback) testVertices(c);
      }
    }
    // Bones do not depend on boxHit, and are tested with neither culling nor the far test.
    if (params.faceCallback && anim->showBones)
      for (VagBone& bone : body->bones)
        for (VagPolygon* face : bone.faces) {
          if (!face) continue;
          VtArray<VtPoint> points, clipped;
          for (VagVertex* v : face->vertices) points.append(*v);
          if (clipPolygonToRect(clipped, points, clip))
            reportFace(c, nullptr, -1, face->faceNormal, clipped, true);
        }
  }
  // Children receive model, so they inherit this body's pose and scale, with the same outer
  // matrix. Attached animations instead start from bodyToClip, which places them in this body's
  // coordinates.
  for (VagBody* child : body->children) hitTestBody(anim, child, model, matrix, params);
  if (record)
    for (VtDLListNode* n = record->childAnims.head(); n; n = n->next)
      if (!n->deleted)
        hitTestAnimation(*static_cast<VagAnim**>(n->data), params.pickableOnly, params.cull,
                         params.includeHidden, clip.bodyToClip, params.faceCallback, params.xmin, params.ymin,
                         params.xmax, params.ymax, params.vertexCallback, params.context);
}
