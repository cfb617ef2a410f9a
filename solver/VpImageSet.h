#pragma once
// Glob images (one glob of one camera as the solver sees it: position,
// size, ray, camera and assigned marker) and image sets of one or more
// frames, camera by camera, with each marker's glob per camera. Indices of
// the set's interface count from 1: frame i, camera j, glob k, marker m.
#include <cstddef>
#include <ostream>

#include "solver/VpVector.h"
#include "toolkit/VtArray.h"

class VpCamera;
class VpMarker;
class VpVariableSet;
class VhRDFrame;
class VhGIDFrameCam;
class VhCalibrationData;
class GlobIdList;

// The solver's own allocation: exits with status 1 and a message when
// memory cannot be had. VpAllocateArray checks count × size for overflow
// and gives zeroed memory.
void* VpAllocate(size_t n);
void* VpReallocate(void* block, size_t n);
void* VpAllocateArray(size_t count, size_t size);
void* VpReallocateArray(void* block, size_t count, size_t size);

// One weighted ray: a point on it (the camera's focal point) and its unit direction.
struct VpImage_t {
  VpImage_t() : weight(1.0), origin(0.0, 0.0, 0.0), direction(0.0, 0.0, 0.0) {}
  VpImage_t(double w, const VpPosVector& o, const VpPosVector& d) : weight(w), origin(o), direction(d) {}

  // The point of the ray nearest q (three equal entry points).
  void closestPoint(VpPosVector& out, const VpPosVector& q) const;
  VpPosVector closestPoint(const VpPosVector& q) const;
  void closestPointTo(VpPosVector& out, const VpPosVector& q) const { closestPoint(out, q); }
  void closestPointWithDistance2(VpPosVector& out, double& distance2, const VpPosVector& q) const;
  double pointDistance2(const VpPosVector& q) const;
  static double rayDistance2(const VpImage_t& a, const VpImage_t& b);
  static double weightedRayDistance2(const VpImage_t& a, const VpImage_t& b);
  // A weight above 0, a finite origin and a direction of finite, non-zero length.
  bool isUsable() const;

  double weight;
  VpPosVector origin;
  VpPosVector direction;
};

struct VpGlobImage_t {
  VpGlobImage_t();
  VpGlobImage_t(double x, double y);
  // With weight; filled = true makes a filled-in glob (measured 0).
  VpGlobImage_t(VpCamera* camera, int numPixels, double x, double y, double weight, bool filled);
  // Weight 1.0.
  VpGlobImage_t(VpCamera* camera, int numPixels, double x, double y);
  VpGlobImage_t(VpCamera* camera, double x, double y);
  // At the projection of a world point into the camera (lens applied).
  VpGlobImage_t(const VpPosVector& world, VpCamera* camera);

  // Position and size; no camera, no ray, no marker; the weight is kept.
  void set(int numPixels, double x, double y);
  // The ray through (x, y) from the camera, keeping the weight; without a
  // camera the glob has no ray (zero direction), which no marker takes.
  void updateRay(const VpCamera* camera);
  void setCamera(VpCamera* camera);
  void restorePosition();
  void setPosition(double x, double y);
  static double imageDistance2(const VpGlobImage_t& a, const VpGlobImage_t& b);
  // "id: … x: … y: … num pixels: … camera ptr: …" on one line.
  void print(std::ostream& out) const;

  int numPixels;
  double x, y;
  double measuredX, measuredY;
  int measured;  // 1 measured in an image, 0 filled in
  VpImage_t ray;
  VpCamera* camera;  // not owned
  int markerId;      // 0 = none
};

struct VpCameraImages_t {
  unsigned globCount;
  int extra;
  VpGlobImage_t* globs;
};

struct VpMarkerImages_t {
  unsigned cameraCount;  // cameras in which a glob is assigned to the marker
  unsigned* globIndex;   // per camera the assigned glob number, 0 = none
  VpPosVector firstVector;
  VpPosVector secondVector;
};

struct VpFrameImages_t {
  // The marker's rays from this frame's globs and, with two or more usable
  // rays that meet in a finite point, its measured position.
  void measureMarker(VpMarker* marker, VpVariableSet* vars, bool useWeights, bool updateActivation);

  unsigned cameraCount;
  VpCameraImages_t* cameras;
  unsigned markerCount;
  int realMarkerCount;
  VpMarkerImages_t* markers;
};

class VpImageSet {
 public:
  VpImageSet() = default;
  ~VpImageSet();
  VpImageSet(const VpImageSet&) = delete;
  VpImageSet& operator=(const VpImageSet&) = delete;

  void setFrameCount(unsigned n);
  void resizeFrames(unsigned n);
  // Before setMarkerCount: marker tables are sized by the camera counts.
  void setCameraCount(unsigned n);
  void setMarkerCount(unsigned n);
  void setGlobCount(unsigned i, unsigned j, unsigned n);
  void setRealMarkerCount(int n);
  // Frees everything; the set may be reused or destroyed afterwards.
  void release();
  void releaseAll() { release(); }

  VpFrameImages_t& frame(unsigned i) { return frames[i - 1]; }
  unsigned cameraCount(unsigned i) const { return frames[i - 1].cameraCount; }
  unsigned markerCount(unsigned i) const { return frames[i - 1].markerCount; }
  VpCameraImages_t& cameraImages(unsigned i, unsigned j) { return frames[i - 1].cameras[j - 1]; }
  unsigned globCount(unsigned i, unsigned j) const { return frames[i - 1].cameras[j - 1].globCount; }
  VpGlobImage_t& globImage(unsigned i, unsigned j, unsigned k) {
    return frames[i - 1].cameras[j - 1].globs[k - 1];
  }
  void setGlobImage(unsigned i, unsigned j, unsigned k, const VpGlobImage_t& g) { globImage(i, j, k) = g; }
  int extra(unsigned i, unsigned j) const { return frames[i - 1].cameras[j - 1].extra; }
  void setExtra(unsigned i, unsigned j, int v) { frames[i - 1].cameras[j - 1].extra = v; }
  void setGlobCountField(unsigned i, unsigned j, unsigned n) { frames[i - 1].cameras[j - 1].globCount = n; }
  VpMarkerImages_t markerImages(unsigned i, unsigned m) const { return frames[i - 1].markers[m - 1]; }
  VpPosVector firstVector(unsigned i, unsigned m) const { return frames[i - 1].markers[m - 1].firstVector; }
  VpPosVector secondVector(unsigned i, unsigned m) const { return frames[i - 1].markers[m - 1].secondVector; }

  // Glob k of camera j becomes marker m's (m = 0 only unassigns), keeping
  // one glob per marker and camera.
  void assignGlob(unsigned i, unsigned j, unsigned k, unsigned m);
  // Marker m's glob in camera j becomes k (0 = none); returns the marker
  // that glob k held before, or the previous glob when k is 0 or unchanged.
  unsigned setMarkerGlob(unsigned i, unsigned j, unsigned k, unsigned m);
  // Per frame the share of (real marker, camera) pairs seen in a measured
  // glob; returns the largest, 0 when last < first.
  double coverage(unsigned first, unsigned last, double* out) const;
  void print(std::ostream& out) const;

  // Every glob image of frame 1 gets its ray from camera j − 1 of the
  // array (a camera beyond the array counts as null).
  void computeRays(const VtArray<VpCamera*>& cameras);
  void computeRaysFromCalibration(const VhCalibrationData& data);
  // Smooths every real marker's track per camera over frames first..last
  // within a tolerance band (pixels) and, by mode, fills its gaps with
  // unmeasured globs (1), fills and replaces the measured positions (2), or
  // replaces only (3). weight is the fitting weight, fillScale the distance
  // scale of the filled globs' weights.
  void smoothTracks(int mode, int first, int last, int window, int overlap, double tolerance, double weight,
                    double fillScale, bool verbose);
  // measureMarker on frame i for each of its realMarkerCount first markers.
  void measureMarkers(unsigned i, VpMarker* const* markers, VpVariableSet* vars, bool useWeights);

  unsigned frameCount = 0;
  VpFrameImages_t* frames = nullptr;

 private:
  void releaseFrame(VpFrameImages_t& f);
};

void VpMeasureMarkersWeighted(VpImageSet& set, unsigned i, VpMarker* const* markers, VpVariableSet* vars);
void VpMeasureMarkersUnweighted(VpImageSet& set, unsigned i, VpMarker* const* markers, VpVariableSet* vars);
void VpMeasureMarkersWeighted(VpImageSet& set, unsigned i, VpMarker* const* markers);
void VpMeasureMarkersUnweighted(VpImageSet& set, unsigned i, VpMarker* const* markers);
// VpMarker::enable on every one of the n markers that is disabled.
void enableDisabledMarkers(int n, VpMarker* const* markers, VpVariableSet& vars);

// A new one-frame set from a raw frame and its glob-id records (null
// entries passed over); the caller deletes it.
VpImageSet* makeImageSet(const VhRDFrame& frame, const VtArray<VhGIDFrameCam*>& records, unsigned markerCount,
                         int realMarkerCount);
// The same from a frame's glob-id list (GlobIdList::selectFrame).
VpImageSet* makeImageSet(const VhRDFrame& frame, const GlobIdList& records, unsigned markerCount,
                         int realMarkerCount);
