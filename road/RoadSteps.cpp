#include "road/RoadSteps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/FrameFailures.h"
#include "app/WorkerPool.h"
#include "mainwindow/export/TakeExports.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/GlobTimers.h"
#include "motion/VaMotion.h"
#include "problem/VhMarkerDef.h"
#include "problem/VhProbDefData.h"
#include "road/AutoIdRestart.h"
#include "road/CameraTrack.h"
#include "road/LabelRange.h"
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

// A camera's step of perCamera's work counted, and the progress told:
// false to stop.
bool stepCounted(RoadController& c, Result& result, const Progress& progress, int camera, int frame,
                 FrameRange frames, int total, int& reached) {
  reached = frame;
  ++result.frames;
  result.ids += c.selectedGlobs.count();
  const int done = camera * (frames.second - frames.first) + (frame - frames.first);
  if (!tick(progress, camera, frame, done, total)) result.stopped = true;
  return !result.stopped;
}

// What a camera's work left short of the last frame, and why, and the
// markers that stopped while the camera's others went on.
void cameraShortfall(Result& result, int camera, int reached, FrameRange frames, const std::string& why) {
  if (!result.stopped && reached < frames.second)
    result.shortfalls.push_back("camera " + std::to_string(camera + 1) + ": ended after frame " +
                                std::to_string(reached) + " of " + std::to_string(frames.second) +
                                (why.empty() ? "" : ": " + why));
}

void cameraEnded(RoadController& c, Result& result, int camera, int reached, FrameRange frames,
                 const std::string& why) {
  cameraShortfall(result, camera, reached, frames, why);
  result.warning += c.markerStopsMessage();
  c.markerStops.clear();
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
  const int total = cameras * (frames.second - frames.first);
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
    const std::string why = step(
        i, [&](int frame) { return stepCounted(c, result, progress, i, frame, frames, total, reached); });
    cameraEnded(c, result, i, reached, frames, why);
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
  Result result;
  CameraSet* set = c.cameraSets.current;
  if (!set || frames.first > frames.second) return result;
  const int cameras = set->cameraCount();
  const int shownCamera = set->currentCamera;
  const int total = cameras * (frames.second - frames.first);
  FrameFailureRun failures(c.frameFailures);
  // Frame by frame, each camera in turn, so that a marker one camera lost
  // comes back from the cameras that hold it on that frame. A camera's
  // steps are its own, so without a restart this is the cameras' runs one
  // after another.
  const LabelSettings label = projectLabelSettings(c);
  const double tolerance = label.tolerance > 0 ? label.tolerance : labelToleranceDefault(c);
  std::vector<int> reached(size_t(std::max(cameras, 0)), frames.first);
  std::vector<std::string> why(reached.size());
  std::vector<char> started(reached.size(), 0), running(reached.size(), 0);
  RestartMemory memory;
  c.markerStops.clear();
  for (int f = frames.first; f < frames.second && !result.stopped; ++f) {
    const std::vector<int> restarted =
        restartFromOtherCameras(c, set, f, tolerance, label.pixelGate, &memory);
    for (int i = 0; i < cameras && !result.stopped; ++i) {
      if (f == frames.first) running[size_t(i)] = 1;
      if (!running[size_t(i)] && restarted[size_t(i)] == 0) continue;
      c._setCurrentCamera(i);
      goToFrame(c, f);
      selectIdentifiedMarkers(c);
      if (c.selectedGlobs.count() == 0) {
        running[size_t(i)] = 0;
        continue;
      }
      if (!started[size_t(i)]) c._reportUncarriedGlobs();
      started[size_t(i)] = 1;
      c.lastStepStop.clear();
      running[size_t(i)] = c._autoIdStep(1, true);
      if (!running[size_t(i)]) {
        why[size_t(i)] = c.lastStepStop;
        continue;
      }
      reached[size_t(i)] = f + 1;
      ++result.frames;
      result.ids += c.selectedGlobs.count();
      if (!tick(progress, i, f + 1, (f - frames.first) * cameras + i + 1, total)) result.stopped = true;
    }
  }
  if (!result.stopped) restartFromOtherCameras(c, set, frames.second, tolerance, label.pixelGate, &memory);
  for (int i = 0; i < cameras; ++i)
    if (started[size_t(i)]) cameraShortfall(result, i, reached[size_t(i)], frames, why[size_t(i)]);
  // Told camera by camera, as the cameras' runs tell them.
  std::stable_sort(c.markerStops.begin(), c.markerStops.end(),
                   [](const RoadController::MarkerStop& a, const RoadController::MarkerStop& b) {
                     return a.camera < b.camera;
                   });
  result.warning += c.markerStopsMessage();
  c.markerStops.clear();
  if (shownCamera >= 0 && shownCamera < cameras) c._setCurrentCamera(shownCamera);
  if (failures.finish()) c.reportPendingError();
  return result;
}

namespace {

// One camera's Track Forward to Mark from the current frame on, on this
// thread, its next `window` pictures read ahead on the workers; `stepped`
// after each step, false to stop. Why it stopped, when a match was not good
// enough.
template <class Stepped>
std::string trackCamera(RoadController& c, int camera, FrameRange frames, bool replace, int window,
                        Stepped&& stepped) {
  // The camera's next pictures load and decode on the other workers while
  // this thread matches the frame before; what is left over goes.
  struct ReadAhead {
    RoadController& c;
    ~ReadAhead() { c.stopReadingAhead(); }
  } ahead{c};
  const CameraSet* set = c.cameraSets.current;
  int queued = c._currentFrameId();  // the last frame queued
  const auto queueTo = [&](int frame) {
    const int to = std::min(frames.second, frame + window);
    if (to > queued) c.readAhead(set, camera, queued + 1, to);
    queued = std::max(queued, to);
  };
  queueTo(queued);
  while (c._trackStep(1, true, replace)) {
    queueTo(c._currentFrameId());
    if (!stepped(c._currentFrameId())) break;
  }
  return c.trackStopMessage();
}

// The templates of the camera's markers made on its first frame, as the
// menu makes them; whether to replace the globs its ids already have
// further on: a batch does, as the menu's answer Replace does.
bool startCamera(RoadController& c) {
  c.resetTemplates();
  const bool replace = c._hasGlobsToKeep(1, false);
  c._reportUncarriedGlobs();
  return replace;
}

// Track Forward with the cameras side by side, each on a worker of its own
// (trackCameraSteps), the same results and messages as one after another:
// every camera's start is made first, in order; then the cameras track;
// then, in order again, each one's lines are written and the steps it left
// (at least its last, which stops) are made by _trackStep, as are the whole
// of the cameras that cannot track on their own.
Result trackCamerasSideBySide(RoadController& c, FrameRange frames, const Progress& progress, int workers) {
  Result result;
  CameraSet* set = c.cameraSets.current;
  if (!set || frames.first > frames.second) return result;
  const int cameras = set->cameraCount();
  const int shownCamera = set->currentCamera;
  const int total = cameras * (frames.second - frames.first);
  FrameFailureRun failures(c.frameFailures);

  std::vector<std::unique_ptr<CameraTrack>> tracks(size_t(std::max(cameras, 0)));
  std::vector<std::string> starts(tracks.size());  // what each start wrote
  std::vector<CameraTrack*> running;
  for (int i = 0; i < cameras; ++i) {
    std::ostringstream written;
    std::streambuf* const err = std::cerr.rdbuf(written.rdbuf());
    c._setCurrentCamera(i);
    goToFrame(c, frames.first);
    selectIdentifiedMarkers(c);
    const bool hasGlobs = c.selectedGlobs.count() > 0;
    bool replace = false;
    if (hasGlobs) replace = startCamera(c);
    std::cerr.rdbuf(err);
    starts[size_t(i)] = written.str();
    // A camera without its first picture keeps the templates the camera
    // before left: it tracks in its turn, as a whole.
    if (!hasGlobs || !c._currentImageView().pixels || !tracksSideBySide(c, set, frames.first, frames.second))
      continue;
    auto t = std::make_unique<CameraTrack>();
    t->set = set;
    t->camera = i;
    t->replace = replace;
    t->markers = c._selectedMarkers();
    t->frame = frames.first;
    t->ids = c._selectedGlobIds();
    for (int id : t->ids)
      if (const ImageTracker* tracker = c._imageTrackerIn(id, set)) t->trackers[id] = *tracker;
    running.push_back(t.get());
    tracks[size_t(i)] = std::move(t);
  }

  // The cameras track; this thread shows the progress and passes a stop on.
  // The progress may give the take more workers (a batch's takes that
  // ended leave it their cores): up to the cores, as many cameras start.
  std::atomic<bool> stop{false};
  if (!running.empty()) {
    std::mutex mutex, records;
    std::condition_variable ended, free;
    int endedCount = 0, tracking = 0;
    int allowed = camerasTrackingAtOnce(workers, int(running.size()));
    // This thread only waits: the workers are the pool's own threads.
    const int cores = std::max(workers, WorkerPool::coreCount());
    const int threads = camerasTrackingAtOnce(cores, int(running.size()));
    WorkerPool pool(threads + 1);
    const std::function<void(int)> task = [&](int k) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        free.wait(lock, [&] { return tracking < allowed; });
        ++tracking;
      }
      trackCameraSteps(c, *running[size_t(k)], stop, records);
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++endedCount;
        --tracking;
      }
      free.notify_one();
      ended.notify_one();
    };
    WorkerPool::Batch batch(pool, task, int(running.size()));
    for (size_t k = 0; k < running.size(); ++k) batch.add();
    int shown = -1;
    std::unique_lock<std::mutex> lock(mutex);
    while (endedCount < int(running.size())) {
      ended.wait_for(lock, std::chrono::milliseconds(20));
      if (!progress || stop.load()) continue;
      // The first camera still tracking, and the steps made in all.
      int done = 0;
      const CameraTrack* first = nullptr;
      for (const CameraTrack* t : running) {
        const int n = t->frames.load();
        done += n;
        if (!first && frames.first + n < frames.second) first = t;
      }
      if (done == shown) continue;
      shown = done;
      lock.unlock();
      const int camera = first ? first->camera : running.back()->camera;
      const int frame = frames.first + (first ? first : running.back())->frames.load();
      if (!tick(progress, camera, frame, done, total)) stop = true;
      const int more = c.trackingWorkers > 0 ? c.trackingWorkers : WorkerPool::coreCount();
      lock.lock();
      if (more > allowed) {
        allowed = more;
        free.notify_all();
      }
    }
  }
  result.stopped = stop.load();

  for (int i = 0; i < cameras; ++i) {
    CameraTrack* t = tracks[size_t(i)].get();
    if (!t && result.stopped) continue;
    std::cerr << (t ? starts[size_t(i)] : "");
    c._setCurrentCamera(i);
    int reached = frames.first;
    const auto stepped = [&](int frame) {
      return stepCounted(c, result, progress, i, frame, frames, total, reached);
    };
    std::string why;
    c.markerStops.clear();
    if (t) {
      std::cerr << t->log;
      result.frames += t->frames.load();
      result.ids += t->idsTracked;
      reached = t->frame;
      c.markerStops = t->stops;
      // The camera where its tracking left it, as its last step would.
      c._setSelectedMarkers(t->markers);
      goToFrame(c, t->frame);
      VtDArray<int> globs;
      for (int id : t->ids)
        if (const int g = c._globWithId(id); g >= 0) globs.append(g);
      c._setSelectedGlobs(globs);
      for (auto& kept : t->trackers) std::swap(set->imageTrackers[kept.first], kept.second);
      if (t->frames.load() > 0) {
        c.aimAtSelectedGlob();
        c._updateGlobIdField();
        c._updateMeasuredPositions();
        c._reloadAnalysisFrame();
      }
      // What the camera left is a step or two: nothing is read ahead, which
      // would tell a picture that does not load once more.
      if (!result.stopped) why = trackCamera(c, i, frames, t->replace, 0, stepped);
    } else {
      goToFrame(c, frames.first);
      selectIdentifiedMarkers(c);
      if (c.selectedGlobs.count() == 0) continue;
      const bool replace = startCamera(c);
      why = trackCamera(c, i, frames, replace, c.readAheadFrames(), stepped);
    }
    cameraEnded(c, result, i, reached, frames, why);
  }
  if (shownCamera >= 0 && shownCamera < cameras) c._setCurrentCamera(shownCamera);
  if (failures.finish()) c.reportPendingError();
  return result;
}

}  // namespace

Result trackForward(RoadController& c, FrameRange frames, const Progress& progress) {
  // Without pictures to show, the cameras track side by side.
  const int workers = c.trackingWorkers > 0 ? c.trackingWorkers : WorkerPool::coreCount();
  const CameraSet* set = c.cameraSets.current;
  if (set && camerasTrackingAtOnce(workers, set->cameraCount()) > 1 && !c.drawsPictures() && !c.picturesHeld)
    return trackCamerasSideBySide(c, frames, progress, workers);
  return perCamera(c, frames, progress, [&](int camera, auto&& stepped) {
    const bool replace = startCamera(c);
    return trackCamera(c, camera, frames, replace, c.readAheadFrames(), stepped);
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
