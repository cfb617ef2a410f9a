#pragma once
// The ground plate with its grid that every 3-D view shows under the model.
// The three axis indexes are the scene's view axes: y up by default, z up
// for scenes that stand on the x-y plane.
#include <cstdint>
#include <ostream>

#include "drawing/VagDrawable.h"

class VagFloor : public VagDrawable {
 public:
  VagFloor();
  ~VagFloor() override = default;

  // Culls back faces (the plate is seen only from above) and leaves them
  // culled; depth function, depth writes and line width end as GL's
  // defaults; the material state is reset.
  void draw(bool pushMatrix) override;
  // The vertex whose right, up and forward coordinates are a, b and c.
  void vertex(float a, float b, float c) const;

  void setYUpAxes();
  void setZUpAxes();

  // Grid lines on one side of a centre line: floor(extent / spacing), none
  // for a spacing that is not positive and finite, at most kMaxGridLines.
  static int gridLineCount(float extent, float spacing);
  static const int kMaxGridLines = 10000;

  int upAxis = 1;
  int rightAxis = 0;
  int forwardAxis = 2;
  float rightOffset = 0;
  float forwardOffset = 0;
  float upOffset = 0;
  float minRight = -450;
  float minForward = -450;
  float maxRight = 450;
  float maxForward = 450;
  bool drawSurface = true;
  uint32_t surfaceColour = 0x5F5F5F;
  bool drawGrid = true;
  uint32_t gridColour = 0;
  float gridSpacing = 12;

 private:
  void drawGridLines() const;
  void forwardLine(float right) const;
  void rightLine(float forward) const;
};

// The floor parameter dump.
std::ostream& operator<<(std::ostream& out, const VagFloor& floor);
