#pragma once
// Scene helpers that several dialogs with a 3-D view share (see also
// VgRenderSettings::applyTo, defined in the source beside these).
#include "tracking/VhCameraRay.h"

class VagAnim;
class VagSceneManip;

// The ray under window pixel (x, y), y from the top: from the scene point
// at the near plane towards the one at the far plane (not normalised). The
// pixel grid runs edge to edge over the viewport, so x0 and x1 map to -1
// and +1; a viewport one pixel wide or high maps that axis to its centre.
Ray VagPixelToRay(VagSceneManip& scene, int x, int y);

// One line per animation of the tree on standard error: two blanks per
// level of depth, the address of its motion, " frame " and its frame.
void VagPrintAnimTree(VagAnim& animation, int depth);
