#pragma once
// Markers that Auto Id lost in a camera, given back from the cameras that
// still hold them. A marker stops in one camera where its blob met a
// neighbour's or went behind the body; on a person that happens to most
// markers in some camera within seconds, and a marker stopped for good
// would leave the solve with ever fewer rays. The other cameras, which saw
// it apart, say where it is.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/math/VtPoint.h"

class CameraSet;
class RoadController;

namespace road {

// Where each marker's point was on the last frames that gave it one, so
// that a marker held by one camera or none (the head's markers, whose
// blobs meet in most views) still has a place to come back to: where the
// shape it last made with three or more of its body's markers puts it,
// when those are measured, or else its last point carried on at its last
// speed, for at most kRestartMemoryFrames.
struct RestartMemory {
  struct Seen {
    VtPoint position, velocity;
    int frame = 0;
    bool moving = false;  // its velocity is known
    // The body's other markers and this one, on the last frame that
    // measured it with three of them or more.
    std::vector<std::pair<int, VtPoint>> partners;
    VtPoint inShape;
  };
  std::map<int, Seen> markers;
  std::map<int, std::string> bodies;  // each marker's body, by name
};
const int kRestartMemoryFrames = 10;

// On `frame`, each marker whose labelled globs give rays of two cameras or
// more that meet within `tolerance` (world units) has a 3-D point; with a
// memory, a marker without one has its remembered place, moved onto its one
// camera's ray when one camera holds it and the ray passes near it. A camera of the set that lacks the marker
// labels the glob nearest to where that point projects, when that glob
// - lies within `pixelGate` pixels of it, carries no label and is not two
//   markers' blobs (a glob over 1.6 times the camera-frame's median);
// - is claimed by no other marker restarted there that lies as near;
// and no other marker with a point, or labelled in that camera, projects
// within two blob radii and two pixels of it, where their blobs would have
// met. The number of labels placed per camera (index from 0).
std::vector<int> restartFromOtherCameras(RoadController& c, CameraSet* set, int frame, double tolerance,
                                         double pixelGate, RestartMemory* memory = nullptr);

}  // namespace road
