/*
 * Moves 3-D view settings between live state (floor, background colour, show toggles) and an
 * options record whose null fields mean "not set". captureDefaults records the starting floor and
 * background; capture later writes the background and toggles only where they differ from their
 * defaults, and apply changes only what the record sets. The toggles take their defaults from the
 * table, not from captureDefaults. A missing floor is skipped throughout.
 */
#include "windows/ThreeDViewSettings.h"

#include <cmath>

#include "animation/VagFloorSettings.h"
#include "toolkit/VtExceptionHandler.h"

// A row's position is also its index in showStates and the number given to the toggle setter, so
// reordering rows renumbers the toggles for the setter's receiver.
const ThreeDViewShowEntry kThreeDViewShowTable[kThreeDViewShowCount] = {
    {"Skin", "skinToggle", true, &ThreeDViewOptions::Show::skin},
    {"Bones", "bonesToggle", true, &ThreeDViewOptions::Show::bones},
    {"Hidden Bodies", "hiddenBodiesToggle", false, &ThreeDViewOptions::Show::hiddenBodies},
    {"Markers", "predictedToggle", true, &ThreeDViewOptions::Show::markers},
    {"Raw Points", "rawPointsToggle", true, &ThreeDViewOptions::Show::points},
    {"Raw Path", "rawPathToggle", false, &ThreeDViewOptions::Show::rawPath},
    {"Rays", "raysToggle", false, &ThreeDViewOptions::Show::rays},
    {"Cameras", "camerasToggle", true, &ThreeDViewOptions::Show::cameras},
    {"Camera Paths", "cameraPaths", false, &ThreeDViewOptions::Show::cameraPaths},
};

namespace {

// A finite positive length, or a warning naming the field.
bool usableLength(const VtNullable<float>& value, const char* keyword) {
  // An unset length is normal and gives no warning; only a value that is set but unusable does.
  if (value.isNull()) return false;
  const float v = value.value();
  // The finite test is needed for infinity, which passes v > 0.
  if (std::isfinite(v) && v > 0) return true;
  VtReportWarning("The 3-D view's %s of %g is not a positive number; the floor keeps its own.", keyword,
                  double(v));
  return false;
}

template <class T, class U>
void setIf(const VtNullable<T>& value, U& target) {
  // A null value leaves the target as it was.
  if (!value.isNull()) target = U(value.value());
}

}  // namespace

void ThreeDViewOptions_applyTo(const ThreeDViewOptions::Floor& o, VagFloorSettings& floor) {
  setIf(o.drawSurface, floor.drawSurface);
  setIf(o.surfaceColor, floor.surfaceColour);
  setIf(o.drawGrid, floor.drawGrid);
  setIf(o.gridColor, floor.gridColour);
  if (usableLength(o.surfaceArea, "SURFACE_AREA")) {
    // The surface is a square centred on zero: an area value of 20 is an edge length and gives -10
    // to 10 both ways.
    const float half = o.surfaceArea.value() * 0.5f;
    floor.minRight = floor.minForward = -half;
    floor.maxRight = floor.maxForward = half;
  }
  if (usableLength(o.gridSpacing, "GRID_SPACING")) floor.gridSpacing = o.gridSpacing.value();
  setIf(o.rightOffset, floor.rightOffset);
  setIf(o.upOffset, floor.upOffset);
  setIf(o.forwardOffset, floor.forwardOffset);
}

void ThreeDViewOptions_captureFrom(ThreeDViewOptions::Floor& o, const VagFloorSettings& floor) {
  o.drawSurface = floor.drawSurface;
  o.surfaceColor = int(floor.surfaceColour);
  o.drawGrid = floor.drawGrid;
  o.gridColor = int(floor.gridColour);
  // Taken from the right axis alone, which matches the square that applying the options makes; a
  // floor of unequal sides would come back square.
  o.surfaceArea = floor.maxRight - floor.minRight;
  o.gridSpacing = floor.gridSpacing;
  o.rightOffset = floor.rightOffset;
  o.upOffset = floor.upOffset;
  o.forwardOffset = floor.forwardOffset;
}

ThreeDViewSettings::ThreeDViewSettings() {
  for (int i = 0; i < kThreeDViewShowCount; ++i) showStates[i] = kThreeDViewShowTable[i].initial;
}

void ThreeDViewSettings::captureDefaults() {
  // Starts from an empty record, so nothing remains from an earlier call, and without a floor the
  // floor defaults stay null.
  defaults = ThreeDViewOptions();
  if (floor) ThreeDViewOptions_captureFrom(defaults.floor, *floor);
  defaults.backgroundColor = int(backgroundColour);
}

ThreeDViewOptions ThreeDViewSettings::capture(const WindowState& window) const {
  ThreeDViewOptions o;
  if (floor) {
    ThreeDViewOptions_captureFrom(o.floor, *floor);
    o.floor.dropDefaults(defaults.floor);
  }
  o.window = window;
  // Before captureDefaults has run, the default is null and the colour is stored whatever it is.
  // The option holds an int, so it is cast back for an unsigned comparison: 0xFFFFFFFF is held as
  // -1.
  if (defaults.backgroundColor.isNull() || uint32_t(defaults.backgroundColor.value()) != backgroundColour)
    o.backgroundColor = int(backgroundColour);
  // A toggle at its initial state stays null in the record, so applying that record later leaves
  // the toggle as it then stands instead of resetting it.
  for (int i = 0; i < kThreeDViewShowCount; ++i)
    if (showStates[i] != kThreeDViewShowTable[i].initial)
      o.show.*(kThreeDViewShowTable[i].field) = showStates[i];
  return o;
}

WindowState ThreeDViewSettings::apply(const ThreeDViewOptions& o, ToggleSetter setter, void* data) {
  if (floor) ThreeDViewOptions_applyTo(o.floor, *floor);
  if (!o.backgroundColor.isNull()) backgroundColour = uint32_t(o.backgroundColor.value());
  for (int i = 0; i < kThreeDViewShowCount; ++i) {
    const VtNullable<bool>& state = o.show.*(kThreeDViewShowTable[i].field);
    if (state.isNull()) continue;
    // Stored before the setter runs, so a setter that reads showStates finds the new value;
    // without a setter the state still changes.
    showStates[i] = state.value();
    if (setter) setter(i, showStates[i], data);
  }
  // The window state is handed back for the caller to use; nothing here applies it.
  return o.window;
}
