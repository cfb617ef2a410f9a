/*
 * Each operation edits one camera's globs in one frame through a record whose ids run parallel to
 * the globs, 0 meaning unidentified. A missing record is accepted, and edits to a record set its
 * modified flag. Only the test for two ids returns false; the others return true even when they
 * change nothing.
 */
#include "mainwindow/GlobIdOperations.h"

#include <cmath>

#include "toolkit/math/VtAuctionAssignment.h"

bool AutoIdOperation::apply(VhRDCamera& raw, VhGIDFrameCam* record) {
  if (!record) return true;
  const int globs = raw.globs.count();
  // A camera the calibration lacks keeps its ids: nothing projects there.
  const bool projects =
      calibration && camera >= 0 && camera < calibration->cameraCount() && calibration->isCameraValid(camera);
  if (!projects) return true;
  // Rows are globs, columns markers; only pairs within the limit compete.
  VtDArray<VtDArray<float>> costs;
  // The two lists stay in step: entry k of a glob's costs belongs to entry k of its candidates.
  VtDArray<VtDArray<int>> candidates;
  costs.setCount(globs);
  candidates.setCount(globs);
  const float limit2 = limit * limit;
  for (int j = 0; j < markers.count(); ++j) {
    float x = 0, y = 0;
    if (set)
      set->referencePoint(*calibration, camera, setCamera, markers[j].position, x, y);
    else
      calibration->projectPoint(markers[j].position, camera, x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    for (int i = 0; i < globs; ++i) {
      const float dx = raw.globs[i].x - x, dy = raw.globs[i].y - y;
      const float d = dx * dx + dy * dy;
      if (d < limit2) {
        // Shifted so that every listed pair costs less than zero, nearer ones least: at limit 20,
        // a glob 5 away costs 25 - 400 = -375.
        costs[i].append(d - limit2);
        candidates[i].append(j);
      }
    }
  }
  VtDArray<int> assignment;
  if (globs > 0 && markers.count() > 0) {
    VtAuctionAssignment solver(globs, markers.count());
    solver.solve(assignment, costs, candidates);
  }
  if (record->ids.count() != globs) {
    const int old = record->ids.count();
    record->ids.setCount(globs);
    // New entries start at 0, so the comparison below reads defined values.
    for (int i = old; i < globs; ++i) record->ids[i] = 0;
  }
  for (int i = 0; i < globs; ++i) {
    // With no markers nothing is solved, and every glob falls to id 0.
    const int j = i < assignment.count() ? assignment[i] : -1;
    const short id = short(j >= 0 ? markers[j].id : 0);
    if (record->ids[i] != id) record->modified = 1;
    record->ids[i] = id;
  }
  return true;
}

bool UnidGlobOperation::apply(VhRDCamera&, VhGIDFrameCam* record) {
  if (!record) return true;
  for (int id : ids)
    for (short& entry : record->ids)
      if (entry == id) {
        entry = 0;
        record->modified = 1;
        // Only the first entry holding each id is cleared.
        break;
      }
  return true;
}

bool CanChangeIdsOperation::apply(VhRDCamera&, VhGIDFrameCam* record) {
  if (!record || record->ids.count() == 0) return true;
  bool hasFrom = false, hasTo = false;
  for (short id : record->ids) {
    hasFrom = hasFrom || id == from;
    hasTo = hasTo || id == to;
  }
  return !(hasFrom && hasTo);
}

bool SwapIdsOperation::apply(VhRDCamera&, VhGIDFrameCam* record) {
  if (!record || from == to) return true;
  for (short& id : record->ids) {
    if (id == from) {
      id = short(to);
      // One pass with else-if, so an entry just changed isn't changed back.
      record->modified = 1;
    } else if (id == to) {
      id = short(from);
      record->modified = 1;
    }
  }
  return true;
}

bool DeleteUnidedOperation::apply(VhRDCamera& raw, VhGIDFrameCam* record) {
  if (!record) {
    // Without a record no glob has an id, so all go.
    raw.globs.setCount(0);
    return true;
  }
  int kept = 0;
  for (int g = 0; g < raw.globs.count(); ++g) {
    const short id = g < record->ids.count() ? record->ids[g] : 0;
    if (id == 0) continue;
    // Compacts in place; kept never passes g, so no unread glob is overwritten.
    raw.globs[kept] = raw.globs[g];
    record->ids[kept] = id;
    ++kept;
  }
  // Must be compared before the globs are cut to kept.
  if (kept != raw.globs.count()) record->modified = 1;
  raw.globs.setCount(kept);
  record->ids.setCount(kept);
  return true;
}
