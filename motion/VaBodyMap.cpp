/*
 * Keeps the ordered transforms that place a body under its parent and tells which system variables
 * drive them. Transforms are made from codes and ids or cloned; completeDofs adds the missing
 * degrees of freedom, and normalizeOrder then gives the undriven ones fixed places. Applied to a
 * frame in list order, they yield the body's local coordinate system. A plain list only holds
 * pointers, while a body map destroys its transforms, so what enters a body map must belong to it
 * alone. Attributes read and write a frame value or a text pair, and the wrapper picks out the ids
 * a lock set leaves free.
 */
#include "motion/VaBodyMap.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "motion/VaFrame.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtQuaternion.h"

// -------------------------------------------------------------- the list

VaUnlockedTransformList::VaUnlockedTransformList(const VaUnlockedTransformList& other)
    : VtDArray<VaUnlockedTransform*>() {
  // The base starts empty instead of being copied: a copied pointer array would share its
  // transforms, and two body maps would each delete them.
  appendCopies(other);
}

VaUnlockedTransformList& VaUnlockedTransformList::operator=(const VaUnlockedTransformList& other) {
  if (this == &other) return *this;
  // The pointers held so far are dropped without deleting their transforms; an owner destroys them
  // first, as the body map's assignment does.
  setCount(0);
  appendCopies(other);
  return *this;
}

void VaUnlockedTransformList::destroyTransforms() {
  for (int i = count() - 1; i >= 0; --i) delete (*this)[i];
  // Once the list is empty, a later call, such as the destructor's after clear, finds nothing to
  // delete.
  setCount(0);
}

// Adds to what is already there. A transform whose clone is null is skipped, so fewer entries than
// other holds may arrive.
void VaUnlockedTransformList::appendCopies(const VaUnlockedTransformList& other) {
  const int n = other.count();  // other may be this list
  for (int i = 0; i < n; ++i)
    if (VaUnlockedTransform* t = other[i]->clone()) append(t);
}

// When the factory returns null for the code, the list stays as it was and no error is raised.
void VaUnlockedTransformList::appendTransform(int code, int id) {
  if (VaUnlockedTransform* t = VaNewTransformForDof(code, id)) append(t);
}

void VaUnlockedTransformList::appendCopy(const VaUnlockedTransform& t) {
  if (VaUnlockedTransform* c = t.clone()) append(c);
}

void VaUnlockedTransformList::appendCombTransform(int code, const VtArray<int>& ids,
                                                  const VtArray<float>& coefficients, float constant) {
  if (VaUnlockedTransform* t = VaNewCombTransformForDof(code, ids, coefficients, constant)) append(t);
}

void VaUnlockedTransformList::insertTransform(int position, int code, int id) {
  VaUnlockedTransform* t = VaNewTransformForDof(code, id);
  if (!t) return;
  // The position is clamped to the list: with four transforms, -2 inserts at 0 and 9 inserts at 4,
  // the end.
  insertAt(position < 0 ? 0 : position > count() ? count() : position, t);
}

void VaUnlockedTransformList::insertCombTransform(int position, int code, const VtArray<int>& ids,
                                                  const VtArray<float>& coefficients, float constant) {
  VaUnlockedTransform* t = VaNewCombTransformForDof(code, ids, coefficients, constant);
  if (!t) return;
  insertAt(position < 0 ? 0 : position > count() ? count() : position, t);
}

// On false the transform is in no list and is still the caller's to delete.
bool VaUnlockedTransformList::insertAfter(int canonicalIndex, VaUnlockedTransform* t) {
  for (int i = 0; i < count(); ++i)
    if ((*this)[i]->canonicalIndex() == canonicalIndex) {
      insertAt(i + 1, t);
      return true;
    }
  return false;
}

void VaUnlockedTransformList::replaceTransform(int position, const VaUnlockedTransform& t) {
  if (position < 0 || position >= count()) return;
  VaUnlockedTransform* old = (*this)[position];
  if (old == &t) return;
  // Cloning comes before the delete, so a null clone leaves the old transform in its place.
  VaUnlockedTransform* c = t.clone();
  if (!c) return;
  (*this)[position] = c;
  delete old;
}

// Entry id - 1 of the map holds the new id. With the map {3, 0, 1}, id 1 becomes 3, id 2 becomes 0
// and id 3 becomes 1; ids outside 1 to 3, and so also 0, are kept.
void VaUnlockedTransformList::renumberSysVars(const VtArray<int>& map) {
  const int n = map.count();
  for (VaUnlockedTransform* t : *this) {
    switch (t->type) {
      case VA_TRANSLATION:
      case VA_ROTATION: {
        int& id = static_cast<VaPlainTransform*>(t)->sysVarId;
        if (id >= 1 && id <= n) id = map[id - 1];
        break;
      }
      case VA_COMB_TRANSLATION:
      case VA_COMB_ROTATION: {
        // The combination is taken by reference, so the ids change inside the transform and not in
        // a copy.
        VaSysVarComb& c = t->type == VA_COMB_TRANSLATION ? static_cast<VaCombTranslation*>(t)->combination()
                                                         : static_cast<VaCombRotation*>(t)->combination();
        for (int& id : c.sysVarIds)
          if (id >= 1 && id <= n) id = map[id - 1];
        break;
      }
      default:
        std::fputs("Invalid case.\n", stderr);
        std::abort();
    }
  }
}

void VaUnlockedTransformList::completeDofs() {
  // Indexed directly by degree-of-freedom code, so slots 1 to 6 are used and slot 0 is never
  // looked at.
  bool present[7] = {false, false, false, false, false, false, false};
  for (const VaUnlockedTransform* t : *this) present[t->dofCode()] = true;
  for (int code = 1; code <= 6; ++code)
    if (!present[code]) appendTransform(code, 0);
  normalizeOrder();
}

void VaUnlockedTransformList::normalizeOrder() {
  // Undriven degrees of freedom take fixed places around the driven ones:
  // tx first, then ty, tz, rz, ry, rx, each after the one before.
  static const int kOrder[6][2] = {{3, -1}, {4, 3}, {5, 4}, {2, 5}, {1, 2}, {0, 1}};  // {index, after}
  // Driven transforms go in first and keep their order among themselves, which is what the
  // undriven ones are then placed around.
  VaUnlockedTransformList result;
  for (VaUnlockedTransform* t : *this)
    if (t->isUnlocked()) result.append(t);
  // With rx and rz driven, in that order, the result grows from rx rz to tx rx rz, then to tx ty
  // tz rx rz, and ry lands behind rz: tx ty tz rx rz ry. The steps must run in table order, since
  // each looks for the index placed before it.
  for (const auto& step : kOrder) {
    const int index = step[0];
    bool driven = false;
    for (const VaUnlockedTransform* t : result)
      if (t->canonicalIndex() == index) driven = true;
    if (driven) continue;
    VaUnlockedTransform* undriven = firstWithCanonicalIndex(index);
    if (!undriven) continue;
    if (step[1] < 0)
      result.insertAt(0, undriven);
    else
      result.insertAfter(step[1], undriven);
  }
  // Undriven transforms that found no place go.
  for (VaUnlockedTransform* t : *this) {
    // Pointers are compared, so an undriven transform is also deleted when its index is already
    // taken by a driven one or by an earlier undriven one.
    bool kept = false;
    for (const VaUnlockedTransform* r : result)
      if (r == t) kept = true;
    if (!kept) delete t;
  }
  // The base's move is called by name because the list's own assignment would clone the transforms
  // and lose track of the originals.
  VtDArray<VaUnlockedTransform*>::operator=(std::move(result));
}

VaUnlockedTransform* VaUnlockedTransformList::findTransformForDof(int code) const {
  for (VaUnlockedTransform* t : *this)
    if (t->dofCode() == code) return t;
  return nullptr;
}

// The type must match exactly, so a search for a plain rotation passes over a combined rotation on
// the same axis.
VaUnlockedTransform* VaUnlockedTransformList::findTransform(int type, int axis) const {
  for (VaUnlockedTransform* t : *this)
    if (t->type == type && t->axis == axis) return t;
  return nullptr;
}

VaUnlockedTransform* VaUnlockedTransformList::firstWithCanonicalIndex(int index) const {
  for (VaUnlockedTransform* t : *this)
    if (t->canonicalIndex() == index) return t;
  return nullptr;
}

// The cast holds only for plain transforms. The callers pass results of findTransform for the two
// plain types, so an axis driven just by a combination gives 0.
int VaUnlockedTransformList::plainSysVarId(const VaUnlockedTransform* t) {
  return t ? static_cast<const VaPlainTransform*>(t)->sysVarId : 0;
}

int VaUnlockedTransformList::dofCodeAt(int position) const {
  return position >= 0 && position < count() ? (*this)[position]->dofCode() : -1;
}

// Gives six entries whatever the length: a list of four ends in two entries of -1, and transforms
// past the sixth are left out.
void VaUnlockedTransformList::dofCodes(VtIntArray& out) const {
  out.setCount(0);
  for (int i = 0; i < 6; ++i) out.append(dofCodeAt(i));
}

void VaUnlockedTransformList::rotationOrder(VtIntArray& out) const {
  out.setCount(0);
  for (int i = 0; i < 6 && i < count(); ++i)
    if ((*this)[i]->isRotation()) out.append((*this)[i]->axis + 1);
}

void VaUnlockedTransformList::rotationAxes(VtIntArray& out) const {
  out.setCount(0);
  for (const VaUnlockedTransform* t : *this)
    if (t->isRotation()) out.append(t->axis + 1);
}

void VaUnlockedTransformList::drivenRotationAxes(VtIntArray& out) const {
  out.setCount(0);
  int seen = 0;
  for (const VaUnlockedTransform* t : *this) {
    if (!t->isRotation()) continue;
    // The fourth rotation ends the walk; translations in between are not counted.
    if (seen++ == 3) break;
    const int axis = t->axis;
    if (hasUnlocked(true, axis)) out.append(axis + 1);
  }
}

// A negative axis accepts every axis.
bool VaUnlockedTransformList::hasUnlocked(bool rotation, int axis) const {
  for (const VaUnlockedTransform* t : *this)
    if (t->isRotation() == rotation && (axis < 0 || t->axis == axis) && t->isUnlocked()) return true;
  return false;
}

bool VaUnlockedTransformList::usesSysVar(int id) const {
  for (const VaUnlockedTransform* t : *this)
    if (t->usesSysVar(id)) return true;
  return false;
}

// Passes on the pointers themselves, not clones, and adds to whatever out already holds. The
// transforms stay with this list's owner.
void VaUnlockedTransformList::transformsUsingSysVar(int id, VaUnlockedTransformList& out) const {
  for (VaUnlockedTransform* t : *this)
    if (t->usesSysVar(id)) out.append(t);
}

// Adds to out without clearing it, and an id used by two transforms appears twice.
void VaUnlockedTransformList::sysVarIds(VtDArray<int>& out) const {
  for (const VaUnlockedTransform* t : *this)
    for (int id : VaTransformSysVarIds(*t)) out.append(id);
}

// Takes one id per rotation: a combination contributes just its first term's id, and a rotation
// without ids contributes nothing.
void VaUnlockedTransformList::rotationSysVarIds(VtDArray<int>& out) const {
  for (const VaUnlockedTransform* t : *this) {
    if (!t->isRotation()) continue;
    const VtDArray<int> ids = VaTransformSysVarIds(*t);
    if (ids.count()) out.append(ids[0]);
  }
}

void VaUnlockedTransformList::translationSysVarIds(VtDArray<int>& out) const {
  for (const VaUnlockedTransform* t : *this) {
    if (!t->isTranslation()) continue;
    const VtDArray<int> ids = VaTransformSysVarIds(*t);
    if (ids.count()) out.append(ids[0]);
  }
}

void VaUnlockedTransformList::coordSystem(const VaFrame& frame, VtCoordSystem& cs) const {
  // Starting from a fresh system makes the result independent of what the caller passed in; the
  // transforms then build on each other, so list order matters.
  cs = VtCoordSystem();
  for (const VaUnlockedTransform* t : *this) t->apply(frame, cs);
}

void VaUnlockedTransformList::orientation(const VaFrame& frame, VtQuaternion& out) const {
  VtCoordSystem cs;
  coordSystem(frame, cs);
  VtMatrixToQuaternion(cs.getRotation(), out);
}

// ------------------------------------------------------------- attributes

VtStr VaBodyMapAttributeKey(const VaBodyMapAttribute& attribute, int bodyId) {
  VtStr key;
  key.format("body%d.%s", bodyId, attribute.name.chars());
  return key;
}

bool VaBodyMapAttribute::value(double* v, int bodyId, const VaFrame& frame) const {
  // Ids count from 1 and values from 0, so id 5 reads values[4]. A bound variable the frame lacks
  // is a failure and does not fall back to the text attribute.
  if (sysVarId >= 1) {
    if (sysVarId > frame.values.count()) return false;
    *v = frame.values[sysVarId - 1].value;
    return true;
  }
  const VtStr text = frame.attributes.get(VaBodyMapAttributeKey(*this, bodyId));
  // Parsed into a local, so the caller's value is untouched when the text is absent or not a
  // number.
  double d;
  if (text.isNull() || !text.toDouble(&d, false)) return false;
  *v = d;
  return true;
}

void VaBodyMapAttribute::setValue(VaFrame& frame, int bodyId, double v) const {
  if (sysVarId >= 1 && sysVarId <= frame.values.count()) {
    // Rounds halves upward, so 2.5 becomes 3 and -2.5 becomes -2. Rounding applies just to bound
    // variables; the text form below keeps the value as given.
    if (type == INT) v = std::floor(v + 0.5);
    if (type == BOOL) v = v >= 0.5 ? 1.0 : 0.0;
    frame.values[sysVarId - 1].value = float(v);
    return;
  }
  if (sysVarId >= 1) return;  // a variable the frame does not hold
  VtStr text;
  text.format("%.*g", 16, v);
  frame.attributes.set(VaBodyMapAttributeKey(*this, bodyId), text);
}

// -------------------------------------------------------------- body maps

VaUnlockedBodyMap::VaUnlockedBodyMap(int id, const VtIntArray& codes, const VtIntArray& ids) : bodyId(id) {
  setTransforms(codes, ids);
}

VaUnlockedBodyMap::VaUnlockedBodyMap(const VaUnlockedBodyMap& other)
    : VaUnlockedTransformList(other),
      bodyId(other.bodyId),
      scaleXSysVarId(other.scaleXSysVarId),
      scaleYSysVarId(other.scaleYSysVarId),
      scaleZSysVarId(other.scaleZSysVarId),
      attributes(other.attributes) {}

VaUnlockedBodyMap& VaUnlockedBodyMap::operator=(const VaUnlockedBodyMap& other) {
  if (this == &other) return *this;
  // The map owns its transforms, so they are destroyed here before the clones arrive; the
  // self-assignment test above keeps the source from being destroyed with them.
  destroyTransforms();
  appendCopies(other);
  bodyId = other.bodyId;
  attributes = other.attributes;
  return *this;
}

VaUnlockedBodyMap::~VaUnlockedBodyMap() { destroyTransforms(); }

void VaUnlockedBodyMap::setTransforms(const VtIntArray& codes, const VtIntArray& ids) {
  clear();
  if (codes.count() < 6 || ids.count() < 6) return;
  // Every code is checked before the first append, so a bad code leaves an empty map and never a
  // partial one.
  for (int i = 0; i < 6; ++i)
    if (codes[i] < 1 || codes[i] > 6) return;
  // Codes give the order and ids are looked up by code: if codes[0] is 3, the first transform gets
  // ids[2].
  for (int i = 0; i < 6; ++i) appendTransform(codes[i], ids[codes[i] - 1]);
}

void VaUnlockedBodyMap::clear() {
  destroyTransforms();
  scaleXSysVarId = scaleYSysVarId = scaleZSysVarId = 0;
}

// Case is ignored and the first match wins. The result points into the attributes array, and index
// becomes -1 when there is no match.
const VaBodyMapAttribute* VaUnlockedBodyMap::findAttribute(const VtStr& name, int* index) const {
  for (int i = 0; i < attributes.count(); ++i)
    if (attributes[i].name.compareNoCase(name.chars()) == 0) {
      if (index) *index = i;
      return &attributes[i];
    }
  if (index) *index = -1;
  return nullptr;
}

bool VaUnlockedBodyMap::hasNumericAttributes() const {
  for (const VaBodyMapAttribute& a : attributes)
    if (a.isNumeric()) return true;
  return false;
}

// Order counts: the same transforms or attributes in another sequence make the maps unequal. The
// scale ids are not compared.
bool VaUnlockedBodyMap::operator==(const VaUnlockedBodyMap& other) const {
  if (bodyId != other.bodyId || count() != other.count() || attributes.count() != other.attributes.count())
    return false;
  for (int i = 0; i < count(); ++i)
    if (!(*(*this)[i] == *other[i])) return false;
  for (int i = 0; i < attributes.count(); ++i)
    if (attributes[i] != other.attributes[i]) return false;
  return true;
}

void VaUnlockedBodyMap::print(std::ostream& out) const {
  out << bodyId << "  ";
  for (int i = 0; i < count(); ++i) {
    if (i) out << '\n';
    (*this)[i]->print(out);
  }
}

// ------------------------------------------------------------ with locks

void VaWritableBodyMapWrapper::freeSysVarIds(VtDArray<int>& out) const {
  VtDArray<int> ids;
  bodyMap->sysVarIds(ids);
  // Without a lock set every id counts as free.
  for (int id : ids)
    if (!(lockedVariables && lockedVariables->isLocked(id))) out.append(id);
}

namespace {

// Gives at most one id per transform, the first free one. The kind comes from the effective type
// under the locks, not from the transform's own type, and a transform with no free id is passed
// over.
void freeFirstIds(const VaWritableBodyMapWrapper& w, bool rotation, VtDArray<int>& out) {
  for (const VaUnlockedTransform* t : *w.bodyMap) {
    const VaTransformWrapper view(t, w.lockedVariables);
    const VtDArray<int> free = view.freeSysVarIds();
    if (free.count() == 0) continue;
    const int type = view.effectiveType();
    const bool isRotation = type == VA_ROTATION || type == VA_COMB_ROTATION;
    if (isRotation == rotation) out.append(free[0]);
  }
}

bool emptyLocks(const VaLockedVariables* l) { return !l || l->ids.empty(); }

}  // namespace

void VaWritableBodyMapWrapper::freeRotationSysVarIds(VtDArray<int>& out) const {
  freeFirstIds(*this, true, out);
}

void VaWritableBodyMapWrapper::freeTranslationSysVarIds(VtDArray<int>& out) const {
  freeFirstIds(*this, false, out);
}

bool VaWritableBodyMapWrapper::sameLockedVariables(const VaWritableBodyMapWrapper& other) const {
  // A null lock set and one without ids count as equal, whatever their active flags say; the flags
  // matter only when both sets hold ids.
  const bool a = emptyLocks(lockedVariables), b = emptyLocks(other.lockedVariables);
  if (a || b) return a == b;
  return lockedVariables->ids == other.lockedVariables->ids &&
         lockedVariables->active == other.lockedVariables->active;
}
