// The cameras dialog's panes on a test display: the camera fields and their
// commits, the camera-set timing, placement and image settings, and the
// sync-point rows and buttons, against a recording main window.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/MotifCamerasDialog.h"

#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "windows/motif/CamerasDialogLocalData.h"
#include "windows/motif/WidgetHelpers.h"
#include "windows/motif/tests/CamerasTestClient.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

using Calls = std::vector<std::string>;
using pvtest::child;
using pvtest::text;

// Runs MotifCamerasDialog against a client that records each call as a line of text, and compares
// what the widgets show, what the camera set holds and what the client was sent. The fixture
// creates and shows the dialog with a master set and a current set, then picks the pane through
// the dialog's local data. Commits are made by running widget callbacks, and error boxes are
// answered and their text returned. client.take() returns the recorded calls and empties the
// record, so tests call it after a selection to leave only the next action's calls.
class CamerasDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // The handler is global to the process, so errors left by an earlier test are dropped first.
    VtGlobalExceptionHandler().clear();
    master = addSet("master");
    other = addSet("side");
    sets.master = master;
    sets.current = other;
    dialog.setCameraSets(&sets);
    dialog.setMotifClient(&client, &client);
    dialog.create(dialog, pvtest::XtTestApp::get().shell, "camerasDialog", VwArgList());
    d = dialog.localData();
    dialog.show();
    ASSERT_TRUE(pvtest::pumpUntil([this]() { return pvtest::isViewable(dialog.shell()); }));
    pvtest::drain();
    dog = pvtest::watchdog(dialog.dialogWidget());
  }
  // The dialog points at the camera sets, so its widgets are destroyed and the pending events
  // handled while the sets still exist. Only then are the sets deleted.
  void TearDown() override {
    XtRemoveTimeOut(dog);
    if (dialog.dialogWidget()) XtDestroyWidget(dialog.shell());
    pvtest::drain();
    for (CameraSet* s : sets.sets) delete s;
  }
  // The new set is owned through the list in sets, which TearDown empties by deleting each entry.
  CameraSet* addSet(const char* name) {
    auto* s = new CameraSet(kCameraSetBlank, name);
    sets.sets.append(s);
    return s;
  }
  // Does by hand what a selection in the dialog leads to. The rows are rebuilt here because tests
  // add sync points after the dialog was created. A null set is allowed and stands for no camera
  // set.
  void selectSet(CameraSet* s) {
    d->cameraSet = s;
    d->showPanes(CamerasDialog_LocalData::CameraSetSelected);
    d->rebuildSyncRows();
  }
  // Shows the camera pane for a camera of this set; the sync rows are left as they were.
  void selectCamera(CameraSet* s) {
    d->cameraSet = s;
    d->showPanes(CamerasDialog_LocalData::CameraSelected);
  }
  // Types the text and presses Enter in the field.
  void enter(Widget field, const char* value) {
    // Setting the string does not commit it. The activate callback does, and calling it directly
    // means the field needs no keyboard focus.
    XmTextFieldSetString(field, const_cast<char*>(value));
    XtCallCallbacks(field, XmNactivateCallback, nullptr);
  }
  // The message of the error box the action shows, lines joined; "" when
  // none came.
  template <class Action>
  std::string errorOf(Action action) {
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    pvtest::answerBox(dialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    action();
    // The wait ends as soon as the box has been answered; an action that shows no box runs into
    // the wait's limit and returns "".
    pvtest::pumpUntil([&]() { return !message.empty(); });
    for (char& c : message)
      if (c == '\n') c = ' ';
    return message;
  }
  // Panes are switched by this resource, so it is read in place of asking whether the pane is
  // managed.
  bool mapped(Widget w) {
    Boolean b = False;
    XtVaGetValues(w, XmNmappedWhenManaged, &b, nullptr);
    return b;
  }
  VwListButton* listButton(const char* label) {
    // The button list may hold null entries, which are skipped.
    for (VwListButton* b : d->syncList.buttons.entries)
      if (b && b->label == label) return b;
    return nullptr;
  }
  bool sensitive(const char* label) { return XtIsSensitive(listButton(label)->widget); }
  void pressListButton(const char* label) { pvtest::press(listButton(label)->widget); }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const VtStr& s : d->syncList.items()) out.push_back(s.chars());
    return out;
  }
  // Tests count rows from 0 and the list counts from 1, so row 0 is position 1.
  void selectRow(int index) { d->syncList.selectPosition(index + 1, true); }

  CameraSets sets;
  CameraSet* master = nullptr;
  CameraSet* other = nullptr;
  pvtest::CamerasTestClient client;
  MotifCamerasDialog dialog;
  CamerasDialog_LocalData* d = nullptr;
  XtIntervalId dog = 0;
};

// Stands outside the fixture, because here the dialog must be built with no camera sets and
// nothing selected.
TEST(CamerasDialogStartUp, BuildsWithoutProjectOrSelection) {
  ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
  CameraSets empty;
  pvtest::CamerasTestClient client;
  MotifCamerasDialog dialog;
  EXPECT_TRUE(dialog.hasNoWidget());
  dialog.setCameraSets(&empty);
  dialog.setMotifClient(&client, &client);
  dialog.create(dialog, pvtest::XtTestApp::get().shell, "camerasDialog", VwArgList());
  EXPECT_FALSE(dialog.hasNoWidget());
  Widget w = dialog.dialogWidget();
  EXPECT_STREQ(XtName(w), "camerasDialog");
  for (const char* pane : {"cameraSetAttributeForm", "createAttributeForm"}) {
    // Starts as True, so the check passes only if the widget itself reports False.
    Boolean b = True;
    XtVaGetValues(child(w, pane), XmNmappedWhenManaged, &b, nullptr);
    EXPECT_FALSE(b) << pane;
  }
  EXPECT_EQ(dialog.localData()->currentCamera(), -1);
  // With nothing selected, both refreshes must come back without a crash and without a call to the
  // client.
  dialog.refreshCameraFields();
  dialog.refreshCameraSetFields();
  EXPECT_TRUE(client.calls.empty());
  // There is no TearDown here, so the widgets are destroyed before the local client and sets go
  // out of scope.
  XtDestroyWidget(dialog.shell());
  pvtest::drain();
}

TEST_F(CamerasDialogGui, WidgetNamesAndMenuValues) {
  Widget w = dialog.dialogWidget();
  // child() searches at any depth, so this fixes the names but not where the widgets sit in the
  // tree.
  for (const char* name : {"attributeForm",
                           "tabBox",
                           "syncForm",
                           "startTimeForm",
                           "frameRateform",
                           "optimizeSTBtn",
                           "optimizeSTAndFRBtn",
                           "syncList",
                           "xFormForm",
                           "optimizeTransformBtn",
                           "optimizeTransformForFrameBtn",
                           "applyToSceneBtn",
                           "deinterlaceForm",
                           "deinterlaceToggle",
                           "yScaleForm",
                           "yScaleLabel",
                           "yScaleText",
                           "frameOffsetForm",
                           "frameOffsetLabel",
                           "frameOffsetText",
                           "placementOffsetFrame",
                           "rotationForm",
                           "linearizeToggle",
                           "rayWeightForm",
                           "focalLengthForm",
                           "cameraApertureFrame",
                           "frameOffsetFrame",
                           "xForm",
                           "optimizeMotionBtn"})
    EXPECT_NE(child(w, name), nullptr) << name;
  // Each entry's button name and value are checked in menu order. The field dominance values start
  // at 1, while rotation and deres start at 0 with "noneBtn", so a menu index cannot stand in for
  // the value everywhere.
  const struct {
    VwOptionMenu* menu;
    const char* name;
    std::vector<std::string> buttons;
    std::vector<int> values;
  } menus[] = {
      {&d->dominanceMenu, "dominanceOptionMenu", {"evenBtn", "oddBtn"}, {1, 2}},
      {&d->rotationMenu, "rotationOptionMenu", {"noneBtn", "leftBtn", "rightBtn", "180Btn"}, {0, 1, 2, 3}},
      {&d->deresMenu,
       "deresOptionMenu",
       {"noneBtn", "deres1Btn", "deres2Btn", "deres3Btn", "deres4Btn", "deres5Btn"},
       {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& m : menus) {
    EXPECT_STREQ(XtName(m.menu->form), m.name);
    // The loop below indexes the entries by this count, so a mismatch has to end the test here.
    ASSERT_EQ(m.menu->entries.count(), int(m.values.size())) << m.name;
    for (size_t i = 0; i < m.values.size(); ++i) {
      EXPECT_EQ(XtName(m.menu->entries[int(i)].button), m.buttons[i]) << m.name;
      EXPECT_EQ(m.menu->entries[int(i)].value, m.values[i]) << m.name;
    }
  }
  EXPECT_STREQ(XtName(d->gamma.form), "gammaScaleText");
  float lo = 0, hi = 0, v = 0;
  d->gamma.getFloatRange(&lo, &hi, &v);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 5.0f);
  EXPECT_EQ(d->gamma.decimals.value(), 2);
}

TEST_F(CamerasDialogGui, PanesFollowTheSelection) {
  selectSet(other);
  EXPECT_TRUE(mapped(d->cameraSetPane));
  EXPECT_FALSE(mapped(d->cameraPane));
  selectCamera(other);
  EXPECT_FALSE(mapped(d->cameraSetPane));
  EXPECT_TRUE(mapped(d->cameraPane));
  // A selected model hides both panes, just as no selection does.
  d->showPanes(CamerasDialog_LocalData::ModelSelected);
  EXPECT_FALSE(mapped(d->cameraSetPane) || mapped(d->cameraPane));
  d->showPanes(CamerasDialog_LocalData::NoSelection);
  EXPECT_FALSE(mapped(d->cameraSetPane) || mapped(d->cameraPane));
}

TEST_F(CamerasDialogGui, FocalLengthShownAndStoredInMillimetres) {
  // The client's value and the field differ by the factor 25.4: 1.0 is shown as "25.40", and 50.8
  // typed in is sent as 2.
  client.params.focalLength = 1.0f;
  client.params.apertureWidth = 0.5f;
  selectCamera(other);
  EXPECT_EQ(text(d->focalLength.textField), "25.40");
  EXPECT_EQ(text(d->cameraAperture.x.textField), "0.500");
  // The client was given no aperture height, so that field stays empty.
  EXPECT_EQ(text(d->cameraAperture.y.textField), "");
  EXPECT_EQ(text(d->rayWeight.textField), "1.00");
  client.take();
  // The dialog writes to stderr which fields it found changed. Capturing that shows which
  // comparisons a commit made.
  testing::internal::CaptureStderr();
  enter(d->focalLength.textField, "50.8");
  const std::string trace = testing::internal::GetCapturedStderr();
  // The three places are focal length, width and height; "-" marks a value that is not sent.
  EXPECT_EQ(client.take(), Calls{"setCameraParams 2 - -"});
  // The checks stop at the first changed field, so width and height are not mentioned. The ray
  // weight commit further down does go on through the other three.
  EXPECT_EQ(trace, "Ray Weight didn't change.\nFocal Length changed.\n");
  EXPECT_EQ(text(d->focalLength.textField), "50.80");
  // An emptied field sends nothing and shows the stored value again.
  enter(d->focalLength.textField, "");
  // An empty field is neither an error nor a zero: no call is made and the old value returns.
  EXPECT_TRUE(client.take().empty());
  EXPECT_EQ(text(d->focalLength.textField), "50.80");
  // The ray weight has its own call.
  testing::internal::CaptureStderr();
  enter(d->rayWeight.textField, "0.25");
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Ray Weight changed.\nFocal Length didn't change.\nWidth didn't change.\nHeight didn't change.\n");
  EXPECT_EQ(client.take(), Calls{"setRayWeight 0.25"});
}

TEST_F(CamerasDialogGui, ApertureFieldsNamedInTheirErrors) {
  selectCamera(other);
  client.take();
  // Width and height sit in one group, so the message has to carry both the group's name and the
  // field's own.
  EXPECT_EQ(errorOf([&]() { enter(d->cameraAperture.x.textField, "w"); }),
            "Invalid input for Camera Aperture Width.");
  EXPECT_EQ(errorOf([&]() { enter(d->cameraAperture.y.textField, "h"); }),
            "Invalid input for Camera Aperture Height.");
  EXPECT_TRUE(client.take().empty());
  enter(d->cameraAperture.y.textField, "0.75");
  // Only the height is sent; the empty focal length and width stay out of the call.
  EXPECT_EQ(client.take(), Calls{"setCameraParams - - 0.75"});
}

TEST_F(CamerasDialogGui, CameraTransformCommitsAndShowsTheClientsError) {
  selectCamera(other);
  client.take();
  // show() fills the six fields without sending them. Enter in any one field, here the last,
  // commits the whole transform, and the geometry notice must follow the transform call.
  d->cameraXForm.show(TransRot{VtPoint(1, 2, 3), VtPoint(4, 5, 6)});
  XtCallCallbacks(d->cameraXForm.rotation.zText, XmNactivateCallback, nullptr);
  EXPECT_EQ(client.take(), (Calls{"setCameraTransform 1 2 3 4 5 6", "cameraGeometryChanged"}));
  EXPECT_EQ(text(d->cameraXForm.translation.xText), "1.000");
  // Makes the client answer the next transform call with this text, which the dialog has to put in
  // an error box.
  client.errors["setCameraTransform"] = "The current camera has no motion.";
  d->cameraXForm.show(TransRot{VtPoint(7, 2, 3), VtPoint(4, 5, 6)});
  EXPECT_EQ(
      errorOf([&]() { XtCallCallbacks(d->cameraXForm.translation.xText, XmNactivateCallback, nullptr); }),
      "The current camera has no motion.");
  // Shown again from the main window, which kept the old transform.
  EXPECT_EQ(text(d->cameraXForm.translation.xText), "1.000");
}

TEST_F(CamerasDialogGui, CameraSetFieldsWithTheirFormats) {
  // These values have more digits than the fields show, or test a sign: 1.23456 is rounded to
  // "1.2346" with four decimals, the frame rate has two and the placement offset three.
  other->startTime = 1.23456f;
  other->frameRate = 29.97f;
  other->yScale = 1.5f;
  other->imageFrameOffset = -3;
  other->placementOffset[0] = 0.25f;
  other->placementOffset[1] = -1.0f;
  other->deinterlace = true;
  other->linearize = true;
  other->fieldDominance = 2;
  other->imageRotation = 3;
  other->deres = 2;
  other->gamma = 2.2f;
  // Translation comes first and rotation second, so the rotation's y is the fifth number, 20.
  const float placement[6] = {1, 2, 3, 10, 20, 30};
  setCameraSetPlacement(sets, *other, placement);
  selectSet(other);
  EXPECT_EQ(text(d->startTime.textField), "1.2346");
  EXPECT_EQ(text(d->frameRate.textField), "29.97");
  EXPECT_EQ(text(d->yScaleText), "1.50");
  EXPECT_EQ(text(d->frameOffsetText), "-3");
  EXPECT_EQ(text(d->placementOffset.x.textField), "0.250");
  EXPECT_EQ(text(d->placementOffset.y.textField), "-1.000");
  EXPECT_EQ(text(d->cameraSetXForm.rotation.yText), "20.000");
  EXPECT_TRUE(VwToggleIsSet(d->deinterlaceToggle));
  EXPECT_TRUE(VwToggleIsSet(d->linearizeToggle));
  EXPECT_EQ(d->dominanceMenu.value(), 2);
  EXPECT_EQ(d->rotationMenu.value(), 3);
  EXPECT_EQ(d->deresMenu.value(), 2);
  // Compared with a tolerance, since the slider gives the value back with limited precision.
  EXPECT_NEAR(d->gamma.value(), 2.2f, 1e-6);
  EXPECT_TRUE(client.take().empty());  // showing sends nothing

  // With the set gone, the old values must not linger: texts are emptied, toggles go off, gamma
  // returns to 1 and the deres menu to its first entry.
  d->cameraSet = nullptr;
  d->updateCameraSetFields();
  for (Widget f : {d->startTime.textField, d->frameRate.textField, d->yScaleText, d->frameOffsetText,
                   d->placementOffset.x.textField, d->placementOffset.y.textField})
    EXPECT_EQ(text(f), "") << XtName(XtParent(f));
  EXPECT_FALSE(VwToggleIsSet(d->deinterlaceToggle) || VwToggleIsSet(d->linearizeToggle));
  EXPECT_EQ(d->gamma.value(), 1.0f);
  EXPECT_EQ(pvtest::shown(dialog.dialogWidget(), "deresOptionMenu"), "None");
  EXPECT_TRUE(client.take().empty());
}

TEST_F(CamerasDialogGui, FrameRateCommitRefitsTheStartTime) {
  sets.syncPointNames.append("go");
  master->syncPointFrames.append(31);  // 1.0 s at 30 fps from 0
  // At 60 fps, frame 61 lies 60 frames after the first, which is 1.0 s. That equals the master's
  // time, so the refitted start time is 0.
  other->syncPointFrames.append(61);
  other->frameRate = 30.0f;
  // Does not fit the sync point, so a refit is clearly visible in the result.
  other->startTime = 5.0f;
  selectSet(other);
  client.take();
  // The start time is taken as typed.
  enter(d->startTime.textField, "2.5");
  // 2.5 does not match the sync point either, yet it is kept: typing a start time does not trigger
  // the refit.
  EXPECT_FLOAT_EQ(other->startTime, 2.5f);
  EXPECT_EQ(client.take(), Calls{"camerasChanged"});
  // A new rate puts the sync frame at the master's time again.
  enter(d->frameRate.textField, "60");
  EXPECT_FLOAT_EQ(other->frameRate, 60.0f);
  EXPECT_NEAR(other->startTime, 0.0f, 1e-6);
  // The refit changes a field other than the one edited, so that field must be shown again too.
  EXPECT_EQ(text(d->startTime.textField), "0.0000");
  // A rate of 0 or below is refused by name.
  EXPECT_EQ(errorOf([&]() { enter(d->frameRate.textField, "0"); }),
            "The value of Frame Rate must be greater than or equal to 0.000.");
  // The refused rate leaves the stored one alone.
  EXPECT_FLOAT_EQ(other->frameRate, 60.0f);
  // The start time keeps the whole float range.
  enter(d->startTime.textField, "-12.5");
  EXPECT_FLOAT_EQ(other->startTime, -12.5f);
}

TEST_F(CamerasDialogGui, ImageControls) {
  selectSet(other);
  client.take();
  // The lower bound itself is allowed: 0 is refused, and 0.01 below is accepted and sent.
  EXPECT_EQ(errorOf([&]() { enter(d->yScaleText, "0"); }),
            "The value of Y Scale must be greater than or equal to 0.010.");
  enter(d->yScaleText, "0.01");
  enter(d->frameOffsetText, "-7");
  // Just two calls are recorded, so the refused scale never reached the client.
  EXPECT_EQ(client.take(), (Calls{"setYScale 0.01", "setFrameOffset -7"}));

  // Both placement-offset values go on Enter or focus loss in either field.
  XmTextFieldSetString(d->placementOffset.x.textField, const_cast<char*>("1.5"));
  // Setting the texts sends nothing. Each of the two callbacks below then sends the pair, which
  // gives two equal calls.
  XmTextFieldSetString(d->placementOffset.y.textField, const_cast<char*>("-2"));
  XtCallCallbacks(d->placementOffset.y.textField, XmNactivateCallback, nullptr);
  XtCallCallbacks(d->placementOffset.x.textField, XmNlosingFocusCallback, nullptr);
  EXPECT_EQ(client.take(), (Calls{"setPlacementOffset 1.5 -2", "setPlacementOffset 1.5 -2"}));

  // Deinterlacing cannot be switched off while the set has globs.
  other->deinterlace = true;
  // Sets the toggle without running its callbacks; the record checked at the end holds no call for
  // it.
  VwSetToggle(d->deinterlaceToggle, true);
  client.setHasGlobs = true;
  // The last argument makes Motif run the value-changed callbacks, as a click would.
  EXPECT_EQ(errorOf([&]() { XmToggleButtonSetState(d->deinterlaceToggle, False, True); }),
            "Deinterlacing cannot be disabled if this camera set has globs.");
  // The toggle had already gone off when the refusal came, so the dialog has to switch it back on.
  EXPECT_TRUE(VwToggleIsSet(d->deinterlaceToggle));
  XmToggleButtonSetState(d->linearizeToggle, True, True);
  // The raw slider value counts hundredths, as the slider has two decimals: 150 is a gamma of 1.5.
  d->gamma.setRawValue(150, true);
  // The refused deinterlace request appears here as well, because the client records it before the
  // refusal is shown.
  EXPECT_EQ(client.take(), (Calls{"setDeinterlace false", "setLinearize true", "setGamma 1.5"}));
}

TEST_F(CamerasDialogGui, OptimizeButtons) {
  // The other sets are timed against the master, so the master has nothing to be fitted to. The
  // dialog refuses this itself and the client hears nothing.
  selectSet(master);
  client.take();
  EXPECT_EQ(errorOf([&]() { pvtest::press(child(dialog.dialogWidget(), "optimizeSTBtn")); }),
            "Master camera set sync cannot be optimized.");
  EXPECT_TRUE(client.take().empty());
  selectSet(other);
  client.errors["optimizeSync"] = "No shared sync points.";
  EXPECT_EQ(errorOf([&]() { pvtest::press(child(dialog.dialogWidget(), "optimizeSTAndFRBtn")); }),
            "No shared sync points.");
  pvtest::press(child(dialog.dialogWidget(), "applyToSceneBtn"));
  // This button asks for start time and frame rate together, which is the true in the call. The
  // call is recorded even though the client answered it with an error.
  EXPECT_EQ(client.take(), (Calls{"optimizeSync true", "applyToScene"}));
}

TEST_F(CamerasDialogGui, SyncRowsAndButtons) {
  sets.syncPointNames.append("a very long sync point name");
  sets.syncPointNames.append("clap");
  sets.syncPointNames.append("end");
  // A frame of 0 means that the point is not set, the same as having no entry: both rows show
  // dashes.
  other->syncPointFrames.append(0);
  other->syncPointFrames.append(120);  // the third has no entry
  selectSet(other);
  // A row is 27 characters wide. The name is cut or padded to 20, and the frame or the dashes end
  // at the right edge, so frames line up whatever the name's length.
  EXPECT_EQ(rows(), (std::vector<std::string>{"a very long sync poi  -----", "clap                    120",
                                              "end                   -----"}));
  selectRow(0);
  // "Go To" needs a frame to go to, while the other three need only a selected row.
  EXPECT_FALSE(sensitive("Go To"));
  EXPECT_TRUE(sensitive("Set") && sensitive("Unset") && sensitive("Remove"));
  selectRow(1);
  EXPECT_TRUE(sensitive("Go To"));
  client.take();
  pressListButton("Go To");
  // The dialog moves the set's own current frame and also tells the client, naming the set.
  EXPECT_EQ(other->currentFrame, 120);
  EXPECT_EQ(client.take(), Calls{"goToCameraSetFrame side 120"});

  // Unset past the end of the set's list changes nothing but still refits
  // and rewrites the row.
  selectRow(2);
  // The refit prints to stderr; it is captured and dropped to keep the test output readable.
  testing::internal::CaptureStderr();
  pressListButton("Unset");
  testing::internal::GetCapturedStderr();
  // The count stays 2: unsetting a point that has no entry must not lengthen the list.
  EXPECT_EQ(other->syncPointFrames.count(), 2);
  EXPECT_EQ(rows()[2], "end                   -----");

  // Set extends the list and puts the current frame there.
  other->currentFrame = 7;
  pressListButton("Set");
  // The next line reads index 2, so the list must really have grown from 2 to 3.
  ASSERT_EQ(other->syncPointFrames.count(), 3);
  EXPECT_EQ(other->syncPointFrames[2], 7);
  EXPECT_EQ(rows()[2], "end                       7");
  // The row now has a frame, and the button follows without a new selection.
  EXPECT_TRUE(sensitive("Go To"));

  // Remove drops the index in every set.
  master->syncPointFrames.append(11);
  master->syncPointFrames.append(22);
  selectRow(0);
  pressListButton("Remove");
  EXPECT_EQ(sets.syncPointNames.count(), 2);
  EXPECT_EQ(master->syncPointFrames.count(), 1);
  EXPECT_EQ(master->syncPointFrames[0], 22);
  EXPECT_EQ(other->syncPointFrames[0], 120);
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(CamerasDialogGui, AddNamesTheFirstFreeNumber) {
  selectSet(other);
  // A new point takes the set's current frame at once, so no separate "Set" is needed.
  other->currentFrame = 42;
  pressListButton("Add");
  pressListButton("Add");
  ASSERT_EQ(sets.syncPointNames.count(), 2);
  EXPECT_EQ(sets.syncPointNames[0], "Sync Point 1");
  EXPECT_EQ(sets.syncPointNames[1], "Sync Point 2");
  EXPECT_EQ(other->syncPointFrames[1], 42);
  EXPECT_EQ(rows()[0], "Sync Point 1             42");
  // Removing the first row leaves "Sync Point 2". Number 1 is free again and is reused, but the
  // new point goes to the end of the list, not into the old place.
  selectRow(0);
  pressListButton("Remove");
  pressListButton("Add");
  EXPECT_EQ(sets.syncPointNames[1], "Sync Point 1");
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(CamerasDialogGui, SyncButtonsWithoutACameraSet) {
  sets.syncPointNames.append("clap");
  // Point names are shared by the sets, but a row shows one set's frame, so without a set there
  // are no rows even though a name exists.
  selectSet(nullptr);
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(sensitive("Set") || sensitive("Unset") || sensitive("Go To"));
  pressListButton("Add");
  ASSERT_EQ(sets.syncPointNames.count(), 2);
  // "clap" does not use up a number, so the first generated name is still 1. The name is added
  // although there is no set to hold a frame for it.
  EXPECT_EQ(sets.syncPointNames[1], "Sync Point 1");
  EXPECT_TRUE(rows().empty());
  // Called directly, because the matching buttons are insensitive here; without a set both must do
  // nothing.
  d->setSyncFrame(true);
  d->goToSyncFrame();
  EXPECT_TRUE(client.take().empty());
}

TEST_F(CamerasDialogGui, Screenshots) {
  sets.syncPointNames.append("clap");
  sets.syncPointNames.append("end");
  // Only the first point gets a frame, so the picture shows a row with a number and a row with
  // dashes.
  other->syncPointFrames.append(15);
  other->frameRate = 30.0f;
  selectSet(other);
  // A fixed size keeps the pictures comparable from run to run.
  XtVaSetValues(dialog.shell(), XmNwidth, 420, XmNheight, 700, nullptr);
  d->tabBox.selectPage("Sync", true);
  selectRow(0);
  pvtest::drain();
  // What the shot shows: the set's frame of the first point, none for the
  // second, the first selected.
  EXPECT_STREQ(d->tabBox.currentPageName().chars(), "Sync");
  EXPECT_EQ(rows(), (std::vector<std::string>{"clap                     15", "end                   -----"}));
  // Position 1 is row 0, so the picture has a highlighted row and the buttons that go with it.
  EXPECT_EQ(d->syncList.firstSelectedPosition(), 1);
  pvtest::saveShot(dialog, "windows_cameras_sync");
  d->tabBox.selectPage("Image", true);
  pvtest::drain();
  EXPECT_STREQ(d->tabBox.currentPageName().chars(), "Image");
  pvtest::saveShot(dialog, "windows_cameras_image");
  // The client's values are set before the camera is selected, because the pane reads them when it
  // is shown.
  client.params.focalLength = 1.0f;
  client.params.apertureWidth = 0.98f;
  client.params.apertureHeight = 0.735f;
  client.transform = TransRot{VtPoint(0, 60, -120), VtPoint(5, 180, 0)};
  selectCamera(other);
  pvtest::drain();
  pvtest::saveShot(dialog, "windows_cameras_camera");
}

}  // namespace
