#pragma once
// Materials made from project colours: a lit material of one packed colour
// (the camera colours of the calibration drawable).
#include <cstdint>

class VagMaterial;

// Diffuse (r, g, b) of the packed 0x00BBGGRR colour over 255 and shininess
// 0.75, nothing else; owned by the caller.
VagMaterial* VagNewColorMaterial(uint32_t color);
