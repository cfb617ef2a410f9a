/*
 * Keeps a marker list and its detail fields in step with the controller. Selection travels two
 * ways: a user's change goes to the client through userSelectionChanged, and the controller's
 * selection comes back through refreshSelection, which uses hooks that do not report to the
 * client, so the two do not trigger each other. Both paths end in showDetails.
 */
#include "windows/MarkerWindow.h"

#include <climits>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The id right-aligned in 5, two blanks, and "(name)" left-aligned in 50
// when the marker has a name (a longer one is not cut).
VtStr markerItemText(int id, const VtStr& name) {
  std::ostringstream out;
  out << std::setw(5) << std::right << id << "  ";
  if (!name.isNull()) out << std::setw(50) << std::left << (std::string("(") + name.chars() + ")");
  const std::string text = out.str();
  return VtStr(text.c_str(), int(text.size()));
}

}  // namespace

// ---- MarkerWindow ------------------------------------------------------------------

MarkerWindow::~MarkerWindow() = default;

void MarkerWindow::setClient(Client* client) { impl()->client = client; }

void MarkerWindow::update() {
  if (isCreated()) impl()->refreshSelection();
}

void MarkerWindow::rebuild() {
  if (!isCreated()) return;
  impl()->rebuildList();
  // Comes after the list is filled, because refreshSelection keeps only ids the list contains.
  impl()->refreshSelection();
}

void MarkerWindow::refreshDetails() {
  if (isShown()) impl()->showDetails();
}

// ---- MarkerWindow::Impl --------------------------------------------------------------

MarkerWindow::Impl::~Impl() = default;

int MarkerWindow::Impl::selectedMarkerId() {
  const VtDArray<int> ids = selectedMarkers();
  // 0 can stand for "no single marker" because ids start at 1.
  return ids.count() == 1 ? ids[0] : 0;
}

void MarkerWindow::Impl::showDetails() {
  const int id = selectedMarkerId();
  if (id != 0 && client) {
    showLocal(client->markerLocal(id));
    showWeight(client->markerWeight(id));
  } else {
    // Null values replace what the fields showed for an earlier marker.
    showLocal(VtNullable<VtPoint>());
    showWeight(VtNullable<float>());
  }
}

void MarkerWindow::Impl::userSelectionChanged() {
  if (client) client->selectMarkers(selectedMarkers());
  showDetails();
}

void MarkerWindow::Impl::rebuildList() {
  clearList();
  if (!client) return;
  VtArray<int> a;
  client->markerIds(a);
  VtArray<VtPoint> points;
  VtArray<int> b;
  client->positionedMarkers(points, b);
  // Both come ascending: a merge lists each id of the union once.
  int i = 0, j = 0;
  while (i < a.count() || j < b.count()) {
    // INT_MAX marks a list that has run out, so the other one supplies the smaller head. Lists {1,
    // 2, 3} and {2, 5} give 1, 2, 3, 5; at 2 both indexes advance, which is what prevents a second
    // item.
    const int headA = i < a.count() ? a[i] : INT_MAX;
    const int headB = j < b.count() ? b[j] : INT_MAX;
    const int id = headA < headB ? headA : headB;
    if (i < a.count() && headA == id) ++i;
    if (j < b.count() && headB == id) ++j;
    addMarkerItem(markerItemText(id, client->markerName(id)), id);
  }
}

void MarkerWindow::Impl::refreshSelection() {
  if (hasSelection()) deselectAll();
  VtArray<int> kept;
  if (client) {
    const VtDArray<int> wanted = client->selectedMarkers();
    for (int id : wanted) {
      // An id without an item is reported and skipped; the client's own selection is not changed.
      if (containsMarker(id))
        kept.append(id);
      else
        std::cerr << "Marker " << id << " is not in the list.\n";
    }
  }
  selectMarkers(kept);
  showDetails();
}
