// The batch's calibrate step and --calibration on the generator's takes:
// the globs found from the take's channel files, the result made the
// take's calibration and written beside it, and a day's calibration given
// to every take.
#include "road/CameraCalibrationSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/sample/SampleCalibrationTake.h"
#include "app/sample/SampleProject.h"
#include "road/Batch.h"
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
  EXPECT_TRUE(said(messages, "NOTE: camera 4: 120 wand frames, image error 0.1")) << messages[3];
  EXPECT_TRUE(said(messages, "NOTE: wand length 500.0")) << messages.back();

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

// A take where no camera sees the L-frame whole: the step fails with the
// reason, and nothing is written.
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
  EXPECT_TRUE(said(report.steps[0].messages, "ERROR: The L-frame was not seen whole by two cameras (by 0)."));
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
  EXPECT_TRUE(said(report.messages, "ERROR: The calibration '" + dir.file("missing.cal") + "' could not be applied."));

  const char* noValue[] = {"pendravine-batch", "p.pvp", "--calibration"};
  EXPECT_EQ(parseBatchCommandLine(3, noValue, options, error), 2);
  EXPECT_EQ(error, "--calibration needs a value.");
}

}  // namespace
