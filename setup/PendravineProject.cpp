/*
 * Small operations on the project value: thinning floor options to those that differ from a
 * reference, growing the transform lists by camera, and telling the name and kind of a camera set.
 * Name and kind look at the sources in the same order: take, movie, image pattern, raw data.
 */
#include "setup/PendravineProject.h"

#include <cstdio>

#include "toolkit/VtPath.h"
#include "toolkit/VtTrace.h"

namespace {

template <class T>
void clearIfEqual(VtNullable<T>& mine, const VtNullable<T>& reference) {
  // A null on either side leaves mine as it is: there is nothing to compare.
  if (!mine.isNull() && !reference.isNull() && mine.value() == reference.value()) mine.setNull();
}

}  // namespace

void ThreeDViewOptions::Floor::clearEqual(const Floor& reference) {
  clearIfEqual(drawSurface, reference.drawSurface);
  clearIfEqual(surfaceColor, reference.surfaceColor);
  clearIfEqual(drawGrid, reference.drawGrid);
  clearIfEqual(gridColor, reference.gridColor);
  clearIfEqual(surfaceArea, reference.surfaceArea);
  clearIfEqual(gridSpacing, reference.gridSpacing);
  clearIfEqual(rightOffset, reference.rightOffset);
  clearIfEqual(upOffset, reference.upOffset);
  clearIfEqual(forwardOffset, reference.forwardOffset);
}

void PendravineProject::addCameraFrameTransform(int camera, const FrameTransform& transform) {
  if (camera < 0) return;
  // Index 2 needs three entries, so a list of one grows to three; a longer list is not cut.
  if (cameraFrameTransforms.count() < camera + 1) cameraFrameTransforms.setCount(camera + 1);
  cameraFrameTransforms[camera].append(transform);
}

void PendravineProject::traceImageTrackers() const {
  for (const CameraSet& set : cameraSets)
    for (const auto& entry : set.imageTrackers) VtTracef("ImageTracker for marker %d\n", entry.first);
}

VtDArray<VtStr> cameraSetNames(const PendravineProject& project) {
  VtDArray<VtStr> names;
  for (const PendravineProject::CameraSet& d : project.cameraSets) {
    const VtStr* named = nullptr;
    for (const VtStr* candidate : {&d.take, &d.movie, &d.imagePattern, &d.rawData.path}) {
      if (!candidate->isEmpty()) {
        named = candidate;
        break;
      }
    }
    names.append(named ? VtBaseName(*named) : VtStr("blank"));
  }
  return names;
}

CameraSetKind cameraSetKindOf(const PendravineProject::CameraSet& d) {
  if (!d.take.isNull()) return kCameraSetTake;
  if (!d.movie.isNull()) return kCameraSetMovie;
  if (!d.imagePattern.isNull()) return kCameraSetImageSequence;
  // imageDir is not consulted: a set with only a directory is blank here, and cameraSetNames calls
  // it "blank" too.
  if (d.rawData.path.isNull()) return kCameraSetBlank;
  return kCameraSetRawData;
}
