#pragma once
// What the Marker Paths window shows, without a toolkit: three plots, X, Y
// and Z against frames, of the markers picked, with the gaps shaded, filled
// samples styled by their method and a line at the current frame; the
// frames in view, zoomed and panned; which frame a click picks; and the
// table of the picked markers' gaps. The Motif half draws what this lays
// out and passes the pointer and buttons on.
#include <string>
#include <vector>

#include "setup/MarkerPaths.h"

class MarkerPathsView {
 public:
  // One straight piece of a plotted path, in pixels, in a sample state's style.
  struct Segment {
    int plot;  // 0 X, 1 Y, 2 Z
    int marker;
    MarkerSampleState state;  // of the sample it ends at
    float x0, y0, x1, y1;
  };
  // A shaded band of frames without a measured sample, in pixels.
  struct Shade {
    int plot;
    float x0, x1;
    bool filled;  // a method filled it (lighter shade)
  };
  struct Plot {
    int left, top, width, height;
    double low, high;  // the values at the bottom and top edges
  };
  struct GapRow {
    int marker, first, last, length;
    std::string filledBy;  // "spline", "rigid", "solve" or "left"
  };

  void setPaths(const MarkerPaths& paths);
  const MarkerPaths& paths() const { return paths_; }
  // Markers by id; those without a path are left out.
  void setPicked(const std::vector<int>& ids);
  const std::vector<int>& picked() const { return picked_; }
  void setCurrentFrame(int frame) { current_ = frame; }
  int currentFrame() const { return current_; }

  // The frames in view; the paths' whole range until zoomed.
  int viewFirst() const { return viewFirst_; }
  int viewLast() const { return viewLast_; }
  void showAllFrames();
  // Narrower (factor below 1) or wider about the frame, within the paths'
  // range and at least 10 frames wide.
  void zoom(double factor, int aboutFrame);
  // By frames, kept within the range.
  void pan(int frames);
  // When the current frame leaves the view, the view moves to hold it.
  void follow();

  // The layout in an area of the size: three plots one above the other.
  void layOut(int width, int height);
  const Plot& plot(int k) const { return plots_[k]; }
  float frameToX(double frame) const;
  // The frame under x (nearest, within the view); a point left of the
  // plots is the first frame in view.
  int frameAtX(int x) const;
  float valueToY(int plot, double value) const;
  // The value in millimetres.
  std::vector<Segment> segments() const;
  std::vector<Shade> shades() const;
  // The picked markers' gaps in marker then frame order.
  std::vector<GapRow> gapRows() const;

  static constexpr int kMinViewFrames = 10;
  // Margins of each plot for its labels, in pixels.
  static constexpr int kLeftMargin = 64;
  static constexpr int kGap = 18;

 private:
  void clampView();
  MarkerPaths paths_;
  std::vector<int> picked_;
  int current_ = 1;
  int viewFirst_ = 1;
  int viewLast_ = 0;
  int width_ = 0, height_ = 0;
  Plot plots_[3] = {};
};

// What the window asks of the program: the paths as the project's options
// give them, the two settings, the frames and the markers selected.
class MarkerPathsWindowClient {
 public:
  virtual ~MarkerPathsWindowClient() = default;
  // False, with the reason shown, when they cannot be computed.
  virtual bool computePaths(MarkerPaths& out) = 0;
  virtual MarkerPathOptions markerPathOptions() = 0;
  virtual bool setFill(const std::vector<MarkerFillStep>& methods, const std::vector<int>& markers,
                       MarkerPaths& out) = 0;
  virtual bool setFilter(double cutoffHz, const std::vector<int>& markers, MarkerPaths& out) = 0;
  virtual int currentFrame() = 0;
  virtual void goToFrame(int frame) = 0;
  // The markers selected in the 2-D view.
  virtual std::vector<int> selectedMarkers() = 0;
  virtual void showError(const std::string& text) = 0;
};

// "spline", "rigid body", "from the solve", "left" for a gap row's text.
std::string markerGapText(MarkerSampleState filledBy);
// What became of the gaps, as the batch's summary and the window's
// message area say it: "18 gaps: 8 by spline, 2 by rigid body, 8 from the
// solve, 0 left."
std::string markerGapSummary(const MarkerFillCounts& counts);
// The filter's setting before that: "Low-pass 6 Hz on every marker; 18
// gaps: ...", "on markers 3, 9; ...", or "No filter; ...".
std::string markerFilterSummary(const MarkerPathOptions& options, const MarkerFillCounts& counts);
