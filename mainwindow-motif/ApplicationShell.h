#pragma once
// The Xt application: its context, the top-level shell and the built-in
// fallback resources of the class "Pendravine".
#include <X11/Intrinsic.h>
#include <X11/Xresource.h>

#include "toolkit/VtArray.h"

// The 94 built-in resource lines, null-terminated.
extern const char* const fallbackResources[];

class ApplicationShell {
 public:
  ApplicationShell() = default;
  ~ApplicationShell() = default;
  ApplicationShell(const ApplicationShell&) = delete;
  ApplicationShell& operator=(const ApplicationShell&) = delete;

  // Opens the display and creates the shell (allowShellResize on); Xt
  // removes the arguments it consumes. The fallback lines are then merged
  // beneath the display's database as well: Xt ignores its fallback list
  // once any app-defaults file of the class exists, and the lines would
  // otherwise vanish on such a machine.
  void initialize(int* argc, char** argv, const char* applicationClass);
  void realize();
  void mainLoop();

  XtAppContext applicationContext = nullptr;
  Widget topLevelShell = nullptr;
  // Lines appended after the built-in table; nothing adds to it.
  VtDArray<const char*> extraFallbackLines;
};

// Puts each line beneath what the database already holds.
void mergeFallbackResources(XrmDatabase* target, const char* const* lines);
