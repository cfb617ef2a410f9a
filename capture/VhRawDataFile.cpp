#include "capture/VhRawDataFile.h"

#include <locale.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "capture/VhRawData.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTimecode.h"

const char kVhRawBinaryMagic[] = "Vyr Raw Data File Binary";

namespace {

const double kBinaryVersion = 1.0;
const int kTableStep = 500;  // the frame table grows in steps while reading
const int kCancelEvery = 50;

// ---- Number scanning ----------------------------------------------------------
// The text format is read straight from the stream buffer: the same tokens
// and results as the stream's own extraction operators, without their
// per-call overhead, which dominated reading large files.

inline bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Starts an extraction as a stream's sentry does: a stream that is not good
// fails, white space is skipped. Returns the first character of the number
// (left in the buffer), or EOF after setting the stream's state.
int startNumber(std::istream& in, std::streambuf*& sb) {
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return EOF;
  }
  sb = in.rdbuf();
  int c = sb->sgetc();
  while (c != EOF && isSpace(c)) c = sb->snextc();
  if (c == EOF) in.setstate(std::ios::eofbit | std::ios::failbit);
  return c;
}

// The characters of one decimal number, inline for ordinary lengths.
class NumberText {
 public:
  void push(char c) {
    if (n_ < kInline) {
      inline_[n_] = c;
    } else {
      if (n_ == kInline) heap_.assign(inline_, kInline);
      heap_ += c;
    }
    ++n_;
  }
  const char* begin() const { return n_ <= kInline ? inline_ : heap_.data(); }
  const char* end() const { return begin() + n_; }

 private:
  static const size_t kInline = 64;
  char inline_[kInline];
  size_t n_ = 0;
  std::string heap_;
};

// Converts the whole text as strtod in the "C" locale would, failing on
// overflow as the stream extraction does (underflow is not a failure).
bool toDouble(const NumberText& text, double* value) {
  const char* b = text.begin();
  const char* e = text.end();
  if (b == e) return false;
  std::from_chars_result r = std::from_chars(b, e, *value);
  if (r.ec == std::errc() && r.ptr == e) return true;
  if (r.ec != std::errc::result_out_of_range) return false;
  locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  if (!c) return false;
  std::string copy(b, e);
  char* stop = nullptr;
  double v = strtod_l(copy.c_str(), &stop, c);
  freelocale(c);
  if (stop != copy.c_str() + copy.size() || std::isinf(v)) return false;
  *value = v;
  return true;
}

bool readDouble(std::istream& in, double* value) {
  std::streambuf* sb = nullptr;
  int c = startNumber(in, sb);
  if (c == EOF) return false;
  NumberText text;
  if (c == '+' || c == '-') {
    if (c == '-') text.push('-');
    c = sb->snextc();
  }
  bool mantissa = false, point = false, exponent = false;
  while (c == '0') {  // leading zeros count once
    if (!mantissa) text.push('0');
    mantissa = true;
    c = sb->snextc();
  }
  while (c != EOF) {
    if (isDigit(c)) {
      text.push(char(c));
      mantissa = true;
    } else if (c == '.' && !point && !exponent) {
      text.push('.');
      point = true;
    } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
      text.push('e');
      exponent = true;
      c = sb->snextc();
      if (c != '+' && c != '-') continue;
      text.push(char(c));
    } else {
      break;
    }
    c = sb->snextc();
  }
  if (c == EOF) in.setstate(std::ios::eofbit);
  if (!toDouble(text, value)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  return true;
}

// A coordinate beyond the float range is refused: it would be written back
// as "inf", which no reader takes.
bool readFloat(std::istream& in, float* value) {
  double d;
  if (!readDouble(in, &d)) return false;
  float f = float(d);
  if (!std::isfinite(f)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  *value = f;
  return true;
}

// The rest of the current line into buf (at most size - 1 characters kept,
// the rest of a longer line skipped), the line end consumed and one
// trailing carriage return dropped. False when the input has ended before
// any character.
bool readRestOfLine(std::istream& in, char* buf, size_t size) {
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  std::streambuf* sb = in.rdbuf();
  int c = sb->sgetc();
  if (c == EOF) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  size_t n = 0;
  while (c != EOF && c != '\n') {
    if (n + 1 < size) buf[n++] = char(c);
    c = sb->snextc();
  }
  if (c == '\n')
    sb->sbumpc();
  else
    in.setstate(std::ios::eofbit);
  if (n > 0 && buf[n - 1] == '\r') --n;
  buf[n] = '\0';
  return true;
}

// ---- Bytes --------------------------------------------------------------------

bool readBytes(std::istream& in, void* dst, std::streamsize n) {
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  if (in.rdbuf()->sgetn(static_cast<char*>(dst), n) != n) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  return true;
}

inline unsigned u16At(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
inline int32_t i32At(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void reportShortRead(std::istream& in) {
  VtReportError(in.eof() ? "Hit end of file." : "Error reading file.");
}

// A two-byte count; reports the read failure.
bool readU16(std::istream& in, unsigned* value) {
  *value = 0;
  int lo = EOF, hi = EOF;
  if (in.good()) {
    // Byte by byte from the buffer: no call per count in the common case.
    std::streambuf* sb = in.rdbuf();
    lo = sb->sbumpc();
    if (lo != EOF) hi = sb->sbumpc();
    if (hi == EOF) in.setstate(std::ios::eofbit);
  }
  if (hi == EOF) {
    in.setstate(std::ios::failbit);
    reportShortRead(in);
    return false;
  }
  *value = unsigned(lo) | unsigned(hi) << 8;
  return true;
}

// ---- Frame headers ------------------------------------------------------------

bool readTextFrameLine(std::istream& in, VhRDFrame& frame) {
  if (!VhReadRawInt(in, &frame.number)) {
    VtReportError("Unable to read frame number.");
    return false;
  }
  char line[256];
  if (!readRestOfLine(in, line, sizeof line)) {
    VtReportError("Unable to read timecode.");
    return false;
  }
  VtStr text(line);
  text.trimLeft();
  text.trimRight();
  frame.timecode.setNull();
  if (text.length() == 0) return true;
  VtTimecode packed = 0;
  if (VtParseTimecode(text.chars(), &packed, true))
    frame.timecode = packed;
  else
    VtReportWarning("Unable to convert \"%s\" to timecode.", text.chars());
  return true;
}

bool readBinaryFrameRecord(std::istream& in, VhRDFrame& frame) {
  unsigned char size = 0;
  unsigned char record[255];
  if (!readBytes(in, &size, 1)) {
    VtReportError("Unable to read frame number.");
    return false;
  }
  // 4: number only; 9 or more: number and timecode. Anything between
  // would leave the timecode fields outside the record.
  if (size < 4 || (size > 4 && size < 9)) {
    VtReportError("Invalid frame record size (%d).", int(size));
    return false;
  }
  if (!readBytes(in, record, size)) {
    VtReportError("Unable to read frame number.");
    return false;
  }
  frame.number = i32At(record);
  frame.timecode.setNull();
  if (size < 5 || record[4] == 0) return true;
  int fields[5] = {record[5], record[6], record[7], record[8], 0};
  if (record[4] < 4 || !VtTimecodeValid(fields)) {
    VtReportError("Invalid timecode for frame %d", frame.number);
    return false;
  }
  VtTimecode packed = 0;
  VtPackTimecode(fields, &packed);
  frame.timecode = packed;
  return true;
}

// ---- Cameras ------------------------------------------------------------------

// One text camera's globs; false with the glob's messages.
bool readTextGlobs(std::istream& in, VhRDCamera& camera) {
  int count = 0;
  if (!VhReadRawInt(in, &count)) {
    VtReportError("Error reading number of globs for camera.");
    return false;
  }
  if (count < 0 || count > kVhRawMaxTextGlobs) {
    VtReportError("Invalid number of globs for camera (%d).", count);
    return false;
  }
  // Beyond the binary limit the array grows as globs arrive, so that a
  // count alone never makes a large allocation.
  camera.globs.setCount(count < kVhRawMaxGlobs ? count : kVhRawMaxGlobs);
  VhRDGlob* g = camera.globs.items();
  for (int k = 0; k < count; ++k, ++g) {
    if (k == camera.globs.count()) {
      camera.globs.setCount(count / 2 > k ? 2 * k : count);
      g = camera.globs.items() + k;
    }
    g->pixels = 0;
    g->x = g->y = 0.0f;
    const char* failure = nullptr;
    if (!VhReadRawInt(in, &g->pixels))
      failure = "Unable to read number of pixels.";
    else if (!readFloat(in, &g->x))
      failure = "Error reading value for x.";
    else if (!readFloat(in, &g->y))
      failure = "Error reading value for y.";
    if (failure) {
      VtReportError("%s", failure);
      camera.clearGlobs();
      VtReportError("Unable to read data for glob.");
      return false;
    }
  }
  return true;
}

bool readTextCameras(std::istream& in, VhRDFrame& frame, int cameraCount) {
  for (int i = 0; i < cameraCount; ++i) {
    VhRDCamera* camera = new VhRDCamera(i + 1);
    if (!readTextGlobs(in, *camera)) {
      in.setstate(std::ios::failbit);
      delete camera;
      frame.deleteCameras();
      VtReportError("Cannot read data for camera.");
      if (i > 0)
        VtReportError("The last successfully read camera was %d.", i);
      else
        VtReportError("An error occurred reading the first camera.");
      return false;
    }
    delete frame.cameras[i];
    frame.cameras[i] = camera;
  }
  return true;
}

// One binary camera's globs, read as one block of x, y pairs.
bool readBinaryGlobs(std::istream& in, VhRDCamera& camera, std::vector<unsigned char>& block) {
  unsigned count = 0;
  if (!readU16(in, &count)) {
    VtReportError("File read error.");
    return false;
  }
  if (count == 0) return true;
  std::streamsize want = std::streamsize(count) * 4;
  if (block.size() < size_t(want)) block.resize(size_t(want));
  std::streamsize got = 0;
  if (in.good()) got = in.rdbuf()->sgetn(reinterpret_cast<char*>(block.data()), want);
  if (got != want) {
    if (in.good()) in.setstate(std::ios::eofbit);
    in.setstate(std::ios::failbit);
    reportShortRead(in);
    VtReportError(got % 4 < 2 ? "Cannot read X coordinate." : "Cannot read Y coordinate.");
    VtReportError("Unable to read glob %d", int(got / 4) + 1);
    return false;
  }
  camera.globs.setCount(int(count));
  VhRDGlob* g = camera.globs.items();
  const unsigned char* p = block.data();
  for (unsigned k = 0; k < count; ++k, ++g, p += 4) {
    g->pixels = 1;
    g->x = float(u16At(p)) / 128.0f;
    g->y = float(u16At(p + 2)) / 128.0f;
  }
  return true;
}

bool readBinaryCameras(std::istream& in, VhRDFrame& frame, int cameraCount) {
  std::vector<unsigned char> block;
  for (int i = 0; i < cameraCount; ++i) {
    VhRDCamera* camera = new VhRDCamera(i + 1);
    if (!readBinaryGlobs(in, *camera, block)) {
      in.setstate(std::ios::failbit);
      delete camera;
      frame.deleteCameras();
      VtReportError("Cannot read camera %d", i + 1);
      return false;
    }
    delete frame.cameras[i];
    frame.cameras[i] = camera;
  }
  return true;
}

// ---- Whole files --------------------------------------------------------------

void setTableSize(VtDArray<VhRDFrame*>& table, int n) {
  int old = table.count();
  table.setCount(n);
  for (int i = old; i < n; ++i) table[i] = nullptr;
}

void reportLastFrame(int largest) {
  if (largest > 0)
    VtReportError("The last successfully read frame was %d.", largest);
  else
    VtReportError("An error occurred while reading the first frame.");
}

bool failRead(VhRawData& data, VhRDFrame* frame) {
  delete frame;
  data.clear();
  return false;
}

bool readRawData(VhRawData& data, std::istream& in, bool binary) {
  data.clear();
  if (binary && !VhReadRawBinaryMagic(in)) {
    VtReportError("File is not a Vyr Raw Data File.");
    return failRead(data, nullptr);
  }
  int cameras = 0, count = 0;
  if (!VhReadRawCounts(in, binary, &cameras, &count)) return failRead(data, nullptr);
  data.cameraCount = cameras;
  if (count <= 0) return true;
  setTableSize(data.frames, kTableStep);

  int largest = 0;
  for (int j = 0; j < count;) {
    VhRDFrame* frame = new VhRDFrame;
    if (!VhReadRawFrameHeader(in, binary, *frame)) {
      VtReportError("Unable to read frame header.");
      reportLastFrame(largest);
      return failRead(data, frame);
    }
    frame->setCameraCount(cameras);
    if (!VhReadRawCameras(in, binary, *frame, cameras)) {
      VtReportError("Unable to read frame data.");
      if (!binary) reportLastFrame(largest);
      return failRead(data, frame);
    }
    ++j;
    if (j % kCancelEvery == 0 && VtCheckCanceled()) return failRead(data, frame);

    int number = frame->number;
    if (number < 1) {
      VtReportError("Invalid frame number.");
      return failRead(data, frame);
    }
    if (number > kVhRawMaxFrameNumber) {
      VtReportError("Frame number %d is too large (at most %d).", number, kVhRawMaxFrameNumber);
      return failRead(data, frame);
    }
    if (number > data.frames.count()) {
      int grown = data.frames.count();
      while (grown < number) grown += kTableStep;
      setTableSize(data.frames, grown);
    }
    if (data.frames[number - 1]) {
      VtReportError("Duplicate frame number.");
      if (!binary) reportLastFrame(largest);
      return failRead(data, frame);
    }
    data.frames[number - 1] = frame;
    data.frameCount = j;
    if (number > largest) largest = number;
  }
  setTableSize(data.frames, largest);
  return true;
}

// ---- Writing ------------------------------------------------------------------

// Collects output in large blocks; the stream sees few, big writes.
class OutBuffer {
 public:
  explicit OutBuffer(std::ostream& out) : out_(out), buf_(kSize) {}
  ~OutBuffer() { flush(); }
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  // Room for n (at most kReserve) bytes; commit what was used.
  char* reserve(size_t n) {
    if (kSize - pos_ < n) flush();
    return buf_.data() + pos_;
  }
  void commit(char* end) { pos_ = size_t(end - buf_.data()); }
  void put(const char* s, size_t n) {
    while (n > 0) {
      if (pos_ == kSize) flush();
      size_t k = n < kSize - pos_ ? n : kSize - pos_;
      std::memcpy(buf_.data() + pos_, s, k);
      pos_ += k;
      s += k;
      n -= k;
    }
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  bool flush() {
    if (pos_ > 0) out_.write(buf_.data(), std::streamsize(pos_));
    pos_ = 0;
    return bool(out_);
  }

  static const size_t kReserve = 256;

 private:
  static const size_t kSize = 1 << 16;
  std::ostream& out_;
  std::vector<char> buf_;
  size_t pos_ = 0;
};

char* putInt(char* p, long long v) { return std::to_chars(p, p + 24, v).ptr; }

// Fixed notation with four decimals, left-justified in 8 characters.
char* putCoordinate(char* p, float v) {
  char* end = std::to_chars(p, p + 64, double(v), std::chars_format::fixed, 4).ptr;
  while (end - p < 8) *end++ = ' ';
  return end;
}

char* putU16(char* p, unsigned v) {
  p[0] = char(v & 0xff);
  p[1] = char(v >> 8 & 0xff);
  return p + 2;
}

char* putU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char(v >> (8 * i) & 0xff);
  return p + 4;
}

// v * 128 (single precision) + 0.5 (double), truncated, clamped to 16 bits.
unsigned quantise(float v) {
  double q = double(v * 128.0f) + 0.5;
  if (!(q > 0.0)) return 0;  // negative, or NaN
  if (q >= 65535.0) return 65535;
  return unsigned(q);
}

int presentFrames(const VhRawData& data) {
  int n = 0;
  for (int i = 0; i < data.frames.count(); ++i)
    if (data.frames[i]) ++n;
  return n;
}

// Refuses data that the format cannot hold or that would read back wrong,
// before anything is written.
bool checkWritable(const VhRawData& data, bool binary) {
  if (binary && data.cameraCount > kVhRawMaxCameras) {
    VtReportError("The binary raw data format holds at most %d cameras; this raw data has %d.",
                  kVhRawMaxCameras, data.cameraCount);
    return false;
  }
  for (int i = 0; i < data.frames.count(); ++i) {
    const VhRDFrame* frame = data.frames[i];
    if (!frame) continue;
    if (frame->cameras.count() != data.cameraCount) {
      VtReportError("Frame %d has %d cameras; the raw data has %d.", frame->number, frame->cameras.count(),
                    data.cameraCount);
      return false;
    }
    if (!binary) continue;
    for (int c = 0; c < frame->cameras.count(); ++c) {
      const VhRDCamera* camera = frame->cameras[c];
      if (camera && camera->globs.count() > kVhRawMaxGlobs) {
        VtReportError("Frame %d, camera %d holds %d globs; the binary raw data format holds at most %d.",
                      frame->number, c + 1, camera->globs.count(), kVhRawMaxGlobs);
        return false;
      }
    }
  }
  return true;
}

bool finishWrite(std::ostream& out, OutBuffer& buffer) {
  if (buffer.flush()) out.flush();
  if (!out) {
    VtReportError("Unable to write raw data.");
    return false;
  }
  return true;
}

}  // namespace

// ---- Record readers -------------------------------------------------------------

bool VhRawStreamIsBinary(std::istream& in) { return in.peek() == kVhRawBinaryMagic[0]; }

bool VhReadRawBinaryMagic(std::istream& in) {
  char line[32] = {0};
  if (!in.get(line, 31, '\n')) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  VtStr id(line);
  id.trimLeft();
  id.trimRight();
  if (id.compareStart(kVhRawBinaryMagic) != 0) {
    VtReportError("Invalid datafile header id.");
    return false;
  }
  in.ignore(80, '\n');
  in.get();  // the "v"
  double version = 0.0;
  if (!in || !readDouble(in, &version)) {
    VtReportError("Unable to read datafile version number.");
    return false;
  }
  if (std::floor(version) != std::floor(kBinaryVersion)) {
    VtReportError("Unsupported datafile version %.2f.  Application uses version %.2f.", version,
                  kBinaryVersion);
    in.setstate(std::ios::badbit);
    return false;
  }
  in.get();  // the line end
  return true;
}

bool VhReadRawCounts(std::istream& in, bool binary, int* cameras, int* frames) {
  if (binary) {
    unsigned char size = 0;
    unsigned char header[255];
    if (!readBytes(in, &size, 1)) {
      VtReportError("Unable to read header information.");
      return false;
    }
    if (size < 6) {
      VtReportError("Invalid header size.");
      return false;
    }
    if (!readBytes(in, header, size)) {
      VtReportError("Unable to read header information.");
      return false;
    }
    *cameras = int(u16At(header));
    *frames = i32At(header + 2);
    return true;
  }
  if (!VhReadRawInt(in, cameras)) {
    VtReportError("Unable to read number of cameras.");
    return false;
  }
  if (!VhReadRawInt(in, frames)) {
    VtReportError("Unable to read number of frames.");
    return false;
  }
  if (*cameras < 0 || *cameras > kVhRawMaxCameras) {
    VtReportError("Invalid number of cameras (%d).", *cameras);
    return false;
  }
  return true;
}

bool VhReadRawFrameHeader(std::istream& in, bool binary, VhRDFrame& frame) {
  return binary ? readBinaryFrameRecord(in, frame) : readTextFrameLine(in, frame);
}

bool VhReadRawCameras(std::istream& in, bool binary, VhRDFrame& frame, int cameraCount) {
  if (frame.cameras.count() < cameraCount) frame.setCameraCount(cameraCount);
  return binary ? readBinaryCameras(in, frame, cameraCount) : readTextCameras(in, frame, cameraCount);
}

bool VhReadRawInt(std::istream& in, int* value) {
  std::streambuf* sb = nullptr;
  int c = startNumber(in, sb);
  if (c == EOF) return false;
  bool negative = c == '-';
  if (c == '+' || c == '-') c = sb->snextc();
  long long v = 0;
  int digits = 0;
  while (c != EOF && isDigit(c)) {
    if (v <= 2147483648LL) v = v * 10 + (c - '0');
    ++digits;
    c = sb->snextc();
  }
  if (c == EOF) in.setstate(std::ios::eofbit);
  if (negative) v = -v;
  if (digits == 0 || v > INT_MAX || v < INT_MIN) {
    in.setstate(std::ios::failbit);
    return false;
  }
  *value = int(v);
  return true;
}

// ---- VhRawData streams ----------------------------------------------------------

bool VhRawData::read(std::istream& in) {
  fileFormat = VhRawStreamIsBinary(in) ? kBinaryFormat : kTextFormat;
  return readFormat(in, fileFormat);
}

bool VhRawData::readFormat(std::istream& in, int format) {
  return format == kBinaryFormat ? readBinary(in) : readText(in);
}

bool VhRawData::readText(std::istream& in) { return readRawData(*this, in, false); }

bool VhRawData::readBinary(std::istream& in) { return readRawData(*this, in, true); }

bool VhRawData::write(std::ostream& out) const {
  if (fileFormat == kTextFormat) return writeText(out);
  if (fileFormat == kBinaryFormat) return writeBinary(out);
  VtReportError("Unknown raw data file format %d.", fileFormat);
  return false;
}

bool VhRawData::writeText(std::ostream& out) const {
  if (!checkWritable(*this, false)) return false;
  OutBuffer buffer(out);
  char* p = buffer.reserve(OutBuffer::kReserve);
  p = putInt(p, cameraCount);
  *p++ = '\n';
  p = putInt(p, presentFrames(*this));
  *p++ = '\n';
  buffer.commit(p);
  for (int i = 0; i < frames.count(); ++i) {
    const VhRDFrame* frame = frames[i];
    if (!frame) continue;
    p = buffer.reserve(OutBuffer::kReserve);
    p = putInt(p, frame->number);
    buffer.commit(p);
    if (!frame->timecode.isNull()) {
      buffer.put(" ");
      VtStr text = VtTimecodeToStr(frame->timecode.value(), false);
      buffer.put(text.chars(), size_t(text.length()));
    }
    buffer.put("\n");
    for (int c = 0; c < frame->cameras.count(); ++c) {
      const VhRDCamera* camera = frame->cameras[c];
      int n = camera ? camera->globs.count() : 0;
      p = buffer.reserve(OutBuffer::kReserve);
      if (c > 0) *p++ = '\n';
      p = putInt(p, n);
      buffer.commit(p);
      for (int k = 0; k < n; ++k) {
        const VhRDGlob& g = camera->globs[k];
        p = buffer.reserve(OutBuffer::kReserve);
        *p++ = '\n';
        p = putInt(p, g.pixels);
        *p++ = ' ';
        p = putCoordinate(p, g.x);
        *p++ = ' ';
        p = putCoordinate(p, g.y);
        buffer.commit(p);
      }
    }
    buffer.put("\n");
  }
  return finishWrite(out, buffer);
}

bool VhRawData::writeBinary(std::ostream& out) const {
  if (!checkWritable(*this, true)) return false;
  OutBuffer buffer(out);
  buffer.put(kVhRawBinaryMagic);
  buffer.put("\nv1.00\n");
  char* p = buffer.reserve(OutBuffer::kReserve);
  *p++ = 6;
  p = putU16(p, unsigned(cameraCount));
  p = putU32(p, uint32_t(presentFrames(*this)));
  buffer.commit(p);
  for (int i = 0; i < frames.count(); ++i) {
    const VhRDFrame* frame = frames[i];
    if (!frame) continue;
    p = buffer.reserve(OutBuffer::kReserve);
    if (frame->timecode.isNull()) {
      *p++ = 4;
      p = putU32(p, uint32_t(frame->number));
    } else {
      int fields[5];
      VtUnpackTimecode(frame->timecode.value(), fields);
      *p++ = 9;
      p = putU32(p, uint32_t(frame->number));
      *p++ = 4;
      for (int f = 0; f < 4; ++f) *p++ = char(fields[f] & 0xff);
    }
    buffer.commit(p);
    for (int c = 0; c < frame->cameras.count(); ++c) {
      const VhRDCamera* camera = frame->cameras[c];
      int n = camera ? camera->globs.count() : 0;
      p = buffer.reserve(OutBuffer::kReserve);
      p = putU16(p, unsigned(n));
      buffer.commit(p);
      for (int k = 0; k < n;) {
        // Globs in runs that fit the reserved room.
        int run = n - k < int(OutBuffer::kReserve / 4) ? n - k : int(OutBuffer::kReserve / 4);
        p = buffer.reserve(OutBuffer::kReserve);
        for (int e = k + run; k < e; ++k) {
          const VhRDGlob& g = camera->globs[k];
          p = putU16(p, quantise(g.x));
          p = putU16(p, quantise(g.y));
        }
        buffer.commit(p);
      }
    }
  }
  return finishWrite(out, buffer);
}

// ---- VhRawData files --------------------------------------------------------------

bool VhRawData::readFile(const VtStr& path) {
  // A larger buffer than the stream's own: a take is read in far fewer
  // system calls. It must outlive the stream.
  std::vector<char> buffer(size_t(1) << 18);
  VtCompIFStream in;
  in.rdbuf()->pubsetbuf(buffer.data(), std::streamsize(buffer.size()));
  in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  if (!in) return false;
  bool ok = read(in);
  in.clear();
  // A decompressor that failed at the end of its data means a damaged file,
  // even when the text read so far made sense.
  if (!in.close() && ok) {
    clear();
    ok = false;
  }
  if (!ok) VtReportError("Unable to read raw data file \"%s\".", path.chars());
  return ok;
}

bool VhRawData::writeFile(const VtStr& path) const {
  if (!VtCheckWritable(path)) return false;
  VtCompOFStream out;
  out.open(path, VtGlobalExceptionHandler(), std::ios::out | std::ios::binary);
  if (!out) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return false;
  }
  bool ok = write(out);
  if (!ok) out.setstate(std::ios::failbit);  // keeps the old file
  if (!out.close()) ok = false;
  if (!ok) VtReportError("Unable to write raw data file \"%s\".", path.chars());
  return ok;
}

bool VhIsBinaryRawDataFile(const VtStr& path) {
  VtCompIFStream in;
  if (VtCompIFStream::isReadable(path, VtGlobalExceptionHandler()))
    in.open(path, VtGlobalExceptionHandler(), std::ios::in | std::ios::binary);
  else
    in.setstate(std::ios::failbit);
  if (!in) {
    VtReportError("Unable to open raw data file \"%s\".", path.chars());
    return false;
  }
  return VhRawStreamIsBinary(in);
}
