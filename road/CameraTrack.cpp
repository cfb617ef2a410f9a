#include "road/CameraTrack.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "app/FrameLoad.h"
#include "setup/ChannelFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTrace.h"

namespace road {

std::string markerStopReason(const RoadController::TrackStop& stop, int id, const std::vector<int>& matched,
                             const std::vector<int>& sharing) {
  std::string why = "not matched";
  for (size_t j = 0; j < matched.size() && j < sharing.size(); ++j)
    if (matched[j] == id && sharing[j] != 0)
      why = sharing[j] > 0    ? "its template settled on the blob of marker " + std::to_string(sharing[j])
            : sharing[j] == -1 ? "its template settled on the blob of two markers"
                               : "its match continues another glob";
  for (const RoadController::TrackStop::Marker& m : stop.markers)
    if (m.id == id) {
      char text[160];
      if (m.atEdge)
        snprintf(text, sizeof text, "its template reached the picture's edge");
      else
        snprintf(text, sizeof text, "matched with error %.4g, not below its maximum error %.4g",
                 double(m.error), double(m.maxError));
      why = text;
    }
  return why;
}

int camerasTrackingAtOnce(int workers, int cameras) {
  return workers > 1 ? std::max(0, std::min(workers, cameras)) : 0;
}

bool tracksSideBySide(const RoadController& c, const CameraSet* set, int first, int last) {
  if (!set || set->kind != kCameraSetTake || !set->rawData.data) return false;
  // The frames' records may be made as the steps go, but the index must not
  // grow under the other cameras' look-ups, nor the ids be made anew.
  const GlobIdData* ids = set->globIds.data;
  const int camera = set->currentCamera + 1;
  if (!ids || ids->count() == 0 || ids->list.count() == 0 || ids->count() < last) return false;
  // A frame the channel file does not hold would be told from the task's
  // thread as well as by the step that loads it: such a camera tracks on
  // the main thread.
  const FrameLoadJob job = c._frameLoadJob(first, set, set->currentCamera);
  if (job.source != FrameLoadJob::kLocalChannel) return false;
  VtStr path(job.path.c_str());
  path.expandEnvKeepSlash();
  ChannelFile file;
  file.path = path;
  if (!file.open()) return false;
  int held = 0;
  for (int k = 0; k < file.channelInfos.count(); ++k)
    if (std::string(file.channelInfos[k].name.chars() ? file.channelInfos[k].name.chars() : "") ==
        job.channel)
      held = file.frameCount(k);
  file.close();
  for (int f = first; f <= last; ++f) {
    const VhRDFrame* frame = set->rawData.data->frame(f);
    if (!frame || camera > frame->cameraCount() || camera > (*ids)[f - 1].count()) return false;
    const FrameLoadJob load = c._frameLoadJob(f, set, set->currentCamera);
    if (load.source != FrameLoadJob::kLocalChannel || load.path != job.path || load.frame < 0 ||
        load.frame >= held)
      return false;
  }
  return true;
}

namespace {

using SearchRegion = MainWindow::Impl::SearchRegion;
using TrackResult = MainWindow::Impl::TrackResult;

// One step of the camera as _trackStep makes it, from matching on: false,
// with nothing changed, when no marker would go on, which the step then
// leaves to _trackStep.
bool step(RoadController& c, CameraTrack& t, int next, const MainWindow::Impl::ImageView& image,
          std::ostream& log, std::mutex& records) {
  CameraSet* set = t.set;
  const int camera = t.camera;
  std::vector<SearchRegion> regions;
  std::vector<int> matched;
  std::vector<bool> predicted;
  std::unique_lock<std::mutex> lock(records);
  for (int id : t.ids) {
    const VtNullable<SearchRegion> region =
        c._predictFromGlobDisplacement(id, 1, t.frame, set, camera, image);
    predicted.push_back(!region.isNull());
    if (region.isNull()) continue;
    regions.push_back(region.value());
    matched.push_back(id);
  }
  lock.unlock();
  // Each match on a copy of its tracker, as _trackGlobMatches makes it on
  // the tracker itself; the copies become the trackers once the step goes on.
  std::vector<ImageTracker> tried(regions.size()), adapted(regions.size());
  std::vector<char> hasTracker(regions.size(), 0), isAdapted(regions.size(), 0);
  std::vector<VtPoint2D> adaptedAt(regions.size());
  std::vector<TrackResult> results(regions.size());
  bool goesOn = false;
  for (size_t k = 0; k < regions.size(); ++k) {
    const auto found = t.trackers.find(matched[k]);
    hasTracker[k] = found != t.trackers.end();
    if (hasTracker[k]) tried[k] = found->second;
    const SearchRegion target =
        c._makeTrackTarget(regions[k].x, regions[k].y, matched[k], set, regions[k].radius);
    results[k] =
        c._trackMarker(target, hasTracker[k] ? &tried[k] : nullptr, matched[k], set, camera, image, log);
  }
  // The matches that settled on another marker's blob are refused before
  // any template adapts, as _trackStep refuses them.
  lock.lock();
  const std::vector<int> sharing =
      c._refuseSharedMatches(results, matched, regions, set, camera, t.frame, next, image);
  lock.unlock();
  for (size_t k = 0; k < regions.size(); ++k) {
    if (results[k].relativeError >= 1 || !hasTracker[k]) continue;
    goesOn = true;
    adapted[k] = tried[k];
    isAdapted[k] = c._adaptTemplate(adapted[k], set, camera, results[k].position, image, adaptedAt[k]);
  }
  if (!goesOn) return false;

  // The globs kept in order, as _keepTrackedGlob keeps them.
  lock.lock();
  RoadController::TrackStop stop;
  VtDArray<int> tracked;
  std::vector<char> kept(regions.size(), 0);
  bool failed = false;
  size_t k = 0;
  for (int i = 0; i < t.ids.count(); ++i) {
    const int id = t.ids[i];
    TrackResult result;
    const SearchRegion* region = nullptr;
    size_t at = 0;
    if (predicted[size_t(i)]) {
      at = k++;
      region = &regions[at];
      result = results[at];
    }
    int glob = -1;
    if (region && result.relativeError < 1) {
      if (t.replace) {
        const int old = c._globIndexWithId(id, next, camera + 1, set);
        if (old >= 0) {
          VtDArray<int> gone;
          gone.append(old);
          c._deleteGlobs(gone, next, set, camera + 1);
        }
      }
      glob = c._addTrackedGlob(result.position, id, set, camera, next, image);
    }
    if (glob < 0) {
      failed = true;
      if (region && (result.atEdge || (result.error != FLT_MAX && !(result.error < result.maxError)))) {
        const bool edge =
            result.atEdge || (hasTracker[at] && tried[at].reachesEdge(ImagePoint{region->x, region->y},
                                                                      image.width, image.height));
        stop.markers.push_back(RoadController::TrackStop::Marker{id, result.error, result.maxError, edge});
      }
      continue;
    }
    tracked.append(id);
    kept[at] = 1;
  }
  // The frame's selection follows the selected markers, as the frame's
  // change makes it: a marker lost here comes back where a glob of its id is.
  VtDArray<int> selected;
  for (int id : t.markers)
    if (c._globIndexWithId(id, next, camera + 1, set) >= 0) selected.append(id);
  lock.unlock();
  for (size_t m = 0; m < regions.size(); ++m)
    if (hasTracker[m]) std::swap(t.trackers[matched[m]], kept[m] && isAdapted[m] ? adapted[m] : tried[m]);
  if (failed && tracked.count() > 0)
    for (int id : t.ids) {
      if (std::find(tracked.begin(), tracked.end(), id) != tracked.end()) continue;
      t.stops.push_back(RoadController::MarkerStop{id, camera + 1, next, markerStopReason(stop, id, matched, sharing)});
    }
  t.ids = selected;
  return true;
}

}  // namespace

void trackCameraSteps(RoadController& c, CameraTrack& t, const std::atomic<bool>& stop, std::mutex& records) {
  CameraSet* set = t.set;
  std::ostringstream log;
  while (!stop.load() && t.ids.count() > 0) {
    std::unique_lock<std::mutex> lock(records);
    const int next = c._frameStep(t.frame, 1);
    if (!c._frameInTrackRange(next, true)) break;
    bool taken = false;
    if (!t.replace)
      for (int id : t.ids) taken = taken || c._globIndexWithId(id, next, t.camera + 1, set) >= 0;
    if (taken) break;
    lock.unlock();
    // A picture that does not load is _trackStep's to load and tell.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    WorkingImage picture;
    if (!runFrameLoad(c._frameLoadJob(next, set, t.camera), picture)) {
      VtGlobalExceptionHandler().takeSince(mark);
      break;
    }
    const MainWindow::Impl::ImageView image{picture.pixels, picture.width, picture.height};
    std::ostringstream frameLog;
    if (VtTraceEnabled()) frameLog << "_track: _currentFrameId()=" << t.frame << "\n";
    if (!step(c, t, next, image, frameLog, records)) break;
    log << frameLog.str();
    t.frame = next;
    t.idsTracked += t.ids.count();
    t.frames.fetch_add(1);
  }
  t.stopped = stop.load();
  t.log += log.str();
}

}  // namespace road
