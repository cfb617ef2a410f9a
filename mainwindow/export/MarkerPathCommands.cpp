/*
 * Changes either the fill or the filter in a copy of the project's path options and gathers the
 * paths with that copy, which replaces the stored options only after success, so setting one
 * leaves the other in force.
 */
#include "mainwindow/export/MarkerPathCommands.h"

namespace {

bool computeWith(MainWindow::Impl& mw, const MarkerPathOptions& options, MarkerPaths& out,
                 const ExportProgress& progress) {
  if (!gatherMarkerPaths(mw, markerPathCount(mw), out, progress, options)) return false;
  mw.markerPathOptions = options;
  return true;
}

}  // namespace

bool setMarkerFill(MainWindow::Impl& mw, const std::vector<MarkerFillStep>& methods,
                   const std::vector<int>& markers, MarkerPaths& out, const ExportProgress& progress) {
  MarkerPathOptions options = mw.markerPathOptions;
  options.fill = methods;
  options.fillMarkers = methods.empty() ? std::vector<int>() : markers;
  return computeWith(mw, options, out, progress);
}

bool setMarkerFilter(MainWindow::Impl& mw, double cutoffHz, const std::vector<int>& markers, MarkerPaths& out,
                     const ExportProgress& progress) {
  MarkerPathOptions options = mw.markerPathOptions;
  // A negative cut-off is stored as 0, and the marker list is emptied with it, so no old choice of
  // markers outlives the filter.
  options.filterHz = cutoffHz > 0 ? cutoffHz : 0;
  options.filterMarkers = cutoffHz > 0 ? markers : std::vector<int>();
  return computeWith(mw, options, out, progress);
}

std::string markerFillSummary(const MarkerFillCounts& c) { return markerGapSummary(c); }
