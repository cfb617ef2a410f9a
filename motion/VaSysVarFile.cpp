// The system-variable files: text, binary and prediction kinds, their
// headers, the whole-motion readers and writers and the small helpers that
// read only a file's header, counts or frame ids.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhErrorScope.h"
#include "motion/VaMotion.h"
#include "motion/VaSysVarText.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtSStream.h"

using vamotion::MemSource;
using vamotion::StreamSource;

namespace {

const char* const kTextMagic = "Vyr System Variable File";
const char* const kBinaryMagic = "Vyr System Variable File Binary";
const char* const kPredictionMagic = "Vyr System Variable Prediction File";
// Only the whole part is compared on reading: a file of version 1.75 is accepted, one of 2.00 is
// refused.
const double kVersion = 1.0;
const char* const kColumnHeader = "    Value      #   Description";
// The length of " Results for frame ", which appendTextFrame puts before the id. The readers skip
// it by count without comparing the text, so the two must change together.
const int kFrameLineSkip = 19;
const int kLineChars = 80;

// ------------------------------------------------------------ byte helpers

uint32_t getU32(const unsigned char* p) {
  // The files store numbers with the highest byte first; shifting makes this independent of the
  // machine's own byte order.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
int32_t getI32(const unsigned char* p) { return int32_t(getU32(p)); }
void putU32(char* p, uint32_t v) {
  p[0] = char(v >> 24);
  p[1] = char(v >> 16);
  p[2] = char(v >> 8);
  p[3] = char(v);
}
float getFloat(const unsigned char* p) {
  const uint32_t bits = getU32(p);
  float f;
  // Copies the bits, because reading an integer through a float pointer is undefined in C++.
  std::memcpy(&f, &bits, 4);
  return f;
}
void putFloat(char* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  putU32(p, bits);
}

// Reads exactly n bytes into out, growing it only as the bytes arrive, so
// that a length from a damaged file never sizes more than the file holds.
bool readBytes(std::istream& in, std::vector<char>& out, long long n) {
  // Lengths come from the file and are taken as 64-bit values, so a 4-byte length above the int
  // range arrives here as a large positive number and is refused.
  if (n < 0 || n > 0x7fffffff) {
    VtReportError("Error reading %lld bytes.", n);
    return false;
  }
  const long long kStep = 1 << 20;
  out.clear();
  for (long long done = 0; done < n;) {
    // Grows by at most 1 MiB at a time: a length of 2,000,000,000 in a file of a few bytes
    // allocates one step and then fails.
    const long long part = n - done < kStep ? n - done : kStep;
    out.resize(size_t(done + part));
    in.read(out.data() + done, std::streamsize(part));
    if (in.gcount() != part) {
      VtReportError("Error reading %lld bytes.", n);
      return false;
    }
    done += part;
  }
  return true;
}

// A block of a 4-byte length and that many bytes; false without a message
// when no length can be read.
bool readBlock(std::istream& in, std::vector<char>& block, bool* haveLength) {
  unsigned char length[4];
  *haveLength = false;
  block.clear();
  if (!in.read(reinterpret_cast<char*>(length), 4)) return false;
  *haveLength = true;
  const uint32_t n = getU32(length);
  // A zero length is a valid empty block; callers that need content check the size themselves.
  if (n == 0) return true;
  return readBytes(in, block, n);
}

bool readStats(std::istream& in, int* frameCount, int* numSysVars) {
  std::vector<char> block;
  bool haveLength;
  if (!readBlock(in, block, &haveLength)) {
    // Only a missing length still needs a message here, since readBytes has already reported a
    // short body.
    if (!haveLength) VtReportError("Unexpected end of file.");
    return false;
  }
  // Bytes beyond the first eight are ignored. The two counts are returned as read, so a caller
  // must pass them to countsAreSane before sizing anything by them.
  if (block.size() < 4) {
    VtReportError("Unable to read number of frames.");
    return false;
  }
  if (block.size() < 8) {
    VtReportError("Unable to read number of system variables.");
    return false;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(block.data());
  *frameCount = getI32(p);
  *numSysVars = getI32(p + 4);
  return true;
}

// The extra stats block: timecode flag, frame size and motion attributes.
bool readExtraStats(std::istream& in, bool* timecodeFlag, int* frameSize, VaMotionAttributes* attributes) {
  std::vector<char> block;
  bool haveLength;
  if (!readBlock(in, block, &haveLength)) {
    if (!haveLength) VtReportError("Unexpected end of file.");
    return false;
  }
  if (block.empty()) {
    VtReportError("Unable to read existence of timecode.");
    return false;
  }
  // Byte 0 is the timecode flag, bytes 1 to 4 the frame size, and the attribute text starts at
  // byte 5.
  if (block.size() < 5) {
    VtReportError("Unable to read frame size.");
    return false;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(block.data());
  *timecodeFlag = p[0] != 0;
  *frameSize = getI32(p + 1);
  // The text is read as a zero-ended string, so the zero byte must lie inside the block or reading
  // would run past it. Without one the attributes are left as the caller passed them. walkFrameIds
  // passes null to skip them.
  const void* zero = std::memchr(block.data() + 5, 0, block.size() - 5);
  if (zero && attributes) {
    VtISStream text(block.data() + 5);
    *attributes = VaReadMotionAttributes(text);
  }
  return true;
}

bool countsAreSane(int frameCount, int numSysVars) {
  if (frameCount < 0 || frameCount > VaMaxSysVarFileFrames) {
    VtReportError("Invalid frame count");
    return false;
  }
  if (numSysVars < 0 || numSysVars > VaMaxSysVars) {
    VtReportError("Invalid system variable count");
    return false;
  }
  return true;
}

// A line end in a text that the files store on one line.
bool holdsLineEnd(const VtStr& s) { return std::strpbrk(s.chars(), "\r\n") != nullptr; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the tag reader gives the text back as it was written as a key or value.
bool readsBackAsWritten(const VtStr& s, bool key) {
  const int n = s.length();
  if (holdsLineEnd(s)) return false;
  if (n == 0) return !key;
  // Blanks at either end would be lost, since VaReadMotionAttributes trims a line's value.
  if (isBlank(s[0]) || isBlank(s[n - 1]) || s[n - 1] == '\\') return false;
  // These characters matter only in a key: "a:b" is refused as a key but accepted as a value, and
  // an empty text likewise.
  return !key || (!s.count(':') && !s.count('{') && !s.count('}') && s[0] != '#');
}

// Runs before a body's first byte is written, so an attribute that would not read back stops the
// save instead of altering the text after it.
bool motionAttributesWritable(const VaMotionAttributes& attributes, VtExceptionHandler& handler) {
  for (const auto& kv : attributes)
    if (!readsBackAsWritten(kv.first, true) || !readsBackAsWritten(kv.second, false)) {
      VtReportErrorTo(handler, "The motion attribute \"%s\" cannot be written.", kv.first.chars());
      return false;
    }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- headers

bool VaReadSysVarHeader(std::istream& in, double* version, int* kind) {
  *kind = 0;
  char line[kLineChars + 2];
  // Takes at most 80 characters; a longer first line sets the stream's fail state and is reported
  // as a read error.
  if (!in.getline(line, kLineChars + 1)) {
    VtReportError("Error reading file.");
    return false;
  }
  int found;
  // Whole lines are compared, which matters because the text magic is also the beginning of the
  // binary one.
  if (std::strcmp(line, kBinaryMagic) == 0) {
    found = VA_MOTION_FILE_BINARY;
  } else if (std::strcmp(line, kTextMagic) == 0) {
    found = VA_MOTION_FILE_TEXT;
  } else {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  double v = 0;
  // Skips the "v" that VaWriteSysVarHeader puts before the number.
  in.get();
  // In a binary file exactly one more byte, the line end, is taken, so that the stream stands on
  // the length of the first block. Taking more or less would shift every later number.
  if (!(in >> v) || (found == VA_MOTION_FILE_BINARY && in.get() == std::char_traits<char>::eof())) {
    VtReportError("Unable to read datafile version number.");
    return false;
  }
  if (std::trunc(v) != std::trunc(kVersion)) {
    VtReportError("Unsupported datafile version %.2f.  Application uses version %.2f.", v, kVersion);
    return false;
  }
  *version = v;
  *kind = found;
  return true;
}

bool VaReadPredictionHeader(std::istream& in, double* version) {
  char line[kLineChars + 2];
  if (!in.getline(line, kLineChars + 1)) {
    VtReportError("Error reading file.");
    return false;
  }
  // Only the beginning of the line has to match, unlike the two other kinds, so text after the
  // magic is accepted.
  if (std::strncmp(line, kPredictionMagic, std::strlen(kPredictionMagic)) != 0) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  double v = 0;
  in.get();
  if (!(in >> v)) {
    VtReportError("Unable to read datafile version number.");
    return false;
  }
  if (std::trunc(v) != std::trunc(kVersion)) {
    VtReportError("Unsupported datafile version %.2f.  Application uses version %.2f.", v, kVersion);
    return false;
  }
  *version = v;
  return true;
}

bool VaWriteSysVarHeader(std::ostream& out, int kind, VtExceptionHandler& handler) {
  // Any kind other than text gets the binary magic, matching the choice writeBody makes for the
  // body.
  out << (kind == VA_MOTION_FILE_TEXT ? kTextMagic : kBinaryMagic) << '\n';
  if (!out) {
    VtReportErrorTo(handler, "Unable to write data file id.");
    return false;
  }
  char version[32];
  std::snprintf(version, sizeof version, "v%.2f\n", kVersion);
  out << version;
  if (!out) {
    VtReportErrorTo(handler, "Unable to write data file version.");
    return false;
  }
  return true;
}

VaMotionAttributes VaReadMotionAttributes(std::istream& in) {
  VaMotionAttributes map;
  for (;;) {
    VtStr key, value;
    bool isValue = false;
    // A tag that cannot be read discards the attributes gathered so far: the caller gets the full
    // set or an empty one.
    if (!VtReadTag(in, key, value, &isValue)) return VaMotionAttributes();
    if (key.isNull()) break;
    // A block's body comes with the blanks around it; a line's value without.
    VtStr v = value.isNull() ? VtStr("") : value;
    if (!isValue) v.trimLeft(false).trimRight();
    // A key that occurs twice keeps its last value.
    map[key] = v;
    if (in.eof()) break;
  }
  return map;
}

void VaWriteMotionAttributes(std::ostream& out, const VaMotionAttributes& attributes) {
  // The blank after the colon is trimmed again on reading, which is why writeBinaryBody can leave
  // it out.
  for (const auto& kv : attributes) out << kv.first << ": " << kv.second << '\n';
}

// ------------------------------------------------------------------ values

namespace vamotion {

// One value line carrying the id; the value is stored even when the id is wrong.
template <class S>
bool readVar(S& s, float* value, int id) {
  double d;
  int readId;
  if (!readDouble(s, &d) || !readInt(s, &readId)) {
    VtReportError("Error reading file");
    return false;
  }
  // A value beyond the float range would be saved as "inf", which no reader takes.
  const float f = float(d);
  if (std::isinf(f)) {
    // Marks the source as failed, as if the line could not be read. readPredictionText tells the
    // end of the values from a wrong id by this state.
    s.fail();
    VtReportError("Error reading file");
    return false;
  }
  bool ok = true;
  // A wrong id does not fail the source, and the rest of the line is still consumed, so the reader
  // stands on the next line either way.
  if (readId != id) {
    VtReportError("Invalid id for system variable %d.", id);
    ok = false;
  }
  s.ignoreLine(kLineChars);
  *value = f;
  return ok;
}

template <class S>
bool readTextFrame(S& s, VaFrame& f, int n, std::string& line) {
  // VaParseTagValues reports its errors to the global handler, so the mark is how they are noticed
  // further down.
  VhErrorMark mark;
  s.skip(kFrameLineSkip);
  int id;
  if (!readInt(s, &id)) {
    VtReportError("Error reading file.");
    return false;
  }
  if (!VaFrame::isValidId(id)) {
    VtReportError("Invalid frame id %d.", id);
    return false;
  }
  // From here on a failure leaves a half-filled frame; the callers clear or delete it. The line
  // buffer is the caller's so that one allocation can serve many frames.
  f.id = id;
  if (!s.getLine(line)) {
    VtReportError("Error reading file.");
    return false;
  }
  VtStr text(line.c_str());
  text.trimLeft(false).trimRight();
  // Nothing after the id means a frame without a timecode, which leaves masterTimecode as the
  // cleared frame had it.
  if (!text.isEmpty()) {
    VtTimecode tc;
    if (!VtParseTimecode(text.chars(), &tc, false)) {
      VtReportError("Unable to convert \"%s\" to timecode.", text.chars());
      return false;
    }
    f.masterTimecode = tc;
  }
  if (!s.getLine(line)) {
    VtReportError("Unexpected end of file encountered.");
    return false;
  }
  // Most frames carry the column header: no pair can begin before a ':'.
  size_t first = 0;
  while (first < line.size() && isSpace(static_cast<unsigned char>(line[first]))) ++first;
  if (first < line.size() && line[first] == ':') {
    VtStr pairs(line.c_str());
    VaParseTagValues(pairs, f.attributes, true, VtGlobalExceptionHandler());
    if (mark.errorSince()) return false;
  }
  f.values.setCount(n);
  // The ids must run 1, 2, 3 and so on without gaps, because a value's place in the array is its
  // id minus 1.
  for (int k = 1; k <= n; ++k) {
    if (!readVar(s, &f.values[k - 1].value, k)) {
      // Added to the message from readVar, to tell how far the frame was good.
      if (k == 1)
        VtReportError("Unable to read first system variable.");
      else
        VtReportError("Unable to the read system variable after system variable id %d.", k - 1);
      return false;
    }
  }
  return true;
}

template <class S>
bool readTextFrameCleared(S& s, VaFrame& f, int n) {
  std::string line;
  f.clear();
  const bool ok = readTextFrame(s, f, n, line);
  if (!ok) f.clear();
  return ok;
}

}  // namespace vamotion

bool VaVar::readText(std::istream& in, int id) {
  StreamSource s(in);
  float v = 0;
  if (s.failed()) {
    VtReportError("Error reading file");
    return false;
  }
  const bool ok = vamotion::readVar(s, &v, id);
  // Stored even on failure: the value read if only the id was wrong, otherwise 0.
  value = v;
  return ok;
}

bool VaVar::writeText(std::ostream& out, int id, VtExceptionHandler& handler) const {
  char number[32];
  VaFormatValue(number, sizeof number, value);
  char line[64];
  // Must give the same columns as appendTextFrame, which builds this line by hand. The widths are
  // minimums, so a longer number widens the line instead of being cut.
  std::snprintf(line, sizeof line, "    %-9s", number);
  out << line;
  if (!out) {
    VtReportErrorTo(handler, "Unable to write system variable value.");
    return false;
  }
  std::snprintf(line, sizeof line, " %-3d\n", id);
  out << line;
  if (!out) {
    VtReportErrorTo(handler, "Unable to write system variable id.");
    return false;
  }
  return true;
}

// ------------------------------------------------------------ text frames

namespace {

// Why a frame's attributes would not read back from the text file; null when they would.
const char* unwritableTextAttribute(const VaFrame& f, VtStr* tag) {
  // All pairs share one line of the file, so a line end in a tag or value would break the frame
  // apart, and a blank in a tag would end the tag early. The reason is returned as a format string
  // for the caller to fill.
  const VaTagValueList* list = f.attributes.list();
  if (!list) return nullptr;
  for (const VtDLListNode* n = list->pairs().head(); n; n = n->next) {
    // Removed pairs stay in the list with a mark, so each walk over it has to pass them by.
    if (n->deleted) continue;
    const VaTagValue& p = *static_cast<const VaTagValue*>(n->data);
    *tag = p.tag;
    if (p.tag.isEmpty()) return "The frame %d has an attribute with an empty tag.";
    // The caller passes the frame id first and the tag second; the numbered arguments let a
    // message name them the other way round.
    if (holdsLineEnd(p.tag) || holdsLineEnd(p.value))
      return "The attribute \"%2$s\" of frame %1$d holds a line end.";
    if (std::strpbrk(p.tag.chars(), " \t") || p.tag.chars()[0] == '"')
      return "The attribute tag \"%2$s\" of frame %1$d is not a valid tag.";
  }
  return nullptr;
}

// Appends the text lines of a frame with n values (missing values as 0).
void appendTextFrame(std::string& out, const VaFrame& f, int n) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, " Results for frame %-4d", f.id);
  out += buffer;
  if (!f.masterTimecode.isNull()) {
    out += ' ';
    out += VtFormatTimecode(f.masterTimecode.value(), false, false, -1.0f).chars();
  }
  out += '\n';
  // The second line is present in both cases, because the readers count on two lines before the
  // values.
  if (f.attributes.list())
    out += VaTagValuesToText(f.attributes, true).chars();
  else
    out += kColumnHeader;
  out += '\n';
  for (int k = 0; k < n; ++k) {
    // "    %-9s %-3d\n" of the value and its id, without a formatter.
    char line[64] = "    ";
    char* p = line + 4;
    // The number is filled up to 9 characters, then one blank, then the id to 3: id 7 becomes "7"
    // and two blanks, id 1234 stays as it is. At most 4 + 32 + 1 + 12 + 1 = 50 characters are
    // used, within the 64 of the line.
    p += VaFormatValue(p, 32, k < f.values.count() ? f.values[k].value : 0.0f);
    while (p < line + 13) *p++ = ' ';
    *p++ = ' ';
    char* id = p;
    p = std::to_chars(p, p + 12, k + 1).ptr;
    while (p < id + 3) *p++ = ' ';
    *p++ = '\n';
    out.append(line, size_t(p - line));
  }
}

bool writeTextFrame(std::ostream& out, const VaFrame& f, int n, VtExceptionHandler& handler,
                    std::string& buffer) {
  VtStr tag;
  // Both checks come before any output, so a refused frame adds nothing to the stream.
  if (const char* why = unwritableTextAttribute(f, &tag)) {
    VtStr message;
    message.format(why, f.id, tag.chars());
    VtReportErrorStrTo(handler, message);
    return false;
  }
  // Only the values that will be written are checked, so one beyond n may be infinite or NaN
  // without stopping the save.
  for (int k = 0; k < n && k < f.values.count(); ++k)
    if (!std::isfinite(f.values[k].value)) {
      VtReportErrorTo(handler, "The value of system variable %d of frame %d is not a finite number.", k + 1,
                      f.id);
      return false;
    }
  // Clearing keeps the capacity, so a motion's frames share one buffer and each goes out in a
  // single write.
  buffer.clear();
  appendTextFrame(buffer, f, n);
  out.write(buffer.data(), std::streamsize(buffer.size()));
  if (!out) {
    VtReportErrorTo(handler,
                    n > 0 ? "Unable to write system variable." : "Unable to write system variable header.");
    return false;
  }
  return true;
}

}  // namespace

bool VaFrame::writeText(std::ostream& out, VtExceptionHandler& handler) const {
  std::string buffer;
  return writeTextFrame(out, *this, values.count(), handler, buffer);
}

bool VaFrame::readText(std::istream& in, int n) {
  StreamSource s(in);
  // A negative count reads a frame without values.
  if (n < 0) n = 0;
  return vamotion::readTextFrameCleared(s, *this, n);
}

// Reads a frame whose value count is stored nowhere: values are taken until the stream ends, a
// line is no value line, or VaMaxSysVars is reached. A file without any value lines gives a frame
// with none and still succeeds.
bool VaFrame::readPredictionText(std::istream& in) {
  using namespace vamotion;
  clear();
  StreamSource s(in);
  s.skip(kFrameLineSkip);
  int readId;
  if (!readInt(s, &readId)) {
    VtReportError("Error reading file.");
    return false;
  }
  if (!isValidId(readId)) {
    VtReportError("Invalid frame id %d.", readId);
    clear();
    return false;
  }
  id = readId;
  // Passes the rest of the id line and the attribute line, so a prediction frame gets neither
  // timecode nor attributes.
  s.ignoreLine(kLineChars);
  s.ignoreLine(kLineChars);
  if (s.failed()) {
    VtReportError("Unexpected end of file encountered.");
    return false;
  }
  VtDArray<VaVar> read;
  read.setCount(50);
  int count = 0;
  for (int k = 1;; ++k) {
    float v = 0;
    const bool ok = readVar(s, &v, k);
    // Tested before ok, because reaching the end also makes readVar answer false. A wrong id
    // leaves the source good and is a real error.
    if (s.failed()) {
      // The end of the file (or a line that is no value line) ends the values.
      VtGlobalExceptionHandler().clear();
      break;
    }
    if (!ok) {
      if (k == 1)
        VtReportError("Unable to read first system variable.");
      else
        VtReportError("Unable to the read system variable after system variable id %d.", k - 1);
      clear();
      return false;
    }
    // The array grows by 50 at a time and is cut to the true count after the loop.
    if (count == read.count()) read.setCount(read.count() + 50);
    read[count++] = v;
    if (count >= VaMaxSysVars) break;
  }
  read.setCount(count);
  values = std::move(read);
  return true;
}

// ---------------------------------------------------------- binary frames

bool VaFrame::encodeBinary(char* buffer, int frameSize, bool timecodeFlag) const {
  // The record holds the id, the timecode part if flagged, 4 bytes per value, a 2-byte block
  // length, the pair count and the zero-ended tags and values. With ten values, a timecode and no
  // pairs that is 4 + 6 + 40 + 3 = 53 bytes. A false answer leaves the buffer untouched and gives
  // no message.
  const VaTagValueList* list = attributes.list();
  const int pairs = list ? list->count() : 0;
  const int pairBytes = VaFramePairBytes(*this);
  const long long needed =
      4LL + (timecodeFlag ? 1 + (masterTimecode.isNull() ? 0 : 5) : 0) + 4LL * values.count() + 3 + pairBytes;
  if (pairs > VaMaxBinaryPairs || pairBytes + 1 > VaMaxBinaryAttributeBlock || needed > frameSize)
    return false;
  // The whole record is zeroed, so unused bytes at its end do not carry data from the frame
  // encoded before.
  std::memset(buffer, 0, size_t(frameSize));
  char* p = buffer;
  putU32(p, uint32_t(id));
  p += 4;
  // The flag belongs to the file, not the frame: when set, a frame without a timecode still writes
  // a 0 byte, and when not set, a timecode is left out.
  if (timecodeFlag) {
    *p++ = masterTimecode.isNull() ? 0 : 1;
    if (!masterTimecode.isNull()) {
      int u[5];
      VtUnpackTimecode(masterTimecode.value(), u);
      for (int i = 0; i < 5; ++i) *p++ = char(u[i]);
    }
  }
  for (const VaVar& v : values) {
    putFloat(p, v.value);
    p += 4;
  }
  // The length counts the pair-count byte as well, so it is 1 for a frame without attributes and
  // never 0.
  const int block = 1 + pairBytes;
  *p++ = char(block >> 8);
  *p++ = char(block);
  *p++ = char(pairs);
  if (list) {
    for (const VtDLListNode* n = list->pairs().head(); n; n = n->next) {
      if (n->deleted) continue;
      const VaTagValue& pair = *static_cast<const VaTagValue*>(n->data);
      // The added 1 copies the terminating zero, by which decodeBinary finds the end of each
      // string.
      std::memcpy(p, pair.tag.chars(), size_t(pair.tag.length()) + 1);
      p += pair.tag.length() + 1;
      std::memcpy(p, pair.value.chars(), size_t(pair.value.length()) + 1);
      p += pair.value.length() + 1;
    }
  }
  return true;
}

bool VaFrame::writeBinary(std::ostream& out, int frameSize, bool timecodeFlag) const {
  if (frameSize <= 0) return false;
  std::vector<char> buffer(static_cast<size_t>(frameSize));
  if (!encodeBinary(buffer.data(), frameSize, timecodeFlag)) return false;
  out.write(buffer.data(), frameSize);
  return bool(out);
}

// Follows the layout of encodeBinary and checks the remaining size before each step. After most
// failures the frame is partly filled, so the caller has to discard it.
bool VaFrame::decodeBinary(const unsigned char* record, int size, int n, bool timecodeFlag) {
  clear();
  int at = 0;
  if (size < 4) {
    VtReportError("Unable to read frame id.");
    return false;
  }
  const int readId = getI32(record);
  at = 4;
  if (!isValidId(readId)) {
    VtReportError("Invalid frame id %d.", readId);
    clear();
    return false;
  }
  id = readId;
  if (timecodeFlag) {
    if (size < at + 1) {
      VtReportError("Unable to read existence of timecode.");
      return false;
    }
    if (record[at++] != 0) {
      static const char* const kFields[5] = {"hour", "minute", "second", "frame", "frame_rate"};
      int u[5];
      for (int i = 0; i < 5; ++i) {
        if (size < at + 1) {
          VtReportError("Unable to read timecode (%s).", kFields[i]);
          return false;
        }
        u[i] = record[at++];
      }
      // Fields out of range would not pack into one timecode.
      if (!VtTimecodeValid(u) || u[4] > 157) {
        VtReportError("Invalid timecode %02d:%02d:%02d:%02d/%d.", u[0], u[1], u[2], u[3], u[4]);
        return false;
      }
      VtTimecode tc;
      VtPackTimecode(u, &tc);
      masterTimecode = tc;
    }
  }
  // Computed in 64 bits so that a large n cannot overflow, and placed before setCount so that the
  // array is not sized beyond what the record holds.
  if ((long long)size - at < 4LL * n) {
    VtReportError("Unable to read sys var value.");
    return false;
  }
  values.setCount(n);
  for (int k = 0; k < n; ++k, at += 4) values[k].value = getFloat(record + at);
  // A record that ends after its values is accepted as a frame without attributes, and so is one
  // whose block length exceeds the bytes left.
  if (size - at < 2) return true;
  const int block = (record[at] << 8) | record[at + 1];
  at += 2;
  if (block > size - at) return true;
  // The block includes its count byte, so a length of 0 contradicts itself.
  if (block == 0) {
    VtReportError("Unable to read the number of tag values.");
    return false;
  }
  const int pairs = record[at];
  const unsigned char* p = record + at + 1;
  // For a pair "a" and "b" the block is 5 bytes: the count 1, then a, 0, b, 0. The searches below
  // stop at this end, so a missing zero is an error and not a read into the padding.
  const unsigned char* end = record + at + block;
  for (int i = 0; i < pairs; ++i) {
    const unsigned char* tagEnd = static_cast<const unsigned char*>(std::memchr(p, 0, size_t(end - p)));
    if (!tagEnd) {
      VtReportError("Unable to read the tag.");
      return false;
    }
    const unsigned char* value = tagEnd + 1;
    const unsigned char* valueEnd =
        static_cast<const unsigned char*>(std::memchr(value, 0, size_t(end - value)));
    if (!valueEnd) {
      VtReportError("Unable to read the tag value.");
      return false;
    }
    attributes.set(VtStr(reinterpret_cast<const char*>(p), int(tagEnd - p)),
                   VtStr(reinterpret_cast<const char*>(value), int(valueEnd - value)));
    p = valueEnd + 1;
  }
  return true;
}

bool VaFrame::readBinary(std::istream& in, int n, bool timecodeFlag, int frameSize) {
  clear();
  std::vector<char> record;
  if (!readBytes(in, record, frameSize)) return false;
  return decodeBinary(reinterpret_cast<const unsigned char*>(record.data()), frameSize, n, timecodeFlag);
}

// ---------------------------------------------------------------- motions

class VaMotionReader {
 public:
  // A frame read (or null after a failure) is stored at index i.
  static bool finishFrame(VaMotion& m, VaFrame* f, bool failed, int index) {
    // Takes over the frame in either case: it is deleted here or handed to storeReadFrame. The
    // message reads frames[index - 1], so index must equal the number of frames stored so far.
    if (failed) {
      if (index == 0)
        VtReportError("Unable to read first frame.");
      else
        VtReportError("Unable to read frame.  Last successfully read frame was %d.", m.frames[index - 1]->id);
      delete f;
      return false;
    }
    return m.storeReadFrame(f, index);
  }

  static bool readTextFrames(VaMotion& m, MemSource& s, int frameCount) {
    std::string line;
    for (int i = 0; i < frameCount; ++i) {
      VaFrame* f = new VaFrame;
      VhErrorMark mark;
      bool ok = vamotion::readTextFrame(s, *f, m.numSysVars_, line);
      if (!ok || mark.errorSince()) f->clear();
      // An error reported while the frame was read counts as a failure even when the reader itself
      // answered true.
      if (!finishFrame(m, f, !ok || mark.errorSince(), i)) return false;
      // Looks for a cancel on every 20th frame. The false answer makes readText clear the motion.
      if ((i + 1) % 20 == 0 && VtCheckCanceled()) return false;
    }
    return true;
  }
};

namespace {

int compareIds(const void* a, const void* b) {
  // The set's pointers carry frame ids and refer to no object. Comparing instead of subtracting
  // avoids overflow.
  const intptr_t x = intptr_t(a), y = intptr_t(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

bool VaMotion::storeReadFrame(VaFrame* f, int /*index*/) {
  const int n = frames.count();
  if (!readIds_) readIds_ = new VtSortedSet;
  // While ids ascend, a new one cannot repeat an earlier one, so the set stays empty and costs
  // nothing. For ids 1, 2, 5, 3 it is filled with 1, 2 and 5 when 3 arrives, and each id after
  // that is looked up.
  if (!readIdsFilled_ && n > 0 && f->id <= frames[n - 1]->id) {
    // The first id out of order: from now on the set tells repeats.
    for (const VaFrame* g : frames)
      readIds_->findOrInsert(reinterpret_cast<void*>(intptr_t(g->id)), compareIds);
    readIdsFilled_ = true;
  }
  if (readIdsFilled_) {
    const int before = readIds_->count();
    readIds_->findOrInsert(reinterpret_cast<void*>(intptr_t(f->id)), compareIds);
    // An unchanged count means the id was already in the set. The frame is owned here by now, so
    // it is deleted before the refusal.
    if (readIds_->count() == before) {
      VtReportError("Duplicate frame #%d in file.", f->id);
      delete f;
      return false;
    }
  }
  frames.append(f);
  return true;
}

bool VaMotion::readText(std::istream& in) {
  clear();
  // The whole rest of the stream: frames, then the motion attributes.
  std::string text;
  {
    // One allocation when the stream can tell its size.
    const std::streampos here = in.tellg();
    // Seeking may fail on a stream that cannot move; then nothing is reserved and the loop below
    // still reads everything.
    if (here != std::streampos(-1) && in.seekg(0, std::ios::end)) {
      const std::streamoff size = in.tellg() - here;
      in.seekg(here);
      if (size > 0) text.reserve(size_t(size));
    }
    in.clear();
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, size_t(in.gcount()));
    // The last, short read sets the fail state although nothing went wrong; the end-of-file and
    // bad states are kept.
    in.clear(in.rdstate() & ~std::ios::failbit);
  }
  MemSource s(text.data(), text.data() + text.size());
  int frameCount = 0, numSysVars = 0;
  if (!vamotion::readInt(s, &frameCount)) {
    VtReportError("Unable to read number of frames.");
    clear();
    return false;
  }
  if (!vamotion::readInt(s, &numSysVars)) {
    VtReportError("Unable to read number of variables.");
    clear();
    return false;
  }
  s.ignoreLine(kLineChars);
  // Checked before the counts are used, as numSysVars sizes the values of each frame read.
  if (!countsAreSane(frameCount, numSysVars)) {
    clear();
    return false;
  }
  numSysVars_ = numSysVars;
  readIds_ = new VtSortedSet;
  if (!VaMotionReader::readTextFrames(*this, s, frameCount)) {
    clear();
    return false;
  }
  // The id set is needed only while frames arrive. Subframes are restriped once, after the last
  // frame is in.
  dropReadIds();
  restripeAllSubframes();
  // Every byte to the end, so that the tag reader sees a zero byte and
  // refuses it rather than the attributes ending there unseen.
  std::istringstream rest(std::string(s.position(), s.end()));
  attributes_ = VaReadMotionAttributes(rest);
  return true;
}

bool VaMotion::readFrame(std::istream& in, int index, bool timecodeFlag, int frameSize) {
  // Reads a single frame in the format of kind. Index must be the current number of frames, as
  // finishFrame requires.
  VaFrame* f = new VaFrame;
  VhErrorMark mark;
  bool ok;
  if (kind == VA_MOTION_FILE_BINARY)
    ok = f->readBinary(in, numSysVars_, timecodeFlag, frameSize);
  else
    ok = f->readText(in, numSysVars_);
  return VaMotionReader::finishFrame(*this, f, !ok || mark.errorSince(), index);
}

bool VaMotion::readBinary(std::istream& in) {
  clear();
  int frameCount = 0, numSysVars = 0;
  if (!readStats(in, &frameCount, &numSysVars)) {
    VtReportError("Unable to read stats.");
    return false;
  }
  if (!countsAreSane(frameCount, numSysVars)) {
    clear();
    return false;
  }
  numSysVars_ = numSysVars;
  bool timecodeFlag = false;
  int frameSize = 0;
  // Read into a copy, so the motion's own attributes change only after the whole block has been
  // accepted.
  VaMotionAttributes attributes = attributes_;
  if (!readExtraStats(in, &timecodeFlag, &frameSize, &attributes)) {
    VtReportError("Unable to read extra stats.");
    clear();
    return false;
  }
  attributes_ = attributes;
  readIds_ = new VtSortedSet;
  // Records of a sane size come in batches, one read for many frames.
  const long long batchBytes = 1 << 20;
  // With records of 53 bytes one batch holds 1048576 / 53 = 19784 frames. A size that is zero,
  // negative or over half a batch gives 1, which also selects the single reads through readBytes
  // below.
  const int batchFrames = frameSize > 0 && frameSize <= batchBytes ? int(batchBytes / frameSize) : 1;
  std::vector<char> batch;
  for (int i = 0; i < frameCount;) {
    const int wanted = frameCount - i < batchFrames ? frameCount - i : batchFrames;
    int complete = 0;
    if (batchFrames > 1) {
      batch.resize(size_t(wanted) * size_t(frameSize));
      in.read(batch.data(), std::streamsize(batch.size()));
      // Counts only whole records. In a file cut short, those that did arrive are still decoded,
      // so the error names the right last frame.
      complete = int(in.gcount() / frameSize);
    }
    for (int j = 0; j < wanted; ++j, ++i) {
      VaFrame* f = new VaFrame;
      VhErrorMark mark;
      bool ok;
      if (j < complete) {
        ok = f->decodeBinary(
            reinterpret_cast<const unsigned char*>(batch.data()) + size_t(j) * size_t(frameSize), frameSize,
            numSysVars_, timecodeFlag);
      } else if (batchFrames > 1) {
        // The same text readBytes gives, so a short file reads alike with or without batches.
        VtReportError("Error reading %d bytes.", frameSize);
        ok = false;
      } else {
        ok = readBytes(in, batch, frameSize) &&
             f->decodeBinary(reinterpret_cast<const unsigned char*>(batch.data()), frameSize, numSysVars_,
                             timecodeFlag);
      }
      if (!VaMotionReader::finishFrame(*this, f, !ok || mark.errorSince(), i) ||
          ((i + 1) % 20 == 0 && VtCheckCanceled())) {
        clear();
        return false;
      }
    }
  }
  dropReadIds();
  restripeAllSubframes();
  return true;
}

bool VaMotion::readBody(std::istream& in) {
  // Every kind except binary is read as text, so kind must be set from the header first, as read
  // does.
  return kind == VA_MOTION_FILE_BINARY ? readBinary(in) : readText(in);
}

bool VaMotion::read(std::istream& in) {
  double version;
  int fileKind;
  // A bad header returns before anything is cleared: the old frames stay and only kind changes.
  if (!VaReadSysVarHeader(in, &version, &fileKind)) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Not a valid Vyr System Variable File.");
    kind = VA_MOTION_FILE_INVALID;
    return false;
  }
  kind = VaMotionFileKind(fileKind);
  return readBody(in);
}

bool VaMotion::readFile(const VtStr& path) {
  // Empties the global handler, so messages from earlier work are lost to the caller.
  VtGlobalExceptionHandler().clear();
  VhErrorMark mark;
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  // Opening may report an error of its own; then no second message is added.
  if (mark.errorSince()) return false;
  if (!in) {
    VtReportError("Unable to open file '%s'.", path.chars());
    return false;
  }
  bool ok = read(in);
  in.clear();
  // Closing can fail after a good read, and the data is then not kept. The state is cleared first,
  // since reading to the end may have left it set.
  if (!in.close() && ok) {
    clear();
    ok = false;
  }
  if (!ok || mark.errorSince()) {
    VtReportError("Unable to read file '%s'.", path.chars());
    return false;
  }
  return true;
}

// ----------------------------------------------------------------- writing

bool VaMotion::writeTextBody(std::ostream& out, VtExceptionHandler& handler) const {
  // The order written here (frame count, variable count, frames, attributes) is the one readText
  // expects.
  if (!motionAttributesWritable(attributes_, handler)) return false;
  out << frames.count() << '\n';
  if (!out) {
    VtReportErrorTo(handler, "Unable to write number of frames.");
    return false;
  }
  out << numSysVars_ << '\n';
  if (!out) {
    VtReportErrorTo(handler, "Unable to write number of system variables.");
    return false;
  }
  std::string buffer;
  for (const VaFrame* f : frames) {
    // Each frame is written with the motion's count of values: missing ones become 0 and surplus
    // ones are left out.
    if (!writeTextFrame(out, *f, numSysVars_, handler, buffer)) {
      VtReportErrorTo(handler, "Unable to write frame.");
      return false;
    }
  }
  VaWriteMotionAttributes(out, attributes_);
  if (!out) {
    VtReportErrorTo(handler, "Unable to write frame.");
    return false;
  }
  return true;
}

bool VaMotion::writeBinaryBody(std::ostream& out, VtExceptionHandler& handler) const {
  if (!motionAttributesWritable(attributes_, handler)) return false;
  bool timecodeFlag = false;
  int largest = 0;
  // The first pass settles what all records share. A single frame with a timecode sets the flag
  // for the whole file, and the frame with the most attribute bytes sets the record size.
  for (const VaFrame* f : frames) {
    if (!f->masterTimecode.isNull()) timecodeFlag = true;
    const VaTagValueList* list = f->attributes.list();
    const int pairBytes = VaFramePairBytes(*f);
    if (list && list->count() > VaMaxBinaryPairs) {
      VtReportErrorTo(handler, "Frame %d has %d attributes; a binary frame holds at most %d.", f->id,
                      list->count(), VaMaxBinaryPairs);
      return false;
    }
    if (pairBytes + 1 > VaMaxBinaryAttributeBlock) {
      VtReportErrorTo(handler, "The attributes of frame %d take %d bytes; a binary frame holds at most %d.",
                      f->id, pairBytes + 1, VaMaxBinaryAttributeBlock);
      return false;
    }
    if (pairBytes > largest) largest = pairBytes;
  }
  // All records have one size so that a reader can step from frame to frame. Ten values, a
  // timecode and no attributes give 40 + 11 + 2 = 53, just what encodeBinary needs; with 4 bytes
  // of pairs it is 58, one more than the 57 needed.
  const long long size64 = 4LL * numSysVars_ + (timecodeFlag ? 11 : 5) + (largest > 0 ? largest + 3 : 2);
  if (size64 > 0x7fffffff) {
    VtReportErrorTo(handler, "The frames of the motion are too large for a binary file.");
    return false;
  }
  const int frameSize = int(size64);
  std::string attributeText;
  for (const auto& kv : attributes_) {
    attributeText += kv.first.chars();
    attributeText += ':';
    attributeText += kv.second.chars();
    attributeText += '\n';
  }
  char header[12];
  // The 8 is the length of the two counts that follow, in the block form readBlock expects.
  putU32(header, 8);
  putU32(header + 4, uint32_t(frames.count()));
  putU32(header + 8, uint32_t(numSysVars_));
  out.write(header, 12);
  char extra[9];
  // Counts the flag byte, the 4-byte frame size, the text and its final zero: for the text "a:b"
  // with its line end that is 5 + 4 + 1 = 10.
  putU32(extra, uint32_t(5 + attributeText.size() + 1));
  extra[4] = timecodeFlag ? 1 : 0;
  putU32(extra + 5, uint32_t(frameSize));
  out.write(extra, 9);
  out.write(attributeText.data(), std::streamsize(attributeText.size()));
  // The zero byte that readExtraStats looks for; without it the attributes would be ignored on
  // reading.
  out.put(0);
  std::vector<char> record(static_cast<size_t>(frameSize));
  for (const VaFrame* f : frames) {
    VaFrame padded;
    const VaFrame* source = f;
    // The copy is made only for frames that differ in count. It fills missing values with VaVar()
    // and cuts surplus ones, which would otherwise exceed the record.
    if (f->values.count() != numSysVars_) {
      // Exactly the motion's count of values, as the header announces.
      padded = *f;
      padded.values.setCount(numSysVars_, VaVar());
      source = &padded;
    }
    // The answer is not tested, because the first pass has refused what encodeBinary would refuse
    // and frameSize covers the largest frame. The limits in both places must stay the same.
    source->encodeBinary(record.data(), frameSize, timecodeFlag);
    out.write(record.data(), frameSize);
    if (!out) {
      VtReportErrorTo(handler, "Unable to write frame %d.", f->id);
      return false;
    }
  }
  return true;
}

bool VaMotion::writeBody(std::ostream& out, VtExceptionHandler& handler) const {
  return kind == VA_MOTION_FILE_TEXT ? writeTextBody(out, handler) : writeBinaryBody(out, handler);
}

bool VaMotion::write(std::ostream& out, VtExceptionHandler& handler) const {
  // Uses the same test as writeBody, so the magic in the header matches the body that follows.
  const int fileKind = kind == VA_MOTION_FILE_TEXT ? VA_MOTION_FILE_TEXT : VA_MOTION_FILE_BINARY;
  return VaWriteSysVarHeader(out, fileKind, handler) && writeBody(out, handler);
}

bool VaMotion::writeFile(const VtStr& path, VtExceptionHandler& handler) const {
  if (!VtCheckWritable(path, handler)) return false;
  // Binary mode matters for text files too: on Windows a text stream would add a carriage return
  // to each line, and the header line would no longer match on reading.
  return VtSaveDocument(path, handler, std::ios::out | std::ios::binary, "Unable to save file \"%s\".",
                        "Unable to save file \"%s\".",
                        [this, &handler](std::ostream& out) { return write(out, handler); });
}

bool VaWriteFramesText(std::ostream& out, const VaMotion& motion) {
  std::string buffer;
  for (const VaFrame* f : motion.frames) {
    // Writes bare frames with a blank line after each, without header, counts or motion
    // attributes, so the result is not a file that read accepts.
    if (!writeTextFrame(out, *f, motion.numSysVars(), VtGlobalExceptionHandler(), buffer)) return false;
    out << '\n';
  }
  return bool(out);
}

// -------------------------------------------------------------- prediction

bool VaMotion::readPredictionFile(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Unable to open file '%s'.", path.chars());
    return false;
  }
  double version;
  // Checked before clear, so a file of another kind leaves the motion as it was. A failure in the
  // frame itself leaves it empty.
  if (!VaReadPredictionHeader(in, &version)) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Not a valid Vyr System Variable Prediction File.");
    return false;
  }
  clear();
  VaFrame* f = new VaFrame;
  VhErrorMark mark;
  if (!f->readPredictionText(in) || mark.errorSince()) {
    VtReportError("Unable to read frame.");
    delete f;
    return false;
  }
  // The values are usually read up to the end of the file, which leaves the stream in a failed
  // state; it is reset before closing.
  in.clear();
  in.close();
  // Until this point the frame belongs to this function, hence the delete on failure; from here on
  // the motion owns it.
  frames.append(f);
  // The file states no count, so the motion takes it from the values found.
  numSysVars_ = f->values.count();
  return true;
}

// ---------------------------------------------------------- header helpers

bool VaReadSysVarCounts(std::istream& in, int* frameCount, int* numSysVars, int kind) {
  // The stream must stand directly after the header, and kind must be the one the header gave. The
  // counts are not range-checked here.
  if (kind == VA_MOTION_FILE_BINARY) return readStats(in, frameCount, numSysVars);
  StreamSource s(in);
  if (!vamotion::readInt(s, frameCount)) {
    VtReportError("Unable to read number of frames.");
    return false;
  }
  if (!vamotion::readInt(s, numSysVars)) {
    VtReportError("Unable to read number of variables.");
    return false;
  }
  s.ignoreLine(kLineChars);
  return true;
}

namespace {

// Opens path for reading; "Unable to open file '%s'." when that fails.
bool openForReading(VtCompIFStream& in, const VtStr& path) {
  VhErrorMark mark;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportError("Unable to open file '%s'.", path.chars());
    return false;
  }
  return true;
}

void readAway(std::istream& in) {
  char chunk[1024];
  // A short last read fails but still delivers bytes, so the count is tested as well to reach the
  // true end.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
  }
}

// Skips one text frame of n values; its id, or 0 after a message.
int skipTextFrame(std::istream& in, int n) {
  StreamSource s(in);
  s.skip(kFrameLineSkip);
  int id;
  if (!vamotion::readInt(s, &id)) {
    VtReportError("Unable to read frame number.");
    return 0;
  }
  // Passes the rest of the id line, the attribute line and n value lines. The sum is taken in 64
  // bits so that n + 2 cannot overflow.
  for (long long k = 0; k < (long long)n + 2; ++k) {
    if (s.peek() < 0 && k < (long long)n + 1) {
      VtReportError("File read error.");
      return 0;
    }
    s.ignoreLine(kLineChars);
  }
  return id;
}

// Walks the frame ids of a file; visit answers false to stop. False after an error.
template <class Visit>
bool walkFrameIds(const VtStr& path, Visit visit) {
  VtCompIFStream in;
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) {
    VtReportErrorStr(VtStr("Unable to open file '") + path + "'.");
    return false;
  }
  double version;
  int kind;
  if (!VaReadSysVarHeader(in, &version, &kind)) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Invalid Vyr System Variable File.");
    return false;
  }
  int frameCount, numSysVars;
  if (!VaReadSysVarCounts(in, &frameCount, &numSysVars, kind)) return false;
  if (frameCount < 0) {
    VtReportError("Invalid number of frames (%d) in the motion.", frameCount);
    return false;
  }
  if (!countsAreSane(frameCount, numSysVars)) return false;
  bool timecodeFlag;
  int frameSize = 0;
  // Read mainly for the frame size. The null argument skips parsing the motion attributes.
  if (kind == VA_MOTION_FILE_BINARY && !readExtraStats(in, &timecodeFlag, &frameSize, nullptr)) return false;
  std::vector<char> record;
  for (int i = 0; i < frameCount; ++i) {
    int id;
    if (kind == VA_MOTION_FILE_BINARY) {
      // The whole record is read although only its first 4 bytes are used, because that brings the
      // stream to the next frame.
      if (!readBytes(in, record, frameSize)) return false;
      if (record.size() < 4) {
        VtReportError("Unable to read frame id.");
        return false;
      }
      id = getI32(reinterpret_cast<const unsigned char*>(record.data()));
    } else {
      VhErrorMark mark;
      id = skipTextFrame(in, numSysVars);
      // The mark decides and not the id, since a 0 in the file cannot be told from the 0 that
      // stands for an error.
      if (mark.errorSince()) return false;
    }
    // Stopping early is no failure: the walk still answers true.
    if (!visit(id)) break;
  }
  return true;
}

}  // namespace

bool VaReadSysVarFileCounts(const VtStr& path, int* frameCount, int* numSysVars) {
  VtCompIFStream in;
  if (!openForReading(in, path)) return false;
  double version;
  int kind;
  if (!VaReadSysVarHeader(in, &version, &kind)) {
    VtReportError("Unable to validate datafile header.");
    VtReportError("Not a valid Vyr System Variable File.");
    VtReportError("Unable to read file '%s'.", path.chars());
    return false;
  }
  const bool ok = VaReadSysVarCounts(in, frameCount, numSysVars, kind);
  // Done whether or not the counts could be read, so that a decompressor behind the stream can
  // finish. A header failure returns earlier without it.
  readAway(in);
  return ok;
}

bool VaReadSysVarFileHeader(const VtStr& path, double* version, int* kind) {
  VtCompIFStream in;
  if (!openForReading(in, path)) return false;
  const bool ok = VaReadSysVarHeader(in, version, kind);
  // A decompressor must see its output taken to the end.
  readAway(in);
  return ok;
}

bool VaIsPredictionFile(const VtStr& path) {
  VtCompIFStream in;
  if (!openForReading(in, path)) return false;
  double version;
  // A file of another kind answers false and also leaves the header's messages in the global
  // handler, so a caller that is only asking may want to clear them.
  const bool ok = VaReadPredictionHeader(in, &version);
  readAway(in);
  return ok;
}

bool VaReadSysVarFileFrameIds(const VtStr& path, VtIntArray& ids) {
  ids.clear();
  // Ids come in file order, with repeats kept and no validity check. After an error the array
  // holds those read before it.
  return walkFrameIds(path, [&](int id) {
    ids.append(id);
    return true;
  });
}

bool VaSysVarFileHasFrame(const VtStr& path, int id) {
  bool found = false;
  walkFrameIds(path, [&](int frameId) {
    if (frameId == id) found = true;
    // Stops at the first id that is not below the one sought, which counts on ids that ascend in
    // the file: looking for 7 among 5, 6, 9 ends at 9.
    return frameId < id;
  });
  // The result of the walk is not passed on, so false means either that the frame is absent or
  // that the file could not be read; the messages tell which.
  return found;
}
