// Colour lists from project and colour files: a read must fail cleanly
// (the lists unchanged) or give lists that write and read back the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "setup/ColorFile.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool same(const VtArray<unsigned long>& a, const VtArray<unsigned long>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  ColorData colors;
  colors.markerColors.append(7);
  if (readColorData(in, colors)) {
    for (unsigned long c : colors.markerColors) check((c & 0xff) == 0xff && c <= 0xffffffffUL);
    std::ostringstream out;
    check(writeColorData(out, colors, 1));
    std::istringstream again(out.str());
    ColorData back;
    check(readColorData(again, back));
    check(same(back.markerColors, colors.markerColors) &&
          same(back.backgroundColors, colors.backgroundColors));
  } else {
    check(colors.markerColors.count() == 1 && colors.markerColors[0] == 7 &&
          colors.backgroundColors.count() == 0);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
