// Gap filling on an occluded sample take against its truth: each method
// alone on every gap, its error in millimetres by gap length, held to
// bounds set by the triangulation error of the frames each marker was seen
// on; and the order of methods an operator chooses by default.
#include "road/tests/OccludedTake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "mainwindow/export/TakeExports.h"
#include "road/HeadlessController.h"
#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

const double kMillimetresPerInch = 25.4;

// Coordinates of the sample scene are in inches, so the straight-line distance is scaled by 25.4:
// points 0.1 apart give 2.54 mm.
double millimetres(const VtPoint& a, const VtPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) * kMillimetresPerInch;
}

// Takes its list by value, so the sort leaves the caller's order alone. An even count averages the
// middle pair: {1, 2, 4, 9} gives (2 + 4) / 2 = 3. An empty list gives NAN, which fails any
// EXPECT_LE it reaches.
double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Returns an index into kBuckets, so these limits and those labels must change together: length 10
// gives 1, length 11 gives 2. Anything over 40 lands in the last bucket, even past 100.
int bucketOf(int length) { return length <= 5 ? 0 : length <= 10 ? 1 : length <= 40 ? 2 : 3; }
const char* const kBuckets[] = {"1-5", "6-10", "11-40", "41-100"};

// Generating and solving the take is done once per suite; each test then gathers its own paths
// from the shared controller, differing only in the fill methods asked for.
class OccludedTake : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    VtGlobalExceptionHandler().clear();
    scene = new SampleScene(pvtest::occludedSampleSettings());
    dir = new pvtest::TempDir;
    ASSERT_TRUE(writeSampleProject(dir->path().c_str(), scene->settings())) << pvtest::newestMessage();
    testing::internal::CaptureStderr();
    c = new HeadlessController;
    const bool opened = c->openProject(dir->file(kSampleProjectFile).c_str());
    const bool solved = opened && pvtest::solveOccludedTake(*c, *scene);
    // The capture ends before the asserts because a failing ASSERT returns at once and would leave
    // stderr captured.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(solved);
  }
  static void TearDownTestSuite() {
    delete c;
    delete dir;
    delete scene;
  }
  // Gathers the path of every marker, with gaps filled by the methods in the text; null keeps the
  // default options, which leave every gap open. The checks are EXPECTs since an ASSERT cannot be
  // used in a function that returns a value.
  MarkerPaths paths(const char* fill) {
    MarkerPathOptions options;
    std::string why;
    if (fill) {
      EXPECT_TRUE(parseMarkerFill(fill, options.fill, why)) << why;
    }
    MarkerPaths out;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(gatherMarkerPaths(*c, markerPathCount(*c), out, ExportProgress(), options));
    testing::internal::GetCapturedStderr();
    return out;
  }
  // Marker ids count from 1 and the generator's positions from 0, hence the shift.
  VtPoint truth(int marker, int frame) const {
    return scene->markerPositions(scene->pose(frame))[size_t(marker - 1)];
  }

  // Static because googletest builds a new fixture object for each test.
  static SampleScene* scene;
  static pvtest::TempDir* dir;
  static HeadlessController* c;
};
SampleScene* OccludedTake::scene = nullptr;
pvtest::TempDir* OccludedTake::dir = nullptr;
HeadlessController* OccludedTake::c = nullptr;

TEST_F(OccludedTake, TheGapsAreTheRunsTheGeneratorHid) {
  const MarkerPaths raw = paths(nullptr);
  std::vector<std::tuple<int, int, int>> found, hidden;
  for (const MarkerGap& g : raw.gaps) found.emplace_back(g.marker, g.first, g.last);
  for (const SampleOcclusion& o : sampleOcclusions(scene->settings()))
    hidden.emplace_back(o.marker + 1, o.first, o.last);
  std::sort(hidden.begin(), hidden.end());
  // Only the hidden runs are sorted, so this also requires the gaps to be listed by marker and
  // then by first frame.
  EXPECT_EQ(found, hidden);
  EXPECT_EQ(raw.counts.left, int(hidden.size()));
}

// Per method and gap length, the median and largest error of the filled
// samples, against the triangulation error of the measured samples of the
// markers with gaps.
TEST_F(OccludedTake, EachMethodFillsWithinItsBounds) {
  const MarkerPaths raw = paths(nullptr);
  std::vector<double> seen;
  std::set<int> occluded;
  // A set, so a marker with several gaps has its measured samples counted once.
  for (const MarkerGap& g : raw.gaps) occluded.insert(g.marker);
  for (int marker : occluded) {
    const std::vector<MarkerPathSample>& path = raw.paths[size_t(marker - 1)];
    for (size_t k = 0; k < path.size(); ++k)
      if (path[k].state == MarkerSampleState::Measured) {
        seen.push_back(millimetres(path[k].point, truth(marker, raw.first + int(k))));
      }
  }
  const double triangulation = median(seen);
  printf("Triangulation error of the measured samples: median %.3f mm, max %.3f mm\n", triangulation,
         *std::max_element(seen.begin(), seen.end()));
  printf("%-8s %-7s %5s %10s %10s\n", "method", "frames", "gaps", "median mm", "max mm");
  struct Method {
    const char* fill;
    MarkerSampleState state;
  };
  for (const Method& m :
       {Method{"spline:100", MarkerSampleState::Spline}, Method{"rigid", MarkerSampleState::Rigid},
        Method{"solve", MarkerSampleState::Solve}}) {
    const MarkerPaths filled = paths(m.fill);
    std::map<int, std::vector<double>> errors;
    std::map<int, int> gaps;
    std::vector<double> upToTen;
    for (const MarkerGap& g : filled.gaps) {
      // A gap this method could not fill has no filled samples to measure and stays out of the
      // errors and the gap counts.
      if (g.filledBy != m.state) continue;
      ++gaps[bucketOf(g.length())];
      for (int f = g.first; f <= g.last; ++f) {
        // Paths are indexed by marker less one, then by frame relative to the first one gathered:
        // with first = 1, marker 5 on frame 20 is paths[4][19].
        const double e = millimetres(filled.paths[size_t(g.marker - 1)][size_t(f - filled.first)].point,
                                     truth(g.marker, f));
        errors[bucketOf(g.length())].push_back(e);
        if (g.length() <= 10) upToTen.push_back(e);
      }
    }
    for (int b = 0; b < 4; ++b) {
      // Skipping an empty bucket keeps max_element from returning an end iterator that would then
      // be dereferenced.
      if (errors[b].empty()) continue;
      const double med = median(errors[b]), most = *std::max_element(errors[b].begin(), errors[b].end());
      // The printed name relies on the fill states standing in the same order as the methods, two
      // values higher; reordering either enum would mislabel the table.
      printf("%-8s %-7s %5d %10.3f %10.3f\n", markerFillMethodName(MarkerFillMethod(int(m.state) - 2)),
             kBuckets[b], gaps[b], med, most);
      SCOPED_TRACE(std::string(m.fill) + " " + kBuckets[b]);
      // Spline has a fixed bound, and only on gaps up to 10 frames; its longer gaps are printed
      // but not judged.
      if (m.state == MarkerSampleState::Spline && b <= 1) {
        EXPECT_LE(med, 2.0);
      }
      // These two are bounded at every length, relative to the measured samples: a triangulation
      // median of 0.5 mm allows 1.0 mm. The largest error is only printed.
      if (m.state != MarkerSampleState::Spline) {
        EXPECT_LE(med, 2 * triangulation);
      }
    }
    if (m.state == MarkerSampleState::Spline) {
      ASSERT_FALSE(upToTen.empty());
      printf("spline over every gap up to 10 frames: median %.3f mm\n", median(upToTen));
    }
    // The solve fills every gap; the rigid body every gap of the chest's
    // marker (five), whose three partners stay in sight.
    if (m.state == MarkerSampleState::Solve) {
      EXPECT_EQ(filled.counts.solve, filled.counts.gaps);
    }
    // The 5 here is a number of gaps, not the marker's id.
    if (m.state == MarkerSampleState::Rigid) {
      EXPECT_EQ(filled.counts.rigid, 5);
    }
  }
}

TEST_F(OccludedTake, TheDefaultOrderFillsShortGapsBySplineAndTheRestByBodyOrSolve) {
  const MarkerPaths filled = paths("spline:10,rigid,solve");
  for (const MarkerGap& g : filled.gaps) {
    SCOPED_TRACE("marker " + std::to_string(g.marker) + " " + std::to_string(g.first));
    // Methods are tried in the order given, so length decides first: a 10-frame gap goes to spline
    // even on marker 5, while an 11-frame gap goes to the rigid body there and to the solve on any
    // other marker.
    const MarkerSampleState want = g.length() <= 10 ? MarkerSampleState::Spline
                                   : g.marker == 5  ? MarkerSampleState::Rigid
                                                    : MarkerSampleState::Solve;
    EXPECT_EQ(g.filledBy, want);
  }
  EXPECT_EQ(filled.counts.left, 0);
  EXPECT_EQ(filled.counts.spline + filled.counts.rigid + filled.counts.solve, filled.counts.gaps);
}

}  // namespace
