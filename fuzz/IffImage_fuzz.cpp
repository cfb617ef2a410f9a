// IFF images from anywhere: the reader must fail cleanly, and every picture
// that reads must survive being written again and read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "media/IffInput.h"
#include "media/tests/IffBuilder.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

uint32_t* readFromMemory(const std::string& bytes, int& w, int& h) {
  if (bytes.empty()) return nullptr;
  FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (!f) return nullptr;
  return VgReadIffImage(f, "fuzz.iff", w, h, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  int w = 0, h = 0;
  uint32_t* px = readFromMemory(bytes, w, h);
  if (!px) return 0;
  check(w > 0 && h > 0);
  // One raw tile holds at most 65535 pixels per side.
  if (w <= 65535 && h <= 65535 && size_t(w) * size_t(h) <= (size_t(1) << 22)) {
    const std::string again = pvtest::iffRawRGBA(w, h, px);
    int w2 = 0, h2 = 0;
    uint32_t* back = readFromMemory(again, w2, h2);
    check(back && w2 == w && h2 == h);
    check(std::memcmp(back, px, size_t(w) * size_t(h) * 4) == 0);
    delete[] back;
  }
  delete[] px;
  return 0;
}
