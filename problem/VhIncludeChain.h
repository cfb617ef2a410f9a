#pragma once
// What the problem-definition, body-definition and limits readers share
// about INCLUDE: the chain of files open while includes are read, and the
// tagged INCLUDE blocks themselves.
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

#include "toolkit/VtIncludeChain.h"
#include "toolkit/VtStr.h"

// The chain itself lives in the toolkit, which the model readers share.
typedef VtIncludeChain VhIncludeChain;

inline std::string VhCanonicalPath(const char* path) { return VtCanonicalPath(path); }

inline bool VhCheckNotOnChain(const VhIncludeChain& chain, const char* path, const char* kind,
                              std::string* canonical) {
  return VtCheckNotOnChain(chain, path, kind, canonical);
}

// Reports "Unexpected key word "<key>"." as an error.
void VhReportUnexpectedKey(const VtStr& key);

// A key an INCLUDE block may hold besides FILE_NAME, and how its value is
// taken (false after reporting). The key is handed over as written.
struct VhIncludeKey {
  const char* word;
  std::function<bool(const VtStr& key, const VtStr& value)> read;
};

// Reads the text of one INCLUDE block: FILE_NAME (environment references
// expanded) into fileName, the other keys (matched without regard to case)
// through their readers. False after reporting on an unknown key, a failed
// value or a missing FILE_NAME.
bool VhReadIncludeBlock(const VtStr& text, VtStr& fileName, std::initializer_list<VhIncludeKey> keys);

// Reads INCLUDE sections up to the end of the input, handing each block's
// text to readBlock. False after reporting on any other tag, or when a block
// fails ("Unable to read <tag> section." follows its own messages).
bool VhReadIncludeSections(std::istream& in, const std::function<bool(const VtStr& text)>& readBlock);

// Writes one INCLUDE block: the FILE_NAME line (the data folder collapsed to
// the variable's name), the lines `more` writes, and the closing brace.
void VhWriteIncludeBlock(std::ostream& out, const VtStr& fileName, const VtStr& variable,
                         const std::function<void(std::ostream&)>& more);
