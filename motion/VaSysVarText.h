#pragma once
// The character sources and token readers of the system-variable text
// files. One grammar serves a stream and a text already in memory (a whole
// motion is read from memory, for speed); both read as the standard
// extraction operators would: numbers after white space, lines to '\n'.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <streambuf>
#include <string>

namespace vamotion {

inline bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Characters of a text in memory.
class MemSource {
 public:
  MemSource(const char* begin, const char* end) : p_(begin), end_(end) {}
  int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
  void bump() { ++p_; }
  const char* position() const { return p_; }
  const char* end() const { return end_; }
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }

  void skipSpace() {
    while (p_ < end_ && isSpace(static_cast<unsigned char>(*p_))) ++p_;
  }
  // Up to n characters.
  void skip(int n) { p_ += (end_ - p_ < n) ? (end_ - p_) : n; }
  // Up to max characters, through the first '\n'.
  void ignoreLine(int max) {
    const char* stop = end_ - p_ < max ? end_ : p_ + max;
    while (p_ < stop)
      if (*p_++ == '\n') return;
  }
  // The line without its '\n' and one trailing '\r'; false at the end of input.
  bool getLine(std::string& line) {
    if (failed_ || p_ >= end_) return fail(), false;
    const char* start = p_;
    while (p_ < end_ && *p_ != '\n') ++p_;
    const char* stop = p_;
    if (p_ < end_) ++p_;
    if (stop > start && stop[-1] == '\r') --stop;
    line.assign(start, size_t(stop - start));
    return true;
  }

 private:
  const char* p_;
  const char* end_;
  bool failed_ = false;
};

// Characters of a stream, through its buffer; the stream's state follows.
class StreamSource {
 public:
  explicit StreamSource(std::istream& in) : in_(in), buf_(in.rdbuf()) {
    if (!in_.good() || !buf_) failed_ = true;
  }
  int peek() {
    const int c = buf_->sgetc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      return -1;
    }
    return c;
  }
  void bump() { buf_->sbumpc(); }
  bool failed() const { return failed_; }
  void fail() {
    failed_ = true;
    in_.setstate(std::ios::failbit);
  }

  void skipSpace() {
    while (isSpace(peek())) bump();
  }
  void skip(int n) {
    for (; n > 0 && peek() >= 0; --n) bump();
  }
  void ignoreLine(int max) {
    for (; max > 0; --max) {
      const int c = peek();
      if (c < 0) return;
      bump();
      if (c == '\n') return;
    }
  }
  bool getLine(std::string& line) {
    line.clear();
    if (failed_ || peek() < 0) return fail(), false;
    for (int c; (c = peek()) >= 0;) {
      bump();
      if (c == '\n') break;
      line += char(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  std::istream& in_;
  std::streambuf* buf_;
  bool failed_ = false;
};

// A decimal integer after white space; a failure fails the source.
template <class S>
bool readInt(S& s, int* v) {
  if (s.failed()) return false;
  s.skipSpace();
  bool negative = false;
  int c = s.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    s.bump();
    c = s.peek();
  }
  if (c < '0' || c > '9') return s.fail(), false;
  long long value = 0;
  bool overflow = false;
  for (; c >= '0' && c <= '9'; c = s.peek()) {
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) {
      overflow = true;
      value = 2147483648LL;
    }
    s.bump();
  }
  if (negative) value = -value;
  if (overflow || value > 2147483647LL || value < -2147483648LL) return s.fail(), false;
  *v = int(value);
  return true;
}

// A decimal floating number after white space (no hexadecimal, infinity or
// not-a-number); a failure fails the source.
template <class S>
bool readDouble(S& s, double* v) {
  if (s.failed()) return false;
  s.skipSpace();
  char text[128];
  int n = 0;
  auto take = [&](int c) {
    if (n < int(sizeof text) - 1) text[n] = char(c);
    ++n;
    s.bump();
  };
  int c = s.peek();
  if (c == '+' || c == '-') {
    take(c);
    c = s.peek();
  }
  int digits = 0;
  for (; c >= '0' && c <= '9'; c = s.peek(), ++digits) take(c);
  if (c == '.') {
    take(c);
    for (c = s.peek(); c >= '0' && c <= '9'; c = s.peek(), ++digits) take(c);
  }
  if (digits == 0) return s.fail(), false;
  if (c == 'e' || c == 'E') {
    take(c);
    c = s.peek();
    if (c == '+' || c == '-') {
      take(c);
      c = s.peek();
    }
    if (c < '0' || c > '9') return s.fail(), false;
    for (; c >= '0' && c <= '9'; c = s.peek()) take(c);
  }
  if (n >= int(sizeof text)) return s.fail(), false;
  const char* first = text[0] == '+' ? text + 1 : text;
  double value = 0;
  const auto r = std::from_chars(first, text + n, value);
  if (r.ec != std::errc() || r.ptr != text + n || !std::isfinite(value)) return s.fail(), false;
  *v = value;
  return true;
}

}  // namespace vamotion
