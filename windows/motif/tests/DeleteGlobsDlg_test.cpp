// "Delete Unidentified Globs" on a private display: its first choice, the
// values the OK action reads, and Cancel.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "windows/motif/DeleteGlobsDlg.h"

#include "windows/motif/FrameChoice.h"
#include "windows/motif/tests/DialogProbe.h"

namespace {

// Reaches the OK action through the dialog's untyped clientData pointer. The call count tells
// "never run" apart from a run whose choices happen to be 0.
struct Deletion {
  int calls = 0, frames = 0, cameras = 0;
};

// As the main window's action: hide, then read the choice.
void deleteOk(DeleteGlobsDlg* d, void* data) {
  auto* r = static_cast<Deletion*>(data);
  d->hide();
  ++r->calls;
  r->frames = d->frames();
  r->cameras = d->cameras();
}

}  // namespace

class DeleteGlobsDlgGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    // The timer is tied to the window's form, and TearDown removes it before the window member is
    // destroyed.
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  void showAndWait(VwDialogBase& d) {
    d.show();
    pvtest::pumpUntil([&]() { return pvtest::isViewable(d.shell()); });
    pvtest::drain();
  }
  pvtest::TestWindow window{400, 300};
  XtIntervalId dog = 0;
};

TEST_F(DeleteGlobsDlgGui, ChoicesReachTheOkActionAndStayForTheNextOpening) {
  DeleteGlobsDlg d;
  Deletion record;
  // Hook and data are set before create(), so they are in place before any button exists to be
  // pressed.
  d.okHook = deleteOk;
  d.clientData = &record;
  d.create(window.form, "deleteGlobsDlg");
  Widget w = d.dialogWidget();
  EXPECT_STREQ(XtName(w), "deleteGlobsDlg");
  EXPECT_STREQ(d.title(), "Delete Unidentified Globs");
  unsigned char style = 0;
  XtVaGetValues(w, XmNdialogStyle, &style, nullptr);
  EXPECT_EQ(style, XmDIALOG_FULL_APPLICATION_MODAL);
  EXPECT_EQ(pvtest::entryNames(w, "frameOptionMenu"),
            (std::vector<std::string>{"currentFrameBtn", "markedFramesBtn", "allFramesBtn"}));

  showAndWait(d);
  EXPECT_EQ(pvtest::shown(w, "frameOptionMenu"), "Current Frame");
  EXPECT_EQ(pvtest::shown(w, "cameraOptionMenu"), "Current Camera");
  pvtest::saveShot(d, "DeleteGlobsDlg");

  // Cancel runs no action.
  pvtest::choose(w, "markedFramesBtn");
  pvtest::press(d.cancelButton());
  pvtest::drain();
  EXPECT_FALSE(d.isShown());
  EXPECT_EQ(record.calls, 0);

  showAndWait(d);
  pvtest::choose(w, "allFramesBtn");
  pvtest::choose(w, "currentCameraSetBtn");
  pvtest::press(d.okButton());
  pvtest::drain();
  EXPECT_EQ(record.calls, 1);
  // The action hides the dialog before it reads the menus, so these values also show that the
  // choices can still be read once it is hidden.
  EXPECT_EQ(record.frames, FrameChoiceAllFrames);
  EXPECT_EQ(record.cameras, FrameChoiceCurrentCameraSet);
  EXPECT_FALSE(d.isShown());

  // The dialog is hidden and shown again, not created anew, so w remains valid and the menus still
  // show the choices from the last OK.
  showAndWait(d);
  EXPECT_EQ(pvtest::shown(w, "frameOptionMenu"), "All Frames");
  EXPECT_EQ(pvtest::shown(w, "cameraOptionMenu"), "Current Camera Set");
  d.hide();
  pvtest::drain();
}
