#include "toolkit/VtStr.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>

namespace {

int64_t roundUp4(int64_t s) { return (s + 3) & ~int64_t(3); }

char* allocChars(int64_t bytes) {
  char* p = static_cast<char*>(std::malloc(size_t(bytes)));
  if (!p) throw std::bad_alloc();
  return p;
}

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char upperAscii(char c) { return std::islower(static_cast<unsigned char>(c)) ? char(c - 32) : c; }

// Formatting goes through one 1024-byte buffer, so at most 1023 characters.
const int kFormatBufferSize = 1024;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using FormatBuffer = std::unique_ptr<char, FreeDeleter>;

FormatBuffer formatToBuffer(const char* fmt, va_list args) {
  FormatBuffer buffer(allocChars(kFormatBufferSize));
  int n = std::vsnprintf(buffer.get(), kFormatBufferSize, fmt, args);
  if (n < 0) buffer.get()[0] = 0;
  return buffer;
}

}  // namespace

// ---------------------------------------------------------------- VtStrRep

// A block and the text it starts with live in one allocation; text that
// outgrows it moves to an allocation of its own.
VtStrRep* VtStrRep::allocate(int64_t n) {
  if (n < 0) n = 0;
  void* block = std::malloc(sizeof(VtStrRep) + size_t(roundUp4(n + 1)));
  if (!block) throw std::bad_alloc();
  VtStrRep* rep = static_cast<VtStrRep*>(block);
  rep->data = rep->inlineData();
  rep->size = n + 1;
  rep->shareCount = 1;
  rep->ownBytes = uint32_t(roundUp4(n + 1));
  rep->data[n] = 0;
  return rep;
}

VtStrRep* VtStrRep::make(const char* text, int64_t n) {
  VtStrRep* rep = allocate(n);
  if (n > 0) std::memcpy(rep->data, text, size_t(n));
  return rep;
}

VtStrRep* VtStrRep::copyOf(const VtStrRep& other, int64_t offset) {
  const char* text = other.data + offset;
  return make(text, int64_t(std::strlen(text)));
}

void VtStrRep::destroy(VtStrRep* rep) {
  if (!rep->hasInlineData()) std::free(rep->data);
  std::free(rep);
}

void VtStrRep::assign(const char* text, int64_t n) {
  if (n < 0) n = 0;
  if (fitsInPlace(n + 1)) {
    std::memmove(data, text, size_t(n));
  } else {
    char* fresh = allocChars(roundUp4(n + 1));
    std::memcpy(fresh, text, size_t(n));
    if (!hasInlineData()) std::free(data);
    data = fresh;
  }
  data[n] = 0;
  size = n + 1;
}

void VtStrRep::setSize(int64_t s) {
  if (!fitsInPlace(s)) {
    const int64_t end = s - 1 < size - 1 ? s - 1 : size - 1;
    char* fresh;
    if (hasInlineData()) {
      fresh = allocChars(roundUp4(s));
      std::memcpy(fresh, data, size_t(end));
    } else {
      fresh = static_cast<char*>(std::realloc(data, size_t(roundUp4(s))));
      if (!fresh) throw std::bad_alloc();
    }
    data = fresh;
    data[end] = 0;
  }
  size = s;
}

// ------------------------------------------------------ internal helpers

void VtStr::release() {
  if (rep && rep->dropShare()) VtStrRep::destroy(rep);
  rep = nullptr;
  offset = 0;
}

void VtStr::makeUnique() {
  if (rep && rep->shareCount > 1) {
    VtStrRep* fresh = VtStrRep::copyOf(*rep, offset);
    rep->dropShare();
    rep = fresh;
    offset = 0;
  }
}

void VtStr::makeWritable() {
  if (!rep) {
    rep = VtStrRep::make("", 0);
    offset = 0;
  } else {
    makeUnique();
  }
}

void VtStr::setLength(int64_t n) {
  rep->setSize(offset + n + 1);
  rep->data[offset + n] = 0;
}

void VtStr::removeFront(int n) {
  int len = length();
  if (!rep || n <= 0) return;
  if (n > len) n = len;
  if (rep->shareCount > 1 || offset + n < (rep->size - 1) / 2) {
    offset += n;
    return;
  }
  // Compact to the block's start: keeping the old offset would make every
  // later cut move the whole rest again, so cutting a long text token by
  // token would be quadratic. The unshared prefix is invisible to anyone.
  std::memmove(rep->data, rep->data + offset + n, size_t(len - n));
  offset = 0;
  setLength(len - n);
}

// ------------------------------------------- construction and assignment

VtStr::VtStr(const char* text) : rep(nullptr), offset(0) {
  if (text) rep = VtStrRep::make(text, int64_t(std::strlen(text)));
}

VtStr::VtStr(const char* text, int n) : rep(nullptr), offset(0) {
  if (text) rep = VtStrRep::make(text, n > 0 ? int64_t(strnlen(text, size_t(n))) : 0);
}

VtStr& VtStr::assignNewBlock(const char* bytes, int n) {
  VtStrRep* fresh = VtStrRep::make(bytes, n);
  release();
  rep = fresh;
  return *this;
}

VtStr VtStr::fromBytes(const char* bytes, int n) {
  VtStr s;
  s.rep = VtStrRep::make(bytes, n);
  return s;
}

VtStr::VtStr(const VtStr& other) : rep(other.rep), offset(other.offset) {
  if (rep) rep->addShare();
}

VtStr::VtStr(VtStr&& other) noexcept : rep(other.rep), offset(other.offset) {
  other.rep = nullptr;
  other.offset = 0;
}

VtStr& VtStr::operator=(const VtStr& other) {
  if (this == &other) return *this;
  if (other.rep) other.rep->addShare();
  VtStrRep* r = other.rep;
  int64_t o = other.offset;
  release();
  rep = r;
  offset = o;
  return *this;
}

VtStr& VtStr::operator=(VtStr&& other) noexcept {
  if (this == &other) return *this;
  release();
  rep = other.rep;
  offset = other.offset;
  other.rep = nullptr;
  other.offset = 0;
  return *this;
}

VtStr& VtStr::operator=(const char* text) {
  if (!text) {
    release();
    return *this;
  }
  size_t n = std::strlen(text);
  if (rep && text >= rep->data && text < rep->data + rep->size && text + n == rep->data + rep->size - 1) {
    offset = text - rep->data;
    return *this;
  }
  VtStrRep* fresh = VtStrRep::make(text, int64_t(n));
  release();
  rep = fresh;
  return *this;
}

// ------------------------------------------------------------- access

char& VtStr::operator[](int i) {
  makeWritable();
  return rep->data[offset + i];
}

char* VtStr::dupChars() const {
  int n = length();
  char* copy = new char[size_t(n) + 1];
  std::memcpy(copy, chars(), size_t(n));
  copy[n] = 0;
  return copy;
}

// ---------------------------------------------------------- comparison

bool VtStr::operator==(const char* text) const {
  if (!rep) return text == nullptr;
  if (!text) return false;
  return std::strcmp(chars(), text) == 0;
}

bool VtStr::operator==(const VtStr& other) const {
  if (!rep) return other.rep == nullptr;
  if (!other.rep) return false;
  return std::strcmp(chars(), other.chars()) == 0;
}

int VtStr::compare(const char* text) const { return std::strcmp(chars(), text ? text : ""); }

int VtStr::compareN(const char* text, int n) const {
  if (n <= 0) return 0;
  return std::strncmp(chars(), text ? text : "", size_t(n));
}

int VtStr::compareStart(const char* text) const {
  if (!text) return 0;
  return std::strncmp(chars(), text, std::strlen(text));
}

int VtStr::compareNoCase(const char* text, int n) const {
  if (n <= 0) return 0;
  const char* a = chars();
  const char* b = text ? text : "";
  for (int i = 0; i < n; ++i) {
    if (!a[i]) return b[i] ? -1 : 0;
    if (!b[i]) return 1;
    signed char ua = static_cast<signed char>(upperAscii(a[i]));
    signed char ub = static_cast<signed char>(upperAscii(b[i]));
    if (ua > ub) return 1;
    if (ua < ub) return -1;
  }
  return 0;
}

int VtStr::compareNoCase(const char* text) const {
  int other = text ? int(std::strlen(text)) : 0;
  return compareNoCase(text, length() > other ? length() : other);
}

int VtStr::compareStartNoCase(const char* text) const {
  return compareNoCase(text, text ? int(std::strlen(text)) : 0);
}

bool VtStr::endsWith(const VtStr& other) const {
  int n = other.length();
  if (n > length()) return false;
  return std::strcmp(chars() + length() - n, other.chars()) == 0;
}

bool operator==(const char* text, const VtStr& s) { return s == text; }
bool operator!=(const char* text, const VtStr& s) { return !(s == text); }

namespace {
int cmp(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
}  // namespace

bool operator<(const VtStr& a, const VtStr& b) { return cmp(a.chars(), b.chars()) < 0; }
bool operator<(const VtStr& a, const char* b) { return cmp(a.chars(), b) < 0; }
bool operator<(const char* a, const VtStr& b) { return cmp(a, b.chars()) < 0; }
bool operator>(const VtStr& a, const VtStr& b) { return cmp(a.chars(), b.chars()) > 0; }
bool operator>(const VtStr& a, const char* b) { return cmp(a.chars(), b) > 0; }
bool operator>(const char* a, const VtStr& b) { return cmp(a, b.chars()) > 0; }
bool operator<=(const VtStr& a, const VtStr& b) { return !(a > b); }
bool operator<=(const VtStr& a, const char* b) { return !(a > b); }
bool operator<=(const char* a, const VtStr& b) { return !(a > b); }
bool operator>=(const VtStr& a, const VtStr& b) { return !(a < b); }
bool operator>=(const VtStr& a, const char* b) { return !(a < b); }
bool operator>=(const char* a, const VtStr& b) { return !(a < b); }

// -------------------------------------------------------------- search

bool VtStr::findChar(char c, int* pos) const {
  const void* p = std::memchr(chars(), c, size_t(length()));
  if (!p) return false;
  if (pos) *pos = int(static_cast<const char*>(p) - chars());
  return true;
}

bool VtStr::findLast(char c, int* pos) const {
  const char* s = chars();
  for (int i = length() - 1; i >= 0; --i) {
    if (s[i] == c) {
      if (pos) *pos = i;
      return true;
    }
  }
  return false;
}

int VtStr::lastIndexOf(char c) const {
  int pos;
  return findLast(c, &pos) ? pos : INT_MAX;
}

bool VtStr::findNth(char c, int n, int* pos) const {
  if (n <= 0) return false;
  const char* s = chars();
  int len = length();
  for (int i = 0; i < len; ++i) {
    if (s[i] == c && --n == 0) {
      if (pos) *pos = i;
      return true;
    }
  }
  return false;
}

bool VtStr::findText(const char* text, int* pos) const {
  if (!text) return false;
  const char* p = std::strstr(chars(), text);
  if (!p) return false;
  if (pos) *pos = int(p - chars());
  return true;
}

int VtStr::count(char c) const {
  int n = 0;
  const char* s = chars();
  for (int i = 0, len = length(); i < len; ++i) n += s[i] == c;
  return n;
}

int VtStr::countTrailingSlashes() const {
  int n = 0;
  const char* s = chars();
  for (int i = length() - 1; i >= 0 && s[i] == '/'; --i) ++n;
  return n;
}

// ---------------------------------------------------------- conversions

bool VtStr::toLong(long* v) const {
  const char* s = chars();
  char* end = nullptr;
  long value = std::strtol(s, &end, 10);
  if (end == s || *end) return false;
  *v = value;
  return true;
}

bool VtStr::toInt(int* v) const {
  long value;
  // Narrowed, a number beyond the int range would read as another number.
  if (!toLong(&value) || value < INT_MIN || value > INT_MAX) return false;
  *v = int(value);
  return true;
}

bool VtLeadingWholeInt(const VtStr& text, int* v) {
  const char* s = text.chars();
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  if (*end && !(*end == ' ' || (*end >= '\t' && *end <= '\r'))) return false;
  *v = int(value);
  return true;
}

bool VtStr::toHexInt(int* v) const {
  const char* s = chars();
  char* end = nullptr;
  long value = std::strtol(s, &end, 16);
  if (end == s || *end) return false;
  *v = int(value);
  return true;
}

bool VtStr::toDouble(double* v, bool allowNonFinite) const {
  const char* s = chars();
  char* end = nullptr;
  *v = std::strtod(s, &end);
  if (end == s || *end) return false;
  return allowNonFinite || std::isfinite(*v);
}

bool VtStr::toFloat(float* v, bool allowNonFinite) const {
  double d = 0;
  bool ok = toDouble(&d, allowNonFinite);
  *v = float(d);
  // A finite double beyond the float range would become infinite.
  return ok && (allowNonFinite || std::isfinite(*v));
}

bool VtStr::toBool(bool* v) const {
  static const char* const kTrue[] = {"1", "TRUE", "ON", "YES"};
  static const char* const kFalse[] = {"0", "FALSE", "OFF", "NO"};
  if (!rep) return false;
  for (const char* word : kTrue) {
    if (compareNoCase(word) == 0) {
      *v = true;
      return true;
    }
  }
  for (const char* word : kFalse) {
    if (compareNoCase(word) == 0) {
      *v = false;
      return true;
    }
  }
  return false;
}

// --------------------------------------------------------- new strings

VtStr VtStr::right(int n) const {
  VtStr r(*this);
  if (!rep) return r;
  int len = length();
  if (n >= len) return r;
  if (n < 0) n = 0;
  r.offset += len - n;
  return r;
}

VtStr VtStr::tail(int pos) const {
  if (pos <= 0) return *this;
  return right(pos >= length() ? 0 : length() - pos);
}

VtStr VtStr::left(int n) const {
  VtStr r(*this);
  r.resize(n);
  return r;
}

VtStr VtStr::chop(int n) const { return left(length() - n); }

VtStr VtStr::sub(int pos, int n) const {
  if (n == 0) return VtStr("");
  if (n < 0) return *this;
  VtStr r = tail(pos);
  r.resize(n);
  return r;
}

VtStr VtStr::token(const char* delims) const {
  if (!rep) return VtStr();
  const char* s = chars();
  const char* p = s + std::strspn(s, delims ? delims : "");
  if (!*p) return VtStr();
  return VtStr(p, int(std::strcspn(p, delims ? delims : "")));
}

VtStr VtStr::without(int pos, int n) const {
  VtStr r(*this);
  r.remove(pos, n);
  return r;
}

// ----------------------------------------------------- editing in place

VtStr& VtStr::toUpper() {
  if (!rep) return *this;
  makeUnique();
  for (char* p = rep->data + offset; *p; ++p)
    if (std::islower(static_cast<unsigned char>(*p))) *p = char(*p - 32);
  return *this;
}

VtStr& VtStr::toLower() {
  if (!rep) return *this;
  makeUnique();
  for (char* p = rep->data + offset; *p; ++p)
    if (std::isupper(static_cast<unsigned char>(*p))) *p = char(*p + 32);
  return *this;
}

VtStr& VtStr::setAt(int i, char c) {
  if (!isValidIndex(i)) return *this;
  makeUnique();
  rep->data[offset + i] = c;
  return *this;
}

VtStr& VtStr::insert(int pos, const char* text) {
  return insert(pos, text, text ? int(std::strlen(text)) : 0);
}

VtStr& VtStr::insert(int pos, const char* text, int n) {
  if (!text) return *this;
  n = n > 0 ? int(strnlen(text, size_t(n))) : 0;
  // A text inside our own block may move when the block grows.
  if (rep && text >= rep->data && text < rep->data + rep->size) {
    VtStr copy(text, n);
    return insert(pos, copy.chars(), n);
  }
  makeWritable();
  int len = length();
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  if (n == 0) return *this;
  setLength(int64_t(len) + n);
  char* d = rep->data + offset;
  std::memmove(d + pos + n, d + pos, size_t(len - pos));
  std::memcpy(d + pos, text, size_t(n));
  return *this;
}

VtStrIterator VtStr::insert(VtStrIterator at, char c) {
  insert(at.index, &c, 1);
  return VtStrIterator{this, at.index};
}

VtStr& VtStr::operator+=(const char* text) { return insert(length(), text); }

VtStr& VtStr::operator+=(const VtStr& text) {
  if (text.isNull()) return *this;
  return insert(length(), text.chars(), text.length());
}

VtStr& VtStr::operator+=(char c) { return insert(length(), &c, 1); }

VtStr& VtStr::appendFill(int n, char c) {
  if (n <= 0) return *this;
  makeWritable();
  int len = length();
  setLength(int64_t(len) + n);
  std::memset(rep->data + offset + len, c, size_t(n));
  return *this;
}

VtStr& VtStr::prependFill(int n, char c) {
  if (n <= 0) return *this;
  makeWritable();
  int len = length();
  setLength(int64_t(len) + n);
  char* d = rep->data + offset;
  std::memmove(d + n, d, size_t(len));
  std::memset(d, c, size_t(n));
  return *this;
}

VtStr& VtStr::appendField(const char* text, int width) {
  VtStr field(text ? text : "");
  field.resize(width);
  return *this += field;
}

VtStr& VtStr::resize(int n) {
  if (n < 0) n = 0;
  int len = length();
  if (rep && n == len) return *this;
  makeWritable();
  setLength(n);
  if (n > len) std::memset(rep->data + offset + len, ' ', size_t(n - len));
  return *this;
}

VtStr& VtStr::remove(int pos, int n) {
  if (!rep) return *this;
  int len = length();
  if (pos < 0) {
    n += pos;
    pos = 0;
  }
  if (pos >= len || n <= 0) return *this;
  if (n > len - pos) n = len - pos;
  if (pos == 0) {
    removeFront(n);
    return *this;
  }
  makeUnique();
  char* d = rep->data + offset;
  std::memmove(d + pos, d + pos + n, size_t(len - pos - n));
  setLength(len - n);
  return *this;
}

VtStrIterator VtStr::erase(VtStrIterator at) {
  remove(at.index, 1);
  return VtStrIterator{this, at.index};
}

VtStrIterator VtStr::erase(VtStrIterator first, VtStrIterator last) {
  remove(first.index, last.index - first.index);
  return VtStrIterator{this, first.index};
}

VtStr& VtStr::removeText(const char* text) {
  int pos;
  if (text && *text && findText(text, &pos)) remove(pos, int(std::strlen(text)));
  return *this;
}

VtStr& VtStr::replace(int pos, int n, const char* text) {
  if (!text) text = "";
  if (rep && text >= rep->data && text < rep->data + rep->size) {
    VtStr copy(text);
    return replace(pos, n, copy.chars());
  }
  makeWritable();
  int len = length();
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  if (n < 0) n = 0;
  if (n > len - pos) n = len - pos;
  int t = int(std::strlen(text));
  int64_t newLen = int64_t(len) - n + t;
  if (t > n) setLength(newLen);  // grow before moving the rest up
  char* d = rep->data + offset;
  std::memmove(d + pos + t, d + pos + n, size_t(len - pos - n));
  std::memcpy(d + pos, text, size_t(t));
  if (t < n) setLength(newLen);  // shrink after moving the rest down
  return *this;
}

VtStr& VtStr::replaceFirst(const char* pattern, const char* text) {
  int pos;
  if (!rep || !pattern || !*pattern || !findText(pattern, &pos)) return *this;
  if (!text) text = "";
  size_t p = std::strlen(pattern), t = std::strlen(text);
  if (p != t) return replace(pos, int(p), text);
  VtStr copy(text);  // the text may lie in our own block
  makeUnique();
  std::memcpy(rep->data + offset + pos, copy.chars(), t);
  return *this;
}

VtStr& VtStr::replaceAll(const char* pattern, const char* text) {
  if (!rep || !pattern || !*pattern) return *this;
  if (!text) text = "";
  const char* s = chars();
  const char* hit = std::strstr(s, pattern);
  if (!hit) return *this;
  size_t p = std::strlen(pattern), t = std::strlen(text);
  VtStr result("");
  while (hit) {
    result.insert(result.length(), s, int(hit - s));
    result.insert(result.length(), text, int(t));
    s = hit + p;
    hit = std::strstr(s, pattern);
  }
  result += s;
  return *this = std::move(result);
}

VtStr& VtStr::removeWhiteSpace() {
  if (!rep) return *this;
  const char* s = chars();
  int len = length(), first = 0;
  while (first < len && !isSpace(s[first])) ++first;
  if (first == len) return *this;
  makeUnique();
  char* d = rep->data + offset;
  int out = first;
  for (int i = first; i < len; ++i)
    if (!isSpace(d[i])) d[out++] = d[i];
  setLength(out);
  return *this;
}

VtStr& VtStr::trimRight() {
  if (!rep) return *this;
  const char* s = chars();
  int len = length(), end = len;
  while (end > 0 && isSpace(s[end - 1])) --end;
  if (end == len) return *this;
  makeUnique();
  setLength(end);
  return *this;
}

VtStr& VtStr::trimLeft(bool stopAtLineEnd) {
  if (!rep) return *this;
  const char* s = chars();
  int n = 0;
  while (s[n] && isSpace(s[n])) {
    if (stopAtLineEnd && (s[n] == '\r' || s[n] == '\n')) break;
    ++n;
  }
  if (n > 0) removeFront(n);
  return *this;
}

VtStr& VtStr::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatBuffer buffer = formatToBuffer(fmt, args);
  va_end(args);
  return *this = buffer.get();
}

VtStr& VtStr::appendFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatBuffer buffer = formatToBuffer(fmt, args);
  va_end(args);
  return *this += buffer.get();
}

VtStr VtStr::takeLine() {
  if (!rep) return VtStr();
  int pos;
  if (!findChar('\n', &pos)) {
    VtStr line(std::move(*this));
    return line;
  }
  VtStr line = pos == 0 ? VtStr("") : left(pos);
  *this = tail(pos + 1);
  return line;
}

VtStr VtStr::takeToken(const char* delims) {
  if (!rep) return VtStr();
  if (!delims) delims = "";
  const char* s = chars();
  int skip = int(std::strspn(s, delims));
  const char* p = s + skip;
  if (!*p) {
    release();
    return VtStr();
  }
  int n = int(std::strcspn(p, delims));
  VtStr token(p, n);
  if (!p[n])
    release();
  else
    removeFront(skip + n + 1);
  return token;
}

// -------------------------------------------------------------- streams

std::istream& VtStr::getLine(std::istream& in) {
  // Reads in parts of 255 characters up to the newline; a carriage return
  // right before the newline (or the end of input) is dropped once the
  // whole line is in, so long CRLF lines never give a spurious empty line.
  char part[256];
  bool first = true;
  for (;;) {
    in.get(part, sizeof part, '\n');
    std::streamsize got = in.gcount();
    if (in.eof() && got == 0) {
      if (first) {
        release();
        return in;
      }
      in.clear();
      break;
    }
    if (in.fail() || in.bad()) {
      in.clear();
      got = 0;
    }
    if (first)
      *this = VtStr(part, int(got));
    else
      insert(length(), part, int(got));
    first = false;
    int c = in.peek();
    if (c == '\n') {
      in.get();
      break;
    }
    if (c == std::char_traits<char>::eof()) {
      in.clear();
      break;
    }
  }
  int n = length();
  if (n > 0 && chars()[n - 1] == '\r') remove(n - 1, 1);
  return in;
}

std::istream& VtStr::readWord(std::istream& in) {
  in >> std::ws;
  if (in.fail() || in.bad()) return in;
  *this = "";
  char part[256];
  int n = 0;
  bool any = false;
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      if (!any) return in;
      in.clear();
      break;
    }
    if (std::isspace(c)) {
      in.putback(char(c));
      break;
    }
    any = true;
    part[n++] = char(c);
    if (n == 255) {
      insert(length(), part, n);
      n = 0;
    }
  }
  insert(length(), part, n);
  return in;
}

std::istream& VtStr::read(std::istream& in, int n, char delim) {
  if (n <= 1) {
    *this = "";
    return in;
  }
  std::unique_ptr<char[]> buffer(new char[size_t(n)]);
  in.get(buffer.get(), n, delim);
  *this = VtStr(buffer.get(), int(in.gcount()));
  return in;
}

std::ostream& VtStr::print(std::ostream& out) const {
  if (!rep) {
    out.setstate(std::ios::badbit);
    return out;
  }
  return out.write(chars(), length());
}

std::istream& operator>>(std::istream& in, VtStr& s) { return s.readWord(in); }
std::ostream& operator<<(std::ostream& out, const VtStr& s) { return s.print(out); }

// -------------------------------------------------------- concatenation

VtStr operator+(const VtStr& a, const VtStr& b) {
  VtStr r(a);
  r += b;
  return r;
}

VtStr operator+(const VtStr& a, const char* b) {
  VtStr r(a);
  if (b) r += b;
  return r;
}

VtStr operator+(const char* a, const VtStr& b) {
  VtStr r(a);
  r += b;
  return r;
}
