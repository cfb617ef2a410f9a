// Problem specification files from anywhere: the reader must fail cleanly,
// and a file that reads must write, read back to an equal specification
// (paths, match kind and user values but those with an empty text, which
// are not written) and write the same text again.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "capture/VhProbSpecData.h"
#include "fuzz/FuzzSupport.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool readsCleanly(VhProbSpecData& s, const std::string& text) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  s.read(in);
  return !VtHasError();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VhProbSpecData s;
  if (readsCleanly(s, std::string(reinterpret_cast<const char*>(data), size))) {
    std::ostringstream first;
    s.write(first);
    pvfuzz::check(!VtHasError());
    VhProbSpecData back;
    pvfuzz::check(readsCleanly(back, first.str()));
    // User values with an empty text are not written.
    for (auto it = s.userValues.begin(); it != s.userValues.end();)
      it = it->second.isEmpty() ? s.userValues.erase(it) : std::next(it);
    pvfuzz::check(back == s);
    std::ostringstream second;
    back.write(second);
    pvfuzz::check(second.str() == first.str());
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
