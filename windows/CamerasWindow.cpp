/*
 * Fits a camera set's start time and frame rate to the master set through the sync points both
 * have marked. An edit enters at commitTiming, which stores the typed values, refits the start
 * time if the rate was edited, then refreshes the fields and tells the client. syncTiming does the
 * fit on pairs from gatherSyncPairs, each a frame of the edited set with the master's time. The
 * steps share the cameraSet and cameraSets pointers, either of which may be null.
 */
#include "windows/CamerasWindow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <string>

namespace {

// A frame rate that frameToTime can divide by.
bool isUsableRate(float rate) { return std::isfinite(rate) && rate > 0.0f; }

// Trace lines are gathered and written at once: the error stream flushes on
// every insertion, which would dominate a fit over many sync points. A
// failed stream writes nothing, so nothing is formatted for it.
bool tracing() { return bool(std::cerr); }

// Numbers as printf's "%d" and "%g" write them, without its format parsing.
void appendNumber(std::string& out, int value) {
  // to_chars writes no terminator; its ptr marks the end of the text. The longest int,
  // -2147483648, takes 11 characters.
  char text[16];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void appendNumber(std::string& out, double value) {
  char text[32];
  out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
}

template <class A, class B>
void appendLine(std::string& out, const char* first, A a, const char* second, B b) {
  out += first;
  appendNumber(out, a);
  out += second;
  appendNumber(out, b);
  out += '\n';
}

void flushTrace(const std::string& trace) {
  if (!trace.empty()) std::cerr.write(trace.data(), std::streamsize(trace.size()));
}

}  // namespace

// ---- CamerasWindow ---------------------------------------------------------------

CamerasWindow::~CamerasWindow() = default;

void CamerasWindow::setCameraSets(CameraSets* sets) {
  impl()->cameraSets = sets;
  if (!hasNoWidget()) impl()->refreshCameraSetList();
}

void CamerasWindow::selectCameraSet(CameraSet* set) { impl()->selectCameraSet(set); }

int CamerasWindow::fillCameraSetContents(CameraSet* set) { return impl()->fillCameraSetContents(set); }

// ---- CamerasWindow::Impl -----------------------------------------------------------

CamerasWindow::Impl::~Impl() = default;

CameraSet* CamerasWindow::Impl::masterCameraSet() const { return cameraSets ? cameraSets->master : nullptr; }

// Also true when both are null, that is, with nothing selected and no master.
bool CamerasWindow::Impl::isMasterSelected() const { return cameraSet == masterCameraSet(); }

int CamerasWindow::Impl::syncFrame(const CameraSet* set, int index) const {
  if (!set || index < 0 || index >= set->syncPointFrames.count()) return 0;
  return set->syncPointFrames[index];
}

void CamerasWindow::Impl::applyTimingAndPlacement() {
  if (!cameraSet) return;
  float value = 0.0f;
  if (readStartTime(value) && std::isfinite(value)) cameraSet->startTime = value;
  if (readFrameRate(value) && isUsableRate(value)) cameraSet->frameRate = value;
  float placement[6] = {0, 0, 0, 0, 0, 0};
  if (readPlacement(placement) && cameraSets) setCameraSetPlacement(*cameraSets, *cameraSet, placement);
}

void CamerasWindow::Impl::gatherSyncPairs(VtDArray<FrameTime>& pairs) const {
  const CameraSet* master = masterCameraSet();
  if (!master) return;
  const int n = cameraSets->syncPointNames.count();
  const int shared =
      std::min(n, std::min(cameraSet->syncPointFrames.count(), master->syncPointFrames.count()));
  if (shared <= 0) return;
  // Sized for the most pairs possible, then cut to the c filled. A frame of 0 or less on either
  // side marks no sync point and is skipped.
  pairs.setCount(shared);
  int c = 0;
  std::string trace;
  const bool traced = tracing();
  for (int i = 0; i < shared; ++i) {
    const int frame = cameraSet->syncPointFrames[i];
    const int masterFrame = master->syncPointFrames[i];
    if (frame <= 0 || masterFrame <= 0) continue;
    FrameTime& pair = pairs[c++];
    pair.frame = frame;
    pair.time = master->frameToTime(masterFrame);
    if (traced) appendLine(trace, "Frame ", pair.frame, ", time ", double(pair.time));
  }
  pairs.setCount(c);
  flushTrace(trace);
}

void CamerasWindow::Impl::syncTiming(bool keepRate) {
  if (!cameraSet || !cameraSets || isMasterSelected()) return;
  VtDArray<FrameTime> pairs;
  gatherSyncPairs(pairs);
  const int c = pairs.count();
  // One pair fixes only the start time: frame 31 at time 5 with a rate of 30 gives 5 - 30 / 30 =
  // 4.
  if (c == 1) {
    if (isUsableRate(cameraSet->frameRate))
      cameraSet->startTime = pairs[0].time - float(pairs[0].frame - 1) / cameraSet->frameRate;
  } else if (c >= 2) {
    // Least squares about the means, in double: with frame numbers in the
    // tens of thousands the plain sums of squares cancel in single precision.
    double meanFrame = 0.0, meanTime = 0.0;
    for (const FrameTime& p : pairs) {
      meanFrame += p.frame;
      meanTime += p.time;
    }
    // Frames 1 and 31 at times 2 and 3 have means 16 and 2.5, so sff = 450, sft = 15 and the slope
    // is 1/30. That makes the rate 30 and the start 2.5 - 15 / 30 = 2.
    meanFrame /= c;
    meanTime /= c;
    double sff = 0.0, sft = 0.0;
    for (const FrameTime& p : pairs) {
      const double df = p.frame - meanFrame;
      sff += df * df;
      sft += df * (p.time - meanTime);
    }
    // All frames equal leave the slope open: the rate is kept then.
    const bool fitRate = !keepRate && sff > 0.0;
    const double slope = fitRate ? sft / sff : 1.0 / cameraSet->frameRate;
    const float rate = float(1.0 / slope);
    const double start = meanTime - (meanFrame - 1.0) * slope;
    // Rejects times that run backwards or stand still, and a kept rate of 0, whose slope is
    // infinite; the set then keeps its old timing.
    if (slope > 0.0 && std::isfinite(slope) && isUsableRate(rate) && std::isfinite(start)) {
      if (fitRate) cameraSet->frameRate = rate;
      cameraSet->startTime = float(start);
    }
    std::string trace;
    if (tracing())
      for (const FrameTime& p : pairs)
        appendLine(trace, "t=", double(p.time), " test_t=", double(cameraSet->frameToTime(p.frame)));
    flushTrace(trace);
  }
  updateCameraSetFields();
}

// The typed rate must be stored before the fit, which reads it from the set. Refreshing the fields
// afterwards also replaces a rejected entry with the value still in force.
void CamerasWindow::Impl::commitTiming(bool frameRateEdited) {
  applyTimingAndPlacement();
  if (frameRateEdited) syncTiming(true);
  updateCameraSetFields();
  if (Client* c = client()) c->camerasChanged();
}
