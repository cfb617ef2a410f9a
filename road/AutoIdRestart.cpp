/*
 * Works on one frame in two stages: labelled globs become rays and the rays 3-D points, then those
 * points are projected into each camera that lacks the marker to find an unlabelled glob. With a
 * memory, remember() runs between the stages, first storing the measured points and then adding
 * places for markers that have none. All rays and points are fixed before the first label is set,
 * so a label given in one camera does not influence the next. The memory carries over between
 * calls, and its speeds need the frames to come in rising order.
 */
#include "road/AutoIdRestart.h"

#include <cmath>
#include <map>

#include "road/GlobRays.h"
#include "road/RoadController.h"
#include "setup/MarkerPaths.h"
#include "tracking/SharedMatches.h"

namespace road {

namespace {

struct Projected {
  int id;
  double x, y;  // pixels
};

// Multiplies the caller's tolerance: with a tolerance of 5, a guessed place may lie up to 30 world
// units from its ray.
const double kCarriedTolerances = 6.0;

VtPoint along(const VtPoint& p, const VtPoint& v, double t) {
  return VtPoint(float(p.x + v.x * t), float(p.y + v.y * t), float(p.z + v.z * t));
}

MarkerPoint markerPoint(const VtPoint& p) { return {p.x, p.y, p.z}; }

// The points of the frame into the memory; a marker that has none is given
// its remembered place, or that moved onto its one ray.
void remember(RoadController& c, RestartMemory& memory, std::map<int, VtPoint>& points,
              const std::map<int, std::vector<int>>& byMarker, const std::vector<GlobRay>& rays, int frame,
              double tolerance) {
  // Only points the rays of two cameras measured are remembered.
  const std::map<int, VtPoint> measured = points;
  // Asks the controller for a marker's body once and keeps the name in the memory. The returned
  // reference stays good while further names are added, because a std::map does not move its
  // entries; the loop below relies on that.
  auto bodyOf = [&](int id) -> const std::string& {
    auto b = memory.bodies.find(id);
    if (b == memory.bodies.end()) b = memory.bodies.emplace(id, c._markerBodyName(id).chars()).first;
    return b->second;
  };
  for (const auto& p : measured) {
    RestartMemory::Seen& seen = memory.markers[p.first];
    const int gap = frame - seen.frame;
    // Frame 0 marks an entry just made by the [] above, which has no earlier place to measure
    // from. The speed is per frame and is taken before the position is overwritten: x from 100 at
    // frame 10 to 108 at frame 14 gives 2.
    seen.moving = seen.frame > 0 && gap > 0 && gap <= kRestartMemoryFrames;
    if (seen.moving)
      seen.velocity =
          VtPoint(float((p.second.x - seen.position.x) / gap), float((p.second.y - seen.position.y) / gap),
                  float((p.second.z - seen.position.z) / gap));
    seen.position = p.second;
    seen.frame = frame;
    const std::string& body = bodyOf(p.first);
    if (body.empty()) continue;
    std::vector<std::pair<int, VtPoint>> partners;
    for (const auto& o : measured)
      if (o.first != p.first && bodyOf(o.first) == body) partners.push_back(o);
    // With too few partners the older shape is kept whole. partners and inShape must come from the
    // same frame, or the rigid fit below would mix two poses.
    if (partners.size() < 3) continue;
    seen.partners = partners;
    seen.inShape = p.second;
  }
  for (auto& kept : memory.markers) {
    RestartMemory::Seen& seen = kept.second;
    const int gap = frame - seen.frame;
    if (points.count(kept.first) || gap <= 0) continue;
    std::vector<MarkerPoint> then, now;
    for (const auto& o : seen.partners) {
      // Looked up in measured, not in points, so that one guess is never built on another.
      const auto at = measured.find(o.first);
      if (at == measured.end()) continue;
      then.push_back(markerPoint(o.second));
      now.push_back(markerPoint(at->second));
    }
    VtPoint guess;
    // The carried shape has no age limit; only the last point does. At a speed of 2 from x = 108,
    // a gap of 4 gives 116, and a gap of 11 gives no place.
    if (now.size() >= 3) {
      const MarkerPoint p = rigidlyCarried(then, markerPoint(seen.inShape), now);
      guess = VtPoint(float(p[0]), float(p[1]), float(p[2]));
    } else if (gap <= kRestartMemoryFrames) {
      guess = seen.moving ? along(seen.position, seen.velocity, gap) : seen.position;
    } else {
      continue;
    }
    const auto labelled = byMarker.find(kept.first);
    if (labelled != byMarker.end() && labelled->second.size() == 1) {
      const GlobRay& ray = rays[size_t(labelled->second.front())];
      // A place carried over frames misses by more than rays meet.
      if (rayDistance(ray, guess) > kCarriedTolerances * tolerance) continue;
      const VtPoint& o = ray.origin;
      const VtPoint& d = ray.direction;
      // The foot of the perpendicular from the guess to the ray, as a length along it; this takes
      // the direction to have length 1.
      const double t = (guess.x - o.x) * d.x + (guess.y - o.y) * d.y + (guess.z - o.z) * d.z;
      guess = along(o, d, t);
    }
    // Goes into this frame's points only. The memory keeps the last measured frame, so the gap
    // goes on growing while the marker is guessed.
    points[kept.first] = guess;
  }
}

}  // namespace

std::vector<int> restartFromOtherCameras(RoadController& c, CameraSet* set, int frame, double tolerance,
                                         double pixelGate, RestartMemory* memory) {
  const int cameras = set->cameraCount();
  std::vector<int> placed(size_t(std::max(cameras, 0)), 0);
  const std::vector<GlobRay> rays = frameGlobRays(c, set, frame, true);
  // Each labelled glob's ray under its marker.
  std::map<int, std::vector<int>> byMarker;
  for (size_t r = 0; r < rays.size(); ++r) {
    const VhGIDFrameCam* record = c._globIdRecord(frame, rays[r].camera + 1, set);
    const int g = rays[r].glob;
    if (record && g < record->ids.count() && record->ids[g] > 0) byMarker[record->ids[g]].push_back(int(r));
  }
  std::map<int, VtPoint> points;
  for (auto& m : byMarker) {
    VtPoint p;
    if (m.second.size() >= 2 && agreeingPoint(rays, m.second, tolerance, p)) points[m.first] = p;
  }
  // Must come before the empty test: a frame without one measured point can still get places from
  // the memory.
  if (memory) remember(c, *memory, points, byMarker, rays, frame, tolerance);
  if (points.empty()) return placed;
  const VhCalibration& cal = c.cameraSets.combined.merged;
  // Globs and projections are scaled alike, so pixelGate and the distances count in picture
  // pixels: in a picture 1024 wide, sx is 2 and x = 100 becomes 200.
  const double sx = set->pictureWidth() / 512.0, sy = set->pictureHeight() / 440.0;
  for (int cam = 0; cam < cameras; ++cam) {
    const int slot = calibratedSlot(c, set, cam);
    const VhRDCamera* raw = c._rawDataCameraAt(frame, cam + 1, set);
    if (slot < 0 || !raw || raw->globs.count() == 0) continue;
    c._growGlobIds(frame, cam + 1, raw->globs.count(), set);
    const VhGIDFrameCam* record = c._globIdRecord(frame, cam + 1, set);
    if (!record) continue;
    const int typical = medianFoundGlobPixels(raw);
    const double apart = 2.0 * double(blobRadius(typical)) + 2.0;
    // Where every marker lies in this camera: its labelled glob, or where
    // its point projects.
    std::vector<Projected> seen, wanted;
    std::map<int, bool> here;
    for (int g = 0; g < raw->globs.count() && g < record->ids.count(); ++g)
      if (record->ids[g] > 0) {
        here[record->ids[g]] = true;
        seen.push_back(Projected{record->ids[g], raw->globs[g].x * sx, raw->globs[g].y * sy});
      }
    for (const auto& p : points) {
      if (here.count(p.first)) continue;
      float x, y;
      cal.projectPoint(p.second, slot, x, y);
      wanted.push_back(Projected{p.first, x * sx, y * sy});
    }
    std::vector<int> claimed;
    std::vector<float> distance;
    std::vector<int> claimIds;
    for (const Projected& w : wanted) {
      bool crowded = false;
      // Markers in seen are never in wanted, so only the second loop has to leave out the marker
      // itself. Two wanted places too close together rule each other out: with a blob radius of 4,
      // apart is 10, and at 7 pixels neither is labelled.
      for (const Projected& o : seen) crowded |= std::hypot(o.x - w.x, o.y - w.y) < apart;
      for (const Projected& o : wanted) crowded |= o.id != w.id && std::hypot(o.x - w.x, o.y - w.y) < apart;
      if (crowded) continue;
      int best = -1;
      double bestD = pixelGate;
      for (int g = 0; g < raw->globs.count() && g < record->ids.count(); ++g) {
        // Only 0 counts as free; a negative id is neither a label nor available.
        if (record->ids[g] != 0) continue;
        const double d = std::hypot(raw->globs[g].x * sx - w.x, raw->globs[g].y * sy - w.y);
        if (d <= bestD) {
          bestD = d;
          best = g;
        }
      }
      // When the nearest glob is a merged one the marker is given up here, and the next nearest is
      // not tried.
      if (best < 0 || mergedBlob(raw->globs[best].pixels, typical)) continue;
      claimed.push_back(best);
      distance.push_back(float(bestD));
      claimIds.push_back(w.id);
    }
    // The three lists run in step, one entry per claim, and two markers may have claimed the same
    // glob. Labels are therefore set only once every claim of this camera is known.
    const std::vector<bool> stands = uncontestedClaims(claimed, distance);
    for (size_t k = 0; k < claimed.size(); ++k) {
      if (!stands[k]) continue;
      // The camera is counted from 0 in this call, but from 1 in _globIdRecord and _growGlobIds.
      c._setGlobId(claimed[k], claimIds[k], set, cam, frame);
      ++placed[size_t(cam)];
    }
  }
  return placed;
}

}  // namespace road
