#include "toolkit/VtReadTag.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtSStream.h"

// ---------------------------------------------------------------- header

namespace {

void skipRestOfLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

}  // namespace

bool VtReadVersionTag(std::istream& in, double& version) {
  char v = 0;
  if (!(in >> v)) {
    VtReportError("Unable to read version identifier.");
    return false;
  }
  if (v != 'v') {
    VtReportError("Version identifier not found.");
    return false;
  }
  if (!(in >> version)) {
    VtReportError("Unable to read datafile version number.");
    return false;
  }
  return true;
}

void VtReadDataFileHeader(std::istream& in, const VtStr& title, VtExceptionHandler& handler, float version) {
  char line[80];
  in.get(line, sizeof line);
  if (in.fail()) {
    VtReportErrorTo(handler, "Unable to read data file header.");
    VtReportErrorStrTo(handler, "File is not a " + title);
    return;
  }
  skipRestOfLine(in);
  if (strncmp(line, title.chars(), size_t(title.length())) != 0) {
    VtReportErrorTo(handler, "Invalid datafile header id.");
    VtReportErrorStrTo(handler, "File is not a " + title);
    return;
  }
  char mark;
  double fileVersion = 0;
  in >> std::ws;
  in.get(mark);
  if (in) in >> fileVersion;
  if (in.fail()) {
    VtReportErrorTo(handler, "Unable to read data file version.");
    return;
  }
  skipRestOfLine(in);
  if (std::floor(fileVersion) != std::floor(static_cast<double>(version)))
    VtReportErrorTo(handler, "Unsupported datafile version %.2f. Application uses version %.2f.", fileVersion,
                    static_cast<double>(version));
}

// ---------------------------------------------------------------- chunk list

VtChunkList::VtChunkList() {
  first_ = last_ = &firstChunk_;
  first_->next = nullptr;
  write_ = first_->text;
  end_ = write_ + kChunkBytes;
}

VtChunkList::~VtChunkList() {
  Chunk* chunk = first_->next;
  while (chunk) {
    Chunk* next = chunk->next;
    delete chunk;
    chunk = next;
  }
}

void VtChunkList::addChunk() {
  Chunk* chunk = new Chunk;
  chunk->next = nullptr;
  fullBytes_ += write_ - last_->text;
  last_->next = chunk;
  last_ = chunk;
  write_ = chunk->text;
  end_ = write_ + kChunkBytes;
}

void VtChunkList::putAcross(const char* text, size_t n) {
  while (n > 0) {
    if (write_ == end_) addChunk();
    size_t room = size_t(end_ - write_);
    size_t k = n < room ? n : room;
    memcpy(write_, text, k);
    write_ += k;
    text += k;
    n -= k;
  }
}

void VtChunkList::copyTo(char* destination) const {
  for (const Chunk* chunk = first_; chunk; chunk = chunk->next) {
    const size_t n = chunk == last_ ? size_t(write_ - chunk->text) : size_t(kChunkBytes);
    memcpy(destination, chunk->text, n);
    destination += n;
  }
}

// ---------------------------------------------------------------- line source

namespace {

// The protected get-area members of std::streambuf, so that the line
// source and the tag reader can read any stream buffer's characters in place.
class GetArea : public std::streambuf {
 public:
  static char* begin(std::streambuf* buffer) { return (buffer->*&GetArea::eback)(); }
  static char* next(std::streambuf* buffer) { return (buffer->*&GetArea::gptr)(); }
  static char* end(std::streambuf* buffer) { return (buffer->*&GetArea::egptr)(); }
  static void skip(std::streambuf* buffer, ptrdiff_t n) {
    while (n > 0) {
      const int step = n > (1 << 30) ? (1 << 30) : int(n);
      (buffer->*&GetArea::gbump)(step);
      n -= step;
    }
  }
};

}  // namespace

void VtLineSource::commit() {
  if (!borrowed_) return;
  GetArea::skip(in_.rdbuf(), pos_ - start_);
  start_ = pos_;
}

void VtLineSource::refill() {
  commit();
  borrowed_ = false;
  pos_ = end_ = buffer_;
  std::streambuf* buffer = in_.rdbuf();
  if (!buffer) {
    in_.setstate(std::ios::badbit);
    return;
  }
  if (buffer->sgetc() == std::char_traits<char>::eof()) {
    in_.setstate(std::ios::eofbit);
    return;
  }
  char* next = GetArea::next(buffer);
  char* last = GetArea::end(buffer);
  if (next < last) {
    borrowed_ = true;
    start_ = pos_ = next;
    end_ = last;
    return;
  }
  // A buffer without a get area: a line at a time.
  int n = 0;
  while (n < kLineChars) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      break;
    }
    buffer_[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  end_ = buffer_ + n;
}

int VtLineSource::getSlow() {
  if (!in_.good()) return kEnd;
  refill();
  if (pos_ < end_) return static_cast<unsigned char>(*pos_++);
  return kEnd;
}

int VtSkipBlanksAndComment(int c, VtLineSource& source) {
  while (c == ' ' || c == '\t') c = source.get();
  if (c == '#') {
    do c = source.get();
    while (c != '\n' && c != '\r' && c != VtLineSource::kEnd);
  }
  return c;
}

int VtCopyRestOfLine(int c, VtLineSource& source, VtChunkList& list) {
  while (c != '\n' && c != '\r' && c != VtLineSource::kEnd) {
    list.put(static_cast<char>(c));
    if (c == '\\') {
      c = source.get();
      if (c == '\r') {
        // A line end of a carriage return and a newline is one line end,
        // as in the rest of the body: the line goes on after both.
        c = source.get();
        list.put(c == '\n' ? '\n' : '\r');
        if (c == '\n') c = source.get();
      } else if (c == '\n') {
        list.put(static_cast<char>(c));
        c = source.get();
      }
      continue;
    }
    c = source.get();
  }
  return c;
}

// ---------------------------------------------------------------- scanning

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// isspace under the process locale; the ASCII characters are classified
// alike in every locale, so only the others need the library's tables.
bool isSpaceChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x80) return u == ' ' || (u >= '\t' && u <= '\r');
  return isspace(u) != 0;
}

// The first '\n' or zero byte in [p, end), or end. *mark becomes the first
// ':' or '{' before it, or the returned position when there is none.
inline const char* scanEntryLine(const char* p, const char* end, const char** mark) {
  const char* first = nullptr;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  const __m128i colon = _mm_set1_epi8(':');
  const __m128i brace = _mm_set1_epi8('{');
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned ends =
        unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, newline), _mm_cmpeq_epi8(x, zero))));
    unsigned marks =
        unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, colon), _mm_cmpeq_epi8(x, brace))));
    if (ends) marks &= (ends & (0u - ends)) - 1;  // only those before the line end
    if (!first && marks) first = p + __builtin_ctz(marks);
    if (ends) {
      const char* lineEnd = p + __builtin_ctz(ends);
      *mark = first ? first : lineEnd;
      return lineEnd;
    }
  }
#endif
  for (; p < end && *p != '\n' && *p != 0; ++p)
    if (!first && (*p == ':' || *p == '{')) first = p;
  *mark = first ? first : p;
  return p;
}

// What a body line holds, as found by scanBodyLine. Each pointer is the
// first such character of the line, or the line end when there is none.
struct BodyLine {
  const char* text;   // first character after the leading blanks
  const char* brace;  // '{'
  const char* other;  // backslash or carriage return
  const char* colon;  // ':'
};

// The first '\n' in [p, end), or end, with what the line before it holds.
inline const char* scanBodyLine(const char* p, const char* end, BodyLine& line) {
  const char* text = nullptr;
  const char* brace = nullptr;
  const char* other = nullptr;
  const char* colon = nullptr;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i colonChar = _mm_set1_epi8(':');
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (!text) {
      // Blanks are none of the characters looked for, so nothing before
      // the first non-blank needs masking off.
      const unsigned blank =
          unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, tab))));
      if (blank == 0xFFFFu) continue;
      text = p + __builtin_ctz(~blank);
    }
    const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, newline)));
    const unsigned before = ends ? (ends & (0u - ends)) - 1 : 0xFFFFu;
    const unsigned braces = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, open))) & before;
    const unsigned others =
        unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, cr)))) &
        before;
    const unsigned colons = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, colonChar))) & before;
    if (!brace && braces) brace = p + __builtin_ctz(braces);
    if (!other && others) other = p + __builtin_ctz(others);
    if (!colon && colons) colon = p + __builtin_ctz(colons);
    if (ends) {
      p += __builtin_ctz(ends);
      break;
    }
  }
  if (end - p < 16 || *p != '\n')
#endif
    for (; p < end && *p != '\n'; ++p) {
      const char c = *p;
      if (!text && !isBlank(c)) text = p;
      if (!brace && c == '{') brace = p;
      if (!other && (c == '\\' || c == '\r')) other = p;
      if (!colon && c == ':') colon = p;
    }
  line.text = text ? text : p;
  line.brace = brace ? brace : p;
  line.other = other ? other : p;
  line.colon = colon ? colon : p;
  return p;
}

// Whether a line that begins with c may go into a body unchanged (when it
// holds no '{', backslash or carriage return either).
bool isPlainStart(char c) {
  return c != ' ' && c != '\t' && c != '#' && c != '}' && c != 'X' && c != '{' && c != '\\' && c != '\r';
}

// From the line start p, takes lines into a body as they stand while they
// need none of the line-by-line rules: lines that begin with none of a
// blank, '#', '}' and 'X' and hold no '{', backslash or carriage return;
// also "TAG {" lines whose '{' ends the line, which open a nested block
// unless a ':' came before it, and "}" lines that close a nested one.
// Returns the start of the first line not taken: one that needs the rules
// or is not known to lie whole in [p, end); or, with depth 0, that of the
// "}" line that closes the block itself.
const char* scanPlain(const char* p, const char* end, int& depth) {
  const char* next = p;  // start of the line being scanned
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i colon = _mm_set1_epi8(':');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i mark = _mm_set1_epi8('X');
  unsigned carry = 1;        // whether the block's first byte starts a line
  bool colonInLine = false;  // a ':' on the current line, in the blocks before
  for (const char* b = p; end - b >= 16; b += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, newline)));
    const unsigned starts = ((ends << 1) | carry) & 0xFFFFu;
    const unsigned endsNext = ends >> 1;  // the next byte is a line end (not known at bit 15)
    const unsigned braces = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, open)));
    const unsigned closes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, close))) & starts;
    const unsigned colons = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, colon)));
    const unsigned others =
        unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, cr))));
    const unsigned badStarts = unsigned(_mm_movemask_epi8(_mm_or_si128(
                                   _mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, tab)),
                                   _mm_or_si128(_mm_cmpeq_epi8(x, hash), _mm_cmpeq_epi8(x, mark))))) &
                               starts;
    const unsigned bad = others | badStarts | ((braces | closes) & ~endsNext);
    const unsigned before = bad ? (bad & (0u - bad)) - 1 : 0xFFFFu;
    for (unsigned events = (braces | closes) & endsNext & before; events; events &= events - 1) {
      const unsigned bit = events & (0u - events);
      if (closes & bit) {
        if (--depth == 0) return b + __builtin_ctz(bit);  // the block's own closing line
        continue;
      }
      const unsigned startsUpTo = starts & (bit | (bit - 1));
      const bool colonFirst =
          startsUpTo ? (colons & (bit - 1) & ~((1u << (31 - __builtin_clz(startsUpTo))) - 1)) != 0
                     : colonInLine || (colons & (bit - 1)) != 0;
      if (!colonFirst) ++depth;
    }
    const unsigned endsBefore = ends & before;
    if (endsBefore) next = b + (31 - __builtin_clz(endsBefore)) + 1;
    if (bad) return next;
    if (ends)
      colonInLine = (colons >> (31 - __builtin_clz(ends))) > 1;
    else
      colonInLine = colonInLine || colons != 0;
    carry = ends >> 15;
  }
#else
  (void)end;
  (void)depth;
#endif
  return next;
}

// A body longer than this cannot be held in one string.
const int64_t kMaxBodyBytes = std::numeric_limits<int>::max() - 16;

}  // namespace

// ---------------------------------------------------------------- block bodies

// Gathers the body of one block: every line without its leading blanks and
// with its newline, comment lines as empty lines, nested blocks with their
// closing lines, and stops after the block's own closing line.
//
// Lines that lie whole in the source's buffer and hold no backslash and no
// carriage return but the one before their newline are taken whole:
// stretches of lines that go in unchanged (as in a body read again) by
// scanPlain, the others a line at a time. What they add to the body is kept
// as runs of the buffer, copied when a run ends, so that a body read again
// costs one copy. Every other line goes through the character rules.
class VtBlockReader {
 public:
  VtBlockReader(std::istream& in, const VtStr& tag) : source_(in), tag_(tag) {}

  bool read(VtStr& value);

 private:
  enum Step { kLineStart, kDispatch, kDone, kFailed, kTooLarge };

  int get() { return source_.get(); }
  Step wholeLines();
  Step wholeLine(const char* p, const BodyLine& line, const char* textEnd, const char* lineEnd);
  Step lineStart(int& c);
  Step dispatch(int& c);
  Step closingBrace(int& c);
  // Copies a marked document line up to its end, which it returns.
  int copyMarkedLine();
  // Copies a run of plain characters straight from the source's buffer.
  void copyPlainRun();

  void keep(const char* from, const char* to) {
    if (from != runEnd_) {
      flushRun();
      runStart_ = from;
    }
    runEnd_ = to;
  }
  void flushRun() {
    if (runEnd_ != runStart_) body_.put(runStart_, size_t(runEnd_ - runStart_));
    runStart_ = runEnd_ = nullptr;
  }
  int64_t storedBytes() const { return body_.size() + (runEnd_ - runStart_); }

  VtLineSource source_;
  VtChunkList body_;
  const char* runStart_ = nullptr;  // the part of the body not yet in body_,
  const char* runEnd_ = nullptr;    // still in the source's buffer
  const VtStr& tag_;
  int depth_ = 1;
  bool colonSeen_ = false;
};

bool VtBlockReader::read(VtStr& value) {
  int c = 0;
  Step step = kLineStart;
  for (;;) {
    if (step == kLineStart) {
      step = wholeLines();
      if (step != kLineStart) break;
      flushRun();  // the character rules may refill the buffer
      step = lineStart(c);
    } else if (step == kDispatch) {
      step = dispatch(c);
    } else {
      break;
    }
    if (body_.size() > kMaxBodyBytes) step = kTooLarge;
  }
  source_.commit();
  if (step == kFailed) return false;
  if (step == kTooLarge || storedBytes() > kMaxBodyBytes) {
    VtReportError("Block for tag %s is too large to read.", tag_.chars());
    return false;
  }
  std::istream& in = source_.stream();
  // A block whose closing line is the last of the input, without a newline,
  // is still a complete entry: leave the end for the next call to report.
  if (in.eof() && !in.bad()) in.clear();
  if (body_.size() == 0) {
    value.assignBytes(runStart_, int(runEnd_ - runStart_));
  } else {
    flushRun();
    value = VtStr();
    value.insertChunks(0, body_);
  }
  return true;
}

VtBlockReader::Step VtBlockReader::wholeLines() {
  if (source_.pos_ == source_.end_ && source_.stream().good()) source_.refill();
  char* p = source_.pos_;
  char* const end = source_.end_;
  while (p < end) {
    if (isPlainStart(*p)) {
      char* const stop = const_cast<char*>(scanPlain(p, end, depth_));
      if (depth_ == 0) {
        keep(p, stop);
        source_.pos_ = stop + 2;  // after the "}" line
        return kDone;
      }
      if (stop != p) {
        keep(p, stop);
        p = stop;
        continue;
      }
    }
    BodyLine line;
    const char* const lineEnd = scanBodyLine(p, end, line);
    if (lineEnd == end) break;
    // The line's text ends before its newline, or before a carriage
    // return there; any other backslash or carriage return needs the
    // character rules.
    const char* const textEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    if (line.other < textEnd) break;
    const Step step = wholeLine(p, line, textEnd, lineEnd);
    if (step != kLineStart) {
      if (step == kDone)
        source_.pos_ = const_cast<char*>(textEnd) + 1;  // through the line's first end character
      return step;
    }
    if (storedBytes() > kMaxBodyBytes) {
      source_.pos_ = const_cast<char*>(lineEnd) + 1;
      return kTooLarge;
    }
    p = const_cast<char*>(lineEnd) + 1;
  }
  source_.pos_ = p;
  return kLineStart;
}

// One line from p to its newline at lineEnd, its text ending at textEnd.
VtBlockReader::Step VtBlockReader::wholeLine(const char* p, const BodyLine& line, const char* textEnd,
                                             const char* lineEnd) {
  const char* const q = line.text < textEnd ? line.text : textEnd;
  if (q == textEnd || *q == '#') {  // a blank or comment line is an empty line
    keep(lineEnd, lineEnd + 1);
    return kLineStart;
  }
  if (*p == 'X') {  // a marked line, verbatim
    keep(p, textEnd);
    keep(lineEnd, lineEnd + 1);
    return kLineStart;
  }
  if (*q == '}') {
    const char* r = q + 1;
    while (r < textEnd && isBlank(*r)) ++r;
    if (r < textEnd && *r != '#') {
      source_.pos_ = const_cast<char*>(r) + 1;
      VtReportError("Invalid character ('%c') trailing '%c' for '%s'.", static_cast<unsigned char>(*r), '}',
                    tag_.chars());
      return kFailed;
    }
    if (--depth_ == 0) return kDone;
    keep(q, q + 1);
    keep(lineEnd, lineEnd + 1);
    return kLineStart;
  }
  // The body loses the line's indentation, but an indented line that
  // begins with 'X' keeps one blank: in column 1 it would read as a marked
  // line when the body is read in turn.
  keep(q > p && *q == 'X' ? q - 1 : q, textEnd);
  keep(lineEnd, lineEnd + 1);
  // A '{' followed by nothing but blanks or a comment opens a nested block,
  // unless a ':' came before it (one inside such a comment does not count).
  if (line.brace >= textEnd || line.colon < line.brace) return kLineStart;
  const char* i = line.brace;
  for (;;) {
    const char* j = i + 1;
    while (j < textEnd && isBlank(*j)) ++j;
    if (j == textEnd || *j == '#') {
      ++depth_;
      return kLineStart;
    }
    // Something follows this '{': the line goes on as before.
    for (i = j; i < textEnd && *i != '{'; ++i)
      if (*i == ':') return kLineStart;
    if (i == textEnd) return kLineStart;
  }
}

VtBlockReader::Step VtBlockReader::lineStart(int& c) {
  colonSeen_ = false;
  c = get();
  if (c == 'X') {
    body_.put('X');
    c = copyMarkedLine();
    return kDispatch;
  }
  const bool indented = c == ' ' || c == '\t';
  c = VtSkipBlanksAndComment(c, source_);
  if (c == '}') return closingBrace(c);
  if (indented && c == 'X') body_.put(' ');  // as in the whole-line path
  return kDispatch;
}

int VtBlockReader::copyMarkedLine() {
  for (;;) {
    char* p = source_.pos_;
    char* end = source_.end_;
    char* stop = p;
    while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
    body_.put(p, size_t(stop - p));
    source_.pos_ = stop;
    if (stop < end) return static_cast<unsigned char>(*source_.pos_++);
    int c = get();
    if (c == '\n' || c == '\r' || c == VtLineSource::kEnd) return c;
    body_.put(static_cast<char>(c));
  }
}

void VtBlockReader::copyPlainRun() {
  char* p = source_.pos_;
  char* end = source_.end_;
  char* stop = p;
  while (stop < end && *stop != '{' && *stop != '\\' && *stop != '\n' && *stop != '\r' && *stop != ':')
    ++stop;
  body_.put(p, size_t(stop - p));
  source_.pos_ = stop;
}

VtBlockReader::Step VtBlockReader::dispatch(int& c) {
  switch (c) {
    case VtLineSource::kEnd:
      VtReportError("Hit end of file without reading '}' for tag %s", tag_.chars());
      return kFailed;
    case '\r':
      return kLineStart;
    case '\n':
      body_.put('\n');
      return kLineStart;
    case '{':
      body_.put('{');
      c = get();
      while (c == ' ' || c == '\t') {
        body_.put(static_cast<char>(c));
        c = get();
      }
      if (c == '#') {
        body_.put('#');
        c = VtCopyRestOfLine(get(), source_, body_);
      }
      // A '{' that ends a tag line opens a nested block; one inside a value does not.
      if ((c == '\n' || c == '\r') && !colonSeen_) ++depth_;
      return kDispatch;
    case '\\':
      body_.put('\\');
      c = get();
      if (c == '\r') {
        // A backslash before a carriage return and a newline continues
        // the line as one before a newline does.
        c = get();
        body_.put(c == '\n' ? '\n' : '\r');
        c = VtCopyRestOfLine(c == '\n' ? get() : c, source_, body_);
      } else if (c == '\n') {
        body_.put(static_cast<char>(c));
        c = VtCopyRestOfLine(get(), source_, body_);
      }
      return kDispatch;
    default:
      if (c == ':') colonSeen_ = true;
      body_.put(static_cast<char>(c));
      copyPlainRun();
      c = get();
      return kDispatch;
  }
}

VtBlockReader::Step VtBlockReader::closingBrace(int& c) {
  c = VtSkipBlanksAndComment(get(), source_);
  if (c != '\n' && c != '\r' && c != VtLineSource::kEnd) {
    VtReportError("Invalid character ('%c') trailing '%c' for '%s'.", c, '}', tag_.chars());
    return kFailed;
  }
  if (--depth_ == 0) return kDone;
  body_.put('}');
  return kDispatch;
}

// ---------------------------------------------------------------- entries

namespace {

// Sets out to the characters in [from, to) without white space at either end.
inline void assignTrimmed(VtStr& out, const char* from, const char* to) {
  while (from < to && isSpaceChar(*from)) ++from;
  while (to > from && isSpaceChar(to[-1])) --to;
  out.assignBytes(from, int(to - from));
}

enum class Take { kLine, kEnd, kUnbuffered };

// Takes the next line, when it lies whole in the stream buffer's get area
// and holds no zero byte, as [*begin, *end) without its newline (*mark: its
// first ':' or '{', or *end); the stream then stands after the newline.
// kEnd when the input has ended, with the stream's state as getLine leaves
// it; kUnbuffered when the line must be read with getLine. The characters
// stay valid until the stream reads on.
inline Take takeBufferedLine(std::istream& in, const char** begin, const char** end, const char** mark) {
  std::streambuf* buffer = in.rdbuf();
  if (!buffer || !in.good()) return Take::kUnbuffered;
  if (std::ostream* tied = in.tie()) tied->flush();
  const char* next = GetArea::next(buffer);
  const char* last = GetArea::end(buffer);
  if (next == last) {
    if (buffer->sgetc() == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit | std::ios::failbit);
      return Take::kEnd;
    }
    next = GetArea::next(buffer);
    last = GetArea::end(buffer);
  }
  const char* lineEnd = scanEntryLine(next, last, mark);
  if (lineEnd == last || *lineEnd != '\n') return Take::kUnbuffered;
  GetArea::skip(buffer, lineEnd + 1 - next);
  *begin = next;
  *end = lineEnd;
  return Take::kLine;
}

// The number of the line that the stream's last handed-out byte is on:
// counted in place over a text in memory, else by reading the stream again
// from its start when it can seek (the position is put back); -1 when it
// can do neither.
long long currentLine(std::istream& in) {
  std::streambuf* buffer = in.rdbuf();
  if (!buffer) return -1;
  long long ends = 0;
  char last = '\n';
  if (dynamic_cast<VtSStreamBuf*>(buffer)) {
    const char* from = GetArea::begin(buffer);
    const char* to = GetArea::next(buffer);
    ends = std::count(from, to, '\n');
    if (to > from) last = to[-1];
  } else {
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1) || buffer->pubseekpos(0, std::ios::in) != std::streampos(0)) return -1;
    char part[4096];
    for (std::streamoff left = here; left > 0;) {
      const std::streamsize got =
          buffer->sgetn(part, left < std::streamoff(sizeof part) ? left : sizeof part);
      if (got <= 0) break;
      ends += std::count(part, part + got, '\n');
      last = part[got - 1];
      left -= got;
    }
    buffer->pubseekpos(here, std::ios::in);
  }
  // After a line end the last line is the one it ended; else (a carriage
  // return before it, or the end of the input) the line goes on.
  return last == '\n' ? ends : ends + 1;
}

// A zero byte would end the text at every later reading of it (the block
// readers read bodies again as C strings), so an entry that holds one is
// refused, naming its line: the stream stands after the entry's last line,
// and tailEnds line ends of the entry follow the zero byte.
bool refuseZeroByte(std::istream& in, const VtStr& tag, long long tailEnds) {
  const long long line = currentLine(in);
  if (line < 0) {
    VtReportError("The entry '%s' holds a NUL byte, which a text file cannot hold.", tag.chars());
    return false;
  }
  VtReportError("Line %lld holds a NUL byte, which a text file cannot hold.", line - tailEnds);
  return false;
}

// False, after saying where, when the tag or the value holds a zero byte.
bool checkNoZeroByte(std::istream& in, const VtStr& tag, const VtStr& value, bool isBlock) {
  const char* const text = value.chars();
  const char* const end = text + value.length();
  const char* zero = text < end ? static_cast<const char*>(memchr(text, 0, size_t(end - text))) : nullptr;
  if (zero) return refuseZeroByte(in, tag, std::count(zero, end, '\n'));
  if (tag.length() > 0 && memchr(tag.chars(), 0, size_t(tag.length())))
    return refuseZeroByte(in, VtStr(""), std::count(text, end, '\n') + (isBlock ? 1 : 0));
  return true;
}

// VtStr::getLine, keeping every byte of the line (a zero byte too, which
// getLine's parts end at), so that the zero byte check sees it. As there,
// only a carriage return right before the line end goes: one inside a line
// longer than a part is a byte of the line, not its end.
void getLineBytes(std::istream& in, VtStr& out) {
  char part[256];
  std::string line;
  bool first = true;
  for (;;) {
    in.get(part, sizeof part, '\n');
    std::streamsize got = in.gcount();
    if (in.eof() && got == 0) {
      if (first) {
        out = VtStr();
        return;
      }
      in.clear();
      break;
    }
    if (in.fail() || in.bad()) {
      in.clear();
      got = 0;
    }
    line.append(part, size_t(got));
    first = false;
    const int c = in.peek();
    if (c == '\n') {
      in.get();
      break;
    }
    if (c == std::char_traits<char>::eof()) {
      in.clear();
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  out.assignBytes(line.data(), int(line.size()));
}

// Reads the continuation lines of a value that ends in a backslash.
void readContinuedValue(std::istream& in, VtStr& value) {
  VtStr more;
  while (value.length() > 0 && value.chars()[value.length() - 1] == '\\') {
    value.setAt(value.length() - 1, '\n');
    getLineBytes(in, more);
    if (more.isNull()) {
      // Cut off by the end of the input: the value ends here, and is still an entry.
      if (!in.bad()) in.clear();
      break;
    }
    // Joined byte for byte: a zero byte in a continued line must reach the check.
    std::string joined(value.chars(), size_t(value.length()));
    joined.append(more.chars(), size_t(more.length()));
    value.assignBytes(joined.data(), int(joined.size()));
  }
  value.trimRight().trimLeft(false);
}

}  // namespace

namespace {

// A 'TAG {' line: the tag, the check of what follows the '{', and the body.
__attribute__((noinline)) bool readBlockEntry(std::istream& in, VtStr& tag, VtStr& value, const char* text,
                                              const char* brace, const char* end) {
  assignTrimmed(tag, text, brace);
  const char* rest = brace + 1;
  while (rest < end && isSpaceChar(*rest)) ++rest;
  if (rest < end && *rest != '#') {
    VtReportError("Invalid characters trailing '{' for '%s'.", tag.chars());
    return false;
  }
  VtBlockReader reader(in, tag);
  return reader.read(value);
}

}  // namespace

namespace {

// The entry on the line [text, end) (leading white space gone, mark its
// first ':' or '{', or end).
inline bool readEntry(std::istream& in, VtStr& tag, VtStr& value, bool* isValue, const char* text,
                      const char* mark, const char* end) {
  // The first of ':' and '{' decides: "OPEN: x {" is a value, "GROUP { A: 1" a block.
  if (mark < end && *mark == ':') {
    assignTrimmed(tag, text, mark);
    if (end - 1 > mark && end[-1] == '\\') {
      value.assignBytes(mark + 1, int(end - (mark + 1)));  // copied before the stream reads on
      readContinuedValue(in, value);
    } else {
      assignTrimmed(value, mark + 1, end);
    }
    if (!checkNoZeroByte(in, tag, value, false)) return false;
    if (isValue) *isValue = true;
    return true;
  }
  if (mark < end && *mark == '{')
    return readBlockEntry(in, tag, value, text, mark, end) && checkNoZeroByte(in, tag, value, true);
  VtReportErrorStr("No ':' or '{' following tag '" + VtStr::fromBytes(text, int(end - text)) + "'.");
  return false;
}

// Reads the next line with getLine, for a line that is not whole in the
// stream buffer's get area: 1 or 0 for the result of VtReadTag, -1 when the
// line was blank or a comment.
__attribute__((noinline)) int readLineEntry(std::istream& in, VtStr& tag, VtStr& value, bool* isValue) {
  VtStr line;
  getLineBytes(in, line);
  if (line.isNull()) return 1;
  const char* text = line.chars();
  const char* const end = text + line.length();
  while (text < end && isSpaceChar(*text)) ++text;
  if (isValue) *isValue = false;
  if (text == end || *text == '#') return -1;
  if (memchr(text, 0, size_t(end - text))) return refuseZeroByte(in, VtStr(""), 0) ? 1 : 0;
  const char* mark;
  scanEntryLine(text, end, &mark);
  return readEntry(in, tag, value, isValue, text, mark, end) ? 1 : 0;
}

}  // namespace

bool VtReadTag(std::istream& in, VtStr& tag, VtStr& value, bool* isValue) {
  for (;;) {
    const char* text;
    const char* end;
    const char* mark;
    const Take take = takeBufferedLine(in, &text, &end, &mark);
    if (take == Take::kEnd) return true;
    if (take == Take::kUnbuffered) {
      const int result = readLineEntry(in, tag, value, isValue);
      if (result >= 0) return result != 0;
      continue;
    }
    if (end > text && end[-1] == '\r') --end;
    while (text < end && isSpaceChar(*text)) ++text;
    if (isValue) *isValue = false;
    if (text < end && *text != '#') return readEntry(in, tag, value, isValue, text, mark, end);
  }
}
