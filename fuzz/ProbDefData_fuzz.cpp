// Problem definitions from anywhere: the reader must fail cleanly (includes
// left unresolved: no other file is opened), and a definition that reads
// must write (or refuse to write, when a name would not read back), read
// back and write the same text again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto read = [](VhProbDefData& d, std::istream& in) { return d.read(in, false); };
  VhProbDefData d;
  // A definition whose names the file could not give back is not written.
  std::ostringstream probe;
  if (read(d, in) && d.write(probe)) pvfuzz::checkRewrite(d, read);
  VtGlobalExceptionHandler().clear();
  return 0;
}
