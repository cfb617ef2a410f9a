// MTL material libraries from anywhere: the statement loop must fail
// cleanly, and every library that reads must be written and read back with
// the same materials (for the fields the writer writes).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "model/description/VaWFMaterialLib.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string textOf(const VaWFMaterialLib& lib) {
  std::ostringstream out;
  lib.write(out);
  return out.str();
}

bool sameWrittenFields(const VaWFMaterial& a, const VaWFMaterial& b) {
  auto color = [](const VtNullable<VtFColor>& x, const VtNullable<VtFColor>& y) {
    if (x.isNull() || y.isNull()) return x.isNull() == y.isNull();
    auto near = [](float p, float q) { return std::fabs(p - q) <= 1e-5f * std::fmax(1.0f, std::fabs(p)); };
    return near(x.value().red, y.value().red) && near(x.value().green, y.value().green) &&
           near(x.value().blue, y.value().blue);
  };
  return a.name == b.name && color(a.ambient, b.ambient) && color(a.diffuse, b.diffuse) &&
         color(a.specular, b.specular) && a.alpha.isNull() == b.alpha.isNull() &&
         a.shininess.isNull() == b.shininess.isNull();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaWFMaterialLib lib;
  if (lib.parse(in)) {
    const std::string text = textOf(lib);
    VaWFMaterialLib back;
    std::istringstream again(text);
    check(back.parse(again));
    check(back.materials.count() == lib.materials.count());
    for (int i = 0; i < lib.materials.count(); ++i)
      check(sameWrittenFields(*lib.materials[i], *back.materials[i]));
    // Once written, the text is stable.
    const std::string second = textOf(back);
    VaWFMaterialLib third;
    std::istringstream once(second);
    check(third.parse(once));
    check(textOf(third) == second);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
