#pragma once
// The floor-preferences dialog as its owner sees it, without a toolkit:
// show a floor's values, write the shown values into a floor, and read each
// of them. Sizes are in feet and the spacing in inches; the floor keeps
// scene units (inches).
#include <cstdint>

class VagFloor;

class VaguFloorDialog {
 public:
  virtual ~VaguFloorDialog() = default;
  virtual bool isCreated() const = 0;
  virtual void setFrom(const VagFloor& floor) = 0;
  virtual void applyTo(VagFloor& floor) = 0;
  virtual bool drawSurface() = 0;
  virtual bool drawGrid() = 0;
  virtual int surfaceSize() = 0;
  virtual int gridSpacing() = 0;
  virtual uint32_t surfaceColour() = 0;
  virtual uint32_t gridColour() = 0;
  virtual float rightOffset() = 0;
  virtual float upOffset() = 0;
  virtual float forwardOffset() = 0;
  virtual void show() = 0;
};
