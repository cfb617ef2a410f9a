#pragma once
// Markers that Auto Id lost in a camera, given back from the cameras that
// still hold them. A marker stops in one camera where its blob met a
// neighbour's or went behind the body; on a person that happens to most
// markers in some camera within seconds, and a marker stopped for good
// would leave the solve with ever fewer rays. The other cameras, which saw
// it apart, say where it is.
#include <vector>

class CameraSet;
class RoadController;

namespace road {

// On `frame`, each marker whose labelled globs give rays of two cameras or
// more that meet within `tolerance` (world units) has a 3-D point. A camera
// of the set that lacks the marker labels the glob nearest to where that
// point projects, when that glob
// - lies within `pixelGate` pixels of it, carries no label and is not two
//   markers' blobs (a glob over 1.6 times the camera-frame's median);
// - is claimed by no other marker restarted there that lies as near;
// and no other marker with a point, or labelled in that camera, projects
// within two blob radii and two pixels of it, where their blobs would have
// met. The number of labels placed per camera (index from 0).
std::vector<int> restartFromOtherCameras(RoadController& c, CameraSet* set, int frame, double tolerance,
                                         double pixelGate);

}  // namespace road
