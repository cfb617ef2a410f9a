#pragma once
// The contents of one camera calibration file: per camera its eleven DLT
// coefficients (one base set, or one set per calibration frame), its lens
// description, the image region it sees and its name. This is the exchange
// form between the file and the working calibrations (VhCalibration,
// VhDlt_t); the file format is read and written only here.
//
// A world point (X, Y, Z) appears at image pixel
//   x = 256 + (L1 X + L2 Y + L3 Z + 10 L4) / (L9 X + L10 Y + L11 Z + 1)
//   y = 256 - (L5 X + L6 Y + L7 Z + 10 L8) / (L9 X + L10 Y + L11 Z + 1);
// the coefficients are stored and transferred unchanged.
//
// Every operation reports through the process-wide VtExceptionHandler.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"
#include "toolkit/math/VtLensDistortion.h"

class VhCalibrationData {
 public:
  static const int kCoefficientCount = 11;
  // The file's magic line.
  static const char* const kMagic;

  // Lens, image region and name of one camera.
  struct ExtraParameters {
    float k = 0.0f;  // non-zero: stands for the whole lens VtLensDistortion(k)
    // The lens record, in the order of VtLensDistortion.
    float radial1 = 0.0f;
    float radial2 = 0.0f;
    float radial3 = 0.0f;
    float tangential1 = 0.0f;
    float tangential2 = 0.0f;
    float centerX = 256.0f;
    float centerY = 256.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    VtGlobImageRegion imageRegion;  // all zero: the whole image
    VtStr name;

    // Any lens value differs from its default (exactly; a NaN differs).
    bool hasDistortion() const;
    VtLensDistortion lens() const;
    void setLens(const VtLensDistortion& lens);
  };

  // One camera as handed to and from the camera sets.
  struct Camera {
    VtDArray<float> coefficients;  // the 11 base coefficients
    ExtraParameters extraParameters;
    VtDArray<VtDArray<float> > frames;
  };

  VhCalibrationData() = default;

  // Sets the camera count and sizes every per-camera array to it; new
  // cameras get zero coefficients, default parameters and no frames. Before
  // a read, a non-zero count is the number of cameras the file must hold.
  void setCameraCount(int n);
  int cameraCount() const { return cameraCount_; }

  Camera camera(int c) const;
  void setCamera(int c, const Camera& camera);
  void cameraCoefficients(int c, VtArray<float>& out) const;
  // From the first 11 elements of in (missing ones count as 0).
  void setCameraCoefficients(int c, const VtArray<float>& in);
  // Base coefficient k of camera c becomes element c of in[k].
  void setCoefficients(const VtArray<float> in[kCoefficientCount]);
  // The base coefficients when camera c has no frames, else the frame with
  // that number, clamped to the first and the last.
  void frameCoefficients(VtArray<float>& out, int c, int frame) const;

  float coefficient(int c, int k) const { return coefficients_[k][c]; }
  void setCoefficient(int c, int k, float v) { coefficients_[k][c] = v; }
  const ExtraParameters& extraParameters(int c) const { return extraParameters_[c]; }
  ExtraParameters& extraParameters(int c) { return extraParameters_[c]; }
  const VtDArray<VtDArray<float> >& frames(int c) const { return frames_[c]; }

  bool hasFrames() const;
  // At least one frame, or a non-zero base coefficient (a NaN counts).
  bool isCameraValid(int c) const;

  // Every per-camera array holds cameraCount() entries, every frame and
  // base set at least 11 coefficients. Data left by a failed read may not;
  // the working calibrations refuse such data instead of indexing past it.
  bool isComplete() const;
  // isComplete(), else reports that the data is incomplete and gives false.
  bool checkComplete() const;
  // Whether every value is finite, as a write needs; else reported.
  bool writableValues() const;

  void read(std::istream& in);
  void readFile(const char* path);
  // True when every byte reached a good stream.
  bool write(std::ostream& out) const;
  // Writes beside the file and renames over it only when all went well.
  bool writeFile(const char* path) const;

  // The shared save of both calibration writers: the writability check, a
  // temporary file beside the target, the write, the stream check and the
  // rename. cannotOpen is the message (with one %s for the path) for a file
  // that cannot be created.
  static bool saveFile(const VhCalibrationData& data, const char* path, const char* cannotOpen);

 private:
  bool hasCamera(int c) const { return c >= 0 && c < cameraCount_; }
  void appendCamera();
  bool readCamera(std::istream& in, int c);
  bool readFrame(std::istream& in, int c);
  void writeCamera(std::ostream& out, int c) const;

  int cameraCount_ = 0;
  VtDArray<float> coefficients_[kCoefficientCount];
  VtDArray<ExtraParameters> extraParameters_;
  VtDArray<VtDArray<VtDArray<float> > > frames_;
};

template <>
struct VtBytewiseMovable<VhCalibrationData::ExtraParameters> : std::true_type {};
