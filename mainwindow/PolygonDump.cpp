/*
 * Flattens an animated body tree into a list of polygons and prints 2-D polygons as text.
 * worldPolygons starts below body 0, and bodyPolygons recurses depth first, handing down each
 * body's transform and appending to one shared list. writePolygons takes 2-D points, so projection
 * has to come in between.
 */
#include "mainwindow/PolygonDump.h"

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "toolkit/math/VtCoordSystem.h"

namespace {

void bodyPolygons(const VagAnim& anim, const VagBody& body, const VaFrame* frame, const VtCoordSystem& parent,
                  const VtCoordSystem& chain, VtDArray<VtArray<VtPoint>>& out) {
  // Scale, pose and rest local, then the parent body: the drawing's order.
  VtCoordSystem local = body.restLocal;
  VtCoordSystem pose;
  // Without a frame, or when no pose is given, the body stays at its rest transform.
  if (frame && anim.bodyPoseTransform(pose, body, *frame)) VtCoordSystemMultiply(local, pose, local);
  VtCoordSystem scale(body.scaleFactor);
  // Keeps the scale out of the homogeneous corner, where a factor of 2 would cancel itself on
  // dividing by w.
  scale.m[3][3] = 1;
  VtCoordSystem model;
  VtCoordSystemMultiply(model, scale, local);
  VtCoordSystemMultiply(model, model, parent);
  VtCoordSystem toAncestor;
  VtCoordSystemMultiply(toAncestor, model, chain);
  for (int i = 0; i < body.elementCount && i < body.elements.count(); ++i) {
    const Vag_BodyElement* e = body.elements[i];
    if (!e || (e->kind != VAG_POLYGON && e->kind != VAG_TEXTURED_POLYGON)) continue;
    VtArray<VtPoint> polygon;
    for (const VagVertex* v : static_cast<const VagPolygon*>(e)->vertices) {
      if (!v) continue;
      VtPoint p;
      VtTransformPoint(p, *v, toAncestor);
      polygon.append(p);
    }
    // Null vertices are dropped but the polygon is still appended, even if empty.
    out.append(polygon);
  }
  // Children get model, not toAncestor, or chain would be applied twice; they inherit this body's
  // scale too.
  for (const VagBody* child : body.children)
    if (child) bodyPolygons(anim, *child, frame, model, chain, out);
}

}  // namespace

void worldPolygons(const VagAnim& anim, const VagAnim* ancestor, const VaFrame* frame,
                   VtDArray<VtArray<VtPoint>>& out) {
  const VagGraphicModel* model = anim.graphicModel();
  const VagBody* root = model ? model->body(0) : nullptr;
  // Without a root, out keeps its earlier contents.
  if (!root) return;
  VtCoordSystem chain;
  VagAnim::chainTransform(ancestor, chain, &anim);
  for (const VagBody* child : root->children)
    if (child) bodyPolygons(anim, *child, frame, VtCoordSystem(), chain, out);
}

bool writePolygons(std::ostream& out, const VtDArray<VtArray<VtPoint2D>>& polygons) {
  out << polygons.count() << "\n";
  for (const VtArray<VtPoint2D>& polygon : polygons) {
    out << polygon.count() << "\n";
    for (const VtPoint2D& p : polygon) out << p.x << " " << p.y << "\n";
  }
  // Stream failures stick, so one test covers every write above.
  return bool(out);
}
