#pragma once
// The steps of the operator's road over a range of frames of the open
// project, each as the menu command runs it: Generate Raw Data, Id From
// Motion, Auto Id Forward Range and Track Forward to Mark on every camera
// of the current camera set, Analyze Range on the master set, and Save
// Project. The menu commands call them with a progress that serves their
// work dialog; the batch program calls them with its own.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/export/TakeExports.h"
#include "road/RoadController.h"
#include "toolkit/VtStr.h"

struct FoundGlob;

namespace road {

typedef MainWindow::Impl::FrameRange FrameRange;

// Where a step stands: the camera (from 0; -1 once a whole frame is done),
// the frame, and done of total units of work (frames, or camera-frames for
// the per-camera steps).
struct Tick {
  int camera = -1;
  int frame = 0;
  int done = 0;
  int total = 0;
};
// Called as a step goes; false asks it to stop after the current frame.
typedef std::function<bool(const Tick&)> Progress;
// Where a step stands, as a work dialog shows it: "Camera c, frame f of n"
// (the camera from 1, left out for a whole frame), the frame being the
// tick's and n the last frame; a step running backwards shows "frame f,
// back to n".
std::string progressText(const Tick& tick, int lastFrame);

// What a step did.
struct Result {
  int frames = 0;        // frames worked on (camera-frames for the per-camera steps)
  int64_t globs = 0;     // globs found
  int64_t ids = 0;       // globs identified
  int solved = 0;        // frames solved
  int unidentified = 0;  // frames not solved for want of an identified glob
  double errorSum = 0;   // of the solved frames' errors
  bool stopped = false;  // the progress asked it to stop
  // What the operator is warned of, one sentence a line; "" for nothing.
  std::string warning;
  // Cameras whose job ended before the last frame, as "camera <n>: ended
  // after frame <f> of <last>".
  std::vector<std::string> shortfalls;
  // The analysis error of each frame analysed, in order (-1: not solved).
  std::vector<std::pair<int, double>> frameErrors;
  double meanError() const { return solved > 0 ? errorSum / solved : 0.0; }
};

// Globs of every camera of the current set over the frames into its raw
// data, after the image operation (the Processing Operation's numbers).
// A frame's globs are its present ones followed by those found; with
// `replace` (the operator agreed to lose them) only those found, all
// unidentified.
Result generateRawData(RoadController& c, FrameRange frames, int operation, const Progress& progress,
                       bool replace = false);
// The globs of every camera of the current set over the frames, found as
// Generate Raw Data finds them, handed to `found` instead of the raw data
// (which stays as it was).
typedef std::function<void(int camera, int frame, const FoundGlob* globs, int count)> FoundGlobs;
Result findGlobs(RoadController& c, FrameRange frames, int operation, const Progress& progress,
                 const FoundGlobs& found);
// Id From Motion on the frame, in every camera of the current set.
Result idFromMotion(RoadController& c, int frame, const Progress& progress);
// For every camera of the current set: the ids of the frame's first globs
// carried forward frame by frame to the last, as Auto Id Forward Range
// does with them selected (the marks must hold the range). A controller
// that draws no pictures loads none for it: it needs only the globs.
Result autoIdForward(RoadController& c, FrameRange frames, const Progress& progress);
// For every camera of the current set: the identified globs of the first
// frame tracked forward to the last (Track Forward to Mark with them
// selected, templates made on the first frame, existing globs of those ids
// replaced).
Result trackForward(RoadController& c, FrameRange frames, const Progress& progress);
// Every frame of the range of the master set analysed in order (a frame
// with no identified glob is not solved, and is counted), then the
// measured positions and the analysis frame brought up to date. A body
// whose markers, and those of the bodies it carries, have no identified
// glob in any camera on a run of frames is named in the warning, once per
// run of frames ("Chest has no identified markers on frames 2-150; its
// variables were kept from frame 1."), which also goes to standard error.
Result analyzeRange(RoadController& c, FrameRange frames, const Progress& progress);
// The project written to the path (temporary file, then renamed); false
// with the reasons on the error chain.
bool saveProject(RoadController& c, const VtStr& path);

// File > Export Tovera Marker Paths: one unbound path "marker<id>" per
// marker placed on some frame of the master's range; false, with the
// reasons on the error chain, when the file could not be written.
// The progress goes over the frames gathered.
bool exportMarkerPaths(RoadController& c, const VtStr& path,
                       const ExportProgress& progress = ExportProgress());

// The identified globs of the current camera at the current frame.
VtDArray<int> identifiedGlobs(const RoadController& c);

}  // namespace road
