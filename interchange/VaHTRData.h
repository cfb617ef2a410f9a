#pragma once
// An HTR ("Hierarchical Translation and Rotation") file in memory: header,
// segment hierarchy, base positions and per-segment frames, with the reader
// and the writer of its tab-separated text.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

// Bounds that keep a file's counts from sizing or nesting anything absurd.
constexpr int VaHTRMaxSegments = 100000;
constexpr int VaHTRMaxFrames = 10000000;
constexpr int VaHTRMaxHierarchyDepth = 1000;

struct VaHTRHeader {
  void reset();
  // The length of one CalibrationUnits unit in inches; 0, with "Unsupported
  // CalibrationUnits "%s"." on the process-wide chain, for another word.
  float inchesPerUnit() const;

  VtStr FileType;
  VtStr DataType;
  float FileVersion = 0;
  int NumSegments = 0;
  int NumFrames = 0;
  float DataFrameRate = 0;
  VtStr EulerRotationOrder;
  VtStr CalibrationUnits;
  VtStr RotationUnits;
  char GlobalAxisofGravity = 0;
  char BoneLengthAxis = 0;
  float ScaleFactor = 1;
};

struct VaHTRHierarchyEntry {
  VtStr childName;
  VtStr parentName;
};

struct VaHTRBasePosition {
  VtStr segmentName;
  float Tx = 0, Ty = 0, Tz = 0, Rx = 0, Ry = 0, Rz = 0, BoneLength = 0;
};

struct VaHTRFrame {
  int frameNumber = 0;
  float Tx = 0, Ty = 0, Tz = 0, Rx = 0, Ry = 0, Rz = 0, SF = 1;
};

struct VaHTRSegMotion {
  VtStr segmentName;
  VtDArray<VaHTRFrame> frames;
};

template <>
struct VtBytewiseMovable<VaHTRSegMotion> : std::true_type {};
template <>
struct VtBytewiseMovable<VaHTRHierarchyEntry> : std::true_type {};
template <>
struct VtBytewiseMovable<VaHTRBasePosition> : std::true_type {};

class VaHTRData {
 public:
  void clear();
  // Reads a whole file from the stream; framesToKeep below 1 keeps every
  // frame. Failures on the process-wide chain; the caller's entries there
  // neither fail the read nor are lost.
  bool read(std::istream& in, int framesToKeep);
  bool write(std::ostream& out) const;

  const VaHTRHierarchyEntry* findSegment(const char* name) const;
  const VaHTRSegMotion* findSegmentMotion(const char* name) const;

  VaHTRHeader header;
  VtDArray<VaHTRHierarchyEntry> hierarchy;
  VtDArray<VaHTRBasePosition> basePositions;
  // The segments that the file gives motion for, in file order; each holds
  // the frames its section gives.
  VtDArray<VaHTRSegMotion> segMotions;
};

bool VaReadHTRFile(VaHTRData& data, const char* path);
// Only the first frame of every segment is kept.
bool VaReadHTRFilePreview(VaHTRData& data, const char* path);
bool VaIsHTRFile(const char* path);
// True when the stream begins with a valid header section, copied into the
// target when one is given. The messages of a bad header are dropped.
bool VaReadHTRHeader(std::istream& in, VaHTRData* target);
bool VaWriteHTRFile(const VaHTRData& data, const char* path, const char* comment);
