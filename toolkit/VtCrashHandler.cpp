#include "toolkit/VtCrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/VtProcess.h"

namespace {

const char* programName = nullptr;
const char* description = nullptr;
VtCrashCallback crashCallback = nullptr;
void* crashData = nullptr;
VtInterruptCallback interruptCallback = nullptr;
intptr_t interruptData = 0;
char reportPath[256] = "";
volatile sig_atomic_t crashSignal = 0;

const int kFatalSignals[] = {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGPIPE};
const int kDefaultSignals[] = {SIGQUIT, SIGILL,  SIGABRT, SIGFPE,  SIGBUS,
                               SIGSEGV, SIGPIPE, SIGINT,  SIGTERM, SIGHUP};
const int kMaxFrames = 100;

const char* orNull(const char* text) { return text ? text : "(null)"; }

void writeAll(int fd, const char* text, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= size_t(w);
  }
}

void writeText(int fd, const char* text) { writeAll(fd, text, strlen(text)); }

// Plain write(2) output: the C streams may be in any state when a fault hits.
void writeFormat(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
void writeFormat(int fd, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  writeAll(fd, buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

void setAction(int sig, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void setDefault(int sig) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void* instructionPointer(void* context) {
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  if (!uc) return nullptr;
#if defined(__x86_64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
  return nullptr;
#endif
}

// A new report file, never one reached through a link: a stale report of an
// earlier process with our id is removed, then the name must be free.
int createReport(const char* path) {
  unlink(path);
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void writeReport(int fd, void* const* frames, int frameCount, const siginfo_t* info, void* context) {
  backtrace_symbols_fd(frames, frameCount, fd);
  writeFormat(fd, "si_addr=%p\n", info ? info->si_addr : nullptr);
  writeFormat(fd, "eip=%p\n", instructionPointer(context));
  writeFormat(fd, "desc=%s\n", orNull(description));
}

void fatalSignalHandler(int sig, siginfo_t* info, void* context) {
  VtRestoreDefaultSignals();
  writeFormat(2, "\nGot signal %d\n", sig);
  void* frames[kMaxFrames];
  int frameCount = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, frameCount, 2);
  writeFormat(2, "%s\n", orNull(description));

  snprintf(reportPath, sizeof reportPath, "%s/%s_debug_%d", VtTempDir().chars(), orNull(programName),
           int(getpid()));
  int fd = createReport(reportPath);
  if (fd < 0) {
    writeFormat(2, "\n ** Could not create file %s\n", reportPath);
  } else {
    writeReport(fd, frames, frameCount, info, context);
    fchmod(fd, 0644);
    close(fd);
    writeFormat(2, "\n ** Wrote debugging information to %s\n", reportPath);
  }
  crashSignal = sig;
  if (crashCallback) crashCallback(crashData);
  raise(sig);
}

// The fatal signal is blocked while its handler runs; it is let through so
// that raising it takes effect here and now.
void watchdogExpired(int) {
  const int sig = crashSignal ? int(crashSignal) : SIGALRM;
  setDefault(sig);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void interruptWithCallback(int sig, siginfo_t*, void*) {
  setDefault(SIGINT);
  setDefault(SIGTERM);
  setDefault(SIGHUP);
  crashSignal = sig;
  if (interruptCallback) interruptCallback(interruptData);
  raise(sig);
}

void plainInterrupt(int sig, siginfo_t*, void*) {
  VtRestoreDefaultSignals();
  raise(sig);
}

const char* signalDescription(int sig) {
  switch (sig) {
    case SIGHUP:
      return "hangup\n";
    case SIGINT:
      return "interrupt (rubout)\n";
    case SIGQUIT:
      return "quit (ASCII FS)\n";
    case SIGILL:
      return "illegal instruction\n";
    case SIGABRT:
      return "Abort\n";
    case SIGFPE:
      return "Arithmetic Exception\n";
    case SIGKILL:
      return "Killed\n";
    case SIGUSR1:
      return "User Signal 1\n";
    case SIGSEGV:
      return "Segmentation Fault\n";
    case SIGUSR2:
      return "User Signal 2\n";
    case SIGPIPE:
      return "Broken Pipe\n";
    case SIGALRM:
      return "Alarm Clock\n";
    case SIGTERM:
      return "Terminated\n";
    case SIGCHLD:
      return "Child Status Changed\n";
    case SIGCONT:
      return "Continued\n";
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      return "Stopped\n";
    default:
      return nullptr;
  }
}

void simpleHandler(int sig) {
  writeText(2, "signal caught: \n");
  if (const char* text = signalDescription(sig)) writeText(2, text);
  // The abort must end the process, not come back here as a caught SIGABRT.
  signal(SIGABRT, SIG_DFL);
  abort();
}

}  // namespace

void VtInitCrashHandler(const char* name, const char* desc, VtCrashCallback callback, void* data) {
  programName = name;
  description = desc;
  crashCallback = callback;
  crashData = data;
  VtInstallSignalHandlers();
}

void VtIgnoreFileSizeSignal() {
  // Past a file-size limit (ulimit -f) the write then fails with EFBIG, and
  // the save reports it and keeps the old file, instead of the signal
  // ending the program with every unsaved change.
  signal(SIGXFSZ, SIG_IGN);
}

void VtInstallSignalHandlers() {
  VtIgnoreFileSizeSignal();
  // The first stack capture may load the unwinder; do it now, not in a
  // handler on a damaged heap.
  void* frame[1];
  backtrace(frame, 1);
  for (int sig : kFatalSignals) setAction(sig, fatalSignalHandler);
  if (!interruptCallback) {
    setAction(SIGINT, plainInterrupt);
    setAction(SIGTERM, plainInterrupt);
  }
}

void VtSetInterruptCallback(VtInterruptCallback callback, intptr_t data) {
  interruptCallback = callback;
  interruptData = data;
  setAction(SIGINT, interruptWithCallback);
  setAction(SIGTERM, interruptWithCallback);
  setAction(SIGHUP, interruptWithCallback);
}

void VtRestoreDefaultSignals() {
  for (int sig : kDefaultSignals) setDefault(sig);
}

const char* VtCrashReportPath() { return reportPath; }

int VtCrashSignal() { return crashSignal; }

void VtArmCrashWatchdog(unsigned seconds) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = watchdogExpired;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

void VtDisarmCrashWatchdog() {
  alarm(0);
  setDefault(SIGALRM);
}

void VtInstallSimpleSignalHandler(bool fatalOnly) {
  static const int kFatal[] = {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV};
  static const int kOther[] = {SIGHUP,  SIGINT,  SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,
                               SIGUSR2, SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU};
  for (int sig : kFatal) signal(sig, simpleHandler);
  if (fatalOnly) return;
  for (int sig : kOther) signal(sig, simpleHandler);
}
