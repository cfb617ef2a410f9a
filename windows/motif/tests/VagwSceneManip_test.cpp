// The 3-D viewer widget under Xvfb: the viewport, the view-mode popup and
// what blocks it, input translation, the modifiers reported at the window
// border, the drag cursors, drawing a box model read back by pixels, and the
// pixel ray of the dialogs' scene helpers.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "windows/motif/VagwSceneManip.h"

#include <GL/gl.h>
#include <X11/keysym.h>
#include <Xm/RowColumn.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "animation/Vag_BodyElement.h"
#include "graphics/VgRect.h"
#include "model/VaMaterial.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"
#include "windows/motif/VagSceneHelpers.h"
#include "windows/motif/tests/BoxBodies.h"

namespace {

// Records what reaches the manipulator, then lets it act.
class RecordingViewer : public VagwSceneManip {
 public:
  // The meaning of a and b depends on what: button and state for "press" and "release", key and
  // state for "key", mode and notify (1 or 0) for "mode".
  struct Call {
    std::string what;
    int a, b;
  };
  // The call is logged before it is forwarded. If the manipulator calls another recorded method
  // while handling it, calls[0] is still the call that came first.
  void buttonPress(int button, int state, int x, int y) override {
    calls.push_back({"press", button, state});
    VagSceneManip::buttonPress(button, state, x, y);
  }
  void buttonRelease(int button, int state, int x, int y) override {
    calls.push_back({"release", button, state});
    VagSceneManip::buttonRelease(button, state, x, y);
  }
  void keyPress(int key, int state) override {
    calls.push_back({"key", key, state});
    VagSceneManip::keyPress(key, state);
  }
  void setMouseMode(int mode, bool notify) override {
    calls.push_back({"mode", mode, notify ? 1 : 0});
    VagSceneManip::setMouseMode(mode, notify);
  }
  std::vector<Call> calls;
};

// A body of one box, half edge 30, about the origin, in a plain colour.
struct BoxModel {
  // Builds a two-body tree, with body 0 as the parent and body 1 carrying the box. The material is
  // deleted by the destructor, so a BoxModel has to outlive its use by any viewer.
  BoxModel() {
    material = VagPrimaryMaterial(0);
    material->plainColor = 0x2080E0;
    for (int id = 0; id < 2; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      model.bodies.append(b);
    }
    VagBody& box = *model.bodies[1];
    // The link is set in both directions by hand, parent pointer and child list, and the two must
    // agree.
    box.parentBody = model.bodies[0];
    model.bodies[0]->children.append(&box);
    // The list holds two bodies but the count is 1: the parent at index 0 is left out of it.
    model.bodyCount = 1;
    addBoxFaces(box, VtPoint(0, 0, 0), 30, material);
    box.classifyTree();
    anim.setModel(&model);
    anim.showSkin = true;
  }
  ~BoxModel() { delete material; }
  // anim is given the address of model, so model is declared first and destroyed last.
  VagGraphicModel model;
  VagAnim anim;
  VagMaterial* material = nullptr;
};

class VagwSceneManipTest : public ::testing::Test {
 protected:
  // The window is made only after the display check has passed. Its 408 x 308 pixels less 4 on
  // each side leave 400 x 300 for drawing, the size that the viewport, pixel and ray tests count
  // on.
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    // The frame around the drawing area takes 4 pixels on each side.
    window = std::make_unique<pvtest::TestWindow>(408, 308, "viewerWindow");
  }
  // The viewer stores plain pointers to its children. A test that stops at a failed ASSERT skips
  // its own removeChild, and its local model is gone by now, so the list is emptied before the
  // viewer is destroyed.
  void TearDown() override {
    viewer.children.clear();
    VagMaterial::endCurrent();
  }
  // Creates the viewer and waits until GL is initialised. Settings that act during creation or the
  // first drawing, such as buttonNavigation or initGLHook, have to be made before this call. A
  // failed ASSERT in here leaves only this function, not the test that called it.
  void build(bool withPopup = true) {
    VwArgList args;
    args.attachForm("LRTB");
    viewer.create(window->form, "viewer", args, nullptr, withPopup);
    viewer.manage();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return viewer.glWidget.normal.glInitialised; }));
    pvtest::drain();
  }
  // Makes a button event at a fixed point inside the 400 x 300 view. It needs a built viewer,
  // because the window id exists only once the widget is realized. Fields not set here stay zero.
  XEvent buttonEvent(int type, unsigned button, unsigned state) {
    XEvent e = {};
    e.type = type;
    e.xbutton.display = XtDisplay(viewer.glWidget.widget());
    e.xbutton.window = XtWindow(viewer.glWidget.widget());
    e.xbutton.button = button;
    e.xbutton.state = state;
    e.xbutton.x = 100;
    e.xbutton.y = 80;
    e.xbutton.same_screen = True;
    return e;
  }
  // Enter and leave events for pointerEntered and pointerLeft, which here depend on the type and
  // the modifier state.
  XEvent crossingEvent(int type, unsigned state) {
    XEvent e = {};
    e.type = type;
    e.xcrossing.display = XtDisplay(viewer.glWidget.widget());
    e.xcrossing.window = XtWindow(viewer.glWidget.widget());
    e.xcrossing.state = state;
    return e;
  }
  // A Motif popup menu is posted by managing it, so being managed is taken as being shown.
  bool popupShown() const { return viewer.popupMenu && XtIsManaged(viewer.popupMenu); }
  void hidePopup() {
    if (popupShown()) XtUnmanageChild(viewer.popupMenu);
    pvtest::drain();
  }

  // Declared before the viewer, so the viewer is destroyed while its parent window still exists.
  std::unique_ptr<pvtest::TestWindow> window;
  RecordingViewer viewer;
};

TEST_F(VagwSceneManipTest, ViewportAndProjectionFollowTheWidget) {
  build();
  int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  // Both ends of the viewport are inclusive: 400 columns run from 0 to 399 and 300 rows from 0 to
  // 299.
  viewer.getViewport(x0, x1, y0, y1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 399);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(y1, 299);
  EXPECT_FALSE(viewer.usesOrthographicView());
  viewer.orthoMode = 1;
  EXPECT_TRUE(viewer.usesOrthographicView());
  // One configuration: the manipulator's Z-up turns the GL widget's flag.
  viewer.setZUp();
  // The cast names the base class whose zup is meant, so this reads the GL widget's flag and not
  // the manipulator's own setting.
  EXPECT_EQ(static_cast<VgwGLXWidget&>(viewer).zup, 1);
  viewer.setYUp();
  EXPECT_EQ(static_cast<VgwGLXWidget&>(viewer).zup, 0);
}

TEST_F(VagwSceneManipTest, ButtonThreePostsTheModePopup) {
  build();
  ASSERT_NE(viewer.popupMenu, nullptr);
  EXPECT_STREQ(XtName(viewer.popupMenu), "popupMenu");
  WidgetList kids = nullptr;
  Cardinal count = 0;
  // XmNchildren hands out the menu's own array, in order of creation here. It must not be freed or
  // kept once the menu changes.
  XtVaGetValues(viewer.popupMenu, XmNchildren, &kids, XmNnumChildren, &count, nullptr);
  std::vector<std::string> names;
  for (Cardinal i = 0; i < count; ++i) names.push_back(XtName(kids[i]));
  EXPECT_EQ(names,
            (std::vector<std::string>{"tumbleBtn", "trackBtn", "twistBtn", "sep1", "panTiltBtn", "rollBtn"}));

  XEvent press = buttonEvent(ButtonPress, Button3, 0);
  // Dispatched through Xt, so the event handlers installed on the drawing widget are tested as
  // well, not just the viewer's input method.
  XtDispatchEvent(&press);
  EXPECT_TRUE(popupShown());
  hidePopup();

  struct Case {
    const char* what;
    unsigned state;
  };
  // X reports in state what was held before the event. Button1Mask on a press of button 3
  // therefore means that button 1 was already down.
  const Case blocked[] = {{"Shift", ShiftMask},
                          {"Control", ControlMask},
                          {"Alt", Mod1Mask},
                          {"button 1", Button1Mask},
                          {"button 2", Button2Mask}};
  for (const Case& c : blocked) {
    viewer.calls.clear();
    XEvent e = buttonEvent(ButtonPress, Button3, c.state);
    XtDispatchEvent(&e);
    EXPECT_FALSE(popupShown()) << c.what;
    // An ASSERT, since the next lines read calls[0], which does not exist in an empty log.
    ASSERT_FALSE(viewer.calls.empty()) << c.what;
    EXPECT_EQ(viewer.calls[0].what, "press") << c.what;
    EXPECT_EQ(viewer.calls[0].a, 3) << c.what;
    hidePopup();
    // Ends the press so that the next case does not start with button 3 still down. A release
    // carries its own button in state, because the button was held just before it; hence the added
    // Button3Mask.
    XEvent r = buttonEvent(ButtonRelease, Button3, c.state | Button3Mask);
    viewer.input(&r);
  }
}

TEST_F(VagwSceneManipTest, PanTiltSetsModeThreeWithNotification) {
  build();
  // The lambda below captures nothing, so it can only reach a static variable. A static keeps its
  // value when the test is repeated in one process, so it is cleared by hand.
  static int notified;
  notified = 0;
  // A notified change adds 1 and a silent one adds 100, so a total of 1 means exactly one call,
  // with notify set.
  viewer.modeChanged = [](VagSceneManip*, void*, bool notify) { notified += notify ? 1 : 100; };
  Widget panTilt = XtNameToWidget(viewer.popupMenu, "panTiltBtn");
  ASSERT_NE(panTilt, nullptr);
  XtCallCallbacks(panTilt, XmNactivateCallback, nullptr);
  // Exactly one recorded call: choosing the entry must not set the mode twice.
  ASSERT_EQ(viewer.calls.size(), 1u);
  EXPECT_EQ(viewer.calls[0].what, "mode");
  EXPECT_EQ(viewer.calls[0].a, 3);
  EXPECT_EQ(viewer.calls[0].b, 1);
  EXPECT_EQ(viewer.mouseMode, 3);
  EXPECT_EQ(notified, 1);
}

TEST_F(VagwSceneManipTest, NoPopupWithAltButtonNavigation) {
  // Set before build, because the flag decides whether the popup is created at all. build still
  // asks for a popup, and the navigation flag overrides that.
  viewer.buttonNavigation = true;
  build();
  EXPECT_EQ(viewer.popupMenu, nullptr);
  XEvent press = buttonEvent(ButtonPress, Button3, 0);
  XtDispatchEvent(&press);
  // With no popup to post, the press of button 3 goes on to the manipulator.
  EXPECT_FALSE(viewer.calls.empty());
}

TEST_F(VagwSceneManipTest, KeysArriveAsModifierCodes) {
  build();
  Display* dpy = XtDisplay(viewer.glWidget.widget());
  struct Case {
    KeySym sym;
    int code;
  };
  // An ordinary key arrives as code 0, and only the modifier keys have codes of their own: 6 for
  // Shift and 3 for Control. ShiftMask in the event's state arrives as 0x20, so the manipulator
  // does not see X's own mask bits.
  for (const Case& c : {Case{XK_a, 0}, Case{XK_Shift_L, 6}, Case{XK_Control_R, 3}}) {
    viewer.calls.clear();
    XEvent e = {};
    e.type = KeyPress;
    e.xkey.display = dpy;
    e.xkey.window = XtWindow(viewer.glWidget.widget());
    e.xkey.keycode = XKeysymToKeycode(dpy, c.sym);
    e.xkey.state = ShiftMask;
    // Keycode 0 means that the display's keyboard map lacks the key, in which case the test would
    // say nothing about the viewer.
    ASSERT_NE(e.xkey.keycode, 0u);
    viewer.input(&e);
    ASSERT_EQ(viewer.calls.size(), 1u) << c.sym;
    EXPECT_EQ(viewer.calls[0].what, "key");
    EXPECT_EQ(viewer.calls[0].a, c.code) << c.sym;
    EXPECT_EQ(viewer.calls[0].b, 0x20) << c.sym;
  }
}

TEST_F(VagwSceneManipTest, ModifiersHeldAtTheBorderAreReported) {
  build();
  // Static for the callbacks without captures, and cleared because it outlives one run of the
  // test.
  static std::vector<std::string> log;
  log.clear();
  viewer.altKeyChanged = [](VagSceneManip*, int pressed, void*) {
    log.push_back("alt" + std::to_string(pressed));
  };
  viewer.ctrlKeyChanged = [](VagSceneManip*, int pressed, void*) {
    log.push_back("ctrl" + std::to_string(pressed));
  };
  struct Case {
    const char* what;
    bool navigation, button1;
    int type;
    unsigned state;
    std::vector<std::string> expected;
  };
  // Leaving reports a held modifier as released, although the event's state still has its bit set.
  // With navigation on, Alt is not reported but Control is. While button 1 is down neither is, and
  // when both are reported Alt comes first.
  const Case cases[] = {
      {"alt enters", false, false, EnterNotify, Mod1Mask, {"alt1"}},
      {"alt leaves", false, false, LeaveNotify, Mod1Mask, {"alt0"}},
      {"alt with navigation", true, false, EnterNotify, Mod1Mask, {}},
      {"control with navigation", true, false, EnterNotify, ControlMask, {"ctrl1"}},
      {"control leaves", true, false, LeaveNotify, ControlMask, {"ctrl0"}},
      {"both", false, false, EnterNotify, Mod1Mask | ControlMask, {"alt1", "ctrl1"}},
      {"button 1 held", false, true, EnterNotify, Mod1Mask | ControlMask, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    // One viewer serves all cases, so both flags are set every time and nothing carries over from
    // the case before.
    viewer.buttonNavigation = c.navigation;
    viewer.button1Down = c.button1;
    XEvent e = crossingEvent(c.type, c.state);
    if (c.type == EnterNotify)
      viewer.pointerEntered(&e);
    else
      viewer.pointerLeft(&e);
    EXPECT_EQ(log, c.expected) << c.what;
  }
  viewer.button1Down = false;
}

TEST_F(VagwSceneManipTest, DragCursorsReturnToTheOwnersCursor) {
  viewer.buttonNavigation = true;
  build();
  struct Case {
    const char* what;
    void (VagwSceneManip::*start)();
    void (VagwSceneManip::*end)();
    int glyph;
  };
  // Each drag kind is a pair of notifications with the cursor number expected between them.
  // Pointers to members let one loop run all three.
  const Case cases[] = {
      {"rotate", &VagwSceneManip::rotateViewStarted, &VagwSceneManip::rotateViewEnded, 50},
      {"pan", &VagwSceneManip::panViewStarted, &VagwSceneManip::panViewEnded, 52},
      {"zoom", &VagwSceneManip::zoomViewStarted, &VagwSceneManip::zoomViewEnded, 120},
  };
  for (const Case& c : cases) {
    (viewer.*c.start)();
    EXPECT_EQ(viewer.shownCursor(), c.glyph) << c.what;
    (viewer.*c.end)();
    // Ending a drag has to clear the cursor on the screen and must not leave the drag's shape
    // stored in cursorShape as if the owner had chosen it.
    EXPECT_EQ(viewer.shownCursor(), VagwSceneManip::kNoCursor) << c.what;
    EXPECT_EQ(viewer.cursorShape, VagwSceneManip::kNoCursor) << c.what;
  }
  // A zoom drag through the input: Alt and button 3.
  XEvent press = buttonEvent(ButtonPress, Button3, Mod1Mask);
  viewer.input(&press);
  EXPECT_EQ(viewer.shownCursor(), 120);
  XEvent release = buttonEvent(ButtonRelease, Button3, Mod1Mask | Button3Mask);
  viewer.input(&release);
  EXPECT_EQ(viewer.shownCursor(), VagwSceneManip::kNoCursor);
  // The owner's cursor comes back after a drag.
  viewer.setCursor(34);
  // The drag covers the owner's cursor 34 for a while and must not overwrite it, or there would be
  // nothing to return to.
  viewer.panViewStarted();
  viewer.panViewEnded();
  EXPECT_EQ(viewer.shownCursor(), 34);
  // Drops the owner's cursor, so that the last check starts from kNoCursor.
  viewer.resetCursor();
  // Without navigation the notifications change nothing.
  viewer.buttonNavigation = false;
  viewer.zoomViewStarted();
  EXPECT_EQ(viewer.shownCursor(), VagwSceneManip::kNoCursor);
}

TEST_F(VagwSceneManipTest, InitHookRunsOnceAndTheBoxModelIsDrawn) {
  static int hooks;
  hooks = 0;
  viewer.initGLHook = [](VagwSceneManip*, void*) { ++hooks; };
  // A local of the test, so it is destroyed before the viewer, which belongs to the fixture. That
  // is why it is taken out of the viewer again at the end.
  BoxModel box;
  viewer.addChild(&box.anim);
  viewer.glWidget.normal.backgroundColor = 0x000000;
  build();
  EXPECT_EQ(hooks, 1);
  // Draws at once, so the pixels read next come from a finished picture with the box in it.
  viewer.glWidget.normal.redrawNow();
  VgLRect image;
  ASSERT_TRUE(viewer.glWidget.normal.readPixels(image));
  // Checked with ASSERT because the pixel at column 200 is only in range if the image has its full
  // width.
  ASSERT_EQ(image.width(), 400);
  // Pixels read back are packed red, green, blue, alpha from the top byte.
  const uint32_t clear = image.pixel(0, 0) >> 8, centre = image.pixel(200, 150) >> 8;
  // The shift by 8 removes the alpha byte, so opaque black 0x000000FF counts as 0. The centre only
  // has to differ from that and is not compared with the material's colour.
  EXPECT_EQ(clear, 0u);
  EXPECT_NE(centre, clear);
  // A second drawing must not run the init hook again, so the count stays at 1.
  viewer.requestRedraw();
  pvtest::drain();
  EXPECT_EQ(hooks, 1);
  EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(window->shell), XtWindow(window->shell), "VagwSceneManip"));
  viewer.removeChild(&box.anim);
}

// A viewer whose viewport is one pixel wide and high.
class PointViewer : public VagwSceneManip {
 public:
  // Both ends are inclusive, so equal ends mean one pixel, and x1 - x0 and y1 - y0 are both 0.
  void getViewport(int& x0, int& x1, int& y0, int& y1) override { x0 = x1 = y0 = y1 = 0; }
};

TEST_F(VagwSceneManipTest, PixelRayAtTheCentreLooksAlongTheView) {
  build();
  // Pixel edges: 399 / 2 and 299 / 2 are the centre of a 400 x 300 view.
  viewer.beginDrawing();
  // The projection is brought up to date for the 400 x 300 view before any ray is computed from
  // it.
  viewer.updateProjection();
  viewer.endDrawing();
  Ray ray = VagPixelToRay(viewer, 0, 0);
  const Ray centre = [&] {
    int x0, x1, y0, y1;
    viewer.getViewport(x0, x1, y0, y1);
    (void)x0;
    (void)y0;
    // Integer division gives pixel 199, 149, half a pixel off the true centre of 199.5, 149.5. The
    // tolerance of 0.01 below allows for that small lean.
    return VagPixelToRay(viewer, x1 / 2, y1 / 2);
  }();
  const float len =
      std::sqrt(centre.dir.x * centre.dir.x + centre.dir.y * centre.dir.y + centre.dir.z * centre.dir.z);
  // The ray's direction need not have length 1, so it is divided by its length. This check keeps a
  // zero vector from turning into NaN.
  ASSERT_GT(len, 0);
  EXPECT_NEAR(centre.dir.x / len, 0, 0.01);
  EXPECT_NEAR(centre.dir.y / len, 0, 0.01);
  EXPECT_NEAR(centre.dir.z / len, -1, 0.01);
  // The corner ray leans left and up.
  EXPECT_LT(ray.dir.x, 0);
  EXPECT_GT(ray.dir.y, 0);

  PointViewer point;
  VwArgList args;
  args.attachForm("LRTB");
  point.create(window->form, "point", args, nullptr, false);
  point.manage();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return point.glWidget.normal.glInitialised; }));
  const Ray p = VagPixelToRay(point, 0, 0);
  // A viewport of zero extent must not put infinities or NaN into the ray. Its single pixel is
  // also the centre, so the ray points straight ahead.
  for (float v : {p.pos.x, p.pos.y, p.pos.z, p.dir.x, p.dir.y, p.dir.z}) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(p.dir.x, 0, 1e-3);
  EXPECT_NEAR(p.dir.y, 0, 1e-3);
}

}  // namespace
