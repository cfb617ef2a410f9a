#pragma once
// A problem specification (".psp"): the files that make up one solver
// problem (graphics model, problem definition, unscaled body definition,
// scale definition, limits, search parameters) and whether the problem's
// bodies are matched by identifier or by name. Stored as a tagged data file
// "Vyr Problem Specification File", version 1.0; lines with other keys are
// kept as user values and written back.
//
// The read and write operations report through the process-wide error
// chain; callers test VtHasError() afterwards.
#include <iosfwd>
#include <map>

#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"

class VhProbSpecData {
 public:
  enum { MatchBodyId = 0, MatchBodyName = 1 };

  VhProbSpecData() = default;
  // Copies everything, the user values included.
  VhProbSpecData(const VhProbSpecData& other) = default;
  VhProbSpecData& operator=(const VhProbSpecData& other) = default;
  ~VhProbSpecData() = default;

  // No file is named (the match kind and the user values do not count).
  bool isEmpty() const;
  // Re-reads the modification time of every named file; the model may be
  // stored compressed.
  void refreshTimes();

  int matchKind() const { return _matchKind; }
  void setMatchKind(int kind) { _matchKind = kind; }

  // Paths equal in text and time, the same match kind and user values.
  bool operator==(const VhProbSpecData& other) const;
  bool operator!=(const VhProbSpecData& other) const { return !(*this == other); }

  // Reads a whole specification. Only messages added by this read decide
  // whether its header failed; what stands on the chain before is ignored.
  void read(std::istream& in);
  // Checks and opens the file (possibly compressed) and reads it.
  void readFile(const char* path);
  void write(std::ostream& out) const;
  // Writes beside the file and puts the new file in place only when all
  // went well, so a failed save keeps the old file; the failure is reported.
  void writeFile(const char* path) const;

  // A null path: not named. The empty path is named (and empty).
  VtPath model;
  VtPath probDef;
  VtPath unscaledBodyDef;
  VtPath scaleDef;
  VtPath limits;
  VtPath searchParams;
  // Lines whose keys the format does not know, by key in byte order.
  std::map<VtStr, VtStr> userValues;

 private:
  void readEntries(std::istream& in);
  int _matchKind = MatchBodyId;
};
