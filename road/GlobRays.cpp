/*
 * Turns a frame's globs into unit rays through the merged calibration. frameGlobRays walks the set
 * camera by camera, leaves out those for which calibratedSlot finds no valid slot, and keeps the
 * camera and glob index in each ray so that a caller can write a label back to the glob it came
 * from. medianFoundGlobPixels stands apart and needs only the raw data.
 */
#include "road/GlobRays.h"

#include <algorithm>
#include <cmath>

#include "road/RoadController.h"

namespace road {

int medianFoundGlobPixels(const VhRDCamera* raw) {
  std::vector<int> sizes;
  if (raw)
    for (const VhRDGlob& g : raw->globs)
      if (g.pixels > 1) sizes.push_back(g.pixels);
  if (sizes.empty()) return 0;
  // Only the middle element is put in its sorted place; an even count gives the upper of the two
  // middle sizes: 4, 6, 9, 12 gives 9.
  std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() / 2), sizes.end());
  return sizes[sizes.size() / 2];
}

int calibratedSlot(const RoadController& c, const CameraSet* set, int camera) {
  const VhCalibration& cal = c.cameraSets.combined.merged;
  const int slot = c._globalCameraNumber(set, camera) - 1;
  if (slot < 0 || slot >= cal.cameraCount() || !c.cameraSets.combined.isCameraValid(slot)) return -1;
  return slot;
}

std::vector<GlobRay> frameGlobRays(const RoadController& c, const CameraSet* set, int frame,
                                   bool labelledOnly) {
  std::vector<GlobRay> out;
  const VhCalibration& cal = c.cameraSets.combined.merged;
  for (int cam = 0; cam < set->cameraCount(); ++cam) {
    const int slot = calibratedSlot(c, set, cam);
    if (slot < 0) continue;
    const VhRDCamera* raw = c._rawDataCameraAt(frame, cam + 1, set);
    if (!raw) continue;
    const VhGIDFrameCam* record = labelledOnly ? c._globIdRecord(frame, cam + 1, set) : nullptr;
    if (labelledOnly && !record) continue;
    const VhImageRayCaster caster = cal.rayCaster(slot);
    for (int g = 0; g < raw->globs.count(); ++g) {
      // The id record can be shorter than the glob list; a glob past its end counts as unlabelled.
      if (labelledOnly && (g >= record->ids.count() || record->ids[g] <= 0)) continue;
      GlobRay r;
      r.camera = cam;
      r.glob = g;
      r.origin = caster.origin;
      VtPoint d = caster.direction(raw->globs[g].x, raw->globs[g].y);
      const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      // Negated so that a NaN length is skipped along with a zero one, before the division.
      if (!(n > 0)) continue;
      r.direction = VtPoint(d.x / n, d.y / n, d.z / n);
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace road
