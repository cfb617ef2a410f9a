/*
 * Copies, joins, compares and trims NUL-terminated strings with explicit bounds or malloc blocks.
 * VtStrcat finds the end of the text and leaves the cutting to VtStrcpy, and VtTrim chains the two
 * one-sided trims. Characters pass through unsigned char before the ctype calls, which are
 * undefined for other negative values than EOF.
 */
#include "toolkit/VtCStr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int VtVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  return std::vsnprintf(buffer, size, format, args);
}

int VtSnprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

// One byte is kept for the terminator: with size 4, "hello" becomes "hel". A size of 0 writes
// nothing, and memmove allows source and destination to overlap.
char* VtStrcpy(char* destination, size_t size, const char* source) {
  if (size == 0) return destination;
  size_t n = strnlen(source, size - 1);
  std::memmove(destination, source, n);
  destination[n] = 0;
  return destination;
}

// With size 8 and "abc" in place, 5 bytes remain, so at most 4 more characters and the terminator
// are written.
char* VtStrcat(char* destination, size_t size, const char* source) {
  size_t used = strnlen(destination, size);
  if (used >= size) return destination;  // no terminator within size: leave it alone
  VtStrcpy(destination + used, size - used, source);
  return destination;
}

// For "ab" and n 5 this writes two characters and three zero bytes. The cut of n to size comes
// first, so the zero fill stays within the destination too.
char* VtStrncpy(char* destination, size_t size, const char* source, size_t n) {
  if (n > size) n = size;
  size_t len = strnlen(source, n);
  std::memmove(destination, source, len);
  if (len < n) std::memset(destination + len, 0, n - len);
  return destination;
}

char* VtStrdup(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// A null text starts a new block, since realloc then acts as malloc, and a null more appends
// nothing. The caller must continue with the returned pointer, and more must not point into text
// because realloc can move the block.
char* VtStrcatRealloc(char* text, const char* more) {
  size_t a = text ? std::strlen(text) : 0;
  size_t b = more ? std::strlen(more) : 0;
  char* joined = static_cast<char*>(std::realloc(text, a + b + 1));
  if (!joined) {
    std::free(text);
    return nullptr;
  }
  if (b) std::memcpy(joined + a, more, b);
  joined[a + b] = 0;
  return joined;
}

namespace {
int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }
int sc(char c) { return static_cast<signed char>(c); }
}  // namespace

int VtStrncasecmp(const char* first, const char* second, int count) {
  if (count == 0) return 0;
  if (count < 0) return sc(*second) - sc(*first);
  for (int i = 0; i < count; ++i) {
    char a = first[i], b = second[i];
    if (!a) return sc(b);
    if (!b) return -sc(a);
    if (upper(a) != upper(b)) return sc(b) - sc(a);
  }
  return 0;
}

// When one text ends first, the other's next character decides: "abc" against "abcd" gives 'd', a
// positive value, and the swapped order gives its negative. If both end together the result is 0.
int VtStrcasecmp(const char* first, const char* second) {
  for (;; ++first, ++second) {
    char a = *first, b = *second;
    if (!a) return sc(b);
    if (!b) return -sc(a);
    if (upper(a) != upper(b)) return sc(b) - sc(a);
  }
}

const char* VtStrrchr(const char* text, int c) {
  // c is narrowed to char before comparing, and a zero is refused here, whereas the standard
  // strrchr would find the terminator.
  if (!text || char(c) == 0) return nullptr;
  for (size_t i = std::strlen(text); i > 0; --i)
    if (text[i - 1] == char(c)) return text + i - 1;
  return nullptr;
}

char* VtStrrchr(char* text, int c) { return const_cast<char*>(VtStrrchr(static_cast<const char*>(text), c)); }

// Text made up wholly of white space ends up as the empty string.
char* VtTrimRight(char* text) {
  if (!text) return text;
  size_t n = std::strlen(text);
  while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  text[n] = 0;
  return text;
}

char* VtTrimLeft(char* text) {
  if (!text) return text;
  size_t skip = 0;
  while (text[skip] && std::isspace(static_cast<unsigned char>(text[skip]))) ++skip;
  // The text is shifted down instead of returning an advanced pointer, so a malloc block can still
  // be freed through the result. For "  ab" three bytes move, the terminator included.
  if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
  return text;
}

char* VtTrim(char* text) { return VtTrimRight(VtTrimLeft(text)); }
