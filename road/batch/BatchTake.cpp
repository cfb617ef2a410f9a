// One take's work: opening it as the window does, the steps run one after
// the other with their messages gathered, and the standing of a solved
// range at the end.
#include "road/batch/BatchTake.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>

#include "app/FrameFailures.h"
#include "app/FrameLoad.h"
#include "capture/VhCalibrationData.h"
#include "road/CameraCalibrationSteps.h"
#include "road/HeadlessController.h"
#include "road/TakeStanding.h"
#include "road/batch/BatchCommandLine.h"
#include "road/batch/BatchSteps.h"
#include "toolkit/VtExceptionHandler.h"

namespace batch {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string oneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

}  // namespace batch

namespace {

bool anyError(const std::vector<std::string>& messages) {
  for (const std::string& m : messages)
    if (m.compare(0, 7, "ERROR: ") == 0) return true;
  return false;
}

// Why a file cannot be read, in the system's words, or empty.
std::string unreadable(const std::string& path) {
  if (access(path.c_str(), R_OK) == 0) return "";
  return strerror(errno);
}

void takeAll(HeadlessController& c, std::vector<std::string>& out) {
  // What is still pending on the chain belongs to the step too.
  if (VtGlobalExceptionHandler().hasMessages()) c.reportPendingError();
  for (std::string& m : c.takeMessages()) out.push_back(std::move(m));
}

}  // namespace

namespace batch {

// Opens the project as the window does, but without asking an acquisition
// host for the current camera's picture: the steps ask it, once each, and a
// silent host costs its whole deadline each time it is asked.
bool openWithoutAskingHosts(HeadlessController& c, const std::string& project) {
  c.picturesHeld = true;
  const bool opened = c.openProject(project.c_str());
  c.picturesHeld = false;
  CameraSet* set = c.cameraSets.current;
  if (opened && set && set->currentCamera >= 0 &&
      c._frameLoadJob(set->currentFrame, set, set->currentCamera).source != FrameLoadJob::kHostChannel) {
    // The picture the opening shows; a frame that does not load is the
    // steps' to report, as it was before.
    FrameFailureRun quiet(c.frameFailures);
    c._updateBackgroundImage();
    VtExceptionHandler dropped;
    quiet.finish(dropped);
  }
  return opened;
}

// Opens the take and applies --calibration, as both the run and --check
// do, so that both give one reason for one fault: false with the reasons
// as "ERROR: " lines among the messages.
bool openBatchTake(HeadlessController& c, const std::string& project, const BatchOptions& options,
                   std::vector<std::string>& messages) {
  VtGlobalExceptionHandler().clear();
  const bool opened = openWithoutAskingHosts(c, project);
  takeAll(c, messages);
  // A take that lacks a file it names is not worked on: a save would drop
  // the file from the project.
  for (const std::string& m : c.unloadedReferenceMessages()) messages.push_back("ERROR: " + m);
  if (!opened || !c.cameraSets.current || anyError(messages)) {
    if (!anyError(messages)) {
      const std::string why = unreadable(project);
      messages.push_back("ERROR: The project could not be opened" + (why.empty() ? "" : ": " + why) + ".");
    }
    return false;
  }
  if (options.calibrationPath.empty()) return true;
  // The day's calibration for every take, before any step, as File > Open
  // Calibration installs one: either layout, by its content, and refused
  // unless it fits the take.
  VtGlobalExceptionHandler().clear();
  VhCalibrationData data;
  std::vector<std::string> notes;
  const bool applied = road::readFittingCalibration(c, options.calibrationPath.c_str(), data, notes) &&
                       c.cameraSets.combined.distributeCalibration(data) &&
                       !VtGlobalExceptionHandler().hasError();
  for (const std::string& n : notes) messages.push_back("NOTE: " + n);
  takeAll(c, messages);
  if (applied) return true;
  const std::string why = unreadable(options.calibrationPath);
  messages.push_back("ERROR: The calibration '" + options.calibrationPath + "' could not be applied" +
                     (why.empty() ? "" : ": " + why) + ".");
  return false;
}

// The frames of the current camera set the steps work on.
road::FrameRange batchTakeFrames(HeadlessController& c, const BatchOptions& options) {
  road::FrameRange frames = c._cameraSetFrameRange(c.cameraSets.current);
  if (options.hasRange) {
    frames.first = std::max(frames.first, options.first);
    frames.second = std::min(frames.second, options.last);
  }
  return frames;
}

}  // namespace batch

using batch::batchTakeFrames;
using batch::openBatchTake;
using batch::secondsSince;

std::vector<std::pair<int, double>> analysisOutliers(const std::vector<std::pair<int, double>>& errors) {
  double sum = 0, squares = 0;
  int solved = 0;
  for (const auto& fe : errors)
    if (fe.second >= 0) {
      sum += fe.second;
      squares += fe.second * fe.second;
      ++solved;
    }
  const double mean = solved > 0 ? sum / solved : 0;
  const double sd =
      solved > 1 ? std::sqrt(std::max(0.0, (squares - solved * mean * mean) / (solved - 1))) : 0;
  std::vector<std::pair<int, double>> out;
  for (const auto& fe : errors)
    if (fe.second < 0 || (solved > 1 && fe.second > mean + 3 * sd)) out.push_back(fe);
  return out;
}

// After a take whose steps solved its range: the frames solved, the labels
// and ghosts, and what was left unsolved or unlabelled, named.
static void reportStanding(HeadlessController& c, road::FrameRange frames, BatchTakeReport& report) {
  const BatchStepReport* solving = nullptr;
  for (const BatchStepReport& s : report.steps)
    if (s.step == "analyze" || s.step == "label") solving = &s;
  if (!solving) return;
  const road::TakeStanding standing = road::takeStanding(c, frames, solving->result.frameErrors);
  report.solvedRange = true;
  report.partial = standing.partial();
  report.framesSolved = standing.solved;
  report.rangeFrames = standing.frames;
  report.labels = standing.labels;
  report.ghosts = standing.ghosts;
  report.messages.push_back("NOTE: " + standing.summary());
  for (const std::string& f : standing.unsolvedFrames)
    report.messages.push_back("WARNING: not solved: frames " + f);
  for (const std::string& m : standing.unlabelledMarkers)
    report.messages.push_back("WARNING: no label: " + m);
}

BatchTakeReport runBatchTake(const std::string& project, const std::string& name, const BatchOptions& options,
                             const volatile sig_atomic_t* stop,
                             const std::function<void(int step, int done, int total)>& onStep,
                             const std::function<void(int step, const BatchStepReport&)>& onStepEnd) {
  const auto started = std::chrono::steady_clock::now();
  BatchTakeReport report;
  report.project = project;
  report.name = name;
  HeadlessController c;
  if (!openBatchTake(c, project, options, report.messages)) {
    report.seconds = secondsSince(started);
    return report;
  }
  const road::FrameRange frames = batchTakeFrames(c, options);
  if (frames.first > frames.second) {
    report.messages.push_back("ERROR: The range holds no frame of the take.");
    report.seconds = secondsSince(started);
    return report;
  }
  c.trackingWorkers =
      options.workerShare ? std::max(1, options.workerShare->load()) : options.trackingWorkers;
  report.trackingWorkers = c.trackingWorkers;
  // The range commands work on the marks, as the operator sets them.
  c.workOnFrames(frames.first, frames.second);
  if (onStepEnd) {
    // What the opening said comes before the steps' lines.
    BatchStepReport opening;
    opening.messages = report.messages;
    onStepEnd(-1, opening);
  }
  bool ok = true;
  for (size_t i = 0; i < options.steps.size() && ok; ++i) {
    if (stop && *stop) {
      report.stopped = true;
      break;
    }
    const BatchStep* step = findBatchStep(options.steps[i]);
    report.steps.emplace_back();
    BatchStepReport& s = report.steps.back();
    s.step = step->name;
    const auto stepStarted = std::chrono::steady_clock::now();
    if (onStep) onStep(int(i), -1, 0);
    BatchStepContext context{c,
                             options,
                             name,
                             frames,
                             [&](const road::Tick& tick) {
                               // Takes that ended leave their cores to those still running.
                               if (options.workerShare)
                                 c.trackingWorkers = std::max(1, options.workerShare->load());
                               report.trackingWorkers = std::max(report.trackingWorkers, c.trackingWorkers);
                               if (onStep) onStep(int(i), tick.done, tick.total);
                               return !(stop && *stop);
                             },
                             s};
    s.ok = runBatchStep(*step, context);
    for (const std::string& shortfall : s.result.shortfalls) s.messages.push_back("WARNING: " + shortfall);
    std::istringstream warned(s.result.warning);
    for (std::string line; std::getline(warned, line);)
      if (!line.empty()) s.messages.push_back("WARNING: " + line);
    takeAll(c, s.messages);
    if (anyError(s.messages)) s.ok = false;
    s.seconds = secondsSince(stepStarted);
    s.outliers = analysisOutliers(s.result.frameErrors);
    if (s.result.stopped) report.stopped = true;
    if (onStep) onStep(int(i), INT_MAX, 0);
    if (onStepEnd) onStepEnd(int(i), s);
    ok = s.ok && !report.stopped;
  }
  report.ok = ok && !report.stopped;
  if (report.ok) reportStanding(c, frames, report);
  report.seconds = secondsSince(started);
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) == 0) report.peakKiB = usage.ru_maxrss;
  return report;
}
