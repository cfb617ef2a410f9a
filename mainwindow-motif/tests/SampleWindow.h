#pragma once
// A shown main window over a small sample project, with the helpers that
// answer its dialogs and boxes, for the tests of the File menu.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace pvtest {

// A shown main window over a small sample project written to a fresh folder
// (12 frames of 2 cameras at 160 x 120), opened from the command line's path.
class SampleWindow : public ::testing::Test, public MainWindowFixture {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    VtSetDataDir(VtStr(dir.path().c_str()));
    settings = pvtest::smallSample(12);
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    showMainWindow();
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
  }
  void TearDown() override { closeMainWindow(); }
  std::string title() {
    char* t = nullptr;
    XtVaGetValues(shell, XmNtitle, &t, nullptr);
    return t ? t : "";
  }
  // Answers the next project dialog with the path.
  void answer(const std::string& path) { answerDialog(mw->openProjectDlg, "openProjectDlg", path); }
  // Answers the next showing of the file dialog with the path, or cancels it
  // when the path is empty; records its title.
  void answerDialog(VwFSDialog& dialog, const char* name, const std::string& path,
                    std::string* title = nullptr) {
    pvtest::whenShown(mw->mainForm, name, [&dialog, path, title](Widget w) {
      if (title) *title = pvtest::xmStringResource(w, XmNdialogTitle);
      if (path.empty()) {
        dialog.pressButton(VwDialogClose);
        return;
      }
      XmTextFieldSetString(dialog.selectionText, const_cast<char*>(path.c_str()));
      dialog.pressButton(VwDialogOk);
    });
  }
  // Closes the next exception dialog under the widget and records its text.
  void closeExceptionDialog(Widget parent, std::string* text, const char* screenshot = nullptr) {
    pvtest::whenShown(parent, "exceptionDialog", [text, screenshot](Widget d) {
      char* s = XmTextGetString(XtNameToWidget(d, "*text"));
      *text = s;
      XtFree(s);
      if (screenshot) {
        XmUpdateDisplay(d);
        XSync(XtDisplay(d), False);
        pvtest::saveScreenshot(XtDisplay(d), XtWindow(XtParent(d)), screenshot);
      }
      XtCallCallbacks(XtNameToWidget(d, "*CloseBtn"), XmNactivateCallback, nullptr);
    });
  }
  // Answers the next error box on the main window and records its text.
  void answerErrorBox(std::string* text) {
    pvtest::answerBox(mw->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, text);
  }
  std::string sample(const char* name) const { return dir.file(name); }
  // A motion file of the current motion with two variables more.
  std::string widerMotion() {
    VaMotion wider(*mw->motion.data);
    wider.setNumSysVars(wider.numSysVars() + 2);
    const std::string path = dir.file("wider.vmo");
    EXPECT_TRUE(wider.writeFile(VtStr(path.c_str()), VtGlobalExceptionHandler()));
    return path;
  }

  // New Project after the operator agreed to clear, or to let unsaved
  // changes go.
  void clearProject() {
    pvtest::whenShown(mw->mainForm, "questionMessageBox", [](Widget box) {
      const bool unsaved = pvtest::xmStringResource(box, XmNmessageString).rfind("Save changes", 0) == 0;
      pvtest::pressBoxButton(box, unsaved ? XmDIALOG_CANCEL_BUTTON : XmDIALOG_OK_BUTTON);
    });
    mw->newProject();
    pvtest::drain();
  }

  pvtest::TempDir dir;
  // The data folders of the dialogs are the test's own (SetUp).
  pvtest::ScopedEnv zentuData{"ZENTU_DATA_DIR", nullptr};
  pvtest::ScopedEnv vyrData{"VYR_DATA_DIR", nullptr};
  pvtest::ScopedEnv toData{"TO_DATA_DIR", nullptr};
  SampleSettings settings;
};

// The text of a wrapped box on one line, each run of white space one blank.
inline std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!out.empty() && out.back() != ' ')) out += blank ? ' ' : c;
  }
  return out;
}

// The working directory of the test, for relative names; put back after.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char* cwd = getcwd(nullptr, 0);
    old_ = cwd;
    free(cwd);
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InDirectory() { EXPECT_EQ(chdir(old_.c_str()), 0); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string old_;
};

}  // namespace pvtest
