#pragma once
// The batch program's work: its command line, the steps of the road it runs
// on each take (a project) with a window-less controller, the jobs that run
// the takes side by side in processes of their own, their progress, the
// summary and its JSON. Toolkit-free; programs/pendravine-batch.cpp is its
// main.
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "road/RoadSteps.h"

class HeadlessController;

// One step of the table: its name on the command line, what it needs from
// the project (for --help), and what it does to the take.
struct BatchStepContext;
struct BatchStep {
  const char* name;
  const char* needs;
  // False when the step failed; its messages are in the context.
  bool (*run)(BatchStepContext& context);
};
// Every step, in the order --help lists them.
const std::vector<BatchStep>& batchSteps();
const BatchStep* findBatchStep(const std::string& name);

struct BatchOptions {
  std::vector<std::string> steps;
  bool hasRange = false;
  int first = 0;
  int last = -1;
  int jobs = 0;  // 0: the default, from the cores and the memory
  std::string outDir;
  std::string summaryPath;
  std::vector<std::string> projects;
  bool help = false;
  // Progress redrawn in place (a terminal) or as plain lines.
  bool terminal = false;
  // Threads each take tracks with (0: the cores): the jobs share the cores.
  int trackingWorkers = 0;
  // generate adds its globs to those the range has instead of replacing
  // them and their ids.
  bool keepRawData = false;
};

// 0 when the command line is good (or asks for help), else 2 with the
// reason in error.
int parseBatchCommandLine(int argc, const char* const* argv, BatchOptions& options, std::string& error);
std::string batchUsage();
std::string batchHelp();

// What one step of a take did.
struct BatchStepReport {
  std::string step;
  bool ok = false;
  double seconds = 0;
  road::Result result;
  std::vector<std::string> messages;
};
// What a take did.
struct BatchTakeReport {
  std::string project;
  std::string name;
  bool ok = false;
  bool stopped = false;
  double seconds = 0;
  // The process's peak resident memory when the take ended.
  int64_t peakKiB = 0;
  std::vector<std::string> messages;  // of the opening
  std::vector<BatchStepReport> steps;
};

// The names the takes' exports get: each project's base name without its
// extension, or, for a name two projects share, its folder's name, "_" and
// the base name.
std::vector<std::string> batchTakeNames(const std::vector<std::string>& projects);

struct BatchStepContext {
  HeadlessController& controller;
  const BatchOptions& options;
  std::string name;         // the take's name for its exports
  road::FrameRange frames;  // the range the steps work on
  road::Progress progress;
  BatchStepReport& report;
  // The export's path in --out DIR (or the project's own folder).
  std::string outputPath(const char* extension) const;
};

// Runs the steps on the project in this process. stop, when set by a
// signal, ends the current step after its frame and runs no further step.
// onStep is told each step's start (done -1), progress and end.
BatchTakeReport runBatchTake(const std::string& project, const std::string& name, const BatchOptions& options,
                             const volatile sig_atomic_t* stop,
                             const std::function<void(int step, int done, int total)>& onStep);

// The report as one JSON object.
std::string batchTakeJson(const BatchTakeReport& report);

// The memory a job of the project needs, from its cameras, frame size and
// frames; 0 when the project cannot be read.
uint64_t estimateBatchJobBytes(const std::string& project);
// The default number of jobs: the cores, bounded by the memory available
// over the largest take's need, at least 1 and at most the takes.
int defaultBatchJobs(const std::vector<std::string>& projects);

// The whole program: 0 every take succeeded, 1 some failed, 2 a wrong
// command line, 130 stopped by SIGINT or SIGTERM.
int runBatch(int argc, const char* const* argv);
