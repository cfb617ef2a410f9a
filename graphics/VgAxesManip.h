#pragma once
// The translate (or scale) handle: three arrows along the local axes and a
// square at the origin that faces the viewer. Dragging an arrow moves the
// handle along its axis, dragging the square moves it in the screen plane;
// in scale mode the drag changes three scale factors instead.
#include "graphics/VgManipulator.h"

struct VgAxesManipState {
  int mode = 1;  // 1 translate, 2 scale
  float scale[3] = {1, 1, 1};
  float minScale = -3.4028235e38f;
  float maxScale = 3.4028235e38f;
  bool uniform = false;
  int dragging = 0;
  int pickedAxis = -1;  // -1: the centre square
  float axisLength = 10.0f;
  float screenSize = 0;
  VtPoint lastHit;
};

class VgAxesManip : public VgManipulator {
 public:
  VgAxesManip();
  ~VgAxesManip() override;

  float hitTest(int x, int y) override;
  void beginDrag() override { state_->dragging = 1; }
  void drag(int x, int y) override;
  void release() override;
  virtual void scaleChanged(float sx, float sy, float sz);

  void setMode(int mode) { state_->mode = mode; }
  void setMinScale(float v) { state_->minScale = v; }
  void setMaxScale(float v) { state_->maxScale = v; }
  bool isUniformScale() const { return state_->uniform; }
  void setUniformScale(bool on) { state_->uniform = on; }
  void setScreenSize(float s) { state_->screenSize = s; }
  void setAxisLength(float l) { state_->axisLength = l; }
  bool isDragging() const { return state_->dragging != 0; }
  void resetScale();
  void draw(bool push);
  const VgAxesManipState& state() const { return *state_; }

 private:
  VgAxesManipState* state_;
};
