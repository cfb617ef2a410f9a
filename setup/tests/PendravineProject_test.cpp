/*
 * Checks the project model in memory: what a fresh project holds, how frame transforms make room
 * for a camera, what copying and clearing do to nested data, and how floor options are thinned
 * against a reference. Much of it rests on the difference between a setting that is null and one
 * set to zero or false. Each test builds its own objects, so none depends on another having run;
 * the trace test also sets an environment variable, within a scope.
 */
#include "setup/PendravineProject.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/tests/SetupFixtures.h"
#include "testsupport/ScopedEnv.h"

namespace {

class PendravineProjectTest : public setuptest::Test {};

TEST_F(PendravineProjectTest, Construction) {
  PendravineProject p;
  EXPECT_TRUE(p.threeDViewOptions.floor.surfaceArea.isNull());
  EXPECT_TRUE(p.threeDViewOptions.backgroundColor.isNull());
  EXPECT_TRUE(p.colorCubeOptions.isOpen.isNull());
  EXPECT_TRUE(p.cameraSets.empty());
  EXPECT_TRUE(p.motion.path.isNull() && p.motion.contents.isNull());
  EXPECT_TRUE(p.calibrationPath.isNull());
  EXPECT_TRUE(p.trackingSearchExtension.isNull());
  EXPECT_TRUE(p.markedRange.isNull());

  PendravineProject::CameraSet set;
  // These fields hold plain values rather than nullable ones, so a new set already has usable
  // numbers. All the floats here are exactly representable, which makes plain equality reliable.
  EXPECT_EQ(set.imageStart, -1);
  EXPECT_EQ(set.imageEnd, -1);
  EXPECT_EQ(set.frameRate, 30.0f);
  EXPECT_EQ(set.yScale, 1.0f);
  EXPECT_EQ(set.gamma, 1.0f);
  EXPECT_EQ(set.fieldDominance, 1);
  EXPECT_FALSE(set.isMaster);
  EXPECT_TRUE(set.rawData.path.isNull());
  // Looking a tracker up for change makes a default one.
  EXPECT_TRUE(set.imageTrackers[7].usesDefaultSettings);
  // Index 7 adds one entry under that key, not eight entries up to it. A lookup through []
  // therefore changes the size, which matters to code that only means to read.
  EXPECT_EQ(set.imageTrackers.size(), 1u);
}

TEST_F(PendravineProjectTest, WindowStateHasValueWithAnyOneField) {
  // hasValue asks whether a field was set, not what it holds: false, 0 and -5 below all count.
  EXPECT_FALSE(WindowState().hasValue());
  const struct {
    const char* field;
    void (*set)(WindowState&);
  } cases[] = {
      {"isOpen", [](WindowState& w) { w.isOpen = false; }},
      {"x", [](WindowState& w) { w.x = 0; }},
      {"y", [](WindowState& w) { w.y = -5; }},
      {"width", [](WindowState& w) { w.width = 0; }},
      {"height", [](WindowState& w) { w.height = 1; }},
  };
  for (const auto& c : cases) {
    // A fresh state for each case, or a field set by an earlier one would hide a field that
    // hasValue overlooks.
    WindowState w;
    c.set(w);
    EXPECT_TRUE(w.hasValue()) << c.field;
  }
}

TEST_F(PendravineProjectTest, FrameTransformsGrowToTheCamera) {
  PendravineProject p;
  FrameTransform ft{2, VtPoint(1, 2, 3), VtPoint(0.1f, 0.2f, 0.3f)};
  p.addCameraFrameTransform(4, ft);
  // Camera 4 needs five slots, 0 to 4; the four before it are made but stay empty.
  ASSERT_EQ(p.cameraFrameTransforms.count(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.cameraFrameTransforms[i].count(), 0);
  ASSERT_EQ(p.cameraFrameTransforms[4].count(), 1);
  EXPECT_EQ(p.cameraFrameTransforms[4][0].frameId, 2);
  // Slot 1 exists by now, so the transform goes into it and the outer count stays 5.
  p.addCameraFrameTransform(1, ft);
  EXPECT_EQ(p.cameraFrameTransforms.count(), 5);
  EXPECT_EQ(p.cameraFrameTransforms[1].count(), 1);
}

TEST_F(PendravineProjectTest, CopiesOwnTheirTemplatesAndClearStartsAfresh) {
  PendravineProject p;
  p.cameraSets.emplace_back();
  ImageTracker& t = p.cameraSets[0].imageTrackers[3];
  t.referenceControlPoints.resize(12, 12);
  t.referenceControlPoints.at(5, 5).r = 1.0f;
  p.cameraSets[0].markers.append(Marker{3, VtPoint(1, 2, 3), 1.0f});
  p.globSize = 6;
  p.trackingPreprocessing = 3;
  p.motion.contents = "text";
  p.syncPointNames.append("start");
  p.addCameraFrameTransform(0, FrameTransform{});

  PendravineProject copy;
  // Assignment to an existing project is tried here, the copy constructor further down.
  copy = p;
  ImageTracker& c = copy.cameraSets[0].imageTrackers[3];
  // Each tracker must have its own pixel buffer. With a shared one, the 9 written to the copy
  // would also replace the 1 in the original.
  EXPECT_NE(c.referenceControlPoints.pixels, t.referenceControlPoints.pixels);
  c.referenceControlPoints.at(5, 5).r = 9.0f;
  EXPECT_EQ(t.referenceControlPoints.at(5, 5).r, 1.0f);
  EXPECT_EQ(copy.globSize.value(), 6);
  EXPECT_EQ(copy.motion.contents, "text");
  PendravineProject constructed(p);
  EXPECT_EQ(constructed.cameraSets[0].markers[0].id, 3);

  copy.clear();
  EXPECT_TRUE(copy.cameraSets.empty());
  EXPECT_TRUE(copy.globSize.isNull());
  EXPECT_TRUE(copy.trackingPreprocessing.isNull());
  EXPECT_TRUE(copy.motion.contents.isNull());
  EXPECT_EQ(copy.syncPointNames.count(), 0);
  EXPECT_EQ(copy.cameraFrameTransforms.count(), 0);
}

TEST_F(PendravineProjectTest, FloorClearEqual) {
  ThreeDViewOptions::Floor mine, reference;
  mine.drawSurface = true;
  reference.drawSurface = true;
  mine.surfaceColor = 0x102030;
  reference.surfaceColor = 0x102031;
  mine.gridSpacing = 2.5f;
  reference.gridSpacing = 2.5f;
  mine.upOffset = 1.0f;          // not set in the reference
  reference.rightOffset = 4.0f;  // not set here
  // A field is dropped only when both sides hold the same value. The colours differ by one, so
  // mine stays; upOffset has nothing to match and stays too; rightOffset is not taken over from
  // the reference.
  mine.clearEqual(reference);
  EXPECT_TRUE(mine.drawSurface.isNull());
  EXPECT_EQ(mine.surfaceColor.value(), 0x102030);
  EXPECT_TRUE(mine.gridSpacing.isNull());
  EXPECT_EQ(mine.upOffset.value(), 1.0f);
  EXPECT_TRUE(mine.rightOffset.isNull());
}

TEST_F(PendravineProjectTest, FloorDropDefaultsIsExactAndHasValueSeesEveryField) {
  ThreeDViewOptions::Floor mine, defaults;
  mine.surfaceArea = 900.0f;
  defaults.surfaceArea = 900.00006f;  // the next float up: not equal
  mine.gridSpacing = 12.0f;
  defaults.gridSpacing = 12.0f;
  // 900 survives because its default is one float step away, while 12 equals its default and
  // becomes null. A comparison with a tolerance would lose the first value.
  mine.dropDefaults(defaults);
  EXPECT_EQ(mine.surfaceArea.value(), 900.0f);
  EXPECT_TRUE(mine.gridSpacing.isNull());

  EXPECT_FALSE(ThreeDViewOptions::Floor().hasValue());
  // Pointers to members let one loop set each float field alone, to zero, so a field missing from
  // hasValue shows up.
  VtNullable<float> ThreeDViewOptions::Floor::*floats[] = {
      &ThreeDViewOptions::Floor::surfaceArea, &ThreeDViewOptions::Floor::gridSpacing,
      &ThreeDViewOptions::Floor::rightOffset, &ThreeDViewOptions::Floor::upOffset,
      &ThreeDViewOptions::Floor::forwardOffset};
  for (auto member : floats) {
    ThreeDViewOptions::Floor f;
    f.*member = 0.0f;
    EXPECT_TRUE(f.hasValue());
  }
  for (auto member : {&ThreeDViewOptions::Floor::drawSurface, &ThreeDViewOptions::Floor::drawGrid}) {
    ThreeDViewOptions::Floor f;
    f.*member = false;
    EXPECT_TRUE(f.hasValue());
  }
  for (auto member : {&ThreeDViewOptions::Floor::surfaceColor, &ThreeDViewOptions::Floor::gridColor}) {
    ThreeDViewOptions::Floor f;
    f.*member = 0;
    EXPECT_TRUE(f.hasValue());
  }
}

TEST_F(PendravineProjectTest, TraceImageTrackers) {
  PendravineProject p;
  p.cameraSets.resize(2);
  // The bare lookups create the trackers. Marker 9 goes in before 2, yet the trace lists 2, 9,
  // then 5: ascending within a camera set, and the sets in their own order.
  p.cameraSets[0].imageTrackers[9];
  p.cameraSets[0].imageTrackers[2];
  p.cameraSets[1].imageTrackers[5];
  {
    // A developer's trace: shown only when asked for.
    pvtest::ScopedEnv trace("PENDRAVINE_TRACE", "1");
    testing::internal::CaptureStderr();
    p.traceImageTrackers();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ImageTracker for marker 2\nImageTracker for marker 9\nImageTracker for marker 5\n");
  }
  pvtest::ScopedEnv quiet("PENDRAVINE_TRACE", nullptr);
  // Fetching the captured text ended the first capture, so the quiet run needs a new one.
  testing::internal::CaptureStderr();
  p.traceImageTrackers();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
