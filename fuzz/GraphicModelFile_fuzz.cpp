// Graphic model files from anywhere, through the stream reader (version 1
// records, or version 2 through the model description with its includes
// off): a read must fail cleanly or give a model whose saved form (version
// 1, reals with six decimals) reads back to the same bodies, transforms,
// vertex positions and material attributes, as those decimals give them,
// and saves again to the same text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "model/VaMaterial.h"
#include "model/VaVertex.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

bool six(float read, float back) { return pvfuzz::readsAsPrinted("%.6f", read, back); }

// Bodies by slot: name, id and the four written rows of the transform.
bool sameBodies(const VaGraphicModelData& a, const VaGraphicModelData& b) {
  if (a.bodies.count() != b.bodies.count()) return false;
  for (int i = 0; i < a.bodies.count(); ++i) {
    const VaBody* x = a.bodies[i];
    const VaBody* y = b.bodies[i];
    if (!x || !y) {
      if (x || y) return false;
      continue;
    }
    if (!(x->name() == y->name()) || x->id() != y->id()) return false;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        if (!six(x->coordSystem().m[r][c], y->coordSystem().m[r][c])) return false;
  }
  return true;
}

bool sameVertexPositions(const VaGraphicModelData& a, const VaGraphicModelData& b) {
  VtDArray<VaVertex*> x, y;
  a.collectVertexPointers(x);
  b.collectVertexPointers(y);
  if (x.count() != y.count()) return false;
  for (int i = 0; i < x.count(); ++i)
    if (!six(x[i]->x, y[i]->x) || !six(x[i]->y, y[i]->y) || !six(x[i]->z, y[i]->z)) return false;
  return true;
}

// The attributes a material writes (slots 0 to 5), each as its slot and
// packed values (kind code first).
std::vector<float> writtenAttributes(const VaMaterial& m) {
  std::vector<float> out;
  VaForEachAttribute(m, [&out](const Va_MatAttr* a) {
    if (!a || a->slot < 0 || a->slot > 5) return;
    float packed[8];
    const float* end = a->pack(packed);
    out.push_back(float(a->slot));
    out.insert(out.end(), static_cast<const float*>(packed), end);
  });
  return out;
}

bool sameMaterials(const VaGraphicModelData& a, const VaGraphicModelData& b) {
  if (a.materials.count() != b.materials.count()) return false;
  for (int i = 0; i < a.materials.count(); ++i) {
    const VaMaterial& x = **a.materials.at(i);
    const VaMaterial& y = **b.materials.at(i);
    std::vector<float> p = writtenAttributes(x);
    for (float& v : p) v = pvfuzz::printedFloat("%.6f", v);
    if (x.id != y.id || p != writtenAttributes(y)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A version-2 text could name include files; keep the run in memory.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.find("INCLUDE") != std::string::npos || bytes.find("include") != std::string::npos) return 0;
  std::istringstream in(bytes);
  auto read = [](VaGraphicModelData& m, std::istream& in) { return m.readStream(in, VtStr()); };
  VaGraphicModelData model;
  if (read(model, in)) {
    pvfuzz::checkRewrite(model, read, [](const VaGraphicModelData& doc, const VaGraphicModelData& back) {
      return sameBodies(doc, back) && sameVertexPositions(doc, back) && sameMaterials(doc, back);
    });
  } else
    pvfuzz::check(model.isEmpty());
  VtGlobalExceptionHandler().clear();
  return 0;
}
