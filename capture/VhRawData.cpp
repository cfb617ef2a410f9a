#include "capture/VhRawData.h"

#include <utility>

#include "toolkit/VtExceptionHandler.h"

// ---- VhRDCamera ---------------------------------------------------------------

void VhRDCamera::setGlobs(const VtList<VhRDGlob>& list) {
  globs.setCount(list.count());
  int i = 0;
  for (VtDLListReadRange r(list); r.begin() != r.end() && i < globs.count(); r.begin().next())
    globs[i++] = *VtList<VhRDGlob>::item(r.begin());
  globs.setCount(i);
}

void VhRDCamera::setGlobs(const VtArray<VhRDGlob>& array) {
  if (&array == &globs) return;
  globs = array;
}

void VhRDCamera::sortGlobsByY() { VhSortGlobsByY(globs, 0, 0, globs.count() - 1); }

bool VhRDCamera::operator==(const VhRDCamera& other) const {
  if (globs.count() != other.globs.count()) return false;
  for (int i = 0; i < globs.count(); ++i) {
    const VhRDGlob& a = globs[i];
    const VhRDGlob& b = other.globs[i];
    if (a.pixels != b.pixels || !(a.x == b.x) || !(a.y == b.y)) return false;
  }
  return true;
}

// ---- VhRDFrame ----------------------------------------------------------------

VhRDFrame& VhRDFrame::operator=(const VhRDFrame& other) {
  if (this == &other) return *this;
  number = other.number;
  timecode = other.timecode;
  setCameraCount(other.cameras.count());
  for (int i = 0; i < cameras.count(); ++i) {
    const VhRDCamera* src = other.cameras[i];
    if (!src) {
      delete cameras[i];
      cameras[i] = nullptr;
    } else if (cameras[i]) {
      *cameras[i] = *src;
    } else {
      cameras[i] = new VhRDCamera(*src);
    }
  }
  return *this;
}

void VhRDFrame::setCameraCount(int n) {
  if (n < 0) n = 0;
  int old = cameras.count();
  if (n == old) return;
  for (int i = n; i < old; ++i) delete cameras[i];
  cameras.setCount(n);
  for (int i = old; i < n; ++i) cameras[i] = nullptr;
}

void VhRDFrame::deleteCameras() {
  for (int i = 0; i < cameras.count(); ++i) delete cameras[i];
  cameras.clear();
}

int VhRDFrame::globCount() const {
  int n = 0;
  for (int i = 0; i < cameras.count(); ++i)
    if (cameras[i]) n += cameras[i]->globs.count();
  return n;
}

bool VhRDFrame::operator==(const VhRDFrame& other) const {
  if (cameras.count() != other.cameras.count()) return false;
  if (timecode.isNull() != other.timecode.isNull()) return false;
  if (!timecode.isNull() && timecode.value() != other.timecode.value()) return false;
  for (int i = 0; i < cameras.count(); ++i) {
    const VhRDCamera* a = cameras[i];
    const VhRDCamera* b = other.cameras[i];
    if (!a || !b) {
      if (a != b) return false;
    } else if (!(*a == *b)) {
      return false;
    }
  }
  return true;
}

// ---- VhRawData ----------------------------------------------------------------

VhRawData::VhRawData(const VhRawData& other)
    : frameCount(other.frameCount), cameraCount(other.cameraCount), fileFormat(other.fileFormat) {
  copyFramesFrom(other);
}

VhRawData& VhRawData::operator=(const VhRawData& other) {
  if (this == &other) return *this;
  clear();
  frameCount = other.frameCount;
  cameraCount = other.cameraCount;
  fileFormat = other.fileFormat;
  copyFramesFrom(other);
  return *this;
}

void VhRawData::copyFramesFrom(const VhRawData& other) {
  frames.setCount(other.frames.count());
  for (int i = 0; i < frames.count(); ++i)
    frames[i] = other.frames[i] ? new VhRDFrame(*other.frames[i]) : nullptr;
}

void VhRawData::clear() {
  for (int i = 0; i < frames.count(); ++i) delete frames[i];
  frames.clear();
  frameCount = 0;
  cameraCount = 0;
}

void VhRawData::addFrame(const VhRDFrame& frame) {
  int n = frame.number;
  if (n < 1) return;
  if (n <= frames.count() && frames[n - 1]) {
    replaceFrame(frame);
    return;
  }
  if (n > frames.count()) {
    int old = frames.count();
    frames.setCount(n);
    for (int i = old; i < n; ++i) frames[i] = nullptr;
  }
  if (frameCount == 0) cameraCount = frame.cameras.count();
  frames[n - 1] = new VhRDFrame(frame);
  ++frameCount;
}

void VhRawData::replaceFrame(const VhRDFrame& frame) {
  VhRDFrame* present = this->frame(frame.number);
  if (present) *present = frame;
}

bool VhRawData::append(const VhRawData& other) {
  if (other.frameCount == 0) return true;
  if (frames.count() > 0 && cameraCount != other.cameraCount) {
    VtReportError("Cannot append raw data with differing number of cameras.");
    return false;
  }
  if (frameCount == 0) {
    *this = other;
    return true;
  }
  if (&other == this) {
    VhRawData copy(other);
    return append(copy);
  }
  int offset = frames.count();
  int added = other.frames.count();
  frames.setCount(offset + added);
  for (int i = 0; i < added; ++i) {
    const VhRDFrame* src = other.frames[i];
    VhRDFrame* copy = src ? new VhRDFrame(*src) : nullptr;
    if (copy) copy->number += offset;
    frames[offset + i] = copy;
  }
  frameCount += other.frameCount;
  return true;
}

void VhRawData::addCameras(int n) {
  if (n < 1) return;
  for (int i = 0; i < frames.count(); ++i) {
    VhRDFrame* f = frames[i];
    if (!f) continue;
    int old = f->cameras.count();
    f->setCameraCount(old + n);
    for (int c = old; c < old + n; ++c) f->cameras[c] = new VhRDCamera(c + 1);
  }
  cameraCount += n;
}

int VhRawData::firstFrameId() const {
  for (int i = 0; i < frames.count(); ++i)
    if (frames[i]) return i + 1;
  return 0;
}

int VhRawData::previousFrameId(int f) const {
  int i = f - 2;  // slot of frame f - 1
  if (i >= frames.count()) i = frames.count() - 1;
  for (; i >= 0; --i)
    if (frames[i]) return i + 1;
  return 0;
}

int VhRawData::nextFrameId(int f) const {
  for (int i = f < 0 ? 0 : f; i < frames.count(); ++i)  // slot f holds frame f + 1
    if (frames[i]) return i + 1;
  return 0;
}

bool VhRawData::operator==(const VhRawData& other) const {
  if (frames.count() != other.frames.count()) return false;
  for (int i = 0; i < frames.count(); ++i) {
    const VhRDFrame* a = frames[i];
    const VhRDFrame* b = other.frames[i];
    if (!a || !b) {
      if (a != b) return false;
    } else if (!(*a == *b)) {
      return false;
    }
  }
  return true;
}

// ---- Sorting ------------------------------------------------------------------

void VhSortGlobsByY(VtArray<VhRDGlob>& globs, int mode, int first, int last) {
  if (last >= globs.count()) last = globs.count() - 1;
  if (first < 0) first = 0;
  while (last >= 0 && first < globs.count() && first < last) {
    std::swap(globs[first], globs[(first + last) / 2]);
    const float pivot = globs[first].y;
    int p = first;
    for (int k = first + 1; k <= last; ++k) {
      float y = globs[k].y;
      bool before = (mode == 0 && y < pivot) || (mode == 1 && y > pivot);
      if (before) std::swap(globs[++p], globs[k]);
    }
    std::swap(globs[first], globs[p]);
    // The two sides are independent; recursing into the smaller one keeps
    // the stack shallow on any input.
    if (p - first < last - p) {
      VhSortGlobsByY(globs, mode, first, p - 1);
      first = p + 1;
    } else {
      VhSortGlobsByY(globs, mode, p + 1, last);
      last = p - 1;
    }
  }
}
