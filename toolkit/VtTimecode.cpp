/*
 * Converts timecodes between a packed int, five separate fields, frame counts, seconds and text,
 * and relates them to the frames of sampled sequences. Arithmetic unpacks into the five-int array,
 * goes through a frame count and packs again; parsing fills the same array and packs it last.
 * Fitting builds on this: each known pair of timecode and frame proposes a start, and the start
 * that contradicts the fewest pairs wins. Rates come from one table indexed by rate code.
 */
#include "toolkit/VtTimecode.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSortedSet.h"

namespace {

// Weights of hours, minutes, seconds and frames: 60 * 157 = 9420 and 60 * 9420 = 565200. The fps
// is one more digit, of base 158, below them. The largest valid timecode, 23:59:59:156 at 157 fps,
// packs to 2143238399 and still fits a 32-bit int.
const int kFieldScale[4] = {565200, 9420, 157, 1};
const int kMaxFps = kVtTimecodeMaxFps;
const int kRateCount = 10;

struct RateEntry {
  const char* name;
  float value;
};

// The index is the VtTimecodeRate code, so table and enum must change together. The searches below
// rely on the ascending values. Only the drop-frame flag tells the two 29.97 entries apart.
const RateEntry kRates[kRateCount] = {{"23.976", 24.0f / 1.001f},
                                      {"24", 24.0f},
                                      {"25", 25.0f},
                                      {"29.97", 30.0f / 1.001f},
                                      {"29.97df", 30.0f / 1.001f},
                                      {"30", 30.0f},
                                      {"47.952", 48.0f / 1.001f},
                                      {"48", 48.0f},
                                      {"59.94", 60.0f / 1.001f},
                                      {"60", 60.0f}};

void checkFieldCode(int code) {
  if (code == 0) {
    fputs("Invalid timecode part.\n", stderr);
    abort();
  }
  if (code < 1 || code > 4) abort();
}

// Nominal integer frames per second of a rate given as a float.
int roundedFps(float rate) { return static_cast<int>(std::lround(rate)); }

}  // namespace

// ---------------------------------------------------------------- packing and fields

void VtPackTimecode(const int u[5], VtTimecode* packed) {
  *packed = (u[0] * kFieldScale[0] + u[1] * kFieldScale[1] + u[2] * kFieldScale[2] + u[3]) * 158 + u[4];
}

// Takes the digits off from the low end: 01:00:00:00 at 24 fps is 565200 * 158 + 24 = 89301624,
// where % 158 gives 24 and / 158 gives 565200, one hour with no rest.
void VtUnpackTimecode(VtTimecode packed, int u[5]) {
  u[4] = packed % 158;
  int rest = packed / 158;
  for (int i = 0; i < 4; ++i) {
    u[i] = rest / kFieldScale[i];
    rest %= kFieldScale[i];
  }
}

int VtTimecodeFps(VtTimecode packed) { return packed % 158; }

// The frame number is kept, not converted to the new rate. fps has to stay within 0-157, as 158
// would spill over into one more frame.
void VtSetTimecodeFps(VtTimecode* packed, int fps) {
  int u[5];
  VtUnpackTimecode(*packed, u);
  u[4] = fps;
  VtPackTimecode(u, packed);
}

int VtTimecodeFieldIndex(int code) {
  checkFieldCode(code);
  return code - 1;
}

int VtTimecodeFieldCode(int index) {
  if (index < 0 || index > 3) abort();
  return index + 1;
}

const char* VtTimecodeFieldName(int code) {
  static const char* const names[4] = {"hour", "minute", "second", "frame"};
  return names[VtTimecodeFieldIndex(code)];
}

// Codes above 4 give 0 before the index lookup could abort on them; codes below 1 still abort.
int VtTimecodeFieldMax(int code, int fps) {
  if (code > 4) return 0;
  switch (VtTimecodeFieldIndex(code)) {
    case 0:
      return 23;
    case 1:
    case 2:
      return 59;
    default:
      return fps > 0 ? fps - 1 : 156;
  }
}

bool VtTimecodeFieldValid(const int u[5], int code) {
  int v = u[VtTimecodeFieldIndex(code)];
  return v >= 0 && v <= VtTimecodeFieldMax(code, u[4]);
}

bool VtTimecodeValid(const int u[5]) {
  for (int code = 1; code <= 4; ++code)
    if (!VtTimecodeFieldValid(u, code)) return false;
  return true;
}

// Stops at the first field that does not overflow. Hours wrap without a carry: 23:59:59:23 at 24
// fps becomes 00:00:00:00, and the decrement goes back the same way. Neither skips drop-frame
// numbers.
void VtTimecodeIncrement(int u[5], int fps) {
  const int limit[3] = {fps, 60, 60};
  for (int i = 3; i >= 1; --i) {
    if (++u[i] < limit[3 - i]) return;
    u[i] = 0;
  }
  u[0] = u[0] >= 23 ? 0 : u[0] + 1;
}

void VtTimecodeDecrement(int u[5], int fps) {
  const int largest[3] = {fps - 1, 59, 59};
  for (int i = 3; i >= 1; --i) {
    if (--u[i] >= 0) return;
    u[i] = largest[3 - i];
  }
  u[0] = u[0] <= 0 ? 23 : u[0] - 1;
}

// Normalizes a field-by-field sum. One unit at most is carried out of each field, which is enough
// for the sum of two valid timecodes: at 24 fps 24:70:70:30 becomes 01:11:11:06. The carry out of
// the hours is dropped.
void VtTimecodeCarry(int u[5], int fps) {
  const int largest[4] = {23, 59, 59, fps - 1};
  int carry = 0;
  for (int i = 3; i >= 0; --i) {
    u[i] += carry;
    carry = 0;
    if (u[i] > largest[i]) {
      u[i] -= largest[i] + 1;
      carry = 1;
    }
  }
}

// ---------------------------------------------------------------- frames and seconds

int VtTimecodeToFrames(const int u[5], int fps, bool dropFrame) {
  int n = fps * (u[0] * 3600 + u[1] * 60 + u[2]) + u[3];
  // Takes away the two numbers skipped each minute and gives them back every tenth minute. At 30
  // fps 00:01:00;02 is nominally 1802 and becomes 1800; 00:10:00;00 becomes 18000 + 20 - 2 * 10 -
  // 18 = 17982.
  if (dropFrame) n = n + 2 * (n / 18000) - 2 * (n / 1800);
  return n;
}

void VtTimecodeFromFrames(int u[5], int n, int fps, bool dropFrame) {
  if (fps <= 0) {
    // No rate to count with: nothing sensible to divide by.
    u[0] = u[1] = u[2] = u[3] = 0;
    u[4] = fps < 0 ? 0 : fps;
    return;
  }
  // A negative count moves up by one day: -1 at 24 fps becomes 2073599, or 23:59:59:23. Only one
  // day is added, so n must not lie further back than that.
  if (n < 0) n += fps * 86400;
  // Puts the skipped numbers back: ten minutes hold 17982 real frames, a minute with a skip 1798.
  // Frame 1799 stays 00:00:59;29, while 1800 gains 2 and gives 00:01:00;02. At the start of a
  // ten-minute block the - 2 goes negative, but the division truncates it to 0.
  if (dropFrame) n += 18 * (n / 17982) + 2 * ((n % 17982 - 2) / 1798);
  int seconds = n / fps;
  u[3] = n % fps;
  u[0] = seconds / 3600;
  u[1] = (seconds / 60) % 60;
  u[2] = seconds % 60;
  u[4] = fps;
}

// Rounding down also holds below zero: -0.01 s at 24 fps is frame -1, which wraps to 23:59:59:23.
void VtTimecodeFromSeconds(int u[5], int fps, double seconds) {
  VtTimecodeFromFrames(u, static_cast<int>(std::floor(fps * seconds)), fps, false);
}

double VtTimecodeToSeconds(const int u[5], int fps) {
  return u[0] * 3600.0 + u[1] * 60.0 + u[2] + u[3] / static_cast<double>(fps);
}

VtTimecode VtAddTimecodeFrames(VtTimecode packed, int frames) {
  int u[5];
  VtUnpackTimecode(packed, u);
  const int fps = u[4];
  // A timecode without a rate comes back unchanged, so a caller that wants it moved must set the
  // fps first.
  if (fps <= 0) return packed;
  VtTimecodeFromFrames(u, VtTimecodeToFrames(u, fps, false) + frames, fps, false);
  VtTimecode out;
  VtPackTimecode(u, &out);
  return out;
}

int VtCompareTimecodes(VtTimecode first, VtTimecode second) {
  int a[5], b[5];
  VtUnpackTimecode(first, a);
  VtUnpackTimecode(second, b);
  // Goes field by field because comparing the packed ints would let the fps decide between equal
  // times.
  for (int i = 0; i < 4; ++i) {
    if (a[i] < b[i]) return -1;
    if (a[i] > b[i]) return 1;
  }
  return 0;
}

namespace {

// Takes the shorter way round midnight: 00:00:01 minus 23:59:59 is -86398 s and becomes 2 s. One
// step is enough for two times within a day.
double wrapToHalfDay(double d) {
  if (d > 43200.0) return d - 86400.0;
  if (d < -43200.0) return d + 86400.0;
  return d;
}

}  // namespace

double VtTimecodeDifference(VtTimecode first, VtTimecode second) {
  int a[5], b[5];
  VtUnpackTimecode(first, a);
  VtUnpackTimecode(second, b);
  // Each side uses its own rate, which must be above 0: frame 12 at 24 fps and frame 15 at 30 fps
  // differ by 0.
  return wrapToHalfDay(VtTimecodeToSeconds(a, a[4]) - VtTimecodeToSeconds(b, b[4]));
}

double VtTimecodeDifference(VtTimecode first, VtTimecode second, int fps) {
  int a[5], b[5];
  VtUnpackTimecode(first, a);
  VtUnpackTimecode(second, b);
  return wrapToHalfDay(VtTimecodeToSeconds(a, fps) - VtTimecodeToSeconds(b, fps));
}

// ---------------------------------------------------------------- text

VtStr VtFormatTimecodeFields(const int u[5], bool dropFrame, bool showFps, float fraction) {
  VtStr s;
  s.format("%02d:%02d:%02d%c%02d", u[0], u[1], u[2], dropFrame ? ';' : ':', u[3]);
  // Only the part from the point on is appended: 0.25 prints as "0.2500" and adds ".2500".
  if (fraction != -1.0f) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%.4f", fraction);
    if (const char* point = strchr(buffer, '.')) s += point;
  }
  if (showFps && u[4] > 0) s.appendFormat("/%d", u[4]);
  return s;
}

VtStr VtFormatTimecode(VtTimecode packed, bool dropFrame, bool showFps, float fraction) {
  int u[5];
  VtUnpackTimecode(packed, u);
  return VtFormatTimecodeFields(u, dropFrame, showFps, fraction);
}

VtStr VtTimecodeToStr(VtTimecode packed, bool showFps) {
  return VtFormatTimecode(packed, false, showFps, -1.0f);
}

namespace {

// The frame rate after the first '/', or 0 without one; false after a message.
bool parseRate(const char* slash, int* fps, bool report) {
  const char* text = slash + 1;
  if (!*text) {
    if (report) VtReportError("No value given for timecode frame rate.");
    return false;
  }
  int v = 0;
  if (!VtStr(text).toInt(&v) || v <= 0) {
    if (report) VtReportError("Invalid value \"%s\" given for timecode frame rate.", text);
    return false;
  }
  if (v > kMaxFps) {
    if (report) VtReportError("The timecode frame rate cannot be greater than %d.", kMaxFps);
    return false;
  }
  *fps = v;
  return true;
}

// Reads one number at p and moves p past it; on failure p and *value stay as they were.
bool parseField(const char*& p, int code, int fps, int* value, bool report) {
  const char* name = VtTimecodeFieldName(code);
  if (!*p) {
    if (report) VtReportError("No value given for %s.", name);
    return false;
  }
  // strtol would skip leading space, so "01: 2" has to be turned away here.
  if (isspace(static_cast<unsigned char>(*p))) {
    if (report) VtReportError("Invalid character ' ' in timecode.");
    return false;
  }
  char* end = nullptr;
  long v = strtol(p, &end, 10);
  if (end == p) {
    const char* colon = strchr(p, ':');
    VtStr bad = colon ? VtStr(p, static_cast<int>(colon - p)) : VtStr(p);
    if (report) {
      if (bad.length() > 0)
        VtReportError("Invalid value (%s) for %s.", bad.chars(), name);
      else
        VtReportError("No value given for %s.", name);
    }
    return false;
  }
  const int largest = VtTimecodeFieldMax(code, fps);
  if (v < 0 || v > largest) {
    if (report) VtReportError("Invalid value (%ld) for %s.  Valid range of value is 0-%d.", v, name, largest);
    return false;
  }
  *value = static_cast<int>(v);
  p = end;
  return true;
}

}  // namespace

// Fields are stored as they are read, so after a failure u holds those before the bad one, which
// VtTimecodeAtFrame counts on. "01:02:03;04.25/30" gives 1, 2, 3, 4 and 30, drop frame and a
// fraction of 0.25.
bool VtParseTimecodeFields(const char* text, int u[5], float* fraction, bool* dropFrame, bool report) {
  int fps = 0;
  *fraction = -1.0f;
  *dropFrame = false;
  if (!text) text = "";
  const char* slash = strchr(text, '/');
  // The rate stands last in the text but is read first, because it limits the frames field.
  if (slash && !parseRate(slash, &fps, report)) return false;
  const VtStr body = slash ? VtStr(text, static_cast<int>(slash - text)) : VtStr(text);
  const char* p = body.chars();

  for (int code = VT_TC_HOURS; code <= VT_TC_FRAMES; ++code) {
    if (!parseField(p, code, fps, &u[code - 1], report)) return false;
    if (code == VT_TC_FRAMES || !*p) continue;  // a missing next field is reported by its own turn
    const bool ok = *p == ':' || (code == VT_TC_SECONDS && *p == ';');
    if (!ok) {
      if (report)
        VtReportError("Expecting separator character '%c' after %s.", *p, VtTimecodeFieldName(code));
      return false;
    }
    if (*p == ';') *dropFrame = true;
    ++p;
  }

  if (*p == '.') {
    float f = 0.0f;
    if (!(VtStr("0") + p).toFloat(&f)) {
      if (report) VtReportError("Invalid value \"%s\" for timecode fraction.", p);
      return false;
    }
    *fraction = f;
  } else if (*p) {
    if (report) VtReportError("Unexpected extra characters \"%s\" in timecode.", p);
    return false;
  }
  u[4] = fps;
  return true;
}

bool VtParseTimecode(const char* text, VtTimecode* packed, float* fraction, bool* dropFrame, bool report) {
  int u[5] = {0, 0, 0, 0, 0};
  if (!VtParseTimecodeFields(text, u, fraction, dropFrame, report)) return false;
  VtPackTimecode(u, packed);
  return true;
}

bool VtParseTimecode(const char* text, VtTimecode* packed, bool report) {
  float fraction;
  bool dropFrame;
  return VtParseTimecode(text, packed, &fraction, &dropFrame, report);
}

VtTimecode VtTimecodeAtFrame(const char* text, bool dropFrame, int referenceFrame, int frame, float* fraction,
                             float timecodeRate, float sampleRate) {
  // Sequence frames turned into timecode frames: 12 frames at 120 per second and a timecode rate
  // of 24 give 12 * 24 / 120 = 2.4, two whole frames and a fraction of 0.4. Before the reference
  // frame, rounding down splits -0.4 into -1 and 0.6.
  const double offset = static_cast<double>(frame - referenceFrame) * timecodeRate / sampleRate;
  const double whole = std::floor(offset);
  int u[5] = {0, 0, 0, 0, 0};
  float ignoredFraction;
  bool ignoredDrop;
  VtParseTimecodeFields(text, u, &ignoredFraction, &ignoredDrop, false);  // fields read so far count
  const int fps = roundedFps(timecodeRate);
  // The rounded timecodeRate replaces any rate in the text; 29.97 counts 30 frames to a second.
  u[4] = fps;
  VtTimecodeFromFrames(u, VtTimecodeToFrames(u, fps, dropFrame) + static_cast<int>(whole), fps, dropFrame);
  VtTimecode packed;
  VtPackTimecode(u, &packed);
  *fraction = static_cast<float>(offset - whole);
  return packed;
}

// ---------------------------------------------------------------- rates

float VtTimecodeRateValue(int code) {
  // 10 is no rate code, so it aborts like a negative one; 11 and above mean no rate and give 0.
  if (code < 0 || code == 10) abort();
  return code < kRateCount ? kRates[code].value : 0.0f;
}

const char* VtTimecodeRateName(int code) {
  if (code < 0 || code == 10) abort();
  return code < kRateCount ? kRates[code].name : nullptr;
}

void VtTimecodeRateInfo(float* value, bool* dropFrame, int code) {
  *value = VtTimecodeRateValue(code);
  *dropFrame = code == VT_TC_RATE_29_97_DF;
}

int VtTimecodeRateFromName(const VtStr& name) {
  if (name.isNull()) return VT_TC_RATE_NONE;
  for (int code = 0; code < kRateCount; ++code)
    if (name == kRates[code].name) return code;
  return VT_TC_RATE_NONE;
}

namespace {

bool considered(int code, bool dropFrame) { return dropFrame == (code == VT_TC_RATE_29_97_DF); }

}  // namespace

// Returns the first rate within 0.0001 of the wanted one. Failing that, the inexact search gives
// the last lower rate, the nearest below because the table ascends: 26 gives 25, and 20 gives
// VT_TC_RATE_NONE.
int VtFindTimecodeRate(bool dropFrame, bool exact, float rate) {
  int below = VT_TC_RATE_NONE;
  for (int code = 0; code < kRateCount; ++code) {
    if (!considered(code, dropFrame)) continue;
    if (std::fabs(kRates[code].value - rate) <= 1e-4f) return code;
    if (kRates[code].value < rate) below = code;
  }
  return exact ? VT_TC_RATE_NONE : below;
}

// A rate that matches the table is returned as passed in. Without drop frame, others move up to
// the next standard rate, 26 to 29.97 and 50 to 59.94, limited to 23.976 and 60.
float VtStandardTimecodeRate(bool dropFrame, float rate) {
  if (VtFindTimecodeRate(dropFrame, true, rate) != VT_TC_RATE_NONE) return rate;
  if (dropFrame) return kRates[VT_TC_RATE_29_97_DF].value;
  if (rate > 60.0f) return 60.0f;
  if (rate < kRates[0].value) return kRates[0].value;
  for (int code = 0; code < kRateCount; ++code)
    if (considered(code, false) && kRates[code].value > rate) return kRates[code].value;
  // Only a NaN gets here, because it fails each comparison above.
  return 60.0f;
}

// ---------------------------------------------------------------- fractional timecodes

void VtInterpolateTimecode(VtTimecode* timecode, float* fraction, VtTimecode first, VtTimecode second,
                           float firstFraction, float secondFraction, float t) {
  // Both positions are measured from first, with second one frame further on when it differs.
  // Fractions 0.8 and 0.2 with t = 0.75 give 0.25 * 0.8 + 0.75 * 1.2 = 1.1, which is second with a
  // fraction of 0.1.
  const float f = (1.0f - t) * firstFraction + t * (secondFraction + (first != second ? 1.0f : 0.0f));
  if (f >= 1.0f) {
    *timecode = second;
    *fraction = f - 1.0f;
  } else {
    *timecode = first;
    *fraction = f;
  }
}

VtFractionalTimecode VtTimecodeMapping::timecodeAt(int frame) const {
  // Exact integer arithmetic on rates scaled by 1001, so that 29.97 and 30
  // (and their multiples) relate without rounding drift.
  const int64_t T = static_cast<int64_t>(std::floor(static_cast<double>(timecodeRate) * 1001.0 + 0.5));
  const int64_t S = static_cast<int64_t>(std::floor(static_cast<double>(sampleRate) * 1001.0 + 0.5));
  if (S <= 0) return start;
  // The position in units of 1/S timecode frame. For rates 24 and 120, T is 24024 and S is 120120;
  // two frames past a start with fraction 0, e is 48048, giving q = 0 and a fraction of 0.4.
  const int64_t e = T * (static_cast<int64_t>(frame) - referenceFrame) +
                    static_cast<int64_t>(static_cast<double>(start.fraction) * static_cast<double>(S));
  int64_t q = e / S;
  // Integer division truncates towards zero, so a negative e needs one less to round down: -24024
  // gives q = -1 and r = 96096, a fraction of 0.8 in the frame before.
  if (e % S != 0 && e < 0) --q;
  const int64_t r = e - q * S;
  return VtFractionalTimecode(VtAddTimecodeFrames(start.timecode, static_cast<int>(q)),
                              static_cast<float>(static_cast<double>(r) / static_cast<double>(S)));
}

namespace {

VtTimecode withoutFps(VtTimecode tc) {
  VtSetTimecodeFps(&tc, 0);
  return tc;
}

int compareFractional(const void* a, const void* b) {
  const VtFractionalTimecode& x = *static_cast<const VtFractionalTimecode*>(a);
  const VtFractionalTimecode& y = *static_cast<const VtFractionalTimecode*>(b);
  if (x < y) return -1;
  if (y < x) return 1;
  return 0;
}

void deleteFractional(void* element, void*) { delete static_cast<VtFractionalTimecode*>(element); }

}  // namespace

// Only whole timecodes are compared; the fraction from timecodeAt() plays no part.
int VtTimecodeMapping::countMismatches(const VtArray<VtTimecodeFrame>& pairs) const {
  int mismatches = 0;
  for (const VtTimecodeFrame& pair : pairs)
    if (withoutFps(pair.timecode) != withoutFps(timecodeAt(pair.frame).timecode)) ++mismatches;
  return mismatches;
}

VtDArray<VtFractionalTimecode> VtTimecodeCandidates(const VtArray<VtTimecodeFrame>& pairs, float timecodeRate,
                                                    float sampleRate) {
  const int fps = roundedFps(timecodeRate);
  VtSortedSet set;
  for (const VtTimecodeFrame& pair : pairs) {
    VtTimecode tc = pair.timecode;
    // A common rate lets pairs that differ only in their fps suggest the same start, and gives the
    // frame arithmetic a rate to count with.
    VtSetTimecodeFps(&tc, fps);
    VtTimecodeMapping mapping(VtFractionalTimecode(tc, 0.0f), pair.frame, timecodeRate, sampleRate);
    VtFractionalTimecode* candidate = new VtFractionalTimecode(mapping.timecodeAt(1));
    // Rounding up to hundredths merges close starts: 0.333 and 0.338 both become 0.34.
    candidate->fraction = std::ceil(100.0f * candidate->fraction) / 100.0f;
    // The set hands back the element it holds. If that is an earlier equal one, the new candidate
    // was not taken in and is freed here.
    if (set.findOrInsert(candidate, compareFractional) != candidate) delete candidate;
  }
  VtDArray<VtFractionalTimecode> result;
  result.setCount(set.count());
  int i = 0;
  for (VtSortedSetIterator it(set); it.more();) result[i++] = *static_cast<VtFractionalTimecode*>(it.next());
  // The result holds copies, so the set's own elements can be deleted.
  set.clear(deleteFractional, nullptr);
  return result;
}

VtFractionalTimecode VtFitTimecode(const VtArray<VtTimecodeFrame>& pairs, float timecodeRate,
                                   float sampleRate) {
  const VtDArray<VtFractionalTimecode> candidates = VtTimecodeCandidates(pairs, timecodeRate, sampleRate);
  VtFractionalTimecode best;
  int fewest = -1;
  for (const VtFractionalTimecode& candidate : candidates) {
    // The reference frame 1 has to match the timecodeAt(1) in VtTimecodeCandidates.
    const int mismatches = VtTimecodeMapping(candidate, 1, timecodeRate, sampleRate).countMismatches(pairs);
    if (fewest < 0 || mismatches <= fewest) {  // later (greater) candidates win ties
      fewest = mismatches;
      best = candidate;
    }
  }
  // Without pairs this is still the default, timecode 0 with fraction 0.
  return best;
}

// ---------------------------------------------------------------- streams

VtTimecodeStream::VtTimecodeStream(const VtTimecodeStream& other)
    : name(other.name),
      bodyNames(other.bodyNames),
      spareFloat(other.spareFloat),
      spareInt(other.spareInt),
      framesPerSecond(other.framesPerSecond),
      dropFrame(other.dropFrame),
      spareFlag(other.spareFlag) {}

VtTimecodeStream& VtTimecodeStream::operator=(const VtTimecodeStream& other) {
  name = other.name;
  bodyNames = other.bodyNames;
  spareFloat = other.spareFloat;
  spareInt = other.spareInt;
  framesPerSecond = other.framesPerSecond;
  dropFrame = other.dropFrame;
  spareFlag = other.spareFlag;
  // Set rather than copied, so the marker does not depend on the state of other.
  validMarker = kValidMarker;
  return *this;
}

VtTimecodeStream::~VtTimecodeStream() { validMarker = 0; }

// The order of the body names counts, rates are compared exactly, and validMarker is left out.
bool VtTimecodeStream::operator==(const VtTimecodeStream& other) const {
  if (name != other.name || bodyNames.count() != other.bodyNames.count()) return false;
  for (int i = 0; i < bodyNames.count(); ++i)
    if (bodyNames[i] != other.bodyNames[i]) return false;
  return framesPerSecond == other.framesPerSecond && dropFrame == other.dropFrame &&
         spareFloat == other.spareFloat && spareInt == other.spareInt && spareFlag == other.spareFlag;
}

// VT_TC_RATE_NONE stores a rate of 0 with drop frame 0, which rateCode() reads back as no rate.
void VtTimecodeStream::setRateCode(int code) {
  framesPerSecond = VtTimecodeRateValue(code);
  dropFrame = code == VT_TC_RATE_29_97_DF ? 1 : 0;
}

int VtTimecodeStream::rateCode() const {
  if (framesPerSecond == 0.0f || dropFrame == -1) return VT_TC_RATE_NONE;
  // The search is exact, so a rate off the table gives VT_TC_RATE_NONE, as does 30 with drop frame
  // set.
  return VtFindTimecodeRate(dropFrame == 1, true, framesPerSecond);
}
