/*
 * Checks the smoothing and gap filling of marker tracks, and the factoring of a band matrix, on
 * data with known results. Track builds an image set with one camera and one marker that starts
 * with globs just at the sampled frames; smooth runs smoothTracks over it and discards the
 * printout. The tests then read positions, weights and glob counts back from the set.
 */
#include "solver/VpTrackSmooth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "solver/VpImageSet.h"

namespace {

// One camera and one real marker over `frames` frames; samples at the given frames.
struct Track {
  // The counts are set before any glob is stored; frames, cameras, markers and globs are numbered
  // from 1.
  Track(int frames, const std::vector<std::pair<int, std::pair<double, double>>>& samples) {
    set.setFrameCount(unsigned(frames));
    set.setCameraCount(1);
    set.setMarkerCount(1);
    set.setRealMarkerCount(1);
    for (auto& [f, p] : samples) {
      set.setGlobCount(unsigned(f), 1, 1);
      set.globImage(unsigned(f), 1, 1).set(5, p.first, p.second);
      set.assignGlob(unsigned(f), 1, 1, 1);
    }
  }
  // Index 0 means that the marker has no glob in frame f, hence the null result.
  const VpGlobImage_t* glob(int f) {
    unsigned k = set.markerImages(unsigned(f), 1).globIndex[0];
    return k ? &set.globImage(unsigned(f), 1, k) : nullptr;
  }
  int globs() {
    int n = 0;
    for (unsigned f = 1; f <= set.frameCount; ++f) n += int(set.globCount(f, 1));
    return n;
  }
  VpImageSet set;
};

void smooth(Track& t, int mode, int first, int last, double f = 2.0, bool verbose = false) {
  testing::internal::CaptureStdout();
  // The 0.5 is how far a smoothed position may lie from its sample, as the outlier case checks.
  t.set.smoothTracks(mode, first, last, 10, 2, 0.5, 1.0, f, verbose);
  testing::internal::GetCapturedStdout();
}

TEST(VpTrackSmooth, TwoSamplesFillOnTheChord) {
  Track t(20, {{10, {100, 200}}, {14, {108, 196}}});
  const double f = 2.0;
  smooth(t, 1, 10, 14, f);
  EXPECT_EQ(5, t.globs());
  for (int m = 11; m <= 13; ++m) {
    const VpGlobImage_t* g = t.glob(m);
    ASSERT_NE(nullptr, g) << m;
    EXPECT_NEAR(100 + 2.0 * (m - 10), g->x, 1e-12);
    EXPECT_NEAR(200 - 1.0 * (m - 10), g->y, 1e-12);
    // The weight falls with the distance to the nearer sample: at frame 11 u is 1/2 and the weight
    // 1/(0.25 + 1) = 0.8; at frame 12 u is 1 and the weight 0.5.
    double u = std::min(m - 10, 14 - m) / f;
    EXPECT_NEAR(1 / (u * u + 1), g->ray.weight, 1e-15);
    EXPECT_EQ(0, g->measured);
    EXPECT_EQ(1, g->markerId);
  }
}

TEST(VpTrackSmooth, OneSampleFillsTheRange) {
  Track t(9, {{5, {50, 60}}});
  // Outside a pair of samples the weight drops twice as fast: 3 frames away j is 3/1.5 = 2 and the
  // weight 1/5.
  const double f = 3.0, far = f / 2;
  smooth(t, 2, 1, 9, f);
  for (int m = 1; m <= 9; ++m) {
    const VpGlobImage_t* g = t.glob(m);
    ASSERT_NE(nullptr, g) << m;
    EXPECT_EQ(50.0, g->x);
    EXPECT_EQ(60.0, g->y);
    if (m == 5) continue;
    double j = std::abs(m - 5) / far;
    EXPECT_NEAR(1 / (j * j + 1), g->ray.weight, 1e-15) << m;
  }
}

TEST(VpTrackSmooth, LinesModesAndOutliers) {
  // Within the tolerance of a line: the line, "L " when verbose; mode 3 adds nothing.
  Track line(8, {{1, {10.2, 5}}, {3, {13.8, 5}}, {5, {18.1, 5}}, {7, {21.9, 5}}});
  testing::internal::CaptureStdout();
  line.set.smoothTracks(3, 1, 8, 10, 2, 0.5, 1.0, 2.0, true);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("L "));
  EXPECT_EQ(4, line.globs());
  double b = (line.glob(7)->x - line.glob(1)->x) / 6;
  EXPECT_NEAR(line.glob(3)->x, line.glob(1)->x + 2 * b, 1e-9);
  EXPECT_NEAR(line.glob(5)->x, line.glob(1)->x + 4 * b, 1e-9);
  // Modes 1 and 2 add one glob per filled frame.
  Track fills(8, {{1, {10, 5}}, {4, {16, 5}}});
  smooth(fills, 1, 1, 8);
  // Frames 5 to 8 lie after the last sample and are filled too.
  EXPECT_EQ(8, fills.globs());

  // A sample far above a smooth track ends on the lower band edge, nearest the curve.
  std::vector<std::pair<int, std::pair<double, double>>> samples;
  for (int f = 1; f <= 15; ++f) samples.push_back({f, {100 + 10 * std::sin(0.3 * f), 50}});
  // Index 7 is frame 8. The smooth curve would pass well below the lifted sample, so the band
  // stops it 0.5 under that sample.
  samples[7].second.first += 6;
  double outlier = samples[7].second.first;
  Track bump(15, samples);
  smooth(bump, 3, 1, 15);
  EXPECT_NEAR(outlier - 0.5, bump.glob(8)->x, 1e-9);
  for (int f = 1; f <= 15; ++f)
    EXPECT_LE(std::fabs(bump.glob(f)->x - samples[size_t(f) - 1].second.first), 0.5 + 1e-9);
  EXPECT_EQ(15, bump.globs());

  // A range beyond the set's frames is cut to them.
  Track small(4, {{2, {1, 1}}, {3, {2, 2}}});
  smooth(small, 1, -5, 50);
  EXPECT_EQ(4, small.globs());
}

TEST(VpTrackSmooth, BandFactorCheck) {
  const int n = 8, b = 4;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<std::vector<double>> a(n, std::vector<double>(b, 0.0)), f(n, std::vector<double>(b + 1, 0.0));
  for (int i = 0; i < n; ++i) {
    // Row i holds the diagonal and the next three entries, with zeros past the end. A diagonal of
    // at least 9 outweighs the up to six neighbours of size at most 1, so the matrix can be
    // factored.
    a[size_t(i)][0] = 10 + u(rng);
    for (int j = 1; j < b; ++j) a[size_t(i)][size_t(j)] = i + j < n ? u(rng) : 0.0;
  }
  std::vector<double*> ar, fr;
  for (int i = 0; i < n; ++i) {
    ar.push_back(a[size_t(i)].data());
    fr.push_back(f[size_t(i)].data());
  }
  VpBandFactor(n, b, ar.data(), fr.data());
  testing::internal::CaptureStderr();
  VpCheckBandFactor(n, b, ar.data(), fr.data());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  // Changing one factor entry must be reported with its row, counted from 0.
  f[3][0] += 1.0;
  testing::internal::CaptureStderr();
  VpCheckBandFactor(n, b, ar.data(), fr.data());
  EXPECT_EQ(0u, testing::internal::GetCapturedStderr().find("Diagonal evaluation error, row 3"));
}

}  // namespace
