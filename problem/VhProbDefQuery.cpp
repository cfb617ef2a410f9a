// Read-only queries and the numbering and naming checks of problem
// definitions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "problem/VhProbDefData.h"

namespace {

// Answers questions about a definition without changing it: counts and largest ids, look-ups,
// lists of entries that match a condition, and checks of numbering and naming. Look-ups share one
// linear search and the unknown-body lists share one filter. Name checks rest on strcmp order,
// which both the sorting and the binary search use. The marker checks build on each other, each
// kind expected to continue where the previous non-empty kind ended.
int compareStr(const VtStr* a, const VtStr* b) { return std::strcmp(a->chars(), b->chars()); }

}  // namespace

// Sorts the caller's array in place, so its old order is lost. duplicate is written only when the
// answer is false.
bool VhStrArrayAllUnique(VtArray<VtStr>& names, VtStr* duplicate) {
  names.sort(compareStr, 0, 0, names.count() - 1);
  for (int i = 1; i < names.count(); ++i) {
    // Sorting puts equal names side by side, so neighbours suffice: "b", "a", "b" becomes "a",
    // "b", "b" and i = 2 finds the pair.
    if (names[i] == names[i - 1]) {
      if (duplicate) *duplicate = names[i];
      return false;
    }
  }
  return true;
}

// Binary search, so the names must be in ascending strcmp order, as sortedBodyNames() leaves them;
// in an unsorted array a present name can be missed. An empty array gives false.
bool VhStrArrayContains(const VtArray<VtStr>& sortedNames, const VtStr& name) {
  int lo = 0, hi = sortedNames.count() - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = std::strcmp(sortedNames[mid].chars(), name.chars());
    if (c == 0) return true;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return false;
}

// ---- Counts ----

bool VhProbDefData::hasNoElements() const {
  // Null slots count as elements here, since only the array sizes are looked at.
  return sysVars.count() == 0 && bodyMaps.count() == 0 && fixMarkers.count() == 0 &&
         realMarkers.count() == 0 && doubleMarkers.count() == 0 && artificialMarkers.count() == 0;
}

bool VhProbDefData::isEmpty() const { return hasNoElements() && includes.count() == 0; }

bool VhProbDefData::hasOnlyIncludes() const { return includes.count() > 0 && hasNoElements(); }

int VhProbDefData::pointCount() const {
  // An artificial marker carries two points, id and otherId: 3 real, 1 fix and 2 artificial
  // markers make 8 points.
  return fixMarkers.count() + realMarkers.count() + doubleMarkers.count() + 2 * artificialMarkers.count();
}

int VhProbDefData::maxSysVarId() const {
  // Starting at 0 means that an empty array, or one with no positive id, gives 0.
  int m = 0;
  for (const VhPDDSysVar* v : sysVars)
    if (v) m = std::max(m, v->id);
  return m;
}

int VhProbDefData::maxMarkerId() const {
  int m = 0;
  for (const VhPDDRealMarker* k : realMarkers)
    if (k) m = std::max(m, k->id);
  for (const VhPDDFixMarker* k : fixMarkers)
    if (k) m = std::max(m, k->id);
  for (const VhPDDDoubleMarker* k : doubleMarkers)
    if (k) m = std::max(m, k->id);
  for (const VhPDDArtificialMarker* k : artificialMarkers)
    if (k) m = std::max(m, std::max(k->id, k->otherId));
  return m;
}

int VhProbDefData::maxBodyId() const {
  int m = 0;
  for (const VhPDDBodyMap* b : bodyMaps)
    if (b) m = std::max(m, b->id);
  return m;
}

// ---- Look-ups ----

namespace {

// Gives the entry with the lowest index when several match. Null slots are skipped but still count
// in the index, and a miss sets the index to -1. The result is the array's own pointer, so changes
// through it change the definition.
template <class T, class Pred>
T* findFirst(const VtArray<T*>& array, Pred pred, int* index) {
  for (int i = 0; i < array.count(); ++i) {
    if (array[i] && pred(*array[i])) {
      if (index) *index = i;
      return array[i];
    }
  }
  if (index) *index = -1;
  return nullptr;
}

}  // namespace

VhPDDBodyMap* VhProbDefData::findBody(const char* name, int* index) const {
  return findFirst(
      bodyMaps, [name](const VhPDDBodyMap& b) { return b.name == name; }, index);
}

VhPDDBodyMap* VhProbDefData::findBodyById(int id) const { return findBodyIndexById(id, nullptr); }

VhPDDBodyMap* VhProbDefData::findBodyIndexById(int id, int* index) const {
  return findFirst(
      bodyMaps, [id](const VhPDDBodyMap& b) { return b.id == id; }, index);
}

VhPDDSysVar* VhProbDefData::findSysVar(int id, int* index) const {
  return findFirst(
      sysVars, [id](const VhPDDSysVar& v) { return v.id == id; }, index);
}

VhPDDSysVar* VhProbDefData::findSysVarByName(const VtStr& description) const {
  return findFirst(
      sysVars, [&](const VhPDDSysVar& v) { return v.description == description; }, nullptr);
}

VhPDDRealMarker* VhProbDefData::findRealMarker(int id, int* index) const {
  return findFirst(
      realMarkers, [id](const VhPDDRealMarker& m) { return m.id == id; }, index);
}

// Matches the first point only: a marker with id 7 and otherId 8 is found by 7, not by 8.
VhPDDArtificialMarker* VhProbDefData::findArtificialMarker(int id, int* index) const {
  return findFirst(
      artificialMarkers, [id](const VhPDDArtificialMarker& m) { return m.id == id; }, index);
}

bool VhProbDefData::hasRealMarker(int id) const { return findRealMarker(id) != nullptr; }

bool VhProbDefData::hasFixMarker(int id) const {
  return findFirst(
             fixMarkers, [id](const VhPDDFixMarker& m) { return m.id == id; }, nullptr) != nullptr;
}

bool VhProbDefData::hasDoubleMarker(int id) const {
  return findFirst(
             doubleMarkers, [id](const VhPDDDoubleMarker& m) { return m.id == id; }, nullptr) != nullptr;
}

// The position in the array, null slots included, or -1 when no real marker has the id.
int VhProbDefData::realMarkerIndex(int id) const {
  int i = -1;
  findRealMarker(id, &i);
  return i;
}

int VhProbDefData::artificialMarkerIndex(int id) const {
  int i = -1;
  findArtificialMarker(id, &i);
  return i;
}

bool VhProbDefData::usesSysVar(int id) const {
  for (const VhPDDBodyMap* b : bodyMaps)
    if (b && b->usesSysVar(id)) return true;
  return false;
}

// ---- Lists ----

void VhProbDefData::sortedBodyNames(VtArray<VtStr>& names) const {
  // This list replaces what the caller had in names, whereas the two methods below append to out.
  names.clear();
  for (const VhPDDBodyMap* b : bodyMaps)
    if (b) names.append(b->name);
  names.sort(compareStr, 0, 0, names.count() - 1);
}

void VhProbDefData::realMarkersOnBody(VtArray<VhPDDRealMarker*>& out, const VtStr& bodyName) const {
  for (VhPDDRealMarker* m : realMarkers)
    if (m && m->bodyName == bodyName) out.append(m);
}

void VhProbDefData::artificialPointsOnBody(VtArray<int>& out, const VtStr& bodyName) const {
  for (const VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) continue;
    // One number per marker at most: if both ends name the same body, only id is listed.
    if (m->bodyName == bodyName)
      out.append(m->id);
    else if (m->otherBodyName == bodyName)
      out.append(m->otherId);
  }
}

namespace {

// The result holds the array's own pointers, not copies, in their original order.
template <class T, class Pred>
VtDArray<T*> collect(const VtArray<T*>& array, Pred pred) {
  VtDArray<T*> out;
  for (T* m : array)
    if (m && pred(*m)) out.append(m);
  return out;
}

}  // namespace

// names must be sorted, because the test behind this and the next three methods is a binary
// search.
VtDArray<VhPDDFixMarker*> VhProbDefData::fixMarkersWithUnknownBody(const VtArray<VtStr>& names) const {
  return collect(fixMarkers, [&](const VhPDDFixMarker& m) { return !VhStrArrayContains(names, m.bodyName); });
}

VtDArray<VhPDDRealMarker*> VhProbDefData::realMarkersWithUnknownBody(const VtArray<VtStr>& names) const {
  return collect(realMarkers,
                 [&](const VhPDDRealMarker& m) { return !VhStrArrayContains(names, m.bodyName); });
}

VtDArray<VhPDDDoubleMarker*> VhProbDefData::doubleMarkersWithUnknownBody(const VtArray<VtStr>& names) const {
  return collect(doubleMarkers,
                 [&](const VhPDDDoubleMarker& m) { return !VhStrArrayContains(names, m.bodyName); });
}

VtDArray<VhPDDArtificialMarker*> VhProbDefData::artificialMarkersWithUnknownBody(
    const VtArray<VtStr>& names) const {
  return collect(artificialMarkers, [&](const VhPDDArtificialMarker& m) {
    // One unknown end is enough to list the marker.
    return !VhStrArrayContains(names, m.bodyName) || !VhStrArrayContains(names, m.otherBodyName);
  });
}

VtDArray<VtStr> VhProbDefData::duplicateBodyNames() const {
  VtDArray<VtStr> out;
  for (int i = 0; i < bodyMaps.count(); ++i) {
    if (!bodyMaps[i]) continue;
    for (int j = i + 1; j < bodyMaps.count(); ++j) {
      // Each entry looks only at later ones and stops at the first match, so a name held n times
      // is listed n - 1 times: A, B, A, A gives A, A.
      if (bodyMaps[j] && bodyMaps[j]->name == bodyMaps[i]->name) {
        out.append(bodyMaps[i]->name);
        break;
      }
    }
  }
  return out;
}

VtDArray<int> VhProbDefData::unusedSysVarIds() const {
  int n = maxSysVarId();
  // Indexed directly by id, hence one slot more than the largest id; slot 0 takes the marks of
  // references that are 0.
  std::vector<bool> used(size_t(n) + 1, false);
  auto mark = [&](int id) {
    // Ids beyond the largest declared variable or below zero have no slot and must not be written.
    if (id >= 0 && id <= n) used[size_t(id)] = true;
  };
  for (const VhPDDBodyMap* b : bodyMaps) {
    if (!b) continue;
    // typeOneVar counts only when bit 1 of the type is set, typeTwoVar only when bit 2 is;
    // otherwise their values are ignored.
    if (b->type & 1) mark(b->typeOneVar);
    if (b->type & 2) mark(b->typeTwoVar);
    for (const VhPDDMapping& m : b->mappings) {
      if (m.varId >= 0)
        mark(m.varId);
      else
        m.forEachTerm([&](const VhPDDMapping::Term& t) { mark(t.sysVarId); });
    }
  }
  VtDArray<int> out;
  // Gaps in the numbering are listed too: with variables 1, 2 and 4 and only 2 in use, the result
  // is 1, 3, 4.
  for (int id = 1; id <= n; ++id)
    if (!used[size_t(id)]) out.append(id);
  return out;
}

// ---- Numbering and naming checks ----

bool VhProbDefData::sysVarsStartAtOne() const {
  return sysVars.count() == 0 || !sysVars[0] || sysVars[0]->id == 1;
}

// The run may start anywhere, so 5, 6, 7 passes; sysVarsStartAtOne() tests the start. A null slot
// after the first fails.
bool VhProbDefData::sysVarsConsecutive() const {
  if (sysVars.count() == 0 || !sysVars[0]) return true;
  int first = sysVars[0]->id;
  for (int i = 0; i < sysVars.count(); ++i)
    if (!sysVars[i] || sysVars[i]->id != first + i) return false;
  return true;
}

bool VhProbDefData::sysVarNamesUnique() const {
  // A local copy, because the uniqueness check reorders its argument.
  VtArray<VtStr> names;
  for (const VhPDDSysVar* v : sysVars)
    if (v) names.append(v->description);
  return VhStrArrayAllUnique(names);
}

bool VhProbDefData::bodyNamesUnique(VtStr* duplicate) const {
  VtArray<VtStr> names;
  for (const VhPDDBodyMap* b : bodyMaps)
    if (b) names.append(b->name);
  return VhStrArrayAllUnique(names, duplicate);
}

// False for an empty array, unlike sysVarsStartAtOne(), so callers test the count first.
bool VhProbDefData::firstRealMarkerIsOne() const {
  return realMarkers.count() > 0 && realMarkers[0] && realMarkers[0]->id == 1;
}

bool VhProbDefData::firstFixMarkerIsOne() const {
  return fixMarkers.count() > 0 && fixMarkers[0] && fixMarkers[0]->id == 1;
}

bool VhProbDefData::firstDoubleMarkerIsOne() const {
  return doubleMarkers.count() > 0 && doubleMarkers[0] && doubleMarkers[0]->id == 1;
}

bool VhProbDefData::artificialHasPointOne() const {
  for (const VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) continue;
    // The walk ends at the first marker that decides: a number below 1 gives false, a 1 gives
    // true, and later markers are not looked at.
    if (m->id < 1 || m->otherId < 1) return false;
    if (m->id == 1 || m->otherId == 1) return true;
  }
  return false;
}

// The first non-empty kind decides alone, in the order real, fix, double, artificial, which is
// also the order merge() numbers them in.
bool VhProbDefData::markerIdsStartAtOne() const {
  if (realMarkers.count() > 0) return firstRealMarkerIsOne();
  if (fixMarkers.count() > 0) return firstFixMarkerIsOne();
  if (doubleMarkers.count() > 0) return firstDoubleMarkerIsOne();
  return artificialMarkers.count() == 0 || artificialHasPointOne();
}

namespace {

// Markers i = 0.. must have ids first + i.
template <class T>
bool idsRun(const VtArray<T*>& markers, int first) {
  // An empty array passes; a null slot fails.
  for (int i = 0; i < markers.count(); ++i)
    if (!markers[i] || markers[i]->id != first + i) return false;
  return true;
}

template <class T>
int lastId(const VtArray<T*>& markers) {
  // With 0 for an empty array, the next kind is expected to start at 1.
  return markers.count() > 0 && markers.last() ? markers.last()->id : 0;
}

}  // namespace

bool VhProbDefData::realMarkerIdsConsecutive() const { return idsRun(realMarkers, 1); }

bool VhProbDefData::fixMarkerIdsConsecutive() const { return idsRun(fixMarkers, lastId(realMarkers) + 1); }

bool VhProbDefData::doubleMarkerIdsConsecutive() const {
  // Falls back to the real markers when there are no fix markers: reals ending at 4 and no fix
  // markers mean the doubles start at 5.
  int last = fixMarkers.count() > 0 ? lastId(fixMarkers) : lastId(realMarkers);
  return idsRun(doubleMarkers, last + 1);
}

bool VhProbDefData::artificialMarkerIdsConsecutive() const {
  int last = doubleMarkers.count() > 0 ? lastId(doubleMarkers)
             : fixMarkers.count() > 0  ? lastId(fixMarkers)
                                       : lastId(realMarkers);
  // The two points of a marker may be numbered in either order, so all numbers are sorted before
  // the comparison. After a last id of 4, the pairs (6,5) and (7,8) give 5, 6, 7, 8 and pass,
  // while a repeated number fails.
  std::vector<int> ids;
  for (const VhPDDArtificialMarker* m : artificialMarkers) {
    if (!m) return false;
    ids.push_back(m->id);
    ids.push_back(m->otherId);
  }
  std::sort(ids.begin(), ids.end());
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] != last + 1 + int(i)) return false;
  return true;
}

// Each check only ties its kind to the one before; together they establish that the numbers are
// exactly 1 to pointCount().
bool VhProbDefData::markerIdsConsecutive() const {
  if (!realMarkerIdsConsecutive()) return false;
  if (fixMarkers.count() > 0 && !fixMarkerIdsConsecutive()) return false;
  if (doubleMarkers.count() > 0 && !doubleMarkerIdsConsecutive()) return false;
  if (artificialMarkers.count() > 0 && !artificialMarkerIdsConsecutive()) return false;
  return true;
}

bool VhProbDefData::artificialOtherIdsDistinct() const {
  std::set<int> ids;
  for (const VhPDDRealMarker* m : realMarkers)
    if (m) ids.insert(m->id);
  for (const VhPDDFixMarker* m : fixMarkers)
    if (m) ids.insert(m->id);
  for (const VhPDDDoubleMarker* m : doubleMarkers)
    if (m) ids.insert(m->id);
  // Compares otherId with the numbers of the other three kinds only, not with those of artificial
  // markers.
  for (const VhPDDArtificialMarker* m : artificialMarkers)
    if (m && ids.count(m->otherId)) return false;
  return true;
}

bool VhProbDefData::usesLinearCombinations() const {
  for (const VhPDDBodyMap* b : bodyMaps) {
    if (!b) continue;
    // A negative varId marks a mapping made of several terms.
    for (const VhPDDMapping& m : b->mappings)
      if (m.varId < 0) return true;
  }
  return false;
}
