// What pendravine-batch leaves and trusts between runs and at its end: the
// resume record, the logs, the summary, and the status a run ends with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "road/Batch.h"
#include "road/tests/BatchRun.h"
#include "testsupport/Nobody.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wait.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

using pvtest::TempDir;

std::string writeTake(const std::string& folder, int frames = 12, int cameras = 2, int width = 160,
                      int height = 120) {
  SampleSettings s;
  s.cameras = cameras;
  s.frames = frames;
  s.width = width;
  s.height = height;
  if (!writeSampleProject(folder.c_str(), s)) return std::string();
  return folder + "/" + kSampleProjectFile;
}

// Waits, generously, for a condition; whether it came.
bool waitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * pvtest::waitMs());
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs the program to its end, or kills it once a generous wait is over
// (a run stuck on a pipe would never end): its status, -1 when killed.
int runBounded(const std::vector<std::string>& args, const TempDir& dir, std::string& output) {
  const pvtest::BatchProcess run = pvtest::startBatch(args, dir.file("bounded.txt"));
  int status = -1;
  const bool ended = run.pid > 0 && waitFor([&] { return waitpid(run.pid, &status, WNOHANG) == run.pid; });
  if (run.pid > 0 && !ended) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
  }
  output = TempDir::read(run.outputPath);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool skipped(const std::string& output) { return output.find("sample: skipped") != std::string::npos; }

// The program under a file-size limit, as a full disk cuts its files
// short; its output through a pipe, which the limit does not reach.
int runLimited(const std::vector<std::string>& args, size_t fileBytes, std::string& output) {
  std::vector<std::string> strings = {"/usr/bin/prlimit", "--fsize=" + std::to_string(fileBytes),
                                      PV_BATCH_EXE};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : strings) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::vector<std::string> env = pvtest::environmentWithoutDisplay();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  output.clear();
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;)
    if (n > 0)
      output.append(buf, size_t(n));
    else if (errno != EINTR)
      break;
  close(fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// --resume skips a take only when the run it would make is the run that
// was recorded: the same command with nothing changed, and nothing else.
TEST(BatchResume, EveryResultChangingDifferenceRunsTheTakeAgain) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  const std::string cal = dir.file("day.cal");
  ASSERT_EQ(TempDir::read(dir.file("x/sample.cal")).empty(), false);
  dir.write("day.cal", TempDir::read(dir.file("x/sample.cal")));
  const std::vector<std::string> steps = {
      "--out", dir.file("out"), "--steps",
      "generate,id-from-motion,auto-id,track,analyze,save,export-calibration,export-trc"};
  struct Case {
    const char* what;
    std::vector<std::string> recorded;  // the run that left the record
    std::vector<std::string> resumed;   // the run with --resume after the change
    std::function<void()> change;
    bool skips;
  };
  const std::vector<Case> cases = {
      {"nothing changed", {}, {}, [] {}, true},
      {"a calibration given", {}, {"--calibration", cal}, [] {}, false},
      {"the calibration left out", {"--calibration", cal}, {}, [] {}, false},
      {"the calibration file changed",
       {"--calibration", cal},
       {"--calibration", cal},
       [&] { dir.write("day.cal", TempDir::read(cal) + "\n"); },
       false},
      {"the same calibration", {"--calibration", cal}, {"--calibration", cal}, [] {}, true},
      {"--fill", {}, {"--fill", "spline:4"}, [] {}, false},
      {"--filter", {"--filter", "6"}, {"--filter", "5"}, [] {}, false},
      {"--keep-raw-data", {}, {"--keep-raw-data"}, [] {}, false},
      {"--lens-model", {}, {"--lens-model", "k"}, [] {}, false},
      {"an export deleted", {}, {}, [&] { remove(dir.file("out/sample.trc").c_str()); }, false},
      {"an export changed", {}, {}, [&] { dir.write("out/sample.cal", "changed"); }, false},
      {"another range", {"--range", "1-12"}, {"--range", "1-11"}, [] {}, false},
      {"a range starting later", {"--range", "1-12"}, {"--range", "2-12"}, [] {}, false},
      {"the same range", {"--range", "2-11"}, {"--range", "2-11"}, [] {}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> first = steps, again = steps;
    first.insert(first.end(), c.recorded.begin(), c.recorded.end());
    first.push_back(project);
    again.insert(again.end(), c.resumed.begin(), c.resumed.end());
    again.insert(again.end(), {"--resume", project});
    std::string output;
    ASSERT_EQ(pvtest::runBatch(first, dir, output), 0) << c.what << "\n" << output;
    c.change();
    // A take run again may fail on what the first run left (--keep-raw-data).
    const int status = pvtest::runBatch(again, dir, output);
    EXPECT_EQ(skipped(output), c.skips) << c.what << "\n" << output;
    if (c.skips) {
      EXPECT_EQ(status, 0) << c.what << "\n" << output;
    }
  }
}

// The record is read as a document is: a pipe, a device or a huge file at
// its path is no record and stops nothing; it is written through a
// temporary and a rename, so a link planted there keeps its target.
TEST(BatchResume, WhatIsPlantedAtTheRecordsPathIsNoRecord) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  const std::string record = batchRecordPath(project);
  const std::string victim = dir.write("victim.txt", "keep me");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(record.c_str(), 0644), 0); }},
      {"a link to /dev/zero", [&] { ASSERT_EQ(symlink("/dev/zero", record.c_str()), 0); }},
      {"a link to another file", [&] { ASSERT_EQ(symlink(victim.c_str(), record.c_str()), 0); }},
      {"a record too large to be one",
       [&] {
         std::ofstream out(record);
         out << std::string(2 << 20, 'x');
       }},
  };
  const std::vector<std::string> args = {"--steps", "generate,save", "--resume", project};
  for (const Case& c : cases) {
    remove(record.c_str());
    ASSERT_NO_FATAL_FAILURE(c.plant());
    std::string output;
    // A reader stuck on the pipe or the device would never end.
    EXPECT_EQ(runBounded(args, dir, output), 0) << c.what << "\n" << output;
    EXPECT_FALSE(skipped(output)) << c.what << "\n" << output;
    EXPECT_NE(output.find("sample: done in"), std::string::npos) << c.what << "\n" << output;
    struct stat st;
    ASSERT_EQ(lstat(record.c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
    EXPECT_LT(st.st_size, 4096) << c.what;
    EXPECT_EQ(TempDir::read(victim), "keep me") << c.what;
    // The record it wrote is one.
    ASSERT_EQ(runBounded(args, dir, output), 0) << output;
    EXPECT_TRUE(skipped(output)) << c.what << "\n" << output;
  }
}

// A log is a file the run makes: what is planted at its path stops the run
// before the first take, and the file a link names is never written.
TEST(BatchLogs, WhatIsPlantedAtALogsPathStopsTheRunBeforeTheFirstTake) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  ASSERT_EQ(mkdir(dir.file("logs").c_str(), 0755), 0);
  const std::string log = dir.file("logs/sample.log");
  const std::string victim = dir.write("victim.txt", "keep me");
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"a link", [&] { ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0); }, "symbolic link"},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(log.c_str(), 0644), 0); }, "named pipe"},
      {"a folder", [&] { ASSERT_EQ(mkdir(log.c_str(), 0755), 0); }, "folder"},
  };
  for (const Case& c : cases) {
    remove(log.c_str());
    ASSERT_NO_FATAL_FAILURE(c.plant());
    std::string output;
    EXPECT_EQ(pvtest::runBatch({"--steps", "generate", "--log-dir", dir.file("logs"), project}, dir, output),
              2)
        << c.what << "\n"
        << output;
    EXPECT_NE(output.find("The log \"" + log + "\" cannot be written: it is a " + c.said), std::string::npos)
        << output;
    EXPECT_NE(output.find("Nothing was run."), std::string::npos) << output;
    EXPECT_EQ(TempDir::read(victim), "keep me");
  }
  // A log of an earlier run is replaced, not written through its other names.
  remove(log.c_str());
  const std::string other = dir.write("other-name.log", "an earlier log");
  ASSERT_EQ(link(other.c_str(), log.c_str()), 0);
  std::string output;
  ASSERT_EQ(pvtest::runBatch({"--steps", "generate", "--log-dir", dir.file("logs"), project}, dir, output), 0)
      << output;
  EXPECT_EQ(TempDir::read(other), "an earlier log");
  EXPECT_NE(TempDir::read(log).find("sample: done in"), std::string::npos);
}

// An output the disk cut short is exit 2 with its reason, though every
// take succeeded.
TEST(BatchOutputs, ALogOrSummaryThatCannotBeWrittenIsExitTwo) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"));
  ASSERT_FALSE(project.empty());
  struct Case {
    std::vector<std::string> options;
    const char* said;
  };
  const std::vector<Case> cases = {
      {{"--log-dir", dir.file("logs")}, "Unable to write the log"},
      {{"--summary", dir.file("day.json")}, "Unable to write the summary"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--steps", "generate,generate,generate,generate,generate,generate", project});
    std::string output;
    EXPECT_EQ(runLimited(args, 100, output), 2) << output;
    EXPECT_NE(output.find("1 takes: 1 done"), std::string::npos) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_NE(output.find("File too large"), std::string::npos) << output;
  }
}

// The pids of the process's children.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (pid_t p; in >> p;) out.push_back(p);
  return out;
}

// SIGTERM sent to one take's own job stops that take: it is counted as
// stopped, never as done, and the run's status says that not every take
// succeeded.
TEST(BatchSignals, ATakeStoppedByASignalOfItsOwnIsNotDone) {
  TempDir dir;
  const std::string project = writeTake(dir.file("x"), 40, 4, 320, 240);
  ASSERT_FALSE(project.empty());
  std::string steps = "generate";
  for (int i = 0; i < 30; ++i) steps += ",generate";
  const pvtest::BatchProcess run =
      pvtest::startBatch({"--steps", steps, "--summary", dir.file("s.json"), project}, dir.file("out.txt"));
  ASSERT_GT(run.pid, 0);
  // The job has its stop handlers once its first step has ended.
  ASSERT_TRUE(waitFor(
      [&] { return TempDir::read(run.outputPath).find("sample: generate: done") != std::string::npos; }));
  const std::vector<pid_t> jobs = childrenOf(run.pid);
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(kill(jobs[0], SIGTERM), 0);
  const int status = pvtest::waitBatch(run);
  const std::string output = TempDir::read(run.outputPath);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("1 takes: 0 done, 0 failed, 1 stopped"), std::string::npos) << output;
  const std::string summary = TempDir::read(dir.file("s.json"));
  EXPECT_NE(summary.find("\"ok\":false,\"stopped\":true"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"done\":0"), std::string::npos) << summary;
}

// One reason for one fault, whether --check finds it or the run: a
// calibration that is missing, given or named by the project, with the
// system's own words for why.
TEST(BatchCheck, CheckAndTheRunGiveOneReasonForAMissingCalibration) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::function<void(const std::string& folder)> change;
    const char* said;
  };
  std::vector<Case> cases = {
      {"--calibration missing",
       {"--calibration", dir.file("missing.cal")},
       [](const std::string&) {},
       "No such file or directory"},
      {"the project's calibration missing",
       {},
       [](const std::string& folder) { remove((folder + "/sample.cal").c_str()); },
       "sample.cal"},
  };
  // The project without its calibration line, for each step that needs one.
  const auto uncalibrated = [](const std::string& folder) {
    const std::string p = folder + "/sample.pvp";
    std::string text = TempDir::read(p);
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find("sample.cal") == std::string::npos) kept += line + "\n";
    std::ofstream(p) << kept;
    remove((folder + "/sample.cal").c_str());
  };
  for (const char* step : {"id-from-motion", "label", "analyze", "fill-gaps", "filter", "export-markers",
                           "export-calibration", "export-c3d", "export-trc"})
    cases.push_back({step, {"--steps", step}, uncalibrated, "The current project has no calibration."});
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = dir.file("t" + std::to_string(++n));
    const std::string project = writeTake(folder);
    ASSERT_FALSE(project.empty());
    c.change(folder);
    const auto errors = [](const std::string& output) {
      std::vector<std::string> out;
      std::istringstream lines(output);
      for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("ERROR: ");
        if (at != std::string::npos) out.push_back(line.substr(at));
      }
      return out;
    };
    std::vector<std::string> check = c.options, run = c.options;
    check.insert(check.end(), {"--check", project});
    run.push_back(project);
    std::string checked, ran;
    EXPECT_EQ(pvtest::runBatch(check, dir, checked), 1) << c.what << "\n" << checked;
    EXPECT_EQ(pvtest::runBatch(run, dir, ran), 1) << c.what << "\n" << ran;
    ASSERT_FALSE(errors(checked).empty()) << c.what << "\n" << checked;
    EXPECT_EQ(errors(checked).front(), errors(ran).front()) << c.what << "\n" << checked << "\n" << ran;
    EXPECT_NE(checked.find(c.said), std::string::npos) << c.what << "\n" << checked;
  }
}

// What a user without the rights meets: a project or a --calibration he may
// not read, --out or --log-dir in a folder he may not write, a save into a
// folder he may not write. Each refusal names its cause in the system's
// words, whether --check finds it or the run. Root passes every access
// test, so the runs are a child's without root's rights.
TEST(BatchPermissions, RefusalsNameTheCause) {
  TempDir dir;
  // nobody may reach the takes and write the output beside them.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string readable = writeTake(dir.file("t1"));
  const std::string unreadable = writeTake(dir.file("t2"));
  const std::string inLockedFolder = writeTake(dir.file("t3"));
  ASSERT_FALSE(readable.empty() || unreadable.empty() || inLockedFolder.empty());
  ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
  ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0555), 0);
  const std::string calibration = dir.write("c.cal", TempDir::read(dir.file("t1/sample.cal")));
  ASSERT_EQ(chmod(calibration.c_str(), 0), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"project", {"--steps", "generate", unreadable}, 1},
      {"--calibration", {"--steps", "generate", "--calibration", calibration, readable}, 1},
      {"--out", {"--steps", "generate", "--out", dir.file("locked"), readable}, 2},
      {"--out to make", {"--steps", "generate", "--out", dir.file("locked/out"), readable}, 2},
      {"--log-dir", {"--steps", "generate", "--log-dir", dir.file("locked/logs"), readable}, 2},
      {"save", {"--steps", "save", inLockedFolder}, 1},
  };
  ASSERT_EQ(chmod(dir.file("t3").c_str(), 0555), 0);
  for (const Case& c : cases) {
    for (const bool check : {true, false}) {
      std::vector<std::string> args = c.args;
      if (check) args.insert(args.begin(), "--check");
      const std::string said = pvtest::unprivileged([&] {
        std::string output;
        const int status = pvtest::runBatch(args, dir, output);
        return std::to_string(status) + "\n" + output;
      });
      // --check stops with 1 where a take would fail.
      const int status = check && c.status == 1 ? 1 : c.status;
      EXPECT_EQ(said.rfind(std::to_string(status) + "\n", 0), 0u) << c.what << (check ? " --check\n" : "\n") << said;
      EXPECT_NE(said.find("Permission denied"), std::string::npos) << c.what << (check ? " --check\n" : "\n") << said;
    }
  }
  ASSERT_EQ(chmod(dir.file("t3").c_str(), 0755), 0);
}

}  // namespace
