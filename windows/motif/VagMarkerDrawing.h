#pragma once
// Marker boxes that the dialogs with a 3-D scene draw in the current GL
// context: two sets of marker positions with lines between equal ids, and a
// camera set's markers. Packed colours are 0x00BBGGRR, drawn unlit.
#include "setup/CameraSet.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

// The first set in 0x7F00FF (half edge size), the second in 0xFF0000 (half
// edge size x 0.4 / 0.3), highlighted ids in 0x00FFFF; a 0x00FF00 line from
// each second-set point to the first-set point of its id (yellow when
// highlighted). firstIds must be sorted ascending: they are searched by
// bisection. Points and ids pair up to the shorter of the two arrays.
void VagDrawMarkerCorrespondences(const VtArray<VtPoint>& firstPoints, const VtArray<int>& firstIds,
                                  const VtArray<VtPoint>& secondPoints, const VtArray<int>& secondIds,
                                  const VtArray<int>& highlightIds, bool wire, float size);

// Boxes of half edge 0.3 at the markers' positions, in 0x7F00FF, the one
// with highlightId in 0x00FFFF. Weights are not used.
void VagDrawMarkers(const VtArray<Marker>& markers, int highlightId, bool wire);
