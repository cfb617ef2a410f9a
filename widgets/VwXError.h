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
