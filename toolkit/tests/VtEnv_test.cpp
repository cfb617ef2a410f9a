/*
 * Checks how the program finds its base, data, script and application folders from environment
 * variables, and how paths are rewritten to and from $NAME references. Where a function accepts
 * its surroundings as arguments, the tests pass a map in place of the real environment and
 * directory state of their own. The process-wide functions cache what they find and export
 * variables, so their tests run in child processes started with a chosen environment. Those child
 * tests skip themselves in a normal run; ProcessStateInChildren starts them one by one and prints
 * their output on failure.
 */
#include "toolkit/VtEnv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtCStr.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtProcess.h"
#include "toolkit/VtWorkspaceHandler.h"

namespace {

using pvtest::ScopedEnv;

// An environment held in a map.
class MapEnv : public VtAbstractEnv {
 public:
  MapEnv(std::map<std::string, std::string> values = {}) : values(std::move(values)) {}
  // An undefined name gives null, but a variable defined as empty gives a non-null text; the base
  // directory search depends on that difference. The result comes from VtStrdup and does not point
  // into the map.
  char* get(const char* name) override {
    auto it = values.find(name);
    return it == values.end() ? nullptr : VtStrdup(it->second.c_str());
  }
  // The value must not be null, because a std::string cannot be assigned from a null pointer.
  void set(const char* name, const char* value) override { values[name] = value; }
  std::map<std::string, std::string> values;
};

using Vars = std::map<std::string, std::string>;

// A VtAppDirs over state of its own.
struct FakeDirs {
  // dirs works on the members beside it: a test may change startZentu or env after construction
  // and the next call sees it, and results are written back into them. It is declared last so that
  // the state handed to it already exists.
  explicit FakeDirs(std::map<std::string, std::string> values, bool tovera = false)
      : env(std::move(values)),
        toveraMode(tovera),
        dirs(startZentu, startVyr, defaultData, base, env, toveraMode, defaultBase) {}
  VtStr startZentu, startVyr, defaultData, base, defaultBase;
  MapEnv env;
  bool toveraMode;
  VtAppDirs dirs;
};

// Shows a null string as "(null)", so that a comparison can tell it from an empty one.
std::string str(const VtStr& s) { return s.isNull() ? "(null)" : s.chars(); }

// The order is ZENTU_DIR, then TO_DIR in Tovera mode only, then VYR_DIR, then Documents/zentu
// under HOME. The result ends in exactly one slash whether or not the variable had one.
TEST(VtEnvTest, BaseDirectoryPrecedence) {
  struct Case {
    std::map<std::string, std::string> env;
    bool tovera;
    const char* expected;
  } cases[] = {
      {{{"ZENTU_DIR", "/z"}, {"VYR_DIR", "/v"}, {"HOME", "/home/u"}}, false, "/z/"},
      {{{"VYR_DIR", "/v/"}, {"HOME", "/home/u"}}, false, "/v/"},
      {{{"HOME", "/home/u"}}, false, "/home/u/Documents/zentu/"},
      {{{"HOME", "/home/u/"}}, false, "/home/u/Documents/zentu/"},
      {{}, false, "/Documents/zentu/"},
      {{{"TO_DIR", "/t"}, {"VYR_DIR", "/v"}}, false, "/v/"},  // TO_DIR only counts in Tovera mode
      {{{"TO_DIR", "/t"}, {"VYR_DIR", "/v"}}, true, "/t/"},
      {{{"TO_DIR", "/t"}, {"ZENTU_DIR", "/z"}}, true, "/z/"},
      {{{"ZENTU_DIR", ""}, {"VYR_DIR", "/v"}}, false, "/"},  // defined but empty still counts
  };
  for (const Case& c : cases) {
    FakeDirs f(c.env, c.tovera);
    EXPECT_EQ(str(f.dirs.baseDir()), c.expected);
  }
  // Computed once: later changes of the variables are not seen.
  FakeDirs f(Vars{{"ZENTU_DIR", "/z"}});
  EXPECT_EQ(f.dirs.baseDir(), "/z/");
  f.env.values["ZENTU_DIR"] = "/other";
  EXPECT_EQ(f.dirs.baseDir(), "/z/");
  // VtBaseDir looks at the variables again instead of using the stored result, and adds no slash.
  EXPECT_EQ(VtBaseDir(f.dirs), "/other");
}

// With no start-up value the data directory is workspace/default under the base. The caller gets
// it with a trailing slash, the three exported variables without.
TEST(VtEnvTest, DataDirectoryDefaultsAndExports) {
  FakeDirs f(Vars{{"ZENTU_DIR", "/b/"}});
  EXPECT_EQ(VtDataDirectory(f.dirs), "/b/workspace/default/");
  EXPECT_EQ(f.env.values["VYR_DATA_DIR"], "/b/workspace/default");
  EXPECT_EQ(f.env.values["ZENTU_DATA_DIR"], "/b/workspace/default");
  EXPECT_EQ(f.env.values["TO_DATA_DIR"], "/b/workspace/default");

  // A start-up value wins and is not exported again.
  FakeDirs g(Vars{{"ZENTU_DIR", "/b/"}});
  g.startVyr = "/v";
  g.startZentu = "/z";
  EXPECT_EQ(VtDataDirectory(g.dirs), "/z/");
  // The start-up value itself is rewritten with the slash. Of the two, startZentu takes precedence
  // over startVyr.
  EXPECT_EQ(g.startZentu, "/z/");
  // Uses find because operator[] would insert the missing name.
  EXPECT_TRUE(g.env.values.find("VYR_DATA_DIR") == g.env.values.end());
  FakeDirs h(Vars{});
  h.startVyr = "/v/";
  EXPECT_EQ(VtDataDirectory(h.dirs), "/v/");
}

// The process-wide directories computed or set by one caller are forgotten
// on request: the next caller finds them from the start-up variables again.
TEST(VtEnvTest, RestoringTheStartupDataDirForgetsDefaultsAndStoredFolders) {
  auto variable = [](const char* name) { return VtStr(getenv(name)); };
  // Earlier tests in this process may have computed or stored a data directory, so the start-up
  // state is restored before it is recorded.
  VtRestoreStartupDataDir();
  const VtStr zentu = variable("ZENTU_DATA_DIR"), vyr = variable("VYR_DATA_DIR"),
              to = variable("TO_DATA_DIR");
  // The developer's own environment may define these variables, so the expectations depend on it.
  // TO_DATA_DIR alone does not count as set.
  const bool setAtStartup = !zentu.isNull() || !vyr.isNull();
  EXPECT_EQ(VtDataDirIsSet(), setAtStartup);
  {
    pvtest::ScopedEnv base("ZENTU_DIR", "/first/");
    VtSetDataDir("/stored");
    EXPECT_TRUE(VtDataDirIsSet());
    EXPECT_EQ(VtDataDir(), "/stored/");
    VtRestoreStartupDataDir();
    EXPECT_EQ(VtDataDirIsSet(), setAtStartup);
    EXPECT_EQ(variable("ZENTU_DATA_DIR"), zentu);
    EXPECT_EQ(variable("VYR_DATA_DIR"), vyr);
    EXPECT_EQ(variable("TO_DATA_DIR"), to);
    // Only without a start-up value is the default computed. That first VtDataDir call also
    // exports it, after which the directory counts as set.
    if (!setAtStartup) {
      // The default of the base folder of the moment, exported.
      EXPECT_EQ(VtDataDir(), "/first/workspace/default/");
      EXPECT_EQ(variable("VYR_DATA_DIR"), "/first/workspace/default");
      EXPECT_TRUE(VtDataDirIsSet());
    }
    // Forgets the default found under /first/; otherwise the cached folder would be returned after
    // the base changes to /second/.
    VtRestoreStartupDataDir();
  }
  pvtest::ScopedEnv base("ZENTU_DIR", "/second/");
  if (!setAtStartup) {
    EXPECT_EQ(VtDataDir(), "/second/workspace/default/");
  }
  VtRestoreStartupDataDir();
  EXPECT_EQ(VtDataDirIsSet(), setAtStartup);
  EXPECT_EQ(variable("VYR_DATA_DIR"), vyr);
}

// A name runs up to the next slash, so it may contain dots. Undefined references stay as they are.
// VtStrExpandEnv drops a trailing slash from the value, so HOME=/home/u/ gives /home/u/x and a
// value of "/" becomes empty; the KeepSlash form inserts the value unchanged, giving /home/u//x.
// The character \x7f stands for a literal '$'. Its string is split in the table because the hex
// escape would otherwise swallow the following "b".
TEST(VtEnvTest, ExpandEnvironmentReferences) {
  MapEnv env({{"HOME", "/home/u/"},
              {"DIR.old", "/o"},
              {"SELF", "$SELF/x"},
              {"B", "/b"},
              {"ROOT", "/"},
              {"REF", "$B"}});
  struct Case {
    const char* text;
    const char* expanded;
    const char* keepSlash;
  } cases[] = {
      {"$HOME/x/$UNSET/y", "/home/u/x/$UNSET/y", "/home/u//x/$UNSET/y"},
      {"$DIR.old/f", "/o/f", "/o/f"},
      {"$SELF/y", "$SELF/x/y", "$SELF/x/y"},  // inserted text is not searched again
      {"$REF/y", "$B/y", "$B/y"},
      {"$A$B", "$A/b", "$A/b"},  // the name 'A$B' is undefined, but its '$' is still seen
      {"$UNSET $B", "$UNSET /b", "$UNSET /b"},
      {"$ROOT", "", "/"},
      {"no references", "no references", "no references"},
      {"a\x7f"
       "b",
       "a$b", "a$b"},
      {"$", "$", "$"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(str(VtStrExpandEnv(c.text, env)), c.expanded) << c.text;
    EXPECT_EQ(str(VtStrExpandEnvKeepSlash(c.text, env)), c.keepSlash) << c.text;
  }
  EXPECT_TRUE(VtStrExpandEnv(VtStr(), env).isNull());
}

// Only whole path components match: with D=/data/, /data/x collapses but /data2/x does not. Extra
// slashes after the prefix are absorbed. A variable holding just "/" is not used, as it would
// match any absolute path.
TEST(VtEnvTest, CollapseEnvironmentReferences) {
  MapEnv env({{"D", "/data/"}, {"ROOT", "/"}});
  struct Case {
    const char* path;
    const char* name;
    const char* result;
    bool done;
  } cases[] = {
      {"/data/shots/a.prj", "D", "$D/shots/a.prj", true},
      {"/data//shots", "D", "$D/shots", true},
      {"/data", "D", "$D", true},
      {"/data/", "D", "$D", true},
      {"/data2/x", "D", "/data2/x", false},
      {"/dat", "D", "/dat", false},
      {"/data/x", "UNSET", "/data/x", false},
      {"/x", "ROOT", "/x", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if the function leaves the
    // flag untouched.
    bool done = !c.done;
    EXPECT_EQ(str(VtStrCollapseEnv(c.path, c.name, env, &done)), c.result) << c.path;
    EXPECT_EQ(done, c.done) << c.path;
  }
  VtStr p("/data/shots/a b.prj");
  EXPECT_EQ(VtStrExpandEnv(VtStrCollapseEnv(p, "D", env), env), p);
}

// Stored paths read back through the expansion as they were.
TEST(VtEnvTest, PathsToStoreReadBackAsTheyAre) {
  MapEnv env({{"D", "/data/"}, {"A", "/a"}, {"A$B", "/ab"}, {"_", "/bin/sh"}});
  struct Case {
    const char* path;
    const char* stored;
  } cases[] = {
      {"/data/shots/a.prj", "$D/shots/a.prj"},
      {"/x/$UNSET/y", "/x/$UNSET/y"},
      {"/x/$A/y",
       "/x/\x7f"
       "A/y"},
      {"/data/$_", "$D/\x7f_"},
      {"$$_", "$\x7f_"},
      {"$A$B/c",
       "\x7f"
       "A$B/c"},  // the name "A$B"; "B" alone is not defined
      {"$Z$A",
       "$Z\x7f"
       "A"},
      {"/x/$", "/x/$"},
  };
  for (const Case& c : cases) {
    const VtStr stored = VtStrPathToStore(c.path, "D", env);
    EXPECT_EQ(str(stored), c.stored) << c.path;
    EXPECT_EQ(str(VtStrExpandEnv(stored, env)), c.path) << c.path;
  }
}

TEST(VtEnvTest, TclScriptSearch) {
  struct Exe : VtTclScriptFinder::ExecutableFinder {
    VtStr executablePath() override { return "/opt/app/bin/prog"; }
  } exe;
  // Records each path it is asked about and reports only target as existing, which shows both the
  // search order and where the search stops.
  struct Checker : VtTclScriptFinder::ExistenceChecker {
    bool exists(const VtStr& p) override {
      asked.push_back(p.chars());
      return p == target;
    }
    std::vector<std::string> asked;
    VtStr target;
  } checker;

  FakeDirs f(Vars{{"ZENTU_DIR", "/base"}});
  f.startZentu = "/data/";
  // Each root is tried with the topic folder, its upper-case form if requested, then the root
  // itself. The roots are the data directory, the base directory and the lib folder beside the
  // program's bin folder.
  VtTclScriptFinder finder("mocap", f.dirs, exe);
  finder.alsoUpperCase = true;
  std::vector<std::string> dirs;
  for (const VtStr& d : finder.candidateDirs()) dirs.push_back(d.chars());
  EXPECT_EQ(dirs, (std::vector<std::string>{"/data/tcl/mocap", "/data/tcl/MOCAP", "/data/tcl",
                                            "/base/lib/tcl/mocap", "/base/lib/tcl/MOCAP", "/base/lib/tcl",
                                            "/opt/app/lib/tcl/mocap", "/opt/app/lib/tcl/MOCAP",
                                            "/opt/app/lib/tcl"}));
  checker.target = "/base/lib/tcl/s.tcl";
  EXPECT_EQ(finder.find("s.tcl", checker), "/base/lib/tcl/s.tcl");
  // The match lies in the sixth candidate folder, so six questions show that the search ends at
  // the first hit.
  EXPECT_EQ(checker.asked.size(), 6u);
  checker.target = "/none";
  EXPECT_TRUE(finder.find("s.tcl", checker).isNull());

  // ZENTU_TCL replaces the default, and no program folder is added.
  f.env.values["ZENTU_TCL"] = "$HOME/t::/x";
  f.env.values["HOME"] = "/h";
  finder.alsoUpperCase = false;
  dirs.clear();
  for (const VtStr& d : finder.candidateDirs()) dirs.push_back(d.chars());
  EXPECT_EQ(dirs, (std::vector<std::string>{"/h/t/mocap", "/h/t", "/x/mocap", "/x"}));
  EXPECT_EQ(VtExecutableScriptDir("/opt/app/bin/prog"), "/opt/app/lib/tcl");
}

// Empty entries at the start, middle or end are dropped, while a trailing slash on an entry is
// kept.
TEST(VtEnvTest, SplitPathList) {
  std::vector<std::string> parts;
  for (const VtStr& s : VtSplitPathList("::/a:b::/c/:")) parts.push_back(s.chars());
  EXPECT_EQ(parts, (std::vector<std::string>{"/a", "b", "/c/"}));
  EXPECT_EQ(VtSplitPathList("").count(), 0);
}

TEST(VtEnvTest, FindApplicationListsEveryFolderTried) {
  pvtest::TempDir tmp;
  std::string path = tmp.path() + ":/nonexistent";
  // PATH holds only the temporary folder and one that does not exist, which makes the list of
  // folders tried predictable.
  ScopedEnv p("PATH", path.c_str());
  testing::internal::CaptureStderr();
  VtStr found = VtFindApplicationDir("pv-no-such-program");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(found.isNull());
  // The order is the base's bin folder, the folder of the running program, then the PATH entries,
  // including the missing one.
  std::string expected = "Couldn't find application pv-no-such-program\n  looked in " +
                         std::string(VtBinDir().chars()) + "\n  looked in " +
                         VtDirName(VtExecutablePath()).chars() + "\n  looked in " + tmp.path() +
                         "\n  looked in /nonexistent\n";
  EXPECT_EQ(err, expected);

  // The script writes under a temporary name and renames the file when done, so once the .out file
  // exists it is complete. It calls mv by its full path because PATH no longer contains /bin.
  std::string app = tmp.write(
      "pv-test-app", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out.tmp\"; /bin/mv \"$0.out.tmp\" \"$0.out\"\n");
  chmod(app.c_str(), 0755);
  EXPECT_EQ(VtFindApplicationDir("pv-test-app"), tmp.path().c_str());
  EXPECT_EQ(VtFindApplication("pv-test-app"), app.c_str());

  // The arguments arrive as given; nothing is interpreted by a shell.
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  // Files created by an interpreted argument would land in the current folder, so the run happens
  // where the last two checks look.
  ASSERT_EQ(0, chdir(tmp.path().c_str()));
  VtRunApplication({"pv-test-app", "x;touch pwned", "$(touch pwned2)"});
  ASSERT_EQ(0, chdir(cwd));
  std::string out = app + ".out";
  // The wait is needed because the output may appear after VtRunApplication has returned. If the
  // deadline passes, the comparison below decides.
  for (const auto end = pvtest::waitDeadline(); access(out.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(pvtest::TempDir::read(out), "x;touch pwned|$(touch pwned2)|");
  EXPECT_NE(0, access(tmp.file("pwned").c_str(), F_OK));
  EXPECT_NE(0, access(tmp.file("pwned2").c_str(), F_OK));
}

// ---- The process-wide state, each case in a child process with an
// environment of its own -----------------------------------------------------

bool inChild() { return getenv("PV_ENV_CHILD") != nullptr; }

// Runs one test of this program in a child whose environment is exactly env
// (plus the child marker); the child's output goes to *output.
int runChild(const char* test, std::vector<std::string> env, std::string* output) {
  pvtest::TempDir tmp;
  std::string log = tmp.file("log");
  std::string exe = VtExecutablePath().chars();
  std::string filter = std::string("--gtest_filter=") + test;
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  // Must come before the pointers are collected, since growing the vector can move the strings.
  // env is a copy, so the caller's list stays unchanged.
  env.push_back("PV_ENV_CHILD=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file actions run in the order added: standard output is opened on the log first, then
  // standard error is made a copy of it.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  *output = pvtest::TempDir::read(log);
  // The exit code is not enough, because a skipped test also exits with 0.
  if (output->find("[  PASSED  ] 1 test") == std::string::npos) return 1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(VtEnvChild, HomeOnly) {
  if (!inChild()) GTEST_SKIP() << "runs in a child process";
  // Has to precede the first VtDataDir call, which computes the default, exports it and so makes
  // the directory count as set.
  EXPECT_FALSE(VtDataDirIsSet());
  EXPECT_EQ(VtAppBaseDir(), "/home/u/Documents/zentu/");
  EXPECT_STREQ(VtBaseDirText(), "/home/u/Documents/zentu/");
  // Computing the default base, unlike the data directory, does not make it count as set.
  EXPECT_FALSE(VtBaseDirIsSet());
  const std::string data = "/home/u/Documents/zentu/workspace/default/";
  EXPECT_EQ(VtDataDir(), data.c_str());
  EXPECT_TRUE(VtDataDirIsSet());
  for (const char* v : {"VYR_DATA_DIR", "ZENTU_DATA_DIR", "TO_DATA_DIR"})
    EXPECT_STREQ(getenv(v), "/home/u/Documents/zentu/workspace/default") << v;
  EXPECT_EQ(VtDataDirVariable(), "ZENTU_DATA_DIR");
  EXPECT_EQ(VtBaseDirVariable(), "ZENTU_DIR");
  EXPECT_EQ(VtMtlLibVariable(), "WF_MTL_LIB");

  EXPECT_EQ(VtMarkerDir(), (data + "marker/").c_str());
  EXPECT_EQ(VtSetupProjectDir(), (data + "pvp/").c_str());
  EXPECT_EQ(VtAnimDir(), (data + "anim/").c_str());
  EXPECT_EQ(VtWorkspaceDir(), (data + ".workspace/").c_str());
  EXPECT_EQ(VtDirHistoryFile(), (data + ".workspace/dir_history").c_str());
  EXPECT_EQ(VtBinDir(), "/home/u/Documents/zentu/bin/");
  EXPECT_EQ(VtTclLibDir(), "/home/u/Documents/zentu/tcllib/");
  EXPECT_EQ(VtConfigDir(), (data + "default/").c_str());
  // The configuration folder is looked up at each call, so the variable takes effect at once.
  setenv("Z_CONFIG_DIR", "/c", 1);
  EXPECT_EQ(VtConfigDir(), "/c/");
  EXPECT_EQ(VtVolumeDir(), (data + "volume/").c_str());

  EXPECT_EQ(VtStrExpandEnv("$HOME/x/$UNSET/y"), "/home/u/x/$UNSET/y");
  VtStr shot(data.c_str());
  shot += "shots/a.prj";
  bool done = false;
  VtStr collapsed = VtStrCollapseEnv(shot, VtDataDirVariable(), &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(collapsed, "$ZENTU_DATA_DIR/shots/a.prj");
  EXPECT_EQ(VtStrExpandEnv(collapsed), shot);

  // Changing the variable does not move the data directory; VtSetDataDir does.
  setenv("ZENTU_DATA_DIR", "/elsewhere", 1);
  EXPECT_EQ(VtDataDir(), data.c_str());
  VtSetDataDir("/new");
  EXPECT_EQ(VtDataDir(), "/new/");
  for (const char* v : {"VYR_DATA_DIR", "ZENTU_DATA_DIR", "TO_DATA_DIR"})
    EXPECT_STREQ(getenv(v), "/new") << v;
  VtSetBaseDir("/b");
  EXPECT_EQ(VtAppBaseDir(), "/b/");

  // With neither vorlask variable defined, a fixed default is exported under both names.
  VtSetVorlaskDirs();
  EXPECT_STREQ(getenv("ZENTU_VORLASK_DIR"), "/var/tmp/vorlask");
  EXPECT_STREQ(getenv("VYR_VORLASK_DIR"), "/var/tmp/vorlask");
  EXPECT_TRUE(VtSavedText().isNull());
  VtSetSavedText("kept");
  EXPECT_EQ(VtSavedText(), "kept");
}

TEST(VtEnvChild, StartupDataVariables) {
  if (!inChild()) GTEST_SKIP() << "runs in a child process";
  EXPECT_TRUE(VtDataDirIsSet());
  EXPECT_EQ(VtDataDir(), "/d/");
  EXPECT_STREQ(getenv("VYR_DATA_DIR"), "/v");  // not exported again
  EXPECT_EQ(getenv("TO_DATA_DIR"), nullptr);
  // Changes the directory without touching the environment, where VtSetDataDir exports the new
  // value under the three names.
  VtStoreDataDir("/e");
  EXPECT_EQ(VtDataDir(), "/e/");
  EXPECT_STREQ(getenv("ZENTU_DATA_DIR"), "/d");
  EXPECT_EQ(VtDataDirVariable(), "ZENTU_DATA_DIR");
  // The name returned follows what is defined at the moment: VYR_DATA_DIR takes over once
  // ZENTU_DATA_DIR is gone. Tovera mode then switches to the TO_ names.
  unsetenv("ZENTU_DATA_DIR");
  EXPECT_EQ(VtDataDirVariable(), "VYR_DATA_DIR");
  VtSelectToveraMode();
  EXPECT_EQ(VtDataDirVariable(), "TO_DATA_DIR");
  EXPECT_EQ(VtMtlLibVariable(), "TO_MTL_LIB");
  EXPECT_EQ(VtBaseDirVariable(), "TO_DIR");

  // A value under the VYR name is carried over to the ZENTU name without its trailing slash.
  setenv("VYR_VORLASK_DIR", "/vl/", 1);
  VtSetVorlaskDirs();
  EXPECT_STREQ(getenv("ZENTU_VORLASK_DIR"), "/vl");
}

TEST(VtEnvChild, WorkspaceClients) {
  if (!inChild()) GTEST_SKIP() << "runs in a child process";
  struct Client : VtWorkspaceHandler::Client {
    // Reading VtDataDir inside the callback shows that the new directory is already in place when
    // clients are told; the old one arrives only as the argument.
    void workspaceChanged(const VtStr& previous) override {
      seen.push_back(previous.chars());
      now.push_back(VtDataDir().chars());
    }
    std::vector<std::string> seen, now;
  } a, b;
  VtWorkspaceHandler handler;
  handler.addClient(&a);
  handler.addClient(&b);
  // Adding a client twice has no effect, so the count stays 2 and a is told once. Removing one
  // that is already gone is likewise ignored.
  handler.addClient(&a);
  EXPECT_EQ(handler.clientCount(), 2);
  handler.setWorkspace("/w2");
  EXPECT_EQ(a.seen, std::vector<std::string>{"/d/"});
  EXPECT_EQ(a.now, std::vector<std::string>{"/w2/"});
  EXPECT_EQ(b.seen, std::vector<std::string>{"/d/"});
  handler.removeClient(&a);
  handler.removeClient(&a);
  EXPECT_EQ(handler.clientCount(), 1);
  handler.setWorkspace("/w3");
  EXPECT_EQ(a.seen.size(), 1u);
  // The second change reports /w2/ as previous, and a, removed by then, hears nothing of it.
  EXPECT_EQ(b.seen, (std::vector<std::string>{"/d/", "/w2/"}));
}

TEST(VtEnvTest, ProcessStateInChildren) {
  // Keeps a child from starting children of its own.
  if (inChild()) GTEST_SKIP();
  // The child sees just the variables listed here plus the marker, so HOME is absent from the last
  // case.
  struct Case {
    const char* test;
    std::vector<std::string> env;
  } cases[] = {
      {"VtEnvChild.HomeOnly", {"HOME=/home/u"}},
      {"VtEnvChild.StartupDataVariables", {"HOME=/home/u", "ZENTU_DATA_DIR=/d", "VYR_DATA_DIR=/v"}},
      {"VtEnvChild.WorkspaceClients", {"ZENTU_DATA_DIR=/d"}},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(runChild(c.test, c.env, &output), 0) << output;
  }
}

}  // namespace
