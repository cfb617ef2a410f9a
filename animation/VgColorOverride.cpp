/*
 * Keeps one process-wide mask and replacement pair and merges it into packed colours; the initial
 * zeros change nothing.
 */
#include "animation/VgColorOverride.h"

namespace {

uint32_t colourMask = 0;
uint32_t colourOverride = 0;

}  // namespace

void VgSetColorOverride(uint32_t mask, uint32_t override) {
  colourMask = mask;
  colourOverride = override;
}

void VgGetColorOverride(uint32_t& mask, uint32_t& override) {
  mask = colourMask;
  override = colourOverride;
}

// Mask 0xFF000000 with override 0x80000000 turns 0xFF112233 into 0x80112233.
uint32_t VgApplyColorOverride(uint32_t colour) { return (colour & ~colourMask) | colourOverride; }
