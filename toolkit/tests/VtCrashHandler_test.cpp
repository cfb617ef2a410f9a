/*
 * Crashes forked child processes on purpose and judges the crash handlers by what is left: the
 * signal in the wait status, the report file, standard error and a marker file written by the
 * callback. Each test passes runChild() a body that installs a handler and then raises a signal or
 * faults. The parent collects the result and compares it. Handlers and environment changes made in
 * a body stay in that child, and markers work because files outlive it.
 */
#include "toolkit/VtCrashHandler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Appends one line to the file named by data, so a test can count calls.
void markCalled(void* data) {
  // O_APPEND makes a second call visible as a second line, so comparing the file with "called\n"
  // also proves there was just one call. Open, write and close are calls allowed inside a signal
  // handler.
  int fd = open(static_cast<const char*>(data), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    (void)!write(fd, "called\n", 7);
    close(fd);
  }
}

// A global, because the interrupt callback receives only a number. It must be set before the fork
// so that the child inherits the path.
std::string interruptMarker;
void markInterrupted(intptr_t data) {
  std::string line = "interrupted " + std::to_string(data) + "\n";
  int fd = open(interruptMarker.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    (void)!write(fd, line.data(), line.size());
    close(fd);
  }
}

void faultAtAddress16() {
  // The lowest page is not mapped, so the write raises SIGSEGV with 16 as the fault address, which
  // the report shows as 0x10.
  volatile uintptr_t address = 16;  // not known to the compiler
  *reinterpret_cast<volatile int*>(address) = 1;
}

struct ChildResult {
  int pid;
  // The raw value from waitpid(); diedOf() takes it apart.
  int status;
  std::string err;  // the child's standard error
};

class VtCrashHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }

  // Runs body in a child process with TMPDIR set to tmpdir and standard
  // error going to a file; the child must end by a signal.
  ChildResult runChild(const std::string& tmpdir, const std::function<void()>& body) {
    // The counter gives every child of a test its own error file, so a second run does not
    // overwrite the first.
    std::string errPath = tmp.file("stderr-" + std::to_string(++children));
    pid_t pid = fork();
    if (pid == 0) {
      setenv("TMPDIR", tmpdir.c_str(), 1);
      int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      close(fd);
      body();
      // Reached only when body returns, that is when the expected signal did not end the child. An
      // exit with 99 then fails diedOf().
      _exit(99);
    }
    ChildResult r{pid, 0, ""};
    // A child that hangs is killed after the tests' wait, so it fails as SIGKILL.
    for (int waited = 0; waitpid(pid, &r.status, WNOHANG) == 0; waited += 10) {
      // waited grows in steps of 10, so the limit is rounded down to a multiple of 10: 1005
      // becomes 1000. Otherwise the two might never be equal. Equality also means the kill is sent
      // once.
      if (waited == pvtest::waitMs() / 10 * 10) kill(pid, SIGKILL);
      usleep(10000);
    }
    r.err = pvtest::TempDir::read(errPath);
    return r;
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  static bool diedOf(const ChildResult& r, int sig) {
    // WTERMSIG has a meaning only if a signal ended the process, so that is tested first.
    return WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig;
  }

  pvtest::TempDir tmp;
  int children = 0;
};

TEST_F(VtCrashHandlerTest, SegmentationFaultLeavesAReport) {
  std::string marker = tmp.file("saved");
  ChildResult r = runChild(tmp.path(), [&] {
    VtInitCrashHandler("app", "Pendravine test 1.0", markCalled, const_cast<char*>(marker.c_str()));
    faultAtAddress16();
  });
  EXPECT_TRUE(diedOf(r, SIGSEGV)) << r.status;
  EXPECT_EQ(pvtest::TempDir::read(marker), "called\n");  // the save ran once

  // The report is named after the child's process number and lies in the TMPDIR given to
  // runChild().
  std::string report = tmp.file("app_debug_" + std::to_string(r.pid));
  struct stat st;
  ASSERT_EQ(lstat(report.c_str(), &st), 0) << r.err;
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  std::vector<std::string> l = lines(pvtest::TempDir::read(report));
  ASSERT_GE(l.size(), 4u);
  // The last three lines are fixed, so they are counted from the end; the number of lines before
  // them varies. Having at least four lines keeps n - 3 from wrapping below zero.
  size_t n = l.size();
  EXPECT_EQ(l[n - 3], "si_addr=0x10");
  EXPECT_EQ(l[n - 2].rfind("eip=0x", 0), 0u) << l[n - 2];
  EXPECT_EQ(l[n - 1], "desc=Pendravine test 1.0");
  for (size_t i = 0; i + 3 < n; ++i) EXPECT_EQ(l[i].find("="), std::string::npos) << l[i];

  // rfind() with position 0 can match only at the start, so this means "begins with".
  EXPECT_EQ(r.err.rfind("\nGot signal 11\n", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\nPendravine test 1.0\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n ** Wrote debugging information to " + report + "\n"), std::string::npos) << r.err;
}

TEST_F(VtCrashHandlerTest, UnwritableFolderCostsOnlyTheFile) {
  std::string marker = tmp.file("saved");
  std::string missing = tmp.file("missing");
  // TMPDIR names a folder that does not exist, while the marker lies in one that does. The save
  // must still run and the process must still die of its own signal.
  ChildResult r = runChild(missing, [&] {
    VtInitCrashHandler("app", "desc", markCalled, const_cast<char*>(marker.c_str()));
    raise(SIGFPE);
  });
  EXPECT_TRUE(diedOf(r, SIGFPE)) << r.status;
  EXPECT_EQ(pvtest::TempDir::read(marker), "called\n");
  std::string report = missing + "/app_debug_" + std::to_string(r.pid);
  EXPECT_NE(r.err.find("\n ** Could not create file " + report + "\n"), std::string::npos) << r.err;
}

// A link planted under the report's name is replaced, not written through.
TEST_F(VtCrashHandlerTest, PlantedLinkIsNotFollowed) {
  std::string victim = tmp.write("victim", "precious\n");
  std::string dir = tmp.path();
  ChildResult r = runChild(dir, [&] {
    // The body runs in the child, so getpid() gives the number the report will carry. Exit code 98
    // tells a failed symlink() from a body that returned.
    std::string report = dir + "/app_debug_" + std::to_string(getpid());
    if (symlink(victim.c_str(), report.c_str()) != 0) _exit(98);
    VtInitCrashHandler("app", "desc", nullptr, nullptr);
    raise(SIGBUS);
  });
  EXPECT_TRUE(diedOf(r, SIGBUS)) << r.status;
  EXPECT_EQ(pvtest::TempDir::read(victim), "precious\n");
  struct stat st;
  // lstat() does not follow links, so a link still in place would be seen as one.
  ASSERT_EQ(lstat(tmp.file("app_debug_" + std::to_string(r.pid)).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(VtCrashHandlerTest, Interrupts) {
  interruptMarker = tmp.file("interrupted");
  ChildResult plain = runChild(tmp.path(), [] {
    VtInitCrashHandler("app", "desc", nullptr, nullptr);
    // Without a callback the signal ends the process quietly, with no crash text on standard
    // error.
    raise(SIGTERM);
  });
  EXPECT_TRUE(diedOf(plain, SIGTERM)) << plain.status;
  EXPECT_EQ(plain.err, "");

  ChildResult withCallback = runChild(tmp.path(), [] {
    // The callback is set first on purpose, since the later call must leave its handler alone. The
    // 7 comes back in the marker's line, and the process still dies of SIGINT.
    VtSetInterruptCallback(markInterrupted, 7);
    VtInitCrashHandler("app", "desc", nullptr, nullptr);  // keeps the callback's handler
    raise(SIGINT);
  });
  EXPECT_TRUE(diedOf(withCallback, SIGINT)) << withCallback.status;
  EXPECT_EQ(pvtest::TempDir::read(interruptMarker), "interrupted 7\n");
}

TEST_F(VtCrashHandlerTest, SimpleReporter) {
  struct {
    // Whichever signal is raised, the reporter prints its text and ends the child with SIGABRT.
    // SIGBUS has no name line, so only the heading is expected.
    int sig;
    bool fatalOnly;
    const char* err;
  } cases[] = {{SIGUSR1, false, "signal caught: \nUser Signal 1\n"},
               {SIGBUS, true, "signal caught: \n"},
               {SIGSEGV, true, "signal caught: \nSegmentation Fault\n"},
               {SIGABRT, true, "signal caught: \nAbort\n"}};
  for (const auto& c : cases) {
    ChildResult r = runChild(tmp.path(), [&] {
      VtInstallSimpleSignalHandler(c.fatalOnly);
      raise(c.sig);
    });
    EXPECT_TRUE(diedOf(r, SIGABRT)) << c.sig << " " << r.status;
    EXPECT_EQ(r.err, c.err) << c.sig;
  }
  // With fatalOnly, SIGUSR1 keeps its default action.
  ChildResult r = runChild(tmp.path(), [] {
    VtInstallSimpleSignalHandler(true);
    raise(SIGUSR1);
  });
  EXPECT_TRUE(diedOf(r, SIGUSR1));
  EXPECT_EQ(r.err, "");
}

void hangingSave(void*) {
  // Arms one second and then sleeps for good, so only the watchdog can end the child with the
  // expected signal. pause() returns after a handled signal, hence the loop.
  VtArmCrashWatchdog(1);
  for (;;) pause();
}

void quickSave(void* data) {
  VtArmCrashWatchdog(1);
  markCalled(data);
  VtDisarmCrashWatchdog();
  // Past the watchdog's second: a disarmed watchdog must not fire.
  sleep(2);
}

TEST_F(VtCrashHandlerTest, WatchdogEndsAHangingSaveWithTheFatalSignal) {
  ChildResult r = runChild(tmp.path(), [] {
    VtInitCrashHandler("app", "test", hangingSave, nullptr);
    faultAtAddress16();
  });
  EXPECT_TRUE(diedOf(r, SIGSEGV)) << r.status;

  // Raised, not faulted: the signal is still the one the save was for.
  r = runChild(tmp.path(), [] {
    VtInitCrashHandler("app", "test", hangingSave, nullptr);
    raise(SIGFPE);
  });
  EXPECT_TRUE(diedOf(r, SIGFPE)) << r.status;

  std::string marker = tmp.file("quick");
  r = runChild(tmp.path(), [&] {
    // The marker path reaches quickSave() as its data and shows that the save got past arming the
    // watchdog.
    VtInitCrashHandler("app", "test", quickSave, const_cast<char*>(marker.c_str()));
    faultAtAddress16();
  });
  EXPECT_TRUE(diedOf(r, SIGSEGV)) << r.status;
  EXPECT_EQ(pvtest::TempDir::read(marker), "called\n");
}

TEST_F(VtCrashHandlerTest, CrashSignalIsKnownOnlyInsideTheHandler) {
  EXPECT_EQ(VtCrashSignal(), 0);
  std::string marker = tmp.file("signal");
  ChildResult r = runChild(tmp.path(), [&] {
    VtInitCrashHandler(
        "app", "test",
        [](void* data) {
          // The marker is written only if the signal is right, so its presence is the proof. The
          // lambda captures nothing, as it must to be passed as a plain function pointer.
          if (VtCrashSignal() == SIGBUS) markCalled(data);
        },
        const_cast<char*>(marker.c_str()));
    raise(SIGBUS);
  });
  EXPECT_TRUE(diedOf(r, SIGBUS)) << r.status;
  EXPECT_EQ(pvtest::TempDir::read(marker), "called\n");
}

// Reports are written in forked children, whose memory is separate, so this process has none to
// name. The answer is an empty string and not null.
TEST_F(VtCrashHandlerTest, ReportPathIsEmptyBeforeAnyReport) { EXPECT_STREQ(VtCrashReportPath(), ""); }

}  // namespace
