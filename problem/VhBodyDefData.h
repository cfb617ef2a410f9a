#pragma once
// A body definition: the geometry that goes with a problem definition. For
// every body map it gives the body's base matrix (and, for typed bodies, a
// vector length and a direction); for every marker point it gives the
// point's position. Markers share the problem definition's point numbering:
// real markers first, then fix, then double markers, then two entries per
// artificial pair.
//
// The definition owns every body, marker and include entry it points to.
// Body arrays may hold null slots (copies keep them, searches skip them);
// the marker operations expect none.
#include <iosfwd>
#include <string>
#include <vector>

#include "problem/VhIncludeChain.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

class VhProbDefData;
class VhPDDBodyMap;
class VtExceptionHandler;

// Header id of a body definition file.
extern const char* const VhBodyDefFileId;
// The largest section and camera counts and point number the reader accepts;
// more is no body model but a broken file.
constexpr int kVhBodyDefMaxSectionCount = 100000;
constexpr int kVhBodyDefMaxCameraCount = 10000;
constexpr int kVhBodyDefMaxPointNumber = 10000000;

struct VhBDBody {
  VhBDBody() = default;
  VhBDBody(const VhBDBody& other) = default;
  VhBDBody& operator=(const VhBDBody& other) = default;

  // Names equal, base matrices within 0.0005 per element, length and
  // direction exactly equal; typeTwoValue is not compared.
  bool operator==(const VhBDBody& other) const;
  bool operator!=(const VhBDBody& other) const { return !(*this == other); }

  VtStr name{""};  // the body map it belongs to
  VtCoordSystem baseMatrix;
  float typeOneLength = 0.0f;  // for bodies of type bit 0
  float typeTwoValue = 1.0f;   // never stored in the file
  VtPoint direction;           // for bodies of type bit 0 or 1
};

struct VhBDMarker {
  bool operator==(const VhBDMarker& other) const {
    return id == other.id && x == other.x && y == other.y && z == other.z;
  }
  bool operator!=(const VhBDMarker& other) const { return !(*this == other); }
  VtPoint position() const { return VtPoint(x, y, z); }

  int id = 0;  // point number
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct VhBDInclude {
  VhBDInclude() = default;
  VhBDInclude(const VtStr& fileName, const VtStr& bodyNameSuffix)
      : fileName(fileName), bodyNameSuffix(bodyNameSuffix) {}

  VtStr fileName;
  VtStr bodyNameSuffix{""};
};

class VhBodyDefData {
 public:
  VhBodyDefData();
  VhBodyDefData(const VhBodyDefData& other);
  VhBodyDefData& operator=(const VhBodyDefData& other);
  ~VhBodyDefData();

  // Deletes every body, marker and include entry; probDef and cameraCount stay.
  void clear();
  void clearIncludes();

  // ---- Equality (probDef and cameraCount are not compared) ----
  bool operator==(const VhBodyDefData& other) const;
  bool operator!=(const VhBodyDefData& other) const { return !(*this == other); }
  static bool bodiesEqual(const VtArray<VhBDBody*>& a, const VtArray<VhBDBody*>& b);
  static bool markersEqual(const VtArray<VhBDMarker*>& a, const VtArray<VhBDMarker*>& b);
  static bool includesEqual(const VtList<VhBDInclude*>& a, const VtList<VhBDInclude*>& b);

  // ---- Bodies ----
  void addBody(const VhBDBody& body);
  void setBodies(const VtArray<VhBDBody*>& from);
  VhBDBody* findBody(const VtStr& name) const;
  void removeBodies(const VtArray<VtStr>& names);
  // Every body whose name another body shares: for each body with a later
  // namesake, the body and then each later namesake (owned by this definition).
  VtDArray<VhBDBody*> duplicateBodies() const;
  // The id of the first body map named so without regard to case, or -1.
  static int bodyIdByName(const VtStr& name, const VtArray<VhPDDBodyMap*>& bodyMaps);

  // ---- Markers ----
  void setRealMarkers(const VtArray<VhBDMarker*>& from);
  void setFixMarkers(const VtArray<VhBDMarker*>& from);
  void setDoubleMarkers(const VtArray<VhBDMarker*>& from);
  void setArtificialMarkers(const VtArray<VhBDMarker*>& from);
  void addRealMarker(const VhBDMarker& marker);
  // Inserts a copy before the first real marker whose id is not below the
  // new one's; every later point number grows by one.
  void insertRealMarker(const VhBDMarker& marker);
  void removeRealMarker(int id);
  void removeLastRealMarker();
  void addArtificialPair(const VhBDMarker& first, const VhBDMarker& second);
  void removeMarkers(const VtArray<int>& ids);
  VhBDMarker* findMarker(int id) const;
  // Every id k becomes table[k - 1] (old to new, as the problem
  // definition's renumbering gives it); an id outside the table becomes 0,
  // which no valid point has. Each array is then sorted by id.
  void renumberMarkers(const VtArray<int>& table);
  static void sortMarkers(VtArray<VhBDMarker*>& markers);

  // ---- Includes ----
  void addInclude(const VtStr& fileName, const VtStr& bodyNameSuffix);
  void appendIncludeSuffix(const char* text);
  int includeCount() const { return includes.count(); }
  // The include entries in order (the definition keeps owning them).
  VtArray<VhBDInclude*> includeEntries() const;

  // ---- Queries ----
  bool hasNoElements() const;
  bool isEmpty() const;
  int markerCount() const;
  int maxMarkerId() const;  // 0 when no marker has an id above 0
  int lastRealMarkerId() const;
  bool markerIdsStartAtOne() const;
  bool firstRealMarkerIsOne() const;
  bool firstFixMarkerIsOne() const;
  bool firstDoubleMarkerIsOne() const;
  bool firstArtificialMarkerIsOne() const;
  bool realMarkerIdsConsecutive() const;
  bool fixMarkerIdsConsecutive() const;
  bool doubleMarkerIdsConsecutive() const;
  bool artificialMarkerIdsConsecutive() const;
  bool markerIdsConsecutive() const;
  // 0 when the counts match, -1 when this definition has fewer, 1 when more.
  // The forms without an argument use probDef; without one bound they
  // report it and compare with an empty problem definition.
  int compareBodyCount(const VhProbDefData& problem) const;
  int compareBodyCount() const;
  int compareMarkerCount(const VhProbDefData& problem) const;
  int compareMarkerCount() const;

  // ---- Merging ----
  // target's bodies and markers become those of a followed by those of b,
  // body names suffixed, point numbers shifted so that all real markers come
  // first, then all fix, double and artificial ones. a or b may be target.
  static void merge(VhBodyDefData& target, const VhBodyDefData& a, const VhBodyDefData& b,
                    const VtStr& suffixA, const VtStr& suffixB);
  static void mergeMarkerArrays(VtDArray<VhBDMarker*>& target, const VtArray<VhBDMarker*>& a,
                                const VtArray<VhBDMarker*>& b, int offsetA, int offsetB);

  // ---- Checks against a problem definition (the forms without one use probDef) ----
  // Reports the two count errors when the number of bodies differs.
  void checkBodyCount(const VhProbDefData& problem) const;
  // Self-consistency against probDef; reports the first failure.
  void check() const;
  // Reports the first real marker whose id is not above 0 to the handler.
  void checkRealMarkerIds(VtExceptionHandler& handler) const;

  // ---- File ----
  // The public forms clear the process-wide error chain first and report
  // there; each answers true when no error was left by it. The forms
  // without a problem definition use probDef.
  bool read(std::istream& in, const VhProbDefData& problem, bool expandIncludes = true);
  bool read(std::istream& in, bool expandIncludes = true);
  bool readFile(const char* path, const VhProbDefData& problem, const VtStr& bodyNameSuffix,
                bool expandIncludes = true);
  bool readFile(const char* path, const VhProbDefData& problem, bool expandIncludes = true);
  bool readFile(const char* path, bool expandIncludes = true);
  // False when the stream failed (or no problem definition is bound).
  bool write(std::ostream& out, const VhProbDefData& problem) const;
  bool write(std::ostream& out) const;
  // Written beside the target and renamed over it only when all went well.
  bool writeFile(const char* path, const VhProbDefData& problem) const;
  bool writeFile(const char* path) const;
  bool expandIncludes(const VhProbDefData& problem);
  static bool readHeader(std::istream& in);
  static bool isBodyDefinitionFile(const char* path);
  // Replaces the include entries by the INCLUDE blocks up to the end of the
  // stream; on a failure none is left.
  bool readIncludes(std::istream& in);

  VhProbDefData* probDef = nullptr;  // not owned
  int cameraCount = 0;               // placeholder lines per real marker in the file
  VtDArray<VhBDBody*> bodies;
  VtDArray<VhBDMarker*> realMarkers;
  VtDArray<VhBDMarker*> fixMarkers;
  VtDArray<VhBDMarker*> doubleMarkers;
  VtDArray<VhBDMarker*> artificialMarkers;
  VtList<VhBDInclude*> includes;  // owned entries

 private:
  typedef VhIncludeChain IncludeChain;

  // Reports that no problem definition is bound when probDef is null.
  bool haveProbDef() const;
  bool _readFile(const char* path, const VhProbDefData& problem, const VtStr& suffix, bool expand,
                 IncludeChain& chain);
  void _read(std::istream& in, const VhProbDefData& problem, const VtStr& suffix);
  bool _expandIncludes(const VhProbDefData& problem, IncludeChain& chain);
  // Section readers: false when the read must stop (a failure or a cancel).
  bool _readBodies(std::istream& in, const VhProbDefData& problem, const VtStr& suffix);
  bool _readMarkers(std::istream& in);
};
