// Text system-variable files from anywhere: the reader must fail
// cleanly with an empty motion, and a motion that reads must survive a
// write and a second read.
#include <cstddef>
#include <cstdint>

#include "fuzz/SysVarFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return sysvarfuzz::runOne("Vyr System Variable File\nv1.00\n", data, size);
}
