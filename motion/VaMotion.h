#pragma once
// The animation of one skeleton model: frames kept in ascending id order
// (ids may have gaps), the number of system variables every frame holds,
// motion attributes by key ("FRAME_RATE", "TIMECODE_RATE", ...) and the kind
// of system-variable file it was read from and is written as.
#include <iosfwd>
#include <map>
#include <utility>
#include <vector>

#include "motion/VaFrame.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtSortedSet.h"

class VtExceptionHandler;
class VaASFSkeleton;
class VaAMCData;
class VaAMCHeader;

// One analysed variable of the solver's output.
struct VaAnalyzedSysVar {
  float value = 0.0f;
};

// A frame of the solver's output: its id and a record per system variable, in order.
struct VaAnalyzedFrame {
  int frameId = 0;
  VtDArray<VaAnalyzedSysVar> sysVars;
};

enum VaMotionFileKind { VA_MOTION_FILE_INVALID = 0, VA_MOTION_FILE_TEXT = 1, VA_MOTION_FILE_BINARY = 2 };

// 0: at equal distance the next frame, 1: the previous one.
enum VaSearchDirection { VA_SEARCH_NEXT = 0, VA_SEARCH_PREVIOUS = 1 };

typedef std::map<VtStr, VtStr> VaMotionAttributes;

class VaMotion {
 public:
  VaMotion();
  VaMotion(int numSysVars, int count);
  explicit VaMotion(const VaAnalyzedFrame& frame);
  VaMotion(const VaMotion& other);
  VaMotion& operator=(const VaMotion& other);
  ~VaMotion();

  void clear();
  bool isEmpty() const { return frames.count() == 0; }
  bool isValid() const;
  bool operator==(const VaMotion& other) const;
  bool operator!=(const VaMotion& other) const { return !(*this == other); }

  int frameCount() const { return frames.count(); }
  // Checks every frame; every frame passes.
  bool checkFrames() const {
    for (const VaFrame* f : frames)
      if (f) f->check();
    return true;
  }
  int numSysVars() const { return numSysVars_; }
  VaFrame* frameAt(int index) const { return frames[index]; }
  int firstFrameId() const { return frames.count() ? frames[0]->id : -1; }
  int lastFrameId() const { return frames.count() ? frames.last()->id : -1; }

  // Finding frames.
  // The first index whose frame id is not below id.
  static int lowerBound(const VtArray<VaFrame*>& frames, int id);
  VaFrame* findFrame(int id, int* index) const;
  VaFrame* frame(int id) const;
  int nextFrameId(int id, int n) const;
  int previousFrameId(int id, int n) const;
  int nearestFrameId(int id, int direction) const;
  int countFramesInRange(int a, int b) const;
  int lastIdOfRun(int id) const;
  int firstUnusedIdAfter(int id) const;
  void missingFrameIds(int a, int b, VtIntArray& out) const;

  // Adding and changing frames.
  VaFrame* insertFrame(const VaFrame& frame);
  VaFrame* appendFrame(const VaFrame& frame);
  VaFrame* updateFrame(const VaFrame& frame);
  void changeFrameId(int id, int newId);
  void setNumSysVars(int n);
  void remapSysVars(const VtIntArray& map);
  void shiftFrameIds(int a, int b, int offset);
  void renumberFrames(int first, int last, const VtIntArray& newIds, bool byPosition);
  void reverseFrameRange(int a, int b);
  void copyFramesInto(int a, int b, VaMotion& destination) const;
  int copyFrameRange(VaMotion& destination, int a, int b) const;
  void appendFramesFrom(const VaMotion& other, int firstId);
  int appendFramesAfterEnd(const VaMotion& other);
  void mergeFrames(VaMotion& other);
  bool setAnalyzedFrame(const VaAnalyzedFrame& frame);

  // Deleting frames; each returns the number of listed ids consumed.
  int deleteFrames(const VtIntArray& ids, bool renumber);
  int deleteFrame(int id, bool renumber);
  int deleteOddFrames(int a, int b, bool renumber);
  int deleteEvenFrames(int a, int b, bool renumber);
  int deleteEveryNthFrame(int a, int b, int step, bool renumber);
  int cropFrames(int x, int y, bool renumber);

  // Motion attributes.
  VtStr attribute(const VtStr& key) const;
  void setAttribute(const VtStr& key, const VtStr& value);
  void setAttributes(const VaMotionAttributes& map);
  const VaMotionAttributes& attributes() const { return attributes_; }
  bool getFrameRate(float* rate) const;
  bool getTimecodeRate(float* rate) const;
  void setFrameRate(float rate);
  void setTimecodeRate(float rate);
  void removeFrameRate();
  void removeTimecodeRate();

  // Attributes of all frames.
  void removeFrameAttribute(const VtStr& tag);
  std::vector<VtStr> frameAttributeTags(bool leaveOutSystemTags) const;

  // Size figures.
  int frameByteSize() const { return 4 * (numSysVars_ + 7); }
  long long byteSize() const { return byteSize(frames.count(), numSysVars_); }
  static long long byteSize(int frameCount, int numSysVars) {
    return (long long)frameCount * 4 * ((long long)numSysVars + 7);
  }

  // Timecode streams and sub-frame positions.
  void collectTimecodeStreams(VaStreamNameSet& streams) const;
  bool hasTimecodeStream(const VtStr& stream) const;
  void restripeSubframes(const VtStr& stream);
  void restripeAllSubframes();
  bool restripeTimecode(int closeness, VtExceptionHandler& handler, float timecodeRate, float frameRate);
  VtNullable<std::pair<int, int>> frameRangeForTimecodes(VtTimecode start, VtTimecode end) const;

  // System-variable files.
  bool readFile(const VtStr& path);
  bool writeFile(const VtStr& path, VtExceptionHandler& handler) const;
  bool read(std::istream& in);
  bool readBody(std::istream& in);
  bool write(std::ostream& out, VtExceptionHandler& handler) const;
  bool writeBody(std::ostream& out, VtExceptionHandler& handler) const;
  bool writeTextBody(std::ostream& out, VtExceptionHandler& handler) const;
  bool writeBinaryBody(std::ostream& out, VtExceptionHandler& handler) const;
  bool readText(std::istream& in);
  bool readBinary(std::istream& in);
  bool readFrame(std::istream& in, int index, bool timecodeFlag, int frameSize);
  bool readPredictionFile(const VtStr& path);

  // ASF/AMC motions; defined with the AMC conversion in interchange/.
  // Adds the AMC's frames, replacing frames of the same id; the skeleton is
  // the given one, else the AMC's own, else its reference one. Failures go
  // on the process-wide chain, which the caller tests.
  void setFromAMC(const VaASFSkeleton* skeleton, VaAMCData& amc, bool withAttributes);
  // Reads the file and converts it; the header and the timecode streams go
  // out only after both succeed, each when given.
  bool readAMCFile(const char* path, const VaASFSkeleton* skeleton, VaAMCHeader* headerOut,
                   VtDArray<VtTimecodeStream>* streamsOut, float skipFraction);
  // Derives sub-frame fractions for every stream of the AMC whose flag
  // stayed clear during a conversion.
  void estimateMissingSubframes(const VaAMCData& amc, const VtDArray<bool>& subframeFlags);

  VaMotionFileKind kind = VA_MOTION_FILE_TEXT;
  VtDArray<VaFrame*> frames;

 private:
  friend class VaMotionReader;
  void deleteAllFrames();
  // Stores a frame read at index, refusing a repeated id; false after a message.
  bool storeReadFrame(VaFrame* f, int index);
  void dropReadIds();

  int numSysVars_ = 0;
  VtSortedSet* readIds_ = nullptr;
  // While the ids read so far ascend, the frames themselves tell repeats;
  // the set is filled from them once an id comes out of order.
  bool readIdsFilled_ = false;
  VaMotionAttributes attributes_;
};

// Header, counts and frame helpers of the system-variable files.
bool VaReadSysVarHeader(std::istream& in, double* version, int* kind);
bool VaReadPredictionHeader(std::istream& in, double* version);
bool VaWriteSysVarHeader(std::ostream& out, int kind, VtExceptionHandler& handler);
bool VaReadSysVarCounts(std::istream& in, int* frameCount, int* numSysVars, int kind);
bool VaReadSysVarFileCounts(const VtStr& path, int* frameCount, int* numSysVars);
bool VaReadSysVarFileHeader(const VtStr& path, double* version, int* kind);
bool VaIsPredictionFile(const VtStr& path);
bool VaReadSysVarFileFrameIds(const VtStr& path, VtIntArray& ids);
bool VaSysVarFileHasFrame(const VtStr& path, int id);
bool VaWriteFramesText(std::ostream& out, const VaMotion& motion);
// Lines of key, ':' and value until the end of the stream; an empty map when the tag reader fails.
VaMotionAttributes VaReadMotionAttributes(std::istream& in);
void VaWriteMotionAttributes(std::ostream& out, const VaMotionAttributes& attributes);

// Bounds on the counts a file may announce.
constexpr int VaMaxSysVarFileFrames = VaFrame::kMaxId;
constexpr int VaMaxSysVars = 1000000;
