#pragma once
// Shared pieces of the motion tests: a clean process-wide chain and small
// motions built from frame ids.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "motion/VaMotion.h"
#include "testsupport/ErrorChain.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }
};

// Frames with the ids, n values each; value k of frame i is id * 10 + k.
inline VaMotion motionWithIds(std::initializer_list<int> ids, int n = 1) {
  VaMotion m;
  for (int id : ids) {
    VaFrame f(id, n);
    for (int k = 0; k < n; ++k) f.values[k] = float(id * 10 + k);
    m.appendFrame(f);
  }
  return m;
}

inline std::vector<int> idsOf(const VaMotion& m) {
  std::vector<int> ids;
  for (const VaFrame* f : m.frames) ids.push_back(f->id);
  return ids;
}

inline VtTimecode timecodeOf(const char* text) {
  VtTimecode tc = 0;
  EXPECT_TRUE(VtParseTimecode(text, &tc, false)) << text;
  return tc;
}

}  // namespace pvtest
