// The batch program: the command line checked, the outputs' folders made,
// --check, and the run itself, which starts the jobs as far as their number
// allows, follows them and writes the summary.
#include "road/Batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/FrameLoad.h"
#include "app/WorkerPool.h"
#include "road/HeadlessController.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

using namespace batch;

namespace {

// Whether a file can be made in the folder: by making one, since only the
// system knows (read-only mounts, quotas, a user's rights as root).
bool folderWritable(const std::string& folder, std::string& why) {
  std::string tmpl = folder + "/.pendravine-batch-check.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) {
    why = strerror(errno);
    return false;
  }
  close(fd);
  unlink(buf.data());
  return true;
}

// The folders and the summary, before the first take: what cannot be
// written stops the run with exit 2.
bool checkOutputs(const BatchOptions& options, std::string& error) {
  for (const auto& folder :
       {std::make_pair(options.outDir, "exports"), std::make_pair(options.logDir, "logs")}) {
    if (folder.first.empty()) continue;
    VtStr why;
    if (options.check && !VtIsDirectory(folder.first.c_str())) {
      // --check makes nothing: the nearest folder that exists must take the
      // new one.
      std::string above = folder.first;
      while (!above.empty() && !VtPathExists(VtStr(above.c_str()))) {
        const VtStr dir = VtDirName(VtStr(above.c_str()));
        above = dir.isNull() || dir.isEmpty() ? std::string(".") : std::string(dir.chars());
        if (above == "." || above == "/") break;
      }
      std::string reason = "Not a directory";
      if (!VtIsDirectory(above.c_str()) || !folderWritable(above, reason)) {
        error = "The folder \"" + folder.first + "\" for the " + folder.second + " cannot be made: " + reason;
        return false;
      }
      continue;
    }
    if (!VtMakeDirectories(VtStr(folder.first.c_str()), &why)) {
      error = "The folder \"" + folder.first + "\" for the " + folder.second +
              " cannot be made: " + (why.chars() ? why.chars() : "");
      return false;
    }
    std::string reason;
    if (!folderWritable(folder.first, reason)) {
      error =
          "The folder \"" + folder.first + "\" for the " + folder.second + " cannot be written: " + reason;
      return false;
    }
  }
  if (!options.summaryPath.empty()) {
    // As its save will: a temporary beside the file its links name, which
    // must be a regular file when it exists.
    VtExceptionHandler handler;
    VtStr replaced;
    const VtStr temp = VtMakeTempBeside(VtStr(options.summaryPath.c_str()), &replaced, handler);
    if (temp.isNull()) {
      error = "The summary \"" + options.summaryPath +
              "\" cannot be written: " + oneLine(handler.toStr().chars() ? handler.toStr().chars() : "");
      return false;
    }
    unlink(temp.chars());
  }
  return true;
}

// --check: each take opened and what its steps need looked at; nothing run.
int checkTakes(std::vector<Take>& takes, const BatchOptions& options) {
  int failing = 0;
  for (Take& t : takes) {
    std::vector<std::string> problems;
    {
      QuietStreams quiet;
      HeadlessController c;
      std::vector<std::string> messages;
      const bool opened = openBatchTake(c, t.project, options, messages);
      for (const std::string& m : messages)
        if (m.compare(0, 7, "ERROR: ") == 0) problems.push_back(m.substr(7));
      if (opened) {
        const road::FrameRange frames = batchTakeFrames(c, options);
        if (frames.first > frames.second) problems.push_back("The range holds no frame of the take.");
        const auto wants = [&](const char* step) {
          return std::find(options.steps.begin(), options.steps.end(), step) != options.steps.end();
        };
        CameraSet* set = c.cameraSets.current;
        if ((wants("generate") || wants("track")) && frames.first <= frames.second) {
          if (!c.hasImages()) {
            problems.push_back("No images to process.");
          } else {
            // Each camera's first picture of the range, as the steps read it.
            for (int i = 0; i < set->cameraCount(); ++i) {
              WorkingImage image;
              const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
              if (!runFrameLoad(c._frameLoadJob(frames.first, set, i), image)) {
                std::string why =
                    VtErrorAddedSince(mark) && VtGlobalExceptionHandler().newestEntry()
                        ? std::string(VtGlobalExceptionHandler().newestEntry()->message().chars())
                        : std::string("its picture cannot be read");
                problems.push_back("camera " + std::to_string(i + 1) + ", frame " +
                                   std::to_string(frames.first) + ": " + oneLine(why));
              }
            }
            VtGlobalExceptionHandler().clear();
          }
        }
        if (wants("analyze") && !c.cameraSets.master)
          problems.push_back("The project has no master camera set to analyse.");
        // A calibrate step before them makes the calibration they need.
        const auto calibratedBefore = [&](const char* step) {
          const auto at = std::find(options.steps.begin(), options.steps.end(), step);
          return std::find(options.steps.begin(), at, "calibrate") != at;
        };
        for (const std::string& step : options.steps) {
          const char* lacking = batchStepLacks(*findBatchStep(step), c);
          if (lacking && !calibratedBefore(step.c_str())) {
            problems.push_back(lacking);
            break;
          }
        }
        if (wants("save")) {
          VtExceptionHandler handler;
          VtStr replaced;
          const VtStr temp = VtMakeTempBeside(VtStr(t.project.c_str()), &replaced, handler);
          if (temp.isNull())
            problems.push_back(
                oneLine(handler.toStr().chars() ? handler.toStr().chars() : "The project cannot be saved."));
          else
            unlink(temp.chars());
        }
      }
    }
    if (problems.empty()) {
      Output::put(stdout, t.name + ": ok (" + t.project + ")\n");
      continue;
    }
    ++failing;
    Output::put(stdout, t.name + ": would fail (" + t.project + ")\n");
    for (const std::string& p : problems) Output::put(stderr, t.name + ": ERROR: " + p + "\n");
  }
  char buf[128];
  snprintf(buf, sizeof buf, "%zu takes checked: %zu ready, %d would fail\n", takes.size(),
           takes.size() - size_t(failing), failing);
  Output::put(stdout, buf);
  return failing > 0 ? 1 : 0;
}

}  // namespace

int runBatch(int argc, const char* const* argv) {
  BatchOptions options;
  std::string error;
  if (parseBatchCommandLine(argc, argv, options, error) != 0) {
    fprintf(stderr, "%s%s\n", batchUsage().c_str(), error.c_str());
    return 2;
  }
  if (options.help) {
    fputs(batchHelp().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    printf("pendravine-batch %s\n", batchVersion());
    return 0;
  }
  // A reader that went away (head) must not end the run: writes to it fail
  // instead, and the summary is still written.
  signal(SIGPIPE, SIG_IGN);
  const std::string duplicate = batchDuplicateProject(options.projects);
  if (!duplicate.empty()) {
    fprintf(stderr, "%s%s Nothing was run.\n", batchUsage().c_str(), duplicate.c_str());
    return 2;
  }
  if (!checkOutputs(options, error)) {
    fprintf(stderr, "%s%s Nothing was run.\n", batchUsage().c_str(), error.c_str());
    return 2;
  }
  const auto startedAt = std::chrono::system_clock::now();
  options.terminal = isatty(1) != 0;
  std::vector<Take> takes;
  const std::vector<std::string> names = batchTakeNames(options.projects);
  for (size_t i = 0; i < options.projects.size(); ++i) {
    Take t;
    t.project = options.projects[i];
    t.name = names[i];
    takes.push_back(t);
  }
  for (const Take& t : takes) {
    // A log is a file the run makes: what was planted at its path stops
    // the run before the first take, as an output that cannot be written.
    const std::string log = options.logDir.empty() ? "" : options.logDir + "/" + t.name + ".log";
    const std::string why = log.empty() ? "" : notALog(log);
    if (!why.empty()) {
      fprintf(stderr, "%sThe log \"%s\" cannot be written: %s. Nothing was run.\n", batchUsage().c_str(),
              log.c_str(), why.c_str());
      return 2;
    }
  }
  if (options.check) return checkTakes(takes, options);
  {
    // Each take's cost: its memory bounds the jobs, its work the order.
    QuietStreams quiet;
    for (Take& t : takes) t.cost = estimateBatchTake(t.project, WorkerPool::coreCount());
  }
  uint64_t need = 0;
  for (const Take& t : takes) need = std::max(need, t.cost.bytes);
  const int jobs = options.jobs > 0 ? options.jobs : jobsFor(need, takes.size());
  // The cores a running take may track with, kept in memory every job
  // shares: as takes end, those left use the cores they leave.
  auto* share = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (share == MAP_FAILED) share = nullptr;
  if (share) new (share) std::atomic<int>(1);
  const long cores = coreCount();
  const char* fixed = getenv("PV_BATCH_TAKE_THREADS");  // for measuring one thread a take against this
  const int fixedThreads = fixed && atoi(fixed) > 0 ? atoi(fixed) : 0;
  options.trackingWorkers = fixedThreads > 0 ? fixedThreads : int(std::max<long>(1, cores / jobs));
  options.workerShare = fixedThreads > 0 ? nullptr : share;
  // The longest takes first, so that the short ones fill in beside them.
  std::vector<size_t> order(takes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return takes[a].cost.work > takes[b].cost.work; });
  const auto started = std::chrono::steady_clock::now();
  installStopHandlers();
  Display display(options, takes);
  size_t next = 0;
  int running = 0;
  bool forwarded = false;
  const auto shareCores = [&] {
    if (share) share->store(int(std::max<long>(1, cores / std::max(1, running))));
  };
  while (true) {
    while (!gStop && running < jobs && next < takes.size()) {
      Take& t = takes[order[next++]];
      if (options.resume && batchRunRecorded(t.project, t.name, options)) {
        t.finished = true;
        t.skipped = true;
        t.status = 0;
        BatchTakeReport r;
        r.project = t.project;
        r.name = t.name;
        r.ok = true;
        r.skipped = true;
        t.json = batchTakeJson(r);
        display.line(t.name + ": skipped, saved by a completed run of these steps");
        continue;
      }
      ++running;
      shareCores();
      if (!startTake(t, options)) {
        --running;
        display.error(t.name + ": ERROR: The job could not be started: " + strerror(errno) + ".");
        t.finished = true;
        t.status = 1;
      }
    }
    shareCores();
    if (running == 0) break;
    if (gStop && !forwarded) {
      // Ctrl-C reaches the jobs with the terminal's group; SIGTERM and
      // SIGHUP are passed on.
      for (Take& t : takes)
        if (t.pid > 0 && !t.finished) kill(t.pid, SIGTERM);
      forwarded = true;
    }
    std::vector<pollfd> fds;
    std::vector<Take*> owners;
    for (Take& t : takes)
      if (t.fd >= 0) {
        fds.push_back(pollfd{t.fd, POLLIN, 0});
        owners.push_back(&t);
      }
    const int ready = poll(fds.data(), nfds_t(fds.size()), 100);
    if (ready > 0) {
      for (size_t k = 0; k < fds.size(); ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Take& t = *owners[k];
        char buf[65536];
        const ssize_t n = read(t.fd, buf, sizeof buf);
        if (n > 0) {
          t.buffer.append(buf, size_t(n));
          for (size_t end; (end = t.buffer.find('\n')) != std::string::npos;) {
            handleLine(t, t.buffer.substr(0, end), options, display);
            t.buffer.erase(0, end + 1);
          }
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        int raw = 0;
        while (waitpid(t.pid, &raw, 0) < 0 && errno == EINTR) {
        }
        finishTake(t, raw, options, display);
        --running;
      }
    }
    display.redraw();
  }
  display.done();
  int done = 0, failed = 0, stopped = 0, skipped = 0, partial = 0;
  for (const Take& t : takes) {
    if (!t.finished) continue;
    if (t.skipped)
      ++skipped;
    else if (t.status == 0 && t.partial)
      ++partial;
    else if (t.status == 0)
      ++done;
    else if (t.status == 130)
      ++stopped;
    else
      ++failed;
  }
  bool outputLost = false;
  for (const Take& t : takes)
    if (!t.logError.empty()) {
      fprintf(stderr, "Unable to write the log \"%s\": %s\n", t.logPath.c_str(), t.logError.c_str());
      outputLost = true;
    }
  const double seconds = secondsSince(started);
  const size_t notRun = takes.size() - size_t(done + partial + failed + stopped + skipped);
  char buf[256];
  snprintf(buf, sizeof buf, "%zu takes: %d done, %d failed", takes.size(), done, failed);
  // Takes done only in part are counted apart from the clean ones.
  if (partial > 0)
    snprintf(buf, sizeof buf, "%zu takes: %d done, %d done in part, %d failed", takes.size(), done, partial,
             failed);
  std::string summaryLine = buf;
  if (skipped > 0) summaryLine += ", " + std::to_string(skipped) + " skipped";
  // A take stopped by a signal of its own did not finish either.
  if (gStop || stopped > 0)
    summaryLine += ", " + std::to_string(size_t(stopped) + (gStop ? notRun : 0)) + " stopped";
  snprintf(buf, sizeof buf, ", %.2f s with %d jobs\n", seconds, jobs);
  Output::put(stdout, summaryLine + buf);
  if (share) munmap(share, sizeof(std::atomic<int>));
  if (!options.summaryPath.empty()) {
    std::vector<std::string> takeJsons;
    for (const Take& t : takes) takeJsons.push_back(t.json);
    RunFigures figures;
    figures.done = done;
    figures.failed = failed;
    figures.partial = partial;
    figures.stopped = size_t(stopped) + (gStop ? notRun : 0);
    figures.skipped = skipped;
    figures.jobs = jobs;
    figures.seconds = seconds;
    const std::string json = runSummaryJson(argc, argv, startedAt, takeJsons, figures);
    std::string why;
    if (!writeSummary(options.summaryPath, json, why)) {
      fprintf(stderr, "Unable to write the summary \"%s\": %s\n", options.summaryPath.c_str(), why.c_str());
      outputLost = true;
    }
  }
  if (gStop) return 130;
  // An output that cannot be written is a 2 whatever the takes did.
  if (outputLost) return 2;
  return failed > 0 || stopped > 0 ? 1 : 0;
}
