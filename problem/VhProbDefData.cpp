// Construction, copying, clearing and equality of problem definitions.
#include "problem/VhProbDefData.h"

// Gives a problem definition deep copying, deletion and comparison of the pointer arrays it owns.
// Assignment does the main work: it empties the target through clear, then clones the source
// element by element, and the copy constructor simply runs it on an empty object. The destructor
// ends in the same clear, so a new owned array has to be added to both clear and operator=. Array
// equality runs through one template that deals with counts and null slots, given a small
// comparison per element type. Body maps bring their own copying and comparison, on which the
// array code relies.
const char* const VhReferenceSystemZero = "ReferenceSystemZero";
const char* const VhProbDefFileId = "Vyr Problem Definition File";

// ---- Body maps ----

VhPDDBodyMap::VhPDDBodyMap() : transformationOrder(6, 0), mappings(6) {}

// magic is not in the list, so the copy starts with that member's default value; operator= leaves
// it alone too. A new field has to be added here, in operator= and in operator==.
VhPDDBodyMap::VhPDDBodyMap(const VhPDDBodyMap& other)
    : name(other.name),
      parentName(other.parentName),
      id(other.id),
      type(other.type),
      transformationOrder(other.transformationOrder),
      mappings(other.mappings),
      typeOneVar(other.typeOneVar),
      typeTwoVar(other.typeTwoVar) {}

VhPDDBodyMap& VhPDDBodyMap::operator=(const VhPDDBodyMap& other) {
  if (this == &other) return *this;
  name = other.name;
  parentName = other.parentName;
  id = other.id;
  type = other.type;
  typeOneVar = other.typeOneVar;
  typeTwoVar = other.typeTwoVar;
  transformationOrder = other.transformationOrder;
  mappings = other.mappings;
  return *this;
}

bool VhPDDBodyMap::operator==(const VhPDDBodyMap& other) const {
  if (name != other.name || parentName != other.parentName || id != other.id || type != other.type ||
      typeOneVar != other.typeOneVar || typeTwoVar != other.typeTwoVar)
    return false;
  // The counts are compared before the loops because these index the other object by this object's
  // counts.
  if (mappings.count() != other.mappings.count()) return false;
  if (transformationOrder.count() != other.transformationOrder.count()) return false;
  for (int i = 0; i < mappings.count(); ++i)
    if (mappings[i] != other.mappings[i]) return false;
  for (int i = 0; i < transformationOrder.count(); ++i)
    if (transformationOrder[i] != other.transformationOrder[i]) return false;
  return true;
}

void VhPDDBodyMap::setMapping(int i, const VhPDDMapping& mapping) {
  // An index outside the array is ignored without a report: code 0 given to
  // setTransformationMapping arrives here as -1 and changes nothing.
  if (i < 0 || i >= mappings.count()) return;
  mappings[i] = mapping;
}

void VhPDDBodyMap::setVariableMapping(int i, int sysVarId) {
  if (i < 0 || i >= mappings.count()) return;
  VhPDDMapping& m = mappings[i];
  // Clearing the terms and the constant leaves nothing of an earlier combination in the slot.
  // removeSysVars passes 0 as the variable, which leaves the slot naming none.
  m.clearTerms();
  m.varId = sysVarId;
  m.constant = 0.0f;
}

VtDArray<int> VhPDDBodyMap::sysVarIds() const {
  // The set both sorts and removes repeats: mappings on variables 3, 1 and 3 with typeOneVar 2
  // give 1, 2, 3.
  std::set<int> ids;
  for (const VhPDDMapping& m : mappings)
    for (int id : m.sysVarIds()) ids.insert(id);
  if (typeOneVar > 0) ids.insert(typeOneVar);
  if (typeTwoVar > 0) ids.insert(typeTwoVar);
  VtDArray<int> out;
  out.setCount(int(ids.size()));
  int i = 0;
  for (int id : ids) out[i++] = id;
  return out;
}

bool VhPDDBodyMap::usesSysVar(int id) const {
  // The id list is built anew on each call, so a caller testing many ids does better to take
  // sysVarIds once.
  for (int v : sysVarIds())
    if (v == id) return true;
  return false;
}

// ---- The definition ----

VhProbDefData::VhProbDefData() = default;

// The arrays start out empty, so the clear inside the assignment finds nothing to delete.
VhProbDefData::VhProbDefData(const VhProbDefData& other) { *this = other; }

VhProbDefData::~VhProbDefData() { clear(); }

namespace {

template <class T>
void copyElements(VtDArray<T*>& to, const VtArray<T*>& from) {
  // Null slots are copied as null, so an element keeps its index in the copy. Each clone is
  // created as a T, the element type of the array.
  to.setCount(from.count());
  for (int i = 0; i < from.count(); ++i) to[i] = from[i] ? new T(*from[i]) : nullptr;
}

template <class T>
void deleteElements(VtDArray<T*>& array) {
  // Null slots need no test, since deleting a null pointer does nothing.
  for (T* e : array) delete e;
  array.clear();
}

}  // namespace

VhProbDefData& VhProbDefData::operator=(const VhProbDefData& other) {
  // Without this test, self-assignment would delete the elements in clear before they could be
  // copied.
  if (this == &other) return *this;
  clear();
  copyElements(sysVars, other.sysVars);
  copyElements(bodyMaps, other.bodyMaps);
  copyElements(fixMarkers, other.fixMarkers);
  copyElements(realMarkers, other.realMarkers);
  copyElements(doubleMarkers, other.doubleMarkers);
  copyElements(artificialMarkers, other.artificialMarkers);
  // The list holds owned pointers, so each entry is cloned; sharing them would have both
  // definitions delete the same entry.
  for (VtDLListReadRange r(other.includes); r.begin() != r.end(); r.begin().next()) {
    VhPDDInclude* entry = *VtList<VhPDDInclude*>::item(r.begin());
    includes.append(new VhPDDInclude(*entry));
  }
  return *this;
}

void VhProbDefData::deleteSysVars() { deleteElements(sysVars); }
void VhProbDefData::deleteBodyMaps() { deleteElements(bodyMaps); }
void VhProbDefData::deleteFixMarkers() { deleteElements(fixMarkers); }
void VhProbDefData::deleteRealMarkers() { deleteElements(realMarkers); }
void VhProbDefData::deleteDoubleMarkers() { deleteElements(doubleMarkers); }
void VhProbDefData::deleteArtificialMarkers() { deleteElements(artificialMarkers); }

void VhProbDefData::clear() {
  deleteSysVars();
  deleteBodyMaps();
  deleteFixMarkers();
  deleteRealMarkers();
  deleteDoubleMarkers();
  deleteArtificialMarkers();
  clearIncludes();
}

// ---- Element-array equality ----

namespace {

// Equal counts and pairwise equal elements; two null slots are equal.
template <class T, class Eq>
bool arraysEqual(const VtArray<T*>& a, const VtArray<T*>& b, Eq eq) {
  // Comparison is by position: the same elements in another order count as different.
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    if (!a[i] || !b[i]) {
      // At least one of the two is null here, so the pointers are equal only when both are.
      if (a[i] != b[i]) return false;
      continue;
    }
    if (!eq(*a[i], *b[i])) return false;
  }
  return true;
}

// Takes the base class, so the derived marker kinds use it for their common fields and add their
// own. Weights are compared exactly, without a tolerance.
bool fixFieldsEqual(const VhPDDFixMarker& a, const VhPDDFixMarker& b) {
  return a.id == b.id && a.weight == b.weight && a.bodyName == b.bodyName;
}

}  // namespace

bool VhProbDefData::sysVarsEqual(const VtArray<VhPDDSysVar*>& a, const VtArray<VhPDDSysVar*>& b) {
  return arraysEqual(a, b, [](const VhPDDSysVar& x, const VhPDDSysVar& y) {
    return x.id == y.id && x.description == y.description;
  });
}

bool VhProbDefData::bodyMapsEqual(const VtArray<VhPDDBodyMap*>& a, const VtArray<VhPDDBodyMap*>& b) {
  return arraysEqual(a, b, [](const VhPDDBodyMap& x, const VhPDDBodyMap& y) { return x == y; });
}

bool VhProbDefData::fixMarkersEqual(const VtArray<VhPDDFixMarker*>& a, const VtArray<VhPDDFixMarker*>& b) {
  return arraysEqual(a, b, fixFieldsEqual);
}

bool VhProbDefData::realMarkersEqual(const VtArray<VhPDDRealMarker*>& a, const VtArray<VhPDDRealMarker*>& b) {
  return arraysEqual(a, b, [](const VhPDDRealMarker& x, const VhPDDRealMarker& y) {
    return fixFieldsEqual(x, y) && x.predictionType == y.predictionType;
  });
}

bool VhProbDefData::doubleMarkersEqual(const VtArray<VhPDDDoubleMarker*>& a,
                                       const VtArray<VhPDDDoubleMarker*>& b) {
  return arraysEqual(a, b, [](const VhPDDDoubleMarker& x, const VhPDDDoubleMarker& y) {
    return fixFieldsEqual(x, y) && x.doubleId == y.doubleId;
  });
}

bool VhProbDefData::artificialMarkersEqual(const VtArray<VhPDDArtificialMarker*>& a,
                                           const VtArray<VhPDDArtificialMarker*>& b) {
  // The two points are not interchangeable: a marker with points 5 and 6 differs from one with 6
  // and 5.
  return arraysEqual(a, b, [](const VhPDDArtificialMarker& x, const VhPDDArtificialMarker& y) {
    return fixFieldsEqual(x, y) && x.otherId == y.otherId && x.otherBodyName == y.otherBodyName;
  });
}
