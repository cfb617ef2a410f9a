#pragma once
// A problem definition: the solve problem of one subject. It holds the
// numbered system variables (the unknowns the skeleton solver fits), the
// body maps (named bodies in a parent hierarchy whose six degree-of-freedom
// slots are mapped from the variables), the markers of four kinds (each on a
// body, named by body name), and the sub-definitions still to be included.
//
// Markers share one point numbering from 1: real markers first, then fix,
// then double markers, then two numbers (id, otherId) per artificial marker.
// A root body's parent is the reserved name "ReferenceSystemZero".
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "problem/VhBasicVarMapping.h"
#include "problem/VhIncludeChain.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

class VtExceptionHandler;
class VhBodyDefData;
class VhLimitData;

// Parent name of a body that hangs from the world.
extern const char* const VhReferenceSystemZero;
// Header id of a problem definition file.
extern const char* const VhProbDefFileId;
// Largest section count the reader accepts before it sizes an array from it.
constexpr int kVhProbDefMaxSectionCount = 100000;

typedef VhBasicVarMapping<float> VhPDDMapping;

struct VhPDDSysVar {
  VhPDDSysVar() = default;
  VhPDDSysVar(int id, const VtStr& description) : id(id), description(description) {}
  VhPDDSysVar(const VhPDDSysVar& other) : id(other.id), description(other.description) {}
  VhPDDSysVar& operator=(const VhPDDSysVar& other) {
    id = other.id;
    description = other.description;
    return *this;
  }
  ~VhPDDSysVar() { magic = 0; }

  int magic = 0x8720A;
  int id = 0;
  VtStr description;
};

class VhPDDBodyMap {
 public:
  VhPDDBodyMap();
  VhPDDBodyMap(const VhPDDBodyMap& other);
  VhPDDBodyMap& operator=(const VhPDDBodyMap& other);
  ~VhPDDBodyMap() { magic = 0; }

  bool operator==(const VhPDDBodyMap& other) const;
  bool operator!=(const VhPDDBodyMap& other) const { return !(*this == other); }

  // Mapping slot i (0-based) becomes a copy of the mapping.
  void setMapping(int i, const VhPDDMapping& mapping);
  // The same by transformation code 1..6.
  void setTransformationMapping(int code, const VhPDDMapping& mapping) { setMapping(code - 1, mapping); }
  // Mapping slot i (0-based) becomes the plain mapping of one variable.
  void setVariableMapping(int i, int sysVarId);

  // Sorted, unique ids of the variables the body uses: those of its six
  // mappings, and typeOneVar and typeTwoVar when above 0 (type bits aside).
  VtDArray<int> sysVarIds() const;
  bool usesSysVar(int id) const;

  int magic = 0xFF0082;
  VtStr name;
  VtStr parentName;
  int id = -1;                       // graphics number
  int type = 0;                      // bit 0: typeOneVar in use, bit 1: typeTwoVar in use
  VtArray<int> transformationOrder;  // six codes 1..6, in order of application
  VtArray<VhPDDMapping> mappings;    // slot k - 1 drives transformation code k
  int typeOneVar = 0;
  int typeTwoVar = 0;
};

class VhPDDFixMarker {
 public:
  VhPDDFixMarker() = default;
  VhPDDFixMarker(int id, float weight, const VtStr& bodyName) : id(id), weight(weight), bodyName(bodyName) {}
  VhPDDFixMarker(const VhPDDFixMarker& other) = default;
  VhPDDFixMarker& operator=(const VhPDDFixMarker& other) {
    if (this == &other) return *this;
    id = other.id;
    weight = other.weight;
    bodyName = other.bodyName;
    return *this;
  }
  virtual ~VhPDDFixMarker() = default;

  virtual bool isFix() const { return true; }
  virtual bool isReal() const { return false; }
  virtual bool isDouble() const { return false; }
  virtual bool isArtificial() const { return false; }

  int id = 0;  // point number
  float weight = 0.0f;
  VtStr bodyName;
};

class VhPDDRealMarker : public VhPDDFixMarker {
 public:
  VhPDDRealMarker() = default;
  VhPDDRealMarker(int id, int predictionType, float weight, const VtStr& bodyName)
      : VhPDDFixMarker(id, weight, bodyName), predictionType(predictionType) {}
  VhPDDRealMarker(const VhPDDRealMarker& other) = default;
  VhPDDRealMarker& operator=(const VhPDDRealMarker& other) {
    VhPDDFixMarker::operator=(other);
    predictionType = other.predictionType;
    return *this;
  }
  bool isFix() const override { return false; }
  bool isReal() const override { return true; }

  int predictionType = 0;
};

class VhPDDDoubleMarker : public VhPDDFixMarker {
 public:
  VhPDDDoubleMarker() = default;
  VhPDDDoubleMarker(int id, int doubleId, float weight, const VtStr& bodyName)
      : VhPDDFixMarker(id, weight, bodyName), doubleId(doubleId) {}
  VhPDDDoubleMarker(const VhPDDDoubleMarker& other) = default;
  VhPDDDoubleMarker& operator=(const VhPDDDoubleMarker& other) {
    VhPDDFixMarker::operator=(other);
    doubleId = other.doubleId;
    return *this;
  }
  bool isFix() const override { return false; }
  bool isDouble() const override { return true; }

  int doubleId = 0;  // the paired point number
};

class VhPDDArtificialMarker : public VhPDDFixMarker {
 public:
  VhPDDArtificialMarker() = default;
  VhPDDArtificialMarker(int id, int otherId, float weight, const VtStr& bodyName, const VtStr& otherBodyName)
      : VhPDDFixMarker(id, weight, bodyName), otherId(otherId), otherBodyName(otherBodyName) {}
  VhPDDArtificialMarker(const VhPDDArtificialMarker& other) = default;
  VhPDDArtificialMarker& operator=(const VhPDDArtificialMarker& other) {
    VhPDDFixMarker::operator=(other);
    otherId = other.otherId;
    otherBodyName = other.otherBodyName;
    return *this;
  }
  bool isFix() const override { return false; }
  bool isArtificial() const override { return true; }

  int otherId = 0;  // point number of the second point, on otherBodyName
  VtStr otherBodyName;
};

struct VhPDDInclude {
  VhPDDInclude() = default;
  VhPDDInclude(const VtStr& fileName, const VtStr& suffix, int bodyIdOffset, int sysVarIdOffset)
      : fileName(fileName),
        bodyNameSuffix(suffix),
        bodyIdOffset(bodyIdOffset),
        sysVarIdOffset(sysVarIdOffset) {}
  bool operator==(const VhPDDInclude& other) const {
    return fileName == other.fileName && bodyNameSuffix == other.bodyNameSuffix &&
           bodyIdOffset == other.bodyIdOffset && sysVarIdOffset == other.sysVarIdOffset;
  }

  VtStr fileName;
  VtStr bodyNameSuffix;  // may be null
  int bodyIdOffset = 0;
  int sysVarIdOffset = -1;  // -1: the included variables follow the including definition's own
};

// Strings: sorts the array in strcmp order, then true when no two are equal;
// otherwise false with the first duplicate in *duplicate (when given).
bool VhStrArrayAllUnique(VtArray<VtStr>& names, VtStr* duplicate = nullptr);
// Binary search of a strcmp-sorted array.
bool VhStrArrayContains(const VtArray<VtStr>& sortedNames, const VtStr& name);

class VhProbDefData {
 public:
  VhProbDefData();
  VhProbDefData(const VhProbDefData& other);
  VhProbDefData& operator=(const VhProbDefData& other);
  ~VhProbDefData();

  // Deletes every element and include entry.
  void clear();

  // ---- Equality (whole definitions and element arrays) ----
  bool operator==(const VhProbDefData& other) const;
  bool operator!=(const VhProbDefData& other) const { return !(*this == other); }
  static bool sysVarsEqual(const VtArray<VhPDDSysVar*>& a, const VtArray<VhPDDSysVar*>& b);
  static bool bodyMapsEqual(const VtArray<VhPDDBodyMap*>& a, const VtArray<VhPDDBodyMap*>& b);
  static bool fixMarkersEqual(const VtArray<VhPDDFixMarker*>& a, const VtArray<VhPDDFixMarker*>& b);
  static bool realMarkersEqual(const VtArray<VhPDDRealMarker*>& a, const VtArray<VhPDDRealMarker*>& b);
  static bool doubleMarkersEqual(const VtArray<VhPDDDoubleMarker*>& a, const VtArray<VhPDDDoubleMarker*>& b);
  static bool artificialMarkersEqual(const VtArray<VhPDDArtificialMarker*>& a,
                                     const VtArray<VhPDDArtificialMarker*>& b);

  // ---- Counts and emptiness ----
  bool hasNoElements() const;    // the six arrays are empty (includes not looked at)
  bool isEmpty() const;          // ... and no include entries
  bool hasOnlyIncludes() const;  // include entries but no elements
  int pointCount() const;        // fix + real + double + 2 x artificial

  // Largest ids; 0 when there are none above 0.
  int maxSysVarId() const;
  int maxMarkerId() const;  // id of every marker and otherId of artificial ones
  int maxBodyId() const;

  // ---- Look-ups: the first match from the front; null (index -1) when none ----
  VhPDDBodyMap* findBody(const char* name, int* index = nullptr) const;
  bool hasBody(const char* name) const { return findBody(name) != nullptr; }
  VhPDDBodyMap* findBodyById(int id) const;
  VhPDDBodyMap* findBodyIndexById(int id, int* index) const;
  VhPDDSysVar* findSysVar(int id, int* index = nullptr) const;
  VhPDDSysVar* findSysVarByName(const VtStr& description) const;
  VhPDDRealMarker* findRealMarker(int id, int* index = nullptr) const;
  VhPDDArtificialMarker* findArtificialMarker(int id, int* index = nullptr) const;  // by id, not otherId
  bool hasRealMarker(int id) const;
  bool hasFixMarker(int id) const;
  bool hasDoubleMarker(int id) const;
  int realMarkerIndex(int id) const;
  int artificialMarkerIndex(int id) const;
  bool usesSysVar(int id) const;

  // ---- Lists ----
  void sortedBodyNames(VtArray<VtStr>& names) const;
  // Appends the real markers on the body (the definition keeps owning them).
  void realMarkersOnBody(VtArray<VhPDDRealMarker*>& out, const VtStr& bodyName) const;
  // Per artificial marker: its id when on the body, else its otherId when the
  // other point is on the body.
  void artificialPointsOnBody(VtArray<int>& out, const VtStr& bodyName) const;
  // Markers whose body (for artificial ones: either body) is not in the
  // strcmp-sorted names.
  VtDArray<VhPDDFixMarker*> fixMarkersWithUnknownBody(const VtArray<VtStr>& sortedNames) const;
  VtDArray<VhPDDRealMarker*> realMarkersWithUnknownBody(const VtArray<VtStr>& sortedNames) const;
  VtDArray<VhPDDDoubleMarker*> doubleMarkersWithUnknownBody(const VtArray<VtStr>& sortedNames) const;
  VtDArray<VhPDDArtificialMarker*> artificialMarkersWithUnknownBody(const VtArray<VtStr>& sortedNames) const;
  // A name that occurs k times is listed k - 1 times.
  VtDArray<VtStr> duplicateBodyNames() const;
  // Numbers 1..maxSysVarId that no body map uses, ascending.
  VtDArray<int> unusedSysVarIds() const;
  bool hasUnusedSysVars() const { return unusedSysVarIds().count() > 0; }

  // ---- Numbering and naming checks ----
  bool sysVarsStartAtOne() const;
  bool sysVarsConsecutive() const;
  bool sysVarNamesUnique() const;
  bool bodyNamesUnique(VtStr* duplicate = nullptr) const;
  bool markerIdsStartAtOne() const;
  bool markerIdsConsecutive() const;
  bool artificialOtherIdsDistinct() const;
  bool usesLinearCombinations() const;
  bool firstRealMarkerIsOne() const;
  bool firstFixMarkerIsOne() const;
  bool firstDoubleMarkerIsOne() const;
  bool artificialHasPointOne() const;
  bool realMarkerIdsConsecutive() const;
  bool fixMarkerIdsConsecutive() const;
  bool doubleMarkerIdsConsecutive() const;
  bool artificialMarkerIdsConsecutive() const;

  // ---- Validation (the first failing check pushes one error globally) ----
  void validate() const;
  // The checks of validate that need no dense numbering (merged definitions
  // keep gaps in their ids): parents, variable names, body names, markers on
  // bodies that exist. Reports the first failure.
  void validateStructure() const;
  bool _checkParents(const VtArray<VtStr>& sortedNames) const;
  // Real markers must be on existing bodies and have ids above 0.
  void checkRealMarkers(VtExceptionHandler& handler) const;
  // The body definition has one position per marker, kind by kind, and a
  // body for every body map; false after one error.
  bool checkBodyDefinition(const VhBodyDefData& bodyDef) const;
  // No limit names a variable beyond the last one; false after an error.
  bool checkLimits(const VhLimitData& limits) const;

  // ---- Adding and replacing ----
  VhPDDBodyMap* addBody(const VtStr& name, const VtStr& parentName, int id);
  void setBodyMaps(const VtArray<VhPDDBodyMap*>& bodies);
  void setSysVars(const VtArray<VhPDDSysVar*>& vars);
  void appendSysVars(const VtArray<VhPDDSysVar>& vars);
  void setSysVarsFromList(const VtList<VhPDDSysVar>& vars);
  void setFixMarkers(const VtArray<VhPDDFixMarker*>& markers);
  void setRealMarkers(const VtArray<VhPDDRealMarker*>& markers);
  void setDoubleMarkers(const VtArray<VhPDDDoubleMarker*>& markers);
  void setArtificialMarkers(const VtArray<VhPDDArtificialMarker*>& markers);
  void clearFixMarkers();
  void clearDoubleMarkers();
  void appendRealMarker(const VhPDDRealMarker& marker);
  // A real marker on the body after the last one, at the position in the
  // body definition, with predictionType 0; the markers are renumbered (the
  // new one keeps its id, fix, double and artificial ones move up). Returns
  // the new id.
  int appendRealMarkerWithPosition(VhBodyDefData& bodyDef, const VtStr& bodyName, float x, float y, float z,
                                   float weight);
  void appendArtificialMarker(const VhPDDArtificialMarker& marker);
  // Inserts a copy before the first real marker whose id is not below the
  // new one's; every later point number grows by one.
  void insertRealMarker(const VhPDDRealMarker& marker);
  void offsetArtificialIds(int n);

  // ---- Removing ----
  void removeRealMarker(int id);
  void removeLastRealMarker();
  // Removes the body, the bodies below it, and every marker on any of them.
  void removeBody(const VtStr& name);
  // removeBody without compacting: leaves null slots; compactArrays() after.
  void removeBodyAt(int index);
  void compactArrays();
  void removeBodies(const VtArray<VtStr>& names);
  void removeSysVars(const VtArray<int>& ids);
  void removeMarkers(const VtArray<int>& ids);

  // ---- Renaming and renumbering ----
  void renameBody(const VtStr& oldName, const VtStr& newName);
  // Canonical point numbering; returns the old-to-new table (entry k - 1 for
  // old number k, 0 when no marker had it).
  VtDArray<int> renumberMarkers();
  // Variables 1..n in array order, references remapped; returns the table.
  VtDArray<int> renumberSysVars();

  // ---- Includes and merging ----
  void addInclude(const VtStr& fileName, const VtStr& suffix, int bodyIdOffset, int sysVarIdOffset);
  void clearIncludes();
  void appendIncludeSuffix(const char* text);
  int includeCount() const { return includes.count(); }
  // The include entries in order (the definition keeps owning them).
  VtArray<VhPDDInclude*> includeEntries() const;
  // This definition becomes the combination of a and b (its includes stay).
  void merge(const VhProbDefData& a, const VhProbDefData& b, const VtStr& suffixA, const VtStr& suffixB,
             int bodyIdOffset, int sysVarIdOffset);
  void mergeMarkerArrays(const VtArray<VhPDDFixMarker*>& a, const VtArray<VhPDDFixMarker*>& b,
                         const VtStr& suffixA, const VtStr& suffixB);
  void mergeMarkerArrays(const VtArray<VhPDDRealMarker*>& a, const VtArray<VhPDDRealMarker*>& b,
                         const VtStr& suffixA, const VtStr& suffixB);
  void mergeMarkerArrays(const VtArray<VhPDDDoubleMarker*>& a, const VtArray<VhPDDDoubleMarker*>& b,
                         const VtStr& suffixA, const VtStr& suffixB);
  void mergeMarkerArrays(const VtArray<VhPDDArtificialMarker*>& a, const VtArray<VhPDDArtificialMarker*>& b,
                         const VtStr& suffixA, const VtStr& suffixB);

  // ---- File ----
  static void writeHeader(std::ostream& out);
  static void readHeader(std::istream& in);
  static bool isProblemDefinitionFile(std::istream& in);
  // Each clears the process-wide error chain first and reports there; true
  // when no error stands at the end.
  bool readFile(const char* path, bool resolveIncludes = true);
  bool read(std::istream& in, bool resolveIncludes = true);
  bool writeFile(const char* path) const;
  bool write(std::ostream& out) const;
  // Replaces the include entries by the merged contents of their files.
  bool resolveIncludes();

  VtDArray<VhPDDSysVar*> sysVars;
  VtDArray<VhPDDBodyMap*> bodyMaps;
  VtDArray<VhPDDFixMarker*> fixMarkers;
  VtDArray<VhPDDRealMarker*> realMarkers;
  VtDArray<VhPDDDoubleMarker*> doubleMarkers;
  VtDArray<VhPDDArtificialMarker*> artificialMarkers;
  VtList<VhPDDInclude*> includes;  // owned entries

 private:
  typedef VhIncludeChain IncludeChain;

  void deleteSysVars();
  void deleteBodyMaps();
  void deleteFixMarkers();
  void deleteRealMarkers();
  void deleteDoubleMarkers();
  void deleteArtificialMarkers();
  void removeMarkersOnBody(const VtStr& name);

  bool _readFile(const char* path, bool resolve, IncludeChain& chain);
  void _read(std::istream& in, bool resolve, IncludeChain& chain);
  void _resolveIncludes(IncludeChain& chain);
  // Section readers: false when the read must stop (a failure, or a cancel).
  bool _readSysVars(std::istream& in);
  bool _readBodies(std::istream& in);
  bool _readMarkers(std::istream& in);
  bool _readRealMarkers(std::istream& in);
  bool _readFixMarkers(std::istream& in);
  bool _readDoubleMarkers(std::istream& in);
  bool _readArtificialMarkers(std::istream& in);
  void readIncludes(std::istream& in);

  void _writeSysVars(std::ostream& out) const;
  void _writeBodies(std::ostream& out) const;
  void _writeMarkers(std::ostream& out) const;
  void _writeRealMarkers(std::ostream& out) const;
  void _writeFixMarkers(std::ostream& out) const;
  void _writeDoubleMarkers(std::ostream& out) const;
  void _writeArtificialMarkers(std::ostream& out) const;
  void _writeIncludes(std::ostream& out) const;
};

// Helpers of the file format.
// Reads a name field: a double-quoted name followed by a blank, or else up
// to 20 characters stopping before a line end (which is consumed and noted
// in *lineEnded). Null on failure, with the message reported.
VtStr readBodyName(std::istream& in, bool* lineEnded = nullptr);
// A name of at most 20 characters padded to 20 columns, else quoted.
void writeBodyName(std::ostream& out, const VtStr& name);
// Reads one mapping given the number of system variables; false on failure.
bool readVarMapping(std::istream& in, int sysVarCount, VhPDDMapping& mapping);
void writeVarMapping(std::ostream& out, const VhPDDMapping& mapping);
// Reads one term of a combination; false on failure.
bool readCombinationTerm(std::istream& in, int sysVarCount, VhPDDMapping& mapping);
