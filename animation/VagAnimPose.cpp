// Posing an animation's bodies for a motion frame, deforming their skin,
// and the transforms between a body, its model and the spaces of parent
// and ancestor animations, now, at a frame or at rest. Products follow the
// toolkit: a · b applies a first.
#include <cfloat>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagClosestSurfacePoint.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagVertex.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "motion/VaTransform.h"
#include "toolkit/math/VtEuler.h"
#include "toolkit/math/VtGeometry.h"

namespace {

// Works in a separate result, which makes out = product(out, next) valid. The chain walks below
// extend a transform on its outer side in just this way.
VtCoordSystem product(const VtCoordSystem& a, const VtCoordSystem& b) {
  VtCoordSystem out;
  VtCoordSystemMultiply(out, a, b);
  return out;
}

// A walk up a body chain ends at body 0, at a body without a parent, or
// after more steps than a model has bodies (a damaged chain).
constexpr int kMaxWalk = VaMaxBodyId + 1;

VtPoint through(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint out;
  VtTransformPoint(out, p, m);
  return out;
}

// The inverse is computed afresh on each call. A caller with many points for one matrix would do
// better to invert it once and use through.
VtPoint throughInverse(const VtPoint& p, const VtCoordSystem& m) {
  VtCoordSystem inverse;
  inverse.setAffineInverse(m);
  return through(p, inverse);
}

// The model's body of that id (ids index the model's body table).
VagBody* bodyOf(const VagGraphicModel* model, int id) { return model ? model->body(id) : nullptr; }

VtPoint boundsCentre(VagBody& body) {
  // The bounds are computed on first need, which is why body cannot be const here or in the
  // functions that ask for its centre. Limits of 2 and 6 on one axis give 4.
  if (!body.boundsValid) body.computeBounds();
  return VtPoint((body.minX + body.maxX) * 0.5f, (body.minY + body.maxY) * 0.5f,
                 (body.minZ + body.maxZ) * 0.5f);
}

}  // namespace

// ---- static transforms ----

void VagAnim::applyTransforms(VtCoordSystem& m, const VaFrame& frame, const VaUnlockedTransformList& list) {
  // The transforms act on m one after another in list order, on top of what m already holds.
  // localTransform therefore resets m to identity before it starts.
  for (const VaUnlockedTransform* t : list)
    if (t) t->apply(frame, m);
}

void VagAnim::localTransform(VtCoordSystem& out, const VaFrame& frame, const VaUnlockedTransformList& list) {
  out = VtCoordSystem();
  applyTransforms(out, frame, list);
}

void VagAnim::bodyLocalTransform(VtCoordSystem& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                                 const VagBody& body) {
  const VaUnlockedBodyMap* map = mapping.bodyMap(body.id());
  if (map)
    localTransform(out, frame, *map);
  else
    out = VtCoordSystem();
}

// Gives the transform from the body's own space to the model's. The walk goes from the body
// upwards, multiplying each step on the right. Without a frame or a mapping the local motion is
// left out, which is the rest pose.
void VagAnim::bodyTransformAt(VtCoordSystem& out, const VaFrame* frame, const VaGraphicMapping* mapping,
                              const VagBody& body) {
  out = VtCoordSystem();
  int steps = 0;
  for (const VagBody* b = &body; b && b->id() != 0 && steps < kMaxWalk; b = b->parentBody, ++steps) {
    const float s = b->scale();
    // The scale comes before the body's local motion and rest placement, and thereby also applies
    // to everything below it in the chain. A point at x = 1 with scale 2, no motion and a rest
    // offset of 5 ends at 7.
    out.postScale(s, s, s);
    if (frame && mapping) {
      VtCoordSystem local;
      bodyLocalTransform(local, *frame, *mapping, *b);
      out = product(out, local);
    }
    out = product(out, b->restLocal);
  }
  out.m[3][3] = 1;
}

void VagAnim::restBodyTransform(VtCoordSystem& out, const VagBody& body) {
  bodyTransformAt(out, nullptr, nullptr, body);
}

void VagAnim::pointFromBodyAt(VtPoint& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                              const VagBody& body, const VtPoint& in) {
  VtCoordSystem m;
  bodyTransformAt(m, &frame, &mapping, body);
  out = through(in, m);
}

void VagAnim::pointToBodyAt(VtPoint& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                            const VagBody& body, const VtPoint& in) {
  VtCoordSystem m;
  bodyTransformAt(m, &frame, &mapping, body);
  out = throughInverse(in, m);
}

void VagAnim::pointFromRestBody(VtPoint& out, const VagBody& body, const VtPoint& in) {
  VtCoordSystem m;
  restBodyTransform(m, body);
  out = through(in, m);
}

void VagAnim::pointToRestBody(VtPoint& out, const VagBody& body, const VtPoint& in) {
  VtCoordSystem m;
  restBodyTransform(m, body);
  out = throughInverse(in, m);
}

namespace {

VtPoint rotated(const VtPoint& direction, const VtCoordSystem& m) {
  // Rows first brought to unit length: the polar step expects a block near
  // a rotation, and bodies carry scale.
  VtCoordSystem r = m;
  for (int i = 0; i < 3; ++i) {
    const float n = VtPoint(r.m[i][0], r.m[i][1], r.m[i][2]).length();
    // A row of length zero has no direction to restore and is left alone, which avoids a division
    // by zero.
    if (n > 0)
      for (int j = 0; j < 3; ++j) r.m[i][j] /= n;
  }
  r.orthonormalizeRotation();
  VtMatrix3 rotation;
  r.getRotation(rotation);
  // Translation is left out, since a direction has no position. As scale was removed as well, the
  // result keeps the length of the input.
  VtPoint out = direction;
  out *= rotation;
  return out;
}

}  // namespace

void VagAnim::directionFromRestBody(VtPoint& out, const VagBody& body, const VtPoint& direction) {
  VtCoordSystem m;
  restBodyTransform(m, body);
  out = rotated(direction, m);
}

void VagAnim::directionFromBodyAt(VtPoint& out, const VaFrame& frame, const VaGraphicMapping& mapping,
                                  const VagBody& body, const VtPoint& direction) {
  VtCoordSystem m;
  bodyTransformAt(m, &frame, &mapping, body);
  out = rotated(direction, m);
}

// Each rotation in the list puts its value in the slot of its axis. Axes without one stay 0, and
// if two rotations share an axis the later one in the list wins.
void VagAnim::rotationAnglesAt(VtPoint& out, const VaFrame& frame, const VaUnlockedTransformList& list) {
  out = VtPoint(0, 0, 0);
  for (const VaUnlockedTransform* t : list) {
    if (!t || !t->isRotation() || t->axis < 0 || t->axis > 2) continue;
    // A plain rotation without a variable holds no value of the frame.
    if (t->type == VA_ROTATION && static_cast<const VaPlainTransform*>(t)->sysVarId == 0) continue;
    out[t->axis] = t->value(frame);
  }
}

// Moves the pivot to the origin, applies m there and moves back. If m is a pure rotation, the
// pivot itself stays where it is.
void VagAnim::aboutPivot(VtCoordSystem& out, const VtCoordSystem& m, const VtPoint& pivot) {
  VtCoordSystem to, back;
  to.setTranslation(-pivot);
  back.setTranslation(pivot);
  out = product(product(to, m), back);
}

void VagAnim::composeTransform(VtCoordSystem& out, const VtPoint& translation, const VtMatrix3& rotation,
                               const VtPoint& scale) {
  out = VtCoordSystem();
  out.setRotation(rotation);
  out.setTranslation(translation);
  // The scale is set last but applied to a point first, then the rotation and then the
  // translation. decomposeTransform relies on this when it reads each scale as the length of a
  // matrix row.
  out.preScale(scale);
}

void VagAnim::composeTransformFromAngles(VtCoordSystem& out, const VtPoint& translation,
                                         const VtPoint& angles, const VtPoint& scale) {
  VtMatrix3 r;
  // The turns are made about Z, then Y, then X. The order matters, because the same angles in
  // another order give a different rotation; eulerAnglesZYX asks for its angles in the matching
  // order.
  r.rotateZ(angles.z);
  r.rotateY(angles.y);
  r.rotateX(angles.x);
  composeTransform(out, translation, r, scale);
}

void VagAnim::eulerAnglesZYX(VtPoint& out, const VtMatrix3& rotation) {
  static const int kOrder[3] = {3, 2, 1};
  float angles[3] = {0, 0, 0};
  VtMatrixToEuler(angles, kOrder, rotation);
  out = VtPoint(angles[0], angles[1], angles[2]);
}

void VagAnim::decomposeTransform(VtPoint& translation, VtPoint& angles, VtPoint& scale,
                                 const VtCoordSystem& m) {
  VtMatrix3 r;
  for (int i = 0; i < 3; ++i) {
    const VtPoint row(m.m[i][0], m.m[i][1], m.m[i][2]);
    // Each row is a unit axis times its scale, so (0, 3, 0) gives 3 and (0, 1, 0). A length is
    // never negative, so a mirrored matrix does not show up as a negative scale. A zero row is
    // kept undivided.
    scale[i] = row.length();
    r.row[i] = scale[i] != 0 ? row / scale[i] : row;
  }
  translation = VtPoint(m.m[3][0], m.m[3][1], m.m[3][2]);
  eulerAnglesZYX(angles, r);
}

// Multiplies the steps from descendant upwards until ancestor is reached. With a null ancestor, or
// one that is not on the chain, the walk runs to the topmost animation. If both are the same the
// result is identity.
void VagAnim::toAncestorTransform(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* descendant) {
  out = VtCoordSystem();
  for (const VagAnim* a = descendant; a && a != ancestor; a = a->parent) {
    VtCoordSystem up;
    a->toParentTransform(up);
    out = product(out, up);
  }
}

void VagAnim::pointToAncestor(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                              const VtPoint& point) {
  VtCoordSystem m;
  toAncestorTransform(ancestor, m, descendant);
  out = through(point, m);
}

void VagAnim::pointToDescendant(const VagAnim* ancestor, VtPoint& out, const VagAnim* descendant,
                                const VtPoint& point) {
  VtCoordSystem m;
  toAncestorTransform(ancestor, m, descendant);
  out = throughInverse(point, m);
}

void VagAnim::bodyTransformInAncestor(const VagAnim* ancestor, VtCoordSystem& out, int frameId,
                                      const VagAnim* anim, const VagBody& body) {
  // frameId selects the pose of the body within anim. The steps above it come from
  // chainTransformInto, which uses each animation's present frame instead. If the motion lacks
  // that frame, the body is taken at rest.
  const VaFrame* frame = anim->playedMotion ? anim->playedMotion->frame(frameId) : nullptr;
  bodyTransformAt(out, frame, anim->graphicMapping, body);
  chainTransformInto(ancestor, out, anim);
}

void VagAnim::bodyTransformInAncestor(const VagAnim* ancestor, VtCoordSystem& out, int frameId,
                                      const VagAnim* anim, int bodyId) {
  const VagBody* body = bodyOf(anim->model, bodyId);
  // An id without a body is treated as the animation's own space, so the result still holds the
  // steps up to the ancestor.
  if (!body) {
    out = VtCoordSystem();
    chainTransformInto(ancestor, out, anim);
    return;
  }
  bodyTransformInAncestor(ancestor, out, frameId, anim, *body);
}

// Extends m in place, so what m already holds is applied first. It steps with
// toParentTransformNow, while toAncestorTransform uses toParentTransform; the first looks up the
// parent's pose by this animation's frame number, the second takes the parent's own current frame.
void VagAnim::chainTransformInto(const VagAnim* ancestor, VtCoordSystem& m, const VagAnim* anim) {
  for (const VagAnim* a = anim; a && a != ancestor; a = a->parent) {
    VtCoordSystem up;
    a->toParentTransformNow(up);
    m = product(m, up);
  }
}

void VagAnim::chainTransform(const VagAnim* ancestor, VtCoordSystem& out, const VagAnim* anim) {
  out = VtCoordSystem();
  chainTransformInto(ancestor, out, anim);
}

// ---- posing and deformation ----

bool VagAnim::bodyPoseTransform(VtCoordSystem& out, const VagBody& body, const VaFrame& frame) const {
  if (!graphicMapping || !hasMotion()) return false;
  const int id = body.id();
  if (id < 0 || id >= writableBodyMaps.count()) return false;
  const VaWritableBodyMapWrapper* w = writableBodyMaps[id].get();
  if (!w || !w->bodyMap) return false;
  localTransform(out, frame, *w->bodyMap);
  return true;
}

void VagAnim::poseBodyTree(VagBody* root, const VaFrame* frame) const {
  if (!root) return;
  // Parents before children, with a stack of its own.
  std::vector<VagBody*> stack{root};
  while (!stack.empty()) {
    VagBody* b = stack.back();
    stack.pop_back();
    VtCoordSystem pose;
    // A body without a pose for this frame is set to identity, so that it does not keep the matrix
    // of the frame posed before.
    if (!frame || !bodyPoseTransform(pose, *b, *frame)) pose = VtCoordSystem();
    b->setPoseMatrix(pose);
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (b->children[i]) stack.push_back(b->children[i]);
  }
}

void VagAnim::applySliders(const VaFrame* frame) {
  for (VagSliderGroupMap& map : sliderGroups) {
    if (!map.group || map.isEmpty()) continue;
    for (const VagSliderMap& link : map) {
      // Without a frame, every linked slider goes back to 0.
      float value = 0.0f;
      if (frame) {
        // A variable the frame does not have leaves its slider.
        if (link.sysVarId < 1 || link.sysVarId > frame->numSysVars()) continue;
        // Variable numbers start at 1 and the values at index 0, so variable 3 is values[2]. The
        // test above has already ruled out 0 and numbers past the end.
        value = frame->values[link.sysVarId - 1].value;
      }
      map.group->setValue(link.sliderIndex, value);
    }
  }
}

namespace {

// The pose that deforms a body: its local transform, or none.
struct DeformPose {
  VtCoordSystem pose;
  bool valid = false;
  // Null says that the body has no pose, which the deformation can tell apart from a pose that
  // happens to be identity.
  const VtCoordSystem* get() const { return valid ? &pose : nullptr; }
};

}  // namespace

// The whole tree is posed and the sliders are set before the first vertex is deformed. Otherwise
// some bodies would be deformed while others still had the state of another frame.
void VagAnim::poseAndDeformAll(const VaFrame* frame) {
  if (!model) return;
  poseBodyTree(bodyOf(model, 0), frame);
  applySliders(frame);
  for (VagBody* b : model->bodies) {
    if (!b) continue;
    DeformPose p;
    p.valid = frame && bodyPoseTransform(p.pose, *b, *frame);
    b->deformAllVertices(p.get());
  }
}

void VagAnim::deformBodyRange(VagBody& body, const VaFrame* frame, int first, int count) {
  // Even for a small range the entire model is posed and all sliders are set, so the other bodies
  // change their pose too, while their vertices are not deformed again.
  poseBodyTree(model ? bodyOf(model, 0) : nullptr, frame);
  applySliders(frame);
  DeformPose p;
  p.valid = frame && bodyPoseTransform(p.pose, body, *frame);
  body.deformVertices(first, count, p.get());
}

void VagAnim::deformBody(VagBody& body, const VaFrame* frame) {
  deformBodyRange(body, frame, 0, body.effectVertices.count());
}

bool VagAnim::deformedVertexPosition(VtPoint& out, const VaFrame* frame, VagBody& body, int index) {
  if (index < 0 || index >= body.effectVertices.count()) return false;
  // Deforms a single vertex, but still pays for posing the whole model. For many vertices of one
  // frame, call deformBody once and read them afterwards.
  deformBodyRange(body, frame, index, 1);
  out = *body.effectVertices[index].vertex;
  return true;
}

void VagAnim::pointOnTriangle(VtPoint& out, const VaFrame* frame, VagBody& body, VagVertex* const triangle[3],
                              const VtPoint& weights) {
  // Without a frame the vertices are used as they stand from the last deformation. The result is
  // the weighted sum of the corners, so weights 0.5, 0.5 and 0 give the middle of the first edge;
  // a null corner adds nothing.
  if (frame) deformBody(body, frame);
  out = VtPoint(0, 0, 0);
  for (int k = 0; k < 3; ++k)
    if (triangle[k]) out += *static_cast<const VtPoint*>(triangle[k]) * weights[k];
}

bool VagAnim::nearestSurfaceWeights(VtPoint& weights, VagVertex* triangle[3], const VaFrame* frame,
                                    VagBody& body, const VtPoint& point) {
  if (frame) deformBody(body, frame);
  VagVertex* found[3] = {nullptr, nullptr, nullptr};
  VtPoint onSurface;
  closestSurfacePoint(onSurface, body, point, nullptr, found);
  // When no surface point is found, weights and triangle keep their old contents. Otherwise the
  // pair can be given to pointOnTriangle with another frame to follow the same spot on the skin.
  if (!found[0]) return false;
  VtBarycentricWeights(weights, onSurface, *found[0], *found[1], *found[2]);
  if (triangle)
    for (int k = 0; k < 3; ++k) triangle[k] = found[k];
  return true;
}

VagVertex* VagAnim::nearestVertex(const VaFrame* frame, VagBody& body, const VtPoint& point) {
  if (body.vertices.isEmpty()) return nullptr;
  if (frame) deformBody(body, frame);
  VagVertex* best = nullptr;
  float bestDistance = FLT_MAX;
  for (VagVertex* v : body.vertices) {
    const VtPoint d = *static_cast<const VtPoint*>(v) - point;
    const float distance = d.dot(d);
    // Squared distances order the vertices just as true ones do, without a square root. With equal
    // distances the earlier vertex in the list stays.
    if (!best || distance < bestDistance) {
      best = v;
      bestDistance = distance;
    }
  }
  return best;
}

// Fills matrices by body id and marks the finished ones in done, so bodies that share ancestors
// reuse the work across calls. The flags do not record the frame, so a caller must clear done
// before asking for another one.
void VagAnim::modelSpaceMatricesAt(const VagBody& body, const VaFrame* frame,
                                   VtDArray<VtCoordSystem>& matrices, VtDArray<bool>& done) const {
  // The chain up to the first body already done (or body 0), computed top
  // down.
  std::vector<const VagBody*> chain;
  for (const VagBody* b = &body; b && (int)chain.size() < kMaxWalk; b = b->parentBody) {
    const int id = b->id();
    if (id < 0) break;
    if (id >= done.count()) {
      const int old = done.count();
      done.setCount(id + 1);
      // New flags are set to false before they are read, and matrices grows to the same length, so
      // one id is valid in both.
      for (int i = old; i <= id; ++i) done[i] = false;
      matrices.resize(id + 1);
    }
    if (done[id]) break;
    chain.push_back(b);
    if (id == 0) break;
  }
  // The chain was collected from the body upwards, so going through it backwards completes each
  // parent before its child needs the matrix.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const VagBody* b = *it;
    const int id = b->id();
    if (id == 0) {
      matrices[id] = VtCoordSystem();
      done[id] = true;
      continue;
    }
    VtCoordSystem m = b->restLocal;
    if (frame && graphicMapping) {
      if (const VaUnlockedBodyMap* map = graphicMapping->bodyMap(id)) {
        VtCoordSystem local;
        localTransform(local, *frame, *map);
        m = product(local, m);
      }
    }
    const float s = b->scale();
    // Added last on the inner side, so the order for a point is scale, local motion, rest
    // placement, parent, the same as in bodyTransformAt.
    m.preScale(s, s, s);
    const VagBody* p = b->parentBody;
    if (p && p->id() >= 0 && p->id() < done.count() && done[p->id()]) m = product(m, matrices[p->id()]);
    matrices[id] = m;
    done[id] = true;
  }
}

// ---- at a frame number, now and at rest ----

void VagAnim::bodyTransform(VtCoordSystem& out, const VagBody& body, int frameNumber) const {
  const VaFrame* frame = playedMotion ? motionFrame(frameNumber) : nullptr;
  // A number without a motion frame gives the rest pose, as no motion does.
  bodyTransformAt(out, frame, frame ? graphicMapping : nullptr, body);
}

void VagAnim::transformBodyPoint(VtPoint& out, const VagBody& body, const VtPoint& point,
                                 int frameNumber) const {
  VtCoordSystem m;
  bodyTransform(m, body, frameNumber);
  out = through(point, m);
}

// There are three outcomes: the rest transform without a motion, the posed one with a current
// frame, and identity when there is a motion but no current frame.
void VagAnim::currentBodyTransform(VtCoordSystem& out, const VagBody& body) const {
  if (!hasMotion()) {
    restBodyTransform(out, body);
    return;
  }
  const VaFrame* frame = currentMotionFrame(false);
  if (frame)
    bodyTransformAt(out, frame, graphicMapping, body);
  else
    out = VtCoordSystem();
}

void VagAnim::currentBodyTransformById(VtCoordSystem& out, int bodyId) const {
  const VagBody* body = bodyOf(model, bodyId);
  if (body)
    currentBodyTransform(out, *body);
  else
    out = VtCoordSystem();
}

bool VagAnim::currentBodyOrigin(VtPoint& out, const VagBody& body) const {
  // In this case currentBodyTransform would give identity, which looks like a real position at the
  // model's origin. The caller gets false instead, and out is untouched.
  if (hasMotion() && !currentMotionFrame(false)) return false;
  VtCoordSystem m;
  currentBodyTransform(m, body);
  out = through(VtPoint(0, 0, 0), m);
  return true;
}

bool VagAnim::currentBodyCentre(VtPoint& out, VagBody& body) const {
  if (hasMotion() && !currentMotionFrame(false)) return false;
  VtCoordSystem m;
  currentBodyTransform(m, body);
  out = through(boundsCentre(body), m);
  return true;
}

bool VagAnim::currentPointToBody(VtPoint& out, const VagBody& body, const VtPoint& point) const {
  if (hasMotion() && !currentMotionFrame(false)) return false;
  VtCoordSystem m;
  currentBodyTransform(m, body);
  out = throughInverse(point, m);
  return true;
}

void VagAnim::restBodyOrigin(VtPoint& out, const VagBody& body) {
  pointFromRestBody(out, body, VtPoint(0, 0, 0));
}

void VagAnim::restBodyCentre(VtPoint& out, VagBody& body) {
  pointFromRestBody(out, body, boundsCentre(body));
}

namespace {

const VaFrame* frameOfNumber(const VagAnim& a, int frameNumber) {
  // Null covers a missing model, mapping or motion as well as the number -1, and the callers
  // answer each of these with the rest pose.
  if (!a.model || !a.graphicMapping || !a.playedMotion || frameNumber == -1) return nullptr;
  return a.motionFrame(frameNumber);
}

}  // namespace

void VagAnim::bodyOriginAtFrame(VtPoint& out, const VagBody& body, int frameNumber) const {
  if (const VaFrame* frame = frameOfNumber(*this, frameNumber))
    pointFromBodyAt(out, *frame, *graphicMapping, body, VtPoint(0, 0, 0));
  else
    pointFromRestBody(out, body, VtPoint(0, 0, 0));
}

void VagAnim::bodyCentreAtFrame(VtPoint& out, VagBody& body, int frameNumber) const {
  const VtPoint centre = boundsCentre(body);
  if (const VaFrame* frame = frameOfNumber(*this, frameNumber))
    pointFromBodyAt(out, *frame, *graphicMapping, body, centre);
  else
    pointFromRestBody(out, body, centre);
}

void VagAnim::pointToBodyAtFrame(VtPoint& out, const VagBody& body, const VtPoint& point, int frameId) const {
  // The id is looked up in the motion itself, whereas the origin and centre functions go through
  // motionFrame.
  const VaFrame* frame = model && graphicMapping && playedMotion ? playedMotion->frame(frameId) : nullptr;
  if (frame)
    pointToBodyAt(out, *frame, *graphicMapping, body, point);
  else
    pointToRestBody(out, body, point);
}

// A motion passed in takes the place of the animation's own. No mapping or no motion gives the
// rest transform, but an unknown body or a missing frame leaves identity, unlike bodyTransform,
// which falls back to rest for a missing frame.
void VagAnim::bodyTransformAtFrame(VtCoordSystem& out, int bodyId, int frameNumber,
                                   const VaMotion* motion) const {
  out = VtCoordSystem();
  const VagBody* body = bodyOf(model, bodyId);
  if (!body) return;
  const VaMotion* source = motion ? motion : playedMotion;
  if (!graphicMapping || !source) {
    restBodyTransform(out, *body);
    return;
  }
  const VaFrame* frame = motion ? motion->frame(frameNumber) : motionFrame(frameNumber);
  if (frame) bodyTransformAt(out, frame, graphicMapping, *body);
}

// ---- between animations ----

void VagAnim::parentBodyTransform(VtCoordSystem& out) const {
  // An animation that is not attached to a parent's body gets identity, so its step to the parent
  // is its own transform alone.
  if (!parentBody || !parent) {
    out = VtCoordSystem();
    return;
  }
  parent->currentBodyTransformById(out, parentBody->id());
}

void VagAnim::toParentTransform(VtCoordSystem& out) const {
  VtCoordSystem body;
  parentBodyTransform(body);
  // The animation's own placement is applied first and the parent body's motion after it, so the
  // whole animation is carried along with that body.
  out = product(transform, body);
}

void VagAnim::parentBodyTransformAtFrame(VtCoordSystem& out, int frame, const VaMotion* motion) const {
  if (!parentBody || !parent) {
    out = VtCoordSystem();
    return;
  }
  // Adding the offset turns this animation's frame number into the parent's: frame 30 with offset
  // 20 is the parent's frame 50. A motion passed in is read with the parent's mapping, so it must
  // be one for the parent.
  parent->bodyTransformAtFrame(out, parentBody->id(), frame + frameOffset, motion);
}

void VagAnim::toParentTransformAtFrame(VtCoordSystem& out, int frame, const VaMotion* motion) const {
  VtCoordSystem body;
  parentBodyTransformAtFrame(body, frame, motion);
  out = product(transform, body);
}

void VagAnim::toParentTransformNow(VtCoordSystem& out) const {
  toParentTransformAtFrame(out, frame(), nullptr);
}

// ---- the animation's own transform ----

void VagAnim::setTransformFromAngles(const VtPoint& translation, const VtPoint& angles,
                                     const VtPoint& scale) {
  composeTransformFromAngles(transform, translation, angles, scale);
}

void VagAnim::setTransformFromRotation(const VtPoint& translation, const VtMatrix3& rotation,
                                       const VtPoint& scale) {
  composeTransform(transform, translation, rotation, scale);
}

// Goes through decomposeTransform, so a shear or mirroring brought in by postMultiplyTransform is
// not expressed by the three parts.
void VagAnim::transformComponents(VtPoint& translation, VtPoint& angles, VtPoint& scale) const {
  decomposeTransform(translation, angles, scale, transform);
}

// m acts after the present transform, on the side of the parent.
void VagAnim::postMultiplyTransform(const VtCoordSystem& m) { transform *= m; }
