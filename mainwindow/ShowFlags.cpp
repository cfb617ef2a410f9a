/*
 * Copies the toggle states by position into named flags; states[8 + n] lands in searchRadius[n],
 * so the caller's order must match the menu's.
 */
#include "mainwindow/ShowFlags.h"

ShowFlags showFlagsFromToggles(const bool (&states)[kShowToggleCount]) {
  ShowFlags f;
  f.skin = states[0];
  f.bones = states[1];
  f.hiddenBodies = states[2];
  f.markers = states[3];
  f.rawPoints = states[4];
  f.globs = states[5];
  f.globPath = states[6];
  f.cameras = states[7];
  for (int pair = 0; pair < 3; ++pair) {
    f.searchRadius[2 * pair] = states[8 + 2 * pair];
    f.searchRadius[2 * pair + 1] = states[9 + 2 * pair];
  }
  return f;
}
