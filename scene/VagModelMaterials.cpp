/*
 * Turns packed project colours, red in the lowest byte, into material attributes. One function
 * builds a new material; another pairs blend table entries with weight channels by index and
 * writes the mixed colours into materials the model already holds. A separate check looks up a
 * problem definition's body names in the model.
 */
#include "scene/VagModelMaterials.h"

#include <iostream>

#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "model/VaMaterial.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"

VagMaterial* VagNewColorMaterial(uint32_t color) {
  VagMaterial* m = new VagMaterial;
  Va_MatRGBAttr* diffuse = m->addDiffuse();
  // For example, 0x00FF8000 gives red 0, green 128 / 255 = 0.502 and blue 1.
  diffuse->red = float(color & 0xFF) / 255.0f;
  diffuse->green = float((color >> 8) & 0xFF) / 255.0f;
  diffuse->blue = float((color >> 16) & 0xFF) / 255.0f;
  m->addShininess()->value = 0.75f;
  return m;
}

// Stops at the first body the model lacks, so one call reports at most one name. Null entries are
// skipped.
bool VagGraphicModel::checkProblemDefinition(const VhProbDefData& problem) const {
  for (const VhPDDBodyMap* body : problem.bodyMaps) {
    if (!body || findBody(body->name)) continue;
    VtReportErrorStr(VtStr("Body '") + body->name +
                     "' is in the problem definition, but not the graphic model.");
    return false;
  }
  return true;
}

namespace {

float blendChannel(uint32_t colour0, uint32_t colour1, int shift, float w) {
  const float c =
      float((colour0 >> shift) & 0xFF) / 255.0f * (1 - w) + float((colour1 >> shift) & 0xFF) / 255.0f * w;
  return c < 0 ? 0 : (c > 255 ? 255 : c);
}

}  // namespace

void VagApplyMaterialBlend(VagGraphicModel& model, const VtArray<VtDArray<float>>& weights,
                           const VtArray<VagMaterialBlendEntry>& table, int frame) {
  if (frame < 1) return;
  const int n = table.count() < weights.count() ? table.count() : weights.count();
  for (int i = 0; i < n; ++i) {
    const VagMaterialBlendEntry& e = table[i];
    // Frame 5 needs at least five weights and reads index 4. An id of 0 or less names no material
    // and is passed over silently.
    if (weights[i].count() < frame || e.materialId <= 0) continue;
    const float w = weights[i][frame - 1];
    VagMaterial* m = model.material(e.materialId);
    if (!m) {
      std::cout << "material " << e.materialId << "is not in the model" << std::endl;
      continue;
    }
    const float r = blendChannel(e.colour0, e.colour1, 0, w);
    const float g = blendChannel(e.colour0, e.colour1, 8, w);
    const float b = blendChannel(e.colour0, e.colour1, 16, w);
    m->setAttribute(VaMatEmissionAttr(r, g, b));
    m->setAttribute(VaMatAmbientAttr(r, g, b));
    m->setAttribute(VaMatDiffuseAttr(r, g, b));
    m->setAttribute(VaMatSpecularAttr(r, g, b));
    m->compile();
  }
}
