/*
 * Checks the text form of camera calibration data from both ends: what write() emits, what read()
 * takes or refuses, and what readFile() and writeFile() add around them. Most tests build the data
 * in memory or as text, pass it through written() and readInto(), and compare fields or the chain
 * of messages. That chain lives in the global exception handler, which the shared base empties
 * around each test. readInto() judges success by that handler alone, so a test that goes on after
 * an expected failure may have to clear it first. The saving tests work in a temporary directory
 * and compare the file on disk with written().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhCalibrationData.h"
#include "capture/tests/CalibrationFixtures.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtPath.h"

namespace {

using calibtest::cameraBlock;
using calibtest::fileOf;
using calibtest::hasError;
using calibtest::messages;
using calibtest::newest;
using calibtest::readInto;
using calibtest::written;

// Adds nothing to the shared base; it gives the tests their suite name while SetUp and TearDown
// empty the error handler, which keeps an expected failure from spoiling the next test's
// readInto() result.
class CalibrationData : public calibtest::Test {};

// Copies the coefficients into a std::vector, which gtest can compare with == and print on a
// mismatch.
std::vector<float> coefficientsOf(const VhCalibrationData& d, int c) {
  VtArray<float> a;
  d.cameraCoefficients(c, a);
  return std::vector<float>(a.begin(), a.end());
}

// ---- Written layout ---------------------------------------------------------

TEST_F(CalibrationData, MinimalCameraLayoutAndRoundTrip) {
  // The last value shows the precision: 0.1 has no exact float, and nine significant digits print
  // it as 0.100000001, enough to bring the same float back. The others are exact in binary and
  // print without a tail.
  VhCalibrationData d = calibtest::dataOf({{1.5f, -2, 0.25f, 10, 0, 0.5f, 1024, -0.125f, 0, 2, -0.1f}});
  EXPECT_EQ(written(d),
            fileOf("CAMERA {\n  DLT {\n    1.5\n    -2\n    0.25\n    10\n    0\n    0.5\n    1024\n"
                   "    -0.125\n    0\n    2\n    -0.100000001\n  }\n}\n"));
  VhCalibrationData back;
  ASSERT_TRUE(readInto(back, written(d)));
  EXPECT_EQ(back.cameraCount(), 1);
  EXPECT_EQ(coefficientsOf(back, 0), coefficientsOf(d, 0));
  // No NAME line was written, so the name comes back null rather than empty.
  EXPECT_TRUE(back.extraParameters(0).name.isNull());
}

// Pins which parts of a camera are written. Camera 0 has no frames, so its coefficients go out as
// one DLT even though all are zero; camera 1 has frames, and they take the place of that DLT,
// numbered from 1. Lens values still at their defaults are left out, so DISTORTION holds RADIAL2
// alone.
TEST_F(CalibrationData, FullCameraLayout) {
  VhCalibrationData d;
  d.setCameraCount(2);
  d.extraParameters(0).name = "left";
  d.extraParameters(0).k = 0.125f;
  d.extraParameters(0).imageRegion = VtGlobImageRegion(1, 511, 2.5f, 439);
  // cam is a separate object, so the frames and lens values put into it reach d only through
  // setCamera() below.
  VhCalibrationData::Camera cam = d.camera(1);
  cam.frames.append(VtDArray<float>(VtArray<float>(11, 1.0f)));
  cam.frames.append(VtDArray<float>(VtArray<float>(11, 2.0f)));
  // Expected as 0.01, although nine significant digits of this float would read 0.00999999978:
  // lens values are not printed the way the DLT numbers are.
  cam.extraParameters.radial2 = 0.01f;
  // An empty name differs from a null one: it produces a NAME line with nothing after the blank,
  // where a null name produces no line.
  cam.extraParameters.name = "";
  d.setCamera(1, cam);
  std::string zeros, ones, twos;
  for (int k = 0; k < 11; ++k) zeros += "    0\n", ones += "      1\n", twos += "      2\n";
  EXPECT_EQ(written(d),
            fileOf("CAMERA {\n  NAME: left\n  DLT {\n" + zeros +
                   "  }\n  K: 0.125\n  IMAGE_REGION {\n    LEFT_EDGE_X: 1\n    RIGHT_EDGE_X: 511\n"
                   "    TOP_EDGE_Y: 2.5\n    BOTTOM_EDGE_Y: 439\n  }\n}\n"
                   "CAMERA {\n  NAME: \n  FRAME {\n    FRAME_ID: 1\n    DLT {\n" +
                   ones + "    }\n  }\n  FRAME {\n    FRAME_ID: 2\n    DLT {\n" + twos +
                   "    }\n  }\n  DISTORTION {\n    RADIAL2: 0.01\n  }\n}\n"));
}

// The fields are spread over three cameras because one cannot carry them all: a file may not give
// a camera both K and a changed lens. Camera 0 takes the lens and the name, camera 1 takes K and
// the region, camera 2 the frames.
TEST_F(CalibrationData, RoundTripKeepsEveryField) {
  VhCalibrationData d;
  d.setCameraCount(3);
  d.setCameraCoefficients(0, calibtest::toArray(calibtest::oblique()));
  VhCalibrationData::ExtraParameters& p = d.extraParameters(0);
  p.radial1 = -0.0123f, p.radial3 = 2e-7f, p.tangential1 = 0.5f, p.tangential2 = -0.25f;
  // A lens of nine significant digits reads back as the very same floats.
  p.radial2 = 0.0870122463f;
  p.centerX = 251.884079f, p.centerY = 260, p.scaleX = 1.5f, p.scaleY = 0.75f;
  p.name = "  spaced name  ";
  d.extraParameters(1).k = -0.0625f;
  d.extraParameters(1).imageRegion = VtGlobImageRegion(0, 256, 0, 220);
  VhCalibrationData::Camera cam = d.camera(2);
  for (int f = 0; f < 3; ++f) {
    VtArray<float> l;
    // Eighths are exact in binary, and f * 11 + k makes all 33 values differ, from 0 up to 32 / 8
    // = 4. The equality checks below therefore catch a swapped frame or coefficient and are not
    // disturbed by rounding.
    for (int k = 0; k < 11; ++k) l.append(float(f * 11 + k) / 8.0f);
    cam.frames.append(l);
  }
  d.setCamera(2, cam);

  VhCalibrationData back;
  ASSERT_TRUE(readInto(back, written(d))) << newest();
  ASSERT_EQ(back.cameraCount(), 3);
  EXPECT_EQ(coefficientsOf(back, 0), coefficientsOf(d, 0));
  const VhCalibrationData::ExtraParameters& q = back.extraParameters(0);
  // radial1 and radial3 may be off by a few units in the last place; the other numbers have to
  // come back equal.
  EXPECT_FLOAT_EQ(q.radial1, -0.0123f);
  EXPECT_FLOAT_EQ(q.radial3, 2e-7f);
  EXPECT_EQ(q.radial2, 0.0870122463f);
  EXPECT_EQ(q.tangential1, 0.5f);
  EXPECT_EQ(q.tangential2, -0.25f);
  EXPECT_EQ(q.centerX, 251.884079f);
  EXPECT_EQ(q.centerY, 260.0f);
  EXPECT_EQ(q.scaleX, 1.5f);
  EXPECT_EQ(q.scaleY, 0.75f);
  EXPECT_STREQ(q.name.chars(), "spaced name");  // a name loses surrounding blanks
  EXPECT_EQ(back.extraParameters(1).k, -0.0625f);
  EXPECT_TRUE(back.extraParameters(1).imageRegion == VtGlobImageRegion(0, 256, 0, 220));
  EXPECT_TRUE(back.extraParameters(1).name.isNull());
  ASSERT_EQ(back.frames(2).count(), 3);
  for (int f = 0; f < 3; ++f)
    for (int k = 0; k < 11; ++k) EXPECT_EQ(back.frames(2)[f][k], float(f * 11 + k) / 8.0f);
  EXPECT_TRUE(back.hasFrames());
}

// Nine significant digits identify a float whatever its size, so equality is demanded here, not
// closeness. Scaling by a power of two spreads the magnitudes from tiny fractions up to 4096,
// which a plain uniform draw would hardly reach at the small end.
TEST_F(CalibrationData, CoefficientsReadBackAsTheSameFloats) {
  // The fixed seed keeps the values the same from run to run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-12, 12);
  VhCalibrationData d;
  d.setCameraCount(40);
  // The compiler may make the two draws in either order; that does not matter, since the values
  // read back are compared with d itself.
  for (int c = 0; c < 40; ++c)
    for (int k = 0; k < 11; ++k) d.setCoefficient(c, k, std::ldexp(mantissa(random), exponent(random)));
  VhCalibrationData back;
  ASSERT_TRUE(readInto(back, written(d)));
  for (int c = 0; c < 40; ++c)
    for (int k = 0; k < 11; ++k) ASSERT_EQ(back.coefficient(c, k), d.coefficient(c, k)) << c << " " << k;
}

// A name takes up the rest of its line, so a line break inside it would leave "lines" standing in
// the file as a keyword of its own. The break becomes a blank.
TEST_F(CalibrationData, NameStaysOneLine) {
  VhCalibrationData d = calibtest::dataOf({calibtest::lookingDown()});
  d.extraParameters(0).name = "two\nlines";
  VhCalibrationData back;
  ASSERT_TRUE(readInto(back, written(d)));
  EXPECT_STREQ(back.extraParameters(0).name.chars(), "two lines");
}

// ---- Reading ------------------------------------------------------------------

struct ReadCase {
  // Also serves as the last part of the gtest name, so it has to be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  std::string text;
  std::vector<std::string> newestMessages;  // newest first; empty: no error
};

// Joins the base that empties the handler with the parameter interface, so each row of the table
// runs as a test of its own and starts without messages.
class CalibrationRead : public calibtest::Test, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CalibrationRead, Messages) {
  const ReadCase& rc = GetParam();
  VhCalibrationData d;
  const bool ok = readInto(d, rc.text);
  std::vector<std::string> got = messages();
  // An accepted text is judged by the error flag alone; a message left by a mere warning does not
  // fail it.
  if (rc.newestMessages.empty()) {
    EXPECT_TRUE(ok) << (got.empty() ? "" : got[0]);
    return;
  }
  EXPECT_FALSE(ok);
  // Has to stop the test when too few messages came, because resize() would pad the list with
  // empty strings. A longer chain is cut to its newest entries, so a row lists only as many links
  // as it cares about.
  ASSERT_GE(got.size(), rc.newestMessages.size());
  got.resize(rc.newestMessages.size());
  EXPECT_EQ(got, rc.newestMessages);
}

// Builds a FRAME block to stand inside the braces of a CAMERA. Nothing is checked here, so the
// refusal cases can ask for id 0, start at id 2, or pass a short DLT such as "1 2 3".
std::string frame(int id, const std::string& dlt = "1 2 3 4 5 6 7 8 9 10 11") {
  return "  FRAME {\n    FRAME_ID: " + std::to_string(id) + "\n    DLT {\n      " + dlt + "\n    }\n  }\n";
}

// Where a nested block is refused, the outer message comes first, because each enclosing reader
// adds its own after the inner one. A bad RADIAL1 in the second block gives the DISTORTION message
// for camera 2, then the RADIAL1 message; messages count cameras from 1. Some rows mark a
// boundary: version 1.50 passes and 2.00 does not; twelve DLT numbers pass and ten do not; K may
// stand beside a lens whose centre is the default 256, but not beside 300. 1e39 fits a double but
// not a float, whose largest value is about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationRead,
    ::testing::Values(
        ReadCase{"WrongFirstCharacter",
                 "Xyr Camera Calibration File\nv1.00\n",
                 {"Invalid calibration file header."}},
        ReadCase{"WrongMagic",
                 "Vyr Raw Data File\nv1.00\n",
                 {"File is not a Vyr Camera Calibration File", "Invalid datafile header id."}},
        ReadCase{"NewerVersion",
                 "Vyr Camera Calibration File\nv2.00\n" + cameraBlock(),
                 {"Unsupported datafile version 2.00. Application uses version 1.00."}},
        ReadCase{"MinorVersionAccepted", "Vyr Camera Calibration File\nv1.50\n" + cameraBlock(), {}},
        ReadCase{"OtherTopLevelKey", fileOf(cameraBlock() + "LENS {\n}\n"), {"Invalid keyword \"LENS\"."}},
        ReadCase{"KWithDefaultCentre",
                 fileOf(cameraBlock("  K: 0.1\n  DISTORTION {\n    CENTER_X: 256\n  }\n")),
                 {}},
        ReadCase{"KWithDistortion",
                 fileOf(cameraBlock("  K: 0.1\n  DISTORTION {\n    CENTER_X: 300\n  }\n")),
                 {"A camera cannot have both K and DISTORTION values\n"}},
        ReadCase{"InvalidK", fileOf(cameraBlock("  K: 0.1x\n")), {"Invalid K value in camera 1."}},
        ReadCase{"InfiniteK", fileOf(cameraBlock("  K: inf\n")), {"Invalid K value in camera 1."}},
        ReadCase{"InvalidLensValue",
                 fileOf(cameraBlock() + cameraBlock("  DISTORTION {\n    RADIAL1: one\n  }\n")),
                 {"Error reading DISTORTION parameters in camera 2.", "Invalid RADIAL1 value."}},
        ReadCase{"InvalidRegionValue",
                 fileOf(cameraBlock("  IMAGE_REGION {\n    TOP_EDGE_Y: 1 2\n  }\n")),
                 {"Error reading IMAGE_REGION parameters in camera 1.", "Invalid TOP_EDGE_Y value."}},
        ReadCase{"ConsecutiveFrames", fileOf("CAMERA {\n" + frame(1) + frame(2) + frame(3) + "}\n"), {}},
        ReadCase{"FrameGap",
                 fileOf("CAMERA {\n" + frame(1) + frame(3) + "}\n"),
                 {"Error reading FRAME parameters in camera 1.",
                  "Camera frames must be consecutive starting at 1."}},
        ReadCase{"FrameNotFirst",
                 fileOf("CAMERA {\n" + frame(2) + "}\n"),
                 {"Error reading FRAME parameters in camera 1.",
                  "Camera frames must be consecutive starting at 1."}},
        ReadCase{"FrameIdTwice",
                 fileOf("CAMERA {\n  FRAME {\n    FRAME_ID: 1\n    FRAME_ID: 1\n  }\n}\n"),
                 {"Error reading FRAME parameters in camera 1.", "FRAME_ID specified multiple times."}},
        ReadCase{"FrameIdNotANumber",
                 fileOf("CAMERA {\n  FRAME {\n    FRAME_ID: x\n  }\n}\n"),
                 {"Error reading FRAME parameters in camera 1.", "Error reading FRAME_ID.",
                  "Invalid integer value."}},
        ReadCase{"FrameIdZero",
                 fileOf("CAMERA {\n" + frame(0) + "}\n"),
                 {"Error reading FRAME parameters in camera 1.", "Invalid value for FRAME_ID."}},
        ReadCase{"FrameWithoutId",
                 fileOf("CAMERA {\n  FRAME {\n    DLT {\n 1 2 3 4 5 6 7 8 9 10 11\n    }\n  }\n}\n"),
                 {"Error reading FRAME parameters in camera 1.", "No FRAME_ID specified."}},
        ReadCase{"FrameWithoutDlt",
                 fileOf("CAMERA {\n  FRAME {\n    FRAME_ID: 1\n  }\n}\n"),
                 {"Error reading FRAME parameters in camera 1.", "No DLT specified."}},
        ReadCase{"FrameDltTwice",
                 fileOf("CAMERA {\n  FRAME {\n    DLT {\n 1 2 3 4 5 6 7 8 9 10 11\n    }\n"
                        "    DLT {\n 1 2 3 4 5 6 7 8 9 10 11\n    }\n  }\n}\n"),
                 {"Error reading FRAME parameters in camera 1.", "DLT specified multiple times."}},
        ReadCase{"FrameUnknownKey",
                 fileOf("CAMERA {\n  FRAME {\n    FRAME_ID: 1\n    WHEN: 3\n  }\n}\n"),
                 {"Error reading FRAME parameters in camera 1.", "Unknown keyword WHEN."}},
        ReadCase{
            "FrameShortDlt",
            fileOf("CAMERA {\n" + frame(1, "1 2 3") + "}\n"),
            {"Error reading FRAME parameters in camera 1.", "Error reading DLT parameters in camera 1."}},
        ReadCase{"TenNumbers",
                 fileOf("CAMERA {\n  DLT {\n    1 2 3 4 5 6 7 8 9 10\n  }\n}\n"),
                 {"Error reading DLT parameters in camera 1."}},
        ReadCase{"DltBeyondTheFloatRange",
                 fileOf("CAMERA {\n  DLT {\n    1 2 3 4 5 6 7 8 9 10 1e39\n  }\n}\n"),
                 {"Error reading DLT parameters in camera 1.",
                  "The DLT value 1e+39 is beyond the range of a calibration value."}},
        ReadCase{"FrameDltBeyondTheFloatRange",
                 fileOf("CAMERA {\n" + frame(1, "1 2 3 4 5 6 -1e39 8 9 10 11") + "}\n"),
                 {"Error reading FRAME parameters in camera 1.", "Error reading DLT parameters in camera 1.",
                  "The DLT value -1e+39 is beyond the range of a calibration value."}},
        ReadCase{"TwelveNumbers", fileOf("CAMERA {\n  DLT {\n    1 2 3 4 5 6 7 8 9 10 11 12\n  }\n}\n"), {}},
        ReadCase{"UnclosedBlock",
                 fileOf("CAMERA {\n  DLT {\n"),
                 {"Hit end of file without reading '}' for tag CAMERA"}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A camera count set before reading acts as an expectation. The fresh object takes the two cameras
// as they come, while the one set to 3 reports an error for the same text.
TEST_F(CalibrationData, CountMessage) {
  const std::string text = fileOf(cameraBlock() + cameraBlock());
  VhCalibrationData fresh;
  ASSERT_TRUE(readInto(fresh, text));
  EXPECT_EQ(fresh.cameraCount(), 2);

  VhCalibrationData expecting;
  expecting.setCameraCount(3);
  EXPECT_FALSE(readInto(expecting, text));
  EXPECT_EQ(newest(), "The calibration file contains 2 cameras, but 3 cameras were expected.");
  // What was read stays, but the data no longer holds all the cameras it
  // claims: it is refused by the working calibrations.
  EXPECT_FALSE(expecting.isComplete());
}

// An unknown key directly in a camera is only a warning, so the read still succeeds. What came
// before it stays, what follows is lost up to the end of that camera: the DLT is kept, K stays 0
// instead of 0.5, and the second camera still gets its 0.25.
TEST_F(CalibrationData, UnknownCameraKeyWarnsAndDropsTheRestOfThatCamera) {
  VhCalibrationData d;
  const std::string text = fileOf(cameraBlock("  COLOR: red\n  K: 0.5\n") + cameraBlock("  K: 0.25\n"));
  ASSERT_TRUE(readInto(d, text)) << newest();
  ASSERT_EQ(d.cameraCount(), 2);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
  EXPECT_EQ(messages(), std::vector<std::string>{"Unknown keyword \"COLOR\" in camera 1."});
  EXPECT_EQ(coefficientsOf(d, 0), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(d.extraParameters(0).k, 0.0f);
  EXPECT_EQ(d.extraParameters(1).k, 0.25f);
}

// Inside DISTORTION or IMAGE_REGION an unknown key costs only itself: RADIAL3 and RIGHT_EDGE_X,
// which follow one, are still read. The two blocks report differently, WARP on stderr and MIDDLE
// through the handler.
TEST_F(CalibrationData, UnknownLensAndRegionKeysAreSkipped) {
  VhCalibrationData d;
  testing::internal::CaptureStderr();
  const bool ok =
      readInto(d, fileOf(cameraBlock("  DISTORTION {\n    WARP: 3\n    RADIAL3: 0.5\n  }\n"
                                     "  IMAGE_REGION {\n    MIDDLE: 3\n    RIGHT_EDGE_X: 400\n  }\n")));
  // Fetching the text also ends the capture, so it comes before the ASSERT, which could leave the
  // test with stderr still diverted.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown keyword WARP\n");
  ASSERT_TRUE(ok) << newest();
  EXPECT_EQ(d.extraParameters(0).radial3, 0.5f);
  EXPECT_EQ(d.extraParameters(0).imageRegion.right_edge_x, 400.0f);
  EXPECT_EQ(messages(), std::vector<std::string>{"Unknown keyword MIDDLE."});
}

// Directly in a camera a second DLT replaces the first, whereas in a FRAME it is an error (see
// FrameDltTwice). The text stops right at the last brace, so the end of the file has to complete
// that camera.
TEST_F(CalibrationData, RepeatedDltOverwritesAndLastCameraNeedsNoNewline) {
  VhCalibrationData d;
  std::string text = fileOf(cameraBlock() +
                            "CAMERA {\n  DLT {\n 1 1 1 1 1 1 1 1 1 1 1\n  }\n"
                            "  DLT {\n 2 2 2 2 2 2 2 2 2 2 2\n  }\n}");
  ASSERT_TRUE(readInto(d, text)) << newest();
  ASSERT_EQ(d.cameraCount(), 2);
  EXPECT_EQ(coefficientsOf(d, 1), std::vector<float>(11, 2.0f));
}

// readFile() puts its own message on top of those from read(), so the path comes first, then the
// camera, then the cause. A file that cannot be opened leaves one message only.
TEST_F(CalibrationData, ReadFileAddsThePath) {
  pvtest::TempDir dir;
  const std::string path = dir.write("bad.cal", fileOf("CAMERA {\n" + frame(2) + "}\n"));
  VhCalibrationData d;
  d.readFile(path.c_str());
  std::vector<std::string> got = messages();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "Unable to read calibration file '" + path + "'.");
  EXPECT_EQ(got[1], "Error reading FRAME parameters in camera 1.");

  // Without this the messages of the first read would still be in the list that is compared as a
  // whole below.
  VtGlobalExceptionHandler().clear();
  const std::string missing = dir.file("missing.cal");
  d.readFile(missing.c_str());
  EXPECT_EQ(messages(), std::vector<std::string>{"Cannot open calibration data file '" + missing + "'."});
}

// ---- Queries ------------------------------------------------------------------

TEST_F(CalibrationData, ValidityAndFrameCoefficients) {
  VhCalibrationData d;
  d.setCameraCount(4);
  // One non-zero coefficient, even the last, makes a camera valid. Camera 0 keeps eleven zeros and
  // is not.
  d.setCoefficient(1, 10, -0.5f);
  d.setCoefficient(2, 3, NAN);
  VhCalibrationData::Camera cam = d.camera(3);
  // Camera 3 keeps its own coefficients at zero, so it can count as valid only through its frames.
  cam.frames.append(VtArray<float>(11, 1.0f));
  cam.frames.append(VtArray<float>(11, 2.0f));
  d.setCamera(3, cam);
  EXPECT_FALSE(d.isCameraValid(0));
  EXPECT_TRUE(d.isCameraValid(1));
  EXPECT_TRUE(d.isCameraValid(2));  // a NaN counts as non-zero
  EXPECT_TRUE(d.isCameraValid(3));
  // Index 4 is one past the last camera and is answered with false.
  EXPECT_FALSE(d.isCameraValid(4));

  VtArray<float> out;
  // Camera 1 has no frames, so the frame number 7 plays no part and its single set comes back.
  d.frameCoefficients(out, 1, 7);
  EXPECT_EQ(out.count(), 11);
  EXPECT_EQ(out[10], -0.5f);
  // Frame numbers count from 1 and are clamped to the frames there are. With two frames, -3 and 0
  // give the first set, 3 and 99 the second; the first coefficient, 1 or 2, tells which set came
  // back.
  const int frames[] = {-3, 0, 1, 2, 3, 99};
  const float firsts[] = {1, 1, 1, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    d.frameCoefficients(out, 3, frames[i]);
    EXPECT_EQ(out[0], firsts[i]) << frames[i];
  }

  // Growing keeps the kept cameras; new ones are empty.
  d.setCameraCount(5);
  EXPECT_EQ(d.coefficient(1, 10), -0.5f);
  EXPECT_EQ(d.frames(3).count(), 2);
  EXPECT_EQ(coefficientsOf(d, 4), std::vector<float>(11, 0.0f));
  // A new camera starts with the default lens, whose centre is 256, not with zeros throughout.
  EXPECT_EQ(d.extraParameters(4).centerX, 256.0f);
  // Cameras added by setCameraCount() count as present, unlike those that a read was told to
  // expect and did not find.
  EXPECT_TRUE(d.isComplete());
}

// Pointers to members let each lens value differ from its default on its own, so a value missing
// from the comparison fails in its own round.
TEST_F(CalibrationData, HasDistortionComparesEveryLensValue) {
  VhCalibrationData::ExtraParameters p;
  EXPECT_FALSE(p.hasDistortion());
  float VhCalibrationData::ExtraParameters::*members[] = {
      &VhCalibrationData::ExtraParameters::radial1,     &VhCalibrationData::ExtraParameters::radial2,
      &VhCalibrationData::ExtraParameters::radial3,     &VhCalibrationData::ExtraParameters::tangential1,
      &VhCalibrationData::ExtraParameters::tangential2, &VhCalibrationData::ExtraParameters::centerX,
      &VhCalibrationData::ExtraParameters::centerY,     &VhCalibrationData::ExtraParameters::scaleX,
      &VhCalibrationData::ExtraParameters::scaleY};
  for (auto m : members) {
    VhCalibrationData::ExtraParameters q;
    // Added to the default rather than assigned, because not every default is 0: the centre starts
    // at 256.
    q.*m += 0.5f;
    EXPECT_TRUE(q.hasDistortion());
    // Back to the defaults first, so that the NaN is the only difference. A NaN is unequal to any
    // number and has to count as distortion.
    q = VhCalibrationData::ExtraParameters();
    q.*m = NAN;
    EXPECT_TRUE(q.hasDistortion());
  }
  // K and the name are stored beside the lens values but are no part of this answer, so a camera
  // with K alone reports no distortion.
  p.k = 0.3f;
  p.name = "x";
  EXPECT_FALSE(p.hasDistortion());
}

// ---- Saving -------------------------------------------------------------------

TEST_F(CalibrationData, WriteFileReplacesOnlyOnSuccess) {
  pvtest::TempDir dir;
  const std::string path = dir.file("cams.cal");
  VhCalibrationData d = calibtest::dataOf({calibtest::oblique(), calibtest::lookingDown()});
  ASSERT_TRUE(d.writeFile(path.c_str())) << newest();
  EXPECT_EQ(pvtest::TempDir::read(path), written(d));

  // Data that does not hold all its cameras is not written, and the file
  // that was there stays as it was, with no temporary left beside it.
  VhCalibrationData broken;
  // Expecting three cameras and reading two is what makes the data incomplete; setting the count
  // without the read would leave it complete.
  broken.setCameraCount(3);
  std::istringstream two(fileOf(cameraBlock() + cameraBlock()));
  broken.read(two);
  // Drops the count error from the read, so the message checked below has to come from
  // writeFile().
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(broken.writeFile(path.c_str()));
  EXPECT_EQ(newest(), "Unable to write calibration file '" + path + "'.");
  EXPECT_EQ(pvtest::TempDir::read(path), written(d));
  VtDArray<VtStr> names = VtListDirectory(dir.path().c_str(), VT_LIST_ALL, VT_SORT_NAME, nullptr);
  ASSERT_EQ(names.count(), 1);
  EXPECT_STREQ(names[0].chars(), "cams.cal");
}

// A value that is not finite would be written as a word no read takes:
// the save fails, naming the camera, and the old file stays.
TEST_F(CalibrationData, NonFiniteValuesAreNotWritten) {
  pvtest::TempDir dir;
  const std::string path = dir.file("cams.cal");
  const VhCalibrationData good = calibtest::dataOf({calibtest::oblique(), calibtest::lookingDown()});
  ASSERT_TRUE(good.writeFile(path.c_str())) << newest();
  // Each entry spoils a different kind of stored number: a coefficient, K, a lens value and a
  // region edge. All of them use index 1, which the message calls camera 2.
  const std::vector<std::function<void(VhCalibrationData&)>> spoil = {
      [](VhCalibrationData& d) { d.setCoefficient(1, 4, INFINITY); },
      [](VhCalibrationData& d) { d.extraParameters(1).k = NAN; },
      [](VhCalibrationData& d) { d.extraParameters(1).radial2 = -INFINITY; },
      [](VhCalibrationData& d) { d.extraParameters(1).imageRegion = VtGlobImageRegion(0, NAN, 0, 1); },
  };
  for (size_t i = 0; i < spoil.size(); ++i) {
    SCOPED_TRACE(i);
    // A new copy for each round keeps the spoilt values from piling up, so each has to be caught
    // by itself.
    VhCalibrationData d = good;
    spoil[i](d);
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    // Writing to a plain stream is refused as well, so the check does not depend on saving to a
    // file.
    EXPECT_FALSE(d.write(out));
    EXPECT_FALSE(d.writeFile(path.c_str()));
    const std::vector<std::string> got = messages();
    ASSERT_GE(got.size(), 2u);
    // Index 0 holds the message writeFile() puts on top; the cause lies directly beneath it.
    EXPECT_EQ(got[1], "Camera 2 of the calibration holds a value that is not a finite number.");
    EXPECT_EQ(pvtest::TempDir::read(path), written(good));
  }
}

// A device is no file a save can replace: refused before anything is written.
TEST_F(CalibrationData, WriteFileRefusesADevice) {
  // Linux offers /dev/full, a device whose writes fail for want of space. Other systems may lack
  // it, and there the test is skipped instead of failing.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  VhCalibrationData d = calibtest::dataOf({calibtest::oblique()});
  EXPECT_FALSE(d.writeFile("/dev/full"));
  EXPECT_EQ(newest(), "Cannot write calibration data file '/dev/full'.");
}

// A save does not create folders on its way. The cause sits beneath the message that writeFile()
// adds, hence index 1, and only a part of its text is compared.
TEST_F(CalibrationData, WriteFileChecksTheFolder) {
  pvtest::TempDir dir;
  const std::string path = dir.file("no/such/folder/cams.cal");
  VhCalibrationData d = calibtest::dataOf({calibtest::oblique()});
  EXPECT_FALSE(d.writeFile(path.c_str()));
  EXPECT_TRUE(hasError());
  const std::vector<std::string> got = messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[1].find("does not exist"), std::string::npos) << got[1];
}

}  // namespace
