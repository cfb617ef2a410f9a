/*
 * Reshapes multi-line text and works with numbers inside names. removeIndent splits a string into
 * lines, strips their common indentation in passes and joins them again; word wrap and line
 * splitting build new values from their input. Natural comparison and leadingNumber share one
 * strtol helper, and VtStrNextNumbered builds on splitTrailingNumber.
 */
#include "toolkit/VtTextLayout.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The indentation common to the non-empty lines, counted in runs of the
// first white-space character met; INT_MAX when no line is non-empty.
int commonIndent(const VtDArray<VtStr>& lines) {
  int common = INT_MAX;
  char indentChar = 0;
  for (const VtStr& line : lines) {
    if (line.isEmpty()) continue;
    const char* s = line.chars();
    if (!indentChar && isSpace(s[0])) indentChar = s[0];
    int n = 0;
    while (indentChar && s[n] == indentChar) ++n;
    if (n < common) common = n;
  }
  return common;
}

// A leading base-10 number as a long; false when out of range.
bool leadingLong(const char* s, long* value, int* digits) {
  // strtol sets errno on overflow but never clears it, so an old ERANGE would look like a failure.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (errno == ERANGE) return false;
  *value = v;
  *digits = int(end - s);
  return true;
}

}  // namespace

VtStr& VtStr::removeIndent() {
  if (isNull()) return *this;
  VtDArray<VtStr> lines;
  VtStr rest(*this);
  while (!rest.isNull()) lines.append(rest.takeLine());
  // Each pass strips a run of one character, so mixed indentation takes several: lines starting
  // with a tab and two spaces lose the tab first, then the spaces.
  for (;;) {
    int c = commonIndent(lines);
    if (c == 0 || c == INT_MAX) break;
    for (VtStr& line : lines)
      if (!line.isEmpty()) line.remove(0, c);
  }
  VtStr joined("");
  for (const VtStr& line : lines) {
    if (!joined.isEmpty()) joined += "\n";
    joined += line;
  }
  return *this = joined;
}

bool VtStr::findDigit(int* pos) const {
  const char* s = chars();
  for (int i = 0, n = length(); i < n; ++i) {
    if (isDigit(s[i])) {
      if (pos) *pos = i;
      return true;
    }
  }
  return false;
}

bool VtStr::leadingNumber(int* value, int* digits) const {
  long v;
  // Text without a number still succeeds, with value and digits both 0. A sign or leading white
  // space counts in digits.
  if (!leadingLong(chars(), &v, digits)) return false;
  *value = int(v);
  return true;
}

VtStr& VtStr::splitTrailingNumber(int* number, const VtStr& src) {
  const char* s = src.chars();
  int n = src.length(), digits = 0;
  while (digits < n && isDigit(s[n - 1 - digits])) ++digits;
  if (digits == 0) {
    *number = 1;
    return *this = src;
  }
  // The stem is made before this string is assigned, so src may be this string.
  VtStr stem = src.chop(digits);
  if (!src.right(digits).toInt(number)) *number = 1;
  return *this = stem;
}

VtStr VtStrWordWrap(const VtStr& text, int width, int tabSize) {
  // The tab stop computation below divides by tabSize.
  if (tabSize < 1) tabSize = 1;
  const char* t = text.chars();
  int n = text.length();
  VtStr result("");
  int s = 0, b = 0, k = 0, j = 0;
  for (;;) {
    if (j >= n) {
      result.insert(result.length(), t + s, n - s);
      return result;
    }
    char c = t[j];
    if (c == ' ' || c == '\t' || c == '\n') b = j;
    k = c == '\t' ? (k / tabSize + 1) * tabSize : k + 1;
    // s is the line's start, b its latest break, k the column. While b equals s there is nowhere
    // to break, so an overlong word runs on. "aa bb cc" at width 5 breaks at the second blank,
    // giving "aa bb" and "cc".
    if ((c != '\n' && k <= width) || b == s) {
      ++j;
      continue;
    }
    result.insert(result.length(), t + s, b - s);
    result += "\n";
    j = b;
    while (j < n && (t[j] == ' ' || t[j] == '\t')) ++j;
    if (j < n && t[j] == '\n') ++j;
    s = b = j;
    k = 0;
  }
}

VtDArray<VtStr> VtStrSplitLines(const VtStr& text) {
  VtDArray<VtStr> lines;
  const char* s = text.chars();
  for (;;) {
    const char* nl = std::strchr(s, '\n');
    if (!nl) break;
    lines.append(VtStr(s, int(nl - s)));
    s = nl + 1;
  }
  // The rest after the last '\n' is a line even when empty: "a\n" gives "a" and "".
  lines.append(VtStr(s));
  return lines;
}

int VtStrNaturalCompare(const VtStr& a, const VtStr& b) {
  if (a == b) return 0;
  const char* x = a.chars();
  const char* y = b.chars();
  for (;;) {
    const char* dx = std::strpbrk(x, "0123456789");
    const char* dy = std::strpbrk(y, "0123456789");
    // Numbers are compared only when both start at the same distance; otherwise strcmp decides.
    // "img2" sorts before "img10" because 2 < 10.
    if (!dx || !dy || dx - x != dy - y) break;
    size_t p = size_t(dx - x);
    if (p > 0) {
      int r = std::strncmp(x, y, p);
      if (r) return r;
      x += p;
      y += p;
    }
    // Compared as longs so that numbers beyond the int range keep their order.
    long nx, ny;
    int cx, cy;
    if (!leadingLong(x, &nx, &cx) || !leadingLong(y, &ny, &cy)) break;
    if (nx < ny) return -1;
    if (nx > ny) return 1;
    x += cx;
    y += cy;
    // Zero does not mean identical texts: "a01" and "a1" end up here.
    if (!*x && !*y) return 0;
    if (!*x) return -1;
    if (!*y) return 1;
  }
  return std::strcmp(x, y);
}

VtStr VtStrNextNumbered(const VtStr& s) {
  int number = 1;
  VtStr stem;
  stem.splitTrailingNumber(&number, s);
  VtStr result(stem.chars());
  // A name without trailing digits counts as number 1, so "shot" becomes "shot2" and "shot7"
  // becomes "shot8".
  result.appendFormat("%d", number + 1);
  return result;
}

VtStr VtStrWithSlash(const VtStr& path) {
  VtStr result(path.chars());
  // The empty test comes first because the index would otherwise be -1; an empty path becomes "/".
  if (result.isEmpty() || result.chars()[result.length() - 1] != '/') result += "/";
  return result;
}
