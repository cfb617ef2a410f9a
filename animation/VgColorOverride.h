#pragma once
// The program-wide colour override: the bits of mask in every packed colour
// (0x00BBGGRR, alpha in the top byte) that GL is given are replaced by those
// of override. Kept apart from GL, since what is transparent depends on it.
#include <cstdint>

void VgSetColorOverride(uint32_t mask, uint32_t override);
void VgGetColorOverride(uint32_t& mask, uint32_t& override);
uint32_t VgApplyColorOverride(uint32_t colour);
