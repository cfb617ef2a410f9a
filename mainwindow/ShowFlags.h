#pragma once
// What the fourteen Show toggles switch, read all at once: the scene's
// skin, bones and hidden bodies, then the controller's display flags.

// The toggles in menu order: Skin, Bones, Hidden Bodies, Markers, Raw
// Points, Globs, Glob Path, Cameras, then the search radii as three
// forward/reverse pairs (Track, Analyze, Track/Analyze).
constexpr int kShowToggleCount = 14;

struct ShowFlags {
  bool skin = false;
  bool bones = false;
  bool hiddenBodies = false;
  bool markers = false;
  bool rawPoints = false;
  bool globs = false;
  bool globPath = false;
  bool cameras = false;
  bool searchRadius[6] = {false, false, false, false, false, false};
};

ShowFlags showFlagsFromToggles(const bool (&states)[kShowToggleCount]);
