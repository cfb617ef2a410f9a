#pragma once
// A tree of motion copies mirroring a tree of animations: each handle owns
// one record of an optional motion copy and the handles of its children.
// Copies of a handle are deep.
#include "toolkit/VtArray.h"

class VaMotion;

class VaMotionGroupRef {
 public:
  VaMotionGroupRef();
  VaMotionGroupRef(const VaMotionGroupRef& other);
  VaMotionGroupRef& operator=(const VaMotionGroupRef& other);
  ~VaMotionGroupRef();

  // Stores a copy; the old motion is deleted.
  void setMotion(const VaMotion& motion);
  void clearMotion();
  void clear();

  VaMotion* motion() const;
  VtDArray<VaMotionGroupRef>& children();
  const VtDArray<VaMotionGroupRef>& children() const;

 private:
  struct Record;
  Record* record_;
};

template <>
struct VtBytewiseMovable<VaMotionGroupRef> : std::true_type {};
