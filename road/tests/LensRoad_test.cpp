// The road over a take whose cameras have real lenses: every step that
// turns a glob into a ray or a marker into a picture (Id From Motion, Auto
// Id, Track, the analysis) goes through the camera's lens, so the marker
// paths on the true calibration lie on the truth; the same road with the
// lens terms left out of the calibration shows what skipping the lens
// costs.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "capture/VhCalibrationData.h"
#include "interchange/tests/MarkerFileReaders.h"
#include "road/Batch.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::TempDir;

struct PathFigures {
  double medianMm = 0;       // every measured sample against the truth
  double rigidMedianMm = 0;  // after the turn and shift that best bring the paths onto the truth
  int samples = 0;           // measured samples
};

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The default road, on the calibration file given; its C3D against the
// scene's markers.
void runRoad(const std::string& folder, const std::string& calibration, const SampleScene& scene,
             PathFigures& out) {
  const std::string project = folder + "/" + kSampleProjectFile;
  BatchOptions options;
  options.steps = {"generate", "id-from-motion", "auto-id", "track", "analyze", "export-c3d"};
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
  std::vector<Eigen::Vector3d> seen, truth;
  for (int f = 1; f <= c3d.frames; ++f) {
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    for (int m = 0; m < c3d.points; ++m) {
      const pvtest::C3DPoint& p = c3d.data[size_t(f - 1)][size_t(m)];
      if (!p.valid) continue;
      const VtPoint& t = world[size_t(m)];
      seen.emplace_back(p.x, p.y, p.z);
      truth.emplace_back(t.x * 25.4, t.y * 25.4, t.z * 25.4);
    }
  }
  ASSERT_FALSE(seen.empty());
  // The best turn and shift (Kabsch), on fixed-size matrices.
  Eigen::Vector3d ca = Eigen::Vector3d::Zero(), cb = Eigen::Vector3d::Zero();
  for (size_t i = 0; i < seen.size(); ++i) ca += seen[i], cb += truth[i];
  ca /= double(seen.size());
  cb /= double(seen.size());
  Eigen::Matrix3d h = Eigen::Matrix3d::Zero();
  for (size_t i = 0; i < seen.size(); ++i) h += (seen[i] - ca) * (truth[i] - cb).transpose();
  const Eigen::JacobiSVD<Eigen::Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
  d(2, 2) = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1.0 : 1.0;
  const Eigen::Matrix3d turn = svd.matrixV() * d * svd.matrixU().transpose();
  std::vector<double> errors, rigidErrors;
  for (size_t i = 0; i < seen.size(); ++i) {
    errors.push_back((seen[i] - truth[i]).norm());
    rigidErrors.push_back((turn * (seen[i] - ca) + cb - truth[i]).norm());
  }
  out.medianMm = median(errors);
  out.rigidMedianMm = median(rigidErrors);
  out.samples = int(errors.size());
}

TEST(LensRoad, EveryStepSeesThroughTheLens) {
  VtGlobalExceptionHandler().clear();
  TempDir dir;
  SampleSettings settings;
  settings.cameras = 4;
  settings.frames = 30;
  settings.lens = true;
  const SampleScene scene(settings);
  const std::string folder = dir.file("take");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), settings)) << pvtest::newestMessage();

  // The same cameras without their lenses.
  VhCalibrationData data;
  data.readFile((folder + "/sample.cal").c_str());
  ASSERT_EQ(data.cameraCount(), settings.cameras) << pvtest::newestMessage();
  for (int c = 0; c < data.cameraCount(); ++c) data.extraParameters(c).setLens(VtLensDistortion());
  const std::string flat = dir.file("flat.cal");
  ASSERT_TRUE(data.writeFile(flat.c_str()));

  // The same take with ideal cameras: how close the pictures' blobs let
  // the paths come at all.
  SampleSettings plainSettings = settings;
  plainSettings.lens = false;
  const SampleScene plainScene(plainSettings);
  ASSERT_TRUE(writeSampleProject(dir.file("plain").c_str(), plainSettings)) << pvtest::newestMessage();

  PathFigures withLens, without, plain;
  runRoad(folder, "", scene, withLens);
  ASSERT_FALSE(HasFatalFailure());
  runRoad(folder, flat, scene, without);
  ASSERT_FALSE(HasFatalFailure());
  runRoad(dir.file("plain"), "", plainScene, plain);
  ASSERT_FALSE(HasFatalFailure());
  printf(
      "Median path error: %.3f mm through the lens, %.3f mm with the lens left out, %.3f mm for ideal "
      "cameras\n",
      withLens.medianMm, without.medianMm, plain.medianMm);
  // Every marker on every frame is measured, as closely as ideal cameras
  // give; leaving the lens out shows.
  EXPECT_EQ(withLens.samples, settings.frames * scene.markerCount());
  EXPECT_LT(withLens.medianMm, 1.2 * plain.medianMm);
  EXPECT_GT(without.medianMm, 1.5 * withLens.medianMm);
}

// End to end: the road on the calibration computed from the calibration
// take with the radial and tangential model gives paths as close to the
// truth, after the best turn and shift of the world (the L-frame's few
// globs set it), as the road on the true calibration.
TEST(LensRoad, TheComputedCalibrationMeasuresAsTheTrueOne) {
  VtGlobalExceptionHandler().clear();
  TempDir dir;
  SampleSettings calibration;
  calibration.cameras = 4;
  calibration.calibrationTake = true;
  calibration.lens = true;
  calibration.frames = 630;
  ASSERT_TRUE(writeSampleProject(dir.file("calibration").c_str(), calibration)) << pvtest::newestMessage();
  BatchOptions options;
  options.steps = {"calibrate"};
  options.outDir = dir.path();
  options.lensModel = "radial-tangential";
  testing::internal::CaptureStderr();
  const BatchTakeReport report =
      runBatchTake(dir.file("calibration/") + kSampleProjectFile, "day", options, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok) << (report.messages.empty() ? "" : report.messages.back());

  SampleSettings settings;
  settings.cameras = 4;
  settings.frames = 30;
  settings.lens = true;
  const SampleScene scene(settings);
  ASSERT_TRUE(writeSampleProject(dir.file("take").c_str(), settings)) << pvtest::newestMessage();
  PathFigures truth, computed;
  runRoad(dir.file("take"), "", scene, truth);
  ASSERT_FALSE(HasFatalFailure());
  runRoad(dir.file("take"), dir.file("day.cal"), scene, computed);
  ASSERT_FALSE(HasFatalFailure());
  printf(
      "Median path error after the best rigid fit: %.3f mm on the true calibration, %.3f mm on the computed "
      "one (%.3f mm before the fit)\n",
      truth.rigidMedianMm, computed.rigidMedianMm, computed.medianMm);
  EXPECT_EQ(computed.samples, truth.samples);
  EXPECT_LT(computed.rigidMedianMm, 1.2 * truth.rigidMedianMm);
}

// The batch's calibrate with the radial and tangential model: each
// camera's lens and principal point come out as the take's truth has them;
// another model's name is refused.
TEST(LensRoad, TheBatchCalibratesTheLensModelAsked) {
  VtGlobalExceptionHandler().clear();
  BatchOptions parsed;
  std::string error;
  const char* args[] = {"pendravine-batch", "--lens-model", "radial-tangential", "p.pvp"};
  ASSERT_EQ(parseBatchCommandLine(4, args, parsed, error), 0) << error;
  EXPECT_EQ(parsed.lensModel, "radial-tangential");
  const char* wrong[] = {"pendravine-batch", "--lens-model", "fisheye", "p.pvp"};
  EXPECT_EQ(parseBatchCommandLine(4, wrong, parsed, error), 2);
  EXPECT_EQ(error, "--lens-model needs none, k, radial-tangential or radial-tangential-k3.");

  TempDir dir;
  SampleSettings s;
  s.cameras = 4;
  s.frames = 330;
  s.calibrationTake = true;
  s.lens = true;
  const std::string folder = dir.file("take");
  ASSERT_TRUE(writeSampleProject(folder.c_str(), s)) << pvtest::newestMessage();
  BatchOptions options;
  options.steps = {"calibrate"};
  options.outDir = dir.path();
  options.lensModel = "radial-tangential";
  testing::internal::CaptureStderr();
  const BatchTakeReport report =
      runBatchTake(folder + "/" + kSampleProjectFile, "day", options, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(report.ok) << (report.messages.empty() ? "" : report.messages.back());
  VhCalibration written;
  ASSERT_TRUE(written.readFile(dir.file("day.cal").c_str())) << pvtest::newestMessage();
  const SampleScene scene(s);
  for (int c = 0; c < s.cameras; ++c) {
    SCOPED_TRACE(testing::Message() << "camera " << c + 1);
    const VtLensDistortion l = written.lens(c), t = scene.calibration().lens(c);
    EXPECT_EQ(written.extraParameters(c).k, 0.0f);
    EXPECT_LT(std::hypot((l.cx - t.cx) * 320 / 512, (l.cy - t.cy) * 240 / 440), 1.5);
    EXPECT_NEAR(l.k1, t.k1, 0.05);
  }
}

}  // namespace
