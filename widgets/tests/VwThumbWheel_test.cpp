// The thumb wheel on a test display: real drags through XTEST with the
// pointer put back after every motion, the frames' pixels against their
// rows, the home button and widgets that go with their parent.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwThumbWheel.h"

#include <X11/extensions/XTest.h>
#include <Xm/Form.h>

#include <map>
#include <string>
#include <vector>

#include "GuiProbe.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwResource.h"

namespace {

// The picture's rows as drawn, one character per pixel.
const char* const kRidges[4] = {
    ".....abab.a..b..#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db....db."
    "..."
    "#.a.baba.....",
    ".....abab.a....b..#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db...."
    "db.."
    "..a.baba.....",
    ".....abab.a.#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db....db....#"
    "..b."
    ".a.baba.....",
    ".....abab.ab..#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db....db..."
    ".#.."
    "ba.baba.....",
};
// The pixel row directly above and below the ridges, the same in all four frames. Like every row
// it must have 120 characters, because the pixel test indexes it by x.
const char* const kEdge =
    ".....aaaaaabbbbbbbcccccccc...........dddddddddddeeeeeeeeeeeeeeeeeeeeeeeddddddddddd..........."
    "ccccccccbbbbbbbaa"
    "aaaaa.....";

// A row of one colour between two margins: 5 + 110 + 5 = 120 pixels.
std::string rowOf(char edge, char middle) {
  return std::string(5, edge) + std::string(110, middle) + std::string(5, edge);
}

// The frame's picture, row by row.
std::vector<std::string> pictureOf(int frame) {
  // From the top: two blank rows, a '#' row, the edge, eight equal ridge rows, the edge again and
  // an 'a' row. That makes 14, and the resize below adds blank rows up to the full height of 16.
  std::vector<std::string> rows(2, std::string(120, '.'));
  rows.push_back(rowOf('.', '#'));
  rows.push_back(kEdge);
  for (int i = 0; i < 8; ++i) rows.push_back(kRidges[frame]);
  rows.push_back(kEdge);
  rows.push_back(rowOf('.', 'a'));
  rows.resize(16, std::string(120, '.'));
  return rows;
}

// Kept outside the fixture because record is a plain function with no access to it. SetUp empties
// it before each test.
std::vector<std::string> calls;
// Notes a call as "reason:value", so a press at value 50 becomes "1:50".
void record(VuThumbWheel*, void*, VwThumbWheelCallbackData* d) {
  calls.push_back(std::to_string(d->reason) + ":" + std::to_string(d->value));
}

}  // namespace

// Holds one wheel in a window that stays hidden until build() shows it. A test may change the
// wheel's settings before calling build(). All four callbacks go to record, so a single list keeps
// their order across the different kinds.
class VwThumbWheelGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
    calls.clear();
    w.pressCallback = w.dragCallback = w.releaseCallback = w.valueCallback = record;
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  void build() {
    VwArgList a;
    a.attachForm("LT");
    w.create(window.form, "wheel", a);
    w.manage();
    ASSERT_TRUE(window.show());
  }
  // The pointer's place in the drawing area.
  void pointer(int* x, int* y) {
    // Asks the X server itself, so the answer is the pointer's real place after a drag and not
    // what the wheel believes.
    Window root, child;
    int rx, ry;
    unsigned int mask;
    XQueryPointer(dpy, XtWindow(w.drawingArea), &root, &child, &rx, &ry, x, y, &mask);
  }
  // XTEST takes root coordinates, while the tests think in pixels of the drawing area. rootY does
  // the same for the other axis.
  Position rootX(int x) {
    Position rx = 0, ry = 0;
    XtTranslateCoords(w.drawingArea, Position(x), 0, &rx, &ry);
    return rx;
  }
  Position rootY(int y) {
    Position rx = 0, ry = 0;
    XtTranslateCoords(w.drawingArea, 0, Position(y), &rx, &ry);
    return ry;
  }
  pvtest::UnshownWindow window{300, 100};
  VwThumbWheel w;
  Display* dpy = pvtest::XtTestApp::get().display;
  XtIntervalId dog = 0;
};

TEST_F(VwThumbWheelGui, ThePointerIsBackAtThePressPointAfterEachMotion) {
  build();
  XTestFakeMotionEvent(dpy, -1, rootX(60), rootY(8), CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  // The press must have been handled before the first motion, since it fixes the point the pointer
  // returns to.
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return w.pressed; }));
  EXPECT_EQ(w.lastX, 60);
  EXPECT_EQ(w.lastY, 8);
  // Each round moves to the same spot, (64, 9). Only because the pointer is back at (60, 8) does
  // that count as 4 more pixels, giving positions 4, 8 and 12; the vertical pixel adds nothing.
  for (int step = 1; step <= 3; ++step) {
    XTestFakeMotionEvent(dpy, -1, rootX(60 + 4), rootY(8 + 1), CurrentTime);
    ASSERT_TRUE(pvtest::pumpUntil([&]() { return w.position == 4 * step; })) << "step " << step;
    // Lets the pointer's return take effect before its place is asked for.
    pvtest::drain();
    int x = 0, y = 0;
    pointer(&x, &y);
    EXPECT_EQ(x, 60) << "step " << step;
    EXPECT_EQ(y, 8) << "step " << step;
  }
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  ASSERT_TRUE(pvtest::pumpUntil([&]() { return !w.dragging; }));
  const std::string v = std::to_string(w.positionToValue(12));
  // The press reports the value before any movement, which is 50 at position 0.
  EXPECT_EQ(calls.front(), "1:50");
  EXPECT_EQ(calls.size(), 6u);  // press, three drags, settled, released
  // Letting go reports the settled value first, with reason 0, and then the release, with reason
  // 3. Both carry the value of position 12.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"0:" + v, "3:" + v}));
}

TEST_F(VwThumbWheelGui, EachFrameShowsItsRowsInTheFramesColours) {
  build();
  // The expected colours are worked out from the widget's own resources, so the test doesn't
  // depend on one colour scheme.
  Pixel bg = 0, top = 0, bottom = 0;
  XtVaGetValues(w.drawingArea, XmNbackground, &bg, XmNtopShadowColor, &top, XmNbottomShadowColor, &bottom,
                nullptr);
  // Scales a colour by f and passes each component on as a whole number on a scale of 127, cutting
  // off the fraction: a red of 0.5 with f = 0.8 gives int(50.8) = 50.
  auto scaled = [&](Pixel p, float f) {
    float r, g, b;
    GetRGBBFromPixel(w.drawingArea, p, &r, &g, &b);
    return VwRGBToPixel(w.drawingArea, int(r * f * 127), int(g * f * 127), int(b * f * 127));
  };
  const std::map<char, Pixel> colours = {
      {'.', bg},
      {'a', VwRGBToPixel(w.drawingArea, 0, 0, 0)},
      {'b', scaled(bottom, 0.95f)},
      {'#', scaled(bottom, 0.9f)},
      {'c', scaled(bottom, 1.6f)},
      {'d', scaled(top, 0.8f)},
      {'e', top},
  };
  for (int frame = 0; frame < 4; ++frame) {
    w.showFrame(frame);
    // The frame must really be drawn before its pixels are fetched. XGetImage also needs the
    // window to be on the screen, which build() has seen to.
    pvtest::drain();
    XImage* image = XGetImage(dpy, XtWindow(w.drawingArea), 0, 0, 120, 16, AllPlanes, ZPixmap);
    ASSERT_TRUE(image);
    const std::vector<std::string> rows = pictureOf(frame);
    // Counts every wrong pixel but reports only the first five, so a shifted picture doesn't flood
    // the output.
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 120; ++x)
        if (XGetPixel(image, x, y) != colours.at(rows[size_t(y)][size_t(x)]) && wrong++ < 5)
          ADD_FAILURE() << "frame " << frame << " pixel " << x << "," << y << " is not '"
                        << rows[size_t(y)][size_t(x)] << "'";
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0) << "frame " << frame;
  }
}

TEST_F(VwThumbWheelGui, HomeButtonReturnsAndReports) {
  build();
  ASSERT_TRUE(w.homeButton);
  EXPECT_EQ(XtNameToWidget(w.form, "homeBtn"), w.homeButton);
  Dimension width = 0, height = 0;
  unsigned char type = 0;
  Pixmap label = 0;
  XtVaGetValues(w.homeButton, XmNwidth, &width, XmNheight, &height, XmNlabelType, &type, XmNlabelPixmap,
                &label, nullptr);
  EXPECT_EQ(type, XmPIXMAP);
  EXPECT_NE(label, Pixmap(0));
  // Set directly, without a callback, so the list below holds only what the button reports.
  w.position = 30;
  XtCallCallbacks(w.homeButton, XmNactivateCallback, nullptr);
  EXPECT_EQ(w.position, 0);
  // Pressing the button again when already at home still reports, which is why there are two equal
  // entries.
  XtCallCallbacks(w.homeButton, XmNactivateCallback, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"0:50", "0:50"}));
  w.setHomeVisible(false);
  // Hiding only unmanages the button; the widget remains and can be shown again.
  EXPECT_FALSE(XtIsManaged(w.homeButton));
}

TEST_F(VwThumbWheelGui, FramePlacementByLayout) {
  // Layout 0 puts the frame at the left edge, 1 near the middle and 2 at the right edge, at 300 -
  // 124 = 176. In layout 1 the home button moves the frame 8 pixels to the left, from 90 to 82.
  struct Case {
    int layout;
    bool home;
    int x;  // the frame's left edge in a 300-pixel form
  } cases[] = {{0, true, 0}, {1, true, 150 - 68}, {1, false, 150 - 60}, {2, false, 300 - 124}};
  for (const Case& c : cases) {
    // Each case gets its own window, so wheels from earlier cases can't affect the placement.
    pvtest::UnshownWindow placed(300, 100);
    VwThumbWheel t;
    t.layout = c.layout;
    t.showHome = c.home;
    VwArgList a;
    a.attachForm("LRTB");
    t.create(placed.form, "placed", a);
    t.manage();
    ASSERT_TRUE(placed.show());
    Position x = -1;
    XtVaGetValues(t.frameWidget, XmNx, &x, nullptr);
    EXPECT_EQ(x, c.x) << "layout " << c.layout << " home " << c.home;
    EXPECT_EQ(XtNameToWidget(t.form, "homeBtn") != nullptr, c.home);
  }
}

TEST_F(VwThumbWheelGui, WidgetsGoWithTheirParent) {
  // A parent of its own, so that it can be destroyed while the window's form lives on.
  Widget holder = XmCreateForm(window.form, const_cast<char*>("holder"), nullptr, 0);
  XtManageChild(holder);
  {
    VwThumbWheel t;
    t.create(holder, "wheel");
    t.manage();
    ASSERT_TRUE(window.show());
    // The widgets go while the C++ object is still alive. Its pointers must become null, or the
    // calls below and its destructor would work on freed widgets.
    XtDestroyWidget(holder);
    pvtest::drain();
    EXPECT_EQ(t.form, nullptr);
    EXPECT_EQ(t.drawingArea, nullptr);
    EXPECT_EQ(t.homeButton, nullptr);
    t.showFrame(1);  // nothing left to draw on
    t.setHomeVisible(true);
  }
  {
    VwThumbWheel t;
    t.create(window.form, "short");
  }
  // Here the object goes first: leaving the block must take its widgets along, so the name is no
  // longer found under the form.
  EXPECT_EQ(XtNameToWidget(window.form, "short"), nullptr);
}
