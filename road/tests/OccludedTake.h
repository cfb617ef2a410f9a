#pragma once
// An occluded sample take as a careful operator leaves it: globs found in
// its pictures, each identified with the marker whose true projection it
// lies on (the labelling the occlusion would defeat in the automatic
// steps), and every frame analysed.
#include <cmath>

#include "app/sample/SampleProject.h"
#include "road/RoadController.h"
#include "road/RoadSteps.h"

namespace pvtest {

inline SampleSettings occludedSampleSettings() {
  SampleSettings s;
  s.cameras = 4;
  s.frames = 300;
  s.occlusion = true;
  return s;
}

// Each glob of every camera and frame of the master set identified with
// the marker projecting within 2 reference units of it.
inline void identifyByTruth(RoadController& c, const SampleScene& scene) {
  CameraSet* set = c.cameraSets.master;
  const VhRawData& raw = *set->rawData.data;
  set->globIds.data->resizeToRawData(raw);
  for (int f = 1; f <= scene.settings().frames; ++f) {
    const VhRDFrame* frame = raw.frame(f);
    if (!frame) continue;
    const std::vector<VtPoint> world = scene.markerPositions(scene.pose(f));
    for (int cam = 0; cam < frame->cameras.count(); ++cam) {
      if (!frame->cameras[cam]) continue;
      const auto& globs = frame->cameras[cam]->globs;
      for (int g = 0; g < globs.count(); ++g)
        for (size_t m = 0; m < world.size(); ++m) {
          float x, y;
          scene.project(world[m], cam, x, y);
          if (std::hypot(x - globs[g].x, y - globs[g].y) < 2.0f) {
            c._setGlobId(g, int(m) + 1, set, cam, f);
            break;
          }
        }
    }
  }
}

// Generate, identify and analyse the whole take.
inline bool solveOccludedTake(RoadController& c, const SampleScene& scene) {
  const road::FrameRange all(1, scene.settings().frames);
  c._markTimesFromFrames(all.first, all.second);
  if (road::generateRawData(c, all, c.processingOperation, nullptr).frames == 0) return false;
  identifyByTruth(c, scene);
  return road::analyzeRange(c, all, nullptr).solved == scene.settings().frames;
}

}  // namespace pvtest
