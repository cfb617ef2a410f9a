/*
 * Edits an ascending, repeat-free int array in place; insertion relies on binary search, so an
 * array in arbitrary order must pass through KeyFramesNormalize first, while removal scans
 * linearly.
 */
#include "windows/KeyFrameArray.h"

#include <algorithm>

void KeyFramesNormalize(VtDArray<int>& frames) {
  if (frames.isEmpty()) return;
  std::sort(frames.begin(), frames.end());
  const int n = int(std::unique(frames.begin(), frames.end()) - frames.begin());
  frames.setCount(n);
}

int KeyFramesLowerBound(const VtDArray<int>& frames, int frame) {
  return int(std::lower_bound(frames.begin(), frames.end(), frame) - frames.begin());
}

int KeyFramesInsert(VtDArray<int>& frames, int frame) {
  const int i = KeyFramesLowerBound(frames, frame);
  // The bound test comes first because i may equal the count; inserting 5 into {3, 7} gives i = 1.
  if (i < frames.count() && frames[i] == frame) return -1;
  frames.insertAt(i, frame);
  return i;
}

bool KeyFramesRemove(VtDArray<int>& frames, int frame) {
  for (int i = 0; i < frames.count(); ++i) {
    if (frames[i] != frame) continue;
    frames.removeAt(i);
    if (frames.isEmpty()) frames.clear();
    return true;
  }
  return false;
}
