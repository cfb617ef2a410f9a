#include "toolkit/VtDataFileWriter.h"

#include <cmath>
#include <cstring>

#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

void VtWriteDataFileHeader(std::ostream& out, const char* title, float version) {
  if (!title) {
    out.setstate(std::ios_base::badbit);
    return;
  }
  std::streamsize precision = out.precision();
  std::ios_base::fmtflags flags = out.flags();
  out << title << '\n' << 'v';
  out.setf(std::ios_base::fixed, std::ios_base::floatfield);
  out.precision(2);
  out << version << '\n';
  out.precision(precision);
  out.flags(flags);
}

bool VtWritableFloats(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) {
      VtReportError("Invalid floating point value.");
      return false;
    }
  }
  return true;
}

void VtDataFileWriter::writeValue(const VtStr& key, const char* value) {
  out << indent << key << ": ";
  bool first = true;
  const char* p = value ? value : "";
  const char* lastPiece = nullptr;
  size_t lastLen = 0;
  while (*p) {
    const char* nl = strchr(p, '\n');
    size_t len = nl ? size_t(nl - p) : strlen(p);
    if (len > 0) {
      if (!first) out << "\\\n";
      out.write(p, std::streamsize(len));
      first = false;
      lastPiece = p;
      lastLen = len;
    }
    p += len;
    if (*p == '\n') ++p;
  }
  // A value ending in a backslash would read as a continuation and swallow
  // the next line; the reader trims the space that prevents that.
  if (lastPiece && lastPiece[lastLen - 1] == '\\') out << ' ';
  out << '\n';
}

void VtDataFileWriter::writeWholeValue(const VtStr& key, const char* value) {
  out << indent << key << ": ";
  const char* const start = value ? value : "";
  const char* p = start;
  for (; *p; ++p) {
    if (*p == '\n')
      out << "\\\n";
    else
      out << *p;
  }
  // As in writeValue: the blank, which the reader trims, keeps a last
  // backslash from reading as a continuation.
  if (p > start && p[-1] == '\\') out << ' ';
  out << '\n';
}

void VtDataFileWriter::writeQuoted(const char* text) {
  out << '"';
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\\' || *p == '"') out << '\\';
    out << *p;
  }
  out << '"';
}

void VtDataFileWriter::writeQuotedValue(const VtStr& key, const char* text) {
  out << indent << key << ": ";
  writeQuoted(text);
  out << '\n';
}

void VtDataFileWriter::writeHex(const VtStr& key, unsigned long v, bool prefix) {
  out << indent << key << ": ";
  if (prefix) out << "0x";
  out << std::hex << v << std::dec << '\n';
}

void VtDataFileWriter::writeTimecode(const VtStr& key, const VtTimecode& tc, bool showFps) {
  writeValue(key, VtTimecodeToStr(tc, showFps).chars());
}

void VtDataFileWriter::writePath(const VtStr& key, const VtStr& path) {
  writeValue(key, VtStrPathToStore(path, VtDataDirVariable()).chars());
}

void VtDataFileWriter::beginBlock(const VtStr& name) {
  out << indent << name << " {\n";
  indent += "  ";
}

void VtDataFileWriter::endBlock() {
  indent = indent.length() >= 2 ? indent.tail(2) : VtStr("");
  out << indent << "}\n";
}

void VtDataFileWriter::writeBlock(const VtStr& name, const VtStr& body) {
  beginBlock(name);
  const char* p = body.chars();
  while (*p) {
    const char* nl = strchr(p, '\n');
    size_t len = nl ? size_t(nl - p) : strlen(p);
    if (len > 0) {
      out << indent;
      out.write(p, std::streamsize(len));
      out << '\n';
    }
    p += len;
    if (*p == '\n') ++p;
  }
  endBlock();
}
