#pragma once
// A sample project written once for a test suite and opened afresh by each
// of its tests in a shown main window: for suites whose sample is too large
// to write again for every test.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/IntrinsicP.h>
#include <X11/Shell.h>

#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "mainwindow-motif/tests/MainWindowFixture.h"
#include "testsupport/TempDir.h"
#include "testsupport/XtTestApp.h"
#include "toolkit/VtExceptionHandler.h"
#include "widgets/tests/GuiProbe.h"

namespace pvtest {

// Suite names its sample: static SampleSettings sampleSettings().
template <class Suite>
class SuiteSampleWindow : public ::testing::Test, public MainWindowFixture {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    generated_ = writeSampleProject(VtStr(dir_->path().c_str()), Suite::sampleSettings());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // A new main window in a shell of the size given, shown, with the 2-D
  // view's GL ready, and the sample opened in it; what the opening wrote to
  // standard error goes to `log` when one is given.
  void openSample(Dimension width, Dimension height, std::string* log = nullptr) {
    ASSERT_TRUE(XtTestApp::get().ok()) << "no test display";
    ASSERT_TRUE(generated_);
    VtGlobalExceptionHandler().clear();
    showMainWindow(sizedShell(width, height));
    std::string said;
    const bool opened = openInMainWindow(dir_->file(kSampleProjectFile), &said);
    if (log) *log += said;
    ASSERT_TRUE(opened);
  }
  void closeWindow() { closeMainWindow(); }

  inline static TempDir* dir_ = nullptr;
  inline static bool generated_ = false;
};

}  // namespace pvtest
