// Reading and writing search parameters files.
#include "capture/VhSearchData.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>

#include "capture/VhErrorScope.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

const int kLines = 4;
// The rest of a value's line that is skipped, as it always was.
const int kRestOfLine = 80;

bool failed(const std::ios& s) { return s.fail() || s.bad(); }

}  // namespace

float& VhSearchData::value(int line) {
  switch (line) {
    case 1:
      return value1;
    case 2:
      return value2;
    case 3:
      return value3;
    default:
      return value4;
  }
}

float VhSearchData::value(int line) const {
  switch (line) {
    case 1:
      return value1;
    case 2:
      return value2;
    case 3:
      return value3;
    default:
      return value4;
  }
}

void VhSearchData::read(std::istream& in) {
  for (int k = 1; k <= kLines; ++k) {
    double v = 0;
    in >> v;
    // A number beyond the float range is as unreadable as a word.
    if (!failed(in) && std::isfinite(v) && std::fabs(v) > FLT_MAX) in.setstate(std::ios::failbit);
    if (!failed(in)) value(k) = float(v);
    // (A last number without its line end leaves nothing to skip.)
    if (!failed(in) && !in.eof()) in.ignore(kRestOfLine, '\n');
    if (failed(in)) {
      VtReportError("Error reading file.");
      VtReportError("Unable to read entry #%d.", k);
      return;
    }
  }
}

void VhSearchData::readFile(const char* path) {
  std::ifstream in;
  if (!VtOpenReadableStream(in, path, VtGlobalExceptionHandler())) return;
  if (!in.is_open()) {
    VtReportError("Unable to open \"%s\".", path);
    return;
  }
  VhErrorMark mark;
  read(in);
  if (mark.errorSince()) VtReportError("Unable to read \"%s\".", path);
}

void VhSearchData::writeValue(std::ostream& out, float v) {
  if (failed(out)) {
    VtReportError("Error while writing.");
    return;
  }
  char text[64];
  snprintf(text, sizeof text, "  %.6f", double(v));
  out << text << '\n';
  out.flush();
  // Checked again after the write, so the failing line is the one named.
  if (failed(out)) VtReportError("Error while writing.");
}

void VhSearchData::write(std::ostream& out) const {
  VhErrorMark mark;
  for (int k = 1; k <= kLines; ++k) {
    writeValue(out, value(k));
    if (mark.errorSince()) {
      VtReportError("Unable to write entry #%d.", k);
      return;
    }
  }
  out.flush();
}

void VhSearchData::writeFile(const char* path) const {
  if (!VtCheckWritable(path)) return;
  // A new file beside the old one, renamed over it only when it is complete.
  // Never in place: the temporary lies beside the file a link names.
  VtStr replaced;
  VtStr temp = VtMakeTempBeside(path, &replaced);
  if (temp.isNull()) {
    VtReportError("Unable to create \"%s\".", path);
    return;
  }
  std::ofstream out(temp.chars(), std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    VtRemoveFile(temp.chars());
    VtReportError("Unable to create \"%s\".", path);
    return;
  }
  VhErrorMark mark;
  write(out);
  out.close();
  bool ok = !failed(out) && !mark.errorSince();
  if (ok && rename(temp.chars(), replaced.chars()) != 0) ok = false;
  if (!ok) {
    VtRemoveFile(temp.chars());
    VtReportError("Unable to save \"%s\".", path);
  }
}
