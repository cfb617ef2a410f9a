#pragma once
// The base of everything a GL view draws as one object, and the overlay
// pass that draws a view's overlay drawables in window pixels, without
// depth test, after the client's own drawing.
#include <cstdint>
#include <ostream>

#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

class VgDrawingArea;

class VgDrawable {
 public:
  static const uint64_t kMarker = 0x98123;

  VgDrawable() = default;
  VgDrawable(const VgDrawable& other) : hidden(other.hidden), name(other.name) {}
  VgDrawable& operator=(const VgDrawable& other) {
    hidden = other.hidden;
    name = other.name;
    return *this;
  }
  virtual ~VgDrawable();
  // more: leave the modelview matrix as it was found, another drawable follows.
  virtual void draw(bool more) = 0;

  bool isValid() const { return marker_ == kMarker; }
  std::ostream& print(std::ostream& out) const;

 private:
  uint64_t marker_ = kMarker;

 public:
  bool hidden = false;
  VtStr name;
};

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
