// The program: options, the application shell, the main window, the crash
// callback, the project named on the command line, and the main loop.
#include <cstdio>

#include "app/StartUp.h"
#include "mainwindow-motif/ApplicationShell.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "toolkit/VtCrashHandler.h"
#include "widgets/VwXError.h"

namespace {

void crashCallback(void* data) {
  if (data) static_cast<MotifMainWindow*>(data)->crashSave();
}

// SIGTERM, SIGHUP (the session ended) and SIGINT end the program with a
// crash save of the unsaved work, as a fault does.
void interruptCallback(intptr_t data) { crashCallback(reinterpret_cast<void*>(data)); }

}  // namespace

int main(int argc, char** argv) {
  StartOptions options;
  const int status = parseCommandLine(argc, argv, options, stdout, stderr);
  if (status >= 0) return status;
  // The crash handler keeps the texts for the rest of the run.
  static VtStr description = versionText();

  ApplicationShell shell;
  MotifMainWindow* window = new MotifMainWindow;
  window->setDeveloperMode(options.alternativeHotKeys);
  VtSetInterruptCallback(interruptCallback, reinterpret_cast<intptr_t>(window));
  VtInitCrashHandler("Pendravine", description.chars(), crashCallback, window);
  shell.initialize(&argc, argv, "Pendravine");
  // A lost display (the X server ended, the session went) aborts, and the
  // fatal-signal handler saves the work; Xlib's own handler would exit.
  XSetIOErrorHandler(VwXIOErrorHandler);
  window->buildWidgets(shell.topLevelShell);
  window->manage();
  shell.realize();
  window->initGraphics();
  if (!options.projectPath.isNull()) window->openProject(options.projectPath);
  shell.mainLoop();
  delete window;
  return 0;
}
