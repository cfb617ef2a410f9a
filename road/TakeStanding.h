#pragma once
// How far a take's range was solved and labelled once its steps ran: the
// frames whose pose was not solved, the markers left without a label on
// runs of frames, the labels placed and the globs left without one (the
// ghosts). A take with unsolved frames or unlabelled markers is done only
// in part, and the batch says so instead of calling it done.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "road/RoadSteps.h"

namespace road {

struct TakeStanding {
  int frames = 0;      // of the range
  int solved = 0;      // frames whose pose was solved
  int64_t labels = 0;  // identified globs over the range, every camera
  int64_t ghosts = 0;  // globs without an id
  // The frames not solved, as runs ("12", "20-25").
  std::vector<std::string> unsolvedFrames;
  // Per marker without a label on some frames: "marker 9 on frames 20-39, 45".
  std::vector<std::string> unlabelledMarkers;
  bool partial() const { return !unsolvedFrames.empty() || !unlabelledMarkers.empty(); }
  // "300 of 300 frames solved, 28800 labels placed, 120 ghosts left."
  std::string summary() const;
};

// "1-3, 7, 9-12" of ascending frames.
std::string frameRuns(const std::vector<int>& frames);

// The master set's range as the steps left it; frameErrors are the
// analysis errors of the last solving step (-1: not solved).
TakeStanding takeStanding(RoadController& c, FrameRange frames,
                          const std::vector<std::pair<int, double>>& frameErrors);

}  // namespace road
