// The controller's own clients of the tracking, marker, cameras and problem
// set-up windows: each operation forwards to one controller operation or
// changes one value.
#include <cstdio>

#include "app/MainWindow.h"
#include "capture/VhProbSpecData.h"
#include "toolkit/VtTrace.h"

// Connects the tracking, marker, cameras and problem set-up windows to the controller by passing
// each window's request to impl. Tracking requests are plain forwards, while marker requests also
// convert between the windows' VtArray and the controller's VtDArray. Marker edits handled here
// name their undo step before changing anything. A handler that receives a Transaction from its
// window usually hands it on, so that the controller's posts join the caller's.
typedef MainWindow::Impl MW;

// ---- Tracking window ----

void MW::TrackingWindowClient::setMaxError(float maxError) { impl->setMaxError(maxError); }
void MW::TrackingWindowClient::setTemplateSize(int size) { impl->setTemplateSize(size); }
int MW::TrackingWindowClient::templateSize() { return impl->templateSizeSetting(); }
void MW::TrackingWindowClient::setSearchExtension(int extension) { impl->setSearchExtension(extension); }
void MW::TrackingWindowClient::setPreprocessing(int mode) { impl->setNormalizationMethod(mode); }
void MW::TrackingWindowClient::setAdaptivePercent(int percent) { impl->setAdaptivePercent(percent); }
void MW::TrackingWindowClient::setTemplate() { impl->resetTemplates(); }
void MW::TrackingWindowClient::clearTemplate() { impl->clearTemplates(); }
void MW::TrackingWindowClient::setAutoSetTemplate(bool on) { impl->setTemplateWhenSelected(on); }

// ---- Marker window ----

namespace {

// Appends to the caller's arrays without clearing them, so whatever they already hold stays in
// front. Points and ids are copied by separate loops, each over its own length; a point and its id
// share an index only if both arrays start at equal length.
void copyInto(VtArray<VtPoint>& points, VtArray<int>& ids, const VtDArray<VtPoint>& p,
              const VtDArray<int>& i) {
  for (int k = 0; k < p.count(); ++k) points.append(p[k]);
  for (int k = 0; k < i.count(); ++k) ids.append(i[k]);
}

}  // namespace

void MW::MarkerDialogClient::positionedMarkers(VtArray<VtPoint>& points, VtArray<int>& ids) {
  VtDArray<VtPoint> p;
  VtDArray<int> i;
  impl->_markerPositionsFor(VtNullable<int>(), p, i);
  copyInto(points, ids, p, i);
}

void MW::MarkerDialogClient::allMarkerPositions(VtArray<VtPoint>& points, VtArray<int>& ids) {
  VtDArray<VtPoint> p;
  VtDArray<int> i;
  impl->_allMarkerPositions(p, i);
  copyInto(points, ids, p, i);
}

// Lists each number from 1 to the largest glob id without checking the numbers one by one: a
// largest id of 4 gives 1, 2, 3, 4, and 0 gives nothing.
void MW::MarkerDialogClient::markerIds(VtArray<int>& ids) {
  const int n = impl->_largestGlobId();
  for (int id = 1; id <= n; ++id) ids.append(id);
}

void MW::MarkerDialogClient::selectMarkers(const VtArray<int>& ids) {
  Transaction t;
  VtDArray<int> list;
  for (int k = 0; k < ids.count(); ++k) list.append(ids[k]);
  // The selection is stored first, because _markerSelectionChanged receives only the transaction
  // and not the ids.
  impl->_setSelectedMarkers(list);
  // The selection change as from any other window: the glob, the glob-id
  // field, the templates and the views follow.
  impl->_markerSelectionChanged(t);
}

void MW::MarkerDialogClient::selectBodyOfMarker(int id) { impl->_markerChosenInMarkerWindow(id); }

void MW::MarkerDialogClient::setMarkerWeight(int id, float weight) {
  // Named before either branch, so edits of local and solver markers carry the same undo name.
  impl->nameUndoStep("Marker Weight");
  VtTracef("MarkerDialogClient::setMarkerWeight\n");
  // A marker outside the solver keeps its weight in its own Marker, so nothing is posted for it,
  // and an id without such a marker changes nothing. A solver marker's weight lives in the problem
  // set-up instead.
  if (!impl->_isSolverMarker(id)) {
    if (Marker* m = impl->_localMarker(id)) m->weight = weight;
  } else {
    impl->problemSetup.setRealMarkerWeight(id, weight);
    Transaction t;
    // The weight is an input of the solver, so the analyze manager is reconfigured as well as the
    // measured and predicted positions being updated.
    impl->postReconfigureAnalyzeManager(t);
    impl->postUpdateMeasuredPositions(t);
    impl->postUpdatePredictedPositions(t);
  }
  if (MarkerWindow* window = impl->markerWindow()) window->refreshDetails();
}

// Takes the same steps under the same undo name as SetupDialogClient::markerMoved, so moving a
// marker has the same effect from either window. Keep the two alike.
void MW::MarkerDialogClient::setMarkerLocal(int id, const VtPoint& local) {
  impl->nameUndoStep("Marker Edit");
  impl->setMarkerPosition(id, local);
  impl->markersChanged();
}

// Follows the same split as setMarkerWeight: local markers answer from their own Marker, solver
// markers from the body definition. A null result for a local id means that there is no such
// marker.
VtNullable<VtPoint> MW::MarkerDialogClient::markerLocal(int id) {
  if (!impl->_isSolverMarker(id)) {
    const Marker* m = impl->_localMarker(id);
    return m ? VtNullable<VtPoint>(m->local) : VtNullable<VtPoint>();
  }
  return impl->problemSetup.bodyDefMarkerPosition(id);
}

VtNullable<float> MW::MarkerDialogClient::markerWeight(int id) { return impl->_markerWeight(id); }

void MW::MarkerDialogClient::deleteMarker(int id) { impl->_deleteMarker(id); }

// The ids are handed over as one list in a single _deleteMarkers call, rather than through
// deleteMarker one at a time.
void MW::MarkerDialogClient::removeMarkers(const VtArray<int>& ids) {
  VtDArray<int> list;
  for (int k = 0; k < ids.count(); ++k) list.append(ids[k]);
  impl->_deleteMarkers(list);
}

VtDArray<int> MW::MarkerDialogClient::selectedMarkers() { return impl->_selectedMarkers(); }

VtStr MW::MarkerDialogClient::markerName(int id) { return impl->_markerOwnerName(id); }

// ---- Cameras window ----

void MW::CamerasWindowClient::camerasChanged() {
  impl->nameUndoStep("Cameras Window Edit");
  impl->_camerasChanged();
}

// The new set's frame is the one at the previous set's current time.
void MW::CamerasWindowClient::cameraSetChanged(CameraSet* set, int camera) {
  // A null set is ignored, leaving the current set and camera as they were.
  if (set) impl->_selectCameraSetAndCamera(set, camera);
}

// ---- Problem set-up window ----

void MW::SetupDialogClient::redrawViews(Transaction& t) { impl->_redrawViews(t); }
void MW::SetupDialogClient::bodySelectionChanged() { impl->showSetupSelection(); }
void MW::SetupDialogClient::selectedMarkerChanged(Transaction& t) { impl->_markerSelectionChanged(t); }
// Creation and deletion go through the caller's transaction, so their updates are posted together
// with the window's own.
void MW::SetupDialogClient::markerAdded(Transaction& t, int id) { impl->_markerCreated(t, id); }
void MW::SetupDialogClient::markerDeleted(Transaction& t, int id) { impl->deleteMarker(t, id); }

void MW::SetupDialogClient::markersDeleted(Transaction& t, const VtArray<int>& ids) {
  impl->deleteMarkers(t, VtDArray<int>(ids));
}

// Unlike markerMoved, this passes the body's name along with the position, since the marker may
// now belong to another body. The transaction is not used.
void MW::SetupDialogClient::markerBound(Transaction&, int id, const VtStr& bodyName, const VtPoint& local) {
  impl->nameUndoStep("Marker Edit");
  impl->markerEdited(id, bodyName, local);
}

// Changes the position only; the marker's body stays the same. The transaction is not used.
void MW::SetupDialogClient::markerMoved(Transaction&, int id, const VtPoint& local) {
  impl->nameUndoStep("Marker Edit");
  impl->setMarkerPosition(id, local);
  impl->markersChanged();
}

void MW::SetupDialogClient::problemDefinitionMappingImported() { impl->remapAnimation(); }
void MW::SetupDialogClient::bodyDefinitionLoaded() { impl->_bodyDefinitionOpened(); }
void MW::SetupDialogClient::limitsLoaded() { impl->_limitsOpened(); }
void MW::SetupDialogClient::searchParamsLoaded() { impl->_searchParamsOpened(); }

void MW::SetupDialogClient::importFromCaptureProject(const VhProject& project) {
  impl->installProblemSetupFromCaptureProject(project);
}

// Only the paths are taken from the spec, and installProblemSetup works from those. The body
// definition comes from the spec's unscaledBodyDef entry.
void MW::SetupDialogClient::problemSpecOpened(const VhProbSpecData& spec) {
  ProblemSetupPaths paths;
  paths.graphicModel = spec.model.path;
  paths.problemDefinition = spec.probDef.path;
  paths.bodyDefinition = spec.unscaledBodyDef.path;
  paths.limits = spec.limits.path;
  paths.searchParams = spec.searchParams.path;
  impl->installProblemSetup(paths);
}

float MW::SetupDialogClient::markerSize() { return impl->markerSize; }
