#pragma once
// A graphic scaling from the :asf-scale sections of an AMC motion, for the
// model built from its ASF skeleton: each body's scale is the one it
// inherits times its own entry's operations, its origin moves by its
// parent's scale, and scale-compensate keeps a parent's scale out of a
// child's. Bodies are walked with an explicit stack.
#include "interchange/VaAMCData.h"
#include "interchange/VaASFSkeleton.h"
#include "model/VaBody.h"
#include "motion/VaGraphicScaling.h"
#include "toolkit/VtArray.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

// Fills the (empty) scaling; without sections it empties it. False when an
// error was added (a body that already has a scaling keeps the old one).
bool VaComputeASFScaling(VaGraphicScaling& scaling, const VtDArray<VaAMCASFScale>& sections,
                         const VaASFSkeleton& skeleton);

// The scalings of a body and its descendants: offset is the body's origin
// after its parent's scale, inherited the scale its parent passes on.
bool VaAddASFBodyScaling(VaGraphicScaling& scaling, const VaBody& body, const VtPoint& offset,
                         const VtDArray<VaAMCASFScale>& sections, const VtMatrix3& inherited);
