#include "road/Batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/FrameFailures.h"
#include "app/FrameLoad.h"
#include "app/WorkerPool.h"
#include "capture/VhCalibrationData.h"
#include "mainwindow/export/MarkerPathCommands.h"
#include "mainwindow/export/TakeExports.h"
#include "road/CameraCalibrationSteps.h"
#include "road/HeadlessController.h"
#include "road/LabelRange.h"
#include "road/TakeStanding.h"
#include "setup/ChannelFile.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtCrashHandler.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtIncludeChain.h"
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

const char* const kNoCalibration = "The current project has no calibration.";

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
  // As --check says it, before the step looks for the reason elsewhere.
  if (w.cameraSets.combined.merged.isEmpty()) return fail(c, kNoCalibration);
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

// Label Range over the range: the markers labelled in 3-D from the first
// frame's labels and the solved skeleton, each frame's pose solved.
bool runLabel(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  if (!w.cameraSets.master) return fail(c, "The project has no master camera set to label.");
  c.report.result = road::labelRange(w, c.frames, road::projectLabelSettings(w), c.progress);
  const road::Result& r = c.report.result;
  if (r.frames == 0 && !r.stopped)
    return fail(c, r.warning.empty() ? "No frame was labelled." : r.warning.substr(0, r.warning.size() - 1));
  return true;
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

// The project's own calibration file is its input: a <name>.cal beside it
// never replaces it.
bool writesOverTheCalibration(BatchStepContext& c, const std::string& path) {
  std::vector<VtStr> inputs{c.controller.calibrationPath};
  for (const CameraSet* set : c.controller.cameraSets.sets) inputs.push_back(set->calibration.path);
  // A file not there yet is no one's input.
  const std::string target = VtCanonicalPath(path.c_str());
  if (target.empty()) return false;
  for (const VtStr& input : inputs) {
    if (input.isNull() || input.length() == 0 || VtCanonicalPath(input.chars()) != target) continue;
    fail(c, "The calibration would be written over the project's own calibration file '" +
                std::string(input.chars()) + "'; give --out another folder.");
    return true;
  }
  return false;
}

bool runExportCalibration(BatchStepContext& c) {
  if (c.controller.cameraSets.combined.merged.isEmpty()) return fail(c, kNoCalibration);
  const std::string path = c.outputPath(".cal");
  if (writesOverTheCalibration(c, path)) return false;
  return exported(c, c.controller.writeCalibration(path.c_str()));
}

// The cameras solved from the take's wand and L-frame over the range, as
// Tools > Calibrate Cameras does with the project's settings; the result
// becomes the take's calibration and <name>.cal.
bool runCalibrate(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  // The project's ranges, or its marks (the range) parted.
  road::CalibrationRun run = road::projectCalibrationRun(w);
  const std::string& lens = c.options.lensModel;
  run.settings.radialLens = lens == "k";
  run.settings.radialTangentialLens = lens.compare(0, 17, "radial-tangential") == 0;
  run.settings.solveK3 = lens == "radial-tangential-k3";
  const CalibrationResult result = road::calibrateCameras(
      w, run, [&c](const std::string&, double) { return !c.progress || c.progress(road::Tick()); });
  if (result.stopped) {
    c.report.result.stopped = true;
    return true;
  }
  c.report.result.frames = result.framesUsed;
  c.report.result.globs = result.globsUsed;
  for (const std::string& line : road::calibrationReport(result)) c.report.messages.push_back("NOTE: " + line);
  const bool uncertain =
      std::any_of(result.cameras.begin(), result.cameras.end(),
                  [](const CalibrationResult::Camera& cam) { return cam.solved && cam.uncertain; });
  for (const std::string& w : result.warnings) c.report.messages.push_back("WARNING: " + w);
  if (!result.ok) {
    for (const std::string& e : result.errors) c.report.messages.push_back("ERROR: " + e);
    return false;
  }
  for (const std::string& e : result.errors) c.report.messages.push_back("WARNING: " + e);
  if (uncertain && !c.options.acceptUncertain)
    return fail(c,
                "The calibration is less sure than its limit; --accept-uncertain applies it all the same.");
  const std::string path = c.outputPath(".cal");
  if (writesOverTheCalibration(c, path)) return false;
  if (!road::applyCameraCalibration(w, result)) return fail(c, "The calibration could not be applied.");
  return exported(c, w.writeCalibration(path.c_str()));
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

// fill-gaps and filter: the project's marker-path option set (from the
// command line, else as the project has it, else the usual default) as the
// Marker Paths window sets it, so that later exports and a save carry it;
// the summary tells what became of the gaps.
bool markerPathsSet(BatchStepContext& c, bool set, const MarkerPaths& paths) {
  if (!set) {
    if (c.report.result.stopped) return true;
    c.controller.reportPendingError();
    return false;
  }
  c.report.reportsGaps = true;
  c.report.gaps = paths.counts;
  c.report.result.frames = paths.last - paths.first + 1;
  c.report.messages.push_back(markerFillSummary(paths.counts));
  return true;
}

bool runFillGaps(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  const std::vector<MarkerFillStep> methods = c.options.hasFill             ? c.options.fill
                                              : w.markerPathOptions.fills() ? w.markerPathOptions.fill
                                                                            : defaultMarkerFill();
  // --fill overrides the methods only: the markers they apply to stay.
  const std::vector<int> markers = w.markerPathOptions.fillMarkers;
  MarkerPaths paths;
  return markerPathsSet(c, setMarkerFill(w, methods, markers, paths, exportProgress(c)), paths);
}

bool runFilter(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  const double hz = c.options.hasFilter             ? c.options.filterHz
                    : w.markerPathOptions.filters() ? w.markerPathOptions.filterHz
                                                    : kDefaultMarkerFilterHz;
  // --filter overrides the cut-off only: the markers it applies to stay.
  const std::vector<int> markers = w.markerPathOptions.filterMarkers;
  MarkerPaths paths;
  return markerPathsSet(c, setMarkerFilter(w, hz, markers, paths, exportProgress(c)), paths);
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
      {"label",
       "labels on the range's first frame (id-from-motion, or ids in the project), globs on its other "
       "frames, "
       "a calibration and the problem set-up: every frame's markers labelled in 3-D from the solved skeleton "
       "and its pose solved",
       &runLabel},
      {"analyze", "a master camera set, the problem and body definitions, a calibration and identified globs",
       &runAnalyze},
      {"calibrate",
       "camera pictures of an L-frame and a wand (the wand and L-frame of the project): the cameras solved, "
       "made the take's calibration and written as <name>.cal",
       &runCalibrate},
      {"save", "nothing: the project file is written over itself (a temporary file, then renamed)", &runSave},
      {"fill-gaps",
       "a master camera set, a calibration and identified globs (and a solved motion for \"solve\"): "
       "the gaps of the marker paths filled, for the exports after it and the save, by --fill or the "
       "project's methods",
       &runFillGaps},
      {"filter", "as fill-gaps: the marker paths low-pass filtered, by --filter or the project's cut-off",
       &runFilter},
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

const char* batchVersion() { return PV_VERSION; }

std::string batchUsage() {
  return "Usage: pendravine-batch [--steps STEP,...] [--range FIRST-LAST] [--jobs N] [--out DIR] "
         "[--summary FILE.json] [--keep-raw-data] [--log-dir DIR] [--resume] [--check] [--calibration FILE] "
         "[--accept-uncertain] [--lens-model MODEL] [--fill METHOD,...] [--filter HZ] [--] PROJECT...\n";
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
      "  --jobs N, -j N      takes at once (default: the cores, as far as the memory the takes need allows)\n"
      "  --out DIR           where the exports go, named after each project (default: its own folder)\n"
      "  --summary FILE      each take's steps, frames, times, results and messages as JSON\n"
      "  --keep-raw-data     generate adds its globs to the range's raw data instead of\n"
      "                      replacing the range's globs and ids\n"
      "  --log-dir DIR       one log per take, DIR/<name>.log: its step lines and messages\n"
      "  --resume            skip the takes a completed run of the same steps and options saved,\n"
      "                      their exports unchanged (after a stop)\n"
      "  --check             open every project and check its inputs, names and folders; run nothing\n"
      "  --version           the program's version\n"
      "  --                  what follows is a project, even when it starts with -\n"
      "  --calibration FILE  a calibration file (the program's or an OpenCV/anipose TOML) applied to every\n"
      "                      take before its steps; refused where it does not fit the take's cameras\n"
      "  --accept-uncertain  calibrate applies a calibration less sure than the project's limit\n"
      "  --lens-model MODEL  calibrate's lens: none (default), k (one radial coefficient), radial-tangential\n"
      "                      (k1, k2, p1, p2, the principal point free) or radial-tangential-k3\n"
      "  --fill METHOD,...   fill-gaps' methods in order: spline[:FRAMES] (10 frames unless given), rigid, "
      "solve\n"
      "                      (default: the project's, else spline:10,rigid,solve)\n"
      "  --filter HZ         filter's low-pass cut-off (default: the project's, else 6)\n"
      "An option's value may also follow it after '=' (--jobs=8).\n\n"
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
      "Exports are named after their projects; projects of one name take as much of their folders' names\n"
      "as tells them apart (c/x/sample.pvp gives c_x_sample.c3d). A project given twice is refused.\n"
      "Ctrl-C (SIGINT), SIGTERM or SIGHUP stops every take after its current frame; nothing is saved "
      "half-done.\n"
      "Exit status: 0 every take succeeded, 1 some failed, 2 a wrong command line or an output that cannot\n"
      "be written, 130 stopped.\n";
  return text;
}

int parseBatchCommandLine(int argc, const char* const* argv, BatchOptions& options, std::string& error) {
  options = BatchOptions();
  options.steps = {"generate", "id-from-motion", "auto-id", "track", "analyze", "save"};
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.projects.push_back(arg);
      continue;
    }
    // --name=value and -jN give their value in the same word.
    std::string inlineValue;
    bool hasInline = false;
    if (arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    } else if (arg.compare(0, 2, "-j") == 0 && arg.size() > 2) {
      inlineValue = arg.substr(2);
      arg = "-j";
      hasInline = true;
    }
    const auto value = [&](std::string& out) {
      if (hasInline) {
        out = inlineValue;
        return true;
      }
      if (i + 1 >= argc) {
        error = arg + " needs a value.";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const auto flag = [&](bool& out) {
      if (hasInline) {
        error = arg + " takes no value.";
        return false;
      }
      out = true;
      return true;
    };
    std::string v;
    if (arg == "--") {
      if (hasInline) {
        error = "Unknown option '" + std::string(argv[i]) + "'.";
        return 2;
      }
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      if (!flag(options.help)) return 2;
    } else if (arg == "--version") {
      if (!flag(options.version)) return 2;
    } else if (arg == "--resume") {
      if (!flag(options.resume)) return 2;
    } else if (arg == "--check") {
      if (!flag(options.check)) return 2;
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
    } else if (arg == "--jobs" || arg == "-j") {
      if (!value(v)) return 2;
      if (!parseWhole(v, options.jobs) || options.jobs < 1) {
        error = arg + " needs a whole number of at least 1.";
        return 2;
      }
    } else if (arg == "--out") {
      if (!value(options.outDir)) return 2;
    } else if (arg == "--summary") {
      if (!value(options.summaryPath)) return 2;
    } else if (arg == "--keep-raw-data") {
      if (!flag(options.keepRawData)) return 2;
    } else if (arg == "--log-dir") {
      if (!value(options.logDir)) return 2;
    } else if (arg == "--accept-uncertain") {
      if (!flag(options.acceptUncertain)) return 2;
    } else if (arg == "--calibration") {
      if (!value(v)) return 2;
      options.calibrationPath = VtAbsolutePath(VtStr(v.c_str())).chars();
    } else if (arg == "--lens-model") {
      if (!value(options.lensModel)) return 2;
      if (options.lensModel != "none" && options.lensModel != "k" && options.lensModel != "radial-tangential" &&
          options.lensModel != "radial-tangential-k3") {
        error = "--lens-model needs none, k, radial-tangential or radial-tangential-k3.";
        return 2;
      }
    } else if (arg == "--fill") {
      if (!value(v)) return 2;
      if (!parseMarkerFill(v, options.fill, error)) return 2;
      options.hasFill = true;
    } else if (arg == "--filter") {
      if (!value(v)) return 2;
      if (!parseMarkerFilter(v, options.filterHz, error)) return 2;
      options.hasFilter = true;
    } else {
      error = "Unknown option '" + std::string(argv[i]) + "'.";
      return 2;
    }
  }
  if (!options.help && !options.version && options.projects.empty()) {
    error = "No project to process.";
    return 2;
  }
  return 0;
}

namespace {

// The folders of the project's absolute path, nearest first.
std::vector<std::string> foldersOf(const std::string& project) {
  std::vector<std::string> out;
  const VtStr absolute = VtAbsolutePath(VtStr(project.c_str()));
  std::string dir = VtDirName(absolute).chars() ? VtDirName(absolute).chars() : "";
  // "x/../x" names the folder x.
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = real;
    free(real);
  }
  std::istringstream parts(dir);
  for (std::string part; std::getline(parts, part, '/');)
    if (!part.empty() && part != ".") out.insert(out.begin(), part);
  return out;
}

}  // namespace

std::vector<std::string> batchTakeNames(const std::vector<std::string>& projects) {
  std::vector<std::string> bases, names;
  std::vector<std::vector<std::string>> folders;
  for (const std::string& p : projects) {
    VtStr dir, base, ext;
    VtSplitPath(VtStr(p.c_str()), &dir, &base, &ext);
    bases.push_back(base.chars() ? base.chars() : "take");
    folders.push_back(foldersOf(p));
  }
  // Each name that two share takes one more folder in front, until none is
  // shared or the shared ones have no folder left.
  std::vector<size_t> depth(projects.size(), 0);
  for (bool grew = true; grew;) {
    names.clear();
    for (size_t i = 0; i < projects.size(); ++i) {
      std::string n = bases[i];
      for (size_t d = 0; d < depth[i]; ++d) n = folders[i][d] + "_" + n;
      names.push_back(n);
    }
    std::map<std::string, int> uses;
    for (const std::string& n : names) ++uses[n];
    grew = false;
    for (size_t i = 0; i < projects.size(); ++i)
      if (uses[names[i]] > 1 && depth[i] < folders[i].size()) {
        ++depth[i];
        grew = true;
      }
  }
  // Names the folders cannot tell apart ("_" in a name) take a number.
  std::set<std::string> taken;
  for (std::string& n : names) {
    if (taken.insert(n).second) continue;
    for (int k = 2;; ++k)
      if (taken.insert(n + "_" + std::to_string(k)).second) {
        n += "_" + std::to_string(k);
        break;
      }
  }
  return names;
}

std::string batchDuplicateProject(const std::vector<std::string>& projects) {
  std::map<std::string, std::string> seen;
  for (const std::string& p : projects) {
    // The same file by two paths (a link, "./", "..", a hard link) is the
    // same take: its device and inode tell, where it can be looked at.
    std::string key;
    struct stat st;
    if (stat(p.c_str(), &st) == 0) {
      key = "file " + std::to_string(uint64_t(st.st_dev)) + " " + std::to_string(uint64_t(st.st_ino));
    } else {
      char* real = realpath(p.c_str(), nullptr);
      key = "path " + (real ? std::string(real) : std::string(VtAbsolutePath(VtStr(p.c_str())).chars()));
      free(real);
    }
    const auto found = seen.find(key);
    if (found != seen.end()) {
      if (found->second == p) return "The project \"" + p + "\" is given twice.";
      return "The projects \"" + found->second + "\" and \"" + p + "\" are the same file.";
    }
    seen[key] = p;
  }
  return "";
}

// ---- One take ----

namespace {

bool anyError(const std::vector<std::string>& messages) {
  for (const std::string& m : messages)
    if (m.compare(0, 7, "ERROR: ") == 0) return true;
  return false;
}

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
                       c.cameraSets.combined.distributeCalibration(data) && !VtGlobalExceptionHandler().hasError();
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

}  // namespace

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
    s.ok = step->run(context);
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

std::string jsonOutliers(const std::vector<std::pair<int, double>>& outliers) {
  std::string out = "[";
  for (size_t i = 0; i < outliers.size(); ++i)
    out += std::string(i ? "," : "") + "{\"frame\":" + std::to_string(outliers[i].first) +
           ",\"error\":" + jsonNumber(outliers[i].second) + "}";
  return out + "]";
}

// fill-gaps and filter: "gaps":{"found":n,"spline":n,"rigid":n,"solve":n,"left":n}.
std::string gapsJson(const BatchStepReport& s) {
  if (!s.reportsGaps) return "";
  const MarkerFillCounts& g = s.gaps;
  return ",\"gaps\":{\"found\":" + std::to_string(g.gaps) + ",\"spline\":" + std::to_string(g.spline) +
         ",\"rigid\":" + std::to_string(g.rigid) + ",\"solve\":" + std::to_string(g.solve) +
         ",\"left\":" + std::to_string(g.left) + "}";
}

}  // namespace

static std::string standingJson(const BatchTakeReport& r) {
  if (!r.solvedRange) return "";
  return std::string(",\"partial\":") + (r.partial ? "true" : "false") +
         ",\"framesSolved\":" + std::to_string(r.framesSolved) +
         ",\"rangeFrames\":" + std::to_string(r.rangeFrames) + ",\"labels\":" + std::to_string(r.labels) +
         ",\"ghosts\":" + std::to_string(r.ghosts);
}

std::string batchTakeJson(const BatchTakeReport& r) {
  std::string out = "{\"project\":" + jsonString(r.project) + ",\"name\":" + jsonString(r.name) +
                    ",\"ok\":" + (r.ok ? "true" : "false") +
                    ",\"stopped\":" + (r.stopped ? "true" : "false") +
                    (r.skipped ? ",\"skipped\":true" : "") + ",\"seconds\":" + jsonNumber(r.seconds) +
                    ",\"peakKiB\":" + std::to_string(r.peakKiB) +
                    ",\"trackingWorkers\":" + std::to_string(r.trackingWorkers) + standingJson(r) +
                    ",\"messages\":" + jsonMessages(r.messages) + ",\"steps\":[";
  for (size_t i = 0; i < r.steps.size(); ++i) {
    const BatchStepReport& s = r.steps[i];
    out += std::string(i ? "," : "") + "{\"step\":" + jsonString(s.step) +
           ",\"ok\":" + (s.ok ? "true" : "false") + ",\"frames\":" + std::to_string(s.result.frames) +
           ",\"seconds\":" + jsonNumber(s.seconds) + ",\"globs\":" + std::to_string(s.result.globs) +
           ",\"ids\":" + std::to_string(s.result.ids) + ",\"solved\":" + std::to_string(s.result.solved) +
           ",\"meanError\":" + jsonNumber(s.result.meanError()) + gapsJson(s) +
           ",\"outliers\":" + jsonOutliers(s.outliers) + ",\"messages\":" + jsonMessages(s.messages) + "}";
  }
  return out + "]}";
}

// ---- Memory and jobs ----

namespace {

// The pictures' size of a camera of the set: a take's channel files say it
// in their headers, which are read without a frame; other sets have it
// from their first picture once opened.
void pictureSize(const HeadlessController& c, const CameraSet* set, int camera, int& width, int& height) {
  width = set->imageWidth;
  height = set->imageHeight;
  if (set->kind != kCameraSetTake) return;
  const road::FrameRange range = c._cameraSetFrameRange(const_cast<CameraSet*>(set));
  const FrameLoadJob job = c._frameLoadJob(range.first, set, camera);
  if (job.source != FrameLoadJob::kLocalChannel) return;
  VtStr path(job.path.c_str());
  path.expandEnvKeepSlash();
  ChannelFile file;
  file.path = path;
  if (!file.open()) return;
  for (int k = 0; k < file.channelInfos.count(); ++k) {
    const ChannelFile::ChannelInfo& info = file.channelInfos[k];
    if (std::string(info.name.chars() ? info.name.chars() : "") != job.channel) continue;
    const unsigned char* d = reinterpret_cast<const unsigned char*>(info.description.start);
    if (info.description.size() >= 6 && d[0] == 'i') {
      width = (d[2] << 8) | d[3];
      height = (d[4] << 8) | d[5];
    }
  }
  file.close();
}

}  // namespace

BatchTakeCost estimateBatchTake(const std::string& project, int trackingWorkers) {
  BatchTakeCost cost;
  HeadlessController c;
  VtGlobalExceptionHandler().clear();
  const bool opened = openWithoutAskingHosts(c, project);
  VtGlobalExceptionHandler().clear();
  c.takeMessages();
  if (!opened) return cost;
  // Measured on the sample take: about 31 MB for the program, 16 bytes a
  // pixel of one camera's picture (its image, copies and match buffer), a
  // kilobyte a camera-frame (globs, ids, the motion and the saved text),
  // and 16 MB for each different colour table, which is expanded.
  const uint64_t MiB = uint64_t(1) << 20;
  uint64_t bytes = 48 * MiB;
  for (const CameraSet* set : c.cameraSets.sets) {
    const int cameras = std::max(0, set->cameraCount());
    uint64_t pixels = 0;
    for (int i = 0; i < cameras; ++i) {
      int width = 0, height = 0;
      pictureSize(c, set, i, width, height);
      pixels = std::max(pixels, uint64_t(std::max(0, width)) * uint64_t(std::max(0, height)));
    }
    const road::FrameRange range = c._cameraSetFrameRange(const_cast<CameraSet*>(set));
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
    // Tracking's buffers: the frames its workers read ahead, 4 bytes a
    // pixel, and the workers' own (80 to 90 MiB at 4096 x 4096: 6 bytes a
    // pixel, rounded up).
    bytes += uint64_t(readAheadWindow(trackingWorkers, pixels)) * pixels * 4 + pixels * 6;
    cost.work += double(frames) * cameras * double(std::max<uint64_t>(pixels, 1));
  }
  cost.bytes = bytes;
  return cost;
}

uint64_t estimateBatchJobBytes(const std::string& project) {
  // A take tracks on every core once the others have ended.
  return estimateBatchTake(project, WorkerPool::coreCount()).bytes;
}

namespace {

// Opening a project traces on the standard streams, which here show the
// progress: they go nowhere meanwhile.
class QuietStreams {
 public:
  QuietStreams() {
    fflush(stdout);
    fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStreams() {
    fflush(stdout);
    fflush(stderr);
    if (out_ >= 0) dup2(out_, 1), close(out_);
    if (err_ >= 0) dup2(err_, 2), close(err_);
  }

 private:
  int out_ = -1, err_ = -1;
};

// The cores this process may run on: a Slurm task or a taskset gets fewer
// than the machine has.
long coreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores < 1 ? 1 : cores;
}

int jobsFor(uint64_t need, size_t takes) {
  uint64_t available = 0;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string key; meminfo >> key;) {
    uint64_t kb = 0;
    meminfo >> kb;
    meminfo.ignore(64, '\n');
    if (key == "MemAvailable:") available = kb * 1024;
  }
  long jobs = coreCount();
  if (need > 0 && available > 0) jobs = std::min<long>(jobs, long(available * 8 / 10 / need));
  jobs = std::min<long>(jobs, long(takes));
  return int(std::max<long>(jobs, 1));
}

}  // namespace

int defaultBatchJobs(const std::vector<std::string>& projects) {
  uint64_t need = 0;
  {
    QuietStreams quiet;
    for (const std::string& p : projects) need = std::max(need, estimateBatchJobBytes(p));
  }
  return jobsFor(need, projects.size());
}

// ---- Records of completed runs and the temporaries of killed ones ----

namespace {

std::string folderOf(const std::string& path) {
  const VtStr dir = VtDirName(VtStr(path.c_str()));
  return dir.isNull() || dir.isEmpty() ? std::string(".") : std::string(dir.chars());
}

// Records are a few hundred bytes: anything larger was not written here.
constexpr off_t kMaxRecordBytes = 1 << 20;

// A file's bytes as one 64-bit FNV-1a with its size, read in pieces so that
// an export of gigabytes is not held whole; "missing" when it cannot be read.
std::string fileHash(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "missing";
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "missing";
  }
  uint64_t h = 1469598103934665603ull, size = 0;
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return "missing";
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) h = (h ^ buf[size_t(i)]) * 1099511628211ull;
    size += uint64_t(n);
  }
  close(fd);
  return std::to_string(size) + ":" + std::to_string(h);
}

// The record's bytes: a regular file of a bounded size, never read through
// a link or from a pipe or device planted at its path.
bool readRecord(const std::string& path, std::string& out) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxRecordBytes;
  char buf[4096];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out.append(buf, size_t(n));
    ok = out.size() <= size_t(kMaxRecordBytes);
  }
  close(fd);
  return ok;
}

// Writes the record through a temporary beside it and a rename, which
// replaces whatever lies at its path (a link, a pipe) instead of writing
// through it.
bool writeRecord(const std::string& path, const std::string& text) {
  const VtStr base = VtBaseName(VtStr(path.c_str()));
  std::string tmpl = folderOf(path) + "/." + (base.chars() ? base.chars() : "") + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = close(fd) == 0 && ok;
  ok = ok && rename(name.data(), path.c_str()) == 0;
  if (!ok) unlink(name.data());
  return ok;
}

// What a record must match: everything that changes a result (the steps,
// the range, the options, the files they name and the program's version),
// the project as the run left it and the exports the run wrote.
std::string recordText(const std::string& project, const std::string& name, const BatchOptions& options) {
  const std::string projectHash = fileHash(project);
  if (projectHash == "missing") return "";
  std::string key = "pendravine-batch run\nversion " + std::string(batchVersion()) + "\nsteps";
  for (const std::string& s : options.steps) key += " " + s;
  key += "\nrange ";
  key += options.hasRange ? std::to_string(options.first) + "-" + std::to_string(options.last) : "all";
  key += "\nout " + options.outDir;
  key += "\ncalibration " + (options.calibrationPath.empty()
                                 ? std::string("none")
                                 : options.calibrationPath + " " + fileHash(options.calibrationPath));
  key += "\nfill " + (options.hasFill ? markerFillText(options.fill) : std::string("project"));
  char hz[40];
  snprintf(hz, sizeof hz, "%.17g", options.filterHz);
  key += "\nfilter " + (options.hasFilter ? std::string(hz) : std::string("project"));
  key += std::string("\nkeep-raw-data ") + (options.keepRawData ? "yes" : "no");
  key += "\nlens-model " + options.lensModel;
  key += std::string("\naccept-uncertain ") + (options.acceptUncertain ? "yes" : "no");
  key += "\nproject " + projectHash + "\n";
  for (const std::string& e : batchExportPaths(project, name, options))
    key += "export " + e + " " + fileHash(e) + "\n";
  return key;
}

}  // namespace

std::vector<std::string> batchExportPaths(const std::string& project, const std::string& name,
                                          const BatchOptions& options) {
  static const std::map<std::string, std::vector<const char*>> written = {
      {"export-markers", {".markers"}}, {"export-calibration", {".cal"}}, {"calibrate", {".cal"}},
      {"export-c3d", {".c3d"}},         {"export-trc", {".trc"}},         {"export-bvh", {".bvh"}},
      {"export-asf", {".asf", ".amc"}}, {"export-htr", {".htr"}}};
  const std::string folder = !options.outDir.empty() ? options.outDir : folderOf(project);
  std::vector<std::string> out;
  for (const std::string& step : options.steps) {
    const auto found = written.find(step);
    if (found == written.end()) continue;
    for (const char* ext : found->second) {
      const std::string path = folder + "/" + name + ext;
      if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    }
  }
  return out;
}

std::string batchRecordPath(const std::string& project) {
  const VtStr dir = VtDirName(VtStr(project.c_str()));
  const VtStr base = VtBaseName(VtStr(project.c_str()));
  const std::string folder = dir.isNull() || dir.isEmpty() ? std::string(".") : std::string(dir.chars());
  return folder + "/." + (base.chars() ? base.chars() : "") + ".batch-done";
}

bool batchRunRecorded(const std::string& project, const std::string& name, const BatchOptions& options) {
  std::string recorded;
  if (!readRecord(batchRecordPath(project), recorded)) return false;
  const std::string now = recordText(project, name, options);
  return !now.empty() && recorded == now;
}

bool writeBatchRecord(const std::string& project, const std::string& name, const BatchOptions& options) {
  const std::string text = recordText(project, name, options);
  return !text.empty() && writeRecord(batchRecordPath(project), text);
}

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
  // A closed terminal stops the run as SIGTERM does.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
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

// Writes to the standard output that a closed reader (head) does not end:
// SIGPIPE is ignored, and once a write failed nothing more is written, so
// the takes go on and the summary is still written.
class Output {
 public:
  static bool& lost() {
    static bool gone = false;
    return gone;
  }
  static void put(FILE* stream, const std::string& text) {
    if (stream == stdout && lost()) return;
    if (fputs(text.c_str(), stream) < 0 || fflush(stream) != 0) {
      if (stream == stdout) lost() = true;
      clearerr(stream);
    }
  }
};

int terminalColumns() {
  winsize size;
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

class Display {
 public:
  Display(const BatchOptions& options, std::vector<Take>& takes) : options_(options), takes_(takes) {}

  // A permanent line, above the live block on a terminal.
  void line(const std::string& text) {
    clearBlock();
    Output::put(stdout, text + "\n");
    drawBlock();
  }
  void error(const std::string& text) {
    clearBlock();
    fflush(stdout);
    Output::put(stderr, text + "\n");
    drawBlock();
  }
  void redraw() {
    if (!options_.terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < std::chrono::milliseconds(100)) return;
    clearBlock();
    drawBlock();
  }
  void done() {
    clearBlock();
    fflush(stdout);
  }

 private:
  void clearBlock() {
    if (!options_.terminal || shown_ == 0) return;
    char buf[32];
    snprintf(buf, sizeof buf, "\x1b[%dF\x1b[J", shown_);
    Output::put(stdout, buf);
    shown_ = 0;
  }
  void drawBlock() {
    if (!options_.terminal) return;
    // A line as wide as the terminal or wider wraps, and the next redraw,
    // which moves up one row a line, would leave its rows behind.
    const size_t width = size_t(std::max(20, terminalColumns() - 1));
    std::string block;
    for (const Take& t : takes_) {
      if (t.pid < 0 || t.finished) continue;
      const int barWidth = width >= 100 ? 24 : 12;
      const int filled = t.total > 0 ? int(int64_t(barWidth) * t.done / t.total) : 0;
      std::string bar(size_t(filled), '#');
      bar.resize(size_t(barWidth), '-');
      std::string left = "";
      const double spent = secondsSince(t.stepStarted);
      if (t.done > 0 && t.total > t.done) {
        char buf[32];
        snprintf(buf, sizeof buf, "%.1f s left", spent / t.done * (t.total - t.done));
        left = buf;
      }
      char buf[512];
      snprintf(buf, sizeof buf, "%-20.20s %-14.14s [%s] %d/%d %s", t.name.c_str(), t.step.c_str(),
               bar.c_str(), t.done, t.total, left.c_str());
      std::string text = buf;
      if (text.size() > width) text.resize(width);
      block += text + "\x1b[K\n";
      ++shown_;
    }
    Output::put(stdout, block);
    lastDrawn_ = std::chrono::steady_clock::now();
  }

  const BatchOptions& options_;
  std::vector<Take>& takes_;
  int shown_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_;
};

void logLine(Take& take, const std::string& text) {
  if (!take.log) return;
  if (fputs((text + "\n").c_str(), take.log) < 0 || fflush(take.log) != 0) {
    // A full disk: the log stops here, and the run says so at its end.
    take.logError = strerror(errno);
    fclose(take.log);
    take.log = nullptr;
  }
}

// What lies at a log's path, when it is not a file the run may replace:
// a link would be followed to a file the run did not make, a pipe would
// stop the run.
std::string notALog(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (S_ISFIFO(st.st_mode)) return "it is a named pipe";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  return "it is not a regular file";
}

// A new log made beside its path and renamed over it, so that nothing
// planted there meanwhile is written through.
FILE* openLog(const std::string& path, std::string& why) {
  why = notALog(path);
  if (!why.empty()) return nullptr;
  const VtStr base = VtBaseName(VtStr(path.c_str()));
  std::string tmpl = folderOf(path) + "/." + (base.chars() ? base.chars() : "") + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    why = strerror(errno);
    return nullptr;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (rename(name.data(), path.c_str()) != 0) {
    why = strerror(errno);
    close(fd);
    unlink(name.data());
    return nullptr;
  }
  FILE* log = fdopen(fd, "w");
  if (!log) {
    why = strerror(errno);
    close(fd);
  }
  return log;
}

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
    take.reportedTenth = 0;
    take.stepStarted = std::chrono::steady_clock::now();
    take.lineWritten = take.stepStarted;
  } else if (kind == 'P') {
    in >> step >> take.done >> take.total;
    // Outside a terminal a long step (half a second and more) says how far
    // it is every tenth of the way or every 30 seconds, whichever comes
    // first; a quick one has its line at its end only.
    const auto now = std::chrono::steady_clock::now();
    const int tenth = take.total > 0 ? int(int64_t(take.done) * 10 / take.total) : 0;
    if (take.done < take.total && now - take.stepStarted >= std::chrono::milliseconds(500) &&
        (tenth > take.reportedTenth || now - take.lineWritten >= std::chrono::seconds(30))) {
      take.reportedTenth = tenth;
      take.lineWritten = now;
      char buf[256];
      snprintf(buf, sizeof buf, "%s: %s: %d%%, %d of %d, %.1f s", take.name.c_str(), take.step.c_str(),
               take.total > 0 ? int(int64_t(take.done) * 100 / take.total) : 0, take.done, take.total,
               secondsSince(take.stepStarted));
      if (!options.terminal) display.line(buf);
      logLine(take, buf);
    }
  } else if (kind == 'E') {
    int ok = 0, frames = 0, stopped = 0;
    double seconds = 0;
    in >> step >> ok >> frames >> seconds >> stopped;
    char buf[256];
    snprintf(buf, sizeof buf, "%s: %s: %s, %d frames, %.2f s", take.name.c_str(),
             options.steps[size_t(step)].c_str(),
             stopped ? "stopped"
             : ok    ? "done"
                     : "failed",
             frames, seconds);
    if (!options.terminal) display.line(buf);
    logLine(take, buf);
  } else if (kind == 'M') {
    take.messages.push_back(rest);
    logLine(take, take.name + ": " + rest);
  } else if (kind == 'J') {
    take.json = rest;
  }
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

std::string isoTime(std::chrono::system_clock::time_point t) {
  const time_t seconds = std::chrono::system_clock::to_time_t(t);
  tm local;
  localtime_r(&seconds, &local);
  char buf[64];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
  return buf;
}

std::string hostName() {
  char buf[256] = {0};
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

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

bool writeSummary(const std::string& path, const std::string& json, std::string& why) {
  VtExceptionHandler handler;
  const bool ok =
      VtSaveDocument(VtStr(path.c_str()), handler, std::ios::out, "Could not open '%s'.",
                     "Error writing file '%s'.", [&](std::ostream& out) { return bool(out << json); });
  if (!ok) why = oneLine(handler.toStr().chars() ? handler.toStr().chars() : "");
  return ok;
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
        if (c.cameraSets.combined.merged.isEmpty() &&
            ((wants("export-calibration") && !calibratedBefore("export-calibration")) ||
             (wants("id-from-motion") && !calibratedBefore("id-from-motion"))))
          problems.push_back(kNoCalibration);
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
    std::string json =
        "{\"program\":\"pendravine-batch\",\"version\":" + jsonString(batchVersion()) + ",\"commandLine\":[";
    for (int i = 0; i < argc; ++i) json += std::string(i ? "," : "") + jsonString(argv[i]);
    json += "],\"host\":" + jsonString(hostName()) + ",\"started\":" + jsonString(isoTime(startedAt)) +
            ",\"ended\":" + jsonString(isoTime(std::chrono::system_clock::now())) + ",\n\"takes\":[";
    bool first = true;
    for (const Take& t : takes) {
      if (t.json.empty()) continue;
      json += (first ? "" : ",\n") + t.json;
      first = false;
    }
    json += "],\n\"done\":" + std::to_string(done) + ",\"failed\":" + std::to_string(failed) +
            ",\"doneInPart\":" + std::to_string(partial) +
            ",\"stopped\":" + std::to_string(size_t(stopped) + (gStop ? notRun : 0)) +
            ",\"skipped\":" + std::to_string(skipped) + ",\"jobs\":" + std::to_string(jobs) +
            ",\"seconds\":" + jsonNumber(seconds) + "}\n";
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
