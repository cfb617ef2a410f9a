/*
 * Applies marker and body edits to the problem set-up data and keeps the window's marker selection
 * consistent with them. An edit such as addMarkerAt or deleteMarkers changes the data first, then
 * the selection, and only then posts the redraw and calls the client with the same transaction, so
 * the client finds both already up to date. Body selection goes through the viewer hooks instead
 * and opens no transaction here.
 */
#include "windows/ProblemSetupWindow.h"

#include <iterator>
#include <set>

#include "model/VaBody.h"
#include "setup/ProblemSetupData.h"

// ---- ProblemSetupWindow ------------------------------------------------------------

ProblemSetupWindow::~ProblemSetupWindow() = default;

void ProblemSetupWindow::setClient(Client* client) { impl()->client = client; }

const VtDArray<int>& ProblemSetupWindow::selectedMarkers() { return impl()->selectedMarkers; }

// ---- ProblemSetupWindow::Impl ----------------------------------------------------------

void ProblemSetupWindow::Impl::RedrawEvent::handle(Transaction&) { owner->redraw(); }

ProblemSetupWindow::Impl::Impl(ProblemSetupData* setupData) : redrawEvent(this), setupData_(setupData) {}

ProblemSetupWindow::Impl::~Impl() = default;

void ProblemSetupWindow::Impl::setSelectedMarker(int id) {
  selectedMarkers.clear();
  if (id != 0) selectedMarkers.append(id);
}

void ProblemSetupWindow::Impl::setSelectedMarkers(const VtArray<int>& ids) {
  selectedMarkers.clear();
  for (int id : ids) selectedMarkers.append(id);
}

void ProblemSetupWindow::Impl::selectMarker(int id) {
  setSelectedMarker(id);
  Transaction t;
  postRedraw(t);
  if (client) client->selectedMarkerChanged(t);
}

void ProblemSetupWindow::Impl::postRedraw(Transaction& t) { t.post(redrawEvent); }

void ProblemSetupWindow::Impl::selectBodyById(int id) {
  selectBody(id);
  updateHideOptions();
}

void ProblemSetupWindow::Impl::selectBodyByName(const VtStr& name) {
  // 0 counts as a valid body number, so -1 stands for "not found" when there is no set-up data.
  const int id = setupData_ ? setupData_->bodyGraphicsNumber(name) : -1;
  if (id >= 0) selectBodyById(id);
}

void ProblemSetupWindow::Impl::bodySelected(VaGenericBody* body) {
  if (body) {
    selectBodyById(body->id());
  } else {
    clearBodySelection();
    updateHideOptions();
  }
}

void ProblemSetupWindow::Impl::deleteMarkers(const VtArray<int>& ids) {
  // The markers that are really there go; the set-up data then numbers the
  // rest from 1 again, so a selected marker that stays moves down by the
  // deleted ones below it.
  const int count = setupData_ ? setupData_->realMarkerCount() : 0;
  // A set, so an id given twice shifts the selection only once, and its order serves lower_bound
  // below.
  std::set<int> deleted;
  for (int id : ids)
    if (id >= 1 && id <= count) deleted.insert(id);
  if (setupData_) setupData_->deleteMarkers(ids);
  VtDArray<int> kept;
  for (int selected : selectedMarkers) {
    if (deleted.count(selected)) continue;
    // With 2 and 4 deleted, a selected 5 has two deleted ids below it and becomes 3.
    const int below = int(std::distance(deleted.begin(), deleted.lower_bound(selected)));
    kept.append(selected - below);
  }
  selectedMarkers = kept;
  Transaction t;
  postRedraw(t);
  if (client) client->markersDeleted(t, ids);
}

void ProblemSetupWindow::Impl::ensureBody(const VaGenericBody& body) {
  // Ends the recursion at the nearest ancestor already defined; the missing ones are then added
  // from the top down, each parent before its child.
  if (setupData_->hasBody(body.name())) return;
  if (const VaGenericBody* parent = body.parent()) ensureBody(*parent);
  setupData_->addBody(body);
}

void ProblemSetupWindow::Impl::addMarkerAt(const VtPoint& point) {
  VaGenericBody* body = selectedBody();
  if (!body) {
    showError("No body is selected.");
    return;
  }
  if (!setupData_) return;
  const VtPoint local = toBodyCoordinates(point, body);
  // The marker refers to its body by name, so the body is defined before the marker is added.
  ensureBody(*body);
  const int id = setupData_->addRealMarker(body->name(), local);
  setSelectedMarker(id);
  Transaction t;
  postRedraw(t);
  if (client) client->markerAdded(t, id);
}

// Posts no redraw and calls no client method, unlike the marker edits above.
void ProblemSetupWindow::Impl::clear() {
  if (setupData_) setupData_->clear();
  selectedMarkers.clear();
  setGraphicModel(nullptr);
}

// Compares instead of subtracting, since *a - *b can overflow for values far apart.
int compareInts(const int* a, const int* b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); }
