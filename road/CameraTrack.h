#pragma once
// One camera's Track Forward as a task of its own, beside the other
// cameras': the frames load into a private buffer and the markers match
// against trackers of the camera's own, while the globs go into the
// camera's own records, so that the cameras of a take track on as many
// threads as it has cameras. A step that would not go on as a plain one (a
// stop, a picture that does not load, the end of the range) is left to
// RoadController::_trackStep on the main thread, which then makes it with
// its usual messages: the results are those of the cameras tracked one
// after another.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "road/RoadController.h"
#include "tracking/ImageTracker.h"

namespace road {

// Why a marker that a step lost stopped, from the step's stop record and,
// where that does not name it, from whose blob its match settled on
// (`sharing`, beside the step's `matched` markers, as
// RoadController::_refuseSharedMatches gives it).
std::string markerStopReason(const RoadController::TrackStop& stop, int id, const std::vector<int>& matched,
                             const std::vector<int>& sharing);

struct CameraTrack {
  CameraSet* set = nullptr;
  int camera = 0;
  bool replace = false;
  VtDArray<int> markers;  // the selected markers the camera began with
  // From the camera's first frame on: where it is, and the ids it tracks
  // there (those of the markers with a glob there, in the markers' order).
  int frame = 0;
  VtDArray<int> ids;
  std::map<int, ImageTracker> trackers;  // of its ids, as its steps left them
  std::string log;                       // what its steps wrote, in order
  std::vector<RoadController::MarkerStop> stops;
  std::atomic<int> frames{0};  // the steps made
  long idsTracked = 0;         // over its steps
  bool stopped = false;        // told to stop after a whole frame
};

// The camera's steps from its frame on, up to the first that is left to
// _trackStep or until stop is set (after a whole frame). It reads the
// controller's shared state and writes only the camera's globs and ids;
// what looks up or makes glob-id records holds `records`, which the
// cameras tracking at the same time share (the records of a take are one
// list), while the loads and the matches run without it.
void trackCameraSteps(RoadController& c, CameraTrack& t, const std::atomic<bool>& stop, std::mutex& records);

// The cameras of a set that Track Forward tracks at once with the workers:
// none with one worker, which tracks them one after another.
int camerasTrackingAtOnce(int workers, int cameras);
// What each camera tracking at once holds, in bytes a pixel of its
// pictures: the picture as read and as transformed, and the matches' own
// buffers (6 bytes a pixel).
constexpr int kCameraTrackBytesPerPixel = 4 + 4 + 6;

// Whether the current camera's frames of the range may be tracked as a
// task of its own: a take's channel files, every frame in the raw data and
// in the glob-id index.
bool tracksSideBySide(const RoadController& c, const CameraSet* set, int first, int last);

}  // namespace road
