#pragma once
// Rigid transform of the solver: a local point p goes to p·R + t, a world
// point w back to R·(w − t). hasRotation lets composition skip the rotation
// work of pure translations.
#include <ostream>

#include "solver/VpVector.h"

class VpFrame {
 public:
  VpFrame();
  VpFrame(double tx, double ty, double tz);
  explicit VpFrame(const VpMatrix3& r);
  VpFrame(const VpMatrix3& r, double tx, double ty, double tz);

  // This frame first, then g.
  void append(const VpFrame& g);
  void invert();
  // out = R·(w − t)
  static void toLocal(VpPosVector& out, const VpFrame& frame, const VpPosVector& w);
  // out_i = row_i·(w − t) / |row_i|², for rows orthogonal but not of unit length.
  static void toLocalScaled(VpPosVector& out, const VpFrame& frame, const VpPosVector& w);
  // The rotation rows, an endl, then the translation.
  void print(std::ostream& out) const;

  VpMatrix3 rotation;
  VpPosVector translation;
  int hasRotation;
};
