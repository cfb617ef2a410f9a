#include "mainwindow/Picking.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
  for (int k = 0; k < distinct_; ++k) {
    const size_t id = size_t(ids_[size_t(k)]);
    globs_[id] = rayCounts_[id] = 0;
    lastRow_[id] = -1;
  }
  distinct_ = 0;
  count_ = 0;
  rows_.clear();
  castRows_ = 0;
  oneRayPerRow_ = true;
}

void MarkerRays::makeRoomForIds(int largest) {
  if (size_t(largest) < globs_.size()) return;
  const size_t n = size_t(largest) + 1;
  globs_.resize(n, 0);
  rayCounts_.resize(n, 0);
  starts_.resize(n, 0);
  lastRow_.resize(n, -1);
  columns_.resize(n, -1);
  ids_.resize(n, 0);  // each id at most once
}

void MarkerRays::countGlob(int id) {
  makeRoomForIds(id);
  if (globs_[size_t(id)]++ == 0) ids_[size_t(distinct_++)] = id;
}

void MarkerRays::reserveRays(int n) {
  const size_t wanted = size_t(count_) + size_t(n);
  if (rayIds_.size() >= wanted) return;
  const size_t size = std::max(wanted, rayIds_.size() * 2);
  for (std::vector<int>* v : {&rayIds_, &cameras_, &order_}) v->resize(size);
  for (std::vector<float>* v : {&xs_, &ys_, &ox_, &oy_, &oz_, &dx_, &dy_, &dz_, &squares_, &ux_, &uy_, &uz_})
    v->resize(size);
}

void MarkerRays::addGlob(int id) {
  if (id > 0) countGlob(id);
}

void MarkerRays::addRay(int id, const Ray& ray) {
  if (id <= 0) return;
  countGlob(id);
  // A ray of no camera's row: the frame is worked out ray by ray, the rows
  // before it first.
  oneRayPerRow_ = false;
  castPendingRows();
  reserveRays(1);
  const size_t i = size_t(count_++);
  ++rayCounts_[size_t(id)];
  rayIds_[i] = id;
  cameras_[i] = ray.camera;
  ox_[i] = ray.pos.x, oy_[i] = ray.pos.y, oz_[i] = ray.pos.z;
  const VtPoint& d = ray.dir;
  dx_[i] = d.x, dy_[i] = d.y, dz_[i] = d.z;
  const float square = d.x * d.x + d.y * d.y + d.z * d.z;
  const VtPoint unit = d / std::sqrt(square);
  squares_[i] = square;
  ux_[i] = unit.x, uy_[i] = unit.y, uz_[i] = unit.z;
}

void MarkerRays::addCamera(int number, const VhImageRayCaster* caster, const VhRDGlob* globs, const short* ids,
                           int n, const GlobShift* shift) {
  int largest = 0;
  for (int g = 0; g < n; ++g) largest = std::max(largest, int(ids[g]));
  makeRoomForIds(largest);
  // Plain pointers: no store of the loop can move them.
  int* __restrict counts = globs_.data();
  int* __restrict rayCounts = rayCounts_.data();
  int* __restrict distinct = ids_.data();
  int* __restrict lastRow = lastRow_.data();
  int d = distinct_;
  if (!caster) {
    for (int g = 0; g < n; ++g) {
      const int id = ids[g];
      if (id > 0 && counts[id]++ == 0) distinct[d++] = id;
    }
    distinct_ = d;
    return;
  }
  // The globs are counted now and read again when the rays are cast.
  const int row = int(rows_.size());
  bool once = true;
  for (int g = 0; g < n; ++g) {
    const int id = ids[g];
    if (id <= 0) continue;
    if (counts[id]++ == 0) distinct[d++] = id;
    ++rayCounts[id];
    once = once && lastRow[id] != row;
    lastRow[id] = row;
  }
  distinct_ = d;
  oneRayPerRow_ = oneRayPerRow_ && once;
  Row r;
  r.caster = *caster;
  r.number = number;
  r.globs = globs;
  r.ids = ids;
  r.n = n;
  r.shifted = shift != nullptr;
  if (shift) r.shift = *shift;
  rows_.push_back(r);
}

// The ray loops are built twice, for the baseline and for AVX2 where the
// processor has it: lane by lane the same operations (no fused ones), so
// the same figures either way.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PV_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define PV_WIDE_VECTORS
#endif

namespace {

// Lane by lane the same arithmetic as imagePointRay and the unit vector of
// intersectRays; one loop over plain arrays, so that it vectorises.
PV_WIDE_VECTORS
void castRun(const VhImageRayCaster caster, const float* __restrict xs, const float* __restrict ys,
             float* __restrict dx, float* __restrict dy, float* __restrict dz, float* __restrict squares,
             float* __restrict ux, float* __restrict uy, float* __restrict uz, int n) {
  for (int i = 0; i < n; ++i) {
    const VtPoint d = caster.direction(xs[i], ys[i]);
    const float square = d.x * d.x + d.y * d.y + d.z * d.z;
    const float length = std::sqrt(square);
    dx[i] = d.x;
    dy[i] = d.y;
    dz[i] = d.z;
    squares[i] = square;
    ux[i] = d.x / length;
    uy[i] = d.y / length;
    uz[i] = d.z / length;
  }
}

}  // namespace

void MarkerRays::castPendingRows() {
  for (; castRows_ < int(rows_.size()); ++castRows_) castRow(rows_[size_t(castRows_)]);
}

void MarkerRays::castRow(const Row& row) {
  // The row's identified globs become rays first to last - 1.
  reserveRays(row.n);
  const size_t first = size_t(count_);
  size_t i = first;
  for (int g = 0; g < row.n; ++g) {
    if (row.ids[g] <= 0) continue;
    rayIds_[i] = row.ids[g];
    xs_[i] = row.globs[g].x;
    ys_[i] = row.globs[g].y;
    if (row.shifted) row.shift.apply(xs_[i], ys_[i]);
    cameras_[i] = row.number;
    ox_[i] = row.caster.origin.x;
    oy_[i] = row.caster.origin.y;
    oz_[i] = row.caster.origin.z;
    ++i;
  }
  count_ = int(i);
  castRun(row.caster, xs_.data() + first, ys_.data() + first, dx_.data() + first, dy_.data() + first,
          dz_.data() + first, squares_.data() + first, ux_.data() + first, uy_.data() + first, uz_.data() + first,
          int(i - first));
}

namespace {

// Markers are worked out kLanes at a time, one marker per lane: entry
// j * stride + l of a block's arrays is ray j of lane l's marker, and mask
// is 1 there (0 past the marker's rays, where every other entry is 0 too,
// so that each product there is a zero and adding it changes nothing).
// Each lane does exactly what preparedRayError does for its marker, in the
// same order.
constexpr int kLanes = 8;

struct LaneBlock {
  float* ox;
  float* oy;
  float* oz;
  float* dx;
  float* dy;
  float* dz;
  float* ux;
  float* uy;
  float* uz;
  float* squares;
  float* mask;
  float* ratios;  // -1 where the ray has no ratio
  static constexpr int kArrays = 12;  // the arrays above
  int stride;
  int rows;

  LaneBlock at(int first) const {
    LaneBlock b = *this;
    for (float** a : {&b.ox, &b.oy, &b.oz, &b.dx, &b.dy, &b.dz, &b.ux, &b.uy, &b.uz, &b.squares, &b.mask, &b.ratios})
      *a += first;
    return b;
  }
};

// Lays the arrays of rows x stride entries out one after another in storage.
LaneBlock laneArrays(std::vector<float>& storage, int rows, int stride) {
  const size_t slots = size_t(rows) * size_t(stride);
  if (storage.size() < slots * LaneBlock::kArrays) storage.resize(slots * LaneBlock::kArrays);
  LaneBlock b;
  float* at = storage.data();
  for (float** a : {&b.ox, &b.oy, &b.oz, &b.dx, &b.dy, &b.dz, &b.ux, &b.uy, &b.uz, &b.squares, &b.mask, &b.ratios}) {
    *a = at;
    at += slots;
  }
  b.stride = stride;
  b.rows = rows;
  return b;
}

// Each lane's closest point, as intersectRays (VtNearestPointToLines).
PV_WIDE_VECTORS
void lanePoints(const LaneBlock& b, float* __restrict px, float* __restrict py, float* __restrict pz) {
  const float* __restrict ox = b.ox;
  const float* __restrict oy = b.oy;
  const float* __restrict oz = b.oz;
  const float* __restrict ux = b.ux;
  const float* __restrict uy = b.uy;
  const float* __restrict uz = b.uz;
  const float* __restrict mask = b.mask;
  float a00[kLanes] = {}, a01[kLanes] = {}, a02[kLanes] = {}, a11[kLanes] = {}, a12[kLanes] = {},
        a22[kLanes] = {}, b0[kLanes] = {}, b1[kLanes] = {}, b2[kLanes] = {};
  for (int j = 0; j < b.rows; ++j) {
    const int at = j * b.stride;
    for (int l = 0; l < kLanes; ++l) {
      const float on = mask[at + l];
      const float dxv = ux[at + l], dyv = uy[at + l], dzv = uz[at + l];
      const float axv = ox[at + l], ayv = oy[at + l], azv = oz[at + l];
      const float ad = axv * dxv + ayv * dyv + azv * dzv;
      a00[l] += on * (1.0f - dxv * dxv);
      a11[l] += on * (1.0f - dyv * dyv);
      a22[l] += on * (1.0f - dzv * dzv);
      a01[l] += on * (-dxv * dyv);
      a02[l] += on * (-dxv * dzv);
      a12[l] += on * (-dyv * dzv);
      b0[l] += on * (axv - ad * dxv);
      b1[l] += on * (ayv - ad * dyv);
      b2[l] += on * (azv - ad * dzv);
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    // Rows (a00 a01 a02 | b0), (a01 a11 a12 | b1), (a02 a12 a22 | b2).
    const float f1 = a01[l] / a00[l];
    const float f2 = a02[l] / a00[l];
    const float r11 = a11[l] - f1 * a01[l], r12 = a12[l] - f1 * a02[l], r13 = b1[l] - f1 * b0[l];
    const float r21 = a12[l] - f2 * a01[l], r22 = a22[l] - f2 * a02[l], r23 = b2[l] - f2 * b0[l];
    const float f3 = r21 / r11;
    const float s22 = r22 - f3 * r12, s23 = r23 - f3 * r13;
    const float z = s23 / s22;
    const float y = (r13 - r12 * z) / r11;
    const float x = (b0[l] - a01[l] * y - a02[l] * z) / a00[l];
    px[l] = x;
    py[l] = y;
    pz[l] = z;
  }
}

// Each ray's ratio d^2 / |O - P|^2, as preparedRayError; -1 where the ray
// has none (past the marker's rays, origin at P, not finite).
PV_WIDE_VECTORS
void laneRatios(const LaneBlock& b, const float* __restrict px, const float* __restrict py,
                const float* __restrict pz) {
  const float* __restrict ox = b.ox;
  const float* __restrict oy = b.oy;
  const float* __restrict oz = b.oz;
  const float* __restrict dx = b.dx;
  const float* __restrict dy = b.dy;
  const float* __restrict dz = b.dz;
  const float* __restrict squares = b.squares;
  const float* __restrict mask = b.mask;
  float* __restrict ratios = b.ratios;
  for (int j = 0; j < b.rows; ++j) {
    const int at = j * b.stride;
    for (int l = 0; l < kLanes; ++l) {
      const float opx = px[l] - ox[at + l], opy = py[l] - oy[at + l], opz = pz[l] - oz[at + l];
      const float originDistance = opx * opx + opy * opy + opz * opz;
      const float dxv = dx[at + l], dyv = dy[at + l], dzv = dz[at + l];
      const float t = (opx * dxv + opy * dyv + opz * dzv) / squares[at + l];
      const float offx = px[l] - (ox[at + l] + dxv * t);
      const float offy = py[l] - (oy[at + l] + dyv * t);
      const float offz = pz[l] - (oz[at + l] + dzv * t);
      const float ratio = (offx * offx + offy * offy + offz * offz) / originDistance;
      // x - x is 0 just for finite x.
      const bool kept = (mask[at + l] != 0.0f) & (originDistance > 0) & (ratio - ratio == 0.0f);
      ratios[at + l] = kept ? ratio : -1.0f;
    }
  }
}

// A camera row's entries get the camera's origin, and those the camera has
// no ray for zeros (a unit square for the division).
PV_WIDE_VECTORS
void maskRow(const LaneBlock& b, const VtPoint& origin, int n) {
  const float* __restrict mask = b.mask;
  float* __restrict ox = b.ox;
  float* __restrict oy = b.oy;
  float* __restrict oz = b.oz;
  float* __restrict dx = b.dx;
  float* __restrict dy = b.dy;
  float* __restrict dz = b.dz;
  float* __restrict ux = b.ux;
  float* __restrict uy = b.uy;
  float* __restrict uz = b.uz;
  float* __restrict squares = b.squares;
  for (int e = 0; e < n; ++e) {
    const bool on = mask[e] != 0.0f;
    ox[e] = on ? origin.x : 0.0f;
    oy[e] = on ? origin.y : 0.0f;
    oz[e] = on ? origin.z : 0.0f;
    dx[e] = on ? dx[e] : 0.0f;
    dy[e] = on ? dy[e] : 0.0f;
    dz[e] = on ? dz[e] : 0.0f;
    ux[e] = on ? ux[e] : 0.0f;
    uy[e] = on ? uy[e] : 0.0f;
    uz[e] = on ? uz[e] : 0.0f;
    squares[e] = on ? squares[e] : 1.0f;
  }
}

// The errors of a block's markers (the first `lanes` lanes), added in
// lane order; the camera of ray j of lane l is cameras[j * rowStride + l *
// laneStride].
double laneErrors(const LaneBlock& b, int lanes, const int* markers, const int* cameras, int cameraRowStride,
                  int cameraLaneStride, RayStats& stats) {
  float px[kLanes], py[kLanes], pz[kLanes];
  lanePoints(b, px, py, pz);
  laneRatios(b, px, py, pz);
  // Each marker's sum over its rays in order, its largest ratio (the
  // first of equal ones) and that ray's camera, all lanes at once.
  double sums[kLanes] = {};
  float largest[kLanes];
  int best[kLanes];  // the row of the largest, -1 for none
  std::fill(largest, largest + kLanes, -1.0f);
  std::fill(best, best + kLanes, -1);
  for (int j = 0; j < b.rows; ++j)
    for (int l = 0; l < kLanes; ++l) {
      const float ratio = b.ratios[j * b.stride + l];
      // A sum starts at +0 and adding +0 keeps it.
      sums[l] += ratio >= 0 ? double(ratio) : 0.0;
      const bool larger = ratio > largest[l];
      best[l] = larger ? j : best[l];
      largest[l] = larger ? ratio : largest[l];
    }
  // In id order, one marker after another.
  double error = 0;
  for (int l = 0; l < lanes; ++l) {
    if (!std::isfinite(px[l]) || !std::isfinite(py[l]) || !std::isfinite(pz[l])) continue;
    error += sums[l];
    if (largest[l] > stats.ratio) {
      stats.ratio = largest[l];
      stats.camera = cameras[best[l] * cameraRowStride + l * cameraLaneStride];
      stats.marker = markers[l];
    }
  }
  return error;
}

}  // namespace

double MarkerRays::error(RayStats& stats) {
  const auto idsEnd = ids_.begin() + distinct_;
  std::sort(ids_.begin(), idsEnd);
  // Fewer than two rays have no closest point; one glob has no error.
  marked_.clear();
  for (auto it = ids_.begin(); it != idsEnd; ++it)
    if (rayCounts_[size_t(*it)] >= 2 && globs_[size_t(*it)] > 1) marked_.push_back(*it);
  return oneRayPerRow_ ? cameraRowsError(stats) : rayByRayError(stats);
}

double MarkerRays::cameraRowsError(RayStats& stats) {
  // No camera sees a marker twice: ray j of a marker is its ray of camera
  // row j, so the rows' globs go straight to their marker's column and each
  // row is cast in one run through its camera; a camera that misses a
  // marker leaves a masked entry.
  const int markers = int(marked_.size());
  const int stride = (markers + kLanes - 1) / kLanes * kLanes;
  const int rows = int(rows_.size());
  if (markers == 0) return 0;
  for (int m = 0; m < markers; ++m) columns_[size_t(marked_[size_t(m)])] = m;
  LaneBlock grid = laneArrays(block_, rows, stride);
  const size_t slots = size_t(rows) * size_t(stride);
  std::fill(grid.mask, grid.mask + slots, 0.0f);
  if (gridXs_.size() < slots) {
    // Entries no glob goes to keep what they hold: any finite point does.
    gridXs_.resize(slots, 0.0f);
    gridYs_.resize(slots, 0.0f);
  }
  rowNumbers_.resize(size_t(rows));
  const int* __restrict columns = columns_.data();
  for (int r = 0; r < rows; ++r) {
    const Row& row = rows_[size_t(r)];
    rowNumbers_[size_t(r)] = row.number;
    const size_t at = size_t(r) * size_t(stride);
    float* __restrict gx = gridXs_.data() + at;
    float* __restrict gy = gridYs_.data() + at;
    float* __restrict mask = grid.mask + at;
    for (int g = 0; g < row.n; ++g) {
      const int id = row.ids[g];
      const int column = id > 0 ? columns[id] : -1;
      if (column < 0) continue;
      float x = row.globs[g].x, y = row.globs[g].y;
      if (row.shifted) row.shift.apply(x, y);
      gx[column] = x;
      gy[column] = y;
      mask[column] = 1.0f;
    }
    castRun(row.caster, gx, gy, grid.dx + at, grid.dy + at, grid.dz + at, grid.squares + at, grid.ux + at,
            grid.uy + at, grid.uz + at, stride);
    maskRow(grid.at(int(at)), row.caster.origin, stride);
  }
  double error = 0;
  for (int first = 0; first < markers; first += kLanes)
    error += laneErrors(grid.at(first), std::min(markers - first, kLanes), marked_.data() + first,
                        rowNumbers_.data(), 1, 0, stats);
  for (int id : marked_) columns_[size_t(id)] = -1;
  return error;
}

double MarkerRays::rayByRayError(RayStats& stats) {
  castPendingRows();
  // Each marker's rays in the order added: a counting sort by id.
  int next = 0;
  for (int k = 0; k < distinct_; ++k) {
    const int id = ids_[size_t(k)];
    starts_[size_t(id)] = next;
    next += rayCounts_[size_t(id)];
  }
  {
    int* __restrict order = order_.data();
    int* __restrict starts = starts_.data();
    const int* __restrict rayIds = rayIds_.data();
    for (int i = 0; i < count_; ++i) order[starts[rayIds[i]]++] = i;
  }
  double error = 0;
  for (size_t first = 0; first < marked_.size(); first += kLanes) {
    int n[kLanes], start[kLanes], ranks = 0;
    const int lanes = int(std::min(marked_.size() - first, size_t(kLanes)));
    for (int l = 0; l < kLanes; ++l) {
      n[l] = l < lanes ? rayCounts_[size_t(marked_[first + size_t(l)])] : 0;
      start[l] = l < lanes ? starts_[size_t(marked_[first + size_t(l)])] - n[l] : 0;
      ranks = std::max(ranks, n[l]);
    }
    LaneBlock b = laneArrays(block_, ranks, kLanes);
    if (blockCameras_.size() < size_t(ranks) * kLanes) blockCameras_.resize(size_t(ranks) * kLanes);
    // Read through plain pointers: the block's stores cannot move them.
    const int* __restrict order = order_.data();
    const float* __restrict ox = ox_.data();
    const float* __restrict oy = oy_.data();
    const float* __restrict oz = oz_.data();
    const float* __restrict dx = dx_.data();
    const float* __restrict dy = dy_.data();
    const float* __restrict dz = dz_.data();
    const float* __restrict ux = ux_.data();
    const float* __restrict uy = uy_.data();
    const float* __restrict uz = uz_.data();
    const float* __restrict squares = squares_.data();
    const int* __restrict cameras = cameras_.data();
    int* __restrict blockCameras = blockCameras_.data();
    for (int j = 0; j < ranks; ++j)
      for (int l = 0; l < kLanes; ++l) {
        const size_t e = size_t(j * kLanes + l);
        if (j < n[l]) {
          const size_t i = size_t(order[start[l] + j]);
          b.ox[e] = ox[i], b.oy[e] = oy[i], b.oz[e] = oz[i];
          b.dx[e] = dx[i], b.dy[e] = dy[i], b.dz[e] = dz[i];
          b.ux[e] = ux[i], b.uy[e] = uy[i], b.uz[e] = uz[i];
          b.squares[e] = squares[i];
          b.mask[e] = 1.0f;
          blockCameras[e] = cameras[i];
        } else {
          b.ox[e] = b.oy[e] = b.oz[e] = b.dx[e] = b.dy[e] = b.dz[e] = b.ux[e] = b.uy[e] = b.uz[e] = 0;
          b.squares[e] = 1;
          b.mask[e] = 0;
          blockCameras[e] = 0;
        }
      }
    error += laneErrors(b, lanes, marked_.data() + first, blockCameras, kLanes, 1, stats);
  }
  return error;
}

double combinedFrameError(const VhRDFrame& combined, const VtDArray<GIDCamera*>& ids,
                          const VhCalibration& calibration, const char* valid, MarkerRays& rays,
                          RayStats& stats) {
  rays.clear();
  for (int c = 0; c < combined.cameraCount() && c < ids.count(); ++c) {
    const VhRDCamera* camera = combined.cameras[c];
    const GIDCamera* cameraIds = ids[c];
    if (!camera || !cameraIds) continue;
    const bool withRays = c < calibration.cameraCount() && valid[c];
    const VhImageRayCaster caster = withRays ? calibration.rayCaster(c) : VhImageRayCaster();
    rays.addCamera(c + 1, withRays ? &caster : nullptr, camera->globs.items(), cameraIds->items(),
                   std::min(camera->globs.count(), cameraIds->count()));
  }
  return rays.error(stats);
}
