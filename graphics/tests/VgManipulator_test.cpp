// Handles: the framework's routing and geometry, the rotation handle and
// the translate handle, headless against known pick matrices and drawn in a
// pbuffer; the Motif handler on a real GL widget.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/VgAxesManip.h"
#include "graphics/VgGL.h"
#include "graphics/VgRotHandle.h"
#include "graphics/VgwGLWidget.h"
#include "graphics/VgwManipHandler.h"
#include "graphics/tests/GlTestSupport.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace {

// A view straight down -z: local [-span, span] fills a viewport of side px.
void lookDownZ(VgManipulator& m, float span, int px) {
  // Scaling by 1 / span brings local x and y into -1..1; z gets a range of 100 to either side.
  VtCoordSystem ortho;
  ortho.m[0][0] = 1 / span;
  ortho.m[1][1] = 1 / span;
  ortho.m[2][2] = -1 / 100.0f;
  VtCoordSystem pick = m.transform();
  pick *= ortho;
  VtCoordSystem full;
  // Points are row vectors, so the handle's own transform comes first and the projection after it.
  // The transform is taken at this moment: a test that turns the handle has to do so before
  // calling this.
  VtCoordSystemMultiply(full, m.transform(), ortho);
  m.capturePickMatrix(full, px, px);
}

// Window position of a local point.
void windowOf(const VgManipulator& m, const VtPoint& p, int& x, int& y) {
  float fx, fy, d;
  m.project(p, fx, fy, d);
  // Hit tests take whole pixels, so the position can be off by up to half a pixel from the exact
  // point.
  x = int(std::lround(fx));
  y = int(std::lround(fy));
}

// A manipulator with a fixed hit depth that counts what it is asked.
class Probe : public VgManipulator {
 public:
  explicit Probe(float depth) : depth_(depth) {}
  // The same depth wherever the pointer is, so the routing depends on the depths and the order of
  // adding alone.
  float hitTest(int, int) override { return depth_; }
  void beginDrag() override { ++begins; }
  void drag(int x, int y) override {
    ++drags;
    lastX = x;
    lastY = y;
  }
  void release() override { ++releases; }
  int begins = 0, drags = 0, releases = 0, lastX = 0, lastY = 0;

 private:
  float depth_;
};

TEST(VgManipHandler, PressRoutingAndModifiers) {
  VgManipHandler h;
  static int changes;
  changes = 0;
  h.setChangeCallback([](VgManipHandler*, void*) { ++changes; }, nullptr);
  // The smallest depth wins, so far loses although it is added first. The other two tie at 0.5,
  // and the one added earlier gets the press.
  Probe first(0.5f), second(0.5f), far(0.9f);
  h.addManipulator(&far);
  h.addManipulator(&first);
  h.addManipulator(&second);
  EXPECT_TRUE(first.active);
  h.buttonPress(1, 1, 0);
  EXPECT_EQ(h.current(), &first);
  h.drag(3, 4);
  EXPECT_EQ(first.drags, 1);
  h.buttonRelease();
  EXPECT_EQ(first.releases, 1);
  EXPECT_EQ(h.current(), nullptr);
  // Press, drag and release report one change apiece.
  EXPECT_EQ(changes, 3);

  h.buttonPress(1, 1, 0x20);  // Shift: refused by every probe
  EXPECT_EQ(h.current(), nullptr);
  // The refused press still reports a change, but the drag and release after it do nothing, as no
  // manipulator is current.
  EXPECT_EQ(changes, 4);
  h.drag(1, 1);
  h.buttonRelease();
  EXPECT_EQ(changes, 4);

  // A disabled manipulator is passed over, so the press goes to the other one at the same depth.
  first.enabled = false;
  h.buttonPress(1, 1, 0);
  EXPECT_EQ(h.current(), &second);
  // Removing the manipulator that is being dragged also clears current, which would otherwise
  // point to one the handler no longer knows.
  h.removeManipulator(&second);
  EXPECT_EQ(h.current(), nullptr);
  EXPECT_FALSE(second.active);
  EXPECT_FALSE(h.contains(&second));
}

TEST(VgManipulatorFrame, PositionTransformAndProjection) {
  Probe m(0);
  m.setPosition(VtPoint(1, 0, 0));
  // Despite the name, the call adds to the position: two moves of 1 end at x = 2.
  m.setPosition(VtPoint(1, 0, 0));
  EXPECT_EQ(m.position().x, 2);
  m.rotateZ(0.5f);
  EXPECT_EQ(m.position().x, 2);  // the translation row stays
  EXPECT_NEAR(m.rotation().row[0].x, std::cos(0.5f), 1e-6);
  // Turning back by the same angle about the same axis has to undo the rotation.
  m.rotateAbout(VtPoint(0, 0, 1), -0.5f);
  EXPECT_NEAR(m.rotation().row[0].x, 1, 1e-6);

  // unproject(project(p)) over perspective and orthographic views.
  struct View {
    float n, f, w;
  };
  for (const View& v : {View{1, 100, 0.5f}, View{0.1f, 3600, 0.41421f}, View{5, 50, 2}}) {
    // Filled with zeros and not the identity, because a perspective matrix needs 0 in its last
    // diagonal element, which is not set below.
    VtCoordSystem frustum(0.0f);
    frustum.m[0][0] = v.n / v.w;
    frustum.m[1][1] = v.n / v.w;
    frustum.m[2][2] = -(v.f + v.n) / (v.f - v.n);
    // Puts -z into w, so that the division by w makes distant things smaller.
    frustum.m[2][3] = -1;
    frustum.m[3][2] = -2 * v.f * v.n / (v.f - v.n);
    VtCoordSystem view;
    // Moves the scene 20 units away, which leaves the points below 17 to 25 units in front of the
    // eye and inside all three depth ranges.
    view.m[3][2] = -20;
    VtCoordSystem pick;
    VtCoordSystemMultiply(pick, view, frustum);
    m.capturePickMatrix(pick, 640, 480);
    for (const VtPoint& p : {VtPoint(0, 0, 0), VtPoint(1, -2, 3), VtPoint(-4, 1, -5)}) {
      float x, y, d;
      // The depth has to go back into unproject with x and y; without it the pixel would stand for
      // a whole line of points.
      m.project(p, x, y, d);
      const VtPoint back = m.unproject(x, y, d);
      EXPECT_NEAR(back.x, p.x, 1e-3);
      EXPECT_NEAR(back.y, p.y, 1e-3);
      EXPECT_NEAR(back.z, p.z, 1e-3);
    }
  }
}

TEST(VgRotHandle, PicksRingsOnlyNearTheirPlanes) {
  VgRotHandle r;
  lookDownZ(r, 20, 400);
  int x, y;
  // The rings have radius 12, so a point at 14 is outside the ball, and 2.0 is the answer for a
  // miss.
  windowOf(r, VtPoint(14, 0, 0), x, y);
  EXPECT_EQ(r.hitTest(x, y), 2.0f);

  // Seen along z, the y ring is a flat line at y = 0. The test compares the distance from the
  // ring's plane with the radius: 0.5 / 12 = 0.042 picks the ring.
  windowOf(r, VtPoint(6, 0.5f, 0), x, y);  // |y| / radius = 0.042
  ASSERT_LT(r.hitTest(x, y), 2.0f);
  r.beginDrag();
  EXPECT_EQ(r.pickedAxis, 1);
  r.release();
  windowOf(r, VtPoint(6, 1.0f, 0), x, y);  // 0.083: off the ring
  r.hitTest(x, y);
  r.beginDrag();
  // A hit on the ball away from the rings gives no axis and turns the handle freely.
  EXPECT_EQ(r.pickedAxis, -1);
  EXPECT_TRUE(r.freeDrag);
  r.release();

  // The spot that picked the y ring before now falls through to a free drag. The x ring is still
  // on, but 6 / 12 is far from its plane.
  r.axisEnabled[1] = r.axisEnabled[2] = false;
  windowOf(r, VtPoint(6, 0.5f, 0), x, y);
  r.hitTest(x, y);
  r.beginDrag();
  EXPECT_EQ(r.pickedAxis, -1);
  EXPECT_TRUE(r.freeDrag);
}

TEST(VgRotHandle, RingDragTurnsByTheSweptArc) {
  VgRotHandle r;
  lookDownZ(r, 20, 4000);  // 100 pixels per unit
  int x, y;
  windowOf(r, VtPoint(0, 6, 0), x, y);
  r.hitTest(x, y);
  r.beginDrag();
  ASSERT_EQ(r.pickedAxis, 0);
  // Along the ring's tangent (0, -0.866, 0.5): 1.04 units down on screen is
  // an arc of 1.2 at radius 12.
  r.drag(x, y - 104);
  r.release();
  const VtMatrix3 m = r.rotation();
  // An arc of 1.2 at radius 12 is 1.2 / 12 = 0.1 radian. The minimum guards acos against a cosine
  // that rounding has pushed above 1, which would give NaN.
  EXPECT_NEAR(std::acos(std::min(1.0f, m.row[1].y)), 0.1f, 1e-3);
  // Turning about x leaves the x axis where it was.
  EXPECT_NEAR(m.row[0].x, 1, 1e-6);
}

TEST(VgRotHandle, FreeDragBackToItsStartLeavesNoRotation) {
  VgRotHandle r;
  lookDownZ(r, 20, 400);
  int x, y;
  // 5 / 12 = 0.42 from the planes of the x and y rings and further from that of z, so no ring is
  // picked.
  windowOf(r, VtPoint(5, 5, 0), x, y);
  r.hitTest(x, y);
  r.beginDrag();
  ASSERT_TRUE(r.freeDrag);
  r.drag(x + 10, y);
  EXPECT_LT(r.rotation().row[0].x, 0.9999f);
  // The turn has to follow from where the pointer is, not from the path it took, so going back to
  // the start removes it within rounding.
  r.drag(x, y);
  r.release();
  const VtMatrix3 m = r.rotation();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.row[i][j], i == j ? 1 : 0, 1e-5);
}

TEST(VgAxesManip, CentreSquareWinsAndShaftsHaveAWideHitRadius) {
  VgAxesManip a;
  lookDownZ(a, 20, 400);
  int x, y;
  windowOf(a, VtPoint(0.2f, 0, 0), x, y);  // on the x shaft and inside the square
  ASSERT_LT(a.hitTest(x, y), 2.0f);
  // A hit with no axis means the centre square, which moves the handle in the view plane and comes
  // before the shaft under the same pixel.
  EXPECT_EQ(a.state().pickedAxis, -1);
  windowOf(a, VtPoint(0.3f, 5, 0), x, y);  // 0.03 L from the y shaft
  ASSERT_LT(a.hitTest(x, y), 2.0f);
  EXPECT_EQ(a.state().pickedAxis, 1);
  windowOf(a, VtPoint(5, 5, 0), x, y);
  EXPECT_EQ(a.hitTest(x, y), 2.0f);
}

TEST(VgAxesManip, TranslateDragFollowsTheRotatedAxis) {
  VgAxesManip a;
  // Turned before the pick matrix is captured, so that the matrix holds the rotation.
  a.rotateZ(0.5236f);  // 30 degrees
  lookDownZ(a, 20, 400);
  int x, y;
  windowOf(a, VtPoint(5, 0, 0), x, y);
  ASSERT_LT(a.hitTest(x, y), 2.0f);
  ASSERT_EQ(a.state().pickedAxis, 0);
  a.beginDrag();
  // The pointer moves at 45 degrees, yet the handle may slide only along its own x axis at 30, so
  // y / x has to be tan(30 degrees).
  a.drag(x + 30, y + 30);
  a.release();
  const VtPoint p = a.position();
  // Makes sure the handle moved before its coordinates are divided.
  ASSERT_GT(p.length(), 0.5f);
  EXPECT_NEAR(p.y / p.x, std::tan(0.5236f), 1e-3);  // along the handle's x axis
}

TEST(VgAxesManip, ScaleModeClampsAndUniformScalesAllAxes) {
  struct Scaled : VgAxesManip {
    // Records the last factors reported, since the drag hands them out through this hook.
    void scaleChanged(float sx, float sy, float sz) override { last = {sx, sy, sz}; }
    std::vector<float> last;
  };
  Scaled a;
  a.setMode(2);
  a.setAxisLength(2);
  a.setMinScale(0.1f);
  a.setMaxScale(5);
  lookDownZ(a, 20, 400);
  int x, y;
  windowOf(a, VtPoint(2, 0, 0), x, y);
  ASSERT_LT(a.hitTest(x, y), 2.0f);
  ASSERT_EQ(a.state().pickedAxis, 0);
  a.beginDrag();
  int fx, fy;
  windowOf(a, VtPoint(19, 0, 0), fx, fy);
  // The factor is 1 plus the distance over the axis length: from 2 to 19 is 1 + 17 / 2 = 9.5, held
  // at the maximum of 5. The other two axes stay at 1.
  a.drag(fx, fy);
  EXPECT_FLOAT_EQ(a.last[0], 5);
  EXPECT_FLOAT_EQ(a.last[1], 1);
  a.release();
  // Releasing sets the handle's own scale back to 1, so the next drag starts afresh.
  EXPECT_FLOAT_EQ(a.state().scale[0], 1);

  Scaled u;
  u.setMode(2);
  u.setUniformScale(true);
  lookDownZ(u, 20, 400);
  windowOf(u, VtPoint(10, 0, 0), x, y);
  ASSERT_LT(u.hitTest(x, y), 2.0f);
  u.beginDrag();
  windowOf(u, VtPoint(11, 0, 0), fx, fy);  // 0.1 L
  u.drag(fx, fy);
  // The vector is empty until the hook runs, and the loop below would then check nothing.
  ASSERT_EQ(u.last.size(), 3u);
  // 1 + 1 / 10 = 1.1, passed to all three axes although only x was dragged.
  for (float s : u.last) EXPECT_NEAR(s, 1.1f, 1e-5);
}

TEST(VgAxesManip, DisabledHandleIsNeverPicked) {
  VgManipHandler h;
  VgAxesManip a;
  a.enabled = false;
  lookDownZ(a, 20, 400);
  h.addManipulator(&a);
  int x, y;
  // The middle of the centre square, where an enabled handle would take the press.
  windowOf(a, VtPoint(0, 0, 0), x, y);
  h.buttonPress(x, y, 0);
  EXPECT_EQ(h.current(), nullptr);
}

// ---- Drawn ----

class VgHandlesGL : public pvtest::PBufferFixture {
 protected:
  void lookDown(float span) {
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    VgOrtho(-span, span, -span, span, -100, 100);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
  }
  // Some pixel within two of (x, y) has the colour.
  bool colourNear(int x, int y, int r, int g, int b) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        unsigned char p[4];
        readRGBA(x + dx, y + dy, p);
        if (rgbNear(p, r, g, b, 4)) return true;
      }
    return false;
  }
  // The lit column furthest right on row y.
  int rightmostLit(int y) {
    std::vector<unsigned char> row(kWidth * 4);
    glFinish();
    glReadPixels(0, y, kWidth, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    // Searches from the right edge; -1 means that the row is dark.
    for (int x = kWidth - 1; x >= 0; --x)
      if (row[4 * x] > 40 || row[4 * x + 1] > 40 || row[4 * x + 2] > 40) return x;
    return -1;
  }
};

TEST_F(VgHandlesGL, RingsShowTheirColoursAndThePickedRingIsYellow) {
  lookDown(16);
  VgRotHandle r;  // radius 12 of 16: the z ring is a circle of 24 pixels
  r.draw(true);
  // 24 / sqrt(2) is about 17, so the ring crosses the diagonal near (49, 49), within the two
  // pixels that colourNear allows.
  EXPECT_TRUE(colourNear(48, 48, 170, 170, 255));  // the z ring, at 45 degrees
  EXPECT_TRUE(colourNear(32, 32 + 6, 255, 170, 170));  // the x ring seen edge-on
  EXPECT_TRUE(colourNear(32 + 6, 32, 170, 255, 170));  // the y ring seen edge-on
  glClear(GL_COLOR_BUFFER_BIT);
  r.pickedAxis = 2;
  r.draw(true);
  EXPECT_TRUE(colourNear(48, 48, 255, 255, 0));
  // The picked ring must lose its own colour, not just have yellow beside it.
  EXPECT_FALSE(colourNear(48, 48, 170, 170, 255));
  r.pickedAxis = -1;
}

TEST_F(VgHandlesGL, ScreenSizedRingsKeepTheirPixelSizeWhenZooming) {
  VgRotHandle r;
  r.screenSize = 0.5f;
  lookDown(16);
  r.draw(true);
  const int wide = rightmostLit(32);
  // A ring with a fixed radius of 12 would shrink here from 24 pixels to 12 * 32 / 40, about 10.
  lookDown(40);
  r.draw(true);
  const int zoomed = rightmostLit(32);
  // Rules out two dark rows, which would both give -1 and so count as equal.
  EXPECT_GT(wide, 40);
  EXPECT_NEAR(wide, zoomed, 1);
}

TEST_F(VgHandlesGL, ThinArrowWithoutHeadIsOneLine) {
  VgSetPixelProjection(-0.5f, kWidth - 0.5f, -0.5f, kHeight - 0.5f);
  VgLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  VgSetUnlitColor(0xFFFFFF);
  VgArrow arrow;
  arrow.start = VtPoint(10, 10, 0);
  // The line runs from x = 10 to 40, so 11, 25 and 38 are on it and 45 is past its end. Rows 9 and
  // 11 stay dark, which shows a width of one pixel.
  arrow.vector = VtPoint(30, 0, 0);
  arrow.lineWidth = 1;
  arrow.draw();
  unsigned char p[4];
  for (int x : {11, 25, 38}) {
    readRGBA(x, 10, p);
    EXPECT_EQ(p[0], 255) << x;
  }
  readRGBA(45, 10, p);
  EXPECT_EQ(p[0], 0);
  readRGBA(25, 11, p);
  EXPECT_EQ(p[0], 0);
  readRGBA(25, 9, p);
  EXPECT_EQ(p[0], 0);
}

TEST_F(VgHandlesGL, DisabledTranslateHandleIsGrey) {
  lookDown(16);
  VgAxesManip a;
  a.setMode(2);  // line shafts: the solid ones are below a pixel wide at this zoom
  a.enabled = false;
  a.draw(true);
  EXPECT_TRUE(colourNear(32 + 6, 32, 127, 127, 127));  // on the x shaft
  EXPECT_FALSE(colourNear(32 + 6, 32, 227, 0, 0));
  // The same spot turns red once the handle is enabled, so the grey came from the flag.
  a.enabled = true;
  glClear(GL_COLOR_BUFFER_BIT);
  a.draw(true);
  EXPECT_TRUE(colourNear(32 + 6, 32, 227, 0, 0));
}

// ---- The Motif handler ----

struct Counting : VgManipulator {
  // Depth 0 wherever the pointer is, so a press of button 1 takes hold of it.
  float hitTest(int, int) override { return 0; }
  void beginDrag() override {}
  void drag(int x, int y) override {
    ++drags;
    lastX = x;
    lastY = y;
  }
  void release() override { ++releases; }
  int drags = 0, releases = 0, lastX = -1, lastY = -1;
};

class VgwManipHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(200, 100, "manipWindow");
    VwArgList args;
    args.attachForm("LRTB");
    gl.create(window->form, "gl", args, &cell);
    gl.manage();
    // GL comes up only while events are handled, so the queue is pumped until the widget has its
    // context.
    ASSERT_TRUE(pvtest::pumpUntil([this] { return gl.normal.glInitialised; }));
  }
  XEvent event(int type, int x, int y, unsigned button = Button1) {
    XEvent e = {};
    e.type = type;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = button;
    return e;
  }
  GLXContext cell = nullptr;
  std::unique_ptr<pvtest::TestWindow> window;
  // Declared after the window, so it is destroyed before the window that holds its X widget.
  VgwGLWidget gl;
};

TEST_F(VgwManipHandlerTest, MotionIsCoalescedToOneDragPerIdleTurn) {
  VgwManipHandler h;
  Counting m;
  h.addManipulator(&m);
  h.attach(&gl);
  XEvent press = event(ButtonPress, 5, 90);
  h.handleEvent(&press);
  ASSERT_EQ(h.current(), &m);
  // Motion events only store the newest position and queue one idle call. Twenty of them sent
  // without returning to the event loop therefore make a single drag, with the last x, 10 + 19 =
  // 29.
  for (int i = 0; i < 20; ++i) {
    XEvent motion = {};
    motion.type = MotionNotify;
    motion.xmotion.x = 10 + i;
    motion.xmotion.y = 20;
    h.handleEvent(&motion);
  }
  ASSERT_TRUE(pvtest::pumpUntil([&h] { return !h.isPending(); }));
  EXPECT_EQ(m.drags, 1);
  EXPECT_EQ(m.lastX, 29);
  // X counts y down from the top and the manipulators count it up from the bottom, so 20 becomes
  // height - 20.
  EXPECT_EQ(m.lastY, gl.normal.height - 20);

  XEvent other = event(ButtonPress, 5, 5, Button2);
  h.handleEvent(&other);
  XEvent key = {};
  key.type = KeyPress;
  h.handleEvent(&key);  // ends the drag like a release
  // Release has run once by now, over the button 2 press and the key press together.
  EXPECT_EQ(m.releases, 1);
  EXPECT_EQ(h.current(), nullptr);
  h.handleEvent(&other);
  EXPECT_EQ(h.current(), nullptr);  // button 2 does nothing here
}

TEST_F(VgwManipHandlerTest, DeletingTheHandlerRemovesItsQueuedDrag) {
  auto h = std::make_unique<VgwManipHandler>();
  Counting m;
  h->addManipulator(&m);
  h->attach(&gl);
  XEvent press = event(ButtonPress, 5, 5);
  h->handleEvent(&press);
  XEvent motion = {};
  motion.type = MotionNotify;
  h->handleEvent(&motion);
  ASSERT_TRUE(h->isPending());
  // The motion has left an idle call in the toolkit's queue that refers to the handler. It must be
  // gone before the handler is deleted, or the event loop would call into freed memory.
  h->detach();
  h.reset();
  // Runs what is still queued; a call left behind would show up here as a drag.
  pvtest::drain();
  EXPECT_EQ(m.drags, 0);
}

}  // namespace
