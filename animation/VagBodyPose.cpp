// Posing and deformation of a drawable body: the matrices, the effect-vertex
// table, the blend, flex and flex2 passes and the vertex normals.
#include <algorithm>
#include <cmath>
#include <memory>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagSliderGroup.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"

namespace {

// Scales the three axis rows and leaves the translation row alone, so a body grows about its own
// origin and does not move.
void scaleRows(VtCoordSystem& m, float s) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] *= s;
}

VtPoint row(const VtCoordSystem& m, int i) { return VtPoint(m.m[i][0], m.m[i][1], m.m[i][2]); }
VtPoint translation(const VtCoordSystem& m) { return VtPoint(m.m[3][0], m.m[3][1], m.m[3][2]); }

// p times the matrix, with the homogeneous divide.
VtPoint transformPoint(const VtPoint& p, const VtCoordSystem& m) {
  float out[4];
  for (int j = 0; j < 4; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  // A fourth component of 0 cannot be divided by and 1 needs no division; both give the plain
  // coordinates.
  if (out[3] != 0 && out[3] != 1) return VtPoint(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
  return VtPoint(out[0], out[1], out[2]);
}

// v times the upper 3x3.
VtPoint rotate(const VtPoint& v, const VtCoordSystem& m) {
  return VtPoint(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// (v · R0, v · R1, v · R2) over the rows of the upper 3x3: the transpose.
inline VtPoint dotRows(const VtPoint& v, const VtCoordSystem& m) {
  // Undoes rotate when the rows are orthogonal and of length 1. With scaled rows it does not;
  // RowFrame::into divides by the squared lengths for that.
  return VtPoint(v.dot(row(m, 0)), v.dot(row(m, 1)), v.dot(row(m, 2)));
}

VtPoint restPosition(const VagBody_EffectVertex& e) {
  return VtPoint(e.restPosition[0], e.restPosition[1], e.restPosition[2]);
}
VtPoint restNormal(const VagBody_EffectVertex& e) {
  return VtPoint(e.restNormal[0], e.restNormal[1], e.restNormal[2]);
}

}  // namespace

// ---- Matrices ----

void VagBody::setPoseMatrix(const VtCoordSystem& pose) {
  // The pose comes first, then the rest placement, then the parent's world matrix, so the parent
  // has to be posed before its children. The scale is applied last; a child takes its parent's
  // scaled matrix and so inherits that scale.
  poseWorld = pose;
  poseWorld *= restLocal;
  if (parentBody) poseWorld *= parentBody->poseWorld;
  scaleRows(poseWorld, scaleFactor);
}

void VagRestTransformToRoot(const VaGenericBody& body, VtCoordSystem& out) {
  out = VtCoordSystem::identity;
  const VaGenericBody* b = &body;
  // Climbs until it reaches the body with id 0 or runs out of parents; the matrix of body 0 itself
  // is not included.
  while (b && b->id() != 0) {
    // Scales the first three columns of all four rows, so the offset gathered so far is scaled
    // too: a child placed at x = 2 in a parent of scale 3 ends at 6 before the parent's own
    // placement is added.
    const float s = b->scale();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) out.m[r][c] *= s;
    VtCoordSystem local;
    b->coordSystem(local);
    out *= local;
    out.m[3][3] = 1;
    b = b->parent();
  }
}

// ---- Effect-vertex table ----

void VagBody::buildEffectVertexTable() {
  // Counts the vertices with effects, then fills exactly that many entries using the same test.
  // The current positions and normals become the rest state, so the vertices must not be deformed
  // at this moment; rebuildEffectVertexTable takes care of that by resetting first.
  hasMovingVertices = false;
  int n = 0;
  for (const VagVertex* v : vertices)
    if (v && v->hasEffects()) ++n;
  effectVertices.clear();
  if (n == 0) return;
  effectVertices.setCount(n);
  int k = 0;
  for (VagVertex* v : vertices) {
    if (!v || !v->hasEffects()) continue;
    VagBody_EffectVertex& e = effectVertices[k++];
    for (int axis = 0; axis < 3; ++axis) {
      e.restPosition[axis] = (*v)[axis];
      e.restNormal[axis] = v->normal[axis];
    }
    e.vertex = v;
    // A vertex with other kinds of effects still gets an entry, but the flag is set just for the
    // three kinds the deformation passes handle.
    for (const Vag_VertexEffect* effect : v->effects)
      if (effect->type == VA_FLEX_EFFECT || effect->type == VA_FLEX2_EFFECT ||
          effect->type == VA_BLEND_EFFECT)
        hasMovingVertices = true;
  }
}

void VagBody::rebuildEffectVertexTable() {
  // The reset works through the old table, so the vertices it names must still exist. Without it,
  // the deformed positions would be recorded as the new rest state.
  resetAllEffectVertices();
  buildEffectVertexTable();
}

// Takes the present positions and normals as the rest state without changing which vertices are in
// the table. Until this runs, a reset brings back the normals stored earlier, even if new ones
// were computed since.
void VagBody::captureRestState() {
  for (VagBody_EffectVertex& e : effectVertices)
    for (int axis = 0; axis < 3; ++axis) {
      e.restPosition[axis] = (*e.vertex)[axis];
      e.restNormal[axis] = e.vertex->normal[axis];
    }
}

// ---- Deformation ----

namespace {

// The entries [first, first + count) that exist.
struct Range {
  int begin, end;
};
Range clampRange(int first, int count, int size) {
  const int b = std::max(first, 0);
  // Comparing count with size - b avoids the sum first + count, which could overflow. For size 10,
  // first 8 and count 5 the range is 8 to 10; for first 12 the end is raised to 12 and the range
  // is empty.
  const int e = count > size - b ? size : b + std::max(count, 0);
  return {b, std::max(b, e)};
}

}  // namespace

namespace {

// What a flex pass needs of the pose: its rotation rows and translation.
struct FlexFrame {
  // Keeps a reference to the pose, which must outlive the frame.
  explicit FlexFrame(const VtCoordSystem& pose) : pose(pose), t(translation(pose)) {}
  const VtCoordSystem& pose;
  VtPoint t;
};

// A matrix whose rows are orthogonal, with the squared lengths of its rows
// taken once: the frame a flex2 pass takes points into.
struct RowFrame {
  explicit RowFrame(const VtCoordSystem& matrix) : m(&matrix), t(translation(matrix)) {
    valid = true;
    for (int i = 0; i < 3; ++i) {
      r[i] = row(matrix, i);
      rr[i] = r[i].dot(r[i]);
      // Written as a negated test so that a length that is not a number is refused along with 0;
      // into divides by these values.
      if (!(rr[i] > 0)) valid = false;
    }
  }
  // q taken into the frame: ((q - T) · Ri) / (Ri · Ri).
  VtPoint into(const VtPoint& q) const {
    // Inverts the matrix without computing an inverse. With the row (2, 0, 0), a local x of 3 lies
    // at offset 6; the dot product is 12, and 12 / 4 gives 3 back.
    const VtPoint d = q - t;
    return VtPoint(d.dot(r[0]) / rr[0], d.dot(r[1]) / rr[1], d.dot(r[2]) / rr[2]);
  }
  const VtCoordSystem* m;
  VtPoint t;
  VtPoint r[3];
  float rr[3];
  bool valid;
};

// The followed bodies of one flex2 pass, looked up once per id run.
class Flex2Frames {
 public:
  // The body's own frame is taken from poseWorld here, so the object has to be made after the pose
  // is set and not kept across a change of pose.
  Flex2Frames(const VagBody& body) : body_(body), own_(body.poseWorld) {}
  // The followed body's rest frame, or null when it cannot be followed.
  const VagBody* follow(int id, const RowFrame*& rest) {
    if (id != id_) {
      id_ = id;
      other_ = body_.model ? body_.model->body(id) : nullptr;
      if (other_) rest_ = std::make_unique<RowFrame>(other_->restWorld);
    }
    // other_ is tested first because rest_ may be empty or still belong to the body followed
    // before.
    if (!other_ || !rest_->valid || !own_.valid) return nullptr;
    rest = rest_.get();
    return other_;
  }
  const RowFrame& own() const { return own_; }

 private:
  const VagBody& body_;
  RowFrame own_;
  // Starts at the lowest int, so that an ordinary first id differs from it and is looked up.
  int id_ = -1 - 0x7fffffff;
  const VagBody* other_ = nullptr;
  std::unique_ptr<RowFrame> rest_;
};

// One vertex's passes; each returns whether it moved the vertex.
inline bool blendVertex(VagVertex& v) {
  bool moved = false;
  for (const Vag_VertexEffect* effect : v.effects) {
    if (effect->type != VA_BLEND_EFFECT) continue;
    const auto* blend = static_cast<const VagVertexBlendEffect*>(effect);
    // An effect whose group or slider was never found moves nothing.
    const VagSlider* slider = blend->slider();
    if (!slider) continue;
    // Added to the current position, so several blends on a vertex sum up: an offset of (0, 2, 0)
    // at slider value 0.25 raises y by 0.5. Normals are not changed.
    static_cast<VtPoint&>(v) += blend->offset * slider->value;
    moved = true;
  }
  return moved;
}

inline bool flexVertex(const VagBody_EffectVertex& e, const FlexFrame& frame) {
  VagVertex& v = *e.vertex;
  // Reads the rest state and not the vertex, so that effects add up independently and their order
  // does not matter.
  const VtPoint p = restPosition(e), n = restNormal(e);
  bool moved = false;
  for (const Vag_VertexEffect* effect : v.effects) {
    if (effect->type != VA_FLEX_EFFECT) continue;
    const float w = static_cast<const VagVertexFlexEffect*>(effect)->weight;
    // Takes the rest point back through the pose, to where it would lie had it not followed the
    // body. With a pose that shifts by x = 1 and p at x = 5, turned is 4; weight 0.5 gives 4.5,
    // which the pose then shows at 5.5, halfway between 5 and 6.
    const VtPoint turned = dotRows(p - frame.t, frame.pose);
    static_cast<VtPoint&>(v) += (turned - p) * w;
    const VtPoint normal = dotRows(n, frame.pose);
    v.setNormal(v.normal + (normal - n) * w);
    moved = true;
  }
  return moved;
}

bool flex2Vertex(const VagBody_EffectVertex& e, const VagBody& body, Flex2Frames& frames) {
  VagVertex& v = *e.vertex;
  const VtPoint p = restPosition(e), n = restNormal(e);
  bool moved = false;
  for (const Vag_VertexEffect* effect : v.effects) {
    if (effect->type != VA_FLEX2_EFFECT) continue;
    const auto* flex2 = static_cast<const VagVertexFlex2Effect*>(effect);
    // A followed body the model does not hold (merged data may name one),
    // or one without a frame (a scale of 0), moves nothing.
    const RowFrame* rest = nullptr;
    const VagBody* other = frames.follow(flex2->bodyId, rest);
    if (!other) continue;
    // The rest point goes to world space, into the followed body's rest frame, out again with that
    // body's pose and back into this body's posed frame. If all frames are identity except a
    // followed pose shifted by y = 4, q - p is (0, 4, 0) and weight 0.25 lifts the vertex by 1.
    VtPoint q = transformPoint(p, body.restWorld);
    q = rest->into(q);
    q = transformPoint(q, other->poseWorld);
    q = frames.own().into(q);
    static_cast<VtPoint&>(v) += (q - p) * flex2->weight;
    // The normal takes the same path as the point, with directions only: translations play no
    // part.
    const VtPoint a = rotate(n, body.restWorld);
    const VtPoint b = dotRows(a, other->restWorld);
    const VtPoint c = rotate(b, other->poseWorld);
    const VtPoint d = dotRows(c, body.poseWorld);
    v.setNormal(v.normal + (d - n) * flex2->weight);
    moved = true;
  }
  return moved;
}

void resetVertex(const VagBody_EffectVertex& e) {
  static_cast<VtPoint&>(*e.vertex) = restPosition(e);
  e.vertex->setNormal(restNormal(e));
}

}  // namespace

void VagBody::resetEffectVertices(int first, int count) {
  const Range r = clampRange(first, count, effectVertices.count());
  for (int i = r.begin; i < r.end; ++i) resetVertex(effectVertices[i]);
}

void VagBody::resetAllEffectVertices() { resetEffectVertices(0, effectVertices.count()); }

// The passes vertex by vertex: each vertex depends only on its own rest
// state, so this gives what running the passes one after the other gives,
// touching each vertex once.
void VagBody::deformVertices(int first, int count, const VtCoordSystem* pose) {
  // Leaves the vertices exactly as they are; they are not even reset to rest.
  if (skipDeformation) return;
  const Range r = clampRange(first, count, effectVertices.count());
  // Without a pose the flex pass is left out; blend and flex2 still run.
  std::unique_ptr<FlexFrame> flex(pose ? new FlexFrame(*pose) : nullptr);
  Flex2Frames frames(*this);
  bool moved = false;
  for (int i = r.begin; i < r.end; ++i) {
    const VagBody_EffectVertex& e = effectVertices[i];
    // Has to come first, because the passes add to the position and normal they find. Without it,
    // offsets would pile up from call to call.
    resetVertex(e);
    moved |= blendVertex(*e.vertex);
    if (flex) moved |= flexVertex(e, *flex);
    moved |= flex2Vertex(e, *this, frames);
  }
  if (moved) boundsValid = false;
}

void VagBody::deformAllVertices(const VtCoordSystem* pose) {
  deformVertices(0, effectVertices.count(), pose);
}

// This and the two passes below do not reset the vertices: running one twice adds its offsets
// twice, so resetEffectVertices belongs before a new round.
void VagBody::applyBlendEffects(int first, int count) {
  const Range r = clampRange(first, count, effectVertices.count());
  for (int i = r.begin; i < r.end; ++i)
    if (blendVertex(*effectVertices[i].vertex)) boundsValid = false;
}

void VagBody::applyFlexEffects(int first, int count, const VtCoordSystem& pose) {
  const Range r = clampRange(first, count, effectVertices.count());
  const FlexFrame frame(pose);
  for (int i = r.begin; i < r.end; ++i)
    if (flexVertex(effectVertices[i], frame)) boundsValid = false;
}

void VagBody::applyFlex2Effects(int first, int count) {
  const Range r = clampRange(first, count, effectVertices.count());
  Flex2Frames frames(*this);
  for (int i = r.begin; i < r.end; ++i)
    if (flex2Vertex(effectVertices[i], *this, frames)) boundsValid = false;
}

// ---- Normals ----

void VagBody::computeFaceNormals() {
  for (int i = 0; i < elementCount && i < elements.count(); ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e) continue;
    if (e->kind == VAG_POLYGON || e->kind == VAG_TEXTURED_POLYGON)
      static_cast<VagPolygon*>(e)->computeFaceNormal();
    else if (e->kind == VAG_TMESH || e->kind == VAG_TEXTURED_TMESH)
      static_cast<VagTMesh*>(e)->computeStripNormals();
  }
}

void VagBody::accumulateVertexNormals() {
  // The sums below start from zero; old normals would otherwise be counted in.
  for (VagVertex* v : vertices)
    if (v) v->setNormal(VtPoint());
  for (int i = 0; i < elementCount && i < elements.count(); ++i) {
    Vag_BodyElement* e = elements[i];
    if (!e) continue;
    auto add = [](VagVertex* v, const VtPoint& n) { v->setNormal(v->normal + n); };
    if (e->kind == VAG_POLYGON || e->kind == VAG_TEXTURED_POLYGON) {
      auto* p = static_cast<VagPolygon*>(e);
      for (VagVertex* v : p->vertices) add(v, p->faceNormal);
    } else if (e->kind == VAG_FLEXIBLE_POLYGON) {
      auto* p = static_cast<VagFlexiblePolygon*>(e);
      for (VagVertex* v : p->vertices) add(v, p->faceNormal);
    } else if (e->kind == VAG_TMESH || e->kind == VAG_TEXTURED_TMESH) {
      auto* m = static_cast<VagTMesh*>(e);
      m->forEachTriangle([&](int a, int b, int k) {
        // A strip triangle's normal is stored under the index of its last vertex k. A triangle
        // without a stored normal adds nothing, so computeStripNormals has to run first.
        if (k >= m->stripNormals.count()) return;
        const VtPoint& n = m->stripNormals[k];
        add(m->vertices[a], n);
        add(m->vertices[b], n);
        add(m->vertices[k], n);
      });
    }
  }
}

void VagBody::normalizeVertexNormals() {
  for (VagVertex* v : vertices) {
    if (!v) continue;
    const float length = v->normal.length();
    // Two faces with normals (0, 0, 1) and (1, 0, 0) sum to (1, 0, 1) and give about (0.707, 0,
    // 0.707). A vertex without faces, or whose faces cancel out, keeps a zero normal, since
    // dividing by 0 would spoil it.
    if (length > 0) v->setNormal(v->normal / length);
  }
}

void VagBody::computeVertexNormals() {
  accumulateVertexNormals();
  normalizeVertexNormals();
  // Makes purgeUnusedVertices compute the normals again after it has used them as marks.
  normalsComputed = true;
}

void VagBody::recomputeNormals() {
  if (vertices.isEmpty()) return;
  // Face normals come first because the vertex normals are summed from them.
  computeFaceNormals();
  computeVertexNormals();
}
