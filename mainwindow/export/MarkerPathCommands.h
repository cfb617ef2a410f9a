#pragma once
// Fill Gaps and Filter as the Marker Paths window and the batch's fill-gaps
// and filter steps run them: each sets the project's option (saved with it
// and counted by the unsaved mark) and computes the paths with it, so the
// caller can show or report what became of the gaps. Toolkit-free.
#include <vector>

#include "mainwindow/export/TakeExports.h"
#include "windows/MarkerPathsView.h"

// The fill methods in order, for the markers (empty: every marker); an
// empty method list switches filling off. False, the option kept as it
// was, when the paths cannot be computed (the reason on the chain) or the
// progress stopped it.
bool setMarkerFill(MainWindow::Impl& mw, const std::vector<MarkerFillStep>& methods,
                   const std::vector<int>& markers, MarkerPaths& out, const ExportProgress& progress);
// The low-pass cut-off in Hz (0: off) for the markers. False, the option
// kept as it was, when the cut-off is not below half the master's frame
// rate or the paths cannot be computed.
bool setMarkerFilter(MainWindow::Impl& mw, double cutoffHz, const std::vector<int>& markers, MarkerPaths& out,
                     const ExportProgress& progress);

// "18 gaps: 8 by spline, 2 by rigid body, 8 from the solve, 0 left."
std::string markerFillSummary(const MarkerFillCounts& counts);
