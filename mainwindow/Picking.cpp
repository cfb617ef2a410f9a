#include "mainwindow/Picking.h"

#include <algorithm>
#include <cmath>

int selectionModeOf(unsigned state) {
  if (state & 1u) return kSelectAdd;
  if (state & 4u) return kSelectSubtract;
  return kSelectReplace;
}

void combineSelection(VtDArray<int>& selection, const VtDArray<int>& picked, int mode) {
  auto contains = [](const VtDArray<int>& list, int v) {
    for (int x : list)
      if (x == v) return true;
    return false;
  };
  if (mode == kSelectAdd) {
    for (int v : picked)
      if (!contains(selection, v)) selection.append(v);
  } else if (mode == kSelectSubtract) {
    VtDArray<int> kept;
    for (int v : selection)
      if (!contains(picked, v)) kept.append(v);
    selection = kept;
  } else {
    selection = picked;
  }
}

bool inSelectionBox(float x, float y, const float box[4]) {
  return x >= std::min(box[0], box[2]) && x <= std::max(box[0], box[2]) && y >= std::min(box[1], box[3]) &&
         y <= std::max(box[1], box[3]);
}

VtDArray<int> globsInBox(const VhRDCamera* camera, const float box[4]) {
  VtDArray<int> out;
  if (!camera) return out;
  for (int g = 0; g < camera->globs.count(); ++g)
    if (inSelectionBox(camera->globs[g].x, camera->globs[g].y, box)) out.append(g);
  return out;
}

int nearestGlob(const VhRDCamera* camera, float x, float y) {
  if (!camera) return -1;
  int best = -1;
  float bestDistance = 0;
  for (int g = 0; g < camera->globs.count(); ++g) {
    const float dx = camera->globs[g].x - x, dy = camera->globs[g].y - y;
    const float d = dx * dx + dy * dy;
    if (best < 0 || d < bestDistance) {
      best = g;
      bestDistance = d;
    }
  }
  return best;
}

int nearestCandidate(const VtDArray<VtPoint2D>& projected, const VtDArray<int>& ids, float x, float y) {
  int best = -1;
  float bestDistance = 0;
  for (int k = 0; k < projected.count() && k < ids.count(); ++k) {
    const float dx = projected[k].x - x, dy = projected[k].y - y;
    const float d = dx * dx + dy * dy;
    if (!std::isfinite(d)) continue;
    if (best < 0 || d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best < 0 ? 0 : ids[best];
}

double markerRayError(const VtDArray<Ray>& rays, int marker, RayStats& stats) {
  return markerRayError(rays.items(), rays.count(), marker, stats);
}

double markerRayError(const Ray* rays, int n, int marker, RayStats& stats) {
  // Fewer than two rays have no closest point: the system is singular.
  if (n < 2) return 0;
  const VtPoint p = intersectRays(rays, n);
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
  double error = 0;
  float largest = -1;
  int camera = 0;
  for (int i = 0; i < n; ++i) {
    const Ray& r = rays[i];
    const VtPoint op = p - r.pos;
    const float originDistance = op.x * op.x + op.y * op.y + op.z * op.z;
    if (!(originDistance > 0)) continue;
    const float ratio = r.squaredDistanceTo(p) / originDistance;
    if (!std::isfinite(ratio)) continue;
    error += ratio;
    if (ratio > largest) {
      largest = ratio;
      camera = r.camera;
    }
  }
  if (largest > stats.ratio) {
    stats.ratio = largest;
    stats.camera = camera;
    stats.marker = marker;
  }
  return error;
}

void MarkerRays::clear() {
  for (int id : ids_) globs_[size_t(id)] = rayCounts_[size_t(id)] = 0;
  ids_.clear();
}

void MarkerRays::countGlob(int id, bool withRay) {
  if (id <= 0) return;
  if (size_t(id) >= globs_.size()) {
    const size_t n = size_t(id) + 1;
    globs_.resize(n, 0);
    rayCounts_.resize(n, 0);
    starts_.resize(n, 0);
    written_.resize(n, 0);
  }
  if (globs_[size_t(id)]++ == 0) ids_.push_back(id);
  if (withRay) ++rayCounts_[size_t(id)];
}

void MarkerRays::layout() {
  std::sort(ids_.begin(), ids_.end());
  int next = 0;
  for (int id : ids_) {
    starts_[size_t(id)] = next;
    written_[size_t(id)] = 0;
    next += rayCounts_[size_t(id)];
  }
  if (rays_.size() < size_t(next)) rays_.resize(size_t(next));
}

Ray* MarkerRays::nextRay(int id) {
  if (id <= 0 || size_t(id) >= globs_.size() || written_[size_t(id)] >= rayCounts_[size_t(id)])
    return nullptr;
  return &rays_[size_t(starts_[size_t(id)] + written_[size_t(id)]++)];
}

double MarkerRays::error(RayStats& stats) {
  double error = 0;
  for (int id : ids_) {
    const int n = rayCounts_[size_t(id)];
    if (n > 0 && globs_[size_t(id)] > 1)
      error += markerRayError(rays_.data() + starts_[size_t(id)], n, id, stats);
  }
  return error;
}
