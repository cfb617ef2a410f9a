#pragma once
// Cameras and probes shared by the calibration and camera geometry tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace calibtest {

using pvtest::messages;

inline std::string newest() { return pvtest::newestMessage(); }

inline bool hasError() { return VtGlobalExceptionHandler().hasError(); }

class Test : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

typedef std::vector<float> Coefficients;

// A camera at (0, 0, 10) looking down -z at the origin, 60 by 50 degrees.
inline Coefficients lookingDown() { return {44.3405f, 0, 0, 0, 0, 47.1792f, 0, 0, 0, 0, -0.1f}; }
// The same coefficients negated: a camera at (0, 0, -10) with the origin
// behind it.
inline Coefficients lookingDownNegated() { return {-44.3405f, 0, 0, 0, 0, -47.1792f, 0, 0, 0, 0, 0.1f}; }
// A camera off the axes, turned and with translation terms.
inline Coefficients oblique() {
  return {31.2f, -8.5f, 12.25f, 3.5f, 4.75f, 40.1f, -6.2f, -2.25f, 0.021f, -0.013f, -0.085f};
}

inline VtArray<float> toArray(const Coefficients& l) {
  VtArray<float> a;
  for (float v : l) a.append(v);
  return a;
}

// Data of one camera per coefficient set.
inline VhCalibrationData dataOf(std::initializer_list<Coefficients> cameras) {
  VhCalibrationData d;
  d.setCameraCount(int(cameras.size()));
  int c = 0;
  for (const Coefficients& l : cameras) d.setCameraCoefficients(c++, toArray(l));
  return d;
}

inline VhCalibration calibrationOf(std::initializer_list<Coefficients> cameras) {
  return VhCalibration(dataOf(cameras));
}

inline std::string written(const VhCalibrationData& d) {
  std::ostringstream out;
  EXPECT_TRUE(d.write(out));
  return out.str();
}

inline std::string fileOf(const std::string& cameras) {
  return "Vyr Camera Calibration File\nv1.00\n" + cameras;
}

// A CAMERA block with a DLT of 1 .. 11 and the given extra lines.
inline std::string cameraBlock(const std::string& extra = "") {
  return "CAMERA {\n  DLT {\n    1 2 3 4 5 6 7 8 9 10 11\n  }\n" + extra + "}\n";
}

inline bool readInto(VhCalibrationData& d, const std::string& text) {
  std::istringstream in(text);
  d.read(in);
  return !hasError();
}

}  // namespace calibtest
