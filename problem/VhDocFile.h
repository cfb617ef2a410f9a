#pragma once
// Small pieces the readers and writers of this folder's documents share:
// judging a read by the errors it added, stream format guards, line helpers,
// the cancel check of long sections, and opening and saving a document file.
#include <functional>
#include <ios>
#include <istream>
#include <ostream>

#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"

// True once an error was added to the process-wide chain after the watch
// began and is the newest entry; what stood on the chain before does not
// count.
class VhErrorWatch {
 public:
  VhErrorWatch() : before_(VtGlobalExceptionHandler().newestEntry()) {}
  bool failed() const {
    VtExceptionHandler::Entry* e = VtGlobalExceptionHandler().newestEntry();
    return e && e != before_ && e->isError();
  }

 private:
  VtExceptionHandler::Entry* before_;
};

// Restores a stream's precision and format flags.
class VhFormatGuard {
 public:
  explicit VhFormatGuard(std::ostream& out) : out_(out), flags_(out.flags()), precision_(out.precision()) {}
  ~VhFormatGuard() {
    out_.flags(flags_);
    out_.precision(precision_);
  }
  VhFormatGuard(const VhFormatGuard&) = delete;
  VhFormatGuard& operator=(const VhFormatGuard&) = delete;

 private:
  std::ostream& out_;
  std::ios::fmtflags flags_;
  std::streamsize precision_;
};

// Skips the rest of the line and its line end.
void VhSkipLine(std::istream& in);

// The string without leading and trailing white space.
VtStr VhTrimmed(const VtStr& s);

// Asks the cancel hook after records 4, 7, 10, ...; on a cancel adds the
// warning "Read aborted." and answers true, so that the section is cut.
bool VhReadCanceled(int recordsRead);

// Opens a document for reading, compressed forms included. False when the
// file is not readable (reported by the check) or cannot be opened, which
// reports openFailed with the path for its %s.
bool VhOpenDocFile(VtCompIFStream& in, const char* path, const char* openFailed);

// Saves through write() with the process-wide chain cleared first. The
// stream writes beside the target and renames only a whole file over it; a
// failure is reported as "Couldn't create file ..." or "Couldn't write file
// ...".
bool VhSaveDocFile(const char* path, const std::function<bool(std::ostream&)>& write);
