#pragma once
// Numeric steps of the line minimiser behind the camera-set optimisations;
// no display needed.

// The abscissa of the vertex of the parabola through (x0, y0), (x1, y1) and
// (x2, y2), in single precision. Three points on one line have no vertex:
// the result is then x1, so that a minimiser trying it again finds its best
// error and stops refining.
float parabolaVertex(float x0, float y0, float x1, float y1, float x2, float y2);
