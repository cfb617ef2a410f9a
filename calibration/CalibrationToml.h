#pragma once
// Camera calibrations in the TOML layout of anipose and Pose2Sim: one table
// per camera with `name`, `size` (width, height), `matrix` (3 x 3, pixels),
// `distortions` (OpenCV's k1, k2, p1, p2, k3), `rotation` (a Rodrigues
// vector) and `translation`, and a `metadata` table. Pixels are OpenCV's:
// the centre of the top-left pixel at (0, 0). The world is the program's
// (y up); lengths are in the file's `units` (metadata; "mm" when absent,
// and what the writer writes).
//
// OpenCV's k1, k2, p1, p2 and k3 become the lens record (its DISTORTION
// values), scaled by the focal lengths and centred on the principal point;
// the camera's DLT keeps OpenCV's principal point. The record's polynomial
// maps the seen point to the ideal one, OpenCV's the other way, so the
// terms are fitted over the picture either way. Where the terms on that
// centre miss by more than 0.01 px (tangential terms with strong radial
// ones), the record's centre is fitted with them, and a note says how far
// it moved; a fit worse than 0.01 px is noted, one worse than 0.5 px
// refused. A file with further terms (k4-k6, thin prism, tilt) is refused,
// naming them.
#include <string>
#include <utility>
#include <vector>

#include "capture/VhCalibration.h"
#include "calibration/CameraCalibration.h"
#include "toolkit/VtStr.h"

struct TomlCamera {
  std::string name;
  int width = 0, height = 0;
  double matrix[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  std::vector<double> distortions;
  double rotation[3] = {0, 0, 0};
  double translation[3] = {0, 0, 0};
};

struct TomlCalibration {
  std::vector<TomlCamera> cameras;
  std::string units = "mm";
};

// The most bytes, cameras and array elements a file may have.
const size_t kMaxTomlBytes = size_t(16) << 20;
const int kMaxTomlCameras = 4096;

// False, with the reason (and its line), for text that is not such a file.
bool parseCalibrationToml(const std::string& text, TomlCalibration& out, std::string& error);
// The file's text; numbers with all their digits.
std::string formatCalibrationToml(const TomlCalibration& calibration);

// Strings are read and written as TOML (UTF-8, escapes); a NUL is refused.
bool tomlTextIsUtf8(const std::string& text);
// What in a camera name the calibration could not keep as itself (a NUL,
// a line break, a backslash at its end), or null.
const char* calibrationNameProblem(const std::string& name);

// Millimetres per unit of the name, 0 for an unknown one.
double tomlUnitMillimetres(const std::string& units);

// The cameras as the program's calibration: false, with the reasons on the
// process-wide chain, for a camera it cannot hold. Notes say what was
// rounded.
bool tomlToCalibration(const TomlCalibration& toml, VhCalibration& out, std::vector<std::string>& notes);
// Every valid camera of the calibration, of the picture sizes given (one
// per camera), in millimetres; notes say what the file cannot hold.
TomlCalibration calibrationToToml(const VhCalibration& calibration, const std::vector<std::pair<int, int>>& sizes,
                                  std::vector<std::string>& notes);

// The files: the reader clears the chain and reports "Could not open
// '%s'." or what is wrong with the text; the writer saves beside the path
// and renames.
bool readCalibrationTomlFile(const VtStr& path, VhCalibration& out, std::vector<std::string>& notes);
bool writeCalibrationTomlFile(const VtStr& path, const VhCalibration& calibration,
                              const std::vector<std::pair<int, int>>& sizes, std::vector<std::string>& notes);
