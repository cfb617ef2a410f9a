#pragma once
// The overlay pass that draws a view's overlay drawables (the drawable base
// is the animation library's) in window pixels, without depth test, after
// the client's own drawing.
#include <cstdint>

#include "animation/VgDrawable.h"
#include "toolkit/VtList.h"

class VgDrawingArea;

class VgAbstractOverlayDrawer {
 public:
  virtual void drawOverlays() = 0;

 protected:
  ~VgAbstractOverlayDrawer() = default;
};

// The overlay pass over a list of VgDrawable* (not owned).
class OverlayDrawer : public VgAbstractOverlayDrawer {
 public:
  explicit OverlayDrawer(const VtDoubleLinkedList* list) : drawables(list) {}
  virtual ~OverlayDrawer() = default;
  void drawOverlays() override;

  uint16_t projectionCount = 0;
  uint16_t modelviewCount = 0;
  const VtDoubleLinkedList* drawables;
};

void VgDrawOverlays(VgDrawingArea* area, const VtDoubleLinkedList& drawables);
void VgBeginOverlayPass(OverlayDrawer& drawer, VgDrawingArea* area);
void VgEndOverlayPass(OverlayDrawer& drawer);
