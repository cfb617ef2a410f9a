// The system-variable limits: single limits, the set with its editing,
// renumbering and merging, and the check against a problem definition.
#include "problem/VhSysVarLimits.h"

#include <climits>
#include <set>

#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

// Holds bounds per system variable and the set that owns them, together with the include entries.
// Edits find a limit by id and create it when absent, while removals rebuild the list from a
// snapshot of its pointers. Copying is deep, so sets never share entries. A merge works on such a
// copy and replaces the set only on success; on failure the set ends up empty.
const char* const VhLimitFileId = "Vyr System Variable Limits File";
const float VhLimitFileVersion = 2.0f;

// ---- One limit ----

int VhSysVarLimit::setHasLower(bool on) {
  const int old = mode;
  if (on) {
    // Off becomes lower (0 to 2) and upper becomes both (1 to 3); modes 2 and 3 already have the
    // bit.
    if (mode == 0 || mode == kUpper) mode |= kLower;
  } else if (mode == kLower || mode == (kLower | kUpper)) {
    // Only the bit goes. The bound and its weight stay stored, so turning it on again brings them
    // back.
    mode &= ~kLower;
  }
  return old;
}

int VhSysVarLimit::setHasUpper(bool on) {
  const int old = mode;
  if (on) {
    if (mode == 0 || mode == kLower) mode |= kUpper;
  } else if (mode == kUpper || mode == (kLower | kUpper)) {
    mode &= ~kUpper;
  }
  return old;
}

namespace {

bool weightsEqual(const VtNullable<float>& a, const VtNullable<float>& b) {
  // Settles every case with a missing weight, so value() below is reached only when both are
  // present.
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.value() == b.value();
}

}  // namespace

bool VhSysVarLimit::operator==(const VhSysVarLimit& other) const {
  if (id != other.id || mode != other.mode) return false;
  // A bound that is switched off may hold a leftover number, which must not make two limits
  // differ. The weights below are compared whatever the mode.
  if ((mode == 1 || mode == 3) && upper != other.upper) return false;
  if ((mode == 2 || mode == 3) && lower != other.lower) return false;
  return weightsEqual(upperWeight, other.upperWeight) && weightsEqual(lowerWeight, other.lowerWeight);
}

// ---- List helpers ----

namespace {

// A snapshot of the pointers, which lets callers empty or refill the list while they loop over the
// entries.
template <class T>
VtArray<T*> entriesOf(const VtList<T*>& list) {
  VtArray<T*> out;
  for (VtDLListReadRange r(list); r.begin() != r.end(); r.begin().next())
    out.append(*VtList<T*>::item(r.begin()));
  return out;
}

// Empties the list without deleting the entries.
template <class T>
void releaseAll(VtList<T*>& list) {
  while (list.count() > 0) delete static_cast<T**>(list.remove(list.lastNode()));
}

template <class T>
void deleteAll(VtList<T*>& list) {
  // The entries go first, while the list can still name them; releaseAll() then frees only the
  // pointer cells and does not touch the entries.
  for (T* e : entriesOf(list)) delete e;
  releaseAll(list);
}

// Deletes the limits the predicate picks, keeping the order of the rest.
template <class Pick>
void removeWhere(VtList<VhSysVarLimit*>& list, Pick pick) {
  // Must be taken before the list is emptied, or the entries could no longer be reached. Null
  // entries are kept.
  VtArray<VhSysVarLimit*> all = entriesOf(list);
  releaseAll(list);
  for (VhSysVarLimit* l : all) {
    if (l && pick(*l))
      delete l;
    else
      list.append(l);
  }
}

}  // namespace

// ---- The set ----

VhLimitData::VhLimitData(const VhLimitData& other) { *this = other; }

VhLimitData::~VhLimitData() { clear(); }

VhLimitData& VhLimitData::operator=(const VhLimitData& other) {
  // Without this test, clear() would delete the very entries about to be copied.
  if (this == &other) return *this;
  clear();
  for (VhSysVarLimit* l : entriesOf(other.limits)) limits.append(l ? new VhSysVarLimit(*l) : nullptr);
  for (VhLimitInclude* e : entriesOf(other.includes)) includes.append(e ? new VhLimitInclude(*e) : nullptr);
  return *this;
}

void VhLimitData::clear() {
  deleteAll(limits);
  clearIncludes();
}

void VhLimitData::clearIncludes() { deleteAll(includes); }

void VhLimitData::addInclude(const VtStr& fileName, int sysVarIdOffset) {
  includes.append(new VhLimitInclude(fileName, sysVarIdOffset));
}

// Does not look for an existing limit with the same id. The set owns the copy, so the returned
// pointer is valid only until the limit is removed or the set cleared.
VhSysVarLimit* VhLimitData::addLimit(const VhSysVarLimit& limit) {
  VhSysVarLimit* copy = new VhSysVarLimit(limit);
  limits.append(copy);
  return copy;
}

VhSysVarLimit* VhLimitData::findLimit(int id) const {
  for (VhSysVarLimit* l : entriesOf(limits))
    if (l && l->id == id) return l;
  return nullptr;
}

VhSysVarLimit* VhLimitData::limitFor(int id) {
  VhSysVarLimit* l = findLimit(id);
  // The new limit has mode 0, so setting only a weight creates a limit with no bound in force.
  return l ? l : addLimit(VhSysVarLimit(id));
}

int VhLimitData::setLower(int id, float value) {
  VhSysVarLimit* l = limitFor(id);
  l->lower = value;
  // For an id not yet in the set this answers 0 and leaves mode 2; a following setUpper() answers
  // 2 and leaves mode 3.
  return l->setHasLower(true);
}

int VhLimitData::setUpper(int id, float value) {
  VhSysVarLimit* l = limitFor(id);
  l->upper = value;
  return l->setHasUpper(true);
}

void VhLimitData::setLowerWeight(int id, float weight) { limitFor(id)->lowerWeight = weight; }

void VhLimitData::setUpperWeight(int id, float weight) { limitFor(id)->upperWeight = weight; }

void VhLimitData::removeLimit(int id) {
  // Removes every limit with the id, not just the first, which is the one findLimit() gives.
  removeWhere(limits, [id](const VhSysVarLimit& l) { return l.id == id; });
}

void VhLimitData::removeLimits(const VtArray<int>& ids) {
  const std::set<int> doomed(ids.begin(), ids.end());
  removeWhere(limits, [&doomed](const VhSysVarLimit& l) { return doomed.count(l.id) > 0; });
}

void VhLimitData::renumberSysVars(const VtArray<int>& table) {
  // With the table 2, 0, 1 the ids 1, 2, 3, 4 become 2, 0, 1, 0. Limits that end up with id 0 stay
  // in the list.
  for (VhSysVarLimit* l : entriesOf(limits))
    if (l) l->id = l->id >= 1 && l->id <= table.count() ? table[l->id - 1] : 0;
}

int VhLimitData::maxSysVarId() const {
  int m = 0;
  for (const VhSysVarLimit* l : entriesOf(limits))
    if (l && l->id > m) m = l->id;
  return m;
}

VtArray<VhSysVarLimit*> VhLimitData::limitEntries() const { return entriesOf(limits); }

VtArray<VhLimitInclude*> VhLimitData::includeEntries() const { return entriesOf(includes); }

bool VhLimitData::checkProblemDefinition(const VhProbDefData& problem) const {
  const int m = maxSysVarId(), n = problem.maxSysVarId();
  // Only the largest ids are compared, so gaps in the problem's numbering go unnoticed, and a set
  // without limits passes.
  if (n >= m) return true;
  VtReportError("There are limits for sysvar %d, but the last sysvar in the probdef is %d\n", m, n);
  return false;
}

bool VhProbDefData::checkLimits(const VhLimitData& limits) const {
  return limits.checkProblemDefinition(*this);
}

bool VhLimitData::merge(const VhLimitData& first, const VhLimitData& second, int offset) {
  // Built aside first: first or second may be this set.
  VhLimitData m(first);
  // With first's largest id 4 and offset -1, second's id 1 becomes 5. The wide type keeps the sum
  // below from overflowing before its range is tested.
  const long long by = offset == -1 ? first.maxSysVarId() : offset;
  std::set<int> ids;
  for (const VhSysVarLimit* l : entriesOf(m.limits))
    if (l) ids.insert(l->id);
  for (const VhSysVarLimit* l : entriesOf(second.limits)) {
    if (!l) continue;
    const long long id = l->id + by;
    if (id < INT_MIN || id > INT_MAX) {
      VtReportError("Sys var id %lld is out of range.", id);
      clear();
      return false;
    }
    // insert() reports false when the id is taken, be it by first or by an earlier limit of
    // second.
    if (!ids.insert(int(id)).second) {
      VtReportError("Sys var id %d cannot have more than one set of limits.", int(id));
      // Comes after the last use of l, since second may be this set and its limits are deleted
      // here.
      clear();
      return false;
    }
    // The new id goes to the appended copy, so second's own limit keeps its number.
    m.addLimit(*l)->id = int(id);
  }
  *this = m;
  return true;
}

bool VhLimitData::operator==(const VhLimitData& other) const {
  // Limits without a bound in force do not count.
  auto inForce = [](const VhSysVarLimit* l) { return l && l->mode >= 1 && l->mode <= 3; };
  VtArray<VhSysVarLimit*> a = entriesOf(limits), b = entriesOf(other.limits);
  int i = 0, j = 0;
  for (;;) {
    while (i < a.count() && !inForce(a[i])) ++i;
    while (j < b.count() && !inForce(b[j])) ++j;
    // Limits not in force were skipped on both sides, so the sets match only if both run out
    // together: modes 1, 0, 2 can equal modes 1, 2.
    if (i == a.count() || j == b.count()) return i == a.count() && j == b.count();
    if (*a[i] != *b[j]) return false;
    ++i;
    ++j;
  }
}
