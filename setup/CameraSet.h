#pragma once
// One image source of the set-up with its cameras: the channels of a take,
// a movie, an image sequence, raw data alone, or nothing. It holds the
// source, the timing that places its frames on the common time axis, its
// three documents, per-camera data, markers, tracker settings, placement,
// animation set and the 2-D view state.
//
// This library links neither GL nor media: the movie and the animation
// drawables are held through forward-declared pointers, and the layer that
// fills them gives the functions that free them (and the movie's frame
// range).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "capture/VhCalibration.h"
#include "capture/VhRawData.h"
#include "motion/VaAnimData.h"
#include "setup/CameraParams.h"
#include "setup/ColorData.h"
#include "setup/FileObj.h"
#include "setup/GlobIdData.h"
#include "setup/TakeData.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtNullable.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/ImageTracker.h"

class VgSeekableVideo;
class VagAnim;

// How a set's placement offset moves a camera's globs in the combined frame:
// each glob is taken into the set's image, shifted there and taken back.
struct GlobShift {
  int width = 0;
  int height = 0;
  float k = 0;
  float dx = 0;
  float dy = 0;
  void apply(float& x, float& y) const;
};

typedef int CameraSetKind;
enum {
  kCameraSetRawData = 1,
  kCameraSetTake = 2,
  kCameraSetMovie = 3,
  kCameraSetImageSequence = 4,
  kCameraSetBlank = 5,
};

// A marker of the set, in the set's own coordinates.
struct Marker {
  int id = 0;  // above 0
  VtPoint local;
  float weight = 1.0f;
};

// Extra parameters of one camera; only the film-back height is kept in the
// project.
struct CameraExtInfo {
  VtNullable<float> filmBackHeight;
  VtDArray<int> values;
};

// The drawables of one animation (one per 3-D scene), the animation data
// they show, and the sets of its sub-animations. A set owns its children
// and deletes them before itself; each set frees only its own two
// drawables, through freeAnim, so the drawing layer must not free child
// drawables with their parents.
class AnimSet {
 public:
  AnimSet() = default;
  ~AnimSet();
  AnimSet(const AnimSet&) = delete;
  AnimSet& operator=(const AnimSet&) = delete;

  // Deletes the children and frees the drawables; the data is cleared.
  void clear();

  VagAnim* anims[2] = {nullptr, nullptr};
  VaAnimData animData;
  VtDArray<AnimSet*> children;  // owned
  std::function<void(VagAnim*)> freeAnim;
};

class CameraSet {
 public:
  CameraSet(CameraSetKind kind, const VtStr& name);
  ~CameraSet();
  CameraSet(const CameraSet&) = delete;
  CameraSet& operator=(const CameraSet&) = delete;

  // ---- Timing: frame f lies at (f - 1) / frameRate + startTime seconds ----
  // Inline: fits over many sync points and frames call it once per frame.
  float frameToTime(int frame) const { return float(frame - 1) / frameRate + startTime; }
  float timeToFrame(float time) const;
  // The whole frame at or next to the time: direction 1 the one above, any
  // other the one below; within 0.01 of a whole frame, that frame.
  int frameAtTime(int direction, float time) const;

  // ---- Cameras and frames ----
  int cameraCount() const;
  void sourceFrameRange(int& first, int& last) const;
  void frameRange(int& first, int& last) const;
  std::pair<int, int> frameRange() const;

  // ---- Markers ----
  Marker* findMarker(int id);
  const Marker* findMarker(int id) const;
  void removeMarker(int id);

  // ---- Lens and calibration ----
  // K of camera index c in the calibration; 0 for a camera the calibration
  // does not have.
  float lensK(int camera) const;
  // 0 while linearize is off or the calibration is empty, else lensK.
  float cameraK(int camera) const;
  // Where camera index `camera` shows p in the reference frame of its globs
  // and images: through the lens of camera c of the calibration (the set's
  // own or the merged one), but for the K that the reference frame itself
  // takes out while the set linearises (cameraK). The one way from a 3-D
  // point to a glob position for every prediction and overlay.
  void referencePoint(const VhCalibration& calibration, int c, int camera, const VtPoint& p, float& x,
                      float& y) const;
  // referencePoint's lens alone: the camera's ideal (pinhole) reference
  // point (x, y) becomes where the image shows it.
  void lensReferencePoint(const VhCalibration& calibration, int c, int camera, float& x, float& y) const;
  // The placement shift of camera index c's globs; false (no shift, not
  // even the round trip) while the image size is unknown.
  bool globShift(int camera, GlobShift& shift) const;
  // One transform per calibration frame of each camera (kept ones keep
  // their values, new ones are the identity); a camera that the
  // calibration lacks gets none.
  void rebuildCameraTransforms();

  // The take's channels that are cameras: every channel name is traced as
  // "channel_name=<name>" on standard error, and names longer than two
  // characters beginning "cam" become channelNames, in order; colorData
  // gets one empty entry per camera.
  void collectTakeCameras();

  // The current image is replaced; an owned one is freed (delete[]).
  void setImage(uint32_t* pixels, int width, int height, bool owns);

  float startTime = 0.0f;
  // The start time as the project gave it, saved again while startTime is
  // still its float.
  double startTimeGiven = 0.0;
  float frameRate = 30.0f;
  VtStr name;
  CameraSetKind kind;
  VtStr imageDir;
  VtStr imagePattern;
  TakeData take;
  VgSeekableVideo* movie = nullptr;  // owned, freed through freeMovie
  VtStr takePath;
  VtStr moviePath;
  int imageStart = 0;
  int imageEnd = -1;
  int imageWidth = 0;
  int imageHeight = 0;
  int imageFrameOffset = 0;
  bool deinterlace = false;
  int fieldDominance = 1;  // 1 even field first, 2 odd
  float yScale;
  float gamma;
  bool linearize = false;
  float placementOffset[2] = {0.0f, 0.0f};
  int imageRotation = 0;
  // The image is shown at 1 / 2^deres of its size, 0 to 5; not stored in the
  // project file.
  int deres = 0;
  int zoomStep = 0;
  FileObj<VhRawData> rawData;
  FileObj<GlobIdData> globIds;
  FileObj<VhCalibration> calibration;
  // The project's inline calibration, when it did not read: a save keeps it
  // as it was while nothing took its place.
  bool calibrationUnread = false;
  VtDArray<ColorData> colorData;
  VtDArray<CameraExtInfo> cameraParams;
  // The camera parameters last installed per camera index (imported or
  // placed at a view); parameters without values for a camera that has
  // none. Only the camera's calibration is kept in the project.
  VtDArray<CameraParams> cameraParamTable;
  VtDArray<float> rayWeights;
  int currentCamera;
  VtDArray<VtStr> channelNames;
  VtDArray<VtStr> imageFiles;
  VtDArray<int> imageFrames;
  VtDArray<int> syncPointFrames;
  AnimSet anims;
  float placement[6] = {0, 0, 0, 0, 0, 0};  // translation x y z, rotation x y z (degrees)
  VtCoordSystem placementTransform;
  VtDArray<VtDArray<VtCoordSystem>> cameraTransforms;
  VtDArray<Marker> markers;
  std::map<int, ImageTracker> imageTrackers;
  int currentFrame = 0;
  uint32_t* image = nullptr;
  bool ownsImage = false;
  int imageBufferWidth = 0;
  int imageBufferHeight = 0;
  // The pictures' size in pixels: the set's own, else its last picture's,
  // else the reference frame's (512 x 440).
  double pictureWidth() const {
    return imageWidth > 0 ? imageWidth : imageBufferWidth > 0 ? imageBufferWidth : 512.0;
  }
  double pictureHeight() const {
    return imageHeight > 0 ? imageHeight : imageBufferHeight > 0 ? imageBufferHeight : 440.0;
  }
  int panX = 0;
  int panY = 0;
  float zoom = 1.0f;
  // The 2-D view has not shown a picture of the set yet; the first one
  // larger than the view is fitted into it. Not stored in the project.
  bool viewUnplaced = true;

  // Given by the layer that opens the movie.
  std::function<void(VgSeekableVideo*)> freeMovie;
  // The movie's number of frames.
  std::function<int(const VgSeekableVideo*)> movieFrameCount;
};

// A frame of `from` as a whole frame of `to`, through their timing:
// direction 1 rounds down, any other up (no snapping).
int convertFrame(int frame, int direction, const CameraSet& from, const CameraSet& to);
