// Calibrations in anipose's TOML layout: the sample's cameras written by
// the test itself through OpenCV's pinhole model and imported, the
// program's export projected by OpenCV, and the files refused.
#include "mainwindow/calibration/CalibrationToml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <string>
#include <vector>

#include "app/sample/SampleCalibrationTake.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::TempDir;

// The stages whose cameras the tests take.
const struct Stage {
  int cameras, width, height;
} kStages[] = {{4, 320, 240}, {16, 1920, 1080}};

SampleSettings settingsOf(const Stage& stage) {
  SampleSettings s;
  s.cameras = stage.cameras;
  s.width = stage.width;
  s.height = stage.height;
  s.frames = 200;
  s.calibrationTake = true;
  return s;
}

// Points through the volume the cameras look at, inches.
std::vector<VtPoint> volumePoints(const SampleScene& scene) {
  std::vector<VtPoint> out;
  // Every seventh frame is enough to cover the volume: of 200 frames, 1, 8, 15 and so on to 197,
  // 29 in all.
  for (int f = 1; f <= scene.settings().frames; f += 7)
    for (const VtPoint& p : sampleCalibrationMarkers(scene, f)) out.push_back(p);
  return out;
}

// The worst distance in pixels between the two calibrations' pictures of
// the points.
double worstPixels(const VhCalibration& a, const VhCalibration& b, const SampleScene& scene) {
  // projectPoint answers in a picture 512 wide and 440 high whatever the camera's size, so
  // differences are scaled to the stage's own pixels. At 1920 wide, one unit across is 3.75
  // pixels.
  const double sx = scene.settings().width / 512.0, sy = scene.settings().height / 440.0;
  double worst = 0;
  for (const VtPoint& p : volumePoints(scene))
    for (int c = 0; c < scene.settings().cameras; ++c) {
      float ax, ay, bx, by;
      a.projectPoint(p, c, ax, ay);
      b.projectPoint(p, c, bx, by);
      // The maximum over all points and cameras, not a mean, so that a single wrong camera fails
      // the test.
      worst = std::max(worst, std::hypot((ax - bx) * sx, (ay - by) * sy));
    }
  return worst;
}

// The camera matrix in pixels (OpenCV's: the top-left pixel's centre at
// 0, 0) from the eleven DLT coefficients, by the DLT's own formula.
cv::Matx34d pixelMatrix(const VhCalibration& calibration, int c, int width, int height) {
  const double L[11] = {calibration.coefficient(c, 0), calibration.coefficient(c, 1), calibration.coefficient(c, 2),
                        calibration.coefficient(c, 3), calibration.coefficient(c, 4), calibration.coefficient(c, 5),
                        calibration.coefficient(c, 6), calibration.coefficient(c, 7), calibration.coefficient(c, 8),
                        calibration.coefficient(c, 9), calibration.coefficient(c, 10)};
  // The third row is the DLT's common denominator, whose constant term is 1.
  const double w[4] = {L[8], L[9], L[10], 1.0};
  // The constant terms L[3] and L[7] count tenfold here, unlike the other coefficients.
  const double u[4] = {L[0], L[1], L[2], 10 * L[3]}, v[4] = {L[4], L[5], L[6], 10 * L[7]};
  cv::Matx34d P;
  for (int j = 0; j < 4; ++j) {
    // Adding 256 times the denominator row moves the picture by 256 after the division. A point
    // with u/w = 0 lands at 256, which is pixel 160 in a picture 320 wide.
    P(0, j) = (u[j] + 256 * w[j]) * width / 512.0;
    // The sign of v is turned because pixel rows count downwards. With v/w = 0 and a height of 240
    // the row is 256 * 240 / 440, about 139.6.
    P(1, j) = (256 * w[j] - v[j]) * height / 440.0;
    P(2, j) = w[j];
  }
  return P;
}

// The sample's cameras as a TOML file, made here with OpenCV's
// decomposition, lengths in the units asked for.
std::string tomlOfTruth(const SampleScene& scene, const char* units, double mmPerUnit) {
  std::string text;
  char line[512];
  for (int c = 0; c < scene.settings().cameras; ++c) {
    cv::Matx34d P = pixelMatrix(scene.calibration(), c, scene.settings().width, scene.settings().height);
    // P and -P give the same picture, but a negative determinant cannot be the product of a
    // rotation and a camera matrix with positive focal lengths, so the sign is settled before the
    // decomposition.
    if (cv::determinant(P.get_minor<3, 3>(0, 0)) < 0) P = -P;
    cv::Mat K, R, centre;
    cv::decomposeProjectionMatrix(cv::Mat(P), K, R, centre);
    // The decomposition fixes K only up to a scale, and the file's last matrix row is written as
    // 0, 0, 1.
    K /= K.at<double>(2, 2);
    cv::Matx33d k(K), r(R);
    const cv::Vec4d C(centre);
    // OpenCV gives the camera's centre in homogeneous coordinates. The file wants the translation
    // of x' = R x + t, which is minus R times the centre.
    const cv::Vec3d t = -(r * cv::Vec3d(C[0] / C[3], C[1] / C[3], C[2] / C[3]));
    cv::Vec3d rv;
    cv::Rodrigues(r, rv);
    // The scene is in inches: the factor is 25.4 for millimetres and 25.4 / 1000 = 0.0254 for
    // metres. The rotation has no unit and is written as it is.
    const double toUnits = 25.4 / mmPerUnit;
    // Seventeen significant digits bring a double back unchanged, so the text adds no error of its
    // own to the comparison.
    snprintf(line, sizeof line,
             "[cam_%d]\nname = \"cam%d\"\nsize = [ %d, %d,]\nmatrix = [ [ %.17g, %.17g, %.17g,], [ 0.0, %.17g, "
             "%.17g,], [ 0.0, 0.0, 1.0,],]\ndistortions = [ 0.0, 0.0, 0.0, 0.0, 0.0,]\nrotation = [ %.17g, %.17g, "
             "%.17g,]\ntranslation = [ %.17g, %.17g, %.17g,]\n\n",
             c, c + 1, scene.settings().width, scene.settings().height, k(0, 0), k(0, 1), k(0, 2), k(1, 1), k(1, 2),
             rv[0], rv[1], rv[2], t[0] * toUnits, t[1] * toUnits, t[2] * toUnits);
    text += line;
  }
  return text + "[metadata]\nadjusted = false\nerror = 0.0\nunits = \"" + units + "\"\n";
}

// Both units must lead to the same cameras, which shows that the import applies the metadata's
// units to the translations.
TEST(CalibrationToml, TheSamplesCamerasImportToTheTruth) {
  for (const Stage& stage : kStages)
    for (const auto& [units, mm] : {std::pair<const char*, double>{"mm", 1.0}, {"m", 1000.0}}) {
      SCOPED_TRACE(testing::Message() << stage.cameras << " cameras " << stage.width << "x" << stage.height
                                      << " in " << units);
      TempDir dir;
      const SampleScene scene(settingsOf(stage));
      const std::string path = dir.write("cameras.toml", tomlOfTruth(scene, units, mm));
      VhCalibration imported;
      std::vector<std::string> notes;
      ASSERT_TRUE(readCalibrationTomlFile(path.c_str(), imported, notes)) << pvtest::newestMessage();
      EXPECT_TRUE(notes.empty());
      ASSERT_EQ(imported.cameraCount(), stage.cameras);
      EXPECT_LT(worstPixels(imported, scene.calibration(), scene), 0.01);
      // The name comes from the section's name key: the second section is [cam_1] but its camera
      // is called "cam2".
      EXPECT_EQ(std::string(imported.extraParameters(1).name.chars()), "cam2");
    }
}

// The export, projected by OpenCV in the file's millimetres, shows the
// truth's pictures, and reads back to them.
TEST(CalibrationToml, TheExportProjectsAsTheCalibrationDoes) {
  for (const Stage& stage : kStages) {
    SCOPED_TRACE(testing::Message() << stage.cameras << " cameras");
    TempDir dir;
    const SampleScene scene(settingsOf(stage));
    const std::vector<std::pair<int, int>> sizes(size_t(stage.cameras), {stage.width, stage.height});
    std::vector<std::string> notes;
    const std::string path = dir.file("out.toml");
    ASSERT_TRUE(writeCalibrationTomlFile(path.c_str(), scene.calibration(), sizes, notes)) << pvtest::newestMessage();
    TomlCalibration toml;
    std::string error;
    ASSERT_TRUE(parseCalibrationToml(TempDir::read(path), toml, error)) << error;
    ASSERT_EQ(toml.cameras.size(), size_t(stage.cameras));
    EXPECT_EQ(toml.units, "mm");
    const std::vector<VtPoint> points = volumePoints(scene);
    // The export's translations are in millimetres, so the points must be too before OpenCV
    // projects them.
    std::vector<cv::Point3d> mm;
    for (const VtPoint& p : points) mm.push_back({p.x * 25.4, p.y * 25.4, p.z * 25.4});
    double worst = 0;
    for (int c = 0; c < stage.cameras; ++c) {
      const TomlCamera& cam = toml.cameras[size_t(c)];
      std::vector<cv::Point2d> seen;
      // OpenCV's projection shares no code with the program's reader, so a mistake that the writer
      // and reader both make, and that would cancel out in the round trip below, still shows here.
      // The matrix is passed as nine values, row by row.
      cv::projectPoints(mm, cv::Vec3d(cam.rotation), cv::Vec3d(cam.translation), cv::Matx33d(&cam.matrix[0][0]),
                        cam.distortions, seen);
      for (size_t i = 0; i < points.size(); ++i) {
        float x, y;
        scene.calibration().projectPoint(points[i], c, x, y);
        // OpenCV's points are already in pixels; only the program's need scaling from 512 by 440.
        worst = std::max(worst, std::hypot(seen[i].x - x * stage.width / 512.0, seen[i].y - y * stage.height / 440.0));
      }
    }
    EXPECT_LT(worst, 0.01);
    VhCalibration back;
    ASSERT_TRUE(readCalibrationTomlFile(path.c_str(), back, notes)) << pvtest::newestMessage();
    EXPECT_LT(worstPixels(back, scene.calibration(), scene), 0.01);
  }
}

// One radial coefficient comes through as the lens record's K, with a note,
// and back; other terms are refused.
TEST(CalibrationToml, LensTermsAreRoundedOrRefused) {
  TempDir dir;
  const SampleScene scene(settingsOf(kStages[0]));
  std::string text = tomlOfTruth(scene, "mm", 1.0);
  const std::string zeros = "distortions = [ 0.0, 0.0, 0.0, 0.0, 0.0,]";
  std::string withK1 = text;
  // find() stops at the first match, so only the first camera gets the coefficient, and one note
  // is expected for four cameras.
  withK1.replace(withK1.find(zeros), zeros.size(), "distortions = [ -0.05, 0.0, 0.0, 0.0, 0.0,]");
  VhCalibration imported;
  std::vector<std::string> notes;
  ASSERT_TRUE(readCalibrationTomlFile(dir.write("k1.toml", withK1).c_str(), imported, notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("Camera 'cam1': k1 -0.05 became the lens record's K"), std::string::npos) << notes[0];
  // The record's K has the opposite sign to k1: -0.05 must give a positive K.
  EXPECT_GT(imported.extraParameters(0).k, 0.0f);
  TomlCalibration again = calibrationToToml(imported, {{320, 240}, {320, 240}, {320, 240}, {320, 240}}, notes);
  EXPECT_NEAR(again.cameras[0].distortions[0], -0.05, 1e-6);

  std::string withP1 = text;
  // OpenCV orders the terms k1, k2, p1, p2, k3, so the two values set here are k2 and p1, the ones
  // the message names.
  withP1.replace(withP1.find(zeros), zeros.size(), "distortions = [ 0.0, 0.01, 0.002, 0.0, 0.0,]");
  EXPECT_FALSE(readCalibrationTomlFile(dir.write("p1.toml", withP1).c_str(), imported, notes));
  EXPECT_EQ(pvtest::newestMessage(), "Camera 'cam1' has lens distortion terms (k2, p1) that the lens record cannot hold.");
}

TEST(CalibrationToml, RefusesWhatIsNotSuchAFile) {
  // Syntax errors name the line, counted from 1, while errors in a camera's content name the
  // camera. A repeated key is reported where it comes again, and 1e999 is refused because it is
  // beyond a double's range.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "The file holds no camera."},
      {"[cam_0]\nmatrix = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]\n", "Camera 'cam_0' lacks size, matrix, rotation or translation of their sizes."},
      {"[cam_0]\nsize = [0, 10]\nmatrix = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]\nrotation = [0, 0, 0]\ntranslation = [0, 0, 1]\n",
       "Camera 'cam_0': its size is not a picture's."},
      {"[cam_0]\nname = 3\nmatrix = []\n", "Camera 'cam_0': name is not a string."},
      {"[a]\nx = [[[[[1]]]]]\n", "Line 2: expected a value."},
      {"[a\n", "Line 1: expected ']'."},
      {"[a]\nx = 1\nx = 2\n", "Line 3: expected a key not used before."},
      {"[a]\nx = \"open\n", "Line 2: expected a value."},
      {"[a]\nx = 1e999\n", "Line 2: expected a value."},
      {"[metadata]\nunits = \"furlongs\"\n", "Unknown units in the metadata."},
  };
  for (const auto& c : cases) {
    TomlCalibration toml;
    std::string error;
    EXPECT_FALSE(parseCalibrationToml(c.text, toml, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  TempDir dir;
  VhCalibration out;
  std::vector<std::string> notes;
  // The file reader has no error string: its reason is read from the message chain.
  EXPECT_FALSE(readCalibrationTomlFile(dir.file("none.toml").c_str(), out, notes));
  EXPECT_EQ(pvtest::newestMessage(), "Could not open '" + dir.file("none.toml") + "'.");
}

}  // namespace
