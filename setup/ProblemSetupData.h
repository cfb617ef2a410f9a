#pragma once
// The four documents that tell the skeleton solver what to solve, each in
// its document holder: problem definition, body definition, system-variable
// limits and search parameters. The marker operations keep the problem
// definition and the body definition in step: a marker id names the same
// point in both, and every operation that adds or removes markers changes
// both.
#include <istream>
#include <ostream>

#include "capture/VhErrorScope.h"
#include "capture/VhSearchData.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "problem/VhSysVarLimits.h"
#include "setup/FileObj.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VaFrame;
class VaGenericBody;

template <>
struct FileObjTraits<VhProbDefData> {
  static VhProbDefData* snapshotOf(const VhProbDefData& d) { return new VhProbDefData(d); }
  static bool equal(const VhProbDefData& a, const VhProbDefData& b) { return a == b; }
  static bool readFile(VhProbDefData& d, const VtStr& path) { return d.readFile(path.chars()); }
  static bool read(VhProbDefData& d, std::istream& in) { return d.read(in); }
  static bool write(const VhProbDefData& d, std::ostream& out) { return d.write(out); }
};

// A body definition is read against its problem definition and keeps a
// pointer to it (not owned), which its writer uses.
template <>
struct FileObjTraits<VhBodyDefData> {
  static VhBodyDefData* snapshotOf(const VhBodyDefData& d) { return new VhBodyDefData(d); }
  static bool equal(const VhBodyDefData& a, const VhBodyDefData& b) { return a == b; }
  static bool readFile(VhBodyDefData& d, const VtStr& path, const VhProbDefData& problem) {
    return d.readFile(path.chars(), problem);
  }
  static bool read(VhBodyDefData& d, std::istream& in, const VhProbDefData& problem) {
    return d.read(in, problem);
  }
  static bool write(const VhBodyDefData& d, std::ostream& out) { return d.write(out); }
};

template <>
struct FileObjTraits<VhLimitData> {
  static VhLimitData* snapshotOf(const VhLimitData& d) { return new VhLimitData(d); }
  static bool equal(const VhLimitData& a, const VhLimitData& b) { return a == b; }
  static bool readFile(VhLimitData& d, const VtStr& path) { return d.readFile(path.chars()); }
  static bool read(VhLimitData& d, std::istream& in) { return d.read(in); }
  static bool write(const VhLimitData& d, std::ostream& out) { return d.write(out); }
};

// The search parameters' readers and writer answer only through the error
// chain, so they are judged by the errors they add themselves.
template <>
struct FileObjTraits<VhSearchData> {
  static VhSearchData* snapshotOf(const VhSearchData& d) { return new VhSearchData(d); }
  // Plain float equality: a NaN never counts as unchanged.
  static bool equal(const VhSearchData& a, const VhSearchData& b) {
    for (int line = 1; line <= 4; ++line)
      if (!(a.value(line) == b.value(line))) return false;
    return true;
  }
  static bool readFile(VhSearchData& d, const VtStr& path) {
    VhErrorMark mark;
    d.readFile(path.chars());
    return !mark.errorSince();
  }
  static bool read(VhSearchData& d, std::istream& in) {
    VhErrorMark mark;
    d.read(in);
    return !mark.errorSince();
  }
  static bool write(const VhSearchData& d, std::ostream& out) {
    VhErrorMark mark;
    d.write(out);
    return !mark.errorSince() && bool(out);
  }
};

// One system variable as the system-variables dialog lists it.
struct VarInfo {
  int id = 0;
  VtStr name;               // the variable's description; null when none has the id
  VtNullable<float> value;  // its value in the frame; null without a frame
};

class ProblemSetupData {
 public:
  ProblemSetupData();
  ~ProblemSetupData() = default;
  ProblemSetupData(const ProblemSetupData&) = delete;
  ProblemSetupData& operator=(const ProblemSetupData&) = delete;

  // Back to the state of a new set-up: empty documents saved, null paths,
  // default search parameters (which therefore count as changed).
  void clear();
  // 0.05, 0, 0.001, 0.000001; the saved copy stays as it is.
  void setDefaultSearchParams();

  // Loading the problem or body definition through these keeps the body
  // definition bound to the current problem definition.
  bool loadProbDef(const FileSource& source);
  bool loadBodyDef(const FileSource& source);

  // ---- Real markers, by id ----
  int realMarkerCount() const;
  VhPDDRealMarker* realMarker(int id) const;  // null when none has the id
  float realMarkerWeight(int id) const;
  void setRealMarkerWeight(int id, float weight);
  VtStr realMarkerBodyName(int id) const;
  void setRealMarkerBodyName(int id, const VtStr& name);
  // A new real marker on the body (weight 2, prediction type 0) with a
  // body-definition marker at the position; returns its id. Every later
  // marker moves up by one in both documents.
  int addRealMarker(const VtStr& bodyName, const VtPoint& position);
  // The ids are those in force before the call; afterwards the markers of
  // both documents are numbered from 1 again, in their order.
  void deleteMarkers(const VtArray<int>& ids);
  void deleteMarker(int id);

  // ---- Body-definition markers, of any kind ----
  VtPoint bodyDefMarkerPosition(int id) const;
  void setBodyDefMarkerPosition(int id, const VtPoint& position);

  // ---- Bodies ----
  VhPDDBodyMap* findBody(const VtStr& name) const;
  // Also true for the parent name of a root body, which has no body map.
  bool hasBody(const VtStr& name) const;
  int bodyGraphicsNumber(const VtStr& name) const;  // -1 when there is no such body map
  VhPDDBodyMap* addBodyMap(const VtStr& name, const VtStr& parentName, int graphicsNumber);
  void addBodyDefBody(const VtStr& name, const VtCoordSystem& baseMatrix);
  // A body of the graphic model into both documents: a body map with the
  // body's id as graphics number, a body with its coordinate system.
  void addBody(const VaGenericBody& body);

  // ---- Whole documents ----
  // Takes the other definition's system variables and body maps; markers
  // and includes stay.
  void importMapping(const VhProbDefData& other);
  // One entry per id, in their order; values from the frame when given.
  VtDArray<VarInfo> sysVarInfos(const VaFrame* frame, const VtArray<int>& ids) const;

  FileObj<VhProbDefData> probDef;
  FileObj<VhBodyDefData> bodyDef;
  FileObj<VhLimitData> limits;
  FileObj<VhSearchData> searchParams;

 private:
  void bindBodyDef();
};

// The parent name of a root body.
extern const char* const ProblemSetupRootBodyName;
