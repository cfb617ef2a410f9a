/*
 * Fills the gaps in marker paths and low-pass filters the result. fillMarkerPaths() lists each
 * marker's unmeasured stretches, tries the chosen methods in order on each, and writes the points
 * back after all gaps are worked out. Spline uses the marker's own frames beside the gap, rigid
 * the other markers of its body, and solve the solved points stored with the samples.
 * filterMarkerPaths() then smooths each coordinate over runs of placed samples, filled ones
 * included. Gaps carry frame numbers and markers count from 1, while the arrays start at 0, so
 * paths.first and 1 are subtracted on access.
 */
#include "setup/MarkerPaths.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtButterworth.h"

namespace {

typedef std::array<double, 3> Vec;

// The fits run in double; points go back to float when they are stored.
Vec vec(const VtPoint& p) { return {double(p.x), double(p.y), double(p.z)}; }
VtPoint point(const Vec& v) { return VtPoint(float(v[0]), float(v[1]), float(v[2])); }

// Gives a reference, so the filter can read and write a coordinate by number.
float& coordinate(VtPoint& p, int c) { return c == 0 ? p.x : c == 1 ? p.y : p.z; }

bool measured(const MarkerPathSample& s) { return s.state == MarkerSampleState::Measured; }

// ---- Spline ----

// Measured frames on each side whose quadratic gives the cubic its end and
// slope there: fewer follow the knots' own noise, more miss the path's bend.
const int kSplineKnotsEachSide = 6;

// The coefficients (constant first) of the polynomial of the degree (at
// most 2) nearest, in least squares, to the knots (t, v).
std::array<double, 3> polynomialFit(const std::vector<double>& t, const std::vector<double>& v, int degree) {
  const int n = degree + 1;
  // The normal equations: the square part fills the first n columns, and the right-hand side is in
  // column 3 whatever the degree.
  double m[3][4] = {};
  for (size_t k = 0; k < t.size(); ++k) {
    const double p[3] = {1, t[k], t[k] * t[k]};
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) m[i][j] += p[i] * p[j];
      m[i][3] += p[i] * v[k];
    }
  }
  // Gauss-Jordan elimination with row pivoting clears each column above and below its pivot, so no
  // back-substitution follows. For t = 0, -1, -2 and v = 5, 3, 1 a quadratic comes out as 5, 2, 0:
  // value 5 and slope 2 at t = 0.
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    for (int k = 0; k < 4; ++k) std::swap(m[c][k], m[pivot][k]);
    for (int r = 0; r < n; ++r) {
      if (r == c || m[c][c] == 0) continue;
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  std::array<double, 3> out{0, 0, 0};
  // A zero pivot means the knots do not determine that coefficient, and it becomes 0 instead of a
  // division by zero.
  for (int i = 0; i < n; ++i) out[size_t(i)] = m[i][i] != 0 ? m[i][3] / m[i][i] : 0;
  return out;
}

// One end of the gap: the position and slope (per frame) at the measured
// frame next to it, from a quadratic through the side's knots (a line
// through two; one knot gives no slope).
struct End {
  Vec position;
  Vec slope;
  bool hasSlope;
};

// knots[0] must be the measured frame next to the gap, with the others following outward. Times
// count from it, so the fit's constant is the position there and its linear term the slope. They
// run negative before the gap and positive after it, so both slopes point forward in time.
End endOf(const std::vector<MarkerPathSample>& path, const std::vector<int>& knots) {
  End e{vec(path[size_t(knots[0])].point), {0, 0, 0}, knots.size() > 1};
  if (!e.hasSlope) return e;
  std::vector<double> t, v(knots.size());
  for (int k : knots) t.push_back(double(k - knots[0]));
  const int degree = std::min(2, int(knots.size()) - 1);
  for (int c = 0; c < 3; ++c) {
    for (size_t i = 0; i < knots.size(); ++i) v[i] = vec(path[size_t(knots[i])].point)[size_t(c)];
    const std::array<double, 3> p = polynomialFit(t, v, degree);
    // With more than three knots the fit need not pass through the measured point, so the cubic
    // starts from a smoothed position.
    e.position[size_t(c)] = p[0];
    e.slope[size_t(c)] = p[1];
  }
  return e;
}

// The cubic (Hermite) from the measured frame before the gap to the one
// after it, with the positions and slopes the sides' knots give there.
bool splineFill(const std::vector<MarkerPathSample>& path, const MarkerGap& gap, int first, int maxFrames,
                std::vector<Vec>& out) {
  // A gap is filled whole or refused; a long one is not filled in part.
  if (gap.length() > maxFrames) return false;
  const int a = gap.first - first, b = gap.last - first, n = int(path.size());
  std::vector<int> before, after;
  // The walk goes outward from the gap and stops at the first unmeasured frame, so a side next to
  // another gap may give fewer knots.
  for (int k = a - 1; k >= 0 && k >= a - kSplineKnotsEachSide && measured(path[size_t(k)]); --k)
    before.push_back(k);
  for (int k = b + 1; k < n && k <= b + kSplineKnotsEachSide && measured(path[size_t(k)]); ++k)
    after.push_back(k);
  // A gap at the start or end of the path has one side without knots and is refused, as there is
  // nothing to run the cubic to.
  if (before.empty() || after.empty()) return false;
  End e0 = endOf(path, before), e1 = endOf(path, after);
  // The gap's length plus one: for a gap at indices 10 to 12 the knots are 9 and 13, the span is
  // 4, and s takes 0.25, 0.5 and 0.75.
  const double span = double(after[0] - before[0]);
  // Without a slope at an end, the chord's.
  for (End* e : {&e0, &e1})
    if (!e->hasSlope)
      for (int c = 0; c < 3; ++c)
        e->slope[size_t(c)] = (e1.position[size_t(c)] - e0.position[size_t(c)]) / span;
  out.clear();
  for (int f = a; f <= b; ++f) {
    const double s = double(f - before[0]) / span, s2 = s * s, s3 = s2 * s;
    // The Hermite weights. Slopes are per frame while s runs from 0 to 1, so they are multiplied
    // by the span below. Halfway, the positions weigh 0.5 each and the slopes 0.125 and -0.125.
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    Vec v;
    for (int c = 0; c < 3; ++c)
      v[size_t(c)] = h00 * e0.position[size_t(c)] + h10 * span * e0.slope[size_t(c)] +
                     h01 * e1.position[size_t(c)] + h11 * span * e1.slope[size_t(c)];
    out.push_back(v);
  }
  return true;
}

// ---- Rigid body ----

// The rotation (row-major) that best turns the centred points p onto q,
// from the unit quaternion of Horn's closed form, the eigenvector of the
// largest eigenvalue of his symmetric 4 × 4 matrix (Jacobi rotations).
std::array<double, 9> bestRotation(const std::vector<Vec>& p, const std::vector<Vec>& q) {
  // Sums the products of matching coordinates, so p and q must list the same points in the same
  // order, each centred on its own centroid.
  double s[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (size_t i = 0; i < p.size(); ++i)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) s[r][c] += p[i][size_t(r)] * q[i][size_t(c)];
  double n[4][4] = {{s[0][0] + s[1][1] + s[2][2], s[1][2] - s[2][1], s[2][0] - s[0][2], s[0][1] - s[1][0]},
                    {s[1][2] - s[2][1], s[0][0] - s[1][1] - s[2][2], s[0][1] + s[1][0], s[2][0] + s[0][2]},
                    {s[2][0] - s[0][2], s[0][1] + s[1][0], -s[0][0] + s[1][1] - s[2][2], s[1][2] + s[2][1]},
                    {s[0][1] - s[1][0], s[2][0] + s[0][2], s[1][2] + s[2][1], -s[0][0] - s[1][1] + s[2][2]}};
  double v[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // The squared size of the matrix makes the stopping test relative, so it does not depend on the
  // unit of the points.
  double scale = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) scale += n[i][j] * n[i][j];
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) off += n[i][j] * n[i][j];
    // Settled to the last bits of the matrix's size.
    if (off <= 1e-28 * scale) break;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        // An entry already zero needs no rotation, and the next line would divide by it.
        if (n[i][j] == 0) continue;
        const double theta = (n[j][j] - n[i][i]) / (2 * n[i][j]);
        // The smaller of the two tangents that zero the entry, which keeps the turn to 45 degrees
        // or less. Equal diagonal entries give theta 0 and t 1, the full 45 degrees.
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
        // Columns and then rows are turned, which keeps the matrix symmetric and its eigenvalues
        // unchanged. The same turn applied to the columns of v gathers the eigenvectors there.
        for (int k = 0; k < 4; ++k) {
          const double a = n[k][i], b = n[k][j];
          n[k][i] = c * a - sn * b;
          n[k][j] = sn * a + c * b;
        }
        for (int k = 0; k < 4; ++k) {
          const double a = n[i][k], b = n[j][k];
          n[i][k] = c * a - sn * b;
          n[j][k] = sn * a + c * b;
        }
        for (int k = 0; k < 4; ++k) {
          const double a = v[k][i], b = v[k][j];
          v[k][i] = c * a - sn * b;
          v[k][j] = sn * a + c * b;
        }
      }
  }
  // The diagonal now holds the eigenvalues, and the column of v under the largest is the
  // quaternion, w first. If all points coincide the matrix is zero, the loop stops at once and
  // column 0 gives the identity.
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (n[i][i] > n[best][best]) best = i;
  const double w = v[0][best], x = v[1][best], y = v[2][best], z = v[3][best];
  return {w * w + x * x - y * y - z * z, 2 * (x * y - w * z),           2 * (x * z + w * y),
          2 * (x * y + w * z),           w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
          2 * (x * z - w * y),           2 * (y * z + w * x),           w * w - x * x - y * y + z * z};
}

Vec centroid(const std::vector<Vec>& points) {
  Vec c{0, 0, 0};
  for (const Vec& p : points)
    for (int k = 0; k < 3; ++k) c[size_t(k)] += p[size_t(k)] / double(points.size());
  return c;
}

std::vector<Vec> centred(const std::vector<Vec>& points, const Vec& c) {
  std::vector<Vec> out(points);
  for (Vec& p : out)
    for (int k = 0; k < 3; ++k) p[size_t(k)] -= c[size_t(k)];
  return out;
}

// The target where the reference frame's shape, moved onto the partners
// as they stand on the frame, puts it.
Vec carried(const std::vector<Vec>& partnersAtRef, const Vec& targetAtRef,
            const std::vector<Vec>& partnersNow) {
  // Both partner lists must hold the same markers in the same order. The target's offset from the
  // old centroid is turned by the fitted rotation and added to the new centroid; if the partners
  // merely shift by (10, 0, 0), so does the target.
  const Vec cr = centroid(partnersAtRef), cn = centroid(partnersNow);
  const std::array<double, 9> r = bestRotation(centred(partnersAtRef, cr), centred(partnersNow, cn));
  const Vec d{targetAtRef[0] - cr[0], targetAtRef[1] - cr[1], targetAtRef[2] - cr[2]};
  Vec out;
  for (int i = 0; i < 3; ++i)
    out[size_t(i)] =
        cn[size_t(i)] + r[size_t(3 * i)] * d[0] + r[size_t(3 * i + 1)] * d[1] + r[size_t(3 * i + 2)] * d[2];
  return out;
}

// Frames next to the gap that show the shape: target and partners measured.
const int kRigidReferences = 5;

bool rigidFill(const MarkerPaths& paths, size_t marker, const MarkerGap& gap, std::vector<Vec>& out) {
  // A marker without a body has no partners to be carried by.
  const int body = marker < paths.bodies.size() ? paths.bodies[marker] : -1;
  if (body < 0) return false;
  const std::vector<MarkerPathSample>& target = paths.paths[marker];
  const int a = gap.first - paths.first, b = gap.last - paths.first, n = int(target.size());
  std::vector<size_t> partners;
  for (size_t j = 0; j < paths.paths.size(); ++j) {
    // Paths share one frame index, so a path of another length cannot be compared frame by frame.
    if (j == marker || j >= paths.bodies.size() || paths.bodies[j] != body ||
        paths.paths[j].size() != target.size())
      continue;
    bool seen = true;
    // A partner must be measured on every frame of the gap, so the same set serves the whole gap
    // and the shape's partners match those of each frame.
    for (int f = a; f <= b && seen; ++f) seen = measured(paths.paths[j][size_t(f)]);
    if (seen) partners.push_back(j);
  }
  // Two points leave the turn about the line through them open; a third off that line settles it.
  if (partners.size() < 3) return false;
  const auto shows = [&](int f) {
    if (!measured(target[size_t(f)])) return false;
    for (size_t j : partners)
      if (!measured(paths.paths[j][size_t(f)])) return false;
    return true;
  };
  std::vector<int> before, after;
  // Frames that do not show the whole shape are skipped rather than ending the search, so the
  // references can lie further from the gap than five frames. The nearest comes first.
  for (int f = a - 1; f >= 0 && int(before.size()) < kRigidReferences; --f)
    if (shows(f)) before.push_back(f);
  for (int f = b + 1; f < n && int(after.size()) < kRigidReferences; ++f)
    if (shows(f)) after.push_back(f);
  // One side with a reference is enough, so this method can also fill a gap at the start or end of
  // a path.
  if (before.empty() && after.empty()) return false;
  const auto partnersAt = [&](int f) {
    std::vector<Vec> points;
    for (size_t j : partners) points.push_back(vec(paths.paths[j][size_t(f)].point));
    return points;
  };
  // Each side's shape: its frames turned onto its first and averaged, so
  // that a frame of the gap needs one fit a side.
  struct Shape {
    std::vector<Vec> partners;
    Vec target;
  };
  const auto shapeOf = [&](const std::vector<int>& refs) {
    Shape shape{std::vector<Vec>(partners.size(), Vec{0, 0, 0}), Vec{0, 0, 0}};
    // The zero shape returned here is not used: the loop over the gap takes the other side when
    // one has no references.
    if (refs.empty()) return shape;
    const std::vector<Vec> base = partnersAt(refs[0]);
    const Vec cb = centroid(base);
    for (int r : refs) {
      const std::vector<Vec> points = partnersAt(r);
      const Vec cr = centroid(points);
      // Each reference frame is turned onto the nearest one before averaging; without that the
      // body's own motion between the frames would blur the shape.
      const std::array<double, 9> m = bestRotation(centred(points, cr), centred(base, cb));
      const auto turned = [&](const Vec& p) {
        const Vec d{p[0] - cr[0], p[1] - cr[1], p[2] - cr[2]};
        Vec out;
        for (int i = 0; i < 3; ++i)
          out[size_t(i)] = cb[size_t(i)] + m[size_t(3 * i)] * d[0] + m[size_t(3 * i + 1)] * d[1] +
                           m[size_t(3 * i + 2)] * d[2];
        return out;
      };
      // Partners and target go through the same rotation and shift, so the averaged target keeps
      // its place relative to the averaged partners.
      for (size_t j = 0; j < points.size(); ++j) {
        const Vec q = turned(points[j]);
        for (int k = 0; k < 3; ++k) shape.partners[j][size_t(k)] += q[size_t(k)] / double(refs.size());
      }
      const Vec q = turned(vec(target[size_t(r)].point));
      for (int k = 0; k < 3; ++k) shape.target[size_t(k)] += q[size_t(k)] / double(refs.size());
    }
    return shape;
  };
  const Shape early = shapeOf(before), late = shapeOf(after);
  const auto placed = [&](const Shape& shape, const std::vector<Vec>& now) {
    return carried(shape.partners, shape.target, now);
  };
  out.clear();
  for (int f = a; f <= b; ++f) {
    const std::vector<Vec> now = partnersAt(f);
    if (before.empty() || after.empty()) {
      out.push_back(placed(before.empty() ? late : early, now));
      continue;
    }
    // The shape drifts as skin moves: each side's weighs by nearness.
    const double w = double(f - a + 1) / double(b - a + 2);
    // The weight counts from the frame before the gap to the one after it. In a gap of three
    // frames the later side weighs 0.25, 0.5 and 0.75, so the path moves evenly from one shape to
    // the other.
    const Vec e0 = placed(early, now), e1 = placed(late, now);
    out.push_back({e0[0] + w * (e1[0] - e0[0]), e0[1] + w * (e1[1] - e0[1]), e0[2] + w * (e1[2] - e0[2])});
  }
  return true;
}

// ---- From the solve ----

bool solveFill(const std::vector<MarkerPathSample>& path, const MarkerGap& gap, int first,
               std::vector<Vec>& out) {
  out.clear();
  for (int f = gap.first; f <= gap.last; ++f) {
    const MarkerPathSample& s = path[size_t(f - first)];
    // A single frame without a solved point refuses the whole gap. Points gathered so far stay in
    // out, but the caller reads it only for a filled gap.
    if (!s.solved) return false;
    out.push_back(vec(s.solvedPoint));
  }
  return true;
}

// On false, out may hold part of a result; each method clears it before adding its own points.
bool fillGap(const MarkerPaths& paths, size_t marker, const MarkerGap& gap, const MarkerFillStep& step,
             std::vector<Vec>& out) {
  const std::vector<MarkerPathSample>& path = paths.paths[marker];
  switch (step.method) {
    case MarkerFillMethod::Spline:
      return splineFill(path, gap, paths.first, step.maxFrames, out);
    case MarkerFillMethod::Rigid:
      return rigidFill(paths, marker, gap, out);
    case MarkerFillMethod::Solve:
      return solveFill(path, gap, paths.first, out);
  }
  return false;
}

// Called once per gap, filled or not, so the four method counts add up to the gaps.
void count(MarkerFillCounts& counts, MarkerSampleState how) {
  ++counts.gaps;
  switch (how) {
    case MarkerSampleState::Spline:
      ++counts.spline;
      break;
    case MarkerSampleState::Rigid:
      ++counts.rigid;
      break;
    case MarkerSampleState::Solve:
      ++counts.solve;
      break;
    default:
      ++counts.left;
  }
}

}  // namespace

// Falls back to a numbered name when the id is out of range or its name is empty: an unnamed
// marker 4 is "marker4".
std::string markerPathName(const MarkerPaths& paths, int id) {
  if (id >= 1 && size_t(id) <= paths.names.size() && !paths.names[size_t(id - 1)].empty())
    return paths.names[size_t(id - 1)];
  return "marker" + std::to_string(id);
}

// The same fit that rigidFill() uses for a gap, for one frame. It does not check the number of
// partners; three or more is the caller's concern.
MarkerPoint rigidlyCarried(const std::vector<MarkerPoint>& partnersAtRef, const MarkerPoint& targetAtRef,
                           const std::vector<MarkerPoint>& partnersNow) {
  return carried(partnersAtRef, targetAtRef, partnersNow);
}

MarkerSampleState markerSampleStateOf(MarkerFillMethod method) {
  switch (method) {
    case MarkerFillMethod::Spline:
      return MarkerSampleState::Spline;
    case MarkerFillMethod::Rigid:
      return MarkerSampleState::Rigid;
    case MarkerFillMethod::Solve:
      return MarkerSampleState::Solve;
  }
  return MarkerSampleState::Gap;
}

const char* markerSampleStateName(MarkerSampleState state) {
  switch (state) {
    case MarkerSampleState::Measured:
      return "measured";
    case MarkerSampleState::Spline:
      return "spline";
    case MarkerSampleState::Rigid:
      return "rigid";
    case MarkerSampleState::Solve:
      return "solve";
    default:
      return "gap";
  }
}

void fillMarkerPaths(MarkerPaths& paths, const MarkerPathOptions& options) {
  paths.gaps.clear();
  paths.counts = MarkerFillCounts();
  // Every gap is found on the measured samples before any is filled, so a
  // method never builds on another's guess.
  for (size_t i = 0; i < paths.paths.size(); ++i) {
    const std::vector<MarkerPathSample>& path = paths.paths[i];
    // A path with no measured sample gets no gap entry, is not counted and keeps its samples as
    // they are.
    if (std::none_of(path.begin(), path.end(), measured)) continue;
    for (size_t k = 0; k < path.size();) {
      if (measured(path[k])) {
        ++k;
        continue;
      }
      size_t end = k;
      while (end < path.size() && !measured(path[end])) ++end;
      MarkerGap gap;
      gap.marker = int(i + 1);
      // With paths.first at 101 and samples 1 and 2 unmeasured between measured ones, k is 1 and
      // end is 3, so the gap is frames 102 to 103, both included.
      gap.first = paths.first + int(k);
      gap.last = paths.first + int(end) - 1;
      paths.gaps.push_back(gap);
      k = end;
    }
  }
  // Results wait here until all gaps are done; writing them at once would change the states and
  // points that later gaps read.
  std::vector<std::vector<Vec>> filled(paths.gaps.size());
  for (size_t g = 0; g < paths.gaps.size(); ++g) {
    MarkerGap& gap = paths.gaps[g];
    // The first method that succeeds ends the search, so the order of the steps is their priority.
    // Gaps of markers left out of the fill are still listed and counted.
    if (options.fillsMarker(gap.marker))
      for (const MarkerFillStep& step : options.fill)
        if (fillGap(paths, size_t(gap.marker - 1), gap, step, filled[g])) {
          gap.filledBy = markerSampleStateOf(step.method);
          break;
        }
    count(paths.counts, gap.filledBy);
  }
  for (size_t g = 0; g < paths.gaps.size(); ++g) {
    const MarkerGap& gap = paths.gaps[g];
    std::vector<MarkerPathSample>& path = paths.paths[size_t(gap.marker - 1)];
    for (int f = gap.first; f <= gap.last; ++f) {
      MarkerPathSample& s = path[size_t(f - paths.first)];
      // Residual and camera count describe a measurement, and a sample in a gap has none.
      s.residual = 0;
      s.cameras = 0;
      s.state = gap.filledBy;
      s.placed = gap.filledBy != MarkerSampleState::Gap;
      // An unfilled gap keeps its old point but is marked as not placed, so the filter passes over
      // it.
      if (s.placed) s.point = point(filled[g][size_t(f - gap.first)]);
    }
  }
}

// A hundredth of the frame rate: 1.2 Hz at 120 frames per second.
double lowestMarkerFilterHz(double frameRate) { return frameRate / 100; }

bool lowPassRuns(std::vector<double>& x, const std::vector<bool>& present, double cutoffHz,
                 double frameRate) {
  VtIIRFilter filter;
  // The comparisons are negated so that a NaN fails them too. The cut-off is passed as a fraction
  // of half the frame rate: 6 Hz at 120 gives 0.1. On false, x is untouched.
  if (!(frameRate > 0) || !(cutoffHz >= lowestMarkerFilterHz(frameRate)) ||
      !VtButterworthLowPass(4, cutoffHz / (frameRate / 2), filter))
    return false;
  for (size_t k = 0; k < x.size() && k < present.size();) {
    if (!present[k]) {
      ++k;
      continue;
    }
    // Each unbroken run is filtered by itself, so values on the two sides of an open gap do not
    // mix and the meaningless ones inside it do not spread.
    size_t end = k;
    while (end < x.size() && end < present.size() && present[end]) ++end;
    VtFiltFilt(filter, &x[k], end - k, VtFiltFiltPadLength(filter, end - k));
    k = end;
  }
  return true;
}

bool filterMarkerPaths(MarkerPaths& paths, const MarkerPathOptions& options) {
  if (!options.filters()) return true;
  // Built just to test the cut-off, so a bad setting is reported once and before any path has
  // changed.
  VtIIRFilter check;
  if (!(paths.frameRate > 0) || !VtButterworthLowPass(4, options.filterHz / (paths.frameRate / 2), check)) {
    VtReportError("The filter's cut-off, %g Hz, must be below half the frame rate (%g Hz).", options.filterHz,
                  double(paths.frameRate) / 2);
    return false;
  }
  // Together with the test above this confines the cut-off: at 120 Hz it must be at least 1.2 Hz
  // and below 60 Hz.
  if (!(options.filterHz >= lowestMarkerFilterHz(paths.frameRate))) {
    VtReportError("The filter's cut-off, %g Hz, must be at least %g Hz at a frame rate of %g Hz.",
                  options.filterHz, lowestMarkerFilterHz(paths.frameRate), double(paths.frameRate));
    return false;
  }
  std::vector<double> x;
  std::vector<bool> present;
  for (size_t i = 0; i < paths.paths.size(); ++i) {
    std::vector<MarkerPathSample>& path = paths.paths[i];
    if (path.empty() || !options.filtersMarker(int(i + 1))) continue;
    present.assign(path.size(), false);
    // Filled samples count as present, so a filled gap joins the runs on both sides into one.
    for (size_t k = 0; k < path.size(); ++k) present[k] = path[k].placed;
    for (int c = 0; c < 3; ++c) {
      x.assign(path.size(), 0.0);
      for (size_t k = 0; k < path.size(); ++k) x[k] = double(coordinate(path[k].point, c));
      // The result needs no test, as the checks above have already passed the same cut-off and
      // frame rate.
      lowPassRuns(x, present, options.filterHz, paths.frameRate);
      for (size_t k = 0; k < path.size(); ++k)
        if (present[k]) coordinate(path[k].point, c) = float(x[k]);
    }
  }
  return true;
}

// Filling comes first, so its methods work from the points as measured and the filter then runs
// across the filled gaps. When the filter refuses its cut-off, the result is false but the gaps
// are already filled.
bool applyMarkerPathOptions(MarkerPaths& paths, const MarkerPathOptions& options) {
  fillMarkerPaths(paths, options);
  return filterMarkerPaths(paths, options);
}
