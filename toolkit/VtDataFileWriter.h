#pragma once
// Writing the tagged text data format that VtReadTag reads: the two header
// lines, "KEY: value" lines and "NAME {" ... "}" blocks indented by two
// spaces per level.
#include <initializer_list>
#include <ostream>

#include "toolkit/VtStr.h"
#include "toolkit/VtTimecode.h"

struct VtPoint;

// The title line, then "v" and the version with two decimals ("v3.00"). A
// null title puts the stream in its bad state. The stream's precision and
// format flags are kept.
void VtWriteDataFileHeader(std::ostream& out, const char* title, float version);

// Whether a value the readers take can be written: true when every value is
// finite; otherwise reports "Invalid floating point value." (global), for
// the writer to add its context and fail, as the readers refuse the words
// an infinite value or a NaN would be written as.
bool VtWritableFloats(std::initializer_list<double> values);

// Writes whole lines, each starting with indent (two spaces per level of
// the enclosing blocks). Reports nothing: callers test the stream.
class VtDataFileWriter {
 public:
  explicit VtDataFileWriter(std::ostream& out, const VtStr& indent = "") : out(out), indent(indent) {}

  // key: value. A value of several lines is written as its non-empty lines
  // joined by a backslash and a newline, which the reader turns back into
  // newlines; empty lines of the value are not kept.
  void writeValue(const VtStr& key, const char* value);
  // key: value with every line of the value kept, empty ones too: each
  // newline is written as a backslash and a newline (an empty line as a
  // line of one backslash), for values that must read back as they are.
  void writeWholeValue(const VtStr& key, const char* value);
  void writeQuotedValue(const VtStr& key, const char* text);
  // The text in double quotes, backslashes doubled and quotes escaped; no
  // indent, no newline.
  void writeQuoted(const char* text);
  // Defined beside VtPoint, in toolkit/math/.
  void writePoint(const VtStr& key, const VtPoint& p);
  // The value in hexadecimal digits (with "0x" when prefix is set); the
  // stream is left in decimal.
  void writeHex(const VtStr& key, unsigned long v, bool prefix);
  void writeTimecode(const VtStr& key, const VtTimecode& tc, bool showFps);
  // A path inside the data directory is written as $NAME/rest with the data
  // directory's variable, so that it survives a move of the data folder.
  void writePath(const VtStr& key, const VtStr& path);
  // name {, the body's non-empty lines one level deeper, }.
  void writeBlock(const VtStr& name, const VtStr& body);

  // Opens and closes a block whose body the caller writes.
  void beginBlock(const VtStr& name);
  void endBlock();

  std::ostream& out;
  VtStr indent;
};
