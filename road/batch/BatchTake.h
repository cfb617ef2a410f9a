#pragma once
// One take's work in this process: the take opened (with --calibration
// applied), its steps run in order over its range, and what each did.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "road/RoadSteps.h"
#include "setup/MarkerPaths.h"

class HeadlessController;
struct BatchOptions;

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

namespace batch {

double secondsSince(std::chrono::steady_clock::time_point start);
// The text with its line breaks made spaces.
std::string oneLine(std::string s);

// Opens the project as the window does, but without asking an acquisition
// host for the current camera's picture.
bool openWithoutAskingHosts(HeadlessController& c, const std::string& project);
// Opens the take and applies --calibration, as both the run and --check
// do: false with the reasons as "ERROR: " lines among the messages.
bool openBatchTake(HeadlessController& c, const std::string& project, const BatchOptions& options,
                   std::vector<std::string>& messages);
// The frames of the current camera set the steps work on.
road::FrameRange batchTakeFrames(HeadlessController& c, const BatchOptions& options);

}  // namespace batch
