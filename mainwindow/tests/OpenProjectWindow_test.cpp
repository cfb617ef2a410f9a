// The sample project opened through the main window on a test display: the
// title names the file, the take's frames are on the frame scale, the marks
// show, and no error box is left open.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <memory>
#include <string>

#include <unistd.h>

#include "app/sample/SampleProject.h"
#include "mainwindow/MotifMainWindow.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace {

// A shown main window over a small sample project written to a fresh folder
// (12 frames of 2 cameras at 160 x 120), opened from the command line's path.
class OpenProjectWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    VtGlobalExceptionHandler().clear();
    settings.cameras = 2;
    settings.frames = 12;
    settings.width = 160;
    settings.height = 120;
    ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));
    pvtest::XtTestApp& app = pvtest::XtTestApp::get();
    shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, app.shell, nullptr);
    window = std::make_unique<MotifMainWindow>();
    window->buildWidgets(shell);
    window->manage();
    XtPopup(shell, XtGrabNone);
    pvtest::pumpUntil([this] { return pvtest::isViewable(shell); });
    impl = window->motifImpl();
    pvtest::pumpUntil([this] { return impl->glView.normal.glInitialised; });
    ASSERT_TRUE(window->openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
  }
  void TearDown() override {
    window.reset();
    XtDestroyWidget(shell);
    pvtest::drain();
  }
  std::string title() {
    char* t = nullptr;
    XtVaGetValues(shell, XmNtitle, &t, nullptr);
    return t ? t : "";
  }
  // Answers the next project dialog with the path.
  void answer(const std::string& path) {
    pvtest::whenShown(impl->mainForm, "openProjectDlg", [this, path](Widget) {
      XmTextFieldSetString(impl->openProjectDlg.selectionText, const_cast<char*>(path.c_str()));
      impl->openProjectDlg.pressButton(VwDialogOk);
    });
  }

  pvtest::TempDir dir;
  SampleSettings settings;
  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* impl = nullptr;
};

TEST_F(OpenProjectWindow, SampleOpensWithItsTitleAndFrames) {
  EXPECT_EQ(title(), "sample.pvp");
  ASSERT_EQ(impl->cameraSets.sets.count(), 1);
  EXPECT_EQ(impl->cameraSets.current, impl->cameraSets.master);
  EXPECT_EQ(impl->playRangeStart(), 1);
  EXPECT_EQ(impl->playRangeEnd(), settings.frames);
  EXPECT_EQ(impl->motion.data->frameCount(), 1);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  pvtest::saveScreenshot(XtDisplay(shell), XtWindow(shell), "open_project_sample");
}

// Save Project As... writes the working model where the dialog says and
// renames the window; Open Project... opens what the dialog names.
TEST_F(OpenProjectWindow, SaveAsAndOpenThroughTheProjectDialog) {
  const std::string copy = dir.file("copy.pvp");
  answer(copy);
  impl->saveProjectAsCommand();
  pvtest::drain();
  EXPECT_EQ(access(copy.c_str(), R_OK), 0);
  EXPECT_STREQ(impl->projectPath.chars(), copy.c_str());
  EXPECT_EQ(title(), "copy.pvp");

  impl->newProject();
  answer(copy);
  impl->openProjectCommand();
  pvtest::drain();
  EXPECT_STREQ(impl->projectPath.chars(), copy.c_str());
  EXPECT_EQ(impl->cameraSets.sets.count(), 1);
  EXPECT_EQ(impl->playRangeEnd(), settings.frames);
}

}  // namespace
