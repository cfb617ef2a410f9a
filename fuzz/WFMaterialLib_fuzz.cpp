// MTL material libraries from anywhere: the statement loop must fail
// cleanly, and every library that reads must be written and read back with
// the same materials (for the fields the writer writes, the numbers to the
// writer's six significant digits).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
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

// The numbers as the writer's six significant digits give them back.
bool sameWrittenFields(const VaWFMaterial& a, const VaWFMaterial& b) {
  auto six = [](float v) { return pvfuzz::printedFloat("%g", v); };
  auto color = [&six](const VtNullable<VtFColor>& x, const VtNullable<VtFColor>& y) {
    if (x.isNull() || y.isNull()) return x.isNull() == y.isNull();
    return pvfuzz::sameNumber(y.value().red, six(x.value().red)) &&
           pvfuzz::sameNumber(y.value().green, six(x.value().green)) &&
           pvfuzz::sameNumber(y.value().blue, six(x.value().blue));
  };
  auto number = [&six](const VtNullable<float>& x, const VtNullable<float>& y) {
    if (x.isNull() || y.isNull()) return x.isNull() == y.isNull();
    return pvfuzz::sameNumber(y.value(), six(x.value()));
  };
  return a.name == b.name && color(a.ambient, b.ambient) && color(a.diffuse, b.diffuse) &&
         color(a.specular, b.specular) && number(a.alpha, b.alpha) && number(a.shininess, b.shininess);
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
