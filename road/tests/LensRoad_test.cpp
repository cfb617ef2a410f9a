// The road over a take whose cameras have real lenses: every step that
// turns a glob into a ray or a marker into a picture (Id From Motion, Auto
// Id, Track, the analysis) goes through the camera's lens, so the marker
// paths on the true calibration lie on the truth; the same road with the
// lens terms left out of the calibration shows what skipping the lens
// costs.
#include <gtest/gtest.h>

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
  double medianMm = 0;  // every measured sample against the truth
  int samples = 0;      // measured samples
};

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
  std::vector<double> errors;
  for (int f = 1; f <= c3d.frames; ++f) {
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    for (int m = 0; m < c3d.points; ++m) {
      const pvtest::C3DPoint& p = c3d.data[size_t(f - 1)][size_t(m)];
      if (!p.valid) continue;
      const VtPoint& t = world[size_t(m)];
      errors.push_back(std::sqrt(std::pow(p.x - t.x * 25.4, 2) + std::pow(p.y - t.y * 25.4, 2) +
                                 std::pow(p.z - t.z * 25.4, 2)));
    }
  }
  ASSERT_FALSE(errors.empty());
  std::nth_element(errors.begin(), errors.begin() + long(errors.size() / 2), errors.end());
  out.medianMm = errors[errors.size() / 2];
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
