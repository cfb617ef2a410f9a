#pragma once
// Globs > Label Range and the batch's `label` step: the markers labelled in
// 3-D from the solved skeleton, over a range of the master set's frames.
//
// Each camera's globs become rays (the calibration's own rays); rays of
// different cameras that meet within the tolerance become 3-D points, a
// glob joining one point at most. Points are linked from frame to frame
// into trajectories, each predicted from its frames before. The skeleton's
// pose of the frame before (the first frame's own, solved from its labels,
// or its motion) predicts every marker, and points and markers are matched
// one to one at least total distance within a gate; a point that no marker
// explains is a ghost and keeps no label. A marker without a point gets the
// glob nearest to where its prediction projects in each camera, within a
// gate in pixels, so a marker one camera sees is labelled as well, and one
// that comes back after a gap of any length gets its label again. The
// labels go on the globs as Auto Id puts them, and each frame's pose is
// solved as Analyze does, so that the next frame has its prediction; a
// frame whose pose cannot be placed is named, and the frames after it are
// labelled from the last pose solved.
//
// The assignment is the project's auction assignment (VtAuctionAssignment,
// as Auto Id uses it): its candidate lists hold only the pairs within the
// gate, which a frame has a few of per marker, and it is optimal to within
// a hundredth of a unit, far below the gate.
#include <map>
#include <string>
#include <vector>

#include "road/RoadSteps.h"

namespace road {

struct LabelSettings {
  // Rays meet within this distance (world units, inches); 0 for the
  // default from the calibration (labelToleranceDefault).
  double tolerance = 0;
  // A point is a marker's only within this distance of its prediction;
  // 0 for kLabelGateTolerances tolerances, and at least kLabelMinGate.
  double gate = 0;
  // A marker's glob in one camera within this many pixels of where its
  // prediction projects.
  double pixelGate = 3.0;
};

const double kLabelGateTolerances = 6.0;
const double kLabelMinGate = 1.5;
// However far back the last pose lies, no gate is wider than this.
const double kLabelMaxGate = 9.0;
// The pose is placed from this many labelled markers or more.
const int kLabelMinMarkers = 3;

// Three times the calibration's image error limit (half a pixel), in world
// units at the distance of the cameras from the volume's centre: rays of
// one marker meet within it, rays of two markers seldom do.
double labelToleranceDefault(const RoadController& c);

// A 3-D point of a labelled frame: its marker (0 for a ghost) and cameras.
struct LabelledPoint {
  VtPoint position;
  int marker = 0;
  int cameras = 0;
};

struct LabelReport {
  // Per frame the points it found, for the 3D View.
  std::map<int, std::vector<LabelledPoint>> points;
  // The frames whose pose could not be placed, with the reason.
  std::vector<std::pair<int, std::string>> unplaced;
  long long ghostGlobs = 0;  // globs left without a label
};

// The settings the project holds (its tolerance; the rest as default).
LabelSettings projectLabelSettings(const RoadController& c);

// Labels every frame of the range after its first, whose labels it starts
// from; the result counts the frames worked on, the labels placed (ids),
// the frames solved and their errors; its warning names the frames whose
// pose could not be placed, in one message. The controller's current set
// and frame stay as they were.
Result labelRange(RoadController& c, FrameRange frames, const LabelSettings& settings,
                  const Progress& progress, LabelReport* report = nullptr);

}  // namespace road
