// The scene manipulator: input preparation, the dispatch of presses, drags,
// releases and keys to the hooks, modes and redraw filtering, click
// selection through the pick, and the view motions read back from the
// scene transform and the GL matrices of a pbuffer.
#include "scene/VagSceneManip.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "graphics/VgManipulator.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "scene/tests/SceneGl.h"

namespace {

// A viewer of 400 x 300 pixels whose GL context is the test's pbuffer.
class FakeViewer : public VagSceneManip {
 public:
  void renderScene(VgGLConfig&, VagSceneDrawCallback, void*) override {}
  void requestRedraw() override { ++redraws; }
  bool isPointerInside() override { return inside; }
  // The bounds are inclusive: 0 to 399 is 400 pixels. The last row, 299, is also what input y is
  // subtracted from when it is turned to point up.
  void getViewport(int& x0, int& x1, int& y0, int& y1) override {
    x0 = 0;
    x1 = 399;
    y0 = 0;
    y1 = 299;
  }
  // Counts up here and down in endDrawing. Tests expect 0 afterwards, so a path that leaves
  // without its endDrawing shows as a positive depth.
  void beginDrawing() override { ++drawingDepth; }
  void endDrawing() override { --drawingDepth; }
  void updateProjection() override { ++projectionUpdates; }
  void addOverlayDrawable(VgDrawable* d) override { overlays.push_back(d); }
  void attachManipHandler() override {}
  void detachManipHandler() override {}
  VgManipHandler* manipHandler() override { return &handler; }
  // The pick answers the listed hits inside the rectangle's bounds.
  void pick(VtDArray<VagPickAnimBody>& out, bool, float, float, float, float) override {
    // The rectangle and the flag are not used: out is replaced by the hits the test listed. The
    // counter shows whether a click got as far as picking.
    ++picks;
    out = hits;
  }

  int redraws = 0;
  bool inside = true;
  int drawingDepth = 0;
  int projectionUpdates = 0;
  int picks = 0;
  std::vector<VgDrawable*> overlays;
  VgManipHandler handler;
  VtDArray<VagPickAnimBody> hits;
};

// Logs which hook an event reaches, with the hook's coordinates, and does
// nothing else.
class Recorder : public FakeViewer {
 public:
// #hook turns the method name into the logged text, so the names in the dispatch table must be
// spelled exactly like the hooks. Presses have no movement, hence the two zeros.
#define PV_RECORD_XY(hook) \
  void hook(int x, int y) override { log(#hook, x, y, 0, 0); }
#define PV_RECORD_XYD(hook) \
  void hook(int x, int y, int dx, int dy) override { log(#hook, x, y, dx, dy); }
#define PV_RECORD(hook) \
  void hook() override { logName(#hook); }
  // Overriding these hooks keeps the base class from acting on the event, so a case sees the
  // dispatch alone and no selection or view change.
  PV_RECORD_XY(button1Press)
  PV_RECORD_XY(ctrlButton1Press)
  PV_RECORD_XY(shiftButton1Press)
  PV_RECORD_XY(altButton1Press)
  PV_RECORD_XY(altShiftButton1Press)
  PV_RECORD_XY(button2Press)
  PV_RECORD_XY(ctrlButton2Press)
  PV_RECORD_XY(shiftButton2Press)
  PV_RECORD_XY(altButton2Press)
  PV_RECORD_XY(altButton3Press)
  PV_RECORD_XYD(button1Drag)
  PV_RECORD_XYD(altButton1Drag)
  PV_RECORD_XYD(altShiftButton1Drag)
  PV_RECORD_XYD(ctrlButton1Drag)
  PV_RECORD_XYD(shiftButton1Drag)
  PV_RECORD_XYD(button2Drag)
  PV_RECORD_XYD(altButton2Drag)
  PV_RECORD_XYD(altButton12Drag)
  PV_RECORD_XYD(altButton3Drag)
  PV_RECORD_XYD(button1Release)
  PV_RECORD_XYD(shiftButton1Release)
  PV_RECORD_XYD(altButton1Release)
  PV_RECORD_XYD(altShiftButton1Release)
  PV_RECORD_XYD(ctrlButton1Release)
  PV_RECORD_XYD(ctrlShiftButton1Release)
  PV_RECORD_XYD(button2Release)
  PV_RECORD_XYD(shiftButton2Release)
  PV_RECORD_XYD(ctrlButton2Release)
  PV_RECORD_XYD(altButton2Release)
  PV_RECORD_XYD(altButton3Release)
  PV_RECORD(button1Released)
  PV_RECORD(button2Released)
  PV_RECORD(button3Released)
#undef PV_RECORD_XY
#undef PV_RECORD_XYD
#undef PV_RECORD

  void log(const char* hook, int x, int y, int dx, int dy) {
    logName(hook);
    // Only the arguments of the latest hook with coordinates are kept. The plain Released hooks
    // log just a name and leave these values alone.
    lastArgs[0] = x, lastArgs[1] = y, lastArgs[2] = dx, lastArgs[3] = dy;
  }
  void logName(const char* hook) {
    // Names are joined by single spaces in call order, so a release reads "button1Release
    // button1Released".
    if (!calls.empty()) calls += ' ';
    calls += hook;
  }
  std::string calls;
  int lastArgs[4] = {0, 0, 0, 0};
};

// Bits of the state argument: the buttons and modifiers held during an event. They are separate
// from the viewer's own button1Down to button3Down flags.
enum { B1 = 0x01, B2 = 0x02, B3 = 0x04, ALT = 0x08, CTRL = 0x10, SHIFT = 0x20 };

// The down flags and the state mask are given separately because dispatch depends on both: "drag
// b1 with b2 down" has only B1 in the mask, yet the flag for button 2 stops the drag.
struct DispatchCase {
  const char* what;
  int kind;  // 0 press, 1 motion, 2 release
  int button;
  int state;
  bool b1, b2, b3;  // down flags before the event
  bool navigation;
  const char* hooks;
};

// The last pointer position is static and shared by all viewers. It is reset on both sides of a
// test so that no delta is measured from another test's pointer.
class ManipInput : public ::testing::Test {
 protected:
  void SetUp() override { VagSceneManip::resetLastPosition(); }
  void TearDown() override { VagSceneManip::resetLastPosition(); }
};

TEST_F(ManipInput, DispatchTables) {
  // Press and release tables differ. Ctrl with Shift on button 1 reaches no hook when pressed but
  // has one when released. A release without a press is dropped for buttons 1 and 2, while button
  // 3 still reports button3Released. Navigation lets button 2 through while button 1 is held.
  const DispatchCase cases[] = {
      // Presses; button 1 always records its position.
      {"b1", 0, 1, 0, 0, 0, 0, 0, "button1Press"},
      {"ctrl b1", 0, 1, CTRL, 0, 0, 0, 0, "ctrlButton1Press"},
      {"shift b1", 0, 1, SHIFT, 0, 0, 0, 0, "shiftButton1Press"},
      {"alt b1", 0, 1, ALT, 0, 0, 0, 0, "altButton1Press"},
      {"alt shift b1", 0, 1, ALT | SHIFT, 0, 0, 0, 0, "altShiftButton1Press"},
      {"ctrl shift b1", 0, 1, CTRL | SHIFT, 0, 0, 0, 0, ""},
      {"alt ctrl b1", 0, 1, ALT | CTRL, 0, 0, 0, 0, ""},
      {"b2", 0, 2, 0, 0, 0, 0, 0, "button2Press"},
      {"b2 with b1 held", 0, 2, B1, 1, 0, 0, 0, ""},
      {"b2 with b3 held", 0, 2, B3, 0, 0, 1, 0, ""},
      {"b2 with b1 held, navigation", 0, 2, B1, 1, 0, 0, 1, "button2Press"},
      {"ctrl b2", 0, 2, CTRL, 0, 0, 0, 0, "ctrlButton2Press"},
      {"shift b2", 0, 2, SHIFT, 0, 0, 0, 0, "shiftButton2Press"},
      {"alt b2", 0, 2, ALT, 0, 0, 0, 0, "altButton2Press"},
      {"alt shift b2", 0, 2, ALT | SHIFT, 0, 0, 0, 0, ""},
      {"alt b3", 0, 3, ALT, 0, 0, 0, 0, "altButton3Press"},
      {"b3", 0, 3, 0, 0, 0, 0, 0, ""},
      {"alt ctrl b3", 0, 3, ALT | CTRL, 0, 0, 0, 0, ""},
      // Motion.
      {"drag b1", 1, 0, B1, 1, 0, 0, 0, "button1Drag"},
      {"drag b1 with b2 down", 1, 0, B1, 1, 1, 0, 0, ""},
      {"drag ctrl b1", 1, 0, B1 | CTRL, 1, 0, 0, 0, "ctrlButton1Drag"},
      {"drag shift b1 with b3 down", 1, 0, B1 | SHIFT, 1, 0, 1, 0, ""},
      {"drag alt b1", 1, 0, B1 | ALT, 1, 0, 0, 0, "altButton1Drag"},
      {"drag alt b1 b2", 1, 0, B1 | B2 | ALT, 1, 1, 0, 0, "altButton12Drag"},
      {"drag alt b1 with b3 down", 1, 0, B1 | ALT, 1, 0, 1, 0, ""},
      {"drag alt shift b1", 1, 0, B1 | ALT | SHIFT, 1, 0, 0, 0, "altShiftButton1Drag"},
      {"drag ctrl shift b1", 1, 0, B1 | CTRL | SHIFT, 1, 0, 0, 0, ""},
      {"drag b2", 1, 0, B2, 0, 1, 0, 0, "button2Drag"},
      {"drag b2 with b1 down", 1, 0, B2, 1, 1, 0, 0, ""},
      {"drag alt b2", 1, 0, B2 | ALT, 0, 1, 0, 0, "altButton2Drag"},
      {"drag ctrl b2", 1, 0, B2 | CTRL, 0, 1, 0, 0, ""},
      {"drag alt b3", 1, 0, B3 | ALT, 0, 0, 1, 0, "altButton3Drag"},
      {"drag b3", 1, 0, B3, 0, 0, 1, 0, ""},
      {"drag alt b3 with b2 down", 1, 0, B3 | ALT, 0, 1, 1, 0, ""},
      // Releases.
      {"b1 never pressed", 2, 1, 0, 0, 0, 0, 0, ""},
      {"b1", 2, 1, 0, 1, 0, 0, 0, "button1Release button1Released"},
      {"ctrl shift b1", 2, 1, CTRL | SHIFT, 1, 0, 0, 0, "ctrlShiftButton1Release button1Released"},
      {"ctrl b1", 2, 1, CTRL, 1, 0, 0, 0, "ctrlButton1Release button1Released"},
      {"alt ctrl b1", 2, 1, ALT | CTRL, 1, 0, 0, 0, "button1Released"},
      {"alt shift b1", 2, 1, ALT | SHIFT, 1, 0, 0, 0, "altShiftButton1Release button1Released"},
      {"alt b1", 2, 1, ALT, 1, 0, 0, 0, "altButton1Release button1Released"},
      {"shift b1", 2, 1, SHIFT, 1, 0, 0, 0, "shiftButton1Release button1Released"},
      {"b2 never pressed", 2, 2, 0, 0, 0, 0, 0, ""},
      {"b2", 2, 2, 0, 0, 1, 0, 0, "button2Release button2Released"},
      {"b2 with b1 held", 2, 2, B1, 1, 1, 0, 0, "button2Released"},
      {"ctrl b2", 2, 2, CTRL, 0, 1, 0, 0, "ctrlButton2Release button2Released"},
      {"ctrl alt b2", 2, 2, CTRL | ALT, 0, 1, 0, 0, "button2Released"},
      {"alt b2", 2, 2, ALT, 0, 1, 0, 0, "altButton2Release button2Released"},
      {"shift b2", 2, 2, SHIFT, 0, 1, 0, 0, "shiftButton2Release button2Released"},
      {"alt b3", 2, 3, ALT, 0, 0, 1, 0, "altButton3Release button3Released"},
      {"b3 never pressed", 2, 3, 0, 0, 0, 0, 0, "button3Released"},
  };
  for (const DispatchCase& k : cases) {
    SCOPED_TRACE(std::string(k.kind == 0 ? "press " : k.kind == 1 ? "motion " : "release ") + k.what);
    Recorder r;
    // The flags are set directly and not by sending presses, which would add their own hooks to
    // the log.
    r.button1Down = k.b1;
    r.button2Down = k.b2;
    r.button3Down = k.b3;
    r.buttonNavigation = k.navigation;
    if (k.kind == 0)
      r.buttonPress(k.button, k.state, 10, 20);
    else if (k.kind == 1)
      r.pointerMotion(k.state, 10, 20);
    else
      r.buttonRelease(k.button, k.state, 10, 20);
    EXPECT_EQ(r.calls, k.hooks);
    if (k.kind == 0) {
      // The down flag must be set even where no hook is called, as for Ctrl with Shift on button
      // 1. Later drags and releases rely on it.
      EXPECT_TRUE(k.button == 1 ? r.button1Down : k.button == 2 ? r.button2Down : r.button3Down);
      if (k.button == 1) {
        EXPECT_EQ(r.rubberBandPressX, 10);
      }
    }
    // The recorder is gone after each pass, but the static position is not. A press or drag would
    // leave one behind for the next case.
    VagSceneManip::resetLastPosition();
  }
}

TEST_F(ManipInput, CoordinatesAndDeltas) {
  Recorder r;
  r.buttonPress(1, 0, 5, 0);  // top row
  // Input y counts from the top and hooks get it from the bottom: 299 - 0 = 299.
  EXPECT_EQ(r.lastArgs[1], 299);
  EXPECT_EQ(VagSceneManip::lastX, 5);
  EXPECT_EQ(VagSceneManip::lastY, 299);
  // The first motion after a press is measured from the press.
  r.pointerMotion(B1, 9, 10);
  EXPECT_EQ(r.lastArgs[2], 4);
  // Row 10 becomes 299 - 10 = 289, so moving down from the top row gives -10.
  EXPECT_EQ(r.lastArgs[3], 289 - 299);
  r.buttonRelease(1, 0, 12, 10);
  // The release is measured from the last motion and not from the press: 12 - 9 = 3.
  EXPECT_EQ(r.lastArgs[2], 3);
  EXPECT_EQ(r.lastArgs[3], 0);
  EXPECT_EQ(VagSceneManip::lastX, VagSceneManip::kUnset);
  EXPECT_EQ(VagSceneManip::lastY, VagSceneManip::kUnset);
  // With no button down the stored position is unset again: no delta.
  r.pointerMotion(B2, 50, 50);
  // Takes the last name in the log. The motion carries B2 in its mask although no button is down,
  // so it reaches the hook but has no earlier position to measure from.
  EXPECT_EQ(r.calls.substr(r.calls.rfind(' ') + 1), "button2Drag");
  EXPECT_EQ(r.lastArgs[2], 0);
  EXPECT_EQ(r.lastArgs[3], 0);
  // A release that leaves a button down keeps the position.
  VagSceneManip::resetLastPosition();
  r.buttonPress(1, 0, 1, 1);
  r.buttonPress(2, B1, 2, 2);
  // Button 1 is still down after this release, so the position moves on to 3 and is not unset. The
  // rest of the button 1 drag can then be measured from here.
  r.buttonRelease(2, B1, 3, 3);
  EXPECT_EQ(VagSceneManip::lastX, 3);
}

TEST_F(ManipInput, ModesAndRedrawFilter) {
  FakeViewer v;
  const char* names[] = {"Tumble", "Track", "Twist", "PanTilt", "Roll", "Zoom", "NoMode", "SelectBody"};
  ASSERT_EQ(v.modes.count(), 8);
  // The built-in modes have their list index as id, 0 to 7.
  for (int id = 0; id < 8; ++id) EXPECT_STREQ(v.modeName(id).chars(), names[id]);
  EXPECT_STREQ(v.modeName(42).chars(), "");
  // An id of -1 asks for a new one. These start at 1000, clear of the built-in ids, and count up.
  EXPECT_EQ(v.addMode(VtStr("Mine"), -1), 1000);
  EXPECT_EQ(v.addMode(VtStr("Other"), -1), 1001);
  EXPECT_STREQ(v.modeName(1001).chars(), "Other");

  // The callback lambda captures nothing, so its counter has to be static. It is set to 0 by hand
  // because a static keeps its value if the test runs again.
  static int changes;
  changes = 0;
  v.modeChanged = [](VagSceneManip*, void*, bool) { ++changes; };
  v.setMouseMode(0, true);
  EXPECT_EQ(changes, 0);
  // The mode changes, but with false as second argument the callback is not told.
  v.setMouseMode(3, false);
  EXPECT_EQ(v.mouseMode, 3);
  EXPECT_EQ(changes, 0);
  v.setMouseMode(1, true);
  EXPECT_EQ(changes, 1);

  static bool allow;
  allow = false;
  // requestRedrawIfAllowed asks this first, and a false answer drops the request.
  v.redrawFilter = [](VagSceneManip*, void*) { return allow; };
  v.requestRedrawIfAllowed();
  EXPECT_EQ(v.redraws, 0);
  allow = true;
  v.requestRedrawIfAllowed();
  EXPECT_EQ(v.redraws, 1);
  // A direct redraw of the tables does not ask: Alt down with button 1
  // held hides a shown focus marker.
  allow = false;
  v.button1Down = true;
  v.focusAxes.hidden = false;
  // The filter refuses at this point, yet the redraw count goes from 1 to 2.
  v.keyPress(2, B1);
  EXPECT_TRUE(v.focusAxes.hidden);
  EXPECT_EQ(v.redraws, 2);
  v.button1Down = false;
}

TEST_F(ManipInput, Keys) {
  FakeViewer v;
  // Both callbacks write here, so the order of Alt and Ctrl reports can be checked together.
  static std::vector<std::string> keys;
  keys.clear();
  v.altKeyChanged = [](VagSceneManip*, int pressed, void*) { keys.push_back(pressed ? "alt+" : "alt-"); };
  v.ctrlKeyChanged = [](VagSceneManip*, int pressed, void*) { keys.push_back(pressed ? "ctrl+" : "ctrl-"); };
  // With the pointer outside the viewer, key presses are ignored.
  v.inside = false;
  v.keyPress(1, 0);
  v.keyPress(3, 0);
  EXPECT_TRUE(keys.empty());
  v.inside = true;
  v.keyPress(1, 0);
  v.keyPress(4, 0);
  v.button1Down = true;
  v.keyPress(3, 0);  // Control while button 1 is held: not reported
  // The release is reported even though button 1 is still held and the matching press was not.
  v.keyRelease(3, 0);
  v.button1Down = false;
  v.inside = false;
  v.keyRelease(2, 0);  // releases need no pointer inside
  // Keys 1 and 2 both count as Alt, 3 and 4 both as Control. The four entries come from the
  // presses of 1 and 4 and the releases of 3 and 2.
  EXPECT_EQ(keys, (std::vector<std::string>{"alt+", "ctrl+", "ctrl-", "alt-"}));

  // Navigated Alt + button 1: the press shows the focus marker, releasing
  // Alt during the tumble hides it again.
  FakeViewer n;
  n.buttonNavigation = true;
  n.buttonPress(1, ALT, 100, 100);
  EXPECT_FALSE(n.focusAxes.hidden);
  // The mask still contains ALT although Alt is the key going up. The key code, not the mask,
  // tells that it is released.
  n.keyRelease(1, ALT | B1);
  EXPECT_TRUE(n.focusAxes.hidden);
  // Shift with Alt and button 1 restarts the rotation.
  n.inside = true;
  n.keyPress(5, ALT | B1);
  EXPECT_FALSE(n.focusAxes.hidden);
  // Ending the drag hides the marker, whichever way it was brought up.
  n.buttonRelease(1, ALT, 100, 100);
  EXPECT_TRUE(n.focusAxes.hidden);
}

// ---- Click selection through the pick ----

class ManipSelection : public ManipInput {
 protected:
  void SetUp() override {
    ManipInput::SetUp();
    model.reset(new VagGraphicModel);
    // Body 0 is the root and 1 to 3 are its children. Each id equals the index in the model's
    // list, which hitBodies depends on.
    for (int id = 0; id < 4; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (id > 0) {
        b->parentBody = model->bodies[0];
        model->bodies[0]->children.append(b);
      }
      model->bodies.append(b);
    }
    anim.setModel(model.get());
    viewer.addChild(&anim);
    viewer.selectionChanged = [](VagSceneManip*, void* data) { ++*static_cast<int*>(data); };
    viewer.selectionChangedData = &changed;
    // Replaces the clock so that the tests decide the time between clicks. At 100 ticks a second,
    // 150 ticks are 1.5 s.
    viewer.clockTicks = [] { return ticks; };
    viewer.clockTicksPerSecond = 100;
    // ticks is static because the clock lambda captures nothing. It would otherwise carry over
    // from the test before.
    ticks = 100000;
  }
  void TearDown() override {
    // The selection refers to the animation and its bodies, so it goes first. Then the link
    // between viewer and animation is cut on both sides before the members are destroyed.
    viewer.clearSelection();
    viewer.children.clear();
    anim.parent = nullptr;
    ManipInput::TearDown();
  }
  // Hits nearest first, as the pick answers them.
  void hitBodies(std::initializer_list<int> ids) {
    viewer.hits.clear();
    float depth = 0.1f;
    for (int id : ids) {
      VagPickAnimBody h;
      h.anim = &anim;
      h.body = model->bodies[id];
      h.depth = depth;
      // Depth grows by 0.1 for each id, so {1, 2, 3} gives 0.1, 0.2 and 0.3 and the list stays
      // sorted.
      depth += 0.1f;
      viewer.hits.append(h);
    }
  }
  // -1 stands for no selection because 0 is the id of the root body.
  int selected() const { return viewer.selectedBody() ? viewer.selectedBody()->id() : -1; }
  void click(int state = 0) {
    viewer.buttonPress(2, state, 50, 50);
    viewer.buttonRelease(2, state, 50, 50);
  }

  static long ticks;
  // Declared before anim, so it is destroyed after it and the animation never outlives its model.
  std::unique_ptr<VagGraphicModel> model;
  VagAnim anim;
  FakeViewer viewer;
  int changed = 0;
};
long ManipSelection::ticks = 0;

TEST_F(ManipSelection, ButtonTwoClicksCycleBehindTheNearest) {
  hitBodies({1, 2, 3});
  // Each click within the time limit goes one hit deeper, and after the farthest it wraps round to
  // the nearest.
  const int expected[] = {1, 2, 3, 1};
  for (int e : expected) {
    click();
    EXPECT_EQ(selected(), e);
    ticks += 150;  // 1.5 s
  }
  EXPECT_EQ(changed, 4);
  EXPECT_EQ(viewer.drawingDepth, 0);
  // Two whole seconds still cycle, three start again at the nearest.
  ticks += 50;  // 2 s after the last click
  // The loop already added 150 ticks after its last click. With these 50 the gap is 200 ticks,
  // exactly 2 s, and the cycle goes from body 1 to body 2.
  click();
  EXPECT_EQ(selected(), 2);
  ticks += 300;
  // After 300 ticks the cycle has expired. Continuing it would have selected body 3.
  click();
  EXPECT_EQ(selected(), 1);
  // A click on nothing clears the selection.
  hitBodies({});
  click();
  EXPECT_FALSE(viewer.hasSelection());
}

TEST_F(ManipSelection, ButtonTwoWhileAnotherButtonIsHeldSelectsNothing) {
  hitBodies({1});
  // With navigation on, button 2 does reach its press hook while button 1 is held, as the dispatch
  // table shows. It still must not select.
  for (bool navigation : {false, true}) {
    viewer.buttonNavigation = navigation;
    for (int held : {B1, B3}) {
      viewer.buttonPress(held == B1 ? 1 : 3, 0, 50, 50);
      viewer.buttonPress(2, held, 50, 50);
      EXPECT_TRUE(viewer.button2Down);
      viewer.buttonRelease(2, held, 50, 50);
      viewer.buttonRelease(held == B1 ? 1 : 3, 0, 50, 50);
    }
  }
  // The pick is not even asked, so the hit listed above cannot have been found and then dropped.
  EXPECT_EQ(viewer.picks, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(viewer.hasSelection());
}

TEST_F(ManipSelection, ToggleAndFilteredClicks) {
  hitBodies({2, 3});
  viewer.selectAt(1, nullptr, 10, 10);
  EXPECT_EQ(selected(), 2);
  // In mode 1 the same click takes the body out again. It does not go on to body 3 behind it.
  viewer.selectAt(1, nullptr, 10, 10);
  EXPECT_FALSE(viewer.hasSelection());
  // Mode 1 on nothing changes nothing.
  viewer.selectBody(&anim, 1, 0);
  hitBodies({});
  viewer.selectAt(1, nullptr, 10, 10);
  EXPECT_EQ(selected(), 1);
  // The toggle takes the first hit the filter allows.
  hitBodies({2, 3});
  viewer.bodyFilter = [](VagScene*, VagAnim*, int id, void*) { return id != 2; };
  viewer.selectAt(1, nullptr, 10, 10);
  // Body 1 is still selected here, so the toggle added 3 to it. selectedBody answers the newer of
  // the two.
  EXPECT_EQ(selected(), 3);
  EXPECT_TRUE(anim.isBodySelected(1));
  viewer.bodyFilter = nullptr;
}

// ---- Navigation ----

class ManipNavigation : public scenetest::SceneGl {
 protected:
  void SetUp() override {
    VagSceneManip::resetLastPosition();
    open(400, 300);
    // A perspective view from the origin down -z.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The sides are 4 : 3 like the window, so pixels are square. At distance d the view is 2d
    // wide: at 300 units one pixel covers 600 / 400 = 1.5 units.
    glFrustum(-1, 1, -0.75, 0.75, 1, 10000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    VagSceneManip::resetLastPosition();
    scenetest::SceneGl::TearDown();
  }
  // Window position of a scene point through the view's matrices.
  VtPoint windowOf(const VtPoint& p) {
    VtCoordSystem m;
    v.sceneToClipMatrix(m);
    VtPoint ndc;
    VagScene::projectPoint(ndc, p, m);
    // Maps -1..1 to pixels: 0 becomes 200 across and 150 up, the window centre. z is left as it
    // is.
    return VtPoint((ndc.x + 1) * 200, (ndc.y + 1) * 150, ndc.z);
  }
  // The angles come in the order about x (pitch), about y (heading), about z (roll).
  void angles(float& r, float& u, float& f) { v.viewAngles(r, u, f); }
  FakeViewer v;
};

TEST_F(ManipNavigation, TumbleSnapsSmallComponentsAndKeepsThePivot) {
  // At 80 pixels per radian, dx turns the heading and dy the pitch, with its sign reversed. (10,
  // 1) gives 10 / 80 = 0.125 and drops the small dy; (10, 3) keeps both. (1, -10) drops dx
  // instead.
  struct Case {
    int dx, dy;
    float pitch, heading;
  } cases[] = {
      {10, 1, 0, 0.125f}, {10, 3, -3 / 80.0f, 0.125f}, {-6, 6, -6 / 80.0f, -6 / 80.0f}, {1, -10, 0.125f, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.dx) + "," + std::to_string(k.dy));
    // Each case starts from the identity, since tumbling adds to the turn already there.
    v.transform = VtCoordSystem();
    v.setFocusPoint(VtPoint(0, 0, -500));
    v.tumbleView(k.dx, k.dy, false, true);
    float r, u, f;
    angles(r, u, f);
    EXPECT_NEAR(r, k.pitch, 1e-5);
    EXPECT_NEAR(u, k.heading, 1e-5);
    EXPECT_NEAR(f, 0, 1e-5);
  }
  // Horizontal only leaves the pitch.
  v.transform = VtCoordSystem();
  // Without the horizontal flag, dy = 10 would give a pitch of -0.125.
  v.tumbleView(10, 10, true, true);
  float r, u, f;
  angles(r, u, f);
  EXPECT_NEAR(r, 0, 1e-6);
  EXPECT_NEAR(u, 0.125f, 1e-5);

  // About the focus point its window position stays.
  v.transform = VtCoordSystem();
  v.setFocusPoint(VtPoint(30, -20, -400));
  const VtPoint before = windowOf(VtPoint(30, -20, -400));
  v.tumbleView(17, -9, false, true);
  // A second turn from an already tilted view would show a pivot that is right only for an
  // unrotated one.
  v.tumbleView(-5, 12, false, true);
  const VtPoint after = windowOf(VtPoint(30, -20, -400));
  EXPECT_NEAR(after.x, before.x, 0.01);
  EXPECT_NEAR(after.y, before.y, 0.01);

  // About the eye point: half the speed, and the eye stays.
  v.transform = VtCoordSystem();
  // Moves the eye away from the scene origin. Otherwise a turn about the origin would also leave
  // the eye in place and the check would prove nothing.
  v.transform.setTranslation(VtPoint(5, 6, -70));
  VtPoint eye0, eye1;
  v.eyePoint(eye0);
  v.tumbleView(10, 1, false, false);
  v.eyePoint(eye1);
  angles(r, u, f);
  // 10 pixels at 160 per radian are 0.0625, against 0.125 about the focus point.
  EXPECT_NEAR(u, 0.0625f, 1e-5);
  EXPECT_NEAR(eye1.x, eye0.x, 1e-3);
  EXPECT_NEAR(eye1.y, eye0.y, 1e-3);
  EXPECT_NEAR(eye1.z, eye0.z, 1e-3);
  EXPECT_EQ(v.drawingDepth, 0);
}

TEST_F(ManipNavigation, RollsTakeTheLargerComponent) {
  // 8 is larger than 3, and 8 / 80 = 0.1. The false in the second call halves the speed to 160
  // pixels per radian.
  v.rollView(8, 3, true);
  float r, u, f;
  angles(r, u, f);
  EXPECT_NEAR(f, 0.1f, 1e-5);
  v.transform = VtCoordSystem();
  // Taking dx here would give the same size with the opposite sign, +0.025.
  v.rollView(4, -4, false);  // a tie takes dy
  angles(r, u, f);
  EXPECT_NEAR(f, -4 / 160.0f, 1e-5);
}

TEST_F(ManipNavigation, ZoomAndDolly) {
  // Perspective: the step is a hundredth of the focus distance, at least
  // 0.25 units.
  struct Case {
    float distance;
    float moved;
  } cases[] = {{1000, 500}, {10, 12.5f}};
  // At distance 1000 a pixel is worth 10 units, so 50 pixels move 500. At distance 10 a hundredth
  // would be 0.1, the minimum of 0.25 applies, and 50 pixels move 12.5.
  for (const Case& k : cases) {
    v.transform = VtCoordSystem();
    v.setFocusPoint(VtPoint(0, 0, -k.distance));
    v.zoomView(50, 3);
    EXPECT_NEAR(v.transform.m[3][2], k.moved, 1e-3);
    EXPECT_EQ(v.transform.m[3][0], 0);
  }
  // Orthographic: the scaling factor.
  v.orthoMode = 1;
  v.scalingFactor = 1;
  // dy is the larger component here. The factor grows by 2 percent per pixel, compounded: 1.02 to
  // the power 35 is about 1.99989.
  v.zoomView(2, 35);
  EXPECT_NEAR(v.scalingFactor, 1.99989f, 1e-4);
  // Only the orthographic zoom changes the projection. The two perspective zooms above moved the
  // view and must not have counted.
  EXPECT_EQ(v.projectionUpdates, 1);
}

TEST_F(ManipNavigation, TrackFollowsThePointer) {
  v.setFocusPoint(VtPoint(10, 5, -300));
  const VtPoint before = windowOf(VtPoint(10, 5, -300));
  // Pixels are converted at the depth of the focus point: 300 units away, 7 pixels are 10.5 units
  // and -4 are -6. Nearer or farther points move by other amounts.
  v.trackView(7, -4);
  const VtPoint after = windowOf(VtPoint(10, 5, -300));
  EXPECT_NEAR(after.x - before.x, 7, 1e-2);
  EXPECT_NEAR(after.y - before.y, -4, 1e-2);

  // A projection giving w = 0, or one that flattens x, moves nothing.
  const GLfloat noW[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  const GLfloat flatX[16] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
  for (const GLfloat* p : {noW, flatX}) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(p);
    // Back to the modelview matrix before the call, as SetUp leaves it.
    glMatrixMode(GL_MODELVIEW);
    const VtCoordSystem kept = v.transform;
    v.trackView(7, -4);
    EXPECT_EQ(v.transform, kept);
  }
}

TEST_F(ManipNavigation, FocusOnBody) {
  VagGraphicModel model;
  auto* root = new VagBody;
  root->bodyId = 0;
  auto* b = new VagBody;
  b->bodyId = 1;
  b->parentBody = root;
  root->children.append(b);
  model.bodies.append(root);
  model.bodies.append(b);
  // The box centre is (1, 2, 3). The bounds are marked valid because the body has no vertices to
  // compute them from.
  b->minX = 0, b->maxX = 2, b->minY = 0, b->maxY = 4, b->minZ = 0, b->maxZ = 6;
  b->boundsValid = true;
  VagAnim anim;
  anim.setModel(&model);
  // The animation's own transform must be included: 1 + 100 gives the focus x of 101.
  anim.transform.setTranslation(VtPoint(100, 0, 0));
  v.addChild(&anim);
  bool ok = false;
  v.focusOnBody(&anim, b, ok);
  EXPECT_TRUE(ok);
  VtPoint focus;
  v.focusPoint(focus);
  EXPECT_NEAR(focus.x, 101, 1e-4);
  EXPECT_NEAR(focus.y, 2, 1e-4);
  EXPECT_NEAR(focus.z, 3, 1e-4);
  // A motion without a frame now: no focus change.
  VaGraphicMapping mapping;
  VaMotion motion;
  // The motion has frame 5 only, so at frame 2 the body has no position.
  motion.appendFrame(VaFrame(5, VtFloatArray{0.0f}));
  anim.setMapping(&mapping);
  anim.setMotion(&motion);
  anim.setFrame(2);
  // ok is still true from the first call, so the failing call has to write false itself.
  v.focusOnBody(&anim, b, ok);
  EXPECT_FALSE(ok);
  v.focusPoint(focus);
  EXPECT_NEAR(focus.x, 101, 1e-4);
  VtArray<VagAnimBody_t> pairs;
  pairs.append(VagAnimBody_t{&anim, b});
  EXPECT_EQ(v.focusOnCentroid(pairs), 0);
  anim.setFrame(5);
  // Moves the focus away first, so the 101 below can only come from the centroid call.
  v.setFocusPoint(VtPoint(0, 0, 0));
  EXPECT_EQ(v.focusOnCentroid(pairs), 1);
  v.focusPoint(focus);
  EXPECT_NEAR(focus.x, 101, 1e-4);
  // motion and mapping are declared after anim and so destroyed before it. They are detached here
  // to keep the animation from holding dead pointers.
  anim.setMotion(nullptr);
  anim.setMapping(nullptr);
  // The viewer belongs to the fixture and outlives this local animation, so it must let go of it.
  v.removeChild(&anim);
}

TEST_F(ManipNavigation, FramePoints) {
  const VtCoordSystem kept = v.transform;
  // With no points there is nothing to fit, and the view must stay exactly as it was.
  v.framePoints(VtDArray<VtPoint>(), true);
  EXPECT_EQ(v.transform, kept);

  VtDArray<VtPoint> points;
  for (const VtPoint& p : {VtPoint(-50, 10, -30), VtPoint(80, -40, 20), VtPoint(10, 60, 0)}) points.append(p);
  v.framePoints(points, true);
  float widest = 0;
  for (const VtPoint& p : points) {
    VtCoordSystem m;
    v.sceneToClipMatrix(m);
    VtPoint ndc;
    // A point behind the eye could still divide to a position within -1..1, so being in front is
    // checked before the position is.
    ASSERT_GT(VagScene::projectPoint(ndc, p, m), 0);
    EXPECT_LE(std::fabs(ndc.x), 1 + 1e-4);
    EXPECT_LE(std::fabs(ndc.y), 1 + 1e-4);
    widest = std::max({widest, std::fabs(ndc.x), std::fabs(ndc.y)});
  }
  // The points fit, and the outermost one touches an edge: the view is no farther away than it has
  // to be.
  EXPECT_NEAR(widest, 1, 1e-3);

  // Orthographic with every point on the view axis: no ratio, the factor
  // stays.
  ortho(-100, 100, -75, 75);
  v.orthoMode = 1;
  v.transform = VtCoordSystem();
  v.scalingFactor = 1.5f;
  VtDArray<VtPoint> onAxis;
  onAxis.append(VtPoint(0, 0, -10));
  onAxis.append(VtPoint(0, 0, -90));
  // Points with x = y = 0 fit at any scale, so they give no ratio to work with.
  v.framePoints(onAxis, false);
  EXPECT_FLOAT_EQ(v.scalingFactor, 1.5f);
  // Off the axis the nearer side plane is reached: 50 of 100 gives 2.
  onAxis.append(VtPoint(50, 10, 0));
  v.framePoints(onAxis, false);
  // x allows 100 / 50 = 2 and y allows 75 / 10 = 7.5. The smaller ratio wins and multiplies the
  // factor already set: 1.5 * 2 = 3.
  EXPECT_NEAR(v.scalingFactor, 3.0f, 1e-4);
  // The fit along the axis changed nothing and so did not ask for a new projection; nor did the
  // perspective one.
  EXPECT_EQ(v.projectionUpdates, 1);
}

TEST_F(ManipNavigation, CameraTransformsAndPresets) {
  v.setViewAngles(0.3f, -0.7f, 0.2f);
  v.setViewTranslation(10, -20, -300);
  const VtCoordSystem before = v.transform;
  VtCoordSystem pose;
  v.cameraTransform(pose);
  // Setting the camera to the pose just read must give back the same view. The tolerance allows
  // for rounding on the way there and back.
  v.setCameraTransform(pose);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(v.transform.m[r][c], before.m[r][c], 1e-4) << r << c;

  const float half = float(M_PI / 2);
  struct Preset {
    int id;
    int axis;  // 0 none, 1 x, 2 y
    float angle;
  } presets[] = {{1, 2, -half}, {2, 2, half}, {3, 2, float(M_PI)}, {4, 0, 0}, {5, 1, -half}, {6, 1, half}};
  for (const Preset& p : presets) {
    SCOPED_TRACE(p.id);
    v.transform = VtCoordSystem();
    v.setFocusPoint(VtPoint(1, 2, -50));
    const VtPoint pivot = windowOf(VtPoint(1, 2, -50));
    // The true makes the turn go about the focus point, so besides the rotation the pivot's window
    // position is checked.
    v.setPresetOrientation(p.id, true);
    VtMatrix3 expected;
    if (p.axis == 1) expected.rotateX(p.angle);
    if (p.axis == 2) expected.rotateY(p.angle);
    EXPECT_TRUE(v.transform.getRotation().almostEqual(expected));
    const VtPoint after = windowOf(VtPoint(1, 2, -50));
    EXPECT_NEAR(after.x, pivot.x, 1e-2);
    EXPECT_NEAR(after.y, pivot.y, 1e-2);
  }
  EXPECT_EQ(v.drawingDepth, 0);
}

TEST_F(ManipNavigation, GesturesOfTheModes) {
  v.setFocusPoint(VtPoint(0, 0, -500));
  // Alt + button 1 zooms without button navigation...
  v.buttonPress(1, ALT, 100, 100);
  v.pointerMotion(B1 | ALT, 140, 100);
  // The focus is 500 away, so a pixel is worth 5 units and 40 pixels move 200. The heading must
  // stay 0, since this drag only zooms.
  EXPECT_NEAR(v.transform.m[3][2], 5 * 40, 1e-3);
  float r, u, f;
  angles(r, u, f);
  EXPECT_NEAR(u, 0, 1e-6);
  v.buttonRelease(1, ALT, 140, 100);
  // ... and tumbles about the focus point with it.
  v.transform = VtCoordSystem();
  v.buttonNavigation = true;
  v.buttonPress(1, ALT, 100, 100);
  v.pointerMotion(B1 | ALT, 140, 100);
  angles(r, u, f);
  // The same 40 pixels now turn the view: 40 / 80 = 0.5.
  EXPECT_NEAR(u, 0.5f, 1e-5);
  v.buttonRelease(1, ALT, 140, 100);
  EXPECT_TRUE(v.focusAxes.hidden);

  // Plain drags by mode; NoMode and disabled mode actions do nothing.
  v.buttonNavigation = false;
  // Modes 0 to 5 have a motion each. Mode 6 is NoMode, and the last row repeats mode 0 with its
  // actions switched off.
  struct Case {
    int mode;
    bool enabled;
    bool moves;
  } cases[] = {{0, true, true}, {1, true, true}, {2, true, true},  {3, true, true},
               {4, true, true}, {5, true, true}, {6, true, false}, {0, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    v.transform = VtCoordSystem();
    v.setMouseMode(k.mode, false);
    v.modeActionsEnabled = k.enabled;
    const int redraws = v.redraws;
    v.buttonPress(1, 0, 100, 100);
    // A movement of 20 across and, with y turned round, 10 up. Neither is small enough beside the
    // other to be dropped.
    v.pointerMotion(B1, 120, 90);
    v.buttonRelease(1, 0, 120, 90);
    // The view started as the identity, so a difference from it means the drag moved something.
    EXPECT_EQ(v.transform != VtCoordSystem(), k.moves);
    if (k.moves) {
      EXPECT_GT(v.redraws, redraws);
    }
    // Whether or not the mode showed the focus marker, it must be gone after the release.
    EXPECT_TRUE(v.focusAxes.hidden);
  }
  v.modeActionsEnabled = true;
}

}  // namespace
