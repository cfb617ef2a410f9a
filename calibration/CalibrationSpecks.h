#pragma once
// Picture noise that crosses the match threshold makes globs of a pixel or
// two beside the markers' own. A wand frame or an L-frame view is told by
// how many globs a camera shows, so one speck hides the frame from the
// solve; strong noise (some tens of grey levels) hides nearly all of them.
#include "calibration/CameraCalibration.h"

// A glob is a speck when it has fewer than one kSpeckFraction-th of the
// pixels of its camera's median glob over the take; markers seen nearer or
// farther differ by far less than that.
const int kSpeckFraction = 6;

// Drops every camera's specks, and the frames left without a glob; answers
// how many globs went.
int dropCalibrationSpecks(CalibrationInput& input);
