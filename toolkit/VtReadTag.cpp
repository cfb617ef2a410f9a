#include "toolkit/VtReadTag.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/VtExceptionHandler.h"

// ---------------------------------------------------------------- header

namespace {

void skipRestOfLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

}  // namespace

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
  first_ = last_ = new Chunk;
  first_->next = nullptr;
  write_ = first_->text;
  end_ = write_ + kChunkBytes;
}

VtChunkList::~VtChunkList() {
  Chunk* chunk = first_;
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

void VtChunkList::put(const char* text, size_t n) {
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

// Pointers to the protected get-area members of std::streambuf, so that the
// line source can read any stream buffer's characters in place.
class StreamBufAccess : public std::streambuf {
 public:
  typedef char* (std::streambuf::*Pointer)() const;
  typedef void (std::streambuf::*Bump)(int);
  static Pointer next() { return &StreamBufAccess::gptr; }
  static Pointer end() { return &StreamBufAccess::egptr; }
  static Bump bump() { return &StreamBufAccess::gbump; }
};

}  // namespace

void VtLineSource::commit() {
  if (!borrowed_) return;
  std::streambuf* buffer = in_.rdbuf();
  for (ptrdiff_t used = pos_ - start_; used > 0;) {
    const int step = used > (1 << 30) ? (1 << 30) : int(used);
    (buffer->*StreamBufAccess::bump())(step);
    used -= step;
  }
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
  char* next = (buffer->*StreamBufAccess::next())();
  char* last = (buffer->*StreamBufAccess::end())();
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
      if (c == '\n' || c == '\r') {
        list.put(static_cast<char>(c));
        c = source.get();
      }
      continue;
    }
    c = source.get();
  }
  return c;
}

// ---------------------------------------------------------------- block bodies

namespace {

// Characters that end a run of plain body text.
struct SpecialTable {
  bool special[256] = {};
  SpecialTable() {
    for (unsigned char c : {'{', '\\', '\n', '\r', ':'}) special[c] = true;
  }
};
const SpecialTable kSpecial;

// A body longer than this cannot be held in one string.
const int64_t kMaxBodyBytes = std::numeric_limits<int>::max() - 16;

}  // namespace

// Gathers the body of one block: every line without its leading blanks and
// with its newline, comment lines as empty lines, nested blocks with their
// closing lines, and stops after the block's own closing line.
class VtBlockReader {
 public:
  VtBlockReader(std::istream& in, const VtStr& tag) : source_(in), tag_(tag) {}

  bool read(VtStr& value);

 private:
  enum Step { kLineStart, kDispatch, kDone, kFailed };

  int get() { return source_.get(); }
  Step lineStart(int& c);
  Step dispatch(int& c);
  Step closingBrace(int& c);
  // Copies a marked document line up to its end, which it returns.
  int copyMarkedLine();
  // Copies a run of plain characters straight from the source's buffer.
  void copyPlainRun();

  VtLineSource source_;
  VtChunkList body_;
  const VtStr& tag_;
  int depth_ = 1;
  bool colonSeen_ = false;
};

bool VtBlockReader::read(VtStr& value) {
  int c = 0;
  Step step = kLineStart;
  while (step == kLineStart || step == kDispatch) {
    step = step == kLineStart ? lineStart(c) : dispatch(c);
    if (body_.size() > kMaxBodyBytes) {
      VtReportError("Block for tag %s is too large to read.", tag_.chars());
      return false;
    }
  }
  source_.commit();
  if (step == kFailed) return false;
  std::istream& in = source_.stream();
  // A block whose closing line is the last of the input, without a newline,
  // is still a complete entry: leave the end for the next call to report.
  if (in.eof() && !in.bad()) in.clear();
  value = "";
  value.insertChunks(0, body_);
  return true;
}

VtBlockReader::Step VtBlockReader::lineStart(int& c) {
  colonSeen_ = false;
  c = get();
  if (c == 'X') {
    body_.put('X');
    c = copyMarkedLine();
    return kDispatch;
  }
  c = VtSkipBlanksAndComment(c, source_);
  if (c == '}') return closingBrace(c);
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
  while (stop < end && !kSpecial.special[static_cast<unsigned char>(*stop)]) ++stop;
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
      if (c == '\n' || c == '\r') {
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

// The first n characters of text without white space at either end.
VtStr trimmedCopy(const char* text, int n) {
  int from = 0;
  while (from < n && isspace(static_cast<unsigned char>(text[from]))) ++from;
  while (n > from && isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  return VtStr(text + from, n - from);
}

}  // namespace

bool VtReadTag(std::istream& in, VtStr& tag, VtStr& value, bool* isValue) {
  VtStr line;
  for (;;) {
    line.getLine(in);
    if (line.isNull()) return true;
    line.trimLeft(false);
    if (isValue) *isValue = false;
    if (line.length() > 0 && line.chars()[0] != '#') break;
  }

  // The first of ':' and '{' decides: "OPEN: x {" is a value, "GROUP { A: 1" a block.
  const char* text = line.chars();
  const int p = int(strcspn(text, ":{"));
  if (text[p] == ':') {
    tag = trimmedCopy(text, p);
    value = line.tail(p + 1);
    line = VtStr();  // the value alone holds the block now, so it is edited in place
    VtStr more;
    while (value.length() > 0 && value.chars()[value.length() - 1] == '\\') {
      value.setAt(value.length() - 1, '\n');
      more.getLine(in);
      if (more.isNull()) {
        // Cut off by the end of the input: the value ends here, and is still an entry.
        if (!in.bad()) in.clear();
        break;
      }
      value += more;
    }
    if (isValue) *isValue = true;
    value.trimRight().trimLeft(false);
    return true;
  }

  if (text[p] == '{') {
    tag = trimmedCopy(text, p);
    VtStr rest = line.tail(p + 1);
    rest.trimRight().trimLeft(false);
    rest.skipBlanks(true, true);
    if (rest.length() > 0) {
      VtReportError("Invalid characters trailing '{' for '%s'.", tag.chars());
      return false;
    }
    VtBlockReader reader(in, tag);
    return reader.read(value);
  }

  VtReportErrorStr("No ':' or '{' following tag '" + line + "'.");
  return false;
}
