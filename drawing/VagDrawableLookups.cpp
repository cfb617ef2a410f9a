// What a drawable reads of the bodies and the animation it is attached to.
// The body and animation classes are not part of the library yet, so no
// body or animation can be handed to a drawable and these answer for
// "none". Each definition moves to the real read (VagBody::id,
// VagBody::poseWorld, VagGraphicModel::body, the animation's body map and
// current motion frame) when its class comes in.
#include "drawing/VagDrawable.h"

int VagDrawable::bodyIdOf(const VagBody*) { return -1; }

const VtCoordSystem* VagDrawable::poseWorldOf(const VagBody*) { return nullptr; }

VagBody* VagDrawable::modelBodyOf(const VagAnim*, int) { return nullptr; }

bool VagDrawable::referenceLocalOf(const VagAnim*, const VagBody*, VtCoordSystem&) { return false; }
