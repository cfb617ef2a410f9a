// The button with text and the two path selectors over the file dialog.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include "widgets/VwPathSelector.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>

#include "GuiProbe.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"

namespace {
// XmTextGetString hands back memory the caller must free with XtFree, so the text is copied into a
// std::string before the buffer goes.
std::string textOf(Widget t) {
  char* s = XmTextGetString(t);
  std::string r = s;
  XtFree(s);
  return r;
}
}  // namespace

class VwPathSelectorGui : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pvtest::XtTestApp::get().ok()) << "no test display";
    dog = pvtest::watchdog(window.form);
  }
  void TearDown() override { XtRemoveTimeOut(dog); }
  pvtest::TempDir dir;
  pvtest::TestWindow window{300, 120};
  XtIntervalId dog = 0;
};

TEST_F(VwPathSelectorGui, ButtonWithText) {
  VwBtnText b;
  // There is no widget yet at this point, so the selector has to keep the text and put it into the
  // field when create() builds it.
  b.setText("/before/create");
  b.label = "File";
  b.create(window.form, "fileSelector");
  b.manage();
  EXPECT_EQ(textOf(b.text), "/before/create");
  b.setDefaultText("none chosen");
  // An empty string shows the default text instead of a blank field, and the insertion position
  // goes to 0.
  b.setText("");
  EXPECT_EQ(textOf(b.text), "none chosen");
  EXPECT_EQ(XmTextGetInsertionPosition(b.text), 0);
  XtCallCallbacks(b.button, XmNactivateCallback, nullptr);  // no hook: nothing
  EXPECT_EQ(pvtest::xmStringResource(b.button, XmNlabelString), "File");
}

TEST_F(VwPathSelectorGui, DirSpecSelectorAcceptsOnlyExistingFiles) {
  // The hook is a lambda without captures, so its counter has to be static. It is reset by hand
  // because a static keeps its value if the test runs again in the same process.
  static int changes;
  changes = 0;
  VwDirSpecSelector s;
  s.dialogTitle = "Load Image";
  // A folder of the test's own: the default one depends on the environment.
  s.startPath = (dir.path() + "/").c_str();
  s.pathChangedHook = [](VwDirSpecSelector*, void*) { ++changes; };
  s.create(window.form, "fileSelector");
  s.manage();
  s.browse();
  ASSERT_FALSE(s.dialog.isUncreated());
  const std::string missing = dir.file("missing.png");
  XmTextFieldSetString(s.dialog.selectionText, const_cast<char*>(missing.c_str()));
  std::string message;
  // The answer is arranged before accept() because the message is read straight after it, with no
  // event loop run by the test in between.
  pvtest::answerBox(s.dialog.dialogWidget(), "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  s.accept();
  // The box breaks its text into lines; joining them keeps the comparison independent of where the
  // breaks fall.
  for (char& c : message)
    if (c == '\n') c = ' ';
  EXPECT_EQ(message, "File '" + missing + "' does not exist.");
  // A refusal leaves the dialog open for another try and does not report a path change.
  EXPECT_TRUE(s.dialog.isShown());
  EXPECT_EQ(changes, 0);
  const std::string there = dir.write("there.png", "x");
  XmTextFieldSetString(s.dialog.selectionText, const_cast<char*>(there.c_str()));
  s.accept();
  EXPECT_STREQ(s.path.chars(), there.c_str());
  EXPECT_EQ(textOf(s.btnText->text), there);
  EXPECT_FALSE(s.dialog.isShown());
  // The selector is used a second time after a successful accept(), so browse() must be able to
  // show the dialog again.
  s.browse();
  // Two blanks count as an empty entry. The null path is reported like any other change: there.png
  // made the count 1, clearing makes it 2.
  XmTextFieldSetString(s.dialog.selectionText, const_cast<char*>("  "));
  s.accept();  // empty: cleared, no existence test
  EXPECT_TRUE(s.path.isNull());
  EXPECT_EQ(textOf(s.btnText->text), "");
  EXPECT_EQ(changes, 2);
}

TEST_F(VwPathSelectorGui, OptionalPathToggleFollowsTheDialog) {
  static int changes;
  changes = 0;
  VwOptionalPathSelector s;
  s.labelText = "From Project";
  s.mustExist = false;
  s.defaultPath = (dir.path() + "/").c_str();
  s.pathChangedHook = [](VwOptionalPathSelector*, void*) { ++changes; };
  s.create(window.form, "projectPathSelector");
  s.manage();
  EXPECT_FALSE(XmToggleButtonGetState(s.toggle));
  // The toggle goes on as soon as the dialog opens. With no path chosen, cancel() has to switch it
  // off again.
  s.browse();
  EXPECT_TRUE(XmToggleButtonGetState(s.toggle));
  s.cancel();
  EXPECT_FALSE(XmToggleButtonGetState(s.toggle));
  s.browse();
  const std::string chosen = dir.file("other.pvp");
  XmTextFieldSetString(s.dialog.selectionText, const_cast<char*>(chosen.c_str()));
  s.accept();  // must exist off: a missing file is accepted
  EXPECT_TRUE(XmToggleButtonGetState(s.toggle));
  EXPECT_STREQ(s.path.chars(), chosen.c_str());
  EXPECT_EQ(changes, 1);
  // The last argument asks for the value-changed callback. Without it the toggle would only look
  // different, and neither the path nor the text field would be cleared.
  XmToggleButtonSetState(s.toggle, False, True);
  EXPECT_TRUE(s.path.isNull());
  char* field = XmTextFieldGetString(s.textField);
  EXPECT_STREQ(field, "");
  XtFree(field);
  EXPECT_EQ(changes, 2);
  s.setShowToggle(false);
  s.setKeepToggleSpace(false);
  // XmNleftAttachment is an unsigned char resource, so the variable must have exactly that type.
  // With the toggle hidden and its space given up, the label attaches to the form's own edge.
  unsigned char attachment = 0;
  XtVaGetValues(s.label, XmNleftAttachment, &attachment, nullptr);
  EXPECT_EQ(attachment, XmATTACH_FORM);
  EXPECT_TRUE(s.isEnabled());
}
