// Directory history files from anywhere: the reader must fail cleanly and
// stay within its bounds; a history that reads, written and read again,
// gives the same contexts where the format can hold their texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "toolkit/VtExceptionHandler.h"
#include "widgets/VtDirFiles.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Texts a line of the file can carry unchanged.
bool lineSafe(const VtStr& s) {
  for (const char* p = s.chars(); *p; ++p)
    if (*p == '\n' || *p == '\r' || *p == '{' || *p == '}' || *p == '$' || *p == '#' || *p == '\\')
      return false;
  return true;
}

bool roundTrips(const VtDirHistLib& lib) {
  for (const VtDirHistLib::Context& c : lib.contexts) {
    if (!lineSafe(c.name)) return false;
    for (const VtStr& e : c.entries)
      if (!lineSafe(e)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtDirHistLib* lib = VtDirHistLib::instance();
  lib->clear();
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (lib->read(in) && !VtGlobalExceptionHandler().hasError()) {
    check(int(lib->contexts.size()) <= VtDirHistLib::kMaxContexts);
    if (roundTrips(*lib)) {
      std::vector<VtDirHistLib::Context> first = lib->contexts;
      for (auto& c : first)
        if (c.entries.size() > 20) c.entries.resize(20);  // the writer keeps the 20 newest
      std::ostringstream out;
      check(lib->write(out));
      std::istringstream again(out.str());
      check(lib->read(again));
      check(lib->contexts.size() == first.size());
      for (size_t i = 0; i < first.size(); ++i) {
        check(lib->contexts[i].name == first[i].name);
        check(lib->contexts[i].entries == first[i].entries);
      }
    }
  }
  lib->clear();
  VtGlobalExceptionHandler().clear();
  return 0;
}
