/*
 * Manages a body's owned geometry, its place in the tree and its bounding box. The element array
 * owns the elements; the opaque and transparent lists only borrow pointers from it, so calls that
 * delete elements also take them out of those lists. Shadow data is dropped before the public
 * calls add or delete elements. Bounds come from the elements, or from the bones when there are no
 * elements, and are computed when first asked for.
 */
#include "animation/VagBody.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <unordered_set>

#include "animation/VagShadowVolume.h"
#include "animation/VagVertex.h"
#include "animation/Vag_BodyElement.h"
#include "animation/Vag_BodyRenderElement.h"
#include "model/VaLine.h"
#include "model/description/VaModelDescription.h"

namespace {

// Removes the pointer from the list, the last entry taking its place; true
// when it was there.
bool removeSwappingLast(VtDArray<Vag_BodyElement*>& list, const Vag_BodyElement* element) {
  for (int i = 0; i < list.count(); ++i) {
    if (list[i] != element) continue;
    // List order is not kept: removing A from A, B, C leaves C, B.
    list[i] = list.last();
    list.setCount(list.count() - 1);
    return true;
  }
  return false;
}

void scaleRows(VtCoordSystem& m, float s) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] *= s;
}

}  // namespace

VagBody::VagBody() : Vag_ModelComponent(3) {}

VagBody::~VagBody() {
  children.clear();
  // Vertices still in the set were never finished into the vertex array;
  // those that were go with the array.
  std::unordered_set<VagVertex*> finished(vertices.begin(), vertices.end());
  for (VtSortedSetIterator it(vertexSet); it.more();) {
    auto* v = static_cast<VagVertex*>(it.next());
    // A vertex that is also in the array is skipped, since deleteGeometry deletes it below and a
    // second delete would be undefined behaviour.
    if (v && !finished.count(v)) delete v;
  }
  vertexSet.clear();
  deleteGeometry();
  delete shadowVolume;
  shadowVolume = nullptr;
  magic = 0;
}

void VagBody::freeRenderData() {
  delete[] vertexArray;
  delete[] normalArray;
  delete[] texCoordArray;
  vertexArray = normalArray = texCoordArray = nullptr;
  for (int i = 0; i < renderElements.count(); ++i) delete renderElements[i];
  renderElements.clear();
  renderElementCount = 0;
}

void VagBody::deleteGeometry() {
  // Slots past elementCount hold no live element, so they are cut off before the loop.
  trimElements();
  for (Vag_BodyElement* e : elements) delete e;
  elements.clear();
  elementCount = 0;
  transparentElements.clear();
  opaqueElements.clear();
  for (VagVertex* v : vertices) delete v;
  vertices.clear();
  effectVertices.clear();
  freeRenderData();
}

// ---- Tree ----

int VagBody::parentId() const { return parentBody ? parentBody->id() : storedParentId; }

VaGenericBody* VagBody::parent() const { return parentBody; }

VaGenericBody* VagBody::child(int index) const {
  return index >= 0 && index < children.count() ? children[index] : nullptr;
}

void VagBody::removeChildrenWithId(int childId) {
  for (int i = 0; i < children.count();) {
    VagBody* c = children[i];
    if (!c || c->id() != childId) {
      ++i;
      continue;
    }
    // The link is cut first so that updateRestWorld treats the child as a root and its descendants
    // follow. The child keeps its model pointer, which is only copied while there is a parent.
    c->parentBody = nullptr;
    c->updateRestWorld();
    c->storedParentId = -1;
    // The next child moves into slot i, so i is not advanced.
    children.removeAt(i);
  }
}

void VagBody::updateRestWorld() {
  restWorld = restLocal;
  if (parentBody) {
    restWorld *= parentBody->restWorld;
    model = parentBody->model;
  }
  // Only the three axis rows are scaled, not the translation in row 3. A scale of 2 therefore
  // leaves this body's own origin in place but doubles its children's offsets, which are
  // multiplied by this restWorld.
  scaleRows(restWorld, scaleFactor);
  for (VagBody* c : children)
    if (c) c->updateRestWorld();
}

// ---- Elements ----

void VagBody::addElement(Vag_BodyElement* element) {
  // The shadow data refers to the elements.
  deleteShadowVolume();
  if (elementCount >= elements.count()) elements.setCount(elements.count() + 500, nullptr);
  elements[elementCount++] = element;
}

bool VagBody::removeElement(Vag_BodyElement* element) {
  if (!element) return false;
  int found = -1;
  for (int i = 0; i < elementCount && i < elements.count(); ++i)
    if (elements[i] == element) {
      found = i;
      break;
    }
  if (found < 0) return false;
  deleteShadowVolume();
  // An element sits in at most one pass list, so the opaque list is searched only when the
  // transparent one lacks it. Both must let go of it before the delete.
  if (!removeSwappingLast(transparentElements, element)) removeSwappingLast(opaqueElements, element);
  delete element;
  // The last live element fills the gap so the live ones stay contiguous: A, B, C without A
  // becomes C, B, null with elementCount 2.
  elements[found] = elements[elementCount - 1];
  elements[elementCount - 1] = nullptr;
  --elementCount;
  return true;
}

void VagBody::clearElements() {
  deleteShadowVolume();
  trimElements();
  for (Vag_BodyElement* e : elements) delete e;
  elements.clear();
  elementCount = 0;
  for (VagVertex* v : vertices) delete v;
  vertices.clear();
  // The table points at vertices, so it is rebuilt once they are gone; classifyElements then
  // empties the pass lists, which still hold deleted elements here.
  buildEffectVertexTable();
  classifyElements();
  update();
}

void VagBody::removeSkin() {
  deleteShadowVolume();
  int kept = 0;
  // Compacts in place: kept never exceeds i, so no write lands on an element not yet looked at.
  // Bone, polygon, bone leaves the two bones in slots 0 and 1.
  for (int i = 0; i < elementCount && i < elements.count(); ++i) {
    Vag_BodyElement* e = elements[i];
    if (e && e->kind == VAG_BONE)
      elements[kept++] = e;
    else
      delete e;
  }
  for (int i = kept; i < elements.count(); ++i) elements[i] = nullptr;
  elementCount = kept;
  if (kept == 0) elements.clear();
  for (VagVertex* v : vertices) delete v;
  vertices.clear();
  buildEffectVertexTable();
  classifyElements();
  update();
}

void VagBody::trimElements() { elements.setCount(elementCount, nullptr); }

// ---- Bones ----

void VagBody::clearBones() {
  bones.clear();
  computeBounds();
}

void VagBody::addBones(const VtArray<VaMDBone>& records, VagMaterial* material) {
  for (const VaMDBone& r : records) {
    VagBone bone;
    bone.material = material;
    bone.start = r.first;
    bone.end = r.second;
    bone.rebuild();
    bones.append(std::move(bone));
  }
}

void VagBody::addBone(const VagBone& bone) {
  bones.append(bone);
  computeBounds();
}

void VagBody::addModelBone(const VaBone& model, VagMaterial* material) {
  VagBone bone;
  bone.material = material;
  bone.set(model);
  addBone(bone);
  computeBounds();
}

void VagBody::updateBones() {
  for (VagBone& b : bones) b.rebuild();
  // Bones shape the bounds only while there are no elements.
  if (elementCount == 0) computeBounds();
}

void VagBody::setBoneSides(int sides) {
  for (VagBone& b : bones) b.sides = sides;
}

// ---- Bounds ----

void VagBody::computeBounds() {
  minX = minY = minZ = FLT_MAX;
  maxX = maxY = maxZ = -FLT_MAX;
  if (elementCount > 0) {
    for (int i = 0; i < elementCount; ++i) {
      const Vag_BodyElement* e = elements[i];
      if (!e) continue;
      minX = std::min(minX, e->minX());
      minY = std::min(minY, e->minY());
      minZ = std::min(minZ, e->minZ());
      maxX = std::max(maxX, e->maxX());
      maxY = std::max(maxY, e->maxY());
      maxZ = std::max(maxZ, e->maxZ());
    }
  } else if (!bones.isEmpty()) {
    float* low[3] = {&minX, &minY, &minZ};
    float* high[3] = {&maxX, &maxY, &maxZ};
    for (const VagBone& b : bones) {
      const float bl[3] = {b.minX(), b.minY(), b.minZ()};
      const float bh[3] = {b.maxX(), b.maxY(), b.maxZ()};
      // The bone's own extremes against the padded box.
      for (int axis = 0; axis < 3; ++axis) {
        // Padding is added when a bone widens the box, and later bones are compared with the
        // padded value. Lows of -1, -1.03 and -1.2 give -1.06, then no change, then -1.26.
        if (bl[axis] < *low[axis]) *low[axis] = bl[axis] - kVagBoneBoundsPadding;
        if (bh[axis] > *high[axis]) *high[axis] = bh[axis] + kVagBoneBoundsPadding;
      }
    }
  } else {
    minX = minY = minZ = -1;
    maxX = maxY = maxZ = 1;
  }
  boundsValid = true;
}

void VagBody::boundsWithBones(float& x0, float& x1, float& y0, float& y1, float& z0, float& z1, float radius,
                              int sideCount) {
  if (!boundsValid) computeBounds();
  if (elementCount > 0) {
    x0 = minX;
    x1 = maxX;
    y0 = minY;
    y1 = maxY;
    z0 = minZ;
    z1 = maxZ;
    return;
  }
  // The bone box is worked out afresh for the given radius and sides, not taken from the stored
  // bounds. Without bones the caller gets this inverted box, each low above its high.
  x0 = y0 = z0 = FLT_MAX;
  x1 = y1 = z1 = -FLT_MAX;
  if (bones.isEmpty()) return;
  for (const VagBone& b : bones) {
    float r[6];
    // Fewer than 3 sides cannot form a ring, so the bone's own count is used.
    b.ringBounds(radius, sideCount < 3 ? b.sides : sideCount, r[0], r[1], r[2], r[3], r[4], r[5]);
    x0 = std::min(x0, r[0]);
    x1 = std::max(x1, r[1]);
    y0 = std::min(y0, r[2]);
    y1 = std::max(y1, r[3]);
    z0 = std::min(z0, r[4]);
    z1 = std::max(z1, r[5]);
  }
  x0 -= kVagBoneBoundsPadding;
  y0 -= kVagBoneBoundsPadding;
  z0 -= kVagBoneBoundsPadding;
  x1 += kVagBoneBoundsPadding;
  y1 += kVagBoneBoundsPadding;
  z1 += kVagBoneBoundsPadding;
}

float VagBody::largestExtent() {
  if (!boundsValid) computeBounds();
  return std::max({maxX - minX, maxY - minY, maxZ - minZ});
}

float VagBody::largestCoordinate() {
  if (!boundsValid) computeBounds();
  // Still FLT_MAX when elementCount is positive but each slot is null; the maximum below would
  // then be FLT_MAX.
  if (minX == FLT_MAX) return 0;
  return std::max(
      {std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), std::fabs(minZ), std::fabs(maxZ)});
}

void VagBody::print(std::ostream& out) {
  if (!boundsValid) computeBounds();
  out << (bodyName.isNull() ? "" : bodyName.chars()) << " (" << bodyId << "): " << minX << " " << maxX << ", "
      << minY << " " << maxY << ", " << minZ << " " << maxZ << "\n";
}
