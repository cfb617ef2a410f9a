/*
 * Writes and parses the two colour blocks of a camera. writeColorData() prints both lists as
 * six-digit hex lines; readColorData() takes blocks by tag from VtReadTag and hands their text to
 * readColorList(). The low byte of a packed colour is not stored, and reading sets it to ff.
 */
#include "setup/ColorFile.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "setup/TrackingGeometry.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void writeBlock(std::ostream& out, const char* key, const VtArray<unsigned long>& colors, int level) {
  writeIndent(out, level);
  out << key << " {\n";
  for (unsigned long c : colors) {
    writeIndent(out, level + 1);
    writeColorHex(out, c);
    out << '\n';
  }
  writeIndent(out, level);
  out << "}\n";
}

}  // namespace

void writeColorHex(std::ostream& out, unsigned long color) {
  // Room for six digits and the ending 0: the colour 0xff8000ff prints as "ff8000".
  char text[8];
  snprintf(text, sizeof text, "%02x%02x%02x", unsigned(color >> 24 & 0xff), unsigned(color >> 16 & 0xff),
           unsigned(color >> 8 & 0xff));
  out << text;
}

bool writeColorData(std::ostream& out, const ColorData& colors, int level) {
  writeBlock(out, "MARKER_COLORS", colors.markerColors, level);
  writeBlock(out, "BACKGROUND_COLORS", colors.backgroundColors, level);
  return !out.fail();
}

void readColorList(const VtStr& text, VtArray<unsigned long>& colors) {
  const char* p = text.chars();
  const char* end = p + text.length();
  while (p < end) {
    const char* lineEnd = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    if (!lineEnd) lineEnd = end;
    const char* a = p;
    const char* b = lineEnd;
    p = lineEnd + 1;
    while (a < b && isBlank(*a)) ++a;
    while (b > a && isBlank(b[-1])) --b;
    if (a == b) continue;
    // sscanf needs a 0-terminated text, so the trimmed line is copied.
    const std::string line(a, size_t(b - a));
    unsigned r, g, bl;
    // Each component takes at most two hex digits, so "ff8000" becomes 0xff8000ff. Whatever
    // follows the third component is not looked at.
    if (sscanf(line.c_str(), "%02x%02x%02x", &r, &g, &bl) == 3)
      colors.append((unsigned long)(r & 0xff) << 24 | (unsigned long)(g & 0xff) << 16 |
                    (unsigned long)(bl & 0xff) << 8 | 0xffUL);
    else
      VtReportError("Invalid color: %s\n", line.c_str());
  }
}

bool readColorData(std::istream& in, ColorData& colors) {
  VtDArray<unsigned long> markers, background;
  VtStr tag, value;
  for (;;) {
    // Both strings start out null on each turn, because a tag still null after a successful call
    // marks the end of the input.
    tag = VtStr();
    value = VtStr();
    bool isValue = false;
    if (!VtReadTag(in, tag, value, &isValue)) return false;
    if (tag.isNull()) break;
    // A block that occurs twice adds to the same list.
    if (tag == "MARKER_COLORS") {
      readColorList(value, markers);
    } else if (tag == "BACKGROUND_COLORS") {
      readColorList(value, background);
    } else {
      VtReportError("Unknown keyword: %s\n", tag.chars());
      return false;
    }
  }
  colors.markerColors = markers;
  colors.backgroundColors = background;
  return true;
}
