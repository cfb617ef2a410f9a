#pragma once
// The scene pass of the 2-D view through the camera's lens: the scene is
// drawn through the pinhole into a picture of its own over a source
// rectangle, which is then laid over the view on a grid whose vertices sit
// where the lens shows the source's grid points. Free of any display, so
// that the grid can be checked on its own.
#include <functional>
#include <vector>

class CameraSet;
class VhCalibration;

// Moves a pinhole vertex (the overlays' coordinates) to where the lens
// shows it.
using View2DLensMapping = std::function<void(float& x, float& y)>;

// Camera index `camera` of the set through camera c of the calibration, on
// its W x H picture: from where the pinhole (cameraImageMatrix) puts a point
// to where the overlays put it (view2DReferenceVertex of the set's
// referencePoint). The mapping holds references to the set and the
// calibration.
View2DLensMapping view2DCameraLens(const CameraSet& set, const VhCalibration& calibration, int c, int camera,
                                   int width, int height);

// The pinhole vertex that the lens shows at (x, y): what a pick at a view
// point asks of the scene drawn through the pinhole. By fixed-point steps;
// false, with (x, y) left as they were, when they do not settle within a
// thousandth of a unit.
bool view2DLensInverse(const View2DLensMapping& lens, float& x, float& y);

struct View2DLensGrid {
  // The source rectangle, pinhole vertex coordinates.
  float left = 0, right = 0, bottom = 0, top = 0;
  int columns = 0, rows = 0;
  // (columns + 1) x (rows + 1) vertices, row by row from the bottom, two
  // floats each: where the lens shows the source's grid point (i, j), which
  // is the source picture's point (i / columns, j / rows).
  std::vector<float> seen;

  float seenX(int i, int j) const { return seen[2 * (size_t(j) * size_t(columns + 1) + size_t(i))]; }
  float seenY(int i, int j) const { return seen[2 * (size_t(j) * size_t(columns + 1) + size_t(i)) + 1]; }
};

// The grid that covers the target rectangle (l, r, b, t) of the view: its
// source grows past the target where the lens pulls the source's edges
// inwards, but never further than `reach` beyond the target on any side.
// False when the lens moves no grid point by a thousandth of a unit or
// more (the pass is drawn directly) or when the target is empty.
bool view2DLensGrid(const View2DLensMapping& lens, float l, float r, float b, float t, float reach,
                    int columns, int rows, View2DLensGrid& out);
