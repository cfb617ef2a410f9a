#include "road/RayPoints.h"

#include <algorithm>
#include <cmath>

namespace road {

namespace {

struct D3 {
  double x, y, z;
};
D3 d3(const VtPoint& p) { return {p.x, p.y, p.z}; }
D3 sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The point nearest to every ray in the least-squares sense: the sum over
// rays of (I - d dᵀ) p = (I - d dᵀ) o, solved by Cramer's rule.
bool leastSquaresPoint(const std::vector<GlobRay>& rays, const std::vector<int>& use, D3& out) {
  double a[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, b[3] = {0, 0, 0};
  for (int r : use) {
    const D3 d = d3(rays[size_t(r)].direction), o = d3(rays[size_t(r)].origin);
    const double dv[3] = {d.x, d.y, d.z}, ov[3] = {o.x, o.y, o.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double m = (i == j ? 1.0 : 0.0) - dv[i] * dv[j];
        a[i][j] += m;
        b[i] += m * ov[j];
      }
  }
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  if (std::fabs(det) < 1e-12) return false;
  auto solveColumn = [&](int k) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = j == k ? b[i] : a[i][j];
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
            m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
           det;
  };
  out = {solveColumn(0), solveColumn(1), solveColumn(2)};
  return true;
}

double distanceOf(const GlobRay& ray, const D3& p) {
  // |v × d| / |d|: the difference of squares loses the distance to the
  // rounding of a direction stored in floats.
  const D3 v = sub(p, d3(ray.origin)), d = d3(ray.direction);
  const D3 x{v.y * d.z - v.z * d.y, v.z * d.x - v.x * d.z, v.x * d.y - v.y * d.x};
  return std::sqrt(dot(x, x) / dot(d, d));
}

// In front of the ray's camera.
bool ahead(const GlobRay& ray, const D3& p) { return dot(sub(p, d3(ray.origin)), d3(ray.direction)) > 0.0; }

bool shrinkToAgreement(const std::vector<GlobRay>& rays, std::vector<int>& members, double tolerance, D3& p,
                       double& spread);

struct Candidate {
  std::vector<int> rays;
  D3 position;
  double spread;
};

// From a pair's midpoint, the nearest ray of each other camera within
// tolerance joins; the point is solved again from all of them.
bool grow(const std::vector<GlobRay>& rays, const std::vector<std::vector<int>>& byCamera,
          const std::vector<char>& used, std::vector<int> seed, double tolerance, Candidate& out) {
  D3 p;
  if (!leastSquaresPoint(rays, seed, p)) return false;
  std::vector<int> members = seed;
  for (size_t cam = 0; cam < byCamera.size(); ++cam) {
    bool has = false;
    for (int r : seed) has |= size_t(rays[size_t(r)].camera) == cam;
    if (has) continue;
    int best = -1;
    double bestD = tolerance;
    for (int r : byCamera[cam]) {
      if (used[size_t(r)]) continue;
      const double d = distanceOf(rays[size_t(r)], p);
      if (d <= bestD && ahead(rays[size_t(r)], p)) {
        bestD = d;
        best = r;
      }
    }
    if (best >= 0) members.push_back(best);
  }
  double spread;
  if (!shrinkToAgreement(rays, members, tolerance, p, spread)) return false;
  out = Candidate{members, p, spread};
  return true;
}

bool shrinkToAgreement(const std::vector<GlobRay>& rays, std::vector<int>& members, double tolerance, D3& p,
                       double& spread) {
  // A ray that fits the first guess can leave the joint point too far:
  // the farthest goes until every ray is within tolerance.
  for (;;) {
    if (members.size() < 2 || !leastSquaresPoint(rays, members, p)) return false;
    size_t worst = 0;
    spread = -1;
    for (size_t k = 0; k < members.size(); ++k) {
      const double d = distanceOf(rays[size_t(members[k])], p);
      if (d > spread) {
        spread = d;
        worst = k;
      }
    }
    if (spread <= tolerance) return true;
    if (members.size() <= 2) return false;
    members.erase(members.begin() + long(worst));
  }
}

}  // namespace

bool agreeingPoint(const std::vector<GlobRay>& rays, std::vector<int>& members, double tolerance,
                   VtPoint& at) {
  D3 p;
  double spread;
  if (!shrinkToAgreement(rays, members, tolerance, p, spread)) return false;
  for (int r : members)
    if (!ahead(rays[size_t(r)], p)) return false;
  at = VtPoint(float(p.x), float(p.y), float(p.z));
  return true;
}

double rayDistance(const GlobRay& ray, const VtPoint& p) { return distanceOf(ray, d3(p)); }

std::vector<RayPoint> meetRays(const std::vector<GlobRay>& rays, double tolerance) {
  int cameras = 0;
  for (const GlobRay& r : rays) cameras = std::max(cameras, r.camera + 1);
  std::vector<std::vector<int>> byCamera(static_cast<size_t>(cameras));
  for (size_t r = 0; r < rays.size(); ++r) byCamera[size_t(rays[r].camera)].push_back(int(r));
  std::vector<char> used(rays.size(), 0);
  // Every pair of rays of two cameras that pass close enough, grown by the
  // other cameras' rays.
  std::vector<Candidate> candidates;
  for (size_t a = 0; a < rays.size(); ++a)
    for (size_t b = a + 1; b < rays.size(); ++b) {
      if (rays[a].camera == rays[b].camera) continue;
      D3 p;
      const std::vector<int> pair = {int(a), int(b)};
      if (!leastSquaresPoint(rays, pair, p)) continue;
      if (distanceOf(rays[a], p) > tolerance || distanceOf(rays[b], p) > tolerance) continue;
      if (!ahead(rays[a], p) || !ahead(rays[b], p)) continue;
      Candidate c;
      if (grow(rays, byCamera, used, pair, tolerance, c)) candidates.push_back(c);
    }
  // A heap, best on top: a frame of many cameras has thousands of
  // candidates, one per pair of each point's rays.
  auto worse = [](const Candidate& x, const Candidate& y) {
    if (x.rays.size() != y.rays.size()) return x.rays.size() < y.rays.size();
    return x.spread > y.spread;
  };
  std::make_heap(candidates.begin(), candidates.end(), worse);
  std::vector<RayPoint> out;
  // The best candidate first; one that lost rays to a better point is
  // solved again from what it has left and goes back among the others.
  while (!candidates.empty()) {
    std::pop_heap(candidates.begin(), candidates.end(), worse);
    Candidate c = std::move(candidates.back());
    candidates.pop_back();
    std::vector<int> free;
    for (int r : c.rays)
      if (!used[size_t(r)]) free.push_back(r);
    if (free.size() == c.rays.size()) {
      for (int r : c.rays) used[size_t(r)] = 1;
      RayPoint p;
      p.position = VtPoint(float(c.position.x), float(c.position.y), float(c.position.z));
      p.rays = c.rays;
      std::sort(p.rays.begin(), p.rays.end());
      p.spread = c.spread;
      out.push_back(p);
      continue;
    }
    if (free.size() < 2) continue;
    D3 q;
    if (!leastSquaresPoint(rays, free, q)) continue;
    double spread = 0;
    for (int r : free) spread = std::max(spread, distanceOf(rays[size_t(r)], q));
    if (spread > tolerance) continue;
    candidates.push_back(Candidate{free, q, spread});
    std::push_heap(candidates.begin(), candidates.end(), worse);
  }
  return out;
}

}  // namespace road
