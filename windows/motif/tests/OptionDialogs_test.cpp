// The small option dialogs of the glob and marker commands and the reid
// dialog, on a private display: what they offer, what they read back, what
// they refuse, and that they keep the user's choice between openings.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <Xm/Scale.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/VwWidget.h"
#include "widgets/tests/GuiProbe.h"
#include "windows/motif/FrameChoice.h"
#include "windows/motif/GenLocalsDlg.h"
#include "windows/motif/ReidGlobsDlg.h"
#include "windows/motif/ScaleTextDialog.h"
#include "windows/motif/UnidGlobsDlg.h"
#include "windows/motif/tests/DialogProbe.h"

using pvtest::child;
using pvtest::choose;
using pvtest::entryNames;
using pvtest::press;
using pvtest::saveShot;
using pvtest::shown;
using pvtest::text;

// Drives the option dialogs through real widgets, using the buttons, menus and text fields a user
// would touch, and compares what the widgets show with what the dialogs' accessors return. The
// fixture gives each test its own parent window and a watchdog timer that runs from SetUp to
// TearDown. Tests create a dialog under that window, show it, choose or type, then press OK or
// Cancel and look at both the hook's record and the dialog. Showing and hiding go through helpers
// that process pending X events, because widget state read before that may be stale.
class OptionDialogsGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  void showAndWait(VwDialogBase& d) {
    d.show();
    // Mapping is asynchronous: the request has to travel to the server and come back as events, so
    // the loop waits for a viewable shell and then drains what is still queued.
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d.shell()); });
    pvtest::drain();
  }
  void hide(VwDialogBase& d) {
    d.hide();
    pvtest::drain();
  }
  pvtest::TestWindow window{400, 300};
  XtIntervalId dog = 0;
};

TEST_F(OptionDialogsGui, MenusOfferTheirTablesAndReadBackTableValues) {
  // Comparing whole vectors checks order and count as well as names, so an added, missing or moved
  // entry fails.
  const std::vector<std::string> withoutKeys{"currentFrameBtn", "markedFramesBtn", "allFramesBtn"};
  const std::vector<std::string> withKeys{"currentFrameBtn", "keyFramesBtn", "markedFramesBtn",
                                          "allFramesBtn"};
  const std::vector<std::string> cameras{"currentCameraBtn", "currentCameraSetBtn", "allCamerasBtn"};

  UnidGlobsDlg unid;
  EXPECT_EQ(unid.frames(), 0);  // no menus yet
  unid.create(window.form, "unidGlobsDlg");
  Widget u = unid.dialogWidget();
  EXPECT_EQ(entryNames(u, "frameOptionMenu"), withoutKeys);
  EXPECT_EQ(entryNames(u, "cameraOptionMenu"), cameras);
  EXPECT_EQ(pvtest::xmStringResource(XtNameToWidget(child(u, "frameOptionMenu"), "label"), XmNlabelString),
            "Frames:");
  EXPECT_EQ(pvtest::xmStringResource(XtNameToWidget(child(u, "cameraOptionMenu"), "label"), XmNlabelString),
            "Cameras:");
  EXPECT_EQ(pvtest::xmStringResource(child(u, "currentCameraSetBtn"), XmNlabelString), "Current Camera Set");

  GenLocalsDlg gen;
  gen.create(window.form, "genLocalsDlg");
  EXPECT_EQ(entryNames(gen.dialogWidget(), "frameOptionMenu"), withKeys);
  EXPECT_EQ(shown(gen.dialogWidget(), "frameOptionMenu"), "Current Frame");
  // A null child shows that this dialog has no camera menu at all, not merely a hidden one.
  EXPECT_EQ(child(gen.dialogWidget(), "cameraOptionMenu"), nullptr);

  ReidGlobsDlg reid;
  reid.create(window.form, "reidGlobsDlg");
  EXPECT_EQ(entryNames(reid.dialogWidget(), "frameOptionMenu"), withoutKeys);
  EXPECT_EQ(reid.frameScope(), FrameChoiceCurrentFrame);
  EXPECT_EQ(reid.cameraScope(), FrameChoiceCurrentCamera);

  // Values, not positions: "All Frames" is the third entry without key
  // frames and the fourth with them, and reads 4 in both.
  struct Case {
    const char* entry;
    // Zero means the entry belongs to the other menu: {"allCamerasBtn", 0, 3} skips the frame
    // check and expects 3 from the camera accessors.
    int frames, cameras;
  } cases[] = {{"allFramesBtn", 4, 0},  {"markedFramesBtn", 3, 0},     {"currentFrameBtn", 1, 0},
               {"allCamerasBtn", 0, 3}, {"currentCameraSetBtn", 0, 2}, {"currentCameraBtn", 0, 1}};
  for (const Case& c : cases) {
    // Both dialogs hold entries with the same names, so each lookup starts from its own dialog
    // widget.
    choose(u, c.entry);
    choose(reid.dialogWidget(), c.entry);
    if (c.frames) {
      EXPECT_EQ(unid.frames(), c.frames) << c.entry;
      EXPECT_EQ(reid.frameScope(), c.frames) << c.entry;
    } else {
      EXPECT_EQ(unid.cameras(), c.cameras) << c.entry;
      EXPECT_EQ(reid.cameraScope(), c.cameras) << c.entry;
    }
  }
  choose(gen.dialogWidget(), "keyFramesBtn");
  EXPECT_EQ(gen.frames(), FrameChoiceKeyFrames);
  choose(gen.dialogWidget(), "allFramesBtn");
  EXPECT_EQ(gen.frames(), FrameChoiceAllFrames);
}

TEST_F(OptionDialogsGui, UnidentifyStartsAtMarkedFramesAndKeepsTheChoice) {
  UnidGlobsDlg d;
  // The hook lambda captures nothing, so its counter needs static storage. The reset on the next
  // line keeps a repeated run in the same process from starting at the old count.
  static int oks;
  oks = 0;
  d.okHook = [](UnidGlobsDlg*, void*) { ++oks; };
  d.create(window.form, "unidGlobsDlg");
  // XtVaGetValues writes as many bytes as the resource has, so the variable must have the
  // resource's exact type: unsigned char here, and likewise short, Boolean and Dimension further
  // down.
  unsigned char style = 0;
  XtVaGetValues(d.dialogWidget(), XmNdialogStyle, &style, nullptr);
  EXPECT_EQ(style, XmDIALOG_FULL_APPLICATION_MODAL);
  EXPECT_STREQ(d.title(), "Unidentify Globs");
  ASSERT_NE(d.cancelButton(), nullptr);

  showAndWait(d);
  Widget w = d.dialogWidget();
  EXPECT_EQ(shown(w, "frameOptionMenu"), "Marked Frames");
  EXPECT_EQ(shown(w, "cameraOptionMenu"), "Current Camera");
  EXPECT_EQ(d.frames(), FrameChoiceMarkedFrames);
  EXPECT_EQ(d.cameras(), FrameChoiceCurrentCamera);
  saveShot(d, "UnidGlobsDlg");

  // Both choices differ from the opening state, so finding them after Cancel and a second show
  // proves that neither step resets the menus. Cancel must also leave the OK count at 0.
  choose(w, "allFramesBtn");
  choose(w, "currentCameraSetBtn");
  press(d.cancelButton());
  pvtest::drain();
  EXPECT_FALSE(d.isShown());
  EXPECT_EQ(oks, 0);
  showAndWait(d);
  EXPECT_EQ(shown(w, "frameOptionMenu"), "All Frames");
  EXPECT_EQ(shown(w, "cameraOptionMenu"), "Current Camera Set");
  press(d.okButton());
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(d.frames(), FrameChoiceAllFrames);
  EXPECT_EQ(d.cameras(), FrameChoiceCurrentCameraSet);
  hide(d);
}

// Needs no fixture: the list is stored and read without ever creating the dialog's widgets.
TEST(UnidGlobsDlg, MarkerIdsAreAnExactCopy) {
  UnidGlobsDlg d;
  EXPECT_EQ(d.markerIds().count(), 0);
  VtDArray<int> ids;
  for (int id : {7, 3, 12}) ids.append(id);
  d.setMarkerIds(ids);
  ids[0] = 99;  // the dialog holds its own copy
  ASSERT_EQ(d.markerIds().count(), 3);
  EXPECT_EQ(d.markerIds()[0], 7);
  // A shorter list must replace the old one entirely: the count falls from 3 to 1, with nothing of
  // 7, 3, 12 left behind.
  VtDArray<int> fewer;
  fewer.append(5);
  d.setMarkerIds(fewer);
  ASSERT_EQ(d.markerIds().count(), 1);
  EXPECT_EQ(d.markerIds()[0], 5);
}

TEST_F(OptionDialogsGui, UnidentifyWidgetHelpers) {
  // The caller asks for 20 columns but the field ends up with 3, so the helper's own width wins
  // over the passed arguments.
  VwArgList wide;
  wide.add(XmNcolumns, 20);
  Widget f = UnidGlobsDlg::createTextField(window.form, "idField", wide);
  short columns = 0;
  XtVaGetValues(f, XmNcolumns, &columns, nullptr);
  EXPECT_EQ(columns, 3);
  EXPECT_TRUE(XtIsManaged(f));
  Widget l = UnidGlobsDlg::createLabel(window.form, "idLabel", "Marker", VwArgList());
  EXPECT_EQ(pvtest::xmStringResource(l, XmNlabelString), "Marker");
  EXPECT_TRUE(XtIsManaged(l));
}

namespace {

// Filled in by reidOk through the dialog's clientData. While calls stays 0, OK has not reached the
// hook.
struct ReidRecord {
  int calls = 0;
  int fromId = 0, newId = 0, frames = 0, cameras = 0;
};

// Reads the accessors during the callback, so the record holds what a client would see at the
// moment OK is accepted.
void reidOk(ReidGlobsDlg* d, void* data) {
  auto* r = static_cast<ReidRecord*>(data);
  ++r->calls;
  r->fromId = d->fromId();
  r->newId = d->newId();
  r->frames = d->frameScope();
  r->cameras = d->cameraScope();
}

}  // namespace

TEST_F(OptionDialogsGui, ReidRefusesIdsBelowOneAndHandsOverTheRest) {
  ReidGlobsDlg d;
  ReidRecord record;
  d.okHook = reidOk;
  d.clientData = &record;
  d.create(window.form, "reidGlobsDlg");
  EXPECT_STREQ(d.title(), "Reid Unidentified Globs");
  Widget w = d.dialogWidget();
  Widget fromText = child(w, "fromText"), toText = child(w, "toText");
  ASSERT_NE(fromText, nullptr);
  ASSERT_NE(toText, nullptr);
  Boolean editable = True;
  XtVaGetValues(fromText, XmNeditable, &editable, nullptr);
  EXPECT_FALSE(editable);
  EXPECT_EQ(pvtest::xmStringResource(child(w, "changeLabel"), XmNlabelString), "Change ID");
  EXPECT_EQ(pvtest::xmStringResource(child(w, "toLabel"), XmNlabelString), " to ");

  // The second round shows that reopening displays the new id rather than the first one. It also
  // leaves 4 in place, which the record is checked against at the end.
  for (int id : {12, 4}) {
    d.setFromId(id);
    showAndWait(d);
    EXPECT_EQ(text(fromText), std::to_string(id));
    EXPECT_EQ(d.fromId(), id);
    if (id == 12) saveShot(d, "ReidGlobsDlg");
    hide(d);
  }
  showAndWait(d);

  // Zero, a negative number and an empty field are all refused alike, and newId() reads 0 after
  // each, even for "-5".
  for (const char* bad : {"0", "-5", ""}) {
    XmTextFieldSetString(toText, const_cast<char*>(bad));
    std::string message;
    pvtest::AnswerScope answers;  // gone before the message is
    // The answer is arranged before OK is pressed, since the message text is examined as soon as
    // press returns.
    pvtest::answerBox(w, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
    testing::internal::CaptureStderr();
    press(d.okButton());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "In ReidGlobsDlg::_verifyOk:\n") << bad;
    EXPECT_NE(message.find("New Id"), std::string::npos) << "'" << bad << "': " << message;
    EXPECT_EQ(record.calls, 0) << bad;
    EXPECT_TRUE(d.isShown()) << bad;
    EXPECT_EQ(d.newId(), 0) << bad;
  }

  choose(w, "allFramesBtn");
  choose(w, "currentCameraSetBtn");
  // 1 is the smallest id accepted. The same stderr line appears on this successful path too, so it
  // marks that the check ran, not that it failed.
  XmTextFieldSetString(toText, const_cast<char*>("1"));
  testing::internal::CaptureStderr();
  press(d.okButton());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "In ReidGlobsDlg::_verifyOk:\n");
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.fromId, 4);
  EXPECT_EQ(record.newId, 1);
  EXPECT_EQ(record.frames, FrameChoiceAllFrames);
  EXPECT_EQ(record.cameras, FrameChoiceCurrentCameraSet);
  hide(d);
}

TEST_F(OptionDialogsGui, ScaleTextFillsTheChildAreaWithItsOwnersSettings) {
  struct Case {
    const char* title;
    const char* name;
    int min, max, value;
  } cases[] = {{"Glob Size", "globSizeDlg", 1, 20, 4}, {"Marker Size", "markerSizeDlg", 1, 50, 12}};
  for (const Case& c : cases) {
    ScaleTextDialog d;
    d.setTitle(c.title);
    d.setButtons(3);
    d.setResizable(true);
    // Range and value are set before create, and the widgets must come up with them: for the first
    // case a scale from 1 to 20 at 4, with the text reading "4" and no decimals, although the
    // value is passed as a float.
    d.scale.setRange(c.min, c.max, float(c.value));
    d.create(window.form, c.name);
    ASSERT_NE(d.scale.form, nullptr);
    EXPECT_STREQ(XtName(d.scale.form), "scaleText");
    EXPECT_EQ(XtParent(d.scale.form), d.childArea());
    XmString title = nullptr;
    XtVaGetValues(d.dialogWidget(), XmNdialogTitle, &title, nullptr);
    EXPECT_STREQ(VwXmStringText(title), c.title);
    // Motif returns a copy of a compound string resource, so the caller has to free it, and only
    // after the comparison has used it.
    XmStringFree(title);
    showAndWait(d);
    int min = 0, max = 0, value = 0;
    XtVaGetValues(d.scale.scale, XmNminimum, &min, XmNmaximum, &max, XmNvalue, &value, nullptr);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(text(d.scale.text), std::to_string(c.value));
    // Filling the child area: it grows with the dialog.
    XtVaSetValues(d.shell(), XmNwidth, 500, XmNheight, 200, nullptr);
    pvtest::drain();
    Dimension areaW = 0, areaH = 0, formW = 0, formH = 0;
    VwGetSize(d.childArea(), &areaW, &areaH);
    VwGetSize(d.scale.form, &formW, &formH);
    EXPECT_EQ(formW, areaW) << c.title;
    EXPECT_EQ(formH, areaH) << c.title;
    // The equalities above would also hold if the resize had been ignored. Requiring more than 300
    // after asking for a 500 wide shell shows that the form really grew.
    EXPECT_GT(formW, 300) << c.title;
    // Only the first case has a maximum of 20, so a single picture is saved.
    if (c.max == 20) saveShot(d, "ScaleTextDialog");
    hide(d);
  }
}
