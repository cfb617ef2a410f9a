#pragma once
// GL drawing shared by the 2-D view's overlays; the view's context is
// current and its projection is in image coordinates.

// A circle as the view draws it: a line loop of 11 vertices.
void drawView2DCircle(float x, float y, float radius);
