#include "calibration/CameraCalibration.h"

#include <ceres/ceres.h>
#include <ceres/rotation.h>

#include <Eigen/Dense>
#include <random>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

namespace {

typedef Eigen::Matrix3d Mat33;
typedef Eigen::Matrix<double, 3, 4> Mat34;
typedef Eigen::Vector3d Vec3;
typedef Eigen::Vector2d Pt2;

Mat33 rotationOf(const Vec3& r) {
  const double angle = r.norm();
  return angle > 0 ? Mat33(Eigen::AngleAxisd(angle, r / angle)) : Mat33::Identity();
}
Vec3 rodriguesOf(const Mat33& R) {
  const Eigen::AngleAxisd a(R);
  return a.axis() * a.angle();
}
Vec3 vec3(const double* v) { return Vec3(v[0], v[1], v[2]); }

bool decomposeProjection(Mat34 P, int width, int height, PinholeCamera& camera);

const double kMmPerInch = 25.4;
// The DLT's image centre, reference units.
const double kCentre = 256.0;
const double kReferenceWidth = 512.0, kReferenceHeight = 440.0;
// The share of the picture the wand must cover for k2 and k3 to be solved.
const double kLensCoverage = 0.6;
// A principal point further than this share of the picture's size from its
// centre is no lens's: the frames could not fix it (a wand kept to a patch
// of the picture, where the centre, the tangential terms, the focal length
// and the camera's turn trade freely), and the solve is made again with it
// held at the centre and the tangential terms at 0.
const double kStrayCentre = 0.1;
// The L-frame's globs weigh as ones of twice the wand's error: the rig lies
// still, so each marker's error repeats on every frame instead of
// averaging out, and markers on the floor are seen at a slant.
const double kLFrameWeight = 0.25;
// More globs than this on an L-frame frame are a cluttered picture; the
// rest are not matched.
const int kMaxLFrameGlobs = 32;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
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

double dist2(const CalibrationGlob& a, const CalibrationGlob& b) {
  return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// The threads the solve's own searches and Ceres' passes share.
int solveThreads() { return int(std::max(1u, std::min(4u, std::thread::hardware_concurrency()))); }

// work(i) for every i below n, on the solve's threads. Each call writes
// only its own slot, and the caller reduces the slots in index order, so
// the outcome does not depend on the threads.
template <typename Work>
void forEachIndex(size_t n, const Work& work) {
  const size_t threads = std::min(n, size_t(solveThreads()));
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) work(i);
    return;
  }
  std::atomic<size_t> next{0};
  auto loop = [&]() {
    for (size_t i = next++; i < n; i = next++) work(i);
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(loop);
  loop();
  for (std::thread& t : pool) t.join();
}

// ---- The solve's camera: a pinhole in pixels with one focal length, the
// principal point and the radial K on reference coordinates. ----
struct SolveCamera {
  bool placed = false;
  double pose[6] = {0, 0, 0, 0, 0, 0};  // Rodrigues vector, translation
  double intrinsics[3] = {0, 0, 0};     // f, cx, cy in pixels
  // K, then k1, k2, p1, p2, k3 of the lens record on the principal point
  // and the focal length (the radial and tangential model).
  double lens[6] = {0, 0, 0, 0, 0, 0};
  double sx = 1, sy = 1;  // pixels per reference unit
  int width = 0, height = 0;
};

// A glob's reference position with the lens taken out, in pixels: K on
// reference coordinates, then the radial and tangential polynomial of the
// lens record, centred on the principal point and scaled by the focal
// length (both zero in the other models, where they change nothing).
template <typename T>
void idealPixel(double x, double y, const T* lens, const T* intrinsics, double sx, double sy, T& u, T& v) {
  const T dx = T(x - kCentre), dy = T(y - kCentre);
  const T scale = T(1.0) + lens[0] * (dx * dx + dy * dy);
  const T ku = (T(kCentre) + dx * scale) * T(sx), kv = (T(kCentre) + dy * scale) * T(sy);
  // Before the focal length is known there is no lens record to apply.
  if (intrinsics[0] == T(0.0)) {
    u = ku;
    v = kv;
    return;
  }
  const T a = (ku - intrinsics[1]) / intrinsics[0], b = (kv - intrinsics[2]) / intrinsics[0];
  const T r2 = a * a + b * b;
  const T radial = T(1.0) + lens[1] * r2 + lens[2] * r2 * r2 + lens[5] * r2 * r2 * r2;
  const T da = radial * a + T(2.0) * lens[3] * a * b + lens[4] * (r2 + T(2.0) * a * a);
  const T db = radial * b + lens[3] * (r2 + T(2.0) * b * b) + T(2.0) * lens[4] * a * b;
  u = intrinsics[1] + intrinsics[0] * da;
  v = intrinsics[2] + intrinsics[0] * db;
}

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

// A wand marker at `offset` inches along the wand from its centre. One
// block per wand frame, its centre then its unit direction: each residual
// then joins one camera to one frame, so the frames drop out of the
// reduced system one by one and a pass costs in proportion to them.
struct WandResidual {
  double x, y, sx, sy, offset;
  template <typename T>
  bool operator()(const T* pose, const T* intrinsics, const T* lens, const T* wand, T* residual) const {
    const T X[3] = {wand[0] + T(offset) * wand[3], wand[1] + T(offset) * wand[4],
                    wand[2] + T(offset) * wand[5]};
    T u, v, ou, ov;
    projectPixel(pose, intrinsics, X, u, v);
    idealPixel(x, y, lens, intrinsics, sx, sy, ou, ov);
    residual[0] = ou - u;
    residual[1] = ov - v;
    return true;
  }
};

// The same, for a camera whose lens the adjustment holds whole: its terms
// are constants, so the derivatives carry the other fifteen parameters
// only (the values and those derivatives come out the same).
struct WandResidualHeldLens {
  WandResidual wand;
  double lens[6];
  template <typename T>
  bool operator()(const T* pose, const T* intrinsics, const T* frame, T* residual) const {
    const T held[6] = {T(lens[0]), T(lens[1]), T(lens[2]), T(lens[3]), T(lens[4]), T(lens[5])};
    return wand(pose, intrinsics, held, frame, residual);
  }
};

// A known point, in pixels with the lens already taken out.
struct PointResidual {
  double u, v, X[3];
  template <typename T>
  bool operator()(const T* pose, const T* intrinsics, T* residual) const {
    const T P[3] = {T(X[0]), T(X[1]), T(X[2])};
    T pu, pv;
    projectPixel(pose, intrinsics, P, pu, pv);
    residual[0] = T(u) - pu;
    residual[1] = T(v) - pv;
    return true;
  }
};

// One of the L-frame's markers, where the rig puts it in the world, seen
// by a camera at the mean of its globs over the L-frame's frames (the rig
// lies still, so its frames repeat one picture rather than add views).
struct LFrameResidual {
  double x, y, sx, sy, X[3];
  template <typename T>
  bool operator()(const T* pose, const T* intrinsics, const T* lens, T* residual) const {
    const T P[3] = {T(X[0]), T(X[1]), T(X[2])};
    T u, v, ou, ov;
    projectPixel(pose, intrinsics, P, u, v);
    idealPixel(x, y, lens, intrinsics, sx, sy, ou, ov);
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

struct WandFrame {
  int frame;
  std::vector<WandView> views;
  double wand[6] = {0, 0, 0, 1, 0, 0};  // centre, unit direction
  bool placed = false;
  Vec3 centre() const { return vec3(wand); }
  Vec3 direction() const { return vec3(wand + 3); }
};

typedef ceres::ProductManifold<ceres::EuclideanManifold<3>, ceres::SphereManifold<3>> WandManifold;

struct LFrameView {
  int camera;
  int frame;
  CalibrationGlob globs[4];  // in the rig's marker order
};

Mat33 cameraMatrix(const SolveCamera& c) {
  Mat33 K;
  K << c.intrinsics[0], 0, c.intrinsics[1], 0, c.intrinsics[0], c.intrinsics[2], 0, 0, 1;
  return K;
}

Mat34 projection(const SolveCamera& c) {
  Mat34 Rt;
  Rt << rotationOf(vec3(c.pose)), vec3(c.pose + 3);
  return cameraMatrix(c) * Rt;
}

Pt2 ideal(const SolveCamera& c, const CalibrationGlob& g) {
  double u, v;
  idealPixel(g.x, g.y, c.lens, c.intrinsics, c.sx, c.sy, u, v);
  return Pt2(u, v);
}

Pt2 projectWith(const Mat34& P, const V3& X) {
  const Vec3 p = P * Eigen::Vector4d(X.x, X.y, X.z, 1.0);
  return Pt2(p[0] / p[2], p[1] / p[2]);
}

// The linear triangulation of a point seen by several cameras.
V3 triangulate(const std::vector<Mat34>& P, const std::vector<Pt2>& x) {
  Eigen::MatrixXd A(2 * P.size(), 4);
  for (size_t i = 0; i < P.size(); ++i)
    for (int j = 0; j < 4; ++j) {
      A(long(2 * i), j) = x[i].x() * P[i](2, j) - P[i](0, j);
      A(long(2 * i + 1), j) = x[i].y() * P[i](2, j) - P[i](1, j);
    }
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeFullV);
  const Eigen::Vector4d X = svd.matrixV().col(3);
  const double w = X[3];
  return {X[0] / w, X[1] / w, X[2] / w};
}

// The three markers of four that lie in a line, as indices: its two ends
// and its middle, then the one off it. Chooses the triple whose middle
// lies closest to the line of its ends, relative to their distance.
struct LineOfFour {
  int ends[2], middle, off;
  double straightness;
};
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
      const double off2 = std::fabs((cxp - ax) * (by - ay) - (cyp - ay) * (bx - ax)) / (len * len);
      if (off2 < best.straightness) best = LineOfFour{{a, b}, c, off, off2};
    }
  }
  return best;
}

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
    const double far = std::max(dist2(globs[size_t(m)], a), dist2(globs[size_t(m)], b));
    if (far < best) best = far, middle = m;
  }
  std::vector<CalibrationGlob> ordered{globs[size_t((middle + 1) % 3)], globs[size_t(middle)],
                                       globs[size_t((middle + 2) % 3)]};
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
  // The cameras whose principal point the solve left too far from the
  // picture's centre, with that distance in pixels.
  std::map<int, double> strayCentres() const;
  // Those cameras' principal points held at the centre, their tangential
  // terms at 0, in a solve yet to run.
  void holdCentres(const std::map<int, double>& cameras) { heldCentres_ = cameras; }

 private:
  bool tell(const std::string& text) {
    if (progress_ && !progress_(text)) stopped_ = true;
    return !stopped_;
  }
  void collect();
  void placeFromLFrame();
  void triangulateWand(bool reassign);
  void placeFromWand(int c);
  // Camera b from the wand frames it shares with camera a (placed already,
  // or put at the origin): the epipolar geometry of the wand's markers,
  // b's focal length the one that makes it an essential matrix, the
  // baseline scaled by the wand's length.
  bool placePairFromWand(int a, int b);
  // The camera's pose and focal length fitted to known points.
  // Its RMS image error, or HUGE_VAL where a point ends behind it.
  double refinePose(SolveCamera& cam, const std::vector<Vec3>& object, const std::vector<Pt2>& image,
                    bool keepFocal = false);
  // A camera's pose (and focal length, unless kept) fitted to the
  // L-frame's four markers as it saw them whole; false when it did not.
  bool poseFromLFrame(int c, bool keepFocal, SolveCamera& out);
  bool alignFromOneCamera();
  void transformWorld(const Mat33& R, const Vec3& t);
  // The bundle adjustment of the cameras and wand positions; with the
  // L-frame's markers, which then hold the world in place of a camera.
  bool adjust(bool robust, bool withLFrame);
  bool align();
  void uncertainty(ceres::Problem& problem, const ceres::Solver::Summary& summary);
  typedef Eigen::Matrix<double, 6, 6> PoseCovariance;
  bool poseCovariances(ceres::Problem& problem, std::map<const double*, PoseCovariance>& out) const;
  bool alignFromMarkers();
  void moveWorld(const std::vector<V3>& seen, const std::vector<V3>& rig);
  std::string worldProblem() const;
  void seeLFrameMarkers();
  void dropOutliers();
  void report(CalibrationResult& result);
  // The share of camera c's picture, in cells of a grid, that its used
  // wand globs reach.
  double coverage(size_t c) const;
  // The lens terms (indices into SolveCamera::lens) the model holds still
  // for camera c.
  std::vector<int> heldLensTerms(size_t c) const;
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
  // Marker m's place along the wand from its centre, inches.
  double wandOffset(size_t m) const {
    return rig_.wandInches[m] - (rig_.wandInches.front() + rig_.wandInches.back()) / 2;
  }

  const CalibrationInput& input_;
  const CalibrationSettings& settings_;
  const CalibrationProgress& progress_;
  RigLayout rig_;
  std::vector<SolveCamera> cams_;
  std::vector<WandFrame> wand_;
  std::vector<LFrameView> lframe_;
  // Every camera's globs on the L-frame's range, by frame, whole or not.
  std::vector<std::map<int, std::vector<CalibrationGlob>>> lframeGlobs_;
  // The ranges apart.
  std::pair<int, int> lFrameFrames_, wandFrames_;
  // Each camera's mean glob of each L-frame marker it saw: camera, marker,
  // reference position.
  struct MarkerSeen {
    int camera, marker;
    double x, y;
    int globs;  // averaged into it
  };
  std::set<int> lFrameFramesUsed_;
  std::vector<MarkerSeen> lframeMarkers_;
  std::vector<int> wandFrameCount_, lframeFrameCount_;
  std::vector<char> active_;  // cameras taking part
  int pass_ = 0;
  int reference_ = -1;
  bool oneSawLFrame_ = false;
  int markersTriangulated_ = 0;
  // Each camera's one-sigma uncertainty of its centre (mm) and axis
  // (degrees); HUGE_VAL where the covariance could not be had.
  std::vector<std::pair<double, double>> uncertainty_;
  bool stopped_ = false;
  std::vector<std::string> errors_;
  std::map<int, double> heldCentres_;
};

// The L-frame's views come from its range only and the wand's from the
// wand's (ranges given as one are parted first): a wand frame that shows
// the L-frame's marker count, a reflection beside the wand, is a wand
// frame with extra globs, never a view of the L-frame.
void Solve::collect() {
  lFrameFrames_ = input_.lFrameFrames;
  wandFrames_ = input_.wandFrames;
  if (lFrameFrames_.first <= wandFrames_.second && wandFrames_.first <= lFrameFrames_.second)
    partCalibrationFrames(input_, lFrameFrames_, wandFrames_);
  const size_t n = input_.cameras.size();
  cams_.assign(n, SolveCamera());
  wandFrameCount_.assign(n, 0);
  lframeFrameCount_.assign(n, 0);
  lframeGlobs_.assign(n, {});
  auto inRange = [](int frame, const std::pair<int, int>& range) {
    return frame >= range.first && frame <= range.second;
  };
  for (size_t c = 0; c < n; ++c) {
    const CalibrationInput::Camera& camera = input_.cameras[c];
    SolveCamera& s = cams_[c];
    s.width = camera.width;
    s.height = camera.height;
    s.sx = camera.width / kReferenceWidth;
    s.sy = camera.height / kReferenceHeight;
    s.intrinsics[1] = camera.width / 2.0;
    s.intrinsics[2] = camera.height / 2.0;
    for (const auto& [frame, globs] : camera.frames) {
      if (!inRange(frame, lFrameFrames_)) continue;
      std::vector<CalibrationGlob> whole;
      for (const CalibrationGlob& g : globs)
        if (!nearEdge(g, camera)) whole.push_back(g);
      if (!whole.empty()) lframeGlobs_[c][frame] = whole;
      if (globs.size() != 4 || whole.size() != 4) continue;
      LFrameView view{int(c), frame, {}};
      if (labelLFrame(globs, rig_, view.globs)) {
        lframe_.push_back(view);
        ++lframeFrameCount_[c];
      }
    }
  }
  std::map<int, WandFrame> frames;
  const size_t wandCount = rig_.wandInches.size();
  for (size_t c = 0; c < n; ++c) {
    const CalibrationInput::Camera& camera = input_.cameras[c];
    for (const auto& [frame, globs] : camera.frames) {
      if (!inRange(frame, wandFrames_) || globs.size() != wandCount) continue;
      if (std::any_of(globs.begin(), globs.end(), [&](const CalibrationGlob& g) { return nearEdge(g, camera); }))
        continue;
      WandView view{int(c), globs};
      if (!orderWand(view.globs, rig_)) continue;
      WandFrame& f = frames[frame];
      f.frame = frame;
      f.views.push_back(view);
      ++wandFrameCount_[c];
    }
  }
  for (auto& [frame, f] : frames)
    if (f.views.size() >= 2) wand_.push_back(f);
}

// Each camera that sees the L-frame whole: its focal length and pose from
// the L-frame's four markers. Three of them lie in a line, so they give no
// homography; instead the pose and focal length are fitted to the four
// from upright cameras all around the L-frame, and the best fit is kept.
void Solve::placeFromLFrame() {
  for (size_t c = 0; c < cams_.size(); ++c)
    if (active_[c] && lframeFrameCount_[c] > 0 && poseFromLFrame(int(c), false, cams_[c]))
      cams_[c].placed = true;
}

bool Solve::poseFromLFrame(int c, bool keepFocal, SolveCamera& out) {
  std::vector<Vec3> object;
  Vec3 middle = Vec3::Zero();
  for (const V3& p : rig_.inches) {
    object.push_back(Vec3(p.x, p.y, p.z));
    middle += object.back() / 4.0;
  }
  const SolveCamera& cam = cams_[size_t(c)];
  std::vector<Pt2> image(4, Pt2(0, 0));
  int views = 0;
  for (const LFrameView& v : lframe_) {
    if (v.camera != c) continue;
    ++views;
    for (int m = 0; m < 4; ++m) image[size_t(m)] += ideal(cam, v.globs[m]);
  }
  if (views == 0) return false;
  for (Pt2& p : image) p *= 1.0 / views;
  // Starts all round the rig, looking at it: azimuth, elevation, distance.
  const double elevations[3] = {15.0, 35.0, 60.0}, distances[3] = {60.0, 150.0, 400.0};
  const size_t starts = 12 * 3 * 3;
  std::vector<SolveCamera> trials(starts, cam);
  std::vector<double> errors(starts, HUGE_VAL);
  forEachIndex(starts, [&](size_t i) {
    const double az = double(i / 9) * M_PI / 6.0, el = elevations[i / 3 % 3] * M_PI / 180.0;
    const Vec3 eye =
        middle + distances[i % 3] * Vec3(std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az));
    const Vec3 forward = (middle - eye).normalized();
    const Vec3 right = forward.cross(Vec3(0, 1, 0)).normalized();
    const Vec3 down = forward.cross(right);
    Mat33 R;
    R << right.transpose(), down.transpose(), forward.transpose();
    SolveCamera& trial = trials[i];
    if (!keepFocal) trial.intrinsics[0] = 1.5 * cam.height;
    const Vec3 r = rodriguesOf(R), t = -(R * eye);
    for (int k = 0; k < 3; ++k) trial.pose[k] = r[k], trial.pose[3 + k] = t[k];
    errors[i] = refinePose(trial, object, image, keepFocal);
  });
  // The first of the best, as one thread going through the starts in order.
  const size_t best = size_t(std::min_element(errors.begin(), errors.end()) - errors.begin());
  if (!(errors[best] < HUGE_VAL)) return false;
  out = trials[best];
  return true;
}

// One camera saw the L-frame whole: its pose from the L-frame's four
// markers, with the focal length the wand has given it, places the world.
bool Solve::alignFromOneCamera() {
  int c = -1;
  for (size_t k = 0; k < cams_.size(); ++k)
    if (cams_[k].placed && active_[k] && lframeFrameCount_[k] > 0) c = int(k);
  SolveCamera world;
  if (c < 0 || !poseFromLFrame(c, true, world)) return false;
  // A point p_b of the solve reads R_c p_b + t_c in the camera, a world
  // point p_w reads R_w p_w + t_w: p_w = R_w^T R_c p_b + R_w^T (t_c - t_w).
  const Mat33 Rc = rotationOf(vec3(cams_[size_t(c)].pose)), Rw = rotationOf(vec3(world.pose));
  const Vec3 tc = vec3(cams_[size_t(c)].pose + 3), tw = vec3(world.pose + 3);
  transformWorld(Rw.transpose() * Rc, Rw.transpose() * (tc - tw));
  return true;
}

// Every wand frame seen by two placed cameras: the order of each camera's
// globs agreed with the first camera's (the ends of a wand look alike),
// then its markers triangulated.
void Solve::triangulateWand(bool reassign) {
  std::vector<Mat34> P(cams_.size());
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
        for (int s = 0; s < 2; ++s) {
          v.swapped = s == 1;
          for (size_t m = 0; m < markers; ++m) {
            const std::vector<Mat34> pair{P[size_t(first.camera)], P[size_t(v.camera)]};
            const std::vector<Pt2> x{ideal(cams_[size_t(first.camera)], first.glob(m)),
                                             ideal(cams_[size_t(v.camera)], v.glob(m))};
            const V3 X = triangulate(pair, x);
            error[s] += (projectWith(pair[0], X) - x[0]).norm() + (projectWith(pair[1], X) - x[1]).norm();
          }
        }
        v.swapped = error[1] < error[0];
      }
    }
    std::vector<V3> X(markers);
    for (size_t m = 0; m < markers; ++m) {
      std::vector<Mat34> Ps;
      std::vector<Pt2> xs;
      for (WandView* v : seen) {
        Ps.push_back(P[size_t(v->camera)]);
        xs.push_back(ideal(cams_[size_t(v->camera)], v->glob(m)));
      }
      X[m] = triangulate(Ps, xs);
    }
    const V3 d = X.back() - X.front();
    if (!(norm(d) > 0)) continue;
    const V3 u = d * (1.0 / norm(d));
    // The centre where the measured markers put it with the rig's spacing.
    V3 centre{0, 0, 0};
    for (size_t m = 0; m < markers; ++m) centre = centre + X[m] - u * wandOffset(m);
    centre = centre * (1.0 / markers);
    f.wand[0] = centre.x, f.wand[1] = centre.y, f.wand[2] = centre.z;
    f.wand[3] = u.x, f.wand[4] = u.y, f.wand[5] = u.z;
    f.placed = true;
  }
}

// A camera that does not see the L-frame: its camera matrix from the
// placed wand frames it sees, by a linear resection of four frames at a
// time with RANSAC over the frames and the order of their globs, then its
// focal length and pose refined on the frames that agree.
void Solve::placeFromWand(int c) {
  SolveCamera& cam = cams_[size_t(c)];
  const size_t markers = rig_.wandInches.size();
  struct Seen {
    std::vector<Vec3> X;
    std::vector<Pt2> x;
  };
  std::vector<Seen> seen;
  for (const WandFrame& f : wand_) {
    if (!f.placed) continue;
    for (const WandView& v : f.views) {
      if (v.camera != c) continue;
      Seen s;
      for (size_t m = 0; m < markers; ++m) {
        s.X.push_back(f.centre() + f.direction() * wandOffset(m));
        s.x.push_back(ideal(cam, v.globs[m]));
      }
      seen.push_back(s);
    }
  }
  if (seen.size() < 8) return;
  const double threshold = 2.0 * cam.height / 240.0;
  // The error of a frame under a camera matrix, its globs in the better order.
  auto frameError = [&](const Mat34& P, const Seen& s) {
    double e[2] = {0, 0};
    for (int order = 0; order < 2; ++order)
      for (size_t m = 0; m < markers; ++m) {
        const Vec3 p = P * s.X[m].homogeneous();
        if (p[2] <= 0) e[order] = HUGE_VAL;
        const size_t g = order ? markers - 1 - m : m;
        e[order] = std::max(e[order], (Pt2(p[0] / p[2], p[1] / p[2]) - s.x[g]).norm());
      }
    return std::min(e[0], e[1]);
  };
  std::mt19937 random(12345u + unsigned(c));
  std::uniform_int_distribution<size_t> pick(0, seen.size() - 1);
  // The hypotheses are scored on an even sample of the frames, so that
  // the search costs the same however long the take; the best is counted
  // on all.
  std::vector<const Seen*> sample;
  const size_t every = std::max<size_t>(1, seen.size() / 150);
  for (size_t i = 0; i < seen.size(); i += every) sample.push_back(&seen[i]);
  // The draws are made first, in order, and the hypotheses tried on the
  // solve's threads; the best is the first with the most inliers, as one
  // thread trying them in order would find it.
  const size_t iterations = 1000;
  std::vector<std::array<std::pair<size_t, bool>, 4>> draws(iterations);
  for (auto& draw : draws)
    for (auto& frame : draw) {
      frame.first = pick(random);
      frame.second = random() & 1u;
    }
  std::vector<Mat34> hypotheses(iterations);
  std::vector<std::array<size_t, 2>> inliersOf(iterations);
  forEachIndex(iterations, [&](size_t iteration) {
    Eigen::MatrixXd A(8 * long(markers), 12);
    long row = 0;
    for (const auto& frame : draws[iteration]) {
      const Seen& s = seen[frame.first];
      const bool swapped = frame.second;
      for (size_t m = 0; m < markers; ++m) {
        const Eigen::Vector4d X = s.X[m].homogeneous();
        const Pt2& x = s.x[swapped ? markers - 1 - m : m];
        A.row(row++) << X.transpose(), Eigen::RowVector4d::Zero(), -x.x() * X.transpose();
        A.row(row++) << Eigen::RowVector4d::Zero(), X.transpose(), -x.y() * X.transpose();
      }
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeFullV);
    const Eigen::VectorXd p = svd.matrixV().col(11);
    Mat34 P;
    P << p.segment<4>(0).transpose(), p.segment<4>(4).transpose(), p.segment<4>(8).transpose();
    hypotheses[iteration] = P;
    for (int sign = 0; sign < 2; ++sign, P = -P) {
      size_t inliers = 0;
      for (const Seen* s : sample) inliers += frameError(P, *s) < threshold;
      inliersOf[iteration][size_t(sign)] = inliers;
    }
  });
  Mat34 best = Mat34::Zero();
  size_t bestInliers = 0;
  for (size_t iteration = 0; iteration < iterations; ++iteration)
    for (size_t sign = 0; sign < 2; ++sign)
      if (inliersOf[iteration][sign] > bestInliers)
        bestInliers = inliersOf[iteration][sign], best = sign ? Mat34(-hypotheses[iteration]) : hypotheses[iteration];
  bestInliers = 0;
  for (const Seen& s : seen) bestInliers += frameError(best, s) < threshold;
  if (bestInliers < std::max<size_t>(8, seen.size() / 3)) return;
  PinholeCamera pinhole;
  if (!decomposeProjection(best, cam.width, cam.height, pinhole)) return;
  cam.intrinsics[0] = (pinhole.fx + pinhole.fy) / 2;
  for (int k = 0; k < 3; ++k) cam.pose[k] = pinhole.rotation[k], cam.pose[3 + k] = pinhole.translation[k];
  std::vector<Vec3> object;
  std::vector<Pt2> image;
  for (const Seen& s : seen) {
    if (frameError(best, s) >= threshold) continue;
    const Mat34 P = projection(cam);
    double e[2] = {0, 0};
    for (size_t m = 0; m < markers; ++m) {
      const Vec3 p = P * s.X[m].homogeneous();
      e[0] += (Pt2(p[0] / p[2], p[1] / p[2]) - s.x[m]).norm();
      e[1] += (Pt2(p[0] / p[2], p[1] / p[2]) - s.x[markers - 1 - m]).norm();
    }
    for (size_t m = 0; m < markers; ++m) {
      object.push_back(s.X[m]);
      image.push_back(s.x[e[1] < e[0] ? markers - 1 - m : m]);
    }
  }
  refinePose(cam, object, image);
  cam.placed = true;
}

// The fundamental matrix x_b^T F x_a = 0 of eight or more correspondences
// (coordinates of the order of one), rank two.
Mat33 eightPoint(const std::vector<Pt2>& xa, const std::vector<Pt2>& xb) {
  Eigen::MatrixXd A(long(xa.size()), 9);
  for (size_t i = 0; i < xa.size(); ++i) {
    const double u = xa[i].x(), v = xa[i].y(), p = xb[i].x(), q = xb[i].y();
    A.row(long(i)) << p * u, p * v, p, q * u, q * v, q, u, v, 1;
  }
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeFullV);
  const Eigen::VectorXd f = svd.matrixV().col(8);
  Mat33 F;
  F << f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8];
  Eigen::JacobiSVD<Mat33> rank(F, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Vec3 sv = rank.singularValues();
  sv[2] = 0;
  return rank.matrixU() * sv.asDiagonal() * rank.matrixV().transpose();
}

double sampson(const Mat33& F, const Pt2& a, const Pt2& b) {
  const Vec3 x(a.x(), a.y(), 1), y(b.x(), b.y(), 1);
  const Vec3 Fx = F * x, Fty = F.transpose() * y;
  const double e = y.dot(Fx);
  const double d = Fx[0] * Fx[0] + Fx[1] * Fx[1] + Fty[0] * Fty[0] + Fty[1] * Fty[1];
  return d > 0 ? e * e / d : HUGE_VAL;
}

// The linear triangulation of normalised points through [I | 0] and [R | t].
Vec3 triangulatePair(const Mat33& R, const Vec3& t, const Pt2& a, const Pt2& b) {
  Mat34 P0, P1;
  P0 << Mat33::Identity(), Vec3::Zero();
  P1 << R, t;
  const V3 X = triangulate({P0, P1}, {a, b});
  return Vec3(X.x, X.y, X.z);
}

// The pose [R | t] of camera b to camera a that F gives under focal
// lengths fa and fb (picture heights), the wand's median length seen
// through it (t of unit length), and the wand's spread relative to it;
// HUGE_VAL when the markers do not lie in front of both.
double wandSpread(const Mat33& F, double fa, double fb, const std::vector<Pt2>& ea,
                  const std::vector<Pt2>& eb, size_t markers, Mat33& bestR, Vec3& bestT, double& median) {
  const Mat33 E = Vec3(fb, fb, 1).asDiagonal() * F * Vec3(fa, fa, 1).asDiagonal();
  const Eigen::JacobiSVD<Mat33> svd(E, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Mat33 U = svd.matrixU(), V = svd.matrixV();
  if (U.determinant() < 0) U = -U;
  if (V.determinant() < 0) V = -V;
  Mat33 W;
  W << 0, -1, 0, 1, 0, 0, 0, 0, 1;
  std::vector<Pt2> na, nb;
  for (size_t i = 0; i < ea.size(); ++i) {
    na.push_back(ea[i] / fa);
    nb.push_back(eb[i] / fb);
  }
  // Of the four poses, the one that puts the markers in front of both.
  int bestFront = -1;
  for (const Mat33& R : {Mat33(U * W * V.transpose()), Mat33(U * W.transpose() * V.transpose())})
    for (double sign : {1.0, -1.0}) {
      const Vec3 t = sign * U.col(2);
      int front = 0;
      for (size_t i = 0; i < na.size(); i += 7) {
        const Vec3 X = triangulatePair(R, t, na[i], nb[i]);
        front += X[2] > 0 && (R * X + t)[2] > 0;
      }
      if (front > bestFront) bestFront = front, bestR = R, bestT = t;
    }
  std::vector<double> lengths;
  for (size_t i = 0; i + markers <= na.size(); i += markers) {
    const Vec3 X0 = triangulatePair(bestR, bestT, na[i], nb[i]);
    const Vec3 X1 = triangulatePair(bestR, bestT, na[i + markers - 1], nb[i + markers - 1]);
    if (!(X0[2] > 0 && X1[2] > 0)) return HUGE_VAL;
    lengths.push_back((X1 - X0).norm());
  }
  if (lengths.size() < 8) return HUGE_VAL;
  std::vector<double> sorted = lengths;
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  median = sorted[sorted.size() / 2];
  if (!(median > 0)) return HUGE_VAL;
  // The median of the relative deviations: a stray frame does not count.
  for (double& l : lengths) l = std::fabs(l / median - 1.0);
  std::nth_element(lengths.begin(), lengths.begin() + long(lengths.size() / 2), lengths.end());
  return lengths[lengths.size() / 2];
}

bool Solve::placePairFromWand(int a, int b) {
  SolveCamera &ca = cams_[size_t(a)], &cb = cams_[size_t(b)];
  const size_t markers = rig_.wandInches.size();
  // Coordinates about the picture's centre in picture heights: of the
  // order of one, as the eight-point fit wants them.
  auto normal = [](const SolveCamera& c, const Pt2& x) {
    return Pt2((x.x() - c.intrinsics[1]) / c.height, (x.y() - c.intrinsics[2]) / c.height);
  };
  struct Shared {
    std::vector<Pt2> xa, xb;
  };
  std::vector<Shared> shared;
  for (const WandFrame& f : wand_) {
    const WandView *va = nullptr, *vb = nullptr;
    for (const WandView& v : f.views) {
      if (v.camera == a) va = &v;
      if (v.camera == b) vb = &v;
    }
    if (!va || !vb) continue;
    Shared s;
    for (size_t m = 0; m < markers; ++m) {
      s.xa.push_back(normal(ca, ideal(ca, va->globs[m])));
      s.xb.push_back(normal(cb, ideal(cb, vb->globs[m])));
    }
    shared.push_back(s);
  }
  if (shared.size() < 16) return false;
  // The wand's ends look alike: eight-point fits to four frames at a time,
  // each in an order drawn at random, the fit most frames agree with kept
  // (RANSAC), each frame in the order that fits it.
  const double threshold = std::pow(2.0 / 240.0, 2);
  auto frameError = [&](const Mat33& F, const Shared& s, int& order) {
    double e[2] = {0, 0};
    for (int o = 0; o < 2; ++o)
      for (size_t m = 0; m < markers; ++m)
        e[o] = std::max(e[o], sampson(F, s.xa[m], s.xb[o ? markers - 1 - m : m]));
    order = e[1] < e[0] ? 1 : 0;
    return e[order];
  };
  std::mt19937 random(4242u + unsigned(a) * 31u + unsigned(b));
  std::uniform_int_distribution<size_t> pick(0, shared.size() - 1);
  std::vector<const Shared*> sample;
  const size_t every = std::max<size_t>(1, shared.size() / 150);
  for (size_t i = 0; i < shared.size(); i += every) sample.push_back(&shared[i]);
  Mat33 F = Mat33::Zero();
  size_t bestInliers = 0;
  for (int iteration = 0; iteration < 2000; ++iteration) {
    std::vector<Pt2> sa, sb;
    for (int k = 0; k < 4; ++k) {
      const Shared& s = shared[pick(random)];
      const bool swapped = random() & 1u;
      for (size_t m = 0; m < markers; ++m) {
        sa.push_back(s.xa[m]);
        sb.push_back(s.xb[swapped ? markers - 1 - m : m]);
      }
    }
    const Mat33 trial = eightPoint(sa, sb);
    size_t inliers = 0;
    int order;
    for (const Shared* s : sample) inliers += frameError(trial, *s, order) < threshold;
    if (inliers > bestInliers) bestInliers = inliers, F = trial;
  }
  std::vector<Pt2> ea, eb;
  for (int round = 0; round < 2; ++round) {
    ea.clear();
    eb.clear();
    for (const Shared& s : shared) {
      int order;
      if (frameError(F, s, order) > threshold) continue;
      for (size_t m = 0; m < markers; ++m) {
        ea.push_back(s.xa[m]);
        eb.push_back(s.xb[order ? markers - 1 - m : m]);
      }
    }
    if (ea.size() < 16) return false;
    F = eightPoint(ea, eb);
  }
  // The focal length (in picture heights) under which the wand keeps its
  // length best from frame to frame: a wrong one bends the space the two
  // cameras see. A camera placed already keeps its own.
  const double fa = ca.placed ? ca.intrinsics[0] / ca.height : 0.0;
  double bestF = 0, bestSpread = HUGE_VAL, median = 0;
  Mat33 bestR = Mat33::Identity();
  Vec3 bestT = Vec3::Zero();
  auto tryFocal = [&](double f) {
    Mat33 R;
    Vec3 t;
    double length = 0;
    const double spread = wandSpread(F, ca.placed ? fa : f, f, ea, eb, markers, R, t, length);
    if (spread < bestSpread) bestSpread = spread, bestF = f, bestR = R, bestT = t, median = length;
  };
  for (int step = 0; step <= 60; ++step) tryFocal(0.4 * std::pow(15.0, step / 60.0));
  const double coarse = bestF;
  for (int step = -20; step <= 20; ++step) tryFocal(coarse * std::pow(15.0, step / 1200.0));
  if (!(bestF > 0) || !(median > 0) || bestSpread > 0.1) return false;
  const double fA = ca.placed ? fa : bestF;
  const double scale = (rig_.wandInches.back() - rig_.wandInches.front()) / median;
  if (!ca.placed) {
    for (double& p : ca.pose) p = 0;
    ca.intrinsics[0] = fA * ca.height;
    ca.placed = true;
  }
  const Mat33 Ra = rotationOf(vec3(ca.pose));
  const Vec3 ta = vec3(ca.pose + 3);
  const Mat33 Rb = bestR * Ra;
  const Vec3 tb = bestR * ta + scale * bestT;
  const Vec3 r = rodriguesOf(Rb);
  for (int k = 0; k < 3; ++k) cb.pose[k] = r[k], cb.pose[3 + k] = tb[k];
  cb.intrinsics[0] = bestF * cb.height;
  cb.placed = true;
  return true;
}

double Solve::refinePose(SolveCamera& cam, const std::vector<Vec3>& object, const std::vector<Pt2>& image,
                         bool keepFocal) {
  ceres::Problem problem;
  for (size_t i = 0; i < object.size(); ++i)
    problem.AddResidualBlock(new ceres::AutoDiffCostFunction<PointResidual, 2, 6, 3>(
                                 new PointResidual{image[i].x(), image[i].y(), {object[i][0], object[i][1], object[i][2]}}),
                             nullptr, cam.pose, cam.intrinsics);
  if (keepFocal)
    problem.SetParameterBlockConstant(cam.intrinsics);
  else
    problem.SetManifold(cam.intrinsics, new ceres::SubsetManifold(3, {1, 2}));
  ceres::Solver::Options options;
  options.logging_type = ceres::SILENT;
  options.max_num_iterations = 50;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  const Mat34 P = projection(cam);
  double sum = 0;
  for (size_t i = 0; i < object.size(); ++i) {
    const Vec3 p = P * object[i].homogeneous();
    if (!(p[2] > 0) || !(cam.intrinsics[0] > 0)) return HUGE_VAL;
    sum += (Pt2(p[0] / p[2], p[1] / p[2]) - image[i]).squaredNorm();
  }
  return object.empty() ? HUGE_VAL : std::sqrt(sum / object.size());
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

// The covariance of every free camera pose, (J^T J)^-1 in the poses'
// rows and columns, as the Schur complement of the wand's frames gives it:
// the same marginal covariance as a sparse QR of the whole Jacobian, at the
// cost of the cameras' small dense system rather than of every frame.
// False where the system is too near singular to say, or lacks the shape
// (every residual on one wand frame at most).
bool Solve::poseCovariances(ceres::Problem& problem, std::map<const double*, PoseCovariance>& out) const {
  std::vector<double*> blocks;
  for (const WandFrame& f : wand_)
    if (problem.HasParameterBlock(f.wand) && !problem.IsParameterBlockConstant(f.wand))
      blocks.push_back(const_cast<double*>(f.wand));
  const size_t frames = blocks.size();
  for (const SolveCamera& c : cams_)
    for (const double* block : {c.pose, c.intrinsics, c.lens})
      if (problem.HasParameterBlock(block) && !problem.IsParameterBlockConstant(block))
        blocks.push_back(const_cast<double*>(block));
  const int frameSize = 5;  // the wand's tangent: a shift and a turn
  for (size_t b = 0; b < frames; ++b)
    if (problem.ParameterBlockTangentSize(blocks[b]) != frameSize) return false;
  const int frameColumns = int(frames) * frameSize;
  std::map<const double*, int> poseColumn;
  int columns = frameColumns;
  for (size_t b = frames; b < blocks.size(); ++b) {
    if (problem.ParameterBlockTangentSize(blocks[b]) == 6 && problem.ParameterBlockSize(blocks[b]) == 6 &&
        std::any_of(cams_.begin(), cams_.end(), [&](const SolveCamera& c) { return c.pose == blocks[b]; }))
      poseColumn[blocks[b]] = columns - frameColumns;
    columns += problem.ParameterBlockTangentSize(blocks[b]);
  }
  const int cameraColumns = columns - frameColumns;
  if (poseColumn.empty() || cameraColumns == 0) return false;
  ceres::Problem::EvaluateOptions options;
  options.parameter_blocks = blocks;
  options.num_threads = solveThreads();
  ceres::CRSMatrix J;
  if (!problem.Evaluate(options, nullptr, nullptr, nullptr, &J) || J.num_cols != columns) return false;
  typedef Eigen::Matrix<double, 5, 5> FrameBlock;
  typedef Eigen::Matrix<double, 5, Eigen::Dynamic> FrameCameraBlock;
  std::vector<FrameBlock> Hee(frames, FrameBlock::Zero());
  std::vector<FrameCameraBlock> Hec(frames, FrameCameraBlock::Zero(5, cameraColumns));
  Eigen::MatrixXd Hcc = Eigen::MatrixXd::Zero(cameraColumns, cameraColumns);
  Eigen::Matrix<double, 5, 1> je;
  Eigen::VectorXd jc(cameraColumns);
  for (int r = 0; r < J.num_rows; ++r) {
    je.setZero();
    jc.setZero();
    int frame = -1;
    for (int k = J.rows[size_t(r)]; k < J.rows[size_t(r) + 1]; ++k) {
      const int col = J.cols[size_t(k)];
      if (col >= frameColumns) {
        jc[col - frameColumns] = J.values[size_t(k)];
        continue;
      }
      if (frame >= 0 && col / frameSize != frame) return false;
      frame = col / frameSize;
      je[col % frameSize] = J.values[size_t(k)];
    }
    Hcc.selfadjointView<Eigen::Lower>().rankUpdate(jc);
    if (frame < 0) continue;
    Hee[size_t(frame)] += je * je.transpose();
    Hec[size_t(frame)] += je * jc.transpose();
  }
  Eigen::MatrixXd S = Hcc.selfadjointView<Eigen::Lower>();
  for (size_t f = 0; f < frames; ++f) {
    const Eigen::LLT<FrameBlock> llt(Hee[f]);
    if (llt.info() != Eigen::Success) return false;
    S -= Hec[f].transpose() * llt.solve(Hec[f]);
  }
  // Scaled to a unit diagonal, so that the test of its condition does not
  // weigh radians against inches and pixels.
  const Eigen::VectorXd d = S.diagonal();
  if (!(d.minCoeff() > 0)) return false;
  const Eigen::VectorXd scale = d.cwiseSqrt().cwiseInverse();
  const Eigen::MatrixXd scaled = scale.asDiagonal() * S * scale.asDiagonal();
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled);
  if (eigen.info() != Eigen::Success || !(eigen.eigenvalues().minCoeff() > 1e-12 * eigen.eigenvalues().maxCoeff()))
    return false;
  const Eigen::MatrixXd inverse = eigen.eigenvectors() * eigen.eigenvalues().cwiseInverse().asDiagonal() *
                                  eigen.eigenvectors().transpose();
  const Eigen::MatrixXd C = scale.asDiagonal() * inverse * scale.asDiagonal();
  for (const auto& pose : poseColumn) out[pose.first] = C.block<6, 6>(pose.second, pose.second);
  return true;
}

// Each camera's pose covariance from the last adjustment (the L-frame's
// markers hold the world there, so nothing is free), scaled by the
// residuals' own variance, carried to its centre and its optical axis.
void Solve::uncertainty(ceres::Problem& problem, const ceres::Solver::Summary& summary) {
  uncertainty_.assign(cams_.size(), {HUGE_VAL, HUGE_VAL});
  const int freedom = summary.num_residuals_reduced - summary.num_effective_parameters_reduced;
  if (freedom <= 0) return;
  const double variance = 2.0 * summary.final_cost / freedom;
  std::vector<std::pair<const double*, const double*>> blocks;
  for (size_t c = 0; c < cams_.size(); ++c)
    if (problem.HasParameterBlock(cams_[c].pose) && !problem.IsParameterBlockConstant(cams_[c].pose))
      blocks.push_back({cams_[c].pose, cams_[c].pose});
  if (blocks.empty()) return;
  std::map<const double*, PoseCovariance> poses;
  if (!poseCovariances(problem, poses)) {
    // Ceres' own sparse QR, for what the Schur complement could not take.
    ceres::Covariance::Options options;
    options.num_threads = solveThreads();
    ceres::Covariance covariance(options);
    if (!covariance.Compute(blocks, &problem)) return;
    for (const auto& block : blocks) {
      Eigen::Matrix<double, 6, 6, Eigen::RowMajor> S;
      if (covariance.GetCovarianceBlock(block.first, block.first, S.data())) poses[block.first] = S;
    }
  }
  for (size_t c = 0; c < cams_.size(); ++c) {
    const SolveCamera& cam = cams_[c];
    if (!poses.count(cam.pose)) continue;
    PoseCovariance S = poses[cam.pose] * variance;
    // The centre -R^T t and the axis R^T (0, 0, 1) by central differences.
    auto centreAndAxis = [](const double* pose) {
      const Mat33 R = rotationOf(vec3(pose));
      Eigen::Matrix<double, 6, 1> out;
      out << -(R.transpose() * vec3(pose + 3)), R.row(2).transpose();
      return out;
    };
    Eigen::Matrix<double, 6, 6> J;
    for (int k = 0; k < 6; ++k) {
      double plus[6], minus[6];
      std::copy(cam.pose, cam.pose + 6, plus);
      std::copy(cam.pose, cam.pose + 6, minus);
      const double h = k < 3 ? 1e-6 : 1e-4;
      plus[k] += h;
      minus[k] -= h;
      J.col(k) = (centreAndAxis(plus) - centreAndAxis(minus)) / (2 * h);
    }
    const Eigen::Matrix<double, 6, 6> C = J * S * J.transpose();
    uncertainty_[c] = {std::sqrt(C.topLeftCorner<3, 3>().trace()) * kMmPerInch,
                       std::sqrt(C.bottomRightCorner<3, 3>().trace()) * 180.0 / M_PI};
  }
}

bool Solve::adjust(bool robust, bool withLFrame) {
  ceres::Problem::Options options;
  options.manifold_ownership = ceres::TAKE_OWNERSHIP;
  ceres::Problem problem(options);
  int observations = 0;
  auto loss = [&]() -> ceres::LossFunction* { return robust ? new ceres::HuberLoss(2.0) : nullptr; };
  std::vector<std::vector<int>> held(cams_.size());
  for (size_t c = 0; c < cams_.size(); ++c)
    if (cams_[c].placed && active_[c]) held[c] = heldLensTerms(c);
  for (WandFrame& f : wand_) {
    if (!f.placed) continue;
    bool any = false;
    for (const WandView& v : f.views) {
      const SolveCamera& cam = cams_[size_t(v.camera)];
      if (!v.used || !cam.placed || !active_[size_t(v.camera)]) continue;
      for (size_t m = 0; m < rig_.wandInches.size(); ++m) {
        const CalibrationGlob& g = v.glob(m);
        const WandResidual residual{g.x, g.y, cam.sx, cam.sy, wandOffset(m)};
        SolveCamera& c = cams_[size_t(v.camera)];
        if (held[size_t(v.camera)].size() == 6) {
          auto* r = new WandResidualHeldLens{residual, {}};
          std::copy(c.lens, c.lens + 6, r->lens);
          problem.AddResidualBlock(new ceres::AutoDiffCostFunction<WandResidualHeldLens, 2, 6, 3, 6>(r), loss(),
                                   c.pose, c.intrinsics, f.wand);
        } else {
          problem.AddResidualBlock(new ceres::AutoDiffCostFunction<WandResidual, 2, 6, 3, 6, 6>(
                                       new WandResidual(residual)),
                                   loss(), c.pose, c.intrinsics, c.lens, f.wand);
        }
        ++observations;
        any = true;
      }
    }
    if (any) problem.SetManifold(f.wand, new WandManifold());
  }
  if (observations == 0) return false;
  if (withLFrame)
    for (const MarkerSeen& m : lframeMarkers_) {
      SolveCamera& c = cams_[size_t(m.camera)];
      if (!problem.HasParameterBlock(c.pose)) continue;
      const V3& X = rig_.inches[size_t(m.marker)];
      problem.AddResidualBlock(new ceres::AutoDiffCostFunction<LFrameResidual, 2, 6, 3, 6>(
                                   new LFrameResidual{m.x, m.y, c.sx, c.sy, {X.x, X.y, X.z}}),
                               new ceres::ScaledLoss(nullptr, kLFrameWeight, ceres::TAKE_OWNERSHIP), c.pose,
                               c.intrinsics, c.lens);
    }
  for (SolveCamera& c : cams_) {
    if (!c.placed || !problem.HasParameterBlock(c.intrinsics)) continue;
    const std::vector<int>& heldTerms = held[size_t(&c - cams_.data())];
    if (problem.HasParameterBlock(c.lens)) {
      if (heldTerms.size() == 6)
        problem.SetParameterBlockConstant(c.lens);
      else if (!heldTerms.empty())
        problem.SetManifold(c.lens, new ceres::SubsetManifold(6, heldTerms));
    }
    // A wand's volume says little of where the optical axis meets the
    // picture, and what it says trades against the camera's turn: the
    // principal point stays at the picture's centre unless asked for, or
    // the lens has a centre of its own.
    if ((!settings_.solvePrincipalPoint && !settings_.radialTangentialLens) ||
        heldCentres_.count(int(&c - cams_.data())))
      problem.SetManifold(c.intrinsics, new ceres::SubsetManifold(3, {1, 2}));
  }
  // The wand fixes the scale but not where the cameras stand: until the
  // L-frame's markers take part, one camera placed by the L-frame holds its
  // pose.
  if (!withLFrame && reference_ >= 0 && problem.HasParameterBlock(cams_[size_t(reference_)].pose))
    problem.SetParameterBlockConstant(cams_[size_t(reference_)].pose);

  ceres::Solver::Options so;
  // The wand's frames are eliminated first; what is left is the cameras'
  // system, small and dense for the rigs a studio has, sparse beyond.
  auto* ordering = new ceres::ParameterBlockOrdering;
  int cameraParameters = 0;
  for (WandFrame& f : wand_)
    if (problem.HasParameterBlock(f.wand)) ordering->AddElementToGroup(f.wand, 0);
  for (SolveCamera& c : cams_)
    for (double* block : {c.pose, c.intrinsics, c.lens})
      if (problem.HasParameterBlock(block)) {
        ordering->AddElementToGroup(block, 1);
        cameraParameters += problem.ParameterBlockTangentSize(block);
      }
  so.linear_solver_ordering.reset(ordering);
  so.linear_solver_type = cameraParameters <= 400 ? ceres::DENSE_SCHUR : ceres::SPARSE_SCHUR;
  so.max_num_iterations = 200;
  // The start is already close (triangulated wand, resected cameras), and
  // the problem is one of small residuals: Gauss-Newton steps from the first
  // pass converge in three or four, where Ceres' default radius (1e4)
  // damps them into a dozen more small ones. Steps that fail still shrink
  // the region, so a poor start stays safe.
  so.initial_trust_region_radius = 1e8;
  so.function_tolerance = 1e-10;
  so.gradient_tolerance = 1e-14;
  so.parameter_tolerance = 1e-10;
  so.num_threads = solveThreads();
  so.logging_type = ceres::SILENT;
  ProgressCallback callback(this, [&](int iteration, double cost) {
    ++pass_;
    (void)iteration;
    return tell(format("Adjusting: pass %d, image error %.3f px", pass_, std::sqrt(2.0 * cost / observations)));
  });
  so.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(so, &problem, &summary);
  if (stopped_ || !summary.IsSolutionUsable()) return false;
  if (withLFrame) uncertainty(problem, summary);
  return true;
}

double Solve::coverage(size_t c) const {
  const int columns = 8, rows = 6;
  std::set<int> cells;
  for (const WandFrame& f : wand_)
    for (const WandView& v : f.views) {
      if (size_t(v.camera) != c || !v.used) continue;
      for (const CalibrationGlob& g : v.globs) {
        const int i = std::clamp(int(g.x / kReferenceWidth * columns), 0, columns - 1);
        const int j = std::clamp(int(g.y / kReferenceHeight * rows), 0, rows - 1);
        cells.insert(j * columns + i);
      }
    }
  return double(cells.size()) / (columns * rows);
}

std::vector<int> Solve::heldLensTerms(size_t c) const {
  if (!settings_.radialTangentialLens)
    return settings_.radialLens ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{0, 1, 2, 3, 4, 5};
  std::vector<int> held{0};
  // The outer radial terms need the wand near the picture's corners.
  const bool reached = coverage(c) >= kLensCoverage;
  if (!reached) held.push_back(2);
  if (!settings_.solveK3 || !reached) held.push_back(5);
  if (heldCentres_.count(int(c))) held.insert(held.end(), {3, 4});
  return held;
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
          WandResidual{g.x, g.y, cam.sx, cam.sy, wandOffset(m)}(cam.pose, cam.intrinsics, cam.lens, f.wand,
                                                                r);
          error[s] = std::max(error[s], std::hypot(r[0], r[1]));
        }
      }
      v.swapped = error[1] < error[0];
      v.used = std::min(error[0], error[1]) < 3.0 * cam.height / 240.0;
    }
  }
}

// The L-frame's markers triangulated by the cameras that saw it, each
// camera's globs averaged over the L-frame's frames; then the turn and
// shift that bring them onto the rig (a least-squares rigid fit: the wand
// has set the scale) moves every camera and wand position. A first
// placing of the world: the last adjustment weighs the L-frame's globs in
// pixels, as the rigid fit of triangulated points cannot (their depth is
// far less sure than their sides).
bool Solve::align() {
  std::vector<std::array<Pt2, 4>> sums(cams_.size(), {Pt2::Zero(), Pt2::Zero(), Pt2::Zero(), Pt2::Zero()});
  std::vector<int> views(cams_.size(), 0);
  for (const LFrameView& v : lframe_) {
    if (!cams_[size_t(v.camera)].placed || !active_[size_t(v.camera)]) continue;
    for (int m = 0; m < 4; ++m) sums[size_t(v.camera)][size_t(m)] += ideal(cams_[size_t(v.camera)], v.globs[m]);
    ++views[size_t(v.camera)];
  }
  if (std::count_if(views.begin(), views.end(), [](int v) { return v > 0; }) < 2) return alignFromMarkers();
  std::vector<V3> seen, rig;
  for (int m = 0; m < 4; ++m) {
    std::vector<Mat34> Ps;
    std::vector<Pt2> xs;
    for (size_t c = 0; c < cams_.size(); ++c)
      if (views[c] > 0) {
        Ps.push_back(projection(cams_[c]));
        xs.push_back(sums[c][size_t(m)] * (1.0 / views[c]));
      }
    seen.push_back(triangulate(Ps, xs));
    rig.push_back(rig_.inches[size_t(m)]);
  }
  moveWorld(seen, rig);
  return true;
}

// Without two cameras that saw the L-frame whole: every glob of its frames
// that two solved cameras agree on is triangulated, and the rig's markers
// are matched to those points by their distances (the wand has set the
// scale). Three of them off one line place the world.
bool Solve::alignFromMarkers() {
  const std::vector<Mat34> P = [&] {
    std::vector<Mat34> out(cams_.size());
    for (size_t c = 0; c < cams_.size(); ++c)
      if (cams_[c].placed) out[c] = projection(cams_[c]);
    return out;
  }();
  // One picture per camera: the L-frame lies still.
  std::vector<std::vector<Pt2>> globs(cams_.size());
  for (size_t c = 0; c < cams_.size(); ++c) {
    if (!cams_[c].placed || !active_[c] || lframeGlobs_[c].empty()) continue;
    const auto& frames = lframeGlobs_[c];
    auto middle = frames.begin();
    std::advance(middle, long(frames.size() / 2));
    for (const CalibrationGlob& g : middle->second)
      if (globs[c].size() < size_t(kMaxLFrameGlobs)) globs[c].push_back(ideal(cams_[c], g));
  }
  std::vector<V3> points;
  std::vector<int> support;
  for (size_t c1 = 0; c1 < cams_.size(); ++c1)
    for (size_t c2 = c1 + 1; c2 < cams_.size(); ++c2)
      for (const Pt2& x1 : globs[c1])
        for (const Pt2& x2 : globs[c2]) {
          const std::vector<Mat34> pair{P[c1], P[c2]};
          const V3 X = triangulate(pair, {x1, x2});
          const Vec3 p1 = P[c1] * Eigen::Vector4d(X.x, X.y, X.z, 1),
                     p2 = P[c2] * Eigen::Vector4d(X.x, X.y, X.z, 1);
          if (!(p1[2] > 0 && p2[2] > 0)) continue;
          const double near = 2.0 * cams_[c1].height / 240.0;
          if ((projectWith(P[c1], X) - x1).norm() > near || (projectWith(P[c2], X) - x2).norm() > near)
            continue;
          size_t k = 0;
          while (k < points.size() && norm(points[k] - X) > 1.0) ++k;
          if (k == points.size()) {
            points.push_back(X);
            support.push_back(0);
          }
          points[k] = (points[k] * support[k] + X) * (1.0 / (support[k] + 1));
          ++support[k];
        }
  if (points.size() > 16) points.resize(16);
  // The assignment of rig markers to points (-1: not seen) that matches
  // the most markers, three at least with the one off the line, its
  // distances within 2% of the rig's and an inch.
  int best[4] = {-1, -1, -1, -1}, bestCount = 0;
  double bestError = HUGE_VAL;
  int pick[4];
  const int n = int(points.size());
  std::function<void(int)> assign = [&](int m) {
    if (m == 4) {
      int count = 0;
      for (int k = 0; k < 4; ++k) count += pick[k] >= 0;
      if (count < 3 || pick[rig_.off] < 0) return;
      double error = 0;
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
          if (pick[i] < 0 || pick[j] < 0) continue;
          const double want = norm(rig_.inches[size_t(i)] - rig_.inches[size_t(j)]);
          const double got = norm(points[size_t(pick[i])] - points[size_t(pick[j])]);
          if (std::fabs(got - want) > 0.02 * want + 1.0) return;
          error += std::fabs(got - want);
        }
      if (count > bestCount || (count == bestCount && error < bestError)) {
        bestCount = count, bestError = error;
        std::copy(pick, pick + 4, best);
      }
      return;
    }
    for (int p = -1; p < n; ++p) {
      bool taken = false;
      for (int k = 0; k < m; ++k) taken |= p >= 0 && pick[k] == p;
      if (taken) continue;
      pick[m] = p;
      assign(m + 1);
    }
  };
  assign(0);
  markersTriangulated_ = bestCount;
  if (bestCount < 3) return false;
  std::vector<V3> seen, rig;
  for (int m = 0; m < 4; ++m)
    if (best[m] >= 0) {
      seen.push_back(points[size_t(best[m])]);
      rig.push_back(rig_.inches[size_t(m)]);
    }
  moveWorld(seen, rig);
  return true;
}

std::string Solve::worldProblem() const {
  int whole = 0;
  for (size_t c = 0; c < cams_.size(); ++c) whole += active_[c] && lframeFrameCount_[c] > 0;
  return format(
      "The L-frame could not place the world: no camera saw it whole, and the solved cameras "
      "triangulate %d of its markers (three are needed, one off its line).",
      whole > 0 ? 0 : markersTriangulated_);
}

// The turn and shift that bring the points seen onto the rig's (a
// least-squares rigid fit: the wand has set the scale) move every camera
// and wand position.
void Solve::moveWorld(const std::vector<V3>& seen, const std::vector<V3>& rig) {
  V3 a{0, 0, 0}, b{0, 0, 0};
  const double w = 1.0 / double(seen.size());
  for (size_t m = 0; m < seen.size(); ++m) a = a + seen[m] * w, b = b + rig[m] * w;
  Mat33 H = Mat33::Zero();
  for (size_t m = 0; m < seen.size(); ++m) {
    const V3 p = seen[m] - a, q = rig[m] - b;
    H += Vec3(p.x, p.y, p.z) * Vec3(q.x, q.y, q.z).transpose();
  }
  const Eigen::JacobiSVD<Mat33> svd(H, Eigen::ComputeFullU | Eigen::ComputeFullV);
  // Markers in a plane leave the third direction's sign free.
  const double d = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1.0 : 1.0;
  const Mat33 R = svd.matrixV() * Eigen::Vector3d(1, 1, d).asDiagonal() * svd.matrixU().transpose();
  transformWorld(R, Vec3(b.x, b.y, b.z) - R * Vec3(a.x, a.y, a.z));
}

void Solve::transformWorld(const Mat33& R, const Vec3& t) {
  // World points p become R p + t; a camera R_c p + t_c then reads
  // R_c R^T (p' - t) + t_c.
  for (SolveCamera& c : cams_) {
    if (!c.placed) continue;
    const Mat33 Rn = rotationOf(vec3(c.pose)) * R.transpose();
    const Vec3 tn = vec3(c.pose + 3) - Rn * t;
    const Vec3 r = rodriguesOf(Rn);
    for (int k = 0; k < 3; ++k) c.pose[k] = r[k], c.pose[3 + k] = tn[k];
  }
  for (WandFrame& f : wand_) {
    const Vec3 centre = R * f.centre() + t, dir = R * f.direction();
    for (int k = 0; k < 3; ++k) f.wand[k] = centre[k], f.wand[3 + k] = dir[k];
  }
}

// Every L-frame marker each camera shows, whole L-frame or not (a camera
// may see three of its four): the globs of the L-frame's frames matched to
// where the aligned cameras put the rig's markers, a glob taken only when
// one marker alone lies near it, each marker's globs averaged.
void Solve::seeLFrameMarkers() {
  lframeMarkers_.clear();
  lFrameFramesUsed_.clear();
  for (size_t c = 0; c < cams_.size(); ++c) {
    const SolveCamera& cam = cams_[c];
    if (!cam.placed || !active_[c]) continue;
    const Mat34 P = projection(cam);
    std::vector<Pt2> at;
    for (const V3& X : rig_.inches) {
      const Vec3 p = P * Eigen::Vector4d(X.x, X.y, X.z, 1.0);
      at.push_back(p[2] > 0 ? Pt2(p[0] / p[2], p[1] / p[2]) : Pt2(HUGE_VAL, HUGE_VAL));
    }
    const double near = 2.0 * cam.height / 240.0;
    double sums[4][2] = {};
    int counts[4] = {};
    for (const auto& [frame, globs] : lframeGlobs_[c]) {
      int marker[kMaxLFrameGlobs];
      int claims[4] = {};
      const size_t n = std::min(globs.size(), size_t(kMaxLFrameGlobs));
      for (size_t g = 0; g < n; ++g) {
        const Pt2 x = ideal(cam, globs[g]);
        int best = -1;
        double d1 = HUGE_VAL, d2 = HUGE_VAL;
        for (int m = 0; m < 4; ++m) {
          const double d = (at[size_t(m)] - x).norm();
          if (d < d1) d2 = d1, d1 = d, best = m;
          else if (d < d2) d2 = d;
        }
        marker[g] = d1 < near && d2 > 3.0 * near ? best : -1;
        if (marker[g] >= 0) ++claims[marker[g]];
      }
      for (size_t g = 0; g < n; ++g) {
        const int m = marker[g];
        if (m < 0 || claims[m] != 1) continue;
        lFrameFramesUsed_.insert(frame);
        sums[m][0] += globs[g].x;
        sums[m][1] += globs[g].y;
        ++counts[m];
      }
    }
    for (int m = 0; m < 4; ++m)
      if (counts[m] > 0)
        lframeMarkers_.push_back({int(c), m, sums[m][0] / counts[m], sums[m][1] / counts[m], counts[m]});
  }
}

void Solve::report(CalibrationResult& result) {
  const size_t markers = rig_.wandInches.size();
  std::vector<double> sum(cams_.size(), 0.0);
  std::vector<int> count(cams_.size(), 0), frames(cams_.size(), 0);
  V3 centre{0, 0, 0};
  int placedFrames = 0;
  for (const WandFrame& f : wand_) {
    if (!f.placed) continue;
    centre = centre + V3{f.wand[0], f.wand[1], f.wand[2]};
    ++placedFrames;
    for (const WandView& v : f.views) {
      const SolveCamera& cam = cams_[size_t(v.camera)];
      if (!v.used || !cam.placed || !active_[size_t(v.camera)]) continue;
      ++frames[size_t(v.camera)];
      for (size_t m = 0; m < markers; ++m) {
        double r[2];
        const CalibrationGlob& g = v.glob(m);
        WandResidual{g.x, g.y, cam.sx, cam.sy, wandOffset(m)}(cam.pose, cam.intrinsics, cam.lens, f.wand, r);
        sum[size_t(v.camera)] += r[0] * r[0] + r[1] * r[1];
        ++count[size_t(v.camera)];
      }
    }
  }
  if (placedFrames > 0) centre = centre * (1.0 / placedFrames);
  // What the solve used: the wand's frames that two solved cameras saw and
  // the L-frame's frames whose globs placed the world.
  result.framesUsed = int(lFrameFramesUsed_.size());
  result.globsUsed = 0;
  for (const MarkerSeen& m : lframeMarkers_) result.globsUsed += m.globs;
  for (const WandFrame& f : wand_) {
    if (!f.placed) continue;
    int views = 0;
    for (const WandView& v : f.views)
      if (v.used && cams_[size_t(v.camera)].placed && active_[size_t(v.camera)]) ++views;
    if (views < 2) continue;
    ++result.framesUsed;
    result.globsUsed += int64_t(views) * int64_t(markers);
  }
  result.cameras.assign(cams_.size(), CalibrationResult::Camera());
  int solved = 0;
  for (size_t c = 0; c < cams_.size(); ++c) {
    CalibrationResult::Camera& out = result.cameras[c];
    const SolveCamera& cam = cams_[c];
    out.wandFrames = frames[c];
    out.lFrameFrames = lframeFrameCount_[c];
    out.lFrameMarkers = int(std::count_if(lframeMarkers_.begin(), lframeMarkers_.end(),
                                          [&](const MarkerSeen& m) { return m.camera == int(c); }));
    if (!active_[c] || !cam.placed) {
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
    const Mat33 R = rotationOf(vec3(cam.pose));
    const Vec3 t = vec3(cam.pose + 3);
    const Vec3 position = -(R.transpose() * t);
    out.position = VtPoint(float(position[0]), float(position[1]), float(position[2]));
    const Vec3 inCamera = R * Vec3(centre.x, centre.y, centre.z) + t;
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
    out.coverage = coverage(c);
    if (settings_.radialTangentialLens) {
      out.hasLens = true;
      out.lens.k1 = float(cam.lens[1]);
      out.lens.k2 = float(cam.lens[2]);
      out.lens.p1 = float(cam.lens[3]);
      out.lens.p2 = float(cam.lens[4]);
      out.lens.k3 = float(cam.lens[5]);
      out.lens.cx = float(cam.intrinsics[1] / cam.sx);
      out.lens.cy = float(cam.intrinsics[2] / cam.sy);
      out.lens.fx = float(cam.intrinsics[0] / cam.sx);
      out.lens.fy = float(cam.intrinsics[0] / cam.sy);
      const std::vector<int> held = heldLensTerms(c);
      if (std::find(held.begin(), held.end(), 2) != held.end())
        result.warnings.push_back(
            format("Camera %d: the wand covered %.0f%% of its picture, too little to fix k2%s; "
                   "held at 0.",
                   int(c) + 1, 100.0 * out.coverage, settings_.solveK3 ? " and k3" : ""));
      auto stray = heldCentres_.find(int(c));
      if (stray != heldCentres_.end())
        result.warnings.push_back(
            format("Camera %d: the wand's frames could not fix its principal point, which came %.0f px from "
                   "the picture's centre; it was held at the centre, and p1 and p2 at 0.",
                   int(c) + 1, stray->second));
    }
    if (c < uncertainty_.size()) {
      out.centreUncertaintyMm = uncertainty_[c].first;
      out.axisUncertaintyDegrees = uncertainty_[c].second;
    }
    if (!(out.centreUncertaintyMm <= settings_.centreUncertaintyLimitMm) ||
        !(out.axisUncertaintyDegrees <= settings_.axisUncertaintyLimitDegrees)) {
      out.uncertain = true;
      result.warnings.push_back(
          out.centreUncertaintyMm < HUGE_VAL && out.axisUncertaintyDegrees < HUGE_VAL
              ? format("Camera %d's uncertainty, %.1f mm and %.3f degrees, is above the limit of %.1f mm and "
                       "%.3f "
                       "degrees.",
                       int(c) + 1, out.centreUncertaintyMm, out.axisUncertaintyDegrees,
                       settings_.centreUncertaintyLimitMm, settings_.axisUncertaintyLimitDegrees)
              : format("Camera %d's uncertainty could not be had from the adjustment.", int(c) + 1));
    }
    if (out.imageErrorPx > settings_.errorLimitPx)
      result.warnings.push_back(format("Camera %d's image error, %.3f px, is above the limit of %.3f px.",
                                       int(c) + 1, out.imageErrorPx, settings_.errorLimitPx));
  }
  result.ok = solved >= 2;
  if (!result.ok) errors_.push_back("Fewer than two cameras could be solved.");

  // The wand's length from its globs through the solved cameras.
  std::vector<Mat34> P(cams_.size());
  for (size_t c = 0; c < cams_.size(); ++c)
    if (result.cameras[c].solved) P[c] = projection(cams_[c]);
  std::vector<double> lengths;
  for (const WandFrame& f : wand_) {
    std::vector<const WandView*> seen;
    for (const WandView& v : f.views)
      if (v.used && result.cameras[size_t(v.camera)].solved) seen.push_back(&v);
    if (seen.size() < 2) continue;
    V3 ends[2];
    for (int e = 0; e < 2; ++e) {
      std::vector<Mat34> Ps;
      std::vector<Pt2> xs;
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
    result.wandStdMm = lengths.size() > 1 ? std::sqrt(s2 / (lengths.size() - 1)) : 0.0;
  }
  // The L-frame where the solved cameras see it.
  result.lFrame.clear();
  for (int m = 0; m < 4; ++m) {
    std::vector<Mat34> Ps;
    std::vector<Pt2> xs;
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

std::map<int, double> Solve::strayCentres() const {
  std::map<int, double> out;
  if (!settings_.radialTangentialLens) return out;
  for (size_t c = 0; c < cams_.size(); ++c) {
    const SolveCamera& cam = cams_[c];
    if (!cam.placed || !active_[c] || heldCentres_.count(int(c))) continue;
    const double dx = cam.intrinsics[1] - cam.width / 2.0, dy = cam.intrinsics[2] - cam.height / 2.0;
    if (!(std::fabs(dx) <= kStrayCentre * cam.width && std::fabs(dy) <= kStrayCentre * cam.height))
      out[int(c)] = std::hypot(dx, dy);
  }
  return out;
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
  for (size_t c = 0; c < n; ++c)
    if (wandFrameCount_[c] < settings_.minWandFrames) {
      active_[c] = 0;
      errors_.push_back(format("Camera %d saw the wand on %d frames, fewer than the %d it needs; it was left as it was.",
                               int(c) + 1, wandFrameCount_[c], settings_.minWandFrames));
    }
  const int enough = int(std::count(active_.begin(), active_.end(), 1));
  if (enough < 2)
    return failed(result, format("Fewer than two cameras saw the wand on %d frames or more (%d did).",
                                 settings_.minWandFrames, enough));
  if (!tell("Solving: cameras from the L-frame")) return failed(result, "");
  placeFromLFrame();
  int placed = 0;
  for (size_t c = 0; c < n; ++c)
    if (cams_[c].placed && (reference_ < 0 || wandFrameCount_[c] > wandFrameCount_[size_t(reference_)]))
      reference_ = int(c);
  for (const SolveCamera& c : cams_) placed += c.placed;
  // With fewer than two cameras placed by the L-frame, the second (or both
  // first) come from the wand: the one placed, else the camera that saw
  // the wand most, and the camera sharing the most wand frames with it.
  oneSawLFrame_ = placed == 1;
  if (placed < 2) {
    if (!tell("Solving: cameras from the wand")) return failed(result, "");
    int a = reference_;
    if (a < 0)
      for (size_t c = 0; c < n; ++c)
        if (active_[c] && (a < 0 || wandFrameCount_[c] > wandFrameCount_[size_t(a)])) a = int(c);
    std::vector<int> shared(n, 0);
    for (const WandFrame& f : wand_) {
      bool hasA = false;
      for (const WandView& v : f.views) hasA |= v.camera == a;
      if (hasA)
        for (const WandView& v : f.views) ++shared[size_t(v.camera)];
    }
    int b = -1;
    for (size_t c = 0; c < n; ++c)
      if (int(c) != a && active_[c] && (b < 0 || shared[c] > shared[size_t(b)])) b = int(c);
    if (b < 0 || !placePairFromWand(a, b))
      return failed(
          result, format("Cameras %d and %d could not be placed from the wand frames they share (%d).", a + 1,
                         b + 1, b < 0 ? 0 : shared[size_t(b)]));
    reference_ = a;
    // The pair made exact before the others are placed from its wand.
    triangulateWand(true);
    if (!adjust(true, false)) return failed(result, "The bundle adjustment failed.");
  }
  triangulateWand(true);
  for (size_t c = 0; c < n; ++c)
    if (active_[c] && !cams_[c].placed) {
      if (!tell(format("Solving: camera %d from the wand", int(c) + 1))) return failed(result, "");
      placeFromWand(int(c));
      if (!cams_[c].placed)
        errors_.push_back(format("Camera %d could not be placed from the wand; it was left as it was.", int(c) + 1));
    }
  triangulateWand(true);
  if (!adjust(true, false)) return failed(result, "The bundle adjustment failed.");
  dropOutliers();
  triangulateWand(false);
  if (!(oneSawLFrame_ ? alignFromOneCamera() : align())) return failed(result, worldProblem());
  // The world as the L-frame's markers and the wand set it together: every
  // camera that sees a marker weighs in on the origin and the axes, and the
  // cameras may bend a little where the L-frame asks it.
  seeLFrameMarkers();
  if (!adjust(false, true)) return failed(result, "The bundle adjustment failed.");
  report(result);
  result.errors = errors_;
  return result;
}

}  // namespace

namespace {

// P = K [R | t] by an RQ decomposition of its 3 x 3 block (the rows
// flipped, a QR, flipped back), K's diagonal made positive; false for a
// degenerate matrix.
bool decomposeProjection(Mat34 P, int width, int height, PinholeCamera& camera) {
  Mat33 M = P.leftCols<3>();
  const double det = M.determinant();
  if (!std::isfinite(det) || std::fabs(det) < 1e-30) return false;
  if (det < 0) P = -P, M = -M;
  Mat33 J;
  J << 0, 0, 1, 0, 1, 0, 1, 0, 0;
  const Eigen::HouseholderQR<Mat33> qr((J * M).transpose());
  const Mat33 Q = qr.householderQ();
  const Mat33 U = qr.matrixQR().triangularView<Eigen::Upper>();
  Mat33 K = J * U.transpose() * J, R = J * Q.transpose();
  for (int i = 0; i < 3; ++i)
    if (K(i, i) < 0) K.col(i) = -K.col(i), R.row(i) = -R.row(i);
  const double scale = K(2, 2);
  if (!(scale > 0)) return false;
  K /= scale;
  const Vec3 t = K.inverse() * P.col(3) / scale;
  const Vec3 r = rodriguesOf(R);
  camera.width = width;
  camera.height = height;
  camera.fx = K(0, 0);
  camera.fy = K(1, 1);
  camera.cx = K(0, 2);
  camera.cy = K(1, 2);
  camera.skew = K(0, 1);
  for (int k = 0; k < 3; ++k) camera.rotation[k] = r[k], camera.translation[k] = t[k];
  return true;
}

}  // namespace

namespace {

// How far the scene moved from one frame to the next, in pixels: the
// largest, over the cameras, of the median distance of a glob to the
// nearest of the frame before (a stray glob does not count).
double frameMotion(const CalibrationInput& input, int frame) {
  double worst = 0;
  for (const CalibrationInput::Camera& camera : input.cameras) {
    const auto now = camera.frames.find(frame), before = camera.frames.find(frame - 1);
    const bool hasNow = now != camera.frames.end() && !now->second.empty();
    const bool hasBefore = before != camera.frames.end() && !before->second.empty();
    if (!hasNow && !hasBefore) continue;
    if (hasNow != hasBefore) return HUGE_VAL;
    const double sx = camera.width / kReferenceWidth, sy = camera.height / kReferenceHeight;
    std::vector<double> nearest;
    for (const CalibrationGlob& g : now->second) {
      double d = HUGE_VAL;
      for (const CalibrationGlob& h : before->second)
        d = std::min(d, std::hypot((g.x - h.x) * sx, (g.y - h.y) * sy));
      nearest.push_back(d);
    }
    std::nth_element(nearest.begin(), nearest.begin() + long(nearest.size() / 2), nearest.end());
    worst = std::max(worst, nearest[nearest.size() / 2]);
  }
  return worst;
}

}  // namespace

void partCalibrationFrames(const CalibrationInput& input, std::pair<int, int>& lFrameFrames,
                           std::pair<int, int>& wandFrames) {
  const int first = std::min(lFrameFrames.first, wandFrames.first);
  const int last = std::max(lFrameFrames.second, wandFrames.second);
  // A still scene moves its globs by the pictures' noise only, a tenth of
  // a pixel or so; the waved wand by pixels.
  const double kStillPx = 1.0;
  int still = first;
  while (still < last && frameMotion(input, still + 1) < kStillPx) ++still;
  if (still - first + 1 >= kMinStillFrames && still < last) {
    lFrameFrames = {first, still};
    wandFrames = {still + 1, last};
  } else if (last - first + 1 > kLFrameFramesByDefault) {
    lFrameFrames = {first, first + kLFrameFramesByDefault - 1};
    wandFrames = {first + kLFrameFramesByDefault, last};
  }
}

bool calibrationGlobNearEdge(const CalibrationGlob& g, int width, int height) {
  const double radius = std::sqrt(std::max(0, g.pixels) / M_PI) + 1.5;
  const double mx = radius * kReferenceWidth / width, my = radius * kReferenceHeight / height;
  return g.x < mx || g.x > kReferenceWidth - mx || g.y < my || g.y > kReferenceHeight - my;
}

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
  CalibrationResult result = solve.run();
  std::map<int, double> stray = solve.strayCentres();
  if (!result.ok || result.stopped || stray.empty()) return result;
  // Made again from the start: the stray lens bent every camera and wand
  // position it shared frames with.
  Solve again(input, settings, progress);
  again.holdCentres(stray);
  return again.run();
}

void applyCalibration(const CalibrationResult& result, VhCalibration& calibration) {
  if (calibration.cameraCount() < int(result.cameras.size())) calibration.setCameraCount(int(result.cameras.size()));
  for (size_t c = 0; c < result.cameras.size(); ++c) {
    const CalibrationResult::Camera& cam = result.cameras[c];
    if (!cam.solved) continue;
    if (cam.hasLens)
      calibration.setLens(int(c), cam.lens);
    else
      calibration.setK(int(c), cam.k);
    calibration.setCameraCoefficients(int(c), cam.coefficients);
  }
}

void pinholeToDlt(const PinholeCamera& camera, float l[VhCalibration::kCoefficientCount]) {
  Mat33 K;
  K << camera.fx * kReferenceWidth / camera.width, camera.skew * kReferenceWidth / camera.width,
      camera.cx * kReferenceWidth / camera.width, 0,
      camera.fy * kReferenceHeight / camera.height, camera.cy * kReferenceHeight / camera.height, 0, 0, 1;
  Mat34 Rt;
  Rt << rotationOf(vec3(camera.rotation)), vec3(camera.translation);
  const Mat34 q = K * Rt;
  const double w = q(2, 3);
  for (int j = 0; j < 4; ++j) {
    const double a = (q(0, j) - kCentre * q(2, j)) / w, b = (kCentre * q(2, j) - q(1, j)) / w;
    l[j] = float(j == 3 ? a / 10.0 : a);
    l[4 + j] = float(j == 3 ? b / 10.0 : b);
    if (j < 3) l[8 + j] = float(q(2, j) / w);
  }
}

bool dltToPinhole(const float l[VhCalibration::kCoefficientCount], int width, int height, PinholeCamera& camera) {
  if (width <= 0 || height <= 0) return false;
  const double q2[4] = {l[8], l[9], l[10], 1.0};
  const double u[4] = {l[0], l[1], l[2], 10.0 * l[3]}, v[4] = {l[4], l[5], l[6], 10.0 * l[7]};
  Mat34 P;
  const double sx = width / kReferenceWidth, sy = height / kReferenceHeight;
  for (int j = 0; j < 4; ++j) {
    P(0, j) = (u[j] + kCentre * q2[j]) * sx;
    P(1, j) = (kCentre * q2[j] - v[j]) * sy;
    P(2, j) = q2[j];
  }
  return decomposeProjection(P, width, height, camera);
}
