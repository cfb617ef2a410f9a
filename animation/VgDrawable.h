#pragma once
// The base of everything a view draws as one object: a name, a hidden flag
// and one draw call. It knows no GL; the drawing libraries derive from it.
#include <cstdint>
#include <ostream>

#include "toolkit/VtStr.h"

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
