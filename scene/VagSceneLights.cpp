/*
 * Keeps the lights in a slot array that owns them, and lets a scene work on such an array and a
 * lighting model through pointers it does not own. By default both pointers lead to the
 * program-wide objects, so scenes share their lights. The first set-up fills the model and an
 * empty slot 0; after that, applyLights sends the model and the matching lights to GL.
 */
#include "scene/VagSceneLights.h"

VagSceneLights::~VagSceneLights() {
  for (VagLight*& light : *this) {
    delete light;
    light = nullptr;
  }
}

// A slot outside the array is ignored and the light stays with the caller. The slot's previous
// light is overwritten, not deleted, so take it out first if it is still needed.
void VagSceneLights::place(VagLight* light, int slot) {
  if (slot < 0 || slot >= count()) return;
  (*this)[slot] = light;
  if (light) light->id = slot + 1;
}

bool VagSceneLights::isFull() const {
  for (const VagLight* light : *this)
    if (!light) return false;
  return true;
}

int VagSceneLights::placeInFreeSlot(VagLight* light) {
  for (int slot = 0; slot < count(); ++slot)
    if (!(*this)[slot]) {
      place(light, slot);
      return slot;
    }
  return -1;
}

VagSceneLights& VagProgramLights() {
  static VagSceneLights lights;
  return lights;
}

VagLightingModel& VagProgramLightingModel() {
  static VagLightingModel model;
  return model;
}

VagLight* VagNewDefaultLight() {
  auto* light = new VagLight;
  light->on = true;
  light->eyeFixed = true;
  light->setAttribute(VaLightAmbientAttr(0, 0, 0));
  light->setAttribute(VaLightDiffuseAttr(1, 1, 1));
  light->setAttribute(VaLightSpecularAttr(1, 1, 1));
  // The fourth value 0 makes the light directional: it shines along z from infinitely far away.
  light->setAttribute(VaLightPosAttr(0, 0, 1, 0));
  light->setAttribute(VaLightSpotDirectionAttr(0, 0, -1));
  // A cutoff of 180 is GL's value for a light without a cone.
  light->setAttribute(VaLightSpotLightAttr(0, 180));
  light->setAttribute(VaLightAttenuationAttr(1, 0, 0));
  return light;
}

VagSceneLighting::VagSceneLighting() : lights_(&VagProgramLights()), model_(&VagProgramLightingModel()) {}

VagSceneLighting::VagSceneLighting(VagSceneLights* lights, VagLightingModel* model)
    : lights_(lights), model_(model) {}

void VagSceneLighting::setLights(VagSceneLights* lights) {
  lights_ = lights;
  ensureDefaultLight();
}

// With slot 0 empty, the search in addDefaultLight stops there at once, so the new light gets
// number 1. Without an array nothing happens.
void VagSceneLighting::ensureDefaultLight() {
  if (validSlot(0) && !(*lights_)[0]) addDefaultLight();
}

int VagSceneLighting::addDefaultLight() {
  if (!lights_) return -1;
  for (int slot = 0; slot < lights_->count(); ++slot) {
    if ((*lights_)[slot]) continue;
    VagLight* light = VagNewDefaultLight();
    light->id = slot + 1;
    (*lights_)[slot] = light;
    return slot;
  }
  return -1;
}

VagLight* VagSceneLighting::lightAt(int slot) const { return validSlot(slot) ? (*lights_)[slot] : nullptr; }

int VagSceneLighting::highestLightSlot() const { return lights_ ? lights_->count() - 1 : -1; }

// Emptying the slot is what passes ownership on; deleteLight relies on it so that the array's
// destructor does not delete the light again.
VagLight* VagSceneLighting::takeLight(int slot) {
  if (!validSlot(slot)) return nullptr;
  VagLight* light = (*lights_)[slot];
  (*lights_)[slot] = nullptr;
  return light;
}

void VagSceneLighting::deleteLight(int slot) { delete takeLight(slot); }

void VagSceneLighting::setLightCastsShadows(int slot, bool flag) {
  if (VagLight* light = lightAt(slot)) light->castsShadows = flag;
}

void VagSceneLighting::setLightShowsShadowVolume(int slot, bool flag) {
  if (VagLight* light = lightAt(slot)) light->showsShadowVolume = flag;
}

// GL transforms a light's position by the model-view matrix current when it is set. The caller
// therefore makes one call for eye-fixed lights and one for the others, each under its own matrix.
void VagSceneLighting::applyLights(bool eyeFixed, bool leaveOut, int shadowMode) const {
  if (model_) model_->apply();
  if (!lights_) return;
  // The array may have another length than kSlots, so both limits apply.
  for (int slot = 0; slot < lights_->count() && slot < VagSceneLights::kSlots; ++slot) {
    VagLight* light = (*lights_)[slot];
    if (!light || light->eyeFixed != eyeFixed) continue;
    if (leaveOut && shadowMode != 0 && light->castsShadows) continue;
    light->apply(slot);
  }
}

void VagSceneLighting::setLightPositions(bool zUp) {
  if (!lights_) return;
  for (VagLight* light : *lights_) {
    if (!light) continue;
    if (auto* p = static_cast<VaLightPosAttr*>(light->positionAttr())) {
      if (zUp)
        p->set(1, 0, 0, 0);
      else
        p->set(0, 0, 1, 0);
    }
  }
}

void VagSetLightingModelDefaults(VagLightingModel& model) {
  model.id = 1;
  model.on = true;
  model.setAttribute(VaLightAmbientAttr(0.2f, 0.2f, 0.2f));
  model.setAttribute(VaLightLocalViewerAttr(0));
  model.setAttribute(VaLightAttenuationAttr(1, 0, 0));
}

bool VagSetUpSceneLightDefaults(VagSceneLighting& lighting) {
  // A lighting model with attributes has been set up by an earlier scene.
  VagLightingModel* model = lighting.lightingModel();
  // The attributes themselves mark the set-up as done, so a later call returns here and does not
  // refill an emptied slot 0.
  if (!model || model->attributes.count() > 0) return false;
  VagSetLightingModelDefaults(*model);
  lighting.ensureDefaultLight();
  return true;
}
