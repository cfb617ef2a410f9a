#pragma once
// Marker trajectories as the rest of a motion-capture pipeline reads them:
// C3D, the binary biomechanics standard (C3D.org's "The C3D File Format User
// Guide"), and TRC, OpenSim's tab-separated marker text. Both hold, for
// every frame of a take, one 3-D position per marker or a gap.
//
// Writers only: the program hands its triangulated paths on and never reads
// these files. Errors go to the process-wide chain; a save writes a
// temporary file beside the target and renames it over the target only
// when everything was written, so a failed save keeps the old file.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/VtStr.h"

// One frame of one marker, in the set's units.
struct VaTrajectorySample {
  bool valid = false;  // false: a gap, no position this frame
  float x = 0, y = 0, z = 0;
  // Mean distance of the point from the rays that made it, in the set's
  // units; 0 or less where it is not known.
  float residual = 0;
  // Bit c - 1 for camera c (1..7) whose ray made the point.
  uint8_t cameras = 0;
  // Not measured but filled in (interpolated): C3D writes its residual as 0.
  bool interpolated = false;
};

struct VaTrajectory {
  // Printable ASCII, neither empty nor with a blank at either end, at most
  // 127 characters (a C3D label array's width must fit a record).
  std::string label;
  std::string description;
  std::vector<VaTrajectorySample> samples;  // one per frame from firstFrame
};

struct VaTrajectorySet {
  int firstFrame = 1;
  float frameRate = 30.0f;
  // Seconds at the first frame (TRC's Time column).
  double startTime = 0.0;
  std::string units = "mm";
  // C3D's screen axes: the world axis shown to the right and upwards.
  std::string xScreen = "+X";
  std::string yScreen = "+Y";
  std::vector<VaTrajectory> trajectories;

  // The samples of the first trajectory (every one must have as many).
  int frameCount() const { return trajectories.empty() ? 0 : int(trajectories[0].samples.size()); }
};

// Whether the set can be written: the same frame count everywhere, labels
// as above, a positive finite frame rate, finite positions, frame numbers
// that fit 32 bits and at most 65535 markers. The reason goes to the
// process-wide chain.
bool VaCheckTrajectorySet(const VaTrajectorySet& set);

// C3D in Intel byte order with floating-point data (POINT:SCALE negative):
// groups POINT, ANALOG (no channels) and TRIAL, LABELS continued in LABELS2,
// LABELS3, ... past 255 markers, the frame count in POINT:FRAMES (as a
// float from 65535 frames) and in TRIAL:ACTUAL_START_FIELD/END_FIELD. A gap
// is written as zeros with a residual word of -1, an interpolated sample with
// a residual word of 0.
bool VaWriteC3D(std::ostream& out, const VaTrajectorySet& set);
// TRC ("PathFileType 4 (X/Y/Z)"): the header, the label and X1/Y1/Z1 rows,
// then one row per frame; a gap leaves its three fields empty. fileName
// goes on the first line.
bool VaWriteTRC(std::ostream& out, const VaTrajectorySet& set, const std::string& fileName);

bool VaSaveC3DFile(const VtStr& path, const VaTrajectorySet& set);
bool VaSaveTRCFile(const VtStr& path, const VaTrajectorySet& set);
