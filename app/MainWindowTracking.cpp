// The controller's marker tracking: search regions predicted from a glob's
// own motion and from the solved skeleton's, the template matched there in
// a private image of the frame, and the tracking steps built on them.
//
// A track-analyse step runs its slow parts on the worker pool with results
// identical to one marker after another: frame by frame of each camera,
// the markers are matched side by side, each against its own tracker as the
// earlier frames of the step left it (its template adapted on a copy after
// each match, the copy kept once the frame's checks keep the glob), while
// the next frames' images load; the checks, new globs and log lines follow
// in marker order.
// Hooks, the event graph and the error chain are only used by the calling
// thread; the log of a worker is kept as text and written in order.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/WorkerPool.h"
#include "setup/TrackingGeometry.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTrace.h"
#include "toolkit/math/VtReferenceFrame.h"
#include "tracking/TrackingTemplate.h"
#include "windows/TrackingWindow.h"

namespace {

::SearchRegion toGeometry(const MainWindow::Impl::SearchRegion& r) {
  ::SearchRegion g;
  g.x = r.x;
  g.y = r.y;
  g.radius = r.radius;
  g.weight = r.one;
  g.maxError = r.maxError;
  return g;
}

MainWindow::Impl::SearchRegion fromGeometry(const ::SearchRegion& g) {
  MainWindow::Impl::SearchRegion r;
  r.x = g.x;
  r.y = g.y;
  r.radius = g.radius;
  r.one = g.weight;
  r.maxError = g.maxError;
  return r;
}

// The error that ends every load job's report: its messages as lines.
std::string takeReportsSince(const VtExceptionHandler::Entry* mark) {
  std::ostringstream out;
  VtGlobalExceptionHandler().printAndClearSince(mark, out);
  return out.str();
}

// A template of the tracker as the tracking window shows it.
PackedImage templatePicture(const FloatImage& image) {
  PackedImage out;
  out.resize(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const FloatPixel& p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
      out.pixels[size_t(y) * size_t(image.width) + size_t(x)] = packPixel(
          packFloatChannel(p.r), packFloatChannel(p.g), packFloatChannel(p.b), packFloatChannel(p.a));
    }
  return out;
}

}  // namespace

// ---- Images and conversions ----

MainWindow::Impl::ImageView MainWindow::Impl::_currentImageView() const {
  ImageView v;
  if (const CameraSet* set = cameraSets.current) {
    v.pixels = set->image;
    v.width = set->imageBufferWidth;
    v.height = set->imageBufferHeight;
  }
  return v;
}

VtPoint2D MainWindow::Impl::_referenceToView(const VtPoint2D& reference, const ImageView& image,
                                             const CameraSet* set, int cameraIndex) const {
  if (image.width <= 0 || image.height <= 0) return reference;
  VtPoint2D out;
  VtReferenceToImage(reference.x, reference.y, image.width, image.height,
                     set ? set->cameraK(cameraIndex) : 0.0f, out.x, out.y);
  return out;
}

VtPoint2D MainWindow::Impl::_viewToReference(const VtPoint2D& pixel, const ImageView& image,
                                             const CameraSet* set, int cameraIndex) const {
  if (image.width <= 0 || image.height <= 0) return pixel;
  VtPoint2D out;
  VtImageToReference(pixel.x, pixel.y, image.width, image.height, set ? set->cameraK(cameraIndex) : 0.0f,
                     out.x, out.y);
  return out;
}

WorkerPool& MainWindow::Impl::_workerPool() {
  const int wanted = trackingWorkers > 0 ? trackingWorkers : WorkerPool::coreCount();
  if (!workerPool || workerPool->workers() != wanted) workerPool.reset(new WorkerPool(wanted));
  return *workerPool;
}

// ---- Matching ----

namespace {

bool matchWith(ImageTracker* tracker, int mode, const MainWindow::Impl::SearchRegion& region, int markerId,
               const MainWindow::Impl::ImageView& image, std::ostream& log, VtPoint2D& position,
               float& error) {
  if (!tracker || !tracker->hasTemplate) {
    log << "Marker " << markerId << " has no tracking template.\n";
    return false;
  }
  SearchRequest request;
  request.x = region.x;
  request.y = region.y;
  request.radius = region.radius;
  request.weight1 = region.one;
  request.weight2 = region.maxError;
  const SearchResult r = tracker->track(mode, image.width, image.height, image.pixels, request);
  error = r.error;
  if (!(r.error < region.maxError)) {
    log << "Error is too high: " << r.error << "\n";
    return false;
  }
  position = VtPoint2D(r.x, r.y);
  error = r.error;
  return true;
}

}  // namespace

bool MainWindow::Impl::_matchTemplate(const SearchRegion& region, int markerId, const CameraSet* set,
                                      const ImageView& image, std::ostream& log, VtPoint2D& position,
                                      float& error) const {
  return matchWith(_imageTrackerIn(markerId, set), _imageTrackerSettings(markerId, set).normalization, region,
                   markerId, image, log, position, error);
}

MainWindow::Impl::TrackResult MainWindow::Impl::_trackMarker(const SearchRegion& region, int markerId,
                                                             const CameraSet* set, int cameraIndex,
                                                             const ImageView& image,
                                                             std::ostream& log) const {
  return _trackMarker(region, _imageTrackerIn(markerId, set), markerId, set, cameraIndex, image, log);
}

MainWindow::Impl::TrackResult MainWindow::Impl::_trackMarker(const SearchRegion& region,
                                                             ImageTracker* tracker, int markerId,
                                                             const CameraSet* set, int cameraIndex,
                                                             const ImageView& image,
                                                             std::ostream& log) const {
  TrackResult out;
  VtPoint2D pixel;
  float error = FLT_MAX;
  out.maxError = region.maxError;
  const bool matched = matchWith(tracker, _imageTrackerSettings(markerId, set).normalization, region,
                                 markerId, image, log, pixel, error);
  out.error = error;
  if (!matched) return out;
  if (tracker->reachesEdge(ImagePoint{pixel.x, pixel.y}, image.width, image.height)) {
    log << "The template reaches the picture's edge.\n";
    out.atEdge = true;
    return out;
  }
  out.position = _viewToReference(pixel, image, set, cameraIndex);
  out.relativeError = error / region.maxError;
  return out;
}

// ---- Prediction ----

VtNullable<MainWindow::Impl::SearchRegion> MainWindow::Impl::_predictFromGlobDisplacement(
    int markerId, int step, int frame, CameraSet* set, int cameraIndex, const ImageView& image) {
  GlobDisplacement d;
  if (!_globDisplacement(frame, step, markerId, set, cameraIndex, d)) return VtNullable<SearchRegion>();
  const VtPoint2D predicted =
      _referenceToView(VtPoint2D(d.predictedX, d.predictedY), image, set, cameraIndex);
  const VtPoint2D current = _referenceToView(VtPoint2D(d.currentX, d.currentY), image, set, cameraIndex);
  const float distance = std::hypot(predicted.x - current.x, predicted.y - current.y);
  const float radius = distance + float(_searchExtension(markerId, set));
  return _makeTrackTarget(predicted.x, predicted.y, markerId, set, radius);
}

VtNullable<MainWindow::Impl::SearchRegion> MainWindow::Impl::_predictFromMotion(
    const MarkerMotion& motion, int index, const CameraSet* set, int cameraIndex, int target,
    const ImageView& image) const {
  if (motion.isNull || index < 0 || index >= motion.ids.count()) return VtNullable<SearchRegion>();
  const VhCalibration& calibration = cameraSets.combined.merged;
  const int camera = _globalCameraNumber(set, cameraIndex) - 1;
  // A camera the calibration lacks has no projection: no 3-D region.
  if (camera < 0 || camera >= calibration.cameraCount() || !calibration.isCameraValid(camera))
    return VtNullable<SearchRegion>();
  const float dt = float(double(set->frameToTime(target)) - motion.t0);
  const VtPoint& p = motion.positions[index];
  const VtPoint& v = motion.velocities[index];
  const VtPoint d(v.x * dt, v.y * dt, v.z * dt);
  const VtPoint predicted(p.x + d.x, p.y + d.y, p.z + d.z);
  float rx = 0, ry = 0;
  set->referencePoint(calibration, camera, cameraIndex, predicted, rx, ry);
  const int w = image.width > 0 ? image.width : set->imageWidth;
  const int h = image.height > 0 ? image.height : set->imageHeight;
  float px = rx, py = ry;
  if (w > 0 && h > 0) {
    VtReferenceToImage(rx, ry, w, h, set->cameraK(cameraIndex), px, py);
    px += float(w) * set->placementOffset[0] / 2;
    py += float(h) * set->placementOffset[1] / 2;
  }
  // The displacement in pixels, by the larger of the image's scales there.
  VtCoordSystem matrix;
  calibration.cameraMatrix(matrix, camera);
  float sx = 0, sy = 0;
  imageScaleAt(dltImageProjection(matrix), predicted, sx, sy);
  sx *= float(w) / 512.0f;
  sy *= float(h) / 440.0f;
  float scale = std::max(sx, sy);
  if (!std::isfinite(scale)) scale = 0;
  const float moved = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * scale;
  const int markerId = motion.ids[index];
  return _makeTrackTarget(px, py, markerId, set, moved + float(_searchExtension(markerId, set)));
}

VtNullable<MainWindow::Impl::SearchRegion> MainWindow::Impl::_predictSearchRegion(const MarkerMotion& motion,
                                                                                  int index, int step,
                                                                                  CameraSet* set,
                                                                                  int cameraIndex, int from,
                                                                                  const ImageView& image) {
  const int markerId = motion.ids[index];
  const VtNullable<SearchRegion> flat =
      _predictFromGlobDisplacement(markerId, step, from, set, cameraIndex, image);
  const VtNullable<SearchRegion> solid =
      _predictFromMotion(motion, index, set, cameraIndex, from + step, image);
  if (flat.isNull()) return solid;
  if (solid.isNull()) return flat;
  const ::SearchRegion merged = blendSearchRegions(toGeometry(flat.value()), toGeometry(solid.value()), 0.5f);
  if (!(merged.radius > 0)) return VtNullable<SearchRegion>();
  return fromGeometry(merged);
}

MainWindow::Impl::MarkerMotion MainWindow::Impl::_markerMotion(int frame, int step,
                                                               const VtDArray<int>& markers) {
  MarkerMotion out;
  out.step = step;
  const CameraSet* master = cameraSets.master ? cameraSets.master : cameraSets.current;
  if (!master || !setAnalyzeManagerFromMotion(frame)) return out;
  out.isNull = false;
  out.ids = markers;
  out.t0 = master->frameToTime(frame);
  out.positions = _markerPositionsOfIds(frame, markers);
  out.velocities.setCount(markers.count());
  for (VtPoint& v : out.velocities) v = VtPoint(0, 0, 0);
  if (setAnalyzeManagerFromMotion(frame - step)) {
    const VtDArray<VtPoint> before = _markerPositionsOfIds(frame - step, markers);
    const double dt = out.t0 - double(master->frameToTime(frame - step));
    if (dt != 0)
      for (int i = 0; i < markers.count(); ++i) {
        const VtPoint& a = out.positions[i];
        const VtPoint& b = before[i];
        out.velocities[i] =
            VtPoint(float((a.x - b.x) / dt), float((a.y - b.y) / dt), float((a.z - b.z) / dt));
      }
    // The analysis manager goes back to the frame the step starts from.
    setAnalyzeManagerFromMotion(frame);
  }
  return out;
}

VtDArray<VtPoint> MainWindow::Impl::_markerPositionsOfIds(int frame, const VtDArray<int>& markers) {
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  markerPositions(frame, points, ids);
  VtDArray<VtPoint> out;
  out.setCount(markers.count());
  for (int i = 0; i < markers.count(); ++i) {
    out[i] = VtPoint(0, 0, 0);
    for (int j = 0; j < ids.count() && j < points.count(); ++j)
      if (ids[j] == markers[i]) {
        out[i] = points[j];
        break;
      }
  }
  return out;
}

// ---- Templates ----

bool MainWindow::Impl::_adaptTemplate(int markerId, CameraSet* set, int cameraIndex,
                                      const VtPoint2D& reference, const ImageView& image, VtPoint2D& pixel) {
  ImageTracker* tracker = _imageTrackerIn(markerId, set);
  return tracker && _adaptTemplate(*tracker, set, cameraIndex, reference, image, pixel);
}

bool MainWindow::Impl::_adaptTemplate(ImageTracker& tracker, const CameraSet* set, int cameraIndex,
                                      const VtPoint2D& reference, const ImageView& image,
                                      VtPoint2D& pixel) const {
  if (!tracker.hasTemplate) return false;
  pixel = _referenceToView(reference, image, set, cameraIndex);
  const TemplateParameters p = _templateParameters(&tracker);
  tracker.adaptTemplate(p.normalization, p.size, p.adaptiveFraction, image.width, image.height, image.pixels,
                        ImagePoint{pixel.x, pixel.y});
  return true;
}

void MainWindow::Impl::_updateTemplate(int markerId, CameraSet* set, int cameraIndex,
                                       const VtPoint2D& reference, const ImageView& image) {
  VtPoint2D pixel;
  // The adaptation gives nothing to report but that it happened.
  if (_adaptTemplate(markerId, set, cameraIndex, reference, image, pixel))
    trackerMatched(_imageTrackerIn(markerId, set), 1, pixel, 0.0f);
}

void MainWindow::Impl::_placeTemplateAtGlob(int glob, bool& placed) {
  if (!_hasCurrentCamera()) return;
  const int id = _globIdOf(glob);
  if (id < 1) return;
  ImageTracker* tracker = _imageTracker(id);
  if (!tracker || !tracker->hasTemplate) return;
  float x = 0, y = 0;
  if (!_globPosition(glob, x, y)) return;
  const ImageView image = _currentImageView();
  const CameraSet* set = cameraSets.current;
  const VtPoint2D pixel = _referenceToView(VtPoint2D(x, y), image, set, set->currentCamera);
  const int mode = _imageTrackerSettings(id, set).normalization;
  const ImagePoint at{pixel.x, pixel.y};
  const float score = tracker->scoreAt(mode, image.width, image.height, image.pixels, at);
  const float error = tracker->placeAt(mode, image.width, image.height, image.pixels, at);
  templateScored(id, score);
  trackerMatched(tracker, 1, pixel, error);
  placed = true;
}

void MainWindow::Impl::_setTemplatesFromCurrentImage(const VtDArray<int>& markers) {
  _makeTrackingTemplates(markers, TemplateMaking::Fresh);
}

void MainWindow::Impl::_makeTrackingTemplates(const VtDArray<int>& markers, TemplateMaking how) {
  if (!_hasCurrentCamera()) return;
  CameraSet* set = cameraSets.current;
  const ImageView image = _currentImageView();
  // Grabbing from no image would drop the template the marker has.
  if (!image.pixels) return;
  int made = 0, widths = 0;
  for (int id : markers) {
    const int glob = _globWithId(id);
    float x = 0, y = 0;
    if (glob < 0 || !_globPosition(glob, x, y)) continue;
    const auto found = set->imageTrackers.find(id);
    const bool hasTemplate = found != set->imageTrackers.end() && found->second.hasTemplate;
    bool grab = true;
    if (how == TemplateMaking::Again)
      grab = hasTemplate;
    else if (how == TemplateMaking::OnSelection)
      grab = _setsTemplateWhenSelected(id, set);
    if (!grab) {
      if (how == TemplateMaking::OnSelection && hasTemplate) {
        bool placed = false;
        _placeTemplateAtGlob(glob, placed);
      }
      continue;
    }
    const VtPoint2D pixel = _referenceToView(VtPoint2D(x, y), image, set, set->currentCamera);
    // A new tracker follows the defaults until told otherwise.
    ImageTracker& tracker = set->imageTrackers[id];
    const int mode = _imageTrackerSettings(id, set).normalization;
    tracker.grabTemplate(mode, templateSize, image.width, image.height, image.pixels,
                         ImagePoint{pixel.x, pixel.y});
    if (tracker.hasTemplate) {
      ++made;
      widths += tracker.templateImage.width;  // the interior, without the two-pixel margin
    }
  }
  if (made == 0) return;
  // The scale shows the size the templates came out at.
  if (TrackingWindow* window = trackingWindow())
    window->setTemplateSize(int(std::floor(0.5 + double(widths) / made)));
}

void MainWindow::Impl::_prepareSelectedTemplates() {
  if (!_hasCurrentCamera()) return;
  const SelectedTrackerSettings s = _selectedTrackerSettings();
  if (!s.normalization.isNull()) trackingNormalization = s.normalization.value();
  _makeTrackingTemplates(_selectedMarkers(), TemplateMaking::OnSelection);
}

ImageTracker* MainWindow::Impl::_selectedMarkerTracker() const {
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() != 1 || !cameraSets.current) return nullptr;
  return _imageTracker(markers[0]);
}

void MainWindow::Impl::_showSelectedTemplate() {
  TrackingWindow* window = trackingWindow();
  if (!window) return;
  const ImageTracker* tracker = _selectedMarkerTracker();
  if (tracker && tracker->hasTemplate)
    window->setTemplate(templatePicture(tracker->templateImage),
                        VtPoint2D(tracker->hotSpot.x, tracker->hotSpot.y));
  else
    window->clearTemplate();
  _refreshTrackingWindow();
}

void MainWindow::Impl::_showTrackedPatch() {
  TrackingWindow* window = trackingWindow();
  if (!window || !window->isShown() || !_hasCurrentCamera()) return;
  const ImageTracker* tracker = _selectedMarkerTracker();
  const ImageView image = _currentImageView();
  if (!tracker || !tracker->hasTemplate || !image.pixels) return;
  CameraSet* set = cameraSets.current;
  const int id = _selectedMarkers()[0];
  const VtNullable<VtPoint2D> at = _globPositionWithId(id, set->currentFrame, set->currentCamera, set);
  if (at.isNull()) return;
  const VtPoint2D pixel = _referenceToView(at.value(), image, set, set->currentCamera);
  TrackingTemplate t;
  tracker->toTemplate(t);
  ScanImage patch;
  const PackedImage frame =
      PackedImage::borrow(image.width, image.height, const_cast<uint32_t*>(image.pixels));
  t.renderCurrent(_imageTrackerSettings(id, set).normalization, patch, frame, ImagePoint{pixel.x, pixel.y});
  window->setCurrentImage(patch);
  window->flushRedraws();
}

void MainWindow::Impl::_previewTemplateAtPointer(const VtPoint2D& pointer) {
  TrackingWindow* window = trackingWindow();
  if (!window) return;
  const ImageView image = _currentImageView();
  ImageTracker* tracker = _selectedMarkerTracker();
  if (image.pixels && tracker && tracker->hasTemplate) {
    const VtDArray<int> markers = _selectedMarkers();
    TrackingTemplate t;
    tracker->toTemplate(t);
    ScanImage patch;
    const PackedImage frame =
        PackedImage::borrow(image.width, image.height, const_cast<uint32_t*>(image.pixels));
    t.renderCurrent(_imageTrackerSettings(markers[0], cameraSets.current).normalization, patch, frame,
                    ImagePoint{pointer.x, pointer.y});
    window->setCurrentImage(patch);
  } else {
    window->clearCurrentImage();
  }
  window->flushRedraws();
}

void MainWindow::Impl::_showTrackerDefaultsState() {
  TrackingWindow* window = trackingWindow();
  if (!window) return;
  const VtDArray<int> markers = _selectedMarkers();
  int state = 2;
  if (cameraSets.current && markers.count() > 0) {
    for (int i = 0; i < markers.count(); ++i) {
      const ImageTracker* t = _imageTracker(markers[i]);
      const int value = !t || t->usesDefaultSettings ? 1 : 0;
      if (i == 0)
        state = value;
      else if (value != state)
        state = 2;
      if (state == 2) break;
    }
  }
  window->showAutoSetMode(state);
}

// ---- Tracking one glob ----

int MainWindow::Impl::_trackGlob(const SearchRegion& given, int markerId, bool replace, TrackResult* result) {
  if (!_hasCurrentCamera()) return -1;
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  const SearchRegion region = _makeTrackTarget(given.x, given.y, markerId, set, given.radius);
  const TrackResult r = _trackMarker(region, markerId, set, camera, _currentImageView(), std::cerr);
  if (result) *result = r;
  return _keepTrackedGlob(markerId, replace, r);
}

MainWindow::Impl::GlobMatches MainWindow::Impl::_trackGlobMatches(const std::vector<SearchRegion>& regions,
                                                                  const std::vector<int>& markerIds,
                                                                  std::ostream& log) {
  GlobMatches out;
  out.results.resize(regions.size());
  out.adapted.resize(regions.size());
  out.isAdapted.assign(regions.size(), 0);
  out.adaptedAt.resize(regions.size());
  if (!_hasCurrentCamera()) return out;
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  const ImageView image = _currentImageView();
  std::vector<std::string> lines(regions.size());
  std::vector<SearchRegion> targets;
  std::vector<const ImageTracker*> trackers;
  for (size_t k = 0; k < regions.size(); ++k) {
    targets.push_back(_makeTrackTarget(regions[k].x, regions[k].y, markerIds[k], set, regions[k].radius));
    trackers.push_back(_imageTrackerIn(markerIds[k], set));
  }
  _workerPool().run(int(regions.size()), [&](int t) {
    const size_t k = size_t(t);
    std::ostringstream markerLog;
    const TrackResult r = _trackMarker(targets[k], markerIds[k], set, camera, image, markerLog);
    out.results[k] = r;
    lines[k] = markerLog.str();
    if (r.relativeError >= 1 || !trackers[k]) return;
    out.adapted[k] = *trackers[k];
    out.isAdapted[k] = _adaptTemplate(out.adapted[k], set, camera, r.position, image, out.adaptedAt[k]);
  });
  for (const std::string& l : lines) log << l;
  return out;
}

int MainWindow::Impl::_keepTrackedGlob(int markerId, bool replace, const TrackResult& r, bool adapt) {
  if (!_hasCurrentCamera()) return -1;
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  const int frame = set->currentFrame;
  if (r.relativeError >= 1) return -1;
  if (replace) {
    const int old = _globWithId(markerId);
    if (old >= 0) {
      VtDArray<int> gone;
      gone.append(old);
      _deleteGlobs(gone, frame, set, camera + 1);
    }
  }
  const int glob = _addTrackedGlob(r.position, markerId, set, camera, frame, _currentImageView());
  if (glob < 0) return -1;
  if (!adapt) return glob;
  _updateTemplate(markerId, set, camera, r.position, _currentImageView());
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() == 1 && markers[0] == markerId) _showSelectedTemplate();
  return glob;
}

bool MainWindow::Impl::_templateReachesEdge(int markerId, const CameraSet* set, const VtPoint2D& pixel,
                                            const ImageView& image) const {
  const ImageTracker* tracker = _imageTrackerIn(markerId, set);
  return tracker && tracker->reachesEdge(ImagePoint{pixel.x, pixel.y}, image.width, image.height);
}

int MainWindow::Impl::_unidentifiedGlobAt(const VtPoint2D& reference, const CameraSet* set, int cameraIndex,
                                          int frame, const ImageView& image) const {
  const VhRDCamera* globs = _rawDataCameraAt(frame, cameraIndex + 1, set);
  if (!globs) return -1;
  const VhGIDFrameCam* record = _globIdRecord(frame, cameraIndex + 1, set);
  const VtPoint2D at = _referenceToView(reference, image, set, cameraIndex);
  int nearest = -1;
  float best = 0;
  for (int g = 0; g < globs->globs.count(); ++g) {
    if (record && g < record->ids.count() && record->ids[g] != 0) continue;
    const VhRDGlob& glob = globs->globs[g];
    const VtPoint2D p = _referenceToView(VtPoint2D(glob.x, glob.y), image, set, cameraIndex);
    const float d = std::hypot(p.x - at.x, p.y - at.y);
    // The blob's radius from its area; a glob of one pixel still has one.
    const float radius = std::max(1.0f, std::sqrt(float(std::max(glob.pixels, 0)) / float(M_PI)));
    if (d <= radius && (nearest < 0 || d < best)) {
      nearest = g;
      best = d;
    }
  }
  return nearest;
}

int MainWindow::Impl::_addTrackedGlob(const VtPoint2D& reference, int markerId, CameraSet* set,
                                      int cameraIndex, int frame, const ImageView& image) {
  const int found = _unidentifiedGlobAt(reference, set, cameraIndex, frame, image);
  if (found >= 0) {
    VtDArray<int> gone;
    gone.append(found);
    _deleteGlobs(gone, frame, set, cameraIndex + 1);
  }
  const int glob = _addGlob(reference, set, cameraIndex + 1, frame);
  if (glob < 0) return -1;
  _setGlobId(glob, markerId, set, cameraIndex, frame);
  return glob;
}

void MainWindow::Impl::_keepAdaptedTemplates(GlobMatches& matches, const std::vector<int>& markerIds,
                                             const std::vector<size_t>& kept) {
  if (!_hasCurrentCamera() || kept.empty()) return;
  CameraSet* set = cameraSets.current;
  bool selectedKept = false;
  const VtDArray<int> markers = _selectedMarkers();
  for (size_t k : kept) {
    ImageTracker* tracker = _imageTrackerIn(markerIds[k], set);
    if (!tracker || !matches.isAdapted[k]) continue;
    std::swap(*tracker, matches.adapted[k]);
    // As _updateTemplate reports an adaptation.
    trackerMatched(tracker, 1, matches.adaptedAt[k], 0.0f);
    selectedKept |= markers.count() == 1 && markers[0] == markerIds[k];
  }
  if (selectedKept) _showSelectedTemplate();
}

// ---- Track ranges ----

bool MainWindow::Impl::_frameInTrackRange(int frame, bool toMark) {
  int first = 0, last = 0;
  frameScaleRange(first, last);
  if (frame < first || frame > last) return false;
  if (!toMark) return true;
  const VtNullable<FrameRange> marks = _markedFrameRange();
  if (marks.isNull()) return false;
  return frame >= marks.value().first && frame <= marks.value().second;
}

bool MainWindow::Impl::_hasGlobsToKeep(int step, bool analyse) {
  if (!cameraSets.current) return false;
  const double markTime = step > 0 ? lastMarkTime : firstMarkTime;
  // A mark still at its default has nothing to scan.
  if (markTime == kNoMark || markTime == -kNoMark) return false;
  const int direction = step > 0 ? 1 : 2;
  if (!analyse) {
    if (!_hasCurrentCamera()) return false;
    CameraSet* set = cameraSets.current;
    const VtDArray<int> ids = _selectedGlobIds();
    const int end = set->frameAtTime(direction, float(markTime));
    const FrameRange range = _cameraSetFrameRange(set);
    for (int f = set->currentFrame + step; (end - f) * step >= 0; f += step) {
      if (f < range.first || f > range.second) break;
      for (int id : ids)
        if (_globIndexWithId(id, f, set->currentCamera + 1, set) >= 0) return true;
    }
    return false;
  }
  const CameraSet* master = cameraSets.master ? cameraSets.master : cameraSets.current;
  const float sceneTime = master->frameToTime(sceneFrame());
  if ((markTime - sceneTime) * step <= 0) return false;
  const VtDArray<int> markers = _selectedMarkers();
  for (CameraSet* set : cameraSets.sets) {
    const FrameRange range = _cameraSetFrameRange(set);
    const int from = set->frameAtTime(direction, sceneTime);
    const int to = set->frameAtTime(direction, float(markTime));
    for (int f = from + step; (to - f) * step >= 0; f += step) {
      if (f < range.first || f > range.second) continue;
      for (int c = 0; c < set->cameraCount(); ++c)
        for (int m : markers)
          if (_globIndexWithId(m, f, c + 1, set) >= 0) return true;
    }
  }
  return false;
}

// ---- The track-analyse step ----

void MainWindow::Impl::_dropCloseGlobs(const VtDArray<int>& ids, std::vector<TrackResult>& results,
                                       const ImageView& image, const CameraSet* set, int cameraIndex,
                                       std::ostream& log) const {
  // Each position in pixels once, not once per pair.
  std::vector<VtPoint2D> pixels(results.size());
  for (size_t i = 0; i < results.size(); ++i)
    pixels[i] = _referenceToView(results[i].position, image, set, cameraIndex);
  for (size_t i = 0; i < results.size(); ++i)
    for (size_t j = i + 1; j < results.size(); ++j) {
      TrackResult& a = results[i];
      TrackResult& b = results[j];
      if (!(a.relativeError < 1) || !(b.relativeError < 1)) continue;
      const float d = std::hypot(pixels[i].x - pixels[j].x, pixels[i].y - pixels[j].y);
      if (!(d < 5)) continue;
      const int idA = ids[int(i)], idB = ids[int(j)];
      log << "Globs for markers " << idA << " and " << idB << " are too close together: " << d << " pixels.\n"
          << "Relative error for glob " << idA << " = " << a.relativeError << "\n"
          << "Relative error for glob " << idB << " = " << b.relativeError << "\n";
      // On equal errors the first of the pair goes.
      const bool dropB = b.relativeError > a.relativeError;
      (dropB ? b : a).relativeError = 2;
      log << "Keeping " << (dropB ? idA : idB) << "\n";
    }
}

namespace {

// One camera of the step and its visits.
struct CameraStep {
  CameraSet* set = nullptr;
  int camera = 0;
  size_t firstVisit = 0, endVisit = 0;
};

struct LoadResult {
  FrameLoadJob job;
  WorkingImage image;
  std::string report;  // what the load reported, as lines
  int task = -1;       // its task, once added
};

// What one marker does at one visited frame, on cache lines of its own: the
// step's thread fills in the next marker while a worker writes this one.
struct alignas(64) MarkerWork {
  int id = 0;
  bool searches = false;      // with a search region: the match runs
  bool spareAdapted = false;  // found: a copy of its tracker adapted
  bool adapts = false;        // found and kept: the adapted copy becomes its tracker
  bool adapted = false;
  int matchTask = -1, adaptTask = -1;
  MainWindow::Impl::SearchRegion region;
  MainWindow::Impl::TrackResult result;
  std::string lines;  // its log lines, those of the match written by the match's task
  VtPoint2D adaptedAt;
};

// One frame of one camera that the step visits.
struct Visit {
  CameraSet* set = nullptr;
  int camera = 0;
  int target = 0;
  int load = -1;  // the load of its image, or none
  MainWindow::Impl::ImageView image;
  std::vector<MarkerWork> work;
  int firstTask = 0, endTask = 0;            // its markers' matches
  int firstAdaptTask = 0, endAdaptTask = 0;  // and their adaptations
};

// A task of the step: a frame's load; a marker's match at a visit, after
// the adaptation of the visit before is kept (either may be missing); or
// the adaptation of a copy of its tracker after its match.
struct StepTask {
  int load = -1;
  int marker = -1;
  int keepVisit = -1;
  int matchVisit = -1;
  int adaptVisit = -1;
};

}  // namespace

bool MainWindow::Impl::_trackAnalyze(int step, bool toMark) {
  const int cur = sceneFrame();
  const int next = cur + step;
  const CameraSet* master = cameraSets.master ? cameraSets.master : cameraSets.current;
  if (!master) return false;
  const double t0 = master->frameToTime(cur);
  const double t1 = master->frameToTime(next);
  if (toMark && !(t1 >= firstMarkTime && t1 <= lastMarkTime)) {
    std::cerr << "_trackAnalyze: frame " << next << " out of range\n";
    return false;
  }
  const VtDArray<int> markers = _selectedMarkers();
  if (markers.count() == 0) {
    std::cerr << "No markers are selected\n";
    return false;
  }
  const MarkerMotion motion = _markerMotion(cur, step, markers);
  if (motion.isNull) {
    std::cerr << "No motion for current frame.\n";
    _reloadAnalysisFrame();
    return false;
  }
  const int direction = step > 0 ? 1 : 2;
  const size_t markerCount = size_t(markers.count());

  // Which frames of which cameras the step visits, and which of them need
  // their image: a frame needs one when some marker will be matched there.
  std::vector<CameraStep> cameras;
  std::vector<Visit> visits;
  std::vector<LoadResult> loads;
  for (CameraSet* set : cameraSets.sets) {
    const FrameRange range = _cameraSetFrameRange(set);
    if (range.first > range.second) continue;
    // Clamped into the set's range on both ends, so that a set starting
    // late or ending early gives an empty walk instead of an endless one.
    const int a = std::clamp(set->frameAtTime(direction, float(t0)), range.first, range.second);
    const int b = std::clamp(set->frameAtTime(direction, float(t1)), range.first, range.second);
    for (int c = 0; c < set->cameraCount(); ++c) {
      CameraStep cs;
      cs.set = set;
      cs.camera = c;
      cs.firstVisit = visits.size();
      for (int f = a; (b - f) * step > 0; f += step) {
        Visit v;
        v.set = set;
        v.camera = c;
        v.target = f + step;
        v.work.resize(markerCount);
        bool needs = false;
        for (int m : markers) {
          const bool hasGlob = _globIndexWithId(m, v.target, c + 1, set) >= 0;
          if ((!hasGlob || trackReplace) && _hasTemplate(m, set)) needs = true;
        }
        if (needs) {
          v.load = int(loads.size());
          loads.emplace_back();
          loads.back().job = _frameLoadJob(v.target, set, c);
        }
        visits.push_back(std::move(v));
      }
      cs.endVisit = visits.size();
      cameras.push_back(cs);
    }
  }

  // The step is one batch that this thread feeds visit by visit. The images
  // load as many frames ahead as there are workers, the first ones side by
  // side. A marker's match is added as soon as its search region is known,
  // so that the workers start on a visit while its regions are still being
  // worked out; it first keeps the marker's adaptation at the visit before,
  // so that every match sees its tracker as the visits before left it.
  // What needs a visit's results as a whole (the checks, the new globs, the
  // log) stays on this thread, in order.
  std::vector<StepTask> tasks(loads.size() + 2 * visits.size() * markerCount);
  auto load = [&](int i) {
    LoadResult& l = loads[size_t(i)];
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    runFrameLoad(l.job, l.image);
    l.report = takeReportsSince(mark);
  };
  // A marker's template adapts on a copy of its tracker as soon as its
  // match is done, beside the other markers' matches; the copy becomes
  // the tracker before the marker's next match once the visit's checks have
  // kept the glob, and is dropped otherwise.
  struct alignas(64) Spare {
    ImageTracker tracker;  // on cache lines of its own, as the markers' work
  };
  std::vector<Spare> spares(markerCount);
  WorkerPool::Batch* running = nullptr;
  auto keep = [&](const Visit& v, size_t i) {
    MarkerWork& w = visits[size_t(&v - visits.data())].work[i];
    if (!w.spareAdapted) return;
    std::swap(*_imageTrackerIn(w.id, v.set), spares[i].tracker);
    w.adapted = true;
  };
  const std::function<void(int)> runTask = [&](int t) {
    const StepTask& k = tasks[size_t(t)];
    if (k.load >= 0) {
      load(k.load);
      return;
    }
    if (k.keepVisit >= 0) {
      // The copy is the marker's: its adaptation at the visit before ends first.
      const Visit& v = visits[size_t(k.keepVisit)];
      const MarkerWork& w = v.work[size_t(k.marker)];
      running->await(w.adaptTask);
      if (w.adapts) keep(v, size_t(k.marker));
    }
    if (k.matchVisit >= 0) {
      const Visit& v = visits[size_t(k.matchVisit)];
      MarkerWork& w = visits[size_t(k.matchVisit)].work[size_t(k.marker)];
      std::ostringstream log;
      log << "  Finding glob for marker " << w.id << ": ";
      w.result = _trackMarker(w.region, w.id, v.set, v.camera, v.image, log);
      if (w.result.relativeError < 1)
        log << "found at GlobPos(" << w.result.position.x << "," << w.result.position.y << ")\n";
      w.lines += log.str();
    }
    if (k.adaptVisit >= 0) {
      const Visit& v = visits[size_t(k.adaptVisit)];
      MarkerWork& w = visits[size_t(k.adaptVisit)].work[size_t(k.marker)];
      running->await(w.matchTask);
      // Not found: no glob, and so no adaptation, whatever the checks say.
      if (!(w.result.relativeError < 1)) return;
      const ImageTracker* tracker = _imageTrackerIn(w.id, v.set);
      if (!tracker) return;
      ImageTracker& spare = spares[size_t(k.marker)].tracker;
      spare = *tracker;
      w.spareAdapted = _adaptTemplate(spare, v.set, v.camera, w.result.position, v.image, w.adaptedAt);
    }
  };
  // The adaptations the tasks of a visit ran, reported in marker order.
  auto adapted = [&](const Visit& v) {
    for (const MarkerWork& w : v.work)
      if (w.adapts && w.adapted) trackerMatched(_imageTrackerIn(w.id, v.set), 1, w.adaptedAt, 0.0f);
  };
  {
    WorkerPool& pool = _workerPool();
    WorkerPool::Batch batch(pool, runTask, int(tasks.size()));
    running = &batch;
    auto addTask = [&](const StepTask& k) {
      tasks[size_t(batch.added())] = k;
      return batch.add();
    };
    const size_t ahead = size_t(pool.workers());
    size_t loadsAdded = 0;  // the visits whose loads are added
    auto addLoads = [&](size_t end) {
      for (; loadsAdded < visits.size() && loadsAdded < end; ++loadsAdded)
        if (visits[loadsAdded].load >= 0) {
          StepTask k;
          k.load = visits[loadsAdded].load;
          loads[size_t(k.load)].task = addTask(k);
        }
    };
    addLoads(ahead);

    Visit* previous = nullptr;  // whose adaptations the next tasks keep
    auto previousDone = [&] {
      if (!previous) return;
      batch.finish(previous->firstAdaptTask, previous->endAdaptTask);
      adapted(*previous);
      if (previous->load >= 0) loads[size_t(previous->load)].image.reset();
    };
    for (const CameraStep& cs : cameras) {
      VtTrace() << "_trackAnalyze: Switching to camera set " << cs.set->name.chars() << " camera "
                << cs.camera + 1 << "\n";
      for (size_t vi = cs.firstVisit; vi < cs.endVisit; ++vi) {
        Visit& v = visits[vi];
        if (v.load >= 0) {
          LoadResult& l = loads[size_t(v.load)];
          batch.finish(l.task, l.task + 1);
          v.image = ImageView{l.image.pixels, l.image.width, l.image.height};
        }
        v.firstTask = batch.added();
        bool loadedShown = false;
        for (size_t i = 0; i < markerCount; ++i) {
          MarkerWork& w = v.work[i];
          w.id = markers[int(i)];
          const int g = _globIndexWithId(w.id, v.target, v.camera + 1, v.set);
          if (g >= 0 && !trackReplace) {
            w.lines = "  A glob already exists for marker " + std::to_string(w.id) + "\n";
          } else if (!_hasTemplate(w.id, v.set)) {
            w.lines = "  Marker " + std::to_string(w.id) + " has no tracking template\n";
          } else {
            if (!loadedShown) {
              w.lines = "_trackAnalyze(): Loading image for frame " + std::to_string(v.target) + "\n";
              if (v.load >= 0) w.lines += loads[size_t(v.load)].report;
              loadedShown = true;
            }
            const VtNullable<SearchRegion> region =
                _predictSearchRegion(motion, int(i), step, v.set, v.camera, v.target - step, v.image);
            if (!region.isNull()) {
              w.searches = true;
              w.region = region.value();
            } else {
              w.lines += "  Finding glob for marker " + std::to_string(w.id) + ": ";
            }
            // Replacing: the old glob goes whatever the match gives.
            if (g >= 0) {
              VtDArray<int> gone;
              gone.append(g);
              _deleteGlobs(gone, v.target, v.set, v.camera + 1);
            }
          }
          const bool keeps = previous && previous->work[i].adapts;
          if (w.searches || keeps) {
            StepTask k;
            k.marker = int(i);
            k.keepVisit = previous && previous->work[i].adaptTask >= 0 ? int(previous - visits.data()) : -1;
            k.matchVisit = w.searches ? int(vi) : -1;
            const int task = addTask(k);
            if (w.searches) w.matchTask = task;
          }
        }
        v.endTask = batch.added();
        // The adaptations follow the matches, where the workers would
        // otherwise wait for the last matches of the visit; so do the loads.
        v.firstAdaptTask = batch.added();
        for (size_t i = 0; i < markerCount; ++i)
          if (v.work[i].searches) {
            StepTask k;
            k.marker = int(i);
            k.adaptVisit = int(vi);
            v.work[i].adaptTask = addTask(k);
          }
        v.endAdaptTask = batch.added();
        addLoads(vi + 1 + ahead);
        batch.finish(v.firstTask, v.endTask);
        previousDone();

        // The visit's lines are written at once.
        std::string log;
        for (const MarkerWork& w : v.work) log += w.lines;
        VtDArray<int> ids;
        std::vector<TrackResult> results;
        results.reserve(markerCount);
        for (const MarkerWork& w : v.work) {
          ids.append(w.id);
          results.push_back(w.result);
        }
        std::ostringstream drops;
        _dropCloseGlobs(ids, results, v.image, v.set, v.camera, drops);
        log += drops.str();
        std::cerr << log;

        // New globs in marker order; their adapted templates are kept.
        for (size_t i = 0; i < markerCount; ++i) {
          if (!(results[i].relativeError < 1)) continue;
          MarkerWork& w = v.work[i];
          const int glob = _addTrackedGlob(results[i].position, w.id, v.set, v.camera, v.target, v.image);
          if (glob < 0) continue;
          w.adapts = true;
        }
        previous = &v;
      }
    }
    if (previous) {
      batch.finish(previous->firstAdaptTask, previous->endAdaptTask);
      for (size_t i = 0; i < markerCount; ++i)
        if (previous->work[i].adapts) keep(*previous, i);
      previousDone();
    }
  }

  _feedAnalysisFrame(next, -1);
  analyzeFrame(next, cur);
  {
    Transaction t;
    setSceneFrame(next);
    _sceneFrameChanged();
    if (CameraSet* current = cameraSets.current)
      _setCurrentFrameId(t, _clampedFrameAtTime(current, 3, float(t1)));
    _selectGlobsOfSelectedMarkers();
    postRedraw2DView(t);
    postRedraw3DView(t);
    // The templates stay where tracking left them.
    t._select(updateTemplateTransforms);
    t.cancel(updateTemplateTransforms);
  }
  _showSelectedTemplate();
  _showTrackedPatch();
  return true;
}
