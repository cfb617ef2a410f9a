/*
 * Answers the marker window's questions from plain fields that a test fills in, and writes the
 * window's requests to a log, one line per call. The two sides are not connected: a weight or
 * position that the window sends is logged but not stored, so a later query still returns what the
 * test put in the table. A test sets the fields first, drives the window, then compares the log in
 * call order.
 */
#pragma once
// A marker-window client with a table of markers that records what the
// window sends.
#include <map>
#include <string>
#include <vector>

#include "windows/MarkerWindow.h"

namespace pvtest {

struct MarkerRecord {
  const char* name = nullptr;  // null: no name
  VtNullable<float> weight;
  VtNullable<VtPoint> local;
};

struct RecordingMarkerClient : MarkerWindow::Client {
  void positionedMarkers(VtArray<VtPoint>& points, VtArray<int>& ids) override {
    // The points are placeholders and only the ids carry information. Both arrays grow together,
    // so an index means the same marker in each.
    for (int id : positioned) {
      points.append(VtPoint());
      ids.append(id);
    }
  }
  void allMarkerPositions(VtArray<VtPoint>&, VtArray<int>&) override { log.push_back("allMarkerPositions"); }
  void markerIds(VtArray<int>& ids) override {
    // Ids run from 1, so 4 gives 1, 2, 3, 4 and 0 gives none.
    for (int id = 1; id <= highestGlobId; ++id) ids.append(id);
  }
  void selectMarkers(const VtArray<int>& ids) override { log.push_back("selectMarkers" + list(ids)); }
  void selectBodyOfMarker(int id) override { log.push_back("selectBodyOfMarker " + std::to_string(id)); }
  void setMarkerWeight(int id, float weight) override {
    log.push_back("setMarkerWeight " + std::to_string(id) + " " + std::to_string(weight));
  }
  void setMarkerLocal(int id, const VtPoint& p) override {
    log.push_back("setMarkerLocal " + std::to_string(id) + " " + std::to_string(p.x) + " " +
                  std::to_string(p.y) + " " + std::to_string(p.z));
  }
  // The lookup adds an empty record for an id that is not in the table, so an unknown marker reads
  // as null instead of failing. markerName uses find and adds nothing.
  VtNullable<VtPoint> markerLocal(int id) override { return markers[id].local; }
  VtNullable<float> markerWeight(int id) override { return markers[id].weight; }
  void deleteMarker(int id) override { log.push_back("deleteMarker " + std::to_string(id)); }
  void removeMarkers(const VtArray<int>& ids) override { log.push_back("removeMarkers" + list(ids)); }
  VtDArray<int> selectedMarkers() override {
    VtDArray<int> out;
    for (int id : selected) out.append(id);
    return out;
  }
  VtStr markerName(int id) override {
    auto it = markers.find(id);
    return it == markers.end() ? VtStr() : VtStr(it->second.name);
  }

  // Puts a space before each id, so {3, 7} logs as "selectMarkers 3 7" and an empty array as
  // "selectMarkers" alone.
  static std::string list(const VtArray<int>& ids) {
    std::string s;
    for (int id : ids) s += " " + std::to_string(id);
    return s;
  }

  int highestGlobId = 0;
  std::vector<int> positioned;
  std::vector<int> selected;
  std::map<int, MarkerRecord> markers;
  std::vector<std::string> log;
};

}  // namespace pvtest
