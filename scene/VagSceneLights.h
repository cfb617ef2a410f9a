#pragma once
// The lights of a scene: eight slots, slot i driving GL_LIGHTi, and the
// lighting model. Every scene uses the one program-wide light array unless it
// is given another, so a light changed for one view changes all of them. A
// scene holds a VagSceneLighting and forwards its light operations to it.
#include "animation/VagLight.h"
#include "toolkit/VtArray.h"

// Eight slots of owned lights, empty slots null; deleting the array deletes
// the lights it still holds.
class VagSceneLights : public VtArray<VagLight*> {
 public:
  VagSceneLights() : VtArray<VagLight*>(kSlots, nullptr) {}
  VagSceneLights(const VagSceneLights&) = delete;
  VagSceneLights& operator=(const VagSceneLights&) = delete;
  ~VagSceneLights() override;

  // Stores the light in the slot with light number slot + 1.
  void place(VagLight* light, int slot);
  // No slot is empty (also for an array without slots).
  bool isFull() const;
  // The first empty slot takes the light, or -1 and nothing stored.
  int placeInFreeSlot(VagLight* light);

  static const int kSlots = 8;
};

// The program-wide light array and lighting model, made on first use and
// destroyed at exit.
VagSceneLights& VagProgramLights();
VagLightingModel& VagProgramLightingModel();

// The light a scene adds when slot 0 is empty: on, fixed to the eye,
// directional from the viewer's side, white, no shadows.
VagLight* VagNewDefaultLight();

class VagSceneLighting {
 public:
  // Uses the program-wide light array and lighting model.
  VagSceneLighting();
  VagSceneLighting(VagSceneLights* lights, VagLightingModel* model);

  // Another light array (not owned), then ensureDefaultLight.
  void setLights(VagSceneLights* lights);
  VagSceneLights* lights() const { return lights_; }
  VagLightingModel* lightingModel() const { return model_; }
  void ensureDefaultLight();
  // The slot the new default light took, or -1 when every slot is used.
  int addDefaultLight();
  // Null for an empty slot or one outside the array.
  VagLight* lightAt(int slot) const;
  int highestLightSlot() const;
  // The light leaves its slot; the caller owns it.
  VagLight* takeLight(int slot);
  void deleteLight(int slot);
  void setLightCastsShadows(int slot, bool flag);
  void setLightShowsShadowVolume(int slot, bool flag);
  // The lighting model, then every present light whose eye-fixed flag is
  // eyeFixed, on its slot's GL light with the current model-view matrix.
  // With leaveOut and a shadow mode other than 0, shadow-casting lights are
  // left for the shadow passes.
  void applyLights(bool eyeFixed, bool leaveOut, int shadowMode) const;
  // Every present light with a position: (1, 0, 0, 0) for Z up, (0, 0, 1, 0)
  // for Y up.
  void setLightPositions(bool zUp);

 private:
  bool validSlot(int slot) const { return lights_ && slot >= 0 && slot < lights_->count(); }
  VagSceneLights* lights_;
  VagLightingModel* model_;
};

// What the first scene of the run sets up: when the lighting model has no
// attributes yet, its defaults and the default light in an empty slot 0.
// Once the model has attributes, calls do nothing; true when this call did
// the set-up.
bool VagSetUpSceneLightDefaults(VagSceneLighting& lighting);
// The lighting model's defaults: id 1, on, ambient 0.2, no local viewer,
// attenuation (1, 0, 0).
void VagSetLightingModelDefaults(VagLightingModel& model);
