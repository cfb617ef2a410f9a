#include "app/sample/SampleCalibrationTake.h"

#include <algorithm>
#include <cmath>

const VtPoint SampleCalibrationRig::kLFrameMm[kLFrameMarkers] = {
    VtPoint(0, 0, 0), VtPoint(400, 0, 0), VtPoint(800, 0, 0), VtPoint(0, 0, 600)};

namespace {

const double kPi = 3.14159265358979323846;
const double kWandLength = SampleCalibrationRig::kWandLengthMm / SampleCalibrationRig::kMillimetresPerInch;
// The wand's centre stays in this box, inches, where the cameras all look.
const double kReachX = 26.0, kReachZ = 26.0, kCentreY = 35.0, kReachY = 19.0;
// Its ends stay this much farther apart than the generator's blob limit.
const double kBlobMargin = 2.5;

struct Wand {
  double cx, cy, cz;
  double azimuth, elevation;
};

// Incommensurate periods, seconds: the centre sweeps the box and the wand
// turns through azimuth and elevation without repeating within a take.
Wand wandAt(double t) {
  Wand w;
  w.cx = kReachX * std::sin(2.0 * kPi * t / 7.3 + 0.4);
  w.cz = kReachZ * std::sin(2.0 * kPi * t / 5.1 + 1.1);
  w.cy = kCentreY + kReachY * std::sin(2.0 * kPi * t / 3.7);
  w.azimuth = 2.0 * kPi * t / 4.3;
  w.elevation = 1.2 * std::sin(2.0 * kPi * t / 6.1);
  return w;
}

std::vector<VtPoint> ends(const Wand& w) {
  const double h = kWandLength / 2.0;
  const double dx = std::cos(w.elevation) * std::cos(w.azimuth), dy = std::sin(w.elevation),
               dz = std::cos(w.elevation) * std::sin(w.azimuth);
  return {VtPoint(float(w.cx - h * dx), float(w.cy - h * dy), float(w.cz - h * dz)),
          VtPoint(float(w.cx + h * dx), float(w.cy + h * dy), float(w.cz + h * dz))};
}

// The closest the two ends come in any camera that shows both of them.
double closestApart(const SampleScene& scene, const std::vector<VtPoint>& p) {
  double closest = HUGE_VAL;
  for (int c = 0; c < scene.settings().cameras; ++c) {
    float ax, ay, bx, by;
    scene.projectToPixel(p[0], c, ax, ay);
    scene.projectToPixel(p[1], c, bx, by);
    if (!scene.inFront(p[0], c) || !scene.inFront(p[1], c) || !scene.reachesPicture(ax, ay) ||
        !scene.reachesPicture(bx, by))
      continue;
    closest = std::min(closest, std::hypot(double(ax - bx), double(ay - by)));
  }
  return closest;
}

}  // namespace

VtPoint sampleLFrameMarker(int m) {
  const VtPoint& mm = SampleCalibrationRig::kLFrameMm[m];
  const double s = SampleCalibrationRig::kMillimetresPerInch;
  return VtPoint(float(mm.x / s), float(mm.y / s), float(mm.z / s));
}

std::vector<VtPoint> sampleCalibrationMarkers(const SampleScene& scene, int frame) {
  if (frame <= SampleCalibrationRig::kLFrameFrames) {
    std::vector<VtPoint> out;
    for (int m = 0; m < SampleCalibrationRig::kLFrameMarkers; ++m) out.push_back(sampleLFrameMarker(m));
    return out;
  }
  const double t = double(frame - SampleCalibrationRig::kLFrameFrames - 1) / SampleSettings::kFrameRate;
  const Wand base = wandAt(t);
  const double wanted = SampleScene::kMinBlobDistance + kBlobMargin;
  // Turns tried in order until one keeps the ends apart; the best of them
  // when none does (the layout check then refuses the take).
  std::vector<VtPoint> best = ends(base);
  double bestApart = closestApart(scene, best);
  for (int k = 1; k < 64 && bestApart < wanted; ++k) {
    Wand w = base;
    w.azimuth += 0.41 * k;
    w.elevation = std::fmod(base.elevation + 0.23 * k + kPi / 2.0, kPi) - kPi / 2.0;
    const std::vector<VtPoint> p = ends(w);
    const double apart = closestApart(scene, p);
    if (apart > bestApart) {
      best = p;
      bestApart = apart;
    }
  }
  return best;
}
