#pragma once
// The batch program's command line: its options, their parsing, the usage
// line, --help and the version.
#include <atomic>
#include <string>
#include <vector>

#include "setup/MarkerPaths.h"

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
