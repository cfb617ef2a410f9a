// Filling and filtering the marker paths: each method on a path whose
// truth is known, the order of the methods, and the low-pass against a
// Butterworth filter built here from its published recurrence (and, where
// SciPy is installed, against SciPy's filtfilt).
#include "setup/MarkerPaths.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

extern char** environ;

namespace {

const double kPi = 3.14159265358979323846;

// ---- A reference low-pass: two cascaded biquads of the Audio EQ Cookbook
// (R. Bristow-Johnson), Q = 1 / (2 cos(π/8)) and 1 / (2 cos(3π/8)), in
// direct form I, started at rest on the first sample, run forwards and
// backwards over the run extended by odd reflection of min(15, n - 1)
// samples at each end.

struct Biquad {
  double b0, b1, b2, a1, a2;  // divided by a0
};

Biquad cookbookLowPass(double cutoff, double rate, double q) {
  const double w0 = 2 * kPi * cutoff / rate, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
  const double a0 = 1 + alpha;
  return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

std::vector<double> biquadPass(const Biquad& f, const std::vector<double>& x) {
  std::vector<double> y(x.size());
  double x1 = x[0], x2 = x[0], y1 = x[0], y2 = x[0];  // at rest on x[0]: unit gain at 0 Hz
  for (size_t n = 0; n < x.size(); ++n) {
    y[n] = f.b0 * x[n] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
    x2 = x1;
    x1 = x[n];
    y2 = y1;
    y1 = y[n];
  }
  return y;
}

std::vector<double> referenceZeroLag(const std::vector<double>& run, double cutoff, double rate) {
  const size_t n = run.size(), pad = std::min<size_t>(15, n - 1);
  std::vector<double> ext;
  for (size_t i = pad; i > 0; --i) ext.push_back(2 * run[0] - run[i]);
  ext.insert(ext.end(), run.begin(), run.end());
  for (size_t i = 1; i <= pad; ++i) ext.push_back(2 * run[n - 1] - run[n - 1 - i]);
  const Biquad s1 = cookbookLowPass(cutoff, rate, 1 / (2 * std::cos(kPi / 8)));
  const Biquad s2 = cookbookLowPass(cutoff, rate, 1 / (2 * std::cos(3 * kPi / 8)));
  std::vector<double> y = biquadPass(s2, biquadPass(s1, ext));
  std::reverse(y.begin(), y.end());
  y = biquadPass(s2, biquadPass(s1, y));
  std::reverse(y.begin(), y.end());
  return std::vector<double>(y.begin() + long(pad), y.begin() + long(pad + n));
}

// A path of 240 frames at 60 Hz with motion, a tremor and gaps that leave
// runs of every kind: long ones, one of 9 samples (shorter than the
// padding), one of 1 and one at each end.
struct GappyPath {
  std::vector<double> x;
  std::vector<bool> present;
  GappyPath() {
    for (int k = 0; k < 240; ++k) {
      x.push_back(40 + 12 * std::sin(k * 0.05) + 0.8 * std::sin(k * 1.9) + 0.3 * std::cos(k * 2.7));
      const bool gap =
          (k >= 60 && k < 68) || (k >= 77 && k < 80) || k == 81 || (k >= 82 && k < 90) || k == 200;
      present.push_back(!gap);
    }
  }
  std::vector<std::pair<size_t, size_t>> runs() const {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t k = 0; k < x.size();) {
      if (!present[k]) {
        ++k;
        continue;
      }
      size_t e = k;
      while (e < x.size() && present[e]) ++e;
      out.emplace_back(k, e);
      k = e;
    }
    return out;
  }
};

void expectClose(const std::vector<double>& got, const std::vector<double>& want, size_t offset,
                 double relative) {
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_LE(std::fabs(got[offset + i] - want[i]), relative * std::max(1.0, std::fabs(want[i])))
        << "sample " << offset + i << ": " << got[offset + i] << " against " << want[i];
  }
}

TEST(MarkerPathFilter, MatchesTheCookbookButterworthOnEveryRunAndLeavesTheGaps) {
  const GappyPath path;
  for (double cutoff : {6.0, 2.5, 20.0}) {
    SCOPED_TRACE(cutoff);
    std::vector<double> x = path.x;
    ASSERT_TRUE(lowPassRuns(x, path.present, cutoff, 60.0));
    for (const auto& run : path.runs()) {
      const std::vector<double> original(path.x.begin() + long(run.first), path.x.begin() + long(run.second));
      expectClose(x, referenceZeroLag(original, cutoff, 60.0), run.first, 1e-9);
    }
    for (size_t k = 0; k < x.size(); ++k) {
      if (!path.present[k]) {
        EXPECT_EQ(x[k], path.x[k]) << k;
      }
    }
  }
  // The tremor at 18 Hz is gone from the long runs at 6 Hz, the motion kept.
  std::vector<double> x = path.x;
  lowPassRuns(x, path.present, 6.0, 60.0);
  for (size_t k = 100; k < 190; ++k) EXPECT_NEAR(x[k], 40 + 12 * std::sin(k * 0.05), 0.1) << k;
}

TEST(MarkerPathFilter, RefusesACutOffNotBelowHalfTheRate) {
  std::vector<double> x(20, 1.0);
  const std::vector<bool> present(20, true);
  for (double cutoff : {0.0, -1.0, 15.0, 40.0, double(NAN)})
    EXPECT_FALSE(lowPassRuns(x, present, cutoff, 30.0)) << cutoff;
  MarkerPaths paths;
  paths.frameRate = 30;
  paths.paths.assign(1, std::vector<MarkerPathSample>(5));
  MarkerPathOptions options;
  options.filterHz = 15;
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(filterMarkerPaths(paths, options));
  ASSERT_TRUE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_STREQ(VtGlobalExceptionHandler().newestEntry()->message().chars(),
               "The filter's cut-off, 15 Hz, must be below half the frame rate (15 Hz).");
  VtGlobalExceptionHandler().clear();
}

// A cut-off far below the rate (1e-6 Hz) made every filtered position
// about 0: the lowest one taken still keeps a path at rest where it is,
// and anything below it is refused with the bound.
TEST(MarkerPathFilter, RefusesACutOffBelowTheBoundTheRateGives) {
  const std::vector<bool> present(400, true);
  for (double rate : {30.0, 60.0, 240.0}) {
    SCOPED_TRACE(rate);
    std::vector<double> x(400, 1234.5);
    ASSERT_TRUE(lowPassRuns(x, present, lowestMarkerFilterHz(rate), rate));
    for (double v : x) ASSERT_NEAR(v, 1234.5, 1e-6);
    for (double cutoff : {1e-6, lowestMarkerFilterHz(rate) * 0.999})
      EXPECT_FALSE(lowPassRuns(x, present, cutoff, rate));
  }
  MarkerPaths paths;
  paths.frameRate = 30;
  paths.paths.assign(1, std::vector<MarkerPathSample>(5));
  MarkerPathOptions options;
  options.filterHz = 1e-6;
  VtGlobalExceptionHandler().clear();
  EXPECT_FALSE(filterMarkerPaths(paths, options));
  ASSERT_TRUE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_STREQ(VtGlobalExceptionHandler().newestEntry()->message().chars(),
               "The filter's cut-off, 1e-06 Hz, must be at least 0.3 Hz at a frame rate of 30 Hz.");
  VtGlobalExceptionHandler().clear();
}

// SciPy's filtfilt(*butter(4, fc / (fs / 2)), x) on every run longer than
// its padding (15 samples), with Debian's python3, where python3-scipy
// puts it (a python3 earlier on the PATH may lack it).
TEST(MarkerPathFilter, MatchesSciPy) {
  if (system("/usr/bin/python3 -c 'import scipy.signal' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no python3-scipy";
  pvtest::TempDir dir;
  const GappyPath path;
  std::ostringstream runs;
  runs.precision(17);
  std::vector<std::pair<size_t, size_t>> longRuns;
  for (const auto& run : path.runs())
    if (run.second - run.first > 15) {
      longRuns.push_back(run);
      for (size_t k = run.first; k < run.second; ++k) runs << (k > run.first ? " " : "") << path.x[k];
      runs << "\n";
    }
  ASSERT_GE(longRuns.size(), 3u);
  const std::string in = dir.write("runs.txt", runs.str()), out = dir.file("filtered.txt");
  const std::string script =
      "import sys\nfrom scipy.signal import butter, filtfilt\nb, a = butter(4, 6.0 / (60.0 / 2))\n"
      "with open(sys.argv[1]) as f, open(sys.argv[2], 'w') as o:\n"
      "    for line in f:\n"
      "        y = filtfilt(b, a, [float(v) for v in line.split()])\n"
      "        o.write(' '.join(repr(float(v)) for v in y) + '\\n')\n";
  const std::string scriptPath = dir.write("filter.py", script);
  std::vector<std::string> args = {"/usr/bin/python3", scriptPath, in, out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<double> x = path.x;
  ASSERT_TRUE(lowPassRuns(x, path.present, 6.0, 60.0));
  std::ifstream filtered(out);
  for (const auto& run : longRuns) {
    std::string line;
    ASSERT_TRUE(std::getline(filtered, line));
    std::istringstream values(line);
    std::vector<double> want;
    for (double v; values >> v;) want.push_back(v);
    ASSERT_EQ(want.size(), run.second - run.first);
    expectClose(x, want, run.first, 1e-9);
  }
}

// ---- Filling ----

VtPoint at(double t) {
  // A smooth path: a quadratic in each coordinate, which the spline's
  // quadratic ends and cubic between follow exactly.
  return VtPoint(float(10 + 0.5 * t - 0.01 * t * t), float(30 + 0.2 * t), float(-5 + 0.03 * t * t));
}

MarkerPathSample measuredAt(const VtPoint& p) {
  MarkerPathSample s;
  s.placed = true;
  s.state = MarkerSampleState::Measured;
  s.point = p;
  s.residual = 0.01f;
  s.cameras = 3;
  return s;
}

// Marker 1 on a cubic path; frames 1..n, gaps given as [first, last].
MarkerPaths onePath(int frames, const std::vector<std::pair<int, int>>& gaps) {
  MarkerPaths paths;
  paths.first = 1;
  paths.last = frames;
  paths.bodies = {-1};
  paths.paths.resize(1);
  for (int f = 1; f <= frames; ++f) {
    MarkerPathSample s = measuredAt(at(f));
    s.solved = true;
    s.solvedPoint = VtPoint(at(f).x + 0.5f, at(f).y, at(f).z);
    for (const auto& g : gaps)
      if (f >= g.first && f <= g.second)
        s = MarkerPathSample{false, MarkerSampleState::Gap, {}, 0, 0, true, s.solvedPoint};
    paths.paths[0].push_back(s);
  }
  return paths;
}

MarkerPathOptions fillWith(const std::string& methods) {
  MarkerPathOptions o;
  std::string why;
  EXPECT_TRUE(parseMarkerFill(methods, o.fill, why)) << why;
  return o;
}

double distance(const VtPoint& a, const VtPoint& b) {
  return std::sqrt(double((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)));
}

TEST(MarkerPathFill, EachGapGoesToTheFirstMethodThatCanFillItWhole) {
  struct Case {
    const char* methods;
    std::pair<int, int> gap;
    MarkerSampleState filledBy;
  };
  const Case cases[] = {
      {"spline:10,rigid,solve", {20, 29}, MarkerSampleState::Spline},  // 10 frames: the spline's longest
      {"spline:10,rigid,solve", {20, 30}, MarkerSampleState::Solve},   // 11: too long; no body for rigid
      {"spline:10", {20, 30}, MarkerSampleState::Gap},
      {"spline:10,solve", {1, 3}, MarkerSampleState::Solve},  // no frame before the gap for the spline
      {"spline:10", {58, 60}, MarkerSampleState::Gap},        // none after it
      {"solve,spline", {20, 22}, MarkerSampleState::Solve},
      {"rigid", {20, 22}, MarkerSampleState::Gap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.methods) + " gap " + std::to_string(c.gap.first) + "-" +
                 std::to_string(c.gap.second));
    MarkerPaths paths = onePath(60, {c.gap});
    fillMarkerPaths(paths, fillWith(c.methods));
    ASSERT_EQ(paths.gaps.size(), 1u);
    EXPECT_EQ(paths.gaps[0].first, c.gap.first);
    EXPECT_EQ(paths.gaps[0].last, c.gap.second);
    EXPECT_EQ(paths.gaps[0].filledBy, c.filledBy);
    const MarkerFillCounts& n = paths.counts;
    EXPECT_EQ(n.gaps, 1);
    EXPECT_EQ(n.spline, c.filledBy == MarkerSampleState::Spline ? 1 : 0);
    EXPECT_EQ(n.rigid, 0);
    EXPECT_EQ(n.solve, c.filledBy == MarkerSampleState::Solve ? 1 : 0);
    EXPECT_EQ(n.left, c.filledBy == MarkerSampleState::Gap ? 1 : 0);
    for (int f = c.gap.first; f <= c.gap.second; ++f) {
      const MarkerPathSample& s = paths.paths[0][size_t(f - 1)];
      EXPECT_EQ(s.state, c.filledBy) << f;
      EXPECT_EQ(s.placed, c.filledBy != MarkerSampleState::Gap) << f;
      EXPECT_EQ(s.residual, 0.0f);
      if (c.filledBy == MarkerSampleState::Spline) {
        EXPECT_LT(distance(s.point, at(f)), 1e-4) << f;
      }
      if (c.filledBy == MarkerSampleState::Solve) {
        EXPECT_EQ(s.point.x, s.solvedPoint.x) << f;
      }
    }
    // Measured samples stay as they were.
    EXPECT_EQ(paths.paths[0][size_t(c.gap.first == 1 ? 10 : 0)].state, MarkerSampleState::Measured);
  }
}

TEST(MarkerPathFill, TheSolveFillsOnlyAGapWhoseEveryFrameWasSolvedAndTheOptionsNameTheMarkers) {
  MarkerPaths paths = onePath(40, {{10, 14}});
  paths.paths[0][11].solved = false;
  fillMarkerPaths(paths, fillWith("solve"));
  EXPECT_EQ(paths.gaps[0].filledBy, MarkerSampleState::Gap);

  MarkerPaths other = onePath(40, {{10, 14}});
  MarkerPathOptions options = fillWith("spline");
  options.fillMarkers = {2};
  fillMarkerPaths(other, options);
  EXPECT_EQ(other.gaps[0].filledBy, MarkerSampleState::Gap);
  options.fillMarkers = {2, 1};
  fillMarkerPaths(other, options);
  EXPECT_EQ(other.gaps[0].filledBy, MarkerSampleState::Spline);
  // A short gap next to a one-frame island: the island is the end on its
  // side, with the chord's slope there, and the fill stays within a fifth
  // of a frame's travel.
  MarkerPaths island = onePath(40, {{10, 12}, {14, 16}});
  fillMarkerPaths(island, fillWith("spline"));
  ASSERT_EQ(island.gaps.size(), 2u);
  EXPECT_EQ(island.counts.spline, 2);
  for (int f : {10, 11, 12, 14, 15, 16}) {
    EXPECT_LT(distance(island.paths[0][size_t(f - 1)].point, at(f)), 0.1) << f;
  }
  // The island's own sample is kept as measured.
  EXPECT_EQ(island.paths[0][12].state, MarkerSampleState::Measured);
}

// Four markers of one body turning and moving: the hidden one is where the
// others put it.
struct RigidBody {
  std::vector<VtPoint> local = {VtPoint(0, 0, 0), VtPoint(8, 0, 0), VtPoint(0, 6, 1), VtPoint(2, 3, 7)};
  VtPoint world(int marker, int frame) const {
    const double a = 0.04 * frame, b = 0.02 * frame;
    const VtPoint& p = local[size_t(marker)];
    // About z by a, then about x by b, then moved.
    const double x1 = p.x * std::cos(a) - p.y * std::sin(a), y1 = p.x * std::sin(a) + p.y * std::cos(a),
                 z1 = p.z;
    const double y2 = y1 * std::cos(b) - z1 * std::sin(b), z2 = y1 * std::sin(b) + z1 * std::cos(b);
    return VtPoint(float(x1 + 0.3 * frame), float(y2 + 20), float(z2 - 0.1 * frame));
  }
  MarkerPaths paths(int frames, int markers) const {
    MarkerPaths out;
    out.first = 1;
    out.last = frames;
    out.paths.resize(size_t(markers));
    out.bodies.assign(size_t(markers), 1);
    for (int m = 0; m < markers; ++m)
      for (int f = 1; f <= frames; ++f) out.paths[size_t(m)].push_back(measuredAt(world(m, f)));
    return out;
  }
};

void hide(MarkerPaths& paths, int marker, int first, int last) {
  for (int f = first; f <= last; ++f)
    paths.paths[size_t(marker - 1)][size_t(f - paths.first)] = MarkerPathSample();
}

TEST(MarkerPathFill, TheRigidBodyPutsTheMarkerWhereThreeOthersOfItsBodyCarryIt) {
  const RigidBody body;
  struct Case {
    const char* what;
    int markers;
    std::pair<int, int> gap;
    int hiddenPartnerFrame;  // 0 none
    int otherBody;           // marker put on another body, 0 none
    MarkerSampleState filledBy;
  };
  const Case cases[] = {
      {"in the middle", 4, {30, 70}, 0, 0, MarkerSampleState::Rigid},
      {"at the start", 4, {1, 20}, 0, 0, MarkerSampleState::Rigid},
      {"at the end", 4, {81, 100}, 0, 0, MarkerSampleState::Rigid},
      {"two others only", 3, {30, 40}, 0, 0, MarkerSampleState::Gap},
      {"a partner hidden on a frame of the gap", 4, {30, 40}, 35, 0, MarkerSampleState::Gap},
      {"a partner hidden on the gap's first frame", 4, {30, 40}, 30, 0, MarkerSampleState::Gap},
      {"a partner hidden on the gap's last frame", 4, {30, 40}, 40, 0, MarkerSampleState::Gap},
      {"a partner hidden on the frame after the gap", 4, {30, 40}, 41, 0, MarkerSampleState::Rigid},
      {"a partner on another body", 4, {30, 40}, 0, 3, MarkerSampleState::Gap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkerPaths paths = body.paths(100, c.markers);
    hide(paths, 1, c.gap.first, c.gap.second);
    if (c.hiddenPartnerFrame) hide(paths, 2, c.hiddenPartnerFrame, c.hiddenPartnerFrame);
    if (c.otherBody) paths.bodies[size_t(c.otherBody - 1)] = 7;
    fillMarkerPaths(paths, fillWith("rigid"));
    ASSERT_FALSE(paths.gaps.empty());
    EXPECT_EQ(paths.gaps[0].filledBy, c.filledBy);
    // A hidden partner is a gap of its own, which the others may carry.
    EXPECT_EQ(paths.counts.rigid, std::count_if(paths.gaps.begin(), paths.gaps.end(), [](const MarkerGap& g) {
                return g.filledBy == MarkerSampleState::Rigid;
              }));
    EXPECT_EQ(paths.counts.spline + paths.counts.solve, 0);
    if (c.filledBy != MarkerSampleState::Rigid) continue;
    for (int f = c.gap.first; f <= c.gap.second; ++f)
      EXPECT_LT(distance(paths.paths[0][size_t(f - 1)].point, body.world(0, f)), 1e-4) << f;
  }
}

// Skin slides over the bone: the hidden marker's place on its body drifts
// steadily, so the shape before the gap and the one after it differ and
// each frame of the gap must lean towards the nearer side.
TEST(MarkerPathFill, ARigidFillLeansOnTheShapeOfTheNearerSide) {
  const RigidBody body;
  const int first = 30, last = 70;
  const double drift = 0.05;  // inches per frame, along the body's own x
  MarkerPaths paths = body.paths(100, 4);
  RigidBody moved = body;
  for (int f = 1; f <= 100; ++f) {
    moved.local[0] = VtPoint(float(drift * f), 0, 0);
    paths.paths[0][size_t(f - 1)] = measuredAt(moved.world(0, f));
  }
  hide(paths, 1, first, last);
  fillMarkerPaths(paths, fillWith("rigid"));
  ASSERT_EQ(paths.gaps.size(), 1u);
  ASSERT_EQ(paths.gaps[0].filledBy, MarkerSampleState::Rigid);
  // Each side's shape is the mean of the five frames next to the gap, so a
  // frame at the gap's edge lies about two frames' drift off; leaning on the
  // far side would put it forty frames' drift off.
  for (int f = first; f <= last; ++f) {
    moved.local[0] = VtPoint(float(drift * f), 0, 0);
    EXPECT_LT(distance(paths.paths[0][size_t(f - 1)].point, moved.world(0, f)), 3 * drift) << f;
  }
}

TEST(MarkerPathFill, APathNeverMeasuredHasNoGapsListed) {
  MarkerPaths paths = onePath(10, {{1, 10}});
  fillMarkerPaths(paths, fillWith("solve"));
  EXPECT_TRUE(paths.gaps.empty());
  EXPECT_EQ(paths.paths[0][0].state, MarkerSampleState::Gap);
}

TEST(MarkerPathFill, TheFilterRunsOverFilledSamplesAndStopsAtGaps) {
  MarkerPaths paths = onePath(100, {{30, 33}, {60, 80}});
  paths.frameRate = 30;
  MarkerPathOptions options = fillWith("spline:10");
  options.filterHz = 6;
  ASSERT_TRUE(applyMarkerPathOptions(paths, options));
  EXPECT_EQ(paths.gaps[0].filledBy, MarkerSampleState::Spline);
  EXPECT_EQ(paths.gaps[1].filledBy, MarkerSampleState::Gap);
  // The reference over frames 1..59, the filled ones within.
  MarkerPaths unfiltered = onePath(100, {{30, 33}, {60, 80}});
  fillMarkerPaths(unfiltered, options);
  std::vector<double> run;
  for (int f = 1; f <= 59; ++f) run.push_back(double(unfiltered.paths[0][size_t(f - 1)].point.x));
  const std::vector<double> want = referenceZeroLag(run, 6, 30);
  for (int f = 1; f <= 59; ++f)
    EXPECT_NEAR(paths.paths[0][size_t(f - 1)].point.x, want[size_t(f - 1)], 1e-4) << f;
  EXPECT_EQ(paths.paths[0][69].state, MarkerSampleState::Gap);
  EXPECT_EQ(paths.paths[0][29].state, MarkerSampleState::Spline);
}

// ---- The settings' words ----

TEST(MarkerPathOptions, FillListsReadAndWriteBack) {
  struct Case {
    const char* text;
    const char* written;  // nullptr: refused
  };
  const Case cases[] = {
      {"spline:10,rigid,solve", "spline:10,rigid,solve"},
      {"solve", "solve"},
      {"spline", "spline:10"},
      {"rigid,spline:3", "rigid,spline:3"},
      {"", nullptr},
      {"spline:0", nullptr},
      {"spline:x", nullptr},
      {"rigid:4", nullptr},
      {"spline,spline:4", nullptr},
      {"cubic", nullptr},
      {"spline,,solve", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<MarkerFillStep> steps;
    std::string why;
    const bool read = parseMarkerFill(c.text, steps, why);
    EXPECT_EQ(read, c.written != nullptr) << c.text;
    if (read) {
      EXPECT_EQ(markerFillText(steps), c.written);
    } else {
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
  EXPECT_EQ(markerFillText(defaultMarkerFill()), "spline:10,rigid,solve");
  double hz = 0;
  std::string why;
  EXPECT_TRUE(parseMarkerFilter("6", hz, why));
  EXPECT_EQ(hz, 6);
  for (const char* bad : {"", "0", "-3", "6Hz", "inf", "nan"})
    EXPECT_FALSE(parseMarkerFilter(bad, hz, why)) << bad;
}

}  // namespace
