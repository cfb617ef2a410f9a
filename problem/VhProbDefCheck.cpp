// Validation of a problem definition before a solve, the real-marker check
// of the analysis set-up, and the comparison of whole definitions.
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Ends every message about unknown bodies; it has no leading blank, so the text before it has to
// end with one.
const char* const kNotInDefinition = "that does not exist in the problem definition.";

// "Kind marker" or "Kind markers " as the count asks.
VtStr markerWords(const char* kind, int n) {
  VtStr s(kind);
  s += n == 1 ? " marker " : " markers ";
  return s;
}

// Ids 3 and 7 with "," give "3,7". The entries are dereferenced untested, so the array must not
// hold null.
template <class T>
VtStr joinedIds(const VtArray<T*>& markers, const char* separator) {
  VtStr s("");
  for (int i = 0; i < markers.count(); ++i) {
    if (i > 0) s += separator;
    s.appendFormat("%d", markers[i]->id);
  }
  return s;
}

// Marker 5 on body arm gives "Fix marker (5) references a body (arm) " before the common ending.
// With several markers the names follow the order of the ids, one per marker, so a body shared by
// two markers is listed twice.
void reportFixMarkers(const VtArray<VhPDDFixMarker*>& bad) {
  const int n = bad.count();
  VtStr s = markerWords("Fix", n);
  s += "(";
  s += joinedIds(bad, ",");
  s += ")";
  if (n == 1) {
    s += " references a body ";
    s.appendFormat("(%s) ", bad[0]->bodyName.chars());
  } else {
    s += " reference bodies (";
    for (int i = 0; i < n; ++i) {
      if (i > 0) s += ",";
      s += bad[i]->bodyName;
    }
    s += ") ";
  }
  s += kNotInDefinition;
  VtReportErrorStr(s);
}

// The body is named for a single marker only; with several, the ids alone are listed.
void reportRealMarkers(const VtArray<VhPDDRealMarker*>& bad) {
  const int n = bad.count();
  VtStr s = markerWords("Real", n);
  s += joinedIds(bad, ", ");
  if (n == 1) {
    s += " references a body (";
    s += bad[0]->bodyName;
    s += ") ";
  } else {
    s += " reference bodies ";
  }
  s += kNotInDefinition;
  VtReportErrorStr(s);
}

// Names no body in either form, so the marker ids are the reader's only lead.
void reportDoubleMarkers(const VtArray<VhPDDDoubleMarker*>& bad) {
  const int n = bad.count();
  VtStr s = markerWords("Double", n);
  s += joinedIds(bad, ", ");
  s += n == 1 ? " references a body " : " reference bodies ";
  s += kNotInDefinition;
  VtReportErrorStr(s);
}

// An artificial marker has two bodies, and both are printed as a pair such as (arm,leg); the
// message does not say which of them is missing.
void reportArtificialMarkers(const VtArray<VhPDDArtificialMarker*>& bad) {
  const int n = bad.count();
  VtStr s = markerWords("Artificial", n);
  s += "(";
  s += joinedIds(bad, ",");
  s += ")";
  if (n == 1) {
    s += " references a body ";
    s.appendFormat("(%s,%s) ", bad[0]->bodyName.chars(), bad[0]->otherBodyName.chars());
  } else {
    s += " reference bodies ";
    for (int i = 0; i < n; ++i) {
      if (i > 0) s += ",";
      s.appendFormat("(%s,%s)", bad[i]->bodyName.chars(), bad[i]->otherBodyName.chars());
    }
    s += " ";
  }
  s += kNotInDefinition;
  VtReportErrorStr(s);
}

// The system variable and body name checks both validations make; false
// once one is reported.
bool namesUnique(const VhProbDefData& d) {
  // Returns at the first failure, so a repeated body name stays unreported while the system
  // variable names clash.
  if (!d.sysVarNamesUnique()) {
    VtReportError("The system variables do not have unique names in the problem definition.");
    return false;
  }
  VtStr duplicate;
  if (!d.bodyNamesUnique(&duplicate)) {
    VtStr s("Body ");
    s += duplicate;
    s += " occurs more than once in the problem definition.";
    VtReportErrorStr(s);
    return false;
  }
  return true;
}

// Reports the first kind of marker (fix, real, double, artificial) with
// markers on a body missing from the sorted names.
void reportMarkersWithUnknownBody(const VhProbDefData& d, const VtArray<VtStr>& names) {
  // One kind is reported per call: if fix marker 4 and real marker 9 both sit on unknown bodies,
  // just the fix marker is mentioned until it is corrected.
  VtDArray<VhPDDFixMarker*> badFix = d.fixMarkersWithUnknownBody(names);
  if (badFix.count() > 0) return reportFixMarkers(badFix);
  VtDArray<VhPDDRealMarker*> badReal = d.realMarkersWithUnknownBody(names);
  if (badReal.count() > 0) return reportRealMarkers(badReal);
  VtDArray<VhPDDDoubleMarker*> badDouble = d.doubleMarkersWithUnknownBody(names);
  if (badDouble.count() > 0) return reportDoubleMarkers(badDouble);
  VtDArray<VhPDDArtificialMarker*> badArtificial = d.artificialMarkersWithUnknownBody(names);
  if (badArtificial.count() > 0) reportArtificialMarkers(badArtificial);
}

}  // namespace

bool VhProbDefData::_checkParents(const VtArray<VtStr>& sortedNames) const {
  for (const VhPDDBodyMap* b : bodyMaps) {
    if (!b) continue;
    // The reference system is a valid parent although it need not be among the body names. The
    // names must be sorted, as sortedBodyNames delivers them.
    if (b->parentName == VhReferenceSystemZero || VhStrArrayContains(sortedNames, b->parentName)) continue;
    VtStr s("The parent (");
    s += b->parentName;
    s += ") of body '";
    s += b->name;
    s += "' does not exist.";
    VtReportErrorStr(s);
    // One missing parent is enough; later bodies are not looked at.
    break;
  }
  // The answer comes from the whole global chain, not from the loop, so an error that was there
  // before the call also makes it false.
  return !VtGlobalExceptionHandler().hasError();
}

// Has no result; the outcome is read from the global error chain. Checks run from parents to
// numbering, names and marker bodies, and the first failing one ends the validation. An error
// already on the chain stops it after the parent check.
void VhProbDefData::validate() const {
  VtArray<VtStr> names;
  sortedBodyNames(names);
  if (!_checkParents(names)) return;

  // A definition without system variables skips the numbering checks.
  if (sysVars.count() > 0) {
    if (!sysVarsStartAtOne()) {
      VtReportError("The system variables do not start at 1 in the problem definition.");
      return;
    }
    if (!sysVarsConsecutive()) {
      VtReportError("The system variables are not consecutively numbered in the problem definition.");
      return;
    }
  }
  if (!namesUnique(*this)) return;
  if (!markerIdsStartAtOne()) {
    VtReportError("The marker ids do not start at 1 in the problem definition.");
    return;
  }
  if (!markerIdsConsecutive()) {
    VtReportError("The markers do not have consecutive ids in the problem definition.");
    return;
  }
  reportMarkersWithUnknownBody(*this, names);
}

// The looser validation: it leaves out the numbering checks, so gaps in system variables or marker
// ids pass.
void VhProbDefData::validateStructure() const {
  VtArray<VtStr> names;
  sortedBodyNames(names);
  // Remembers the newest entry so that only errors added by the parent check count. The result of
  // _checkParents is ignored because an older error would make it false even when all parents
  // exist.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  _checkParents(names);
  if (VtGlobalExceptionHandler().newestEntry() != mark) return;
  if (!namesUnique(*this)) return;
  reportMarkersWithUnknownBody(*this, names);
}

// Reports to the given handler instead of the global chain and stops at the first bad marker.
void VhProbDefData::checkRealMarkers(VtExceptionHandler& handler) const {
  for (const VhPDDRealMarker* m : realMarkers) {
    if (!m) continue;
    // A null body name is looked up as a null pointer, not through chars().
    if (!findBody(m->bodyName.isNull() ? nullptr : m->bodyName.chars())) {
      VtStr s("Marker ");
      s.appendFormat("%d", m->id);
      s += " is on body ";
      s += m->bodyName;
      s += " which does not exist.";
      VtReportErrorStrTo(handler, s);
      return;
    }
    // Ids count from 1, so 0 and below are refused. A marker that also has an unknown body is
    // reported for the body, which is tested first.
    if (m->id <= 0) {
      VtReportErrorTo(handler, "Invalid marker ID: %d", m->id);
      return;
    }
  }
}

bool VhProbDefData::operator==(const VhProbDefData& other) const {
  if (this == &other) return true;
  if (!sysVarsEqual(sysVars, other.sysVars) || !bodyMapsEqual(bodyMaps, other.bodyMaps) ||
      !fixMarkersEqual(fixMarkers, other.fixMarkers) || !realMarkersEqual(realMarkers, other.realMarkers) ||
      !doubleMarkersEqual(doubleMarkers, other.doubleMarkers) ||
      !artificialMarkersEqual(artificialMarkers, other.artificialMarkers))
    return false;
  // Includes are compared by content and in order, so the same two files swapped make the
  // definitions unequal. The count test keeps theirs[i] within range.
  VtArray<VhPDDInclude*> mine = includeEntries(), theirs = other.includeEntries();
  if (mine.count() != theirs.count()) return false;
  for (int i = 0; i < mine.count(); ++i)
    if (!(*mine[i] == *theirs[i])) return false;
  return true;
}
