#pragma once
// Materials made from project colours: a lit material of one packed colour
// (the camera colours of the calibration drawable), and model materials
// blended between two colours by a weight per frame.
#include <cstdint>

#include "toolkit/VtArray.h"

class VagGraphicModel;
class VagMaterial;

// One entry of a blend table: the material and its colours at weight 0 and
// 1, packed 0x00BBGGRR.
struct VagMaterialBlendEntry {
  int materialId = 0;
  uint32_t colour0 = 0;
  uint32_t colour1 = 0;
};

// Diffuse (r, g, b) of the packed 0x00BBGGRR colour over 255 and shininess
// 0.75, nothing else; owned by the caller.
VagMaterial* VagNewColorMaterial(uint32_t color);

// Entry i takes channel i's weight at the frame (values indexed by frame -
// 1) and sets the material's emission, ambient, diffuse and specular to the
// blend, then recompiles it (the GL context must be current). Frames below
// 1 change nothing; a missing material is told on standard output.
void VagApplyMaterialBlend(VagGraphicModel& model, const VtArray<VtDArray<float>>& weights,
                           const VtArray<VagMaterialBlendEntry>& table, int frame);
