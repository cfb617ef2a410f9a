#pragma once
// How the project fills and filters its marker paths: the gap-filling
// methods in the order they are tried, the low-pass filter's cut-off, and
// the markers each applies to. Saved with the project; applied wherever the
// paths are computed, so the Marker Paths window, the exports and the batch
// see the same paths.
#include <string>
#include <vector>

enum class MarkerFillMethod {
  Spline,  // a cubic through the frames on each side, for gaps up to maxFrames
  Rigid,   // three or more other markers of the body seen on the gap's frames
  Solve,   // the marker in the solved pose of each frame
};

struct MarkerFillStep {
  MarkerFillMethod method = MarkerFillMethod::Spline;
  // Spline: the longest gap, in frames, it fills.
  int maxFrames = 10;

  bool operator==(const MarkerFillStep& o) const {
    return method == o.method && (method != MarkerFillMethod::Spline || maxFrames == o.maxFrames);
  }
};

struct MarkerPathOptions {
  // Empty: no filling.
  std::vector<MarkerFillStep> fill;
  // Markers the fill applies to; empty for every marker.
  std::vector<int> fillMarkers;
  // Cut-off in Hz; 0: no filter.
  double filterHz = 0;
  std::vector<int> filterMarkers;

  bool fills() const { return !fill.empty(); }
  bool filters() const { return filterHz > 0; }
  bool fillsMarker(int id) const { return fills() && applies(fillMarkers, id); }
  bool filtersMarker(int id) const { return filters() && applies(filterMarkers, id); }
  bool isDefault() const { return !fills() && !filters() && fillMarkers.empty() && filterMarkers.empty(); }
  bool operator==(const MarkerPathOptions& o) const {
    return fill == o.fill && fillMarkers == o.fillMarkers && filterHz == o.filterHz &&
           filterMarkers == o.filterMarkers;
  }
  bool operator!=(const MarkerPathOptions& o) const { return !(*this == o); }

 private:
  static bool applies(const std::vector<int>& ids, int id);
};

// The operator's first choice: spline up to 10 frames, then rigid body,
// then from the solve; and 6 Hz.
std::vector<MarkerFillStep> defaultMarkerFill();
constexpr double kDefaultMarkerFilterHz = 6.0;

// "spline:10,rigid,solve": methods by name, in order, a spline with its
// longest gap (1 to 100000 frames; "spline" alone is 10), each method at
// most once. False with the reason in error.
bool parseMarkerFill(const std::string& text, std::vector<MarkerFillStep>& out, std::string& error);
std::string markerFillText(const std::vector<MarkerFillStep>& steps);
// A cut-off in Hz: a finite number above 0. False with the reason in error.
bool parseMarkerFilter(const std::string& text, double& hz, std::string& error);
// Marker ids, blank-separated, each from 1.
bool parseMarkerIds(const std::string& text, std::vector<int>& out);
std::string markerIdsText(const std::vector<int>& ids);
// The method's name as the list spells it ("spline", "rigid", "solve").
const char* markerFillMethodName(MarkerFillMethod method);
