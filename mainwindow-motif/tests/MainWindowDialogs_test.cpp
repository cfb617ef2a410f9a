// The main window's dialogs: made once under their widget names on first
// use, shown where their stored state puts them, and the option dialogs'
// values carried into the main window->
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <functional>
#include <string>

#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "mainwindow-motif/tests/MenuItems.h"
#include "testsupport/Screenshot.h"
#include "testsupport/XtTestApp.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// A main window that lives as long as one test's scope. The destructor destroys the shell and
// takes the events that follow while the window object still exists. That object goes afterwards
// with the base's members, so whatever the destruction calls back still finds it. The constructor
// passes false for GL, so no test here may count on the 2-D view being set up.
class Shown : public pvtest::MainWindowFixture {
 public:
  Shown() { showMainWindow({}, false); }
  ~Shown() {
    XtDestroyWidget(shell);
    pvtest::drain();
  }
  // The leading "*" is Xt's loose binding, so the name matches at any depth below mainForm, popup
  // shells included. The result is null as long as no such widget has been made, which the tests
  // use to show that a dialog was refused.
  Widget named(const char* name) { return XtNameToWidget(mw->mainForm, (std::string("*") + name).c_str()); }
  void screenshot(Widget dialog, const char* name) {
    // Pending events are taken first so that the dialog has had its exposures before its pixels
    // are read. The window captured is that of the shell around the dialog.
    pvtest::drain();
    std::string written;
    EXPECT_TRUE(pvtest::saveScreenshot(XtDisplay(dialog), XtWindow(XtParent(dialog)), name, &written))
        << written;
  }
};

// Counts the widgets of this name in the whole tree, w itself included. XtNameToWidget gives back
// a single match and so could not reveal a second dialog made under the same name. Dialog shells
// hang in their parent's popup list and not among its children, so both lists are walked.
int countNamed(Widget w, const char* name) {
  int n = std::string(XtName(w)) == name;
  // Gadgets are not Core widgets and have no popup list to read, and only composites have
  // children, hence a test before each cast or access.
  if (XtIsWidget(w))
    for (Cardinal i = 0; i < w->core.num_popups; ++i) n += countNamed(w->core.popup_list[i], name);
  if (XtIsComposite(w)) {
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i) n += countNamed(c->composite.children[i], name);
  }
  return n;
}


// Asks about the shell around the dialog, since popping a dialog down unmaps that shell while the
// dialog widget itself goes on existing.
bool shownOnScreen(Widget dialog) { return pvtest::isViewable(XtParent(dialog)); }

class MainWindowDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test builds a window
    // without a display. The exception handler is global to the process, and clearing it keeps an
    // earlier test's messages out of this one.
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    VtGlobalExceptionHandler().clear();
  }
};

TEST_F(MainWindowDialogs, WindowMenuCreatesEachDialogOnceUnderItsName) {
  Shown w;
  struct Case {
    void (MotifMainWindow::Impl::*command)();
    const char* name;
  };
  const Case cases[] = {
      {&MotifMainWindow::Impl::showMarkerWindow, "markerDlg"},
      {&MotifMainWindow::Impl::showVariablesWindow, "varDlg"},
      {&MotifMainWindow::Impl::showKeyFramesWindow, "keyFramesDlg"},
      {&MotifMainWindow::Impl::showTrackingWindow, "trackingDialog"},
      {&MotifMainWindow::Impl::globSizeOptions, "globSizeDlg"},
      {&MotifMainWindow::Impl::markerSizeOptions, "markerSizeDlg"},
      {&MotifMainWindow::Impl::globColorOptions, "colorDialog"},
      {&MotifMainWindow::Impl::renderingOptions, "renderDlg"},
  };
  // Each command runs twice before the look-up, so the second call meets a dialog that already
  // exists. A count of 1 then shows that it was reused; a dialog made anew on each call would give
  // 2.
  for (const Case& c : cases) {
    (w.mw->*c.command)();
    (w.mw->*c.command)();
    Widget dialog = w.named(c.name);
    ASSERT_NE(dialog, nullptr) << c.name;
    EXPECT_EQ(countNamed(w.mw->mainForm, c.name), 1) << c.name;
    EXPECT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); })) << c.name;
  }
}

TEST_F(MainWindowDialogs, MenuEntriesOpenTheirDialogs) {
  Shown w;
  struct Case {
    const char* pulldown;
    const char* entry;
    const char* dialog;
  };
  const Case cases[] = {
      {"windowPulldown", "Key Frames...", "keyFramesDlg"},
      {"windowPulldown", "Markers...", "markerDlg"},
      {"windowPulldown", "System Variables...", "varDlg"},
      {"windowPulldown", "Tracking...", "trackingDialog"},
      {"windowPulldown", "Color Cube...", "cubeDialog"},
      {"windowPulldown", "Secondary Animations...", "secondaryAnimsDlg"},
      {"optionsPulldown", "Rendering...", "renderDlg"},
      {"optionsPulldown", "Glob Size...", "globSizeDlg"},
      {"optionsPulldown", "Marker Size...", "markerSizeDlg"},
      {"optionsPulldown", "Glob Color...", "colorDialog"},
  };
  for (const Case& c : cases) {
    Widget pulldown = w.named(c.pulldown);
    ASSERT_NE(pulldown, nullptr) << c.pulldown;
    Widget entry = pvtest::menuEntry(pulldown, c.entry);
    ASSERT_NE(entry, nullptr) << c.entry;
    // The entry's callbacks are called directly, so the pulldown need not be posted on the screen.
    XtCallCallbacks(entry, XmNactivateCallback, nullptr);
    Widget dialog = w.named(c.dialog);
    ASSERT_NE(dialog, nullptr) << c.entry;
    EXPECT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); })) << c.entry;
  }
}

TEST_F(MainWindowDialogs, MarkersComeBackWhereTheyStood) {
  Shown w;
  WindowState state;
  state.x = 120;
  state.y = 90;
  // The stored state goes in before the first show, which is when the dialog is made.
  w.mw->restoreMarkerWindowState(state);
  w.mw->showMarkerWindow();
  Widget dialog = w.named("markerDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); }));
  Position x0 = 0, y0 = 0;
  // The position is read back from the shell and kept for comparison, instead of expecting exactly
  // 120, 90, because a window manager may shift a shell by its frame.
  XtVaGetValues(XtParent(dialog), XmNx, &x0, XmNy, &y0, nullptr);
  w.screenshot(dialog, "markers_dialog");
  w.mw->setMarkerWindowVisible(false);
  // The second show must wait until the dialog has really left the screen; otherwise the next wait
  // could be met by the first showing and prove nothing.
  ASSERT_TRUE(pvtest::pumpUntil([&] { return !shownOnScreen(dialog); }));
  w.mw->showMarkerWindow();
  ASSERT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); }));
  Position x1 = 0, y1 = 0;
  XtVaGetValues(XtParent(dialog), XmNx, &x1, XmNy, &y1, nullptr);
  EXPECT_EQ(x1, x0);
  EXPECT_EQ(y1, y0);
}

TEST_F(MainWindowDialogs, SavedStatesRestoreTheSameGeometryAndOpenFlags) {
  // Declared outside the block so that the states outlive the first window, which is destroyed
  // before the second one is built.
  PendravineProject saved;
  {
    Shown w;
    WindowState state;
    state.x = 140;
    state.y = 110;
    w.mw->restoreMarkerWindowState(state);
    w.mw->showMarkerWindow();
    Widget dialog = w.named("markerDlg");
    ASSERT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); }));
    w.mw->saveWindowStates(saved);
  }
  // Fatal when null, because the next line reads the value.
  ASSERT_FALSE(saved.markerOptions.isOpen.isNull());
  EXPECT_TRUE(saved.markerOptions.isOpen.value());
  EXPECT_FALSE(saved.markerOptions.x.isNull());
  // The variables window was never opened, so a flag left unset and a flag stored as false are
  // both accepted.
  EXPECT_TRUE(saved.varOptions.isOpen.isNull() || !saved.varOptions.isOpen.value());
  Shown again;
  again.mw->restoreMarkerWindowState(saved.markerOptions);
  // Asked before showMarkerWindow is called, so the answer has to come from the restored state.
  EXPECT_TRUE(again.mw->markerWindowWasOpen());
  again.mw->showMarkerWindow();
  PendravineProject resaved;
  Widget dialog = again.named("markerDlg");
  ASSERT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); }));
  again.mw->saveWindowStates(resaved);
  EXPECT_EQ(resaved.markerOptions.x.value(), saved.markerOptions.x.value());
  EXPECT_EQ(resaved.markerOptions.y.value(), saved.markerOptions.y.value());
  EXPECT_EQ(resaved.markerOptions.width.value(), saved.markerOptions.width.value());
  EXPECT_EQ(resaved.markerOptions.height.value(), saved.markerOptions.height.value());
}

TEST_F(MainWindowDialogs, ColorCubeOpensAt512By512) {
  Shown w;
  w.mw->showColorCubeWindow();
  Widget dialog = w.named("cubeDialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); }));
  Dimension width = 0, height = 0;
  // The size is taken from the dialog widget and not from its shell.
  XtVaGetValues(dialog, XmNwidth, &width, XmNheight, &height, nullptr);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 512);
  w.screenshot(dialog, "color_cube_dialog");
}

TEST_F(MainWindowDialogs, GlobSizeShowsAndStoresTheSize) {
  Shown w;
  // Set before the dialog opens, so the 7 read from the scale below must have been carried over
  // from the window.
  w.mw->globSize = 7;
  w.mw->globSizeOptions();
  VwScaleText& scale = w.mw->globSizeDialog.scale;
  int min = 0, max = 0, value = 0;
  scale.getRange(&min, &max, &value);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 50);
  EXPECT_EQ(value, 7);
  Widget dialog = w.named("globSizeDlg");
  ASSERT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); }));
  w.screenshot(dialog, "glob_size_dialog");
  // The new size is expected in the window at once, with no button pressed in between.
  scale.setRawValue(9, true);
  EXPECT_EQ(w.mw->globSize, 9);
}

TEST_F(MainWindowDialogs, MarkerSizeHasTwoDecimalsOverItsRange) {
  Shown w;
  w.mw->markerSize = 0.5f;
  w.mw->markerSizeOptions();
  VwScaleText& scale = w.mw->markerSizeDialog.scale;
  float min = 0, max = 0, value = 0;
  scale.getFloatRange(&min, &max, &value);
  EXPECT_FLOAT_EQ(min, 0.01f);
  EXPECT_FLOAT_EQ(max, 5.0f);
  EXPECT_FLOAT_EQ(value, 0.5f);
  // With two decimals the raw value counts hundredths: 125 / 100 gives 1.25, both in the window's
  // marker size and in the text field.
  scale.setRawValue(125, true);
  EXPECT_FLOAT_EQ(w.mw->markerSize, 1.25f);
  char* text = XmTextFieldGetString(scale.text);
  EXPECT_STREQ(text, "1.25");
  XtFree(text);
}

TEST_F(MainWindowDialogs, GlobColorOnlyCloses) {
  Shown w;
  w.mw->globColorOptions();
  VgwColorChooserDialog2& d = w.mw->colorDialog;
  ASSERT_NE(d.cancelButton, nullptr);
  XmString label = nullptr;
  // Motif hands out a copy of the label string, so it is freed below, as is the text extracted
  // from it.
  XtVaGetValues(d.cancelButton, XmNlabelString, &label, nullptr);
  char* text = nullptr;
  XmStringGetLtoR(label, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
  EXPECT_STREQ(text, "Close");
  XtFree(text);
  XmStringFree(label);
  // A button passes when it was never made or when it is made but unmanaged; in both cases the
  // user can't see it.
  EXPECT_FALSE(d.okButton && XtIsManaged(d.okButton));
  EXPECT_FALSE(d.applyButton && XtIsManaged(d.applyButton));
  d.setColorBytes(255, 0, 0);
  // The change callback is called by hand with the dialog's own data, and the window has to take
  // the colour from it without any OK.
  if (d.changedCallback) d.changedCallback(&d, d.changedData);
  EXPECT_EQ(w.mw->globColor, d.color());
}

TEST_F(MainWindowDialogs, SystemVariablesOpenEmptyWithoutAProject) {
  Shown w;
  w.mw->showVariablesWindow();
  Widget dialog = w.named("varDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pvtest::pumpUntil([&] { return shownOnScreen(dialog); }));
  EXPECT_EQ(w.mw->varDialogClient.variables(2).count(), 0);
  w.screenshot(dialog, "system_variables_dialog");
}

TEST_F(MainWindowDialogs, GlobCommandsRefuseWithoutASetOrAMarker) {
  Shown w;
  struct Case {
    void (MotifMainWindow::Impl::*command)();
    bool withSet;
    const char* dialog;
    const char* message;
  };
  // One set exists throughout, and withSet only decides whether it is the current one. The case
  // with no set expects the set's message although no marker is selected either, so the set is
  // checked first.
  const Case cases[] = {
      {&MotifMainWindow::Impl::deleteUnided, false, "deleteGlobsDlg", "There is no current camera set."},
      {&MotifMainWindow::Impl::reidGlobs, false, "reidGlobsDlg", "There is no current camera set."},
      {&MotifMainWindow::Impl::reidGlobs, true, "reidGlobsDlg", "No marker selected."},
      {&MotifMainWindow::Impl::unidRange, true, "unidGlobsDlg", "No marker selected."},
  };
  CameraSet* set = w.mw->_createCameraSet(kCameraSetImageSequence, "frames");
  for (const Case& c : cases) {
    w.mw->cameraSets.current = c.withSet ? set : nullptr;
    EXPECT_EQ(w.errorShownBy([&] { (w.mw->*c.command)(); }), c.message) << c.dialog;
    // This has to be checked before the part below opens the dialogs, since a dialog once made
    // would still be found by name.
    EXPECT_EQ(w.named(c.dialog), nullptr) << c.dialog;
  }
  // With a selected marker both open, the marker shown.
  w.mw->cameraSets.current = set;
  w.mw->_selectMarker(5);
  w.mw->reidGlobs();
  EXPECT_NE(w.named("reidGlobsDlg"), nullptr);
  EXPECT_EQ(w.mw->reidGlobsDialog.fromId(), 5);
  w.mw->unidRange();
  EXPECT_NE(w.named("unidGlobsDlg"), nullptr);
  EXPECT_EQ(w.mw->unidGlobsDialog.markerIds().count(), 1);
  // Shown's destructor does not let go of the current set as destroyShell does, so the test does
  // it here.
  w.mw->cameraSets.current = nullptr;
}

TEST_F(MainWindowDialogs, GenerateLocalsWarnsWithoutACalibrationAndOpens) {
  Shown w;
  // Unlike the refusals of the glob commands, this warning does not end the command: once the box
  // is answered the dialog is still made.
  EXPECT_EQ(w.errorShownBy([&] { w.mw->generateLocals(); }), "No calibration has been loaded.");
  EXPECT_NE(w.named("genLocalsDlg"), nullptr);
}

TEST_F(MainWindowDialogs, FindIdShowsTheSelectedMarkerAndSelectsTheEnteredOne) {
  Shown w;
  w.mw->_selectMarker(2);
  w.mw->findId();
  // Looked up below globIdForm, whereas named() starts from mainForm.
  Widget dialog = XtNameToWidget(w.mw->globIdForm, "*findIdDlg");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(w.mw->findIdDialog.value(), 2);
  w.mw->findIdDialog.setValue(4);
  w.mw->findIdDialog.pressButton(VwDialogOk);
  ASSERT_EQ(w.mw->_selectedMarkers().count(), 1);
  EXPECT_EQ(w.mw->_selectedMarkers()[0], 4);
  w.mw->findId();
  EXPECT_EQ(w.mw->findIdDialog.value(), 4);
  // OK with 4 moved the selection from 2 to 4; Close with 7 entered must drop the 7 and leave 4
  // selected.
  w.mw->findIdDialog.setValue(7);
  w.mw->findIdDialog.pressButton(VwDialogClose);
  EXPECT_EQ(w.mw->_selectedMarkers()[0], 4);
}

TEST_F(MainWindowDialogs, RenderingOkAppliesTheSettingsToTheMainScene) {
  Shown w;
  w.mw->renderingOptions();
  w.mw->renderDialog.settings.wireFraming = true;
  w.mw->renderDialog.settings.style = 1;
  w.mw->renderDialog.pressButton(VwDialogOk);
  EXPECT_TRUE(w.mw->scene.drawOptions.wireFrame);
  EXPECT_EQ(w.mw->scene.drawOptions.style, 1);
  // OK takes the dialog off the screen without destroying it: named() must still find it, because
  // its parent is asked for.
  EXPECT_FALSE(shownOnScreen(w.named("renderDlg")));
  // The wire-frame choice also picks the markers' point shape.
  EXPECT_TRUE(w.mw->drawMarkerSizes);
  // The second round turns the choice off again, showing that the point shape follows it in both
  // directions.
  w.mw->renderingOptions();
  w.mw->renderDialog.settings.wireFraming = false;
  w.mw->renderDialog.pressButton(VwDialogOk);
  EXPECT_FALSE(w.mw->drawMarkerSizes);
}

}  // namespace
