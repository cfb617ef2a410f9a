/*
 * Compares files by resolved path, so different spellings or symbolic links leading to one file
 * count as the same.
 */
#include "toolkit/VtIncludeChain.h"

#include <cstdlib>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

std::string VtCanonicalPath(const char* path) {
  VtStr found = VtFindCompressedFile(VtStr(path));
  char* real = realpath(found.chars(), nullptr);
  if (!real) return std::string();
  std::string s(real);
  std::free(real);
  return s;
}

// Only compares: the chain is const, so adding *canonical while the file is open is the caller's
// job.
bool VtCheckNotOnChain(const VtIncludeChain& chain, const char* path, const char* kind, std::string* canonical) {
  *canonical = VtCanonicalPath(path);
  if (canonical->empty()) return true;
  for (const std::string& open : chain) {
    if (open == *canonical) {
      VtReportError("%s '%s' includes itself.", kind, path);
      return false;
    }
  }
  return true;
}
