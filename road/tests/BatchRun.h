#pragma once
// Runs pendravine-batch as a user would, without a display, and the sample
// takes it is run on.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sample/SampleProject.h"
#include "testsupport/TempDir.h"

extern char** environ;

namespace pvtest {

// The environment without DISPLAY.
inline std::vector<std::string> environmentWithoutDisplay() {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "DISPLAY=", 8) != 0) out.push_back(*e);
  return out;
}

struct BatchProcess {
  pid_t pid = -1;
  std::string outputPath;
};

// Starts the program in a process group of its own (so that a test can
// send it what Ctrl-C sends), its output into outputPath.
inline BatchProcess startBatch(const std::vector<std::string>& args, const std::string& outputPath) {
  std::vector<std::string> argvStrings = {PV_BATCH_EXE};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStrings) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environmentWithoutDisplay();
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  BatchProcess p;
  p.outputPath = outputPath;
  if (posix_spawn(&p.pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return p;
}

inline int waitBatch(const BatchProcess& p) {
  int status = 0;
  if (p.pid < 0 || waitpid(p.pid, &status, 0) != p.pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs it to the end: its exit status, and its output in output.
inline int runBatch(const std::vector<std::string>& args, const TempDir& dir, std::string& output) {
  const BatchProcess p = startBatch(args, dir.file("batch-output.txt"));
  const int status = waitBatch(p);
  output = TempDir::read(p.outputPath);
  return status;
}

// Ten small takes of different sizes, each in a folder of its own.
struct SampleTake {
  int cameras, frames, width, height;
};
inline const std::vector<SampleTake>& tenSampleTakes() {
  static const std::vector<SampleTake> takes = {
      {2, 12, 160, 120}, {4, 10, 240, 180}, {2, 20, 320, 240}, {4, 14, 256, 192}, {2, 9, 192, 144},
      {4, 12, 320, 240}, {2, 16, 240, 180}, {4, 8, 200, 150},  {4, 16, 320, 240}, {2, 10, 160, 120}};
  return takes;
}

// Writes take i as folder/take<i>/sample.pvp and answers that path.
inline std::string writeSampleTake(const std::string& folder, size_t i) {
  const SampleTake& t = tenSampleTakes()[i];
  SampleSettings s;
  s.cameras = t.cameras;
  s.frames = t.frames;
  s.width = t.width;
  s.height = t.height;
  const std::string dir = folder + "/take" + std::to_string(i + 1);
  if (!writeSampleProject(dir.c_str(), s)) return std::string();
  return dir + "/" + kSampleProjectFile;
}

}  // namespace pvtest
