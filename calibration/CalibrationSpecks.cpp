/*
 * Each camera is judged by itself: its glob sizes over the whole take give a median, and a second
 * pass erases the globs far below it.
 */
#include "calibration/CalibrationSpecks.h"

#include <algorithm>
#include <vector>

int dropCalibrationSpecks(CalibrationInput& input) {
  int dropped = 0;
  for (CalibrationInput::Camera& camera : input.cameras) {
    std::vector<int> sizes;
    for (const auto& frame : camera.frames)
      for (const CalibrationGlob& g : frame.second) sizes.push_back(g.pixels);
    if (sizes.empty()) continue;
    std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() / 2), sizes.end());
    const long median = sizes[sizes.size() / 2];
    for (auto frame = camera.frames.begin(); frame != camera.frames.end();) {
      std::vector<CalibrationGlob>& globs = frame->second;
      const size_t before = globs.size();
      // With a median of 60 pixels a glob of 9 goes (54 < 60) and one of 10 stays (60 < 60 fails).
      globs.erase(std::remove_if(globs.begin(), globs.end(),
                                 [&](const CalibrationGlob& g) { return long(g.pixels) * kSpeckFraction < median; }),
                  globs.end());
      dropped += int(before - globs.size());
      frame = globs.empty() ? camera.frames.erase(frame) : std::next(frame);
    }
  }
  return dropped;
}
