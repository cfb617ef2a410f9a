#pragma once
// A camera described by position, orientation and lens instead of DLT
// coefficients (what a camera-parameter file holds), with the conversions
// to and from a camera of a calibration, and the per-frame camera
// coordinate systems that a set-up project stores.
//
// Lengths are inches, angles radians. Image positions are glob coordinates
// (column i of a W-pixel row at 512 i / W, row j at 440 j / H); the DLT's
// centred form is x' = u - 256, y' = 256 - v.
#include <fstream>
#include <istream>
#include <ostream>

#include "capture/VhCalibration.h"
#include "capture/VhDltSet.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtDataFileWriter.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"
#include "tracking/VhCameraPose.h"

// A tagged data file opened for reading with its two header lines checked;
// failures are on the process-wide chain.
class TagFileStream : public std::ifstream {
 public:
  TagFileStream(const char* path, const char* id, float version);
};

// The largest frame id (relative to the file's base frame) that a
// camera-parameter file or a calibration set-up takes: every id up to it
// becomes a calibration frame, so larger ones are refused, not allocated.
constexpr int kCameraParamsMaxFrameId = 1000000;

// The unit words of a camera-parameter file.
enum ParamUnit { kUnitNone = 0, kUnitDeg = 1, kUnitRad = 2, kUnitIn = 3, kUnitCm = 4, kUnitMm = 5 };

const char* unitName(ParamUnit unit);
// The factor that turns a value in unit `from` into unit `to`; false (and
// factor unchanged) when they measure different kinds.
bool unitFactor(ParamUnit from, ParamUnit to, float* factor);

class CameraParams {
 public:
  static constexpr const char* kFileMagic = "Zentu Studios Camera Parameters File";

  // Reads a camera-parameter file into freshly constructed parameters;
  // false with the reasons on the process-wide chain (which it clears
  // first). A failed read leaves the parameters partly filled.
  bool readFile(const VtStr& path);
  // The entries after the header.
  bool read(std::istream& in);
  // Saves through a temporary file; the old file stays on failure.
  bool writeFile(const VtStr& path) const;
  // The whole file, header included; false when the stream failed.
  bool write(std::ostream& out) const;

  struct FloatPair {
    float width = 0.0f;
    float height = 0.0f;
  };
  struct IntPair {
    int width = 0;
    int height = 0;
  };
  // A frame's values replace the camera's at that frame.
  struct Frame {
    int frameId = 0;  // 1 = the first frame of the camera set
    VtNullable<VtPoint> translation;
    VtNullable<VtPoint> rotation;
    VtNullable<float> focalLength;
    VtNullable<float> fovX;
    VtNullable<float> fovY;
  };

  CameraParams() = default;
  CameraParams(const CameraParams& other);
  CameraParams& operator=(const CameraParams& other);
  ~CameraParams();

  // The first frame of that id in stored order, or null.
  Frame* findFrame(int frameId) const;
  Frame* findFrame(int frameId, int* position) const;
  // The largest frame id, 0 without frames.
  int lastFrameId() const;
  // A new frame of that id, appended and owned.
  Frame* addFrame(int frameId);

  VtNullable<FloatPair> cameraAperture;
  VtNullable<VtMatrix3> rotationMatrix;  // rows: the camera's x, y, z axes
  VtNullable<VtPoint> translation;
  VtNullable<VtPoint> rotation;  // by axis
  VtNullable<float> focalLength;
  VtNullable<float> fovX;
  VtNullable<float> fovY;
  VtDArray<int> rotationOrder;  // axis codes 1 = X, 2 = Y, 3 = Z
  VtNullable<IntPair> imageSize;
  VtDArray<Frame*> frames;  // owned, in insertion order
};

// A camera's pose and angles derived from a calibration.
struct CalibratedCamera {
  float fovX = 0.0f;
  float fovY = 0.0f;
  float aspectRatio = 0.0f;
  VtCoordSystem coordSystem;  // rows x, y, z axes, row 3 the position; looks along -z
  int width = 0;
  int height = 0;
  VtDArray<int> rotationOrder;  // 1, 2, 3
  VtPoint rotation;
};

// A camera's coordinate system at one frame; the rotation in the order 3, 2, 1.
struct FrameTransform {
  int frameId = 0;
  VtPoint translation;
  VtPoint rotation;
};

struct CameraIntrinsics {
  float apertureWidth = 0.0f;
  float apertureHeight = 0.0f;
  float focalLength = 0.0f;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float skew = 0.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;

  VtPoint project(const VtPoint& p) const;
  // A point of the aperture in half-widths (-1..1) in glob coordinates.
  void apertureToGlob(float x, float y, float& u, float& v) const;
};

// The 3 x 4 projection of the camera as a whole (frameId 0) or at a listed
// frame, into centred glob coordinates; errors on the process-wide chain,
// P unchanged then. A diagnostic trace goes to standard error.
bool cameraParamsToMatrix(const CameraParams& params, int frameId, float P[3][4]);
// Replaces camera `camera` of the calibration by the parameters; with
// frames, calibration frames 1 .. id1 take the first listed frame, id1 + 1
// .. id2 the next, and so on. A frame id above 1,000,000 stops it with
// "Invalid frame id.".
bool setCameraFromParams(VhCalibration& calibration, int camera, const CameraParams& params);
// P as the camera's current coefficients (stored as calibration frame
// `frame` when above 0); the camera gets no lens distortion.
void setCameraFromMatrix(VhCalibration& calibration, int camera, const float P[3][4], int frame);

// Pose (rows x, y, z, position) and angles from the current coefficients.
void dltCameraPose(const VhCalibration& calibration, int camera, int width, int height, float coordSystem[16],
                   float* fovX, float* fovY);
void resolveCalibratedCamera(const VhCalibration& calibration, int camera, int width, int height,
                             CalibratedCamera& out);
// Fills out (all null and empty) from camera `camera`; with calibration
// frames, one frame per calibration frame in [firstFrame, lastFrame].
void cameraParamsFromCalibration(CameraParams& out, const VhCalibration& calibration,
                                 const VtNullable<float>& apertureHeight, const int imageSize[2], int camera,
                                 int firstFrame, int lastFrame);
void writeCalibratedCamera(VtDataFileWriter& writer, const CalibratedCamera& camera);

VtCoordSystem frameTransformToCoordSystem(const FrameTransform& transform);
FrameTransform coordSystemToFrameTransform(int frameId, const VtCoordSystem& system);
int compareFrameTransforms(const FrameTransform* a, const FrameTransform* b);

VtPoint dltImagePlanePoint(const VhDlt_t& dlt, int camera, float u, float v);
VtPoint dltImageRay(const VhDlt_t& dlt, int camera, float u, float v);
