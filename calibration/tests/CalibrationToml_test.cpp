// Calibrations in anipose's TOML layout: the sample's cameras written by
// the test itself through OpenCV's pinhole model and imported, the
// program's export projected by OpenCV, and the files refused.
#include "calibration/CalibrationToml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/sample/SampleCalibrationTake.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtReadTag.h"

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
  for (int f = 1; f <= scene.settings().frames; f += 7)
    for (const VtPoint& p : sampleCalibrationMarkers(scene, f)) out.push_back(p);
  return out;
}

// The worst distance in pixels between the two calibrations' pictures of
// the points.
double worstPixels(const VhCalibration& a, const VhCalibration& b, const SampleScene& scene) {
  const double sx = scene.settings().width / 512.0, sy = scene.settings().height / 440.0;
  double worst = 0;
  for (const VtPoint& p : volumePoints(scene))
    for (int c = 0; c < scene.settings().cameras; ++c) {
      float ax, ay, bx, by;
      a.projectPoint(p, c, ax, ay);
      b.projectPoint(p, c, bx, by);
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
  const double w[4] = {L[8], L[9], L[10], 1.0};
  const double u[4] = {L[0], L[1], L[2], 10 * L[3]}, v[4] = {L[4], L[5], L[6], 10 * L[7]};
  cv::Matx34d P;
  for (int j = 0; j < 4; ++j) {
    P(0, j) = (u[j] + 256 * w[j]) * width / 512.0;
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
    if (cv::determinant(P.get_minor<3, 3>(0, 0)) < 0) P = -P;
    cv::Mat K, R, centre;
    cv::decomposeProjectionMatrix(cv::Mat(P), K, R, centre);
    K /= K.at<double>(2, 2);
    cv::Matx33d k(K), r(R);
    const cv::Vec4d C(centre);
    const cv::Vec3d t = -(r * cv::Vec3d(C[0] / C[3], C[1] / C[3], C[2] / C[3]));
    cv::Vec3d rv;
    cv::Rodrigues(r, rv);
    const double toUnits = 25.4 / mmPerUnit;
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

TEST(CalibrationToml, TheSamplesCamerasImportToTheTruth) {
  for (const Stage& stage : kStages)
    for (const auto& [units, mm] :
         {std::pair<const char*, double>{"mm", 1.0}, {"cm", 10.0}, {"m", 1000.0}, {"in", 25.4}}) {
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
    std::vector<cv::Point3d> mm;
    for (const VtPoint& p : points) mm.push_back({p.x * 25.4, p.y * 25.4, p.z * 25.4});
    double worst = 0;
    for (int c = 0; c < stage.cameras; ++c) {
      const TomlCamera& cam = toml.cameras[size_t(c)];
      std::vector<cv::Point2d> seen;
      cv::projectPoints(mm, cv::Vec3d(cam.rotation), cv::Vec3d(cam.translation), cv::Matx33d(&cam.matrix[0][0]),
                        cam.distortions, seen);
      for (size_t i = 0; i < points.size(); ++i) {
        float x, y;
        scene.calibration().projectPoint(points[i], c, x, y);
        worst = std::max(worst, std::hypot(seen[i].x - x * stage.width / 512.0, seen[i].y - y * stage.height / 440.0));
      }
    }
    EXPECT_LT(worst, 0.01);
    VhCalibration back;
    ASSERT_TRUE(readCalibrationTomlFile(path.c_str(), back, notes)) << pvtest::newestMessage();
    EXPECT_LT(worstPixels(back, scene.calibration(), scene), 0.01);
  }
}

// Lenses of a studio's cameras, OpenCV's five terms (k1, k2, p1, p2, k3).
// The record's polynomial runs the other way, so OpenCV's lens is held
// only as closely as five terms of its inverse reach. The radial terms
// alone invert within 0.01 px over the picture, however wide the lens, and
// keep the record's centre on the principal point. What the record cannot
// follow on that centre is the tangential terms bent by the radial ones,
// since it puts its tangential terms on the seen point: there the centre is
// fitted too, and said so in a note with the worst over the picture.
const struct Lens {
  const char* what;
  double terms[5];
  bool centred;
} kLenses[] = {
    {"wide barrel", {-0.28, 0.09, 0.0015, -0.002, -0.012}, false},
    {"moderate barrel", {-0.12, 0.03, 0.001, -0.0015, -0.004}, false},
    {"mild pincushion", {0.08, -0.02, -0.0008, 0.001, 0.004}, false},
    {"radial only", {-0.05, 0.0, 0.0, 0.0, 0.0}, true},
    {"wide, radial only", {-0.28, 0.09, 0.0, 0.0, -0.012}, true},
};

std::string withDistortions(std::string text, const double d[5]) {
  const std::string zeros = "distortions = [ 0.0, 0.0, 0.0, 0.0, 0.0,]";
  char line[256];
  snprintf(line, sizeof line, "distortions = [ %.17g, %.17g, %.17g, %.17g, %.17g,]", d[0], d[1], d[2], d[3],
           d[4]);
  for (size_t at = text.find(zeros); at != std::string::npos; at = text.find(zeros, at + 1))
    text.replace(at, zeros.size(), line);
  return text;
}

// The worst distance in pixels between OpenCV's pictures of the volume's
// points through the file's cameras and the calibration's.
double worstAgainstOpenCv(const TomlCalibration& toml, const VhCalibration& calibration,
                          const SampleScene& scene) {
  const std::vector<VtPoint> points = volumePoints(scene);
  std::vector<cv::Point3d> mm;
  for (const VtPoint& p : points) mm.push_back({p.x * 25.4, p.y * 25.4, p.z * 25.4});
  const double toMm = tomlUnitMillimetres(toml.units);
  double worst = 0;
  for (size_t c = 0; c < toml.cameras.size(); ++c) {
    const TomlCamera& cam = toml.cameras[c];
    std::vector<cv::Point2d> seen;
    cv::projectPoints(mm, cv::Vec3d(cam.rotation), cv::Vec3d(cam.translation) * toMm,
                      cv::Matx33d(&cam.matrix[0][0]), cam.distortions, seen);
    for (size_t i = 0; i < points.size(); ++i) {
      float x, y;
      calibration.projectPoint(points[i], int(c), x, y);
      const double px = x * cam.width / 512.0, py = y * cam.height / 440.0;
      if (seen[i].x < 0 || seen[i].x > cam.width - 1 || seen[i].y < 0 || seen[i].y > cam.height - 1) continue;
      worst = std::max(worst, std::hypot(seen[i].x - px, seen[i].y - py));
    }
  }
  return worst;
}

// OpenCV's five terms come in as the lens record, scaled by the focal
// lengths, and go out again: both ways the pictures of the sample's markers
// agree with OpenCV's within 0.01 px, also where the record's centre has
// left the principal point, which OpenCV's model has no place for.
TEST(CalibrationToml, LensTermsProjectAsOpenCvDoes) {
  for (const Stage& stage : {Stage{4, 320, 240}, Stage{8, 640, 480}})
    for (const Lens& lens : kLenses) {
      SCOPED_TRACE(testing::Message() << stage.cameras << " cameras, " << lens.what);
      TempDir dir;
      const SampleScene scene(settingsOf(stage));
      const std::string text = withDistortions(tomlOfTruth(scene, "mm", 1.0), lens.terms);
      TomlCalibration toml;
      std::string error;
      ASSERT_TRUE(parseCalibrationToml(text, toml, error)) << error;
      VhCalibration imported;
      std::vector<std::string> notes;
      ASSERT_TRUE(readCalibrationTomlFile(dir.write("lens.toml", text).c_str(), imported, notes))
          << pvtest::newestMessage();
      EXPECT_LT(worstAgainstOpenCv(toml, imported, scene), 0.01);
      ASSERT_EQ(notes.size(), lens.centred ? 0u : size_t(stage.cameras));
      for (int c = 0; c < stage.cameras; ++c) {
        SCOPED_TRACE(testing::Message() << "camera " << c + 1);
        const VhCalibrationData::ExtraParameters& e = imported.extraParameters(c);
        EXPECT_EQ(e.k, 0.0f);
        const TomlCamera& cam = toml.cameras[size_t(c)];
        const double movedPx = std::hypot(e.centerX * stage.width / 512.0 - cam.matrix[0][2],
                                          e.centerY * stage.height / 440.0 - cam.matrix[1][2]);
        if (lens.centred) {
          EXPECT_LT(movedPx, 1e-4);
          continue;
        }
        // The note gives how far the centre moved, and the worst over the
        // picture.
        double worst = 0, said = 0;
        const std::string expected = "Camera '" + cam.name + "': its lens is held within %lf px of the file's, "
                                     "with the lens record's centre %lf px from the principal point.";
        EXPECT_EQ(sscanf(notes[size_t(c)].c_str(), expected.c_str(), &worst, &said), 2) << notes[size_t(c)];
        EXPECT_NEAR(said, movedPx, 0.006);
        EXPECT_GT(movedPx, 0.5);
        EXPECT_LT(movedPx, 0.1 * stage.width);
        EXPECT_LT(worst, 0.1);
      }

      // The lens survives the calibration file, and the export is OpenCV's
      // picture of it.
      std::stringstream cal;
      ASSERT_TRUE(imported.write(cal));
      VhCalibration reread;
      ASSERT_TRUE(reread.read(cal)) << pvtest::newestMessage();
      const std::vector<std::pair<int, int>> sizes(size_t(stage.cameras), {stage.width, stage.height});
      notes.clear();
      const std::string out = dir.file("out.toml");
      ASSERT_TRUE(writeCalibrationTomlFile(out.c_str(), reread, sizes, notes)) << pvtest::newestMessage();
      TomlCalibration exported;
      ASSERT_TRUE(parseCalibrationToml(TempDir::read(out), exported, error)) << error;
      EXPECT_LT(worstAgainstOpenCv(exported, reread, scene), 0.01);
      for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(exported.cameras[1].distortions[size_t(k)], lens.terms[k], 0.02) << k;
    }
}

// Terms beyond the five, and values the record cannot hold, are refused by
// name; nothing is rounded into a lens of another shape.
TEST(CalibrationToml, LensesTheRecordCannotHoldAreRefused) {
  TempDir dir;
  const SampleScene scene(settingsOf(kStages[0]));
  const std::string text = tomlOfTruth(scene, "mm", 1.0);
  const std::string zeros = "distortions = [ 0.0, 0.0, 0.0, 0.0, 0.0,]";
  const struct {
    const char* distortions;
    const char* message;
  } cases[] = {
      {"distortions = [ 0.0, 0.0, 0.0, 0.0, 0.0, 0.01, 0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.0, 1e-3,]",
       "Camera 'cam1' has lens distortion terms (k4, s2, ty) that the lens record cannot hold."},
      {"distortions = [ 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.5,]",
       "Camera 'cam1' has lens distortion terms (k6) that the lens record cannot hold."},
      {"distortions = [ 1e308, 0.0, 0.0, 0.0, 0.0,]",
       "Camera 'cam1': its k1 of 1e+308 lies outside what the lens record can hold."},
      {"distortions = [ 0.0, 0.0, 0.0, 0.0, -3e39,]",
       "Camera 'cam1': its k3 of -3e+39 lies outside what the lens record can hold."},
      {"distortions = [ 40.0, 0.0, 0.0, 0.0, 0.0,]",
       "Camera 'cam1' has a lens (k1 40, k2 0, p1 0, p2 0, k3 0) that the lens record cannot hold."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distortions);
    std::string file = text;
    file.replace(file.find(zeros), zeros.size(), c.distortions);
    VhCalibration imported;
    std::vector<std::string> notes;
    EXPECT_FALSE(readCalibrationTomlFile(dir.write("refused.toml", file).c_str(), imported, notes));
    EXPECT_EQ(pvtest::newestMessage(), c.message);
    EXPECT_EQ(imported.cameraCount(), 0);
  }
}

// Every byte in a camera's name either comes back as itself through the
// calibration file and a project's inline copy of it, or is refused at the
// import; and the export is TOML that reads back to the same name.
TEST(CalibrationToml, EveryNameReadsBackAsItselfOrIsRefused) {
  const SampleScene scene(settingsOf(kStages[0]));
  const std::string text = tomlOfTruth(scene, "mm", 1.0);
  std::string refusedBytes;
  for (int byte = 1; byte < 256; ++byte)
    for (const std::string& name : {std::string("a") + char(byte) + "b", std::string("a") + char(byte),
                                    std::string(1, char(byte)) + "a"}) {
      SCOPED_TRACE(testing::Message() << "byte " << byte << " in '" << name << "'");
      TomlCalibration toml;
      std::string error;
      ASSERT_TRUE(parseCalibrationToml(text, toml, error)) << error;
      toml.cameras[1].name = name;
      // The export's own escapes, as a TOML reader sees them.
      const std::string written = formatCalibrationToml(toml);
      for (char c : written) EXPECT_TRUE(c == '\n' || (unsigned char)c >= 0x20) << int(c);
      TomlCalibration back;
      if (!tomlTextIsUtf8(name)) {
        EXPECT_FALSE(parseCalibrationToml(written, back, error));
        EXPECT_EQ(error, "Line 10: a string holds text that is not UTF-8.");
        continue;
      }
      ASSERT_TRUE(parseCalibrationToml(written, back, error)) << error;
      ASSERT_EQ(back.cameras[1].name, name);
      VhCalibration imported;
      std::vector<std::string> notes;
      VtGlobalExceptionHandler().clear();
      if (!tomlToCalibration(back, imported, notes)) {
        EXPECT_NE(pvtest::newestMessage().find("Camera 2's name holds "), std::string::npos);
        refusedBytes += char(byte);
        continue;
      }
      std::stringstream cal;
      ASSERT_TRUE(imported.write(cal));
      VhCalibrationData again;
      again.read(cal);
      ASSERT_EQ(again.cameraCount(), 4) << pvtest::newestMessage();
      EXPECT_EQ(std::string(again.extraParameters(1).name.chars()), name);
      // A project holds the calibration's text as a block.
      std::istringstream project("CALIBRATION {\n" + cal.str() + "}\n");
      VtStr tag, value;
      ASSERT_TRUE(VtReadTag(project, tag, value, nullptr));
      std::istringstream inlineCopy(value.chars());
      VhCalibrationData fromProject;
      fromProject.read(inlineCopy);
      ASSERT_EQ(fromProject.cameraCount(), 4) << pvtest::newestMessage();
      EXPECT_EQ(std::string(fromProject.extraParameters(1).name.chars()), name);
    }
  std::string expectedRefused = "\t\n\v\f\r \\";
  std::sort(expectedRefused.begin(), expectedRefused.end());
  std::sort(refusedBytes.begin(), refusedBytes.end());
  refusedBytes.erase(std::unique(refusedBytes.begin(), refusedBytes.end()), refusedBytes.end());
  EXPECT_EQ(refusedBytes, expectedRefused);
}

// A name the export cannot write as TOML text is replaced, and said so.
TEST(CalibrationToml, ANameThatIsNotUtf8IsWrittenAsItsNumber) {
  const SampleScene scene(settingsOf(kStages[0]));
  VhCalibrationData data;
  scene.calibration().toCalibrationData(data);
  data.extraParameters(2).name = VtStr("caf\xe9");
  const VhCalibration calibration(data);
  std::vector<std::string> notes;
  const TomlCalibration toml =
      calibrationToToml(calibration, std::vector<std::pair<int, int>>(4, {320, 240}), notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "Camera 3's name is not UTF-8 text, which TOML cannot hold; it was written as 'cam3'.");
  EXPECT_EQ(toml.cameras[2].name, "cam3");
}

TEST(CalibrationToml, RefusesWhatIsNotSuchAFile) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "The file holds no camera."},
      {"[cam_0]\nmatrix = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]\n", "Camera 'cam_0' has no size."},
      {"[cam_0]\nname = \"left\"\nsize = [10, 10]\nmatrix = [[1, 0, 0], [0, 1, 0]]\nrotation = [0, 0, "
       "0]\ntranslation = [0, 0, 1]\n",
       "Camera 'left': its matrix is not three rows of three numbers."},
      {"[cam_0]\nsize = [10, 10]\nmatrix = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]\nrotation = [0, 0, "
       "0]\ntranslation = [0, 0, 1]\n"
       "[cam_1]\nsize = [10, 10]\nrotation = [0, 0, 0]\ntranslation = [0, 0, 1]\n",
       "Camera 'cam_1' has no matrix."},
      {"[cam_0]\nname = \"a\\u0000b\"\n", "Line 2: a string holds a NUL character, which no name can hold."},
      {"[cam_0]\nname = \"caf\xe9\"\n", "Line 2: a string holds text that is not UTF-8."},
      {"[cam_0]\nname = \"\\uD800\"\n", "Line 2: a string holds an escape that is not a character."},
      {"[cam_0]\nsize = [0, 10]\nmatrix = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]\nrotation = [0, 0, "
       "0]\ntranslation = [0, 0, 1]\n",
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
  // A NUL byte in the file is refused too, not cut off.
  TomlCalibration toml;
  std::string error;
  EXPECT_FALSE(parseCalibrationToml(std::string("[cam_0]\nname = \"a\0b\"\n", 21), toml, error));
  EXPECT_EQ(error, "Line 2: a string holds a NUL character, which no name can hold.");
  TempDir dir;
  VhCalibration out;
  std::vector<std::string> notes;
  EXPECT_FALSE(readCalibrationTomlFile(dir.file("none.toml").c_str(), out, notes));
  EXPECT_EQ(pvtest::newestMessage(), "Could not open '" + dir.file("none.toml") + "'.");
}

}  // namespace
