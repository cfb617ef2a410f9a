// What a drawable reads of the bodies and the animation it is attached to.
// The animation class is not part of the library yet, so no animation can
// be handed to a drawable: the animation reads answer for "none" until it
// comes in (its model's body at an id; the reference body's local matrix at
// the current motion frame through the body map).
#include "drawing/VagBody.h"
#include "drawing/VagDrawable.h"

int VagDrawable::bodyIdOf(const VagBody* body) { return body->id(); }

const VtCoordSystem* VagDrawable::poseWorldOf(const VagBody* body) { return &body->poseWorld; }

VagBody* VagDrawable::modelBodyOf(const VagAnim*, int) { return nullptr; }

bool VagDrawable::referenceLocalOf(const VagAnim*, const VagBody*, VtCoordSystem&) { return false; }
