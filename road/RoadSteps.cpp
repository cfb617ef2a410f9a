#include "road/RoadSteps.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "app/FrameFailures.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/GlobTimers.h"
#include "motion/VaMotion.h"
#include "problem/VhMarkerDef.h"
#include "problem/VhProbDefData.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTrace.h"

namespace road {

namespace {

bool sameColours(const VtArray<unsigned long>& a, const VtArray<unsigned long>& b) {
  return a.count() == b.count() && std::equal(a.items(), a.items() + a.count(), b.items());
}

void cameraColours(const CameraSet* set, int camera, const VtArray<unsigned long>*& marker,
                   const VtArray<unsigned long>*& background) {
  static const VtDArray<unsigned long> kNone;
  const bool has = set && camera >= 0 && camera < set->colorData.count();
  marker = has ? &set->colorData[camera].markerColors : &kNone;
  background = has ? &set->colorData[camera].backgroundColors : &kNone;
}

// The tables of a loop that looks every camera's table up for every
// picture: each is built and expanded once, cameras of the same colours
// sharing one table and its expansion. Past kMaxExpanded different tables
// (16 MB each) the rest compute their corners per pixel.
std::vector<IntensityLUT> loopTables(const CameraSet* set, int cameras) {
  const int kMaxExpanded = 16;
  std::vector<IntensityLUT> tables(size_t(cameras > 0 ? cameras : 0));
  int expanded = 0;
  for (int i = 0; i < cameras; ++i) {
    const VtArray<unsigned long>*marker, *background;
    cameraColours(set, i, marker, background);
    int same = 0;
    for (; same < i; ++same) {
      const VtArray<unsigned long>*m, *b;
      cameraColours(set, same, m, b);
      if (sameColours(*m, *marker) && sameColours(*b, *background)) break;
    }
    IntensityLUT& lut = tables[size_t(i)];
    if (same < i) {
      lut = tables[size_t(same)];
      continue;
    }
    lut.build(*marker, *background);
    if (expanded < kMaxExpanded) {
      lut.expand();
      expanded += lut.colourValues() != nullptr;
    }
  }
  return tables;
}

bool tick(const Progress& progress, int camera, int frame, int done, int total) {
  if (!progress) return true;
  Tick t;
  t.camera = camera;
  t.frame = frame;
  t.done = done;
  t.total = total;
  return progress(t);
}

void goToFrame(RoadController& c, int frame) {
  Transaction t;
  c._setCurrentFrameId(t, frame);
}

// The markers of the current camera's identified globs at the current
// frame become the selected markers, and the selection of globs follows
// them, as when the operator picks them.
void selectIdentifiedMarkers(RoadController& c) {
  VtDArray<int> markers;
  const VtDArray<int> globs = identifiedGlobs(c);
  for (int g : globs) markers.append(c._globIdOf(g));
  c._setSelectedMarkers(markers);
  Transaction t;
  c.postUpdateSelectedGlob(t);
}

// The work of every camera of the current set from the first frame on, one
// step after another, each camera put back where the operator had it. The
// work answers why it ended early, when it knows.
template <class StepFn>
Result perCamera(RoadController& c, FrameRange frames, const Progress& progress, StepFn step) {
  Result result;
  CameraSet* set = c.cameraSets.current;
  if (!set || frames.first > frames.second) return result;
  const int cameras = set->cameraCount();
  const int shownCamera = set->currentCamera;
  const int perCameraFrames = frames.second - frames.first;
  const int total = cameras * perCameraFrames;
  // Frames that do not load are told once per camera when the step ends.
  FrameFailureRun failures(c.frameFailures);
  for (int i = 0; i < cameras && !result.stopped; ++i) {
    c._setCurrentCamera(i);
    goToFrame(c, frames.first);
    selectIdentifiedMarkers(c);
    if (c.selectedGlobs.count() == 0) continue;
    // The last frame the camera's work completed.
    int reached = frames.first;
    c.markerStops.clear();
    const std::string why = step(i, [&](int frame) {
      reached = frame;
      ++result.frames;
      result.ids += c.selectedGlobs.count();
      const int done = i * perCameraFrames + (frame - frames.first);
      if (!tick(progress, i, frame, done, total)) result.stopped = true;
      return !result.stopped;
    });
    if (!result.stopped && reached < frames.second)
      result.shortfalls.push_back("camera " + std::to_string(i + 1) + ": ended after frame " +
                                  std::to_string(reached) + " of " +
                                  std::to_string(frames.second) + (why.empty() ? "" : ": " + why));
    // The markers that stopped while the camera's others went on.
    result.warning += c.markerStopsMessage();
    c.markerStops.clear();
  }
  if (shownCamera >= 0 && shownCamera < cameras) c._setCurrentCamera(shownCamera);
  if (failures.finish()) c.reportPendingError();
  return result;
}

// The bodies of the problem definition that lose every marker on runs of
// frames: with no ray to any marker of a body or of the bodies it carries,
// the solve has nothing to move the body's variables by, and they stay as
// the analysis was seeded.
class LostBodies {
 public:
  explicit LostBodies(const RoadController& c) : c_(c) {
    const VhProbDefData* pd = c.problemSetup.probDef.data;
    if (!pd) return;
    for (const VhPDDBodyMap* map : pd->bodyMaps) bodies_.push_back(Body{map->name, map->parentName, {}, {}});
    for (const VhPDDRealMarker* m : pd->realMarkers)
      // The marker counts for its body and for every body above it.
      for (int b = find(m->bodyName); b >= 0; b = find(bodies_[size_t(b)].parent)) {
        std::vector<int>& ids = bodies_[size_t(b)].markers;
        if (std::find(ids.begin(), ids.end(), m->id) != ids.end()) break;
        ids.push_back(m->id);
      }
  }
  // After the frame's analysis, seeded from the stored pose of `seed` (0
  // for none).
  void analysed(int frame, int seed) {
    for (Body& b : bodies_) {
      if (b.markers.empty()) continue;
      bool seen = false;
      for (int id : b.markers) seen |= c_.analyzeManager.rayCount(id) > 0;
      if (seen) continue;
      if (!b.runs.empty() && b.runs.back().last == frame - 1)
        b.runs.back().last = frame;
      else
        b.runs.push_back(Run{frame, frame, seed});
    }
  }
  std::string warning() const {
    std::string out;
    char line[512];
    for (const Body& b : bodies_)
      for (const Run& r : b.runs) {
        char frames[64];
        if (r.first == r.last)
          snprintf(frames, sizeof frames, "frame %d", r.first);
        else
          snprintf(frames, sizeof frames, "frames %d-%d", r.first, r.last);
        char kept[64];
        if (r.seed == r.first)
          snprintf(kept, sizeof kept, "kept as the motion held them");
        else if (r.seed > 0)
          snprintf(kept, sizeof kept, "kept from frame %d", r.seed);
        else
          snprintf(kept, sizeof kept, "left unsolved");
        snprintf(line, sizeof line, "%s has no identified markers on %s; its variables were %s.\n",
                 b.name.chars(), frames, kept);
        out += line;
      }
    return out;
  }

 private:
  struct Run {
    int first, last, seed;
  };
  struct Body {
    VtStr name, parent;
    std::vector<int> markers;
    std::vector<Run> runs;
  };
  int find(const VtStr& name) const {
    for (size_t b = 0; b < bodies_.size(); ++b)
      if (!name.isNull() && bodies_[b].name == name) return int(b);
    return -1;
  }

  const RoadController& c_;
  std::vector<Body> bodies_;
};

}  // namespace

std::string progressText(const Tick& tick, int lastFrame) {
  char text[96];
  const bool back = lastFrame < tick.frame;
  if (tick.camera >= 0)
    snprintf(text, sizeof text, back ? "Camera %d, frame %d, back to %d" : "Camera %d, frame %d of %d",
             tick.camera + 1, tick.frame, lastFrame);
  else
    snprintf(text, sizeof text, back ? "Frame %d, back to %d" : "Frame %d of %d", tick.frame, lastFrame);
  return text;
}

VtDArray<int> identifiedGlobs(const RoadController& c) {
  VtDArray<int> out;
  const CameraSet* set = c.cameraSets.current;
  if (!set || set->currentCamera < 0) return out;
  const VhRDCamera* raw = c._rawDataCameraAt(set->currentFrame, set->currentCamera + 1, set);
  const VhGIDFrameCam* record = c._globIdRecord(set->currentFrame, set->currentCamera + 1, set);
  if (!raw || !record) return out;
  for (int g = 0; g < raw->globs.count() && g < record->ids.count(); ++g)
    if (record->ids[g] != 0) out.append(g);
  return out;
}

Result generateRawData(RoadController& c, FrameRange frames, int operation, const Progress& progress,
                       bool replace) {
  Result result;
  FrameFailureRun failures(c.frameFailures);
  GlobTimers& timers = GlobTimers::get();
  timers.reset();
  const double started = GlobTimers::now();
  CameraSet* set = c.cameraSets.current;
  if (!set) return result;
  const int cameras = set->cameraCount();
  std::vector<IntensityLUT> tables = loopTables(set, cameras);
  VhRawData* raw = set->rawData.data;
  // The loop walks every camera; the operator's camera comes back after it.
  const int shownCamera = set->currentCamera;
  static const char* const kReport[] = {"pre get video frame",
                                        "get video frame",
                                        "set background image",
                                        "switching frames",
                                        "get background image",
                                        "create matchbuf",
                                        "processing",
                                        "redraw",
                                        "calc globs"};
  const int first = frames.first, last = frames.second, total = std::max(0, last - first + 1);
  for (int f = first; f <= last && !result.stopped; ++f) {
    VhRDFrame frame;
    frame.number = f;
    for (int i = 0; i < cameras; ++i) {
      set->currentCamera = i;
      goToFrame(c, f);
      timers.charge("switching frames");
      c.processImage(operation, &tables[size_t(i)], false);
      timers.charge("processing");
      // A window shows the camera-frame here when it is due.
      if (!tick(progress, i, f, f - first, total)) result.stopped = true;
      timers.charge("redraw");
      FoundGlob found[kMaxFoundGlobs];
      const int count = c.labelGlobs(found);
      VtTrace() << "Found " << count << " globs.\n";
      result.globs += count;
      timers.charge("calc globs");
      VhRDCamera* camera = new VhRDCamera(i + 1);
      const VhRDCamera* present = replace ? nullptr : c._rawDataCameraAt(f, i + 1, set);
      if (present) camera->globs = present->globs;
      // Unrounded: tracks start from them; the file rounds them as it saves.
      for (int k = 0; k < count; ++k)
        camera->globs.append(VhRDGlob{found[k].pixels, found[k].exactX, found[k].exactY});
      frame.cameras.append(camera);
    }
    raw->addFrame(frame);  // replaces a frame of the same number
    for (int i = 0; i < cameras; ++i) {
      c._growGlobIds(f, i + 1, frame.cameras[i]->globs.count(), set);
      // Ids belong to the globs they were given to, which are gone.
      if (VhGIDFrameCam* record = replace ? c._globIdRecord(f, i + 1, set) : nullptr)
        for (short& id : record->ids) id = 0;
    }
    ++result.frames;
    if (!tick(progress, -1, f, f - first + 1, total)) result.stopped = true;
    const double spent = GlobTimers::now() - started;
    for (const char* name : kReport) c.printTimeShare(name, timers.time(name), spent);
  }
  set->globIds.data->resizeToRawData(*raw);
  // The operator's camera with the frame's own picture, and the scene
  // with the globs just found.
  set->currentCamera = shownCamera;
  goToFrame(c, set->currentFrame);
  if (failures.finish()) c.reportPendingError();
  return result;
}

Result findGlobs(RoadController& c, FrameRange frames, int operation, const Progress& progress,
                 const FoundGlobs& found) {
  Result result;
  CameraSet* set = c.cameraSets.current;
  if (!set) return result;
  const int cameras = set->cameraCount();
  std::vector<IntensityLUT> tables = loopTables(set, cameras);
  const int shownCamera = set->currentCamera;
  const int first = frames.first, last = frames.second, total = std::max(0, last - first + 1) * cameras;
  for (int f = first; f <= last && !result.stopped; ++f) {
    for (int i = 0; i < cameras && !result.stopped; ++i) {
      set->currentCamera = i;
      goToFrame(c, f);
      c.processImage(operation, &tables[size_t(i)], false);
      FoundGlob globs[kMaxFoundGlobs];
      const int count = c.labelGlobs(globs);
      result.globs += count;
      ++result.frames;
      found(i, f, globs, count);
      if (!tick(progress, i, f, (f - first) * cameras + i + 1, total)) result.stopped = true;
    }
  }
  set->currentCamera = shownCamera;
  goToFrame(c, set->currentFrame);
  return result;
}

Result idFromMotion(RoadController& c, int frame, const Progress& progress) {
  Result result;
  CameraSet* set = c.cameraSets.current;
  if (!set) return result;
  const int cameras = set->cameraCount();
  const int shownCamera = set->currentCamera;
  goToFrame(c, frame);
  for (int i = 0; i < cameras && !result.stopped; ++i) {
    c._setCurrentCamera(i);
    int ids = 0;
    if (!c._idFromMotionHere(&ids)) continue;
    ++result.frames;
    result.ids += ids;
    if (!tick(progress, i, frame, i + 1, cameras)) result.stopped = true;
  }
  if (shownCamera >= 0 && shownCamera < cameras) c._setCurrentCamera(shownCamera);
  return result;
}

Result autoIdForward(RoadController& c, FrameRange frames, const Progress& progress) {
  // Ids are carried on the globs alone: without a view the frames passed
  // need no picture, which may not even be there.
  const bool held = c.picturesHeld;
  c.picturesHeld = held || !c.drawsPictures();
  struct Restore {
    RoadController& c;
    bool held;
    ~Restore() { c.picturesHeld = held; }
  } restore{c, held};
  return perCamera(c, frames, progress, [&](int, auto&& stepped) {
    c._reportUncarriedGlobs();
    c.lastStepStop.clear();
    while (c._autoIdStep(1, true))
      if (!stepped(c._currentFrameId())) break;
    // The step's own reason: a frame whose globs are already identified
    // stops it as surely as one without globs.
    return c.lastStepStop;
  });
}

Result trackForward(RoadController& c, FrameRange frames, const Progress& progress) {
  return perCamera(c, frames, progress, [&](int camera, auto&& stepped) {
    c.resetTemplates();
    // The menu asks whether to keep the globs the ids already have further
    // on; a batch replaces them, as the answer Replace does.
    const bool replace = c._hasGlobsToKeep(1, false);
    c._reportUncarriedGlobs();
    // The camera's next pictures load and decode on the other workers while
    // this thread matches the frame before; what is left over goes.
    struct ReadAhead {
      RoadController& c;
      ~ReadAhead() { c.stopReadingAhead(); }
    } ahead{c};
    const CameraSet* set = c.cameraSets.current;
    const int window = c.readAheadFrames();
    int queued = frames.first;  // the last frame queued
    const auto queueTo = [&](int frame) {
      const int to = std::min(frames.second, frame + window);
      if (to > queued) c.readAhead(set, camera, queued + 1, to);
      queued = std::max(queued, to);
    };
    queueTo(frames.first);
    while (c._trackStep(1, true, replace)) {
      queueTo(c._currentFrameId());
      if (!stepped(c._currentFrameId())) break;
    }
    // Why the last step stopped, when a match was not good enough.
    return c.trackStopMessage();
  });
}

Result analyzeRange(RoadController& c, FrameRange frames, const Progress& progress) {
  Result result;
  const int total = std::max(0, frames.second - frames.first + 1);
  LostBodies lost(c);
  for (int f = frames.first; f <= frames.second && !result.stopped; ++f) {
    // The pose the solve starts from, as analyzeFrameAt picks it.
    const VaMotion* m = c.motion.data;
    const int seed = m->frame(f) ? f : (f > 1 && m->frame(f - 1) ? f - 1 : 0);
    const double error = c.analyzeFrameAt(f);
    lost.analysed(f, seed);
    ++result.frames;
    result.frameErrors.emplace_back(f, error);
    if (error >= 0) {
      ++result.solved;
      result.errorSum += error;
    } else if (f >= 1 && !c.analysisHasRays()) {
      ++result.unidentified;
    }
    if (!tick(progress, -1, f, f - frames.first + 1, total)) result.stopped = true;
  }
  c._updateMeasuredPositions();
  c._reloadAnalysisFrame();
  result.warning = lost.warning();
  std::cerr << result.warning;
  return result;
}

bool saveProject(RoadController& c, const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  // The marks the operator set, not a run's range, go into the project.
  const std::pair<double, double> working(c._firstMarkTime(), c._lastMarkTime());
  if (!c.operatorMarks.isNull())
    c._setMarkTimes(c.operatorMarks.value().first, c.operatorMarks.value().second);
  const bool saved = c.saveProject(path);
  c._setMarkTimes(working.first, working.second);
  if (!saved) {
    // A failed save must not look like success.
    if (!VtGlobalExceptionHandler().hasError()) VtReportError("Unable to save file \"%s\".", path.chars());
    return false;
  }
  // Kept as chosen: a relative name stays relative.
  c.projectPath = path;
  c.markProjectSaved();
  c._updateTitle();
  return true;
}

bool exportMarkerPaths(RoadController& c, const VtStr& path, const ExportProgress& progress) {
  VtMDData document;
  MarkerPaths gathered;
  const int count = markerPathCount(c);
  if (!gatherMarkerPaths(c, count, gathered, progress)) {
    VtReportError("%s", kExportStoppedMessage);
    return false;
  }
  for (int i = 0; i < count && size_t(i) < gathered.paths.size(); ++i) {
    const std::vector<MarkerPathSample>& samples = gathered.paths[size_t(i)];
    if (std::none_of(samples.begin(), samples.end(), [](const MarkerPathSample& s) { return s.placed; }))
      continue;
    // Filled where it is stored: a copy of thousands of positions costs as
    // much as writing them.
    VtMDUnboundPath& marker =
        *static_cast<VtMDUnboundPath*>(document.unboundPaths.append(VtMDUnboundPath())->data);
    marker.name.format("marker%d", i + 1);
    marker.firstFrame = gathered.first;
    marker.lastFrame = gathered.last;
    marker.showMarkers = true;
    marker.showLines = true;
    marker.lineColor = 0xffffff;
    for (int j = gathered.first; j <= gathered.last && size_t(j - gathered.first) < samples.size(); ++j) {
      const MarkerPathSample& p = samples[size_t(j - gathered.first)];
      if (p.placed) marker.addPosition(j, p.point.x, p.point.y, p.point.z);
    }
  }
  return document.save(path);
}

}  // namespace road
