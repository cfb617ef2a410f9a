// clang-format off
// First: it includes gtest before X11, whose macros (None, Bool) collide
// with gtest's names.
#include "mainwindow-motif/tests/MainWindowFixture.h"
// clang-format on
#include <X11/Shell.h>

#include <cstring>

#include "testsupport/XtTestApp.h"
#include "toolkit/VtStr.h"
#include "widgets/tests/GuiProbe.h"

namespace pvtest {

void MainWindowFixture::buildMainWindow(const ShellPlace& place, bool developerMode) {
  // Four is the most that can be set: x, y, width and height.
  Arg args[4];
  Cardinal n = 0;
  if (place.placed) {
    XtSetArg(args[n], XtNx, place.x);
    ++n;
    XtSetArg(args[n], XtNy, place.y);
    ++n;
  }
  // A size counts only when both parts are given: 700 x 0 sets neither, and the window decides.
  if (place.width && place.height) {
    XtSetArg(args[n], XtNwidth, place.width);
    ++n;
    XtSetArg(args[n], XtNheight, place.height);
    ++n;
  }
  shell = XtCreatePopupShell("pendravine", topLevelShellWidgetClass, XtTestApp::get().shell, args, n);
  window = std::make_unique<MotifMainWindow>();
  if (developerMode) window->setDeveloperMode(true);
  window->buildWidgets(shell);
  window->manage();
  // Borrowed from the window, so it is valid only as long as the window is.
  mw = window->motifImpl();
}

bool MainWindowFixture::popUpMainWindow(bool withGL) {
  XtPopup(shell, XtGrabNone);
  if (!pumpUntil([this] { return isViewable(shell); })) return false;
  return !withGL || waitForGL();
}

bool MainWindowFixture::waitForGL() {
  return pumpUntil([this] { return mw->glView.normal.glInitialised; });
}

bool MainWindowFixture::showMainWindow(const ShellPlace& place, bool withGL, bool developerMode) {
  buildMainWindow(place, developerMode);
  return popUpMainWindow(withGL);
}

bool MainWindowFixture::openInMainWindow(const std::string& project, std::string* log) {
  if (log) testing::internal::CaptureStderr();
  const bool opened = window->openProject(VtStr(project.c_str()));
  // Appended, so one string can gather the output of several openings.
  if (log) *log += testing::internal::GetCapturedStderr();
  return opened;
}

void MainWindowFixture::closeMainWindow() {
  // The window goes before its shell here, the reverse of destroyShell. The pointers are cleared,
  // so a second call finds nothing to destroy.
  window.reset();
  mw = nullptr;
  if (shell) XtDestroyWidget(shell);
  shell = nullptr;
  drain();
}

void MainWindowFixture::destroyShell() {
  // Afterwards shell still holds the destroyed widget's address and must not be used again.
  mw->cameraSets.current = nullptr;
  XtDestroyWidget(shell);
  drain();
}

void MainWindowFixture::expectQuestion(const char* expected) {
  // The lambda keeps the pointer and not the text, so the expected string must outlive every
  // question asked.
  mw->questionAnswer = [expected](const char* text) {
    if (expected && strcmp(text, expected) == 0) return 0;
    ADD_FAILURE() << "asked: " << text;
    return 2;
  };
}

void MainWindowFixture::stopTracking() {
  mw->stopTracking();
  pumpUntil([this] { return !mw->idleWorkInstalled; });
}

std::string MainWindowFixture::errorShownBy(const std::function<void()>& action) {
  std::string message;
  AnswerScope answers;  // gone before the message is
  // Arranged before the action runs, so that a box shown while the action is still running is
  // answered too. The wait after it covers a box that appears later.
  answerBox(mw->mainForm, "errorMessageBox", XmDIALOG_OK_BUTTON, &message);
  action();
  pumpUntil([&]() { return !message.empty(); });
  return message;
}

}  // namespace pvtest
