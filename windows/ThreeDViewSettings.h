#pragma once
// The 3-D view's persisted options against the things they describe: the
// scene's floor, the background colour, the dialog's window state and the
// nine Show toggles.
//
// ThreeDViewOptions_applyTo and ThreeDViewOptions_captureFrom are the floor
// record's apply and capture; they live here because the set-up project's
// library does not see the floor drawable. ThreeDViewSettings does the
// display-free part of the 3-D view dialog's captureOptions and
// applyOptions, so that the dialog only adds its widgets.
#include <cstdint>

#include "setup/PendravineProject.h"

struct VagFloorSettings;

// Sets each floor property whose field holds a value; a surface area sets
// the four extents to -area/2 .. +area/2. A surface area or grid spacing
// that is not a finite positive number is refused with a warning on the
// process-wide chain naming the field, and the floor keeps its value (a
// spacing of 0 or NaN would stall the grid drawing).
void ThreeDViewOptions_applyTo(const ThreeDViewOptions::Floor& options, VagFloorSettings& floor);
// Every field from the floor; surfaceArea is maxRight - minRight.
void ThreeDViewOptions_captureFrom(ThreeDViewOptions::Floor& options, const VagFloorSettings& floor);

// The Show menu in menu order: label, widget name, built-in initial state
// and the record's field.
struct ThreeDViewShowEntry {
  const char* label;
  const char* widgetName;
  bool initial;
  VtNullable<bool> ThreeDViewOptions::Show::*field;
};
constexpr int kThreeDViewShowCount = 9;
extern const ThreeDViewShowEntry kThreeDViewShowTable[kThreeDViewShowCount];

class ThreeDViewSettings {
 public:
  // Sets one toggle widget without notification (menu index, state).
  typedef void (*ToggleSetter)(int index, bool state, void* data);

  // The show states start at the table's initial states.
  ThreeDViewSettings();

  // The defaults later captures are compared with: the floor as it is now
  // and the current background colour.
  void captureDefaults();
  // Floor captured and stripped of its defaults, the given window state,
  // the background colour unless it is the default one, and the Show
  // states that differ from their initial states.
  ThreeDViewOptions capture(const WindowState& window) const;
  // Floor, background colour (when set) and the Show states (when set,
  // each passed to the setter, which may be null); returns the window
  // state for the dialog's restore.
  WindowState apply(const ThreeDViewOptions& options, ToggleSetter setter = nullptr, void* data = nullptr);

  VagFloorSettings* floor = nullptr;
  uint32_t backgroundColour = 0;
  bool showStates[kThreeDViewShowCount];
  ThreeDViewOptions defaults;
};
