#pragma once
// The manipulator of empty background: the view's manipulator handler gives
// it every press that no handle claims (it always answers 1.0, and handles
// under the pointer answer less), and it reports the drag's start, every
// position and the release to its callbacks.
#include "graphics/VgManipulator.h"

class VgBkgManip : public VgManipulator {
 public:
  typedef void (*Callback)(VgBkgManip* manipulator, int x, int y, void* data);

  VgBkgManip() = default;
  ~VgBkgManip() override = default;

  // Any modifiers.
  bool acceptsModifiers(int) const override { return true; }
  float hitTest(int x, int y) override;
  void beginDrag() override;
  void drag(int x, int y) override;
  void release() override;

  int startX = -1, startY = -1;
  int currentX = -1, currentY = -1;
  Callback beginCallback = nullptr;
  void* beginData = nullptr;
  Callback dragCallback = nullptr;
  void* dragData = nullptr;
  Callback releaseCallback = nullptr;
  void* releaseData = nullptr;
};
