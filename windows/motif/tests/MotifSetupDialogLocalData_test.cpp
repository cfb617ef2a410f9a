// The Motif half of the problem set-up window under Xvfb, its viewer built
// in a test form: marker picking and what blocks it, creating and moving
// markers, binding, deleting, the marker boxes read back by pixels, body
// selection both ways, modes and aiming, and markers whose body the model
// lacks.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "windows/motif/MotifSetupDialogLocalData.h"

#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "graphics/VgRect.h"
#include "setup/ProblemSetupData.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwArgList.h"
#include "windows/motif/tests/BoxBodies.h"
#include "windows/tests/SetupTestClient.h"

namespace {

// Drives the set-up window's local data by direct calls, popup callbacks and synthetic button
// events, over a chain of three boxed bodies with one marker on each. TestLocalData collects error
// texts in a list, and the recording client logs the notifications it gets, so a test acts and
// then compares whole lists. SetUp builds the model and the markers first, hands them to the
// window's data, builds the viewer and waits for its GL context. Until that wait is over neither
// the projection in pixelOf nor the reading of pixels can be relied on. Places are given as scene
// points and turned into pixels through the viewer's own clip matrix, so clicks and colour checks
// follow the current view.
struct TestLocalData : MotifSetupDialog_LocalData {
  explicit TestLocalData(ProblemSetupData* data) : MotifSetupDialog_LocalData(data, nullptr) {}
  // Keeps the text in order of arrival and does not call the base, so a refused command returns at
  // once and the test can compare the exact list.
  void showError(const VtStr& text) override { errors.push_back(text.chars()); }
  std::vector<std::string> errors;
};

// Pelvis at (0, 25, 0), Thigh 25 below it, Shin 25 below that, each a box of
// half edge 8; markers 1-3 sit 12 to the right of each body's origin.
class SetupLocalDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion here ends SetUp and gtest skips the test body, yet TearDown and the
    // destructor still run, so both must cope with a half-built fixture.
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    // pixelOf and colourAt count on a drawing area of 400 by 300, which is 8 less each way than
    // this window; change the sizes together.
    window = std::make_unique<pvtest::TestWindow>(408, 308, "setupWindow");
    material = VagPrimaryMaterial(0);
    material->plainColor = 0x808080;
    const char* names[] = {"root", "Pelvis", "Thigh", "Shin"};
    // The sign is turned round when the offset is set: Pelvis gets +25, Thigh and Shin -25 each,
    // so down the chain the origins lie at y 25, 25 - 25 = 0 and 0 - 25 = -25.
    const float drop[] = {0, -25, 25, 25};
    // Ids equal the index in model.bodies, and a parent is appended before its child is made, so
    // bodies[id - 1] exists when the child links to it.
    for (int id = 0; id < 4; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      b->bodyName = names[id];
      // The root, id 0, gets neither a parent nor faces; it only carries the chain.
      if (id > 0) {
        b->parentBody = model.bodies[id - 1];
        model.bodies[id - 1]->children.append(b);
        b->restLocal.setTranslation(VtPoint(0, -drop[id], 0));
        // No animation poses this model, so the drawn pose is set equal to the rest pose; the
        // boxes then appear where the marker positions expect them.
        b->drawMatrix = b->restLocal;
        addBoxFaces(*b, VtPoint(0, 0, 0), 8, material);
      }
      model.bodies.append(b);
    }
    // The count leaves out the root, so it is one less than the number of entries in bodies.
    model.bodyCount = 3;
    // Called on the root once the loop has linked the whole chain beneath it.
    model.bodies[0]->updateRestWorld();
    for (VagBody* b : model.bodies) b->classifyTree();
    // Added in chain order to empty data, so marker ids match body ids: marker 2 belongs to Thigh,
    // body 2.
    for (const char* n : {"Pelvis", "Thigh", "Shin"}) data.addRealMarker(n, VtPoint(12, 0, 0));
    local.client = &client;
    local.setGraphicModel(&model);
    local.viewer.showSkin = true;
    // Black makes colourAt give 0 wherever nothing is drawn, which the marker size test relies on.
    local.viewer.glWidget.normal.backgroundColor = 0x000000;
    VwArgList args;
    args.attachForm("LRTB");
    local.buildViewer(window->form, args);
    // The context comes up while events are being handled, so the loop has to run here before a
    // test draws or projects.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return local.viewer.glWidget.normal.glInitialised; }));
    pvtest::drain();
  }
  // The selection is dropped while the model is still alive, and the current material is ended
  // before the destructor deletes it.
  void TearDown() override {
    local.viewer.clearSelection();
    VagMaterial::endCurrent();
  }
  // Runs after TearDown; if SetUp stopped early the pointer is still null and deleting it does
  // nothing.
  ~SetupLocalDataTest() override { delete material; }

  // The window pixel (y from the top) of a scene point.
  void pixelOf(const VtPoint& p, int& x, int& y) {
    local.viewer.beginDrawing();
    VtCoordSystem m;
    local.viewer.sceneToClipMatrix(m);
    local.viewer.endDrawing();
    VtPoint ndc;
    VagScene::projectPoint(ndc, p, m);
    // Maps -1..1 to columns 0..399: a point in the middle has x 0, giving 199.5, which rounds to
    // 200.
    x = int(std::lround((ndc.x + 1) / 2 * 399));
    // Clip space has y upwards and the window has it downwards, hence the subtraction: y 1 gives
    // row 0, y -1 gives row 299.
    y = int(std::lround(299 - (ndc.y + 1) / 2 * 299));
  }
  // Hands the event straight to the window's handler, without Xt, so only the fields set below
  // have a value and the rest are zero.
  void click(const VtPoint& at, unsigned button = Button1, unsigned state = 0) {
    XEvent e = {};
    e.type = ButtonPress;
    e.xbutton.button = button;
    e.xbutton.state = state;
    pixelOf(at, e.xbutton.x, e.xbutton.y);
    local.handleViewerInput(&e);
  }
  std::vector<int> selection() const {
    return std::vector<int>(local.selectedMarkers.begin(), local.selectedMarkers.end());
  }
  VagBody* body(int id) { return model.bodies[id]; }
  // Red, green, blue of the window pixel over a scene point.
  uint32_t colourAt(const VtPoint& p) {
    // Draws at once instead of waiting for an expose, so the picture holds the changes the test
    // has just made.
    local.viewer.glWidget.normal.redrawNow();
    VgLRect image;
    EXPECT_TRUE(local.viewer.glWidget.normal.readPixels(image));
    int x = 0, y = 0;
    pixelOf(p, x, y);
    // The image counts rows from the bottom, so pixelOf's row is turned back. The shift drops the
    // lowest byte and leaves 0xRRGGBB.
    return image.pixel(x, 299 - y) >> 8;
  }

  // Members are destroyed in reverse order: local goes first, while the client, data, model and
  // window it works with still exist. Keep this order when adding members.
  std::unique_ptr<pvtest::TestWindow> window;
  VagMaterial* material = nullptr;
  VagGraphicModel model;
  ProblemSetupData data;
  RecordingSetupClient client{data};
  TestLocalData local{&data};
};

TEST_F(SetupLocalDataTest, StartsInMarkerModeAndThePopupSwitchesModes) {
  EXPECT_EQ(local.selectMode, 2);
  EXPECT_EQ(local.viewer.mouseMode, 6);
  EXPECT_FALSE(local.viewer.modeActionsEnabled);
  EXPECT_TRUE(local.viewer.buttonNavigation);
  EXPECT_TRUE(local.viewer.floor.hidden);
  // Fatal, because the lookups below start from this menu.
  ASSERT_NE(local.viewer.popupMenu, nullptr);
  ASSERT_NE(XtNameToWidget(local.viewer.popupMenu, "separator"), nullptr);
  // Runs the button's activate callbacks directly, so the menu need not be on screen; the call
  // data is null.
  XtCallCallbacks(XtNameToWidget(local.viewer.popupMenu, "trackBtn"), XmNactivateCallback, nullptr);
  EXPECT_EQ(local.selectMode, 1);
  EXPECT_TRUE(local.viewer.modeActionsEnabled);
  EXPECT_EQ(local.viewer.mouseMode, 1);
  XtCallCallbacks(XtNameToWidget(local.viewer.popupMenu, "selectMarkerBtn"), XmNactivateCallback, nullptr);
  EXPECT_EQ(local.selectMode, 2);
  EXPECT_EQ(local.viewer.mouseMode, 6);
}

TEST_F(SetupLocalDataTest, APlainLeftClickPicksTheNearestMarker) {
  const VtPoint thighMarker = local.markerGlobalPosition(2, false);
  EXPECT_NEAR(thighMarker.x, 12, 1e-4);
  EXPECT_NEAR(thighMarker.y, 0, 1e-4);
  struct Case {
    const char* what;
    unsigned button, state;
    int mode;
    std::vector<int> expected;
  };
  // Only the first case may pick. Each of the others differs from it in one thing, a modifier, a
  // held button, another button or the mode, so a failure names the condition that let the click
  // through.
  const Case cases[] = {
      {"plain", Button1, 0, 2, {2}},
      {"shift", Button1, ShiftMask, 2, {}},
      {"control", Button1, ControlMask, 2, {}},
      {"alt", Button1, Mod1Mask, 2, {}},
      {"button 2 held", Button1, Button2Mask, 2, {}},
      {"button 3 held", Button1, Button3Mask, 2, {}},
      {"button 2", Button2, 0, 2, {}},
      {"mode 1", Button1, 0, 1, {}},
  };
  for (const Case& c : cases) {
    local.setSelectedMarker(0);
    // Each case starts from an empty log, so its size below is that of this case: one notification
    // for a pick, none for a refused click.
    client.log.clear();
    local.setSelectMode(c.mode);
    click(thighMarker, c.button, c.state);
    EXPECT_EQ(selection(), c.expected) << c.what;
    EXPECT_EQ(client.log.size(), c.expected.size()) << c.what;
  }
  // The last case left the window in mode 1, where a click picks nothing.
  local.setSelectMode(2);
  // The click reaches the window through the GL widget's input handler too.
  local.setSelectedMarker(0);
  XEvent e = {};
  e.type = ButtonPress;
  // XtDispatchEvent finds the receiving widget from the display and window, which click() can
  // leave zero because it bypasses Xt.
  e.xbutton.display = XtDisplay(local.viewer.glWidget.widget());
  e.xbutton.window = XtWindow(local.viewer.glWidget.widget());
  e.xbutton.button = Button1;
  pixelOf(local.markerGlobalPosition(3, false), e.xbutton.x, e.xbutton.y);
  XtDispatchEvent(&e);
  EXPECT_EQ(selection(), std::vector<int>{3});
}

TEST_F(SetupLocalDataTest, EqualDistancesPickTheLowerIdAndNoMarkersEmptyTheSelection) {
  // Only the body's name changes; the marker keeps (12, 0, 0) in its body, so markers 2 and 3 now
  // share one place in the scene.
  data.setRealMarkerBodyName(3, "Thigh");
  click(local.markerGlobalPosition(2, false));
  EXPECT_EQ(selection(), std::vector<int>{2});

  VtDArray<int> all;
  for (int id = 1; id <= 3; ++id) all.append(id);
  data.deleteMarkers(all);
  // The id no longer exists, but it leaves the selection filled, so the click below has something
  // to empty.
  local.setSelectedMarker(2);
  client.log.clear();
  click(VtPoint(0, 0, 0));
  EXPECT_TRUE(selection().empty());
  EXPECT_EQ(client.log, std::vector<std::string>{"selectedMarkerChanged"});
}

TEST_F(SetupLocalDataTest, MarkersOfABodyTheModelLacksAreLeftOut) {
  data.setRealMarkerBodyName(1, "Ghost");
  EXPECT_EQ(local.markerBody(1), nullptr);
  // Its body-definition place, (12, 0, 0), is marker 2's place in the scene.
  click(local.markerGlobalPosition(3, false));
  EXPECT_EQ(selection(), std::vector<int>{3});
  // Were marker 1 counted at its raw position it would tie with marker 2, and the lower id, 1,
  // would win. Getting 2 shows that it is skipped.
  click(local.markerGlobalPosition(2, false));
  EXPECT_EQ(selection(), std::vector<int>{2});
  local.setSelectedMarker(1);
  // With a marker and a body both selected, the bind below gets past those two checks and fails on
  // the missing body alone.
  local.viewer.selectBody(&local.viewer, 3, 0);
  client.log.clear();
  const VtPoint focus = [&] {
    VtPoint p;
    local.viewer.focusPoint(p);
    return p;
  }();
  testing::internal::CaptureStderr();
  local.bindSelectedMarker();
  local.aimAtSelectedMarker();
  const std::string err = testing::internal::GetCapturedStderr();
  // One line comes from binding and one from aiming; both calls must give up before changing data,
  // client or view, as checked next.
  EXPECT_EQ(err,
            "Marker 1: its body \"Ghost\" is not in the model.\n"
            "Marker 1: its body \"Ghost\" is not in the model.\n");
  EXPECT_TRUE(client.log.empty());
  EXPECT_EQ(std::string(data.realMarkerBodyName(1).chars()), "Ghost");
  VtPoint after;
  local.viewer.focusPoint(after);
  EXPECT_EQ(after.x, focus.x);
  EXPECT_EQ(after.y, focus.y);
  // Without a model no marker has a place; drawing skips them all.
  local.setGraphicModel(nullptr);
  EXPECT_EQ(local.markerBody(2), nullptr);
  local.viewer.glWidget.normal.redrawNow();
  local.setGraphicModel(&model);
}

TEST_F(SetupLocalDataTest, PlacedPointsCreateOrRepositionMarkers) {
  Widget toggle = XmCreateToggleButton(window->form, const_cast<char*>("repositionMarkerToggle"), nullptr, 0);
  // Static because a lambda passed as an Xt callback cannot capture; it is set to zero again on
  // the next line since it outlives the test.
  static int changes;
  changes = 0;
  XtAddCallback(
      toggle, XmNvalueChangedCallback, [](Widget, XtPointer, XtPointer) { ++changes; }, nullptr);
  local.repositionToggle = toggle;

  // Off: a new marker on the selected body.
  local.markerCreated(VtPoint(1, 2, 3));
  EXPECT_EQ(local.errors, std::vector<std::string>{"No body is selected."});
  local.viewer.selectBody(&local.viewer, 3, 0);
  local.markerCreated(VtPoint(1, -23, 3));
  EXPECT_EQ(data.realMarkerCount(), 4);
  // The new marker takes the next id after 3 and becomes the selection; the log shows one
  // markerAdded and no separate selection notice.
  EXPECT_EQ(selection(), std::vector<int>{4});
  EXPECT_EQ(client.log, std::vector<std::string>{"markerAdded 4"});
  EXPECT_NEAR(data.bodyDefMarkerPosition(4).y, 2, 1e-4);  // Shin's origin is at y -25

  // On: the selected marker moves, in its body's frame.
  local.errors.clear();
  client.log.clear();
  // The last argument, False, suppresses the callback, so changes stays at 0 until the window
  // itself switches the toggle off.
  XmToggleButtonSetState(toggle, True, False);
  local.setSelectedMarker(0);
  local.markerCreated(VtPoint(5, 5, 5));
  EXPECT_EQ(local.errors, std::vector<std::string>{"No marker is selected"});
  EXPECT_TRUE(client.log.empty());
  // A refused move leaves reposition mode on, so the user can select a marker and try again.
  EXPECT_TRUE(XmToggleButtonGetState(toggle));
  local.setSelectedMarker(2);
  local.markerCreated(VtPoint(5, 5, 5));
  EXPECT_EQ(client.log, std::vector<std::string>{"markerMoved 2"});
  EXPECT_NEAR(client.moved.x, 5, 1e-4);
  EXPECT_NEAR(client.moved.y, 5, 1e-4);  // Thigh's origin is the scene's
  EXPECT_FALSE(XmToggleButtonGetState(toggle));
  // Exactly one call: the window switched the toggle off with notification after the successful
  // move.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(data.realMarkerCount(), 4);
}

TEST_F(SetupLocalDataTest, BindingKeepsTheMarkersPlace) {
  local.bindSelectedMarker();
  local.setSelectedMarker(1);
  local.bindSelectedMarker();
  // The first call lacked both a marker and a body but reported only the marker, so the marker is
  // checked first.
  EXPECT_EQ(local.errors, (std::vector<std::string>{"No marker is selected", "No body is selected."}));
  const VtPoint before = local.markerGlobalPosition(1, false);
  local.viewer.selectBody(&local.viewer, 3, 0);
  testing::internal::CaptureStderr();
  local.bindSelectedMarker();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(client.log, std::vector<std::string>{"markerBound 1 Shin"});
  EXPECT_EQ(std::string(data.realMarkerBodyName(1).chars()), "Shin");
  // Marker 1 stands at (12, 25, 0). Shin's origin is at y -25, so its position in the body must
  // become (12, 50, 0) to keep the same place in the scene.
  const VtPoint after = local.markerGlobalPosition(1, false);
  EXPECT_NEAR(after.x, before.x, 1e-4);
  EXPECT_NEAR(after.y, before.y, 1e-4);
  EXPECT_NEAR(after.z, before.z, 1e-4);
  EXPECT_NE(err.find("_bindMarkerPressed:\n  current global="), std::string::npos);
  EXPECT_NE(err.find("_markerGlobalPos:\n  body name: Pelvis\n"), std::string::npos);
  EXPECT_NE(err.find("  body name: Shin\n"), std::string::npos);
  EXPECT_NE(err.find("  new global="), std::string::npos);
}

TEST_F(SetupLocalDataTest, DeletingAndUnselecting) {
  local.deleteSelectedMarker();
  EXPECT_TRUE(client.log.empty());
  local.setSelectedMarker(2);
  local.deleteSelectedMarker();
  // Selecting marker 2 through setSelectedMarker left no entry; unselectMarker below does notify
  // the client.
  EXPECT_EQ(client.log, std::vector<std::string>{"markersDeleted 2"});
  EXPECT_TRUE(selection().empty());
  EXPECT_EQ(data.realMarkerCount(), 2);
  local.setSelectedMarker(1);
  client.log.clear();
  local.unselectMarker();
  EXPECT_TRUE(selection().empty());
  EXPECT_EQ(client.log, std::vector<std::string>{"selectedMarkerChanged"});
}

TEST_F(SetupLocalDataTest, MarkerBoxesShowTheSelectionAndFollowTheMarkerSize) {
  local.setSelectedMarker(2);
  // The window is told nothing of this; it takes the size from the client when it draws, so the
  // next redraw shows it.
  client.size = 4;
  const uint32_t yellow = 0xFFFF00, purple = 0xFF007F;  // red, green, blue
  EXPECT_EQ(colourAt(local.markerGlobalPosition(2, false)), yellow);
  EXPECT_EQ(colourAt(local.markerGlobalPosition(1, false)), purple);
  // 3 to the right of a marker: inside a box of half edge 4, not of 2.
  const VtPoint beside = local.markerGlobalPosition(3, false) + VtPoint(3, 0, 0);
  EXPECT_EQ(colourAt(beside), purple);
  client.size = 2;
  // The point lies 12 + 3 = 15 from Shin's origin, outside the body's half edge of 8, so without
  // the marker box the background shows.
  EXPECT_EQ(colourAt(beside), 0u);
  client.size = 3;
  EXPECT_TRUE(
      pvtest::saveScreenshot(XtDisplay(window->shell), XtWindow(window->shell), "ProblemSetupWindow"));
}

TEST_F(SetupLocalDataTest, BodySelectionBothWays) {
  Widget pulldown = XmCreatePulldownMenu(window->form, const_cast<char*>("bodyMenu"), nullptr, 0);
  local.hideOptions.buildMenu(pulldown);
  Widget hide = XtNameToWidget(pulldown, "hideBtn");
  EXPECT_FALSE(XtIsSensitive(hide));
  local.bodySelected(body(2));
  EXPECT_EQ(local.viewer.selectedBody(), body(2));
  EXPECT_EQ(local.selectedBody(), body(2));
  EXPECT_TRUE(XtIsSensitive(hide));
  local.bodySelected(nullptr);
  EXPECT_FALSE(local.viewer.hasSelection());
  EXPECT_EQ(local.selectedBody(), nullptr);
  EXPECT_FALSE(XtIsSensitive(hide));
  // A selection made in the viewer reaches the controller.
  local.viewer.selectBody(&local.viewer, 1, 0);
  // selectBody alone does not stand for a user's pick here, so the viewer's callback is called by
  // hand with its own client data.
  local.viewer.selectionChanged(&local.viewer, local.viewer.selectionChangedData);
  // A single entry also shows that the two bodySelected calls above, which came from outside, were
  // not echoed to the client.
  EXPECT_EQ(client.log, std::vector<std::string>{"bodySelectionChanged"});
  EXPECT_TRUE(XtIsSensitive(hide));
  // Hiding redraws through the window's redraw event.
  XtCallCallbacks(hide, XmNactivateCallback, nullptr);
  EXPECT_TRUE(local.viewer.isBodyHidden(1));
}

TEST_F(SetupLocalDataTest, AimingNeedsASelection) {
  testing::internal::CaptureStderr();
  local.aimAtSelectedBody();
  local.aimAtSelectedMarker();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No body selected.\nNo marker selected.\n");
  local.setSelectedMarker(3);
  testing::internal::CaptureStderr();
  local.aimAtSelectedMarker();
  testing::internal::GetCapturedStderr();
  VtPoint focus;
  local.viewer.focusPoint(focus);
  const VtPoint marker = local.markerGlobalPosition(3, false);
  EXPECT_NEAR(focus.x, marker.x, 1e-4);
  EXPECT_NEAR(focus.y, marker.y, 1e-4);
  // The view now looks at the marker: it projects to the window's centre.
  int x = 0, y = 0;
  pixelOf(marker, x, y);
  // The centre of pixelOf's range is 199.5 by 149.5, rounded to 200 and 150; two pixels are
  // allowed for rounding.
  EXPECT_NEAR(x, 200, 2);
  EXPECT_NEAR(y, 150, 2);
}

}  // namespace
