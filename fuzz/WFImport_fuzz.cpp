// OBJ text from anywhere imported into a one-body model: free-form records
// with bad counts, indices or knots must be skipped, never read past; a file
// that parses must write and parse again with the same records.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/description/VaWFObjectFile.h"
#include "toolkit/VtExceptionHandler.h"

using pvfuzz::check;

namespace {

// Parameter vertices, surfaces and curves alone write as an empty file.
bool writesSomething(const VaWFObject& o) {
  if (o.vertices.count() || o.textureVertices.count() || o.normals.count() || o.elements.count()) return true;
  for (const VaWFGroup* g : o.groups)
    if (g && g->name != "[ungrouped]" && !g->name.isEmpty()) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  VaWFObjectFile file;
  if (file.object.parse(in, false)) {
    if (writesSomething(file.object)) {
      std::ostringstream first;
      file.object.write(first);
      std::istringstream again(first.str());
      VaWFObject back;
      check(back.parse(again, false));
      check(back.elements.count() == file.object.elements.count());
    }

    VaWFSuppressMissingMaterialReport(true);
    VaGraphicModelData model;
    model.addReferenceSystemZero();
    model.createBody(1, 0, "mesh", VtCoordSystem());
    VaImportWFObject(model, 1, file, true, true, 1);
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
