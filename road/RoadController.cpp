// The toolkit-free share of the main window's commands, whichever window
// (or none) shows them: the glob finding of Generate Raw Data, the frame
// readers, the cameras and the problem set-up. The motion, the analysis and
// the Globs menu's identification and tracking steps are in
// RoadControllerSteps.cpp.
#include "road/RoadController.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/FrameLoad.h"
#include "app/WorkerPool.h"
#include "hosts/VhChannelFrame.h"
#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/GlobTimers.h"
#include "mainwindow/images/ImageFilters.h"
#include "media/VgVideoFile.h"
#include "setup/TakeData.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTrace.h"

// ---- Glob finding on the background image ----

namespace {

// The first and last column of every row and the first and last row.
void zeroBorder(uint8_t* p, int width, int height) {
  // Without this, a height of 0 would turn size_t(height - 1) into a huge index in the last-row
  // write.
  if (width <= 0 || height <= 0) return;
  const size_t w = size_t(width);
  // A width of 4 clears cells 8 and 11 in row 2; with a width of 1 both writes hit the same cell.
  for (int i = 0; i < height; ++i) p[size_t(i) * w] = p[size_t(i) * w + w - 1] = 0;
  for (size_t j = 0; j < w; ++j) p[j] = p[size_t(height - 1) * w + j] = 0;
}

// The colours of camera i of the set; a camera without colour data has
// empty lists.
void cameraTable(const CameraSet* set, int camera, IntensityLUT& lut) {
  // One shared empty list stands in for either colour list, so a null set and an index of -1 take
  // the same path as a camera past the end of colorData.
  static const VtDArray<unsigned long> kNone;
  const bool has = set && camera >= 0 && camera < set->colorData.count();
  lut.build(has ? set->colorData[camera].markerColors : kNone,
            has ? set->colorData[camera].backgroundColors : kNone);
}

}  // namespace

// The caller owns the result and must release it with free, not delete, as setMatchBuffer does
// with the one it replaces.
uint8_t* RoadController::makeMatchBuffer(const uint32_t* pixels, int width, int height,
                                         const IntensityLUT* lut) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  IntensityLUT own;
  // Only a picture of kind 1 has the camera's table built here. For other kinds the default-built
  // table goes along together with a false flag.
  if (!lut && imageKind == 1) {
    cameraTable(cameraSets.current, cameraSets.current ? cameraSets.current->currentCamera : -1, own);
    lut = &own;
  }
  // The product is formed in 64 bits because width * height in int could overflow before it is
  // widened.
  const size_t bytes = size_t(uint64_t(width) * uint64_t(height));
  uint8_t* buffer = static_cast<uint8_t*>(malloc(bytes));
  if (!buffer) return nullptr;
  computeMatchBuffer(pixels, width, height, lut ? *lut : own, imageKind == 1, buffer);
  return buffer;
}

// The old buffer goes first, so pointers to it are dead after this call. When no new one can be
// made matchBuffer ends up null, which processImage and findRuns test for.
void RoadController::setMatchBuffer(const uint32_t* pixels, int width, int height, const IntensityLUT* lut) {
  free(matchBuffer);
  matchBuffer = makeMatchBuffer(pixels, width, height, lut);
}

// Rebuilds the run list from matchBuffer at the present matchThreshold. The buffer must have the
// current set's image size, since only the set's width and height tell where its rows end.
void RoadController::findRuns() {
  free(globRuns);
  globRuns = static_cast<GlobRun*>(malloc(sizeof(GlobRun) * kGlobRunCapacity));
  globRunCount = 0;
  const CameraSet* set = cameraSets.current;
  if (!set || !matchBuffer) {
    // The count stays 0, so labelGlobs returns no globs; the first entry is still filled, with -1,
    // so that it never holds uninitialised memory.
    globRuns[0] = GlobRun{-1, 0, 0};
    return;
  }
  globRunCount = findMatchRuns(matchBuffer, set->imageBufferWidth, set->imageBufferHeight, matchThreshold,
                               globRuns, kGlobRunCapacity);
}

// Works on what findRuns left and changes nothing in the controller. After processImage the
// weights come from a buffer whose border is already zero, while the runs were found before that
// and may still cover border cells.
int RoadController::labelGlobs(FoundGlob* out) const {
  const CameraSet* set = cameraSets.current;
  if (!set || !globRuns || globRunCount <= 0) return 0;
  GlobWeights weights;
  weights.buffer = matchBuffer;
  weights.threshold = matchThreshold;
  return labelGlobRuns(globRuns, globRunCount, set->imageBufferWidth, set->imageBufferHeight,
                       GlobCentroid(globCentroid), weights, out);
}

// The number of cells copied comes from the background image, not from the buffer, so the buffer
// must hold at least that many bytes.
void RoadController::showMatchBuffer(const uint8_t* buffer) {
  if (!buffer || !cameraSets.current) return;
  int width = 0, height = 0;
  uint32_t* pixels = _editableBackgroundImage(width, height);
  if (!pixels) return;
  const size_t n = size_t(width) * size_t(height);
  // The multiplication repeats the grey value in the upper three bytes and the addition fills the
  // lowest: 0x80 gives 0x80808000 + 0xFF = 0x808080FF.
  for (size_t k = 0; k < n; ++k) pixels[k] = uint32_t(buffer[k]) * 0x01010100u + 0xFFu;
}

// The operations fall into three groups: 1 to 5 build the match buffer and its runs, 6 and 8
// replace the background picture, and 7 replaces only the match buffer. Other numbers do nothing.
// `show` matters to the first group alone, and `lut` is not used by 6 and 8.
void RoadController::processImage(int operation, const IntensityLUT* lut, bool show) {
  CameraSet* set = cameraSets.current;
  if (!set || !set->image) return;
  const int width = set->imageBufferWidth, height = set->imageBufferHeight;
  GlobTimers& timers = GlobTimers::get();
  if (operation >= 1 && operation <= 5) {
    timers.charge("get background image");
    setMatchBuffer(set->image, width, height, lut);
    timers.charge("create matchbuf");
    if (!matchBuffer) return;
    const int k = clampGlobSize(globSize);
    switch (operation) {
      case 1:
        Enhance(matchBuffer, width, height);
        break;
      case 2:
        // Each pass works on the result of the one before, in the same buffer.
        for (int n = 0; n < 3; ++n) Enhance(matchBuffer, width, height);
        break;
      case 3:
        Expand(matchBuffer, width, height);
        Enhance(matchBuffer, width, height);
        break;
      case 4:
        Enhance(matchBuffer, width, height);
        Improve(matchBuffer, width, height, k);
        break;
      // Operation 5 ends here: its runs are found on the match buffer just as it was computed.
      default:
        break;
    }
    findRuns();
    // After the runs, which still see the border cells.
    zeroBorder(matchBuffer, width, height);
    if (show) showMatchBuffer(matchBuffer);
    return;
  }
  if (operation == 6 || operation == 8) {
    VtDArray<uint32_t> result =
        operation == 6 ? Edges(set->image, width, height) : Corners(set->image, width, height);
    // At least one element is allocated, even for an empty result. The array is not deleted here:
    // the first `true` below is the ownership argument, where the frame loaders pass image.owned.
    uint32_t* pixels = new uint32_t[result.count() > 0 ? result.count() : 1];
    for (int k = 0; k < result.count(); ++k) pixels[k] = result[k];
    _setBackgroundImage(pixels, width, height, imageKind, true, FrameImageTransform(), false);
    return;
  }
  if (operation == 7) {
    int w = 0, h = 0;
    uint32_t* pixels = _editableBackgroundImage(w, h);
    IntensityLUT own;
    // Unlike makeMatchBuffer, this builds the camera's table whatever the kind of picture, because
    // Points is given a table in every case.
    if (!lut) {
      cameraTable(set, set->currentCamera, own);
      lut = &own;
    }
    // The extra byte keeps the request above zero: malloc(0) may return null, which the next line
    // would take for a failure.
    uint8_t* points = static_cast<uint8_t*>(malloc(size_t(uint64_t(w) * uint64_t(h)) + 1));
    if (!points) return;
    Points(pixels, w, h, *lut, imageKind == 1, points);
    // The old buffer is released only once the new one is filled, so a failed allocation leaves
    // the earlier match buffer in place.
    free(matchBuffer);
    matchBuffer = points;
    Transaction t;
    postRedraw2DView(t);
  }
}

void RoadController::printTimeShare(const char* name, double time, double total) {
  // 5 of 20 prints 25%; a total of 0 prints 0% instead of dividing by zero.
  std::cerr << name << " time: " << (total > 0 ? time / total * 100.0 : 0.0) << "%\n";
}

MainWindow::Impl::FrameRange RoadController::imageFrameRange() {
  if (!cameraSets.current) return FrameRange(1, -1);
  FrameRange range;
  cameraSets.current->sourceFrameRange(range.first, range.second);
  return range;
}

bool RoadController::hasImages() {
  const FrameRange range = imageFrameRange();
  // Both ends count, so 5 to 5 is one picture, while the (1, -1) given without a set fails the
  // test.
  return range.first <= range.second;
}

// ---- Channel, movie and image-file frames ----

bool RoadController::_readChannelFrame(const VtStr& channel, int frameIndex, VtByteBuffer& header,
                                       VtByteBuffer& frame) {
  if (!cameraSets.current) {
    VtReportError("Cannot find channel %s", channel.chars());
    return false;
  }
  // A host that kept a run waiting its whole deadline once is not waited
  // for again in that run: its first failure tells the operator.
  if (frameFailures && frameFailures->isSilent(channel)) return false;
  // Only a time-out marks the channel as silent. Other failures are tried again on the next frame,
  // and outside a run, where frameFailures is null, nothing is remembered.
  bool timedOut = false;
  if (readTakeChannelFrame(cameraSets.current->take, channel, frameIndex, header, frame, &timedOut))
    return true;
  if (timedOut && frameFailures) frameFailures->markSilent(channel);
  return false;
}

bool RoadController::loadChannelImage(const VtStr& channel, int frameIndex,
                                      const FrameImageTransform& transform) {
  FrameSourceImage ready;
  // A frame read ahead is found by the key of the same job that a direct read would describe:
  // take, channel and frame. On a miss the frame is read here and now.
  if (prefetch_ && cameraSets.current &&
      prefetch_->take(
          FramePrefetch::keyOf(FrameLoadJob::takeChannel(cameraSets.current->take, channel, frameIndex)),
          ready)) {
    _setBackgroundImage(ready.pixels, ready.width, ready.height, ready.kind, ready.owned, transform, true);
    return true;
  }
  VtByteBuffer header, frame;
  if (_readChannelFrame(channel, frameIndex, header, frame) &&
      _decodeChannelFrame(header, frame, transform, channel.chars()))
    return true;
  // A running command collects its failures and shows them when it ends.
  if (!frameFailures) reportPendingError();
  // No new picture was installed on this path, so a caller that ignores the result goes on with
  // the previous background.
  return false;
}

bool RoadController::_decodeChannelFrame(const VtByteBuffer& header, const VtByteBuffer& frame,
                                         const FrameImageTransform& transform, const char* channel) {
  VhChannelImage image;
  // Decoding fills a local image first, so a bad frame returns before the background is touched.
  if (!VhDecodeChannelFrame(header, frame, image, nullptr, channel)) return false;
  _setBackgroundImage(image.pixels, image.width, image.height, image.kind, true, transform, true);
  return true;
}

// Movie frames are read directly, without a look at the frames read ahead.
bool RoadController::loadMovieImage(CameraSet* set, int frame, const FrameImageTransform& transform) {
  if (!set || !set->movie) return false;
  GlobTimers& timers = GlobTimers::get();
  timers.charge("pre get video frame");
  FrameSourceImage image;
  if (!readFrameSource(FrameLoadJob::movieFrame(set->movie, frame), image)) return false;
  timers.charge("get video frame");
  _setBackgroundImage(image.pixels, image.width, image.height, image.kind, image.owned, transform, true);
  timers.charge("set background image");
  return true;
}

int RoadController::loadImageFile(const char* path, const FrameImageTransform& transform) {
  // Judged by what this read adds; the caller prints those entries.
  FrameSourceImage image;
  if (prefetch_ && prefetch_->take(FramePrefetch::keyOf(FrameLoadJob::imageFile(path)), image)) {
    _setBackgroundImage(image.pixels, image.width, image.height, image.kind, image.owned, transform, true);
    return 1;
  }
  if (!readFrameSource(FrameLoadJob::imageFile(path), image)) return 0;
  _setBackgroundImage(image.pixels, image.width, image.height, image.kind, image.owned, transform, true);
  return 1;
}

// Returns true even for a movie that could not be read, so success says only that the set has a
// movie object, not that it has pictures.
bool RoadController::openMovie(CameraSet* set, const VtStr& path) {
  // The mark must be taken before the movie is constructed: only errors added after it count as
  // this movie's, and only those are downgraded.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  VgVideoFile* movie = new VgVideoFile(path.chars());
  if (VtErrorAddedSince(mark)) {
    // A damaged movie leaves two errors; the set goes on without pictures.
    VtDowngradeErrorsSince(mark);
    // A fixed size stands in for the one the movie could not give, so the set's image size does
    // not depend on a failed open.
    set->imageWidth = 640;
    set->imageHeight = 480;
  } else {
    set->imageWidth = movie->width();
    set->imageHeight = movie->height();
  }
  // The previous movie is released only now, after its replacement has been built and measured.
  if (set->movie && set->freeMovie) set->freeMovie(set->movie);
  set->movie = movie;
  return true;
}

bool RoadController::importTake(const VtStr& path, bool deinterlace) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  TakeData take;
  take.readFile(path);
  // Tested before the set is created, so an unreadable take leaves no set behind.
  if (VtErrorAddedSince(mark)) {
    reportPendingError();
    return false;
  }
  VtStr dir, base, ext;
  VtSplitPath(path, &dir, &base, &ext);
  // Only the extension "tak" is known to be cut off here: "walk.tak" names the take "walk". Other
  // files go through VtBaseName.
  take.name = !ext.isNull() && ext == "tak" ? base : VtBaseName(path);
  CameraSet* set = _createCameraSet(kCameraSetTake, VtBaseName(path));
  set->imageDir = VtStr();
  // From here on set->take is the one that counts; the corrections of the frame range below are
  // made there and not in the local take.
  set->take = take;
  set->imageStart = take.firstFrame;
  set->imageEnd = take.lastFrame;
  set->takePath = path;
  set->deinterlace = deinterlace;
  set->collectTakeCameras();
  // A range the channel files do not hold would have every step walk
  // frames without pictures: it ends at their last frame.
  const int held = takeChannelFileFrames(set->take, set->channelNames);
  // A negative count leaves the range alone. With frames 1-500 and 480 held, the take ends at 480;
  // with frames 100-500 and 80 held, nothing would be left, so the import is refused.
  if (held >= 0 && set->take.lastFrame > held) {
    if (held < set->take.firstFrame) {
      VtReportError("The take '%s' says frames %d-%d, but its channel files hold %d frames.", path.chars(),
                    set->take.firstFrame, set->take.lastFrame, held);
      // Removed only after the message is made, which still reads the frame numbers from the set.
      _removeCameraSet(set);
      reportPendingError();
      return false;
    }
    VtReportWarning(
        "The take '%s' says frames %d-%d, but its channel files hold %d frames: it ends at frame %d.",
        path.chars(), set->take.firstFrame, set->take.lastFrame, held, held);
    set->take.lastFrame = held;
    // imageEnd was copied from the uncut take above, so it has to be lowered together with
    // lastFrame.
    set->imageEnd = held;
  }
  // Set last, so that the starting frame is taken from the range after any cut.
  set->currentFrame = set->frameRange().first;
  return true;
}

// ---- Cameras and the problem set-up ----

float RoadController::currentCameraK(int camera) {
  if (!cameraSets.current) return 0.0f;
  return cameraSets.current->cameraK(camera);
}

// The set counts its cameras from 0, the merged calibration counts across all sets. If this set
// holds numbers 9 to 16, camera 3 is looked up as 12, and camera 8 is refused because it exceeds
// 16 - 9 = 7.
bool RoadController::currentCameraCalibrated() {
  const CameraSet* set = cameraSets.current;
  if (!set || set->currentCamera < 0 || cameraSets.combined.merged.cameraCount() == 0) return false;
  // These starting values describe an empty range: last - first is -1, so if they stay unchanged
  // every camera is refused.
  int first = 0, last = -1;
  cameraNumberRange(first, last, cameraSets.sets, cameraSets.indexOf(set));
  if (set->currentCamera > last - first) return false;
  return cameraSets.combined.isCameraValid(first + set->currentCamera);
}

void RoadController::installProblemSetupFromCaptureProject(const VhProject& project) {
  _installProblemSetupFromCaptureProject(project);
}

void RoadController::installProblemSetup(const ProblemSetupPaths& paths) {
  _installProblemSetupFromPaths(paths);
}
