#pragma once
// The known truth of the sample project: a small skeleton of four bodies
// and twelve markers moving smoothly through a take, filmed by cameras
// placed on a ring around it (1 to 16, each blob clear of the others at
// 160 x 120 pixels and more). Everything is computed from formulas, so a
// run with the same settings gives the same numbers bit for bit.
//
// Lengths are inches, angles radians. World y is upwards and the skeleton
// stands on the plane y = 0, as the 3-D views have their up axis and floor,
// so that their first picture shows it upright. The skeleton moves
// the way the skeleton solver poses a problem definition: each body's
// rotation is its parent's, turned by the body's own rotations in the
// body's transformation order, points are row vectors (world = local ·
// rotation + translation), and a translation slot moves along the body's
// current axis.
#include <string>
#include <vector>

#include "app/sample/FullBody.h"
#include "capture/VhCalibration.h"
#include "toolkit/math/VtPoint.h"

// How the skeleton moves: the swing of the default take (the pelvis turns
// about y, the chest and legs about x), or the twist, in which every joint
// turns about all three of its axes at once, so that a wrong rotation order
// anywhere moves the joints.
enum class SampleMotion { Swing, Twist };

// "swing" or "twist"; false for any other word.
bool parseSampleMotion(const char* word, SampleMotion* out);

// Which figure the take films: the small one of four bodies, or the whole
// human of FullBody.h with its 39 markers.
enum class SampleFigure { Small, Full };
// "small" or "full"; false for any other word.
bool parseSampleFigure(const char* word, SampleFigure* out);

struct RecordedPoses;

// What the generator is asked to make.
struct SampleSettings {
  int cameras = 4;
  int frames = 60;
  int width = 320;
  int height = 240;
  // A calibration take of the same stage and cameras instead of the
  // skeleton's (SampleCalibrationTake.h).
  bool calibrationTake = false;
  // The camera (from 1) that a calibration take turns away from the
  // volume, so that it sees nothing; 0 for none.
  int blindCamera = 0;
  SampleMotion motion = SampleMotion::Swing;
  // Markers hidden from cameras for runs of frames (sampleOcclusions), and
  // a fourth marker on the chest so that its body can carry a hidden one.
  bool occlusion = false;
  SampleFigure figure = SampleFigure::Small;
  // The whole human's motion from a recorded file (RecordedMotion.h);
  // null for the built-in walk. Not owned: it outlives the scenes made
  // from these settings (and the settings stay a literal type).
  const RecordedPoses* recorded = nullptr;
  // A real stage (SampleStage.h): cameras all around at two heights,
  // markers hidden by the figure's own blocks, blobs that merge, ghost
  // reflections and picture noise.
  bool stage = false;
  int ghosts = 3;      // per camera, with the stage
  float noise = 2.0f;  // grey levels, with the stage
  // --noise was given: a calibration take's pictures get it too (without
  // it they stay clean, as they always were).
  bool noiseGiven = false;
  // Every camera a lens of its own (sampleLens) and a principal point off
  // the picture's centre; the pictures are drawn through it.
  bool lens = false;

  static constexpr float kFrameRate = 30.0f;
  // The take's frame rate: a recorded motion's, or kFrameRate.
  float frameRate() const;
};

// Where a body stands for a pose: world = local · rotation + origin.
struct SampleBodyPlace {
  double rotation[3][3];
  double origin[3];
};

// Camera c's lens (from 0) of a take with lenses, in the lens record's
// units: its centre is the principal point, its scale the focal lengths in
// image units, k1 in [-0.3, 0.1], k2 and k3 smaller, p1 and p2 within
// 0.002, the centre within 3% of the picture's size of the picture's own.
// Drawn from a fixed seed: the same at every run.
VtLensDistortion sampleLens(int camera, int width, int height);

// One degree of freedom of a body: transformation code (1..3 translation
// along x, y, z; 4..6 rotation about x, y, z) driven by a system variable.
struct SampleDof {
  int code;
  int sysVar;
};

struct SampleBody {
  const char* name;
  int parent;                    // index into the bodies, -1 for a root
  VtPoint base;                  // origin in the parent's coordinates
  std::vector<SampleDof> dofs;   // in the order they are applied
  std::vector<VtPoint> markers;  // local positions
  // Without children: where its bone ends, the far end of its skin along
  // the body (local); (0, 0, 0) for a body with children.
  VtPoint tip;
};

// A marker hidden from every camera but one for a run of frames: no two
// rays, so no triangulated position there.
struct SampleOcclusion {
  int marker;  // from 0
  int first;   // frames, from 1
  int last;
  int seenBy;  // the camera (from 0) that still sees it
};

// The runs an occluded take hides, within its frames and when it has two
// cameras or more: gaps of 1 to 100 frames on both feet, the chest and the
// pelvis, apart from each other on each marker.
std::vector<SampleOcclusion> sampleOcclusions(const SampleSettings& settings);
// Whether camera c (from 0) sees marker m on the frame.
bool sampleMarkerSeen(const std::vector<SampleOcclusion>& occlusions, int marker, int frame, int camera);

// How the blobs of the whole take lie in the cameras' images.
struct SampleLayout {
  // The closest two blobs of one camera on one frame, in pixels, with
  // where that happens (frames from 1, cameras and markers from 0); only
  // blobs that reach into the picture count.
  float closest = 0.0f;
  int closestFrame = 0;
  int closestCamera = 0;
  int closestMarkers[2] = {0, 0};
  // Projections over all frames and cameras, those whose centre lies
  // outside the picture, and those that the picture's edge cuts (partly in
  // the picture, partly out).
  int blobs = 0;
  int blobsOutside = 0;
  int blobsCut = 0;

  // What the generator tells of the layout, a sentence a line.
  std::string report() const;
};

class SampleScene {
 public:
  explicit SampleScene(const SampleSettings& settings);

  const SampleSettings& settings() const { return settings_; }
  const std::vector<SampleBody>& bodies() const { return bodies_; }
  const std::vector<const char*>& sysVarNames() const { return sysVarNames_; }
  int markerCount() const { return markerCount_; }
  // The body index of marker m (from 0) and its local position.
  int markerBody(int m) const { return markerBody_[size_t(m)]; }
  const VtPoint& markerLocal(int m) const;
  // The marker's conventional name on the whole human, "" on the small figure.
  const char* markerName(int m) const;
  bool fullBody() const { return settings_.figure == SampleFigure::Full; }
  // Body b's transformation order (codes 1..6), empty for the default one.
  std::vector<int> transformationOrder(int body) const;
  // The variables' ranges and the skin, the whole human's only.
  const std::vector<SampleLimit>& limits() const { return figure_.limits; }
  // The blocks of the figure's skin (FullBody.h), of either figure: the
  // model draws them, and on a stage they hide the markers behind them.
  const std::vector<SampleSkinBlock>& skinBlocks() const { return figure_.skin; }

  // The system-variable values of frame f (from 1), variable k at index k - 1.
  std::vector<float> pose(int frame) const;
  // World positions of every marker, in marker order, for a pose.
  std::vector<VtPoint> markerPositions(const std::vector<float>& pose) const;
  // World positions of every body's tip, in body order, for a pose.
  std::vector<VtPoint> tipPositions(const std::vector<float>& pose) const;
  // Every body's place for a pose, in body order.
  std::vector<SampleBodyPlace> bodyPlaces(const std::vector<float>& pose) const;

  // Where camera c (from 0) stands, the centre of its projection.
  VtPoint cameraPosition(int camera) const;
  // The cameras as DLT calibrations, without lens distortion unless the
  // settings ask for lenses.
  const VhCalibration& calibration() const { return calibration_; }
  // Where camera c's image shows p: reference coordinates (512 x 440, y
  // down) through the calibration, and the pixel position of the image
  // buffer (bottom row first) through the reference-to-image mapping.
  void project(const VtPoint& p, int camera, float& x, float& y) const;
  void projectToPixel(const VtPoint& p, int camera, float& px, float& py) const;

  // Blob radius and the width of its soft edge, in pixels; a blob covers
  // the pixels closer than kBlobRadius + kBlobEdge / 2 to its centre.
  static constexpr float kBlobRadius = 3.0f;
  static constexpr float kBlobEdge = 2.0f;
  // Two blobs of one camera must stay this far apart.
  static constexpr float kMinBlobDistance = 10.0f;

  // Whether a pixel position lies in the picture, whether a blob there
  // shows any of it, and whether it shows only part of it.
  bool insidePicture(float px, float py) const;
  bool reachesPicture(float px, float py) const;
  bool cutByEdge(float px, float py) const;
  // Whether p lies in front of camera c: a DLT projects points behind a
  // camera into its picture too, and a camera turned away from the
  // volume must not show them.
  bool inFront(const VtPoint& p, int camera) const;
  SampleLayout layout() const;
  // The same report for markers given per frame (from frame 1).
  SampleLayout layoutOf(const std::vector<std::vector<VtPoint>>& frames) const;

 private:
  void buildSkeleton();
  void buildFullBody();
  void buildSmallSkin();
  // Each body's local points (markers, or its tip) in the world for a pose.
  std::vector<VtPoint> worldPoints(const std::vector<float>& pose, bool tips) const;
  void buildCameras();

  SampleSettings settings_;
  std::vector<SampleBody> bodies_;
  std::vector<const char*> sysVarNames_;
  std::vector<int> markerBody_;
  std::vector<int> markerIndexInBody_;
  int markerCount_ = 0;
  VhCalibration calibration_;
  std::vector<VtPoint> eyes_;
  std::vector<VtPoint> forwards_;
  FullBodyFigure figure_;  // the small figure's skin alone, for it
};
