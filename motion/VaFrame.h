#pragma once
// One sample of a motion: the value of every system variable (ids from 1 at
// index id - 1) at one frame id, an optional master timecode with the
// frame's position inside that timecode frame, timecodes of further named
// streams (as "$$tc_" attributes) and free attributes.
#include <iosfwd>
#include <set>

#include "motion/VaAttributes.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtIntArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtTimecode.h"

class VtExceptionHandler;
struct VaAnalyzedFrame;
class VaUnlockedBodyMap;
class VaLoadedMapping;
struct VtPoint;
struct VaAnalyzedSysVar;
class VaAMCSample;
struct VaAMCTimecodeSpec;

// Stream names in strcmp order.
typedef std::set<VtStr> VaStreamNameSet;

// One system-variable value.
class VaVar {
 public:
  VaVar() = default;
  VaVar(float v) : value(v) {}  // NOLINT: implicit by design
  explicit VaVar(const VaAnalyzedSysVar& record);
  operator float() const { return value; }

  // One value line of the text file: the value, its id and a line end.
  bool writeText(std::ostream& out, int id, VtExceptionHandler& handler) const;
  // Reads one value line that must carry the id; messages on the process-wide chain.
  bool readText(std::istream& in, int id);

  float value = 0.0f;
};

class VaFrame {
 public:
  // Ids that the file readers accept.
  static constexpr int kMinId = 1;
  static constexpr int kMaxId = 10000000;
  static bool isValidId(long long id) { return id >= kMinId && id <= kMaxId; }

  VaFrame() = default;
  VaFrame(int id, int n);
  VaFrame(int id, const VtFloatArray& values);
  VaFrame(int id, const VtDArray<VaVar>& values);
  VaFrame(const VaFrame& other);
  VaFrame& operator=(const VaFrame& other);
  ~VaFrame();

  bool operator==(const VaFrame& other) const;
  bool operator!=(const VaFrame& other) const { return !(*this == other); }

  // Values.
  int numSysVars() const { return values.count(); }
  void clear();
  void setNumSysVars(int n);
  void setValues(const VtArray<VaVar>& v) { values = v; }
  // New value k is the old value of system variable map[k]; ids outside
  // 1 to the old count give 0.
  void remapSysVars(const VtIntArray& map);
  bool isEmpty() const { return masterTimecode.isNull() && values.count() == 0; }
  bool isValid() const { return true; }
  // Every frame passes the check.
  bool check() const { return true; }

  // Timecodes by stream name ("master" or a named stream).
  bool hasTimecode(const VtStr& stream) const;
  VtTimecode timecode(const VtStr& stream) const;
  bool getTimecode(const VtStr& stream, VtTimecode* tc, float* subframeOut) const;
  void setTimecode(const VtStr& stream, VtTimecode tc, float subframeIn);
  void clearTimecode(const VtStr& stream);
  void collectTimecodeStreams(VaStreamNameSet& streams) const;

  // Copies the other frame's pairs whose tags are not excluded, renaming a
  // tag this frame already has to tag2, tag3, ...
  void addAttributesRenamed(const VaFrame& other, const VaStreamNameSet* excluded = nullptr);

  // From an AMC sample; defined with the AMC conversion in interchange/.
  // The sample's timecode values, paired with the specifications by
  // position; flag i is set when value i carried a sub-frame above 0.
  // Values beyond the specifications are passed over.
  void setTimecodesFromAMC(VtDArray<bool>& subframeFlags, const VtArray<VaAMCTimecodeSpec>& specs,
                           const VaAMCSample& sample);
  // Every sample attribute but those of the reserved "$$" prefix.
  void copySampleAttributes(const VaAMCSample& sample);

  // Scale factors, stored in their system variables as the scale minus 1.
  void setScaleValue(int sysVarId, float scale);
  bool scaleValue(int sysVarId, float* scale) const;
  void setScale(const VaUnlockedBodyMap& map, const VtPoint& scale);
  void getScale(const VaUnlockedBodyMap& map, VtPoint& scale) const;

  // Between frames a and b at s, body by body through the mapping; mode 0
  // takes attributes and timecode from the nearer frame, others merge both.
  void interpolate(const VaFrame& a, const VaFrame& b, const VaLoadedMapping& mapping, int mode, float s);

  // Files.
  bool writeText(std::ostream& out, VtExceptionHandler& handler) const;
  // Fills buffer (frameSize bytes) with the record; false when the
  // attributes do not fit the record's fields (nothing is filled then).
  bool encodeBinary(char* buffer, int frameSize, bool timecodeFlag) const;
  bool writeBinary(std::ostream& out, int frameSize, bool timecodeFlag) const;
  bool readText(std::istream& in, int n);
  bool readBinary(std::istream& in, int n, bool timecodeFlag, int frameSize);
  // Decodes one record already in memory.
  bool decodeBinary(const unsigned char* record, int size, int n, bool timecodeFlag);
  bool readPredictionText(std::istream& in);

  VtDArray<VaVar> values;
  int id = 0;
  VaAttributes attributes;
  VtNullable<VtTimecode> masterTimecode;
  float subframe = 0.0f;
};

// Fields that a binary frame record gives its attributes.
int VaFramePairBytes(const VaFrame& frame);  // sum of tag + 1 + value + 1
constexpr int VaMaxBinaryPairs = 255;
constexpr int VaMaxBinaryAttributeBlock = 65535;

// The master timecode and subframe between frames a and b (both with master
// timecodes, b's equal to a's or one timecode frame later) at weight t.
void VaInterpolateTimecode(const VaFrame& a, const VaFrame& b, float t, VtTimecode* tc, float* subframe);

// The text of a value in the system-variable text file: at most 8
// significant digits when they read back as the same float, else 9.
int VaFormatValue(char* buffer, int size, float value);
