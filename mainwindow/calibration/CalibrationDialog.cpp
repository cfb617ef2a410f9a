/*
 * Turns the dialog's text into calibration settings and a calibration's result back into text. The
 * fields start from a rig through of(), are edited as strings, and go through read(), which stops
 * at the first bad field and words the message for it. After a run, the table, the messages and
 * the confirmation test each work from the same CalibrationResult without changing it.
 */
#include "mainwindow/calibration/CalibrationDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Every number of the text, false when anything else is in it.
bool numbers(const std::string& text, std::vector<double>& out) {
  // Empty text succeeds with an empty list, so callers must check the count themselves.
  out.clear();
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double v = strtod(word.c_str(), &end);
    // strtod has to use up the whole word, which refuses "500mm"; "inf" and "nan" parse but are
    // refused as not finite.
    if (end != word.c_str() + word.size() || !std::isfinite(v)) return false;
    out.push_back(v);
  }
  return true;
}

bool range(const std::string& text, std::pair<int, int>& out) {
  int first = 0, last = 0;
  char dash = 0, rest = 0;
  // The fourth conversion is there to fail: "1-200" yields three items, while "1-200x" yields four
  // and is refused. Blanks around the dash are skipped.
  if (sscanf(text.c_str(), " %d %c %d %c", &first, &dash, &last, &rest) != 3 || dash != '-' || first > last)
    return false;
  out = {first, last};
  return true;
}

std::string number(double v) {
  char text[32];
  snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace

CalibrationDialogFields CalibrationDialogFields::of(const CalibrationRig& rig, std::pair<int, int> frames,
                                                    int operation) {
  CalibrationDialogFields f;
  // The default distances would otherwise stay in front of the rig's.
  f.wand.clear();
  for (double d : rig.wandMm) f.wand += (f.wand.empty() ? "" : " ") + number(d);
  // Markers the rig does not have keep their default text.
  for (size_t m = 0; m < 4 && m < rig.lFrameMm.size(); ++m)
    f.lFrame[m] = number(rig.lFrameMm[m].x) + " " + number(rig.lFrameMm[m].y) + " " + number(rig.lFrameMm[m].z);
  f.lFrameFrames = f.wandFrames = std::to_string(frames.first) + "-" + std::to_string(frames.second);
  f.operation = std::to_string(operation);
  return f;
}

bool CalibrationDialogFields::read(CalibrationSettings& settings, std::pair<int, int>& lFrameRange,
                                   std::pair<int, int>& wandRange, int& op, std::string& error) const {
  // Settings are filled as the checks pass, so after a false return they may be partly new and
  // must not be used.
  std::vector<double> v;
  if (!numbers(wand, v) || v.size() < 2 || v.size() > 3) {
    error = "The wand needs two or three distances, in mm.";
    return false;
  }
  settings.rig.wandMm = v;
  settings.rig.lFrameMm.clear();
  for (int m = 0; m < 4; ++m) {
    if (!numbers(lFrame[m], v) || v.size() != 3) {
      error = "L-frame marker " + std::to_string(m + 1) + " needs x, y and z, in mm.";
      return false;
    }
    settings.rig.lFrameMm.push_back(VtPoint(float(v[0]), float(v[1]), float(v[2])));
  }
  // The rig is judged as a whole, so this has to follow both the wand and the markers; an empty
  // text means no objection.
  const std::string problem = settings.rig.problem();
  if (!problem.empty()) {
    error = problem;
    return false;
  }
  if (!range(lFrameFrames, lFrameRange) || !range(wandFrames, wandRange)) {
    error = "The frames need FIRST-LAST, FIRST not after LAST.";
    return false;
  }
  // "5.0" passes and "2.5" does not, which keeps the conversion to int below exact.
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
  settings.radialLens = radialLens;
  return true;
}

std::vector<std::string> calibrationTable(const CalibrationResult& result) {
  std::vector<std::string> rows{
      "Camera  Wand frames  Image error (px)  World error (mm)  Focal length (px)  Position (in)"};
  char text[256];
  for (size_t c = 0; c < result.cameras.size(); ++c) {
    const CalibrationResult::Camera& cam = result.cameras[c];
    // Both row forms use the header's column widths, so a change to one must be made in all three.
    if (cam.solved)
      snprintf(text, sizeof text, "%6zu  %11d  %16.3f  %16.2f  %17.1f  %.1f %.1f %.1f", c + 1, cam.wandFrames,
               cam.imageErrorPx, cam.worldErrorMm, cam.focalPx, double(cam.position.x), double(cam.position.y),
               double(cam.position.z));
    else
      snprintf(text, sizeof text, "%6zu  %11d  %16s  %16s  %17s  %s", c + 1, cam.wandFrames, "-", "-", "-",
               "not calibrated");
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
  // Errors come before warnings, and a text found in both lists stays at its first place.
  for (const std::vector<std::string>* list : {&result.errors, &result.warnings})
    for (const std::string& m : *list)
      if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  if (result.stopped) out.push_back("Stopped: nothing was calibrated.");
  return out;
}

bool calibrationNeedsConfirmation(const CalibrationResult& result, double limitPx) {
  // An error equal to the limit does not ask, and unsolved cameras are passed over.
  for (const CalibrationResult::Camera& cam : result.cameras)
    if (cam.solved && cam.imageErrorPx > limitPx) return true;
  return false;
}
