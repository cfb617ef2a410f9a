// The Marker Paths window's layout: the frames in view as it zooms, pans
// and follows the current frame, the frame a click picks, and what it
// draws of a path with a filled gap and a gap left.
#include "windows/MarkerPathsView.h"

#include <gtest/gtest.h>

namespace {

// Marker 2 over frames 1..100: measured, frames 20-24 filled by spline,
// frames 60-69 a gap. Marker 1 has no path.
MarkerPaths twoMarkers() {
  MarkerPaths paths;
  paths.first = 1;
  paths.last = 100;
  paths.paths.resize(2);
  for (int f = 1; f <= 100; ++f) {
    MarkerPathSample s;
    s.placed = true;
    s.state = f >= 20 && f <= 24 ? MarkerSampleState::Spline : MarkerSampleState::Measured;
    if (f >= 60 && f <= 69) s = MarkerPathSample();
    s.point = VtPoint(float(f) / 25.4f, 1, 2);
    paths.paths[1].push_back(s);
  }
  paths.gaps = {MarkerGap{2, 20, 24, MarkerSampleState::Spline},
                MarkerGap{2, 60, 69, MarkerSampleState::Gap}};
  return paths;
}

TEST(MarkerPathsView, TheViewZoomsPansAndFollowsWithinTheTake) {
  MarkerPathsView v;
  v.setPaths(twoMarkers());
  v.layOut(600, 400);
  EXPECT_EQ(v.viewFirst(), 1);
  EXPECT_EQ(v.viewLast(), 100);
  v.zoom(0.5, 50);
  EXPECT_EQ(v.viewLast() - v.viewFirst() + 1, 50);
  EXPECT_LE(v.viewFirst(), 50);
  EXPECT_GE(v.viewLast(), 50);
  v.pan(-1000);
  EXPECT_EQ(v.viewFirst(), 1);
  EXPECT_EQ(v.viewLast(), 50);
  v.pan(1000);
  EXPECT_EQ(v.viewLast(), 100);
  v.zoom(0.01, 90);
  EXPECT_EQ(v.viewLast() - v.viewFirst() + 1, MarkerPathsView::kMinViewFrames);
  v.setCurrentFrame(3);
  v.follow();
  EXPECT_EQ(v.viewFirst(), 3);
  v.zoom(100, 3);
  EXPECT_EQ(v.viewFirst(), 1);
  EXPECT_EQ(v.viewLast(), 100);
  // A click picks the frame under it, at either edge and between.
  for (int f : {1, 37, 100}) EXPECT_EQ(v.frameAtX(int(std::lround(v.frameToX(f)))), f);
  EXPECT_EQ(v.frameAtX(0), 1);
  EXPECT_EQ(v.frameAtX(10000), 100);
}

TEST(MarkerPathsView, ItDrawsFilledPiecesInTheirStyleAndGapsAsShadeOnly) {
  MarkerPathsView v;
  v.setPaths(twoMarkers());
  v.setPicked({1, 2, 7});
  EXPECT_EQ(v.picked(), std::vector<int>{2});
  v.layOut(600, 400);
  int spline = 0, acrossTheGap = 0;
  for (const MarkerPathsView::Segment& s : v.segments()) {
    if (s.state == MarkerSampleState::Spline) ++spline;
    if (s.x0 < v.frameToX(65) && s.x1 > v.frameToX(65)) ++acrossTheGap;
    EXPECT_GE(s.y0, v.plot(s.plot).top);
    EXPECT_LE(s.y0, v.plot(s.plot).top + v.plot(s.plot).height);
  }
  // Frames 20..24 touch six pieces, from frame 19 to 25, in each plot.
  EXPECT_EQ(spline, 18);
  EXPECT_EQ(acrossTheGap, 0);
  const std::vector<MarkerPathsView::Shade> shades = v.shades();
  ASSERT_EQ(shades.size(), 6u);
  EXPECT_TRUE(shades[0].filled);
  EXPECT_FALSE(shades[3].filled);
  EXPECT_NEAR(shades[3].x0, v.frameToX(59.5), 1e-3);
  const std::vector<MarkerPathsView::GapRow> rows = v.gapRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].filledBy, "spline");
  EXPECT_EQ(rows[1].filledBy, "left");
  EXPECT_EQ(rows[1].length, 10);
  // New paths of the same take keep the markers picked.
  v.setPaths(twoMarkers());
  EXPECT_EQ(v.picked(), std::vector<int>{2});
  // X spans the values in view: frames 1..100 in millimetres, with margin.
  EXPECT_LT(v.plot(0).low, 1.0);
  EXPECT_GT(v.plot(0).high, 100.0);
}

}  // namespace

namespace {

// The message area's text after Filter: the setting, then the gaps.
TEST(MarkerPathsView, TheFilterSummarySaysTheSettingThenTheGaps) {
  MarkerFillCounts counts;
  counts.gaps = 3;
  counts.spline = 1;
  counts.solve = 1;
  counts.left = 1;
  const std::string gaps = "3 gaps: 1 by spline, 0 by rigid body, 1 from the solve, 1 left.";
  EXPECT_EQ(markerGapSummary(counts), gaps);
  MarkerPathOptions o;
  EXPECT_EQ(markerFilterSummary(o, counts), "No filter; " + gaps);
  o.filterHz = 6.5;
  EXPECT_EQ(markerFilterSummary(o, counts), "Low-pass 6.5 Hz on every marker; " + gaps);
  o.filterMarkers = {9};
  EXPECT_EQ(markerFilterSummary(o, counts), "Low-pass 6.5 Hz on marker 9; " + gaps);
  o.filterMarkers = {3, 9};
  EXPECT_EQ(markerFilterSummary(o, counts), "Low-pass 6.5 Hz on markers 3, 9; " + gaps);
}

}  // namespace
