// What a drawable reads of the bodies and the animation it is attached to.
// The animation class is not part of the library yet, so no animation can
// be handed to a drawable and its look-ups answer for "none"; each moves to
// the real read (VagGraphicModel::body, the animation's body map and current
// motion frame) when its class comes in.
#include "drawing/VagBody.h"
#include "drawing/VagDrawable.h"

int VagDrawable::bodyIdOf(const VagBody* body) { return body ? body->id() : -1; }

const VtCoordSystem* VagDrawable::poseWorldOf(const VagBody* body) {
  return body ? &body->poseWorld : nullptr;
}

VagBody* VagDrawable::modelBodyOf(const VagAnim*, int) { return nullptr; }

bool VagDrawable::referenceLocalOf(const VagAnim*, const VagBody*, VtCoordSystem&) { return false; }
