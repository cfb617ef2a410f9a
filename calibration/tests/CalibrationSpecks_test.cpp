#include <gtest/gtest.h>

#include "calibration/CalibrationSpecks.h"

namespace {

// Two cameras: the first with markers of 20-30 pixels and specks of 1-3
// beside them, the second with small markers only (a far camera), which
// must all stay.
TEST(CalibrationSpecks, DropsWhatIsFarSmallerThanTheCamerasMarkersAndTheFramesLeftEmpty) {
  CalibrationInput input;
  input.cameras.resize(2);
  auto& near = input.cameras[0].frames;
  near[1] = {{10, 10, 24}, {50, 50, 1}, {90, 90, 26}};
  near[2] = {{11, 11, 3}};
  near[3] = {{12, 12, 30}, {60, 60, 20}, {70, 70, 2}};
  auto& far = input.cameras[1].frames;
  far[1] = {{5, 5, 3}, {6, 6, 4}};
  far[2] = {{7, 7, 2}};

  EXPECT_EQ(dropCalibrationSpecks(input), 3);
  ASSERT_EQ(near.size(), 2u);
  EXPECT_EQ(near[1].size(), 2u);
  EXPECT_EQ(near[1][1].pixels, 26);
  EXPECT_EQ(near.count(2), 0u);
  EXPECT_EQ(near[3].size(), 2u);
  EXPECT_EQ(far[1].size(), 2u);
  EXPECT_EQ(far[2].size(), 1u);
}

}  // namespace
