#pragma once
// A stage take's labels scored against its truth: each glob of every
// camera and frame is the blob of the seen markers whose projections lie
// within 2 pixels of it, or a ghost's; a label is right on a glob of its
// marker. Header-only, for the tests and the figures measured by hand.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/SampleStageTruth.h"
#include "road/RoadController.h"
#include "toolkit/math/VtPoint.h"
#include "toolkit/math/VtReferenceFrame.h"

namespace pvtest {

struct StageScore {
  long long seenGlobs = 0;    // globs within 2 px of a seen marker's projection
  long long rightLabels = 0;  // of them, labelled with one of those markers
  long long labelled = 0;     // globs with a label that were scored
  long long wrongLabels = 0;  // labels on another marker's glob or a ghost's
  long long ghostGlobs = 0;   // globs of a ghost only
  long long ghostsLabelled = 0;
  long long unscored = 0;   // labelled globs of no blob within 2 px (merged, cut)
  int longestWrongRun = 0;  // frames in a row one marker's label was wrong in one camera
  double precision() const { return labelled ? double(labelled - wrongLabels) / double(labelled) : 1.0; }
  double recall() const { return seenGlobs ? double(rightLabels) / double(seenGlobs) : 1.0; }
  double f1() const {
    const double p = precision(), r = recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0;
  }
  double ghostRate() const { return ghostGlobs ? double(ghostsLabelled) / double(ghostGlobs) : 0.0; }
};

inline StageScore scoreStageLabels(const RoadController& c, const StageTruth& truth, int first, int last) {
  StageScore s;
  const CameraSet* set = c.cameraSets.master;
  std::map<std::pair<int, int>, int> run;  // (camera, marker) -> wrong frames in a row
  const float kNear = 2.0f;
  for (int f = first; f <= last; ++f) {
    std::map<std::pair<int, int>, bool> wrongNow;
    for (int cam = 1; cam <= truth.cameras; ++cam) {
      const VhRDCamera* raw = c._rawDataCameraAt(f, cam, set);
      if (!raw) continue;
      const VhGIDFrameCam* record = c._globIdRecord(f, cam, set);
      const std::vector<StageTruth::Blob>& blobs = truth.blobs[size_t(f - 1)][size_t(cam - 1)];
      for (int g = 0; g < raw->globs.count(); ++g) {
        float px, py;
        VtReferenceToImage(raw->globs[g].x, raw->globs[g].y, truth.width, truth.height, 0.0f, px, py);
        std::vector<int> markers;
        bool ghost = false;
        for (const StageTruth::Blob& b : blobs)
          if (std::hypot(b.px - px, b.py - py) <= kNear) {
            if (b.marker)
              markers.push_back(b.marker);
            else
              ghost = true;
          }
        const int id = record && g < record->ids.count() ? record->ids[g] : 0;
        const bool mine = std::find(markers.begin(), markers.end(), id) != markers.end();
        if (!markers.empty()) {
          ++s.seenGlobs;
          if (mine) ++s.rightLabels;
        } else if (ghost) {
          ++s.ghostGlobs;
          if (id) ++s.ghostsLabelled;
        }
        if (!id) continue;
        if (markers.empty() && !ghost) {
          ++s.unscored;
          continue;
        }
        ++s.labelled;
        if (!mine) {
          ++s.wrongLabels;
          wrongNow[{cam, id}] = true;
        }
      }
    }
    for (auto& r : run) r.second = wrongNow.count(r.first) ? r.second : 0;
    for (const auto& w : wrongNow) s.longestWrongRun = std::max(s.longestWrongRun, ++run[w.first]);
  }
  return s;
}

}  // namespace pvtest
