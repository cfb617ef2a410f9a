#pragma once
// Cameras solved from what they saw of a wand and an L-frame, without any
// window: the globs of each camera's frames go in, each camera's eleven DLT
// coefficients and lens record come out, with the figures an operator
// judges them by.
//
// Frames of the L-frame's range that show exactly its four markers, and
// frames of the wand's range that show exactly the wand's markers, are
// used; other frames of a camera are left out. Initial poses and focal
// lengths come from the L-frame where two cameras see it whole; else one
// camera that does, or the one that saw the wand most, and the camera
// sharing most wand frames with it are placed by their epipolar geometry
// (the focal length the one under which the wand keeps its length). The
// others come from the wand's ends triangulated by those placed (a linear
// resection with RANSAC). A bundle adjustment (Ceres; one block per wand
// frame, its centre and direction, the length held) then refines every
// camera and wand position. A last adjustment adds the L-frame's markers,
// fixed where the rig says, as every camera shows them (three of four are
// enough): they set the origin and the axes (y up) and, with the wand, the
// scale of the world, in inches. Without a camera that saw the L-frame
// whole, the world comes from its markers triangulated by the solved
// cameras, three of them off one line.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "capture/VhCalibration.h"
#include "toolkit/math/VtPoint.h"

// The rig, in millimetres.
struct CalibrationRig {
  // The wand's markers along it from its first one: two or three.
  std::vector<double> wandMm{0.0, 500.0};
  // The L-frame's four markers: three in a line and one off it.
  std::vector<VtPoint> lFrameMm{VtPoint(0, 0, 0), VtPoint(400, 0, 0), VtPoint(800, 0, 0), VtPoint(0, 0, 600)};

  // Empty when the rig can be solved with, else why not.
  std::string problem() const;
};

struct CalibrationSettings {
  CalibrationRig rig;
  // One radial coefficient K per camera, as the calibration file holds it;
  // off: no lens distortion.
  bool radialLens = false;
  // The principal point solved too; off, it stays at the picture's centre.
  bool solvePrincipalPoint = false;
  // The lens record's radial and tangential terms k1, k2, p1 and p2 (and k3
  // with solveK3), centred on the principal point, which is then solved
  // too; the calibration file's DISTORTION block. Takes the place of K. A
  // principal point the frames cannot fix, one the solve leaves far off the
  // picture's centre, is held at the centre with p1 and p2 at 0, and named.
  bool radialTangentialLens = false;
  bool solveK3 = false;
  // A camera seen on fewer wand frames than this is not solved.
  int minWandFrames = 30;
  // A result whose image error is above this, in RMS pixels, is warned of.
  double errorLimitPx = 0.5;
  // A result whose one-sigma uncertainty of a camera's centre (mm) or of
  // its optical axis (degrees) is above these is warned of too.
  double centreUncertaintyLimitMm = 15.0;
  double axisUncertaintyLimitDegrees = 0.25;
};

// One glob as the finder gives it: reference position (512 x 440, y down)
// and its pixel count.
struct CalibrationGlob {
  float x = 0.0f, y = 0.0f;
  int pixels = 0;
};

// A glob too near its picture's edge to be whole: its centre would be off.
// Frames of a camera that show one are not used.
bool calibrationGlobNearEdge(const CalibrationGlob& glob, int width, int height);

struct CalibrationInput {
  struct Camera {
    int width = 0, height = 0;  // of its pictures, pixels
    std::map<int, std::vector<CalibrationGlob>> frames;
  };
  std::vector<Camera> cameras;
  std::pair<int, int> lFrameFrames{1, 0};
  std::pair<int, int> wandFrames{1, 0};
};

// The L-frame's frames and the wand's of one range: the leading frames on
// which the scene stands still against those where it moves, or, without
// such a start, the first kLFrameFramesByDefault against the rest. The
// solve parts ranges given overlapping so.
const int kLFrameFramesByDefault = 30;
const int kMinStillFrames = 3;
void partCalibrationFrames(const CalibrationInput& input, std::pair<int, int>& lFrameFrames,
                           std::pair<int, int>& wandFrames);

// Where the solve stands; false asks it to stop. The text reads as the
// work dialog shows it ("Adjusting: pass 4, image error 0.061 px").
typedef std::function<bool(const std::string& text)> CalibrationProgress;

struct CalibrationResult {
  struct Camera {
    bool solved = false;
    int wandFrames = 0;    // the wand's frames it was solved with
    int lFrameFrames = 0;  // frames on which it saw the L-frame whole
    int lFrameMarkers = 0;  // the L-frame's markers it saw, whole or not, that placed the world
    double imageErrorPx = 0.0;  // RMS over its globs used
    double worldErrorMm = 0.0;  // that error at the volume's centre
    double focalPx = 0.0;
    VtPoint position;  // inches
    float coefficients[VhCalibration::kCoefficientCount] = {};
    float k = 0.0f;  // radial lens coefficient, as the calibration file holds it
    // The radial and tangential model's lens record (hasLens), and the
    // share of the picture (0 to 1) the wand's globs covered: the outer
    // terms are only as good as the corners the wand reached.
    bool hasLens = false;
    VtLensDistortion lens;
    double coverage = 0.0;
    // One sigma of the centre (mm, the root of the sum of its three
    // variances) and of the optical axis (degrees), from the adjustment's
    // covariance; HUGE_VAL where it could not be had.
    double centreUncertaintyMm = HUGE_VAL, axisUncertaintyDegrees = HUGE_VAL;
    bool uncertain = false;  // above the settings' limits
  };
  // True when the cameras of `solved` form a calibration (some may not).
  bool ok = false;
  bool stopped = false;
  std::vector<Camera> cameras;
  // The wand's length over every frame seen by two solved cameras or more,
  // triangulated from its globs; millimetres.
  double wandMeanMm = 0.0, wandStdMm = 0.0;
  int wandFramesMeasured = 0;
  // The frames and globs the solve used, the L-frame's and the wand's.
  int framesUsed = 0;
  int64_t globsUsed = 0;
  // The L-frame's markers as the solved cameras see them, inches.
  std::vector<VtPoint> lFrame;
  // What stopped the solve, or cameras left out, each once: "" for none.
  std::vector<std::string> errors;
  // The image error or the uncertainty of a solved camera above the
  // settings' limits.
  std::vector<std::string> warnings;
};

CalibrationResult solveCameras(const CalibrationInput& input, const CalibrationSettings& settings,
                               const CalibrationProgress& progress = CalibrationProgress());

// The solved cameras of the result into the calibration (sized to the
// result's cameras when smaller); the others stay as they were.
void applyCalibration(const CalibrationResult& result, VhCalibration& calibration);

// ---- Pinhole cameras and the program's DLT ----
// A pinhole camera in pixels of a width x height picture (y down, the
// centre of the top-left pixel at 0, 0, as OpenCV has it):
// x = (fx X + skew Y)/Z + cx, y = fy Y/Z + cy for camera coordinates R p + t,
// p in inches.
struct PinholeCamera {
  int width = 0, height = 0;
  double fx = 0, fy = 0, cx = 0, cy = 0, skew = 0;
  double rotation[3] = {0, 0, 0};  // Rodrigues vector
  double translation[3] = {0, 0, 0};
};
// The eleven DLT coefficients of the pinhole camera.
void pinholeToDlt(const PinholeCamera& camera, float coefficients[VhCalibration::kCoefficientCount]);
// The pinhole camera of a DLT (an RQ decomposition of its 3 x 3 block);
// false for a degenerate one.
bool dltToPinhole(const float coefficients[VhCalibration::kCoefficientCount], int width, int height,
                  PinholeCamera& camera);
