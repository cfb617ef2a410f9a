/*
 * Draws a scene's world axes as three arrows with optional labels, and a cross of three short
 * lines about a movable centre. Each VagAxes makes and deletes its own three materials, and they
 * are built at the first draw instead of in the constructor. The cross holds no material and sets
 * its colour and line width at every draw.
 */
#include "scene/VagAxes.h"

#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "graphics/VgRotHandle.h"
#include "model/VaMaterial.h"

const float VagAxes::kLength = 12.0f;
const float VagRotationAxes::kHalfLength = 6.0f;

namespace {

// Ambient, diffuse and specular all at half strength in one channel.
VagMaterial* axisMaterial(float r, float g, float b) {
  VagMaterial* m = new VagMaterial;
  for (Va_MatRGBAttr* a : {m->addAmbient(), m->addDiffuse(), m->addSpecular()}) {
    a->red = r;
    a->green = g;
    a->blue = b;
  }
  return m;
}

}  // namespace

VagAxes::VagAxes() { makeMaterials(); }

// The base is default-constructed, so a base field carries over only if it is named here;
// attachedAnim is not.
VagAxes::VagAxes(const VagAxes& other) : VagDrawable() {
  name = other.name;
  hidden = other.hidden;
  attachedBodyId = other.attachedBodyId;
  attachMode = other.attachMode;
  showLabels = other.showLabels;
  makeMaterials();
}

VagAxes::~VagAxes() {
  delete x;
  delete y;
  delete z;
}

void VagAxes::makeMaterials() {
  x = axisMaterial(0.5f, 0, 0);
  y = axisMaterial(0, 0.5f, 0);
  z = axisMaterial(0, 0, 0.5f);
}

void VagAxes::draw(bool) {
  // The three are always built together, so x's display list answers for y and z too.
  if (x->displayList() == 0) {
    x->build();
    y->build();
    z->build();
  }
  static const char* const labels[3] = {"X", "Y", "Z"};
  VagMaterial* materials[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) {
    VagMaterial::endCurrent();
    materials[k]->apply();
    VgArrow arrow;
    float v[3] = {0, 0, 0};
    // One component per pass: k = 1 gives (0, 12, 0), the Y arrow.
    v[k] = kLength;
    arrow.vector = VtPoint(v[0], v[1], v[2]);
    arrow.end = arrow.start + arrow.vector;
    arrow.length = kLength;
    arrow.lineWidth = 0;
    arrow.shaftHalfWidth = 0.15f;
    arrow.head = true;
    arrow.label = showLabels ? labels[k] : nullptr;
    arrow.draw();
  }
  VagMaterial::endCurrent();
}

VagRotationAxes::VagRotationAxes() { name = VtStr("Rotation Axes"); }

void VagRotationAxes::draw(bool) {
  VgPlainColor(int(colour), 255);
  VgLineWidth(2);
  for (int k = 0; k < 3; ++k) {
    float a[3] = {centre[0], centre[1], centre[2]};
    float b[3] = {centre[0], centre[1], centre[2]};
    // With the centre at (1, 2, 3), pass 0 draws from (-5, 2, 3) to (7, 2, 3).
    a[k] -= kHalfLength;
    b[k] += kHalfLength;
    VgBeginLineStrip();
    VgVertex3fv(a);
    VgVertex3fv(b);
    VgEndLineStrip();
  }
  VgLineWidth(1);
}
