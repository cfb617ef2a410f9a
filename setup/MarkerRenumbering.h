#pragma once
// Marker ids after markers were deleted. The problem's markers 1..n close
// up over the removed ones; every camera set's glob ids and image trackers,
// which name markers by id, follow the same table, so that no glob or
// tracker is left naming a marker that is gone or, worse, another one.
#include <vector>

#include "toolkit/VtArray.h"

class CameraSet;

class MarkerRenumbering {
 public:
  // The removed ids in any order, repeats allowed; realCount is the
  // problem's marker count before the removal.
  MarkerRenumbering(const VtArray<int>& removed, int realCount);

  // 0 for a removed id; an id in 1..realCount less the removed ids below
  // it; any other id (control points above the problem's markers) as it is.
  int operator()(int id) const;

  // The set's glob ids and its trackers, which a removed id loses.
  void apply(CameraSet& set) const;

 private:
  std::vector<int> removed_;
  int realCount_;
};
