/*
 * Relates one image source's frames, cameras and pixels to common time and to the reference frame
 * of its globs. Frame numbers start at 1 and pass through seconds when two sets are compared, so
 * both sets need their startTime and frameRate first. Camera counts and frame ranges depend on the
 * kind, and raw data can replace or widen the range of a take, movie or image sequence. Lens
 * handling turns on cameraK, which tells whether the reference frame already takes distortion out.
 * A range whose last lies below its first is empty.
 */
#include "setup/CameraSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/math/VtReferenceFrame.h"

// ---- AnimSet ----------------------------------------------------------------

AnimSet::~AnimSet() { clear(); }

// Deleting a child runs this same method on it through its destructor, with the child's own
// freeAnim. The slots are nulled, so the destructor's call after an explicit clear frees nothing
// twice.
void AnimSet::clear() {
  for (AnimSet* child : children) delete child;
  children.clear();
  for (VagAnim*& a : anims) {
    if (a && freeAnim) freeAnim(a);
    a = nullptr;
  }
  animData.clear();
}

// ---- CameraSet --------------------------------------------------------------

CameraSet::CameraSet(CameraSetKind kind, const VtStr& name)
    : name(name),
      kind(kind),
      yScale(kind == kCameraSetRawData ? 2.0f : 1.0f),
      gamma(kind == kCameraSetRawData ? 2.0f : 1.0f),
      currentCamera(kind == kCameraSetBlank ? -1 : 0) {}

CameraSet::~CameraSet() {
  if (movie && freeMovie) freeMovie(movie);
  movie = nullptr;
  setImage(nullptr, 0, 0, false);
}

void CameraSet::setImage(uint32_t* pixels, int width, int height, bool owns) {
  // Handing in the buffer already held keeps it and changes only its ownership and size.
  if (image && ownsImage && image != pixels) delete[] image;
  image = pixels;
  ownsImage = owns;
  imageBufferWidth = width;
  imageBufferHeight = height;
}

float CameraSet::timeToFrame(float time) const { return (time - startTime) * frameRate + 1.0f; }

int CameraSet::frameAtTime(int direction, float time) const {
  double x = timeToFrame(time);
  // Rounding noise must not push a whole frame to its neighbour: x = 4.005 becomes 4 for both
  // directions, while 4.3 gives 5 for direction 1 and 4 otherwise.
  const double n = double(long(std::floor(x + 0.5)));
  if (std::fabs(x - n) < 0.01) x = n;
  const double lower = std::floor(x);
  const double upper = x != lower ? lower + 1 : lower;
  return int(direction == 1 ? upper : lower);
}

// Direction 1 rounds down here but up in frameAtTime. Frame 10 at 30 fps lies 0.3 s in; with equal
// start times that is 8.2 at 24 fps, so 8 for direction 1 and 9 otherwise.
int convertFrame(int frame, int direction, const CameraSet& from, const CameraSet& to) {
  const float x = (float(frame - 1) / from.frameRate + from.startTime - to.startTime) * to.frameRate + 1.0f;
  return int(direction == 1 ? std::floor(x) : std::ceil(x));
}

int CameraSet::cameraCount() const {
  switch (kind) {
    case kCameraSetRawData:
      return rawData.data ? rawData.data->cameraCount : 0;
    case kCameraSetTake:
      return channelNames.count();
    case kCameraSetMovie:
    case kCameraSetImageSequence:
      return 1;
    default:
      return 0;
  }
}

void CameraSet::sourceFrameRange(int& first, int& last) const {
  first = 1;
  last = 0;
  switch (kind) {
    case kCameraSetTake:
      first = take.firstFrame;
      last = take.lastFrame;
      break;
    case kCameraSetMovie:
      if (movie && movieFrameCount) last = movieFrameCount(movie);
      break;
    case kCameraSetImageSequence:
      if (!imageFrames.isEmpty()) {
        // Only the two ends are read, so the list has to be in ascending order; gaps inside it do
        // not show.
        first = imageFrames[0];
        last = imageFrames.last();
      }
      break;
    default:
      break;
  }
}

void CameraSet::frameRange(int& first, int& last) const {
  int rawFirst = 1, rawLast = 0;
  const VhRawData* raw = rawData.data;
  if (raw && raw->frames.count() > 0) {
    rawFirst = raw->firstFrameId();
    rawLast = raw->lastFrameId();
  }
  switch (kind) {
    case kCameraSetRawData:
      first = rawFirst;
      last = rawLast;
      return;
    case kCameraSetBlank:
      first = last = 1;
      return;
    case kCameraSetTake:
    case kCameraSetMovie:
    case kCameraSetImageSequence:
      sourceFrameRange(first, last);
      if (deinterlace) {
        // Frame f becomes fields 2f - 1 and 2f, so 5..8 turns into 9..16. The empty range 1..0
        // stays 1..0. The offset is added afterwards and therefore counts fields.
        first = 2 * first - 1;
        last = 2 * last;
      }
      first += imageFrameOffset;
      last += imageFrameOffset;
      // An empty source falls back to the raw data's range; otherwise the result spans both. Raw
      // frame numbers are neither doubled nor offset.
      if (last < first) {
        first = rawFirst;
        last = rawLast;
      } else if (rawLast >= rawFirst) {
        first = std::min(first, rawFirst);
        last = std::max(last, rawLast);
      }
      return;
    default:
      first = 1;
      last = 0;
  }
}

std::pair<int, int> CameraSet::frameRange() const {
  std::pair<int, int> r;
  frameRange(r.first, r.second);
  return r;
}

Marker* CameraSet::findMarker(int id) {
  for (Marker& m : markers)
    if (m.id == id) return &m;
  return nullptr;
}

const Marker* CameraSet::findMarker(int id) const { return const_cast<CameraSet*>(this)->findMarker(id); }

void CameraSet::removeMarker(int id) {
  for (int i = 0; i < markers.count(); ++i)
    if (markers[i].id == id) {
      // The first match alone is removed, and the loop ends there because the indices behind it
      // have moved.
      markers.removeAt(i);
      return;
    }
}

float CameraSet::lensK(int camera) const {
  const VhCalibration* c = calibration.data;
  if (!c || camera < 0 || camera >= c->cameraCount()) return 0.0f;
  return c->extraParameters(camera).k;
}

// The shift is in pixels, so it is added between the two conversions, which must use the same size
// and k to undo each other.
void GlobShift::apply(float& x, float& y) const {
  float px = 0, py = 0;
  VtReferenceToImage(x, y, width, height, k, px, py);
  VtImageToReference(px + dx, py + dy, width, height, k, x, y);
}

bool CameraSet::globShift(int camera, GlobShift& shift) const {
  if (imageWidth <= 0 || imageHeight <= 0) return false;
  shift.width = imageWidth;
  shift.height = imageHeight;
  shift.k = cameraK(camera);
  // An offset of 1 is half the image: at width 640, 0.5 gives 160 pixels.
  shift.dx = float(imageWidth) * placementOffset[0] / 2;
  shift.dy = float(imageHeight) * placementOffset[1] / 2;
  return true;
}

float CameraSet::cameraK(int camera) const {
  if (!linearize || !calibration.data || calibration.data->isEmpty()) return 0.0f;
  return lensK(camera);
}

void CameraSet::referencePoint(const VhCalibration& cal, int c, int camera, const VtPoint& p, float& x,
                               float& y) const {
  cal.projectIdeal(p, c, x, y);
  lensReferencePoint(cal, c, camera, x, y);
}

// The two indices differ when cal is the merged calibration: c is then the combined number, while
// camera stays the index in this set, which cameraK needs.
void CameraSet::lensReferencePoint(const VhCalibration& cal, int c, int camera, float& x, float& y) const {
  // Linearised images have K taken out already; a DISTORTION lens they
  // keep, and so does an image that is not linearised.
  if (cameraK(camera) == 0.0f) VtUndistortPoint(x, y, cal.lens(c));
}

void CameraSet::rebuildCameraTransforms() {
  // The count follows the kind, so channel names or raw data must be in place before this runs.
  const int n = cameraCount();
  cameraTransforms.setCount(n);
  const VhCalibration* c = calibration.data;
  for (int j = 0; j < n; ++j) {
    const int m = c && j < c->cameraCount() ? c->frameCount(j) : 0;
    cameraTransforms[j].setCount(m, VtCoordSystem::identity);
  }
}

// Names are appended to what channelNames already holds, so the list should be empty beforehand.
// For a take, colorData can be sized only after the loop, because cameraCount reads that list.
void CameraSet::collectTakeCameras() {
  for (const HostChannels& g : take.hosts)
    for (const HostChannels::ChannelInfo& channel : g.channels) {
      fprintf(stderr, "channel_name=%s\n", channel.name.chars());
      if (channel.name.length() > 2 && channel.name.compareN("cam", 3) == 0)
        channelNames.append(channel.name);
    }
  colorData.setCount(cameraCount());
}
