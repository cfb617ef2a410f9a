#pragma once
// The 3-D paths of a take's markers as one computation: what the analysis
// measured on each frame, the gaps between, how each gap was filled, and
// the zero-lag low-pass over each run without a gap. Toolkit-free and free
// of the controller: gatherMarkerPaths (TakeExports.h) measures, these
// functions fill and filter, and the Marker Paths window, the exports and
// the batch all read the result.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/MarkerPathOptions.h"
#include "toolkit/math/VtPoint.h"

// What a sample holds: a measured position, one a method filled, or nothing.
enum class MarkerSampleState : uint8_t { Gap, Measured, Spline, Rigid, Solve };

MarkerSampleState markerSampleStateOf(MarkerFillMethod method);
// "measured", "spline", "rigid", "solve" or "gap".
const char* markerSampleStateName(MarkerSampleState state);
inline bool isFilled(MarkerSampleState s) {
  return s == MarkerSampleState::Spline || s == MarkerSampleState::Rigid || s == MarkerSampleState::Solve;
}

// One frame of a marker's path, in the program's units (inches).
struct MarkerPathSample {
  // A position (measured or filled): state is not Gap.
  bool placed = false;
  MarkerSampleState state = MarkerSampleState::Gap;
  VtPoint point;
  // The mean distance of the point from the rays that made it; 0 for a
  // filled point.
  float residual = 0;
  // Bit c for camera c + 1 (over all camera sets) whose ray reached the
  // marker, cameras 1..32; 0 for a filled point.
  uint32_t cameras = 0;
  // The marker in the solved pose of the frame, where the frame has one.
  bool solved = false;
  VtPoint solvedPoint;
};

// A point in the world, as the paths hold it.
typedef std::array<double, 3> MarkerPoint;

// Where a marker lies when the shape it made with its body's other markers
// (`partnersAtRef` and `targetAtRef`, three partners or more, seen together
// once) is moved onto the partners as they stand now: the rotation that
// best turns the one set onto the other (Horn's closed form), and the
// centroids' shift.
MarkerPoint rigidlyCarried(const std::vector<MarkerPoint>& partnersAtRef, const MarkerPoint& targetAtRef,
                           const std::vector<MarkerPoint>& partnersNow);

// A run of frames without a measured position, and what filled it.
struct MarkerGap {
  int marker = 0;  // id
  int first = 0;   // frames
  int last = 0;
  // Gap when no method could fill it.
  MarkerSampleState filledBy = MarkerSampleState::Gap;
  int length() const { return last - first + 1; }
};

// Gaps found and what became of them.
struct MarkerFillCounts {
  int gaps = 0;
  int spline = 0;
  int rigid = 0;
  int solve = 0;
  int left = 0;
};

// The paths of markers 1..count over the master set's frames first..last.
struct MarkerPaths {
  int first = 1;
  int last = 0;
  float frameRate = 30.0f;
  // Entry id - 1 for marker id; empty for an id with no solver position.
  std::vector<std::vector<MarkerPathSample>> paths;
  // Entry id - 1: the marker's body (equal numbers, one body), -1 for none.
  std::vector<int> bodies;
  // Entry id - 1: the marker's label (its name in the project, as the
  // exports write it); empty where none was gathered.
  std::vector<std::string> names;
  // Every gap between, before or after the measured samples of a path that
  // has any, in marker then frame order, after fillMarkerPaths.
  std::vector<MarkerGap> gaps;
  MarkerFillCounts counts;
};

// The label of marker id in the paths: its name, else "marker<id>".
std::string markerPathName(const MarkerPaths& paths, int id);

// Samples with at least this many rays are measured; with fewer there is
// no triangulated position (one ray leaves the depth to the solve).
constexpr int kMarkerPathMinRays = 2;

// Finds the gaps of every path (measured samples only count) and fills
// them with options' methods, each gap by the first method that can fill
// it whole, for the markers the fill applies to; without a fill the gaps
// are only listed. Fills positions, never measured samples.
void fillMarkerPaths(MarkerPaths& paths, const MarkerPathOptions& options);
// The low-pass over each run of placed samples of the markers the filter
// applies to. False, changing nothing, when the cut-off is not below half
// the frame rate or below lowestMarkerFilterHz (the reason on the
// process-wide chain).
bool filterMarkerPaths(MarkerPaths& paths, const MarkerPathOptions& options);
// Both, as the paths are computed for the window, the exports and the batch.
bool applyMarkerPathOptions(MarkerPaths& paths, const MarkerPathOptions& options);

// The lowest cut-off the filter takes at the frame rate: a hundredth of
// it. Far below that the filter's coefficients cancel in double precision
// and its gain at rest is no longer 1 (at 1e-6 Hz a path shrinks to 0; at
// a thousandth of the rate it is already off by a part in a million).
double lowestMarkerFilterHz(double frameRate);

// The fourth-order Butterworth low-pass, forwards and backwards, with the
// cut-off in Hz at the frame rate, over every run of x whose present
// entries are true, in place; a gap is never crossed and stays as it is.
// False when the cut-off is below lowestMarkerFilterHz or not below half
// the rate.
bool lowPassRuns(std::vector<double>& x, const std::vector<bool>& present, double cutoffHz, double frameRate);
