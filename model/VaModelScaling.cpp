// Applying a graphic scaling to a model: corrected body origins, scaled
// geometry, and vertices that follow other bodies through flex effects.
#include <vector>

#include "model/VaGraphicModelData.h"
#include "motion/VaGraphicScaling.h"

namespace {

// Global coordinate systems from the root down (root identity; local · parent).
void globals(const VaGraphicModelData& m, VtDArray<VtCoordSystem>& out) {
  // A parent may have a higher slot than its child, so each body climbs to a finished ancestor and
  // the chain is multiplied back down. With 1 under 3 and 3 under 0, slot 1 collects 1 and 3, then
  // computes 3 first. The length test ends the climb in a ring of parents.
  const int n = m.bodies.count();
  out.setCount(n, VtCoordSystem());
  std::vector<char> done(size_t(n), 0);
  if (n > 0) done[0] = 1;
  for (int i = 1; i < n; ++i) {
    // Up the chain to a body already done (or the top), then back down.
    std::vector<int> chain;
    for (int k = i; k > 0 && k < n && m.bodies[k] && !done[size_t(k)] && int(chain.size()) <= n;
         k = m.bodies[k]->parentId())
      chain.push_back(k);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const int k = *it;
      const int p = m.bodies[k]->parentId();
      const bool hasParent = p >= 0 && p < n && m.bodies[p] && done[size_t(p)];
      VtCoordSystemMultiply(out[k], m.bodies[k]->coordSystem(), hasParent ? out[p] : VtCoordSystem());
      done[size_t(k)] = 1;
    }
  }
}

// (g - translation of cs) times the transpose of its 3x3 part.
VtPoint intoFrame(const VtPoint& g, const VtCoordSystem& cs) {
  // This undoes cs only while its 3x3 part is a pure rotation.
  const VtPoint d(g.x - cs.m[3][0], g.y - cs.m[3][1], g.z - cs.m[3][2]);
  return VtPoint(d.x * cs.m[0][0] + d.y * cs.m[0][1] + d.z * cs.m[0][2],
                 d.x * cs.m[1][0] + d.y * cs.m[1][1] + d.z * cs.m[1][2],
                 d.x * cs.m[2][0] + d.y * cs.m[2][1] + d.z * cs.m[2][2]);
}

VtPoint times(const VtPoint& p, const VtCoordSystem& cs) {
  VtPoint q = p;
  q *= cs;
  return q;
}

// All three are indexed by slot: global systems with the old and with the corrected origins, and
// each body's scaling matrix, the identity where it has none.
struct Arrays {
  VtDArray<VtCoordSystem> before, after, scale;
};

// The body's own scaling gives p0; each effect then pulls toward the place the other body's
// scaling would give. Without rotations, let k sit at x 10 before and 20 after, unscaled, and o at
// 0 with scale 2. Then v.x = 1 gives g = 11, r = 22 and u = 2, and a weight of 0.5 moves p.x from
// 1 to 1.5.
template <class V>
void rescaleVertex(V& vertex, const VaGraphicModelData& m, int k, const Arrays& a) {
  const VtPoint v(vertex.x, vertex.y, vertex.z);
  const VtPoint p0 = times(v, a.scale[k]);
  VtPoint p = p0;
  const int n = m.bodies.count();
  for (const Va_VertexEffect* e : vertex.effects) {
    if (!e) continue;
    int o;
    float w;
    if (e->type == VA_FLEX_EFFECT) {
      o = m.bodies[k]->parentId();
      w = static_cast<const VaVertexFlexEffect*>(e)->weight;
    } else if (e->type == VA_FLEX2_EFFECT) {
      o = static_cast<const VaVertexFlex2Effect*>(e)->bodyId;
      w = static_cast<const VaVertexFlex2Effect*>(e)->weight;
    } else {
      continue;
    }
    // A body the model lacks (no parent, outside the array, an empty slot) contributes nothing.
    if (o < 0 || o >= n || !m.bodies[o]) continue;
    const VtPoint g = times(v, a.before[k]);
    const VtPoint q = intoFrame(g, a.before[o]);
    const VtPoint r = times(times(q, a.scale[o]), a.after[o]);
    const VtPoint u = intoFrame(r, a.after[k]);
    p = p + (u - p0) * w;
  }
  vertex.setPosition(p);
}

template <class List>
void rescaleList(List& list, const VaGraphicModelData& m, int k, const Arrays& a) {
  for (auto* e : list) {
    if (!e || e->bodyId != k) continue;
    for (auto& v : e->vertices) rescaleVertex(v, m, k, a);
  }
}

}  // namespace

void VaGraphicModelData::applyScaling(const VaGraphicScaling& s) {
  const int n = bodies.count();
  if (n == 0) return;
  Arrays a;
  // Must run before the loop below changes the origins; the second call then sees the corrected
  // ones.
  globals(*this, a.before);
  for (int i = 1; i < n; ++i) {
    if (!bodies[i] || !s.hasBodyScaling(i)) continue;
    VtCoordSystem cs = bodies[i]->coordSystem();
    const VtPoint& t = s.bodyScaling(i)->otoCorrection;
    // The correction replaces the origin outright and is not added to it; the rotation rows stay.
    cs.m[3][0] = t.x;
    cs.m[3][1] = t.y;
    cs.m[3][2] = t.z;
    cs.m[3][3] = 1.0f;
    bodies[i]->setCoordSystem(cs);
  }
  globals(*this, a.after);
  a.scale.setCount(n, VtCoordSystem());
  for (int i = 1; i < n; ++i)
    if (bodies[i] && s.hasBodyScaling(bodies[i]->id())) s.bodyScaling(bodies[i]->id())->transform(a.scale[i]);
  // Starts only once the scale entries are filled, because a flex effect reads those of other
  // bodies too.
  for (int k = 1; k < n; ++k) {
    VaBody* b = bodies[k];
    if (!b) continue;
    for (VaBone* bone : b->bones) {
      if (!bone) continue;
      bone->first *= a.scale[k];
      bone->second *= a.scale[k];
    }
    rescaleList(polygons, *this, k, a);
    rescaleList(flexiblePolygons, *this, k, a);
    rescaleList(texturedPolygons, *this, k, a);
    rescaleList(tMeshes, *this, k, a);
    rescaleList(texturedTMeshes, *this, k, a);
  }
}
