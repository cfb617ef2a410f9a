/*
 * Checks VhCalibration, the run-time form of a camera calibration: how it takes over a data
 * object, applies numbered frames, keeps derived geometry in step with the coefficients, compares,
 * clears, resizes, and goes through streams and files. Many tests start from framedData(), whose
 * cameras stand for the framed, the unframed and the uncalibrated case. A changed object is
 * compared with a copy taken earlier or with a calibration built directly from the expected
 * coefficients. Where input must be refused, the tests look at the return value, the newest
 * message of the global error chain and the unchanged state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhCalibration.h"
#include "capture/VhDltSet.h"
#include "capture/tests/CalibrationFixtures.h"
#include "testsupport/TempDir.h"

namespace {

using calibtest::cameraBlock;
using calibtest::dataOf;
using calibtest::fileOf;
using calibtest::messages;
using calibtest::newest;

class Calibration : public calibtest::Test {};

// Copies the coefficients in force into a std::vector, so that one EXPECT_EQ compares a whole set
// and prints it on failure.
std::vector<float> current(const VhCalibration& cal, int c) {
  VtArray<float> a;
  cal.currentCoefficients(c, a);
  return std::vector<float>(a.begin(), a.end());
}

// Camera 0 with three frames whose first coefficient is 1, 2, 3; camera 1
// from base coefficients; camera 2 uncalibrated.
VhCalibrationData framedData() {
  // All eleven coefficients of the last camera are zero, and that is what makes it invalid.
  VhCalibrationData d =
      dataOf({calibtest::oblique(), calibtest::lookingDown(), std::vector<float>(11, 0.0f)});
  VhCalibrationData::Camera cam = d.camera(0);
  for (int f = 1; f <= 3; ++f) {
    VtArray<float> l = calibtest::toArray(calibtest::oblique());
    // Just the first coefficient differs between the frames, so coefficient(0, 0) alone tells
    // which frame is in force.
    l[0] = float(f);
    cam.frames.append(l);
  }
  d.setCamera(0, cam);
  return d;
}

TEST_F(Calibration, AssignAppliesTheFirstFrame) {
  VhCalibration cal(framedData());
  ASSERT_EQ(cal.cameraCount(), 3);
  EXPECT_TRUE(cal.isCameraValid(0));
  EXPECT_TRUE(cal.isCameraValid(1));
  EXPECT_FALSE(cal.isCameraValid(2));  // zero base and no frames
  // The base value here is 31.2, so a 1 shows that frame 1 has replaced the base coefficients.
  EXPECT_EQ(cal.coefficient(0, 0), 1.0f);
  EXPECT_EQ(current(cal, 1), calibtest::lookingDown());
  EXPECT_EQ(cal.frameCount(0), 3);
  EXPECT_EQ(cal.frameCount(1), 0);
  VtDArray<int> ids = cal.frameIds(0);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 2, 3}));
  // A camera without frames yields null here, not its base coefficients, so callers have to check
  // before dereferencing.
  EXPECT_EQ(cal.frameCoefficients(1, 1), nullptr);
  EXPECT_FALSE(cal.isEmpty());
}

TEST_F(Calibration, SetFrameClampsAndLeavesUnframedCameras) {
  VhCalibration cal(framedData());
  const VtPoint before = cal.position(1);
  // Frames below 1 clamp to the first and frames above 3 to the last: -4 gives 1 and 17 gives 3.
  // The final step goes back from 17 to 1, which shows that an earlier frame can be applied again
  // after a later one.
  const struct {
    int frame;
    float first;
  } cases[] = {{0, 1}, {-4, 1}, {2, 2}, {3, 3}, {17, 3}, {1, 1}};
  for (const auto& tc : cases) {
    cal.setFrame(tc.frame);
    EXPECT_EQ(cal.coefficient(0, 0), tc.first) << tc.frame;
    // The lookup clamps in the same way as setFrame, so frame 17 finds the coefficients of frame 3
    // and not null.
    EXPECT_EQ((*cal.frameCoefficients(0, tc.frame))[0], tc.first) << tc.frame;
    EXPECT_EQ(current(cal, 1), calibtest::lookingDown());
    EXPECT_TRUE(cal.isCameraValid(1));
    EXPECT_FALSE(cal.isCameraValid(2));
  }
  EXPECT_EQ(cal.position(1).z, before.z);
  // The geometry follows the frame applied.
  cal.setFrame(2);
  // Built from the coefficients now in force, this calibration has no frames, so its geometry
  // comes straight from them. Geometry left over from frame 1, the last one applied in the loop,
  // would not match it.
  VhCalibration single = calibtest::calibrationOf({current(cal, 0)});
  EXPECT_EQ(cal.position(0).x, single.position(0).x);
  EXPECT_EQ(cal.axisW(0).y, single.axisW(0).y);
}

TEST_F(Calibration, AssignExpandsK) {
  VhCalibrationData d = dataOf({calibtest::oblique(), calibtest::oblique()});
  // Both cameras get the same non-neutral lens values and only camera 0 gets a K, so camera 1
  // serves as the control.
  for (int c = 0; c < 2; ++c) {
    VhCalibrationData::ExtraParameters& p = d.extraParameters(c);
    p.radial2 = 0.5f, p.centerX = 300, p.scaleY = 2;
  }
  d.extraParameters(0).k = 0.2f;
  VhCalibration cal(d);
  const VhCalibrationData::ExtraParameters& p = cal.extraParameters(0);
  EXPECT_EQ(p.k, 0.2f);
  const float lens[] = {p.radial1, p.radial2, p.radial3, p.tangential1, p.tangential2,
                        p.centerX, p.centerY, p.scaleX,  p.scaleY};
  // A K other than 0 takes over the whole lens: it becomes radial1, and the rest goes back to
  // neutral. So radial2 0.5 turns into 0, centerX 300 into 256 and scaleY 2 into 1.
  const float expected[] = {0.2f, 0, 0, 0, 0, 256, 256, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lens[i], expected[i]) << i;
  // K 0 keeps the lens values of the data.
  EXPECT_EQ(cal.extraParameters(1).radial2, 0.5f);
  EXPECT_EQ(cal.extraParameters(1).centerX, 300.0f);
}

TEST_F(Calibration, StoreFrameAppendsOrOverwrites) {
  VhCalibration cal(framedData());
  cal.setFrame(2);
  // Changes the coefficients in force for camera 0 while its three stored frames stay, as the
  // count of 4 after the next call shows. storeFrame then saves the coefficients in force under
  // the given frame number.
  cal.copyCamera(0, calibtest::calibrationOf({calibtest::lookingDown()}), 0);
  cal.storeFrame(0, 4);
  ASSERT_EQ(cal.frameCount(0), 4);
  EXPECT_EQ((*cal.frameCoefficients(0, 4))[0], 44.3405f);
  cal.storeFrame(0, 1);
  // Overwriting frame 1 must leave its neighbours alone, hence the look at frame 2, which still
  // starts with 2.
  EXPECT_EQ((*cal.frameCoefficients(0, 1))[5], 47.1792f);
  EXPECT_EQ((*cal.frameCoefficients(0, 2))[0], 2.0f);
  // With four frames held, 5 is the next number that could be appended; 9 would leave a gap.
  cal.storeFrame(0, 9);  // beyond the next frame: ignored
  EXPECT_EQ(cal.frameCount(0), 4);
  // A camera without frames gets its first one.
  cal.storeFrame(1, 1);
  EXPECT_EQ(cal.frameCount(1), 1);
  EXPECT_EQ((*cal.frameCoefficients(1, 1))[10], -0.1f);
}

TEST_F(Calibration, EqualityIgnoresNameAndRegion) {
  VhCalibration a(framedData());
  VhCalibration b(a);
  EXPECT_TRUE(a == b);
  // Assignment is tried on a default-constructed object, which has to take over cameras and frames
  // as well as coefficients.
  VhCalibration c;
  c = a;
  EXPECT_TRUE(c == a);

  VhCalibrationData d = framedData();
  d.extraParameters(1).name = "side";
  d.extraParameters(1).imageRegion = VtGlobImageRegion(1, 2, 3, 4);
  EXPECT_TRUE(VhCalibration(d) == a);

  d = framedData();
  d.extraParameters(1).tangential1 = 0.001f;
  EXPECT_FALSE(VhCalibration(d) == a);
  d = framedData();
  // The base value is -0.1, so a change of one ten-millionth is enough to make two calibrations
  // differ.
  d.setCoefficient(1, 10, -0.1000001f);
  EXPECT_FALSE(VhCalibration(d) == a);
  VhCalibration e(a);
  // This stores the coefficients already in force as a fourth frame, so the stored frames alone
  // make the difference.
  e.storeFrame(0, 4);
  EXPECT_FALSE(e == a);
  VhCalibration f(a);
  f.clearCamera(1);
  EXPECT_FALSE(f == a);
  VhCalibration g(a);
  // The added camera is uncalibrated, yet the differing count already makes the two unequal.
  g.setCameraCount(4);
  EXPECT_FALSE(g == a);

  // A NaN never equals, not even itself.
  VhCalibrationData nan = dataOf({{NAN, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}});
  VhCalibration h(nan);
  // Both operands hold the same NaN, so a bytewise comparison would wrongly find them equal; the
  // values have to be compared as floats.
  EXPECT_FALSE(h == VhCalibration(h));
}

TEST_F(Calibration, ClearEmptiesAndClearCameraResets) {
  VhCalibration cal(framedData());
  cal.setK(1, 0.3f);
  VhCalibration cleared(cal);
  cleared.clear();
  // isEmpty goes by validity and frames, not by coefficients: it is true here although camera 1
  // still holds its 44.3405.
  EXPECT_TRUE(cleared.isEmpty());
  EXPECT_EQ(cleared.frameCount(0), 0);
  EXPECT_EQ(cleared.coefficient(1, 0), 44.3405f);  // coefficients and lens stay
  EXPECT_EQ(cleared.extraParameters(1).k, 0.3f);

  VhCalibrationData d = framedData();
  d.extraParameters(0).name = "kept";
  VhCalibration one(d);
  one.clearCamera(0);
  // Camera 2 was invalid from the start, so clearing the other two is enough for isEmpty. That
  // also needs clearCamera to drop the three frames of camera 0.
  one.clearCamera(1);
  EXPECT_TRUE(one.isEmpty());
  EXPECT_STREQ(one.extraParameters(0).name.chars(), "kept");
  EXPECT_EQ(current(one, 1), std::vector<float>(11, 0.0f));
  EXPECT_EQ(one.position(1).z, 0.0f);

  // An invalid camera that still has a frame is not empty.
  VhCalibration framed(framedData());
  framed.clearCamera(1);
  framed.clear();
  // clear keeps the cameras, so there is still a camera 0 to store into. Storing a frame does not
  // make that camera valid again.
  framed.storeFrame(0, 1);
  EXPECT_FALSE(framed.isCameraValid(0));
  EXPECT_FALSE(framed.isEmpty());
}

TEST_F(Calibration, SetCameraCountKeepsAndClears) {
  VhCalibration cal(framedData());
  cal.setCameraCount(5);
  EXPECT_EQ(cal.frameCount(0), 3);
  EXPECT_TRUE(cal.isCameraValid(1));
  EXPECT_FALSE(cal.isCameraValid(4));
  // An added camera starts with the neutral lens centre of 256, although its coefficients are
  // zero.
  EXPECT_EQ(cal.extraParameters(4).centerY, 256.0f);
  EXPECT_EQ(current(cal, 4), std::vector<float>(11, 0.0f));
  cal.setCameraCount(1);
  EXPECT_EQ(cal.cameraCount(), 1);
  EXPECT_EQ(cal.frameCount(0), 3);
}

TEST_F(Calibration, SetCameraCoefficientsAndCopyLens) {
  VhCalibration cal = calibtest::calibrationOf({calibtest::lookingDown(), std::vector<float>(11, 0.0f)});
  ASSERT_FALSE(cal.isCameraValid(1));
  const std::vector<float> oblique = calibtest::oblique();
  // The call reads eleven floats through the pointer, and it turns the invalid camera into a valid
  // one.
  cal.setCameraCoefficients(1, oblique.data());
  EXPECT_TRUE(cal.isCameraValid(1));
  EXPECT_EQ(current(cal, 1), oblique);
  // The geometry follows: the same as a calibration built from them.
  VhCalibration reference = calibtest::calibrationOf({oblique});
  EXPECT_EQ(cal.position(1).x, reference.position(0).x);
  EXPECT_EQ(cal.axisW(1).z, reference.axisW(0).z);

  VhCalibrationData d = calibtest::dataOf({calibtest::lookingDown()});
  VhCalibrationData::ExtraParameters& p = d.extraParameters(0);
  p.k = 0.3f;
  VhCalibration withK(d);
  VhCalibrationData e = calibtest::dataOf({calibtest::lookingDown()});
  e.extraParameters(0).radial2 = 0.125f;
  e.extraParameters(0).centerX = 250.0f;
  e.extraParameters(0).name = "source";
  VhCalibration lensSource(e);
  withK.copyLens(0, lensSource, 0);
  // K has to be copied along with the other terms. A K left at 0.3 would wipe out the copied
  // radial2 and centerX the next time the data is expanded.
  EXPECT_EQ(withK.extraParameters(0).k, 0.0f);
  EXPECT_EQ(withK.extraParameters(0).radial2, 0.125f);
  EXPECT_EQ(withK.extraParameters(0).centerX, 250.0f);
  // lens() gives the values used for computing, which must be renewed when the parameters change.
  EXPECT_EQ(withK.lens(0).cx, 250.0f) << "the copied values are in force";
  EXPECT_EQ(withK.lens(0).k2, 0.125f);
  // The name identifies the camera and is not part of its lens, so it stays behind.
  EXPECT_NE(withK.extraParameters(0).name, "source");
}

TEST_F(Calibration, ToCalibrationDataCarriesCurrentCoefficients) {
  VhCalibration cal(framedData());
  // With frame 3 applied the export must show 3; a 1 would mean frame 1 was taken, and 31.2 the
  // base set.
  cal.setFrame(3);
  VhCalibrationData d;
  cal.toCalibrationData(d);
  ASSERT_EQ(d.cameraCount(), 3);
  EXPECT_EQ(d.coefficient(0, 0), 3.0f);
  EXPECT_EQ(d.frames(0).count(), 3);
  EXPECT_EQ(d.coefficient(1, 5), 47.1792f);
  // A second conversion into used data replaces its frames.
  VhCalibration plain = calibtest::calibrationOf({calibtest::lookingDown()});
  plain.toCalibrationData(d);
  EXPECT_EQ(d.cameraCount(), 1);
  EXPECT_EQ(d.frames(0).count(), 0);
}

TEST_F(Calibration, IncompleteDataIsRefused) {
  // What a failed read leaves: three cameras claimed, two held.
  VhCalibrationData broken;
  broken.setCameraCount(3);
  std::istringstream in(fileOf(cameraBlock() + cameraBlock()));
  broken.read(in);
  // Drops the messages of the failed read, so that newest() below can come only from assign.
  VtGlobalExceptionHandler().clear();

  VhCalibration cal = calibtest::calibrationOf({calibtest::lookingDown()});
  // A refused assign must change nothing, so the check for completeness has to come before the
  // first change.
  const VhCalibration before(cal);
  EXPECT_FALSE(cal.assign(broken));
  EXPECT_EQ(newest(), "The calibration data does not hold all of its 3 cameras.");
  EXPECT_TRUE(cal == before);
  EXPECT_EQ(cal.cameraCount(), 1);

  VhDlt_t dlt;
  VtGlobalExceptionHandler().clear();
  // The double-precision set refuses the same data with the same message and stays without
  // cameras.
  EXPECT_FALSE(dlt.setCalibration(broken));
  EXPECT_EQ(newest(), "The calibration data does not hold all of its 3 cameras.");
  EXPECT_EQ(dlt.cameraCount(), 0);

  // A frame of fewer than eleven coefficients is refused as well.
  VhCalibrationData shortFrame = dataOf({calibtest::oblique()});
  VhCalibrationData::Camera cam = shortFrame.camera(0);
  cam.frames.append(VtArray<float>(4, 1.0f));
  shortFrame.setCamera(0, cam);
  EXPECT_FALSE(cal.assign(shortFrame));
  EXPECT_TRUE(cal == before);
}

TEST_F(Calibration, ReadChecksTheCameraCount) {
  const std::string three = fileOf(cameraBlock() + cameraBlock() + cameraBlock("  K: 0.5\n"));
  // An empty calibration accepts the camera count it finds. Once it holds three cameras, a later
  // read must bring three again.
  VhCalibration cal;
  std::istringstream first(three);
  ASSERT_TRUE(cal.read(first)) << newest();
  EXPECT_EQ(cal.cameraCount(), 3);
  // Reading expands K just as assigning does, so the 0.5 in the text turns up as radial1.
  EXPECT_EQ(cal.extraParameters(2).radial1, 0.5f);
  std::istringstream again(three);
  EXPECT_TRUE(cal.read(again));

  const VhCalibration before(cal);
  std::istringstream two(fileOf(cameraBlock() + cameraBlock("  K: 0.25\n")));
  EXPECT_FALSE(cal.read(two));
  EXPECT_EQ(newest(), "The calibration file contains 2 cameras, but 3 cameras were expected.");
  EXPECT_TRUE(cal == before);

  VtGlobalExceptionHandler().clear();
  std::istringstream bad(fileOf("CAMERA {\n  K: x\n}\n"));
  VhCalibration empty;
  EXPECT_FALSE(empty.read(bad));
  EXPECT_EQ(empty.cameraCount(), 0);
}

TEST_F(Calibration, FilesRoundTrip) {
  pvtest::TempDir dir;
  const std::string path = dir.file("set.cal");
  VhCalibrationData d = framedData();
  d.extraParameters(1).radial1 = -0.01f;
  d.extraParameters(1).name = "side";
  VhCalibration cal(d);
  cal.setFrame(2);
  // Frame 2 is in force while writing. The reader starts at frame 1, so cal has to go back to it
  // before the two are compared.
  ASSERT_TRUE(cal.writeFile(path.c_str())) << newest();
  VhCalibration back;
  ASSERT_TRUE(back.readFile(path.c_str())) << newest();
  // Reading applies frame 1 again.
  cal.setFrame(1);
  EXPECT_TRUE(back == cal);
  // Needs its own check, because equality does not look at names.
  EXPECT_STREQ(back.extraParameters(1).name.chars(), "side");

  const std::string missing = dir.file("none.cal");
  EXPECT_FALSE(back.readFile(missing.c_str()));
  // Comparing the whole chain shows that a missing file adds one message and no more.
  EXPECT_EQ(messages(), std::vector<std::string>{"Cannot open calibration file '" + missing + "'."});

  VtGlobalExceptionHandler().clear();
  // The folder "gone" does not exist, so the file cannot be created there.
  EXPECT_FALSE(cal.writeFile(dir.file("gone/set.cal").c_str()));
  EXPECT_TRUE(calibtest::hasError());
}

}  // namespace
