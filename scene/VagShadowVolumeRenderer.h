#pragma once
// The working state of the stencil shadow passes that a scene keeps between
// frames: which light is being cast, the current body's view of it and the
// flags that choose what one drawing walk of the volumes emits.
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtHomogenCoord.h"
#include "toolkit/math/VtPoint.h"

class VagAnim;
class VagBody;
class VagLight;
class VagShadowVolume;
class VgGLConfig;

struct VagShadowVolumeRenderer {
  // Everything off and zero, the state of a new or copied scene.
  void reset() { *this = VagShadowVolumeRenderer(); }

  // The per-light step of the scene's shadow passes (scene/VagShadowVolumeRenderer.cpp):
  // the light on GL_LIGHTslot, then the stencil marks of its shadow, by the
  // depth-pass table (mode 1) or the depth-fail one (zFailAll, mode 2).
  void castShadows(VagLight* light, int slot, const VtCoordSystem& sceneTransform, const VgGLConfig& view,
                   bool zFailAll);
  // Every shadow-casting body's volume brought up to date for the light.
  void prepareLight(VagLight* light, const VtCoordSystem& sceneTransform);
  // Every shadow-casting body's volume drawn with the current flags.
  void drawVolumes();

  VagAnim* scene = nullptr;
  // The light in eye coordinates while the volumes are updated.
  bool hasLight = false;
  VtHomogenCoord light;
  // The current body's light position in body coordinates.
  VtHomogenCoord lightInBody;
  // The light's diffuse colour, for showing its volumes.
  VtPoint lightColour = VtPoint(0, 0, 0);
  VtCoordSystem inverseModelView;
  bool drawSides = false;
  // Set: the closed shells that need no depth-fail passes; clear: the others.
  bool zPassShells = false;
  bool drawFarCaps = false;
  bool drawNearCaps = false;
  bool nearCapOffset = false;
  bool showVolume = false;
  bool skipLitFaces = false;
  // Left, right, bottom, top, near and far of the view.
  float frustum[6] = {0, 0, 0, 0, 0, 0};

 private:
  void walkAnimation(VagAnim* anim, bool update);
  void walkBody(VagAnim* anim, VagBody* body, bool update);
  void drawVolume(VagShadowVolume& volume);
};
