/*
 * Copies a drawable light: its model part and its drawing fields.
 */
#include "animation/VagLight.h"

#include "model/VaOwnedList.h"

VagLight::VagLight(const VagLight& other)
    : VaLight(other),
      glLight(other.glLight),
      intensity(other.intensity),
      showsShadowVolume(other.showsShadowVolume) {}
