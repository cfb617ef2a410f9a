// The crash save: the working model written to the user's own crash path
// from inside the fatal-signal handler.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/CrashSavePath.h"
#include "mainwindow/MotifMainWindow.h"

void MotifMainWindow::crashSave() { impl_->crashSave(); }

void MotifMainWindow::Impl::crashSave() {
  // The fault may have hit inside malloc or the streams, so the save can
  // hang: the watchdog ends the process then (the signals are back at
  // their default actions, so it never comes back here).
  alarm(20);
  const VtStr path = crashSavePath();
  fprintf(stderr, "Saving %s...", path.isNull() ? "(no private folder)" : path.chars());
  // The folder is the user's own, so nobody else can plant a link in it
  // after this; one already there is removed, never followed.
  struct stat s;
  if (!path.isNull() && lstat(path.chars(), &s) == 0 && S_ISLNK(s.st_mode)) unlink(path.chars());
  const bool saved = !path.isNull() && saveProject(path);
  fputs(saved ? "Save successful.\n" : "Save failed.\n", stderr);
  alarm(0);
}
