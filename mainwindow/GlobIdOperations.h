#pragma once
// What the range commands of the Globs menu do to one frame and camera:
// identify globs from the projected markers, clear ids, test and swap two
// ids, and delete the unidentified globs.
#include "app/GlobOperations.h"
#include "capture/VhCalibration.h"
#include "setup/CameraSet.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

// Each glob gets the id of the marker projected nearest to it within the
// distance limit (reference units), found as one assignment of least total
// cost so that no marker goes to two globs; the others get 0.
class AutoIdOperation : public FrameCamOperation {
 public:
  struct MarkerPoint {
    int id = 0;
    VtPoint position;
    float weight = 1.0f;
  };
  AutoIdOperation(const VtDArray<MarkerPoint>& markers, const VhCalibration* calibration, int camera)
      : markers(markers), calibration(calibration), camera(camera) {}
  bool apply(VhRDCamera& raw, VhGIDFrameCam* record) override;

  VtDArray<MarkerPoint> markers;
  const VhCalibration* calibration;  // the combined calibration
  int camera;                        // index across the camera sets, from 0
  float limit = 20.0f;
  // The set whose camera index setCamera the globs belong to: the markers
  // are projected as its reference frame holds globs (CameraSet::
  // referencePoint); without one, through the calibration's whole lens.
  const CameraSet* set = nullptr;
  int setCamera = -1;
};

class UnidGlobOperation : public FrameCamOperation {
 public:
  explicit UnidGlobOperation(const VtDArray<int>& ids) : ids(ids) {}
  bool apply(VhRDCamera& raw, VhGIDFrameCam* record) override;
  VtDArray<int> ids;
};

// Stops where a record holds both ids.
class CanChangeIdsOperation : public FrameCamOperation {
 public:
  CanChangeIdsOperation(int from, int to) : from(from), to(to) {}
  bool apply(VhRDCamera& raw, VhGIDFrameCam* record) override;
  int from, to;
};

class SwapIdsOperation : public FrameCamOperation {
 public:
  SwapIdsOperation(int from, int to) : from(from), to(to) {}
  bool apply(VhRDCamera& raw, VhGIDFrameCam* record) override;
  int from, to;
};

class DeleteUnidedOperation : public FrameCamOperation {
 public:
  bool apply(VhRDCamera& raw, VhGIDFrameCam* record) override;
};
