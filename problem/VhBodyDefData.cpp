// Construction, copying, equality, editing, queries and merging of body
// definitions.
#include "problem/VhBodyDefData.h"

#include <climits>
#include <cmath>
#include <set>
#include <utility>

#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

const char* const VhBodyDefFileId = "Vyr Model File";

// ---- Bodies ----

bool VhBDBody::operator==(const VhBDBody& other) const {
  if (name != other.name) return false;
  // Base matrices survive a text round trip only to the written decimals.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(baseMatrix.m[i][j] - other.baseMatrix.m[i][j]) < 0.0005f)) return false;
  // The length and the direction must match exactly, unlike the matrix. The negated comparison
  // above also makes a NaN in a matrix unequal. Because of the tolerance, two bodies that each
  // equal a third need not equal one another.
  return typeOneLength == other.typeOneLength && direction.x == other.direction.x &&
         direction.y == other.direction.y && direction.z == other.direction.z;
}

// ---- The definition ----

namespace {

template <class T>
void deleteAll(VtDArray<T*>& array) {
  // Deleting a null slot does nothing, and clearing afterwards leaves no dangling pointers in the
  // array.
  for (T* e : array) delete e;
  array.clear();
}

// Copies of the elements in order; a null slot stays null.
template <class T>
VtDArray<T*> copiesOf(const VtArray<T*>& from) {
  VtDArray<T*> out;
  out.setCount(from.count());
  for (int i = 0; i < from.count(); ++i) out[i] = from[i] ? new T(*from[i]) : nullptr;
  return out;
}

// Replaces the elements by the given ones, which the array takes over.
template <class T>
void replaceWith(VtDArray<T*>& array, VtDArray<T*>&& from) {
  // The old elements are deleted last, after the new ones are in place. Callers build the new
  // array before this call, so a setter may even be given the definition's own array.
  VtDArray<T*> old(std::move(array));
  array = std::move(from);
  deleteAll(old);
}

// Deletes the elements the predicate picks (and null slots), keeping the
// order of the rest.
template <class T, class Pick>
void removeWhere(VtDArray<T*>& array, Pick pick) {
  // Survivors move down over the removed slots and the array is shortened once at the end. With A,
  // null, B, C and B picked, the result is A, C.
  int kept = 0;
  for (int i = 0; i < array.count(); ++i) {
    T* e = array[i];
    if (!e || pick(*e)) {
      delete e;
      continue;
    }
    array[kept++] = e;
  }
  array.setCount(kept);
}

// Collects the pointers in list order but copies no entries. The list still owns them, so a change
// made through the result changes the definition, which appendIncludeSuffix relies on.
VtArray<VhBDInclude*> entriesOf(const VtList<VhBDInclude*>& list) {
  VtArray<VhBDInclude*> out;
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    out.append(*VtList<VhBDInclude*>::item(r.begin()));
  return out;
}

// id + by without overflow; ids this far out are never valid points anyway.
int shiftedId(int id, int by) {
  // The sum is formed in a wider type and then clamped, so INT_MAX + 1 stays INT_MAX instead of
  // overflowing.
  long long r = static_cast<long long>(id) + by;
  if (r > INT_MAX) return INT_MAX;
  if (r < INT_MIN) return INT_MIN;
  return int(r);
}

}  // namespace

VhBodyDefData::VhBodyDefData() = default;

// The arrays start out empty, so the clear() inside the assignment has nothing to delete here.
VhBodyDefData::VhBodyDefData(const VhBodyDefData& other) { *this = other; }

VhBodyDefData::~VhBodyDefData() { clear(); }

VhBodyDefData& VhBodyDefData::operator=(const VhBodyDefData& other) {
  // Without this test clear() would destroy the source before it is copied.
  if (this == &other) return *this;
  clear();
  // Both definitions then point to the same problem definition. It is not copied here and clear()
  // does not delete it, whereas the bodies, markers and includes below are separate copies.
  probDef = other.probDef;
  cameraCount = other.cameraCount;
  bodies = copiesOf(other.bodies);
  realMarkers = copiesOf(other.realMarkers);
  fixMarkers = copiesOf(other.fixMarkers);
  doubleMarkers = copiesOf(other.doubleMarkers);
  artificialMarkers = copiesOf(other.artificialMarkers);
  for (VhBDInclude* e : entriesOf(other.includes)) includes.append(e ? new VhBDInclude(*e) : nullptr);
  return *this;
}

// Deletes the owned elements but leaves the bound problem definition and the camera count as they
// are.
void VhBodyDefData::clear() {
  deleteAll(bodies);
  deleteAll(realMarkers);
  deleteAll(fixMarkers);
  deleteAll(doubleMarkers);
  deleteAll(artificialMarkers);
  clearIncludes();
}

void VhBodyDefData::clearIncludes() {
  while (includes.count() > 0) {
    // Each list node carries a separately allocated pointer to the entry, so there are two objects
    // to free: first the entry, then its holder.
    VhBDInclude** holder = static_cast<VhBDInclude**>(includes.remove(includes.lastNode()));
    delete *holder;
    delete holder;
  }
}

// ---- Equality ----

bool VhBodyDefData::operator==(const VhBodyDefData& other) const {
  // Order matters in every array and in the include list. The bound problem definition and the
  // camera count do not take part.
  if (this == &other) return true;
  return bodiesEqual(bodies, other.bodies) && markersEqual(realMarkers, other.realMarkers) &&
         markersEqual(fixMarkers, other.fixMarkers) && markersEqual(doubleMarkers, other.doubleMarkers) &&
         markersEqual(artificialMarkers, other.artificialMarkers) && includesEqual(includes, other.includes);
}

namespace {

template <class T>
bool pairwiseEqual(const VtArray<T*>& a, const VtArray<T*>& b) {
  // The equal counts make the shared index valid for both arrays. A null slot matches only another
  // null slot.
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i) {
    if (!a[i] || !b[i]) {
      if (a[i] != b[i]) return false;
    } else if (!(*a[i] == *b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool VhBodyDefData::bodiesEqual(const VtArray<VhBDBody*>& a, const VtArray<VhBDBody*>& b) {
  return pairwiseEqual(a, b);
}

bool VhBodyDefData::markersEqual(const VtArray<VhBDMarker*>& a, const VtArray<VhBDMarker*>& b) {
  return pairwiseEqual(a, b);
}

bool VhBodyDefData::includesEqual(const VtList<VhBDInclude*>& a, const VtList<VhBDInclude*>& b) {
  // Entries are equal when both the file name and the suffix agree at the same position.
  VtArray<VhBDInclude*> x = entriesOf(a), y = entriesOf(b);
  if (x.count() != y.count()) return false;
  for (int i = 0; i < x.count(); ++i) {
    if (!x[i] || !y[i]) {
      if (x[i] != y[i]) return false;
    } else if (x[i]->fileName != y[i]->fileName || x[i]->bodyNameSuffix != y[i]->bodyNameSuffix) {
      return false;
    }
  }
  return true;
}

// ---- Bodies ----

void VhBodyDefData::addBody(const VhBDBody& body) { bodies.append(new VhBDBody(body)); }

void VhBodyDefData::setBodies(const VtArray<VhBDBody*>& from) { replaceWith(bodies, copiesOf(from)); }

// Returns the first match or null. The body still belongs to the definition, so the pointer ends
// with its removal or with clear().
VhBDBody* VhBodyDefData::findBody(const VtStr& name) const {
  for (VhBDBody* b : bodies)
    if (b && b->name == name) return b;
  return nullptr;
}

// Removes every body that bears one of the names, not just the first. Null slots disappear along
// with them.
void VhBodyDefData::removeBodies(const VtArray<VtStr>& names) {
  removeWhere(bodies, [&names](const VhBDBody& b) {
    for (const VtStr& n : names)
      if (b.name == n) return true;
    return false;
  });
}

// Lists the first body of a repeated name followed by its later namesakes, as pointers the
// definition still owns. Three bodies of one name give five entries, since the second starts a
// search of its own, so the count tells whether there are duplicates but not how many.
VtDArray<VhBDBody*> VhBodyDefData::duplicateBodies() const {
  VtDArray<VhBDBody*> out;
  for (int i = 0; i < bodies.count(); ++i) {
    if (!bodies[i]) continue;
    bool matched = false;
    for (int j = i + 1; j < bodies.count(); ++j) {
      if (!bodies[j] || bodies[j]->name != bodies[i]->name) continue;
      if (!matched) out.append(bodies[i]);
      matched = true;
      out.append(bodies[j]);
    }
  }
  return out;
}

// Looks in the problem definition's body maps rather than in this definition's bodies, and ignores
// case, unlike checkBodyDefinition. The result is -1 when no name matches.
int VhBodyDefData::bodyIdByName(const VtStr& name, const VtArray<VhPDDBodyMap*>& bodyMaps) {
  for (const VhPDDBodyMap* b : bodyMaps)
    if (b && b->name.compareNoCase(name.chars()) == 0) return b->id;
  return -1;
}

// ---- Markers ----

void VhBodyDefData::setRealMarkers(const VtArray<VhBDMarker*>& from) {
  // The markers are copied with the ids they carry; nothing is renumbered or sorted.
  replaceWith(realMarkers, copiesOf(from));
}
void VhBodyDefData::setFixMarkers(const VtArray<VhBDMarker*>& from) {
  replaceWith(fixMarkers, copiesOf(from));
}
void VhBodyDefData::setDoubleMarkers(const VtArray<VhBDMarker*>& from) {
  replaceWith(doubleMarkers, copiesOf(from));
}
void VhBodyDefData::setArtificialMarkers(const VtArray<VhBDMarker*>& from) {
  replaceWith(artificialMarkers, copiesOf(from));
}

void VhBodyDefData::addRealMarker(const VhBDMarker& marker) { realMarkers.append(new VhBDMarker(marker)); }

// Makes room for the new id and then inserts a copy, which assumes that the real markers are in
// rising order. Inserting id 2 into 1, 2, 3 gives 1, 2, 3, 4 with the new marker second, and a fix
// marker 4 becomes 5.
void VhBodyDefData::insertRealMarker(const VhBDMarker& marker) {
  int p = 0;
  while (p < realMarkers.count() && (!realMarkers[p] || realMarkers[p]->id < marker.id)) ++p;
  // The shift comes before the insertion, so the new marker keeps the id it was given.
  for (int i = p; i < realMarkers.count(); ++i)
    if (realMarkers[i]) realMarkers[i]->id = shiftedId(realMarkers[i]->id, 1);
  realMarkers.insertAt(p, new VhBDMarker(marker));
  // Keep the one numbering of all kinds: every later point moves up.
  for (VtDArray<VhBDMarker*>* array : {&fixMarkers, &doubleMarkers, &artificialMarkers})
    for (VhBDMarker* m : *array)
      if (m) m->id = shiftedId(m->id, 1);
}

// Removes the first real marker with this id. Unlike insertRealMarker it leaves the other ids
// alone, so a gap can remain until the markers are renumbered.
void VhBodyDefData::removeRealMarker(int id) {
  for (int i = 0; i < realMarkers.count(); ++i) {
    if (!realMarkers[i] || realMarkers[i]->id != id) continue;
    delete realMarkers[i];
    realMarkers.removeAt(i);
    return;
  }
}

void VhBodyDefData::removeLastRealMarker() {
  if (realMarkers.isEmpty()) return;
  delete realMarkers.last();
  realMarkers.setCount(realMarkers.count() - 1);
}

// The two halves are stored as separate neighbouring entries, which is why artificial markers
// count double against the problem definition.
void VhBodyDefData::addArtificialPair(const VhBDMarker& first, const VhBDMarker& second) {
  artificialMarkers.append(new VhBDMarker(first));
  artificialMarkers.append(new VhBDMarker(second));
}

void VhBodyDefData::removeMarkers(const VtArray<int>& ids) {
  // The same set is applied to all four kinds. The remaining ids are not closed up, and null slots
  // are dropped too.
  const std::set<int> doomed(ids.begin(), ids.end());
  auto pick = [&doomed](const VhBDMarker& m) { return doomed.count(m.id) > 0; };
  removeWhere(realMarkers, pick);
  removeWhere(fixMarkers, pick);
  removeWhere(doubleMarkers, pick);
  removeWhere(artificialMarkers, pick);
}

// Searches real, fix, double and artificial markers in this order, so the earlier kind wins if an
// id occurs twice. The result is null if nothing matches.
VhBDMarker* VhBodyDefData::findMarker(int id) const {
  for (const VtDArray<VhBDMarker*>* array : {&realMarkers, &fixMarkers, &doubleMarkers, &artificialMarkers})
    for (VhBDMarker* m : *array)
      if (m && m->id == id) return m;
  return nullptr;
}

// Entry i of the table is the new id of marker i + 1, and an id outside the table becomes 0. With
// the table 3, 1, 2 the markers 1, 2, 3 become 3, 1, 2 and are then sorted again. Sorting stays
// within a kind, so no marker changes its array.
void VhBodyDefData::renumberMarkers(const VtArray<int>& table) {
  for (VtDArray<VhBDMarker*>* array : {&realMarkers, &fixMarkers, &doubleMarkers, &artificialMarkers}) {
    for (VhBDMarker* m : *array) {
      if (!m) continue;
      m->id = m->id >= 1 && m->id <= table.count() ? table[m->id - 1] : 0;
    }
    sortMarkers(*array);
  }
}

void VhBodyDefData::sortMarkers(VtArray<VhBDMarker*>& markers) {
  // The sort hands over pointers to the slots, hence the double indirection. Null slots go to the
  // front. Ids are compared rather than subtracted, since a difference of two ints can overflow.
  markers.sort([](VhBDMarker* const* a, VhBDMarker* const* b) {
    if (!*a || !*b) return *a ? 1 : (*b ? -1 : 0);
    return (*a)->id < (*b)->id ? -1 : ((*a)->id > (*b)->id ? 1 : 0);
  });
}

// ---- Includes ----

void VhBodyDefData::addInclude(const VtStr& fileName, const VtStr& bodyNameSuffix) {
  includes.append(new VhBDInclude(fileName, bodyNameSuffix));
}

void VhBodyDefData::appendIncludeSuffix(const char* text) {
  for (VhBDInclude* e : entriesOf(includes))
    if (e) e->bodyNameSuffix += text;
}

// The array is a snapshot, but the entries in it still belong to the include list.
VtArray<VhBDInclude*> VhBodyDefData::includeEntries() const { return entriesOf(includes); }

// ---- Queries ----

bool VhBodyDefData::hasNoElements() const { return bodies.isEmpty() && markerCount() == 0; }

bool VhBodyDefData::isEmpty() const { return hasNoElements() && includes.count() == 0; }

// Null slots count as markers, and both halves of an artificial pair count.
int VhBodyDefData::markerCount() const {
  return realMarkers.count() + fixMarkers.count() + doubleMarkers.count() + artificialMarkers.count();
}

int VhBodyDefData::maxMarkerId() const {
  // Starting at 0 means that a definition without markers, or with negative ids alone, yields 0.
  int m = 0;
  for (const VtDArray<VhBDMarker*>* array : {&realMarkers, &fixMarkers, &doubleMarkers, &artificialMarkers})
    for (const VhBDMarker* e : *array)
      if (e && e->id > m) m = e->id;
  return m;
}

// Takes the marker stored last, which has the highest id only while the array is sorted. An empty
// array or a null last slot gives 0.
int VhBodyDefData::lastRealMarkerId() const {
  return realMarkers.isEmpty() || !realMarkers.last() ? 0 : realMarkers.last()->id;
}

namespace {

// An empty array gives false here, whereas markerIdsStartAtOne passes over empty kinds.
bool firstIsOne(const VtArray<VhBDMarker*>& a) { return !a.isEmpty() && a[0] && a[0]->id == 1; }

// The ids rise by one from first; true for an empty array. The last id goes to *last.
bool risesByOne(const VtArray<VhBDMarker*>& a, int first, int* last) {
  // The wider type keeps first + i from overflowing. A null slot breaks the sequence.
  for (int i = 0; i < a.count(); ++i)
    if (!a[i] || static_cast<long long>(a[i]->id) != static_cast<long long>(first) + i) return false;
  // For an empty array *last keeps its value, so markerIdsConsecutive can carry the numbering
  // across a kind that has no markers.
  if (!a.isEmpty()) *last = a.last()->id;
  return true;
}

bool consecutive(const VtArray<VhBDMarker*>& a) {
  int last = 0;
  // The null test has to come before the first id is read as the starting point.
  return a.isEmpty() || (a[0] && risesByOne(a, a[0]->id, &last));
}

}  // namespace

bool VhBodyDefData::markerIdsStartAtOne() const {
  // The first kind that has markers decides, in the order of the common numbering. A definition
  // without markers passes.
  for (const VtDArray<VhBDMarker*>* array : {&realMarkers, &fixMarkers, &doubleMarkers, &artificialMarkers})
    if (!array->isEmpty()) return (*array)[0] && (*array)[0]->id == 1;
  return true;
}

bool VhBodyDefData::firstRealMarkerIsOne() const { return firstIsOne(realMarkers); }
bool VhBodyDefData::firstFixMarkerIsOne() const { return firstIsOne(fixMarkers); }
bool VhBodyDefData::firstDoubleMarkerIsOne() const { return firstIsOne(doubleMarkers); }
bool VhBodyDefData::firstArtificialMarkerIsOne() const { return firstIsOne(artificialMarkers); }

// These look at one kind alone: its ids may start anywhere, and an empty array passes.
bool VhBodyDefData::realMarkerIdsConsecutive() const { return consecutive(realMarkers); }
bool VhBodyDefData::fixMarkerIdsConsecutive() const { return consecutive(fixMarkers); }
bool VhBodyDefData::doubleMarkerIdsConsecutive() const { return consecutive(doubleMarkers); }
bool VhBodyDefData::artificialMarkerIdsConsecutive() const { return consecutive(artificialMarkers); }

bool VhBodyDefData::markerIdsConsecutive() const {
  // Real markers may start anywhere; each later kind continues the numbering.
  int last = 0;
  // Real ids 1 to 3, fix ids 4 and 5, no double markers and artificial ids 6 and 7 pass. Without
  // real markers last stays 0, so the next kind present must start at 1.
  if (!realMarkers.isEmpty() && (!realMarkers[0] || !risesByOne(realMarkers, realMarkers[0]->id, &last)))
    return false;
  for (const VtDArray<VhBDMarker*>* array : {&fixMarkers, &doubleMarkers, &artificialMarkers})
    if (!risesByOne(*array, shiftedId(last, 1), &last)) return false;
  return true;
}

namespace {

int sign(int difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

}  // namespace

// Negative means that this definition has fewer bodies than the problem, positive that it has
// more, and 0 that the counts agree.
int VhBodyDefData::compareBodyCount(const VhProbDefData& problem) const {
  return sign(bodies.count() - problem.bodyMaps.count());
}

int VhBodyDefData::compareMarkerCount(const VhProbDefData& problem) const {
  return sign(markerCount() - problem.pointCount());
}

int VhBodyDefData::compareBodyCount() const {
  // Without a bound problem definition the error is reported and the count is compared with a
  // default-constructed one, so the caller still gets a number and must not take it as proof of a
  // match.
  if (!haveProbDef()) return compareBodyCount(VhProbDefData());
  return compareBodyCount(*probDef);
}

int VhBodyDefData::compareMarkerCount() const {
  if (!haveProbDef()) return compareMarkerCount(VhProbDefData());
  return compareMarkerCount(*probDef);
}

// Not a silent query: each call without a bound definition reports an error.
bool VhBodyDefData::haveProbDef() const {
  if (probDef) return true;
  VtReportError("No problem definition is bound to the body definition.");
  return false;
}

// ---- Merging ----

void VhBodyDefData::mergeMarkerArrays(VtDArray<VhBDMarker*>& target, const VtArray<VhBDMarker*>& a,
                                      const VtArray<VhBDMarker*>& b, int offsetA, int offsetB) {
  // The result is built aside, so target may be one of the two sources.
  VtDArray<VhBDMarker*> merged;
  for (const auto& side : {std::make_pair(&a, offsetA), std::make_pair(&b, offsetB)}) {
    for (const VhBDMarker* m : *side.first) {
      // Null slots are carried over, which keeps the element counts equal to those merge() uses
      // for its offsets.
      VhBDMarker* copy = m ? new VhBDMarker(*m) : nullptr;
      if (copy) copy->id = shiftedId(copy->id, side.second);
      merged.append(copy);
    }
  }
  replaceWith(target, std::move(merged));
}

void VhBodyDefData::merge(VhBodyDefData& target, const VhBodyDefData& a, const VhBodyDefData& b,
                          const VtStr& suffixA, const VtStr& suffixB) {
  // Built aside first: a or b may be the target.
  VhBodyDefData m;
  // Each side gets its own suffix, so bodies of the same name can be told apart after merging.
  for (const auto& side : {std::make_pair(&a, &suffixA), std::make_pair(&b, &suffixB)}) {
    for (const VhBDBody* body : side.first->bodies) {
      VhBDBody* copy = body ? new VhBDBody(*body) : nullptr;
      if (copy) copy->name += *side.second;
      m.bodies.append(copy);
    }
  }
  const int r1 = a.realMarkers.count(), f1 = a.fixMarkers.count(), d1 = a.doubleMarkers.count();
  const int n1 = a.artificialMarkers.count();
  const int r2 = b.realMarkers.count(), f2 = b.fixMarkers.count(), d2 = b.doubleMarkers.count();
  // All real markers of both first, then all fix markers, and so on.
  mergeMarkerArrays(m.realMarkers, a.realMarkers, b.realMarkers, 0, r1);
  // The offsets assume that both sources number their markers from 1 without gaps, in the order
  // real, fix, double, artificial. If A has 3 real and 2 fix markers and B has 4 real and 1 fix,
  // A's fix ids 4 and 5 move by 4 to 8 and 9, behind the 7 real ones. B's fix id 5 moves by 3 + 2
  // to 10.
  mergeMarkerArrays(m.fixMarkers, a.fixMarkers, b.fixMarkers, r2, r1 + f1);
  mergeMarkerArrays(m.doubleMarkers, a.doubleMarkers, b.doubleMarkers, r2 + f2, r1 + f1 + d1);
  mergeMarkerArrays(m.artificialMarkers, a.artificialMarkers, b.artificialMarkers, r2 + f2 + d2,
                    r1 + f1 + d1 + n1);

  // The sources are no longer read from here on, so the target's old elements can go even if it is
  // A or B. Ownership passes from m to the target. The target keeps its own includes, problem
  // definition and camera count.
  replaceWith(target.bodies, std::move(m.bodies));
  replaceWith(target.realMarkers, std::move(m.realMarkers));
  replaceWith(target.fixMarkers, std::move(m.fixMarkers));
  replaceWith(target.doubleMarkers, std::move(m.doubleMarkers));
  replaceWith(target.artificialMarkers, std::move(m.artificialMarkers));
}
