#pragma once
// Last words of a crashing process. On a fatal signal the handler writes the
// signal, the call stack and the program's description to standard error and
// to a report file "<temporary folder>/<program>_debug_<pid>", lets the
// application save its work through a callback, and then lets the signal
// take its default effect.
//
// The handlers call functions that are not async-signal-safe; they serve a
// process that is about to end. State is process-wide and set once.
#include <cstdint>

typedef void (*VtCrashCallback)(void* data);
typedef void (*VtInterruptCallback)(intptr_t data);

// Keeps the pointers (the texts must live for the rest of the run) and
// installs the handlers.
void VtInitCrashHandler(const char* programName, const char* description, VtCrashCallback callback,
                        void* data);
// The fatal-signal handler for SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS,
// SIGSEGV and SIGPIPE; and, unless an interrupt callback is set, the plain
// interrupt handler for SIGINT and SIGTERM.
// Also ignores SIGXFSZ (VtIgnoreFileSizeSignal).
void VtInstallSignalHandlers();
// Makes a write past the file-size limit fail with its error instead of
// ending the process.
void VtIgnoreFileSizeSignal();
// SIGINT, SIGTERM and SIGHUP (the terminal or the session went) call the
// callback, then end the process as by default; VtCrashSignal gives the
// signal meanwhile.
void VtSetInterruptCallback(VtInterruptCallback callback, intptr_t data);
// The default action, no flags, for every signal handled here.
void VtRestoreDefaultSignals();
// The fatal signal being handled, 0 outside the handler.
int VtCrashSignal();
// From inside the crash callback: a save that hangs (the fault may have hit
// inside malloc) ends the process after the given seconds with the fatal
// signal's default action, as if the save had not been tried. Disarmed by
// VtDisarmCrashWatchdog. Outside the handler the watchdog ends the process
// with SIGALRM's default action.
void VtArmCrashWatchdog(unsigned seconds);
void VtDisarmCrashWatchdog();
// The path of the last report attempted; "" before any.
const char* VtCrashReportPath();

// A one-line description of a caught signal on standard error, then abort.
// fatalOnly limits it to the fault signals.
void VtInstallSimpleSignalHandler(bool fatalOnly);
