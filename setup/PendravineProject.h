#pragma once
// The set-up project as a plain value between its file and the
// controller's working model. Optional settings are nullable: null means
// the project does not state the value and its consumer applies its own
// default (globSize 4, markerSize 0.3, templateSize 10, trackingMaxError
// 0.01, trackingPreprocessing 1, trackingAdaptivePercent 0,
// trackingSearchExtension 10).
#include <cstdint>
#include <iosfwd>
#include <map>
#include <utility>
#include <vector>

#include "motion/VaAnimData.h"
#include "setup/CameraParams.h"
#include "setup/CameraSet.h"
#include "setup/ColorData.h"
#include "setup/FileObj.h"
#include "setup/MarkerPathOptions.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/ImageTracker.h"

// A dialog's window: open flag, position and size in pixels.
struct WindowState {
  VtNullable<bool> isOpen;
  VtNullable<int> x;
  VtNullable<int> y;
  VtNullable<int> width;
  VtNullable<int> height;

  // At least one of the five holds a value; only then is the state worth
  // writing.
  bool hasValue() const {
    return !isOpen.isNull() || !x.isNull() || !y.isNull() || !width.isNull() || !height.isNull();
  }
};

// Options of the 3-D view; colours packed 0x00BBGGRR.
struct ThreeDViewOptions {
  struct Floor {
    VtNullable<bool> drawSurface;
    VtNullable<int> surfaceColor;
    VtNullable<bool> drawGrid;
    VtNullable<int> gridColor;
    VtNullable<float> surfaceArea;
    VtNullable<float> gridSpacing;
    VtNullable<float> rightOffset;
    VtNullable<float> upOffset;
    VtNullable<float> forwardOffset;

    // Members set here and in the reference with equal values become null.
    void clearEqual(const Floor& reference);
    // The same, under the 3-D view's name for it; floats compare exactly.
    void dropDefaults(const Floor& defaults) { clearEqual(defaults); }
    // At least one of the nine holds a value.
    bool hasValue() const {
      return !drawSurface.isNull() || !surfaceColor.isNull() || !drawGrid.isNull() || !gridColor.isNull() ||
             !surfaceArea.isNull() || !gridSpacing.isNull() || !rightOffset.isNull() || !upOffset.isNull() ||
             !forwardOffset.isNull();
    }
  };
  struct Show {
    VtNullable<bool> skin;
    VtNullable<bool> bones;
    VtNullable<bool> hiddenBodies;
    VtNullable<bool> markers;
    VtNullable<bool> points;
    VtNullable<bool> rays;
    VtNullable<bool> cameras;
    VtNullable<bool> cameraPaths;
    VtNullable<bool> rawPath;
  };

  Floor floor;
  WindowState window;
  Show show;
  VtNullable<int> backgroundColor;
};

class PendravineProject {
 public:
  // One camera set as the project describes it.
  struct CameraSet {
    // Per camera; not the camera-parameter file's CameraParams.
    struct CameraParams {
      VtNullable<float> filmBackHeight;  // above 0 when set
    };

    VtStr take;
    VtStr movie;
    FileSource rawData;
    FileSource globIds;
    FileSource calibration;
    VtStr imageDir;
    VtStr imagePattern;
    int imageStart = -1;
    int imageEnd = -1;
    VtDArray<int> syncPointFrames;
    // As written: the camera set computes with its float, which would save
    // 36000.0083 as 36000.008.
    double startTime = 0.0;
    float frameRate = 30.0f;
    bool isMaster = false;
    bool deinterlace = false;
    float yScale = 1.0f;
    int imageFrameOffset = 0;
    float gamma = 1.0f;
    bool linearize = false;
    float placementOffset[2] = {0.0f, 0.0f};
    int fieldDominance = 1;
    int imageRotation = 0;
    VtDArray<VaAnimData> animations;
    VtPoint translation;
    VtPoint rotation;
    VtDArray<Marker> markers;
    VtDArray<ColorData> colorData;        // element i: camera i + 1
    VtDArray<CameraParams> cameraParams;  // element i: camera i + 1
    // Looking a marker up with operator[] creates a default tracker.
    std::map<int, ImageTracker> imageTrackers;
  };

  PendravineProject() = default;
  PendravineProject(const PendravineProject& other) = default;
  PendravineProject& operator=(const PendravineProject& other) = default;
  ~PendravineProject() = default;

  // Equal to a newly constructed project.
  void clear() { *this = PendravineProject(); }
  // Appends to the list of camera index (from 0), growing the lists.
  void addCameraFrameTransform(int camera, const FrameTransform& transform);
  // "ImageTracker for marker <id>" on standard error for every tracker.
  void traceImageTrackers() const;

  // The ".pvp" file (PendravineProjectFile.cpp). The readers clear the
  // process-wide chain first and stop at the first error, leaving what was
  // read before it; they answer true when they added no error. writeFile
  // saves through a temporary file beside the target and keeps the old
  // file when anything fails.
  bool readFile(const VtStr& path);
  bool read(std::istream& in);
  bool writeFile(const VtStr& path) const;
  bool write(std::ostream& out) const;

  static const char* const kMagic;  // "Vyr Pendravine Project File"
  // Camera ids the reader takes run from 1 to this: they size lists.
  static constexpr int kMaxCameraId = 4096;
  // Each side of a template's control points: below the smallest the
  // template proper would have a negative size.
  static constexpr int kMinControlPoints = 5;
  static constexpr int kMaxControlPoints = 1024;

  ThreeDViewOptions threeDViewOptions;
  WindowState camerasOptions;
  WindowState markerOptions;
  WindowState varOptions;
  WindowState problemSetupOptions;
  WindowState trackingOptions;
  WindowState keyFramesOptions;
  WindowState colorCubeOptions;
  VtDArray<VtStr> syncPointNames;
  // The markers' own names by id (MARKER_NAMES), from marker 1; an empty
  // name, or a marker past the end, has none, and the exports call it
  // "marker<id>".
  VtDArray<VtStr> markerNames;
  static constexpr int kMaxMarkerNames = 100000;
  VtDArray<int> keyFrames;
  std::vector<CameraSet> cameraSets;
  VtDArray<VaAnimData> animations;
  VtStr calibrationPath;
  VtStr graphicModelPath;
  VtStr graphicScalingPath;
  VtNullable<int> globSize;
  // How glob finding places a glob: 0 binary, 1 weighted (GLOB_CENTROID);
  // null for the binary one, as projects made before the choice have it.
  VtNullable<int> globCentroid;
  // The bound of the Undo history in MiB (1 to kMaxUndoHistoryMiB); null
  // for the default, 256.
  VtNullable<int> undoHistoryMiB;
  static constexpr int kMaxUndoHistoryMiB = 65536;
  VtNullable<float> markerSize;
  VtNullable<int> templateSize;
  VtNullable<float> trackingMaxError;
  VtNullable<int> trackingPreprocessing;  // not in the file
  VtNullable<int> trackingAdaptivePercent;
  VtNullable<uint64_t> trackingSearchExtension;
  // Label Range's ray tolerance (world units), when set.
  VtNullable<float> labelTolerance;
  VtNullable<std::pair<double, double>> markedRange;  // seconds on the master's time line
  // The camera calibration's wand (its markers along it, 2 or 3) and
  // L-frame (x, y z of each of its 4 markers), millimetres; empty when the
  // project does not state them.
  std::vector<double> calibrationWandMm;
  std::vector<double> calibrationLFrameMm;
  // Its frames (the L-frame's first and last, the wand's first and last)
  // and the limit of a camera's uncertainty (mm, degrees); empty when not
  // stated.
  std::vector<double> calibrationFrames;
  std::vector<double> calibrationUncertaintyLimit;
  FileSource motion;
  FileSource problemDefinition;
  FileSource bodyDefinition;
  FileSource limits;
  FileSource searchParameters;
  // The marker paths' fill and filter; written only when set.
  MarkerPathOptions markerPaths;
  // Element i for camera number i + 1 across all camera sets.
  VtDArray<VtDArray<FrameTransform>> cameraFrameTransforms;
};

// Whether a project file can hold the path, as the save stores it, as
// itself; when not, the save's refusal ("Cannot write the path ...") is
// reported and false returned. The save judges every path it writes by it.
bool projectCanHoldPath(const VtStr& path);
// The same judgement where the operator gives a path that names a camera
// set, before it enters the project: the path as given, and as the bare
// name the save stores when the project lies beside it.
bool projectCanTakePath(const VtStr& path);

// The kind of camera set a description installs as: TAKE, then MOVIE, then
// IMAGE_PATTERN, then a RAW_DATA path (raw data); none of them is blank.
CameraSetKind cameraSetKindOf(const PendravineProject::CameraSet& description);
// One name per camera set, in file order, by which an operator picks sets to
// import: the file name of the first given of the take, the movie and the
// image pattern; else of the raw-data file; else "blank".
VtDArray<VtStr> cameraSetNames(const PendravineProject& project);
