#pragma once
// The toolkit-independent half of the range bar: the full frame range and
// the viewed part of it (stored mirrored when the bar runs backwards).
#include "graphics/VgFrameScale.h"

class VguRangeBar {
 public:
  VguRangeBar() = default;
  VguRangeBar(const VguRangeBar&) = delete;
  VguRangeBar& operator=(const VguRangeBar&) = delete;
  virtual ~VguRangeBar() = default;
  virtual void setViewedRange(int viewFirst, int viewLast, bool notify) = 0;
  virtual void setRange(int first, int viewFirst, int viewLast, int last, bool notify) = 0;
  virtual void setLocked(bool locked) = 0;
  virtual void viewAll() = 0;
  virtual void redraw() = 0;

  // A given frame in the stored order, and back.
  int mirrored(int frame) const { return reversed ? first + last - frame : frame; }

  bool reversed = false;
  int first = kFrameUnset;
  int last = kFrameUnset;
  int viewedFirst = kFrameUnset;
  int viewedLast = kFrameUnset;
  bool lockable = false;
  bool locked = false;
};
