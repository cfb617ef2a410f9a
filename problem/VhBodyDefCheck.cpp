// The checks that a body definition fits the problem definition it mirrors.
#include <set>
#include <string>

#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

// Reports the first mismatch it meets and returns false. Marker counts are compared before body
// names, so a name problem shows up only once all four counts agree.
bool VhProbDefData::checkBodyDefinition(const VhBodyDefData& bodyDef) const {
  // The problem definition counts an artificial marker once where the body definition stores two
  // entries, hence the doubling: 3 there must match 6 here.
  const struct {
    const char* kind;
    int problem;
    int bodyDef;
  } counts[] = {
      {"real", realMarkers.count(), bodyDef.realMarkers.count()},
      {"fix", fixMarkers.count(), bodyDef.fixMarkers.count()},
      {"double", doubleMarkers.count(), bodyDef.doubleMarkers.count()},
      {"artificial", 2 * artificialMarkers.count(), bodyDef.artificialMarkers.count()},
  };
  for (const auto& c : counts) {
    if (c.problem == c.bodyDef) continue;
    VtReportErrorStr(VtStr("The number of ") + c.kind +
                     " markers in the problem definition and body definition do not match.");
    return false;
  }
  // Names are compared exactly, including case. The test runs one way: a body that exists only in
  // the body definition passes.
  std::set<std::string> names;
  for (const VhBDBody* b : bodyDef.bodies)
    if (b) names.insert(b->name.chars());
  for (const VhPDDBodyMap* map : bodyMaps) {
    if (!map || names.count(map->name.chars())) continue;
    VtReportErrorStr("Body \"" + map->name +
                     "\" is in the problem definition but not in the body definition.");
    return false;
  }
  return true;
}

// Compares with the problem passed in, not with the bound one. The outcome goes to the error
// reports alone, so a caller gets no result to branch on.
void VhBodyDefData::checkBodyCount(const VhProbDefData& problem) const {
  if (bodies.count() == problem.bodyMaps.count()) return;
  VtReportError(
      "The number of bodies in this body def (%d) does not match the number of bodies in the given problem "
      "def "
      "(%d).",
      bodies.count(), problem.bodyMaps.count());
  VtReportError("The body def does not match the previously loaded problem def.");
}

// A problem definition must be bound, because the count comparisons dereference it. The chain
// stops at the first failed test, so one call reports at most one problem and later tests can rely
// on the earlier ones, such as the start at 1 before the consecutive numbering.
void VhBodyDefData::check() const {
  if (!haveProbDef()) return;
  if (duplicateBodies().count() > 0) {
    VtReportError("There are duplicate body names in the bodydef.");
  } else if (compareBodyCount(*probDef) != 0) {
    VtReportError("The number of bodies in the bodydef does not match the problem definition.");
  } else if (!markerIdsStartAtOne()) {
    VtReportError("The marker ids do not start at 1 in the bodydef.");
  } else if (!markerIdsConsecutive()) {
    VtReportError("The markers are not consecutively numbered in the bodydef.");
  } else if (compareMarkerCount(*probDef) != 0) {
    VtReportError("The number of markers in the bodydef does not match the problem definition.");
  }
}

// Reports the first real marker whose id is zero or negative to the given handler and stops there.
// Null slots are passed over.
void VhBodyDefData::checkRealMarkerIds(VtExceptionHandler& handler) const {
  for (const VhBDMarker* m : realMarkers) {
    if (!m || m->id > 0) continue;
    VtStr s("Invalid marker ID: ");
    s.appendFormat("%d", m->id);
    VtReportErrorStrTo(handler, s);
    return;
  }
}
