// Include entries and the merging of two problem definitions into one
// consistently numbered definition.
#include <map>

#include "problem/VhProbDefData.h"

// Keeps the list of include entries and builds one definition out of two. The merge copies both
// sources into a scratch definition, renames bodies with one suffix per side and shifts the ids of
// the second side. It then gives every marker point a new number and repoints the double markers
// by the old numbers it noted. Only after that do the results go to this definition's setters, so
// the steps must stay in this order.
void VhProbDefData::addInclude(const VtStr& fileName, const VtStr& suffix, int bodyIdOffset,
                               int sysVarIdOffset) {
  includes.append(new VhPDDInclude(fileName, suffix, bodyIdOffset, sysVarIdOffset));
}

void VhProbDefData::clearIncludes() {
  while (includes.count() > 0) {
    // Each node holds a separately allocated pointer cell, hence two deletes: first the entry,
    // which is reached through the cell, then the cell.
    VhPDDInclude** holder = static_cast<VhPDDInclude**>(includes.remove(includes.lastNode()));
    delete *holder;
    delete holder;
  }
}

void VhProbDefData::appendIncludeSuffix(const char* text) {
  for (VtDLListReadRange r(includes); r.begin() != r.end(); r.begin().next()) {
    VhPDDInclude* entry = *VtList<VhPDDInclude*>::item(r.begin());
    entry->bodyNameSuffix += text;
  }
}

// The array holds the list's own pointers, not copies, so they dangle once clearIncludes() has
// run.
VtArray<VhPDDInclude*> VhProbDefData::includeEntries() const {
  VtArray<VhPDDInclude*> out;
  for (VtDLListReadRange r(includes); r.begin() != r.end(); r.begin().next())
    out.append(*VtList<VhPDDInclude*>::item(r.begin()));
  return out;
}

namespace {

VtStr suffixed(const VtStr& name, const VtStr& suffix) {
  VtStr s(name);
  s += suffix;
  return s;
}

// With suffix "_L" a parent "Hip" becomes "Hip_L", in step with the renamed body, while
// VhReferenceSystemZero keeps its name on both sides.
VtStr suffixedParent(const VtStr& parent, const VtStr& suffix) {
  return parent == VhReferenceSystemZero ? parent : suffixed(parent, suffix);
}

template <class T>
void appendSuffixed(VtDArray<T*>& to, const VtArray<T*>& from, const VtStr& suffix) {
  for (const T* m : from) {
    if (!m) continue;
    T* copy = new T(*m);
    copy->bodyName += suffix;
    to.append(copy);
  }
}

// Chosen over the template for artificial markers, which name two bodies. It must stay declared
// above mergeInto(), or the template would be used and otherBodyName would lose its suffix.
void appendSuffixed(VtDArray<VhPDDArtificialMarker*>& to, const VtArray<VhPDDArtificialMarker*>& from,
                    const VtStr& suffix) {
  for (const VhPDDArtificialMarker* m : from) {
    if (!m) continue;
    VhPDDArtificialMarker* copy = new VhPDDArtificialMarker(*m);
    copy->bodyName += suffix;
    copy->otherBodyName += suffix;
    to.append(copy);
  }
}

template <class T>
void mergeInto(VtDArray<T*>& target, const VtArray<T*>& a, const VtArray<T*>& b, const VtStr& suffixA,
               const VtStr& suffixB) {
  // The copies are complete before the old target entries are deleted, so a or b may be the target
  // array itself.
  VtDArray<T*> merged;
  appendSuffixed(merged, a, suffixA);
  appendSuffixed(merged, b, suffixB);
  for (T* e : target) delete e;
  target = std::move(merged);
}

// Zero means no variable and must not turn into a real id.
int shifted(int id, int by) { return id != 0 ? id + by : 0; }

// Old-to-new point numbers of one side of a merge.
typedef std::map<int, int> Renumbering;

}  // namespace

void VhProbDefData::mergeMarkerArrays(const VtArray<VhPDDFixMarker*>& a, const VtArray<VhPDDFixMarker*>& b,
                                      const VtStr& suffixA, const VtStr& suffixB) {
  mergeInto(fixMarkers, a, b, suffixA, suffixB);
}

void VhProbDefData::mergeMarkerArrays(const VtArray<VhPDDRealMarker*>& a, const VtArray<VhPDDRealMarker*>& b,
                                      const VtStr& suffixA, const VtStr& suffixB) {
  mergeInto(realMarkers, a, b, suffixA, suffixB);
}

void VhProbDefData::mergeMarkerArrays(const VtArray<VhPDDDoubleMarker*>& a,
                                      const VtArray<VhPDDDoubleMarker*>& b, const VtStr& suffixA,
                                      const VtStr& suffixB) {
  mergeInto(doubleMarkers, a, b, suffixA, suffixB);
}

void VhProbDefData::mergeMarkerArrays(const VtArray<VhPDDArtificialMarker*>& a,
                                      const VtArray<VhPDDArtificialMarker*>& b, const VtStr& suffixA,
                                      const VtStr& suffixB) {
  mergeInto(artificialMarkers, a, b, suffixA, suffixB);
}

void VhProbDefData::merge(const VhProbDefData& a, const VhProbDefData& b, const VtStr& suffixA,
                          const VtStr& suffixB, int bodyIdOffset, int sysVarIdOffset) {
  // Built aside first: a or b may be this definition.
  VhProbDefData m;
  // A negative offset places b's variables behind a's by count: with 3 variables in a, b's id 2
  // becomes 5. This relies on a's ids running from 1 to the count.
  const int u = sysVarIdOffset >= 0 ? sysVarIdOffset : a.sysVars.count();

  for (const VhPDDSysVar* v : a.sysVars)
    if (v) m.sysVars.append(new VhPDDSysVar(v->id, suffixed(v->description, suffixA)));
  for (const VhPDDSysVar* v : b.sysVars)
    if (v) m.sysVars.append(new VhPDDSysVar(v->id + u, suffixed(v->description, suffixB)));

  for (const VhPDDBodyMap* body : a.bodyMaps) {
    if (!body) continue;
    VhPDDBodyMap* copy = new VhPDDBodyMap(*body);
    copy->name = suffixed(body->name, suffixA);
    copy->parentName = suffixedParent(body->parentName, suffixA);
    m.bodyMaps.append(copy);
  }
  for (const VhPDDBodyMap* body : b.bodyMaps) {
    if (!body) continue;
    VhPDDBodyMap* copy = new VhPDDBodyMap(*body);
    copy->name = suffixed(body->name, suffixB);
    copy->parentName = suffixedParent(body->parentName, suffixB);
    // Added as given; a negative body offset has no special meaning, unlike the variable offset.
    copy->id = body->id + bodyIdOffset;
    // Variable references must move by the same u as the variables themselves. A positive varId is
    // shifted directly, a negative one stands for a list of terms that are shifted one by one, and
    // 0 stays.
    for (VhPDDMapping& map : copy->mappings) {
      if (map.varId > 0)
        map.varId += u;
      else if (map.varId < 0)
        map.forEachTerm([u](VhPDDMapping::Term& t) { t.sysVarId += u; });
    }
    copy->typeOneVar = shifted(body->typeOneVar, u);
    copy->typeTwoVar = shifted(body->typeTwoVar, u);
    m.bodyMaps.append(copy);
  }

  m.mergeMarkerArrays(a.realMarkers, b.realMarkers, suffixA, suffixB);
  m.mergeMarkerArrays(a.fixMarkers, b.fixMarkers, suffixA, suffixB);
  m.mergeMarkerArrays(a.doubleMarkers, b.doubleMarkers, suffixA, suffixB);
  m.mergeMarkerArrays(a.artificialMarkers, b.artificialMarkers, suffixA, suffixB);

  // Consecutive numbering over the merged markers. Each side's old numbers
  // are noted so that a double marker's paired point follows its point.
  auto countOf = [](const auto& array) {
    // Null slots are not counted because the merged arrays dropped them. With 3 slots in a and one
    // of them null, the count is 2, so merged indices 0 and 1 belong to a.
    int n = 0;
    for (const auto* e : array)
      if (e) ++n;
    return n;
  };
  const int aReal = countOf(a.realMarkers), aFix = countOf(a.fixMarkers);
  const int aDouble = countOf(a.doubleMarkers), aArtificial = countOf(a.artificialMarkers);
  Renumbering fromA, fromB;
  // One counter runs through all four loops: 2 real, 1 fix, 1 double and 1 artificial marker get
  // 1-2, 3, 4 and 5-6.
  int c = 1;
  auto number = [&](int& id, bool sideA) {
    (sideA ? fromA : fromB)[id] = c;
    // The old number has to be noted before this overwrites it. Each side has its own map since
    // both may have used the same numbers.
    id = c++;
  };
  for (int i = 0; i < m.realMarkers.count(); ++i) number(m.realMarkers[i]->id, i < aReal);
  for (int i = 0; i < m.fixMarkers.count(); ++i) number(m.fixMarkers[i]->id, i < aFix);
  for (int i = 0; i < m.doubleMarkers.count(); ++i) number(m.doubleMarkers[i]->id, i < aDouble);
  for (int i = 0; i < m.artificialMarkers.count(); ++i) {
    number(m.artificialMarkers[i]->id, i < aArtificial);
    number(m.artificialMarkers[i]->otherId, i < aArtificial);
  }
  // A second pass, because a paired point may be of a kind numbered later. If b's point 1 became
  // 5, a double marker from b with doubleId 1 now gets 5.
  for (int i = 0; i < m.doubleMarkers.count(); ++i) {
    const Renumbering& side = i < aDouble ? fromA : fromB;
    auto it = side.find(m.doubleMarkers[i]->doubleId);
    if (it != side.end()) m.doubleMarkers[i]->doubleId = it->second;
  }

  // Up to here only m was written, and a and b are not read any more.
  setSysVars(m.sysVars);
  setBodyMaps(m.bodyMaps);
  setRealMarkers(m.realMarkers);
  setFixMarkers(m.fixMarkers);
  setDoubleMarkers(m.doubleMarkers);
  setArtificialMarkers(m.artificialMarkers);
  renumberMarkers();
}
