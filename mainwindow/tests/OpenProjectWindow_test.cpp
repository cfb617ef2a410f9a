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

TEST(OpenProjectWindow, SampleOpensWithItsTitleAndFrames) {
  pvtest::TempDir dir;
  VtGlobalExceptionHandler().clear();
  SampleSettings settings;
  settings.cameras = 2;
  settings.frames = 12;
  settings.width = 160;
  settings.height = 120;
  ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));

  pvtest::XtTestApp& app = pvtest::XtTestApp::get();
  Widget shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, app.shell, nullptr);
  {
    MotifMainWindow window;
    window.buildWidgets(shell);
    window.manage();
    XtPopup(shell, XtGrabNone);
    pvtest::pumpUntil([shell] { return pvtest::isViewable(shell); });
    MotifMainWindow::Impl* impl = window.motifImpl();
    pvtest::pumpUntil([impl] { return impl->glView.normal.glInitialised; });

    ASSERT_TRUE(window.openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();
    char* title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "sample.pvp");
    ASSERT_EQ(impl->cameraSets.sets.count(), 1);
    EXPECT_EQ(impl->cameraSets.current, impl->cameraSets.master);
    EXPECT_EQ(impl->playRangeStart(), 1);
    EXPECT_EQ(impl->playRangeEnd(), settings.frames);
    EXPECT_EQ(impl->motion.data->frameCount(), 1);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
    pvtest::saveScreenshot(app.display, XtWindow(shell), "open_project_sample");
  }
  XtDestroyWidget(shell);
  pvtest::drain();
}

// Save Project As... writes the working model where the dialog says and
// renames the window; Open Project... opens what the dialog names.
TEST(OpenProjectWindow, SaveAsAndOpenThroughTheProjectDialog) {
  pvtest::TempDir dir;
  VtGlobalExceptionHandler().clear();
  SampleSettings settings;
  settings.cameras = 2;
  settings.frames = 8;
  settings.width = 160;
  settings.height = 120;
  ASSERT_TRUE(writeSampleProject(VtStr(dir.path().c_str()), settings));

  pvtest::XtTestApp& app = pvtest::XtTestApp::get();
  Widget shell = XtVaCreatePopupShell("pendravine", topLevelShellWidgetClass, app.shell, nullptr);
  {
    MotifMainWindow window;
    window.buildWidgets(shell);
    window.manage();
    XtPopup(shell, XtGrabNone);
    pvtest::pumpUntil([shell] { return pvtest::isViewable(shell); });
    MotifMainWindow::Impl* impl = window.motifImpl();
    pvtest::pumpUntil([impl] { return impl->glView.normal.glInitialised; });
    ASSERT_TRUE(window.openProject(VtStr(dir.file(kSampleProjectFile).c_str())));
    pvtest::drain();

    auto answer = [impl](const std::string& path) {
      pvtest::whenShown(impl->mainForm, "openProjectDlg", [impl, path](Widget) {
        XmTextFieldSetString(impl->openProjectDlg.selectionText, const_cast<char*>(path.c_str()));
        impl->openProjectDlg.pressButton(VwDialogOk);
      });
    };
    const std::string copy = dir.file("copy.pvp");
    answer(copy);
    impl->saveProjectAsCommand();
    pvtest::drain();
    EXPECT_EQ(access(copy.c_str(), R_OK), 0);
    EXPECT_STREQ(impl->projectPath.chars(), copy.c_str());
    char* title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "copy.pvp");

    impl->newProject();
    answer(copy);
    impl->openProjectCommand();
    pvtest::drain();
    EXPECT_STREQ(impl->projectPath.chars(), copy.c_str());
    EXPECT_EQ(impl->cameraSets.sets.count(), 1);
    EXPECT_EQ(impl->playRangeEnd(), settings.frames);
  }
  XtDestroyWidget(shell);
  pvtest::drain();
}

}  // namespace
