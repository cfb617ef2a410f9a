#pragma once
// The batch program's work: its command line, the steps of the road it runs
// on each take (a project) with a window-less controller, the jobs that run
// the takes side by side in processes of their own, their progress, the
// summary and its JSON. Toolkit-free; programs/pendravine-batch.cpp is its
// main.
#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "road/RoadSteps.h"
#include "setup/MarkerPaths.h"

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
  std::string logDir;
  // A calibration file applied to every take before its steps.
  std::string calibrationPath;
  // The calibrate step's lens model: "none", "k" (one radial K),
  // "radial-tangential" (k1, k2, p1, p2 on a free principal point) or
  // "radial-tangential-k3".
  std::string lensModel = "none";
  std::vector<std::string> projects;
  bool help = false;
  bool version = false;
  // Takes a completed run of the same steps saved are skipped.
  bool resume = false;
  // Open and check everything, run nothing.
  bool check = false;
  // Progress redrawn in place (a terminal) or as plain lines.
  bool terminal = false;
  // Threads each take tracks with (0: the cores): the jobs share the cores.
  int trackingWorkers = 0;
  // generate adds its globs to those the range has instead of replacing
  // them and their ids.
  bool keepRawData = false;
  // calibrate applies a result whose uncertainty is above the limit.
  bool acceptUncertain = false;
  // When set, the threads each take may track with now, kept up to date by
  // the parent as takes end (shared between the processes).
  const std::atomic<int>* workerShare = nullptr;
  // --fill and --filter for the fill-gaps and filter steps, in place of
  // the project's settings.
  bool hasFill = false;
  std::vector<MarkerFillStep> fill;
  bool hasFilter = false;
  double filterHz = 0;
};

// The program's version, as --version and the summary give it.
const char* batchVersion();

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
  // Frames whose analysis failed (error -1) or whose error lies above the
  // mean plus three standard deviations, with their errors.
  std::vector<std::pair<int, double>> outliers;
  // fill-gaps and filter: what became of the take's gaps.
  bool reportsGaps = false;
  MarkerFillCounts gaps;
};
// What a take did.
struct BatchTakeReport {
  std::string project;
  std::string name;
  bool ok = false;
  bool stopped = false;
  // Left out by --resume: a completed run of the same steps saved it.
  bool skipped = false;
  double seconds = 0;
  // The process's peak resident memory when the take ended.
  int64_t peakKiB = 0;
  // The most threads its steps were given to track with.
  int trackingWorkers = 0;
  std::vector<std::string> messages;  // of the opening
  std::vector<BatchStepReport> steps;
  // Done, but with frames not solved or markers without a label on some
  // frames (named in the messages); what the range holds once solved.
  bool partial = false;
  bool solvedRange = false;  // a solving step ran: the figures below hold
  int framesSolved = 0, rangeFrames = 0;
  int64_t labels = 0, ghosts = 0;
};

// The names the takes' exports get: each project's base name without its
// extension; names two projects share take as many of their folders' names
// in front ("_" between) as they need to differ over the whole list.
std::vector<std::string> batchTakeNames(const std::vector<std::string>& projects);
// Empty when no project is given twice (the same file by any path), else
// the reason.
std::string batchDuplicateProject(const std::vector<std::string>& projects);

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
// onStep is told each step's start (done -1), progress and end; onStepEnd
// each step's report as soon as the step ended, and first, as step -1, the
// messages of the opening.
BatchTakeReport runBatchTake(const std::string& project, const std::string& name, const BatchOptions& options,
                             const volatile sig_atomic_t* stop,
                             const std::function<void(int step, int done, int total)>& onStep,
                             const std::function<void(int step, const BatchStepReport&)>& onStepEnd = {});

// Of each frame's analysis error (-1 when not solved), the frames whose
// analysis failed or whose error lies above the mean plus three standard
// deviations of the solved frames.
std::vector<std::pair<int, double>> analysisOutliers(const std::vector<std::pair<int, double>>& frameErrors);

// The report as one JSON object.
std::string batchTakeJson(const BatchTakeReport& report);

// The memory a job of the project needs, from its cameras, frame size (read
// from its pictures' files) and frames; 0 when the project cannot be read.
uint64_t estimateBatchJobBytes(const std::string& project);
// What a take costs to run, for the order the takes start in: its memory,
// with the buffers of the tracking workers it may be given, and its
// camera-frames times the pixels of a frame. estimateBatchJobBytes counts
// every core as a tracking worker.
struct BatchTakeCost {
  uint64_t bytes = 0;
  double work = 0;
};
BatchTakeCost estimateBatchTake(const std::string& project, int trackingWorkers);

// The record a completed run leaves beside the project, and whether it
// says that the project as it now is, and the exports as they now are,
// were written by a run of this version with these steps, range, options
// and calibration file.
std::string batchRecordPath(const std::string& project);
bool batchRunRecorded(const std::string& project, const std::string& name, const BatchOptions& options);
bool writeBatchRecord(const std::string& project, const std::string& name, const BatchOptions& options);
// The exports the steps write for the take named name.
std::vector<std::string> batchExportPaths(const std::string& project, const std::string& name,
                                          const BatchOptions& options);

// The hidden temporaries that saves of the project and of its exports
// make (".sample.pvp.XXXXXX", ".XXXXXX-sample.c3d") as they lie now: what a
// job killed while writing leaves, for the parent to remove those that
// were not there when the job started.
std::vector<std::string> batchTemporaries(const std::string& project, const std::string& name,
                                          const BatchOptions& options);

// The message for a job that ended without its report, from its wait
// status: the signal that ended it, by name, or its exit status.
std::string batchJobEndMessage(int waitStatus);
// The default number of jobs: the cores, bounded by the memory available
// over the largest take's need, at least 1 and at most the takes.
int defaultBatchJobs(const std::vector<std::string>& projects);

// The whole program: 0 every take succeeded, 1 some failed, 2 a wrong
// command line or an output that cannot be written, 130 stopped by SIGINT,
// SIGTERM or SIGHUP.
int runBatch(int argc, const char* const* argv);
