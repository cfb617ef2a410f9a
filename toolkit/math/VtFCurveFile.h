#pragma once
// The file side of the f-curves: the tangents of one key as documents store
// them, their "TANGENTS" text block, and the f-curve file
// ("Zentu Studios FCurve File", version 1), a named list of keys.
//
// Tangent types here are the public codes: 1 spline, 2 fixed, 3 flat,
// 4 linear. A slope value counts only for a fixed side.
#include <iosfwd>
#include <vector>

#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"

class VtExceptionHandler;

struct VtTangentSpec {
  bool unified = true;  // one type and one slope (inType, inValue) for both sides
  int inType = 1;
  int outType = 1;
  float inValue = 0.0f;
  float outValue = 0.0f;

  bool operator==(const VtTangentSpec& o) const {
    return unified == o.unified && inType == o.inType && outType == o.outType && inValue == o.inValue &&
           outValue == o.outValue;
  }
  bool operator!=(const VtTangentSpec& o) const { return !(*this == o); }
};

struct VtPointTangentSpec {
  bool unified = true;
  int inType = 1;
  int outType = 1;
  VtPoint inValue;
  VtPoint outValue;

  bool operator==(const VtPointTangentSpec& o) const {
    return unified == o.unified && inType == o.inType && outType == o.outType && inValue.x == o.inValue.x &&
           inValue.y == o.inValue.y && inValue.z == o.inValue.z && outValue.x == o.outValue.x &&
           outValue.y == o.outValue.y && outValue.z == o.outValue.z;
  }
  bool operator!=(const VtPointTangentSpec& o) const { return !(*this == o); }
};

// What the tangent readers of the capture project fill in. They set only
// the fields the text names; the caller initialises the record.
struct VtTangentReading {
  bool unified;
  int type;  // both sides
  int inType;
  int outType;
  float value;  // both sides
  float inValue;
  float outValue;

  VtTangentSpec toSpec() const;
};

struct VtPointTangentReading {
  bool unified;
  int type;
  int inType;
  int outType;
  VtPoint value;
  VtPoint inValue;
  VtPoint outValue;

  VtPointTangentSpec toSpec() const;
};

// Writes a "TANGENTS" block, every line starting with the indent; the
// indent is as before afterwards.
void VtWriteTangents(std::ostream& out, const VtTangentSpec& spec, VtStr& indent);
void VtWritePointTangents(std::ostream& out, const VtPointTangentSpec& spec, VtStr& indent);
// One "TYPE" line, and for a fixed side with a value its "VALUE" line;
// nothing for a code outside 1..4.
void VtWriteTangentType(std::ostream& out, int type, const float* value, const VtStr& indent);
void VtWritePointTangentType(std::ostream& out, int type, const VtPoint* value, const VtStr& indent);

// Reads one level of a "TANGENTS" block from its content: level 3 for the
// block itself, 1 for its "IN" block, 2 for its "OUT" block. Reports to the
// handler (tag syntax errors go to the process-wide chain); false on failure.
bool VtReadTangents(std::istream& in, VtTangentReading* reading, int level, VtExceptionHandler& handler);
bool VtReadPointTangents(std::istream& in, VtPointTangentReading* reading, int level,
                         VtExceptionHandler& handler);

struct VtFCurveFileKey {
  float time;
  float value;
  VtTangentSpec tangents;
};

class VtFCurveFile {
 public:
  VtFCurveFile();
  VtFCurveFile(const VtFCurveFile& other);
  VtFCurveFile& operator=(const VtFCurveFile& other);
  ~VtFCurveFile();

  const VtStr& name() const;
  void setName(const VtStr& name);
  const std::vector<VtFCurveFileKey>& keys() const;
  std::vector<VtFCurveFileKey>& keys();
  void setKeys(const std::vector<VtFCurveFileKey>& keys);
  void clearKeys();

  // Keys compared exactly; names are not compared.
  bool operator==(const VtFCurveFile& other) const;
  bool operator!=(const VtFCurveFile& other) const { return !(*this == other); }

  static bool readHeader(std::istream& in, VtExceptionHandler& handler);
  static void writeHeader(std::ostream& out);
  // Every line indented by two spaces per level.
  void writeBody(std::ostream& out, unsigned short indentLevel) const;
  // Header and body; reports a failed stream to the process-wide chain and
  // returns false.
  bool write(std::ostream& out) const;
  // Replaces the name and keys only when the whole body reads; reports to
  // the process-wide chain.
  bool readBody(std::istream& in);
  bool read(std::istream& in);
  bool load(const char* path);
  // Writes a temporary file beside the target and renames it over the
  // target only when everything was written, so a failed save keeps the old
  // file.
  bool save(const char* path) const;

 private:
  struct Data;
  Data* data_;
};

// Whether the path opens and starts with an f-curve file header; a path
// that cannot be opened gives false without a message.
bool VtIsFCurveFile(const VtStr& path, VtExceptionHandler& handler);
