// Lights and the lighting model put into GL state.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "animation/VagLight.h"
#include "model/VaOwnedList.h"

namespace {

// The cast is unchecked, so the caller must pass an attribute from a colour slot. Alpha stays at 1
// whatever the scale: red 0.5 at scale 0.5 sends 0.25.
void scaledColour(GLenum light, GLenum name, const Va_LightAttr* a, float scale) {
  const auto* c = static_cast<const Va_LightRGBAttr*>(a);
  const float v[4] = {c->red * scale, c->green * scale, c->blue * scale, 1.0f};
  glLightfv(light, name, v);
}

}  // namespace

// A light that is off returns before touching GL or glLight.
void VagLight::apply(int index) {
  if (!on) return;
  if (index < 0 || index > 7) {
    std::fprintf(stderr, "VagLight::apply: no GL light %d.\n", index);
    std::abort();
  }
  // GL numbers its light constants consecutively, which is why the index had to be checked against
  // 0 to 7 first.
  const GLenum light = GL_LIGHT0 + index;
  VaForEach(attributes, [&](Va_LightAttr* a) {
    if (!a) return;
    switch (a->slot) {
      case 0:
        scaledColour(light, GL_DIFFUSE, a, intensity);
        break;
      case 1:
        scaledColour(light, GL_AMBIENT, a, intensity);
        break;
      case 2:
        scaledColour(light, GL_SPECULAR, a, intensity);
        break;
      case 3: {
        const auto* p = static_cast<const VaLightPosAttr*>(a);
        const float v[4] = {p->x, p->y, p->z, p->w};
        // GL transforms the position by the modelview matrix current at this call, so that matrix
        // must be in place before apply. A w of 0 makes the light directional.
        glLightfv(light, GL_POSITION, v);
        break;
      }
      case 5: {
        // The quadratic factor stays out of GL: stored lights were tuned
        // without it.
        const auto* t = static_cast<const VaLightAttenuationAttr*>(a);
        glLightf(light, GL_CONSTANT_ATTENUATION, t->constant);
        glLightf(light, GL_LINEAR_ATTENUATION, t->linear);
        break;
      }
      case 6: {
        const auto* d = static_cast<const VaLightSpotDirectionAttr*>(a);
        const float v[3] = {d->x, d->y, d->z};
        glLightfv(light, GL_SPOT_DIRECTION, v);
        break;
      }
      case 7: {
        const auto* s = static_cast<const VaLightSpotLightAttr*>(a);
        glLightf(light, GL_SPOT_EXPONENT, s->exponent);
        glLightf(light, GL_SPOT_CUTOFF, s->cutoff);
        break;
      }
      default:
        break;
    }
  });
  glEnable(light);
  glLight = index;
}

void VagLightingModel::apply() const {
  // Without an ambient attribute this black replaces GL's own default ambient of 0.2.
  float v[4] = {0, 0, 0, 1};
  if (const auto* a = static_cast<const Va_LightRGBAttr*>(ambientAttr())) {
    v[0] = a->red;
    v[1] = a->green;
    v[2] = a->blue;
  }
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
}
