// One analysed frame end to end: synthetic DLT cameras and a known pose,
// globs and glob ids as the capture holds them (also through their files),
// rays, measured markers and the recovered pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "capture/VhCalibrationData.h"
#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "solver/VhpAnalyzeManager.h"
#include "solver/VpCamera.h"
#include "solver/VpImageSet.h"
#include "solver/tests/PinholeCamera.h"
#include "solver/tests/SolverDocs.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// ---- The scene and the test's own forward kinematics (row vectors) ----

struct M3 {
  double m[3][3];
};
M3 mul(const M3& a, const M3& b) {
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}
M3 axisRotation(int k, double a) {  // p·R turns p by a about axis k
  M3 r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  double c = std::cos(a), s = std::sin(a);
  // The two axes after k in cyclic order. For k = 2 they are 0 and 1, so (1, 0, 0)·R is (cos a,
  // sin a, 0), a positive turn about Z.
  int i = (k + 1) % 3, j = (k + 2) % 3;
  r.m[i][i] = c, r.m[i][j] = s, r.m[j][i] = -s, r.m[j][j] = c;
  return r;
}
struct V3 {
  double x, y, z;
};
V3 rowTimes(const V3& v, const M3& r) {
  return {v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0],
          v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1],
          v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2]};
}

// Codes 1 to 3 slide along X, Y, Z and 4 to 6 turn about them; dofs are applied in list order, and
// variables are numbered from 1.
struct Body {
  const char* name;
  int parent;  // index, −1 for the reference
  V3 baseAngles, baseT;
  std::vector<std::pair<int, int>> dofs;  // (code, variable)
  int twistVar = 0;                       // a ForeArm body when > 0
  std::vector<V3> markers;
};

// A parent must stand before its children, because truePositions reads the parent's finished frame
// by index. Variables 1 to 18 are each used once, 12 as the arm's twist. Marker coordinates and
// offsets are multiples of 1/32, so the casts to float in documents lose nothing. Pelvis and Prop
// both hang on the reference, which gives two independent trees.
const std::vector<Body>& bodies() {
  static const std::vector<Body> b = {
      {"Pelvis",
       -1,
       {0.1, -0.2, 0.3},
       {0.25, -0.125, 1.0},
       {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}},
       0,
       {{0.125, 0, 0}, {0, 0.25, 0}, {0, 0, 0.125}, {-0.125, -0.125, 0.0625}}},
      {"Thigh",
       0,
       {0.2, 0.1, -0.1},
       {0.125, 0, -0.25},
       {{4, 7}, {5, 8}, {6, 9}},
       0,
       {{0.0625, 0, -0.25}, {-0.0625, 0.0625, -0.375}, {0, -0.0625, -0.125}}},
      {"Shin",
       1,
       {0, 0, 0.2},
       {0, 0, -0.5},
       {{4, 10}},
       0,
       {{0.0625, 0, -0.25}, {-0.0625, 0.03125, -0.375}, {0, 0.0625, -0.4375}}},
      {"Arm",
       0,
       {-0.2, 0.3, 0},
       {-0.25, 0, 0.375},
       {{6, 11}},
       12,
       {{-0.25, 0.0625, 0}, {-0.375, -0.0625, 0.0625}, {-0.125, 0, -0.0625}}},
      {"Prop",
       -1,
       {0.3, 0, -0.2},
       {1.0, 0.5, 0.5},
       {{1, 13}, {2, 14}, {3, 15}, {4, 16}, {5, 17}, {6, 18}},
       0,
       {{0.125, 0, 0}, {0, 0.125, 0}, {0, 0, 0.25}}},
  };
  return b;
}
// Must have unit length, as the twist formula in truePositions uses it as a rotation axis without
// normalising it.
const V3 kArmAxis{-1, 0, 0};
const double kArmLength = 0.5;
// Must equal the highest variable number in bodies(), since it sizes the pose.
const int kVariables = 18;

M3 baseRotation(const Body& b) {
  // With row vectors the leftmost factor acts first: the turn about X, then Y, then Z.
  return mul(mul(axisRotation(0, b.baseAngles.x), axisRotation(1, b.baseAngles.y)),
             axisRotation(2, b.baseAngles.z));
}

// World positions of every marker, in marker order (body by body).
std::vector<V3> truePositions(const std::vector<double>& x) {
  std::vector<M3> r(bodies().size());
  std::vector<V3> t(bodies().size());
  std::vector<V3> out;
  for (size_t i = 0; i < bodies().size(); ++i) {
    const Body& b = bodies()[i];
    M3 rp{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    V3 tp{0, 0, 0};
    if (b.parent >= 0) rp = r[size_t(b.parent)], tp = t[size_t(b.parent)];
    // The offset is given in the parent's axes, so the parent's rotation carries it to the world.
    V3 tb = rowTimes(b.baseT, rp);
    V3 ti{tp.x + tb.x, tp.y + tb.y, tp.z + tb.z};
    M3 ri = mul(baseRotation(b), rp);
    // Row code−1 of ri is the body's current local axis in world terms, so a slide follows the
    // turns listed before it. A turn is multiplied on the left and therefore acts in the body's
    // own axes, ahead of what is already there.
    for (auto [code, var] : b.dofs) {
      double a = x[size_t(var) - 1];
      if (code <= 3) {
        const double* row = ri.m[code - 1];
        ti = {ti.x + a * row[0], ti.y + a * row[1], ti.z + a * row[2]};
      } else {
        ri = mul(axisRotation(code - 4, a), ri);
      }
    }
    r[i] = ri, t[i] = ti;
    for (V3 v : b.markers) {
      if (b.twistVar) {
        const V3& k = kArmAxis;
        double kv = k.x * v.x + k.y * v.y + k.z * v.z;
        // The twist grows in proportion to the distance along the arm: a marker with x = −0.25 has
        // kv = 0.25 and turns by half of variable 12, one with x = −0.375 by three quarters. The
        // lines below rotate v about k by that angle with Rodrigues' formula.
        double th = x[size_t(b.twistVar) - 1] * kv / kArmLength, c = std::cos(th), s = std::sin(th);
        V3 kx{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
        v = {v.x * c + kx.x * s + k.x * kv * (1 - c), v.y * c + kx.y * s + k.y * kv * (1 - c),
             v.z * c + kx.z * s + k.z * kv * (1 - c)};
      }
      V3 w = rowTimes(v, ri);
      out.push_back({w.x + ti.x, w.y + ti.y, w.z + ti.z});
    }
  }
  return out;
}

pvtest::SolverDocs documents(int* realMarkers) {
  pvtest::SolverDocs d;
  for (int v = 1; v <= kVariables; ++v) d.var(v, ("v" + std::to_string(v)).c_str());
  // Ids run from 1 body by body, the order in which truePositions returns its points, so marker id
  // belongs to truth[id − 1].
  int id = 1;
  for (const Body& b : bodies()) {
    const char* parent = b.parent < 0 ? "ReferenceSystemZero" : bodies()[size_t(b.parent)].name;
    VhPDDBodyMap* map = d.body(b.name, parent, int(&b - &bodies()[0]) + 1, {});
    for (size_t k = 0; k < b.dofs.size(); ++k) {
      // The slots are filled here rather than through body(), which would leave the order at 1..6
      // instead of the order in dofs.
      map->transformationOrder[int(k)] = b.dofs[k].first;
      map->setVariableMapping(b.dofs[k].first - 1, b.dofs[k].second);
    }
    // The rest of the order: the unused codes.
    int k = int(b.dofs.size());
    // Completes the order to a permutation of 1..6. Arm, with code 6 alone, gets 6, 1, 2, 3, 4, 5.
    for (int code = 1; code <= 6; ++code) {
      bool used = false;
      for (auto dof : b.dofs) used |= dof.first == code;
      if (!used) map->transformationOrder[k++] = code;
    }
    // This is the record that d.body has just appended, so no other body may be added in between.
    VhBDBody* bd = d.bd.bodies.last();
    M3 rb = baseRotation(b);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) bd->baseMatrix.m[i][j] = float(rb.m[j][i]);  // rows of R in its columns
    bd->baseMatrix.m[3][0] = float(b.baseT.x);
    bd->baseMatrix.m[3][1] = float(b.baseT.y);
    bd->baseMatrix.m[3][2] = float(b.baseT.z);
    if (b.twistVar) {
      map->type = 1;
      map->typeOneVar = b.twistVar;
      bd->direction = VtPoint(float(kArmAxis.x), float(kArmAxis.y), float(kArmAxis.z));
      bd->typeOneLength = float(kArmLength);
    }
    for (const V3& v : b.markers) d.real(id++, b.name, float(v.x), float(v.y), float(v.z));
  }
  *realMarkers = id - 1;
  d.search.value1 = 1e-10f;  // gradient tolerance
  d.search.value2 = 0.0f;
  d.search.value3 = 0.03f;
  d.search.value4 = 5e-5f;
  return d;
}

std::vector<pvtest::Pinhole> pinholes() {
  std::vector<pvtest::Pinhole> p;
  // Uneven distances and rising heights, 1.5 to 3.0, keep the six cameras from forming a regular
  // ring.
  const double r[6] = {6.5, 5.5, 7.0, 6.0, 7.5, 5.0};
  for (int c = 0; c < 6; ++c) {
    double a = 2 * M_PI * c / 6 + 0.2;
    p.push_back(pvtest::lookAt(VpPosVector(r[c] * std::cos(a), r[c] * std::sin(a), 1.5 + 0.3 * c),
                               VpPosVector(0.2, 0, 0.8), 420));
  }
  return p;
}

// Pixel of a world point through float DLT coefficients, as the camera model defines it.
void dltPixel(const float* l, const V3& p, double& x, double& y) {
  // The factor 10 undoes the scaling with which L3 and L7 are stored. The arithmetic is double,
  // but the coefficients are the rounded floats the calibration also holds, so rounding them adds
  // no mismatch between pixels and cameras.
  double den = l[8] * p.x + l[9] * p.y + l[10] * p.z + 1;
  x = 256 + (l[0] * p.x + l[1] * p.y + l[2] * p.z + 10.0 * l[3]) / den;
  y = 256 - (l[4] * p.x + l[5] * p.y + l[6] * p.z + 10.0 * l[7]) / den;
}

struct Frame {
  // The records made by newFrameCam are freed here, so a list selected from ids must not be used
  // after the frame is gone.
  ~Frame() { ids.deleteAll(); }
  VhCalibrationData calibration;
  VhRawData raw;
  GlobIdList ids;
  std::vector<int> seenBy;  // per marker: cameras that see it
  std::vector<V3> truth;
  std::vector<double> pose;
};

// The first Thigh marker. One camera gives it a single ray, which fixes no point, yet the pose
// must still come out right.
const int kOneCameraMarker = 5;

Frame makeFrame(int realMarkers) {
  Frame f;
  std::vector<pvtest::Pinhole> pins = pinholes();
  f.calibration.setCameraCount(int(pins.size()));
  std::vector<std::vector<float>> l(pins.size(), std::vector<float>(11));
  for (size_t c = 0; c < pins.size(); ++c) {
    double d[11];
    pins[c].dlt(d);
    for (int k = 0; k < 11; ++k) {
      l[c][size_t(k)] = float(d[k]);
      f.calibration.setCoefficient(int(c), k, float(d[k]));
    }
  }
  f.pose.resize(kVariables);
  // A fixed seed, so that both tests work on the same pose and the same glob order.
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(-0.45, 0.45);
  for (double& v : f.pose) v = u(rng);
  f.truth = truePositions(f.pose);
  f.seenBy.assign(size_t(realMarkers), 0);

  VhRDFrame frame;
  frame.number = 1;
  frame.setCameraCount(int(pins.size()));
  for (size_t c = 0; c < pins.size(); ++c) {
    struct G {
      int id;
      VhRDGlob glob;
    };
    std::vector<G> globs;
    for (int m = 1; m <= realMarkers; ++m) {
      // c counts from 0, so this marker is left to the third camera.
      if (m == kOneCameraMarker && c != 2) continue;
      double x, y;
      dltPixel(l[c].data(), f.truth[size_t(m) - 1], x, y);
      // Guards the scene itself: a change of pose range or cameras that pushes markers out of the
      // picture shows up here.
      EXPECT_GT(x, 20);
      EXPECT_LT(x, 490);
      EXPECT_GT(y, 20);
      EXPECT_LT(y, 490);
      globs.push_back({m, VhRDGlob{9, float(x), float(y)}});
      ++f.seenBy[size_t(m) - 1];
    }
    // Neither this glob nor the next is counted in seenBy, so the later check of rayCount fails if
    // one of them becomes a ray.
    globs.push_back({0, VhRDGlob{4, 100, 100}});                // an unidentified glob
    globs.push_back({realMarkers + 2, VhRDGlob{4, 300, 120}});  // an id beyond the real markers
    // Id and glob are shuffled as a pair, so markers can be found only through their ids, not
    // through their position in the list.
    std::shuffle(globs.begin(), globs.end(), rng);
    auto* cam = new VhRDCamera(int(c) + 1);
    VhGIDFrameCam* rec = f.ids.newFrameCam(1, int(c) + 1, int(globs.size()));
    for (size_t k = 0; k < globs.size(); ++k) {
      cam->globs.append(globs[k].glob);
      // Entry k of the record names glob k of the same camera; the two lists must be filled in the
      // same order.
      rec->ids[int(k)] = short(globs[k].id);
    }
    frame.cameras[int(c)] = cam;
  }
  f.raw.cameraCount = int(pins.size());
  f.raw.addFrame(frame);
  return f;
}

// Returns void because the ASSERT macros need it; a failed ASSERT leaves this function only, and
// the calling test goes on.
void solveAndCheck(const Frame& f, const pvtest::SolverDocs& d, int realMarkers, bool useStart) {
  VhpAnalyzeManager m;
  ASSERT_TRUE(m.configure(d.pd, d.bd, d.limits, d.search, VtGlobalExceptionHandler()));
  // Pelvis with its descendants is one sub-problem, Prop the other.
  ASSERT_EQ(2, m.subProblemCount());
  VtDArray<VpCamera*> cams;
  makeSolverCameras(cams, f.calibration);
  GlobIdList* records = f.ids.selectFrame(1);
  VpImageSet* set = makeImageSet(*f.raw.frame(1), *records, unsigned(m.maxMarkerId()), m.realMarkerCount());
  // Deletes the selection list alone; the records in f.ids are freed with the frame.
  delete records;
  set->computeRays(cams);
  // The weights are set after the rays are computed and before the manager takes them, so that the
  // rays count equally. Frame, camera and glob indices start at 1 here.
  for (unsigned j = 1; j <= set->cameraCount(1); ++j)
    for (unsigned k = 1; k <= set->globCount(1, j); ++k) set->globImage(1, j, k).ray.weight = 1.0;
  m.computeRays(*set);
  set->release();
  delete set;
  cams.deleteAll();

  for (int id = 1; id <= realMarkers; ++id) {
    int seen = f.seenBy[size_t(id) - 1];
    EXPECT_EQ(seen, m.rayCount(id)) << id;
    // A position needs at least two rays; with fewer there is no measured point to compare.
    if (seen < 2) continue;
    const VpPosVector* p = m.measuredPosition(id);
    const V3& t = f.truth[size_t(id) - 1];
    EXPECT_NEAR(t.x, p->x, 1e-5) << id;
    EXPECT_NEAR(t.y, p->y, 1e-5) << id;
    EXPECT_NEAR(t.z, p->z, 1e-5) << id;
  }

  VpVector x(unsigned(m.sysVarCount()));
  // Either a start 0.05 away from the truth in each variable, or zeros. As the pose lies within
  // ±0.45, both starts are near enough to be expected to reach the same solution.
  for (unsigned k = 0; k < x.count; ++k) x[k] = useStart ? f.pose[k] + 0.05 : 0.0;
  double e = m.analyze(x, useStart);
  EXPECT_LT(e, 1e-8);
  for (unsigned k = 0; k < x.count; ++k) EXPECT_NEAR(f.pose[k], x[k], 1e-4) << "variable " << k + 1;
  // Includes the marker with one ray, whose place follows from its body's pose.
  for (int id = 1; id <= realMarkers; ++id) {
    const VpPosVector* p = m.predictedPosition(id);
    const V3& t = f.truth[size_t(id) - 1];
    EXPECT_NEAR(t.x, p->x, 1e-4) << id;
    EXPECT_NEAR(t.y, p->y, 1e-4) << id;
    EXPECT_NEAR(t.z, p->z, 1e-4) << id;
  }
  // Evaluates the true pose without a search. If this fails too, the test's kinematics and the
  // manager's disagree, and the search is not to blame.
  VpVector star(x.count);
  for (unsigned k = 0; k < star.count; ++k) star[k] = f.pose[k];
  EXPECT_LT(m.evaluate(star), 1e-8);
}

class SolverEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
};

TEST_F(SolverEndToEnd, RecoversAKnownPose) {
  int real = 0;
  pvtest::SolverDocs d = documents(&real);
  Frame f = makeFrame(real);
  solveAndCheck(f, d, real, false);
  solveAndCheck(f, d, real, true);
}

TEST_F(SolverEndToEnd, ThroughTheCaptureFiles) {
  int real = 0;
  pvtest::SolverDocs d = documents(&real);
  Frame f = makeFrame(real);
  pvtest::TempDir dir;
  std::string rawPath = dir.file("take.raw"), gidPath = dir.file("take.gid");
  f.raw.fileFormat = VhRawData::kTextFormat;
  ASSERT_TRUE(f.raw.writeFile(rawPath.c_str()));
  ASSERT_TRUE(f.ids.writeFile(gidPath.c_str()));
  // Raw data and glob ids come from the files; the calibration and the expected results are
  // copied, so a failure here but not in the test above points to the file round trip.
  Frame back;
  back.calibration = f.calibration;
  back.seenBy = f.seenBy;
  back.truth = f.truth;
  back.pose = f.pose;
  ASSERT_TRUE(back.raw.readFile(rawPath.c_str()));
  ASSERT_TRUE(back.ids.readFile(gidPath.c_str()));
  solveAndCheck(back, d, real, false);
}

}  // namespace
