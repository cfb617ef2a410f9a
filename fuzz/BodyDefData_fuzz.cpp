// Body definitions from anywhere, each against the problem definition that
// comes before it in the input (the body definition starts at its header
// line): the readers must fail cleanly (includes left unexpanded: no other
// file is opened), and a body definition that reads must write, read back
// and write the same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find("Vyr Model File", 1);
  if (split == std::string::npos) return 0;
  VtGlobalExceptionHandler().clear();
  std::istringstream problemText(bytes.substr(0, split));
  VhProbDefData problem;
  if (problem.read(problemText, false)) {
    std::istringstream in(bytes.substr(split));
    auto read = [&problem](VhBodyDefData& d, std::istream& in) { return d.read(in, problem, false); };
    auto write = [&problem](const VhBodyDefData& d, std::ostream& out) { return d.write(out, problem); };
    VhBodyDefData d;
    if (read(d, in)) {
      std::ostringstream first;
      pvfuzz::check(write(d, first));
      std::istringstream again(first.str());
      VhBodyDefData back;
      pvfuzz::check(read(back, again));
      std::ostringstream second;
      pvfuzz::check(write(back, second));
      pvfuzz::check(second.str() == first.str());
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
