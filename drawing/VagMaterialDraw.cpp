// The material's GL state: its display list, applying it and binding its
// textures.
#include <GL/gl.h>

#include "animation/VagMaterial.h"
#include "animation/VgTexture.h"
#include "graphics/VgGL.h"
#include "model/VaMaterial.h"
#include "model/VaOwnedList.h"
#include "scene/VagDisplayList.h"

namespace {

// The colours of a slot that has no attribute.
const VtFColor kDefaultEmission(0, 0, 0);
// These are the values GL itself starts with.
const VtFColor kDefaultAmbient(0.2f, 0.2f, 0.2f);
const VtFColor kDefaultDiffuse(0.8f, 0.8f, 0.8f);
const VtFColor kDefaultSpecular(0, 0, 0);
const float kDefaultShininess = 0;
const float kDefaultAlpha = 1.0f;

// The cast is unchecked: the slot number decides the attribute's type, so only colour slots may
// come here, and only single-value slots may go to valueOf.
VtFColor colourOf(const Va_MatAttr* a) {
  const auto* c = static_cast<const Va_MatRGBAttr*>(a);
  return VtFColor(c->red, c->green, c->blue);
}

float valueOf(const Va_MatAttr* a) { return static_cast<const Va_MatFAttr*>(a)->value; }

void material(GLenum name, const VtFColor& c, float alpha) {
  const float v[4] = {c.red, c.green, c.blue, alpha};
  glMaterialfv(GL_FRONT_AND_BACK, name, v);
}

}  // namespace

// A zero id means no list, so a second call does nothing.
void VagMaterial::deleteDisplayListGL() {
  if (displayList_ == 0) return;
  VagDeleteDisplayList(displayList_);
  displayList_ = 0;
}

// Bakes the material into a new list. Colours, shininess, tint and alpha override are read now, so
// a later change to them shows only after another compile.
void VagMaterial::compile() {
  deleteDisplayList();
  displayList_ = VagGenDisplayList();
  // A plain-colour material keeps a list id with nothing compiled into it. The nonzero id still
  // marks it as built, and apply never calls the list.
  if (!plainColor.isNull()) return;
  glNewList(GLuint(displayList_), GL_COMPILE);
  // Recorded in the list, so each replay turns lighting on; endCurrentGL turns it off again.
  glEnable(GL_LIGHTING);
  VtFColor emission = kDefaultEmission, ambient = kDefaultAmbient, diffuse = kDefaultDiffuse,
           specular = kDefaultSpecular;
  float shininess = kDefaultShininess, alpha = kDefaultAlpha;
  VaForEach(attributes_, [&](Va_MatAttr* a) {
    if (!a) return;
    switch (a->slot) {
      case VA_EMISSION_SLOT:
        emission = colourOf(a);
        break;
      case VA_AMBIENT_SLOT:
        ambient = colourOf(a);
        break;
      case VA_DIFFUSE_SLOT:
        diffuse = colourOf(a);
        break;
      case VA_SPECULAR_SLOT:
        specular = colourOf(a);
        break;
      case VA_SHININESS_SLOT:
        shininess = valueOf(a);
        break;
      case VA_ALPHA_SLOT:
        alpha = valueOf(a);
        break;
      default:
        break;
    }
  });
  // GL accepts a shininess of 0 to 128 and rejects other values with an error, leaving the old one
  // in force.
  if (shininess > 128) shininess = 128;
  if (shininess < 0) shininess = 0;
  if (!alphaOverride_.isNull()) alpha = alphaOverride_.value();
  material(GL_EMISSION, emission, 1.0f);
  material(GL_AMBIENT, ambient, 1.0f);
  // GL takes the alpha of a lit vertex from the diffuse colour, so the material's alpha goes here
  // and the other colours pass 1.
  material(GL_DIFFUSE, VtBlendFColors(diffuse, tintColor_, tintFactor_), alpha);
  material(GL_SPECULAR, specular, 1.0f);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
  glEndList();
}

void VagMaterial::buildGL() {
  compile();
  loadTextures();
}

void VagMaterial::loadTextures() {
  for (int i = 0; i < textures_.count(); ++i) {
    VgTexture* t = textures_[i];
    // The unit is the texture's index in this material, so it is set even when the texture is
    // already loaded.
    t->unit = i;
    if (!t->isLoaded()) t->loadIntoGL();
  }
}

void VagMaterial::apply() {
  if (!plainColor.isNull()) {
    int alpha = 255;
    // Adding 0.5 rounds to the nearest step: an override of 0.5 gives 127.5 + 0.5 = 128.
    if (!alphaOverride_.isNull()) alpha = int(255 * alphaOverride_.value() + 0.5f) & 0xff;
    VgPlainColor(plainColor.value(), alpha);
    return;
  }
  glCallList(GLuint(displayList_));
  // Marks that material state is in force, which endCurrentGL checks before undoing it.
  current = this;
  bindTextures();
}

void VagMaterial::bindTextures() {
  // Comes before the texturesEnabled test, so that a material with textures off does not draw with
  // those of the one before.
  VgTexture::unbindAll();
  if (!texturesEnabled) return;
  for (VgTexture* t : textures_) t->bind();
}

void VagMaterial::endCurrentGL() {
  if (!current) return;
  VgTexture::unbindAll();
  current = nullptr;
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
}

void VgPlainColor(int packedColour, int alpha) {
  // Must come before the colour is set: while GL lighting is on, material colours would be used
  // instead of it.
  VagMaterial::endCurrent();
  VgSetColor(uint32_t(packedColour), alpha);
}

void VgPlainColorF(float red, float green, float blue, float alpha) {
  VgPlainColor(VtPackColor(red, green, blue), int(alpha * 255 + 0.5f) & 0xff);
}
