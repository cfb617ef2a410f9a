/*
 * Moves a model's vertices from body space to their posed global place, and estimates the box
 * volume that each system variable moves. moveVertices lists the children of the slots,
 * precomputes rest and posed global matrices if there is a mapping, then walks down from body 0
 * and sends a MoveVisitor over the bodies it reaches. Parent ids and flex2 body ids serve as slot
 * indexes. systemVariableMasses is a separate path: it boxes the bodies, adds descendants' masses
 * to their ancestors and spreads the sums over the variables through VaSysVarMasses.
 */
#include "model/VaModelPose.h"

#include <cmath>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"

namespace {

// Slots of the bodies by parent id (body 0 stands for the world and is nobody's child).
std::vector<std::vector<int>> childrenBySlot(const VtDArray<VaBody*>& bodies) {
  // A slot lands in at most one list and slot 0 in none, so a walk down from 0 ends even if parent
  // ids elsewhere form a ring. Null bodies are kept out, so the recursions use listed slots
  // without testing them.
  std::vector<std::vector<int>> out(size_t(bodies.count()));
  for (int i = 1; i < bodies.count(); ++i) {
    const VaBody* b = bodies[i];
    if (!b) continue;
    const int p = b->parentId();
    if (p >= 0 && p < bodies.count() && p != i && bodies[p]) out[size_t(p)].push_back(i);
  }
  return out;
}

VtCoordSystem poseOf(const VaGraphicMapping* mapping, const VaFrame* frame, int id) {
  VtCoordSystem p;
  // Without a mapping or a frame the pose is the identity, which leaves the body at rest.
  if (!mapping || !frame) return p;
  if (const VaUnlockedBodyMap* m = mapping->bodyMap(id))
    for (const VaUnlockedTransform* t : *m) t->apply(*frame, p);
  return p;
}

// t expressed in the frame of the rigid coordinate system cs.
VtPoint intoFrame(const VtPoint& t, const VtCoordSystem& cs) {
  // The transpose stands in for the inverse, which holds only while the 3x3 part is a pure
  // rotation.
  const VtPoint d(t.x - cs.m[3][0], t.y - cs.m[3][1], t.z - cs.m[3][2]);
  return VtPoint(d.x * cs.m[0][0] + d.y * cs.m[0][1] + d.z * cs.m[0][2],
                 d.x * cs.m[1][0] + d.y * cs.m[1][1] + d.z * cs.m[1][2],
                 d.x * cs.m[2][0] + d.y * cs.m[2][1] + d.z * cs.m[2][2]);
}

// Global matrices by slot; both arrays stay empty when there is no mapping.
struct PoseArrays {
  VtDArray<VtCoordSystem> rest, posed;
};

// The recursion reads the parent's two entries, so a body stores its own before going down.
void fillArrays(const VaGraphicModelData& model, const std::vector<std::vector<int>>& children,
                const VaGraphicMapping* mapping, const VaFrame* frame, int slot, PoseArrays& a) {
  const VaBody* b = model.bodies[slot];
  const int parent = b->parentId();
  const bool hasParent = parent >= 0 && parent < model.bodies.count() && model.bodies[parent] && slot != 0;
  VtCoordSystem rest, posed;
  if (hasParent) VtCoordSystemMultiply(rest, b->coordSystem(), a.rest[parent]);
  VtCoordSystemMultiply(posed, poseOf(mapping, frame, b->id()), b->coordSystem());
  if (hasParent) posed *= a.posed[parent];
  a.rest[slot] = rest;
  a.posed[slot] = posed;
  for (int c : children[size_t(slot)]) fillArrays(model, children, mapping, frame, c, a);
}

// Points are row vectors, so pose · local · parent takes body space straight to global space. The
// visitor also gets the pose alone, because flex has to undo just that factor.
void move(VaGraphicModelData& model, const std::vector<std::vector<int>>& children,
          const VaGraphicMapping* mapping, const VaFrame* frame, const PoseArrays& a, int parent,
          const VtCoordSystem& parentMatrix) {
  for (int i : children[size_t(parent)]) {
    VaBody* b = model.bodies[i];
    VtCoordSystem s;
    VtCoordSystemMultiply(s, b->coordSystem(), parentMatrix);
    const VtCoordSystem p = poseOf(mapping, frame, b->id());
    VtCoordSystem posed;
    VtCoordSystemMultiply(posed, p, s);
    MoveVisitor visitor(i, &posed, &p, &a.rest, &a.posed, mapping != nullptr);
    model.visitVertices(*b, visitor);
    move(model, children, mapping, frame, a, i, posed);
  }
}

}  // namespace

void MoveVisitor::visit(VaVertex& v) {
  if (!useEffects) {
    v.transform(*finalMatrix);
    return;
  }
  // Offsets are measured from the untouched p and not from acc, so the weights of several effects
  // simply add up.
  const VtPoint p(v.x, v.y, v.z);
  VtPoint acc = p;
  const int n = rest ? rest->count() : 0;
  for (const Va_VertexEffect* e : v.effects) {
    if (!e) continue;
    if (e->type == VA_FLEX_EFFECT) {
      // Undoing the pose, which finalMatrix applies again, leaves the point where the parent alone
      // would carry it. With a pose that shifts x by 2, p.x = 1 and weight 0.5, q.x is -1 and
      // acc.x is 0, which the pose turns into 2, halfway between 1 (parent) and 3 (body).
      const float w = static_cast<const VaVertexFlexEffect*>(e)->weight;
      VtCoordSystem inverse;
      inverse.setInverse(*pose);
      VtPoint q = p;
      q *= inverse;
      acc = acc + (q - p) * w;
    } else if (e->type == VA_FLEX2_EFFECT) {
      const auto* f2 = static_cast<const VaVertexFlex2Effect*>(e);
      const int b = f2->bodyId;
      // Toward a body the arrays do not hold: nothing.
      if (b < 0 || b >= n || bodyIndex < 0 || bodyIndex >= n || !posed || b >= posed->count()) continue;
      // From body space to rest global, into the rest frame of b, out through b's posed matrix and
      // back into this body's posed frame, so that finalMatrix lands it where b would carry it.
      VtPoint t = p;
      VtTransformPoint(t, t, (*rest)[bodyIndex]);
      t = intoFrame(t, (*rest)[b]);
      VtTransformPoint(t, t, (*posed)[b]);
      const VtPoint u = intoFrame(t, (*posed)[bodyIndex]);
      acc = acc + (u - p) * f2->weight;
    }
  }
  v.x = acc.x;
  v.y = acc.y;
  v.z = acc.z;
  v.transform(*finalMatrix);
}

// Vertices are overwritten in place, so a second call starts from the moved ones. With no mapping,
// effects are ignored; with a mapping but no frame, poses are identities and effects still run.
void VaGraphicModelData::moveVertices(const VaGraphicMapping* mapping, const VaFrame* frame) {
  if (bodies.count() == 0) return;
  const std::vector<std::vector<int>> children = childrenBySlot(bodies);
  PoseArrays arrays;
  if (mapping) {
    arrays.rest.setCount(bodies.count(), VtCoordSystem());
    arrays.posed.setCount(bodies.count(), VtCoordSystem());
    if (bodies[0]) fillArrays(*this, children, mapping, frame, 0, arrays);
  }
  move(*this, children, mapping, frame, arrays, 0, VtCoordSystem());
}

void VaSysVarMasses(VtDArray<float>& out, const VtDArray<VaBodyMass>& masses,
                    const VaGraphicMapping& mapping) {
  const int n = mapping.numSysVars > 0 ? mapping.numSysVars : 0;
  // Grows the array but neither shrinks nor clears it, so masses add to what the caller left
  // there.
  if (out.count() < n) out.setCount(n, 0.0f);
  for (const VaUnlockedBodyMap* m : mapping.bodyMaps) {
    float mass = 0;
    for (const VaBodyMass& b : masses)
      if (b.bodyId == m->bodyId) {
        mass = b.mass;
        break;
      }
    for (const VaUnlockedTransform* t : *m) {
      if (const VaSysVarComb* c = VaCombinationOf(*t)) {
        // The sign of a coefficient is dropped: -0.5 on a mass of 8 adds 4. Variable ids start at
        // 1, so id 1 is entry 0.
        for (int k = 0; k < c->numTerms() && k < c->sysVarIds.count(); ++k) {
          const int id = c->sysVarIds[k];
          // Ids beyond the mapping's variables have no entry.
          if (id >= 1 && id <= out.count())
            out[id - 1] += float(std::fabs(double(c->coefficients[k])) * double(mass));
        }
      } else {
        const int id = static_cast<const VaPlainTransform*>(t)->sysVarId;
        if (id >= 1 && id <= out.count()) out[id - 1] += mass;
      }
    }
  }
}

namespace {

// Volume at density 1: sides 2, 3 and 4 give 24, and a flat box gives 0.
float boxMass(float x0, float x1, float y0, float y1, float z0, float z1) {
  return (z1 - z0) * ((y1 - y0) * (x1 - x0));
}

// Children come first, so an entry ends up with its body's mass plus all below it: 5 with leaves
// of 3 and 2 becomes 10. A body with id 0 or no entry just passes the sum up.
float sumSubtree(const VaGraphicModelData& model, const std::vector<std::vector<int>>& children, int slot,
                 VtDArray<VaBodyMass>& masses) {
  float sum = 0;
  for (int c : children[size_t(slot)]) sum += sumSubtree(model, children, c, masses);
  const int id = model.bodies[slot]->id();
  if (id == 0) return sum;
  for (VaBodyMass& m : masses)
    if (m.bodyId == id) {
      m.mass += sum;
      return m.mass;
    }
  return sum;
}

}  // namespace

void VaGraphicModelData::systemVariableMasses(VtDArray<float>& out, const VaGraphicMapping& mapping) {
  VtDArray<VaBodyMass> masses;
  const float big = 3.4028235e38f;
  for (int i = 0; i < bodies.count(); ++i) {
    VaBody* b = bodies[i];
    if (!b || b->id() == 0) continue;
    // The box starts inverted: if no vertex is visited, x0 stays above x1, which is what the boxed
    // test relies on.
    float x0 = big, x1 = -big, y0 = big, y1 = -big, z0 = big, z1 = -big;
    bool boxed = false;
    if (b->hasGeometry()) {
      BoundingBoxVisitor box(&x0, &x1, &y0, &y1, &z0, &z1);
      visitVertices(static_cast<const VaBody&>(*b), box);
      boxed = x0 <= x1;
    }
    // Without visited vertices (lines only, say) the bones' box counts, as for a body without elements.
    if (!boxed && b->bones.count() > 0) {
      for (const VaBone* bone : b->bones) {
        float a0, a1, c0, c1, d0, d1;
        bone->boundingBox(0.15f, 4, a0, a1, c0, c1, d0, d1);
        x0 = std::fmin(x0, a0);
        x1 = std::fmax(x1, a1);
        y0 = std::fmin(y0, c0);
        y1 = std::fmax(y1, c1);
        z0 = std::fmin(z0, d0);
        z1 = std::fmax(z1, d1);
      }
      boxed = true;
    }
    VaBodyMass m;
    m.bodyId = b->id();
    m.mass = boxed ? boxMass(x0, x1, y0, y1, z0, z1) : 1.0f;
    masses.append(m);
  }
  // Has to wait until the bodies have their entries, since the sums are added in place. Bodies not
  // reached from slot 0 keep their own mass.
  if (bodies.count() > 0 && bodies[0]) sumSubtree(*this, childrenBySlot(bodies), 0, masses);
  VaSysVarMasses(out, masses, mapping);
}
