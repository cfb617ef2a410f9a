// "3D View" under Xvfb, driven by its menu commands and by button events on
// its viewer: the menus, body navigation, aiming, modes and body handles,
// the marker point, the Show and Options menus, the overlays read back by
// pixels and picking, all checked against a recording client.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on

#include "windows/motif/MotifThreeDDialog.h"

#include <Xm/MessageB.h>
#include <Xm/Scale.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "graphics/VgRect.h"
#include "motion/VaFrame.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "scene/VagFloor.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/tests/BoxBodies.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

// Tests the 3D view by pressing its menu entries and sending button events to its GL widget, then
// looking at the viewer, at what was printed on standard error and at the client's log.
// RecordingClient answers the dialog from public fields, so a test fills these, acts and counts
// the logged calls. The fixture puts two animations in the scene, and only the master has a
// mapping and motion, which body handles depend on. Helpers turn scene points into pixels with the
// current view, so the same points serve for clicks and for reading colours. The log also fills
// during redraws, so tests clear it right before the step they measure or count single entries.
struct Marker {
  VtPoint at;
  int id;
};

// Answers from its fields and records every call by name.
class RecordingClient : public AbstractThreeDDialogClient {
 public:
  void selectionChanged() override { log.push_back("selectionChanged"); }
  void predictedMarkerPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) override {
    log.push_back("predictedMarkerPositions");
    // Point and id are appended together, so the two lists stay in step and an index means the
    // same marker in both.
    for (const Marker& m : markers) points.append(m.at), ids.append(m.id);
  }
  void rawPointPositions(VtDArray<VtPoint>& points, VtDArray<int>& ids) override {
    log.push_back("rawPointPositions");
    for (const Marker& m : raw) points.append(m.at), ids.append(m.id);
  }
  void cameraRays(VtDArray<Ray>& out, VtDArray<int>& cameraIndexes) override {
    log.push_back("cameraRays");
    // Reads a camera for each ray, so rayCameras must be at least as long as rays; a test sets
    // both together.
    for (size_t i = 0; i < rays.size(); ++i) out.append(rays[i]), cameraIndexes.append(rayCameras[i]);
  }
  // The id is part of the entry, so a test counts the whole text, such as "selectMarker 0".
  void selectMarker(int id) override { log.push_back("selectMarker " + std::to_string(id)); }
  void setCurrentCamera(int index) override { log.push_back("setCurrentCamera " + std::to_string(index)); }
  // Gives 0 unless exactly one marker is selected, so {2, 1} gives 0 and {2} gives 2. This call is
  // not logged, so an empty log says nothing about it.
  int selectedMarker() override { return selected.size() == 1 ? selected[0] : 0; }
  VtDArray<int> selectedMarkers() override {
    log.push_back("selectedMarkers");
    VtDArray<int> out;
    for (int id : selected) out.append(id);
    return out;
  }
  int currentCamera() override {
    log.push_back("currentCamera");
    return camera;
  }
  // Empty until a test sets it, which is how a missing current camera is shown; not logged either.
  VtNullable<VtCoordSystem> currentCameraTransform() override { return cameraTransform; }
  void bodyMoved() override { log.push_back("bodyMoved"); }
  void renderCameras() override { log.push_back("renderCameras"); }
  void renderCameraPaths() override { log.push_back("renderCameraPaths"); }
  void renderRawPath() override { log.push_back("renderRawPath"); }
  float markerSize() override {
    log.push_back("markerSize");
    return size;
  }
  bool selectedMarkerHasPosition() override { return hasPosition; }
  void placeMarker(const VtPoint& point, bool useSelected) override {
    // The log tells which id was asked for, and the point itself is kept in placedAt for checking
    // apart.
    log.push_back(std::string("placeMarker ") + (useSelected ? "selected" : "new"));
    placedAt = point;
  }
  void generateCamera(const VtCoordSystem& view) override {
    log.push_back("generateCamera");
    generatedFrom = view;
  }
  int count(const std::string& call) const {
    int n = 0;
    // Compares whole entries: "placeMarker" alone counts nothing, while "placeMarker new" does.
    // Each match adds 1.
    for (const std::string& c : log) n += c == call;
    return n;
  }

  std::vector<std::string> log;
  std::vector<Marker> markers, raw;
  std::vector<Ray> rays;
  std::vector<int> rayCameras;
  std::vector<int> selected;
  int camera = 0;
  VtNullable<VtCoordSystem> cameraTransform;
  float size = 3;
  bool hasPosition = false;
  VtPoint placedAt;
  VtCoordSystem generatedFrom;
};

// A body map driving the given degrees of freedom (codes 1-3 translations,
// 4-6 rotations), with variables from firstVar on.
VaUnlockedBodyMap driving(int bodyId, std::initializer_list<int> codes, int firstVar) {
  VtIntArray ids(6);
  // Zero means that no variable drives this degree of freedom, so those not named in codes stay
  // fixed.
  for (int i = 0; i < 6; ++i) ids[i] = 0;
  int var = firstVar;
  // Codes start at 1 and the array at 0. driving(2, {4, 6}, 1) gives {0, 0, 0, 1, 0, 2};
  // driving(3, {1, 2, 3}, 3) gives {3, 4, 5, 0, 0, 0}.
  for (int c : codes) ids[c - 1] = var++;
  return VaUnlockedBodyMap(bodyId, VtIntArray{1, 2, 3, 4, 5, 6}, ids);
}

Ray ray(const VtPoint& pos, const VtPoint& dir) {
  Ray r;
  r.pos = pos;
  r.dir = dir;
  return r;
}

// Red, green, blue of the screen from the packed 0x00BBGGRR.
uint32_t rgb(uint32_t packed) { return (packed & 0xFF) << 16 | (packed & 0xFF00) | (packed >> 16 & 0xFF); }

// The master animation: root 0, Pelvis 1 under it, and its three children
// 2, 3 and 4 (2 turns about X and Z, 3 moves along X, Y and Z). Motion
// frames 4 to 6, the animation at 5. A second animation of one body.
class ThreeDDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok());
    window = std::make_unique<pvtest::TestWindow>(100, 100, "threeDOwner");
    // Ends a test that hangs on an unanswered box; TearDown removes it again.
    dog = pvtest::watchdog(window->form);
    grey = VagPrimaryMaterial(0);
    grey->plainColor = 0x808080;
    // Sideways offsets by body id: Pelvis at 0, and its three children side by side at -30, 0 and
    // 30.
    const float x[] = {0, 0, -30, 0, 30};
    for (int id = 0; id < 5; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (id > 0) {
        // Body 1 hangs under the root and the rest under body 1, so 2, 3 and 4 are siblings in
        // that order, as the navigation test expects.
        VagBody* parent = model.bodies[id == 1 ? 0 : 1];
        b->parentBody = parent;
        parent->children.append(b);
        // Offsets add up down the tree: Pelvis lies at (0, 40, -20) and body 2 at (-30, 40, -40).
        b->restLocal.setTranslation(VtPoint(x[id], id == 1 ? 40.0f : 0.0f, -20));
        // The drawn pose starts out as the rest pose.
        b->drawMatrix = b->restLocal;
        addBoxFaces(*b, VtPoint(0, 0, 0), 4, grey);
      }
      model.bodies.append(b);
    }
    // Counts the bodies without the root.
    model.bodyCount = 4;
    model.bodies[0]->updateRestWorld();
    for (VagBody* b : model.bodies) b->classifyTree();
    // Variables 1 and 2 turn body 2 and variables 3 to 5 move body 3; bodies 1 and 4 get no map.
    mapping.addBodyMap(driving(2, {4, 6}, 1));
    mapping.addBodyMap(driving(3, {1, 2, 3}, 3));
    // Only frames 4, 5 and 6 exist. Tests rely on 5 having motion and 9 having none.
    for (int f : {4, 5, 6}) {
      VtFloatArray values(6);
      for (int v = 0; v < 6; ++v) values[v] = 0;
      motion.appendFrame(VaFrame(f, values));
    }
    master.setModel(&model);
    master.setMapping(&mapping);
    master.setMotion(&motion);
    master.setFrame(5);
    // A root and one body, without faces, mapping or motion: enough to be selected, but not to be
    // given a handle.
    for (int id = 0; id < 2; ++id) {
      auto* b = new VagBody;
      b->bodyId = id;
      if (id == 1) {
        b->parentBody = otherModel.bodies[0];
        otherModel.bodies[0]->children.append(b);
      }
      otherModel.bodies.append(b);
    }
    otherModel.bodyCount = 1;
    for (VagBody* b : otherModel.bodies) b->classifyTree();
    other.setModel(&otherModel);

    dialog = std::make_unique<MotifThreeDDialog>();
    // The scene is reached through the dialog before its widgets exist, so animations, client and
    // master are in place when the viewer is first built and drawn.
    scene().addChild(&master);
    scene().addChild(&other);
    // Keeps the floor out of the pictures, so the pixel checks see just the overlays and the
    // bodies.
    scene().floor.hidden = true;
    scene().setFrame(5);
    dialog->setClient(&client);
    dialog->setMasterAnimation(&master);
    dialog->PVDialogBase::create(*dialog, window->form, "threeDDlg", VwArgList());
    dialog->show();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return pvtest::isViewable(dialog->shell()); }));
    // Being on screen does not mean that the GL context is ready, so that is waited for apart.
    ASSERT_TRUE(pvtest::pumpUntil([&] { return local().viewer.glWidget.normal.glInitialised; }));
    pvtest::drain();
  }
  void TearDown() override {
    // The dialog goes first because its scene, client and master animation are members of the
    // fixture that it was given by address. Motion and mapping are then taken off the master, and
    // the material is ended before it is deleted.
    dialog.reset();
    master.setMotion(nullptr);
    master.setMapping(nullptr);
    XtRemoveTimeOut(dog);
    VagMaterial::endCurrent();
    delete grey;
  }

  ThreeDDialog_LocalData& local() { return *dialog->localData; }
  VagSceneManip& scene() { return dialog->scene(); }
  Widget menu(const char* name) {
    return XtNameToWidget(dialog->dialogWidget(), (std::string("*") + name).c_str());
  }
  std::vector<Widget> items(Widget m) {
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(m, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    // Copied into a vector, so a caller can loop over it without touching the widget's own list.
    return std::vector<Widget>(kids, kids + n);
  }
  std::vector<std::string> names(Widget m) {
    std::vector<std::string> out;
    for (Widget w : items(m)) out.push_back(XtName(w));
    return out;
  }
  Widget entry(Widget m, const std::string& label) {
    // The first entry with the label wins; widget names would not do, since several entries share
    // one.
    for (Widget w : items(m))
      if (pvtest::xmStringResource(w, XmNlabelString) == label) return w;
    // The failure is not fatal, so the caller still gets null back and must be ready for it.
    ADD_FAILURE() << "no entry " << label;
    return nullptr;
  }
  Widget entry(const char* menuName, const std::string& label) { return entry(menu(menuName), label); }
  // Runs a menu command and gives what it wrote on standard error.
  std::string run(const char* menuName, const std::string& label) {
    // Looked up before the capture starts: if the entry is missing, the early return leaves no
    // capture open for the next helper to trip over.
    Widget w = entry(menuName, label);
    if (!w) return "";
    testing::internal::CaptureStderr();
    // The command runs within this call, so the captured text is its own output and nothing later.
    pvtest::press(w);
    return testing::internal::GetCapturedStderr();
  }
  std::string popup(const char* name) {
    // Popup entries are found by widget name, which is what tells them apart here; the result is
    // again what was written on standard error.
    Widget w = XtNameToWidget(local().viewer.popupMenu, name);
    EXPECT_NE(w, nullptr) << name;
    testing::internal::CaptureStderr();
    if (w) pvtest::press(w);
    return testing::internal::GetCapturedStderr();
  }
  // -1 for no selection, since 0 is the root's id; the navigation table uses the same value.
  int selectedBodyId() { return scene().selectedBody() ? scene().selectedBody()->bodyId : -1; }

  // The window pixel (y from the top) of a scene point.
  void pixelOf(const VtPoint& p, int& x, int& y) {
    VagwSceneManip& v = local().viewer;
    v.beginDrawing();
    VtCoordSystem m;
    v.sceneToClipMatrix(m);
    v.endDrawing();
    VtPoint ndc;
    VagScene::projectPoint(ndc, p, m);
    // The size is read at each call because the dialog lays out the viewer, and it may differ from
    // one window to another.
    const int w = v.glWidget.normal.width, h = v.glWidget.normal.height;
    x = int(std::lround((ndc.x + 1) / 2 * (w - 1)));
    // Turns y over, as the window counts rows from the top: with a height of 400, y 1 gives row 0
    // and y -1 gives row 399.
    y = int(std::lround((h - 1) - (ndc.y + 1) / 2 * (h - 1)));
  }
  // Whether a pixel within one of the point's shows the colour (0xRRGGBB).
  bool shows(const VgLRect& image, const VtPoint& p, uint32_t colour) {
    int x = 0, y = 0;
    pixelOf(p, x, y);
    const int h = local().viewer.glWidget.normal.height;
    // Looks at the 3 by 3 pixels around the point, since a line one pixel wide may be rounded to
    // the next column. A false result means that none of the nine has the colour.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((image.pixel(x + dx, h - 1 - (y + dy)) >> 8) == colour) return true;
    return false;
  }
  // Returns the picture so that several points can be checked against one and the same redraw.
  VgLRect redrawAndRead() {
    local().viewer.glWidget.normal.redrawNow();
    VgLRect image;
    EXPECT_TRUE(local().viewer.glWidget.normal.readPixels(image));
    return image;
  }
  // A button-1 press and release over a scene point, through the viewer.
  std::string click(const VtPoint& at, unsigned state = 0) {
    Widget gl = local().viewer.glWidget.widget();
    XEvent e = {};
    // XtDispatchEvent finds the widget from display and window; without them the viewer would not
    // get the event.
    e.xbutton.display = XtDisplay(gl);
    e.xbutton.window = XtWindow(gl);
    e.xbutton.button = Button1;
    e.xbutton.state = state;
    e.xbutton.same_screen = True;
    // Worked out before the capture starts, so that the returned text holds only what the click
    // itself prints.
    pixelOf(at, e.xbutton.x, e.xbutton.y);
    testing::internal::CaptureStderr();
    e.type = ButtonPress;
    XtDispatchEvent(&e);
    e.type = ButtonRelease;
    // X reports the button state from just before the event, so the held button is missing from
    // the press and present in the release.
    e.xbutton.state |= Button1Mask;
    XtDispatchEvent(&e);
    return testing::internal::GetCapturedStderr();
  }

  std::unique_ptr<pvtest::TestWindow> window;
  XtIntervalId dog = 0;
  VagMaterial* grey = nullptr;
  // The models, mapping and motion are declared before the animations that use them, so they are
  // destroyed after them; the dialog has already gone in TearDown.
  VagGraphicModel model, otherModel;
  VaLoadedMapping mapping;
  VaMotion motion;
  VagAnim master, other;
  RecordingClient client;
  std::unique_ptr<MotifThreeDDialog> dialog;
};

TEST_F(ThreeDDialogTest, MenusViewerAndPopup) {
  EXPECT_EQ(pvtest::xmStringResource(menu("viewCascade"), XmNlabelString), "View");
  // The body entry and the camera entry share the name aimAtSelectedBodyBtn, so labels decide
  // which is meant, as checked below.
  EXPECT_EQ(names(menu("viewMenu")),
            (std::vector<std::string>{"aimAtSelectedBodyBtn", "aimAtSelectedBodyBtn",
                                      "aimAtSelectedMarkerBtn", "aimAtSelectedPointBtn", "separator",
                                      "generateCamera", "separator", "lookThroughSelectedCameraBtn"}));
  Widget aim = entry("viewMenu", "Aim At Selected Body");
  EXPECT_EQ(pvtest::xmStringResource(aim, XmNacceleratorText), "Ctrl+S");
  EXPECT_EQ(XtName(entry("viewMenu", "Aim At Selected Camera")), std::string("aimAtSelectedBodyBtn"));

  std::vector<std::string> showNames;
  // The window's own table is the source here, so an entry added to it is tested without a change
  // to this loop.
  for (const ThreeDViewShowEntry& e : kThreeDViewShowTable) {
    Widget t = entry("showMenu", e.label);
    ASSERT_NE(t, nullptr);
    showNames.push_back(XtName(t));
    EXPECT_EQ(bool(XmToggleButtonGetState(t)), e.initial) << e.label;
  }
  EXPECT_EQ(names(menu("showMenu")), showNames);
  EXPECT_EQ(names(menu("markerMenu")), std::vector<std::string>{"repositionToggle"});
  EXPECT_FALSE(XmToggleButtonGetState(entry("markerMenu", "Reposition")));

  const std::vector<std::string> body = names(menu("bodyMenu"));
  // Seven entries, a separator and the four navigation commands, which all carry one name. Fatal,
  // since the indexes up to 11 are read below.
  ASSERT_EQ(body.size(), 12u);
  EXPECT_EQ(body[7], "separator");
  for (int i = 8; i < 12; ++i) EXPECT_EQ(body[i], "selectParentBtn");
  EXPECT_EQ(pvtest::xmStringResource(entry("bodyMenu", "Select Next Sibling"), XmNacceleratorText), "Right");
  EXPECT_EQ(names(menu("optionsMenu")), (std::vector<std::string>{"renderingBtn", "floorBtn", "floorBtn"}));

  VagwSceneManip& v = local().viewer;
  EXPECT_STREQ(XtName(v.form), "sceneManip");
  EXPECT_FLOAT_EQ(v.farClip, 10000);
  EXPECT_TRUE(v.buttonNavigation);
  ASSERT_NE(v.popupMenu, nullptr);
  const std::vector<std::string> pop = names(v.popupMenu);
  // Needed before the last six are cut off with pop.end() - 6. The viewer's own entries come
  // before them, and their number is left open.
  ASSERT_GE(pop.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(pop.end() - 6, pop.end()),
            (std::vector<std::string>{"separator", "selectMarkerBtn", "selectPointBtn", "selectRayBtn",
                                      "rotateBodyBtn", "translateBodyBtn"}));
  EXPECT_EQ(pvtest::xmStringResource(entry(v.popupMenu, "Rotate Body"), XmNacceleratorText), "r");
  EXPECT_EQ(dialog->title(), std::string("3D View"));
}

TEST_F(ThreeDDialogTest, BodyNavigationWrapsAndRefuses) {
  struct Case {
    int from;  // -1: nothing selected
    const char* command;
    int to;
    const char* message;
  } cases[] = {
      {4, "Select Next Sibling", 2, ""},
      {2, "Select Previous Sibling", 4, ""},
      {3, "Select Next Sibling", 4, ""},
      {2, "Select Parent", 1, ""},
      {1, "Select Child", 2, ""},
      {1, "Select Parent", 1, "No parent\n"},
      {2, "Select Child", 2, "No children\n"},
      {0, "Select Child", 0, "RSZ is selected.\n"},
      {0, "Select Next Sibling", 0, "RSZ is selected.\n"},
      {-1, "Select Parent", -1, "No body is selected.\n"},
  };
  // The siblings are 2, 3 and 4: next from 4 wraps to 2 and previous from 2 wraps to 4. Child
  // takes the first one, so Pelvis leads to 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + std::to_string(c.from));
    scene().clearSelection();
    // With -1 the selection stays empty, which is the last case of the table.
    if (c.from >= 0) scene().selectBody(&master, c.from, 0);
    // Cleared after the starting body is selected, so only the command's own notifications are
    // counted.
    client.log.clear();
    EXPECT_EQ(run("bodyMenu", c.command), c.message);
    EXPECT_EQ(selectedBodyId(), c.to);
    // A message means that the command was refused, so no notification may follow; a silent
    // success gives exactly one.
    EXPECT_EQ(client.count("selectionChanged"), *c.message ? 0 : 1);
  }
  scene().clearSelection();
}

TEST_F(ThreeDDialogTest, AimingAtMarkersPointsAndCameras) {
  // The ids are chosen so that a selection can fall between the lists: markers 1, 3 and 5 have
  // predicted positions and only 2 has a raw one.
  client.markers = {{VtPoint(10, 0, 0), 1}, {VtPoint(0, 10, 0), 3}, {VtPoint(-10, 0, 0), 5}};
  client.raw = {{VtPoint(0, 0, 8), 2}};
  struct Case {
    const char* command;
    std::vector<int> selected;
    const char* message;
    VtPoint focus;
  } cases[] = {
      // Only marker 1 of the two has a position.
      {"Aim At Selected Marker", {2, 1}, "", VtPoint(10, 0, 0)},
      {"Aim At Selected Marker", {1, 3}, "", VtPoint(5, 5, 0)},
      {"Aim At Selected Marker", {2, 4}, "No positions.\nNo position.\n", VtPoint()},
      {"Aim At Selected Marker", {}, "No selected marker.\nNo position.\n", VtPoint()},
      {"Aim At Selected Point", {1, 2}, "", VtPoint(0, 0, 8)},
      {"Aim At Selected Point", {1}, "No positions.\nNo position.\n", VtPoint()},
  };
  // Several selected positions are averaged: markers 1 and 3 give ((10 + 0) / 2, (0 + 10) / 2, 0)
  // = (5, 5, 0). Ids without a position are left out and do not pull the mean.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    client.selected = c.selected;
    // No case aims here, so finding the focus still at (99, 99, 99) after a refusal proves that
    // the command did not move the view.
    scene().setFocusPoint(VtPoint(99, 99, 99));
    EXPECT_EQ(run("viewMenu", c.command), c.message);
    VtPoint focus;
    scene().focusPoint(focus);
    const VtPoint expected = *c.message ? VtPoint(99, 99, 99) : c.focus;
    EXPECT_NEAR(focus.x, expected.x, 1e-4);
    EXPECT_NEAR(focus.y, expected.y, 1e-4);
    EXPECT_NEAR(focus.z, expected.z, 1e-4);
  }

  // Cameras: without one nothing moves.
  EXPECT_EQ(run("viewMenu", "Aim At Selected Camera"), "No position.\n");
  EXPECT_EQ(run("viewMenu", "Look Through Selected Camera"), "No current camera.\n");
  VtCoordSystem camera;
  // Values that differ on each axis, so a swapped coordinate would show up.
  camera.setTranslation(VtPoint(5, 6, 70));
  client.cameraTransform = camera;
  EXPECT_EQ(run("viewMenu", "Aim At Selected Camera"), "");
  VtPoint focus;
  scene().focusPoint(focus);
  EXPECT_NEAR(focus.z, 70, 1e-4);
  EXPECT_EQ(run("viewMenu", "Look Through Selected Camera"), "");
  VtCoordSystem view;
  scene().cameraTransform(view);
  EXPECT_NEAR(view.getTranslation().x, 5, 1e-3);
  EXPECT_NEAR(view.getTranslation().y, 6, 1e-3);
  EXPECT_NEAR(view.getTranslation().z, 70, 1e-3);
  run("viewMenu", "Generate Camera");
  EXPECT_EQ(client.count("generateCamera"), 1);
  // The client gets the viewer's present view, which Look Through has just set to the camera at z
  // 70.
  EXPECT_NEAR(client.generatedFrom.getTranslation().z, 70, 1e-3);

  EXPECT_EQ(run("viewMenu", "Aim At Selected Body"), "No body is selected.\n");
}

TEST_F(ThreeDDialogTest, HandlesOnlyOnTheMasterAtAMotionFrame) {
  ThreeDDialog_LocalData& d = local();
  // Another animation's body gets no handle.
  scene().selectBody(&other, 1, 0);
  popup("rotateBodyBtn");
  EXPECT_EQ(d.mode, 5);
  EXPECT_FALSE(scene().modeActionsEnabled);
  EXPECT_FALSE(d.handleHandler.contains(&d.rotateHandle));

  // The master's body 2 at motion frame 5: the rings of X and Z only.
  scene().selectBody(&master, 2, 0);
  // selectBody by itself is not followed by the handle update here, so the test calls it; the mode
  // is still 5 from the popup.
  d.selectionChangedHandling();
  ASSERT_TRUE(d.handleHandler.contains(&d.rotateHandle));
  EXPECT_TRUE(master.bodyHasDrawable(2, &d.rotateHandle));
  // The mapping drives body 2 by codes 4 and 6, the rotations about X and Z, so axis 1, Y, must
  // stay off.
  EXPECT_TRUE(d.rotateHandle.axisEnabled[0]);
  EXPECT_FALSE(d.rotateHandle.axisEnabled[1]);
  EXPECT_TRUE(d.rotateHandle.axisEnabled[2]);
  EXPECT_EQ(d.rotateHandle.referenceBody, model.bodies[2]);

  // Off a motion frame the handle goes.
  scene().setFrame(9);
  d.selectionChangedHandling();
  EXPECT_FALSE(d.handleHandler.contains(&d.rotateHandle));
  EXPECT_FALSE(master.bodyHasDrawable(2, &d.rotateHandle));
  // Back on a motion frame, as the translate handle below needs one too.
  scene().setFrame(5);

  // Translate, then the viewer's own Tumble: both handles gone, mode 1.
  scene().selectBody(&master, 3, 0);
  popup("translateBodyBtn");
  EXPECT_EQ(d.mode, 6);
  ASSERT_TRUE(d.handleHandler.contains(&d.translateHandle));
  EXPECT_TRUE(d.translateHandle.driveBody);
  EXPECT_TRUE(master.bodyHasDrawable(3, &d.translateHandle));
  EXPECT_FALSE(d.handleHandler.contains(&d.rotateHandle));
  popup("tumbleBtn");
  // The viewer's own entry also has to reset the dialog's mode, or a handle would stay in the
  // scene while the mouse turns the view.
  EXPECT_EQ(d.mode, 1);
  EXPECT_TRUE(scene().modeActionsEnabled);
  EXPECT_FALSE(d.handleHandler.contains(&d.translateHandle));
  EXPECT_FALSE(master.bodyHasDrawable(3, &d.translateHandle));

  // A handle's change is the client's body move.
  client.log.clear();
  // The handles' callbacks are called by hand with their own client data, which stands for a drag;
  // both must end in the same client call.
  d.translateHandle.positionChanged(&d.translateHandle, d.translateHandle.clientData);
  d.rotateHandle.afterChange(&d.rotateHandle, d.rotateHandle.clientData);
  EXPECT_EQ(client.count("bodyMoved"), 2);

  // A selection made in the main window moves the rotate handle.
  popup("rotateBodyBtn");
  scene().selectBody(&master, 2, 0);
  // The main window's path: the selection is already set, and this call alone must bring the
  // handle to body 2.
  dialog->selectionSetByMainWindow();
  EXPECT_TRUE(master.bodyHasDrawable(2, &d.rotateHandle));
  scene().clearSelection();
}

TEST_F(ThreeDDialogTest, MarkerPointAsksWhichIdToUse) {
  ThreeDDialog_LocalData& d = local();
  std::string message;
  // The answer is armed first, because markerPointPlaced waits in its error box.
  pvtest::answerBox(d.viewer.form, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  d.markerPointPlaced(VtPoint(1, 2, 3));
  EXPECT_EQ(message, "No body is selected.");
  EXPECT_EQ(client.count("placeMarker new") + client.count("placeMarker selected"), 0);

  scene().selectBody(&master, 2, 0);
  d.markerPointPlaced(VtPoint(1, 2, 3));  // no positioned marker: a new one, unasked
  EXPECT_EQ(client.count("placeMarker new"), 1);

  // From here on the selected marker has a position, so the dialog has to ask before it places a
  // point.
  client.hasPosition = true;
  struct Case {
    unsigned char button;
    const char* call;  // null: nothing placed
  } cases[] = {
      {XmDIALOG_HELP_BUTTON, nullptr},
      {XmDIALOG_CANCEL_BUTTON, "placeMarker selected"},
      {XmDIALOG_OK_BUTTON, "placeMarker new"},
  };
  for (const Case& c : cases) {
    // Drops what the case before it logged, so the placements collected below are this case's.
    client.log.clear();
    std::string question;
    pvtest::AnswerScope answers;  // gone before the question is
    pvtest::answerBox(dialog->dialogWidget(), "questionMessageBox", c.button, &question);
    d.markerPointPlaced(VtPoint(4, 5, 6));
    EXPECT_EQ(question, "Use current id?");
    // Redraws during the wait ask for data too: only the placements count.
    std::vector<std::string> placed;
    for (const std::string& call : client.log)
      if (call.rfind("placeMarker", 0) == 0) placed.push_back(call);
    // An empty list for the null case: closing the question that way must not place anything.
    EXPECT_EQ(placed, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    if (c.call) {
      // The earlier placement had z 3, so 6 shows that the point of this call came through.
      EXPECT_FLOAT_EQ(client.placedAt.z, 6);
    }
  }
  scene().clearSelection();
}

TEST_F(ThreeDDialogTest, ShowAndOptionsMenus) {
  ThreeDDialog_LocalData& d = local();
  // Skin off through its toggle reaches the scene and its animations.
  XmToggleButtonSetState(entry("showMenu", "Skin"), False, True);
  // The state behind the toggle, the scene and each animation must agree; the next line checks the
  // master at the far end of that chain.
  EXPECT_FALSE(d.isShown(ThreeDDialog_LocalData::kSkin));
  EXPECT_FALSE(master.showSkin);
  XmToggleButtonSetState(entry("showMenu", "Hidden Bodies"), True, True);
  EXPECT_TRUE(scene().showHiddenBodies);

  // The main window's rays redraw asks nothing while Rays is off.
  ASSERT_TRUE(pvtest::pumpUntil([&] { return d.viewer.glWidget.normal.redrawState == 0; }));
  dialog->redrawIfRaysShown();
  // A redrawState of 0 means that no redraw is pending. The wait above let earlier ones finish, so
  // a 1 here could only come from this call.
  EXPECT_EQ(d.viewer.glWidget.normal.redrawState, 0);
  XmToggleButtonSetState(entry("showMenu", "Rays"), True, True);
  // Switching Rays on may ask for a redraw itself; it is waited out so that the 1 below comes from
  // redrawIfRaysShown.
  ASSERT_TRUE(pvtest::pumpUntil([&] { return d.viewer.glWidget.normal.redrawState == 0; }));
  dialog->redrawIfRaysShown();
  EXPECT_EQ(d.viewer.glWidget.normal.redrawState, 1);

  // Background colour: a chooser with only "Close"; a change redraws.
  pvtest::press(entry("optionsMenu", "Background Color..."));
  VgwColorChooserDialog2& chooser = d.backgroundChooser;
  ASSERT_TRUE(chooser.isCreated());
  EXPECT_STREQ(XtName(chooser.dialog), "backgroundColorDlg");
  ASSERT_TRUE(pvtest::pumpUntil([&] { return chooser.isShown(); }));
  EXPECT_FALSE(XtIsManaged(chooser.okButton));
  EXPECT_FALSE(XtIsManaged(chooser.applyButton));
  EXPECT_EQ(pvtest::xmStringResource(chooser.cancelButton, XmNlabelString), "Close");
  ASSERT_TRUE(pvtest::pumpUntil([&] { return d.viewer.glWidget.normal.redrawState == 0; }));
  // Setting the text runs the field's change callback. Red is the lowest byte of the packed
  // colour, so 0x40 in red with no green or blue gives 0x40.
  XmTextFieldSetString(chooser.rText, const_cast<char*>("0x40"));
  EXPECT_EQ(d.viewer.glWidget.normal.backgroundColor, 0x40);
  EXPECT_EQ(d.viewer.glWidget.normal.redrawState, 1);

  // Rendering applies each change to the scene's animations.
  pvtest::press(entry("optionsMenu", "Rendering..."));
  // Fatal, because the toggle is used two lines below and exists only once the dialog has been
  // built.
  ASSERT_NE(d.renderDialog.wireToggle, nullptr);
  EXPECT_STREQ(XtName(d.renderDialog.dialogWidget()), "renderDlg");
  XmToggleButtonSetState(d.renderDialog.wireToggle, True, True);
  EXPECT_TRUE(master.drawOptions.wireFrame);

  // Floor: the dialog shows the scene's floor and writes it back.
  pvtest::press(entry("optionsMenu", "Floor..."));
  ASSERT_TRUE(d.floorDialog.isCreated());
  EXPECT_STREQ(XtName(d.floorDialog.dialogWidget()), "floorDlg");
  XmScaleSetValue(d.floorDialog.surfaceScale, 20);
  // XmScaleSetValue moves the slider without calling back, so the callback is run by hand, as a
  // user's drag would do.
  XtCallCallbacks(d.floorDialog.surfaceScale, XmNvalueChangedCallback, nullptr);
  EXPECT_FLOAT_EQ(scene().floor.maxRight, 120);
}

TEST_F(ThreeDDialogTest, OptionsCaptureOnlyChangesAndApplyWithoutNotifying) {
  ThreeDViewOptions o = dialog->captureOptions();
  // Nothing has been changed yet, so the fields are null: captured options hold changes, not the
  // current state.
  EXPECT_FALSE(o.floor.hasValue());
  EXPECT_TRUE(o.backgroundColor.isNull());
  EXPECT_TRUE(o.show.rays.isNull() && o.show.skin.isNull());

  ThreeDViewOptions in;
  // Both values are the opposite of the initial toggles, Rays off and Skin on, so they count as
  // changes when captured again.
  in.show.rays = true;
  in.show.skin = false;
  in.backgroundColor = 0x102030;
  in.floor.surfaceArea = 100;
  dialog->applyOptions(in);
  EXPECT_TRUE(XmToggleButtonGetState(entry("showMenu", "Rays")));
  EXPECT_TRUE(local().isShown(ThreeDDialog_LocalData::kRays));
  EXPECT_FALSE(XmToggleButtonGetState(entry("showMenu", "Skin")));
  EXPECT_TRUE(master.showSkin);  // the scene takes it at the next toggle
  EXPECT_EQ(local().viewer.glWidget.normal.backgroundColor, 0x102030);
  // The area is laid out around the origin: a surface of 100 reaches from -50 to 50.
  EXPECT_FLOAT_EQ(scene().floor.minForward, -50);

  o = dialog->captureOptions();
  EXPECT_EQ(o.show.rays.value(), true);
  EXPECT_EQ(o.show.skin.value(), false);
  // Bones was not among the options applied, so it stays null rather than coming back as its
  // present state.
  EXPECT_TRUE(o.show.bones.isNull());
  EXPECT_EQ(o.backgroundColor.value(), 0x102030);
  EXPECT_FLOAT_EQ(o.floor.surfaceArea.value(), 100);
  EXPECT_TRUE(o.floor.gridSpacing.isNull());
}

TEST_F(ThreeDDialogTest, OverlaysByPixels) {
  // Id 1 is in both lists while 2 and 3 occur in one each, so one pair can be joined by a line and
  // the other cannot.
  client.markers = {{VtPoint(-20, -20, 0), 1}, {VtPoint(20, -20, 0), 2}};
  client.raw = {{VtPoint(-20, 10, 0), 1}, {VtPoint(20, 10, 0), 3}};
  // Each ray runs from y 30 down by 60 to y -30, so the points at y 0 checked below lie halfway
  // along.
  client.rays = {ray(VtPoint(-40, 30, 0), VtPoint(0, -60, 0)), ray(VtPoint(40, 30, 0), VtPoint(0, -60, 0))};
  // The second ray, at x 40, belongs to camera 2, made the current one on the next line.
  client.rayCameras = {0, 2};
  client.camera = 2;
  XmToggleButtonSetState(entry("showMenu", "Rays"), True, True);
  // Without the bodies' faces nothing can cover a marker, a line or a ray.
  XmToggleButtonSetState(entry("showMenu", "Skin"), False, True);
  // The drawing colours are packed with red lowest: 0x7F00FF becomes 0xFF007F and 0x00FFFF becomes
  // 0xFFFF00, the order in which shows() compares.
  const uint32_t purple = rgb(0x7F00FF), blue = rgb(0xFF0000), green = rgb(0x00FF00), yellow = rgb(0x00FFFF);

  VgLRect image = redrawAndRead();
  EXPECT_TRUE(shows(image, VtPoint(-20, -20, 0), purple));
  EXPECT_TRUE(shows(image, VtPoint(20, -20, 0), purple));
  EXPECT_TRUE(shows(image, VtPoint(-20, 10, 0), blue));
  // Marker 1 is at y -20 and raw point 1 at y 10, so the middle of their line is (-20 + 10) / 2 =
  // -5.
  EXPECT_TRUE(shows(image, VtPoint(-20, -5, 0), green));  // between the equal ids
  EXPECT_FALSE(shows(image, VtPoint(20, -5, 0), green));  // 2 and 3 differ
  EXPECT_TRUE(shows(image, VtPoint(40, 0, 0), yellow));   // the current camera's ray
  EXPECT_TRUE(shows(image, VtPoint(-40, 0, 0), 0xFFFFFF));
  pvtest::saveShot(*dialog, "MotifThreeDDialog");

  client.selected = {2};
  image = redrawAndRead();
  EXPECT_TRUE(shows(image, VtPoint(20, -20, 0), yellow));

  // Markers off: the raw points alone, without lines.
  XmToggleButtonSetState(entry("showMenu", "Markers"), False, True);
  image = redrawAndRead();
  EXPECT_FALSE(shows(image, VtPoint(-20, -20, 0), purple));
  EXPECT_TRUE(shows(image, VtPoint(-20, 10, 0), blue));
  // The line joins a marker to its raw point, so it must go when the markers are hidden even
  // though the point is still drawn.
  EXPECT_FALSE(shows(image, VtPoint(-20, -5, 0), green));

  // All six of the client's toggles off: the client is asked nothing.
  for (const char* label : {"Raw Points", "Rays", "Cameras"})
    XmToggleButtonSetState(entry("showMenu", label), False, True);
  // Cleared after the toggles, so only the redraw below can write to the log.
  client.log.clear();
  redrawAndRead();
  EXPECT_TRUE(client.log.empty());
  // Each of the three drawing toggles calls its own drawing.
  for (const char* label : {"Cameras", "Camera Paths", "Raw Path"})
    XmToggleButtonSetState(entry("showMenu", label), True, True);
  redrawAndRead();
  // The exact list also shows that the markers, raw points and rays, still off, were not asked
  // for, and it fixes the drawing order.
  EXPECT_EQ(client.log, (std::vector<std::string>{"renderCameras", "renderCameraPaths", "renderRawPath"}));
}

TEST_F(ThreeDDialogTest, PickingMarkersPointsAndRays) {
  // Mode 2 without markers deselects.
  popup("selectMarkerBtn");
  // With nothing to pick the click still reports id 0, and the client is told to select 0, which
  // clears its selection.
  EXPECT_EQ(click(VtPoint(0, 0, 0)), "Hit marker 0\n");
  EXPECT_EQ(client.count("selectMarker 0"), 1);

  // Of two markers at one place the earlier wins.
  client.markers = {{VtPoint(10, 0, 0), 7}, {VtPoint(10, 0, 0), 3}, {VtPoint(-20, 0, 0), 9}};
  client.raw = {{VtPoint(-20, 0, 0), 4}};
  // Marker 7 comes before 3 in the list, so the order in the list decides a tie, not the lower id.
  EXPECT_EQ(click(VtPoint(10, 0, 0)), "Hit marker 7\n");
  EXPECT_EQ(click(VtPoint(-20, 0, 0)), "Hit marker 9\n");
  popup("selectPointBtn");
  // The only raw point lies 30 away from the click and is picked all the same: the nearest wins,
  // however far. The message says marker for points too.
  EXPECT_EQ(click(VtPoint(10, 0, 0)), "Hit marker 4\n");

  // A Shift-click, a click with button 2 held or in view mode picks nothing.
  client.log.clear();
  EXPECT_EQ(click(VtPoint(-20, 0, 0), ShiftMask), "");
  EXPECT_EQ(click(VtPoint(-20, 0, 0), Button2Mask), "");
  popup("tumbleBtn");
  EXPECT_EQ(click(VtPoint(-20, 0, 0)), "");
  // 4 is the id that a plain click here would have picked in point mode, so zero calls shows that
  // the three clicks were ignored.
  EXPECT_EQ(client.count("selectMarker 4"), 0);

  // Rays: none, another camera's, the current camera's.
  popup("selectRayBtn");
  client.log.clear();
  EXPECT_EQ(click(VtPoint(0, 0, 0)), "ray_num=-1\n");
  // An index of -1 stands for no ray, and the current camera must not be touched then.
  EXPECT_EQ(client.count("setCurrentCamera 0") + client.count("setCurrentCamera 2"), 0);
  client.rays = {ray(VtPoint(-40, 30, 0), VtPoint(0, -60, 0)), ray(VtPoint(40, 30, 0), VtPoint(0, -60, 0))};
  client.rayCameras = {0, 2};
  client.camera = 0;
  const std::string out = click(VtPoint(40, 0, 0));
  EXPECT_NE(out.find("Distance to ray 0 = "), std::string::npos) << out;
  // ray_num is the index in the list and cam_num the camera belonging to it: the ray at x 40 is
  // index 1, and rayCameras[1] is 2.
  EXPECT_NE(out.find("ray_num=1\ncam_num=2\n"), std::string::npos) << out;
  EXPECT_EQ(client.count("setCurrentCamera 2"), 1);
  // RecordingClient only logs setCurrentCamera and does not change its own field, so the test
  // makes camera 2 current by hand.
  client.camera = 2;
  EXPECT_NE(click(VtPoint(40, 0, 0)).find("cam_num=2\n"), std::string::npos);
  // Still the one call from before: picking a ray of the camera that is already current does not
  // set it again.
  EXPECT_EQ(client.count("setCurrentCamera 2"), 1);
}

}  // namespace
