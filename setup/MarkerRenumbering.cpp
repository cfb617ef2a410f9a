/*
 * Maps marker ids through a sorted list of the removed ones, so that a lookup costs a few binary
 * searches, and rewrites a camera set's glob ids and trackers with that one mapping.
 */
#include "setup/MarkerRenumbering.h"

#include <algorithm>
#include <map>
#include <utility>

#include "setup/CameraSet.h"

MarkerRenumbering::MarkerRenumbering(const VtArray<int>& removed, int realCount)
    : removed_(removed.begin(), removed.end()), realCount_(realCount) {
  std::sort(removed_.begin(), removed_.end());
  removed_.erase(std::unique(removed_.begin(), removed_.end()), removed_.end());
}

int MarkerRenumbering::operator()(int id) const {
  if (std::binary_search(removed_.begin(), removed_.end(), id)) return 0;
  if (id < 1 || id > realCount_) return id;
  // Removed ids below 1 do not count, hence the second search: with 2 and 4 removed, id 5 has two
  // below it and becomes 3.
  const auto below = std::lower_bound(removed_.begin(), removed_.end(), id) -
                     std::lower_bound(removed_.begin(), removed_.end(), 1);
  return id - int(below);
}

void MarkerRenumbering::apply(CameraSet& set) const {
  if (GlobIdData* data = set.globIds.data) {
    for (VtDLListReadRange r(data->list); r.begin() != r.end(); r.begin().next()) {
      VhGIDFrameCam* record = GlobIdList::record(r.begin());
      for (short& id : record->ids)
        if (id > 0) id = short((*this)(id));
    }
  }
  // A new map, since a tracker renamed in place could land on a key not yet moved.
  std::map<int, ImageTracker> kept;
  for (auto& entry : set.imageTrackers) {
    const int id = (*this)(entry.first);
    if (id != 0) kept.emplace(id, std::move(entry.second));
  }
  set.imageTrackers = std::move(kept);
}
