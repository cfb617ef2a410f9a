// The runners of the batch's steps: each calls the road's step over the
// take's range, as its menu command does, and turns its result into the
// step's report and messages.
#include "road/batch/BatchSteps.h"

#include <algorithm>

#include "mainwindow/export/MarkerPathCommands.h"
#include "mainwindow/export/TakeExports.h"
#include "road/CameraCalibrationSteps.h"
#include "road/HeadlessController.h"
#include "road/LabelRange.h"
#include "road/batch/BatchCommandLine.h"
#include "road/batch/BatchTake.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace batch {
// A table ties each step's name to a runner: findBatchStep turns a name into its entry, and
// runBatchStep checks that entry's need for a calibration before calling the runner. The runners
// share one BatchStepContext. They work on its controller, so what one step changes there is what
// later steps start from, and they leave counts, a stop and prefixed messages in its report. The
// bool they return tells failure only: runners that look for a stop return true for it, so the
// report's stopped flag has to be read as well.
const char* const kNoCalibration = "The current project has no calibration.";
}  // namespace batch

namespace {

using batch::kNoCalibration;

// The result is always false, so a runner can report and end in one statement. The message is
// added after those already in the report.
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

// Works on the first frame of the range alone; the end of the range plays no part. No identified
// glob is a failure because auto-id and track carry identifications on from that frame.
bool runIdFromMotion(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  c.report.result = road::idFromMotion(w, c.frames.first, c.progress);
  if (c.report.result.ids == 0)
    return fail(c, "Id From Motion identified no glob on frame " + frameText(c.frames.first) +
                       ": it needs the motion there, a calibration and the frame's globs.");
  return true;
}

// Shared by auto-id and track, which carry identifications from the first frame to the later ones,
// so zero frames means that nothing could be carried.
bool firstFrameIdentified(BatchStepContext& c, const road::Result& result) {
  // Zero frames is no failure after a stop, nor when the range has no second frame to carry to:
  // the range 5 to 5 passes with 0 frames, while 5 to 9 with 0 frames fails.
  if (result.frames > 0 || result.stopped || c.frames.first >= c.frames.second) return true;
  return fail(c, "No glob of frame " + frameText(c.frames.first) +
                     " is identified in any camera, or none could be carried to the next frame.");
}

// The result is stored before it is judged, so the report holds the counts even when the step
// fails.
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
  // One labelled frame is enough to pass, and so is a stop before the first. On failure the step's
  // own warning becomes the message without its last character; the empty case is taken first, as
  // there is no character to cut.
  if (r.frames == 0 && !r.stopped)
    return fail(c, r.warning.empty() ? "No frame was labelled." : r.warning.substr(0, r.warning.size() - 1));
  return true;
}

bool runAnalyze(BatchStepContext& c) {
  HeadlessController& w = c.controller;
  if (!w.cameraSets.master) return fail(c, "The project has no master camera set to analyse.");
  // The range is read from the master set's marks, not from the context's frames as in the steps
  // above. Without marks the range (1, 0) is passed, whose last frame lies before its first.
  const VtNullable<road::FrameRange> range = w._masterMarkedRange();
  c.report.result =
      road::analyzeRange(w, range.isNull() ? road::FrameRange(1, 0) : range.value(), c.progress);
  const road::Result& r = c.report.result;
  // One solved frame is enough to pass. The message that names the identifying steps is kept for a
  // range where every frame was unidentified; without the test for frames above 0, an empty range
  // would also match (0 == 0) and wrongly blame the globs.
  if (r.solved == 0 && !r.stopped)
    return fail(c, r.unidentified == r.frames && r.frames > 0
                       ? "No frame of the range was solved: no frame has an identified glob (id-from-motion, "
                         "auto-id or track identify them)."
                       : "No frame of the range was solved.");
  return true;
}

// Saves what the controller holds at this point of the run, so changes by steps listed after it
// are not in the file. A failure adds no message here but is left to the controller's
// reportPendingError.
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
  // A stop is known only by the text of the newest message, so an exporter has to end with exactly
  // kExportStoppedMessage; a further message on top of it would turn the stop into a failure.
  // hasMessages comes first because newestEntry is dereferenced.
  if (VtGlobalExceptionHandler().hasMessages() &&
      VtGlobalExceptionHandler().newestEntry()->message() == VtStr(kExportStoppedMessage)) {
    // The stop's message is cleared so that it does not stay pending and get taken for the error
    // of a later step.
    VtGlobalExceptionHandler().clear();
    c.report.result.stopped = true;
    return true;
  }
  w.reportPendingError();
  return false;
}

// The callback holds the context by reference, so it must not be kept beyond the step that made
// it.
ExportProgress exportProgress(BatchStepContext& c) {
  return [&c](int done, int total) {
    road::Tick t;
    t.done = done;
    t.total = total;
    // Each tick overwrites the count, so an export stopped at 120 of 300 reports 120 frames.
    c.report.result.frames = done;
    // With no progress set the export goes on; otherwise the progress decides, and false asks the
    // exporter to stop.
    return !c.progress || c.progress(t);
  };
}

// The path is a temporary string that lives until the export call returns, so the pointer from
// c_str() is good during the call only. The same holds for the other exports.
bool runExportMarkers(BatchStepContext& c) {
  return exported(c,
                  road::exportMarkerPaths(c.controller, c.outputPath(".markers").c_str(), exportProgress(c)));
}

// The project's own calibration file is its input: a <name>.cal beside it
// never replaces it.
bool writesOverTheCalibration(BatchStepContext& c, const std::string& path) {
  // Both the controller's own calibration path and that of each camera set count as inputs, since
  // writing over either would destroy what the project reads.
  std::vector<VtStr> inputs{c.controller.calibrationPath};
  for (const CameraSet* set : c.controller.cameraSets.sets) inputs.push_back(set->calibration.path);
  // A file not there yet is no one's input.
  const std::string target = VtCanonicalPath(path.c_str());
  if (target.empty()) return false;
  for (const VtStr& input : inputs) {
    // Unset paths are skipped before they are resolved. An input that resolves to an empty path
    // cannot match, as the target is known not to be empty here.
    if (input.isNull() || input.length() == 0 || VtCanonicalPath(input.chars()) != target) continue;
    // The false from fail is dropped on purpose: in this method true means that the path is
    // refused. The callers then return false without a message of their own, as it is already in
    // the report.
    fail(c, "The calibration would be written over the project's own calibration file '" +
                std::string(input.chars()) + "'; give --out another folder.");
    return true;
  }
  return false;
}

bool runExportCalibration(BatchStepContext& c) {
  const std::string path = c.outputPath(".cal");
  // Has to come before the write, which would already have replaced the input.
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
  // The three settings are assigned whatever the project had. "k" sets radialLens alone,
  // "radial-tangential" sets radialTangentialLens alone, and "radial-tangential-k3" sets that and
  // solveK3, because only the first 17 characters, the length of "radial-tangential", are
  // compared. Any other text leaves all three false.
  run.settings.radialLens = lens == "k";
  run.settings.radialTangentialLens = lens.compare(0, 17, "radial-tangential") == 0;
  run.settings.solveK3 = lens == "radial-tangential-k3";
  // The text and number handed to the callback are dropped; each call sends an empty tick and
  // serves to ask whether to go on.
  const CalibrationResult result = road::calibrateCameras(
      w, run, [&c](const std::string&, double) { return !c.progress || c.progress(road::Tick()); });
  // A stop leaves before anything is applied or written, so the take keeps the calibration it had.
  if (result.stopped) {
    c.report.result.stopped = true;
    return true;
  }
  // The counts and the report's notes are filled in before the outcome is judged, so a failed
  // solve still shows how far it got.
  c.report.result.frames = result.framesUsed;
  c.report.result.globs = result.globsUsed;
  for (const std::string& line : road::calibrationReport(result))
    c.report.messages.push_back("NOTE: " + line);
  // Cameras that were not solved do not count as uncertain.
  const bool uncertain =
      std::any_of(result.cameras.begin(), result.cameras.end(),
                  [](const CalibrationResult::Camera& cam) { return cam.solved && cam.uncertain; });
  for (const std::string& w : result.warnings) c.report.messages.push_back("WARNING: " + w);
  if (!result.ok) {
    for (const std::string& e : result.errors) c.report.messages.push_back("ERROR: " + e);
    return false;
  }
  // The solve as a whole succeeded, so errors it still lists are passed on as warnings and do not
  // fail the step.
  for (const std::string& e : result.errors) c.report.messages.push_back("WARNING: " + e);
  // Tested before the calibration is applied, so a refused result leaves the controller's
  // calibration untouched.
  if (uncertain && !c.options.acceptUncertain)
    return fail(c,
                "The calibration is less sure than its limit; --accept-uncertain applies it all the same.");
  const std::string path = c.outputPath(".cal");
  // The output path is also checked before applying: a refusal must not leave the take with a new
  // calibration that has no file.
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
    // Unlike exported(), this reads the stopped flag in the report and does not look for the
    // export's stop message.
    if (c.report.result.stopped) return true;
    c.controller.reportPendingError();
    return false;
  }
  c.report.reportsGaps = true;
  c.report.gaps = paths.counts;
  // Both ends count, so paths from frame 10 to 19 give 10 frames. This replaces the count the
  // progress ticks left.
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
  // markerPathsSet takes paths by reference, so it sees what setMarkerFill put there whichever
  // argument is evaluated first; taken by value, it could be the still empty one. runFilter relies
  // on the same.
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
// Only the .asf path is passed on; the .amc lies beside it under the same name, and
// batchExportPaths lists both.
bool runExportAsf(BatchStepContext& c) { return exportMotion(c, MotionExportFormat::AsfAmc, ".asf"); }
bool runExportHtr(BatchStepContext& c) { return exportMotion(c, MotionExportFormat::Htr, ".htr"); }

}  // namespace

// Built on the first call and not changed afterwards, so the references and the pointers
// findBatchStep returns into it stay valid between calls.
const std::vector<BatchStep>& batchSteps() {
  // An entry is the name, the text on what the step needs, the runner and, where given, the true
  // that sets needsCalibration. The calibrate step leaves it out because it makes the calibration
  // itself. A new step that writes files also needs its extensions in batchExportPaths, which
  // matches by the same name; otherwise the completed-run record does not cover them.
  static const std::vector<BatchStep> steps = {
      {"generate",
       "the camera pictures of the range (the camera set's images, movie or take channels) and each camera's "
       "marker and background colours",
       &runGenerate},
      {"id-from-motion",
       "globs on the range's first frame (generate, or raw data in the project), a motion frame there and a "
       "calibration",
       &runIdFromMotion, true},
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
       &runLabel, true},
      {"analyze", "a master camera set, the problem and body definitions, a calibration and identified globs",
       &runAnalyze, true},
      {"calibrate",
       "camera pictures of an L-frame and a wand (the wand and L-frame of the project): the cameras solved, "
       "made the take's calibration and written as <name>.cal",
       &runCalibrate},
      {"save", "nothing: the project file is written over itself (a temporary file, then renamed)", &runSave},
      {"fill-gaps",
       "a master camera set, a calibration and identified globs (and a solved motion for \"solve\"): "
       "the gaps of the marker paths filled, for the exports after it and the save, by --fill or the "
       "project's methods",
       &runFillGaps, true},
      {"filter", "as fill-gaps: the marker paths low-pass filtered, by --filter or the project's cut-off",
       &runFilter, true},
      {"export-markers",
       "a master camera set, a calibration and identified globs: the raw 3-D marker paths as Tovera marker "
       "paths, <name>.markers",
       &runExportMarkers, true},
      {"export-calibration", "a calibration: the merged calibration of every camera set, <name>.cal",
       &runExportCalibration, true},
      {"export-c3d", "as export-markers: the raw 3-D marker paths as C3D, <name>.c3d", &runExportC3d, true},
      {"export-trc", "as export-markers: the raw 3-D marker paths as TRC, <name>.trc", &runExportTrc, true},
      {"export-bvh", "a solved motion (analyze) and a graphic model: the motion as BVH, <name>.bvh",
       &runExportBvh},
      {"export-asf",
       "as export-bvh: the skeleton as ASF, <name>.asf, and the motion as AMC beside it, <name>.amc",
       &runExportAsf},
      {"export-htr", "as export-bvh: the motion as HTR, <name>.htr", &runExportHtr},
  };
  return steps;
}

// Null means that nothing is lacking. Only the calibration is tested, as the controller holds it
// at the time of the call, so the answer can change once a step has applied one; other needs are
// left to the runners.
const char* batchStepLacks(const BatchStep& step, const HeadlessController& controller) {
  return step.needsCalibration && controller.cameraSets.combined.merged.isEmpty() ? kNoCalibration : nullptr;
}

// A lacking calibration ends the step with its message before the runner is called, so runners
// marked for it need no such test of their own.
bool runBatchStep(const BatchStep& step, BatchStepContext& context) {
  if (const char* lacking = batchStepLacks(step, context.controller)) return fail(context, lacking);
  return step.run(context);
}

// The name has to match exactly, case included. An unknown name gives null, which the caller must
// check before using the step.
const BatchStep* findBatchStep(const std::string& name) {
  for (const BatchStep& s : batchSteps())
    if (name == s.name) return &s;
  return nullptr;
}

// For the name "walk" and ".c3d", an outDir of "out" gives "out/walk.c3d"; without one, a project
// in "/data" gives "/data/walk.c3d". batchExportPaths builds the same paths for the completed-run
// record, so the two must change together.
std::string BatchStepContext::outputPath(const char* extension) const {
  const std::string folder =
      !options.outDir.empty() ? options.outDir : std::string(VtDirName(controller.projectPath).chars());
  // An empty folder becomes "."; otherwise the path would start with "/" and name a file in the
  // root folder.
  return (folder.empty() ? std::string(".") : folder) + "/" + name + extension;
}
