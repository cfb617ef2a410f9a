#pragma once
// The rays of a frame's globs through the calibration: the 3-D steps that
// label globs (Label Range, Auto Id's restarts) see the cameras alike.
#include <vector>

#include "road/RayPoints.h"

class CameraSet;
class VhRDCamera;
class RoadController;

namespace road {

// The pixels of the camera-frame's median found glob, 0 without any: a
// glob placed by hand or by tracking has one pixel and no size to go by.
int medianFoundGlobPixels(const VhRDCamera* raw);

// Every glob of the frame in each of the set's calibrated cameras as a ray;
// with `labelledOnly`, only the globs that carry a marker's label.
std::vector<GlobRay> frameGlobRays(const RoadController& c, const CameraSet* set, int frame,
                                   bool labelledOnly = false);

// The merged calibration's slot of the set's camera, -1 when it has no
// valid camera there.
int calibratedSlot(const RoadController& c, const CameraSet* set, int camera);

}  // namespace road
