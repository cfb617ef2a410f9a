// The jobs and their processes: the child that runs one take and tells the
// parent how it goes, one line each, the parent's start and end of a job,
// and the temporaries a killed job leaves.
#include "road/batch/BatchJobs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "road/batch/BatchCommandLine.h"
#include "road/batch/BatchNames.h"
#include "road/batch/BatchProgress.h"
#include "road/batch/BatchResume.h"
#include "road/batch/BatchSummary.h"
#include "road/batch/BatchTake.h"
#include "toolkit/VtCrashHandler.h"
#include "toolkit/VtPath.h"

using batch::folderOf;

namespace {

// A save's hidden temporary of the file named base: "." base "." and six
// characters, or "." six characters "-" base.
bool isTemporaryOf(const std::string& entry, const std::string& base) {
  if (entry.size() == base.size() + 8 && entry[0] == '.' && entry.compare(1, base.size(), base) == 0 &&
      entry[base.size() + 1] == '.')
    return true;
  return entry.size() == base.size() + 8 && entry[0] == '.' && entry[7] == '-' &&
         entry.compare(8, std::string::npos, base) == 0;
}

void temporariesIn(const std::string& folder, const std::vector<std::string>& bases,
                   std::vector<std::string>& out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() < 8 || entry[0] != '.') continue;
    for (const std::string& base : bases)
      if (isTemporaryOf(entry, base)) {
        out.push_back(folder + "/" + entry);
        break;
      }
  }
  closedir(d);
}

}  // namespace

std::vector<std::string> batchTemporaries(const std::string& project, const std::string& name,
                                          const BatchOptions& options) {
  std::vector<std::string> out;
  // The project's save replaces the file its links name.
  const VtStr followed = VtFollowLinks(VtStr(project.c_str()));
  const std::string real = followed.isNull() ? project : std::string(followed.chars());
  const VtStr base = VtBaseName(VtStr(real.c_str()));
  temporariesIn(
      folderOf(real),
      {base.chars() ? base.chars() : "", VtBaseName(VtStr(batchRecordPath(project).c_str())).chars()}, out);
  std::vector<std::string> exports;
  for (const char* ext : {".markers", ".cal", ".c3d", ".trc", ".bvh", ".asf", ".amc", ".htr"})
    exports.push_back(name + ext);
  temporariesIn(!options.outDir.empty() ? options.outDir : folderOf(project), exports, out);
  std::sort(out.begin(), out.end());
  return out;
}

std::string batchJobEndMessage(int raw) {
  if (WIFSIGNALED(raw)) {
    const int sig = WTERMSIG(raw);
    const char* abbrev = sigabbrev_np(sig);
    const char* text = strsignal(sig);
    return "The job was ended by signal " + std::to_string(sig) + " (" +
           (abbrev ? "SIG" + std::string(abbrev) : "?") + (text ? ": " + std::string(text) : "") +
           ") before it reported.";
  }
  if (WIFEXITED(raw))
    return "The job ended without a report (exit status " + std::to_string(WEXITSTATUS(raw)) + ").";
  return "The job ended without a report.";
}

namespace batch {

volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gStopSignal = 0;

void onStopSignal(int signal) {
  gStop = 1;
  gStopSignal = signal;
}

void installStopHandlers() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // A closed terminal stops the run as SIGTERM does.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  VtIgnoreFileSizeSignal();
}

}  // namespace batch

namespace {

using batch::gStop;
using batch::installStopHandlers;
using batch::oneLine;

void writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= size_t(n);
  }
}

std::string stepEndLine(int step, const BatchStepReport& s) {
  char line[128];
  snprintf(line, sizeof line, "E %d %d %d %.3f %d\n", step, s.ok ? 1 : 0, s.result.frames, s.seconds,
           s.result.stopped ? 1 : 0);
  return line;
}

// The child: runs its take and tells the parent on fd how it goes, one
// line each: "S step", "P step done total", "M message", "E step ok frames
// seconds stopped" as each step ends, "J json" at the end. Exit 0 done, 1
// failed, 130 stopped.
int runChild(const std::string& project, const std::string& name, const BatchOptions& options, int fd) {
  installStopHandlers();
  // The controller's traces would cover the progress: they go nowhere.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  auto lastSent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  size_t openingSent = 0;
  const BatchTakeReport report = runBatchTake(
      project, name, options, &gStop,
      [&](int step, int done, int total) {
        if (done < 0) {
          writeAll(fd, "S " + std::to_string(step) + "\n");
          return;
        }
        if (done == INT_MAX) return;
        // At most 20 reports a second: the parent redraws no faster.
        const auto now = std::chrono::steady_clock::now();
        if (done < total && now - lastSent < std::chrono::milliseconds(50)) return;
        lastSent = now;
        writeAll(fd, "P " + std::to_string(step) + " " + std::to_string(done) + " " + std::to_string(total) +
                         "\n");
      },
      [&](int step, const BatchStepReport& s) {
        if (step < 0) {
          for (const std::string& m : s.messages) writeAll(fd, "M " + oneLine(m) + "\n");
          openingSent = s.messages.size();
          return;
        }
        for (const std::string& m : s.messages) writeAll(fd, "M " + s.step + ": " + oneLine(m) + "\n");
        writeAll(fd, stepEndLine(step, s));
      });
  for (size_t i = openingSent; i < report.messages.size(); ++i)
    writeAll(fd, "M " + oneLine(report.messages[i]) + "\n");
  writeAll(fd, "J " + batchTakeJson(report) + "\n");
  if (report.stopped) return 130;
  if (report.ok) writeBatchRecord(project, name, options);
  return report.ok ? 0 : 1;
}

}  // namespace

namespace batch {

bool startTake(Take& take, const BatchOptions& options) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::vector<std::string> before = batchTemporaries(take.project, take.name, options);
  take.temporariesBefore = std::set<std::string>(before.begin(), before.end());
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    // The child's own writes to a closed pipe end it as they would anyway.
    signal(SIGPIPE, SIG_DFL);
    _exit(runChild(take.project, take.name, options, fds[1]));
  }
  close(fds[1]);
  take.pid = pid;
  take.fd = fds[0];
  take.started = std::chrono::steady_clock::now();
  take.stepStarted = take.started;
  take.lineWritten = take.started;
  if (!options.logDir.empty()) {
    take.logPath = options.logDir + "/" + take.name + ".log";
    take.log = openLog(take.logPath, take.logError);
  }
  return true;
}

void finishTake(Take& take, int raw, const BatchOptions& options, Display& display) {
  take.finished = true;
  take.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 1;
  close(take.fd);
  take.fd = -1;
  char buf[256];
  const int status = take.status;
  // A take done only in part says so in its report.
  take.partial = status == 0 && take.json.find("\"partial\":true") != std::string::npos;
  const char* how = take.partial    ? "done in part"
                    : status == 0   ? "done"
                    : status == 130 ? "stopped"
                                    : "FAILED";
  snprintf(buf, sizeof buf, "%s: %s in %.2f s", take.name.c_str(), how, secondsSince(take.started));
  display.line(buf);
  logLine(take, buf);
  for (const std::string& m : take.messages) display.error(take.name + ": " + m);
  if (take.json.empty() || WIFSIGNALED(raw)) {
    // The job died before it could report, perhaps while writing: what its
    // saves left half-written goes.
    for (const std::string& t : batchTemporaries(take.project, take.name, options))
      if (!take.temporariesBefore.count(t)) unlink(t.c_str());
  }
  if (take.json.empty()) {
    BatchTakeReport lost;
    lost.project = take.project;
    lost.name = take.name;
    lost.messages.push_back("ERROR: " + batchJobEndMessage(raw));
    take.json = batchTakeJson(lost);
    take.status = status == 0 || status == 130 ? 1 : status;
    display.error(take.name + ": " + lost.messages.back());
    logLine(take, take.name + ": " + lost.messages.back());
  }
  if (take.log) {
    if (fclose(take.log) != 0 && take.logError.empty()) take.logError = strerror(errno);
    take.log = nullptr;
  }
}

}  // namespace batch
