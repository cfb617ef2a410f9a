/*
 * Keeps one heap record per handle from construction to destruction, so the methods use it without
 * a null check; clearing empties the record but doesn't free it.
 */
#include "motion/VaMotionGroupRef.h"

#include "motion/VaMotion.h"

struct VaMotionGroupRef::Record {
  VaMotion* motion = nullptr;
  VtDArray<VaMotionGroupRef> children;
  ~Record() { delete motion; }
};

VaMotionGroupRef::VaMotionGroupRef() : record_(new Record) {}

// The record must exist first, because assignment clears and refills it.
VaMotionGroupRef::VaMotionGroupRef(const VaMotionGroupRef& other) : record_(new Record) { *this = other; }

VaMotionGroupRef& VaMotionGroupRef::operator=(const VaMotionGroupRef& other) {
  if (this == &other || record_ == other.record_) return *this;
  clear();
  if (other.record_->motion) record_->motion = new VaMotion(*other.record_->motion);
  record_->children = other.record_->children;
  return *this;
}

VaMotionGroupRef::~VaMotionGroupRef() { delete record_; }

void VaMotionGroupRef::setMotion(const VaMotion& motion) {
  // Copied before the old motion is deleted, so a handle can be given its own motion.
  VaMotion* copy = new VaMotion(motion);
  delete record_->motion;
  record_->motion = copy;
}

void VaMotionGroupRef::clearMotion() {
  delete record_->motion;
  record_->motion = nullptr;
}

void VaMotionGroupRef::clear() {
  clearMotion();
  record_->children.setCount(0);
}

// Null when no motion is stored. The record keeps ownership, and setMotion or a clear invalidates
// the pointer.
VaMotion* VaMotionGroupRef::motion() const { return record_->motion; }
VtDArray<VaMotionGroupRef>& VaMotionGroupRef::children() { return record_->children; }
const VtDArray<VaMotionGroupRef>& VaMotionGroupRef::children() const { return record_->children; }
