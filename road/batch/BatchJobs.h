#pragma once
// The jobs: each take run in a process of its own that reports to the
// parent through a pipe, the stop signals, and what a killed job leaves.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "road/batch/BatchCost.h"

struct BatchOptions;

// The hidden temporaries that saves of the project and of its exports
// make (".sample.pvp.XXXXXX", ".XXXXXX-sample.c3d") as they lie now: what a
// job killed while writing leaves, for the parent to remove those that
// were not there when the job started.
std::vector<std::string> batchTemporaries(const std::string& project, const std::string& name,
                                          const BatchOptions& options);

// The message for a job that ended without its report, from its wait
// status: the signal that ended it, by name, or its exit status.
std::string batchJobEndMessage(int waitStatus);

namespace batch {

class Display;

// Set by SIGINT, SIGTERM or SIGHUP: the run stops after each take's frame.
extern volatile sig_atomic_t gStop;
extern volatile sig_atomic_t gStopSignal;
void installStopHandlers();

// A take of the run and its job, as the parent follows it.
struct Take {
  std::string project;
  std::string name;
  BatchTakeCost cost;
  pid_t pid = -1;
  int fd = -1;
  std::string buffer;
  std::string json;
  std::vector<std::string> messages;
  std::string step;
  int done = 0;
  int total = 0;
  // The step's progress last written as a line (outside a terminal).
  int reportedTenth = 0;
  std::chrono::steady_clock::time_point lineWritten;
  std::chrono::steady_clock::time_point stepStarted;
  std::chrono::steady_clock::time_point started;
  std::set<std::string> temporariesBefore;
  FILE* log = nullptr;
  std::string logPath;
  // Why the log could not be written, once it could not.
  std::string logError;
  bool finished = false;
  bool skipped = false;
  bool partial = false;  // done, with frames not solved or markers not labelled
  int status = 1;
};

// Forks the take's job; false when no process could be made.
bool startTake(Take& take, const BatchOptions& options);
// The job has ended with the wait status raw: its lines, its log and, when
// it died before it reported, a report of its end.
void finishTake(Take& take, int raw, const BatchOptions& options, Display& display);

}  // namespace batch
