/*
 * Wraps the toolkit's compressed input stream, cancel hook, error chain and save routine for code
 * that reads and writes document files.
 */
#include "problem/VhDocFile.h"

#include <limits>

#include "toolkit/VtPath.h"

// With the largest streamsize the ignore has no length limit; a last line without a line end stops
// at the end of input instead.
void VhSkipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

VtStr VhTrimmed(const VtStr& s) {
  VtStr t(s);
  t.trimLeft();
  t.trimRight();
  return t;
}

bool VhReadCanceled(int recordsRead) {
  // The lower bound matters because (1 - 4) % 3 is also 0, so record 1 would pass without it; 5
  // and 6 return here without asking the hook.
  if (recordsRead < 4 || (recordsRead - 4) % 3 != 0) return false;
  if (!VtCheckCanceled()) return false;
  VtReportWarning("Read aborted.");
  return true;
}

bool VhOpenDocFile(VtCompIFStream& in, const char* path, const char* openFailed) {
  VtExceptionHandler& errors = VtGlobalExceptionHandler();
  if (!VtCompIFStream::isReadable(VtStr(path), errors)) return false;
  in.open(VtStr(path), errors, std::ios::in);
  if (!in) {
    VtReportError(openFailed, path);
    return false;
  }
  return true;
}

bool VhSaveDocFile(const char* path, const std::function<bool(std::ostream&)>& write) {
  VtGlobalExceptionHandler().clear();
  if (!VtCheckWritable(VtStr(path))) return false;
  // A writer that gives up part-way keeps the old file, as a failing stream does.
  return VtSaveDocument(VtStr(path), std::ios_base::out, "Couldn't create file \"%s\".",
                        "Couldn't write file \"%s\".", write);
}
