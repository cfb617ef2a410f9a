/*
 * Draws marker boxes, wire or solid, and the lines that join two marker sets by id. The colour is
 * state shared by successive drawing calls: each set starts with its own colour, and a highlighted
 * box changes it only for itself.
 */
#include "windows/motif/VagMarkerDrawing.h"

#include <algorithm>
#include <set>

#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"

namespace {

// Red is in the low byte: 0x00FFFF is yellow and 0xFF0000 is blue.
const int kMarkerColour = 0x7F00FF;
const int kHighlightColour = 0x00FFFF;
const int kSecondColour = 0xFF0000;
const int kLineColour = 0x00FF00;

void box(const VtPoint& p, float halfEdge, bool wire) {
  if (wire)
    VgDrawWireBox(p, halfEdge);
  else
    VgDrawBox(p, halfEdge);
}

// One set of boxes; a highlighted one in yellow, the next back in colour.
void drawSet(const VtArray<VtPoint>& points, const VtArray<int>& ids, const std::set<int>& highlight,
             int colour, float halfEdge, bool wire) {
  const int n = std::min(points.count(), ids.count());
  VgPlainColor(colour, 255);
  for (int i = 0; i < n; ++i) {
    const bool lit = highlight.count(ids[i]) != 0;
    if (lit) VgPlainColor(kHighlightColour, 255);
    box(points[i], halfEdge, wire);
    // The set's colour was chosen once before the loop, so without this the boxes after a
    // highlighted one would turn yellow too.
    if (lit) VgPlainColor(colour, 255);
  }
}

}  // namespace

void VagDrawMarkerCorrespondences(const VtArray<VtPoint>& firstPoints, const VtArray<int>& firstIds,
                                  const VtArray<VtPoint>& secondPoints, const VtArray<int>& secondIds,
                                  const VtArray<int>& highlightIds, bool wire, float size) {
  // A set, so the ids to highlight may come unsorted or repeated.
  const std::set<int> highlight(highlightIds.begin(), highlightIds.end());
  drawSet(firstPoints, firstIds, highlight, kMarkerColour, size, wire);
  // A third larger than the first set's boxes: size 0.3 gives 0.4, so at a shared position this
  // box encloses the other.
  drawSet(secondPoints, secondIds, highlight, kSecondColour, size * 0.4f / 0.3f, wire);

  const int firstCount = std::min(firstPoints.count(), firstIds.count());
  const int* idsBegin = firstIds.begin();
  // The search ends with the paired part, so an index found in the ids is valid in firstPoints as
  // well.
  const int* idsEnd = idsBegin + firstCount;
  const int secondCount = std::min(secondPoints.count(), secondIds.count());
  for (int i = 0; i < secondCount; ++i) {
    const int* found = std::lower_bound(idsBegin, idsEnd, secondIds[i]);
    // The end must be ruled out before the pointer is read. With ids 2, 5, 9, a search for 5 gives
    // index 1; 6 stops at 9 and is skipped; 10 gives the end. Where an id is repeated in the first
    // set, the line goes to its first entry.
    if (found == idsEnd || *found != secondIds[i]) continue;
    const VtPoint& from = firstPoints[int(found - idsBegin)];
    const VtPoint& to = secondPoints[i];
    VgPlainColor(highlight.count(secondIds[i]) ? kHighlightColour : kLineColour, 255);
    VgBeginLineStrip();
    VgVertex3f(from.x, from.y, from.z);
    VgVertex3f(to.x, to.y, to.z);
    VgEndLineStrip();
  }
}

void VagDrawMarkers(const VtArray<Marker>& markers, int highlightId, bool wire) {
  VgPlainColor(kMarkerColour, 255);
  for (const Marker& m : markers) {
    // Compared marker by marker, so several markers with this id would each be lit.
    const bool lit = m.id == highlightId;
    if (lit) VgPlainColor(kHighlightColour, 255);
    box(m.local, 0.3f, wire);
    if (lit) VgPlainColor(kMarkerColour, 255);
  }
}
