// What the scene, the flip book and the controller ask of an animation
// beyond its own operations.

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
