#pragma once
// Refitting one camera's pose at every frame of a range from a solved
// skeleton: the skeleton is hung below a new root body whose six variables
// alone are solved per frame, with the camera's transforms set aside so
// that its rays are in its own frame; the root's solved transform is the
// camera's new one. A second pass, with smoothing above 0, fits the
// transforms to smoothed axis paths.
#include "problem/VhBodyDefData.h"
#include "problem/VhProbDefData.h"
#include "setup/CameraSets.h"
#include "solver/VhpAnalyzeManager.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

class VaMotion;

// Loads a frame's measured observations into a manager.
class SetMeasuredFunc {
 public:
  virtual ~SetMeasuredFunc() = default;
  virtual void operator()(VhpAnalyzeManager& manager, int frame) = 0;
};

// Two default rays and the measured position.
void setAxisMarkerMeasurement(VhpAnalyzeManager& manager, int id, const VtPoint& position);

// The name of the new root body: "Global_" and one more than the run 1, 2,
// 3, ... at the start of the sorted graphics numbers.
VtStr globalBodyName(const VhProbDefData& problem, int* number = nullptr);

// The definitions with the global body, its six variables (ids from
// *firstVariable), the world markers (fillers of weight 0 keep their ids)
// and three axis markers; the ids given to the world and axis markers.
struct CameraOptimisationMarkers {
  VtDArray<int> world;
  int axis[3] = {0, 0, 0};
  int firstVariable = 0;
};
CameraOptimisationMarkers addCameraOptimisationBodies(VhProbDefData& problem, VhBodyDefData& bodies,
                                                      const VtDArray<Marker>& worldMarkers, float axisWeight,
                                                      float worldWeight);

// camera counts from 0 over all sets. Frames of the motion inside first ..
// last, and inside the camera's calibration frames, change; no others.
// False, with the reason on the process-wide chain and the cameras as they
// were, when the augmented definitions do not configure a solver. The
// definitions used are written into a fresh private folder, whose path is
// traced.
bool optimizeCamera(CameraSets& sets, int camera, const VhProbDefData& problem, const VhBodyDefData& bodies,
                    const VaMotion& motion, int first, int last, SetMeasuredFunc& measured, float smoothing,
                    float axisWeight, float worldWeight, VtArray<VtDArray<VtPoint>>& solvedPaths,
                    VtArray<VtDArray<VtPoint>>& smoothedPaths);
