#pragma once
// The limits of the system variables that the skeleton solver fits: per
// variable id an optional lower and an optional upper bound, each with an
// optional weight, and further limits files still to be included.
//
// Two file formats hold them: the tagged one ("Vyr System Variable Limits
// File", version 2) with VARIABLE and INCLUDE blocks, and an older column
// format of mode codes, ids and bounds. The reader tells them apart by the
// first character.
#include <iosfwd>
#include <string>
#include <vector>

#include "problem/VhIncludeChain.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"

class VhProbDefData;

// Header id of the tagged limits file, and the version this program writes.
extern const char* const VhLimitFileId;
extern const float VhLimitFileVersion;
// Largest variable id (and id offset of an include) accepted from a file.
constexpr int kVhMaxSysVarId = 10000000;

struct VhSysVarLimit {
  // The mode bits.
  enum { kUpper = 1, kLower = 2 };

  VhSysVarLimit() = default;
  explicit VhSysVarLimit(int id) : id(id) {}
  VhSysVarLimit(const VhSysVarLimit& other) = default;
  VhSysVarLimit& operator=(const VhSysVarLimit& other) = default;
  ~VhSysVarLimit() {
    upperWeight.setNull();
    lowerWeight.setNull();
  }

  // Back to the construction values with id 0.
  void reset() { *this = VhSysVarLimit(); }
  // Turn the lower (upper) bound on or off; answer the old mode. Modes
  // outside 0..3 are left alone.
  int setHasLower(bool on);
  int setHasUpper(bool on);

  // Ids and modes equal, the bounds in force equal, weights present on both
  // sides or neither and then equal.
  bool operator==(const VhSysVarLimit& other) const;
  bool operator!=(const VhSysVarLimit& other) const { return !(*this == other); }

  // Reads the body of a VARIABLE block; false after reporting.
  bool readVariableBlock(const VtStr& text);
  // Reads the body of a LOWER or UPPER block (word "lower" or "upper");
  // value and weight stay null when absent. idSoFar: the id read so far in
  // the enclosing block, null when none. False after reporting.
  static bool readBoundBlock(const VtStr& text, const char* word, const VtNullable<int>& idSoFar,
                             VtNullable<float>& value, VtNullable<float>& weight);
  // Reads one entry of the column format. False after reporting, or with
  // *ended set when the input ended before the entry began.
  bool readColumnEntry(std::istream& in, bool* ended);

  int id = 0;
  int mode = 0;  // kUpper | kLower
  float upper = 0.0f;
  VtNullable<float> upperWeight;
  float lower = 0.0f;
  VtNullable<float> lowerWeight;
};

struct VhLimitInclude {
  VhLimitInclude() = default;
  VhLimitInclude(const VtStr& fileName, int sysVarIdOffset)
      : fileName(fileName), sysVarIdOffset(sysVarIdOffset) {}

  VtStr fileName;
  int sysVarIdOffset = -1;  // -1: the included ids follow the including limits' largest id
};

class VhLimitData {
 public:
  VhLimitData() = default;
  VhLimitData(const VhLimitData& other);
  VhLimitData& operator=(const VhLimitData& other);
  ~VhLimitData();

  void clear();
  void clearIncludes();

  void addInclude(const VtStr& fileName, int sysVarIdOffset);
  // Appends a copy and answers it.
  VhSysVarLimit* addLimit(const VhSysVarLimit& limit);
  VhSysVarLimit* findLimit(int id) const;
  // findLimit, else a new limit for the id appended.
  VhSysVarLimit* limitFor(int id);
  // Each answers the limit's old mode.
  int setLower(int id, float value);
  int setUpper(int id, float value);
  void setLowerWeight(int id, float weight);
  void setUpperWeight(int id, float weight);
  void removeLimit(int id);
  void removeLimits(const VtArray<int>& ids);
  // Every id k becomes table[k - 1] (old to new, as the problem
  // definition's variable renumbering gives it); an id outside the table
  // becomes 0, which no variable has.
  void renumberSysVars(const VtArray<int>& table);
  int maxSysVarId() const;  // 0 when no limit has an id above 0

  // No limit is beyond the problem definition's last variable; false after
  // reporting.
  bool checkProblemDefinition(const VhProbDefData& problem) const;
  // This set becomes first's limits followed by second's with their ids
  // shifted by offset (-1: by first's largest id). Two limits for one id
  // fail with an error and leave this set empty. first or second may be
  // this set.
  bool merge(const VhLimitData& first, const VhLimitData& second, int offset);

  // The limits in force (mode 1, 2 or 3) equal in order; includes are not compared.
  bool operator==(const VhLimitData& other) const;
  bool operator!=(const VhLimitData& other) const { return !(*this == other); }

  // The limits in order (the set keeps owning them).
  VtArray<VhSysVarLimit*> limitEntries() const;
  VtArray<VhLimitInclude*> includeEntries() const;
  int limitCount() const { return limits.count(); }
  int includeCount() const { return includes.count(); }

  // ---- Files ----
  // The public read forms clear the process-wide error chain first and
  // report there; each answers true when no error was left by it.
  bool readFile(const char* path, bool expandIncludes = true);
  bool read(std::istream& in, bool expandIncludes = true);
  // The two formats. The tagged reader changes the set only when the whole
  // input was read; the column reader clears it first and keeps the limits
  // before a failing entry.
  bool readTagged(std::istream& in);
  bool readColumns(std::istream& in);
  static bool readHeader(std::istream& in, float* version = nullptr);
  static bool isLimitsFile(const char* path, float* version = nullptr);
  bool expandIncludes();
  // False when the stream failed.
  bool write(std::ostream& out) const;
  static bool writeHeader(std::ostream& out);
  bool writeColumns(std::ostream& out) const;
  // Written beside the target and renamed over it only when all went well.
  bool writeFile(const char* path) const;

  VtList<VhSysVarLimit*> limits;     // owned entries, in file order
  VtList<VhLimitInclude*> includes;  // owned entries

 private:
  typedef VhIncludeChain IncludeChain;

  bool _readFile(const char* path, bool expand, IncludeChain& chain);
  bool _read(std::istream& in, bool expand, IncludeChain& chain);
  bool _expandIncludes(IncludeChain& chain);
};
