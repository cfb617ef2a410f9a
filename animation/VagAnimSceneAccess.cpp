// What the scene, the flip book and the controller ask of an animation
// beyond its own operations (its GL context set-up is the drawing
// library's, drawing/VagAnimDraw.cpp).
#include "animation/VagAnim.h"
#include "animation/VagMaterial.h"

void VagAnim::copyModelFrom(const VagAnim& other) {
  setModel(other.graphicModel());
  setBodyScalings(other.bodyScalings());
  setMapping(other.mapping());
  setMotion(other.motion());
  setTransform(other.transform);
}

void VagAnim::compileAllDisplayLists() { compileDisplayLists(true); }
