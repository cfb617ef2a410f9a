#pragma once
// Small text helpers shared by the default-name rules (not part of the
// project's interface).
#include <initializer_list>

#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"

namespace vhlayout {

// The texts joined; null when any of them is null, so that no rule builds
// a name from a part that is missing.
inline VtStr cat(std::initializer_list<VtStr> parts) {
  VtStr out("");
  for (const VtStr& p : parts) {
    if (p.isNull()) return VtStr();
    out += p;
  }
  return out;
}

// x, else its ".gz" or ".Z" form when only that exists.
inline VtStr found(const VtStr& x) { return x.isNull() ? VtStr() : VtFindCompressedFile(x); }
inline bool exists(const VtStr& x) { return !x.isNull() && VtFileExists(x.chars()); }
inline VtStr folderOf(const VtStr& x) { return x.isNull() ? VtStr() : VtDirName(x); }

}  // namespace vhlayout
