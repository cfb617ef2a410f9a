/*
 * A frame takes a local point p to Rᵀp + t, so the rows of the rotation are the local axes seen
 * from outside. append applies a second frame after this one, while invert and toLocal go the
 * opposite way. hasRotation lets append and invert skip the matrix, so it must be set whenever the
 * rotation is not the identity.
 */
#include "solver/VpFrame.h"

VpFrame::VpFrame() : translation(0.0, 0.0, 0.0), hasRotation(0) { rotation.setIdentity(); }

VpFrame::VpFrame(double tx, double ty, double tz) : translation(tx, ty, tz), hasRotation(0) {
  rotation.setIdentity();
}

VpFrame::VpFrame(const VpMatrix3& r) : rotation(r), translation(0.0, 0.0, 0.0), hasRotation(1) {}

VpFrame::VpFrame(const VpMatrix3& r, double tx, double ty, double tz)
    : rotation(r), translation(tx, ty, tz), hasRotation(1) {}

void VpFrame::append(const VpFrame& g) {
  if (g.hasRotation) {
    rotation.rightMultiply(g.rotation);
    VpPosVector t = g.translation;
    g.rotation.transposeTimesAdd(translation, t);
    translation = t;
    hasRotation = 1;
  } else {
    translation = translation + g.translation;
  }
}

void VpFrame::invert() {
  if (hasRotation) {
    // The new translation is -R t, so it needs the matrix before it is transposed.
    translation = rotation.times(translation);
    rotation.transpose();
  }
  translation.set(-translation.x, -translation.y, -translation.z);
}

void VpFrame::toLocal(VpPosVector& out, const VpFrame& frame, const VpPosVector& w) {
  frame.rotation.times(w - frame.translation, out);
}

void VpFrame::toLocalScaled(VpPosVector& out, const VpFrame& frame, const VpPosVector& w) {
  out = frame.rotation.rowCoordinates(w - frame.translation);
}

void VpFrame::print(std::ostream& out) const {
  rotation.printPlain(out);
  out << std::endl;
  translation.print(out);
}
