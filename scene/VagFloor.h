#pragma once
// The ground plate with its grid that every 3-D view shows under the model.
// The three axis indexes are the scene's view axes: y up by default, z up
// for scenes that stand on the x-y plane.
#include <cstdint>
#include <ostream>

#include "animation/VagDrawable.h"
#include "animation/VagFloorSettings.h"

class VagFloor : public VagDrawable, public VagFloorSettings {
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

 private:
  void drawGridLines() const;
  void forwardLine(float right) const;
  void rightLine(float forward) const;
};

// The floor parameter dump.
std::ostream& operator<<(std::ostream& out, const VagFloor& floor);
