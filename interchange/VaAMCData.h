#pragma once
// An AMC motion in memory: the header (everything before the samples), the
// index of root and bone names, and the samples with one group of channel
// values per name; with the header's list, constant and :asf-scale
// operations, the value text and the sample store.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>

#include "interchange/VaASFSkeleton.h"
#include "interchange/VaASFUnit.h"
#include "motion/VaAttributes.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtIntArray.h"
#include "toolkit/VtRenameRule.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"
#include "toolkit/math/VtCoordSystem.h"

class VaAMCData;

// The units of a motion's values: length, angle and mass records.
class VaAMCHeader;

struct VaASFUnits {
  VaASFUnits() = default;
  // The effective units of a motion on a skeleton: for each quantity the
  // motion's own unit when its :units gave one, else the skeleton's.
  VaASFUnits(const VaASFSkeleton& skeleton, const VaAMCHeader& motion);
  VaASFUnit length{1.0f, true, 0};
  VaASFUnit angle{1.0f, true, 0};
  VaASFUnit mass{1.0f, true, 0};
  float lengthToInches(float v) const { return length.fromFileLength(v); }
  float lengthFromInches(float v) const { return length.toFileLength(v); }
};

enum VaAMCChannelKind {
  VaAMCFloat = 0,
  VaAMCDouble = 1,
  VaAMCInt = 2,
  VaAMCBool = 3,
  VaAMCString = 4,
  VaAMCWord = 5
};

class VaAMCChannelValue {
 public:
  VaAMCChannelValue() = default;
  VaAMCChannelValue(const VaAMCChannelValue&) = default;
  VaAMCChannelValue(VaAMCChannelValue&&) noexcept = default;
  VaAMCChannelValue& operator=(const VaAMCChannelValue&) = default;
  VaAMCChannelValue& operator=(VaAMCChannelValue&&) noexcept = default;
  virtual ~VaAMCChannelValue() = default;

  // One value; failures on the given handler.
  bool write(std::ostream& out, VtExceptionHandler& handler) const;
  // The same on the process-wide chain; a float must also be finite.
  bool print(std::ostream& out) const;

  VtStr name;  // channel name in by-channel data
  int kind = VaAMCDouble;
  bool unknown = false;
  VtStr text;
  double number = 0;
};

template <>
struct VtBytewiseMovable<VaAMCChannelValue> : std::false_type {};

// Whether a single or double precision value is infinite or not a number.
bool VaAMCValueIsNonFinite(const VaAMCChannelValue& value);

struct VaAMCDOFGroup {
  // One root/bone line without its newline.
  bool write(std::ostream& out, const VaAMCData& data, VtExceptionHandler& handler) const;
  bool checkValues(const VaAMCData& data, VtExceptionHandler& handler) const;
  const char* nameText() const { return name ? name->chars() : ""; }

  const VtStr* name = nullptr;  // the name in the owning index
  VtDArray<VaAMCChannelValue> values;
};

struct VaAMCTimecodeValue {
  VtStr text() const;
  void write(std::ostream& out) const;

  bool unknown = false;
  VtTimecode time = 0;
  float subframe = -1;
  bool dropFrame = false;
};

struct VaAMCTimecodeSpec {
  void write(std::ostream& out) const;
  bool operator==(const VaAMCTimecodeSpec& o) const;

  VtStr name;
  bool rateUnknown = true;
  float rate = 0;
  bool dropFrameUnknown = true;
  bool dropFrame = false;
  VtDArray<VtStr> aliases;
};

struct VaAMCScale {
  float factor = 1;
  VtStr bone;
};

struct VaAMCTranslateOffset {
  float x = 0, y = 0, z = 0;
  VtStr bone;
};

struct VaAMCRotateOffset {
  float x = 0, y = 0, z = 0;
  VtStr bone;
  VtIntArray order{1, 2, 3};
};

class VaAMCASFScale {
 public:
  enum ScaleCompensate { None = 0, Parent = 1, Child = 2, Both = 3 };

  class ScaleOperation {
   public:
    virtual ~ScaleOperation() = default;
    virtual bool isUniformFactor() const { return false; }
    virtual bool isNonUniformFactor() const { return false; }
    virtual bool isDirection() const { return false; }
    virtual ScaleOperation* clone() const = 0;
    virtual bool differs(const ScaleOperation& other) const = 0;
    // Multiplies m on the right by the operation's own matrix.
    virtual void apply(VtMatrix3& m) const = 0;
  };
  class UniformFactor : public ScaleOperation {
   public:
    explicit UniformFactor(float f) : factor(f) {}
    bool isUniformFactor() const override { return true; }
    ScaleOperation* clone() const override { return new UniformFactor(factor); }
    bool differs(const ScaleOperation& other) const override;
    void apply(VtMatrix3& m) const override { m.postScale(factor, factor, factor); }
    float factor;
  };
  class NonUniformFactor : public ScaleOperation {
   public:
    NonUniformFactor(float px, float py, float pz) : x(px), y(py), z(pz) {}
    bool isNonUniformFactor() const override { return true; }
    ScaleOperation* clone() const override { return new NonUniformFactor(x, y, z); }
    bool differs(const ScaleOperation& other) const override;
    void apply(VtMatrix3& m) const override { m.postScale(x, y, z); }
    float x, y, z;
  };
  class Direction : public ScaleOperation {
   public:
    Direction(float px, float py, float pz) : x(px), y(py), z(pz) {}
    bool isDirection() const override { return true; }
    ScaleOperation* clone() const override { return new Direction(x, y, z); }
    bool differs(const ScaleOperation& other) const override;
    // A direction of length 0 (or not finite) has no stretch: it changes
    // nothing, so that no matrix becomes NaN.
    void apply(VtMatrix3& m) const override;
    float x, y, z;
  };

  class Entry {
   public:
    Entry() = default;
    Entry(const Entry& other) { *this = other; }
    Entry& operator=(const Entry& other);
    ~Entry() { clearOperations(); }
    bool hasEffect() const;
    void apply(VtMatrix3& m) const;
    void removeOperation(ScaleOperation* op);
    void removeOperations(VtDArray<ScaleOperation*>& ops);
    void clearOperations();

    VtStr bone;
    int compensate = None;
    VtDArray<ScaleOperation*> operations;  // owned, file order
  };

  Entry* findEntry(const VtStr& bone);
  bool removeEntry(const VtStr& bone);
  bool hasEffect() const;

  float factor = 1;
  VtStr root;
  VtDArray<Entry> entries;
};

template <>
struct VtBytewiseMovable<VaAMCASFScale::Entry> : std::false_type {};

void VaAMCDeleteScaleOperations(VtDArray<VaAMCASFScale::ScaleOperation*>& ops);
VaAMCASFScale* VaAMCFindASFScaleForBone(VtDArray<VaAMCASFScale>& list, const VtStr& bone);
bool VaAMCSameASFScales(const VtDArray<VaAMCASFScale>& a, const VtDArray<VaAMCASFScale>& b);

class VaAMCConstant {
 public:
  VaAMCConstant(const VtStr& n, const VtStr& b) : name(n), bone(b) {}
  virtual ~VaAMCConstant() = default;
  virtual bool isFloat() const { return false; }
  virtual bool isStr() const { return false; }
  virtual VaAMCConstant* clone() const = 0;
  VtStr name;
  VtStr bone;
};

class VaAMCFloatConstant : public VaAMCConstant {
 public:
  VaAMCFloatConstant(const VtStr& n, const VtStr& b, float v) : VaAMCConstant(n, b), value(v) {}
  bool isFloat() const override { return true; }
  VaAMCConstant* clone() const override { return new VaAMCFloatConstant(name, bone, value); }
  float value;
};

class VaAMCStrConstant : public VaAMCConstant {
 public:
  VaAMCStrConstant(const VtStr& n, const VtStr& b, const VtStr& v) : VaAMCConstant(n, b), value(v) {}
  bool isStr() const override { return true; }
  VaAMCConstant* clone() const override { return new VaAMCStrConstant(name, bone, value); }
  VtStr value;
};

typedef VtDArray<VaAMCConstant*> VaAMCConstants;

VaAMCConstant* VaAMCNewConstant(const VtStr& name, const VtStr& text, const VtStr& bone, float number);
bool VaAMCSetConstant(VaAMCConstants& constants, const VtStr& name, const VtStr& text, const VtStr& bone,
                      float number);
void VaAMCRemoveConstant(VaAMCConstants& constants, const VtStr& name, const VtStr& bone);
void VaAMCRemoveConstantAndAttribute(VaAMCConstants& constants, const VtStr& name, const VtStr& bone);
void VaAMCConstantBones(const VaAMCConstants& constants, VtDArray<VtStr>& out);

// The record in which the animation keeps a frame range.
struct VaAMCFrameRange {
  VtStr documentation;
  bool startUnknown = true;
  float start = 0;
  bool endUnknown = true;
  float end = 0;
  float rate = 0;
};

class VaAMCHeader {
 public:
  VaAMCHeader();
  VaAMCHeader(const VaASFUnit& mass, const VaASFUnit& length, const VaASFUnit& angle);
  VaAMCHeader(const VaAMCHeader& other);
  VaAMCHeader& operator=(const VaAMCHeader& other);
  ~VaAMCHeader();
  void reset();

  // Timecode specifications, scales, offsets.
  VaAMCTimecodeSpec* findTimecodeSpec(const VtStr& name, int* position = nullptr);
  void removeTimecodeSpec(const VtStr& name);
  VaAMCScale* findScale(const VtStr& bone);
  bool removeScale(const VtStr& bone);
  bool setGlobalScale(float factor);
  VaAMCTranslateOffset* findTranslateOffset(const VtStr& bone);
  VaAMCRotateOffset* findRotateOffset(const VtStr& bone);
  bool removeTranslateOffset(const VtStr& bone);
  bool removeRotateOffset(const VtStr& bone);
  // Need effectiveUnits with a known unit: false, changing nothing, without.
  bool setDefaultTranslateOffset(const VtPoint& inches);
  bool setDefaultRotateOffset(const VtPoint& radians, const VtIntArray& order);

  // :asf-scale records.
  VaAMCASFScale* findASFScale(const VtStr& root);
  bool hasASFScaleEntries() const;
  bool hasASFScaleEffect() const;
  bool removeASFScaleFactor(const VtStr& root);

  // Skeletons.
  bool loadASFs();
  void setASF(const VaASFSkeleton& s);
  void setReferenceASF(const VaASFSkeleton& s);
  void clearASF();
  void clearReferenceASF();

  // Frame range.
  void setFrameRange(const VaAMCFrameRange& r);
  void frameRange(VaAMCFrameRange& r) const;

  void rename(const VtRenameRule& rule);

  // Constants.
  VaAMCConstant* findConstant(const VtStr& name, const VtStr& bone) const;
  void removeOverride(const VtStr& name, const VtStr& bone);
  void removeBoneConstants(const VtStr& bone);
  void setBoneConstants(const VaAMCConstants& list, const VtStr& bone);
  void clearConstants();
  void clearOverrides();
  void mergeConstants(const VaAMCConstants& other, bool replace);
  VtStr constantTypeAttribute(const VtStr& name, const VtStr& bone) const;
  const char* constantType(const VtStr& name, const VtStr& bone) const;
  bool checkConstantTypes() const;

  // The header of a file up to its first sample (the :samples line of a
  // 2.x file is consumed). Unless headerOnly, the skeletons it names are
  // loaded afterwards; readASFFile false leaves the :asf file unread.
  bool read(std::istream& in, const VtStr& amcDirectory, bool headerOnly, bool readASFFile = true);
  bool write(std::ostream& out, VtExceptionHandler& handler) const;

  typedef int Difference;
  void differences(const VaAMCHeader& other, VtDArray<Difference>& out) const;
  bool operator==(const VaAMCHeader& other) const;
  bool differsOnlyByDefaults(const VaAMCHeader& other) const;
  static void allDifferences(VtDArray<Difference>& out);

  int64_t marker = 9546787;
  VtStr comments;
  float version = 1.1f;
  VtStr name;
  VtStr documentation;
  VtStr asfPath;
  VtStr referenceText;
  float samplesPerSecond = -1;
  int sampleOffset = 0;
  bool startUnknown = true;
  float start = 0;
  float end = 0;
  bool endUnknown = true;
  float rangeRate = 0;
  VaASFUnit mass{1.0f, true, 0};
  VaASFUnit length{1.0f, true, 0};
  VaASFUnit angle{1.0f, true, 0};
  VaASFUnits* effectiveUnits = nullptr;  // owned
  int dataFormat = 0;                    // 0 by position, 1 by channel
  VtDArray<VaAMCTimecodeSpec> timecodeSpecs;
  VaASFSkeleton* asf = nullptr;           // owned
  VaASFSkeleton* referenceASF = nullptr;  // owned
  VtStr directory;
  VtDArray<VaAMCScale> scales;
  VtDArray<VaAMCASFScale> asfScales;
  VtDArray<VaAMCTranslateOffset> translateOffsets;
  VtDArray<VaAMCRotateOffset> rotateOffsets;
  VaAMCConstants constants;  // owned
  VaAMCConstants overrides;  // owned

 private:
  void freeOwned();
};

class VaAMCBoneIndex {
 public:
  void setNames(const VtArray<VtStr>& list);
  // The first position of the name in any case, or -1.
  int positionOf(const char* name) const;
  void clear() {
    names.clear();
    positions.clear();
  }
  VtDArray<VtStr> names;
  std::map<std::string, int> positions;  // upper-cased name -> first position
};

class VaAMCSample {
 public:
  VaAMCSample() = default;
  VaAMCSample(const VaAMCSample& other) = default;
  VaAMCSample(VaAMCSample&& other) = default;
  VaAMCSample& operator=(const VaAMCSample& other) = default;
  VaAMCSample& operator=(VaAMCSample&& other) = default;

  void bind(const VaAMCBoneIndex& boneIndex);
  void setDOFGroups(const VtArray<VaAMCDOFGroup>& list);
  void setDOFGroupCount(int n);
  VaAMCDOFGroup* dofGroup(const char* name);
  bool hasSubframe() const;
  bool write(std::ostream& out, const VaAMCData& data, VtExceptionHandler& handler) const;
  bool checkValues(const VaAMCData& data, VtExceptionHandler& handler) const;
  // Reads one sample; number is the sample number read already (INT_MIN:
  // read it here) and next receives the number that begins the next one
  // (INT_MIN at the end of the input). growIndex lets new names join the
  // index (the first sample of a file).
  bool read(std::istream& in, VaAMCData& data, VaAMCBoneIndex& index, bool growIndex, bool* adjusted,
            int number, int* next);

  VaAttributes attributes;
  const VaAMCBoneIndex* index = nullptr;
  int number = 0;
  VtDArray<VaAMCTimecodeValue> timecodes;
  VtDArray<VaAMCDOFGroup> groups;
};

template <>
struct VtBytewiseMovable<VaAMCSample> : std::false_type {};

int VaAMCSampleCompare(const VaAMCSample& a, const VaAMCSample& b);

class VaAMCData {
 public:
  VaAMCData() = default;
  VaAMCData(const VaAMCData& other) { *this = other; }
  VaAMCData& operator=(const VaAMCData& other);
  void clear();

  void setBoneNames(const VtArray<VtStr>& names);
  void setSamples(const VtArray<VaAMCSample>& list);
  VaAMCSample* appendSample(int number);
  int sampleIndex(int number) const;
  VaAMCSample* sample(int number);
  int nextSample(int number, int n) const;
  int previousSample(int number, int n) const;
  int nearestSample(int number, int direction) const;
  int deleteSamples(const VtArray<int>& numbers, bool renumber);
  int cropSamples(int first, int last, bool renumber);
  void clearSubframes(const VtStr& stream);
  void keepSubframes(const VtArray<VtStr>& streams);
  void subframeStreams(VtDArray<VtStr>& out) const;
  bool checkValues(VtExceptionHandler& handler) const;
  void rename(const VtRenameRule& rule);

  // Whole files. readASFFile false leaves a named :asf file unread.
  bool read(const char* path, float skipFraction = 0);
  bool readStream(std::istream& in, const VtStr& directory, float skipFraction = 0, bool readASFFile = true);
  bool readFrom(std::istream& in, const VtStr& directory, int limit, float skipFraction,
                bool readASFFile = true);
  // The header and the first sample only; the rest of the input is read away.
  bool readFirstSample(std::istream& in, const VtStr& directory);
  bool readFirstSample(const char* path);
  // Saves through the compressed stream: a refused or failed save keeps the
  // old file.
  bool write(const char* path, VtExceptionHandler& handler) const;
  bool write(std::ostream& out, VtExceptionHandler& handler) const;

  // Binding to a skeleton: effective units, :asf-scale check, value kinds.
  bool bindASF(const VaASFSkeleton& skeleton);
  bool convertValueTypes(const VaASFSkeleton& skeleton);

  VaAMCHeader header;
  VaAMCBoneIndex boneIndex;
  VtDArray<VaAMCSample> samples;

 private:
  void bindAll();
};

void VaAMCAddNodeChannels(std::map<std::string, std::pair<VtDArray<VtStr>, VtDArray<VtStr>>>& channels,
                          const VaASFNode& node);

// Value text helpers.
void VaWriteTransformKind(std::ostream& out, int kind);
bool VaAMCReadTimecodeValue(VaAMCTimecodeValue& value, std::istream& in, const VaAMCTimecodeSpec& spec,
                            bool* adjusted);
bool VaAMCReadTimecodeWord(VaAMCTimecodeValue& value, const VtStr& word, const VaAMCTimecodeSpec& spec,
                           bool* adjusted);
void VaAMCWriteConstantLine(std::ostream& out, const VtStr& name, const VaAMCConstant& constant,
                            const VtArray<VtStr>& bones);
bool VaAMCReadConstants(std::istream& in, VaAMCConstants& constants, bool overrides);
bool VaAMCReadQuotedString(std::istream& in, VtStr& result);
bool VaAMCTakeWord(VtStr& text, VtStr& word);
bool VaAMCIsInteger(const char* text, int* value = nullptr);
float VaAMCParseFactor(const VtStr& text, const char* what, const char* section);
bool VaAMCParseScaleLine(float* factor, VtStr& bone, const VtStr& text, const char* section);
bool VaAMCParseXYZ(VtStr& text, float* x, float* y, float* z);
// Passes over one sample whose number was read already (INT_MIN: read it
// here); the next sample's number goes to next.
bool VaAMCSkipSample(std::istream& in, int number, int* next);
// Names in set order, single blanks between.
VtStr VaAMCJoinNames(const std::set<std::string>& names);
void VaAMCWarnMissingAttributeValues(const std::set<std::string>& names, const char* typeWord);
// Most root and bone names the first sample of a file may hold: every later
// sample holds one group per name.
constexpr int VaAMCMaxBoneNames = 10000;

// The absolute directory of a path, or the working directory.
VtStr VaAMCDirectoryOf(const VtStr& path);
