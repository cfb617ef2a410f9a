// Body scalings of a drawable model: applied to bones and vertices in
// place, with flex effects following the bodies they weigh toward, and
// undone through the reciprocal record before the next is set.
#include <map>
#include <vector>

#include "drawing/VagBody.h"
#include "drawing/VagGraphicModel.h"
#include "drawing/VagVertex.h"
#include "motion/VaGraphicScaling.h"

namespace {

float reciprocal(float f) { return f == 0 ? 1.0f : 1.0f / f; }

VtPoint times(const VtPoint& p, const VtCoordSystem& m) {
  VtPoint q = p;
  q *= m;
  return q;
}

}  // namespace

// Per body, its vertices and their positions and its bones' end points.
struct VagGraphicModel::ScalingSnapshot {
  struct Body {
    VagBody* body;
    VtDArray<VagVertex*> vertices;
    std::vector<VtPoint> positions;
    std::vector<std::pair<VtPoint, VtPoint>> bones;
  };
  std::vector<Body> bodies;
};

void VagGraphicModel::SnapshotDeleter::operator()(ScalingSnapshot* s) const { delete s; }

void VagGraphicModel::applyBodyScalings(const VaGraphicScaling& s) {
  VagBody* root = body(0);
  if (!root) return;
  for (VagBody* b : bodies)
    if (b) b->resetAllEffectVertices();
  const int n = bodies.count();
  VtDArray<VtCoordSystem> before, after, scale;
  before.setCount(n, VtCoordSystem::identity);
  VagWorldMatrices(before, *root);
  for (int i = 1; i < n; ++i) {
    VagBody* b = bodies[i];
    if (!b || !s.hasBodyScaling(i)) continue;
    b->restLocal.setTranslation(s.bodyScaling(i)->otoCorrection);
    b->restLocal.m[3][3] = 1;
    b->drawMatrix = b->restLocal;
    b->updateRestWorld();
  }
  after.setCount(n, VtCoordSystem::identity);
  VagWorldMatrices(after, *root);
  scale.setCount(n, VtCoordSystem::identity);
  for (int i = 1; i < n; ++i)
    if (bodies[i] && s.hasBodyScaling(i)) s.bodyScaling(i)->transform(scale[i]);
  // Inverses of the world matrices, taken once.
  VtDArray<VtCoordSystem> beforeInverse, afterInverse;
  beforeInverse.setCount(n, VtCoordSystem::identity);
  afterInverse.setCount(n, VtCoordSystem::identity);
  for (int i = 0; i < n; ++i) {
    beforeInverse[i].setGeneralAffineInverse(before[i]);
    afterInverse[i].setGeneralAffineInverse(after[i]);
  }
  for (int i = 1; i < n; ++i) {
    VagBody* b = bodies[i];
    if (!b) continue;
    for (VagBone& bone : b->bones) {
      bone.start *= scale[i];
      bone.end *= scale[i];
      bone.rebuild();
    }
    const int parent = b->parentId();
    for (VagVertex* v : b->vertices) {
      const VtPoint p0 = *v;
      const VtPoint own = times(p0, scale[i]);
      VtPoint p = own;
      for (const Vag_VertexEffect* e : v->effects) {
        int other;
        float w;
        if (e->type == VA_FLEX_EFFECT) {
          other = parent;
          w = static_cast<const VagVertexFlexEffect*>(e)->weight;
        } else if (e->type == VA_FLEX2_EFFECT) {
          other = static_cast<const VagVertexFlex2Effect*>(e)->bodyId;
          w = static_cast<const VagVertexFlex2Effect*>(e)->weight;
        } else {
          continue;
        }
        if (other < 0 || other >= n || !bodies[other]) continue;
        VtPoint q = times(p0, before[i]);
        q = times(q, beforeInverse[other]);
        q = times(q, scale[other]);
        q = times(q, after[other]);
        q = times(q, afterInverse[i]);
        p += (q - own) * w;
      }
      static_cast<VtPoint&>(*v) = p;
    }
    b->boundsValid = false;
  }
  for (VagBody* b : bodies)
    if (b) b->captureRestState();
  VagBodyUpdateBatch batch(true);
  prepareBodies(&batch);
  batch.setDeferred(false);
}

void VagGraphicModel::copyBodyScalings(const VaGraphicScaling& given, VaGraphicScaling& undo) const {
  for (int i = bodies.count() - 1; i >= 1; --i) {
    const VagBody* b = bodies[i];
    if (!b || !given.hasBodyScaling(i)) continue;
    const VaBodyScaling& g = *given.bodyScaling(i);
    VaBodyScaling record(g);
    record.scale = VtPoint(reciprocal(g.scale.x), reciprocal(g.scale.y), reciprocal(g.scale.z));
    record.otoCorrection = b->restLocal.getTranslation();
    undo.addBodyScaling(record);
  }
}

void VagGraphicModel::setBodyScalings(const VaGraphicScaling& s) {
  clearBodyScalings();
  bodyScaling = new VaGraphicScaling;
  copyBodyScalings(s, *bodyScaling);
  // Re-applying the reciprocal record does not invert the flex blend (a
  // vertex weighted toward a scaled body would drift with every set and
  // clear), so the unscaled shape is kept to be put back exactly.
  auto* snapshot = new ScalingSnapshot;
  for (VagBody* b : bodies) {
    if (!b) continue;
    b->resetAllEffectVertices();
    ScalingSnapshot::Body entry{b, b->vertices, {}, {}};
    for (const VagVertex* v : b->vertices) entry.positions.push_back(*v);
    for (const VagBone& bone : b->bones) entry.bones.emplace_back(bone.start, bone.end);
    snapshot->bodies.push_back(std::move(entry));
  }
  scalingSnapshot_.reset(snapshot);
  applyBodyScalings(s);
}

void VagGraphicModel::clearBodyScalings() {
  if (!bodyScaling) return;
  applyBodyScalings(*bodyScaling);
  bodyScaling->clear();
  delete bodyScaling;
  bodyScaling = nullptr;
  if (!scalingSnapshot_) return;
  // Bodies whose geometry changed meanwhile keep what the record gave them.
  // Entries are matched to the bodies the table holds now, by pointer, so
  // that a body removed meanwhile is never touched.
  std::map<const VagBody*, ScalingSnapshot::Body*> entries;
  for (ScalingSnapshot::Body& entry : scalingSnapshot_->bodies) entries[entry.body] = &entry;
  bool restored = false;
  for (VagBody* b : bodies) {
    const auto found = b ? entries.find(b) : entries.end();
    if (found == entries.end()) continue;
    const ScalingSnapshot::Body& entry = *found->second;
    if (b->vertices.count() != entry.vertices.count() || b->bones.count() != int(entry.bones.size()))
      continue;
    bool same = true;
    for (int k = 0; k < b->vertices.count() && same; ++k) same = b->vertices[k] == entry.vertices[k];
    if (!same) continue;
    for (int k = 0; k < b->vertices.count(); ++k)
      static_cast<VtPoint&>(*b->vertices[k]) = entry.positions[size_t(k)];
    for (int k = 0; k < b->bones.count(); ++k) {
      b->bones[k].start = entry.bones[size_t(k)].first;
      b->bones[k].end = entry.bones[size_t(k)].second;
      b->bones[k].rebuild();
    }
    b->captureRestState();
    b->boundsValid = false;
    restored = true;
  }
  dropScalingSnapshot();
  if (!restored) return;
  VagBodyUpdateBatch batch(true);
  prepareBodies(&batch);
  batch.setDeferred(false);
}
