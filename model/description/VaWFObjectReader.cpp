// The OBJ statement loop, with the free-form curve and surface statements.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "capture/VhErrorScope.h"
#include "model/description/VaWFObject.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Lies outside the values 0 to 255 that a byte can have, so a zero or 0xFF byte in the file is not
// taken for the end.
constexpr int kEnd = std::char_traits<char>::eof();

// Takes the int that peek() returns, kEnd included, and does not depend on the locale as
// std::isspace does.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Character access straight on the stream's buffer: the reader never puts
// back more than it peeked.
class Input {
 public:
  explicit Input(std::istream& in) : in_(in), buf_(in.rdbuf()) {}
  // Reading the buffer directly leaves the stream's state alone, so the end is recorded in it here
  // and in get(). A stream without a buffer reads as one that has ended.
  int peek() {
    int c = buf_ ? buf_->sgetc() : kEnd;
    if (c == kEnd) in_.setstate(std::ios_base::eofbit);
    return c;
  }
  int get() {
    int c = buf_ ? buf_->sbumpc() : kEnd;
    if (c == kEnd) in_.setstate(std::ios_base::eofbit);
    return c;
  }
  bool atEnd() { return peek() == kEnd; }
  // Up to six characters, stopping before white space.
  void keyword(char* out) {
    // out must hold seven characters: six and the terminating zero. Six is enough for the longest
    // keywords, "usemtl", "mtllib" and "cstype"; the remainder of a longer word stays in the
    // stream.
    int n = 0;
    while (n < 6) {
      int c = peek();
      if (c == kEnd || isSpace(c)) break;
      out[n++] = char(get());
    }
    out[n] = 0;
  }
  // Through the next newline, whatever the line's length.
  void skipLine() {
    for (int c = get(); c != kEnd && c != '\n'; c = get()) {
    }
  }
  // The rest of the line without its newline; false at the end of the input
  // when nothing was left.
  bool line(std::string& out) {
    out.clear();
    // Tells an empty last line from the end of input: an empty line returns true with an empty
    // string. A carriage return before the newline stays in the text.
    if (peek() == kEnd) return false;
    for (int c = get(); c != kEnd && c != '\n'; c = get()) out.push_back(char(c));
    return true;
  }
  // The first n characters of the line; the rest is skipped.
  void lineStart(std::string& out, size_t n) {
    out.clear();
    for (int c = get(); c != kEnd && c != '\n'; c = get())
      if (out.size() < n) out.push_back(char(c));
  }
  // One word after white space (line ends included); false when none.
  bool word(std::string& out) {
    out.clear();
    while (isSpace(peek())) get();
    while (peek() != kEnd && !isSpace(peek())) out.push_back(char(get()));
    return !out.empty();
  }
  // A number as the stream's extraction reads it, after white space.
  bool number(float* v) {
    // The whole word must convert to a finite value: "1.5x" is refused, and so is "1e60", which
    // overflows a float.
    std::string text;
    if (!word(text)) return false;
    const char* s = text.c_str();
    char* end = nullptr;
    *v = std::strtof(s, &end);
    return end != s && *end == 0 && std::isfinite(*v);
  }

 private:
  std::istream& in_;
  std::streambuf* buf_;
};

void trim(std::string& s) {
  size_t a = 0;
  while (a < s.size() && isSpace(static_cast<unsigned char>(s[a]))) ++a;
  size_t b = s.size();
  while (b > a && isSpace(static_cast<unsigned char>(s[b - 1]))) --b;
  s = s.substr(a, b - a);
}

// A float of the text at p; false when none converts or it does not fit.
bool scanFloat(const char*& p, float* v) {
  // Unlike Input::number(), text may follow the number: "1.5 2" gives 1.5 and leaves p at the
  // blank. On failure neither p nor *v changes.
  char* end = nullptr;
  float value = std::strtof(p, &end);
  if (end == p || !std::isfinite(value)) return false;
  *v = value;
  p = end;
  return true;
}

const char* skipBlanks(const char* p) {
  while (*p && *p != '\n' && isSpace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Only the first coordinate is required. "0.5" gives (0.5, 0, 0), and a second or third coordinate
// that does not convert counts as 0 instead of failing the statement.
bool parseCoordinates(const std::string& text, VaWFVertex& v) {
  const char* p = skipBlanks(text.c_str());
  if (!*p || *p == '\n' || !scanFloat(p, &v.x)) {
    VtReportError("Unable to read vertex coordinates.");
    return false;
  }
  v.y = v.z = 0;
  p = skipBlanks(p);
  if (*p && *p != '\n' && scanFloat(p, &v.y)) {
    p = skipBlanks(p);
    if (!*p || *p == '\n' || !scanFloat(p, &v.z)) v.z = 0;
  } else {
    v.y = 0;
  }
  return true;
}

// ---- Index triples ------------------------------------------------------------

// The text of one statement as a character source.
class TextSource {
 public:
  // Points into the string without copying it; the string must outlive the source and not change
  // meanwhile.
  explicit TextSource(const std::string& t) : p_(t.data()), end_(t.data() + t.size()) {}
  int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : kEnd; }
  void next() { ++p_; }
  // The list ends at the end of the text.
  bool atListEnd() { return p_ >= end_; }
  // Characters the text form refuses besides the default ones: none.
  bool continuation() { return false; }

 private:
  const char* p_;
  const char* end_;
};

// The stream from the current position: a newline or the end of the input
// ends the list, a backslash before a newline continues it.
class StreamSource {
 public:
  explicit StreamSource(Input& in) : in_(in) {}
  int peek() { return in_.peek(); }
  void next() { in_.get(); }
  // Consumes the newline that ends the list, so the caller goes on at the start of the next line
  // and must not skip a line itself.
  bool atListEnd() {
    int c = in_.peek();
    if (c == kEnd) return true;
    if (c == '\n') {
      in_.get();
      return true;
    }
    return false;
  }
  // A backslash right before a newline joins the next line.
  bool continuation() {
    // False has two meanings, no backslash or a backslash before something else; failed_ marks the
    // second, whose message has already been reported.
    if (in_.peek() != '\\') return false;
    in_.get();
    if (in_.peek() == '\n') {
      in_.get();
      return true;
    }
    VtReportError("Illegal character '\\' encountered in element entry.");
    failed_ = true;
    return false;
  }
  bool failed_ = false;

 private:
  Input& in_;
};

enum class IndexRead { ok, none, invalid };

// A base-10 index with its sign, resolved against base when negative, in 64
// bits; an index or result that does not fit an int is invalid.
template <class Source>
IndexRead readIndex(Source& src, int64_t base, int* out, std::string& written) {
  written.clear();
  // Only a minus is taken as a sign. The digits are also collected in "written", so that an error
  // can quote an index too large for an int.
  if (src.peek() == '-') {
    written.push_back('-');
    src.next();
  }
  int64_t value = 0;
  bool overflow = false;
  while (isDigit(src.peek())) {
    written.push_back(char(src.peek()));
    value = value * 10 + (src.peek() - '0');
    // Holding the value at INT_MAX keeps the next multiplication by ten within 64 bits however
    // many digits follow, and the loop still consumes them all.
    if (value > INT_MAX) {
      overflow = true;
      value = INT_MAX;
    }
    src.next();
  }
  if (written.empty() || written == "-") return IndexRead::none;
  if (written[0] == '-') value = -value;
  // Negative indices count back from the newest record: with a base of 8, -1 gives 8 and -8 gives
  // 1. -9 gives 0, which is refused, as is a written 0.
  int64_t resolved = value < 0 ? base + value + 1 : value;
  if (overflow || resolved <= 0 || resolved > INT_MAX) return IndexRead::invalid;
  *out = int(resolved);
  return IndexRead::ok;
}

// An index that fits an int is printed as a number, so "007" appears as 7; a longer one is quoted
// as it was written.
void reportInvalid(const char* kind, const std::string& written) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(written.c_str(), &end, 10);
  if (errno == 0 && v >= INT_MIN && v <= INT_MAX)
    VtReportError("Invalid %s index \"%d\".", kind, int(v));
  else
    VtReportError("Invalid %s index \"%s\".", kind, written.c_str());
}

// The number of records read before the statement, against which negative indices are resolved.
struct Bases {
  int64_t vertices, textures, normals;
};

// The triples of one list, gathered before they go into the element, so
// that each index array is allocated once at its final size.
struct Triples {
  // The three arrays have equal length at all times: each vertex pushes a 0 for texture and
  // normal, which is overwritten if the index follows.
  std::vector<int> vertices, textures, normals;  // 0: not given
  bool anyTexture = false, anyNormal = false;
  void clear() {
    vertices.clear();
    textures.clear();
    normals.clear();
    anyTexture = anyNormal = false;
  }
};

// Appends the gathered triples to element, keeping its arrays' rule: the
// texture and normal arrays are empty or hold one entry per vertex.
void appendTriples(const Triples& t, VaWFElement& element) {
  // Entries between an array's old end and the old vertex count are filled with 0. An element with
  // 2 vertices and no textures that gains 3 textured ones gets 0, 0 and then the three indices.
  const int old = element.vertexCount;
  const int added = int(t.vertices.size());
  auto extend = [&](VtDArray<int>& array, const std::vector<int>* values) {
    const int from = array.count();
    array.setCount(old + added);
    int* items = array.items();
    for (int i = from; i < old; ++i) items[i] = 0;
    for (int i = 0; i < added; ++i) items[old + i] = values ? (*values)[size_t(i)] : 0;
  };
  extend(element.vertexIndices, &t.vertices);
  if (t.anyTexture || element.textureIndices.count())
    extend(element.textureIndices, t.anyTexture ? &t.textures : nullptr);
  if (t.anyNormal || element.normalIndices.count())
    extend(element.normalIndices, t.anyNormal ? &t.normals : nullptr);
  element.vertexCount = old + added;
}

// One list of index triples into element.
template <class Source>
bool readTriples(Source& src, const Bases& bases, VaWFElement& element, Triples& t) {
  // Works on t and touches the element only after the whole list has been read, so a malformed
  // list leaves the element as it was. A list with no indices succeeds and adds nothing.
  std::string written;
  t.clear();
  for (;;) {
    if (src.atListEnd()) break;
    int c = src.peek();
    if (c == '\\' && src.continuation()) continue;
    // Decided at compile time, because TextSource has no failed_ member.
    if constexpr (std::is_same<Source, StreamSource>::value) {
      if (src.failed_) return false;
    }
    if (c != '\n' && isSpace(c)) {
      src.next();
      continue;
    }
    if (!isDigit(c) && c != '-') {
      if (c == 0)
        VtReportError("Illegal null character encountered in element entry.");
      else
        VtReportError("Illegal character '%c' encountered in element entry.", c);
      return false;
    }
    int index = 0;
    IndexRead r = readIndex(src, bases.vertices, &index, written);
    if (r == IndexRead::none) {
      VtReportError("Unable to read vertex index for element.");
      return false;
    }
    if (r == IndexRead::invalid) {
      reportInvalid("vertex", written);
      return false;
    }
    t.vertices.push_back(index);
    t.textures.push_back(0);
    t.normals.push_back(0);
    if (src.peek() != '/') continue;
    src.next();
    c = src.peek();
    // After the first slash comes a texture index or a second slash, so "3/" followed by a blank
    // is an error.
    if (c != '/' && c != '-' && !isDigit(c)) {
      VtReportError("Error reading element");
      return false;
    }
    if (c != '/') {
      r = readIndex(src, bases.textures, &index, written);
      if (r == IndexRead::none) {
        VtReportError("Unable to read texture coordinate index for element.");
        return false;
      }
      if (r == IndexRead::invalid) {
        reportInvalid("texture", written);
        return false;
      }
      t.textures.back() = index;
      t.anyTexture = true;
      if (src.peek() != '/') continue;
    }
    // The character here is the slash before the normal. In "3//5" it is the second of the pair,
    // as the texture part was passed over; in "3/4/5" it is the one after 4.
    src.next();
    r = readIndex(src, bases.normals, &index, written);
    if (r == IndexRead::none) {
      VtReportError("Unable to read normal coordinate index for element.");
      return false;
    }
    if (r == IndexRead::invalid) {
      reportInvalid("normal", written);
      return false;
    }
    t.normals.back() = index;
    t.anyNormal = true;
  }
  appendTriples(t, element);
  return true;
}

// ---- Number lists of "parm" and "sp" --------------------------------------------

template <class Number, class Store>
bool readNumberList(Input& in, Store store) {
  // Reads up to and including the newline, or to the end of input; a backslash right before a
  // newline continues the list. store receives each number as text and returns false to refuse it.
  std::string text;
  for (;;) {
    int c = in.peek();
    if (c == kEnd) return true;
    if (c == '\n') {
      in.get();
      return true;
    }
    if (c == '\\') {
      in.get();
      if (in.peek() == '\n') {
        in.get();
        continue;
      }
      VtReportError("Illegal character '\\' encountered.");
      return false;
    }
    // A plus may begin an integer; the point and the exponent letters belong to floats only.
    if (c == '-' || c == '.' || isDigit(c) || (std::is_integral<Number>::value && c == '+')) {
      text.clear();
      while (true) {
        c = in.peek();
        const bool part = isDigit(c) || c == '-' || c == '+' ||
                          (!std::is_integral<Number>::value && (c == '.' || c == 'e' || c == 'E'));
        if (!part) break;
        text.push_back(char(in.get()));
      }
      if (text.empty() || !store(text)) {
        VtReportError("Unable to read value.");
        return false;
      }
      continue;
    }
    if (isSpace(c)) {
      in.get();
      continue;
    }
    VtReportError("Illegal character '%c' encountered.", c);
    return false;
  }
}

// The letter names the parameter direction; which letters are valid is left to body(). Earlier
// contents of values are dropped.
bool readParmValues(Input& in, char* letter, VtDArray<float>& values) {
  while (isSpace(in.peek())) in.get();
  if (in.peek() == kEnd) {
    VtReportError("Unable to read parm type.");
    return false;
  }
  *letter = char(in.get());
  values.clear();
  return readNumberList<float>(in, [&values](const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    float v = std::strtof(s, &end);
    // The collecting loop takes signs anywhere, so "1-2" arrives as one text; strtof stops after
    // the 1 and the value is refused here.
    if (end != s + text.size() || !std::isfinite(v)) return false;
    values.append(v);
    return true;
  });
}

bool readIndexList(Input& in, int64_t base, VtDArray<int>& values) {
  values.clear();
  return readNumberList<int>(in, [&values, base](const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (end != s + text.size() || errno != 0) return false;
    // The same counting back as for element indices: with a base of 5, -1 gives 5.
    int64_t resolved = v < 0 ? base + v + 1 : v;
    if (resolved < INT_MIN || resolved > INT_MAX) return false;
    values.append(int(resolved));
    return true;
  });
}

// ---- The reader -------------------------------------------------------------------

class Reader {
 public:
  Reader(VaWFObject& object, std::istream& stream, bool skipNormals)
      : obj_(object), in_(stream), skipNormals_(skipNormals) {}
  // Reads statements until the input ends; false at the first one that fails, with the records
  // read so far left in the object.
  bool run();

 private:
  bool statement(const char* keyword);
  bool vertexStatement(VtDArray<VaWFVertex>& list, const char* failure, bool withGroups);
  bool paramVertex();
  bool groupStatement();
  bool faceStatement();
  bool lineStatement();
  bool useMaterial();
  bool materialLibrary();
  bool cstype();
  bool deg();
  bool curve(bool twoDimensional);
  bool surface();
  bool body(bool isSurface, int64_t spBase);
  bool completeCurve();
  bool completeSurface();
  VaWFGroup* group(const VtStr& name);
  void takeCurrent(VaWFElement& element) const;

  VaWFObject& obj_;
  Input in_;
  bool skipNormals_;
  // The groups of the latest "g" statement. Vertices and elements copy this list and so share its
  // storage.
  VaWFGroupList current_;
  VaWFGroup* ungrouped_ = nullptr;
  VtStr material_;
  // Index over the object's groups, so that a file with many "g" lines does not search the group
  // array each time. Groups must be added through group() to stay in step with it.
  std::unordered_map<std::string, VaWFGroup*> groupsByName_;
  std::unordered_set<std::string> materialNames_;
  // Counts the "v" statements read by this reader. It equals the object's vertex count only
  // because parsing starts from an empty object.
  int64_t vertexCount_ = 0;
  int64_t paramCount_ = 0;
  std::string line_;
  // A member so that its vectors keep their capacity from one statement to the next.
  Triples triples_;
  // Free-form state.
  VtStr type_;
  // This and the members below gather one curve or surface: cstype and deg come first, curv or
  // surf fills in the rest, and completeCurve() or completeSurface() stores the result and resets
  // them.
  bool rational_ = false;
  VtDArray<int> degrees_;
  VaWFCurve curve_;
  VaWFSurface surface_;
};

// Returns the same group for a repeated name, so returning to an earlier "g" name continues that
// group instead of making a second one.
VaWFGroup* Reader::group(const VtStr& name) {
  std::string key(name.chars(), size_t(name.length()));
  auto it = groupsByName_.find(key);
  if (it != groupsByName_.end()) return it->second;
  VaWFGroup* g = obj_.addGroup(name);
  groupsByName_.emplace(key, g);
  return g;
}

// Before the first "usemtl" the material is null and the element's name is left alone.
void Reader::takeCurrent(VaWFElement& element) const {
  element.groups = current_;
  if (!material_.isNull()) element.materialName = material_;
}

bool Reader::run() {
  // emplace keeps the first group of a name, the same one findGroup() would return.
  for (VaWFGroup* g : obj_.groups) groupsByName_.emplace(std::string(g->name.chars()), g);
  ungrouped_ = group("[ungrouped]");
  current_.append(ungrouped_);
  char keyword[7];
  for (int64_t count = 1;; ++count) {
    in_.keyword(keyword);
    // An empty keyword alone is not the end: a blank line gives one too, and statement() then
    // skips that line.
    if (keyword[0] == 0 && in_.atEnd()) break;
    if (!statement(keyword)) return false;
    // Called after every statement; both return at once unless a curve or surface has parameter
    // values or special points waiting.
    if (!completeCurve() || !completeSurface()) return false;
    // Cancelling is checked once in 10000 statements to keep its cost out of the loop.
    if (count % 10000 == 0 && VtCheckCanceled()) return false;
  }
  // The "[ungrouped]" group made above does not count, so a text with no usable statement is still
  // refused.
  if (obj_.isEmpty()) {
    VtReportError("No supported OBJ format keywords encountered.");
    return false;
  }
  return true;
}

// The first letter selects the few comparisons needed. A keyword that matches none of them falls
// through to the end, where its line is skipped, so unsupported statements are not errors.
bool Reader::statement(const char* k) {
  switch (k[0]) {
    case 'v':
      if (!std::strcmp(k, "v")) return vertexStatement(obj_.vertices, "Unable to read vertex.", true);
      if (!std::strcmp(k, "vt"))
        return vertexStatement(obj_.textureVertices, "Unable to read texture coordinate.", false);
      if (!std::strcmp(k, "vn")) {
        if (skipNormals_) {
          in_.skipLine();
          return true;
        }
        return vertexStatement(obj_.normals, "Unable to read normal.", false);
      }
      if (!std::strcmp(k, "vp")) return paramVertex();
      break;
    case 'f':
      if (!std::strcmp(k, "f") || !std::strcmp(k, "fo")) return faceStatement();
      break;
    case 'g':
      if (!std::strcmp(k, "g")) return groupStatement();
      break;
    case 'l':
      if (!std::strcmp(k, "l")) return lineStatement();
      break;
    case 'u':
      if (!std::strcmp(k, "usemtl")) return useMaterial();
      break;
    case 'm':
      if (!std::strcmp(k, "mtllib")) return materialLibrary();
      break;
    case 'c':
      if (!std::strcmp(k, "cstype")) return cstype();
      if (!std::strcmp(k, "curv")) return curve(false);
      if (!std::strcmp(k, "curv2")) return curve(true);
      break;
    case 'd':
      if (!std::strcmp(k, "deg")) return deg();
      break;
    case 's':
      if (!std::strcmp(k, "surf")) return surface();
      break;
    default:
      break;
  }
  // These belong inside a curv or surf body, where body() consumes them. Meeting one here means
  // that no such body is open.
  if (!std::strcmp(k, "parm") || !std::strcmp(k, "end") || !std::strcmp(k, "sp") || !std::strcmp(k, "trim")) {
    VtReportError("Invalid keyword \"%s\" encountered.", k);
    return false;
  }
  in_.skipLine();
  return true;
}

// An input that ends right after the keyword leaves an empty line, which parseCoordinates()
// refuses, so the result of line() needs no test.
bool Reader::vertexStatement(VtDArray<VaWFVertex>& list, const char* failure, bool withGroups) {
  in_.line(line_);
  VaWFVertex v;
  if (!parseCoordinates(line_, v)) {
    VtReportError("%s", failure);
    return false;
  }
  if (withGroups) {
    // Only geometric vertices carry groups and are counted for resolving negative indices.
    v.groups = current_;
    ++vertexCount_;
  }
  list.append(v);
  return true;
}

// Looks at the first 78 characters of the line only. One to three numbers are accepted, and
// coordinateCount keeps how many were given: "0.5 0.25" stores (0.5, 0.25, 0) with a count of 2.
bool Reader::paramVertex() {
  in_.lineStart(line_, 78);
  VaWFParamVertex* p = new VaWFParamVertex();
  const char* s = line_.c_str();
  float* coordinates[3] = {&p->vertex.x, &p->vertex.y, &p->vertex.z};
  int n = 0;
  while (n < 3) {
    s = skipBlanks(s);
    if (!*s || !scanFloat(s, coordinates[n])) break;
    ++n;
  }
  if (n == 0) {
    delete p;
    VtReportError("Unable to read vertex coordinates.");
    VtReportError("Unable to read parameter space vertex.");
    return false;
  }
  for (int i = n; i < 3; ++i) *coordinates[i] = 0;
  p->coordinateCount = n;
  obj_.paramVertices.append(p);
  ++paramCount_;
  return true;
}

bool Reader::groupStatement() {
  in_.line(line_);
  trim(line_);
  VaWFGroupList list;
  if (!line_.empty()) {
    size_t start = 0;
    for (;;) {
      // Names are split at single blanks, so two blanks in a row yield a name without characters,
      // which gets a group of its own. A tab does not separate: it stays inside the name.
      size_t blank = line_.find(' ', start);
      std::string name = line_.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
      // A name ends at a zero byte; one that a zero byte leaves empty names
      // no group (the writer could not write it back).
      const size_t zero = name.find('\0');
      if (zero != std::string::npos) name.resize(zero);
      trim(name);
      if (zero == std::string::npos || !name.empty())
        list.append(group(VtStr(name.c_str(), int(name.size()))));
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
  }
  // A bare "g" returns to "[ungrouped]", so the current list is never empty.
  if (list.count() == 0) list.append(ungrouped_);
  current_ = list;
  return true;
}

bool Reader::faceStatement() {
  in_.line(line_);
  for (;;) {
    size_t n = line_.size();
    bool cr = n > 0 && line_[n - 1] == '\r';
    size_t at = cr ? n - 2 : n - 1;
    // Continues only on a line ending in a single backslash, before an optional carriage return; a
    // doubled one ends the statement. The length tests come first so that line_[at] is not read
    // for a line too short to have that character.
    if (n == 0 || (cr && n < 2) || line_[at] != '\\' || (at > 0 && line_[at - 1] == '\\')) break;
    line_.resize(at);
    // The carriage return is put back and counts as white space between the joined parts.
    if (cr) line_.push_back('\r');
    std::string next;
    if (!in_.line(next)) break;
    line_ += next;
  }
  VaWFElement* e = new VaWFElement();
  TextSource src(line_);
  const Bases bases{vertexCount_, obj_.textureVertices.count(), obj_.normals.count()};
  if (!readTriples(src, bases, *e, triples_)) {
    delete e;
    VtReportError("Unable to read element.");
    return false;
  }
  for (int index : e->vertexIndices) {
    // readIndex() has refused everything below 1, so only the upper bound is left to test. A face
    // can use only vertices that stand before it in the file. The message gives the index counted
    // from 0.
    if (index > vertexCount_) {
      VtReportError("Element references coordinate index %d, which does not exist.", index - 1);
      std::cerr << "element with issue: " << obj_.elements.count() << "\n";
      VtStr message("Unable to read face element from group");
      if (current_.count() > 1) message += "s";
      message += " ";
      for (const VaWFGroup* g : current_) {
        message += " ";
        message += g->name;
      }
      message += ".";
      VtReportErrorStr(message);
      delete e;
      return false;
    }
  }
  e->kind = 2;
  takeCurrent(*e);
  obj_.elements.append(e);
  return true;
}

// Reads straight from the stream, so readTriples() itself consumes the newline and joins continued
// lines.
bool Reader::lineStatement() {
  VaWFElement* e = new VaWFElement();
  StreamSource src(in_);
  const Bases bases{vertexCount_, obj_.textureVertices.count(), obj_.normals.count()};
  if (!readTriples(src, bases, *e, triples_)) {
    delete e;
    VtReportError("Unable to read element.");
    return false;
  }
  e->kind = 1;
  takeCurrent(*e);
  obj_.elements.append(e);
  return true;
}

// Reads one word and leaves the rest of the line. run() then meets white space, gets an empty
// keyword and skips to the next line.
bool Reader::useMaterial() {
  std::string word;
  // A name with a zero byte is refused, because it would be cut short wherever it is used as a C
  // string.
  if (!in_.word(word) || std::memchr(word.data(), 0, word.size())) {
    VtReportError("Unable to read material name.");
    return false;
  }
  material_ = VtStr(word.c_str(), int(word.size()));
  // The set keeps each name once in the object's list, in order of first use, however often the
  // file switches back to it.
  if (materialNames_.insert(word).second) obj_.addMaterialName(material_);
  return true;
}

// Takes the whole trimmed line as one name, blanks included. A later "mtllib" replaces an earlier
// one.
bool Reader::materialLibrary() {
  if (!in_.line(line_)) {
    VtReportError("Unable to read material library name.");
    return false;
  }
  trim(line_);
  obj_.materialLibrary = VtStr(line_.c_str(), int(line_.size()));
  return true;
}

// ---- Free-form statements -------------------------------------------------------

bool Reader::cstype() {
  if (!in_.line(line_)) {
    VtReportError("Unable to read cstype params.");
    return false;
  }
  const char* separators = " \t\n\r";
  size_t a = line_.find_first_not_of(separators);
  std::string token;
  // Puts the next token of the line in "token" and moves a to the one after it; npos in a means
  // that none is left.
  auto next = [&]() {
    if (a == std::string::npos) return false;
    size_t b = line_.find_first_of(separators, a);
    token = line_.substr(a, b == std::string::npos ? std::string::npos : b - a);
    a = b == std::string::npos ? b : line_.find_first_not_of(separators, b);
    return true;
  };
  if (!next()) {
    // A line without a type leaves the type null, the same as no cstype at all, and a following
    // curve with parameters is refused.
    type_ = VtStr();
    return true;
  }
  if (token == "rat") {
    rational_ = true;
    if (!next()) {
      type_ = VtStr();
      return true;
    }
  }
  type_ = VtStr(token.c_str(), int(token.size()));
  return true;
}

// Each token must be a whole decimal integer that fits an int. Values are appended in order: "deg
// 3 2" gives a surface degree 3 in u and 2 in v.
bool Reader::deg() {
  in_.line(line_);
  const char* separators = " \t\n\r";
  size_t a = line_.find_first_not_of(separators);
  while (a != std::string::npos) {
    size_t b = line_.find_first_of(separators, a);
    std::string token = line_.substr(a, b == std::string::npos ? std::string::npos : b - a);
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(token.c_str(), &end, 10);
    if (*end != 0 || errno != 0 || v < INT_MIN || v > INT_MAX) {
      VtReportError("Unable to read deg value.");
      return false;
    }
    degrees_.append(int(v));
    a = b == std::string::npos ? b : line_.find_first_not_of(separators, b);
  }
  return true;
}

bool Reader::curve(bool twoDimensional) {
  const char* failure = twoDimensional ? "Unable to read curv2." : "Unable to read curve.";
  curve_.twoDimensional = twoDimensional;
  if (!twoDimensional) {
    if (!in_.number(&curve_.startParameter)) {
      VtReportError("Unable to read start u direction.");
      VtReportError("%s", failure);
      return false;
    }
    if (!in_.number(&curve_.endParameter)) {
      VtReportError("Unable to read end u direction.");
      VtReportError("%s", failure);
      return false;
    }
  }
  // The control points of a "curv2" are parameter-space vertices, those of a "curv" geometric
  // ones, so negative indices count back from different ends.
  const int64_t base = twoDimensional ? paramCount_ : vertexCount_;
  StreamSource src(in_);
  // The texture and normal bases are 0, so a negative index of either kind is invalid in a curve.
  if (!readTriples(src, Bases{base, 0, 0}, curve_.controlPoints, triples_) || !body(false, base)) {
    VtReportError("%s", failure);
    return false;
  }
  takeCurrent(curve_.controlPoints);
  return true;
}

bool Reader::surface() {
  float* limits[4] = {&surface_.startU, &surface_.endU, &surface_.startV, &surface_.endV};
  const char* messages[4] = {"Unable to read start u direction.", "Unable to read end u direction.",
                             "Unable to read start v direction.", "Unable to read end v direction."};
  for (int i = 0; i < 4; ++i) {
    if (!in_.number(limits[i])) {
      VtReportError("%s", messages[i]);
      VtReportError("Unable to read surface.");
      return false;
    }
  }
  StreamSource src(in_);
  const Bases bases{vertexCount_, obj_.textureVertices.count(), obj_.normals.count()};
  // Control points count geometric vertices, but the special points of a surface count
  // parameter-space ones, hence the separate base for body().
  if (!readTriples(src, bases, surface_.controlPoints, triples_) || !body(true, paramCount_)) {
    VtReportError("Unable to read surface.");
    return false;
  }
  takeCurrent(surface_.controlPoints);
  return true;
}

// Reads the "parm" and "sp" lines that follow a curv or surf, up to "end" or the end of the input.
// Other keywords are errors, apart from "trim" in a surface, whose line is skipped.
bool Reader::body(bool isSurface, int64_t spBase) {
  char keyword[7];
  for (;;) {
    in_.keyword(keyword);
    if (keyword[0] == 0 && in_.atEnd()) return true;
    if (!std::strcmp(keyword, "end")) {
      in_.skipLine();
      return true;
    }
    if (!std::strcmp(keyword, "sp")) {
      VtDArray<int>& points = isSurface ? surface_.specialPoints : curve_.specialPoints;
      if (!readIndexList(in_, spBase, points)) {
        VtReportError("Unable to read special geometric points.");
        return false;
      }
    } else if (!std::strcmp(keyword, "parm")) {
      char letter = 0;
      VtDArray<float> values;
      if (!readParmValues(in_, &letter, values)) {
        // readParmValues() may have reported this very message already; it is added only after a
        // different failure, so that it does not appear twice.
        const VtExceptionHandler::Entry* newest = VtGlobalExceptionHandler().newestEntry();
        if (!newest || newest->message() != "Unable to read parm type.")
          VtReportError("Unable to read parm type.");
        return false;
      }
      // A curve has only the u direction and refuses other letters. A surface takes u and v and
      // ignores the values of any other letter.
      if (!isSurface) {
        if (letter != 'u') {
          VtReportError("Invalid parm type.");
          return false;
        }
        curve_.parameterValues = values;
      } else if (letter == 'u') {
        surface_.parameterValuesU = values;
      } else if (letter == 'v') {
        surface_.parameterValuesV = values;
      }
    } else if (isSurface && !std::strcmp(keyword, "trim")) {
      in_.skipLine();
    } else {
      VtReportError("Unexpected keyword \"%s\".", keyword);
      return false;
    }
  }
}

// Runs right after the statement that read the body, so cstype and deg must stand before the
// curve. One degree value is required.
bool Reader::completeCurve() {
  if (curve_.parameterValues.count() == 0 && curve_.specialPoints.count() == 0) return true;
  const char* word = curve_.twoDimensional ? "curv2" : "curv";
  if (type_.isNull()) {
    VtReportError("A %s is specified before cstype defined.", word);
    return false;
  }
  if (degrees_.count() == 0) {
    VtReportError("No deg specified for %s.", word);
    return false;
  }
  if (degrees_.count() != 1) {
    VtReportError("Expecting 1 deg value for %s.", word);
    return false;
  }
  VtDArray<VaWFCurve*>* target = type_ == "bspline"  ? &obj_.bsplineCurves
                                 : type_ == "bezier" ? &obj_.bezierCurves
                                                     : nullptr;
  // Curves of other types are read and checked like these, then dropped without an error.
  if (target) {
    VaWFCurve* c = new VaWFCurve(curve_);
    c->degree = degrees_[0];
    c->rational = rational_;
    target->append(c);
  }
  // The type, degree and rational flag serve one curve only; the next needs its own cstype and deg
  // lines.
  type_ = VtStr();
  degrees_.clear();
  rational_ = false;
  curve_ = VaWFCurve();
  return true;
}

// The counterpart for surfaces, which need two degree values. Only "bspline" surfaces are stored;
// other types are dropped silently, and the state is reset either way.
bool Reader::completeSurface() {
  if (surface_.parameterValuesU.count() == 0 && surface_.parameterValuesV.count() == 0 &&
      surface_.specialPoints.count() == 0 && surface_.secondList.count() == 0)
    return true;
  if (type_.isNull()) {
    VtReportError("A surf is specified before cstype defined.");
    return false;
  }
  if (degrees_.count() == 0) {
    VtReportError("No deg specified for surf.");
    return false;
  }
  if (degrees_.count() != 2) {
    VtReportError("Expecting 2 deg values for surf.");
    return false;
  }
  if (type_ == "bspline") {
    VaWFSurface* s = new VaWFSurface(surface_);
    s->rational = rational_;
    s->degreeU = degrees_[0];
    s->degreeV = degrees_[1];
    obj_.surfaces.append(s);
  }
  type_ = VtStr();
  degrees_.clear();
  rational_ = false;
  surface_ = VaWFSurface();
  return true;
}

}  // namespace

bool VaWFObject::parse(std::istream& in, bool skipNormals) {
  // Lets errors from before the call stand on the chain without failing it, while an error
  // reported during the run fails it even if run() returned true.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  Reader reader(*this, in, skipNormals);
  return reader.run() && !VhErrorAddedSince(mark);
}

bool VaWFObject::readFile(const char* path, bool skipNormals) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  chain.clear();
  clear();
  VtCompIFStream in;
  in.open(path, chain);
  if (in.fail() || chain.hasError()) return false;
  bool ok = parse(in, skipNormals);
  // Closing can fail as well, and then the contents read do not count as a success.
  if (!in.close()) ok = false;
  // The chain was cleared at the start, so a null mark covers every error since then. The path is
  // reported last, after the detailed reasons.
  if (!ok || VhErrorAddedSince(nullptr)) {
    VtReportError("Unable to read '%s'.", path);
    return false;
  }
  return true;
}
