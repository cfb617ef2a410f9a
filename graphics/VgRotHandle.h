#pragma once
// The rotation handle: three rings about the local axes, each dragged to
// turn about its axis, and a free (trackball) rotation when the press hits
// the sphere away from the rings. And the arrow primitive of handles, axes
// and bones.
#include "graphics/VgManipulator.h"

class VgRotHandle : public VgManipulator {
 public:
  VgRotHandle() = default;
  ~VgRotHandle() override = default;

  float hitTest(int x, int y) override;
  void beginDrag() override;
  void drag(int x, int y) override;
  void release() override;

  void setRadius(float r) { radius = r; }
  // The first enabled axis whose ring plane holds the ray's point at t.
  int axisAt(float t) const;
  void draw(bool push);

  VtPoint hitPoint;
  VtPoint freeNormal;
  int pickedAxis = -1;
  bool freeDrag = false;
  bool axisEnabled[3] = {true, true, true};
  float radius = 12.0f;
  float screenSize = 0;
};

struct VgArrow {
  float length = 0;
  VtPoint start;
  VtPoint end;
  float shaftHalfWidth = 0;
  const char* label = nullptr;
  bool head = false;
  int lineWidth = 0;
  VtPoint vector;

  void draw() const;
};
