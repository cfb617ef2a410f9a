// The crash save: the working model written to the user's own crash path
// from inside the fatal-signal handler.
#include "app/CrashSavePath.h"
#include "mainwindow-motif/MotifMainWindow.h"

void MotifMainWindow::crashSave() { impl_->crashSave(); }

void MotifMainWindow::Impl::crashSave() {
  runCrashSave(crashSavePath(), [this](const VtStr& path) { return saveProject(path); });
}
