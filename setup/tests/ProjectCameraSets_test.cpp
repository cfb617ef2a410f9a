#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "setup/PendravineProject.h"
#include "setup/tests/SetupFixtures.h"

namespace {

class ProjectCameraSetsTest : public setuptest::Test {
 protected:
  void SetUp() override {
    setuptest::Test::SetUp();
    testing::internal::CaptureStderr();  // tracker traces
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    setuptest::Test::TearDown();
  }
};

const std::string kHeader = "Vyr Pendravine Project File\nv1.00\n";

std::string written(const PendravineProject& p) {
  std::ostringstream out;
  EXPECT_TRUE(p.write(out));
  return out.str();
}

bool readSet(PendravineProject& p, const std::string& body) {
  std::istringstream in(kHeader + "CAMERA_SET {\n" + body + "}\n");
  return p.read(in);
}

// The CAMERA_SET body as written, without the fixed entries.
std::string writtenBody(const PendravineProject& p) {
  std::string s = written(p);
  s = s.substr(s.find("CAMERA_SET {\n") + 13);
  return s;
}

TEST_F(ProjectCameraSetsTest, SourcesAndKinds) {
  PendravineProject p;
  ASSERT_TRUE(readSet(p, "TAKE: /t/a.tak\nMOVIE: /t/a.mov\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetTake);
  EXPECT_EQ(writtenBody(p).substr(0, 21), "  TAKE: /t/a.tak\n  Y_");

  ASSERT_TRUE(readSet(p, "IMAGE_PATTERN: frames/img.####.jpg\nIMAGE_START: 1\nIMAGE_END: 100\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetImageSequence);
  EXPECT_NE(writtenBody(p).find("IMAGE_PATTERN: frames/img.####.jpg\n  IMAGE_START: 1\n  IMAGE_END: 100\n"),
            std::string::npos);
  ASSERT_TRUE(readSet(p, "IMAGE_PATTERN: frames/img.jpg\nIMAGE_START: 1\n"));
  EXPECT_EQ(writtenBody(p).find("IMAGE_START"), std::string::npos);
  ASSERT_TRUE(readSet(p, "IMAGE_START: 4\n"));
  EXPECT_EQ(p.cameraSets[0].imageStart, -1) << "no pattern: dropped";

  ASSERT_TRUE(readSet(p, "RAW_DATA {\nX1\n}\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetBlank);
  EXPECT_EQ(p.cameraSets[0].rawData.contents, "1\n");
  ASSERT_TRUE(readSet(p, "RAW_DATA: /r/a.raw\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetRawData);
  ASSERT_TRUE(readSet(p, "MOVIE: /m.mov\n"));
  EXPECT_EQ(cameraSetKindOf(p.cameraSets[0]), kCameraSetMovie);
}

TEST_F(ProjectCameraSetsTest, Values) {
  PendravineProject p;
  ASSERT_TRUE(
      readSet(p, "DEINTERLACE: YES\nFIELD_DOMINANCE: EVEN\nSYNC_POINT_FRAMES: 5 10 x 15\nGAMMA: 1.5s\n"));
  const PendravineProject::CameraSet& d = p.cameraSets[0];
  EXPECT_EQ(d.syncPointFrames.count(), 2);
  EXPECT_EQ(d.syncPointFrames[1], 10);
  EXPECT_EQ(d.gamma, 1.5f);
  EXPECT_EQ(writtenBody(p).find("FIELD_DOMINANCE"), std::string::npos);
  ASSERT_TRUE(readSet(p, "DEINTERLACE: YES\nFIELD_DOMINANCE: ODD\n"));
  EXPECT_NE(writtenBody(p).find("FIELD_DOMINANCE: ODD\n"), std::string::npos);

  struct Case {
    std::string body;
    std::vector<std::string> newestFirst;
  } cases[] = {
      {"FIELD_DOMINANCE: odd\n", {"Error reading CAMERA_SET", "Invalid value for FIELD_DOMINANCE."}},
      {"START_TIME: 1.5s\n", {"Error reading CAMERA_SET", "Invalid START_TIME"}},
      {"IMAGE_ROTATION: UP\n", {"Error reading CAMERA_SET", "Invalid value for IMAGE_ROTATION."}},
      {"FILM: 1\n", {"Error reading CAMERA_SET", "Unknown tag FILM."}},
      {"CAMERA_PARAMS {\n  CAMERA_ID: 1\n  FILM_BACK_HEIGHT: 0\n}\n",
       {"Error reading CAMERA_SET", "Invalid CAMERA_PARAMS", "Error reading FILM_BACK_HEIGHT\n",
        "Invalid value."}},
      {"MARKER {\n  LOCAL: 1 2 3\n}\n",
       {"Error reading CAMERA_SET", "Invalid MARKER", "No value specified for ID."}},
      {"MARKER {\n  ID: 3\n  LOCAL: 1 x\n}\n",
       {"Error reading CAMERA_SET", "Invalid MARKER", "Invalid LOCAL for marker 3."}},
      {"COLOR_DATA {\n  CAMERA_ID: 5000\n}\n",
       {"Error reading CAMERA_SET", "Invalid COLOR_DATA", "Invalid CAMERA_ID."}},
      {"COLOR_DATA {\n  MARKER_COLORS {\n  }\n}\n",
       {"Error reading CAMERA_SET", "Invalid COLOR_DATA", "Expecting CAMERA_ID."}},
      {"IMAGE_TRACKER {\n  MAX_ERROR: 0.5\n}\n",
       {"Error reading CAMERA_SET", "Invalid IMAGE_TRACKER", "No value specified for MARKER_ID."}},
      {"IMAGE_TRACKER {\n  MARKER_ID: 7\n}\nIMAGE_TRACKER {\n  MARKER_ID: 7\n}\n",
       {"Error reading CAMERA_SET", "Multiple image trackers specified for marker 7\n"}},
  };
  for (const Case& c : cases) {
    PendravineProject q;
    EXPECT_FALSE(readSet(q, c.body)) << c.body;
    std::vector<std::string> got = pvtest::messages();
    got.resize(std::min(got.size(), c.newestFirst.size()));
    EXPECT_EQ(got, c.newestFirst) << c.body;
  }
}

TEST_F(ProjectCameraSetsTest, ColoursParamsAndMarkers) {
  PendravineProject p;
  ASSERT_TRUE(
      readSet(p,
              "COLOR_DATA {\n  CAMERA_ID: 3\n  MARKER_COLORS {\n    ff0000\n  }\n  BACKGROUND_COLORS {\n"
              "  }\n}\nCAMERA_PARAMS {\n  CAMERA_ID: 2\n  FILM_BACK_HEIGHT: 0.5\n}\n"
              "CAMERA_PARAMS {\n  CAMERA_ID: 2\n  FILM_BACK_HEIGHT: 0.75\n}\n"
              "MARKER {\n  ID: 4\n  LOCAL: 1 2 3\n}\n"))
      << pvtest::newestMessage();
  const PendravineProject::CameraSet& d = p.cameraSets[0];
  ASSERT_EQ(d.colorData.count(), 3);
  EXPECT_TRUE(d.colorData[0].markerColors.isEmpty());
  EXPECT_EQ(d.colorData[2].markerColors[0], 0xff0000ffUL);
  ASSERT_EQ(d.cameraParams.count(), 2);
  EXPECT_TRUE(d.cameraParams[0].filmBackHeight.isNull());
  EXPECT_EQ(d.cameraParams[1].filmBackHeight.value(), 0.75f);
  ASSERT_EQ(d.markers.count(), 1);
  EXPECT_EQ(d.markers[0].weight, 1.0f);
  const std::string body = writtenBody(p);
  EXPECT_EQ(body.find("CAMERA_ID: 1\n  MARKER"), std::string::npos);
  EXPECT_NE(body.find("  COLOR_DATA {\n    CAMERA_ID: 3\n    MARKER_COLORS {\n      ff0000\n    }\n"),
            std::string::npos)
      << body;
  PendravineProject back;
  std::istringstream in(written(p));
  ASSERT_TRUE(back.read(in)) << pvtest::newestMessage();
  EXPECT_EQ(written(back), written(p));
}

TEST_F(ProjectCameraSetsTest, ImageTrackers) {
  PendravineProject p;
  ASSERT_TRUE(readSet(p, "IMAGE_TRACKER {\n  MARKER_ID: 7\n}\n"));
  const ImageTracker& t = p.cameraSets[0].imageTrackers.at(7);
  EXPECT_FALSE(t.usesDefaultSettings);
  EXPECT_EQ(t.templateImage.pixels, nullptr);
  EXPECT_EQ(writtenBody(p).find("TEMPLATE"), std::string::npos);

  // A 16 x 16 control-point image: a 12 x 12 template.
  std::string pixels;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      pixels += "        " + std::to_string(r) + " " + std::to_string(c) + " " + std::to_string(r * 16 + c) +
                " 1 2 3\n";
  const std::string tracker =
      "IMAGE_TRACKER {\n  MARKER_ID: 9\n  PREPROCESSING: hue_only\n  TEMPLATE {\n    SIZE: 12 12\n"
      "    HOT_SPOT: 6 6.5\n    CONTROL_POINTS {\n      SIZE: 16 16\n      PIXELS {\n" +
      pixels + "      }\n    }\n  }\n}\n";
  ASSERT_TRUE(readSet(p, tracker)) << pvtest::newestMessage();
  const ImageTracker& u = p.cameraSets[0].imageTrackers.at(9);
  ASSERT_EQ(u.templateImage.width, 12);
  EXPECT_EQ(u.templateImage.at(0, 0).r, float(2 * 16 + 2));
  EXPECT_EQ(u.templateImage.at(11, 11).r, float(13 * 16 + 13));
  EXPECT_EQ(u.preprocessing, 5);
  EXPECT_EQ(u.hotSpot.y, 6.5f);
  EXPECT_NE(writtenBody(p).find("TEMPLATE {\n      SIZE: 12 12\n      HOT_SPOT: 6 6.5\n"), std::string::npos);
  PendravineProject back;
  std::istringstream in(written(p));
  ASSERT_TRUE(back.read(in)) << pvtest::newestMessage();
  EXPECT_EQ(written(back), written(p));

  PendravineProject bad;
  std::string wrong = tracker;
  wrong.replace(wrong.find("        3 4 "), 12, "        3 20 ");
  EXPECT_FALSE(readSet(bad, wrong));
  const std::vector<std::string> messages = pvtest::messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Invalid colunn."), messages.end());

  // Rows in hexadecimal and octal; a small size is refused.
  PendravineProject small;
  EXPECT_FALSE(
      readSet(small,
              "IMAGE_TRACKER {\n  MARKER_ID: 2\n  TEMPLATE {\n    HOT_SPOT: 1 1\n"
              "    CONTROL_POINTS {\n      SIZE: 3 3\n      PIXELS {\n        0x1 010 1 1 1 1\n      }\n"
              "    }\n  }\n}\n"));

  // Default settings are not written, template or not.
  PendravineProject d;
  d.cameraSets.emplace_back();
  d.cameraSets[0].imageTrackers[3].currentControlPoints.resize(8, 8);
  EXPECT_EQ(written(d).find("IMAGE_TRACKER"), std::string::npos);
}

TEST_F(ProjectCameraSetsTest, DocumentsInline) {
  VhCalibrationData data;
  data.setCameraCount(2);
  data.setCameraCoefficients(0, VtArray<float>{1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.123456789f});
  data.setCameraCoefficients(1, VtArray<float>{-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11});
  VhCalibration calibration(data);
  std::ostringstream text;
  ASSERT_TRUE(calibration.write(text));

  PendravineProject p;
  p.cameraSets.emplace_back();
  PendravineProject::CameraSet& d = p.cameraSets[0];
  d.calibration.contents = text.str().c_str();
  d.rawData.contents = "KEY {\nX}\n  indented\n";
  d.rawData.path = "/r/take.raw";
  d.globIds.contents = "}\n#not a comment\n";
  const std::string file = written(p);
  EXPECT_NE(file.find("  RAW_DATA {\nXKEY {\nXX}\nX  indented\n  }\n  RAW_DATA_FILE: /r/take.raw\n"),
            std::string::npos)
      << file;
  PendravineProject back;
  std::istringstream in(file);
  ASSERT_TRUE(back.read(in)) << pvtest::newestMessage();
  const PendravineProject::CameraSet& b = back.cameraSets[0];
  EXPECT_EQ(b.rawData.contents, d.rawData.contents);
  EXPECT_EQ(b.rawData.path, "/r/take.raw");
  EXPECT_EQ(b.globIds.contents, d.globIds.contents);
  // The calibration is not marked: it comes back as the tag reader gives
  // it (without indentation) and reads to the same calibration.
  VhCalibration read;
  std::istringstream calibrationText(b.calibration.contents.chars());
  ASSERT_TRUE(read.read(calibrationText)) << pvtest::newestMessage();
  EXPECT_TRUE(read == calibration);
  // From then on the project gives its own bytes.
  const std::string again = written(back);
  PendravineProject third;
  std::istringstream in2(again);
  ASSERT_TRUE(third.read(in2));
  EXPECT_EQ(written(third), again);
}

}  // namespace
