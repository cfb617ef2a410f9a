// Tree walks, materials, texture coordinates, masses, shadow data and the
// validity check of drawable bodies. Walks keep stacks of their own: a body
// chain as long as a model holds must not decide the stack depth.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "animation/VagShadowVolume.h"
#include "animation/VagTexturedPolygon.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "model/VaBody.h"
#include "model/VaModelPose.h"

// ---- tree ----

void VagBody::ancestorList(VtDArray<VagBody*>& list) {
  // Collected upwards, then turned round: the list runs from the top down.
  list.clear();
  // The list holds this body as well, so it is never empty, and after the reversal its last entry
  // is this body.
  VagBody* b = this;
  list.append(b);
  // Up to a body with id 0, or to a body without a parent, which is then the
  // front: a chain that ends elsewhere must not be followed into null.
  while (b->id() != 0 && b->parentBody) {
    b = b->parentBody;
    list.append(b);
  }
  std::reverse(list.begin(), list.end());
}

bool VagBody::isDescendantOf(const VagBody& other) const { return VagIsDescendantOf(*this, other); }

// Compares ids, not addresses. The test begins at the parent, so a body does not count as its own
// descendant. A parent with id 0 ends the walk before it is compared, so asking about body 0 gives
// false even when it is at the top of the chain.
bool VagIsDescendantOf(const VaGenericBody& body, const VaGenericBody& other) {
  const VaGenericBody* b = &body;
  for (;;) {
    const VaGenericBody* parent = b->parent();
    if (!parent || parent->id() == 0) return false;
    b = parent;
    if (b->id() == other.id()) return true;
  }
}

// Walks both top-down lists in step and keeps the last body they share. For the lists 0, 1, 2, 5
// and 0, 1, 3 the shared entries are 0 and 1, so body 1 is the result. Since each list ends with
// its own body, a body that lies above the other one is itself the answer. Lists that start at
// different bodies give null.
VagBody* VagCommonAncestor(VagBody* a, VagBody* b) {
  if (!a || !b) return nullptr;
  VtDArray<VagBody*> la, lb;
  a->ancestorList(la);
  b->ancestorList(lb);
  VagBody* common = nullptr;
  for (int i = 0; i < la.count() && i < lb.count() && la[i] == lb[i]; ++i) common = la[i];
  return common;
}

// Folds the pairwise search over the array: the result so far is matched with the next body. A
// single body is its own result, and once a pair has nothing in common the loop stops with null.
VagBody* VagCommonAncestor(const VtArray<VagBody*>& bodies) {
  if (bodies.isEmpty()) return nullptr;
  VagBody* common = bodies[0];
  for (int i = 1; i < bodies.count() && common; ++i) common = VagCommonAncestor(common, bodies[i]);
  return common;
}

// Looks at the direct children only, while findById also looks at this body and at deeper levels.
bool VagBody::hasChildWithId(int wanted) const {
  for (const VagBody* c : children)
    if (c && c->id() == wanted) return true;
  return false;
}

namespace {

// Depth first, a body before its children, children in order.
template <class Visit>
void preorder(VagBody* root, Visit visit) {
  std::vector<VagBody*> stack{root};
  while (!stack.empty()) {
    VagBody* b = stack.back();
    stack.pop_back();
    // A visitor that returns false ends the whole walk, not just the branch below this body.
    if (!visit(b)) return;
    // Pushed last to first, so the first child ends up on top of the stack and is visited next,
    // with its whole subtree before its siblings. The children are read after the visit, so a
    // visitor that changes this list changes the walk.
    for (int i = b->children.count() - 1; i >= 0; --i)
      if (b->children[i]) stack.push_back(b->children[i]);
  }
}

}  // namespace

VagBody* VagBody::findById(int wanted) {
  VagBody* found = nullptr;
  preorder(this, [&](VagBody* b) {
    // Returning false at the first hit stops the walk, so with duplicate ids the first body in
    // preorder wins.
    if (b->id() == wanted) found = b;
    return found == nullptr;
  });
  return found;
}

bool VagBody::anyInTree(bool (VagBody::*op)()) {
  bool any = false;
  preorder(this, [&](VagBody* b) {
    // The call stands to the left of ||, so op runs on each body even after one has returned true.
    // With the operands swapped, the first true would skip op for the rest of the tree.
    any = (b->*op)() || any;
    return true;
  });
  return any;
}

bool VagBody::anyInChildren(bool (VagBody::*op)()) {
  bool any = false;
  for (VagBody* c : children)
    if (c) any = c->anyInTree(op) || any;
  return any;
}

void VagBody::visitVertices(VagVertexVisitor& visitor) {
  preorder(this, [&](VagBody* b) {
    for (VagVertex* v : b->vertices) visitor.visit(*v);
    return true;
  });
}

// ---- materials and texture coordinates ----

void VagBody::collectMaterials(VtDArray<VagMaterial*>& out) const {
  // The linear search keeps the order of first use, bones before elements. A missing material is
  // entered like the others, so the result can contain one null.
  std::vector<VagMaterial*> found;
  auto add = [&found](VagMaterial* m) {
    if (std::find(found.begin(), found.end(), m) == found.end()) found.push_back(m);
  };
  for (const VagBone& bone : bones) add(bone.material);
  for (int i = 0; i < elementCount; ++i) add(elements[i]->material);
  out.setCount(int(found.size()));
  for (int i = 0; i < out.count(); ++i) out[i] = found[i];
}

bool VagBody::usesMaterial(const VagMaterial* m) const {
  for (int i = 0; i < elementCount; ++i)
    if (elements[i]->material == m) return true;
  for (const VagBone& bone : bones)
    if (bone.material == m) return true;
  return false;
}

// Writes kind only when it returns true; otherwise the caller's value stays as it was. The pointer
// may be null when the kind is of no interest.
bool VagBody::firstElementWithoutMaterial(int* kind) const {
  for (int i = 0; i < elementCount; ++i) {
    if (elements[i]->material) continue;
    if (kind) *kind = elements[i]->kind;
    return true;
  }
  return false;
}

// Appends in element order without clearing out first, so the coordinates of several bodies can be
// gathered in one array. The casts rely on kind matching the element's real type.
void VagBody::collectTextureCoords(VtDArray<VaTextureCoords>& out) const {
  for (int i = 0; i < elementCount; ++i) {
    const Vag_BodyElement* e = elements[i];
    const VtDArray<VaTextureCoords>* coords = nullptr;
    if (e->kind == VAG_TEXTURED_POLYGON) coords = &static_cast<const VagTexturedPolygon*>(e)->texCoords;
    if (e->kind == VAG_TEXTURED_TMESH) coords = &static_cast<const VagTexturedTMesh*>(e)->texCoords;
    if (coords)
      for (const VaTextureCoords& c : *coords) out.append(c);
  }
}

// ---- vertices and model data ----

void VagBody::transformVertexSet(const VtCoordSystem& m) {
  for (VtSortedSetIterator it(vertexSet); it.more();) *static_cast<VagVertex*>(it.next()) *= m;
}

void VagBody::appendVertexSet(VtDArray<VagVertex*>& out) const {
  for (VtSortedSetIterator it(vertexSet); it.more();) out.append(static_cast<VagVertex*>(it.next()));
}

void VagBody::toModelBody(VaBodyObj& out) const {
  out.setParentId(storedParentId);
  out.setId(bodyId);
  out.setName(bodyName);
  out.setCoordSystem(restLocal);
}

void VagBody::restRotation(VtMatrix3& out) const { restLocal.getRotation(out); }

void VagBody::removeEffectsToward(int k) {
  for (VagVertex* v : vertices) v->removeFlexEffectsFor(k, storedParentId);
}

void VagBody::retargetVertexEffects(int flexBodyBefore, int fromBody, int flexBodyAfter, int toBody) {
  for (VagVertex* v : vertices) v->moveFlexWeight(fromBody, toBody, id(), flexBodyBefore, flexBodyAfter);
}

// Turns the masses in the array into subtree masses, in place, and returns that of the root. For a
// chain with masses 2, 3 and 1 from the top, the entries become 6, 4 and 1, and 6 is returned. A
// second call on the same array would add the children's masses again.
float VagAccumulateMasses(VagBody& root, VtArray<VaBodyMass>& masses) {
  // The first entry of each body id, looked up once per body.
  std::unordered_map<int, VaBodyMass*> entryOf;
  // The map points into masses, so the array must not be resized during the walk.
  for (VaBodyMass& m : masses) entryOf.emplace(m.bodyId, &m);
  // Children before their parent, with an explicit stack: (body, children
  // summed so far, next child).
  struct Frame {
    VagBody* body;
    float sum;
    int next;
  };
  std::vector<Frame> stack{{&root, 0.0f, 0}};
  float result = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.body->children.count()) {
      // The index moves on before the push, because push_back may move the stack's storage and
      // leave f dangling. Nothing may use f between the push and the next turn of the loop.
      VagBody* child = f.body->children[f.next++];
      if (child) stack.push_back({child, 0.0f, 0});
      continue;
    }
    // A body with id 0 or without an entry adds no mass of its own but still hands its children's
    // sum upwards.
    float total = f.sum;
    if (f.body->id() != 0) {
      auto entry = entryOf.find(f.body->id());
      if (entry != entryOf.end()) {
        entry->second->mass += f.sum;
        total = entry->second->mass;
      }
    }
    stack.pop_back();
    if (stack.empty())
      result = total;
    else
      stack.back().sum += total;
  }
  return result;
}

// ---- shadows ----

void VagBody::buildShadowVolume() {
  // The body owns the volume. Deleting null does nothing, so the first build and a rebuild take
  // the same path.
  delete shadowVolume;
  shadowVolume = new VagShadowVolume;
  shadowVolume->addBody(*this);
  shadowVolume->buildEdges();
  shadowVolume->groupFaces();
}

void VagBody::deleteShadowVolume() {
  delete shadowVolume;
  // Reset so that a second call, or a later build, does not delete the same volume twice.
  shadowVolume = nullptr;
}

// ---- validity ----

namespace {

// The marker is compared before effectsValid() is called, so that call is made only on a vertex
// that carries the marker.
bool vertexValid(const VagVertex* v) { return v && v->marker == VagVertex::kMarker && v->effectsValid(); }

// A textured polygon passes through both blocks below: its corners are checked as those of a
// polygon, then its texture coordinates. Other kinds need only the general checks and a material.
bool elementValid(const Vag_BodyElement* e) {
  if (!e || !e->isValid() || !e->material) return false;
  if (e->kind == VAG_POLYGON || e->kind == VAG_TEXTURED_POLYGON) {
    for (const VagVertex* v : static_cast<const VagPolygon*>(e)->vertices)
      if (!v || v->marker != VagVertex::kMarker) return false;
  }
  if (e->kind == VAG_TEXTURED_POLYGON) {
    for (const VaTextureCoords& c : static_cast<const VagTexturedPolygon*>(e)->texCoords)
      if (c.marker != VaTextureCoords::kMarker) return false;
  }
  return true;
}

// The magic number is tested before other members are read. The transparent and opaque lists hold
// pointers of their own, so they are checked in addition to the element array. A body may lack an
// override material, but an element may not lack its material.
bool bodyValid(const VagBody& b) {
  if (b.magic != VagBody::kMagic) return false;
  for (int i = 0; i < b.elementCount; ++i)
    if (!elementValid(b.elements[i])) return false;
  for (const Vag_BodyElement* e : b.transparentElements)
    if (!elementValid(e)) return false;
  for (const Vag_BodyElement* e : b.opaqueElements)
    if (!elementValid(e)) return false;
  for (const VagVertex* v : b.vertices)
    if (!vertexValid(v)) return false;
  return !b.overrideMaterial || b.overrideMaterial->marker == VagMaterial::kMarker;
}

}  // namespace

// Stops at the first body that fails. It has a loop of its own because preorder takes a body that
// is not const.
bool VagBody::isValid() const {
  std::vector<const VagBody*> stack{this};
  while (!stack.empty()) {
    const VagBody* b = stack.back();
    stack.pop_back();
    if (!bodyValid(*b)) return false;
    for (int i = b->children.count() - 1; i >= 0; --i) stack.push_back(b->children[i]);
  }
  return true;
}
