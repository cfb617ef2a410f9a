#pragma once
// GUI tests run as a table over three desktops: the bare test display, and
// the same display with a reparenting window manager framing the windows,
// twm or openbox.
// A fixture derives from OnDesktop and is instantiated with
// PV_INSTANTIATE_ON_DESKTOPS(Suite). Header-only.
#include <memory>
#include <ostream>
#include <string>

// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include "testsupport/XtTestApp.h"
#include "testsupport/WindowManager.h"
// clang-format on

namespace pvtest {

struct Desktop {
  const char* name;
  bool windowManager;
  WindowManager::Kind kind;
};

class OnDesktop : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(XtTestApp::get().ok()) << "no test display";
    if (GetParam().windowManager) {
      wm_ = std::make_unique<WindowManager>(DisplayString(XtTestApp::get().display), GetParam().kind);
      ASSERT_TRUE(wm_->ok()) << GetParam().name << " did not come up";
    }
  }
  void TearDown() override {
    drain();
    wm_.reset();
    drain();
  }
  // A screenshot name that tells the desktops apart.
  std::string shotName(const std::string& what) const { return what + "-" + GetParam().name; }

 private:
  std::unique_ptr<WindowManager> wm_;
};

inline void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }

inline std::string desktopName(const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; }

}  // namespace pvtest

#define PV_INSTANTIATE_ON_DESKTOPS(suite)                                                  \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Desktops, suite,                                                                     \
      ::testing::Values(pvtest::Desktop{"bare", false, pvtest::WindowManager::Twm},        \
                        pvtest::Desktop{"twm", true, pvtest::WindowManager::Twm},          \
                        pvtest::Desktop{"openbox", true, pvtest::WindowManager::Openbox}), \
      pvtest::desktopName)
