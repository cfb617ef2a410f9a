#include "road/Batch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "mainwindow/export/TakeExports.h"
#include "road/HeadlessController.h"
#include "toolkit/VtCrashHandler.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool fail(BatchStepContext& c, const std::string& message) {
  c.report.messages.push_back("ERROR: " + message);
  return false;
}

std::string frameText(int frame) { return std::to_string(frame); }

// ---- The steps ----

bool runGenerate(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  if (!w.hasImages()) return fail(c, "No images to process.");
  // As the menu does once the operator agrees: a run again starts from the
  // pictures, not from what the last run found.
  c.report.result =
      road::generateRawData(w, c.frames, w.processingOperation, c.progress, !c.options.keepRawData);
  return true;
}

bool runIdFromMotion(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  c.report.result = road::idFromMotion(w, c.frames.first, c.progress);
  if (c.report.result.ids == 0)
    return fail(c, "Id From Motion identified no glob on frame " + frameText(c.frames.first) +
                       ": it needs the motion there, a calibration and the frame's globs.");
  return true;
}

bool firstFrameIdentified(BatchStepContext& c, const road::Result& result) {
  if (result.frames > 0 || result.stopped || c.frames.first >= c.frames.second) return true;
  return fail(c, "No glob of frame " + frameText(c.frames.first) +
                     " is identified in any camera, or none could be carried to the next frame.");
}

bool runAutoId(BatchStepContext& c) {
  c.report.result = road::autoIdForward(c.controller, c.frames, c.progress);
  return firstFrameIdentified(c, c.report.result);
}

bool runTrack(BatchStepContext& c) {
  c.report.result = road::trackForward(c.controller, c.frames, c.progress);
  return firstFrameIdentified(c, c.report.result);
}

bool runAnalyze(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  if (!w.cameraSets.master) return fail(c, "The project has no master camera set to analyse.");
  const VtNullable<road::FrameRange> range = w._masterMarkedRange();
  c.report.result =
      road::analyzeRange(w, range.isNull() ? road::FrameRange(1, 0) : range.value(), c.progress);
  const road::Result& r = c.report.result;
  if (r.solved == 0 && !r.stopped)
    return fail(c, r.unidentified == r.frames && r.frames > 0
                       ? "No frame of the range was solved: no frame has an identified glob (id-from-motion, "
                         "auto-id or track identify them)."
                       : "No frame of the range was solved.");
  return true;
}

bool runSave(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  if (road::saveProject(w, w.projectPath)) return true;
  w.reportPendingError();
  return false;
}

// The exports: a file named after the take in --out DIR. A progress that
// stops them fails the export with its own message: that is a stop.
bool exported(BatchStepContext& c, bool written) {
  HeadlessController& w = c.controller;
  if (written) return true;
  if (VtGlobalExceptionHandler().hasMessages() &&
      VtGlobalExceptionHandler().newestEntry()->message() == VtStr(kExportStoppedMessage)) {
    VtGlobalExceptionHandler().clear();
    c.report.result.stopped = true;
    return true;
  }
  w.reportPendingError();
  return false;
}

ExportProgress exportProgress(BatchStepContext& c) {
  return [&c](int done, int total) {
    road::Tick t;
    t.done = done;
    t.total = total;
    c.report.result.frames = done;
    return !c.progress || c.progress(t);
  };
}

bool runExportMarkers(BatchStepContext& c) {
  return exported(c,
                  road::exportMarkerPaths(c.controller, c.outputPath(".markers").c_str(), exportProgress(c)));
}

bool runExportCalibration(BatchStepContext& c) {
  if (c.controller.cameraSets.combined.merged.isEmpty())
    return fail(c, "The current project has no calibration.");
  return exported(c, c.controller.writeCalibration(c.outputPath(".cal").c_str()));
}

bool runExportC3d(BatchStepContext& c) {
  return exported(c, exportMarkerPathsC3D(c.controller, c.outputPath(".c3d").c_str(), exportProgress(c)));
}

bool runExportTrc(BatchStepContext& c) {
  return exported(c, exportMarkerPathsTRC(c.controller, c.outputPath(".trc").c_str(), exportProgress(c)));
}

bool exportMotion(BatchStepContext& c, MotionExportFormat format, const char* extension) {
  return exported(
      c, exportSolvedMotion(c.controller, format, c.outputPath(extension).c_str(), exportProgress(c)));
}

bool runExportBvh(BatchStepContext& c) { return exportMotion(c, MotionExportFormat::Bvh, ".bvh"); }
bool runExportAsf(BatchStepContext& c) { return exportMotion(c, MotionExportFormat::AsfAmc, ".asf"); }
bool runExportHtr(BatchStepContext& c) { return exportMotion(c, MotionExportFormat::Htr, ".htr"); }

}  // namespace

const std::vector<BatchStep>& batchSteps() {
  static const std::vector<BatchStep> steps = {
      {"generate",
       "the camera pictures of the range (the camera set's images, movie or take channels) and each camera's "
       "marker and background colours",
       &runGenerate},
      {"id-from-motion",
       "globs on the range's first frame (generate, or raw data in the project), a motion frame there and a "
       "calibration",
       &runIdFromMotion},
      {"auto-id",
       "identified globs on the range's first frame (id-from-motion, or ids in the project) and globs "
       "on the frames after it",
       &runAutoId},
      {"track", "identified globs on the range's first frame and the camera pictures of the range",
       &runTrack},
      {"analyze", "a master camera set, the problem and body definitions, a calibration and identified globs",
       &runAnalyze},
      {"save", "nothing: the project file is written over itself (a temporary file, then renamed)", &runSave},
      {"export-markers",
       "a master camera set, a calibration and identified globs: the raw 3-D marker paths as Tovera marker "
       "paths, <name>.markers",
       &runExportMarkers},
      {"export-calibration", "a calibration: the merged calibration of every camera set, <name>.cal",
       &runExportCalibration},
      {"export-c3d", "as export-markers: the raw 3-D marker paths as C3D, <name>.c3d", &runExportC3d},
      {"export-trc", "as export-markers: the raw 3-D marker paths as TRC, <name>.trc", &runExportTrc},
      {"export-bvh", "a solved motion (analyze) and a graphic model: the motion as BVH, <name>.bvh",
       &runExportBvh},
      {"export-asf",
       "as export-bvh: the skeleton as ASF, <name>.asf, and the motion as AMC beside it, <name>.amc",
       &runExportAsf},
      {"export-htr", "as export-bvh: the motion as HTR, <name>.htr", &runExportHtr},
  };
  return steps;
}

const BatchStep* findBatchStep(const std::string& name) {
  for (const BatchStep& s : batchSteps())
    if (name == s.name) return &s;
  return nullptr;
}

std::string BatchStepContext::outputPath(const char* extension) const {
  const std::string folder =
      !options.outDir.empty() ? options.outDir : std::string(VtDirName(controller.projectPath).chars());
  return (folder.empty() ? std::string(".") : folder) + "/" + name + extension;
}

// ---- The command line ----

namespace {

bool parseWhole(const std::string& text, int& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  out = int(v);
  return true;
}

// FIRST-LAST, both whole numbers, FIRST not after LAST.
bool parseRange(const std::string& text, int& first, int& last) {
  const size_t dash = text.find('-', 1);
  if (dash == std::string::npos) return false;
  return parseWhole(text.substr(0, dash), first) && parseWhole(text.substr(dash + 1), last) && first <= last;
}

}  // namespace

std::string batchUsage() {
  return "Usage: pendravine-batch [--steps STEP,...] [--range FIRST-LAST] [--jobs N] [--out DIR] "
         "[--summary FILE.json] PROJECT...\n";
}

std::string batchHelp() {
  std::string text = batchUsage();
  text +=
      "\nRuns the steps of the road on every project (a take), each in a process of its own, up to N at "
      "once,\n"
      "without a display. Each step takes its settings from the project, as the menus do.\n\n"
      "  --steps STEP,...    the steps, in order (default "
      "generate,id-from-motion,auto-id,track,analyze,save)\n"
      "  --range FIRST-LAST  the frames the steps before the exports work on (default: the current camera\n"
      "                      set's frames); the exports write every frame the take has\n"
      "  --jobs N            takes at once (default: the cores, as far as the memory the takes need allows)\n"
      "  --out DIR           where the exports go, named after each project (default: its own folder)\n"
      "  --summary FILE      each take's steps, frames, times, results and messages as JSON\n"
      "  --keep-raw-data     generate adds its globs to the range's raw data instead of\n"
      "                      replacing the range's globs and ids\n\n"
      "Steps, and what each needs from the project:\n";
  size_t column = 0;
  for (const BatchStep& s : batchSteps()) column = std::max(column, strlen(s.name) + 4);
  for (const BatchStep& s : batchSteps()) {
    // The needs wrapped at 80 columns beside the step's name.
    std::string line = "  " + std::string(s.name);
    line.resize(column, ' ');
    std::istringstream words(s.needs);
    for (std::string word; words >> word;) {
      if (line.size() + 1 + word.size() > 80 && line.size() > column) {
        text += line + "\n";
        line = std::string(column, ' ');
      }
      line += (line.size() > column ? " " : "") + word;
    }
    text += line + "\n";
  }
  text +=
      "\nauto-id and track start, in every camera, from the globs identified on the range's first frame; "
      "track\n"
      "replaces the globs those ids already have further on. A step that fails ends its take; the others go "
      "on.\n"
      "Ctrl-C (SIGINT) or SIGTERM stops every take after its current frame; nothing is saved half-done.\n"
      "Exit status: 0 every take succeeded, 1 some failed, 2 a wrong command line, 130 stopped.\n";
  return text;
}

int parseBatchCommandLine(int argc, const char* const* argv, BatchOptions& options, std::string& error) {
  options = BatchOptions();
  options.steps = {"generate", "id-from-motion", "auto-id", "track", "analyze", "save"};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value.";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--steps") {
      if (!value(v)) return 2;
      options.steps.clear();
      std::stringstream list(v);
      for (std::string name; std::getline(list, name, ',');) {
        if (!findBatchStep(name)) {
          error = "Unknown step '" + name + "'.";
          return 2;
        }
        options.steps.push_back(name);
      }
      if (options.steps.empty()) {
        error = "--steps needs at least one step.";
        return 2;
      }
    } else if (arg == "--range") {
      if (!value(v)) return 2;
      if (!parseRange(v, options.first, options.last)) {
        error = "--range needs FIRST-LAST, two whole numbers, FIRST not after LAST.";
        return 2;
      }
      options.hasRange = true;
    } else if (arg == "--jobs") {
      if (!value(v)) return 2;
      if (!parseWhole(v, options.jobs) || options.jobs < 1) {
        error = "--jobs needs a whole number of at least 1.";
        return 2;
      }
    } else if (arg == "--out") {
      if (!value(options.outDir)) return 2;
    } else if (arg == "--summary") {
      if (!value(options.summaryPath)) return 2;
    } else if (arg == "--keep-raw-data") {
      options.keepRawData = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "Unknown option '" + arg + "'.";
      return 2;
    } else {
      options.projects.push_back(arg);
    }
  }
  if (!options.help && options.projects.empty()) {
    error = "No project to process.";
    return 2;
  }
  return 0;
}

std::vector<std::string> batchTakeNames(const std::vector<std::string>& projects) {
  std::vector<std::string> names;
  std::map<std::string, int> uses;
  for (const std::string& p : projects) {
    VtStr dir, base, ext;
    VtSplitPath(VtStr(p.c_str()), &dir, &base, &ext);
    names.push_back(base.chars() ? base.chars() : "take");
    ++uses[names.back()];
  }
  for (size_t i = 0; i < projects.size(); ++i) {
    if (uses[names[i]] < 2) continue;
    const VtStr folder = VtBaseName(VtDirName(VtAbsolutePath(VtStr(projects[i].c_str()))));
    names[i] = std::string(folder.chars() ? folder.chars() : "") + "_" + names[i];
  }
  return names;
}

// ---- One take ----

namespace {

bool anyError(const std::vector<std::string>& messages) {
  for (const std::string& m : messages)
    if (m.compare(0, 7, "ERROR: ") == 0) return true;
  return false;
}

void takeAll(HeadlessController& c, std::vector<std::string>& out) {
  // What is still pending on the chain belongs to the step too.
  if (VtGlobalExceptionHandler().hasMessages()) c.reportPendingError();
  for (std::string& m : c.takeMessages()) out.push_back(std::move(m));
}

}  // namespace

BatchTakeReport runBatchTake(const std::string& project, const std::string& name, const BatchOptions& options,
                             const volatile sig_atomic_t* stop,
                             const std::function<void(int step, int done, int total)>& onStep) {
  const auto started = std::chrono::steady_clock::now();
  BatchTakeReport report;
  report.project = project;
  report.name = name;
  HeadlessController c;
  VtGlobalExceptionHandler().clear();
  const bool opened = c.openProject(project.c_str());
  takeAll(c, report.messages);
  // A take that lacks a file it names is not worked on: a save would drop
  // the file from the project.
  for (const std::string& m : c.unloadedReferenceMessages()) report.messages.push_back("ERROR: " + m);
  if (!opened || !c.cameraSets.current || anyError(report.messages)) {
    if (!anyError(report.messages)) report.messages.push_back("ERROR: The project could not be opened.");
    report.seconds = secondsSince(started);
    return report;
  }
  road::FrameRange frames = c._cameraSetFrameRange(c.cameraSets.current);
  if (options.hasRange) {
    frames.first = std::max(frames.first, options.first);
    frames.second = std::min(frames.second, options.last);
  }
  if (frames.first > frames.second) {
    report.messages.push_back("ERROR: The range holds no frame of the take.");
    report.seconds = secondsSince(started);
    return report;
  }
  c.trackingWorkers = options.trackingWorkers;
  // The range commands work on the marks, as the operator sets them.
  c._markTimesFromFrames(frames.first, frames.second);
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
                               if (onStep) onStep(int(i), tick.done, tick.total);
                               return !(stop && *stop);
                             },
                             s};
    s.ok = step->run(context);
    for (const std::string& shortfall : s.result.shortfalls) s.messages.push_back("WARNING: " + shortfall);
    std::istringstream warned(s.result.warning);
    for (std::string line; std::getline(warned, line);)
      if (!line.empty()) s.messages.push_back("WARNING: " + line);
    takeAll(c, s.messages);
    if (anyError(s.messages)) s.ok = false;
    s.seconds = secondsSince(stepStarted);
    if (s.result.stopped) report.stopped = true;
    if (onStep) onStep(int(i), INT_MAX, 0);
    ok = s.ok && !report.stopped;
  }
  report.ok = ok && !report.stopped;
  report.seconds = secondsSince(started);
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) == 0) report.peakKiB = usage.ru_maxrss;
  return report;
}

// ---- JSON ----

namespace {

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (ch < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += char(ch);
        }
    }
  }
  return out + "\"";
}

std::string jsonNumber(double v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string jsonMessages(const std::vector<std::string>& messages) {
  std::string out = "[";
  for (size_t i = 0; i < messages.size(); ++i) out += (i ? "," : "") + jsonString(messages[i]);
  return out + "]";
}

}  // namespace

std::string batchTakeJson(const BatchTakeReport& r) {
  std::string out = "{\"project\":" + jsonString(r.project) + ",\"name\":" + jsonString(r.name) +
                    ",\"ok\":" + (r.ok ? "true" : "false") +
                    ",\"stopped\":" + (r.stopped ? "true" : "false") +
                    ",\"seconds\":" + jsonNumber(r.seconds) + ",\"peakKiB\":" + std::to_string(r.peakKiB) +
                    ",\"messages\":" + jsonMessages(r.messages) + ",\"steps\":[";
  for (size_t i = 0; i < r.steps.size(); ++i) {
    const BatchStepReport& s = r.steps[i];
    out += std::string(i ? "," : "") + "{\"step\":" + jsonString(s.step) +
           ",\"ok\":" + (s.ok ? "true" : "false") + ",\"frames\":" + std::to_string(s.result.frames) +
           ",\"seconds\":" + jsonNumber(s.seconds) + ",\"globs\":" + std::to_string(s.result.globs) +
           ",\"ids\":" + std::to_string(s.result.ids) + ",\"solved\":" + std::to_string(s.result.solved) +
           ",\"meanError\":" + jsonNumber(s.result.meanError()) +
           ",\"messages\":" + jsonMessages(s.messages) + "}";
  }
  return out + "]}";
}

// ---- Memory and jobs ----

uint64_t estimateBatchJobBytes(const std::string& project) {
  HeadlessController c;
  VtGlobalExceptionHandler().clear();
  const bool opened = c.openProject(project.c_str());
  VtGlobalExceptionHandler().clear();
  c.takeMessages();
  if (!opened) return 0;
  // Measured on the sample take: about 31 MB for the program, 16 bytes a
  // pixel of one camera's picture (its image, copies and match buffer), a
  // kilobyte a camera-frame (globs, ids, the motion and the saved text),
  // and 16 MB for each different colour table, which is expanded.
  const uint64_t MiB = uint64_t(1) << 20;
  uint64_t bytes = 48 * MiB;
  for (const CameraSet* set : c.cameraSets.sets) {
    const int cameras = std::max(0, set->cameraCount());
    const uint64_t pixels = uint64_t(std::max(0, set->imageWidth)) * uint64_t(std::max(0, set->imageHeight));
    const road::FrameRange range = c._cameraSetFrameRange(set);
    const uint64_t frames = uint64_t(std::max(0, range.second - range.first + 1));
    int tables = 0;
    for (int i = 0; i < cameras; ++i) {
      bool shared = false;
      for (int k = 0; k < i && !shared && i < set->colorData.count(); ++k)
        shared = set->colorData[k].markerColors.count() == set->colorData[i].markerColors.count() &&
                 set->colorData[k].backgroundColors.count() == set->colorData[i].backgroundColors.count() &&
                 std::equal(set->colorData[k].markerColors.items(),
                            set->colorData[k].markerColors.items() + set->colorData[k].markerColors.count(),
                            set->colorData[i].markerColors.items()) &&
                 std::equal(
                     set->colorData[k].backgroundColors.items(),
                     set->colorData[k].backgroundColors.items() + set->colorData[k].backgroundColors.count(),
                     set->colorData[i].backgroundColors.items());
      tables += !shared;
    }
    bytes += uint64_t(std::min(tables, 16)) * 16 * MiB + pixels * 16 + frames * uint64_t(cameras) * 1024;
  }
  return bytes;
}

int defaultBatchJobs(const std::vector<std::string>& projects) {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (cores < 1) cores = 1;
  uint64_t need = 0;
  {
    // Opening a project traces on the standard streams, which here show
    // the progress.
    fflush(stdout);
    fflush(stderr);
    const int out = dup(1), err = dup(2), null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
      close(null);
    }
    for (const std::string& p : projects) need = std::max(need, estimateBatchJobBytes(p));
    fflush(stdout);
    fflush(stderr);
    if (out >= 0) dup2(out, 1), close(out);
    if (err >= 0) dup2(err, 2), close(err);
  }
  uint64_t available = 0;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string key; meminfo >> key;) {
    uint64_t kb = 0;
    meminfo >> kb;
    meminfo.ignore(64, '\n');
    if (key == "MemAvailable:") available = kb * 1024;
  }
  long jobs = cores;
  if (need > 0 && available > 0) jobs = std::min<long>(jobs, long(available * 8 / 10 / need));
  jobs = std::min<long>(jobs, long(projects.size()));
  return int(std::max<long>(jobs, 1));
}

// ---- The program ----

namespace {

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
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  VtIgnoreFileSizeSignal();
}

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

std::string oneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// The child: runs its take and tells the parent on fd how it goes, one
// line each: "S step", "P step done total", "E step ok frames seconds",
// "M message", "J json". Exit 0 done, 1 failed, 130 stopped.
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
  const BatchTakeReport report =
      runBatchTake(project, name, options, &gStop, [&](int step, int done, int total) {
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
      });
  for (const std::string& m : report.messages) writeAll(fd, "M " + oneLine(m) + "\n");
  for (size_t i = 0; i < report.steps.size(); ++i) {
    const BatchStepReport& s = report.steps[i];
    for (const std::string& m : s.messages) writeAll(fd, "M " + s.step + ": " + oneLine(m) + "\n");
    char line[128];
    snprintf(line, sizeof line, "E %zu %d %d %.3f %d\n", i, s.ok ? 1 : 0, s.result.frames, s.seconds,
             s.result.stopped ? 1 : 0);
    writeAll(fd, line);
  }
  writeAll(fd, "J " + batchTakeJson(report) + "\n");
  if (report.stopped) return 130;
  return report.ok ? 0 : 1;
}

struct Take {
  std::string project;
  std::string name;
  pid_t pid = -1;
  int fd = -1;
  std::string buffer;
  std::string json;
  std::vector<std::string> messages;
  std::string step;
  int done = 0;
  int total = 0;
  std::chrono::steady_clock::time_point stepStarted;
  std::chrono::steady_clock::time_point started;
  bool finished = false;
  int status = 1;
};

class Display {
 public:
  Display(const BatchOptions& options, std::vector<Take>& takes) : options_(options), takes_(takes) {}

  // A permanent line, above the live block on a terminal.
  void line(const std::string& text) {
    clearBlock();
    fputs((text + "\n").c_str(), stdout);
    drawBlock();
  }
  void error(const std::string& text) {
    clearBlock();
    fflush(stdout);
    fputs((text + "\n").c_str(), stderr);
    drawBlock();
  }
  void redraw() {
    if (!options_.terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    clearBlock();
    drawBlock();
  }
  void done() { clearBlock(); }

 private:
  void clearBlock() {
    if (!options_.terminal || shown_ == 0) return;
    printf("\x1b[%dF\x1b[J", shown_);
    shown_ = 0;
  }
  void drawBlock() {
    if (!options_.terminal) {
      fflush(stdout);
      return;
    }
    for (const Take& t : takes_) {
      if (t.pid < 0 || t.finished) continue;
      const int width = 24;
      const int filled = t.total > 0 ? int(int64_t(width) * t.done / t.total) : 0;
      std::string bar(size_t(filled), '#');
      bar.resize(width, '-');
      std::string left = "";
      const double spent = secondsSince(t.stepStarted);
      if (t.done > 0 && t.total > t.done) {
        char buf[32];
        snprintf(buf, sizeof buf, "%.1f s left", spent / t.done * (t.total - t.done));
        left = buf;
      }
      printf("%-22.22s %-15.15s [%s] %6d/%-6d %s\x1b[K\n", t.name.c_str(), t.step.c_str(), bar.c_str(),
             t.done, t.total, left.c_str());
      ++shown_;
    }
    fflush(stdout);
    lastDrawn_ = std::chrono::steady_clock::now();
  }

  const BatchOptions& options_;
  std::vector<Take>& takes_;
  int shown_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_;
};

bool startTake(Take& take, const BatchOptions& options) {
  int fds[2];
  if (pipe(fds) != 0) return false;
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
    _exit(runChild(take.project, take.name, options, fds[1]));
  }
  close(fds[1]);
  take.pid = pid;
  take.fd = fds[0];
  take.started = std::chrono::steady_clock::now();
  take.stepStarted = take.started;
  return true;
}

void handleLine(Take& take, const std::string& line, const BatchOptions& options, Display& display) {
  if (line.size() < 2) return;
  const char kind = line[0];
  const std::string rest = line.substr(2);
  std::istringstream in(rest);
  int step = 0;
  if (kind == 'S') {
    in >> step;
    take.step = options.steps[size_t(step)];
    take.done = 0;
    take.total = 0;
    take.stepStarted = std::chrono::steady_clock::now();
  } else if (kind == 'P') {
    in >> step >> take.done >> take.total;
  } else if (kind == 'E') {
    int ok = 0, frames = 0, stopped = 0;
    double seconds = 0;
    in >> step >> ok >> frames >> seconds >> stopped;
    if (!options.terminal) {
      char buf[256];
      snprintf(buf, sizeof buf, "%s: %s: %s, %d frames, %.2f s", take.name.c_str(),
               options.steps[size_t(step)].c_str(),
               stopped ? "stopped"
               : ok    ? "done"
                       : "failed",
               frames, seconds);
      display.line(buf);
    }
  } else if (kind == 'M') {
    take.messages.push_back(rest);
  } else if (kind == 'J') {
    take.json = rest;
  }
}

void finishTake(Take& take, int status, Display& display) {
  take.finished = true;
  take.status = status;
  close(take.fd);
  take.fd = -1;
  char buf[256];
  const char* how = status == 0 ? "done" : status == 130 ? "stopped" : "FAILED";
  snprintf(buf, sizeof buf, "%s: %s in %.2f s", take.name.c_str(), how, secondsSince(take.started));
  display.line(buf);
  for (const std::string& m : take.messages) display.error(take.name + ": " + m);
  if (take.json.empty()) {
    // The job died before it could report.
    BatchTakeReport lost;
    lost.project = take.project;
    lost.name = take.name;
    lost.messages.push_back("ERROR: The job ended without a report (status " + std::to_string(status) + ").");
    take.json = batchTakeJson(lost);
    display.error(take.name + ": " + lost.messages.back());
  }
}

int exitStatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 1;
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
  if (!options.outDir.empty()) {
    VtStr why;
    if (!VtMakeDirectories(VtStr(options.outDir.c_str()), &why)) {
      fprintf(stderr, "%sThe folder \"%s\" for the exports cannot be made: %s\n", batchUsage().c_str(),
              options.outDir.c_str(), why.chars() ? why.chars() : "");
      return 2;
    }
  }
  options.terminal = isatty(1) != 0;
  std::vector<Take> takes;
  const std::vector<std::string> names = batchTakeNames(options.projects);
  for (size_t i = 0; i < options.projects.size(); ++i) {
    Take t;
    t.project = options.projects[i];
    t.name = names[i];
    takes.push_back(t);
  }
  const int jobs = options.jobs > 0 ? options.jobs : defaultBatchJobs(options.projects);
  {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    options.trackingWorkers = int(std::max<long>(1, (cores > 0 ? cores : 1) / jobs));
  }
  const auto started = std::chrono::steady_clock::now();
  installStopHandlers();
  Display display(options, takes);
  size_t next = 0;
  int running = 0;
  bool forwarded = false;
  while (true) {
    while (!gStop && running < jobs && next < takes.size()) {
      if (!startTake(takes[next], options)) {
        display.error(takes[next].name + ": ERROR: The job could not be started.");
        takes[next].finished = true;
        takes[next].status = 1;
      } else {
        ++running;
      }
      ++next;
    }
    if (running == 0) break;
    if (gStop && !forwarded) {
      // Ctrl-C reaches the jobs with the terminal's group; SIGTERM is passed on.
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
        finishTake(t, exitStatusOf(raw), display);
        --running;
      }
    }
    display.redraw();
  }
  display.done();
  int done = 0, failed = 0, stopped = 0;
  for (const Take& t : takes) {
    if (!t.finished) continue;
    if (t.status == 0)
      ++done;
    else if (t.status == 130)
      ++stopped;
    else
      ++failed;
  }
  const double seconds = secondsSince(started);
  const size_t notRun = takes.size() - size_t(done + failed + stopped);
  printf("%zu takes: %d done, %d failed", takes.size(), done, failed);
  if (gStop) printf(", %zu stopped", size_t(stopped) + notRun);
  printf(", %.2f s with %d jobs\n", seconds, jobs);
  fflush(stdout);
  if (!options.summaryPath.empty()) {
    std::string json = "{\"takes\":[";
    bool first = true;
    for (const Take& t : takes) {
      if (t.json.empty()) continue;
      json += (first ? "" : ",\n") + t.json;
      first = false;
    }
    json += "],\n\"done\":" + std::to_string(done) + ",\"failed\":" + std::to_string(failed) +
            ",\"stopped\":" + std::to_string(size_t(stopped) + (gStop ? notRun : 0)) +
            ",\"jobs\":" + std::to_string(jobs) + ",\"seconds\":" + jsonNumber(seconds) + "}\n";
    // Written whole beside its place, then renamed over it.
    const std::string temporary = options.summaryPath + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out || rename(temporary.c_str(), options.summaryPath.c_str()) != 0) {
      fprintf(stderr, "Unable to write the summary \"%s\".\n", options.summaryPath.c_str());
      unlink(temporary.c_str());
      if (!gStop) return 1;
    }
  }
  if (gStop) return 130;
  return failed > 0 ? 1 : 0;
}
