#pragma once
// A short image sequence for the image commands' tests: a disc of the
// sample's marker colour moving over its background.
// clang-format off
// Before X11, whose macros (None, Bool) collide with gtest's names.
#include <gtest/gtest.h>
// clang-format on
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/sample/SampleImages.h"
#include "mainwindow-motif/MotifMainWindow.h"
#include "media/VgImageFile.h"
#include "testsupport/TempDir.h"

namespace pvtest {

// Frames f1.rgb .. f<frames>.rgb of 64 x 48 in the folder, the disc 8 px
// across at x = firstX + 5 f, imported as the window's current image set
// with the sample's colours, camera 1 shown.
inline CameraSet* importDiscSequence(MotifMainWindow::Impl* mw, const TempDir& dir, int frames,
                                     float firstX) {
  for (int f = 1; f <= frames; ++f) {
    std::vector<uint32_t> pixels(64 * 48, kSampleBackgroundColor);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        if (std::hypot(x - firstX - 5 * f, y - 24.0f) < 4.0f)
          pixels[size_t(y) * 64 + size_t(x)] = kSampleMarkerColor;
    VgWriteImage(dir.file("f" + std::to_string(f) + ".rgb").c_str(), 64, 48, 100, pixels.data(),
                 VG_IMAGE_SGI);
  }
  testing::internal::CaptureStderr();
  mw->_importImageSet(dir.file("f#.rgb").c_str(), 1, frames, false);
  testing::internal::GetCapturedStderr();
  CameraSet* s = mw->cameraSets.sets.last();
  mw->cameraSets.current = s;
  s->currentCamera = 0;
  s->colorData.setCount(1);
  s->colorData[0].markerColors.append(kSampleMarkerColor);
  s->colorData[0].backgroundColors.append(kSampleBackgroundColor);
  return s;
}

}  // namespace pvtest
