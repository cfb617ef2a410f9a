/*
 * Holds the solver's image data as nested plain arrays, frames with cameras and marker tables and
 * cameras with globs, on top of an allocator that ends the process on failure. A glob and its
 * marker refer to each other by number, and assignGlob and setMarkerGlob update both sides and the
 * marker's camera count together. Sizes are set in the order frames, cameras, markers, globs. The
 * makeImageSet functions follow it and fill in positions and markers; computeRays then supplies
 * the rays.
 */
#include "solver/VpImageSet.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "capture/VhGlobId.h"
#include "capture/VhRawData.h"
#include "solver/VpCamera.h"

// ---- Allocation --------------------------------------------------------------

void* VpAllocate(size_t n) {
  // A request for 0 bytes becomes 1, because malloc(0) may return null and would be taken for
  // exhausted memory.
  void* p = std::malloc(n ? n : 1);
  if (!p) {
    std::cerr << "Out of memory - couldn't allocate another " << n << " bytes\n";
    std::exit(1);
  }
  return p;
}

void* VpReallocate(void* block, size_t n) {
  // With size 0, realloc may free the block and return null, so the size is raised to 1 here too.
  void* p = std::realloc(block, n ? n : 1);
  if (!p) {
    std::cerr << "Out of memory - couldn't reallocate " << n << " bytes\n";
    std::exit(1);
  }
  return p;
}

namespace {

size_t checkedSize(size_t count, size_t size) {
  uint64_t c = count, s = size;
  // Dividing avoids forming the overflowing product: with size 16 the limit is 2^60 − 1, so a
  // count of 2^60 is refused. The test for 0 guards the division.
  if (s != 0 && c > UINT64_MAX / s) {
    std::cerr << "Out of memory - couldn't allocate another " << c << " x " << s << " bytes\n";
    std::exit(1);
  }
  return size_t(c * s);
}

}  // namespace

void* VpAllocateArray(size_t count, size_t size) {
  size_t n = checkedSize(count, size);
  void* p = VpAllocate(n);
  std::memset(p, 0, n);
  return p;
}

void* VpReallocateArray(void* block, size_t count, size_t size) {
  return VpReallocate(block, checkedSize(count, size));
}

// ---- Rays ----------------------------------------------------------------------

void VpImage_t::closestPoint(VpPosVector& out, const VpPosVector& q) const {
  // There is no division by the squared length, so the direction must have length 1. The result
  // may lie behind the origin.
  out = origin + direction * VpDot(q - origin, direction);
}

VpPosVector VpImage_t::closestPoint(const VpPosVector& q) const {
  VpPosVector out;
  closestPoint(out, q);
  return out;
}

// q is read again after out is written, so the two must be different objects. From origin 0 along
// (1, 0, 0), q = (3, 4, 0) gives out = (3, 0, 0) and distance2 = 16.
void VpImage_t::closestPointWithDistance2(VpPosVector& out, double& distance2, const VpPosVector& q) const {
  closestPoint(out, q);
  VpPosVector d = q - out;
  distance2 = VpDot(d, d);
}

double VpImage_t::pointDistance2(const VpPosVector& q) const {
  VpPosVector r = q - origin;
  VpPosVector d = r - direction * VpDot(r, direction);
  return VpDot(d, d);
}

bool VpImage_t::isUsable() const {
  // The negated comparison also turns away a NaN weight, which weight <= 0 would let through.
  if (!(weight > 0.0) || !std::isfinite(weight)) return false;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
  double len = VpDot(direction, direction);
  return len > 0.0 && std::isfinite(len);
}

// ---- Glob images ---------------------------------------------------------------

VpGlobImage_t::VpGlobImage_t()
    : numPixels(0),
      x(0),
      y(0),
      measuredX(0),
      measuredY(0),
      measured(1),
      ray(1.0, VpPosVector(0, 0, 0), VpPosVector(1, 0, 0)),
      camera(nullptr),
      markerId(0) {}

VpGlobImage_t::VpGlobImage_t(double x_, double y_) : VpGlobImage_t() {
  x = measuredX = x_;
  y = measuredY = y_;
}

VpGlobImage_t::VpGlobImage_t(VpCamera* camera_, int numPixels_, double x_, double y_, double weight,
                             bool filled)
    : VpGlobImage_t(camera_, numPixels_, x_, y_) {
  ray.weight = weight;
  measured = filled ? 0 : 1;
}

VpGlobImage_t::VpGlobImage_t(VpCamera* camera_, int numPixels_, double x_, double y_)
    : VpGlobImage_t(x_, y_) {
  numPixels = numPixels_;
  camera = camera_;
  updateRay(camera);
}

VpGlobImage_t::VpGlobImage_t(VpCamera* camera_, double x_, double y_) : VpGlobImage_t(camera_, 0, x_, y_) {}

VpGlobImage_t::VpGlobImage_t(const VpPosVector& world, VpCamera* camera_) : VpGlobImage_t() {
  // The returned array belongs to this constructor and is released below; the camera must not be
  // null.
  double* xy = camera_->imagePosition(world);
  x = measuredX = xy[0];
  y = measuredY = xy[1];
  delete[] xy;
  camera = camera_;
  updateRay(camera);
}

// Clears markerId without touching a set's marker tables, so it belongs before the glob is
// assigned or after it is unassigned.
void VpGlobImage_t::set(int numPixels_, double x_, double y_) {
  numPixels = numPixels_;
  x = measuredX = x_;
  y = measuredY = y_;
  measured = 1;
  ray.origin.zero();
  ray.direction.zero();  // no ray until a camera gives one
  camera = nullptr;
  markerId = 0;
}

void VpGlobImage_t::updateRay(const VpCamera* cam) {
  // imageRay receives the whole ray, so the weight is set aside and put back. The camera pointer
  // is not stored; setCamera does that.
  double w = ray.weight;
  if (cam) {
    cam->imageRay(x, y, ray);
  } else {
    ray.origin.zero();
    ray.direction.zero();
  }
  ray.weight = w;
}

void VpGlobImage_t::setCamera(VpCamera* cam) {
  camera = cam;
  updateRay(cam);
}

void VpGlobImage_t::restorePosition() {
  x = measuredX;
  y = measuredY;
  updateRay(camera);
}

void VpGlobImage_t::setPosition(double x_, double y_) {
  x = x_;
  y = y_;
  updateRay(camera);
}

double VpGlobImage_t::imageDistance2(const VpGlobImage_t& a, const VpGlobImage_t& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

void VpGlobImage_t::print(std::ostream& out) const {
  out << "id: " << markerId << "  x: " << x << "  y: " << y << "  num pixels: " << numPixels
      << "  camera ptr: " << static_cast<const void*>(camera) << std::endl;
}

// ---- Image sets ----------------------------------------------------------------

namespace {

// Globs live in malloc memory, are moved by realloc and end with free, without destructors, so
// VpGlobImage_t must not come to own anything. Even n = 0 gives a non-null pointer.
VpGlobImage_t* newGlobs(unsigned n) {
  auto* g = static_cast<VpGlobImage_t*>(VpAllocateArray(n, sizeof(VpGlobImage_t)));
  for (unsigned k = 0; k < n; ++k) new (g + k) VpGlobImage_t();
  return g;
}

}  // namespace

VpImageSet::~VpImageSet() { release(); }

// Inner arrays go before the arrays that hold their pointers. Zeroing the frame leaves null
// pointers and counts of 0, so releasing it again does nothing.
void VpImageSet::releaseFrame(VpFrameImages_t& f) {
  if (f.cameras)
    for (unsigned j = 0; j < f.cameraCount; ++j) std::free(f.cameras[j].globs);
  std::free(f.cameras);
  if (f.markers)
    for (unsigned m = 0; m < f.markerCount; ++m) std::free(f.markers[m].globIndex);
  std::free(f.markers);
  std::memset(&f, 0, sizeof f);
}

void VpImageSet::release() {
  for (unsigned i = 0; i < frameCount && frames; ++i) releaseFrame(frames[i]);
  std::free(frames);
  frames = nullptr;
  frameCount = 0;
}

void VpImageSet::setFrameCount(unsigned n) {
  release();
  frames = static_cast<VpFrameImages_t*>(VpAllocateArray(n, sizeof(VpFrameImages_t)));
  frameCount = n;
}

void VpImageSet::resizeFrames(unsigned n) {
  // Dropped frames are released while still reachable, before the array shrinks; added ones are
  // zeroed, since later calls test their pointers for null.
  for (unsigned i = n; i < frameCount; ++i) releaseFrame(frames[i]);
  frames = static_cast<VpFrameImages_t*>(VpReallocateArray(frames, n, sizeof(VpFrameImages_t)));
  if (n > frameCount) std::memset(frames + frameCount, 0, (n - frameCount) * sizeof(VpFrameImages_t));
  frameCount = n;
}

void VpImageSet::setCameraCount(unsigned n) {
  for (unsigned i = 0; i < frameCount; ++i) {
    VpFrameImages_t& f = frames[i];
    if (!f.cameras) {
      f.cameras = static_cast<VpCameraImages_t*>(VpAllocateArray(n, sizeof(VpCameraImages_t)));
    } else if (n != f.cameraCount) {
      for (unsigned j = n; j < f.cameraCount; ++j) std::free(f.cameras[j].globs);
      f.cameras = static_cast<VpCameraImages_t*>(VpReallocateArray(f.cameras, n, sizeof(VpCameraImages_t)));
      for (unsigned j = f.cameraCount; j < n; ++j) f.cameras[j] = VpCameraImages_t{0, 0, nullptr};
      // Each marker's table has one entry per camera and must follow the new count, 0 meaning no
      // glob. f.cameraCount keeps the old count until the end because these loops start from it.
      for (unsigned m = 0; m < f.markerCount; ++m) {
        VpMarkerImages_t& mk = f.markers[m];
        mk.globIndex = static_cast<unsigned*>(VpReallocateArray(mk.globIndex, n, sizeof(unsigned)));
        for (unsigned j = f.cameraCount; j < n; ++j) mk.globIndex[j] = 0;
      }
    }
    f.cameraCount = n;
  }
}

void VpImageSet::setMarkerCount(unsigned n) {
  for (unsigned i = 0; i < frameCount; ++i) {
    VpFrameImages_t& f = frames[i];
    for (unsigned m = n; m < f.markerCount; ++m) std::free(f.markers[m].globIndex);
    f.markers = static_cast<VpMarkerImages_t*>(VpReallocateArray(f.markers, n, sizeof(VpMarkerImages_t)));
    for (unsigned m = f.markerCount; m < n; ++m) {
      VpMarkerImages_t& mk = f.markers[m];
      mk.cameraCount = 0;
      mk.globIndex = static_cast<unsigned*>(VpAllocateArray(f.cameraCount, sizeof(unsigned)));
      mk.firstVector.zero();
      mk.secondVector.zero();
    }
    f.markerCount = n;
  }
}

void VpImageSet::setGlobCount(unsigned i, unsigned j, unsigned n) {
  VpCameraImages_t& c = cameraImages(i, j);
  if (!c.globs) {
    c.globs = newGlobs(n);
  } else if (n != c.globCount) {
    c.globs = static_cast<VpGlobImage_t*>(VpReallocateArray(c.globs, n, sizeof(VpGlobImage_t)));
    // Existing globs keep their contents; the added ones must be constructed, as realloc leaves
    // their bytes undefined.
    for (unsigned k = c.globCount; k < n; ++k) new (c.globs + k) VpGlobImage_t();
  }
  c.globCount = n;
}

void VpImageSet::setRealMarkerCount(int n) {
  for (unsigned i = 0; i < frameCount; ++i) frames[i].realMarkerCount = n;
}

void VpImageSet::assignGlob(unsigned i, unsigned j, unsigned k, unsigned m) {
  VpFrameImages_t& f = frame(i);
  VpGlobImage_t& g = globImage(i, j, k);
  // Old ties are cut before the new one is made. If glob 2 belongs to marker 5 and marker 3 holds
  // glob 7, assigning glob 2 to marker 3 empties marker 5's entry and frees glob 7, while marker
  // 3's camera count goes down and up again.
  if (g.markerId != 0) {
    VpMarkerImages_t& a = f.markers[g.markerId - 1];
    a.globIndex[j - 1] = 0;
    --a.cameraCount;
    g.markerId = 0;
  }
  if (m == 0) return;
  VpMarkerImages_t& mk = f.markers[m - 1];
  unsigned b = mk.globIndex[j - 1];
  if (b != 0) {
    globImage(i, j, b).markerId = 0;
    --mk.cameraCount;
  }
  mk.globIndex[j - 1] = k;
  g.markerId = int(m);
  ++mk.cameraCount;
}

unsigned VpImageSet::setMarkerGlob(unsigned i, unsigned j, unsigned k, unsigned m) {
  VpFrameImages_t& f = frame(i);
  VpMarkerImages_t& mk = f.markers[m - 1];
  // r is the marker's previous glob, q below the glob's previous marker. Giving marker 5's glob 2
  // to marker 3, which held glob 7, returns 5; marker 3's camera count rises only when r was 0.
  unsigned r = mk.globIndex[j - 1];
  unsigned result;
  if (r != 0 && r != k) globImage(i, j, r).markerId = 0;
  if (k == 0) {
    if (r == 0) return 0;
    --mk.cameraCount;
    mk.globIndex[j - 1] = 0;
    return r;
  }
  if (r == 0) ++mk.cameraCount;
  if (k != r) {
    VpGlobImage_t& g = globImage(i, j, k);
    unsigned q = unsigned(g.markerId);
    if (q != 0 && q != m) {
      VpMarkerImages_t& other = f.markers[q - 1];
      other.globIndex[j - 1] = 0;
      --other.cameraCount;
    }
    g.markerId = int(m);
    result = q;
  } else {
    result = r;
  }
  mk.globIndex[j - 1] = k;
  return result;
}

double VpImageSet::coverage(unsigned first, unsigned last, double* out) const {
  if (last < first || frameCount == 0) return 0.0;
  // Frame 1's real marker count serves for the whole range, and out needs last − first + 1
  // entries. Filled-in globs do not count: 10 markers, 4 cameras and 30 measured globs give 0.75.
  int r = frames[0].realMarkerCount;
  double best = 0.0;
  for (unsigned fi = first; fi <= last; ++fi) {
    const VpFrameImages_t& f = frames[fi - 1];
    int seen = 0;
    for (int m = 1; m <= r && unsigned(m) <= f.markerCount; ++m)
      for (unsigned j = 1; j <= f.cameraCount; ++j) {
        unsigned k = f.markers[m - 1].globIndex[j - 1];
        if (k != 0 && f.cameras[j - 1].globs[k - 1].measured != 0) ++seen;
      }
    double ratio = double(seen) / (double(r) * double(f.cameraCount));
    out[fi - first] = ratio;
    if (ratio > best) best = ratio;  // a NaN is passed over
  }
  return best;
}

void VpImageSet::print(std::ostream& out) const {
  for (unsigned i = 0; i < frameCount; ++i)
    for (unsigned j = 0; j < frames[i].cameraCount; ++j)
      for (unsigned k = 0; k < frames[i].cameras[j].globCount; ++k) frames[i].cameras[j].globs[k].print(out);
}

void VpImageSet::computeRays(const VtArray<VpCamera*>& cams) {
  if (frameCount == 0) return;
  VpFrameImages_t& f = frames[0];
  for (unsigned j = 0; j < f.cameraCount; ++j) {
    const VpCamera* c = int(j) < cams.count() ? cams[int(j)] : nullptr;
    for (unsigned k = 0; k < f.cameras[j].globCount; ++k) f.cameras[j].globs[k].updateRay(c);
  }
}

void VpImageSet::computeRaysFromCalibration(const VhCalibrationData& data) {
  VtDArray<VpCamera*> cams;
  // The cameras exist for this call alone; updateRay does not store their pointers in the globs,
  // so they can be deleted afterwards.
  makeSolverCameras(cams, data);
  computeRays(cams);
  cams.deleteAll();
}

// ---- Building from raw data and glob ids --------------------------------------

namespace {

void addRecord(VpImageSet& set, const VhRDFrame& frame, const VhGIDFrameCam* rec, unsigned markerCount,
               int realMarkerCount) {
  if (!rec) return;
  int c = rec->camera;
  // Raw data and glob ids come from separate files: the record must name a present camera.
  if (c < 1 || c > frame.cameraCount() || !frame.cameras[c - 1]) return;
  const VhRDCamera& cam = *frame.cameras[c - 1];
  unsigned g = unsigned(cam.globs.count());
  // Each raw glob gets a slot, so glob numbers match the raw order even where the loop skips one.
  set.setGlobCount(1, unsigned(c), g);
  for (unsigned k = 1; k <= g; ++k) {
    int t = int(k) <= rec->ids.count() ? rec->ids[int(k) - 1] : 0;
    // An id above the real marker count leaves the slot as constructed, while 0 or less gets a
    // position but no marker. With markerCount 40 and realMarkerCount 41, id 41 is placed but not
    // assigned.
    if (t > realMarkerCount) continue;
    const VhRDGlob& raw = cam.globs[int(k) - 1];
    set.globImage(1, unsigned(c), k).set(raw.pixels, raw.x, raw.y);
    if (t >= 1 && unsigned(t) <= markerCount) set.assignGlob(1, unsigned(c), k, unsigned(t));
  }
}

VpImageSet* emptyFrameSet(const VhRDFrame& frame, unsigned markerCount, int realMarkerCount) {
  auto* set = new VpImageSet;
  // The order matters: the other setters loop over existing frames, and marker tables take their
  // length from the camera count.
  set->setFrameCount(1);
  set->setCameraCount(unsigned(frame.cameraCount()));
  set->setMarkerCount(markerCount);
  set->setRealMarkerCount(realMarkerCount);
  return set;
}

}  // namespace

// Placed globs come back without camera or ray, so computeRays has to run before their rays are
// used.
VpImageSet* makeImageSet(const VhRDFrame& frame, const VtArray<VhGIDFrameCam*>& records, unsigned markerCount,
                         int realMarkerCount) {
  VpImageSet* set = emptyFrameSet(frame, markerCount, realMarkerCount);
  for (const VhGIDFrameCam* r : records) addRecord(*set, frame, r, markerCount, realMarkerCount);
  return set;
}

VpImageSet* makeImageSet(const VhRDFrame& frame, const GlobIdList& records, unsigned markerCount,
                         int realMarkerCount) {
  VpImageSet* set = emptyFrameSet(frame, markerCount, realMarkerCount);
  for (VtDLListReadCursor c(records); !c.atEnd(); c.next()) {
    // The cursor yields the address of a stored record pointer; a null address is passed over
    // here, a null record in addRecord.
    auto* cell = static_cast<VhGIDFrameCam* const*>(c.data());
    if (cell) addRecord(*set, frame, *cell, markerCount, realMarkerCount);
  }
  return set;
}
