// Bringing the views in line with the model after it was replaced: the
// scenes' frame, the frame scale, the marks, the open dialogs and the
// tracking window's settings.
#include <cmath>

#include "app/MainWindow.h"
#include "windows/ProblemSetupWindow.h"
#include "windows/TrackingWindow.h"

// Converts the current set's frame to a time and that time to a frame of the master, since the
// scene frame counts in the master's frames. Without a master or a current set it returns false
// and leaves the scene frame and its views as they were.
bool MainWindow::Impl::_updateSceneFrame() {
  CameraSet* master = cameraSets.master;
  CameraSet* set = cameraSets.current;
  if (!master || !set) return false;
  // Nearest, not clamped: a set that starts before the master gives a scene
  // frame of 0 or below, which the steps after this treat as no data.
  const float time = set->frameToTime(set->currentFrame);
  setSceneFrame(_frameAtTime(master, 3, time));
  _sceneFrameChanged();
  return true;
}

// Reads the frame back through sceneFrame(), so setSceneFrame() must come first. The combined
// cameras move to the new frame before the cameras window and the measured positions are
// refreshed.
void MainWindow::Impl::_sceneFrameChanged() {
  setThreeDSceneFrame(sceneFrame());
  _setCombinedCamerasToSceneFrame();
  refreshCamerasWindow();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  _refreshVariablesWindow();
}

// The range starts out empty (1 to 0), so having no current camera and having a set without frames
// both end in the last branch: a fixed, insensitive scale from 0 to 1.
void MainWindow::Impl::_updateFrameScale(int frameId) {
  FrameRange range(1, 0);
  if (_hasCurrentCamera()) range = _cameraSetFrameRange(cameraSets.current);
  FrameRange view;
  bool sensitive = false;
  if (range.first < range.second) {
    VtNullable<FrameRange> viewed = _viewFrameRange();
    view = viewed.isNull() ? range : viewed.value();
    sensitive = true;
  } else if (range.first == range.second) {
    // A single frame gets a scale of nonzero length: a range of 5 to 5 becomes 5 to 6, with the
    // frame held at 5 whatever the caller passed.
    range = view = FrameRange(range.first, range.first + 1);
    frameId = range.first;
  } else {
    range = view = FrameRange(0, 1);
  }
  setFrameScaleRange(range, view, frameId);
  setFrameScaleSensitive(sensitive);
}

void MainWindow::Impl::_updateFrameScaleForCurrentFrame() {
  _updateFrameScale(cameraSets.current ? cameraSets.current->currentFrame : 0);
}

// Turns the view's times into frames of the current set, where startTime is frame 1. The result is
// rounded outward: at 50 frames per second from time 0, a view from 0.11 to 0.25 gives 6.5 and
// 13.5, hence frames 6 to 14. Null tells the caller to show the whole range.
VtNullable<MainWindow::Impl::FrameRange> MainWindow::Impl::_viewFrameRange() const {
  const CameraSet* set = cameraSets.current;
  if (!set) return VtNullable<FrameRange>();
  const FrameRange range = _cameraSetFrameRange(set);
  // In double, clamped before any conversion to int: the reset times are
  // minus and plus the largest double.
  const double first =
      std::floor((viewStartTime - double(set->startTime)) * double(set->frameRate) + 1 + 0.001);
  // The 0.001 absorbs rounding error: an end computed as 11.0004 stays 11 instead of becoming 12.
  const double last = std::ceil((viewEndTime - double(set->startTime)) * double(set->frameRate) + 1 - 0.001);
  // NaN would fail both comparisons in clamp and reach the int conversion, which is undefined for
  // it.
  if (std::isnan(first) || std::isnan(last)) return VtNullable<FrameRange>();
  auto clamp = [&range](double f) {
    if (f < range.first) return range.first;
    if (f > range.second) return range.second;
    return int(f);
  };
  const int a = clamp(first), b = clamp(last);
  if (b < a) return VtNullable<FrameRange>();
  return FrameRange(a, b);
}

void MainWindow::Impl::_setMarksToFrameRange() {
  if (!_hasCurrentCamera()) return;
  const FrameRange range = _cameraSetFrameRange(cameraSets.current);
  // An empty range leaves the marks where they are.
  if (range.second >= range.first) _setMarkFrames(range.first, range.second);
}

void MainWindow::Impl::_setMarkFrames(int first, int last) { _markTimesFromFrames(first, last); }

void MainWindow::Impl::_applyWindowOpenFlags() {
  setThreeDWindowVisible(threeDWindowWasOpen());
  setCamerasWindowVisible(camerasWindowWasOpen());
  setMarkerWindowVisible(markerWindowWasOpen());
  setVariablesWindowVisible(variablesWindowWasOpen());
  _showProblemSetupWindow(setupWindowWasOpen());
  _showTrackingWindow(trackingWindowWasOpen());
  setKeyFramesWindowVisible(keyFramesWindowWasOpen());
  setColorCubeWindowVisible(colorCubeWindowWasOpen());
}

void MainWindow::Impl::_showProblemSetupWindow(bool show) {
  ProblemSetupWindow* window = problemSetupWindow();
  if (!window) return;
  if (show)
    window->show();
  else
    window->hide();
}

// The window is created on first show; hiding never creates it. The template size is handed over
// only at creation.
void MainWindow::Impl::_showTrackingWindow(bool show) {
  TrackingWindow* window = trackingWindow();
  const bool created = window && window->isCreated();
  if (!show) {
    if (created) window->hide();
    return;
  }
  if (!created) {
    createTrackingWindow();
    window = trackingWindow();
    if (window) window->setTemplateSize(templateSize);
  }
  // The selected marker's template, then the settings.
  _showSelectedTemplate();
  if (window) window->show();
}

void MainWindow::Impl::_refreshTrackingWindowIfShown() {
  TrackingWindow* window = trackingWindow();
  if (window && window->isShown()) _refreshTrackingWindow();
}

// With no marker selected these are the general tracking settings. Otherwise a setting is filled
// in only if all selected markers agree on it, and keeps its initial value in the result if they
// differ.
MainWindow::Impl::SelectedTrackerSettings MainWindow::Impl::_selectedTrackerSettings() const {
  SelectedTrackerSettings out;
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() == 0) {
    out.maxError = trackingMaxError;
    out.normalization = trackingNormalization;
    out.adaptivePercent = trackingAdaptivePercent;
    out.searchExtension = trackingSearchExtension;
    return out;
  }
  const TrackerSettings first = _imageTrackerSettings(markers[0], cameraSets.current);
  bool sameError = true, sameNormalization = true, sameExtension = true;
  double percentSum = 0;
  for (int marker : markers) {
    const TrackerSettings s = _imageTrackerSettings(marker, cameraSets.current);
    sameError = sameError && s.maxError == first.maxError;
    sameNormalization = sameNormalization && s.normalization == first.normalization;
    sameExtension = sameExtension && s.searchExtension == first.searchExtension;
    percentSum += s.adaptivePercent;
  }
  if (sameError) out.maxError = first.maxError;
  if (sameNormalization) out.normalization = first.normalization;
  if (sameExtension) out.searchExtension = first.searchExtension;
  // The percentage is averaged even when the markers differ, with halves rounded up: 10 and 25
  // give 18.
  out.adaptivePercent = int(std::floor(0.5 + percentSum / markers.count()));
  return out;
}
