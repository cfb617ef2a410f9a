/*
 * Finds the focal length, radial lens term and pose of several cameras from frames of a moving
 * wand and an L-frame, and converts such cameras to and from DLT coefficients. A solve labels the
 * globs, places cameras first from the L-frame and then from the wand, and refines cameras and
 * wand positions together in two bundle adjustments, with outliers dropped in between. A rigid
 * move onto the L-frame comes last, just before the results are written. Lengths are in inches
 * inside the solve; globs stay in reference units until the lens term is applied, then become
 * pixels.
 */
#include "mainwindow/calibration/CameraCalibration.h"

#include <ceres/ceres.h>
#include <ceres/rotation.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <thread>

namespace {

// The rig is given in millimetres and the solve works in inches, so 254 mm becomes 10. Camera
// positions are reported in inches, while the wand's length and the world error are turned back
// into millimetres.
const double kMmPerInch = 25.4;
// The DLT's image centre, reference units.
const double kCentre = 256.0;
// Glob coordinates run over this range whatever the camera's resolution. A camera of 1024 by 880
// pixels therefore has two pixels per reference unit both ways.
const double kReferenceWidth = 512.0, kReferenceHeight = 440.0;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  // vsnprintf never writes past the buffer and always ends the text, so a message longer than 511
  // characters is cut short.
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(const V3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const V3& a) { return std::sqrt(dot(a, a)); }
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 v3(const VtPoint& p) { return {p.x, p.y, p.z}; }

// The distance itself in reference units, not its square.
double dist2(const CalibrationGlob& a, const CalibrationGlob& b) {
  return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// ---- The solve's camera: a pinhole in pixels with one focal length, the
// principal point and the radial K on reference coordinates. ----
struct SolveCamera {
  bool placed = false;
  double pose[6] = {0, 0, 0, 0, 0, 0};  // Rodrigues vector, translation
  double intrinsics[3] = {0, 0, 0};     // f, cx, cy in pixels
  double lens[1] = {0};                 // K
  double sx = 1, sy = 1;                // pixels per reference unit
  int width = 0, height = 0;
};

// A glob's reference position with the lens taken out, in pixels.
template <typename T>
void idealPixel(double x, double y, const T* lens, double sx, double sy, T& u, T& v) {
  // The lens term is applied to the measured glob, not to the projected point, so nothing has to
  // be inverted. With K = 1e-6 a glob 100 units right of the centre gets the scale 1 + 1e-6 *
  // 10000 = 1.01 and moves to 101 units; at two pixels per unit that is u = (256 + 101) * 2 = 714.
  const T dx = T(x - kCentre), dy = T(y - kCentre);
  const T scale = T(1.0) + lens[0] * (dx * dx + dy * dy);
  u = (T(kCentre) + dx * scale) * T(sx);
  v = (T(kCentre) + dy * scale) * T(sy);
}

// Templated so that Ceres can run it with its derivative type as well as with plain doubles. The
// pose's first three values turn the point and the last three shift it, in that order;
// projection() builds the same camera as a matrix and must agree with it.
template <typename T>
bool projectPixel(const T* pose, const T* intrinsics, const T* X, T& u, T& v) {
  T p[3];
  ceres::AngleAxisRotatePoint(pose, X, p);
  p[0] += pose[3];
  p[1] += pose[4];
  p[2] += pose[5];
  u = intrinsics[0] * p[0] / p[2] + intrinsics[1];
  v = intrinsics[0] * p[1] / p[2] + intrinsics[2];
  return true;
}

// A wand marker at `offset` inches along the wand from its first marker.
struct WandResidual {
  double x, y, sx, sy, offset;
  template <typename T>
  bool operator()(const T* pose, const T* intrinsics, const T* lens, const T* base, const T* direction,
                  T* residual) const {
    const T X[3] = {base[0] + T(offset) * direction[0], base[1] + T(offset) * direction[1],
                    base[2] + T(offset) * direction[2]};
    T u, v, ou, ov;
    projectPixel(pose, intrinsics, X, u, v);
    idealPixel(x, y, lens, sx, sy, ou, ov);
    residual[0] = ou - u;
    residual[1] = ov - v;
    return true;
  }
};

// One camera's view of one wand frame: its globs in the order of the
// wand's markers (reversed when `swapped`).
struct WandView {
  int camera;
  std::vector<CalibrationGlob> globs;
  bool swapped = false;
  bool used = true;
  const CalibrationGlob& glob(size_t m) const { return swapped ? globs[globs.size() - 1 - m] : globs[m]; }
};

// The wand is a base point and a unit direction, marker m lying at base + direction *
// wandInches[m]. This ties the markers to the rig's spacing in every frame. Both values mean
// something only while `placed` is set.
struct WandFrame {
  int frame;
  std::vector<WandView> views;
  double base[3] = {0, 0, 0};
  double direction[3] = {1, 0, 0};
  bool placed = false;
};

struct LFrameView {
  int camera;
  int frame;
  CalibrationGlob globs[4];  // in the rig's marker order
};

cv::Matx33d cameraMatrix(const SolveCamera& c) {
  return cv::Matx33d(c.intrinsics[0], 0, c.intrinsics[1], 0, c.intrinsics[0], c.intrinsics[2], 0, 0, 1);
}

// The 3x4 matrix from world inches to lens-free pixels. It is a snapshot: once adjust() or align()
// has changed a camera, it has to be built again.
cv::Matx34d projection(const SolveCamera& c) {
  cv::Matx33d R;
  cv::Rodrigues(cv::Vec3d(c.pose[0], c.pose[1], c.pose[2]), R);
  cv::Matx34d Rt;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) Rt(i, j) = R(i, j);
    Rt(i, 3) = c.pose[3 + i];
  }
  return cameraMatrix(c) * Rt;
}

cv::Point2d ideal(const SolveCamera& c, const CalibrationGlob& g) {
  double u, v;
  idealPixel(g.x, g.y, c.lens, c.sx, c.sy, u, v);
  return {u, v};
}

cv::Point2d projectWith(const cv::Matx34d& P, const V3& X) {
  const cv::Vec3d p = P * cv::Vec4d(X.x, X.y, X.z, 1.0);
  return {p[0] / p[2], p[1] / p[2]};
}

// The linear triangulation of a point seen by several cameras.
V3 triangulate(const std::vector<cv::Matx34d>& P, const std::vector<cv::Point2d>& x) {
  cv::Mat A(int(2 * P.size()), 4, CV_64F);
  for (size_t i = 0; i < P.size(); ++i)
    for (int j = 0; j < 4; ++j) {
      A.at<double>(int(2 * i), j) = x[i].x * P[i](2, j) - P[i](0, j);
      A.at<double>(int(2 * i + 1), j) = x[i].y * P[i](2, j) - P[i](1, j);
    }
  cv::Mat X;
  cv::SVD::solveZ(A, X);
  const double w = X.at<double>(3);
  return {X.at<double>(0) / w, X.at<double>(1) / w, X.at<double>(2) / w};
}

// The three markers of four that lie in a line, as indices: its two ends
// and its middle, then the one off it. Chooses the triple whose middle
// lies closest to the line of its ends, relative to their distance.
struct LineOfFour {
  int ends[2], middle, off;
  double straightness;
};
// Tries all twelve choices of an odd marker and a middle one. When no triple qualifies,
// straightness stays at HUGE_VAL, so callers must compare it with their own limit before using the
// indices. The two ends come in no particular order.
template <class Pos>
LineOfFour lineOfFour(const Pos& position) {
  LineOfFour best{{0, 1}, 2, 3, HUGE_VAL};
  for (int off = 0; off < 4; ++off) {
    int t[3], n = 0;
    for (int i = 0; i < 4; ++i)
      if (i != off) t[n++] = i;
    for (int m = 0; m < 3; ++m) {
      const int a = t[(m + 1) % 3], b = t[(m + 2) % 3], c = t[m];
      const double ax = position(a)[0], ay = position(a)[1], bx = position(b)[0], by = position(b)[1];
      const double cxp = position(c)[0], cyp = position(c)[1];
      const double len = std::hypot(bx - ax, by - ay);
      if (len <= 0) continue;
      // The middle must lie between the ends and near their line.
      const double along = ((cxp - ax) * (bx - ax) + (cyp - ay) * (by - ay)) / (len * len);
      if (along <= 0 || along >= 1) continue;
      // The cross product over the squared length is the middle's distance from the line as a
      // share of the line's length. For ends (0,0) and (10,0) and a middle at (4,0.1), `along` is
      // 0.4 and this is 1 / 100 = 0.01: straight enough for labelLFrame(), too crooked for
      // rigLayout().
      const double off2 = std::fabs((cxp - ax) * (by - ay) - (cyp - ay) * (bx - ax)) / (len * len);
      if (off2 < best.straightness) best = LineOfFour{{a, b}, c, off, off2};
    }
  }
  return best;
}

// The four indices point into `inches`, which keeps the order of the rig's own list. Globs
// labelled through them can therefore be paired with `inches` by index.
struct RigLayout {
  // Rig markers: the line's corner end (nearer the fourth), its far end,
  // its middle, the fourth.
  int corner, far, middle, off;
  std::vector<V3> inches;
  std::vector<double> wandInches;
};

bool rigLayout(const CalibrationRig& rig, RigLayout& out) {
  if (rig.lFrameMm.size() != 4) return false;
  out.inches.clear();
  for (const VtPoint& p : rig.lFrameMm) out.inches.push_back(v3(p) * (1.0 / kMmPerInch));
  // The rig's plane: project onto its two main directions.
  const V3 o = out.inches[0];
  auto pos3 = [&](int i) { return out.inches[size_t(i)]; };
  // The first axis points from marker 0 to the marker farthest from it, and the normal comes from
  // the largest cross product with that axis, which avoids a nearly parallel pair. Three markers
  // in a line and a fourth one always share a plane, so a valid rig loses nothing when flattened
  // to two coordinates.
  V3 e1{0, 0, 0};
  for (int i = 1; i < 4; ++i)
    if (norm(pos3(i) - o) > norm(e1)) e1 = pos3(i) - o;
  if (norm(e1) <= 0) return false;
  e1 = e1 * (1.0 / norm(e1));
  V3 normal{0, 0, 0};
  for (int i = 1; i < 4; ++i) {
    const V3 n = cross(e1, pos3(i) - o);
    if (norm(n) > norm(normal)) normal = n;
  }
  if (norm(normal) <= 1e-9) return false;
  const V3 e2 = cross(normal * (1.0 / norm(normal)), e1);
  auto pos = [&](int i) {
    const V3 d = pos3(i) - o;
    return std::array<double, 2>{dot(d, e1), dot(d, e2)};
  };
  const LineOfFour line = lineOfFour(pos);
  if (line.straightness > 1e-3) return false;
  const double d0 = norm(pos3(line.ends[0]) - pos3(line.off)), d1 = norm(pos3(line.ends[1]) - pos3(line.off));
  // With both ends equally far from the fourth marker, nothing would tell the corner from the far
  // end in a picture, so such a rig is refused. For markers at (0,0), (100,0), (300,0) and (0,200)
  // mm the ends lie 200 and about 361 mm from the fourth, and (0,0) becomes the corner.
  if (std::fabs(d0 - d1) < 1e-6 * (d0 + d1)) return false;
  out.corner = d0 < d1 ? line.ends[0] : line.ends[1];
  out.far = d0 < d1 ? line.ends[1] : line.ends[0];
  out.middle = line.middle;
  out.off = line.off;
  for (double mm : rig.wandMm) out.wandInches.push_back(mm / kMmPerInch);
  return true;
}

// A camera's four globs in the rig's marker order, or false when they do
// not show three in a line.
bool labelLFrame(const std::vector<CalibrationGlob>& globs, const RigLayout& rig, CalibrationGlob out[4]) {
  auto pos = [&](int i) { return std::array<double, 2>{globs[size_t(i)].x, globs[size_t(i)].y}; };
  const LineOfFour line = lineOfFour(pos);
  if (line.straightness > 0.02) return false;
  const double d0 = dist2(globs[size_t(line.ends[0])], globs[size_t(line.off)]);
  const double d1 = dist2(globs[size_t(line.ends[1])], globs[size_t(line.off)]);
  out[rig.corner] = globs[size_t(d0 < d1 ? line.ends[0] : line.ends[1])];
  out[rig.far] = globs[size_t(d0 < d1 ? line.ends[1] : line.ends[0])];
  out[rig.middle] = globs[size_t(line.middle)];
  out[rig.off] = globs[size_t(line.off)];
  return true;
}

// A wand's globs in marker order: two as they come; three with the middle
// one in the middle and the end nearer it first when the rig's first
// spacing is the shorter.
bool orderWand(std::vector<CalibrationGlob>& globs, const RigLayout& rig) {
  if (globs.size() == 2) return true;
  if (globs.size() != 3) return false;
  int middle = -1;
  double best = HUGE_VAL;
  for (int m = 0; m < 3; ++m) {
    const CalibrationGlob &a = globs[size_t((m + 1) % 3)], &b = globs[size_t((m + 2) % 3)];
    // The middle glob is the one whose farther neighbour is nearest. For globs at 0, 4 and 10
    // along a line these distances are 10, 6 and 10, so the one at 4 wins.
    const double far = std::max(dist2(globs[size_t(m)], a), dist2(globs[size_t(m)], b));
    if (far < best) best = far, middle = m;
  }
  std::vector<CalibrationGlob> ordered{globs[size_t((middle + 1) % 3)], globs[size_t(middle)],
                                       globs[size_t((middle + 2) % 3)]};
  // Offsets 0, 4 and 10 have the shorter spacing first, so the end nearer the middle glob must
  // come first too. With equal spacings the comparison carries no information; which end comes
  // first is then settled between cameras by triangulateWand().
  const bool firstShorter = rig.wandInches[1] - rig.wandInches[0] < rig.wandInches[2] - rig.wandInches[1];
  const bool nearFirst = dist2(ordered[0], ordered[1]) < dist2(ordered[2], ordered[1]);
  if (firstShorter != nearFirst) std::swap(ordered[0], ordered[2]);
  globs = ordered;
  return true;
}

bool nearEdge(const CalibrationGlob& g, const CalibrationInput::Camera& camera) {
  return calibrationGlobNearEdge(g, camera.width, camera.height);
}

// ---- The solve ----
class Solve {
 public:
  Solve(const CalibrationInput& input, const CalibrationSettings& settings, const CalibrationProgress& progress)
      : input_(input), settings_(settings), progress_(progress) {}

  CalibrationResult run();

 private:
  // Once the callback has returned false, stopped_ stays set and every later call returns false as
  // well. Without a callback the solve runs through.
  bool tell(const std::string& text) {
    if (progress_ && !progress_(text)) stopped_ = true;
    return !stopped_;
  }
  void collect();
  void placeFromLFrame();
  void triangulateWand(bool reassign);
  void placeFromWand(int c);
  bool adjust(bool robust);
  bool align();
  void dropOutliers();
  void report(CalibrationResult& result);
  // The result of a solve that stopped: the cameras' frame counts, the
  // reason (none when asked to stop) after the errors so far.
  CalibrationResult& failed(CalibrationResult& result, const std::string& why) {
    if (!why.empty() && !stopped_) errors_.push_back(why);
    result.stopped = stopped_;
    result.errors = errors_;
    result.cameras.assign(cams_.size(), CalibrationResult::Camera());
    for (size_t c = 0; c < cams_.size(); ++c) {
      result.cameras[c].wandFrames = wandFrameCount_[c];
      result.cameras[c].lFrameFrames = lframeFrameCount_[c];
    }
    return result;
  }
  // The distance between the outer markers. CalibrationRig::problem() has made sure that the
  // offsets rise, so it is positive.
  double wandLength() const { return rig_.wandInches.back() - rig_.wandInches.front(); }

  const CalibrationInput& input_;
  const CalibrationSettings& settings_;
  const CalibrationProgress& progress_;
  RigLayout rig_;
  std::vector<SolveCamera> cams_;
  std::vector<WandFrame> wand_;
  std::vector<LFrameView> lframe_;
  std::vector<int> wandFrameCount_, lframeFrameCount_;
  std::vector<char> active_;  // cameras taking part
  int pass_ = 0;
  // The camera whose pose adjust() holds still, or -1 before one is chosen.
  int reference_ = -1;
  bool stopped_ = false;
  std::vector<std::string> errors_;
};

void Solve::collect() {
  const size_t n = input_.cameras.size();
  cams_.assign(n, SolveCamera());
  wandFrameCount_.assign(n, 0);
  lframeFrameCount_.assign(n, 0);
  std::map<int, WandFrame> frames;
  const size_t wandCount = rig_.wandInches.size();
  for (size_t c = 0; c < n; ++c) {
    const CalibrationInput::Camera& camera = input_.cameras[c];
    SolveCamera& s = cams_[c];
    s.width = camera.width;
    s.height = camera.height;
    s.sx = camera.width / kReferenceWidth;
    s.sy = camera.height / kReferenceHeight;
    // The principal point starts at the picture's centre and the lens term at zero, so until the
    // first adjustment ideal() merely scales a glob to pixels.
    s.intrinsics[1] = camera.width / 2.0;
    s.intrinsics[2] = camera.height / 2.0;
    for (const auto& [frame, globs] : camera.frames) {
      // One glob near the edge discards this camera's whole frame, because the markers are told
      // apart only by looking at the complete set.
      if (std::any_of(globs.begin(), globs.end(), [&](const CalibrationGlob& g) { return nearEdge(g, camera); }))
        continue;
      // Both frame ranges include their last frame. The wand has two or three markers, so a set of
      // four globs can never be taken for it, even where the ranges overlap.
      if (frame >= input_.lFrameFrames.first && frame <= input_.lFrameFrames.second && globs.size() == 4) {
        LFrameView view{int(c), frame, {}};
        if (labelLFrame(globs, rig_, view.globs)) {
          lframe_.push_back(view);
          ++lframeFrameCount_[c];
        }
      } else if (frame >= input_.wandFrames.first && frame <= input_.wandFrames.second &&
                 globs.size() == wandCount) {
        WandView view{int(c), globs};
        if (!orderWand(view.globs, rig_)) continue;
        WandFrame& f = frames[frame];
        f.frame = frame;
        f.views.push_back(view);
        ++wandFrameCount_[c];
      }
    }
  }
  for (auto& [frame, f] : frames)
    if (f.views.size() >= 2) wand_.push_back(f);
}

// Each camera that sees the L-frame whole: its focal length and pose from
// the L-frame's four markers, the focal length searched for the smallest
// image error of a planar pose.
void Solve::placeFromLFrame() {
  std::vector<cv::Point3d> object;
  for (const V3& p : rig_.inches) object.push_back({p.x, p.y, p.z});
  for (size_t c = 0; c < cams_.size(); ++c) {
    if (!active_[c] || lframeFrameCount_[c] == 0) continue;
    SolveCamera& cam = cams_[c];
    std::vector<cv::Point2d> image(4, cv::Point2d(0, 0));
    int views = 0;
    for (const LFrameView& v : lframe_) {
      if (v.camera != int(c)) continue;
      ++views;
      // While the lens term is zero this is a plain average in pixels over the camera's L-frame
      // views. It lowers the noise, provided that the L-frame and camera stay still throughout the
      // range.
      for (int m = 0; m < 4; ++m) image[size_t(m)] += ideal(cam, v.globs[m]);
    }
    for (cv::Point2d& p : image) p *= 1.0 / views;
    auto fit = [&](double f, cv::Vec3d& r, cv::Vec3d& t) {
      const cv::Matx33d K(f, 0, cam.intrinsics[1], 0, f, cam.intrinsics[2], 0, 0, 1);
      // SQPnP finds the global minimum for these four points (IPPE refuses
      // three of them in a line); the iterative refinement polishes it.
      if (!cv::solvePnP(object, image, K, cv::noArray(), r, t, false, cv::SOLVEPNP_SQPNP)) return HUGE_VAL;
      cv::solvePnP(object, image, K, cv::noArray(), r, t, true, cv::SOLVEPNP_ITERATIVE);
      std::vector<cv::Point2d> back;
      cv::projectPoints(object, r, t, K, cv::noArray(), back);
      double e = 0;
      for (size_t i = 0; i < 4; ++i) e += std::pow(cv::norm(back[i] - image[i]), 2);
      // A pose that puts the rig's origin behind the camera can still reproject well, so it is
      // given an infinite error and can never win the search.
      return t[2] > 0 ? e : HUGE_VAL;
    };
    double bestF = 0, bestE = HUGE_VAL;
    // Steps of 2 per cent from 0.2 to 10 times the picture height, close to 200 trials. Equal
    // steps in the logarithm give short and long focal lengths the same relative precision, and
    // the coarse sweep keeps the refinement below from settling in a wrong local minimum.
    for (double lf = std::log(0.2); lf <= std::log(10.0); lf += 0.02) {
      cv::Vec3d r, t;
      const double f = std::exp(lf) * cam.height;
      const double e = fit(f, r, t);
      if (e < bestE) bestE = e, bestF = f;
    }
    if (!(bestE < HUGE_VAL)) continue;
    // Golden-section refinement around the best step.
    double a = bestF * std::exp(-0.02), b = bestF * std::exp(0.02);
    // Each round keeps about 61.8 per cent of the interval, so forty rounds shrink it by a factor
    // of more than a hundred million. The pose is then fitted once more at the final focal length,
    // since the search keeps only the focal length.
    for (int i = 0; i < 40; ++i) {
      cv::Vec3d r, t;
      const double m1 = b - (b - a) * 0.618, m2 = a + (b - a) * 0.618;
      if (fit(m1, r, t) < fit(m2, r, t))
        b = m2;
      else
        a = m1;
    }
    cv::Vec3d r, t;
    cam.intrinsics[0] = (a + b) / 2;
    fit(cam.intrinsics[0], r, t);
    for (int k = 0; k < 3; ++k) cam.pose[k] = r[k], cam.pose[3 + k] = t[k];
    cam.placed = true;
  }
}

// Every wand frame seen by two placed cameras: the order of each camera's
// globs agreed with the first camera's (the ends of a wand look alike),
// then its markers triangulated.
void Solve::triangulateWand(bool reassign) {
  std::vector<cv::Matx34d> P(cams_.size());
  // Cameras without a pose keep a zero matrix here, which is never read because `seen` takes
  // placed cameras only.
  for (size_t c = 0; c < cams_.size(); ++c)
    if (cams_[c].placed) P[c] = projection(cams_[c]);
  const size_t markers = rig_.wandInches.size();
  for (WandFrame& f : wand_) {
    std::vector<WandView*> seen;
    for (WandView& v : f.views)
      if (v.used && cams_[size_t(v.camera)].placed && active_[size_t(v.camera)]) seen.push_back(&v);
    f.placed = false;
    if (seen.size() < 2) continue;
    if (reassign) {
      const WandView& first = *seen[0];
      for (size_t i = 1; i < seen.size(); ++i) {
        WandView& v = *seen[i];
        double error[2] = {0, 0};
        // The right pairing gives rays that nearly meet, so its triangulated points fall back
        // close to the globs in both pictures. The errors of all markers are summed for each
        // order, and on a tie the globs stay as they came.
        for (int s = 0; s < 2; ++s) {
          v.swapped = s == 1;
          for (size_t m = 0; m < markers; ++m) {
            const std::vector<cv::Matx34d> pair{P[size_t(first.camera)], P[size_t(v.camera)]};
            const std::vector<cv::Point2d> x{ideal(cams_[size_t(first.camera)], first.glob(m)),
                                             ideal(cams_[size_t(v.camera)], v.glob(m))};
            const V3 X = triangulate(pair, x);
            error[s] += cv::norm(projectWith(pair[0], X) - x[0]) + cv::norm(projectWith(pair[1], X) - x[1]);
          }
        }
        v.swapped = error[1] < error[0];
      }
    }
    std::vector<V3> X(markers);
    for (size_t m = 0; m < markers; ++m) {
      std::vector<cv::Matx34d> Ps;
      std::vector<cv::Point2d> xs;
      for (WandView* v : seen) {
        Ps.push_back(P[size_t(v->camera)]);
        xs.push_back(ideal(cams_[size_t(v->camera)], v->glob(m)));
      }
      X[m] = triangulate(Ps, xs);
    }
    const V3 d = X.back() - X.front();
    // Written as a negation so that a NaN from a failed triangulation is turned away along with a
    // zero length.
    if (!(norm(d) > 0)) continue;
    const V3 u = d * (1.0 / norm(d));
    // The base where the measured centre would put it with the rig's length.
    V3 centre{0, 0, 0};
    // Each marker gives its own estimate of the base, and their mean keeps the wand centred. With
    // offsets 0 and 20 and points measured at 0 and 21 along the wand, the estimates are 0 and 1,
    // so the base lands at 0.5 and the wand spans 0.5 to 20.5.
    for (size_t m = 0; m < markers; ++m) centre = centre + X[m] - u * rig_.wandInches[m];
    centre = centre * (1.0 / markers);
    f.base[0] = centre.x, f.base[1] = centre.y, f.base[2] = centre.z;
    f.direction[0] = u.x, f.direction[1] = u.y, f.direction[2] = u.z;
    f.placed = true;
  }
}

// A camera that does not see the L-frame: its pose from the placed wand
// frames it sees, by PnP with RANSAC over both orders of its globs and a
// few focal lengths around the placed cameras'.
void Solve::placeFromWand(int c) {
  SolveCamera& cam = cams_[size_t(c)];
  std::vector<double> focalPerHeight;
  for (const SolveCamera& s : cams_)
    if (s.placed) focalPerHeight.push_back(s.intrinsics[0] / s.height);
  if (focalPerHeight.empty()) return;
  // The median keeps one badly solved camera from spoiling the guess. Focal lengths of 1.2, 1.3
  // and 2.0 picture heights give 1.3, which is 624 pixels for a picture 480 high.
  std::nth_element(focalPerHeight.begin(), focalPerHeight.begin() + long(focalPerHeight.size() / 2),
                   focalPerHeight.end());
  const double guess = focalPerHeight[focalPerHeight.size() / 2] * cam.height;
  std::vector<cv::Point3d> object;
  std::vector<cv::Point2d> image;
  const size_t markers = rig_.wandInches.size();
  for (const WandFrame& f : wand_) {
    if (!f.placed) continue;
    for (const WandView& v : f.views) {
      if (v.camera != c) continue;
      std::vector<V3> X;
      for (size_t m = 0; m < markers; ++m)
        X.push_back(V3{f.base[0], f.base[1], f.base[2]} +
                    V3{f.direction[0], f.direction[1], f.direction[2]} * rig_.wandInches[m]);
      for (size_t m = 0; m < markers; ++m)
        for (size_t g : {m, markers - 1 - m}) {
          object.push_back({X[m].x, X[m].y, X[m].z});
          image.push_back(ideal(cam, v.globs[g]));
        }
    }
  }
  if (object.size() < 12) return;
  int bestInliers = 0;
  // The focal length is only picked from these seven trials, by the number of inliers, and
  // adjust() refines it later. The inlier limit grows with the picture: 2 pixels at a height of
  // 240, 4 at 480.
  for (double scale : {0.5, 0.7, 0.85, 1.0, 1.2, 1.4, 2.0}) {
    const double f = guess * scale;
    const cv::Matx33d K(f, 0, cam.intrinsics[1], 0, f, cam.intrinsics[2], 0, 0, 1);
    cv::Vec3d r, t;
    std::vector<int> inliers;
    if (!cv::solvePnPRansac(object, image, K, cv::noArray(), r, t, false, 500, 2.0 * cam.height / 240.0, 0.999,
                            inliers, cv::SOLVEPNP_AP3P))
      continue;
    if (int(inliers.size()) > bestInliers) {
      bestInliers = int(inliers.size());
      cam.intrinsics[0] = f;
      for (int k = 0; k < 3; ++k) cam.pose[k] = r[k], cam.pose[3 + k] = t[k];
    }
  }
  // Half the candidates are the wrong order of the globs.
  cam.placed = bestInliers >= int(object.size() / 4);
}

class ProgressCallback : public ceres::IterationCallback {
 public:
  ProgressCallback(Solve* solve, std::function<bool(int, double)> tell) : tell_(std::move(tell)) { (void)solve; }
  ceres::CallbackReturnType operator()(const ceres::IterationSummary& s) override {
    return tell_(s.iteration, s.cost) ? ceres::SOLVER_CONTINUE : ceres::SOLVER_ABORT;
  }

 private:
  std::function<bool(int, double)> tell_;
};

// Refines the cameras and wand frames in place. Ceres holds pointers into cams_ and wand_, so
// neither vector may be resized while the problem exists. The Huber loss of the robust run makes
// errors beyond 2 pixels count linearly, not squared, which lets a few wrong globs survive without
// dragging the cameras along.
bool Solve::adjust(bool robust) {
  ceres::Problem::Options options;
  options.manifold_ownership = ceres::TAKE_OWNERSHIP;
  ceres::Problem problem(options);
  int observations = 0;
  auto loss = [&]() -> ceres::LossFunction* { return robust ? new ceres::HuberLoss(2.0) : nullptr; };
  for (WandFrame& f : wand_) {
    if (!f.placed) continue;
    bool any = false;
    for (const WandView& v : f.views) {
      const SolveCamera& cam = cams_[size_t(v.camera)];
      if (!v.used || !cam.placed || !active_[size_t(v.camera)]) continue;
      for (size_t m = 0; m < rig_.wandInches.size(); ++m) {
        const CalibrationGlob& g = v.glob(m);
        auto* cost = new ceres::AutoDiffCostFunction<WandResidual, 2, 6, 3, 1, 3, 3>(
            new WandResidual{g.x, g.y, cam.sx, cam.sy, rig_.wandInches[m]});
        SolveCamera& c = cams_[size_t(v.camera)];
        // The problem takes ownership of the cost and loss objects, so they are not deleted here,
        // and a new loss is made for every block.
        problem.AddResidualBlock(cost, loss(), c.pose, c.intrinsics, c.lens, f.base, f.direction);
        ++observations;
        any = true;
      }
    }
    // The sphere keeps the direction at unit length while it turns, and with it the wand's true
    // size. The manifold may be set only on a block that a residual has already added, hence the
    // `any` test.
    if (any) problem.SetManifold(f.direction, new ceres::SphereManifold<3>());
  }
  if (observations == 0) return false;
  for (SolveCamera& c : cams_) {
    if (!c.placed || !problem.HasParameterBlock(c.lens)) continue;
    if (!settings_.radialLens) problem.SetParameterBlockConstant(c.lens);
    // A wand's volume says little of where the optical axis meets the
    // picture, and what it says trades against the camera's turn: the
    // principal point stays at the picture's centre unless asked for.
    if (!settings_.solvePrincipalPoint)
      problem.SetManifold(c.intrinsics, new ceres::SubsetManifold(3, {1, 2}));
  }
  // The wand fixes the scale but not where the cameras stand: one camera
  // placed by the L-frame holds its pose, and the L-frame moves them all
  // afterwards (align).
  if (reference_ >= 0 && problem.HasParameterBlock(cams_[size_t(reference_)].pose))
    problem.SetParameterBlockConstant(cams_[size_t(reference_)].pose);

  ceres::Solver::Options so;
  // Each residual touches one camera and one wand frame, so eliminating the wand unknowns first
  // leaves a small dense system for the cameras.
  so.linear_solver_type = ceres::DENSE_SCHUR;
  so.max_num_iterations = 200;
  so.function_tolerance = 1e-14;
  so.gradient_tolerance = 1e-14;
  so.parameter_tolerance = 1e-12;
  // hardware_concurrency() may return 0 when the count is unknown, which becomes one thread;
  // sixteen become four.
  so.num_threads = int(std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
  so.logging_type = ceres::SILENT;
  ProgressCallback callback(this, [&](int iteration, double cost) {
    ++pass_;
    (void)iteration;
    // Ceres' cost is half the sum of squares. A hundred globs each 0.5 px off cost 12.5, and
    // sqrt(2 * 12.5 / 100) gives 0.5 back. In the robust run large errors are damped, so the
    // figure can read lower than the plain one. pass_ counts on through both adjustments.
    return tell(format("Adjusting: pass %d, image error %.3f px", pass_, std::sqrt(2.0 * cost / observations)));
  });
  so.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(so, &problem, &summary);
  return !stopped_ && summary.IsSolutionUsable();
}

// Globs far off their solved positions (a wand end taken for the other, a
// stray reflection) leave the adjustment; each wand view is put back in the
// order its camera agrees with best.
void Solve::dropOutliers() {
  const size_t markers = rig_.wandInches.size();
  for (WandFrame& f : wand_) {
    if (!f.placed) continue;
    for (WandView& v : f.views) {
      const SolveCamera& cam = cams_[size_t(v.camera)];
      if (!cam.placed || !active_[size_t(v.camera)]) continue;
      double error[2] = {0, 0};
      for (int s = 0; s < 2; ++s) {
        v.swapped = s == 1;
        for (size_t m = 0; m < markers; ++m) {
          double r[2];
          const CalibrationGlob& g = v.glob(m);
          WandResidual{g.x, g.y, cam.sx, cam.sy, rig_.wandInches[m]}(cam.pose, cam.intrinsics, cam.lens, f.base,
                                                                      f.direction, r);
          // The worst marker decides, so a single stray glob is enough to drop the whole view.
          error[s] = std::max(error[s], std::hypot(r[0], r[1]));
        }
      }
      v.swapped = error[1] < error[0];
      // The limit is 3 pixels at a picture height of 240 and 6 at 480. Even the better of both
      // orders must stay below it.
      v.used = std::min(error[0], error[1]) < 3.0 * cam.height / 240.0;
    }
  }
}

// The L-frame's markers triangulated by the cameras that saw it, each
// camera's globs averaged over the L-frame's frames; then the turn and
// shift that bring them onto the rig (a least-squares rigid fit: the wand
// has set the scale) moves every camera and wand position. Only these
// seven numbers come from the L-frame, so its globs' errors cannot bend
// the cameras the wand has solved.
bool Solve::align() {
  std::vector<std::array<cv::Point2d, 4>> sums(cams_.size());
  std::vector<int> views(cams_.size(), 0);
  for (const LFrameView& v : lframe_) {
    if (!cams_[size_t(v.camera)].placed || !active_[size_t(v.camera)]) continue;
    for (int m = 0; m < 4; ++m) sums[size_t(v.camera)][size_t(m)] += ideal(cams_[size_t(v.camera)], v.globs[m]);
    ++views[size_t(v.camera)];
  }
  std::vector<V3> seen;
  for (int m = 0; m < 4; ++m) {
    std::vector<cv::Matx34d> Ps;
    std::vector<cv::Point2d> xs;
    for (size_t c = 0; c < cams_.size(); ++c)
      if (views[c] > 0) {
        Ps.push_back(projection(cams_[c]));
        xs.push_back(sums[c][size_t(m)] * (1.0 / views[c]));
      }
    // Cameras that never saw the L-frame have no views here and do not help, but they are moved
    // along with the others below.
    if (Ps.size() < 2) return false;
    seen.push_back(triangulate(Ps, xs));
  }
  V3 a{0, 0, 0}, b{0, 0, 0};
  for (int m = 0; m < 4; ++m) a = a + seen[size_t(m)] * 0.25, b = b + rig_.inches[size_t(m)] * 0.25;
  cv::Matx33d H = cv::Matx33d::zeros();
  for (int m = 0; m < 4; ++m) {
    const V3 p = seen[size_t(m)] - a, q = rig_.inches[size_t(m)] - b;
    // The measured points stand on the left and the rig's on the right, so the rotation taken from
    // this matrix leads from the solve's space to the rig's. Exchanging them would give the
    // inverse.
    H += cv::Matx31d(p.x, p.y, p.z) * cv::Matx13d(q.x, q.y, q.z);
  }
  cv::Mat w, u, vt;
  cv::SVD::compute(cv::Mat(H), w, u, vt);
  const cv::Matx33d U(u), Vt(vt);
  // The rig is flat, so the smallest singular value is near zero and the sign of its direction is
  // arbitrary. Flipping it when the determinant is negative makes the result a rotation, not a
  // mirror image.
  const double d = cv::determinant(Vt.t() * U.t()) < 0 ? -1.0 : 1.0;
  const cv::Matx33d R = Vt.t() * cv::Matx33d(1, 0, 0, 0, 1, 0, 0, 0, d) * U.t();
  const cv::Vec3d t = cv::Vec3d(b.x, b.y, b.z) - R * cv::Vec3d(a.x, a.y, a.z);
  // World points p become R p + t; a camera R_c p + t_c then reads
  // R_c R^T (p' - t) + t_c.
  for (SolveCamera& c : cams_) {
    if (!c.placed) continue;
    cv::Matx33d Rc;
    cv::Rodrigues(cv::Vec3d(c.pose[0], c.pose[1], c.pose[2]), Rc);
    const cv::Matx33d Rn = Rc * R.t();
    const cv::Vec3d tn = cv::Vec3d(c.pose[3], c.pose[4], c.pose[5]) - Rn * t;
    cv::Vec3d r;
    cv::Rodrigues(Rn, r);
    for (int k = 0; k < 3; ++k) c.pose[k] = r[k], c.pose[3 + k] = tn[k];
  }
  for (WandFrame& f : wand_) {
    const cv::Vec3d base = R * cv::Vec3d(f.base[0], f.base[1], f.base[2]) + t;
    // A direction is turned but not shifted; adding t would spoil its unit length.
    const cv::Vec3d dir = R * cv::Vec3d(f.direction[0], f.direction[1], f.direction[2]);
    for (int k = 0; k < 3; ++k) f.base[k] = base[k], f.direction[k] = dir[k];
  }
  return true;
}

// Must follow align(), since positions, coefficients and the wand's centre are read as rig
// coordinates. The image error is the root mean square of the marker distances over the views
// still in use, without any robust damping.
void Solve::report(CalibrationResult& result) {
  const size_t markers = rig_.wandInches.size();
  std::vector<double> sum(cams_.size(), 0.0);
  std::vector<int> count(cams_.size(), 0), frames(cams_.size(), 0);
  V3 centre{0, 0, 0};
  int placedFrames = 0;
  for (const WandFrame& f : wand_) {
    if (!f.placed) continue;
    // The mean of all placed wands' midpoints stands for the middle of the measured volume. Its
    // depth is used further down to turn each camera's pixel error into millimetres.
    centre = centre + V3{f.base[0], f.base[1], f.base[2]} +
             V3{f.direction[0], f.direction[1], f.direction[2]} * (wandLength() / 2);
    ++placedFrames;
    for (const WandView& v : f.views) {
      const SolveCamera& cam = cams_[size_t(v.camera)];
      if (!v.used || !cam.placed || !active_[size_t(v.camera)]) continue;
      ++frames[size_t(v.camera)];
      for (size_t m = 0; m < markers; ++m) {
        double r[2];
        const CalibrationGlob& g = v.glob(m);
        WandResidual{g.x, g.y, cam.sx, cam.sy, rig_.wandInches[m]}(cam.pose, cam.intrinsics, cam.lens, f.base,
                                                                    f.direction, r);
        sum[size_t(v.camera)] += r[0] * r[0] + r[1] * r[1];
        ++count[size_t(v.camera)];
      }
    }
  }
  if (placedFrames > 0) centre = centre * (1.0 / placedFrames);
  result.cameras.assign(cams_.size(), CalibrationResult::Camera());
  int solved = 0;
  for (size_t c = 0; c < cams_.size(); ++c) {
    CalibrationResult::Camera& out = result.cameras[c];
    const SolveCamera& cam = cams_[c];
    out.wandFrames = frames[c];
    out.lFrameFrames = lframeFrameCount_[c];
    if (!active_[c] || !cam.placed) {
      // A camera that was not solved for reports the wand frames it collected, while the others
      // report those that survived the outlier test.
      out.wandFrames = wandFrameCount_[c];
      continue;
    }
    if (frames[c] < settings_.minWandFrames) {
      errors_.push_back(format("Camera %d saw the wand on %d frames, fewer than the %d it needs; it was left as it was.",
                               int(c) + 1, frames[c], settings_.minWandFrames));
      continue;
    }
    out.solved = true;
    ++solved;
    out.imageErrorPx = count[c] ? std::sqrt(sum[c] / count[c]) : 0.0;
    out.focalPx = cam.intrinsics[0];
    cv::Matx33d R;
    cv::Rodrigues(cv::Vec3d(cam.pose[0], cam.pose[1], cam.pose[2]), R);
    const cv::Vec3d t(cam.pose[3], cam.pose[4], cam.pose[5]);
    // The camera sits where R X + t is zero, which is X = -R^T t.
    const cv::Vec3d position = -(R.t() * t);
    out.position = VtPoint(float(position[0]), float(position[1]), float(position[2]));
    const cv::Vec3d inCamera = R * cv::Vec3d(centre.x, centre.y, centre.z) + t;
    // Similar triangles at the depth of the wand's mean centre: 0.5 px at 200 inches with a focal
    // length of 1000 px is 0.1 inch, or 2.54 mm.
    out.worldErrorMm = out.imageErrorPx * inCamera[2] / out.focalPx * kMmPerInch;
    PinholeCamera p;
    p.width = cam.width;
    p.height = cam.height;
    p.fx = p.fy = cam.intrinsics[0];
    p.cx = cam.intrinsics[1];
    p.cy = cam.intrinsics[2];
    for (int k = 0; k < 3; ++k) p.rotation[k] = cam.pose[k], p.translation[k] = cam.pose[3 + k];
    pinholeToDlt(p, out.coefficients);
    out.k = float(cam.lens[0]);
    if (out.imageErrorPx > settings_.errorLimitPx)
      result.warnings.push_back(format("Camera %d's image error, %.3f px, is above the limit of %.3f px.",
                                       int(c) + 1, out.imageErrorPx, settings_.errorLimitPx));
  }
  result.ok = solved >= 2;
  if (!result.ok) errors_.push_back("Fewer than two cameras could be solved.");

  // The wand's length from its globs through the solved cameras.
  std::vector<cv::Matx34d> P(cams_.size());
  for (size_t c = 0; c < cams_.size(); ++c)
    if (result.cameras[c].solved) P[c] = projection(cams_[c]);
  std::vector<double> lengths;
  for (const WandFrame& f : wand_) {
    std::vector<const WandView*> seen;
    for (const WandView& v : f.views)
      if (v.used && result.cameras[size_t(v.camera)].solved) seen.push_back(&v);
    if (seen.size() < 2) continue;
    V3 ends[2];
    // The two end markers are triangulated freely, without the rig's spacing, so the length shows
    // how well the cameras agree with the real wand. Taking the length from base and direction
    // would only return the rig's own value.
    for (int e = 0; e < 2; ++e) {
      std::vector<cv::Matx34d> Ps;
      std::vector<cv::Point2d> xs;
      for (const WandView* v : seen) {
        Ps.push_back(P[size_t(v->camera)]);
        xs.push_back(ideal(cams_[size_t(v->camera)], v->glob(e == 0 ? 0 : markers - 1)));
      }
      ends[e] = triangulate(Ps, xs);
    }
    lengths.push_back(norm(ends[1] - ends[0]) * kMmPerInch);
  }
  result.wandFramesMeasured = int(lengths.size());
  if (!lengths.empty()) {
    double s = 0, s2 = 0;
    for (double l : lengths) s += l;
    result.wandMeanMm = s / lengths.size();
    for (double l : lengths) s2 += (l - result.wandMeanMm) * (l - result.wandMeanMm);
    // The sample deviation, dividing by n - 1: lengths of 499, 500 and 501 mm give a mean of 500
    // and a deviation of 1. A single length has no spread and reports 0.
    result.wandStdMm = lengths.size() > 1 ? std::sqrt(s2 / (lengths.size() - 1)) : 0.0;
  }
  // The L-frame where the solved cameras see it.
  result.lFrame.clear();
  for (int m = 0; m < 4; ++m) {
    std::vector<cv::Matx34d> Ps;
    std::vector<cv::Point2d> xs;
    for (const LFrameView& v : lframe_)
      if (result.cameras[size_t(v.camera)].solved) {
        Ps.push_back(P[size_t(v.camera)]);
        xs.push_back(ideal(cams_[size_t(v.camera)], v.globs[m]));
      }
    if (Ps.size() >= 2) {
      const V3 X = triangulate(Ps, xs);
      result.lFrame.push_back(VtPoint(float(X.x), float(X.y), float(X.z)));
    }
  }
}

CalibrationResult Solve::run() {
  CalibrationResult result;
  const std::string problem = settings_.rig.problem();
  if (!problem.empty() || !rigLayout(settings_.rig, rig_)) {
    result.errors.push_back(problem);
    return result;
  }
  collect();
  const size_t n = cams_.size();
  active_.assign(n, 1);
  // Cameras with too few wand frames are shut out before anything is placed, so they can neither
  // serve as reference nor disturb the others.
  for (size_t c = 0; c < n; ++c)
    if (wandFrameCount_[c] < settings_.minWandFrames) {
      active_[c] = 0;
      errors_.push_back(format("Camera %d saw the wand on %d frames, fewer than the %d it needs; it was left as it was.",
                               int(c) + 1, wandFrameCount_[c], settings_.minWandFrames));
    }
  int seeingLFrame = 0;
  for (size_t c = 0; c < n; ++c) seeingLFrame += active_[c] && lframeFrameCount_[c] > 0;
  if (seeingLFrame < 2)
    return failed(result, format("The L-frame was not seen whole by two cameras (by %d).", seeingLFrame));
  if (!tell("Solving: cameras from the L-frame")) return failed(result, "");
  placeFromLFrame();
  // Chosen before any camera is placed from the wand, so the reference always has its pose from
  // the L-frame. The most wand frames win, and on a tie the lower index stays.
  for (size_t c = 0; c < n; ++c)
    if (cams_[c].placed && (reference_ < 0 || wandFrameCount_[c] > wandFrameCount_[size_t(reference_)]))
      reference_ = int(c);
  triangulateWand(true);
  for (size_t c = 0; c < n; ++c)
    if (active_[c] && !cams_[c].placed) {
      if (!tell(format("Solving: camera %d from the wand", int(c) + 1))) return failed(result, "");
      placeFromWand(int(c));
      if (!cams_[c].placed)
        errors_.push_back(format("Camera %d could not be placed from the wand; it was left as it was.", int(c) + 1));
    }
  // Repeated because the cameras just placed add views, whose glob order has to be settled before
  // the adjustment, and because more frames may now have two placed cameras.
  triangulateWand(true);
  if (!adjust(true)) return failed(result, "The bundle adjustment failed.");
  // The robust run gives cameras good enough to judge single globs. The views are then sorted out,
  // the wands triangulated again without changing the chosen orders, and the second adjustment
  // runs with plain least squares.
  dropOutliers();
  triangulateWand(false);
  if (!adjust(false)) return failed(result, "The bundle adjustment failed.");
  if (!align()) return failed(result, "The L-frame could not be placed from the cameras that saw it.");
  report(result);
  // Copied after report(), which may still add errors of its own.
  result.errors = errors_;
  return result;
}

}  // namespace

bool calibrationGlobNearEdge(const CalibrationGlob& g, int width, int height) {
  // The radius in pixels of a disc with the glob's area, plus a margin of 1.5. For 28 pixels this
  // is about 2.99 + 1.5 = 4.49 px, or 2.24 reference units on a picture 1024 wide. A glob cut off
  // by the border would have its centre shifted inwards. A width or height of zero makes the
  // margin infinite, so every glob counts as near the edge.
  const double radius = std::sqrt(std::max(0, g.pixels) / M_PI) + 1.5;
  const double mx = radius * kReferenceWidth / width, my = radius * kReferenceHeight / height;
  return g.x < mx || g.x > kReferenceWidth - mx || g.y < my || g.y > kReferenceHeight - my;
}

// An empty string means that the rig can be used. The counts are tested first because the later
// tests and the solve index the markers by them.
std::string CalibrationRig::problem() const {
  if (wandMm.size() < 2 || wandMm.size() > 3) return "The wand must have two or three markers.";
  for (size_t i = 1; i < wandMm.size(); ++i)
    if (!(wandMm[i] > wandMm[i - 1])) return "The wand's markers must lie in order along it, each farther than the last.";
  if (lFrameMm.size() != 4) return "The L-frame must have four markers.";
  RigLayout layout;
  if (!rigLayout(*this, layout)) return "The L-frame needs three markers in a line and one off it, nearer one end.";
  return "";
}

CalibrationResult solveCameras(const CalibrationInput& input, const CalibrationSettings& settings,
                               const CalibrationProgress& progress) {
  Solve solve(input, settings, progress);
  return solve.run();
}

void applyCalibration(const CalibrationResult& result, VhCalibration& calibration) {
  // The camera count is only ever raised. Cameras that were not solved are skipped and keep the
  // values they had, and K is written together with the coefficients because both were solved as a
  // pair.
  if (calibration.cameraCount() < int(result.cameras.size())) calibration.setCameraCount(int(result.cameras.size()));
  for (size_t c = 0; c < result.cameras.size(); ++c) {
    const CalibrationResult::Camera& cam = result.cameras[c];
    if (!cam.solved) continue;
    calibration.setK(int(c), cam.k);
    calibration.setCameraCoefficients(int(c), cam.coefficients);
  }
}

// The focal lengths and centre are scaled to reference units first, so the coefficients do not
// depend on the resolution. Everything is divided by w, the translation's third value, which makes
// the last denominator term 1; w must therefore not be zero, meaning that the world origin may not
// lie in the camera's own plane.
void pinholeToDlt(const PinholeCamera& camera, float l[VhCalibration::kCoefficientCount]) {
  cv::Matx33d R;
  cv::Rodrigues(cv::Vec3d(camera.rotation[0], camera.rotation[1], camera.rotation[2]), R);
  const cv::Matx33d K(camera.fx * kReferenceWidth / camera.width, 0, camera.cx * kReferenceWidth / camera.width,
                      0, camera.fy * kReferenceHeight / camera.height, camera.cy * kReferenceHeight / camera.height,
                      0, 0, 1);
  cv::Matx34d Rt;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) Rt(i, j) = R(i, j);
    Rt(i, 3) = camera.translation[i];
  }
  const cv::Matx34d q = K * Rt;
  const double w = q(2, 3);
  for (int j = 0; j < 4; ++j) {
    // Coordinates are measured from the centre, with the second one pointing up, and the constant
    // terms are stored as a tenth. With no rotation, a focal length of 500 and a centre of 256
    // units, and a translation of (10, 0, 200), q(0,3) is 56200, a is (56200 - 51200) / 200 = 25,
    // and l[3] becomes 2.5.
    const double a = (q(0, j) - kCentre * q(2, j)) / w, b = (kCentre * q(2, j) - q(1, j)) / w;
    l[j] = float(j == 3 ? a / 10.0 : a);
    l[4 + j] = float(j == 3 ? b / 10.0 : b);
    if (j < 3) l[8 + j] = float(q(2, j) / w);
  }
}

// Undoes pinholeToDlt(): the constant terms are multiplied by ten, the centre is added back and
// the second axis turned over, which gives a projection matrix in pixels known up to a factor. On
// failure `camera` is left untouched.
bool dltToPinhole(const float l[VhCalibration::kCoefficientCount], int width, int height, PinholeCamera& camera) {
  if (width <= 0 || height <= 0) return false;
  const double q2[4] = {l[8], l[9], l[10], 1.0};
  const double u[4] = {l[0], l[1], l[2], 10.0 * l[3]}, v[4] = {l[4], l[5], l[6], 10.0 * l[7]};
  cv::Matx34d P;
  const double sx = width / kReferenceWidth, sy = height / kReferenceHeight;
  for (int j = 0; j < 4; ++j) {
    P(0, j) = (u[j] + kCentre * q2[j]) * sx;
    P(1, j) = (kCentre * q2[j] - v[j]) * sy;
    P(2, j) = q2[j];
  }
  cv::Matx33d M = P.get_minor<3, 3>(0, 0);
  double det = cv::determinant(M);
  if (!std::isfinite(det) || std::fabs(det) < 1e-30) return false;
  // A projection matrix may be multiplied by any factor, including -1. A positive determinant is
  // needed so that the decomposition can end in a true rotation; it comes out negative when the
  // world origin lies behind the camera.
  if (det < 0) P *= -1.0, M *= -1.0;
  cv::Matx33d K, R;
  cv::RQDecomp3x3(M, K, R);
  for (int i = 0; i < 3; ++i)
    if (K(i, i) < 0) {
      for (int r = 0; r < 3; ++r) K(r, i) = -K(r, i);
      for (int c = 0; c < 3; ++c) R(i, c) = -R(i, c);
    }
  const double scale = K(2, 2);
  K *= 1.0 / scale;
  // The factor lost in the coefficients comes back from K(2,2), the length of the third row of M.
  // If that is 0.005, the constant 1 in the third row gives a depth of 1 / 0.005 = 200 inches.
  const cv::Vec3d t = K.inv() * cv::Vec3d(P(0, 3), P(1, 3), P(2, 3)) * (1.0 / scale);
  cv::Vec3d r;
  cv::Rodrigues(R, r);
  camera.width = width;
  camera.height = height;
  camera.fx = K(0, 0);
  camera.fy = K(1, 1);
  camera.cx = K(0, 2);
  camera.cy = K(1, 2);
  for (int k = 0; k < 3; ++k) camera.rotation[k] = r[k], camera.translation[k] = t[k];
  return true;
}
