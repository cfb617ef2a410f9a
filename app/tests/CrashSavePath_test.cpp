// The crash path: the user's state folder, made private when missing; a
// folder others can write to is refused.
#include "app/CrashSavePath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtCrashHandler.h"

namespace {

// The permission bits alone, or 0 when the path does not exist. A missing folder therefore fails a
// comparison with 0700.
mode_t modeOf(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 ? (s.st_mode & 0777) : 0;
}

TEST(CrashSavePath, StateFolderThenHomeMadePrivate) {
  pvtest::TempDir dir;
  {
    // Neither folder exists yet, so the call has to create the whole chain, and the last folder
    // must come out as 0700.
    pvtest::ScopedEnv state("XDG_STATE_HOME", dir.file("state").c_str());
    pvtest::ScopedEnv home("HOME", dir.file("home").c_str());
    EXPECT_STREQ(crashSavePath().chars(),
                 dir.file("state/pendravine/pendravine_crash_" + std::to_string(getpid()) + ".pvp").c_str());
    EXPECT_EQ(modeOf(dir.file("state/pendravine")), 0700u);
  }
  {
    // A relative XDG_STATE_HOME is not used.
    pvtest::ScopedEnv state("XDG_STATE_HOME", "relative");
    // With the relative path passed over, the file goes to .local/state below HOME.
    pvtest::ScopedEnv home("HOME", dir.file("home").c_str());
    EXPECT_STREQ(crashSavePath().chars(), dir.file("home/.local/state/pendravine/pendravine_crash_" +
                                                   std::to_string(getpid()) + ".pvp")
                                              .c_str());
    EXPECT_EQ(modeOf(dir.file("home/.local/state/pendravine")), 0700u);
  }
}

TEST(CrashSavePath, FolderOthersCanWriteFallsBackToAPrivateTemporaryFolder) {
  pvtest::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("state").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("state/pendravine").c_str(), 0777), 0);
  // mkdir's mode is cut down by the umask, 0777 to 0755 with a umask of 022. chmod is not, so the
  // folder really is writable by others.
  ASSERT_EQ(chmod(dir.file("state/pendravine").c_str(), 0777), 0);
  pvtest::ScopedEnv state("XDG_STATE_HOME", dir.file("state").c_str());
  // The fallback folder is made below TMPDIR and carries the user's id in its name.
  pvtest::ScopedEnv tmp("TMPDIR", dir.path().c_str());
  const std::string expected = dir.file("pendravine-" + std::to_string(getuid()) + "/pendravine_crash_" +
                                        std::to_string(getpid()) + ".pvp");
  EXPECT_STREQ(crashSavePath().chars(), expected.c_str());
  EXPECT_EQ(modeOf(dir.file("pendravine-" + std::to_string(getuid()))), 0700u);
}

TEST(CrashSave, ReportsTheOutcomeAndReplacesAPlantedLink) {
  pvtest::TempDir dir;
  const std::string path = dir.file("crash.pvp"), target = dir.file("target");
  // err is a printf format for the expected output. The last case has no %s, and printf ignores
  // the surplus path argument.
  struct {
    const char* name;
    bool plantLink;
    bool nullPath;
    bool result;
    const char* err;
  } cases[] = {
      {"saved", true, false, true, "Saving %s...Save successful.\n"},
      {"failed", false, false, false, "Saving %s...Save failed.\n"},
      {"no folder", false, true, false, "Saving (no private folder)...Save failed.\n"},
  };
  for (const auto& c : cases) {
    // The target is written again and the old path removed, so a link or file from the case before
    // does not count in this one.
    dir.write("target", "other file");
    unlink(path.c_str());
    // A save that wrote through this link would overwrite the target, which the last check of the
    // loop would notice.
    if (c.plantLink) {
      ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    }
    bool saveCalled = false;
    testing::internal::CaptureStderr();
    const bool saved = runCrashSave(c.nullPath ? VtStr() : VtStr(path.c_str()), [&](const VtStr& p) {
      saveCalled = true;
      // The link is gone before the save writes.
      struct stat s;
      // lstat looks at the link itself. stat would follow it and find the target, which exists.
      EXPECT_NE(lstat(p.chars(), &s), 0) << c.name;
      return c.result;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved, c.result) << c.name;
    // Without a path the save function must not be called at all; the outcome is reported as
    // failed straight away.
    EXPECT_EQ(saveCalled, !c.nullPath) << c.name;
    char expected[512];
    snprintf(expected, sizeof expected, c.err, path.c_str());
    EXPECT_EQ(err, expected) << c.name;
    EXPECT_EQ(pvtest::TempDir::read(target), "other file") << c.name;
  }
}

// In a child process: the real crash handler, a save that never returns,
// and a one-second watchdog.
TEST(CrashSave, HangingSaveEndsThroughTheWatchdogWithTheFatalSignal) {
  pvtest::TempDir dir;
  // Static, so that the handler's lambda can use it without a capture; a lambda with a capture
  // does not convert to a plain function pointer.
  static std::string path;
  path = dir.file("crash.pvp");
  const std::string errPath = dir.file("stderr");
  // The crash has to kill a whole process, so it happens in a child and the test reads how that
  // child ended.
  pid_t pid = fork();
  if (pid == 0) {
    // The child's stderr goes to a file, which the parent can still read after the child has died.
    int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    setenv("TMPDIR", dir.path().c_str(), 1);
    VtInitCrashHandler(
        "pendravine", "test",
        [](void*) {
          runCrashSave(
              VtStr(path.c_str()),
              [](const VtStr&) {
                // pause returns whenever a signal handler has run, so it needs the loop to hang
                // for good.
                for (;;) pause();
                return true;
              },
              1);
        },
        nullptr);
    raise(SIGSEGV);
    // Reached only if the signal does not end the process; the exit status then fails the check
    // for SIGSEGV. _exit leaves out the exit handlers inherited from the test program.
    _exit(99);
  }
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    // waited grows in steps of 10, so the limit is rounded down to a multiple of 10 for the
    // equality to be met, 2505 to 2500 for instance. A child that outlives it is killed, and
    // SIGKILL in the status fails the test instead of blocking it.
    if (waited == pvtest::waitMs() / 10 * 10) kill(pid, SIGKILL);
    usleep(10000);
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  // The opening message is written before the save starts, so it must be there. Neither outcome
  // may follow, because the save never returned.
  const std::string err = pvtest::TempDir::read(errPath);
  EXPECT_NE(err.find("Saving " + path + "..."), std::string::npos) << err;
  EXPECT_EQ(err.find("Save successful"), std::string::npos) << err;
  EXPECT_EQ(err.find("Save failed"), std::string::npos) << err;
}

}  // namespace
