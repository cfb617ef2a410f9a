#pragma once
// Scene helpers that several dialogs with a 3-D view share (see also
// VgRenderSettings::applyTo, defined in the source beside these).
class VagAnim;

// One line per animation of the tree on standard error: two blanks per
// level of depth, the address of its motion, " frame " and its frame.
void VagPrintAnimTree(VagAnim& animation, int depth);
