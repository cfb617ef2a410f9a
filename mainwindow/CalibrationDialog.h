#pragma once
// What Tools > Calibrate Cameras shows and reads, without a toolkit: the
// dialog's fields as the operator types them (the wand's distances, the
// L-frame's four markers, the frames of each, the lens model, the
// processing operation, the image error limit), their check, and the
// result's table and messages. The Motif dialog shows these texts only.
#include <string>
#include <utility>
#include <vector>

#include "calibration/CameraCalibration.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

struct CalibrationDialogFields {
  std::string wand = "0 500";
  std::string lFrame[4] = {"0 0 0", "400 0 0", "800 0 0", "0 0 600"};
  std::string lFrameFrames;  // "first-last"
  std::string wandFrames;
  // The lens model: none, one radial K, or radial and tangential (k1, k2,
  // p1, p2, and k3 with k3) on a free principal point, which wins over K.
  bool radialLens = false;
  bool radialTangentialLens = false;
  bool k3 = false;
  std::string operation = "5";
  std::string errorLimit = "0.5";
  std::string uncertaintyLimit = "15 0.25";  // mm, degrees

  // The fields of the settings (rig, uncertainty limit) and the two ranges.
  static CalibrationDialogFields of(const CalibrationSettings& settings, std::pair<int, int> lFrameFrames,
                                    std::pair<int, int> wandFrames, int operation);

  // The settings, ranges and operation the fields give; false with the
  // operator's message ("The wand needs two or three distances, in mm.").
  bool read(CalibrationSettings& settings, std::pair<int, int>& lFrameFrames, std::pair<int, int>& wandFrames,
            int& operation, std::string& error) const;
};

// Why the ranges cannot be calibrated from a take of those frames, in one
// message, or "": each must lie inside the take.
std::string calibrationFramesProblem(std::pair<int, int> lFrameFrames, std::pair<int, int> wandFrames,
                                     std::pair<int, int> take);

// The result table: a header, then one row per camera (wand frames used,
// image error in RMS pixels, world error in mm at the volume's centre,
// focal length, position), fixed columns.
std::vector<std::string> calibrationTable(const CalibrationResult& result);
// The wand's length line, the errors and the warnings, each once, as the
// dialog shows them under its table.
std::vector<std::string> calibrationMessages(const CalibrationResult& result);
// Whether Apply asks first: some solved camera's image error is above the
// limit, or its uncertainty above the solve's.
bool calibrationNeedsConfirmation(const CalibrationResult& result, double limitPx);

// How the result's view looks at the rig before Apply: from outside the
// ring of cameras, above the floor, through the widest gap between them (no
// camera in front of the volume), far enough that every camera and the
// L-frame lie inside the view's cone. Inches, y up.
struct CalibrationPreviewView {
  VtPoint eye, centre, up;
  // The floor to draw under it, x and z.
  float floorMinX = 0.0f, floorMaxX = 0.0f, floorMinZ = 0.0f, floorMaxZ = 0.0f;

  // The eye's pose as a 3-D view's camera has it: rows right, up and back
  // (towards the eye), translated to the eye.
  VtCoordSystem pose() const;
};
// halfAngleDegrees: the view's narrower half angle.
CalibrationPreviewView calibrationPreviewView(const std::vector<VtPoint>& cameras,
                                              const std::vector<VtPoint>& lFrame, float halfAngleDegrees);
// The L-frame the view shows, inches: where the solved cameras see it, or,
// without that, where the rig says it lies.
std::vector<VtPoint> calibrationPreviewLFrame(const CalibrationResult& result, const CalibrationRig& rig);
