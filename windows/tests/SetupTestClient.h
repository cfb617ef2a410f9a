/*
 * Logs each report from the problem set-up window as one line, so that tests can compare the calls
 * and their order. Most reports are only logged, but markerBound also writes to the
 * ProblemSetupData shared with the window, and markerMoved keeps the position it was given. The
 * transactions passed in are not used, so nothing here posts further work.
 */
#pragma once
// A recording client of the problem set-up window, shared by the tests of
// its two halves.
#include <string>
#include <vector>

#include "setup/ProblemSetupData.h"
#include "windows/ProblemSetupWindow.h"

// Records what the window reports; binds markers as the controller will.
struct RecordingSetupClient : ProblemSetupWindow::Client {
  // Keeps a reference and no copy, so the data must outlive the client, and what markerBound
  // writes is visible to the window at once.
  explicit RecordingSetupClient(ProblemSetupData& data) : data(data) {}
  void redrawViews(Transaction&) override { log.push_back("redrawViews"); }
  void bodySelectionChanged() override { log.push_back("bodySelectionChanged"); }
  void selectedMarkerChanged(Transaction&) override { log.push_back("selectedMarkerChanged"); }
  void markerAdded(Transaction&, int id) override { log.push_back("markerAdded " + std::to_string(id)); }
  void markerDeleted(Transaction&, int id) override { log.push_back("markerDeleted " + std::to_string(id)); }
  void markersDeleted(Transaction&, const VtArray<int>& ids) override {
    // Lists the ids exactly as received, repeats included: {2, 4, 2, 99} gives "markersDeleted 2 4
    // 2 99".
    std::string line = "markersDeleted";
    for (int id : ids) line += " " + std::to_string(id);
    log.push_back(line);
  }
  void markerBound(Transaction&, int id, const VtStr& body, const VtPoint& local) override {
    // The name and the position are stored together, because the local position only has meaning
    // in the frame of that body.
    data.setRealMarkerBodyName(id, body);
    data.setBodyDefMarkerPosition(id, local);
    log.push_back("markerBound " + std::to_string(id) + " " + body.chars());
  }
  void markerMoved(Transaction&, int id, const VtPoint& local) override {
    // Holds only the latest position and leaves the data unchanged; a test reads it from moved, as
    // the log line carries just the id.
    moved = local;
    log.push_back("markerMoved " + std::to_string(id));
  }
  void problemDefinitionMappingImported() override { log.push_back("problemDefinitionMappingImported"); }
  void bodyDefinitionLoaded() override { log.push_back("bodyDefinitionLoaded"); }
  void limitsLoaded() override { log.push_back("limitsLoaded"); }
  void searchParamsLoaded() override { log.push_back("searchParamsLoaded"); }
  void importFromCaptureProject(const VhProject&) override { log.push_back("importFromCaptureProject"); }
  void problemSpecOpened(const VhProbSpecData&) override { log.push_back("problemSpecOpened"); }
  // Read from a field so that a test can change the size between calls.
  float markerSize() override { return size; }

  ProblemSetupData& data;
  float size = 0.5f;
  VtPoint moved;
  std::vector<std::string> log;
};
