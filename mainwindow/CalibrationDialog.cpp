/*
 * Turns calibration settings into the dialog's texts and back, and turns a calibration result into
 * table rows, messages and a camera for the preview. Settings go out through the number formatters
 * and come back through parsers that refuse stray characters, so an untouched field reads back as
 * the value it was written from. The result functions keep no state and work from their arguments
 * alone. The preview works in inches while the rig is held in millimetres, so the L-frame is
 * converted before it is drawn from the rig.
 */
#include "mainwindow/CalibrationDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tracking/VhCameraPose.h"

namespace {

// Every number of the text, false when anything else is in it.
bool numbers(const std::string& text, std::vector<double>& out) {
  // Cleared first, so a caller can reuse one vector; empty text gives true with no numbers, and
  // callers must check the count.
  out.clear();
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double v = strtod(word.c_str(), &end);
    // strtod stops at the first character it can't use, so "12mm" is refused, and so are "inf" and
    // "nan", which it does parse.
    if (end != word.c_str() + word.size() || !std::isfinite(v)) return false;
    out.push_back(v);
  }
  return true;
}

// The second %c catches trailing text: "10-20" converts three items and passes, "10-20x" converts
// four and fails. Spaces around the dash are accepted, and out is untouched on failure.
bool range(const std::string& text, std::pair<int, int>& out) {
  int first = 0, last = 0;
  char dash = 0, rest = 0;
  if (sscanf(text.c_str(), " %d %c %d %c", &first, &dash, &last, &rest) != 3 || dash != '-' || first > last)
    return false;
  out = {first, last};
  return true;
}

// The shortest text that reads back as the value held (a double, or the
// float the L-frame is held as): six digits would round the project's rig
// at the first Apply the operator did not touch.
template <class T>
std::string shortest(T v, int most) {
  char text[40];
  // 1234.5678 as a double fails at 6 digits (1234.57) and 7 (1234.568), and returns at 8. The
  // limit ends the loop for a value that never compares equal.
  for (int digits = 6;; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, double(v));
    if (digits >= most || T(strtod(text, nullptr)) == v) return text;
  }
}
// 17 significant digits always bring a double back exactly, and 9 a float.
std::string number(double v) { return shortest(v, 17); }
std::string number(float v) { return shortest(v, 9); }

}  // namespace

CalibrationDialogFields CalibrationDialogFields::of(const CalibrationSettings& settings,
                                                    std::pair<int, int> lFrameFrames,
                                                    std::pair<int, int> wandFrames, int operation) {
  const CalibrationRig& rig = settings.rig;
  CalibrationDialogFields f;
  // The field starts with default distances; without the clear the rig's would be appended to
  // them.
  f.wand.clear();
  for (double d : rig.wandMm) f.wand += (f.wand.empty() ? "" : " ") + number(d);
  // Markers the rig lacks keep their default texts.
  for (size_t m = 0; m < 4 && m < rig.lFrameMm.size(); ++m)
    f.lFrame[m] = number(rig.lFrameMm[m].x) + " " + number(rig.lFrameMm[m].y) + " " + number(rig.lFrameMm[m].z);
  f.lFrameFrames = std::to_string(lFrameFrames.first) + "-" + std::to_string(lFrameFrames.second);
  f.wandFrames = std::to_string(wandFrames.first) + "-" + std::to_string(wandFrames.second);
  f.uncertaintyLimit =
      number(settings.centreUncertaintyLimitMm) + " " + number(settings.axisUncertaintyLimitDegrees);
  f.operation = std::to_string(operation);
  return f;
}

// Values are stored as each check passes, so after a false return the arguments may hold a mix of
// new and old; use them only on true.
bool CalibrationDialogFields::read(CalibrationSettings& settings, std::pair<int, int>& lFrameRange,
                                   std::pair<int, int>& wandRange, int& op, std::string& error) const {
  std::vector<double> v;
  if (!numbers(wand, v) || v.size() < 2 || v.size() > 3) {
    error = "The wand needs two or three distances, in mm.";
    return false;
  }
  settings.rig.wandMm = v;
  // Emptied because the markers are appended below; settings passed in may already hold four.
  settings.rig.lFrameMm.clear();
  for (int m = 0; m < 4; ++m) {
    if (!numbers(lFrame[m], v) || v.size() != 3) {
      error = "L-frame marker " + std::to_string(m + 1) + " needs x, y and z, in mm.";
      return false;
    }
    settings.rig.lFrameMm.push_back(VtPoint(float(v[0]), float(v[1]), float(v[2])));
  }
  // Asked only once wand and L-frame are both stored, since it judges the rig as a whole.
  const std::string problem = settings.rig.problem();
  if (!problem.empty()) {
    error = problem;
    return false;
  }
  if (!range(lFrameFrames, lFrameRange) || !range(wandFrames, wandRange)) {
    error = "The frames need FIRST-LAST, FIRST not after LAST.";
    return false;
  }
  // Parsed as a real number and then tested for being whole: "5.0" is accepted, "4.5" is not.
  if (!numbers(operation, v) || v.size() != 1 || v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > 5) {
    error = "The processing operation that finds globs is one of 1 to 5.";
    return false;
  }
  op = int(v[0]);
  if (!numbers(errorLimit, v) || v.size() != 1 || !(v[0] > 0)) {
    error = "The image error limit needs a number of pixels above 0.";
    return false;
  }
  settings.errorLimitPx = v[0];
  if (!numbers(uncertaintyLimit, v) || v.size() != 2 || !(v[0] > 0) || !(v[1] > 0)) {
    error = "The uncertainty limit needs millimetres and degrees, each above 0.";
    return false;
  }
  settings.centreUncertaintyLimitMm = v[0];
  settings.axisUncertaintyLimitDegrees = v[1];
  // The radial and tangential model takes the place of K.
  settings.radialTangentialLens = radialTangentialLens;
  // A k3 choice counts only together with the radial and tangential model.
  settings.solveK3 = radialTangentialLens && k3;
  settings.radialLens = radialLens && !radialTangentialLens;
  return true;
}

// Both ends are inclusive: a range equal to the take passes. With take 1-100, a wand range 50-120
// is reported; if both ranges fall outside, only the L-frame's is.
std::string calibrationFramesProblem(std::pair<int, int> lFrameFrames, std::pair<int, int> wandFrames,
                                     std::pair<int, int> take) {
  const std::pair<const char*, std::pair<int, int>> ranges[] = {{"L-frame", lFrameFrames},
                                                                {"wand", wandFrames}};
  for (const auto& [name, r] : ranges)
    if (r.first < take.first || r.second > take.second)
      return "The " + std::string(name) + "'s frames " + std::to_string(r.first) + "-" +
             std::to_string(r.second) + " are not all in the take, whose frames are " +
             std::to_string(take.first) + "-" + std::to_string(take.second) + ".";
  return "";
}

std::vector<std::string> calibrationTable(const CalibrationResult& result) {
  std::vector<std::string> rows{
      "Camera  Wand frames  Image error (px)  World error (mm)  Uncertainty (mm, deg)  "
      "Focal length (px)  Wand coverage  Position (in)"};
  // Column widths below follow the header's titles; change a title's length and both row formats
  // must change with it.
  char text[256];
  for (size_t c = 0; c < result.cameras.size(); ++c) {
    const CalibrationResult::Camera& cam = result.cameras[c];
    char uncertainty[64];
    // An infinite uncertainty, or one that is not a number, fails this test and prints as
    // "unknown". The " !" marks a camera that makes Apply ask first.
    if (cam.centreUncertaintyMm < HUGE_VAL && cam.axisUncertaintyDegrees < HUGE_VAL)
      snprintf(uncertainty, sizeof uncertainty, "%.1f %.3f%s", cam.centreUncertaintyMm,
               cam.axisUncertaintyDegrees, cam.uncertain ? " !" : "");
    else
      snprintf(uncertainty, sizeof uncertainty, "unknown");
    if (cam.solved)
      snprintf(text, sizeof text, "%6zu  %11d  %16.3f  %16.2f  %21s  %17.1f  %12.0f%%  %.1f %.1f %.1f", c + 1,
               cam.wandFrames, cam.imageErrorPx, cam.worldErrorMm, uncertainty, cam.focalPx,
               100.0 * cam.coverage, double(cam.position.x), double(cam.position.y), double(cam.position.z));
    else
      snprintf(text, sizeof text, "%6zu  %11d  %16s  %16s  %21s  %17s  %13s  %s", c + 1, cam.wandFrames, "-", "-",
               "-",
               "-", "-", "not calibrated");
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> calibrationMessages(const CalibrationResult& result) {
  std::vector<std::string> out;
  if (result.wandFramesMeasured > 0) {
    char text[160];
    snprintf(text, sizeof text, "Wand length %.2f mm, standard deviation %.3f mm over %d frames.",
             result.wandMeanMm, result.wandStdMm, result.wandFramesMeasured);
    out.push_back(text);
  }
  // Errors go before warnings, and a text found in both lists appears once, at its first place.
  for (const std::vector<std::string>* list : {&result.errors, &result.warnings})
    for (const std::string& m : *list)
      if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  if (result.stopped) out.push_back("Stopped: nothing was calibrated.");
  return out;
}

bool calibrationNeedsConfirmation(const CalibrationResult& result, double limitPx) {
  // Unsolved cameras don't ask, and an error exactly at the limit passes.
  for (const CalibrationResult::Camera& cam : result.cameras)
    if (cam.solved && (cam.imageErrorPx > limitPx || cam.uncertain)) return true;
  return false;
}

namespace {

const float kPreviewPi = 3.14159265358979f;
// Room about a camera for its glyph and its number, inches.
const float kPreviewMargin = 12.0f;
// The floor's grid is a foot.
const float kFloorStep = 12.0f;
// How steeply the view looks down: enough that cameras one behind the
// other on an arc seen from its end stand apart.
const float kPreviewElevationDegrees = 60.0f;

// A zero vector comes back as it is, avoiding a division by zero.
VtPoint unitOf(const VtPoint& v) {
  const float n = v.length();
  return n > 0 ? v / n : v;
}

// Round outwards to the floor's grid.
float floorDown(float v) { return std::floor(v / kFloorStep) * kFloorStep; }
// With the 12 inch step, 13 goes up to 24 and -13 up to -12, while floorDown takes -13 to -24.
float floorUp(float v) { return std::ceil(v / kFloorStep) * kFloorStep; }

// The middle of the widest gap between the cameras' bearings from the
// centre, radians about y (x towards z); with no camera a diagonal.
float widestGapBearing(const std::vector<VtPoint>& cameras, const VtPoint& centre) {
  std::vector<float> bearings;
  for (const VtPoint& p : cameras) {
    const float dx = p.x - centre.x, dz = p.z - centre.z;
    // A camera directly above or below the centre has no bearing and is left out.
    if (dx * dx + dz * dz > 1e-6f) bearings.push_back(std::atan2(dz, dx));
  }
  if (bearings.empty()) return kPreviewPi / 4;
  std::sort(bearings.begin(), bearings.end());
  float best = -1, bearing = 0;
  for (size_t i = 0; i < bearings.size(); ++i) {
    const float from = bearings[i];
    // The last gap wraps round to the first bearing. For -90, 0 and 90 degrees the gaps are 90, 90
    // and 180, so the view comes from 180; a single camera is viewed from the opposite side.
    const float to = i + 1 < bearings.size() ? bearings[i + 1] : bearings[0] + 2 * kPreviewPi;
    if (to - from > best) {
      best = to - from;
      bearing = from + (to - from) / 2;
    }
  }
  return bearing;
}

}  // namespace

VtCoordSystem CalibrationPreviewView::pose() const {
  // Up is rebuilt from back and right, because the stored up is the world's vertical and not
  // square to a tilted line of sight. An eye at the centre or straight above it would leave right
  // without a direction.
  const VtPoint back = unitOf(eye - centre);
  const VtPoint right = unitOf(VtCross(up, back));
  return VhCameraPoseFromAxes(right, VtCross(back, right), back, eye);
}

CalibrationPreviewView calibrationPreviewView(const std::vector<VtPoint>& cameras,
                                              const std::vector<VtPoint>& lFrame, float halfAngleDegrees) {
  // The rig and the floor under it (y = 0, a foot's grid past it), which
  // the view shows too.
  std::vector<VtPoint> rig(cameras);
  // Cameras must stay at the front of this list: the distance loop tells them from other points by
  // index.
  rig.insert(rig.end(), lFrame.begin(), lFrame.end());
  // The origin also guarantees a first point when both lists are empty.
  rig.push_back(VtPoint(0, 0, 0));
  VtPoint lo = rig[0], hi = rig[0];
  for (const VtPoint& p : rig)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  CalibrationPreviewView view;
  // One step of room is added before rounding: a rig reaching x = 30 gives 42, then 48.
  view.floorMinX = floorDown(lo.x - kFloorStep);
  view.floorMaxX = floorUp(hi.x + kFloorStep);
  view.floorMinZ = floorDown(lo.z - kFloorStep);
  view.floorMaxZ = floorUp(hi.z + kFloorStep);
  // The corners join after the bounds are taken, so they push the eye back without moving the
  // centre.
  for (float x : {view.floorMinX, view.floorMaxX})
    for (float z : {view.floorMinZ, view.floorMaxZ}) rig.push_back(VtPoint(x, 0, z));
  lo.y = std::min(lo.y, 0.0f);
  view.centre = (lo + hi) * 0.5f;

  const float bearing = widestGapBearing(cameras, view.centre);
  const float elevation = kPreviewElevationDegrees * kPreviewPi / 180;
  const VtPoint back(std::cos(elevation) * std::cos(bearing), std::sin(elevation),
                     std::cos(elevation) * std::sin(bearing));
  view.up = VtPoint(0, 1, 0);
  const VtPoint right = unitOf(VtCross(view.up, back)), up = VtCross(back, right);
  // Back along the line of sight until every point lies inside the cone,
  // a camera with room about it for its glyph and number.
  const float half = std::min(std::max(halfAngleDegrees, 5.0f), 85.0f) * kPreviewPi / 180;
  // The clamp to 5-85 degrees keeps this slope above zero and finite for the division below.
  const float slope = std::tan(half);
  float distance = 0;
  for (size_t i = 0; i < rig.size(); ++i) {
    const VtPoint d = rig[i] - view.centre;
    const float margin = i < cameras.size() ? kPreviewMargin : 0.0f;
    const float across = std::max(std::fabs(d.dot(right)), std::fabs(d.dot(up))) + margin;
    // A point fits when its sideways reach is at most slope times its depth before the eye. At
    // slope 1, a camera 10 towards the eye and 20 aside needs 10 + 12 + (20 + 12) = 54 inches.
    distance = std::max(distance, d.dot(back) + margin + across / slope);
  }
  view.eye = view.centre + back * distance;
  return view;
}

std::vector<VtPoint> calibrationPreviewLFrame(const CalibrationResult& result, const CalibrationRig& rig) {
  // Solved points are used only when there is one for each rig marker; otherwise the rig's are
  // scaled, 508 mm becoming 20 inches.
  if (result.lFrame.size() == rig.lFrameMm.size() && !result.lFrame.empty()) return result.lFrame;
  const float kMmPerInch = 25.4f;
  std::vector<VtPoint> out;
  for (const VtPoint& p : rig.lFrameMm) out.push_back(p / kMmPerInch);
  return out;
}
