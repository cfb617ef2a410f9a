#pragma once
// The model's polygons for the diagnostic dump: collected in the
// coordinates of an ancestor animation (the scene) at a motion frame, and
// written as text, free of any display.
#include <ostream>

#include "toolkit/VtArray.h"
#include "toolkit/math/VtPoint.h"

class VagAnim;
class VaFrame;

// Every polygon of the animation's bodies, each body posed by the frame and
// placed through its parent body, then through the animations up to the
// ancestor (not included).
void worldPolygons(const VagAnim& anim, const VagAnim* ancestor, const VaFrame* frame,
                   VtDArray<VtArray<VtPoint>>& out);

// The polygon count on the first line, then per polygon its vertex count
// and one "x y" line per vertex.
bool writePolygons(std::ostream& out, const VtDArray<VtArray<VtPoint2D>>& polygons);
