#include "scene/VagModelMaterials.h"

#include "drawing/VagMaterial.h"
#include "model/VaMaterial.h"

VagMaterial* VagNewColorMaterial(uint32_t color) {
  VagMaterial* m = new VagMaterial;
  Va_MatRGBAttr* diffuse = m->addDiffuse();
  diffuse->red = float(color & 0xFF) / 255.0f;
  diffuse->green = float((color >> 8) & 0xFF) / 255.0f;
  diffuse->blue = float((color >> 16) & 0xFF) / 255.0f;
  m->addShininess()->value = 0.75f;
  return m;
}
