#pragma once
// For a test about state that a process makes once and keeps (a notice
// printed once, a cache, the resources of the test display): the test runs
// again in a process of its own, this executable filtered to the test, and
// that run's result counts here.
//
//   TEST(Suite, Name) {
//     if (!pvtest::inFreshProcess()) return;  // the child's result is checked
//     ... the body, in a process where nothing ran before it ...
//   }
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/TempDir.h"

extern char** environ;

namespace pvtest {

inline bool inFreshProcess() {
  static const char kVariable[] = "PV_FRESH_PROCESS";
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const char* inChild = getenv(kVariable);
  if (inChild && name == inChild) return true;

  TempDir dir;
  const std::string log = dir.file("child.log");
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + name;
  char* argv[] = {&exe[0], &filter[0], nullptr};
  // The child runs its one test once: no shard, repeat, shuffle or report
  // file of the parent's reaches it, or it could run nothing, or write over
  // the parent's report.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind(std::string(kVariable) + "=", 0) != 0 && entry.rfind("GTEST_", 0) != 0)
      env.push_back(entry);
  }
  env.push_back(std::string(kVariable) + "=" + name);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "could not start " << name << " in a process of its own";
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(log);
  std::stringstream output;
  output << in.rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              output.str().find("[  PASSED  ] 1 test.") != std::string::npos)
      << name << " in a process of its own:\n"
      << output.str();
  return false;
}

}  // namespace pvtest
