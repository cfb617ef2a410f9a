#pragma once
// The world axes of a scene (three arrows in their own materials) and the
// focus marker of the scene manipulator (three short lines through the
// point the view turns about).
#include <cstdint>

#include "animation/VagDrawable.h"

class VagMaterial;

class VagAxes : public VagDrawable {
 public:
  VagAxes();
  // Copies the drawable part and showLabels; the copy gets materials of its
  // own.
  VagAxes(const VagAxes& other);
  VagAxes& operator=(const VagAxes&) = delete;
  ~VagAxes() override;

  // Builds the materials first when they have no display list yet, so the
  // view's GL context must be current.
  void draw(bool pushMatrix) override;

  static const float kLength;

  VagMaterial* x;
  VagMaterial* y;
  VagMaterial* z;
  int showLabels = 1;

 private:
  void makeMaterials();
};

class VagRotationAxes : public VagDrawable {
 public:
  VagRotationAxes();
  ~VagRotationAxes() override = default;

  void draw(bool pushMatrix) override;

  static const float kHalfLength;

  float centre[3] = {0, 0, 0};
  uint32_t colour = 255;
};
