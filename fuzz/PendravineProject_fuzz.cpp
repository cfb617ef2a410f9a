// Set-up projects from other machines: a read must stop cleanly, and the
// bytes that a successful read writes must read back to the same numbers
// (the writer gives each the digits that read it back, six where they
// do), and write back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "setup/PendravineProject.h"
#include "toolkit/VtExceptionHandler.h"

using pvfuzz::check;

namespace {

// The same number, NaN alike (the readers take only finite ones).
bool six(float read, float back) { return back == read || (read != read && back != back); }
bool six(double read, double back) { return back == read || (read != read && back != back); }
bool six(const VtPoint& read, const VtPoint& back) {
  return six(read.x, back.x) && six(read.y, back.y) && six(read.z, back.z);
}
bool six(const VtNullable<float>& read, const VtNullable<float>& back) {
  if (read.isNull() || back.isNull()) return read.isNull() == back.isNull();
  return six(read.value(), back.value());
}

bool sameTransforms(const VtDArray<FrameTransform>& a, const VtDArray<FrameTransform>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (a[i].frameId != b[i].frameId || !six(a[i].translation, b[i].translation) ||
        !six(a[i].rotation, b[i].rotation))
      return false;
  return true;
}

bool sameNumbers(const PendravineProject::CameraSet& a, const PendravineProject::CameraSet& b) {
  if (!six(a.startTime, b.startTime) || !six(a.frameRate, b.frameRate) || !six(a.yScale, b.yScale) ||
      !six(a.gamma, b.gamma) || !six(a.placementOffset[0], b.placementOffset[0]) ||
      !six(a.placementOffset[1], b.placementOffset[1]) || !six(a.translation, b.translation) ||
      !six(a.rotation, b.rotation) || a.markers.count() != b.markers.count() ||
      a.cameraParams.count() != b.cameraParams.count() || a.imageTrackers.size() != b.imageTrackers.size())
    return false;
  for (int i = 0; i < a.markers.count(); ++i)
    if (a.markers[i].id != b.markers[i].id || !six(a.markers[i].local, b.markers[i].local)) return false;
  for (int i = 0; i < a.cameraParams.count(); ++i)
    if (!six(a.cameraParams[i].filmBackHeight, b.cameraParams[i].filmBackHeight)) return false;
  for (const auto& entry : a.imageTrackers) {
    auto other = b.imageTrackers.find(entry.first);
    if (other == b.imageTrackers.end()) return false;
    const ImageTracker& x = entry.second;
    const ImageTracker& y = other->second;
    // A tracker on its default settings is not written.
    if (x.usesDefaultSettings) continue;
    if (!six(x.maxError, y.maxError) || !six(x.hotSpot.x, y.hotSpot.x) || !six(x.hotSpot.y, y.hotSpot.y))
      return false;
  }
  return true;
}

bool sameNumbers(const PendravineProject& a, const PendravineProject& b) {
  const ThreeDViewOptions::Floor& f = a.threeDViewOptions.floor;
  const ThreeDViewOptions::Floor& g = b.threeDViewOptions.floor;
  if (a.markedRange.isNull() != b.markedRange.isNull() || !six(a.markerSize, b.markerSize) ||
      !six(a.trackingMaxError, b.trackingMaxError) || !six(f.surfaceArea, g.surfaceArea) ||
      !six(f.gridSpacing, g.gridSpacing) || !six(f.rightOffset, g.rightOffset) ||
      !six(f.upOffset, g.upOffset) || !six(f.forwardOffset, g.forwardOffset) ||
      a.cameraSets.size() != b.cameraSets.size() ||
      a.cameraFrameTransforms.count() != b.cameraFrameTransforms.count())
    return false;
  if (!a.markedRange.isNull() && (!six(a.markedRange.value().first, b.markedRange.value().first) ||
                                  !six(a.markedRange.value().second, b.markedRange.value().second)))
    return false;
  // The cut-off is written with ten digits.
  const MarkerPathOptions& m = a.markerPaths;
  const MarkerPathOptions& n = b.markerPaths;
  if (m.fill != n.fill || m.fillMarkers != n.fillMarkers || m.filterMarkers != n.filterMarkers ||
      std::fabs(m.filterHz - n.filterHz) > 1e-9 * std::fabs(m.filterHz))
    return false;
  for (size_t i = 0; i < a.cameraSets.size(); ++i)
    if (!sameNumbers(a.cameraSets[i], b.cameraSets[i])) return false;
  for (int c = 0; c < a.cameraFrameTransforms.count(); ++c)
    if (!sameTransforms(a.cameraFrameTransforms[c], b.cameraFrameTransforms[c])) return false;
  return true;
}

}  // namespace
using pvfuzz::QuietStderr;  // the writer traces trackers on standard error

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  PendravineProject p;
  if (p.read(in)) {
    std::ostringstream first;
    bool wrote;
    {
      QuietStderr quiet;
      wrote = p.write(first);
    }
    // Animation entries are the animation description's own text, which
    // does not come back the same from every input (its reader merges
    // repeated user entries, and not every text it accepts reads again):
    // projects with animations, their own or a camera set's, are left out
    // of the comparison.
    bool animations = !p.animations.isEmpty();
    for (const PendravineProject::CameraSet& set : p.cameraSets)
      animations = animations || !set.animations.isEmpty();
    if (wrote && !animations) {
      std::istringstream again(first.str());
      PendravineProject back;
      check(back.read(again));
      check(sameNumbers(p, back));
      std::ostringstream second;
      {
        QuietStderr quiet;
        check(back.write(second));
      }
      check(first.str() == second.str());
    }
  }
  VtGlobalExceptionHandler().clear();
  return 0;
}
