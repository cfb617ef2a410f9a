// The batch's calibrate step and --calibration on the generator's takes:
// the globs found from the take's channel files, the result made the
// take's calibration and written beside it, and a day's calibration given
// to every take.
#include "road/CameraCalibrationSteps.h"

#include <gtest/gtest.h>

// Eigen's products would otherwise call OpenMP, which this test does not link.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Geometry>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleProject.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "mainwindow/CalibrationDialog.h"
#include "calibration/CalibrationToml.h"
#include "mainwindow/images/GlobFinding.h"
#include "motion/VaMotion.h"
#include "road/Batch.h"
#include "setup/PendravineProject.h"
#include "road/HeadlessController.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::TempDir;

bool said(const std::vector<std::string>& messages, const std::string& text) {
  for (const std::string& m : messages)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

// The worst distance, in reference units, between where the calibration
// and the truth show the take's wand ends. At 320 x 240 two cameras see the
// L-frame, whose globs set the world to some tenths of a degree: a few
// units (the solve's accuracy is the calibration library's tests').
double worstProjection(const VhCalibration& calibration, const SampleScene& scene) {
  double worst = 0;
  for (int f = SampleCalibrationRig::kLFrameFrames + 1; f <= scene.settings().frames; f += 10)
    for (const VtPoint& p : sampleCalibrationMarkers(scene, f))
      for (int c = 0; c < scene.settings().cameras; ++c) {
        float x, y, tx, ty;
        calibration.projectPoint(p, c, x, y);
        scene.project(p, c, tx, ty);
        worst = std::max(worst, std::hypot(double(x - tx), double(y - ty)));
      }
  return worst;
}

TEST(CalibrateStep, MakesTheTakesCalibrationFromItsChannelsAndWritesIt) {
  TempDir dir;
  SampleSettings s;
  s.calibrationTake = true;
  s.frames = 150;
  const std::string folder = dir.file("calibration");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  const std::string project = folder + "/" + kSampleProjectFile;
  BatchOptions options;
  options.steps = {"calibrate", "save"};
  options.outDir = dir.path();
  const BatchTakeReport report = runBatchTake(project, "day", options, nullptr, nullptr);
  ASSERT_TRUE(report.ok) << (report.steps.empty() ? "" : report.steps[0].messages.back());
  const std::vector<std::string>& messages = report.steps[0].messages;
  // Weighted globs: a hundredth of a pixel, where the binary ones gave 0.1.
  EXPECT_TRUE(said(messages, "NOTE: camera 4: 120 wand frames, image error 0.00")) << messages[3];
  EXPECT_TRUE(said(messages, "NOTE: wand length 500.0")) << messages.back();
  EXPECT_TRUE(said(messages, " mm and ")) << messages[3];
  // The frames and globs used: the L-frame's 30 and the wand's 120, each
  // wand frame two globs in each of the cameras that saw it.
  ASSERT_EQ(report.steps.size(), 2u);
  EXPECT_EQ(report.steps[0].result.frames, 150);
  EXPECT_GT(report.steps[0].result.globs, 120 * 2 * 2);

  const SampleScene scene(s);
  VhCalibration written;
  ASSERT_TRUE(written.readFile(dir.file("day.cal").c_str())) << pvtest::newestMessage();
  ASSERT_EQ(written.cameraCount(), 4);
  EXPECT_LT(worstProjection(written, scene), 5.0);

  // The saved project holds it, and reopens with it.
  HeadlessController reopened;
  ASSERT_TRUE(reopened.openProject(project.c_str()));
  ASSERT_TRUE(reopened.cameraSets.current);
  const VhCalibration& kept = *reopened.cameraSets.current->calibration.data;
  ASSERT_EQ(kept.cameraCount(), 4);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(kept.isCameraValid(c));
  EXPECT_LT(worstProjection(kept, scene), 5.0);
}

// Strong picture noise crosses the match threshold in specks of a pixel or
// two beside the markers: they must not hide the wand's frames from the
// solve, in the batch or the window (one path).
TEST(CalibrateStep, StrongPictureNoiseStillCalibratesEveryCamera) {
  TempDir dir;
  SampleSettings s;
  s.calibrationTake = true;
  s.frames = 330;
  s.noise = 25.0f;
  s.noiseGiven = true;
  const std::string folder = dir.file("noisy");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  BatchOptions options;
  options.steps = {"calibrate"};
  options.outDir = dir.path();
  const BatchTakeReport report = runBatchTake(folder + "/" + kSampleProjectFile, "noisy", options, nullptr, nullptr);
  ASSERT_TRUE(report.ok) << (report.steps.empty() ? "" : report.steps[0].messages.back());
  for (int c = 1; c <= 4; ++c)
    EXPECT_TRUE(said(report.steps[0].messages, "camera " + std::to_string(c) + ": 300 wand frames"))
        << report.steps[0].messages[size_t(c - 1)];
  VhCalibration written;
  ASSERT_TRUE(written.readFile(dir.file("noisy.cal").c_str())) << pvtest::newestMessage();
  EXPECT_LT(worstProjection(written, SampleScene(s)), 5.0);
}

// The project's rig through the dialog's fields untouched and back: the
// values the controller keeps are the project's own, digit for digit (the
// window and the batch then solve with the same rig).
TEST(CalibrationRigKept, AnUntouchedDialogKeepsTheProjectsValues) {
  HeadlessController c;
  c.calibrationWandMm = {0, 500.1234};
  c.calibrationLFrameMm = {0, 0, 0, 400.1, 0, 0, 800.0000001, 0.3, 0, 0, 0, 600.25};
  const std::vector<double> wand = c.calibrationWandMm, lFrame = c.calibrationLFrameMm;
  const road::CalibrationRun run = road::projectCalibrationRun(c);
  const CalibrationDialogFields fields = CalibrationDialogFields::of(run.settings, {1, 10}, {11, 20}, 5);
  CalibrationSettings read;
  std::pair<int, int> lFrameRange, wandRange;
  int operation = 0;
  std::string error;
  ASSERT_TRUE(fields.read(read, lFrameRange, wandRange, operation, error)) << error;
  road::keepCalibrationRig(c, read.rig);
  EXPECT_EQ(c.calibrationWandMm, wand);
  EXPECT_EQ(c.calibrationLFrameMm, lFrame);
  // A coordinate the operator changed is kept as changed.
  read.rig.lFrameMm[1].x = 401.5f;
  road::keepCalibrationRig(c, read.rig);
  EXPECT_EQ(c.calibrationLFrameMm[3], 401.5);
  EXPECT_EQ(c.calibrationLFrameMm[6], lFrame[6]);
}

// A take without the rig (no wand frames at all): the step fails with the
// reason its counts show, and nothing is written.
TEST(CalibrateStep, FailsWithTheReasonOnATakeWithoutItsRig) {
  TempDir dir;
  SampleSettings s;
  s.cameras = 2;
  s.frames = 12;
  const std::string folder = dir.file("plain");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  BatchOptions options;
  options.steps = {"calibrate"};
  options.outDir = dir.path();
  const BatchTakeReport report =
      runBatchTake(folder + "/" + kSampleProjectFile, "plain", options, nullptr, nullptr);
  EXPECT_FALSE(report.ok);
  ASSERT_EQ(report.steps.size(), 1u);
  EXPECT_TRUE(said(report.steps[0].messages,
                   "ERROR: Fewer than two cameras saw the wand on 30 frames or more (0 did)."));
  EXPECT_TRUE(TempDir::read(dir.file("plain.cal")).empty());
}

// --calibration gives every take the file's calibration before its steps;
// a file that cannot be read fails the take with its name.
TEST(CalibrationOption, GivesEveryTakeTheDaysCalibration) {
  TempDir dir;
  SampleSettings s;
  s.cameras = 2;
  s.frames = 4;
  s.width = 160;
  s.height = 120;
  const std::string folder = dir.file("take");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  VhCalibration day = SampleScene(s).calibration();
  float moved[11];
  for (int k = 0; k < 11; ++k) moved[k] = day.coefficient(1, k) * (k == 3 ? 1.01f : 1.0f);
  day.setCameraCoefficients(1, moved);
  ASSERT_TRUE(day.writeFile(dir.file("day.cal").c_str()));

  const char* args[] = {"pendravine-batch", "--steps", "export-calibration", "--calibration", "day.cal", "p.pvp"};
  BatchOptions options;
  std::string error;
  ASSERT_EQ(parseBatchCommandLine(6, args, options, error), 0) << error;
  EXPECT_EQ(options.calibrationPath.front(), '/');
  options.calibrationPath = dir.file("day.cal");
  options.outDir = dir.path();
  BatchTakeReport report = runBatchTake(folder + "/" + kSampleProjectFile, "out", options, nullptr, nullptr);
  ASSERT_TRUE(report.ok);
  VhCalibration exported;
  ASSERT_TRUE(exported.readFile(dir.file("out.cal").c_str()));
  EXPECT_TRUE(exported == day);

  options.calibrationPath = dir.file("missing.cal");
  report = runBatchTake(folder + "/" + kSampleProjectFile, "out", options, nullptr, nullptr);
  EXPECT_FALSE(report.ok);
  EXPECT_TRUE(said(report.messages, "ERROR: The calibration '" + dir.file("missing.cal") +
                                        "' could not be applied: No such file or directory."));

  const char* noValue[] = {"pendravine-batch", "p.pvp", "--calibration"};
  EXPECT_EQ(parseBatchCommandLine(3, noValue, options, error), 2);
  EXPECT_EQ(error, "--calibration needs a value.");
}

// --calibration reads either layout by its content, and refuses a file that
// does not fit the take, naming what differs, with the take left as it
// was; export-calibration never writes over the project's own file.
TEST(CalibrationOption, RefusesAFileThatDoesNotFitTheTake) {
  TempDir dir;
  SampleSettings s;
  s.cameras = 4;
  s.frames = 4;
  s.width = 160;
  s.height = 120;
  const std::string folder = dir.file("take");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  const std::string project = folder + "/" + kSampleProjectFile;
  const VhCalibration truth = SampleScene(s).calibration();
  std::vector<std::pair<int, int>> sizes(4, {160, 120});
  std::vector<std::string> notes;
  ASSERT_TRUE(writeCalibrationTomlFile(dir.file("day.toml").c_str(), truth, sizes, notes));

  // A TOML as the day's calibration: the take gets the same cameras.
  BatchOptions options;
  options.steps = {"export-calibration"};
  options.outDir = dir.path();
  options.calibrationPath = dir.file("day.toml");
  BatchTakeReport report = runBatchTake(project, "out", options, nullptr, nullptr);
  ASSERT_TRUE(report.ok) << (report.messages.empty() ? "" : report.messages.back());
  VhCalibration exported;
  ASSERT_TRUE(exported.readFile(dir.file("out.cal").c_str()));
  for (int c = 0; c < 4; ++c) {
    float x, y, tx, ty;
    exported.projectPoint(VtPoint(10, 30, -20), c, x, y);
    truth.projectPoint(VtPoint(10, 30, -20), c, tx, ty);
    EXPECT_NEAR(x, tx, 0.01) << "camera " << c + 1;
    EXPECT_NEAR(y, ty, 0.01) << "camera " << c + 1;
  }

  VhCalibration two = truth, blind = truth;
  two.setCameraCount(2);
  ASSERT_TRUE(two.writeFile(dir.file("two.cal").c_str()));
  blind.clearCamera(2);
  ASSERT_TRUE(blind.writeFile(dir.file("blind.cal").c_str()));
  std::vector<std::pair<int, int>> larger(4, {320, 240});
  ASSERT_TRUE(writeCalibrationTomlFile(dir.file("larger.toml").c_str(), truth, larger, notes));
  const struct {
    const char* file;
    const char* message;
  } refused[] = {
      {"two.cal", "The calibration file has 2 cameras, but the total number of cameras is 4."},
      {"blind.cal", "Camera 3 of the calibration file has no calibration: its coefficients are all zero."},
      {"larger.toml",
       "Camera 1 of the calibration file is for pictures of 320 x 240, but its pictures are 160 x 120."},
  };
  options.steps = {"save"};
  const std::string before = TempDir::read(project), calBefore = TempDir::read(folder + "/sample.cal");
  for (const auto& r : refused) {
    SCOPED_TRACE(r.file);
    options.calibrationPath = dir.file(r.file);
    report = runBatchTake(project, "out", options, nullptr, nullptr);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(said(report.messages, r.message)) << (report.messages.empty() ? "" : report.messages[0]);
    EXPECT_EQ(TempDir::read(project), before);
    EXPECT_EQ(TempDir::read(folder + "/sample.cal"), calBefore);
  }

  // Without --out the export would land on the take's own sample.cal.
  options = BatchOptions();
  options.steps = {"export-calibration"};
  report = runBatchTake(project, "sample", options, nullptr, nullptr);
  EXPECT_FALSE(report.ok);
  ASSERT_EQ(report.steps.size(), 1u);
  EXPECT_TRUE(said(report.steps[0].messages, "would be written over the project's own calibration file"));
  EXPECT_EQ(TempDir::read(folder + "/sample.cal"), calBefore);
}

// A calibration less sure than the project's limit fails the step unless
// --accept-uncertain is given.
// Each solved camera's line gives its uncertainty, or says it is unknown
// where the adjustment could not give it; an unsolved camera has none.
TEST(CalibrationReport, EachCamerasLineGivesItsUncertainty) {
  CalibrationResult result;
  result.cameras.resize(3);
  for (CalibrationResult::Camera& cam : result.cameras) {
    cam.solved = true;
    cam.wandFrames = 590;
  }
  result.cameras[0].centreUncertaintyMm = 0.42;
  result.cameras[0].axisUncertaintyDegrees = 0.0071;
  result.cameras[2].solved = false;
  const std::vector<std::string> lines = road::calibrationReport(result);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("uncertainty 0.4 mm and 0.007 degrees, "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("uncertainty unknown, "), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("inf"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "camera 3: not calibrated (590 wand frames)");
}

TEST(CalibrateStep, AnUncertainCalibrationNeedsAcceptUncertain) {
  TempDir dir;
  SampleSettings s;
  s.calibrationTake = true;
  s.frames = SampleCalibrationRig::kLFrameFrames + 30;
  const std::string folder = dir.file("calibration");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  const std::string project = folder + "/" + kSampleProjectFile;
  // Thirty wand frames of globs placed to a hundredth of a pixel still fall
  // short of a limit of a few microns and a hundred-thousandth of a degree.
  {
    PendravineProject p;
    ASSERT_TRUE(p.readFile(project.c_str())) << pvtest::newestMessage();
    p.calibrationUncertaintyLimit = {0.005, 0.00001};
    ASSERT_TRUE(p.writeFile(project.c_str())) << pvtest::newestMessage();
  }
  BatchOptions options;
  options.steps = {"calibrate"};
  options.outDir = dir.path();
  BatchTakeReport report = runBatchTake(project, "day", options, nullptr, nullptr);
  EXPECT_FALSE(report.ok);
  ASSERT_EQ(report.steps.size(), 1u);
  EXPECT_TRUE(said(report.steps[0].messages, "uncertainty"));
  EXPECT_TRUE(said(report.steps[0].messages, "--accept-uncertain applies it all the same."));
  EXPECT_TRUE(TempDir::read(dir.file("day.cal")).empty());
  options.acceptUncertain = true;
  report = runBatchTake(project, "day", options, nullptr, nullptr);
  EXPECT_TRUE(report.ok);
  EXPECT_FALSE(TempDir::read(dir.file("day.cal")).empty());
}

// ---- End to end: the sample's road on the calibration solved from its
// calibration take, against the same road on the true calibration. ----

// A road's C3D paths and solved pose against the truth.
struct RoadFigures {
  double rmsMm = 0;         // every measured marker sample against the truth
  double rigidRmsMm = 0;    // after the turn and shift that best bring the paths onto the truth
  double scale = 1;         // of the similarity that best brings them onto the truth
  double worstShift = 0;    // solved translations against the truth, inches
  double worstAngle = 0;    // solved rotations, radians
  Eigen::Matrix3Xd points;  // the paths' samples and the truth's, inches
  Eigen::Matrix3Xd truth;
};

// The default road over the sample's take, the calibration file first when
// one is given; its C3D and solved motion judged against the scene.
void runSampleRoad(const std::string& folder, const std::string& calibration, const SampleScene& scene,
                   RoadFigures& out) {
  ASSERT_TRUE(writeSampleProject(folder.c_str(), scene.settings())) << pvtest::newestMessage();
  const std::string project = folder + "/" + kSampleProjectFile;
  BatchOptions options;
  options.steps = {"generate", "id-from-motion", "auto-id", "track", "analyze", "save", "export-c3d"};
  options.outDir = folder;
  options.calibrationPath = calibration;
  testing::internal::CaptureStderr();
  const BatchTakeReport report = runBatchTake(project, "road", options, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok) << (report.messages.empty() ? "" : report.messages.back());

  pvtest::C3DContents c3d;
  std::string why;
  ASSERT_TRUE(pvtest::readC3D(TempDir::read(folder + "/road.c3d"), c3d, why)) << why;
  ASSERT_EQ(c3d.units, "mm");
  ASSERT_EQ(c3d.points, scene.markerCount());
  ASSERT_EQ(c3d.frames, scene.settings().frames);
  std::vector<Eigen::Vector3d> seen, truth;
  double sum = 0;
  for (int f = 1; f <= c3d.frames; ++f) {
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    for (int m = 0; m < c3d.points; ++m) {
      const pvtest::C3DPoint& p = c3d.data[size_t(f - 1)][size_t(m)];
      if (!p.valid) continue;
      seen.emplace_back(p.x / 25.4, p.y / 25.4, p.z / 25.4);
      truth.emplace_back(world[size_t(m)].x, world[size_t(m)].y, world[size_t(m)].z);
      sum += (seen.back() - truth.back()).squaredNorm();
    }
  }
  ASSERT_GT(seen.size(), size_t(scene.markerCount() * (c3d.frames - 1)));
  out.rmsMm = std::sqrt(sum / seen.size()) * 25.4;
  out.points.resize(3, long(seen.size()));
  out.truth.resize(3, long(seen.size()));
  for (size_t i = 0; i < seen.size(); ++i) out.points.col(long(i)) = seen[i], out.truth.col(long(i)) = truth[i];
  const Eigen::Matrix4d rigid = Eigen::umeyama(out.points, out.truth, false);
  const Eigen::Matrix3Xd moved = (rigid.topLeftCorner<3, 3>() * out.points).colwise() + rigid.topRightCorner<3, 1>();
  out.rigidRmsMm = std::sqrt((moved - out.truth).colwise().squaredNorm().mean()) * 25.4;
  out.scale = Eigen::umeyama(out.points, out.truth, true).topLeftCorner<3, 3>().determinant();
  out.scale = std::cbrt(out.scale);

  HeadlessController reopened;
  ASSERT_TRUE(reopened.openProject(project.c_str()));
  ASSERT_TRUE(reopened.motion.data);
  std::vector<bool> rotation(scene.sysVarNames().size(), false);
  for (const SampleBody& b : scene.bodies())
    for (const SampleDof& d : b.dofs) rotation[size_t(d.sysVar - 1)] = d.code >= 4;
  for (int f = 1; f <= scene.settings().frames; ++f) {
    const VaFrame* frame = reopened.motion.data->frame(f);
    ASSERT_TRUE(frame) << "frame " << f;
    const std::vector<float> pose = scene.pose(f);
    ASSERT_EQ(frame->numSysVars(), int(pose.size()));
    for (size_t k = 0; k < pose.size(); ++k) {
      double& worst = rotation[k] ? out.worstAngle : out.worstShift;
      worst = std::max(worst, std::fabs(double(frame->values[int(k)]) - pose[k]));
    }
  }
}

// The turn and shift that bring the solved cameras (their centres, and
// points a long way down their optical axes) onto the true ones: the
// world as the calibration placed it.
Eigen::Matrix4d placedWorld(const VhCalibration& solved, const VhCalibration& truth) {
  Eigen::Matrix3Xd a(3, 2 * truth.cameraCount()), b(3, 2 * truth.cameraCount());
  for (int c = 0; c < truth.cameraCount(); ++c) {
    const VtPoint sp = solved.position(c), tp = truth.position(c), sa = solved.axisW(c), ta = truth.axisW(c);
    a.col(2 * c) = Eigen::Vector3d(sp.x, sp.y, sp.z);
    b.col(2 * c) = Eigen::Vector3d(tp.x, tp.y, tp.z);
    a.col(2 * c + 1) = a.col(2 * c) + 100.0 * Eigen::Vector3d(sa.x, sa.y, sa.z).normalized();
    b.col(2 * c + 1) = b.col(2 * c) + 100.0 * Eigen::Vector3d(ta.x, ta.y, ta.z).normalized();
  }
  return Eigen::umeyama(a, b, false);
}

// The true cameras in the world the L-frame's globs set: the turn and
// shift of the rig that best fit, in pixels, every L-frame glob the
// calibration take's cameras show on its first frame (Gauss-Newton on the
// six numbers), the cameras moved with it. No solve from these globs can
// place the world better.
void lFramePlacedTruth(const std::string& project, const SampleScene& take, VhCalibration& placed) {
  HeadlessController c;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(c.openProject(project.c_str()));
  const SampleSettings& s = take.settings();
  struct Seen {
    int camera;
    Eigen::Vector3d X;
    Eigen::Vector2d x;
  };
  std::vector<Seen> seen;
  road::findGlobs(c, road::FrameRange(1, 1), c.processingOperation, road::Progress(),
                  [&](int camera, int, const FoundGlob* globs, int count) {
                    for (int k = 0; k < count; ++k) {
                      const CalibrationGlob g{float(globs[k].x) / 128.0f, float(globs[k].y) / 128.0f,
                                              globs[k].pixels};
                      if (calibrationGlobNearEdge(g, s.width, s.height)) continue;
                      int best = 0;
                      double nearest = HUGE_VAL;
                      for (int m = 0; m < SampleCalibrationRig::kLFrameMarkers; ++m) {
                        float x, y;
                        take.project(sampleLFrameMarker(m), camera, x, y);
                        const double d = std::hypot(x - g.x, y - g.y);
                        if (d < nearest) nearest = d, best = m;
                      }
                      const VtPoint r = sampleLFrameMarker(best);
                      seen.push_back({camera, Eigen::Vector3d(r.x, r.y, r.z), Eigen::Vector2d(g.x, g.y)});
                    }
                  });
  testing::internal::GetCapturedStderr();
  ASSERT_GE(seen.size(), 6u);
  const VhCalibration& truth = take.calibration();
  // A DLT as the 3 x 4 matrix of u = x - 256, v = 256 - y.
  auto matrixOf = [&](int camera) {
    Eigen::Matrix<double, 3, 4> M;
    for (int j = 0; j < 4; ++j) {
      M(0, j) = truth.coefficient(camera, j) * (j == 3 ? 10.0 : 1.0);
      M(1, j) = truth.coefficient(camera, 4 + j) * (j == 3 ? 10.0 : 1.0);
      M(2, j) = j == 3 ? 1.0 : truth.coefficient(camera, 8 + j);
    }
    return M;
  };
  const double sx = s.width / 512.0, sy = s.height / 440.0;
  auto transform = [](const Eigen::Matrix<double, 6, 1>& q) {
    Eigen::Matrix4d T = Eigen::Matrix4d::Identity();
    const Eigen::Vector3d r = q.head<3>();
    if (r.norm() > 0) T.topLeftCorner<3, 3>() = Eigen::AngleAxisd(r.norm(), r.normalized()).toRotationMatrix();
    T.topRightCorner<3, 1>() = q.tail<3>();
    return T;
  };
  auto residuals = [&](const Eigen::Matrix<double, 6, 1>& q) {
    const Eigen::Matrix4d T = transform(q);
    Eigen::VectorXd r(2 * seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      const Eigen::Vector3d p = matrixOf(seen[i].camera) * T * seen[i].X.homogeneous();
      r[long(2 * i)] = (256.0 + p[0] / p[2] - seen[i].x[0]) * sx;
      r[long(2 * i + 1)] = (256.0 - p[1] / p[2] - seen[i].x[1]) * sy;
    }
    return r;
  };
  Eigen::Matrix<double, 6, 1> q = Eigen::Matrix<double, 6, 1>::Zero();
  for (int iteration = 0; iteration < 20; ++iteration) {
    const Eigen::VectorXd r = residuals(q);
    Eigen::MatrixXd J(r.size(), 6);
    for (int k = 0; k < 6; ++k) {
      Eigen::Matrix<double, 6, 1> h = q;
      h[k] += 1e-7;
      J.col(k) = (residuals(h) - r) / 1e-7;
    }
    q -= J.colPivHouseholderQr().solve(r);
  }
  // The rig stands at T p in the true world: a true point X lies at
  // T^-1 X in the L-frame's, and a camera M of the true world is M T there.
  const Eigen::Matrix4d T = transform(q);
  placed = truth;
  for (int camera = 0; camera < truth.cameraCount(); ++camera) {
    Eigen::Matrix<double, 3, 4> M = matrixOf(camera) * T;
    M /= M(2, 3);
    float l[VhCalibration::kCoefficientCount];
    for (int j = 0; j < 4; ++j) {
      l[j] = float(M(0, j) / (j == 3 ? 10.0 : 1.0));
      l[4 + j] = float(M(1, j) / (j == 3 ? 10.0 : 1.0));
      if (j < 3) l[8 + j] = float(M(2, j));
    }
    placed.setCameraCoefficients(camera, l);
  }
}

// The default sample's road run on the true calibration and on the one the
// calibrate step solves from the sample's calibration take. The cameras
// come out as well as the truth's: once the best turn and shift are taken
// out, the paths lie as near the truth as the true calibration's do, and
// their scale is the truth's. What remains is where the world stands. At
// 320 x 240 two cameras see the L-frame whole and two see three of its
// markers, each glob up to some 0.2 px off where its marker shows, the
// same on all its frames (the L-frame lies still): the true cameras placed
// in the world those globs set are turned some 0.36 degree and shifted
// some 2 mm, and their paths miss the truth by some 7 times the true
// calibration's (a marker a metre from the origin moves some 6 mm). That
// road is the bound: the solve's paths within 1.2 times its.
TEST(CalibrateStep, TheSamplesRoadOnTheSolvedCalibrationFollowsTheTruth) {
  TempDir dir;
  SampleSettings take;
  take.calibrationTake = true;
  // 120 wand frames: the world is the L-frame's either way, and the take's
  // pictures are a fifth of the default's.
  take.frames = 150;
  const std::string folder = dir.file("calibration");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), take)) << pvtest::newestMessage();
  BatchOptions options;
  options.steps = {"calibrate"};
  options.outDir = dir.path();
  const BatchTakeReport calibrated = runBatchTake(folder + "/" + kSampleProjectFile, "day", options, nullptr, nullptr);
  ASSERT_TRUE(calibrated.ok) << calibrated.steps[0].messages.back();

  const SampleScene scene{SampleSettings()};
  VhCalibration placed;
  ASSERT_NO_FATAL_FAILURE(lFramePlacedTruth(folder + "/" + kSampleProjectFile, SampleScene(take), placed));
  ASSERT_TRUE(placed.writeFile(dir.file("placed.cal").c_str()));
  RoadFigures onTruth, onSolved, onPlaced;
  ASSERT_NO_FATAL_FAILURE(runSampleRoad(dir.file("true"), "", scene, onTruth));
  ASSERT_NO_FATAL_FAILURE(runSampleRoad(dir.file("solved"), dir.file("day.cal"), scene, onSolved));
  ASSERT_NO_FATAL_FAILURE(runSampleRoad(dir.file("placed"), dir.file("placed.cal"), scene, onPlaced));

  VhCalibration solved;
  ASSERT_TRUE(solved.readFile(dir.file("day.cal").c_str()));
  // The turn and shift between the solved cameras and the true ones.
  const Eigen::Matrix4d world = placedWorld(solved, scene.calibration());
  const double turnDegrees = Eigen::AngleAxisd(Eigen::Matrix3d(world.topLeftCorner<3, 3>())).angle() * 180.0 / M_PI;
  const double shiftMm = world.topRightCorner<3, 1>().norm() * 25.4;
  printf("C3D RMS: true %.3f mm, solved %.3f mm (%.2fx); after the best rigid fit %.3f mm (true %.3f); scale %.5f "
         "(true %.5f); the solved cameras' world turned %.3f deg, shifted %.2f mm\n",
         onTruth.rmsMm, onSolved.rmsMm, onSolved.rmsMm / onTruth.rmsMm, onSolved.rigidRmsMm, onTruth.rigidRmsMm,
         onSolved.scale, onTruth.scale, turnDegrees, shiftMm);
  const Eigen::Matrix4d floor = placedWorld(placed, scene.calibration());
  printf("the true cameras placed by the L-frame's globs: C3D RMS %.3f mm (%.2fx), world turned %.3f deg, shifted "
         "%.2f mm\n",
         onPlaced.rmsMm, onPlaced.rmsMm / onTruth.rmsMm,
         Eigen::AngleAxisd(Eigen::Matrix3d(floor.topLeftCorner<3, 3>())).angle() * 180.0 / M_PI,
         floor.topRightCorner<3, 1>().norm() * 25.4);
  printf("solved pose, worst: true calibration %.4f in, %.4f deg; solved %.4f in, %.4f deg; placed truth %.4f in, "
         "%.4f deg\n",
         onTruth.worstShift, onTruth.worstAngle * 180 / M_PI, onSolved.worstShift, onSolved.worstAngle * 180 / M_PI,
         onPlaced.worstShift, onPlaced.worstAngle * 180 / M_PI);

  EXPECT_LE(onSolved.rigidRmsMm, 1.2 * onTruth.rigidRmsMm);
  EXPECT_NEAR(onSolved.scale, onTruth.scale, 2e-4);
  EXPECT_LE(onSolved.rmsMm, 1.2 * onPlaced.rmsMm);
  // The sample's tolerance on the solved pose.
  EXPECT_LT(onSolved.worstShift, 0.25);
  EXPECT_LT(onSolved.worstAngle, 0.5 * M_PI / 180.0);
}

}  // namespace

namespace {

// The calibration's frames are the camera set's, narrowed by the marks
// where the operator set them: the first and the last marked frames kept.
TEST(CalibrateStep, TheMarksNarrowTheFramesItWorksOn) {
  TempDir dir;
  SampleSettings s;
  s.calibrationTake = true;
  s.frames = 150;
  const std::string folder = dir.file("calibration");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  HeadlessController c;
  ASSERT_TRUE(c.openProject((folder + "/" + kSampleProjectFile).c_str()));
  const CameraSet* set = c.cameraSets.current;
  ASSERT_TRUE(set);
  // Without kept ranges the marks are parted: the first 30 marked frames
  // for the L-frame, the rest for the wand; too few to part serve both.
  const struct {
    int first, last;  // the marks
    road::FrameRange lFrame, wand;
  } cases[] = {{20, 60, {20, 49}, {50, 60}},
               {1, 40, {1, 30}, {31, 40}},
               {100, 150, {100, 129}, {130, 150}},
               {7, 7, {7, 7}, {7, 7}},
               {1, 150, {1, 30}, {31, 150}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "marks " << k.first << "-" << k.last);
    c._setMarkTimes(set->frameToTime(k.first), set->frameToTime(k.last));
    const road::CalibrationRun run = road::projectCalibrationRun(c);
    EXPECT_EQ(run.lFrameFrames, k.lFrame);
    EXPECT_EQ(run.wandFrames, k.wand);
  }
}

// The batch's calibrate works on the run's range, not on the project's
// marks: the wand's frames are the range's after the L-frame's first 30.
TEST(CalibrateStep, TheBatchsRangeGivesItsFrames) {
  TempDir dir;
  SampleSettings s;
  s.calibrationTake = true;
  s.frames = 150;
  const std::string folder = dir.file("calibration");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  const std::string project = folder + "/" + kSampleProjectFile;
  const struct {
    int first, last;
    const char* said;
  } cases[] = {{1, 100, "NOTE: camera 4: 70 wand frames,"}, {1, 150, "NOTE: camera 4: 120 wand frames,"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "--range " << k.first << "-" << k.last);
    BatchOptions options;
    options.steps = {"calibrate"};
    options.outDir = dir.path();
    options.hasRange = true;
    options.first = k.first;
    options.last = k.last;
    const BatchTakeReport report = runBatchTake(project, "day", options, nullptr, nullptr);
    ASSERT_TRUE(report.ok) << (report.steps.empty() ? "" : report.steps[0].messages.back());
    std::string all;
    for (const std::string& m : report.steps[0].messages) all += m + "\n";
    EXPECT_TRUE(said(report.steps[0].messages, k.said)) << all;
  }
}

}  // namespace
