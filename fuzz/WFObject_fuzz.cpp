// OBJ text from anywhere: the statement loop must fail cleanly, and every
// object that reads must be written and read back with the same vertices,
// texture vertices and normals, their coordinates as the writer's six
// decimals give them, and then to the same text (the writer leaves out
// parameter-space vertices, curves and surfaces).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/description/VaWFObject.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string textOf(const VaWFObject& obj) {
  std::ostringstream out;
  obj.write(out);
  return out.str();
}

// Coordinates as the writer's six decimals give them back.
bool sameCoordinates(const VtDArray<VaWFVertex>& a, const VtDArray<VaWFVertex>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (!pvfuzz::readsAsPrinted("%.6f", a[i].x, b[i].x) || !pvfuzz::readsAsPrinted("%.6f", a[i].y, b[i].y) ||
        !pvfuzz::readsAsPrinted("%.6f", a[i].z, b[i].z))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VtGlobalExceptionHandler().clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  VaWFObject obj;
  if (obj.parse(in, false)) {
    const bool written =
        obj.vertices.count() || obj.textureVertices.count() || obj.normals.count() || obj.elements.count();
    if (written) {
      const std::string text = textOf(obj);
      VaWFObject back;
      std::istringstream again(text);
      check(back.parse(again, false));
      check(sameCoordinates(obj.vertices, back.vertices));
      check(sameCoordinates(obj.textureVertices, back.textureVertices));
      check(sameCoordinates(obj.normals, back.normals));
      check(back.elements.count() == obj.elements.count());
      for (int i = 0; i < obj.elements.count(); ++i)
        check(back.elements[i]->vertexIndices.count() == obj.elements[i]->vertexIndices.count());
      const std::string second = textOf(back);
      VaWFObject third;
      std::istringstream once(second);
      check(third.parse(once, false));
      check(textOf(third) == second);
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
