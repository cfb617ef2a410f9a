/*
 * Judges a finished range by two measures, the solver's errors and the ids on the globs, and turns
 * what is lacking into short texts. takeStanding first sorts the frames into solved and unsolved
 * from the errors alone, then walks frames, cameras and globs to count labels and collect the
 * frames each marker lacks. Both lists of frames go through frameRuns, which has runsOf fold
 * neighbours together.
 */
#include "road/TakeStanding.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "problem/VhProbDefData.h"

namespace road {

namespace {

// A long list of runs would bury the rest of the report.
const size_t kMaxRunsNamed = 12;

std::vector<std::pair<int, int>> runsOf(const std::vector<int>& frames) {
  std::vector<std::pair<int, int>> runs;
  for (int f : frames) {
    // Frames must ascend without repeats: 1, 2, 3, 7 gives (1,3) and (7,7), but a second 3 would
    // open a run of its own.
    if (!runs.empty() && runs.back().second + 1 == f)
      runs.back().second = f;
    else
      runs.emplace_back(f, f);
  }
  return runs;
}

}  // namespace

std::string frameRuns(const std::vector<int>& frames) {
  const std::vector<std::pair<int, int>> runs = runsOf(frames);
  std::string out;
  for (size_t k = 0; k < runs.size() && k < kMaxRunsNamed; ++k) {
    out += k ? ", " : "";
    out += std::to_string(runs[k].first);
    if (runs[k].second != runs[k].first) out += "-" + std::to_string(runs[k].second);
  }
  // This counts runs, not frames: of 15 runs, 12 are named and "3 runs more" follows.
  if (runs.size() > kMaxRunsNamed)
    out += " and " + std::to_string(runs.size() - kMaxRunsNamed) + " runs more";
  return out;
}

std::string TakeStanding::summary() const {
  char text[200];
  snprintf(text, sizeof text, "%d of %d frames solved, %lld labels placed, %lld ghosts left.", solved, frames,
           (long long)labels, (long long)ghosts);
  return text;
}

TakeStanding takeStanding(RoadController& c, FrameRange frames,
                          const std::vector<std::pair<int, double>>& frameErrors) {
  TakeStanding out;
  out.frames = std::max(0, frames.second - frames.first + 1);
  std::vector<int> unsolved;
  std::map<int, double> errors(frameErrors.begin(), frameErrors.end());
  for (int f = frames.first; f <= frames.second; ++f) {
    const auto e = errors.find(f);
    // A frame absent from frameErrors counts as unsolved, like one with a negative error.
    if (e != errors.end() && e->second >= 0)
      ++out.solved;
    else
      unsolved.push_back(f);
  }
  if (!unsolved.empty()) out.unsolvedFrames.push_back(frameRuns(unsolved));

  CameraSet* set = c.cameraSets.master ? c.cameraSets.master : c.cameraSets.current;
  const VhProbDefData* pd = c.problemSetup.probDef.data;
  // Without a set the solved frames still stand; labels and ghosts stay 0.
  if (!set) return out;
  std::map<int, std::vector<int>> missing;  // per marker id, its frames without a label
  for (int f = frames.first; f <= frames.second; ++f) {
    std::map<int, bool> seen;
    for (int cam = 1; cam <= set->cameraCount(); ++cam) {
      const VhRDCamera* raw = c._rawDataCameraAt(f, cam, set);
      if (!raw) continue;
      const VhGIDFrameCam* record = c._globIdRecord(f, cam, set);
      for (int g = 0; g < raw->globs.count(); ++g) {
        // A glob beyond the record's ids is a ghost too.
        const int id = record && g < record->ids.count() ? record->ids[g] : 0;
        if (id != 0) {
          ++out.labels;
          seen[id] = true;
        } else {
          ++out.ghosts;
        }
      }
    }
    // One camera's label is enough: a marker is missing on a frame only when no camera identified
    // it there.
    if (pd)
      for (const VhPDDRealMarker* m : pd->realMarkers)
        if (!seen.count(m->id)) missing[m->id].push_back(f);
  }
  for (const auto& m : missing)
    out.unlabelledMarkers.push_back("marker " + std::to_string(m.first) + " on frame" +
                                    (m.second.size() > 1 ? "s " : " ") + frameRuns(m.second));
  return out;
}

}  // namespace road
