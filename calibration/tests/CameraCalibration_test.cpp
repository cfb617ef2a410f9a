// Cameras solved from the generator's calibration takes, judged against the
// true cameras on the same globs; the cameras and takes it must refuse; the
// pinhole conversions against the published pinhole model (OpenCV's).
#include "calibration/CameraCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "calibration/tests/CalibrationTake.h"
#include "toolkit/math/VtLensDistortion.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace {

SampleSettings takeSettings(int cameras, int width, int height, int frames = SampleCalibrationRig::kDefaultFrames) {
  SampleSettings s;
  s.cameras = cameras;
  s.width = width;
  s.height = height;
  s.frames = frames;
  s.calibrationTake = true;
  return s;
}

struct V {
  double x, y, z;
};
double length(const V& a, const V& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// The test's own linear triangulation from DLT coefficients: each camera's
// two equations of the DLT, solved in least squares.
V triangulateDlt(const std::vector<const float*>& l, const std::vector<CalibrationGlob>& g) {
  double A[3][3] = {}, b[3] = {};
  for (size_t i = 0; i < l.size(); ++i) {
    const float* c = l[i];
    const double u = g[i].x - 256.0, v = 256.0 - g[i].y;
    const double rows[2][4] = {{c[0] - u * c[8], c[1] - u * c[9], c[2] - u * c[10], u - 10.0 * c[3]},
                               {c[4] - v * c[8], c[5] - v * c[9], c[6] - v * c[10], v - 10.0 * c[7]}};
    for (const auto& r : rows)
      for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) A[j][k] += r[j] * r[k];
        b[j] += r[j] * r[3];
      }
  }
  cv::Matx33d M(&A[0][0]);
  const cv::Vec3d x = M.solve(cv::Vec3d(b[0], b[1], b[2]), cv::DECOMP_SVD);
  return {x[0], x[1], x[2]};
}

// The figures of one take: every camera against the truth, as the
// calibration's users judge it.
struct Figures {
  double worstImageRatio = 0, worstCentre = 0, worstAxisDegrees = 0;
  // What the true cameras would give if the L-frame's globs placed them:
  // the globs' own floor for the world's origin and axes.
  double floorCentre = 0, floorAxisDegrees = 0;
  double wandMean = 0, wandStd = 0, trueWandStd = 0;
  double worstFocal = 0;  // relative to the true camera's
};

// The true projection of marker m of the frame nearest to the glob.
int nearestMarker(const CalibrationTake& take, int camera, int frame, const CalibrationGlob& g, float& px, float& py) {
  int best = -1;
  double bestD = 1e30;
  const std::vector<VtPoint>& markers = take.markers[size_t(frame - 1)];
  for (size_t m = 0; m < markers.size(); ++m) {
    float x, y;
    take.scene.project(markers[m], camera, x, y);
    const double d = std::hypot(x - g.x, y - g.y);
    if (d < bestD) bestD = d, best = int(m), px = x, py = y;
  }
  return best;
}

double angleDegrees(const cv::Vec3d& a, const cv::Vec3d& b) {
  return std::acos(std::min(1.0, a.dot(b) / (cv::norm(a) * cv::norm(b)))) * 180.0 / M_PI;
}

// Where a DLT shows a point, reference units.
cv::Vec2d projectDlt(const float* l, const cv::Vec3d& X) {
  const double den = l[8] * X[0] + l[9] * X[1] + l[10] * X[2] + 1.0;
  return {256.0 + (l[0] * X[0] + l[1] * X[1] + l[2] * X[2] + 10.0 * l[3]) / den,
          256.0 - (l[4] * X[0] + l[5] * X[1] + l[6] * X[2] + 10.0 * l[7]) / den};
}

// The L-frame's floor: the rig's turn and shift that best fit, in pixels,
// every L-frame glob the true cameras show (a least-squares fit, Gauss-Newton
// on the six numbers). The true cameras moved by it are as near the truth
// as any world these globs set can put them.
void lFrameFloor(const CalibrationTake& take, Figures& out) {
  const SampleSettings& s = take.scene.settings();
  const VhCalibration& truth = take.scene.calibration();
  struct Seen {
    std::vector<float> l;
    VtLensDistortion lens;
    cv::Vec3d X;
    cv::Vec2d x;
  };
  std::vector<Seen> seen;
  for (int c = 0; c < s.cameras; ++c) {
    auto at = take.input.cameras[size_t(c)].frames.find(1);
    if (at == take.input.cameras[size_t(c)].frames.end()) continue;
    for (const CalibrationGlob& g : at->second) {
      if (calibrationGlobNearEdge(g, s.width, s.height)) continue;
      float x, y;
      const VtPoint r = sampleLFrameMarker(nearestMarker(take, c, 1, g, x, y));
      Seen v{std::vector<float>(11), truth.lens(c), cv::Vec3d(r.x, r.y, r.z), cv::Vec2d(g.x, g.y)};
      for (int k = 0; k < 11; ++k) v.l[size_t(k)] = truth.coefficient(c, k);
      seen.push_back(v);
    }
  }
  ASSERT_GE(seen.size(), 6u);
  const double sx = s.width / 512.0, sy = s.height / 440.0;
  auto residuals = [&](const cv::Vec6d& q) {
    cv::Matx33d R;
    cv::Rodrigues(cv::Vec3d(q[0], q[1], q[2]), R);
    cv::Mat r(int(2 * seen.size()), 1, CV_64F);
    for (size_t i = 0; i < seen.size(); ++i) {
      // Through the true lens too, as the globs were drawn.
      const cv::Vec2d p = projectDlt(seen[i].l.data(), R * seen[i].X + cv::Vec3d(q[3], q[4], q[5]));
      double x = p[0], y = p[1];
      VtUndistortPoint(x, y, seen[i].lens);
      r.at<double>(int(2 * i)) = (x - seen[i].x[0]) * sx;
      r.at<double>(int(2 * i + 1)) = (y - seen[i].x[1]) * sy;
    }
    return r;
  };
  cv::Vec6d q(0, 0, 0, 0, 0, 0);
  for (int iteration = 0; iteration < 20; ++iteration) {
    const cv::Mat r = residuals(q);
    cv::Mat J(r.rows, 6, CV_64F);
    for (int k = 0; k < 6; ++k) {
      cv::Vec6d h = q;
      h[k] += 1e-6;
      cv::Mat(( residuals(h) - r) / 1e-6).copyTo(J.col(k));
    }
    cv::Mat step;
    cv::solve(J, -r, step, cv::DECOMP_SVD);
    for (int k = 0; k < 6; ++k) q[k] += step.at<double>(k);
  }
  // The rig seen at R p + t: a world it sets moves true points p to
  // R^T (p - t).
  cv::Matx33d R;
  cv::Rodrigues(cv::Vec3d(q[0], q[1], q[2]), R);
  const cv::Vec3d t(q[3], q[4], q[5]);
  for (int c = 0; c < s.cameras; ++c) {
    const VtPoint p = truth.position(c), ax = truth.axisW(c);
    const cv::Vec3d tp(p.x, p.y, p.z), moved = R.t() * (tp - t);
    out.floorCentre = std::max(out.floorCentre, cv::norm(moved - tp) / cv::norm(tp));
    const cv::Vec3d axis(ax.x, ax.y, ax.z);
    out.floorAxisDegrees = std::max(out.floorAxisDegrees, angleDegrees(R.t() * axis, axis));
  }
}

Figures judge(const CalibrationTake& take, const CalibrationResult& result, const std::vector<int>& skip = {}) {
  Figures out;
  for (const std::string& e : result.errors) ADD_FAILURE() << e;
  if (result.cameras.size() != take.input.cameras.size()) {
    ADD_FAILURE() << "no result for each camera";
    return out;
  }
  const SampleSettings& s = take.scene.settings();
  VhCalibration solved = take.scene.calibration();
  applyCalibration(result, solved);
  const double sx = s.width / 512.0, sy = s.height / 440.0;
  for (int c = 0; c < s.cameras; ++c) {
    if (std::find(skip.begin(), skip.end(), c + 1) != skip.end()) continue;
    SCOPED_TRACE(testing::Message() << "camera " << c + 1);
    EXPECT_TRUE(result.cameras[size_t(c)].solved);
    if (!result.cameras[size_t(c)].solved) continue;
    // The floor: the true cameras on the wand's globs the solve could use.
    double sum = 0;
    int n = 0;
    for (const auto& [frame, globs] : take.input.cameras[size_t(c)].frames) {
      if (frame <= SampleCalibrationRig::kLFrameFrames || globs.size() != 2) continue;
      bool edge = false;
      for (const CalibrationGlob& g : globs) edge |= calibrationGlobNearEdge(g, s.width, s.height);
      if (edge) continue;
      for (const CalibrationGlob& g : globs) {
        float x, y;
        nearestMarker(take, c, frame, g, x, y);
        sum += std::pow((x - g.x) * sx, 2) + std::pow((y - g.y) * sy, 2);
        ++n;
      }
    }
    const double floor = std::sqrt(sum / n);
    out.worstImageRatio = std::max(out.worstImageRatio, result.cameras[size_t(c)].imageErrorPx / floor);
    const VhCalibration& truth = take.scene.calibration();
    const VtPoint tp = truth.position(c), sp = solved.position(c);
    const double distance = std::sqrt(double(tp.x) * tp.x + double(tp.y) * tp.y + double(tp.z) * tp.z);
    const double centre = std::sqrt(std::pow(tp.x - sp.x, 2) + std::pow(tp.y - sp.y, 2) + std::pow(tp.z - sp.z, 2));
    out.worstCentre = std::max(out.worstCentre, centre / distance);
    const VtPoint ta = truth.axisW(c), sa = solved.axisW(c);
    const double cosine = (double(ta.x) * sa.x + double(ta.y) * sa.y + double(ta.z) * sa.z) /
                          std::sqrt((double(ta.x) * ta.x + double(ta.y) * ta.y + double(ta.z) * ta.z) *
                                    (double(sa.x) * sa.x + double(sa.y) * sa.y + double(sa.z) * sa.z));
    out.worstAxisDegrees = std::max(out.worstAxisDegrees, std::acos(std::min(1.0, cosine)) * 180.0 / M_PI);
    float l[11];
    for (int k = 0; k < 11; ++k) l[k] = truth.coefficient(c, k);
    PinholeCamera pinhole;
    if (dltToPinhole(l, s.width, s.height, pinhole))
      out.worstFocal =
          std::max(out.worstFocal, std::fabs(result.cameras[size_t(c)].focalPx / pinhole.fx - 1.0));
  }
  lFrameFloor(take, out);
  // The wand's length on every frame two solved cameras saw whole, through
  // the solved and through the true coefficients.
  std::vector<double> solvedLengths, trueLengths;
  for (int f = SampleCalibrationRig::kLFrameFrames + 1; f <= s.frames; ++f) {
    std::vector<const float*> ls, lt;
    std::vector<CalibrationGlob> ends[2];
    std::vector<std::vector<float>> keep;
    for (int c = 0; c < s.cameras; ++c) {
      if (!result.cameras[size_t(c)].solved) continue;
      auto at = take.input.cameras[size_t(c)].frames.find(f);
      if (at == take.input.cameras[size_t(c)].frames.end() || at->second.size() != 2) continue;
      bool edge = false;
      for (const CalibrationGlob& g : at->second) edge |= calibrationGlobNearEdge(g, s.width, s.height);
      if (edge) continue;
      float x, y;
      const int first = nearestMarker(take, c, f, at->second[0], x, y);
      ends[0].push_back(at->second[first == 0 ? 0 : 1]);
      ends[1].push_back(at->second[first == 0 ? 1 : 0]);
      ls.push_back(result.cameras[size_t(c)].coefficients);
      keep.emplace_back(11);
      for (int k = 0; k < 11; ++k) keep.back()[size_t(k)] = take.scene.calibration().coefficient(c, k);
    }
    if (ls.size() < 2) continue;
    for (const auto& k : keep) lt.push_back(k.data());
    solvedLengths.push_back(length(triangulateDlt(ls, ends[0]), triangulateDlt(ls, ends[1])) * 25.4);
    trueLengths.push_back(length(triangulateDlt(lt, ends[0]), triangulateDlt(lt, ends[1])) * 25.4);
  }
  auto stats = [](const std::vector<double>& v, double& mean, double& sd) {
    mean = 0;
    for (double x : v) mean += x;
    mean /= v.size();
    double s2 = 0;
    for (double x : v) s2 += (x - mean) * (x - mean);
    sd = std::sqrt(s2 / (v.size() - 1));
  };
  double trueMean;
  stats(solvedLengths, out.wandMean, out.wandStd);
  stats(trueLengths, trueMean, out.trueWandStd);
  return out;
}

void print(const char* name, const CalibrationResult& r, const Figures& f) {
  printf("%s: image error ratio %.3f, centre %.4f%% (L-frame floor %.4f%%), axis %.4f deg (floor %.4f), wand %.3f mm "
         "sd %.3f (true %.3f), reported %.3f sd %.3f, focal length within %.3f%%\n",
         name, f.worstImageRatio, 100 * f.worstCentre, 100 * f.floorCentre, f.worstAxisDegrees, f.floorAxisDegrees,
         f.wandMean, f.wandStd, f.trueWandStd, r.wandMeanMm, r.wandStdMm, 100 * f.worstFocal);
  for (size_t c = 0; c < r.cameras.size(); ++c) {
    const CalibrationResult::Camera& cam = r.cameras[c];
    printf("  camera %zu: %s, %d wand frames, %.4f px, %.3f mm, focal %.2f px\n", c + 1,
           cam.solved ? "solved" : "not solved", cam.wandFrames, cam.imageErrorPx, cam.worldErrorMm, cam.focalPx);
  }
}

// The centres within 0.2% of their distance and the axes within 0.1
// degree, or within 1.2 times what the L-frame's own globs allow where
// that is more: few cameras see the L-frame in small pictures, and at
// 4 x 320 x 240 the best world its globs give even the true cameras is
// 0.67% and 0.36 degree off.
void expectFigures(const CalibrationResult& r, const Figures& f) {
  EXPECT_TRUE(r.ok);
  EXPECT_LE(f.worstImageRatio, 1.2);
  EXPECT_LE(f.worstCentre, std::max(0.002, 1.2 * f.floorCentre));
  EXPECT_LE(f.worstAxisDegrees, std::max(0.1, 1.2 * f.floorAxisDegrees));
  EXPECT_NEAR(f.wandMean, 500.0, 0.1);
  EXPECT_NEAR(r.wandMeanMm, 500.0, 0.1);
  EXPECT_LE(f.wandStd, 1.2 * f.trueWandStd);
}

// The stages: every camera solved to the truth's own accuracy on
// the same globs.
TEST(CameraCalibration, FourCamerasAt320x240) {
  const CalibrationTake take(takeSettings(4, 320, 240));
  const CalibrationResult r = solveCameras(take.input, CalibrationSettings());
  const Figures f = judge(take, r);
  print("4 x 320x240", r, f);
  expectFigures(r, f);
  EXPECT_TRUE(r.errors.empty()) << r.errors[0];
  // Cameras 1 and 4 show three of the L-frame's markers: they place the
  // world too.
  ASSERT_EQ(r.cameras.size(), 4u);
  const int markers[] = {3, 4, 4, 3};
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(r.cameras[c].lFrameMarkers, markers[c]) << "camera " << c + 1;
}

TEST(CameraCalibration, EightCamerasAt640x480) {
  const CalibrationTake take(takeSettings(8, 640, 480));
  const CalibrationResult r = solveCameras(take.input, CalibrationSettings());
  const Figures f = judge(take, r);
  print("8 x 640x480", r, f);
  expectFigures(r, f);
  // Here the L-frame is seen well enough for the figures themselves.
  EXPECT_LE(f.worstCentre, 0.002);
  EXPECT_LE(f.worstAxisDegrees, 0.1);
}

// The lens figures of a solve against the true lenses: the principal
// point (the lens's centre) in pixels, and the largest difference between
// the two lenses' displacements of the picture's pixels, over a grid.
struct LensFigures {
  double worstCentrePx = 0, worstDisplacementPx = 0, leastCoverage = 1;
};
LensFigures judgeLenses(const CalibrationTake& take, const CalibrationResult& r) {
  LensFigures out;
  const SampleSettings& s = take.scene.settings();
  const double sx = s.width / 512.0, sy = s.height / 440.0;
  VhCalibration solved = take.scene.calibration();
  applyCalibration(r, solved);
  for (int c = 0; c < s.cameras; ++c) {
    if (!r.cameras[size_t(c)].solved) continue;
    const VtLensDistortion t = take.scene.calibration().lens(c), l = solved.lens(c);
    out.worstCentrePx = std::max(out.worstCentrePx, std::hypot((l.cx - t.cx) * sx, (l.cy - t.cy) * sy));
    out.leastCoverage = std::min(out.leastCoverage, r.cameras[size_t(c)].coverage);
    for (int i = 0; i <= 32; ++i)
      for (int j = 0; j <= 32; ++j) {
        const double x0 = 512.0 * i / 32, y0 = 440.0 * j / 32;
        double tx = x0, ty = y0, lx = x0, ly = y0;
        VtDistortPoint(tx, ty, t);
        VtDistortPoint(lx, ly, l);
        out.worstDisplacementPx =
            std::max(out.worstDisplacementPx, std::hypot((lx - tx) * sx, (ly - ty) * sy));
      }
  }
  return out;
}

// Cameras with lenses of their own and principal points off the centre:
// the radial and tangential model finds each lens and the cameras as well
// as ideal cameras are found; the model without a lens, on the same take,
// shows what the lens costs. How well the lens is found follows how
// exactly the globs are placed: the binary centroid is locked to the pixel
// grid, a tenth of a pixel off, and that noise moves the principal point
// (which trades against the camera's turn and the tangential terms) by a
// pixel in small pictures; the weighted centroid, which the generator's
// projects name, places them well enough for a lens within a tenth of a
// pixel everywhere in the picture.
struct LensStage {
  int cameras, width, height;
  GlobCentroid centroid;
  double centrePx, displacementPx;
};
// The bounds: the principal point and the lens's displacement of the
// picture, pixels. Beyond the wand's reach (the picture's corners) the lens
// is extrapolated, which the displacement's worst shows. One test a take,
// so that the sanitizer build runs them side by side.
const LensStage kLensStages[] = {{4, 320, 240, GlobCentroid::Binary, 1.2, 1.0},
                                 {8, 640, 480, GlobCentroid::Binary, 0.5, 0.4},
                                 {4, 320, 240, GlobCentroid::Weighted, 0.5, 0.1},
                                 {8, 640, 480, GlobCentroid::Weighted, 0.5, 0.1}};
class LensesOfTheirOwn : public testing::TestWithParam<LensStage> {};

TEST_P(LensesOfTheirOwn, AreSolvedWithTheRadialAndTangentialModel) {
  const auto& [cameras, width, height, centroid, centrePx, displacementPx] = GetParam();
  const std::string name = std::to_string(cameras) + " x " + std::to_string(width) + "x" +
                           std::to_string(height) +
                           (centroid == GlobCentroid::Weighted ? ", weighted globs" : ", binary globs");
  SCOPED_TRACE(name);
  SampleSettings settings = takeSettings(cameras, width, height);
  settings.lens = true;
  const CalibrationTake take(settings, centroid);
  CalibrationSettings lens;
  lens.radialTangentialLens = true;
  const CalibrationResult r = solveCameras(take.input, lens);
  const Figures f = judge(take, r);
  const LensFigures lf = judgeLenses(take, r);
  print((name + " with lenses, radial and tangential").c_str(), r, f);
  printf("  principal points within %.3f px, lens displacement within %.3f px, coverage at least %.0f%%\n",
         lf.worstCentrePx, lf.worstDisplacementPx, 100 * lf.leastCoverage);
  const CalibrationResult none = solveCameras(take.input, CalibrationSettings());
  const Figures fn = judge(take, none);
  print((name + " with lenses, no lens model").c_str(), none, fn);
  // The wand's length is left out: the test's own triangulation has no lens.
  EXPECT_TRUE(r.ok);
  EXPECT_LE(f.worstImageRatio, 1.2);
  EXPECT_LE(f.worstCentre, std::max(0.002, 1.2 * f.floorCentre));
  EXPECT_LE(f.worstAxisDegrees, std::max(0.1, 1.2 * f.floorAxisDegrees));
  EXPECT_NEAR(r.wandMeanMm, 500.0, 0.1);
  // Placed by their grey levels, the globs give the cameras themselves
  // within 0.2% and 0.1 degree, lenses and all.
  if (centroid == GlobCentroid::Weighted) {
    EXPECT_LE(f.worstCentre, 0.002);
    EXPECT_LE(f.worstAxisDegrees, 0.1);
  }
  EXPECT_LE(lf.worstCentrePx, centrePx);
  EXPECT_LE(lf.worstDisplacementPx, displacementPx);
  EXPECT_GE(lf.leastCoverage, 0.6);
  EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
  // Without a lens model the same globs are matched several times worse.
  EXPECT_GT(fn.worstImageRatio, 3.0);
}
INSTANTIATE_TEST_SUITE_P(CameraCalibration, LensesOfTheirOwn, testing::ValuesIn(kLensStages),
                         [](const testing::TestParamInfo<LensStage>& info) {
                           const LensStage& s = info.param;
                           return std::to_string(s.cameras) + "Cameras" + std::to_string(s.width) + "x" +
                                  std::to_string(s.height) +
                                  (s.centroid == GlobCentroid::Weighted ? "Weighted" : "Binary");
                         });

// A wand kept to a patch of each picture (a short take) cannot fix a
// lens's centre against the tangential terms, the focal length and the
// camera's turn: on pixel-locked globs the free principal point ran off the
// picture, with a focal length a twentieth of the truth's, at an image
// error below the globs' own. Such a camera is solved again with its centre
// held, and named; where the frames fix the centre, nothing is held.
TEST(CameraCalibration, ALensCentreTheFramesCannotFixIsHeldAndNamed) {
  const struct {
    GlobCentroid centroid;
    bool held;
  } cases[] = {{GlobCentroid::Binary, true}, {GlobCentroid::Weighted, false}};
  for (const auto& [centroid, held] : cases) {
    SCOPED_TRACE(centroid == GlobCentroid::Weighted ? "weighted globs" : "binary globs");
    SampleSettings settings = takeSettings(4, 320, 240, SampleCalibrationRig::kLFrameFrames + 30);
    settings.lens = true;
    const CalibrationTake take(settings, centroid);
    CalibrationSettings lens;
    lens.radialTangentialLens = true;
    const CalibrationResult r = solveCameras(take.input, lens);
    ASSERT_TRUE(r.ok);
    const int named = int(std::count_if(r.warnings.begin(), r.warnings.end(), [](const std::string& w) {
      return w.find("could not fix its principal point") != std::string::npos;
    }));
    EXPECT_EQ(named > 0, held) << named;
    VhCalibration solved = take.scene.calibration();
    applyCalibration(r, solved);
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(testing::Message() << "camera " << c + 1);
      ASSERT_TRUE(r.cameras[size_t(c)].solved);
      float l[11];
      for (int k = 0; k < 11; ++k) l[k] = take.scene.calibration().coefficient(c, k);
      PinholeCamera truth;
      ASSERT_TRUE(dltToPinhole(l, 320, 240, truth));
      EXPECT_NEAR(r.cameras[size_t(c)].focalPx / truth.fx, 1.0, 0.1);
      // Held at the centre, it is off by the true lens's own offset, up to
      // 3% of the picture.
      const VtLensDistortion t = take.scene.calibration().lens(c), s = solved.lens(c);
      EXPECT_LE(std::hypot((s.cx - t.cx) * 320 / 512.0, (s.cy - t.cy) * 240 / 440.0), 16.0);
    }
  }
}

// A camera turned away is named with its count and left out; the others
// are solved as well as ever.
TEST(CameraCalibration, BlindCameraIsNamedAndLeft) {
  SampleSettings s = takeSettings(8, 320, 240, 330);
  s.blindCamera = 3;
  const CalibrationTake take(s);
  const CalibrationResult r = solveCameras(take.input, CalibrationSettings());
  ASSERT_EQ(r.cameras.size(), 8u);
  EXPECT_FALSE(r.cameras[2].solved);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "Camera 3 saw the wand on 0 frames, fewer than the 30 it needs; it was left as it was.");
  VhCalibration calibration = take.scene.calibration();
  calibration.clearCamera(2);
  applyCalibration(r, calibration);
  EXPECT_FALSE(calibration.isCameraValid(2));
  CalibrationResult others = r;
  others.errors.clear();
  const Figures f = judge(take, others, {3});
  print("8 x 320x240, camera 3 blind", r, f);
  expectFigures(r, f);
}

// The globs of a take drawn from the true cameras' projections with a
// little noise, for wands the generator does not make: the L-frame on the
// first frames, then the wand's markers at `wandMm` along the line of the
// take's wand ends from its first. Each picture's globs come in no order,
// as the finder gives them; a picture that misses a marker has none.
CalibrationInput projectedTake(const SampleScene& scene, const std::vector<double>& wandMm, double noisePx) {
  const SampleSettings& s = scene.settings();
  CalibrationInput input;
  input.cameras.assign(size_t(s.cameras), CalibrationInput::Camera());
  input.lFrameFrames = {1, SampleCalibrationRig::kLFrameFrames};
  input.wandFrames = {SampleCalibrationRig::kLFrameFrames + 1, s.frames};
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, noisePx);
  for (int f = 1; f <= s.frames; ++f) {
    std::vector<VtPoint> markers = sampleCalibrationMarkers(scene, f);
    if (f > SampleCalibrationRig::kLFrameFrames) {
      const VtPoint a = markers[0], b = markers[1];
      markers.clear();
      for (double mm : wandMm) markers.push_back(a + (b - a) * float(mm / SampleCalibrationRig::kWandLengthMm));
    }
    for (int c = 0; c < s.cameras; ++c) {
      CalibrationInput::Camera& camera = input.cameras[size_t(c)];
      camera.width = s.width;
      camera.height = s.height;
      std::vector<CalibrationGlob> globs;
      for (const VtPoint& p : markers) {
        float x, y;
        scene.project(p, c, x, y);
        x += float(noise(random) * 512.0 / s.width);
        y += float(noise(random) * 440.0 / s.height);
        if (!scene.inFront(p, c) || x < 0 || x > 512 || y < 0 || y > 440) break;
        globs.push_back({x, y, 30});
      }
      if (globs.size() < markers.size()) continue;
      std::shuffle(globs.begin(), globs.end(), random);
      camera.frames[f] = globs;
    }
  }
  return input;
}

// Wands of two and three markers, the middle one nearer either end, the
// distances measured from a zero off the wand: each camera solved to the
// truth, the wand's length its own. A middle marker taken for an end, or
// the ends' order lost, would leave them far off.
TEST(CameraCalibration, WandsOfTwoAndThreeMarkers) {
  const SampleScene scene(takeSettings(4, 320, 240, 330));
  const double noisePx = 0.1;
  // Each 500 mm from end to end, as the take's wand.
  const std::vector<std::vector<double>> wands = {{0, 500}, {0, 200, 500}, {0, 350, 500}, {100, 250, 600}};
  for (const std::vector<double>& wand : wands) {
    SCOPED_TRACE(testing::Message() << "wand of " << wand.size() << " markers, the middle at " << wand[1]);
    // The markers from the take's first wand end; the rig as measured from
    // wherever its maker put its zero.
    std::vector<double> along = wand;
    for (double& mm : along) mm -= wand[0];
    CalibrationSettings settings;
    settings.rig.wandMm = wand;
    const CalibrationResult r = solveCameras(projectedTake(scene, along, noisePx), settings);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    VhCalibration solved = scene.calibration();
    applyCalibration(r, solved);
    double worstCentre = 0, worstAxis = 0;
    for (int c = 0; c < 4; ++c) {
      EXPECT_TRUE(r.cameras[size_t(c)].solved) << "camera " << c + 1;
      EXPECT_LT(r.cameras[size_t(c)].imageErrorPx, 1.2 * std::sqrt(2.0) * noisePx) << "camera " << c + 1;
      const VtPoint tp = scene.calibration().position(c), sp = solved.position(c);
      const VtPoint ta = scene.calibration().axisW(c), sa = solved.axisW(c);
      worstCentre = std::max(worstCentre, cv::norm(cv::Vec3d(tp.x - sp.x, tp.y - sp.y, tp.z - sp.z)) /
                                              cv::norm(cv::Vec3d(tp.x, tp.y, tp.z)));
      worstAxis = std::max(worstAxis, angleDegrees(cv::Vec3d(ta.x, ta.y, ta.z), cv::Vec3d(sa.x, sa.y, sa.z)));
    }
    printf("wand at %.0f %.0f %.0f mm: centre %.4f%%, axis %.4f deg, wand %.3f mm sd %.3f\n", wand[0], wand[1],
           wand.back(), 100 * worstCentre, worstAxis, r.wandMeanMm, r.wandStdMm);
    EXPECT_LT(worstCentre, 0.002);
    EXPECT_LT(worstAxis, 0.1);
    EXPECT_NEAR(r.wandMeanMm, SampleCalibrationRig::kWandLengthMm, 0.1);
  }
}

// The L-frame's and the wand's ranges given as one, the whole take (as the
// batch and the dialog give them by default), solve as the two apart: a
// camera showing three of the L-frame's markers in a line is no view of a
// three-marker wand, and a wand glob passing where an L-frame marker shows
// does not move the world.
TEST(CameraCalibration, OneRangeForTheLFrameAndTheWand) {
  const SampleScene scene(takeSettings(4, 320, 240, 330));
  CalibrationSettings settings;
  settings.rig.wandMm = {0, 200, 500};
  CalibrationInput apart = projectedTake(scene, settings.rig.wandMm, 0.1);
  // Camera 2's first wand glob 1 px off where it shows the L-frame's
  // corner, on 40 frames.
  float x, y;
  scene.project(sampleLFrameMarker(0), 1, x, y);
  int moved = 0;
  for (auto& [frame, globs] : apart.cameras[1].frames)
    if (frame > SampleCalibrationRig::kLFrameFrames && moved < 40) {
      globs[0].x = x + 512.0f / 320.0f;
      globs[0].y = y;
      ++moved;
    }
  ASSERT_EQ(moved, 40);
  CalibrationInput together = apart;
  together.lFrameFrames = together.wandFrames = {1, 330};
  const CalibrationResult a = solveCameras(apart, settings), b = solveCameras(together, settings);
  ASSERT_TRUE(a.ok && b.ok);
  VhCalibration ca = scene.calibration(), cb = scene.calibration();
  applyCalibration(a, ca);
  applyCalibration(b, cb);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(a.cameras[size_t(c)].wandFrames, b.cameras[size_t(c)].wandFrames) << "camera " << c + 1;
    EXPECT_EQ(a.cameras[size_t(c)].lFrameMarkers, b.cameras[size_t(c)].lFrameMarkers) << "camera " << c + 1;
    for (int f = 1; f <= 330; f += 7)
      for (const VtPoint& p : sampleCalibrationMarkers(scene, f)) {
        float ax, ay, bx, by;
        ca.projectPoint(p, c, ax, ay);
        cb.projectPoint(p, c, bx, by);
        EXPECT_NEAR(ax, bx, 1e-3) << "camera " << c + 1 << " frame " << f;
        EXPECT_NEAR(ay, by, 1e-3) << "camera " << c + 1 << " frame " << f;
      }
  }
}

// Reflections beside the wand that make one camera show four globs, three
// nearly in a line, on two wand frames: those frames are wand frames with
// extra globs, never views of the L-frame, though one range is given for
// both; every camera solves as it does without them.
TEST(CameraCalibration, AnLFrameLookAlikeInTheWandsFramesIsNoLFrame) {
  const CalibrationTake take(takeSettings(4, 320, 240, 330));
  CalibrationInput planted = take.input;
  int made = 0;
  for (auto& [frame, globs] : planted.cameras[1].frames) {
    if (frame <= 100 || globs.size() != 2 || made == 2) continue;
    const CalibrationGlob a = globs[0], b = globs[1];
    // One glob on the wand's line past its end, one off it near the first.
    globs.push_back({b.x + (b.x - a.x) * 0.5f, b.y + (b.y - a.y) * 0.5f + 0.3f, a.pixels});
    globs.push_back({a.x - (b.y - a.y) * 0.7f, a.y + (b.x - a.x) * 0.7f, a.pixels});
    ++made;
  }
  ASSERT_EQ(made, 2);
  const CalibrationResult clean = solveCameras(take.input, CalibrationSettings());
  const CalibrationResult r = solveCameras(planted, CalibrationSettings());
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_TRUE(r.errors.empty()) << r.errors[0];
  const Figures withThem = judge(take, r), without = judge(take, clean);
  EXPECT_LE(withThem.worstCentre, 1.05 * without.worstCentre);
  EXPECT_LE(withThem.worstAxisDegrees, 1.05 * without.worstAxisDegrees);
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(r.cameras[c].lFrameFrames, clean.cameras[c].lFrameFrames);
}

// The world from what the cameras see, with fewer than two cameras that
// see the L-frame whole: one that does (the others placed from the wand),
// or none, its markers triangulated by the solved cameras. The centres
// within 0.3% of their distance and the axes within 0.2 degree, or 1.2
// times what the L-frame's globs allow.
TEST(CameraCalibration, TheWorldFromWhatTheCamerasSee) {
  struct Case {
    const char* name;
    int cameras, width, height, frames, blind;
    bool hideFarMarker;  // from every camera: none sees the L-frame whole
  };
  const Case cases[] = {{"2 cameras", 2, 320, 240, 630, 0, false},
                        {"3 cameras", 3, 320, 240, 630, 0, false},
                        {"4 cameras, one sees the L-frame whole", 4, 160, 120, 330, 3, false},
                        {"4 cameras, none sees it whole", 4, 320, 240, 330, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleSettings s = takeSettings(c.cameras, c.width, c.height, c.frames);
    s.blindCamera = c.blind;
    CalibrationTake take(s);
    if (c.hideFarMarker)
      for (int cam = 0; cam < c.cameras; ++cam) {
        float x, y;
        take.scene.project(sampleLFrameMarker(2), cam, x, y);
        for (auto& [frame, globs] : take.input.cameras[size_t(cam)].frames)
          if (frame <= SampleCalibrationRig::kLFrameFrames)
            globs.erase(
                std::remove_if(globs.begin(), globs.end(),
                               [&](const CalibrationGlob& g) { return std::hypot(g.x - x, g.y - y) < 4; }),
                globs.end());
      }
    const CalibrationResult r = solveCameras(take.input, CalibrationSettings());
    CalibrationResult judged = r;
    judged.errors.clear();
    const std::vector<int> skip = c.blind ? std::vector<int>{c.blind} : std::vector<int>{};
    const Figures f = judge(take, judged, skip);
    print(c.name, r, f);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.errors.size(), c.blind ? 1u : 0u);
    EXPECT_LE(f.worstCentre, std::max(0.003, 1.2 * f.floorCentre));
    EXPECT_LE(f.worstAxisDegrees, std::max(0.2, 1.2 * f.floorAxisDegrees));
    EXPECT_NEAR(r.wandMeanMm, 500.0, 0.1);
  }
}

// The reported uncertainty covers each camera's true error (the centre
// within three of its sigmas, the axis too), and warns of a solve from too
// few wand frames, but not of one from enough.
TEST(CameraCalibration, UncertaintyCoversTheTrueErrorAndWarnsOfTooFewFrames) {
  const struct {
    int wandFrames;
    bool warned;
  } cases[] = {{30, true}, {600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wandFrames << " wand frames");
    const CalibrationTake take(takeSettings(4, 320, 240, SampleCalibrationRig::kLFrameFrames + c.wandFrames));
    const CalibrationResult r = solveCameras(take.input, CalibrationSettings());
    ASSERT_TRUE(r.ok);
    VhCalibration solved = take.scene.calibration();
    applyCalibration(r, solved);
    bool uncertain = false;
    for (int cam = 0; cam < 4; ++cam) {
      const CalibrationResult::Camera& rc = r.cameras[size_t(cam)];
      const VtPoint tp = take.scene.calibration().position(cam), sp = solved.position(cam);
      const VtPoint ta = take.scene.calibration().axisW(cam), sa = solved.axisW(cam);
      const double centreMm = cv::norm(cv::Vec3d(tp.x - sp.x, tp.y - sp.y, tp.z - sp.z)) * 25.4;
      const double axis = angleDegrees(cv::Vec3d(ta.x, ta.y, ta.z), cv::Vec3d(sa.x, sa.y, sa.z));
      printf("%d wand frames, camera %d: centre %.2f mm (sigma %.2f), axis %.4f deg (sigma %.4f)\n",
             c.wandFrames, cam + 1, centreMm, rc.centreUncertaintyMm, axis, rc.axisUncertaintyDegrees);
      EXPECT_LE(centreMm, 3 * rc.centreUncertaintyMm) << "camera " << cam + 1;
      EXPECT_LE(axis, 3 * rc.axisUncertaintyDegrees) << "camera " << cam + 1;
      uncertain |= rc.uncertain;
    }
    EXPECT_EQ(uncertain, c.warned);
    EXPECT_EQ(std::any_of(r.warnings.begin(), r.warnings.end(),
                          [](const std::string& w) { return w.find("uncertainty") != std::string::npos; }),
              c.warned);
  }
}

// What the solve refuses, each said once.
TEST(CameraCalibration, RefusesTakesItCannotSolve) {
  // Too few wand frames for every camera: each named, then why nothing
  // was solved, and nothing of the L-frame, which is fine.
  const CalibrationTake shortTake(takeSettings(4, 160, 120, 50));
  CalibrationResult r = solveCameras(shortTake.input, CalibrationSettings());
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.cameras.size(), 4u);
  for (int c = 0; c < 4; ++c) {
    EXPECT_FALSE(r.cameras[size_t(c)].solved);
    EXPECT_EQ(r.cameras[size_t(c)].wandFrames, 20);
  }
  ASSERT_EQ(r.errors.size(), 5u);
  EXPECT_EQ(r.errors[0], "Camera 1 saw the wand on 20 frames, fewer than the 30 it needs; it was left as it was.");
  EXPECT_EQ(r.errors[4], "Fewer than two cameras saw the wand on 30 frames or more (0 did).");

  // No L-frame on its frames: the cameras solve among themselves, but
  // nothing places the world.
  CalibrationTake noLFrame(takeSettings(3, 160, 120, 130));
  for (CalibrationInput::Camera& camera : noLFrame.input.cameras)
    for (int f = 1; f <= SampleCalibrationRig::kLFrameFrames; ++f) camera.frames.erase(f);
  noLFrame.input.lFrameFrames = {1, SampleCalibrationRig::kLFrameFrames};
  noLFrame.input.wandFrames = {SampleCalibrationRig::kLFrameFrames + 1, 130};
  r = solveCameras(noLFrame.input, CalibrationSettings());
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0],
            "The L-frame could not place the world: no camera saw it whole, and the solved cameras "
            "triangulate 0 of "
            "its markers (three are needed, one off its line).");

  // A rig that cannot set the axes.
  CalibrationSettings bad;
  bad.rig.lFrameMm = {VtPoint(0, 0, 0), VtPoint(100, 0, 0), VtPoint(200, 0, 0), VtPoint(300, 0, 0)};
  r = solveCameras(shortTake.input, bad);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "The L-frame needs three markers in a line and one off it, nearer one end.");
  bad = CalibrationSettings();
  bad.rig.wandMm = {0, 250, 250};
  EXPECT_EQ(bad.rig.problem(), "The wand's markers must lie in order along it, each farther than the last.");
}

// The progress reads as the work dialog shows it, and false stops the solve.
TEST(CameraCalibration, ProgressTellsThePassesAndStops) {
  const CalibrationTake take(takeSettings(4, 320, 240, 130));
  std::vector<std::string> told;
  CalibrationResult r = solveCameras(take.input, CalibrationSettings(), [&](const std::string& text) {
    told.push_back(text);
    return true;
  });
  EXPECT_TRUE(r.ok);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told[0], "Solving: cameras from the L-frame");
  EXPECT_EQ(told.back().rfind("Adjusting: pass ", 0), 0u) << told.back();
  EXPECT_NE(told.back().find(" px"), std::string::npos);
  int calls = 0;
  r = solveCameras(take.input, CalibrationSettings(), [&](const std::string& text) {
    return ++calls < 3 || text.empty();
  });
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.errors.empty() || r.errors[0].find("adjustment") == std::string::npos);
}

// The DLT of a pinhole camera projects as OpenCV's pinhole model does, and
// comes back to the same camera.
TEST(CameraCalibration, PinholeAndDltAgreeWithOpenCv) {
  const struct {
    int width, height;
    double f, cx, cy, r[3], t[3];
  } cases[] = {{320, 240, 360, 160, 120, {0.3, -2.1, 0.2}, {4, -20, 130}},
               {1920, 1080, 1500, 970, 530, {-1.9, 0.4, -0.3}, {-10, 35, 90}},
               {640, 480, 500, 320, 240, {0, 0, 0}, {0, 0, 50}}};
  const std::vector<cv::Point3d> points{{0, 0, 0}, {10, 20, -5}, {-15, 40, 12}, {30, 5, 25}};
  for (const auto& c : cases) {
    PinholeCamera p;
    p.width = c.width, p.height = c.height;
    p.fx = p.fy = c.f, p.cx = c.cx, p.cy = c.cy;
    for (int k = 0; k < 3; ++k) p.rotation[k] = c.r[k], p.translation[k] = c.t[k];
    float l[11];
    pinholeToDlt(p, l);
    VhCalibrationData data;
    data.setCameraCount(1);
    for (int k = 0; k < 11; ++k) data.setCoefficient(0, k, l[k]);
    const VhCalibration calibration(data);
    std::vector<cv::Point2d> expected;
    cv::projectPoints(points, cv::Vec3d(c.r), cv::Vec3d(c.t), cv::Matx33d(c.f, 0, c.cx, 0, c.f, c.cy, 0, 0, 1),
                      cv::noArray(), expected);
    for (size_t i = 0; i < points.size(); ++i) {
      float x, y, px, py;
      calibration.projectPoint(VtPoint(float(points[i].x), float(points[i].y), float(points[i].z)), 0, x, y);
      // Pixel centres: reference i * 512 / w is the centre of column i.
      px = x * c.width / 512.0f, py = y * c.height / 440.0f;
      EXPECT_NEAR(px, expected[i].x, 0.01 * c.width / 320.0);
      EXPECT_NEAR(py, expected[i].y, 0.01 * c.width / 320.0);
    }
    PinholeCamera back;
    ASSERT_TRUE(dltToPinhole(l, c.width, c.height, back));
    EXPECT_NEAR(back.fx, c.f, 1e-3 * c.f);
    EXPECT_NEAR(back.fy, c.f, 1e-3 * c.f);
    EXPECT_NEAR(back.cx, c.cx, 0.02);
    EXPECT_NEAR(back.cy, c.cy, 0.02);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.translation[k], c.t[k], 1e-3 * std::abs(c.t[2]));
    cv::Matx33d R0, R1;
    cv::Rodrigues(cv::Vec3d(c.r), R0);
    cv::Rodrigues(cv::Vec3d(back.rotation), R1);
    EXPECT_LT(cv::norm(R0 - R1), 1e-4);
  }
  float zero[11] = {};
  PinholeCamera none;
  EXPECT_FALSE(dltToPinhole(zero, 320, 240, none));
}

// Run by hand (--gtest_also_run_disabled_tests): some minutes of drawing.
TEST(CameraCalibration, DISABLED_SixteenCamerasAt1920x1080) {
  const CalibrationTake take(takeSettings(16, 1920, 1080));
  const CalibrationResult r = solveCameras(take.input, CalibrationSettings());
  const Figures f = judge(take, r);
  print("16 x 1920x1080", r, f);
  expectFigures(r, f);
}

}  // namespace

// What the table and the summary print for each camera, against the
// generator's own cameras: its position (inches), its focal length, and its
// world error, the image error carried to the wand's mean place at the true
// camera's depth and focal length, in mm.
TEST(CameraCalibration, ReportedFiguresAgreeWithTheTruth) {
  const CalibrationTake take(takeSettings(4, 320, 240, 330));
  const CalibrationResult r = solveCameras(take.input, CalibrationSettings());
  ASSERT_TRUE(r.ok);
  const Figures f = judge(take, r);
  EXPECT_LE(f.worstFocal, 0.005);
  double cx = 0, cy = 0, cz = 0;
  int n = 0;
  for (size_t frame = SampleCalibrationRig::kLFrameFrames; frame < take.markers.size(); ++frame) {
    const std::vector<VtPoint>& m = take.markers[frame];
    if (m.size() < 2) continue;
    cx += (double(m[0].x) + m[1].x) / 2, cy += (double(m[0].y) + m[1].y) / 2,
        cz += (double(m[0].z) + m[1].z) / 2;
    ++n;
  }
  ASSERT_GT(n, 0);
  cx /= n, cy /= n, cz /= n;
  const VhCalibration& truth = take.scene.calibration();
  const SampleSettings& s = take.scene.settings();
  for (int c = 0; c < s.cameras; ++c) {
    SCOPED_TRACE(testing::Message() << "camera " << c + 1);
    const CalibrationResult::Camera& cam = r.cameras[size_t(c)];
    ASSERT_TRUE(cam.solved);
    const VtPoint tp = truth.position(c), w = truth.axisW(c);
    const double distance = std::sqrt(double(tp.x) * tp.x + double(tp.y) * tp.y + double(tp.z) * tp.z);
    const double off =
        std::sqrt(std::pow(double(cam.position.x) - tp.x, 2) + std::pow(double(cam.position.y) - tp.y, 2) +
                  std::pow(double(cam.position.z) - tp.z, 2));
    EXPECT_LE(off / distance, 0.01) << cam.position.x << " " << cam.position.y << " " << cam.position.z;
    float l[11];
    for (int k = 0; k < 11; ++k) l[k] = truth.coefficient(c, k);
    PinholeCamera pinhole;
    ASSERT_TRUE(dltToPinhole(l, s.width, s.height, pinhole));
    const double wl = std::sqrt(double(w.x) * w.x + double(w.y) * w.y + double(w.z) * w.z);
    const double depth = std::fabs(((cx - tp.x) * w.x + (cy - tp.y) * w.y + (cz - tp.z) * w.z) / wl);
    const double worldMm = cam.imageErrorPx * depth / pinhole.fx * 25.4;
    EXPECT_NEAR(cam.worldErrorMm, worldMm, 0.03 * worldMm);
  }
}

// Two solved cameras are the fewest a calibration is made of; with one it
// says so and is not made.
TEST(CameraCalibration, TwoCamerasAreEnoughAndOneIsNot) {
  const CalibrationTake take(takeSettings(4, 320, 240, 330));
  const struct {
    std::vector<int> seeing;  // cameras, from 1, that keep their globs
    bool ok;
    std::string last;  // the last error
  } cases[] = {
      {{2, 3}, true, "Camera 4 saw the wand on 0 frames, fewer than the 30 it needs; it was left as it was."},
      {{2}, false, "Fewer than two cameras saw the wand on 30 frames or more (1 did)."},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << t.seeing.size() << " cameras");
    CalibrationInput input = take.input;
    for (size_t c = 0; c < input.cameras.size(); ++c)
      if (std::find(t.seeing.begin(), t.seeing.end(), int(c) + 1) == t.seeing.end())
        input.cameras[c].frames.clear();
    const CalibrationResult r = solveCameras(input, CalibrationSettings());
    EXPECT_EQ(r.ok, t.ok);
    ASSERT_EQ(r.cameras.size(), 4u);
    for (size_t c = 0; c < 4; ++c)
      EXPECT_EQ(r.cameras[c].solved,
                t.ok && std::find(t.seeing.begin(), t.seeing.end(), int(c) + 1) != t.seeing.end())
          << "camera " << c + 1;
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors.back(), t.last);
  }
}
