// Per-folder configuration files from anywhere: the reader must fail
// cleanly and stay within its bounds; hidden names that read, written and
// read again, come back unchanged.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "toolkit/VtExceptionHandler.h"
#include "widgets/VtDirFiles.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
bool lineSafe(const VtStr& s) {
  for (const char* p = s.chars(); *p; ++p)
    if (*p == '\n' || *p == '\r') return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  VtDirConfig config;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (config.read(in)) {
    check(int(config.hidden.size()) <= VtDirConfig::kMaxNames);
    bool safe = true;
    for (const VtStr& n : config.hidden)
      safe = safe && lineSafe(n) && n.length() <= VtDirConfig::kMaxNameBytes;
    if (safe) {
      std::ostringstream out;
      check(config.write(out));
      VtDirConfig back;
      std::istringstream again(out.str());
      check(back.read(again));
      check(back.hidden == config.hidden);
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
