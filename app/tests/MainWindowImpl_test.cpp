/*
 * Checks the state a main window controller starts with, and the fake that stands in for its
 * window. The fake records the name of each hook called and answers from values a test sets
 * beforehand, so the controller runs without a real window. The facade test goes one layer up: a
 * MainWindow whose impl accessors return an embedded fake, so that its selection reads can be
 * compared with the controller's own list.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "app/tests/FakeMainWindow.h"
#include "animation/VagAnim.h"

namespace {

TEST(MainWindowImpl, FreshControllerHoldsTheDefaultsAndCallsNoHook) {
  pvtest::FakeMainWindow c;
  EXPECT_TRUE(c.calls.empty());
  EXPECT_EQ(c.cameraSets.current, nullptr);
  EXPECT_EQ(c.cameraSets.master, nullptr);
  EXPECT_EQ(c.mouseMode, 1);
  // An unset mark is the float limit held in a double, while the view range uses the double limit;
  // the two are not equal, so they can't be swapped in these exact comparisons.
  EXPECT_EQ(c.firstMarkTime, -double(FLT_MAX));
  EXPECT_EQ(c.lastMarkTime, double(FLT_MAX));
  EXPECT_EQ(c.viewStartTime, -DBL_MAX);
  EXPECT_EQ(c.viewEndTime, DBL_MAX);
  EXPECT_FALSE(c.hasMarks());
  EXPECT_EQ(c.rawPath.count(), 0);
  // First 1 and last 0 make an empty range, in line with the empty path.
  EXPECT_EQ(c.rawPathFirstFrame, 1);
  EXPECT_EQ(c.rawPathLastFrame, 0);
  EXPECT_TRUE(c.showMarkers && c.showRawPoints && c.showGlobs);
  EXPECT_FALSE(c.showGlobPath || c.camerasShown || c.followSelectedGlobOn);
  for (bool shown : c.showSearchRadius) EXPECT_FALSE(shown);
  EXPECT_EQ(c.trackStep, 0);
  EXPECT_FLOAT_EQ(c.markerSize, 0.3f);
  EXPECT_FLOAT_EQ(c.trackingMaxError, 0.01f);
  EXPECT_EQ(c.trackingNormalization, 1);
  EXPECT_EQ(c.trackingAdaptivePercent, 0);
  EXPECT_EQ(c.trackingSearchExtension, 10);
  EXPECT_EQ(c.templateSize, 10);
  EXPECT_EQ(c.globSize, 4);
  EXPECT_TRUE(c.drawMarkerSizes);
  EXPECT_TRUE(c.frameImageShown);
  EXPECT_EQ(c.imageKind, 0);
  EXPECT_EQ(c.matchBuffer, nullptr);
  EXPECT_EQ(c.globRuns, nullptr);
  // Both animation pairs exist, empty, for the scenes to hold: four
  // drawables, one for each scene of each pair.
  const VagAnim* const anims[4] = {c.modelAnims.anims[0], c.modelAnims.anims[1], c.secondaryAnims.anims[0],
                                   c.secondaryAnims.anims[1]};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(anims[i], nullptr) << i;
    EXPECT_EQ(anims[i]->graphicModel(), nullptr) << i;
  }
  ASSERT_NE(c.motion.data, nullptr);
  EXPECT_NE(c.motion.snapshot, nullptr);
  // Each client object reaches the controller through this back pointer, which must be set by
  // construction.
  EXPECT_EQ(c.trackingWindowClient.impl, &c);
  EXPECT_EQ(c.setupDialogClient.impl, &c);
  EXPECT_EQ(c.markerDialogClient.impl, &c);
  EXPECT_TRUE(c.projectPath.isNull() || c.projectPath.length() == 0);
}

// The first mark alone is enough; the last one still has its unset value.
TEST(MainWindowImpl, MarksReadAsSetOnceAFirstMarkIsStored) {
  pvtest::FakeMainWindow c;
  c.firstMarkTime = 0.5;
  EXPECT_TRUE(c.hasMarks());
}

// A window object over the fake answers the four selection reads.
class FakeFacade : public MainWindow {
 public:
  // Both accessors must return the same controller, or a selection stored through one would not be
  // seen through the other.
  Impl* impl() override { return &controller; }
  const Impl* constImpl() const override { return &controller; }
  pvtest::FakeMainWindow controller;
};

TEST(MainWindowImpl, FacadeReadsTheSelection) {
  FakeFacade w;
  EXPECT_FALSE(w.hasSelectedGlobs());
  EXPECT_EQ(w.selectedGlobCount(), 0);
  // The list holds the values 3 and 5, but the facade reports how many there are, 2.
  w.controller.selectedGlobs.append(3);
  w.controller.selectedGlobs.append(5);
  EXPECT_TRUE(w.hasSelectedGlobs());
  EXPECT_EQ(w.selectedGlobCount(), 2);
}

TEST(FakeMainWindow, RecordsHooksInOrderAndAnswersFromItsValues) {
  pvtest::FakeMainWindow c;
  c.reportPendingErrorResult = true;
  // The pair comes back through the two reference arguments, 3 as first and 9 as last.
  c.frameScaleRangeResult = {3, 9};
  int first = 0, last = 0;
  EXPECT_TRUE(c.reportPendingError());
  c.frameScaleRange(first, last);
  c.setTitle("Pendravine - a.pvp");
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 9);
  EXPECT_EQ(c.title, "Pendravine - a.pvp");
  // Only hook names are recorded, in call order; the title text is kept apart, in its own field.
  EXPECT_EQ(c.calls, (std::vector<std::string>{"reportPendingError", "frameScaleRange", "setTitle"}));
  EXPECT_EQ(c.callCount("setTitle"), 1);
}

}  // namespace
