// The 3-D view's options against a floor, a background colour and the Show
// states, without a display; and the record through the project file.
#include "windows/ThreeDViewSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "scene/VagFloor.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// The label must match the table exactly. An unknown one gives -1, which callers here use
// unchecked as an index into showStates.
int showIndex(const char* label) {
  for (int i = 0; i < kThreeDViewShowCount; ++i)
    if (std::string(kThreeDViewShowTable[i].label) == label) return i;
  return -1;
}

bool floorIsNull(const ThreeDViewOptions::Floor& f) { return !f.hasValue(); }

bool showIsNull(const ThreeDViewOptions::Show& s) {
  // Each table entry carries a pointer to its member in Show, so the loop covers every option in
  // the table without naming them.
  for (const auto& e : kThreeDViewShowTable)
    if (!(s.*(e.field)).isNull()) return false;
  return true;
}

class ThreeDViewSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The handler is global, so messages left by one test would be counted in the next; it is
    // cleared on both sides of each test.
    VtGlobalExceptionHandler().clear();
    // The floor has to be attached before captureDefaults, because its values at that moment
    // become the defaults that capture later compares with.
    settings.floor = &floor;
    settings.captureDefaults();
  }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
  VagFloor floor;
  ThreeDViewSettings settings;
};

}  // namespace

// Nothing changes between captureDefaults and capture, so each field stays null. Null means "same
// as the default", not zero or off.
TEST_F(ThreeDViewSettingsTest, AnUntouchedViewCapturesNothing) {
  const ThreeDViewOptions o = settings.capture(WindowState());
  EXPECT_TRUE(floorIsNull(o.floor));
  EXPECT_TRUE(showIsNull(o.show));
  EXPECT_TRUE(o.backgroundColor.isNull());
  EXPECT_FALSE(o.window.hasValue());
}

TEST_F(ThreeDViewSettingsTest, CaptureKeepsOnlyWhatDiffersFromTheDefaults) {
  floor.minRight = floor.minForward = -480;  // 80 feet
  floor.maxRight = floor.maxForward = 480;
  settings.backgroundColour = 0x102030;
  settings.showStates[showIndex("Rays")] = true;
  settings.showStates[showIndex("Skin")] = false;
  WindowState w;
  w.isOpen = true;
  const ThreeDViewOptions o = settings.capture(w);
  ASSERT_FALSE(o.floor.surfaceArea.isNull());
  // The value is the length of a side, despite the field's name: from -480 to 480 is 960.
  EXPECT_EQ(o.floor.surfaceArea.value(), 960.0f);
  // Clearing the one expected field in a copy and finding the rest empty proves that no other
  // floor field was recorded. The Show states are checked the same way below.
  ThreeDViewOptions::Floor rest = o.floor;
  rest.surfaceArea.setNull();
  EXPECT_FALSE(rest.hasValue());
  EXPECT_EQ(o.backgroundColor.value(), 0x102030);
  EXPECT_TRUE(o.show.rays.value());
  EXPECT_FALSE(o.show.skin.value());
  ThreeDViewOptions::Show others = o.show;
  others.rays.setNull();
  others.skin.setNull();
  EXPECT_TRUE(showIsNull(others));
  EXPECT_TRUE(o.window.isOpen.value());
}

TEST_F(ThreeDViewSettingsTest, ApplySetsOnlyWhatTheRecordHolds) {
  ThreeDViewOptions o;
  o.floor.surfaceArea = 100.0f;
  o.show.rays = true;
  std::vector<std::pair<int, bool>> set;
  settings.apply(
      o,
      [](int i, bool on, void* d) {
        static_cast<std::vector<std::pair<int, bool>>*>(d)->push_back({i, on});
      },
      &set);
  // The side of 100 is laid out evenly around zero, giving -50 to 50 both ways. The grid spacing
  // and the background were null in the record and keep their values.
  EXPECT_EQ(floor.minRight, -50.0f);
  EXPECT_EQ(floor.maxRight, 50.0f);
  EXPECT_EQ(floor.minForward, -50.0f);
  EXPECT_EQ(floor.maxForward, 50.0f);
  EXPECT_EQ(floor.gridSpacing, 12.0f);
  // The callback runs only for states that the record holds: one entry for Rays, none for the
  // others.
  EXPECT_EQ(set, (std::vector<std::pair<int, bool>>{{showIndex("Rays"), true}}));
  EXPECT_TRUE(settings.showStates[showIndex("Rays")]);
  EXPECT_EQ(settings.backgroundColour, 0u);

  // An all-null record changes nothing and restores a null window state.
  settings.backgroundColour = 0x445566;
  settings.showStates[showIndex("Cameras")] = false;
  set.clear();
  // A null callback is fine here because the record holds no Show state to report.
  const WindowState w = settings.apply(ThreeDViewOptions(), nullptr, nullptr);
  EXPECT_FALSE(w.hasValue());
  EXPECT_EQ(floor.minRight, -50.0f);
  EXPECT_EQ(settings.backgroundColour, 0x445566u);
  EXPECT_FALSE(settings.showStates[showIndex("Cameras")]);
  EXPECT_TRUE(settings.showStates[showIndex("Rays")]);
}

TEST_F(ThreeDViewSettingsTest, ApplyRefusesLengthsThatAreNotPositive) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // NaN and infinity need their own cases: NaN fails every ordered comparison, so a test for "not
  // above zero" written as bad <= 0 would let it through, and infinity is above zero.
  for (float bad : {0.0f, -6.0f, nan, inf}) {
    // Cleared in each round, since the check below expects exactly the two messages of this value.
    VtGlobalExceptionHandler().clear();
    ThreeDViewOptions::Floor o;
    o.gridSpacing = bad;
    o.surfaceArea = bad;
    o.upOffset = 3.0f;  // the good fields still apply
    ThreeDViewOptions_applyTo(o, floor);
    EXPECT_EQ(floor.gridSpacing, 12.0f) << bad;
    // 450 is the edge the floor started with, so the refused side length moved nothing.
    EXPECT_EQ(floor.maxRight, 450.0f) << bad;
    EXPECT_EQ(floor.upOffset, 3.0f) << bad;
    const std::vector<std::string> m = pvtest::messages(VtGlobalExceptionHandler());
    ASSERT_EQ(m.size(), 2u) << bad;
    // One message per refused field, the grid spacing first, each naming the field by its keyword
    // in the file. They are warnings, and the good offset is applied all the same.
    EXPECT_NE(m[0].find("GRID_SPACING"), std::string::npos) << m[0];
    EXPECT_NE(m[1].find("SURFACE_AREA"), std::string::npos) << m[1];
    EXPECT_TRUE(VtGlobalExceptionHandler().hasWarning());
  }
}

TEST_F(ThreeDViewSettingsTest, ACapturedRecordSurvivesTheProjectFile) {
  floor.drawGrid = false;
  // 6.5 and -1.25 are exact in binary floating point, so the values read back can be compared with
  // EXPECT_EQ.
  floor.gridSpacing = 6.5f;
  floor.upOffset = -1.25f;
  settings.backgroundColour = 0x0000ff;
  settings.showStates[showIndex("Raw Path")] = true;
  WindowState w;
  w.x = 10;
  w.width = 500;
  PendravineProject p;
  p.threeDViewOptions = settings.capture(w);
  std::ostringstream out;
  ASSERT_TRUE(p.write(out));
  const std::string text = out.str();
  const size_t block = text.find("THREE_D_VIEW_OPTIONS");
  ASSERT_NE(block, std::string::npos);
  // The searches start at the block's own position, so the same words earlier in the project text
  // cannot match. The sections must follow in the order floor, window, background, show.
  const size_t f = text.find("FLOOR", block), win = text.find("WINDOW", block),
               bg = text.find("BACKGROUND_COLOR", block), show = text.find("SHOW", block);
  EXPECT_LT(f, win);
  EXPECT_LT(win, bg);
  EXPECT_LT(bg, show);

  PendravineProject back;
  std::istringstream in(text);
  ASSERT_TRUE(back.read(in));
  const ThreeDViewOptions& o = back.threeDViewOptions;
  EXPECT_FALSE(o.floor.drawGrid.value());
  EXPECT_EQ(o.floor.gridSpacing.value(), 6.5f);
  EXPECT_EQ(o.floor.upOffset.value(), -1.25f);
  // Fields that were not captured come back null rather than zero, so applying the record that was
  // read leaves them alone. The same holds for the window's y and the Rays state.
  EXPECT_TRUE(o.floor.surfaceArea.isNull());
  EXPECT_EQ(o.window.x.value(), 10);
  EXPECT_EQ(o.window.width.value(), 500);
  EXPECT_TRUE(o.window.y.isNull());
  EXPECT_EQ(o.backgroundColor.value(), 0x0000ff);
  EXPECT_TRUE(o.show.rawPath.value());
  EXPECT_TRUE(o.show.rays.isNull());

  // An untouched view writes no block.
  VagFloor freshFloor;
  // A new floor and new settings are needed, because the fixture's own were changed above and
  // would be captured as differences.
  ThreeDViewSettings fresh;
  fresh.floor = &freshFloor;
  fresh.captureDefaults();
  PendravineProject plain;
  plain.threeDViewOptions = fresh.capture(WindowState());
  std::ostringstream plainOut;
  ASSERT_TRUE(plain.write(plainOut));
  EXPECT_EQ(plainOut.str().find("THREE_D_VIEW_OPTIONS"), std::string::npos);
}
