// The colour ramp, the hue hexagon and the aspect-preserving view bounds.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/VgDrawingArea.h"
#include "graphics/VgGLConfig.h"
#include "graphics/VgwColorRamp.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace {

// Builds a Button1 event from zeroed memory; for motion the position is also written through the
// xmotion member, which is the one a motion handler reads.
XEvent buttonEvent(int type, int x, int y) {
  XEvent e = {};
  e.type = type;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.button = Button1;
  if (type == MotionNotify) {
    e.xmotion.x = x;
    e.xmotion.y = y;
  }
  return e;
}

TEST(VgwColorRampModel, ValuesAlongTheBandAndTheMarkerColour) {
  VgwColorRamp ramp;
  // No window is needed: the model works from a size set by hand. At width 215 the band runs from
  // pixel 9 to pixel 205, 196 pixels apart.
  ramp.normal.width = 215;
  ramp.normal.height = 20;
  EXPECT_EQ(ramp.valueAtPixel(9), 0.0f);
  EXPECT_EQ(ramp.valueAtPixel(205), 1.0f);
  // Pixels outside the band are clamped to its ends, so a drag may leave the widget without
  // producing a value below 0 or above 1.
  EXPECT_EQ(ramp.valueAtPixel(-40), 0.0f);
  EXPECT_EQ(ramp.valueAtPixel(400), 1.0f);
  VtDArray<VgwColorRamp::Stop> stops;
  // Black at 0 to white at 1 makes the interpolated grey equal to the value, so 0.25 must give
  // 0.25 in the components.
  stops.append(VgwColorRamp::Stop(0.0f, VtPoint(0, 0, 0)));
  stops.append(VgwColorRamp::Stop(1.0f, VtPoint(1, 1, 1)));
  ramp.setStops(stops);
  ramp.updateMarkerColor(0.25f);
  EXPECT_FLOAT_EQ(ramp.markerColor().x, 0.25f);
  EXPECT_FLOAT_EQ(ramp.markerColor().z, 0.25f);
}

TEST(VgwColorRampModel, ReleaseWithoutMotionCallsChangedOnce) {
  VgwColorRamp ramp;
  ramp.normal.width = 215;
  ramp.normal.height = 20;
  // Static, so that the captureless lambdas can reach them; they are zeroed by assignment because
  // a static would keep its counts if the test ran again in the same process.
  static int changing, changed;
  changing = changed = 0;
  ramp.changingCallback = [](VgwColorRamp*, void*) { ++changing; };
  ramp.changedCallback = [](VgwColorRamp*, void*) { ++changed; };
  // Pixel 107 is the middle of the band: (107 - 9) / 196 = 0.5.
  XEvent press = buttonEvent(ButtonPress, 107, 5), release = buttonEvent(ButtonRelease, 107, 5);
  ramp.handleInput(&press);
  ramp.handleInput(&release);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(changing, 0);
  EXPECT_NEAR(ramp.value, 0.5f, 0.01f);
  ramp.handleInput(&press);
  XEvent motion = buttonEvent(MotionNotify, 150, 5);
  // The same motion is sent twice and both must count: changing is reported per event, even when
  // the value stays the same.
  ramp.handleInput(&motion);
  ramp.handleInput(&motion);
  ramp.handleInput(&release);
  EXPECT_EQ(changing, 2);
  // The running total is one changed call for each of the two gestures, whether or not the pointer
  // moved.
  EXPECT_EQ(changed, 2);

  // A width of 19 leaves no room between the margins.
  VgwColorRamp tiny;  // no band: nothing happens
  tiny.normal.width = 19;
  tiny.changedCallback = ramp.changedCallback;
  tiny.handleInput(&press);
  tiny.handleInput(&release);
  EXPECT_EQ(changed, 2);
}

TEST(VgwHueHexagonModel, HexagonPointsAndPicks) {
  float a, b;
  // Hue 0 at full saturation is the corner on the positive x axis. Saturation 0 is the centre for
  // whatever hue, as the second call shows with 0.4.
  VgHueSatToHexagon(0, 1, a, b);
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_FLOAT_EQ(b, 0);
  VgHueSatToHexagon(0.4f, 0, a, b);
  EXPECT_FLOAT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, 0);

  VgwHueHexagon hex;
  hex.normal.width = 120;
  hex.normal.height = 110;
  hex.value = 0.7f;
  // A point far outside is brought back to the edge, so the drag can go on beyond the hexagon.
  // Only hue and saturation come from the pick; value stays at 0.7, hence a red of 0.7 in rgb().
  hex.pickAt(5000, 55);
  EXPECT_NEAR(hex.saturation, 1, 1e-5);
  EXPECT_NEAR(hex.hue, 0, 1e-3);  // the pixel row is half a pixel off the axis
  EXPECT_FLOAT_EQ(hex.value, 0.7f);
  EXPECT_NEAR(hex.rgb().x, 0.7f, 1e-5);
  EXPECT_NEAR(hex.rgb().y, 0, 1e-3);
  // The middle of a 120 by 110 widget, where saturation falls to about zero and hue carries no
  // meaning.
  hex.pickAt(60, 55);
  EXPECT_NEAR(hex.saturation, 0, 0.05f);

  VgwHueHexagon tiny;
  tiny.normal.width = tiny.normal.height = 11;
  VgwHueHexagon::Geometry g;
  // With no usable geometry a press must not start a drag, or later motions would pick from a
  // hexagon that does not exist.
  EXPECT_FALSE(tiny.geometry(g));
  XEvent press = buttonEvent(ButtonPress, 5, 5);
  tiny.handleInput(&press);
  EXPECT_EQ(tiny.dragging, 0);
}

TEST(VgOrthoBounds, FittedRegionsSizesAndShifts) {
  float l, r, b, t;
  // The bounds lie on pixel edges, half a pixel outside the first and last pixel centres. Ratio 1
  // in a 400 by 200 region is limited by the height: 200 wide around 199.5 gives 99.5 to 299.5.
  VgOrthoBounds(0, 399, 0, 199, &l, &r, &b, &t, 0, 0, 1, 0, 0);
  EXPECT_FLOAT_EQ(l, 99.5f);
  EXPECT_FLOAT_EQ(r, 299.5f);
  EXPECT_FLOAT_EQ(b, -0.5f);
  EXPECT_FLOAT_EQ(t, 199.5f);
  // Ratio 4 is limited by the width instead: 400 / 4 = 100 high around 99.5, so 49.5 to 149.5.
  VgOrthoBounds(0, 399, 0, 199, &l, &r, &b, &t, 0, 0, 4, 0, 0);
  EXPECT_FLOAT_EQ(l, -0.5f);
  EXPECT_FLOAT_EQ(r, 399.5f);
  EXPECT_FLOAT_EQ(b, 49.5f);
  EXPECT_FLOAT_EQ(t, 149.5f);

  VgGLConfig config;
  config.regionSize[0] = 100;
  config.regionSize[1] = 50;
  // The explicit 100 by 50 region has ratio 2 and wins over this 3; the ratio counts only when no
  // size is given.
  config.aspectRatio = 3;
  config.imageShift[0] = 10;
  config.imageShift[1] = -5;
  // Reports itself ready and has no context behind it, so orthoBounds can be checked on numbers
  // alone.
  struct Area : VgDrawingArea {
    bool isReady() override { return true; }
    bool hasSavedContext() override { return false; }
    void saveCurrentContext() override {}
    bool makeContextCurrent() override { return true; }
    bool restoreSavedContext() override { return true; }
  } area;
  area.width = 400;
  area.height = 200;
  area.orthoBounds(config, &l, &r, &b, &t);
  // The region is centred and then shifted: 199.5 - 50 + 10 = 159.5 on the left and 99.5 - 25 - 5
  // = 69.5 at the bottom.
  EXPECT_FLOAT_EQ(l, 199.5f - 50 + 10);
  EXPECT_FLOAT_EQ(r, 199.5f + 50 + 10);
  EXPECT_FLOAT_EQ(b, 99.5f - 25 - 5);
  EXPECT_FLOAT_EQ(t, 99.5f + 25 - 5);
}

class ColourWidgetsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(215, 130, "colourWindow");
  }
  // Reads one pixel from the back buffer. glReadPixels needs the widget's context, hence the
  // drawing bracket, and y counts from the bottom.
  static void read(VgwGLWidget& w, int x, int y, unsigned char p[4]) {
    w.normal.beginDrawing();
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    w.normal.endDrawing();
  }
  std::unique_ptr<pvtest::TestWindow> window;
};

TEST_F(ColourWidgetsGui, RampGradientAndHexagonCornersReadBack) {
  VgwColorRamp ramp;
  VwArgList rampArgs;
  rampArgs.attachForm("LRT").add(XmNheight, 20);
  ramp.create(window->form, "ramp", rampArgs, nullptr);
  ramp.manage();
  VgwHueHexagon hex;
  VwArgList hexArgs;
  // The ramp's 20 rows above and these 110 fill the 130 of the window exactly, so the two do not
  // overlap.
  hexArgs.attachForm("LRB").add(XmNheight, 110);
  hex.create(window->form, "hexagon", hexArgs, nullptr);
  // Value 1 gives the corners full brightness, which the thresholds below rely on.
  hex.setHsv(0, 0, 1);
  ASSERT_TRUE(pvtest::pumpUntil([&] {
    return ramp.normal.glInitialised && hex.normal.glInitialised && ramp.normal.width == 215 &&
           hex.normal.height == 110;
  }));
  for (VgwGLWidget* w : {static_cast<VgwGLWidget*>(&ramp), static_cast<VgwGLWidget*>(&hex)}) {
    // After a buffer swap the contents of the back buffer are undefined, so swapping is turned off
    // before the redraw that is read back.
    w->normal.doubleBuffer = false;
    w->normal.redrawNow();
  }
  unsigned char p[4];
  // The default stops run white at 1 to black at 0: darker to the left.
  read(ramp, 40, 12, p);
  const int leftGrey = p[0];
  read(ramp, 180, 12, p);
  // Pixels 40 and 180 stand at about 0.16 and 0.87 of the band, some 180 grey levels apart, so a
  // margin of 100 leaves room for rounding.
  EXPECT_GT(p[0], leftGrey + 100);
  VgwHueHexagon::Geometry g;
  ASSERT_TRUE(hex.geometry(g));
  // Three pixels inside the corner, to stay clear of the outline and background.
  read(hex, g.right - 3, g.cy, p);
  EXPECT_GT(p[0], 200);  // red corner
  EXPECT_LT(p[1], 60);
  read(hex, g.left + 3, g.cy, p);
  EXPECT_LT(p[0], 60);  // cyan corner
  EXPECT_GT(p[1], 200);
  EXPECT_GT(p[2], 200);
  read(hex, g.cx + 8, g.cy + 8, p);  // near the centre: grey at value 1
  EXPECT_GT(p[0], 180);
  EXPECT_GT(p[1], 180);
}

}  // namespace
