// Which flag each Show toggle switches.
#include "mainwindow/ShowFlags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The flags as one string of 0 and 1, in the toggles' order.
std::string flagString(const ShowFlags& f) {
  std::string s;
  for (bool b : {f.skin, f.bones, f.hiddenBodies, f.markers, f.rawPoints, f.globs, f.globPath, f.cameras})
    s += b ? '1' : '0';
  for (bool b : f.searchRadius) s += b ? '1' : '0';
  return s;
}

TEST(ShowFlags, EachToggleSwitchesItsOwnFlag) {
  for (int i = 0; i < kShowToggleCount; ++i) {
    bool states[kShowToggleCount] = {};
    states[i] = true;
    std::string want(kShowToggleCount, '0');
    want[size_t(i)] = '1';
    EXPECT_EQ(flagString(showFlagsFromToggles(states)), want) << "toggle " << i;
  }
  bool all[kShowToggleCount];
  for (bool& b : all) b = true;
  EXPECT_EQ(flagString(showFlagsFromToggles(all)), std::string(kShowToggleCount, '1'));
}

}  // namespace
