#pragma once
// Handlers that report a failed X request, an X connection lost or an Xt
// error in full on standard error and then abort, so that a core dump shows
// the failing call. Nothing installs them unless asked.
#include <X11/Intrinsic.h>

// Names of the core requests by major opcode 0 to 127; "Unknown" for the
// opcodes the core protocol does not assign (and for 0 and 1).
extern const char* const VwXRequestNames[128];

void VwInstallXErrorHandlers(XtAppContext app);
void VwXtErrorHandler(String message) __attribute__((noreturn));
int VwXIOErrorHandler(Display* display);
int VwXErrorHandler(Display* display, XErrorEvent* error);
// The name of a major opcode; "Unknown" for extensions.
const char* VwXRequestName(int opcode);

// Requests on a window another client owns (a window manager's frame, which
// it may destroy between two requests of ours) made inside a trap: an error
// they raise is counted instead of reaching the installed handler, which
// would end the program for a window that simply went. Requests made before
// the trap still reach that handler; it is back when the trap goes.
class VwXErrorTrap {
 public:
  explicit VwXErrorTrap(Display* display);
  ~VwXErrorTrap();
  VwXErrorTrap(const VwXErrorTrap&) = delete;
  VwXErrorTrap& operator=(const VwXErrorTrap&) = delete;
  // Whether a request made inside the trap failed (waits for the server).
  bool failed();

 private:
  static int count(Display* display, XErrorEvent* error);
  Display* display_;
  XErrorHandler previous_;
  VwXErrorTrap* outer_;
  int errors_ = 0;
};
