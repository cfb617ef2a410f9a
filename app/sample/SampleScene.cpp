#include "app/sample/SampleScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "app/sample/RecordedMotion.h"
#include "capture/VhCalibrationData.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

// Row-vector rotations in double precision: p · R.
struct Rotation {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Rotation times(const Rotation& a, const Rotation& b) {
  Rotation r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

// Turns a row vector by angle about axis (0 x, 1 y, 2 z), right-handed.
Rotation axisRotation(int axis, double angle) {
  Rotation r;
  const double c = std::cos(angle), s = std::sin(angle);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  r.m[i][i] = c;
  r.m[i][j] = s;
  r.m[j][i] = -s;
  r.m[j][j] = c;
  return r;
}

struct Vec {
  double x, y, z;
};

Vec rowTimes(const Vec& v, const Rotation& r) {
  return {v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0],
          v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1],
          v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2]};
}

Vec vec(const VtPoint& p) { return {p.x, p.y, p.z}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec scaled(const Vec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec plus(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec minus(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec unit(const Vec& a) { return scaled(a, 1.0 / std::sqrt(dot(a, a))); }

// Camera ring: distance from the y axis, eye height and the point looked at.
const double kRingRadius = 112.5;
const double kEyeHeight = 78.0;
const Vec kTarget{0.0, 33.0, 0.0};
const Vec kUp{0.0, 1.0, 0.0};
// Three cameras, or more than four, stand on two arcs of the ring facing
// the skeleton's front and back, at two heights: seen from its sides the
// legs' markers pass each other, and no camera there keeps blobs apart.
// Each arc spans this many degrees.
const double kArcSpread = 80.0;
const double kArcEyeHeights[2] = {60.0, 42.0};
// Focal length in pixels per pixel of image height: the skeleton fills
// about three quarters of the picture's height at any image size.
const double kFocalPerHeight = 1.5;
// The reference frame's DLT centre lies 36 units below the picture's
// centre row (256 against 440 / 2).
const double kCentreRowOffset = 256.0 - 220.0;

const double kPi = 3.14159265358979323846;

}  // namespace

bool parseSampleMotion(const char* word, SampleMotion* out) {
  const std::string w = word ? word : "";
  if (w != "swing" && w != "twist") return false;
  *out = w == "twist" ? SampleMotion::Twist : SampleMotion::Swing;
  return true;
}

bool parseSampleFigure(const char* word, SampleFigure* out) {
  const std::string w = word ? word : "";
  if (w != "small" && w != "full") return false;
  *out = w == "full" ? SampleFigure::Full : SampleFigure::Small;
  return true;
}

float SampleSettings::frameRate() const { return recorded ? recorded->frameRate : kFrameRate; }

SampleScene::SampleScene(const SampleSettings& settings) : settings_(settings) {
  buildSkeleton();
  buildCameras();
}

void SampleScene::buildSkeleton() {
  if (fullBody()) {
    buildFullBody();
    return;
  }
  sysVarNames_ = {"Pelvis translate X", "Pelvis translate Y", "Pelvis translate Z", "Pelvis rotate Y",
                  "Chest rotate X",     "LeftLeg rotate X",   "RightLeg rotate X"};
  if (settings_.motion == SampleMotion::Twist)
    sysVarNames_ = {"Pelvis translate X", "Pelvis translate Y", "Pelvis translate Z", "Pelvis rotate Z",
                    "Pelvis rotate Y",    "Pelvis rotate X",    "Chest rotate Z",     "Chest rotate Y",
                    "Chest rotate X",     "LeftLeg rotate Z",   "LeftLeg rotate Y",   "LeftLeg rotate X",
                    "RightLeg rotate Z",  "RightLeg rotate Y",  "RightLeg rotate X"};
  // Marker places found so that no two blobs come within 11 pixels in a
  // 160 x 120 picture of any of four cameras over the whole cycle. The
  // pelvis stands 30 inches above the floor, the feet's markers about 2
  // inches, the highest marker 64 inches at most: the 3-D views' first
  // picture, which looks from the floor's height at the origin, shows all
  // of it. The skeleton faces along z; its legs swing about x. The tips of
  // the chest and the legs are the far ends of their skins' blocks.
  bodies_ = {
      {"Pelvis",
       -1,
       VtPoint(0, 30, 0),
       {{1, 1}, {2, 2}, {3, 3}, {5, 4}},
       {VtPoint(-18.75f, 6, 0.75f), VtPoint(15.75f, 4.5f, 2.25f), VtPoint(-3, 6, 0)},
       VtPoint()},
      {"Chest",
       0,
       VtPoint(0, 7.5f, 0),
       {{4, 5}},
       {VtPoint(-16.5f, 22.5f, -2.25f), VtPoint(10.5f, 15.75f, -6.75f), VtPoint(9.75f, 25.5f, -2.25f)},
       VtPoint(0, 28, 0)},
      {"LeftLeg",
       0,
       VtPoint(-5.25f, -1.5f, 0),
       {{4, 6}},
       {VtPoint(-6, -4.5f, 2.25f), VtPoint(-4.5f, -15, 2.25f), VtPoint(-3, -27, 2.25f)},
       VtPoint(0, -28, 0)},
      {"RightLeg",
       0,
       VtPoint(5.25f, -1.5f, 0),
       {{4, 7}},
       {VtPoint(7.5f, -4.5f, -0.75f), VtPoint(6, -15, -0.75f), VtPoint(4.5f, -27, -0.75f)},
       VtPoint(0, -28, 0)},
  };
  if (settings_.motion == SampleMotion::Twist) {
    // Every joint turns about z, then y, then x: the bodies' transformation
    // order in the problem definition.
    bodies_[0].dofs = {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}};
    for (size_t b = 1; b < bodies_.size(); ++b) {
      const int first = 7 + 3 * int(b - 1);
      bodies_[b].dofs = {{6, first}, {5, first + 1}, {4, first + 2}};
    }
  }
  markerBody_.clear();
  markerIndexInBody_.clear();
  for (size_t b = 0; b < bodies_.size(); ++b)
    for (size_t k = 0; k < bodies_[b].markers.size(); ++k) {
      markerBody_.push_back(int(b));
      markerIndexInBody_.push_back(int(k));
    }
  // The chest's fourth marker is numbered last, so that the others keep
  // their ids.
  if (settings_.occlusion) {
    bodies_[1].markers.push_back(VtPoint(-7.5f, 9.75f, -5.25f));
    markerBody_.push_back(1);
    markerIndexInBody_.push_back(3);
  }
  markerCount_ = int(markerBody_.size());
  buildSmallSkin();
}

void SampleScene::buildFullBody() {
  figure_ = fullBodyFigure();
  bodies_ = figure_.bodies;
  sysVarNames_ = figure_.sysVarNames;
  markerBody_.clear();
  markerIndexInBody_.clear();
  std::vector<int> onBody(bodies_.size(), 0);
  for (const SampleMarker& m : figure_.markers) {
    markerBody_.push_back(m.body);
    markerIndexInBody_.push_back(onBody[size_t(m.body)]++);
  }
  markerCount_ = int(markerBody_.size());
}

const char* SampleScene::markerName(int m) const { return fullBody() ? figure_.markers[size_t(m)].name : ""; }

std::vector<int> SampleScene::transformationOrder(int body) const {
  return fullBody() ? figure_.orders[size_t(body)] : std::vector<int>();
}

namespace {

// Blocks that stay clear of the small figure's markers, so that the markers
// show on them from every side they are not hidden from.
struct SmallSkinBlock {
  const char* body;
  VtPoint low, high;
};
const SmallSkinBlock kSmallSkin[] = {
    {"Pelvis", VtPoint(-6, -3, -3), VtPoint(6, 4, 3)},
    {"Chest", VtPoint(-6, 1, -3.5f), VtPoint(6, 20, 3.5f)},
    {"Chest", VtPoint(-3, 21.5f, -3), VtPoint(3, 28, 3)},
    {"LeftLeg", VtPoint(-2, -28, -1.5f), VtPoint(1.5f, -1, 1.5f)},
    {"RightLeg", VtPoint(-1.5f, -28, -1.5f), VtPoint(2, -1, 1.5f)},
};

}  // namespace

void SampleScene::buildSmallSkin() {
  for (const SmallSkinBlock& block : kSmallSkin)
    for (size_t b = 0; b < bodies_.size(); ++b)
      if (std::strcmp(bodies_[b].name, block.body) == 0)
        figure_.skin.push_back(SampleSkinBlock{int(b), block.low, block.high});
}

std::vector<SampleOcclusion> sampleOcclusions(const SampleSettings& settings) {
  std::vector<SampleOcclusion> out;
  if (!settings.occlusion || settings.cameras < 2) return out;
  // Marker (from 0), first frame and length: the left foot (9) and right
  // foot (12) for 1 to 40 frames, the chest (5) for 3 to 100 and the pelvis
  // (2) for 45 to 70.
  static const int kRuns[][3] = {
      {8, 20, 1},   {8, 40, 3},  {8, 60, 5},  {8, 85, 8},    {8, 110, 10},  {8, 140, 15},  {8, 180, 25},
      {8, 230, 40}, {11, 25, 2}, {11, 50, 4}, {11, 80, 6},   {11, 120, 12}, {11, 160, 20}, {11, 210, 30},
      {4, 30, 50},  {4, 100, 3}, {4, 115, 8}, {4, 150, 100}, {4, 255, 20},  {1, 40, 45},   {1, 150, 70},
  };
  int k = 0;
  for (const auto& r : kRuns) {
    const int last = std::min(r[1] + r[2] - 1, settings.frames);
    if (r[1] <= last) out.push_back(SampleOcclusion{r[0], r[1], last, k % settings.cameras});
    ++k;
  }
  return out;
}

bool sampleMarkerSeen(const std::vector<SampleOcclusion>& occlusions, int marker, int frame, int camera) {
  for (const SampleOcclusion& o : occlusions)
    if (o.marker == marker && frame >= o.first && frame <= o.last && camera != o.seenBy) return false;
  return true;
}

const VtPoint& SampleScene::markerLocal(int m) const {
  return bodies_[size_t(markerBody_[size_t(m)])].markers[size_t(markerIndexInBody_[size_t(m)])];
}

std::vector<float> SampleScene::pose(int frame) const {
  if (fullBody()) {
    // A recorded motion loops when the take is longer than it.
    if (settings_.recorded && !settings_.recorded->poses.empty())
      return settings_.recorded->poses[size_t(frame - 1) % settings_.recorded->poses.size()];
    // A quarter stride in, so that the first frame shows the figure mid-stride.
    return fullBodyWalkPose(double(frame - 1) / SampleSettings::kFrameRate + 0.25);
  }
  // One cycle of the motion lasts two seconds, the default take; it starts
  // a quarter second in, so that the first frame is already turned.
  const double t = double(frame - 1) / SampleSettings::kFrameRate + 0.25;
  const double w = kPi * t;
  std::vector<float> values = {float(4.5 * std::sin(w)),        float(1.125 * std::sin(2.0 * w)),
                               float(-3.0 * std::sin(2.0 * w)), float(0.3 * std::sin(w)),
                               float(0.2 * std::sin(2.0 * w)),  float(0.35 * std::sin(w)),
                               float(-0.35 * std::sin(w))};
  if (settings_.motion == SampleMotion::Twist) {
    // Three turns of each joint at once, in phases of their own, none of
    // them small, so that a rotation order swapped anywhere shows. The
    // legs turn as mirror images and splay apart, so that no camera sees
    // their markers pass each other.
    const double splay = -(0.1 + 0.08 * std::sin(w + 0.4));
    values = {float(4.5 * std::sin(w)),
              float(1.125 * std::sin(2.0 * w)),
              float(-3.0 * std::sin(2.0 * w)),
              float(0.15 * std::sin(w + 0.7)),
              float(0.3 * std::sin(w + 1.4)),
              float(0.1 * std::sin(w + 2.1)),
              float(0.15 * std::sin(2.0 * w + 0.5)),
              float(0.12 * std::sin(w + 1.0)),
              float(0.15 * std::sin(2.0 * w)),
              float(splay),
              float(0.3 * std::sin(w + 1.1)),
              float(0.35 * std::sin(w)),
              float(-splay),
              float(-0.3 * std::sin(w + 1.1)),
              float(-0.35 * std::sin(w))};
  }
  for (float& v : values) v += 0.0f;  // no negative zeros in the files
  return values;
}

std::vector<VtPoint> SampleScene::markerPositions(const std::vector<float>& pose) const {
  return worldPoints(pose, false);
}

std::vector<VtPoint> SampleScene::tipPositions(const std::vector<float>& pose) const {
  return worldPoints(pose, true);
}

std::vector<SampleBodyPlace> SampleScene::bodyPlaces(const std::vector<float>& pose) const {
  // Each body's rotation is its parent's turned by its own, in its
  // transformation order; a translation moves along its current axis.
  std::vector<Rotation> rotations(bodies_.size());
  std::vector<Vec> origins(bodies_.size());
  std::vector<SampleBodyPlace> out(bodies_.size());
  for (size_t b = 0; b < bodies_.size(); ++b) {
    const SampleBody& body = bodies_[b];
    Rotation r;
    Vec t{0, 0, 0};
    if (body.parent >= 0) {
      r = rotations[size_t(body.parent)];
      t = origins[size_t(body.parent)];
    }
    t = plus(t, rowTimes(vec(body.base), r));
    for (const SampleDof& d : body.dofs) {
      const double a = pose[size_t(d.sysVar - 1)];
      if (d.code <= 3) {
        const double* axis = r.m[d.code - 1];
        t = plus(t, {a * axis[0], a * axis[1], a * axis[2]});
      } else {
        r = times(axisRotation(d.code - 4, a), r);
      }
    }
    rotations[b] = r;
    origins[b] = t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[b].rotation[i][j] = r.m[i][j];
    out[b].origin[0] = t.x;
    out[b].origin[1] = t.y;
    out[b].origin[2] = t.z;
  }
  return out;
}

std::vector<VtPoint> SampleScene::worldPoints(const std::vector<float>& pose, bool tips) const {
  // The bodies' places exactly as bodyPlaces poses them.
  const std::vector<SampleBodyPlace> places = bodyPlaces(pose);
  std::vector<Rotation> rotations(bodies_.size());
  std::vector<Vec> origins(bodies_.size());
  for (size_t b = 0; b < bodies_.size(); ++b) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) rotations[b].m[i][j] = places[b].rotation[i][j];
    origins[b] = {places[b].origin[0], places[b].origin[1], places[b].origin[2]};
  }
  std::vector<VtPoint> out;
  out.reserve(size_t(markerCount_));
  if (tips) {
    for (size_t b = 0; b < bodies_.size(); ++b) {
      const Vec w = plus(rowTimes(vec(bodies_[b].tip), rotations[b]), origins[b]);
      out.push_back(VtPoint(float(w.x), float(w.y), float(w.z)));
    }
    return out;
  }
  // In marker order, which is not always the bodies'.
  for (int m = 0; m < markerCount_; ++m) {
    const size_t b = size_t(markerBody_[size_t(m)]);
    const Vec w = plus(rowTimes(vec(markerLocal(m)), rotations[b]), origins[b]);
    out.push_back(VtPoint(float(w.x), float(w.y), float(w.z)));
  }
  return out;
}

namespace {

// The whole human walks a circle of 24 inches' radius and stands 69
// inches tall: its cameras stand evenly all round, farther out, at two
// heights in turn, looking at its hips' height, with a wider view.
const double kFullRingRadius = 170.0;
const double kFullEyeHeights[2] = {84.0, 60.0};
const Vec kFullTarget{0.0, 36.0, 0.0};
const double kFullFocalPerHeight = 1.4;

Vec fullBodyEye(int c, int n) {
  const double azimuth = 2.0 * kPi * c / n + kPi / 8.0;
  return {kFullRingRadius * std::cos(azimuth), kFullEyeHeights[c % 2], -kFullRingRadius * std::sin(azimuth)};
}

// Where camera c of n stands. One, two and four cameras keep their places
// on the ring's diagonals, so their takes stay as they have been made.
// On a stage, cameras stand evenly all around the figure, high and low by
// turns, so that some see it from its sides.
const double kStageEyeHeights[2] = {78.0, 42.0};

Vec stageCameraEye(int c, int n) {
  const double azimuth = 2.0 * kPi * c / n + kPi / 4.0;
  return {kRingRadius * std::cos(azimuth), kStageEyeHeights[c % 2], -kRingRadius * std::sin(azimuth)};
}

Vec cameraEye(int c, int n, bool stage) {
  if (stage) return stageCameraEye(c, n);
  if (n == 1 || n == 2 || n == 4) {
    const double azimuth = 2.0 * kPi * c / n + kPi / 4.0;
    return {kRingRadius * std::cos(azimuth), kEyeHeight, -kRingRadius * std::sin(azimuth)};
  }
  // Even cameras on the front arc, odd ones on the back arc, alternating
  // between the heights along each arc.
  const int arc = c % 2, k = c / 2, onArc = (n + 1 - arc) / 2;
  const double fraction = onArc == 1 ? 0.5 : double(k) / double(onArc - 1);
  const double degrees = (arc == 0 ? 90.0 : 270.0) + kArcSpread * (fraction - 0.5);
  const double azimuth = degrees * kPi / 180.0;
  return {kRingRadius * std::cos(azimuth), kArcEyeHeights[k % 2], -kRingRadius * std::sin(azimuth)};
}

}  // namespace

void SampleScene::buildCameras() {
  const int n = settings_.cameras;
  VhCalibrationData data;
  data.setCameraCount(n);
  eyes_.clear();
  forwards_.clear();
  const bool full = fullBody();
  const double focal = (full ? kFullFocalPerHeight : kFocalPerHeight) * settings_.height;
  const double fx = focal * 512.0 / settings_.width;
  const double fy = focal * 440.0 / settings_.height;
  for (int c = 0; c < n; ++c) {
    const Vec eye = full ? fullBodyEye(c, n) : cameraEye(c, n, settings_.stage);
    const Vec look = full ? kFullTarget : kTarget;
    // A blind camera looks out of the ring at the height of the point the
    // others look at.
    const Vec target = c + 1 == settings_.blindCamera ? Vec{2.0 * eye.x, look.y, 2.0 * eye.z} : look;
    const Vec forward = unit(minus(target, eye));
    eyes_.push_back(VtPoint(float(eye.x), float(eye.y), float(eye.z)));
    forwards_.push_back(VtPoint(float(forward.x), float(forward.y), float(forward.z)));
    const Vec right = unit(cross(forward, kUp));
    const Vec up = cross(right, forward);
    // x = 256 + u'/w and y = 256 - v'/w with u' = fx right·d,
    // v' = fy up·d + 36 forward·d and w = forward·d for d = p - eye; the
    // coefficients are scaled so that w's constant is 1.
    // With lenses the principal point moves from (256, 220) to the lens's
    // centre: x = cx + fx right·d / w, y = cy - fy up·d / w.
    const VtLensDistortion lens =
        settings_.lens ? sampleLens(c, settings_.width, settings_.height) : VtLensDistortion();
    Vec u = scaled(right, fx);
    Vec v = plus(scaled(up, fy), scaled(forward, kCentreRowOffset));
    if (settings_.lens) {
      u = plus(u, scaled(forward, lens.cx - 256.0));
      v = minus(v, scaled(forward, lens.cy - (256.0 - kCentreRowOffset)));
    }
    const double den = -dot(forward, eye);
    const double l[VhCalibrationData::kCoefficientCount] = {
        u.x / den,       u.y / den,       u.z / den,      -dot(u, eye) / den / 10.0,
        v.x / den,       v.y / den,       v.z / den,      -dot(v, eye) / den / 10.0,
        forward.x / den, forward.y / den, forward.z / den};
    for (int k = 0; k < VhCalibrationData::kCoefficientCount; ++k)
      data.setCoefficient(c, k, float(l[k]) + 0.0f);
    data.extraParameters(c).name.format("cam%d", c + 1);
    if (settings_.lens) data.extraParameters(c).setLens(lens);
  }
  calibration_ = VhCalibration(data);
}

VtLensDistortion sampleLens(int camera, int width, int height) {
  // One generator per camera, so that a camera's lens does not depend on
  // how many cameras the take has.
  std::mt19937 draw(uint32_t(20261229u + 7919u * uint32_t(camera)));
  auto uniform = [&draw](double low, double high) {
    return low + (high - low) * (double(draw()) / 4294967296.0);
  };
  const double focal = kFocalPerHeight * height;
  VtLensDistortion l;
  l.k1 = float(uniform(-0.3, 0.1));
  l.k2 = float(uniform(-0.05, 0.05));
  l.k3 = float(uniform(-0.01, 0.01));
  l.p1 = float(uniform(-0.002, 0.002));
  l.p2 = float(uniform(-0.002, 0.002));
  l.cx = float(256.0 + uniform(-0.03, 0.03) * 512.0);
  l.cy = float(256.0 - kCentreRowOffset + uniform(-0.03, 0.03) * 440.0);
  l.fx = float(focal * 512.0 / width);
  l.fy = float(focal * 440.0 / height);
  return l;
}

VtPoint SampleScene::cameraPosition(int camera) const {
  const Vec eye = fullBody() ? fullBodyEye(camera, settings_.cameras)
                             : cameraEye(camera, settings_.cameras, settings_.stage);
  return VtPoint(float(eye.x), float(eye.y), float(eye.z));
}

void SampleScene::project(const VtPoint& p, int camera, float& x, float& y) const {
  calibration_.projectPoint(p, camera, x, y);
}

void SampleScene::projectToPixel(const VtPoint& p, int camera, float& px, float& py) const {
  float x, y;
  project(p, camera, x, y);
  VtReferenceToImage(x, y, settings_.width, settings_.height, 0.0f, px, py);
}

bool SampleScene::insidePicture(float px, float py) const {
  return px >= 0.0f && px < float(settings_.width) && py >= 0.0f && py < float(settings_.height);
}

bool SampleScene::reachesPicture(float px, float py) const {
  const float reach = kBlobRadius + kBlobEdge / 2.0f;
  return px > -reach && px < float(settings_.width) + reach && py > -reach &&
         py < float(settings_.height) + reach;
}

std::string SampleLayout::report() const {
  char text[200];
  snprintf(text, sizeof text,
           "Closest blobs %.1f pixels apart; %d of %d blobs leave the picture.\n"
           "%d of %d blobs are cut by the picture's edge.\n",
           double(closest), blobsOutside, blobs, blobsCut, blobs);
  return text;
}

bool SampleScene::cutByEdge(float px, float py) const {
  const float reach = kBlobRadius + kBlobEdge / 2.0f;
  const bool whole = px - reach >= 0.0f && px + reach <= float(settings_.width) && py - reach >= 0.0f &&
                     py + reach <= float(settings_.height);
  return reachesPicture(px, py) && !whole;
}

bool SampleScene::inFront(const VtPoint& p, int camera) const {
  const VtPoint& e = eyes_[size_t(camera)];
  const VtPoint& f = forwards_[size_t(camera)];
  return (p.x - e.x) * f.x + (p.y - e.y) * f.y + (p.z - e.z) * f.z > 0.0f;
}

SampleLayout SampleScene::layout() const {
  std::vector<std::vector<VtPoint>> frames;
  for (int f = 1; f <= settings_.frames; ++f) frames.push_back(markerPositions(pose(f)));
  return layoutOf(frames);
}

SampleLayout SampleScene::layoutOf(const std::vector<std::vector<VtPoint>>& frames) const {
  SampleLayout out;
  out.closest = HUGE_VALF;
  for (size_t fi = 0; fi < frames.size(); ++fi) {
    const int f = int(fi) + 1;
    const std::vector<VtPoint>& world = frames[fi];
    const int markerCount = int(world.size());
    std::vector<float> px(world.size(), 0.0f), py(world.size(), 0.0f);
    std::vector<char> front(world.size(), 0);
    for (int c = 0; c < settings_.cameras; ++c) {
      for (int m = 0; m < markerCount; ++m) {
        projectToPixel(world[size_t(m)], c, px[size_t(m)], py[size_t(m)]);
        front[size_t(m)] = inFront(world[size_t(m)], c);
        ++out.blobs;
        if (!front[size_t(m)] || !insidePicture(px[size_t(m)], py[size_t(m)])) ++out.blobsOutside;
        if (front[size_t(m)] && cutByEdge(px[size_t(m)], py[size_t(m)])) ++out.blobsCut;
      }
      for (int a = 0; a < markerCount; ++a) {
        if (!front[size_t(a)] || !reachesPicture(px[size_t(a)], py[size_t(a)])) continue;
        for (int b = a + 1; b < markerCount; ++b) {
          if (!front[size_t(b)] || !reachesPicture(px[size_t(b)], py[size_t(b)])) continue;
          const float d = std::hypot(px[size_t(a)] - px[size_t(b)], py[size_t(a)] - py[size_t(b)]);
          if (d < out.closest) {
            out.closest = d;
            out.closestFrame = f;
            out.closestCamera = c;
            out.closestMarkers[0] = a;
            out.closestMarkers[1] = b;
          }
        }
      }
    }
  }
  return out;
}
