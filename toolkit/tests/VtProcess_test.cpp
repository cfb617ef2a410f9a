/*
 * Exercises the process helpers against the real system: shell scripts, environment variables and
 * child processes stand in for nothing. Each test gets its own temp folder and starts with an
 * empty global error list. Programs are run from that folder, and the files they leave there,
 * together with exit codes and errno, are the evidence checked. Programs that run in the
 * background finish in their own time, so their files are polled for instead of read at once.
 */
#include "toolkit/VtProcess.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"
#include "testsupport/ScopedEnv.h"

namespace {

using pvtest::ScopedEnv;

class VtProcessTest : public ::testing::Test {
 protected:
  // The handler is global and outlives a test, so a message left behind would make VtHasError()
  // true in the next one.
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // An executable shell script in the temp folder.
  std::string script(const std::string& name, const std::string& body) {
    std::string p = tmp.write(name, "#!/bin/sh\n" + body);
    // Without the execute bit the kernel would refuse to start the script by its path, and the
    // PATH lookups would pass it over.
    chmod(p.c_str(), 0755);
    return p;
  }
  // Waits (as long as any wait) for a file a background program writes.
  static bool waitForFile(const std::string& p) {
    // Looks for existence only, so a program that writes more than a few bytes should rename a
    // finished file into place.
    for (const auto end = pvtest::waitDeadline(); std::chrono::steady_clock::now() < end;) {
      if (access(p.c_str(), F_OK) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look covers a file that appeared during the final sleep.
    return access(p.c_str(), F_OK) == 0;
  }

  pvtest::TempDir tmp;
};

TEST_F(VtProcessTest, TempDirFollowsTmpdir) {
  {
    ScopedEnv e("TMPDIR", nullptr);
    EXPECT_EQ(VtTempDir(), "/var/tmp");
  }
  {
    // The trailing slash is dropped, so a caller can append "/name" without doubling it.
    ScopedEnv e("TMPDIR", "/some/where/");
    EXPECT_EQ(VtTempDir(), "/some/where");
  }
  {
    // A relative folder would change meaning with the working directory, so it is ignored and the
    // default is used.
    ScopedEnv e("TMPDIR", "relative");
    EXPECT_EQ(VtTempDir(), "/var/tmp");
  }
}

TEST_F(VtProcessTest, ExecutablePath) {
  VtStr exe = VtExecutablePath();
  ASSERT_FALSE(exe.isNull());
  EXPECT_TRUE(exe.endsWith("pv_toolkit_tests")) << exe.chars();
  EXPECT_TRUE(VtIsExecutableFile(exe.chars()));
  EXPECT_FALSE(VtIsExecutableFile(tmp.path().c_str()));  // a folder is not a file
  EXPECT_FALSE(VtIsExecutableFile(tmp.write("plain", "").c_str()));
}

TEST_F(VtProcessTest, SearchPath) {
  script("prog", "exit 0\n");
  ASSERT_EQ(0, mkdir(tmp.file("folder").c_str(), 0755));
  {
    ScopedEnv e("PATH", "::/bin");
    EXPECT_EQ(VtFindInPath("sh"), "/bin/sh");
  }
  {
    ScopedEnv e("PATH", nullptr);
    EXPECT_TRUE(VtFindInPath("sh").isNull());
    EXPECT_FALSE(VtFindProgram("sh"));
  }
  // The folder entry ends in a slash on purpose, because the two lookups join differently:
  // VtFindProgram() gives "dir/prog", while VtFindInPath() gives "dir//prog".
  std::string path = "::" + tmp.path() + "/:/bin";
  ScopedEnv e("PATH", path.c_str());
  VtStr full;
  ASSERT_TRUE(VtFindProgram("prog", &full));
  EXPECT_EQ(full, (tmp.path() + "/prog").c_str());  // no second '/'
  EXPECT_EQ(VtFindInPath("prog"), (tmp.path() + "//prog").c_str());
  // A searchable folder passes the execute test, but is no executable file.
  EXPECT_TRUE(VtFindProgram("folder"));
  EXPECT_TRUE(VtFindInPath("folder").isNull());
  EXPECT_FALSE(VtFindProgram("no-such-program"));
}

TEST_F(VtProcessTest, UserHostAndSystemQueries) {
  VtStr name;
  ASSERT_TRUE(VtUserInfo(&name, nullptr));
  char buf[256];
  ASSERT_TRUE(VtGetUserName(buf, sizeof buf));
  EXPECT_EQ(name, buf);
  // The length excludes the terminator: a four-letter name needs five bytes, so a size of four
  // must fail and five must pass.
  int len = int(strlen(buf));
  EXPECT_FALSE(VtGetUserName(buf, len));  // no room for the terminator
  EXPECT_TRUE(VtGetUserName(buf, len + 1));

  EXPECT_FALSE(VtHostName().isEmpty());
  EXPECT_LE(VtHostName().length(), 80);
  EXPECT_TRUE(VtProcessExists(getpid()));
  EXPECT_GE(VtProcessorCount(), 1);
  EXPECT_EQ(VtWordBits(), 64);

  char id[64];
  int n = VtReadBootId(id, sizeof id);
  // The boot id may not be readable on every system, so its shape is checked only when something
  // was read.
  if (n > 0) {
    EXPECT_EQ(n, 37);  // 36 characters of the id and the newline
    EXPECT_EQ(id[n - 1], '\n');
  }
  char* text = VtErrorText(ENOENT);
  EXPECT_STREQ(text, strerror(ENOENT));
  free(text);
}

TEST_F(VtProcessTest, RunProgramTakesArgumentsVerbatim) {
  std::string out = tmp.file("args");
  std::string echo = script("echoargs", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\n");
  ScopedEnv e("OUT", out.c_str());
  char cwdBuf[4096];
  ASSERT_NE(nullptr, getcwd(cwdBuf, sizeof cwdBuf));
  std::string cwd = cwdBuf;
  // Were a shell to interpret the argument, its touch commands would create files in the working
  // directory, so that is made the folder inspected below.
  ASSERT_EQ(0, chdir(tmp.path().c_str()));
  const char* hostile = "a'b\";touch pwned;$(touch pwned2)`touch pwned3`";
  EXPECT_EQ(VtRunProgram({echo.c_str(), hostile, "two words"}), 0);
  ASSERT_EQ(0, chdir(cwd.c_str()));
  // The script prints one argument per line, so a split "two words" would show up as an extra
  // line.
  EXPECT_EQ(pvtest::TempDir::read(out), std::string(hostile) + "\ntwo words\n");
  EXPECT_NE(0, access(tmp.file("pwned").c_str(), F_OK));
  EXPECT_NE(0, access(tmp.file("pwned2").c_str(), F_OK));
  EXPECT_NE(0, access(tmp.file("pwned3").c_str(), F_OK));

  EXPECT_EQ(VtRunProgram({"sh", "-c", "exit 3"}), 3);
  // A program that cannot be started gives -1, which sets it apart from an exit status such as 3.
  EXPECT_EQ(VtRunProgram({tmp.file("missing").c_str()}), -1);
  EXPECT_EQ(VtSpawnProgram({tmp.file("missing").c_str()}), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(VtProcessTest, ChildGetsOnlyTheDescriptorsItIsGiven) {
  // Descriptors 0-2 and nothing else (the shell itself may hold one more
  // for the script it reads, so count only our marker descriptor).
  int fd = dup(2);
  ASSERT_GE(fd, 3);
  // A descriptor made by dup() is inherited across exec unless something closes it; if the child
  // still sees it, the shell exits with 1 instead of 0.
  std::string check = "test -e /proc/self/fd/" + std::to_string(fd) + " && exit 1; exit 0";
  EXPECT_EQ(VtRunProgram({"sh", "-c", check.c_str()}), 0);
  close(fd);
}

TEST_F(VtProcessTest, StartDetached) {
  std::string marker = tmp.file("started");
  // With sh -c, the first argument after the command becomes $0, so the path is never part of the
  // shell text.
  ASSERT_TRUE(VtStartDetached({"sh", "-c", "echo yes > \"$0\"", marker.c_str()}));
  ASSERT_TRUE(waitForFile(marker));
  EXPECT_FALSE(VtStartDetached({tmp.file("missing").c_str()}));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(VtProcessTest, RunInTerminalWithoutTerminal) {
  // The folder holds no terminal program and is the whole PATH, so the lookup must fail.
  ScopedEnv e("PATH", tmp.path().c_str());
  std::string marker = tmp.file("ran");
  VtRunInTerminal(("touch " + marker).c_str(), "t", "n");
  ASSERT_TRUE(VtHasError());
  EXPECT_STREQ(VtGlobalExceptionHandler().newestEntry()->message().chars(),
               "Unable to execute terminal program.  Supported terminals are konsole and rxvt.");
  EXPECT_NE(0, access(marker.c_str(), F_OK));
}

TEST_F(VtProcessTest, RunInTerminalPassesTitleUnchanged) {
  std::string out = tmp.file("terminal-args");
  // A stand-in terminal that records its arguments and runs the command.
  script("rxvt", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$OUT.tmp\"; mv \"$OUT.tmp\" \"$OUT\"\n");
  // The temp folder comes first so that its rxvt is found ahead of an installed one; the other
  // folders supply sh and mv.
  std::string path = tmp.path() + ":/bin:/usr/bin";
  ScopedEnv p("PATH", path.c_str());
  ScopedEnv o("OUT", out.c_str());
  const char* title = "Shot \"A\" 'B'; $(x)";
  VtRunInTerminal("echo hi", title, "name 1");
  EXPECT_FALSE(VtHasError());
  // The script renames its finished output into place, so once the file exists the arguments are
  // complete.
  ASSERT_TRUE(waitForFile(out));
  std::string args = pvtest::TempDir::read(out);
  // A position of 0 means the arguments begin with this text; the last one is left open because
  // more shell text follows the command.
  EXPECT_EQ(args.find(std::string("[-title][") + title + "][-n][name 1][-e][sh][-c][echo hi\n"), 0u) << args;
  EXPECT_NE(args.find("Command COMPLETE"), std::string::npos);
}

}  // namespace
