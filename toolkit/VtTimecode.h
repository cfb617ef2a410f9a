#pragma once
// SMPTE-style timecodes packed into one int:
//   (((hours * 60 + minutes) * 60 + seconds) * 157 + frames) * 158 + fps
// frames 0-156, fps 0-157 (0: no rate). Unpacked timecodes are five ints:
// hours, minutes, seconds, frames, fps. Drop-frame counting is that of
// 29.97 fps timecode and assumes a nominal fps of 30.
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

typedef int VtTimecode;
// The largest frame rate a timecode carries, and so the largest a text may give.
constexpr int kVtTimecodeMaxFps = 157;

// Field codes; messages name the fields "hour", "minute", "second", "frame".
enum VtTimecodeField { VT_TC_HOURS = 1, VT_TC_MINUTES = 2, VT_TC_SECONDS = 3, VT_TC_FRAMES = 4 };

// Standard timecode rates, ascending by value. VT_TC_RATE_NONE means no rate.
enum VtTimecodeRate {
  VT_TC_RATE_23_976 = 0,
  VT_TC_RATE_24 = 1,
  VT_TC_RATE_25 = 2,
  VT_TC_RATE_29_97 = 3,
  VT_TC_RATE_29_97_DF = 4,
  VT_TC_RATE_30 = 5,
  VT_TC_RATE_47_952 = 6,
  VT_TC_RATE_48 = 7,
  VT_TC_RATE_59_94 = 8,
  VT_TC_RATE_60 = 9,
  VT_TC_RATE_NONE = 11
};

// Packing and fields.
void VtPackTimecode(const int unpacked[5], VtTimecode* packed);
void VtUnpackTimecode(VtTimecode packed, int unpacked[5]);
int VtTimecodeFps(VtTimecode packed);
void VtSetTimecodeFps(VtTimecode* packed, int fps);
int VtTimecodeFieldIndex(int code);  // code - 1; aborts outside 1-4
int VtTimecodeFieldCode(int index);  // index + 1; aborts outside 0-3
const char* VtTimecodeFieldName(int code);
int VtTimecodeFieldMax(int code, int fps);  // frames: fps - 1, or 156 without a rate
bool VtTimecodeFieldValid(const int unpacked[5], int code);
bool VtTimecodeValid(const int unpacked[5]);
void VtTimecodeIncrement(int unpacked[5], int fps);
void VtTimecodeDecrement(int unpacked[5], int fps);
void VtTimecodeCarry(int unpacked[5], int fps);

// Frames, seconds and comparison. Frame arithmetic needs an fps above 0.
int VtTimecodeToFrames(const int unpacked[5], int fps, bool dropFrame);
void VtTimecodeFromFrames(int unpacked[5], int frames, int fps, bool dropFrame);
void VtTimecodeFromSeconds(int unpacked[5], int fps, double seconds);
double VtTimecodeToSeconds(const int unpacked[5], int fps);
VtTimecode VtAddTimecodeFrames(VtTimecode packed, int frames);
int VtCompareTimecodes(VtTimecode first, VtTimecode second);  // the fps is ignored
// first - second in seconds, brought into [-43200, 43200].
double VtTimecodeDifference(VtTimecode first, VtTimecode second);
double VtTimecodeDifference(VtTimecode first, VtTimecode second, int fps);

// Text: "hh:mm:ss:ff" (';' before the frames for drop frame), then the
// fraction (when not -1) from its decimal point on with four decimals, then
// "/fps" when asked for and known.
VtStr VtFormatTimecodeFields(const int unpacked[5], bool dropFrame, bool showFps, float fraction);
VtStr VtFormatTimecode(VtTimecode packed, bool dropFrame, bool showFps, float fraction);
VtStr VtTimecodeToStr(VtTimecode packed, bool showFps);
// Parses "hh:mm:ss:ff[.fraction][/fps]" (';' before the frames sets drop
// frame). Messages go to the global chain only when report is set.
bool VtParseTimecodeFields(const char* text, int unpacked[5], float* fraction, bool* dropFrame, bool report);
bool VtParseTimecode(const char* text, VtTimecode* packed, bool report);
bool VtParseTimecode(const char* text, VtTimecode* packed, float* fraction, bool* dropFrame, bool report);
// The timecode reached at frame when the text's timecode holds at referenceFrame.
VtTimecode VtTimecodeAtFrame(const char* text, bool dropFrame, int referenceFrame, int frame, float* fraction,
                             float timecodeRate, float sampleRate);

// Rates.
float VtTimecodeRateValue(int code);
const char* VtTimecodeRateName(int code);  // null for no rate
void VtTimecodeRateInfo(float* value, bool* dropFrame, int code);
int VtTimecodeRateFromName(const VtStr& name);
int VtFindTimecodeRate(bool dropFrame, bool exact, float rate);
float VtStandardTimecodeRate(bool dropFrame, float rate);

// A position between frames: the timecode and the part of a frame past it.
struct VtFractionalTimecode {
  VtTimecode timecode = 0;
  float fraction = 0.0f;

  VtFractionalTimecode() = default;
  VtFractionalTimecode(VtTimecode tc, float f) : timecode(tc), fraction(f) {}
  bool operator<(const VtFractionalTimecode& o) const {
    return timecode != o.timecode ? timecode < o.timecode : fraction < o.fraction;
  }
  bool operator==(const VtFractionalTimecode& o) const {
    return timecode == o.timecode && fraction == o.fraction;
  }
  bool operator!=(const VtFractionalTimecode& o) const { return !(*this == o); }
};

// A frame that already carries a timecode.
struct VtTimecodeFrame {
  VtTimecode timecode = 0;
  int frame = 0;
};

// second is first or one frame later.
void VtInterpolateTimecode(VtTimecode* timecode, float* fraction, VtTimecode first, VtTimecode second,
                           float firstFraction, float secondFraction, float t);

// Maps frame numbers of a sequence sampled at sampleRate onto timecodes
// running at timecodeRate, with start holding at referenceFrame.
class VtTimecodeMapping {
 public:
  VtTimecodeMapping(const VtFractionalTimecode& start, int referenceFrame, float timecodeRate,
                    float sampleRate)
      : timecodeRate(timecodeRate), sampleRate(sampleRate), start(start), referenceFrame(referenceFrame) {}

  VtFractionalTimecode timecodeAt(int frame) const;
  // Pairs whose timecode (fps ignored) is not the one this mapping gives their frame.
  int countMismatches(const VtArray<VtTimecodeFrame>& pairs) const;

  float timecodeRate;
  float sampleRate;
  VtFractionalTimecode start;
  int referenceFrame;
};

// Sorted, duplicate-free start timecodes (at frame 1) that the pairs suggest.
VtDArray<VtFractionalTimecode> VtTimecodeCandidates(const VtArray<VtTimecodeFrame>& pairs, float timecodeRate,
                                                    float sampleRate);
// The candidate that explains the most pairs (the greatest among equals).
VtFractionalTimecode VtFitTimecode(const VtArray<VtTimecodeFrame>& pairs, float timecodeRate,
                                   float sampleRate);

// One timecode stream of an animation.
class VtTimecodeStream {
 public:
  static constexpr int kValidMarker = 8562479;

  VtTimecodeStream() = default;
  VtTimecodeStream(const VtTimecodeStream& other);
  VtTimecodeStream& operator=(const VtTimecodeStream& other);
  ~VtTimecodeStream();

  bool operator==(const VtTimecodeStream& other) const;
  bool operator!=(const VtTimecodeStream& other) const { return !(*this == other); }

  // Frames per second from the rate table; drop frame 1 for 29.97df, else 0.
  void setRateCode(int code);
  // VT_TC_RATE_NONE when the rate or the drop-frame flag is not given.
  int rateCode() const;

  int validMarker = kValidMarker;
  VtStr name;
  VtDArray<VtStr> bodyNames;
  float spareFloat = 0.0f;  // carried along and compared, not interpreted
  int spareInt = 0;
  float framesPerSecond = 0.0f;  // 0: not given
  int dropFrame = -1;            // -1 not given, 0 no, 1 yes
  bool spareFlag = false;
};
