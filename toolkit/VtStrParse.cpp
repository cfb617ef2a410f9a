// Cutting typed values off the front of value texts of data files.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/VtColor.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtList.h"
#include "toolkit/VtReadTag.h"
#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"

namespace {

// The cast matters: isalpha and isalnum are undefined for negative values, which a plain char
// above 127 can have.
bool isIdentifierStart(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

bool VtStr::parseToken(const char* delims, VtStr& out, VtExceptionHandler& handler) {
  out = takeToken(delims);
  // Null from takeToken means there was no token; out is then set to "", so callers see failure in
  // the result and not as a null string.
  if (out.isNull()) {
    VtReportErrorTo(handler, "Expecting token.");
    out = "";
    return false;
  }
  return true;
}

bool VtStr::parseDouble(double* v, bool report, VtExceptionHandler& handler) {
  trimLeft(false);
  const char* s = chars();
  if (!*s) {
    if (report) VtReportErrorTo(handler, "No value given.");
    return false;
  }
  char* end = nullptr;
  const double value = strtod(s, &end);
  if (end == s) {
    if (report) VtReportErrorTo(handler, "Invalid floating point value.");
    return false;
  }
  *v = value;
  // strtod also reads "inf" and "nan", and turns "1e999" into infinity. Such values are refused
  // with the number still at the front of the text, though *v has been written by then.
  if (!std::isfinite(value)) {
    if (report) VtReportErrorTo(handler, "Invalid floating point value.");
    return false;
  }
  removeFront(int(end - s));
  return true;
}

bool VtStr::parseDouble(double* v, bool report) { return parseDouble(v, report, VtGlobalExceptionHandler()); }

bool VtStr::parseFloat(float* v, VtExceptionHandler& handler) {
  trimLeft(false);
  // Taken after the trim, so that restoring it undoes the cut of the number but not the removal of
  // white space. "1e39" needs this: parseDouble accepts and cuts it, and only then does it prove
  // too large for a float.
  const VtStr before = *this;
  double d;
  if (!parseDouble(&d, true, handler)) return false;
  // A finite double beyond the float range would be kept as infinite and
  // written back as a word no reader takes.
  if (!std::isfinite(static_cast<float>(d))) {
    *this = before;
    VtReportErrorTo(handler, "Invalid floating point value.");
    return false;
  }
  *v = static_cast<float>(d);
  return true;
}

bool VtStr::parseFloat(float* v) { return parseFloat(v, VtGlobalExceptionHandler()); }

bool VtStr::parseLong(long* v, VtExceptionHandler& handler) {
  trimLeft(false);
  const char* s = chars();
  char* end = nullptr;
  // Base 10 is fixed, so "010" is 10, and "0x10" reads as 0 and leaves "x10". Whatever follows the
  // digits stays for the next parse call.
  const long value = strtol(s, &end, 10);
  if (end == s) {
    VtReportErrorTo(handler, "Invalid integer value.");
    return false;
  }
  *v = value;
  removeFront(int(end - s));
  return true;
}

bool VtStr::parseLong(long* v) { return parseLong(v, VtGlobalExceptionHandler()); }

bool VtStr::parseInt(int* v, VtExceptionHandler& handler) {
  trimLeft(false);
  // Kept because parseLong has already cut the number off when the range check below runs.
  const VtStr before = *this;
  long value;
  if (!parseLong(&value, handler)) return false;
  // Narrowed, a number beyond the int range would read as another number.
  if (value < INT_MIN || value > INT_MAX) {
    *this = before;
    VtReportErrorTo(handler, "Invalid integer value.");
    return false;
  }
  *v = static_cast<int>(value);
  return true;
}

bool VtStr::parseInt(int* v) { return parseInt(v, VtGlobalExceptionHandler()); }

bool VtStr::parseUnsigned(unsigned long* v) {
  trimLeft(false);
  const char* s = chars();
  char* end = nullptr;
  // Base 0 lets the prefix decide: "0x1F" is 31, "010" is 8 and "10" is 10.
  const unsigned long value = strtoul(s, &end, 0);
  if (end == s) {
    VtReportError("Invalid integer value.");
    return false;
  }
  *v = value;
  removeFront(int(end - s));
  return true;
}

bool VtStr::parseUnsigned(int* v) {
  unsigned long value;
  if (!parseUnsigned(&value)) return false;
  *v = static_cast<int>(value);
  return true;
}

bool VtStr::parseBool(bool* v) {
  trimLeft(false);
  const char* s = chars();
  int n = 0;
  while (isalnum(static_cast<unsigned char>(s[n]))) ++n;
  // toBool judges a whole string, so the run of letters and digits is copied out first. A
  // separator right after the word, such as a comma, is not part of it and stays in the text.
  if (!VtStr(s, n).toBool(v)) {
    VtReportError("Invalid boolean value.");
    return false;
  }
  removeFront(n);
  return true;
}

// Counts from the very first character without trimming: "ab_1-x" gives 4, while "1ab" and a null
// string give 0.
int VtStr::identifierLength() const {
  const char* s = chars();
  if (!isIdentifierStart(s[0])) return 0;
  int n = 1;
  while (isIdentifierChar(s[n])) ++n;
  return n;
}

VtStr VtStr::parseIdentifier(VtExceptionHandler& handler) {
  trimLeft(false);
  if (isEmpty()) {
    VtReportErrorTo(handler, "Expecting identifier.");
    return VtStr();
  }
  const int n = identifierLength();
  if (n == 0) {
    VtReportErrorTo(handler, "Invalid identifier.");
    return VtStr();
  }
  // The name is copied before removeFront takes those n characters off this string.
  VtStr id(chars(), n);
  removeFront(n);
  return id;
}

VtStr VtStr::parseIdentifier() { return parseIdentifier(VtGlobalExceptionHandler()); }

bool VtStr::parseColor(int* v) {
  trimLeft(false);
  int value, start, end;
  if (!VtParseColorText(&value, &start, &end, chars())) {
    VtReportError("Invalid color value.");
    return false;
  }
  *v = value;
  // Cuts up to end, so anything ahead of start goes with the color.
  removeFront(end);
  return true;
}

bool VtStr::parseTimecodeRate(int* code, VtExceptionHandler& handler) {
  trimLeft(false);
  const char* s = chars();
  // The name runs to the next blank, tab or line end and is looked up whole; it is cut off only
  // once it is known.
  const int n = int(strcspn(s, " \t\n\r"));
  const int found = VtTimecodeRateFromName(VtStr(s, n));
  if (found == VT_TC_RATE_NONE) {
    VtReportErrorTo(handler, "Unsupported timecode rate.");
    return false;
  }
  *code = found;
  removeFront(n);
  return true;
}

bool VtStr::parseTimecodeRate(int* code) { return parseTimecodeRate(code, VtGlobalExceptionHandler()); }

bool VtStr::expect(const char* text, VtExceptionHandler& handler) {
  trimLeft(false);
  const size_t n = strlen(text);
  // strncmp stops at the terminator, so a value shorter than text just fails. Only the front is
  // compared: expecting "key" accepts "keys" and leaves "s".
  if (strncmp(chars(), text, n) != 0) {
    VtReportErrorTo(handler, "'%s' expected.", text);
    return false;
  }
  removeFront(int(n));
  return true;
}

bool VtStr::expect(const char* text) { return expect(text, VtGlobalExceptionHandler()); }

bool VtStr::parseQuoted(char quote, VtStr& out, VtExceptionHandler& handler) {
  trimLeft(false);
  const char* s = chars();
  if (s[0] != quote) {
    const char q[2] = {quote, 0};
    VtReportError("'%s' expected.", q);
    return false;
  }
  // A backslash protects the character after it, but never the terminator.
  int i = 1;
  while (s[i] && s[i] != quote) i += (s[i] == '\\' && s[i + 1]) ? 2 : 1;
  // The scan stops at the closing quote or at the terminator; here it was the terminator. The text
  // still holds its opening quote and out is untouched.
  if (s[i] != quote) {
    VtReportErrorTo(handler, "No closing '%c' found.", quote);
    return false;
  }
  // i is the index of the closing quote, so i - 1 characters lie between the quotes and i + 1 are
  // cut below. For 'ab', i is 3: two characters are kept and four removed.
  VtStr text(s + 1, i - 1);
  const char escapedQuote[3] = {'\\', quote, 0};
  const char plainQuote[2] = {quote, 0};
  // Only these two escapes are undone; a backslash before another character, as in \n, stays as
  // written.
  text.replaceAll(escapedQuote, plainQuote);
  text.replaceAll("\\\\", "\\");
  removeFront(i + 1);
  out = text;
  return true;
}

bool VtStr::parseQuotedString(VtStr& out, VtExceptionHandler& handler) {
  return parseQuoted('"', out, handler);
}

bool VtStr::parseQuoted(VtStr& out) { return parseQuoted('\'', out, VtGlobalExceptionHandler()); }

bool VtStr::parseUntil(char c, VtStr& out) {
  int pos;
  // A failed search leaves both this string and out as they were.
  if (!findChar(c, &pos)) {
    VtReportError("'%c' expected.", c);
    return false;
  }
  out = VtStr(chars(), pos);
  removeFront(pos);
  return true;
}

void VtStr::skipLine() {
  int pos;
  // Without a line end this is the last line, and the string becomes "" and not null.
  if (findChar('\n', &pos))
    removeFront(pos + 1);
  else
    *this = "";
}

void VtStr::skipBlanks(bool skipComments, bool stopAtLineEnd) {
  trimLeft(stopAtLineEnd);
  if (!skipComments) return;
  // Trimming again after each comment line lets an indented '#' on the next line be seen: "# a\n
  // # b\nx" comes down to "x". An empty string reads as a zero character, which ends the loop.
  while (chars()[0] == '#') {
    skipLine();
    trimLeft(stopAtLineEnd);
  }
}

void VtStr::skipBlanks(bool skipComments) { skipBlanks(skipComments, false); }

bool VtStr::isOption() const {
  if (isNull() || isEmpty() || chars()[0] != '-') return false;
  float f;
  // The whole text must be a number to be no option, so "-5x" is still an option.
  return !toFloat(&f, false);
}

VtStr& VtStr::insertChunks(int pos, VtChunkList& list) {
  const int64_t n = list.size();
  // A null string has no characters, so pos plays no part here.
  if (!rep && n > 0) {
    // Nothing to move: the block is made at its final size at once.
    rep = VtStrRep::allocate(n);
    offset = 0;
    list.copyTo(rep->data);
    return *this;
  }
  // Runs before the test for an empty list, so a null string becomes "" even when nothing is
  // inserted.
  makeWritable();
  const int len = length();
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  if (n <= 0) return *this;
  // May move the characters to another allocation, so the pointer into them is taken only
  // afterwards.
  setLength(len + n);
  char* at = rep->data + offset + pos;
  // Opens the gap; source and target may overlap. Inserting 2 bytes at 1 in "abcd" moves "bcd"
  // from 1 to 3, and the list fills 1 and 2.
  memmove(at + n, at, size_t(len - pos));
  list.copyTo(at);
  return *this;
}
