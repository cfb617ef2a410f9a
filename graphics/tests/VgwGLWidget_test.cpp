// The GL widget on a private display: deferred redraws, focus on click,
// stencil, grabbing its picture, overlay drawables, destruction, input codes.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <Xm/PushB.h>

// clang-format off
#include "graphics/GLwMotif.h"
// clang-format on
#include "graphics/VgDrawable.h"
#include "graphics/VgGL.h"
#include "graphics/VgwGLWidget.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"

namespace {

// Reached through the widget's client data by the two plain functions below.
struct Counts {
  int draws = 0;
  int inits = 0;
};

void countDraw(VgwGLWidget*, void* data) { ++static_cast<Counts*>(data)->draws; }
void countInit(VgwGLWidget*, void* data) { ++static_cast<Counts*>(data)->inits; }

// A GL widget filling a window of its own, initialised and idle.
class GLWidgetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(400, 300, "glWindow");
    gl = std::make_unique<VgwGLWidget>();
    // Everything the widget needs at creation is set first: the stencil request, because the
    // visual of an X window is fixed when it is created, and the init callback, because it runs
    // only once.
    gl->setClientData(&counts);
    gl->normal.wantStencil = true;
    gl->normal.setDrawCallback(countDraw);
    gl->normal.setInitCallback(countInit);
    VwArgList args;
    args.attachForm("LRTB");
    gl->create(window->form, "gl", args, &shareCell);
    gl->manage();
    ASSERT_TRUE(pvtest::pumpUntil([this] { return gl->normal.glInitialised; }));
    // The first expose and resize may leave redraws pending; they are finished here so that the
    // tests start from an idle widget.
    settle();
  }
  // The GL widget is a child of the window's form, so it goes first.
  void TearDown() override {
    gl.reset();
    window.reset();
  }
  // Until no redraw is pending.
  void settle() {
    // A state of 0 means that neither a redraw nor its scheduled callback is outstanding.
    pvtest::pumpUntil([this] { return gl->normal.redrawState == 0; });
    pvtest::drain();
  }

  Counts counts;
  GLXContext shareCell = nullptr;
  std::unique_ptr<pvtest::TestWindow> window;
  std::unique_ptr<VgwGLWidget> gl;
};

TEST_F(GLWidgetFixture, FiveRequestsInOneCallbackGiveOneDraw) {
  EXPECT_EQ(counts.inits, 1);
  counts.draws = 0;
  // Runs from the event loop, so the five requests are made before the scheduled redraw has a
  // chance to run and must merge into one.
  pvtest::after(0, [this] {
    for (int i = 0; i < 5; ++i) gl->normal.requestRedraw();
  });
  ASSERT_TRUE(pvtest::pumpUntil([this] { return counts.draws > 0; }));
  // Waits on after the first draw, as a second one would otherwise come too late to be counted.
  settle();
  EXPECT_EQ(counts.draws, 1);
}

TEST_F(GLWidgetFixture, DirectRedrawTakesTheScheduledOneUntilAskedAgain) {
  counts.draws = 0;
  gl->normal.requestRedraw();
  // Draws at once and takes over the request. State 2 then means that the callback is still
  // scheduled but has nothing left to draw, which is why the count remains 1 after settling.
  gl->normal.redraw();
  EXPECT_EQ(counts.draws, 1);
  EXPECT_EQ(gl->normal.redrawState, 2);
  settle();
  EXPECT_EQ(counts.draws, 1);

  gl->normal.requestRedraw();
  gl->normal.redraw();
  // A request made after the direct redraw makes the still scheduled callback draw again: 1
  // before, 1 direct and 1 scheduled make 3.
  gl->normal.requestRedraw();
  settle();
  EXPECT_EQ(counts.draws, 3);
}

TEST_F(GLWidgetFixture, UnmanagedWindowDoesNotDrawItsScheduledRedraw) {
  counts.draws = 0;
  gl->normal.requestRedraw();
  // Unmanaged before the event loop runs, so the pending redraw must end without drawing and still
  // return the state to 0.
  gl->unmanage();
  settle();
  EXPECT_EQ(counts.draws, 0);
  EXPECT_FALSE(gl->isManaged());
}

TEST_F(GLWidgetFixture, StencilIsThere) { EXPECT_TRUE(gl->hasStencil()); }

TEST_F(GLWidgetFixture, FocusPolicyTwoTakesFocusOnlyOnAPlainClick) {
  gl->focusPolicy = 2;
  Widget button = XmCreatePushButton(window->form, const_cast<char*>("other"), nullptr, 0);
  XtManageChild(button);
  pvtest::drain();
  // Focus has to be elsewhere first, or the check that a click leaves it alone would pass for the
  // wrong reason.
  XmProcessTraversal(button, XmTRAVERSE_CURRENT);
  pvtest::drain();
  ASSERT_EQ(XmGetFocusWidget(window->shell), button);

  XEvent e = {};
  e.xbutton.type = ButtonPress;
  e.xbutton.display = XtDisplay(gl->widget());
  e.xbutton.window = XtWindow(gl->widget());
  e.xbutton.button = Button1;
  // Button 3 is already held when button 1 goes down, so this is not a plain click and focus must
  // stay with the push button.
  e.xbutton.state = Button3Mask;
  GLwDrawingAreaCallbackStruct record = {GLwCR_INPUT, &e, 400, 300};
  XtCallCallbacks(gl->widget(), GLwNinputCallback, &record);
  pvtest::drain();
  EXPECT_EQ(XmGetFocusWidget(window->shell), button);

  // The record points at the same event, so clearing the state is enough to turn it into a plain
  // click.
  e.xbutton.state = 0;
  XtCallCallbacks(gl->widget(), GLwNinputCallback, &record);
  pvtest::drain();
  EXPECT_EQ(XmGetFocusWidget(window->shell), gl->widget());
}

TEST_F(GLWidgetFixture, InputReachesTheCallbackAndHandlersInOrder) {
  // Static, since the captureless lambdas cannot hold a reference to a local.
  static std::vector<int> order;
  order.clear();
  gl->setInputCallback([](VgwGLWidget*, void*, XEvent*) { order.push_back(0); });
  static int one = 1;
  gl->addInputHandler([](VgwGLWidget*, void* d, XEvent*) { order.push_back(*static_cast<int*>(d)); }, &one);
  XEvent e = {};
  e.type = KeyPress;
  GLwDrawingAreaCallbackStruct record = {GLwCR_INPUT, &e, 400, 300};
  XtCallCallbacks(gl->widget(), GLwNinputCallback, &record);
  // The single input callback comes first, then the added handler, which gets its own data pointer
  // rather than the widget's client data.
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

// Left half red, right half blue, the top quarter green.
void drawQuadrants(VgwGLWidget& gl) {
  gl.normal.beginDrawing();
  glViewport(0, 0, 400, 300);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  struct Block {
    int x, y, w, h;
    float r, g, b;
  };
  // Clears ignore the viewport but obey the scissor box. Scissor y counts from the bottom, so 225
  // to 299 is the top quarter, and green comes last to cover both colours there.
  for (const Block& b : {Block{0, 0, 200, 300, 1, 0, 0}, Block{200, 0, 200, 300, 0, 0, 1},
                         Block{0, 225, 400, 75, 0, 1, 0}}) {
    glScissor(b.x, b.y, b.w, b.h);
    glClearColor(b.r, b.g, b.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  gl.normal.endDrawing();
}

// Pixel words are bytes A, B, G, R: 0xRRGGBBAA.
uint32_t red() { return 0xFF0000FFu; }
uint32_t blue() { return 0x0000FFFFu; }
uint32_t green() { return 0x00FF00FFu; }

TEST_F(GLWidgetFixture, GrabImageFitsTheWidthAndCentresVertically) {
  // Neither a clear nor a draw callback may run, as a redraw would wipe out the picture painted by
  // hand below.
  gl->normal.clearEnabled = false;
  gl->normal.setDrawCallback(nullptr);
  drawQuadrants(*gl);
  gl->normal.beginDrawing();
  glReadBuffer(GL_BACK);
  VgLRect out;
  // A height of -1 is derived from the widget's shape: 300 * 200 / 400 = 150. Row 0 is the bottom,
  // so green is found at row 140.
  ASSERT_TRUE(gl->grabImage(out, 200, -1));
  EXPECT_EQ(out.width(), 200);
  EXPECT_EQ(out.height(), 150);
  EXPECT_EQ(out.pixel(10, 10), red());
  EXPECT_EQ(out.pixel(190, 10), blue());
  EXPECT_EQ(out.pixel(10, 140), green());

  VgLRect square;
  // The 150 rows of picture are centred in 200, leaving (200 - 150) / 2 = 25 empty rows at each
  // end: 0 to 24 and 175 to 199 stay 0, while 25 and 174 are the first and last picture rows.
  ASSERT_TRUE(gl->grabImage(square, 200, 200));
  EXPECT_EQ(square.height(), 200);
  for (int r : {0, 24, 175, 199}) EXPECT_EQ(square.pixel(100, r), 0u) << "row " << r;
  EXPECT_EQ(square.pixel(10, 25), red());
  EXPECT_EQ(square.pixel(10, 174), green());
  gl->normal.endDrawing();
}

class Marker : public VgDrawable {
 public:
  void draw(bool) override {
    VgSetUnlitColor(0x0000FFFF);  // yellow
    // Pixel centres lie on whole coordinates, so the half-pixel edges cover pixels 10 to 19
    // exactly. The test reads 12 inside and 30 outside.
    glRectf(9.5f, 9.5f, 19.5f, 19.5f);
  }
};

TEST_F(GLWidgetFixture, OverlayDrawableLandsOnItsWindowPixels) {
  gl->normal.rgba = true;
  gl->normal.backgroundColor = 0x00FF0000;  // blue
  Marker marker;
  gl->normal.addOverlayDrawable(&marker);
  EXPECT_TRUE(gl->normal.hasOverlayDrawable(&marker));
  gl->normal.doubleBuffer = false;  // the picture stays where it can be read
  gl->normal.redrawNow();
  gl->normal.beginDrawing();
  glReadBuffer(GL_BACK);
  unsigned char at[4], beside[4];
  glReadPixels(12, 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, at);
  glReadPixels(30, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, beside);
  gl->normal.endDrawing();
  EXPECT_EQ(at[0], 255);
  EXPECT_EQ(at[1], 255);
  EXPECT_EQ(at[2], 0);
  EXPECT_EQ(beside[2], 255);
  // The marker is a local while the widget belongs to the fixture, so it must leave the list
  // before the test returns. Removal hands back the pointer, or null once it is no longer listed.
  EXPECT_EQ(gl->normal.removeOverlayDrawable(&marker), &marker);
  EXPECT_EQ(gl->normal.removeOverlayDrawable(&marker), nullptr);
}

TEST_F(GLWidgetFixture, DestroyingTheCurrentWidgetLeavesNothingCurrent) {
  gl->normal.requestRedraw();
  // Deliberately left open: the widget is destroyed with a redraw pending and its context current,
  // and destruction has to clear both.
  gl->normal.beginDrawing();
  EXPECT_EQ(VgDrawingArea::current, &gl->normal);
  XtDestroyWidget(gl->widget());
  pvtest::drain();
  EXPECT_EQ(VgDrawingArea::current, nullptr);
  EXPECT_EQ(glXGetCurrentContext(), nullptr);
  EXPECT_EQ(gl->widget(), nullptr);
  EXPECT_EQ(gl->normal.redrawState, 0);
  // No endDrawing matched the beginDrawing above, and the depth is static, so it is reset by hand
  // to keep later tests from starting nested.
  VgDrawingArea::nestingDepth = 0;
}

TEST(VgwInputCodes, ModifierButtonAndStateTables) {
  struct Key {
    KeySym sym;
    int code;
  };
  // Left and right Shift and Control have codes of their own, Meta and Alt share one on each side,
  // and the lock keys count as no modifier, like an ordinary letter.
  for (const Key& k : {Key{XK_Shift_L, 6}, Key{XK_Shift_R, 5}, Key{XK_Control_L, 4}, Key{XK_Control_R, 3},
                       Key{XK_Meta_L, 2}, Key{XK_Alt_L, 2}, Key{XK_Meta_R, 1}, Key{XK_Alt_R, 1},
                       Key{XK_Caps_Lock, 0}, Key{XK_Shift_Lock, 0}, Key{XK_a, 0}})
    EXPECT_EQ(VgwModifierKeyCode(k.sym), k.code) << k.sym;
  struct Button {
    unsigned button;
    int code;
  };
  // Button5 shares code 3 with Button3.
  for (const Button& b : {Button{Button1, 1}, Button{Button2, 2}, Button{Button3, 3}, Button{Button5, 3}}) {
    XButtonEvent e = {};
    e.button = b.button;
    EXPECT_EQ(VgwButtonCode(&e), b.code);
  }
  struct State {
    unsigned state;
    int flags;
  };
  // Each mask adds its own bits, so combined states give the combined flags; Lock adds none, and
  // Caps Lock therefore does not alter how a click is read.
  for (const State& s : {State{Button1Mask, 0x01}, State{Button2Mask, 0x02}, State{Button4Mask, 0x04},
                         State{Button5Mask | Mod1Mask, 0x0C}, State{ControlMask | ShiftMask, 0x30},
                         State{LockMask, 0}})
    EXPECT_EQ(VgwEventStateFlags(s.state), s.flags) << s.state;
}

}  // namespace
