/*
 * Turns marker paths into pixel geometry for three stacked plots, and into text for gaps and
 * filter settings. The paths, the picked ids and the range of frames in view are shared state;
 * changing any of them through setPaths, setPicked, zoom or pan ends in layOut, which refits each
 * plot's value range to the samples in view. segments and shades then map frames and values to
 * pixels through frameToX and valueToY, so their results hold only until the next such change and
 * have to be fetched again. Setting the current frame moves nothing until follow is called.
 */
#include "windows/MarkerPathsView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const double kMillimetresPerInch = 25.4;

// Both the limits in layOut and the values in segments pass through this conversion, so they share
// one unit; changing it in one place only would shift the curves off their plots.
double coordinate(const VtPoint& p, int c) {
  return (c == 0 ? p.x : c == 1 ? p.y : p.z) * kMillimetresPerInch;
}

}  // namespace

std::string markerGapSummary(const MarkerFillCounts& c) {
  return std::to_string(c.gaps) + (c.gaps == 1 ? " gap: " : " gaps: ") + std::to_string(c.spline) +
         " by spline, " + std::to_string(c.rigid) + " by rigid body, " + std::to_string(c.solve) +
         " from the solve, " + std::to_string(c.left) + " left.";
}

std::string markerFilterSummary(const MarkerPathOptions& options, const MarkerFillCounts& counts) {
  if (!options.filters()) return "No filter; " + markerGapSummary(counts);
  char hz[32];
  snprintf(hz, sizeof hz, "%g", options.filterHz);
  std::string on = "every marker";
  if (!options.filterMarkers.empty()) {
    on = options.filterMarkers.size() == 1 ? "marker " : "markers ";
    for (size_t i = 0; i < options.filterMarkers.size(); ++i)
      on += (i ? ", " : "") + std::to_string(options.filterMarkers[i]);
  }
  return std::string("Low-pass ") + hz + " Hz on " + on + "; " + markerGapSummary(counts);
}

std::string markerGapText(MarkerSampleState filledBy) {
  switch (filledBy) {
    case MarkerSampleState::Spline:
      return "spline";
    case MarkerSampleState::Rigid:
      return "rigid body";
    case MarkerSampleState::Solve:
      return "from the solve";
    // Gap, like every state without a case of its own, reads as "left".
    default:
      return "left";
  }
}

void MarkerPathsView::setPaths(const MarkerPaths& paths) {
  // Compared before the assignment below, which overwrites the old range.
  const bool sameRange = paths.first == paths_.first && paths.last == paths_.last;
  paths_ = paths;
  // A zoomed view survives new paths over the same frames. The second test catches the initial
  // view of 1 to 0, which is empty.
  if (!sameRange || viewLast_ < viewFirst_) showAllFrames();
  // Filters the selection again, since a marker picked before may have no path now.
  setPicked(picked_);
}

void MarkerPathsView::setPicked(const std::vector<int>& wanted) {
  const std::vector<int> ids(wanted);  // wanted may be picked_ itself
  picked_.clear();
  // Ids start at 1 and index the paths at id - 1. Dropping ids out of range or with an empty path
  // here is what lets layOut and segments index the paths without checking the id; repeats go too,
  // so no marker is drawn twice.
  for (int id : ids)
    if (id >= 1 && size_t(id) <= paths_.paths.size() && !paths_.paths[size_t(id - 1)].empty() &&
        std::find(picked_.begin(), picked_.end(), id) == picked_.end())
      picked_.push_back(id);
  layOut(width_, height_);
}

void MarkerPathsView::showAllFrames() {
  viewFirst_ = paths_.first;
  viewLast_ = paths_.last;
  layOut(width_, height_);
}

void MarkerPathsView::clampView() {
  const int range = paths_.last - paths_.first + 1;
  // The least width is itself limited by the range, so paths of 6 frames give a view of 6, not 10.
  int width = std::max(std::min(kMinViewFrames, range), viewLast_ - viewFirst_ + 1);
  width = std::min(width, range);
  if (viewFirst_ < paths_.first) viewFirst_ = paths_.first;
  viewLast_ = viewFirst_ + width - 1;
  // Past the end, the view slides back at its width: with paths 1 to 100, a view of 95 to 114
  // becomes 81 to 100.
  if (viewLast_ > paths_.last) {
    viewLast_ = paths_.last;
    viewFirst_ = std::max(paths_.first, viewLast_ - width + 1);
  }
}

void MarkerPathsView::zoom(double factor, int aboutFrame) {
  // Written as a negation so that a NaN factor is rejected along with zero and negative ones.
  if (paths_.last < paths_.first || !(factor > 0)) return;
  const double width = std::max(double(kMinViewFrames), (viewLast_ - viewFirst_ + 1) * factor);
  const double at = double(std::min(std::max(aboutFrame, viewFirst_), viewLast_));
  // The frame keeps its relative place in the view. Halving 1 to 100 about frame 50 gives width 50
  // and share 49/99, so the view starts at 50 - 24.25, rounded to 26, and ends at 75.
  const double share = viewLast_ > viewFirst_ ? (at - viewFirst_) / double(viewLast_ - viewFirst_) : 0.5;
  viewFirst_ = int(std::lround(at - share * (width - 1)));
  viewLast_ = viewFirst_ + int(std::lround(width)) - 1;
  clampView();
  layOut(width_, height_);
}

void MarkerPathsView::pan(int frames) {
  viewFirst_ += frames;
  viewLast_ += frames;
  // Overshoot at one end is given back to the other, so the width is kept; clamping only the end
  // that overshot would zoom the view.
  if (viewFirst_ < paths_.first) {
    viewLast_ += paths_.first - viewFirst_;
    viewFirst_ = paths_.first;
  }
  if (viewLast_ > paths_.last) {
    viewFirst_ -= viewLast_ - paths_.last;
    viewLast_ = paths_.last;
  }
  clampView();
  layOut(width_, height_);
}

void MarkerPathsView::follow() {
  // Pans by just the distance missing, so the current frame ends up on the nearer edge of the
  // view.
  if (current_ < viewFirst_) pan(current_ - viewFirst_);
  if (current_ > viewLast_) pan(current_ - viewLast_);
}

void MarkerPathsView::layOut(int width, int height) {
  width_ = width;
  height_ = height;
  // Four gaps: above, between and below the three plots. A height of 354 leaves (354 - 72) / 3 =
  // 94 pixels each.
  const int plotHeight = std::max(1, (height - 4 * kGap) / 3);
  for (int k = 0; k < 3; ++k) {
    Plot& p = plots_[k];
    p.left = kLeftMargin;
    p.top = kGap + k * (plotHeight + kGap);
    p.width = std::max(1, width - kLeftMargin - 8);
    p.height = plotHeight;
    // The values of the picked markers' placed samples in view.
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int id : picked_) {
      const std::vector<MarkerPathSample>& path = paths_.paths[size_t(id - 1)];
      for (int f = std::max(viewFirst_, paths_.first); f <= viewLast_ && f - paths_.first < int(path.size());
           ++f) {
        const MarkerPathSample& s = path[size_t(f - paths_.first)];
        if (!s.placed) continue;
        low = std::min(low, coordinate(s.point, k));
        high = std::max(high, coordinate(s.point, k));
      }
    }
    // Without a placed sample low is still above high, and a nominal range is used. The margin of
    // at least 1 on each side then keeps high above low even for a constant value, so valueToY
    // never divides by zero.
    if (!(low <= high)) low = -1, high = 1;
    const double margin = std::max(1.0, (high - low) * 0.05);
    p.low = low - margin;
    p.high = high + margin;
  }
}

float MarkerPathsView::frameToX(double frame) const {
  const Plot& p = plots_[0];
  // At least 1, so a view of a single frame does not divide by zero.
  const double span = std::max(1, viewLast_ - viewFirst_);
  return float(p.left + (frame - viewFirst_) / span * (p.width - 1));
}

int MarkerPathsView::frameAtX(int x) const {
  const Plot& p = plots_[0];
  const double span = std::max(1, viewLast_ - viewFirst_);
  // The inverse of frameToX; the two must change together, or clicks pick a frame other than the
  // one drawn there.
  const double frame = viewFirst_ + (x - p.left) * span / std::max(1, p.width - 1);
  return std::min(viewLast_, std::max(viewFirst_, int(std::lround(frame))));
}

float MarkerPathsView::valueToY(int plot, double value) const {
  const Plot& p = plots_[plot];
  // Pixel rows grow downwards, so the high value maps to the top row.
  return float(p.top + (p.high - value) / (p.high - p.low) * (p.height - 1));
}

std::vector<MarkerPathsView::Segment> MarkerPathsView::segments() const {
  std::vector<Segment> out;
  for (int id : picked_) {
    const std::vector<MarkerPathSample>& path = paths_.paths[size_t(id - 1)];
    for (int k = 0; k < 3; ++k) {
      // One frame beyond each edge, so the lines reach the plot's sides.
      const int from = std::max(paths_.first, viewFirst_ - 1), to = std::min(paths_.last, viewLast_ + 1);
      for (int f = from + 1; f <= to; ++f) {
        const MarkerPathSample& a = path[size_t(f - 1 - paths_.first)];
        const MarkerPathSample& b = path[size_t(f - paths_.first)];
        if (!a.placed || !b.placed) continue;
        // A filled piece takes the filled end's style.
        const MarkerSampleState state = isFilled(b.state) ? b.state : a.state;
        out.push_back(Segment{k, id, state, frameToX(f - 1), valueToY(k, coordinate(a.point, k)), frameToX(f),
                              valueToY(k, coordinate(b.point, k))});
      }
    }
  }
  return out;
}

std::vector<MarkerPathsView::Shade> MarkerPathsView::shades() const {
  std::vector<Shade> out;
  for (const MarkerGap& g : paths_.gaps) {
    if (std::find(picked_.begin(), picked_.end(), g.marker) == picked_.end()) continue;
    if (g.last < viewFirst_ || g.first > viewLast_) continue;
    // Half a frame is added on each side, so a gap of one frame, 10 to 10, still has width: 9.5 to
    // 10.5, cut at the edges of the view.
    for (int k = 0; k < 3; ++k)
      out.push_back(Shade{k, frameToX(std::max(double(viewFirst_), g.first - 0.5)),
                          frameToX(std::min(double(viewLast_), g.last + 0.5)),
                          g.filledBy != MarkerSampleState::Gap});
  }
  return out;
}

std::vector<MarkerPathsView::GapRow> MarkerPathsView::gapRows() const {
  std::vector<GapRow> out;
  for (const MarkerGap& g : paths_.gaps)
    if (std::find(picked_.begin(), picked_.end(), g.marker) != picked_.end())
      out.push_back(GapRow{g.marker, g.first, g.last, g.length(),
                           g.filledBy == MarkerSampleState::Gap ? "left" : markerGapText(g.filledBy)});
  // Stable, so each marker's gaps keep the order they have in the paths.
  std::stable_sort(out.begin(), out.end(),
                   [](const GapRow& a, const GapRow& b) { return a.marker < b.marker; });
  return out;
}
