#pragma once
// A main window in a top-level shell of the test display, as the main
// window's tests build, show and open it. A fixture takes it in beside its
// test base and calls the steps its tests start from.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>

#include "app/sample/SampleProject.h"
#include "mainwindow-motif/MotifMainWindow.h"

namespace pvtest {

// Where the shell lies and how large it is: a zero size leaves it to the
// window, and only a placed shell names its corner.
struct ShellPlace {
  Dimension width = 0, height = 0;
  bool placed = false;
  Position x = 0, y = 0;
};
inline ShellPlace sizedShell(Dimension width, Dimension height) {
  return ShellPlace{width, height, false, 0, 0};
}
// At the screen's corner, for the tests that read the screen there.
inline ShellPlace cornerShell(Dimension width = 0, Dimension height = 0) {
  return ShellPlace{width, height, true, 0, 0};
}

// The small sample most tests open: 2 cameras of 160 x 120 over `frames`.
inline SampleSettings smallSample(int frames) {
  SampleSettings s;
  s.cameras = 2;
  s.frames = frames;
  s.width = 160;
  s.height = 120;
  return s;
}

struct MainWindowFixture {
  // A new window in a new shell of the test display, its widgets built and
  // managed, not yet shown; developer mode gives the alternative hot keys.
  void buildMainWindow(const ShellPlace& place = {}, bool developerMode = false);
  // Pops the shell up; true once it is viewable and, when asked, the 2-D
  // view's GL is set up.
  bool popUpMainWindow(bool withGL = true);
  // True once the 2-D view's GL is set up.
  bool waitForGL();
  // Both of the above.
  bool showMainWindow(const ShellPlace& place = {}, bool withGL = true, bool developerMode = false);
  // Opens the project from the command line's path; what the opening writes
  // to standard error goes to `log` when one is given, and is let through
  // when none is.
  bool openInMainWindow(const std::string& project, std::string* log = nullptr);
  // The window deleted, then its shell, and the events that follow taken.
  void closeMainWindow();
  // The current set let go, the shell destroyed and the events that follow
  // taken; the window goes with the fixture, after its shell.
  void destroyShell();

  // Only the question given (none when null) is expected, answered with its
  // first button; any other is a failure, answered with the third.
  void expectQuestion(const char* expected = nullptr);
  // Tracking stopped, and the idle work it left done.
  void stopTracking();
  // What the error box that the action shows on the window says; the box
  // is answered.
  std::string errorShownBy(const std::function<void()>& action);

  Widget shell = nullptr;
  std::unique_ptr<MotifMainWindow> window;
  MotifMainWindow::Impl* mw = nullptr;
};

}  // namespace pvtest
