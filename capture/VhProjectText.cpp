/*
 * Reads and writes the bodies of project file sections, which end either at a "}" line or at a
 * line beginning with the end mark. readSectionBody takes its lines from readLine and counts
 * nested blocks to find the closing line. writeSection runs the same line tests over a finished
 * body and chooses the brace form only if the reader would stop exactly at its end. The reader and
 * closesWithBrace must therefore keep the same rules, or a saved section would be cut short or
 * swallow what follows.
 */
#include "capture/VhProjectText.h"

#include <cctype>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace vhproject {

const char kEndMark[] = "*END*";

namespace {

// Only the first five characters count, so text after the mark is ignored, but a blank before it
// makes the line an ordinary one.
bool isEndMark(const char* line) { return std::strncmp(line, kEndMark, 5) == 0; }

bool isClosingLine(const char* line, size_t length) {
  size_t i = 0;
  while (i < length && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  // "  }  " closes a block, while "} x" and "}}" are body text.
  if (i == length || line[i] != '}') return false;
  for (++i; i < length; ++i)
    if (!std::isspace(static_cast<unsigned char>(line[i]))) return false;
  return true;
}

bool lineOpensBlock(const char* line, size_t length) {
  size_t i = 0;
  while (i < length && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  if (i < length && line[i] == '#') return false;
  for (; i < length; ++i) {
    if (line[i] != '{') continue;
    // "KEY {" and "KEY { # note" open a block; "a {b}" does not, since text follows the brace.
    size_t j = i + 1;
    while (j < length && (line[j] == ' ' || line[j] == '\t' || line[j] == '\r' || line[j] == '\n')) ++j;
    if (j == length || line[j] == '#') return true;
  }
  return false;
}

// Whether the reader, given these body lines, ends the body exactly after
// the last of them when a "}" line follows.
bool closesWithBrace(const std::string& body) {
  int depth = 0;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    const char* line = body.data() + start;
    size_t length = end - start;
    if (length >= 5 && isEndMark(line)) return false;
    if (isClosingLine(line, length)) {
      // A closing line at depth 0 is where the reader would stop, with part of the body still to
      // come.
      if (depth == 0) return false;
      --depth;
    } else if (lineOpensBlock(line, length)) {
      ++depth;
    }
    start = end + 1;
  }
  return depth == 0;
}

}  // namespace

bool opensBlock(const VtStr& line) { return lineOpensBlock(line.chars(), size_t(line.length())); }

bool readLine(std::istream& in, VtStr& line, const VtStr& where) {
  std::string text;
  if (!std::getline(in, text)) {
    // The end of the input is no error: the result is true and the null line tells the caller,
    // whereas an empty line is not null.
    line = VtStr();
    return true;
  }
  if (in.eof()) in.clear();
  if (text.find('\0') != std::string::npos) {
    if (where.isNull())
      VtReportError("A line holds a NUL byte, which a text file cannot hold.");
    else
      VtReportErrorStr("The entry '" + where + "' holds a NUL byte, which a text file cannot hold.");
    return false;
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  line = VtStr::fromBytes(text.data(), int(text.size()));
  return true;
}

bool readSectionBody(std::istream& in, const VtStr& identifier, bool untilEndMark, VtStr& body) {
  std::string text;
  int depth = 0;
  for (;;) {
    VtStr line;
    if (!readLine(in, line, identifier)) return false;
    if (line.isNull()) {
      VtReportErrorStr("Unexpected end of file encountered while reading value for identifier '" +
                       identifier + "'.");
      return false;
    }
    // The line reader drops one carriage return before the line end; the
    // others would go one per save and read, so none is kept.
    int kept = line.length();
    while (kept > 0 && line.chars()[kept - 1] == '\r') --kept;
    if (kept < line.length()) line = line.left(kept);
    if (isEndMark(line.chars())) break;
    if (!untilEndMark) {
      if (isClosingLine(line.chars(), size_t(line.length()))) {
        // Left before the append below, so the closing line never becomes part of the body.
        if (depth == 0) break;
        --depth;
      } else if (opensBlock(line)) {
        ++depth;
      }
    }
    // Texts are int-counted; a body beyond that is no project of ours.
    if (text.size() + size_t(line.length()) + 1 > size_t(0x7ffffff0)) {
      VtReportErrorStr("Value of identifier '" + identifier + "' is too large.");
      return false;
    }
    text.append(line.chars(), size_t(line.length()));
    text += '\n';
  }
  body = VtStr(text.data(), int(text.size()));
  return true;
}

void writeSection(std::ostream& out, const char* name, const std::string& body) {
  bool plain = closesWithBrace(body);
  out << name << " {";
  if (!plain) out << ' ' << kEndMark;
  out << '\n' << body;
  // The closing line is recognised only at the start of a line of its own, so a body without a
  // final line feed gets one.
  if (!body.empty() && body.back() != '\n') out << '\n';
  out << (plain ? "}" : kEndMark) << '\n';
}

}  // namespace vhproject
