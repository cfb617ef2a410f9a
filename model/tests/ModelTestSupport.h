#pragma once
// Shared pieces of the graphic model tests: a clean process-wide chain and
// reading records from text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/VaGraphicModelData.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

inline VtCoordSystem translated(float x, float y, float z) {
  VtCoordSystem cs;
  cs.m[3][0] = x;
  cs.m[3][1] = y;
  cs.m[3][2] = z;
  return cs;
}

// Body 0 "world"; body 1 "root" at (1, 0, 0); body 2 "arm", child of 1, at
// (0, 1, 0).
inline void addWorldRootArm(VaGraphicModelData& m) {
  m.createBody(0, -1, "world", VtCoordSystem());
  m.createBody(1, 0, "root", translated(1, 0, 0));
  m.createBody(2, 1, "arm", translated(0, 1, 0));
}

// Reads one record body with the given reader from text.
template <class T>
void readFrom(T& target, const std::string& text) {
  std::istringstream in(text);
  target.read(in);
}

template <class T>
std::string writeOf(const T& source) {
  std::ostringstream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  source.write(out);
  return out.str();
}

}  // namespace pvtest
