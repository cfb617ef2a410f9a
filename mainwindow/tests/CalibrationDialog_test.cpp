// The calibration dialog's fields read into settings, their refusals, and
// the result's table and messages.
#include "mainwindow/CalibrationDialog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CalibrationDialog, FieldsReadIntoTheSolvesSettings) {
  CalibrationSettings given;
  CalibrationRig& rig = given.rig;
  rig.wandMm = {0, 120, 500};
  given.centreUncertaintyLimitMm = 8;
  CalibrationDialogFields f = CalibrationDialogFields::of(given, {1, 30}, {31, 630}, 4);
  EXPECT_EQ(f.wand, "0 120 500");
  EXPECT_EQ(f.lFrame[2], "800 0 0");
  EXPECT_EQ(f.lFrameFrames, "1-30");
  EXPECT_EQ(f.wandFrames, "31-630");
  EXPECT_EQ(f.uncertaintyLimit, "8 0.25");
  f.uncertaintyLimit = "12 0.3";
  f.radialLens = true;
  f.errorLimit = "0.25";
  CalibrationSettings s;
  std::pair<int, int> lframe, wand;
  int operation = 0;
  std::string error;
  ASSERT_TRUE(f.read(s, lframe, wand, operation, error)) << error;
  EXPECT_EQ(s.rig.wandMm, rig.wandMm);
  EXPECT_EQ(s.rig.lFrameMm[3].z, 600.0f);
  EXPECT_EQ(lframe, std::make_pair(1, 30));
  EXPECT_EQ(wand, std::make_pair(31, 630));
  EXPECT_EQ(operation, 4);
  EXPECT_TRUE(s.radialLens);
  EXPECT_FALSE(s.radialTangentialLens);
  EXPECT_EQ(s.errorLimitPx, 0.25);
  EXPECT_EQ(s.centreUncertaintyLimitMm, 12);
  EXPECT_EQ(s.axisUncertaintyLimitDegrees, 0.3);
  // The radial and tangential model takes the place of K; k3 only with it.
  f.radialTangentialLens = true;
  f.k3 = true;
  ASSERT_TRUE(f.read(s, lframe, wand, operation, error)) << error;
  EXPECT_TRUE(s.radialTangentialLens && s.solveK3);
  EXPECT_FALSE(s.radialLens);
  f.radialTangentialLens = false;
  ASSERT_TRUE(f.read(s, lframe, wand, operation, error)) << error;
  EXPECT_FALSE(s.radialTangentialLens || s.solveK3);
}

// The rig is shown with the digits it holds, so that fields the operator
// did not touch read back as the very values (a double wand, a float
// L-frame), not rounded to six digits.
TEST(CalibrationDialog, UntouchedFieldsReadBackAsTheRigsValues) {
  CalibrationRig rig;
  rig.wandMm = {0, 120.00001, 500.1234};
  rig.lFrameMm[1] = VtPoint(400.1f, 0.1234567f, -1e-7f);
  CalibrationSettings given;
  given.rig = rig;
  CalibrationDialogFields f = CalibrationDialogFields::of(given, {1, 30}, {31, 60}, 4);
  EXPECT_EQ(f.wand, "0 120.00001 500.1234");
  EXPECT_EQ(f.lFrame[1], "400.1 0.1234567 -1e-07");
  CalibrationSettings s;
  std::pair<int, int> lframe, wand;
  int operation = 0;
  std::string error;
  ASSERT_TRUE(f.read(s, lframe, wand, operation, error)) << error;
  EXPECT_EQ(s.rig.wandMm, rig.wandMm);
  for (size_t m = 0; m < 4; ++m) {
    EXPECT_EQ(s.rig.lFrameMm[m].x, rig.lFrameMm[m].x) << m;
    EXPECT_EQ(s.rig.lFrameMm[m].y, rig.lFrameMm[m].y) << m;
    EXPECT_EQ(s.rig.lFrameMm[m].z, rig.lFrameMm[m].z) << m;
  }
}

// Frames outside the take are refused in one message before any picture
// is loaded: either range, either end.
TEST(CalibrationDialog, FramesOutsideTheTakeAreOneMessage) {
  const struct {
    std::pair<int, int> lFrame, wand;
    const char* problem;
  } cases[] = {
      {{1, 30}, {31, 630}, ""},
      {{1, 30}, {700, 800}, "The wand's frames 700-800 are not all in the take, whose frames are 1-630."},
      {{-3, 30}, {31, 630}, "The L-frame's frames -3-30 are not all in the take, whose frames are 1-630."},
      {{1, 30}, {31, 631}, "The wand's frames 31-631 are not all in the take, whose frames are 1-630."},
  };
  for (const auto& c : cases) EXPECT_EQ(calibrationFramesProblem(c.lFrame, c.wand, {1, 630}), c.problem);
  // "-3-30" reads as a range from -3.
  CalibrationDialogFields f;
  f.lFrameFrames = "-3-30";
  f.wandFrames = "31-630";
  CalibrationSettings s;
  std::pair<int, int> a, b;
  int op;
  std::string error;
  ASSERT_TRUE(f.read(s, a, b, op, error)) << error;
  EXPECT_EQ(a, std::make_pair(-3, 30));
}

TEST(CalibrationDialog, RefusesFieldsWithTheirReason) {
  const struct {
    std::string CalibrationDialogFields::*field;
    const char* text;
    const char* error;
  } cases[] = {
      {&CalibrationDialogFields::wand, "500", "The wand needs two or three distances, in mm."},
      {&CalibrationDialogFields::wand, "0 x", "The wand needs two or three distances, in mm."},
      {&CalibrationDialogFields::wand, "0 500 300",
       "The wand's markers must lie in order along it, each farther than the last."},
      {&CalibrationDialogFields::wandFrames, "40-30", "The frames need FIRST-LAST, FIRST not after LAST."},
      {&CalibrationDialogFields::lFrameFrames, "1", "The frames need FIRST-LAST, FIRST not after LAST."},
      {&CalibrationDialogFields::operation, "6",
       "The processing operation that finds globs is one of 1 to 5."},
      {&CalibrationDialogFields::errorLimit, "0", "The image error limit needs a number of pixels above 0."},
      {&CalibrationDialogFields::uncertaintyLimit, "15",
       "The uncertainty limit needs millimetres and degrees, each above 0."},
      {&CalibrationDialogFields::uncertaintyLimit, "15 0",
       "The uncertainty limit needs millimetres and degrees, each above 0."},
  };
  for (const auto& c : cases) {
    CalibrationDialogFields f = CalibrationDialogFields::of(CalibrationSettings(), {1, 30}, {31, 60}, 5);
    f.*c.field = c.text;
    CalibrationSettings s;
    std::pair<int, int> a, b;
    int op;
    std::string error;
    EXPECT_FALSE(f.read(s, a, b, op, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  CalibrationDialogFields f = CalibrationDialogFields::of(CalibrationSettings(), {1, 30}, {31, 60}, 5);
  f.lFrame[1] = "400 0";
  CalibrationSettings s;
  std::pair<int, int> a, b;
  int op;
  std::string error;
  EXPECT_FALSE(f.read(s, a, b, op, error));
  EXPECT_EQ(error, "L-frame marker 2 needs x, y and z, in mm.");
}

TEST(CalibrationDialog, TableAndMessagesSayTheResult) {
  CalibrationResult r;
  r.cameras.resize(2);
  r.cameras[0].solved = true;
  r.cameras[0].wandFrames = 600;
  r.cameras[0].imageErrorPx = 0.61;
  r.cameras[0].worldErrorMm = 0.9;
  r.cameras[0].focalPx = 360;
  r.cameras[0].position = VtPoint(79.5f, 78, -79.5f);
  r.cameras[0].coverage = 0.6458;
  r.cameras[0].centreUncertaintyMm = 4.2;
  r.cameras[0].axisUncertaintyDegrees = 0.061;
  r.cameras[1].wandFrames = 3;
  r.wandMeanMm = 500.01;
  r.wandStdMm = 0.647;
  r.wandFramesMeasured = 600;
  r.errors = {"Camera 2 saw the wand on 3 frames, fewer than the 30 it needs; it was left as it was.",
              "Camera 2 saw the wand on 3 frames, fewer than the 30 it needs; it was left as it was."};
  const std::vector<std::string> rows = calibrationTable(r);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            "Camera  Wand frames  Image error (px)  World error (mm)  Uncertainty (mm, deg)  Focal leng"
            "th (px)  Wand coverage  Position (in)");
  EXPECT_EQ(rows[1],
            "     1          600             0.610              0.90              4.2 0.061            "
            "  360.0            65%  79.5 78.0 -79.5");
  EXPECT_EQ(rows[2],
            "     2            3                 -                 -                      -            "
            "      -              -  not "
            "calibrated");
  const std::vector<std::string> messages = calibrationMessages(r);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Wand length 500.01 mm, standard deviation 0.647 mm over 600 frames.");
  EXPECT_TRUE(calibrationNeedsConfirmation(r, 0.5));
  EXPECT_FALSE(calibrationNeedsConfirmation(r, 0.7));
  // Above the uncertainty limit: marked, and Apply asks.
  r.cameras[0].uncertain = true;
  EXPECT_NE(calibrationTable(r)[1].find("4.2 0.061 !"), std::string::npos);
  EXPECT_TRUE(calibrationNeedsConfirmation(r, 0.7));
}

// Cameras on a ring of this radius and height about the y axis, at these
// bearings (degrees).
std::vector<VtPoint> ring(float radius, float height, const std::vector<float>& degrees) {
  std::vector<VtPoint> out;
  for (float d : degrees) {
    const float a = d * 3.14159265f / 180;
    out.push_back(VtPoint(radius * std::cos(a), height, radius * std::sin(a)));
  }
  return out;
}

float degreesBetween(const VtPoint& a, const VtPoint& b) {
  const float c = a.dot(b) / (a.length() * b.length());
  return std::acos(std::max(-1.0f, std::min(1.0f, c))) * 180 / 3.14159265f;
}

// The view of the result shows the whole rig from outside its ring of
// cameras, above the floor, with no camera between the eye and the volume.
TEST(CalibrationDialog, PreviewLooksAtTheWholeRigFromOutsideTheRing) {
  const std::vector<VtPoint> lFrame = {VtPoint(0, 0, 0), VtPoint(15.75f, 0, 0), VtPoint(31.5f, 0, 0),
                                       VtPoint(0, 0, 23.6f)};
  const struct {
    const char* what;
    std::vector<VtPoint> cameras;
  } cases[] = {
      {"four on the diagonals", ring(112.5f, 78, {45, 135, 225, 315})},
      {"eight on two arcs", ring(112.5f, 60, {50, 77, 103, 130, 230, 257, 283, 310})},
      {"one", ring(112.5f, 78, {45})},
      {"none", {}},
  };
  const float half = 22.5f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const CalibrationPreviewView v = calibrationPreviewView(k.cameras, lFrame, half);
    const VtPoint look = v.centre - v.eye;
    const VtCoordSystem pose = v.pose();
    const VtPoint right(pose.m[0][0], pose.m[0][1], pose.m[0][2]), up(pose.m[1][0], pose.m[1][1], pose.m[1][2]);
    const VtPoint forward = look / look.length();
    // How far off the view's axis a point is drawn, degrees, across or up:
    // the square view shows it within its half angle.
    auto offAxis = [&](const VtPoint& p) {
      const VtPoint d = p - v.eye;
      const float depth = d.dot(forward);
      return std::atan(std::max(std::fabs(d.dot(right)), std::fabs(d.dot(up))) / depth) * 180 / 3.14159265f;
    };
    std::vector<VtPoint> rig(k.cameras);
    rig.insert(rig.end(), lFrame.begin(), lFrame.end());
    float ringRadius = 0, widest = 0;
    for (size_t i = 0; i < rig.size(); ++i) {
      // Inside the view, a camera with room about it for its glyph.
      EXPECT_LT(offAxis(rig[i]), i < k.cameras.size() ? half - 1 : half) << rig[i];
      widest = std::max(widest, offAxis(rig[i]));
      ringRadius = std::max(ringRadius, std::hypot(rig[i].x - v.centre.x, rig[i].z - v.centre.z));
    }
    // And it fills the view: not a speck in its middle.
    if (!k.cameras.empty()) {
      EXPECT_GT(widest, half / 2);
    }
    EXPECT_GT(std::hypot(v.eye.x - v.centre.x, v.eye.z - v.centre.z), ringRadius);
    EXPECT_GT(v.eye.y, v.centre.y);
    EXPECT_GT(v.eye.y, 0.0f);
    // No camera stands within a few degrees of the line of sight.
    for (const VtPoint& p : k.cameras) EXPECT_GT(degreesBetween(p - v.eye, look), 5.0f) << p;
    // The floor lies under every camera and the L-frame.
    for (const VtPoint& p : rig) {
      EXPECT_LT(v.floorMinX, p.x);
      EXPECT_GT(v.floorMaxX, p.x);
      EXPECT_LT(v.floorMinZ, p.z);
      EXPECT_GT(v.floorMaxZ, p.z);
    }
    // The pose's back row points at the eye, its up row upwards.
    const VtPoint back(pose.m[2][0], pose.m[2][1], pose.m[2][2]);
    EXPECT_LT(degreesBetween(back, v.eye - v.centre), 0.1f);
    EXPECT_GT(up.y, 0.3f);
    EXPECT_NEAR(pose.m[3][0], v.eye.x, 1e-3f);
  }
}

TEST(CalibrationDialog, PreviewShowsTheSolvedLFrameOrTheRigs) {
  CalibrationRig rig;
  CalibrationResult r;
  std::vector<VtPoint> shown = calibrationPreviewLFrame(r, rig);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NEAR(shown[2].x, 800 / 25.4f, 1e-4f);
  EXPECT_NEAR(shown[3].z, 600 / 25.4f, 1e-4f);
  r.lFrame = {VtPoint(0.1f, 0, 0), VtPoint(15.8f, 0, 0), VtPoint(31.4f, 0, 0), VtPoint(0, 0.1f, 23.6f)};
  shown = calibrationPreviewLFrame(r, rig);
  EXPECT_EQ(shown[1].x, 15.8f);
}

}  // namespace
