#include "capture/VhRawDataFile.h"

#include <locale.h>

#include <algorithm>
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "capture/VhRawData.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTimecode.h"

const char kVhRawBinaryMagic[] = "Vyr Raw Data File Binary";

namespace {

const double kBinaryVersion = 1.0;
const int kTableStep = 500;  // the frame table grows in steps while reading
const int kCancelEvery = 50;

// ---- Stream buffers ----------------------------------------------------------

// The characters a stream buffer holds ready, read where they lie. A class
// derived from std::streambuf may name the protected get-area accessors and
// apply them to any buffer; records are then decoded in place, and exactly
// their bytes are consumed, as sgetn would consume them. A buffer that
// keeps no get area shows none, and its readers take the sgetn path.
class GetArea : public std::streambuf {
 public:
  static const unsigned char* next(std::streambuf* sb) {
    return reinterpret_cast<const unsigned char*>((sb->*&GetArea::gptr)());
  }
  static size_t available(std::streambuf* sb) {
    return size_t((sb->*&GetArea::egptr)() - (sb->*&GetArea::gptr)());
  }
  // Refills an empty area when the input has more; what it then holds.
  static size_t fill(std::streambuf* sb) {
    if (available(sb) == 0) sb->sgetc();
    return available(sb);
  }
  static void consume(std::streambuf* sb, size_t n) {
    while (n > 0) {
      int k = n > size_t(INT_MAX) ? INT_MAX : int(n);
      (sb->*&GetArea::gbump)(k);
      n -= size_t(k);
    }
  }
};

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

// The common numbers of a text file, read straight from the stream's
// buffer: a plain decimal (no exponent) whose characters and the one after
// it lie there. The value is that of the general readers below: a decimal
// of at most 19 digits with a mantissa below 2^53 and at most 22 decimals
// is the quotient of two exact doubles, which division rounds correctly.
// Anything else is left to the general readers, with nothing consumed.
class PlainNumber {
 public:
  explicit PlainNumber(std::istream& in) {
    if (!in.good()) return;
    sb_ = in.rdbuf();
    const char* p = reinterpret_cast<const char*>(GetArea::next(sb_));
    const char* e = p + GetArea::available(sb_);
    while (p < e && isSpace(*p)) ++p;
    if (p < e && (*p == '-' || *p == '+')) negative_ = *p++ == '-';
    int digits = 0;
    for (; p < e && isDigit(*p) && digits < 19; ++p, ++digits)
      mantissa_ = mantissa_ * 10 + unsigned(*p - '0');
    if (p < e && *p == '.') {
      point_ = true;
      for (++p; p < e && isDigit(*p) && digits < 19; ++p, ++digits, ++decimals_)
        mantissa_ = mantissa_ * 10 + unsigned(*p - '0');
    }
    // The character after the number must be in the buffer and end it.
    if (digits == 0 || p == e || isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E') return;
    end_ = p;
  }
  // The integer, when the number is one that fits; consumed.
  bool toInt(int* value) {
    if (!end_ || point_ || mantissa_ > (negative_ ? 2147483648u : 2147483647u)) return false;
    *value = negative_ ? int(-(long long)mantissa_) : int(mantissa_);
    consume();
    return true;
  }
  // The decimal, when it has an exact fast form; consumed.
  bool toDouble(double* value) {
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!end_ || mantissa_ > (uint64_t(1) << 53)) return false;
    double v = double(mantissa_) / kPowers[decimals_];
    *value = negative_ ? -v : v;
    consume();
    return true;
  }

 private:
  void consume() { GetArea::consume(sb_, size_t(end_ - reinterpret_cast<const char*>(GetArea::next(sb_)))); }

  std::streambuf* sb_ = nullptr;
  const char* end_ = nullptr;  // after the number; null when it is not plain
  uint64_t mantissa_ = 0;
  int decimals_ = 0;
  bool negative_ = false;
  bool point_ = false;
};

bool readDouble(std::istream& in, double* value) {
  if (PlainNumber(in).toDouble(value)) return true;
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

// n bytes of the stream, consumed: where they lie in its buffer, or copied
// into copy (room for n) when the buffer holds fewer. Null, with the stream
// failed, when the input ends before. A pointer into the buffer stays valid
// until the stream is read again.
const unsigned char* takeBytes(std::istream& in, unsigned char* copy, size_t n) {
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return nullptr;
  }
  std::streambuf* sb = in.rdbuf();
  if (GetArea::available(sb) >= n) {
    const unsigned char* p = GetArea::next(sb);
    GetArea::consume(sb, n);
    return p;
  }
  if (in.rdbuf()->sgetn(reinterpret_cast<char*>(copy), std::streamsize(n)) != std::streamsize(n)) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return nullptr;
  }
  return copy;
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
  unsigned char copy[255];
  const unsigned char* sizeByte = takeBytes(in, copy, 1);
  if (!sizeByte) {
    VtReportError("Unable to read frame number.");
    return false;
  }
  const unsigned char size = *sizeByte;
  // 4: number only; 9 or more: number and timecode. Anything between
  // would leave the timecode fields outside the record.
  if (size < 4 || (size > 4 && size < 9)) {
    VtReportError("Invalid frame record size (%d).", int(size));
    return false;
  }
  const unsigned char* record = takeBytes(in, copy, size);
  if (!record) {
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

// One text camera's globs, appended to globs; false with the glob's
// messages.
bool readTextGlobs(std::istream& in, int* count, std::vector<VhRDGlob>& globs) {
  int n = 0;
  if (!VhReadRawInt(in, &n)) {
    VtReportError("Error reading number of globs for camera.");
    return false;
  }
  if (n < 0 || n > kVhRawMaxTextGlobs) {
    VtReportError("Invalid number of globs for camera (%d).", n);
    return false;
  }
  // The room grows with the globs actually read, so that a count alone
  // never makes a large allocation.
  const size_t first = globs.size();
  for (int k = 0; k < n; ++k) {
    VhRDGlob g{0, 0.0f, 0.0f};
    const char* failure = nullptr;
    if (!VhReadRawInt(in, &g.pixels))
      failure = "Unable to read number of pixels.";
    else if (!readFloat(in, &g.x))
      failure = "Error reading value for x.";
    else if (!readFloat(in, &g.y))
      failure = "Error reading value for y.";
    if (failure) {
      VtReportError("%s", failure);
      globs.resize(first);
      VtReportError("Unable to read data for glob.");
      return false;
    }
    globs.push_back(g);
  }
  *count = n;
  return true;
}

// The cameras are read into the scratch first and then put in the frame
// whole, in one allocation.
bool readTextCameras(std::istream& in, VhRDFrame& frame, int cameraCount, VhRawScratch& scratch) {
  if (cameraCount <= 0) return true;
  scratch.counts.resize(size_t(cameraCount));
  scratch.globs.clear();
  int* counts = scratch.counts.data();
  for (int i = 0; i < cameraCount; ++i) {
    if (!readTextGlobs(in, &counts[i], scratch.globs)) {
      in.setstate(std::ios::failbit);
      frame.deleteCameras();
      VtReportError("Cannot read data for camera.");
      if (i > 0)
        VtReportError("The last successfully read camera was %d.", i);
      else
        VtReportError("An error occurred reading the first camera.");
      return false;
    }
  }
  frame.makeCameras(cameraCount, counts);
  const VhRDGlob* g = scratch.globs.data();
  for (int i = 0; i < cameraCount; ++i) {
    if (counts[i] == 0) continue;
    std::memcpy(frame.cameras[i]->globs.items(), g, size_t(counts[i]) * sizeof(VhRDGlob));
    g += counts[i];
  }
  return true;
}

// n globs from n x, y pairs of 16-bit coordinates in 1/128 pixel.
void decodeGlobs(VhRDGlob* g, const unsigned char* p, size_t n) {
  size_t k = 0;
#if defined(__SSE2__)
  // Four globs at a time: eight coordinates converted at once and woven
  // with the pixel counts into three stores. The results are those of the
  // loop below: the conversion is exact and so is the scaling by 1/128.
  static_assert(sizeof(VhRDGlob) == 12, "globs are three 32-bit words");
  const __m128 one = _mm_castsi128_ps(_mm_set1_epi32(1));
  const __m128 scale = _mm_set1_ps(1.0f / 128.0f);
  const __m128i zero = _mm_setzero_si128();
  float* out = reinterpret_cast<float*>(g);
  for (; k + 4 <= n; k += 4, p += 16, out += 12) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128 lo = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)), scale);  // x0 y0 x1 y1
    __m128 hi = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero)), scale);  // x2 y2 x3 y3
    __m128 a = _mm_shuffle_ps(lo, one, _MM_SHUFFLE(0, 0, 1, 0));                  // x0 y0 1 1
    __m128 b = _mm_shuffle_ps(one, hi, _MM_SHUFFLE(0, 0, 0, 0));                  // 1 1 x2 x2
    __m128 c = _mm_shuffle_ps(hi, one, _MM_SHUFFLE(0, 0, 1, 1));                  // y2 y2 1 1
    _mm_storeu_ps(out, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)));            // 1 x0 y0 1
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(lo, b, _MM_SHUFFLE(2, 0, 3, 2)));       // x1 y1 1 x2
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(c, hi, _MM_SHUFFLE(3, 2, 2, 0)));       // y2 1 x3 y3
  }
  g += k;
#endif
  for (; k < n; ++k, ++g, p += 4) {
    g->pixels = 1;
    g->x = float(u16At(p)) / 128.0f;
    g->y = float(u16At(p + 2)) / 128.0f;
  }
}

// The glob counts of a frame's cameras when all of them lie whole in the
// bytes at p, and the number of bytes they take; 0 otherwise.
size_t scanCameras(const unsigned char* p, size_t size, int cameraCount, int* counts) {
  size_t at = 0;
  for (int i = 0; i < cameraCount; ++i) {
    if (size - at < 2) return 0;
    unsigned n = u16At(p + at);
    at += 2;
    if ((size - at) / 4 < n) return 0;
    counts[i] = int(n);
    at += size_t(n) * 4;
  }
  return at;
}

// Room for more bytes after the used ones, kept from frame to frame and
// never cleared.
unsigned char* room(std::vector<unsigned char>& bytes, size_t used, size_t more) {
  if (bytes.size() - used < more) bytes.resize(std::max(used + more, 2 * bytes.size()));
  return bytes.data() + used;
}

const std::streamsize kCopyPiece = 4096;

// One binary camera's glob bytes, put after the used bytes of pairs; false
// with the camera's messages.
bool copyBinaryCamera(std::istream& in, int* count, std::vector<unsigned char>& pairs, size_t* used) {
  unsigned n = 0;
  if (!readU16(in, &n)) {
    VtReportError("File read error.");
    return false;
  }
  const std::streamsize want = std::streamsize(n) * 4;
  std::streamsize got = 0;
  // The room grows with the bytes actually read, so that a count alone
  // never makes a large allocation.
  while (got < want && in.good()) {
    const std::streamsize piece = std::min<std::streamsize>(want - got, kCopyPiece);
    unsigned char* to = room(pairs, *used + size_t(got), size_t(piece));
    const std::streamsize k = in.rdbuf()->sgetn(reinterpret_cast<char*>(to), piece);
    got += k;
    if (k < piece) break;
  }
  if (got != want) {
    if (in.good()) in.setstate(std::ios::eofbit);
    in.setstate(std::ios::failbit);
    reportShortRead(in);
    VtReportError(got % 4 < 2 ? "Cannot read X coordinate." : "Cannot read Y coordinate.");
    VtReportError("Unable to read glob %d", int(got / 4) + 1);
    return false;
  }
  *count = int(n);
  *used += size_t(want);
  return true;
}

// A frame that lies whole in the stream's buffer is decoded where it lies;
// one that does not (it crosses the end of the buffer, or the input is
// short) has its coordinate pairs copied camera by camera first, with every
// message of a short read. Either way the cameras go into the frame in one
// allocation.
bool readBinaryCameras(std::istream& in, VhRDFrame& frame, int cameraCount, VhRawScratch& scratch) {
  if (cameraCount <= 0) return true;
  scratch.counts.resize(size_t(cameraCount));
  int* counts = scratch.counts.data();
  std::streambuf* sb = in.rdbuf();
  if (in.good()) {
    const size_t ready = GetArea::fill(sb);
    const unsigned char* p = GetArea::next(sb);
    const size_t inPlace = scanCameras(p, ready, cameraCount, counts);
    if (inPlace > 0) {
      VhRDGlob* g = frame.makeCameras(cameraCount, counts);
      for (int i = 0; i < cameraCount; ++i) {
        decodeGlobs(g, p + 2, size_t(counts[i]));
        g += counts[i];
        p += 2 + size_t(counts[i]) * 4;
      }
      GetArea::consume(sb, inPlace);
      return true;
    }
  }
  size_t used = 0;
  for (int i = 0; i < cameraCount; ++i) {
    if (!copyBinaryCamera(in, &counts[i], scratch.bytes, &used)) {
      in.setstate(std::ios::failbit);
      frame.deleteCameras();
      VtReportError("Cannot read camera %d", i + 1);
      return false;
    }
  }
  decodeGlobs(frame.makeCameras(cameraCount, counts), scratch.bytes.data(), used / 4);
  return true;
}

// ---- Whole files --------------------------------------------------------------

void setTableSize(VtDArray<VhRDFrame*>& table, int n) {
  int old = table.count();
  table.setCount(n);
  if (n > old) std::fill(table.begin() + old, table.end(), nullptr);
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

  VhRawScratch scratch;
  int largest = 0;
  for (int j = 0; j < count;) {
    VhRDFrame* frame = new VhRDFrame;
    if (!VhReadRawFrameHeader(in, binary, *frame)) {
      VtReportError("Unable to read frame header.");
      reportLastFrame(largest);
      return failRead(data, frame);
    }
    frame->setCameraCount(cameras);
    if (!VhReadRawCameras(in, binary, *frame, cameras, scratch)) {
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
  // The block grows from 4 KB to kSize before the first write: a short
  // output costs little.
  explicit OutBuffer(std::ostream& out) : out_(out), buf_(1 << 12) {}
  ~OutBuffer() { flush(); }
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  // Room for n (at most kReserve) bytes; commit what was used.
  char* reserve(size_t n) {
    while (buf_.size() - pos_ < n && buf_.size() < kSize) buf_.resize(buf_.size() * 2);
    if (buf_.size() - pos_ < n) flush();
    return buf_.data() + pos_;
  }
  void commit(char* end) { pos_ = size_t(end - buf_.data()); }
  void put(const char* s, size_t n) {
    while (n > 0) {
      if (pos_ == buf_.size()) {
        if (buf_.size() < kSize)
          buf_.resize(buf_.size() * 2);
        else
          flush();
      }
      const size_t room = buf_.size() - pos_;
      size_t k = n < room ? n : room;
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

// Whether quantise keeps v within its rounding.
bool binaryHolds(float v) {
  const double q = double(v * 128.0f) + 0.5;
  return q >= 0.0 && q < 65536.0;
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
    if (!binary) {
      // The text form writes coordinates as they are: an infinite or NaN
      // one would be a word the reader refuses (the binary form quantises).
      for (int c = 0; c < frame->cameras.count(); ++c) {
        const VhRDCamera* camera = frame->cameras[c];
        if (!camera) continue;
        for (const VhRDGlob& g : camera->globs)
          if (!VtWritableFloats({g.x, g.y})) {
            VtReportError("Frame %d, camera %d holds a glob at a position that is not a number.",
                          frame->number, c + 1);
            return false;
          }
      }
      continue;
    }
    for (int c = 0; c < frame->cameras.count(); ++c) {
      const VhRDCamera* camera = frame->cameras[c];
      if (camera && camera->globs.count() > kVhRawMaxGlobs) {
        VtReportError("Frame %d, camera %d holds %d globs; the binary raw data format holds at most %d.",
                      frame->number, c + 1, camera->globs.count(), kVhRawMaxGlobs);
        return false;
      }
      // A coordinate that its 16 bits cannot hold would be saved as the
      // nearest edge, a glob silently moved: refused instead.
      if (camera)
        for (const VhRDGlob& g : camera->globs)
          if (!binaryHolds(g.x) || !binaryHolds(g.y)) {
            VtReportError(
                "Frame %d, camera %d holds a glob at %g %g, outside the 0 to 511.99 pixels that the "
                "binary raw data format holds.",
                frame->number, c + 1, double(g.x), double(g.y));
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

bool VhReadRawCameras(std::istream& in, bool binary, VhRDFrame& frame, int cameraCount,
                      VhRawScratch& scratch) {
  if (frame.cameras.count() < cameraCount) frame.setCameraCount(cameraCount);
  return binary ? readBinaryCameras(in, frame, cameraCount, scratch)
                : readTextCameras(in, frame, cameraCount, scratch);
}

bool VhReadRawCameras(std::istream& in, bool binary, VhRDFrame& frame, int cameraCount) {
  VhRawScratch scratch;
  return VhReadRawCameras(in, binary, frame, cameraCount, scratch);
}

bool VhSkipRawBytes(std::istream& in, std::streamsize n) {
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  std::streambuf* sb = in.rdbuf();
  while (n > 0) {
    size_t ready = GetArea::fill(sb);
    if (ready > 0) {
      size_t k = ready < size_t(n) ? ready : size_t(n);
      GetArea::consume(sb, k);
      n -= std::streamsize(k);
    } else if (sb->sbumpc() != EOF) {
      --n;
    } else {
      in.setstate(std::ios::eofbit | std::ios::failbit);
      return false;
    }
  }
  return true;
}

bool VhReadRawInt(std::istream& in, int* value) {
  if (PlainNumber(in).toInt(value)) return true;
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
  return VtSaveDocument(path, std::ios::out | std::ios::binary, "Unable to open \"%s\".",
                        "Unable to write raw data file \"%s\".",
                        [this](std::ostream& out) { return write(out); });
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
