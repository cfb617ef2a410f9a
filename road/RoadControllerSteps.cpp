// The road controller's motion and analysis, and the one-frame steps of
// the Globs menu's identification and tracking, with the frames tracking
// reads ahead; glob finding and the frame readers are in RoadController.cpp.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "animation/VagAnim.h"
#include "app/FrameLoad.h"
#include "app/WorkerPool.h"
#include "mainwindow/GlobIdOperations.h"
#include "motion/VaMotion.h"
#include "road/CameraTrack.h"
#include "road/GlobRays.h"
#include "road/RoadController.h"
#include "setup/TakeData.h"
#include "solver/VpVector.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtTrace.h"
#include "tracking/SharedMatches.h"

namespace {

const VaFrame* motionFrameOf(const VagAnim* anim, int frame) {
  const VaMotion* motion = anim ? anim->motion() : nullptr;
  return motion ? motion->findFrame(frame, nullptr) : nullptr;
}

// The scenes after one frame went into the motion: an animation that shows
// it takes the frame into its index in place, which Analyze Range over a
// long take would otherwise pay with a pass over the whole motion per frame.
void showInsertedFrame(AnimSet& pair, VaMotion* motion, const VaFrame* added) {
  for (VagAnim* anim : pair.anims) {
    if (!anim) continue;
    if (anim->motion() == motion)
      anim->motionFrameInserted(added);
    else
      anim->setMotion(motion);
  }
}

}  // namespace

// ---- The motion and the analysis ----

void RoadController::markerPositions(int frame, VtDArray<VtPoint>& points, VtDArray<int>& ids) {
  _markerPositionsFor(VtNullable<int>(frame), points, ids);
}

bool RoadController::frameHasMotion(int frame) {
  return motionFrameOf(modelAnims.anims[0], frame) != nullptr;
}

bool RoadController::setAnalyzeManagerFromMotion(int frame) {
  const VaFrame* values = motionFrameOf(modelAnims.anims[0], frame);
  // Without a problem set-up there is no skeleton to pose: evaluating would
  // leave an error behind for whatever command shows the messages next.
  if (!values || analyzeManager.isEmpty()) return false;
  VpVector v(unsigned(std::max(0, analyzeManager.sysVarCount())));
  v.assignFromFrame(*values);
  // Evaluating poses the skeleton: the predicted marker positions follow.
  analyzeManager.evaluate(v);
  return true;
}

void RoadController::analyzeFrame(int frame, int seed) { _analyzeFrame(frame, seed); }

double RoadController::_analyzeFrame(int frame, int seed) {
  if (frame < 1) {
    std::cerr << "Invalid frame\n";
    return -1;
  }
  const int n = analyzeManager.sysVarCount();
  if (n <= 0) {
    std::cerr << "No sysvars\n";
    return -1;
  }
  _feedAnalysisFrame(frame, -1);
  if (!analysisHasRays()) {
    // Nothing measured: a solve would only give back its seed with error 0.
    std::cerr << "Frame " << frame << " has no identified glob: not solved\n";
    return -1;
  }
  VpVector values{unsigned(n)};
  VaMotion* m = motion.data;
  if (m->frameCount() == 0) {
    m->setNumSysVars(n);
    motion.dropSnapshot();
    _setSceneMotion(modelAnims, m);
  }
  const VaFrame* seedFrame = seed != 0 ? m->frame(seed) : nullptr;
  if (seedFrame) values.assignFromFrame(*seedFrame);
  const bool inserted = m->frame(frame) == nullptr;
  if (inserted) showInsertedFrame(modelAnims, m, m->insertFrame(VaFrame(frame, m->numSysVars())));
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  double error = analyzeManager.analyze(values, seedFrame != nullptr);
  std::cerr << "Frame " << frame << " analyze error: " << error << "\n";
  if (error < 0.0) {
    // The values are the unsolved input: a frame made for this solve goes
    // again, a stored pose stays, and the reason is reported here, once.
    VtPrintExceptionsSince(mark);
    if (inserted) {
      m->deleteFrame(frame, false);
      _setSceneMotion(modelAnims, m);
    }
    return error;
  }
  // A ray that misses the solved skeleton by far is a glob labelled with
  // another marker: the frame is solved again without it.
  const double far = outlyingRayDistance();
  for (int round = 0; round < kOutlierRounds && far > 0; ++round) {
    analyzeManager.evaluate(values);
    const int dropped = analyzeManager.dropRaysFarFromPrediction(far, 0.5);
    if (dropped == 0) break;
    VpVector again(values);
    const double e = analyzeManager.analyze(again, true);
    if (e < 0.0) break;
    values.assign(again);
    error = e;
  }
  analysisFrameLoaded = true;
  _refreshRawPathEntry(frame);
  VaFrame* stored = m->frame(frame);
  const int count = std::min(stored->numSysVars(), n);
  for (int i = 0; i < count; ++i) stored->values[i] = float(values[unsigned(i)]);
  return error;
}

bool RoadController::analysisHasRays() const {
  for (int id = 1; id <= analyzeManager.maxMarkerId(); ++id)
    if (analyzeManager.rayCount(id) > 0) return true;
  return false;
}

double RoadController::analyzeFrameAt(int frame) {
  if (frame < 1) {
    std::cerr << "Invalid frame\n";
    return -1;
  }
  // The motion itself answers, so that analysis works before a model shows it.
  const VaMotion* m = motion.data;
  int seed = 0;
  if (m->frame(frame))
    seed = frame;
  else if (frame > 1 && m->frame(frame - 1))
    seed = frame - 1;
  return _analyzeFrame(frame, seed);
}

bool RoadController::writeCalibration(const VtStr& path) {
  VtGlobalExceptionHandler().clear();
  cameraSets.combined.writeCalibrationFile(path);
  return !VtGlobalExceptionHandler().hasError();
}

void RoadController::workOnFrames(int first, int last) {
  if (operatorMarks.isNull()) operatorMarks = std::make_pair(firstMarkTime, lastMarkTime);
  _markTimesFromFrames(first, last);
}

VtNullable<MainWindow::Impl::FrameRange> RoadController::_masterMarkedRange() const {
  if (!cameraSets.master || !hasMarks()) return VtNullable<FrameRange>();
  return _frameRangeOfTimes(firstMarkTime, lastMarkTime, cameraSets.master);
}

// ---- One-frame steps of the Globs menu's commands ----

bool RoadController::_idFromMotionHere(int* identified) {
  if (identified) *identified = 0;
  if (!_hasCurrentCamera()) return false;
  CameraSet* set = cameraSets.current;
  VtDArray<VtPoint> points;
  VtDArray<int> ids;
  markerPositions(sceneFrame(), points, ids);
  VtDArray<AutoIdOperation::MarkerPoint> markers;
  for (int i = 0; i < ids.count() && i < points.count(); ++i) {
    AutoIdOperation::MarkerPoint p;
    p.id = ids[i];
    p.position = points[i];
    markers.append(p);
  }
  const int frame = set->currentFrame, camera = set->currentCamera + 1;
  const VhRDCamera* raw = _rawDataCameraAt(frame, camera, set);
  if (raw && raw->globs.count() > 0 && !_globIdRecord(frame, camera, set)) {
    // As the first id of a set does: glob ids over the set's range first.
    if (!set->globIds.data || set->globIds.data->count() == 0) {
      delete set->globIds.data;
      set->globIds.data =
          new GlobIdData(std::max(1, set->frameRange().second), std::max(1, set->cameraCount()));
      set->globIds.dropSnapshot();
    }
    set->globIds.data->newFrameCam(frame, camera, raw->globs.count());
  }
  AutoIdOperation operation(markers, &cameraSets.combined.merged,
                            _globalCameraNumber(set, set->currentCamera) - 1);
  operation.set = set;
  operation.setCamera = set->currentCamera;
  FrameCamScope scope;
  _forEachFrameCam(scope, operation);
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  if (identified)
    if (const VhGIDFrameCam* record = _globIdRecord(frame, camera, set))
      for (int g = 0; g < record->ids.count(); ++g) *identified += record->ids[g] != 0;
  return true;
}

void RoadController::stepStopped(const char* why) {
  lastStepStop = why ? why : "";
  std::cerr << why << "\n";
}

bool RoadController::_autoIdStep(int step, bool range) {
  if (!_hasCurrentCamera()) return false;
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  const int frame = set->currentFrame;
  Transaction t;
  const int next = _frameStep(frame, step);
  const VhRDCamera* globs = _rawDataCameraAt(next, camera + 1, set);
  if (!set->rawData.data || !set->rawData.data->frame(next)) {
    stepStopped("No raw data in next frame.");
    return false;
  }
  if (!_frameInTrackRange(next, range)) {
    stepStopped("Out of range.");
    return false;
  }
  const VtDArray<int> ids = _selectedGlobIds();
  if (ids.count() == 0) {
    stepStopped("No selected globs are ided.");
    return false;
  }
  // A step that stops keeps the selection it found.
  const VtDArray<int> before = selectedGlobs;
  if (!_autoIdNext(t, step, frame, next, ids, globs)) {
    t.process();
    selectedGlobs = before;
    return false;
  }
  return true;
}

bool RoadController::_autoIdNext(Transaction& t, int step, int frame, int next, const VtDArray<int>& ids,
                                 const VhRDCamera* globs) {
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  _setCurrentFrameId(t, next);
  t._handle(updateBackgroundImage);
  VtDArray<int> found, foundIds;
  // A marker that is not found stops alone, so that one hidden marker does
  // not end the others' run; the step fails only when none is left.
  std::vector<MarkerStop> stops;
  auto stopMarker = [&](int id, const char* why) { stops.push_back(MarkerStop{id, camera + 1, next, why}); };
  std::vector<int> claimed, claimIds;
  std::vector<float> claimDistance;
  std::vector<ImagePoint> before;
  const VhRDCamera* beforeRaw = _rawDataCameraAt(frame, camera + 1, set);
  if (beforeRaw)
    for (const VhRDGlob& g : beforeRaw->globs) before.push_back(ImagePoint{g.x, g.y});
  const int typicalBefore = road::medianFoundGlobPixels(beforeRaw);
  const int typicalPixels = road::medianFoundGlobPixels(globs);
  for (int id : ids) {
    GlobDisplacement d;
    if (!_globDisplacement(frame, step, id, set, camera, d)) {
      stopMarker(id, "Could not get glob info");
      continue;
    }
    if (!globs || globs->globs.count() == 0) {
      stopMarker(id, "No glob in next frame.");
      continue;
    }
    int nearest = 0;
    float best = 0;
    for (int g = 0; g < globs->globs.count(); ++g) {
      const float dx = globs->globs[g].x - d.predictedX, dy = globs->globs[g].y - d.predictedY;
      const float d2 = dx * dx + dy * dy;
      if (g == 0 || d2 < best) {
        best = d2;
        nearest = g;
      }
    }
    const float reach = 10 + d.stepLength;
    if (best > reach * reach) {
      stopMarker(id, "No glob close enough");
      continue;
    }
    const VhRDGlob& at = globs->globs[nearest];
    const int own = _globIndexWithId(id, frame, camera + 1, set);
    if (mergedBlob(at.pixels, typicalPixels) || (beforeRaw && own >= 0 && own < beforeRaw->globs.count() &&
                                                 mergedBlob(beforeRaw->globs[own].pixels, typicalBefore))) {
      stopMarker(id, "The nearest glob is two markers' blobs.");
      continue;
    }
    const ImagePoint shift{d.predictedX - d.currentX, d.predictedY - d.currentY};
    if (!continuesFrom(before, own, shift, ImagePoint{at.x, at.y})) {
      stopMarker(id, "The nearest glob continues another glob.");
      continue;
    }
    const VhGIDFrameCam* record = _globIdRecord(next, camera + 1, set);
    if (record && nearest < record->ids.count() && record->ids[nearest] != 0) {
      stopMarker(id, "Glob is already ided.");
      continue;
    }
    claimed.push_back(nearest);
    claimDistance.push_back(std::sqrt(best));
    claimIds.push_back(id);
  }
  // Where two markers of this frame claim one glob, the nearer keeps it
  // only when it is clearly nearer; otherwise neither takes it.
  const std::vector<bool> stands = uncontestedClaims(claimed, claimDistance);
  for (size_t i = 0; i < claimed.size(); ++i) {
    if (!stands[i]) {
      stopMarker(claimIds[i], "Glob is already ided.");
      continue;
    }
    found.append(claimed[i]);
    foundIds.append(claimIds[i]);
  }
  if (found.count() == 0) {
    // The whole step stopped: its reason is the first marker's, as before,
    // and the frame stays as it was.
    stepStopped(stops.empty() ? "No glob close enough" : stops.front().why.c_str());
    return false;
  }
  // The frame's ids are set together once each marker that goes on has its
  // glob, so that a step never leaves a frame half done.
  for (int i = 0; i < found.count(); ++i) _setGlobId(found[i], foundIds[i], set, camera, next);
  markerStops.insert(markerStops.end(), stops.begin(), stops.end());
  _setSelectedGlobs(found);
  aimAtSelectedGlob();
  _updateGlobIdField();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  postRedraw2DView(t);
  postRedraw3DView(t);
  return true;
}

bool RoadController::_trackStep(int step, bool toMark, bool replace) {
  if (!_hasCurrentCamera()) {
    trackStep = 0;
    return false;
  }
  CameraSet* set = cameraSets.current;
  const int camera = set->currentCamera;
  const int frame = set->currentFrame;
  VtTrace() << "_track: _currentFrameId()=" << frame << "\n";
  trackStop = TrackStop();
  Transaction t;
  trackStep = 0;
  trackReplace = replace;
  if (selectedGlobs.count() == 0) {
    stepStopped("No globs are selected");
    return false;
  }
  const VtDArray<int> ids = _selectedGlobIds();
  if (ids.count() == 0) {
    stepStopped("Selected globs are not ided.");
    return false;
  }
  const int next = _frameStep(frame, step);
  if (!_frameInTrackRange(next, toMark)) {
    stepStopped("Out of range.");
    return false;
  }
  if (!replace)
    for (int id : ids)
      if (_globIndexWithId(id, next, camera + 1, set) >= 0) {
        stepStopped("Next frame already has a glob with that id.");
        return false;
      }
  _setCurrentFrameId(t, next);
  t._handle(backgroundImageChanged);
  if (!set->image) {
    _setCurrentFrameId(t, frame);
    stepStopped("No image.");
    return false;
  }
  // The tracked ids, not their glob indices: replacing a later id's glob
  // moves the globs after it.
  VtDArray<int> tracked;
  bool failed = false;
  // The markers' matches side by side, then their globs kept in order.
  std::vector<SearchRegion> regions;
  std::vector<int> matched;
  std::vector<bool> predicted;
  for (int id : ids) {
    const VtNullable<SearchRegion> region =
        _predictFromGlobDisplacement(id, step, frame, set, camera, _currentImageView());
    predicted.push_back(!region.isNull());
    if (region.isNull()) continue;
    regions.push_back(region.value());
    matched.push_back(id);
  }
  GlobMatches matches = _trackGlobMatches(regions, matched, std::cerr);
  const std::vector<int> sharing =
      _refuseSharedMatches(matches.results, matched, regions, set, camera, frame, next, _currentImageView());
  size_t k = 0;
  std::vector<size_t> kept;
  for (int i = 0; i < ids.count(); ++i) {
    const int id = ids[i];
    TrackResult result;
    const SearchRegion* region = nullptr;
    if (predicted[size_t(i)]) {
      region = &regions[k];
      result = matches.results[k++];
    }
    if (!region || _keepTrackedGlob(id, replace, result, false) < 0) {
      failed = true;
      if (region && (result.atEdge || (result.error != FLT_MAX && !(result.error < result.maxError)))) {
        const VtPoint2D at(region->x, region->y);
        const bool edge = result.atEdge || _templateReachesEdge(id, set, at, _currentImageView());
        trackStop.markers.push_back(TrackStop::Marker{id, result.error, result.maxError, edge});
      }
      continue;
    }
    tracked.append(id);
    kept.push_back(k - 1);
  }
  _keepAdaptedTemplates(matches, matched, kept);
  t.cancel(updateTemplateTransforms);
  VtDArray<int> globs;
  for (int id : tracked)
    if (const int g = _globWithId(id); g >= 0) globs.append(g);
  _setSelectedGlobs(globs);
  aimAtSelectedGlob();
  _updateGlobIdField();
  _updateMeasuredPositions();
  _reloadAnalysisFrame();
  postRedraw2DView(t);
  postRedraw3DView(t);
  // The frame's events give the tracking window its template again, which
  // drops its patch: the patch comes after them.
  t.process();
  _showTrackedPatch();
  if (!trackStop.markers.empty()) {
    trackStop.frame = next;
    trackStop.camera = camera + 1;
  }
  // The markers that were lost stop alone while the others go on: one
  // hidden marker no longer ends the run.
  if (failed && tracked.count() > 0)
    for (int id : ids) {
      if (std::find(tracked.begin(), tracked.end(), id) != tracked.end()) continue;
      markerStops.push_back(
          MarkerStop{id, camera + 1, next, road::markerStopReason(trackStop, id, matched, sharing)});
    }
  if (failed && tracked.count() > 0) trackStop = TrackStop();
  return toMark && tracked.count() > 0;
}

std::vector<int> RoadController::_refuseSharedMatches(std::vector<TrackResult>& results,
                                                      const std::vector<int>& markers,
                                                      const std::vector<SearchRegion>& regions,
                                                      CameraSet* set, int camera, int from, int next,
                                                      const ImageView& image) {
  std::vector<int> sharing(markers.size(), 0);
  std::vector<ImagePoint> at;
  std::vector<bool> kept;
  for (const TrackResult& r : results) {
    const VtPoint2D p = _referenceToView(r.position, image, set, camera);
    at.push_back(ImagePoint{p.x, p.y});
    kept.push_back(r.relativeError < 1 && !r.atEdge);
  }
  // Two matches closer than a blob's width lie on one blob: the frame's
  // own blobs give the width.
  const int typical = road::medianFoundGlobPixels(_rawDataCameraAt(next, camera + 1, set));
  if (typical <= 0) return sharing;
  const std::vector<bool> shared = sharedMatches(at, kept, 2 * blobRadius(typical));
  for (size_t k = 0; k < shared.size(); ++k) {
    if (!shared[k]) continue;
    float nearest = FLT_MAX;
    for (size_t j = 0; j < shared.size(); ++j) {
      const float d = std::hypot(at[j].x - at[k].x, at[j].y - at[k].y);
      if (j == k || !shared[j] || d >= nearest) continue;
      nearest = d;
      sharing[k] = markers[j];
    }
    results[k].relativeError = 2;
  }
  // A match nearer another marker's prediction than its own went over to
  // the other marker where the two pass each other.
  std::vector<ImagePoint> predicted;
  for (const SearchRegion& r : regions) predicted.push_back(ImagePoint{r.x, r.y});
  const std::vector<int> over = nearerPredictions(at, predicted, kept);
  for (size_t k = 0; k < over.size(); ++k)
    if (over[k] >= 0 && sharing[k] == 0) {
      results[k].relativeError = 2;
      sharing[k] = markers[size_t(over[k])];
    }
  // A match on the blob of two markers that met lies on neither.
  const VhRDCamera* raw = _rawDataCameraAt(next, camera + 1, set);
  for (size_t k = 0; k < at.size(); ++k) {
    if (!kept[k] || sharing[k] != 0) continue;
    for (const VhRDGlob& g : raw->globs) {
      const VtPoint2D p = _referenceToView(VtPoint2D(g.x, g.y), image, set, camera);
      if (std::hypot(p.x - at[k].x, p.y - at[k].y) > blobRadius(g.pixels) || !mergedBlob(g.pixels, typical))
        continue;
      results[k].relativeError = 2;
      sharing[k] = -1;
    }
  }
  // A match nearer another glob of the frame before, moved on as the
  // marker's prediction moves it, than the marker's own took its neighbour.
  // A marker whose glob there was two markers' blob may go on as either.
  std::vector<ImagePoint> before;
  const VhRDCamera* last = _rawDataCameraAt(from, camera + 1, set);
  if (last)
    for (const VhRDGlob& g : last->globs) {
      const VtPoint2D p = _referenceToView(VtPoint2D(g.x, g.y), image, set, camera);
      before.push_back(ImagePoint{p.x, p.y});
    }
  const int typicalBefore = road::medianFoundGlobPixels(last);
  for (size_t k = 0; k < at.size() && k < regions.size(); ++k) {
    const int own = _globIndexWithId(markers[k], from, camera + 1, set);
    if (!kept[k] || sharing[k] != 0 || own < 0 || own >= int(before.size())) continue;
    if (mergedBlob(last->globs[own].pixels, typicalBefore)) {
      results[k].relativeError = 2;
      sharing[k] = -1;
      continue;
    }
    const ImagePoint shift{regions[k].x - before[size_t(own)].x, regions[k].y - before[size_t(own)].y};
    if (continuesFrom(before, own, shift, at[k])) continue;
    results[k].relativeError = 2;
    sharing[k] = -2;
  }
  return sharing;
}

std::string RoadController::markerStopsMessage() const {
  std::string out;
  bool matchError = false;
  for (const MarkerStop& s : markerStops) {
    matchError |= s.why.rfind("matched with error", 0) == 0;
    char text[320];
    snprintf(text, sizeof text, "Marker %d stopped on frame %d of camera %d: %s%s\n", s.id, s.frame, s.camera,
             s.why.c_str(), !s.why.empty() && s.why.back() == '.' ? "" : ".");
    out += text;
  }
  // As a whole stop says it: the settings that would have let them on.
  if (matchError)
    out +=
        "Max Error and Search Extension (pixels beyond where a marker is expected) are set in Window > "
        "Tracking... for the selected markers.\n";
  return out;
}

std::string RoadController::trackStopMessage() const {
  if (trackStop.markers.empty()) return "";
  char text[200];
  bool allAtEdge = true;
  for (const TrackStop::Marker& m : trackStop.markers) allAtEdge = allAtEdge && m.atEdge;
  // A match at the edge charges the pixels beyond it: no setting helps.
  if (allAtEdge) {
    snprintf(text, sizeof text, "Tracking stopped: ");
  } else {
    snprintf(text, sizeof text, "Tracking stopped on frame %d of camera %d: ", trackStop.frame,
             trackStop.camera);
  }
  std::string out = text;
  for (size_t k = 0; k < trackStop.markers.size(); ++k) {
    const TrackStop::Marker& m = trackStop.markers[k];
    out += k == 0 ? "" : (k + 1 == trackStop.markers.size() ? " and " : ", ");
    if (m.atEdge)
      snprintf(text, sizeof text, "marker %d reached the picture's edge on frame %d of camera %d", m.id,
               trackStop.frame, trackStop.camera);
    else
      snprintf(text, sizeof text, "marker %d matched with error %.4g, not below its maximum error %.4g", m.id,
               double(m.error), double(m.maxError));
    out += text;
  }
  if (allAtEdge) return out + ".";
  return out +
         ". Max Error and Search Extension (pixels beyond where a marker is expected) are set in "
         "Window > Tracking... for the selected markers.";
}

// ---- Frames read ahead ----

int readAheadWindow(int workers, uint64_t pixels) {
  if (workers <= 1) return 0;
  // A frame for each thread and one ready, within a bound on their memory.
  const uint64_t frameBytes = std::max<uint64_t>(pixels, 1) * 4;
  return int(std::max<uint64_t>(1, std::min<uint64_t>(uint64_t(workers), kReadAheadBytes / frameBytes)));
}

int RoadController::readAheadFrames() const {
  const int workers = trackingWorkers > 0 ? trackingWorkers : WorkerPool::coreCount();
  const CameraSet* set = cameraSets.current;
  const uint64_t pixels =
      set ? uint64_t(std::max(0, set->imageWidth)) * uint64_t(std::max(0, set->imageHeight)) : 0;
  return readAheadWindow(workers, pixels);
}

void RoadController::readAhead(const CameraSet* set, int camera, int from, int to) {
  const int workers = trackingWorkers > 0 ? trackingWorkers : WorkerPool::coreCount();
  if (workers <= 1 || !set || picturesHeld) return;
  if (!prefetch_ || prefetch_->threads() != workers - 1) prefetch_.reset(new FramePrefetch(workers - 1));
  for (int f = from; f <= to; ++f) prefetch_->add(_frameLoadJob(f, set, camera));
}

void RoadController::stopReadingAhead() {
  if (prefetch_) prefetch_->clear();
}
