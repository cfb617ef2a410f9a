// The calibration dialog's fields read into settings, their refusals, and
// the result's table and messages.
#include "mainwindow/calibration/CalibrationDialog.h"

#include <gtest/gtest.h>

namespace {

// The settings go one way into text and back: of() writes the rig, the wand's frames and the
// operation into fields, the test types over some of them as a user would, and read() turns all of
// them into the solve's settings.
TEST(CalibrationDialog, FieldsReadIntoTheSolvesSettings) {
  CalibrationRig rig;
  rig.wandMm = {0, 120, 500};
  CalibrationDialogFields f = CalibrationDialogFields::of(rig, {31, 630}, 4);
  EXPECT_EQ(f.wand, "0 120 500");
  EXPECT_EQ(f.lFrame[2], "800 0 0");
  EXPECT_EQ(f.wandFrames, "31-630");
  f.lFrameFrames = "1-30";
  f.radialLens = true;
  f.errorLimit = "0.25";
  CalibrationSettings s;
  std::pair<int, int> lframe, wand;
  int operation = 0;
  std::string error;
  ASSERT_TRUE(f.read(s, lframe, wand, operation, error)) << error;
  EXPECT_EQ(s.rig.wandMm, rig.wandMm);
  // This marker is never typed in the test: 600 is the default rig's own value.
  EXPECT_EQ(s.rig.lFrameMm[3].z, 600.0f);
  EXPECT_EQ(lframe, std::make_pair(1, 30));
  EXPECT_EQ(wand, std::make_pair(31, 630));
  EXPECT_EQ(operation, 4);
  EXPECT_TRUE(s.radialLens);
  // 0.25 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(s.errorLimitPx, 0.25);
}

TEST(CalibrationDialog, RefusesFieldsWithTheirReason) {
  // Each case names one text field by a pointer to member and gives it a bad value. The other
  // fields stay as of() wrote them, so the message can only come from that field.
  const struct {
    std::string CalibrationDialogFields::*field;
    const char* text;
    const char* error;
  } cases[] = {
      {&CalibrationDialogFields::wand, "500", "The wand needs two or three distances, in mm."},
      {&CalibrationDialogFields::wand, "0 x", "The wand needs two or three distances, in mm."},
      {&CalibrationDialogFields::wand, "0 500 300", "The wand's markers must lie in order along it, each farther than the last."},
      {&CalibrationDialogFields::wandFrames, "40-30", "The frames need FIRST-LAST, FIRST not after LAST."},
      {&CalibrationDialogFields::lFrameFrames, "1", "The frames need FIRST-LAST, FIRST not after LAST."},
      {&CalibrationDialogFields::operation, "6", "The processing operation that finds globs is one of 1 to 5."},
      {&CalibrationDialogFields::errorLimit, "0", "The image error limit needs a number of pixels above 0."},
  };
  for (const auto& c : cases) {
    // New fields for each case, so that one case's bad text cannot bring on the next one's
    // refusal.
    CalibrationDialogFields f = CalibrationDialogFields::of(CalibrationRig(), {1, 60}, 5);
    f.*c.field = c.text;
    CalibrationSettings s;
    std::pair<int, int> a, b;
    int op;
    std::string error;
    EXPECT_FALSE(f.read(s, a, b, op, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  CalibrationDialogFields f = CalibrationDialogFields::of(CalibrationRig(), {1, 60}, 5);
  // An element of the lFrame array cannot be named by the table's pointer to a string member, so
  // this case stands alone. Index 1 is reported as marker 2.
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
  // solved stays false here, which makes the row show dashes and "not calibrated" in place of
  // numbers.
  r.cameras[1].wandFrames = 3;
  r.wandMeanMm = 500.01;
  r.wandStdMm = 0.647;
  r.wandFramesMeasured = 600;
  // The same text twice: with the wand's summary that would make three messages, but two are
  // expected, so a repeated error is told once.
  r.errors = {"Camera 2 saw the wand on 3 frames, fewer than the 30 it needs; it was left as it was.",
              "Camera 2 saw the wand on 3 frames, fewer than the 30 it needs; it was left as it was."};
  const std::vector<std::string> rows = calibrationTable(r);
  // A heading and one row for each of the two cameras.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "     1          600             0.610              0.90              360.0  79.5 78.0 -79.5");
  EXPECT_EQ(rows[2], "     2            3                 -                 -                  -  not calibrated");
  const std::vector<std::string> messages = calibrationMessages(r);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Wand length 500.01 mm, standard deviation 0.647 mm over 600 frames.");
  // Camera 1's image error of 0.61 px is above the 0.5 limit and below 0.7. The second check also
  // shows that an unsolved camera and the errors do not ask for confirmation by themselves.
  EXPECT_TRUE(calibrationNeedsConfirmation(r, 0.5));
  EXPECT_FALSE(calibrationNeedsConfirmation(r, 0.7));
}

}  // namespace
