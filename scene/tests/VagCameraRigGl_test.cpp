// The loaded camera rig draws in its unlit green.
#include <gtest/gtest.h>

#include "animation/VagBody.h"
#include "animation/VagGraphicModel.h"
#include "motion/VaGraphicMapping.h"
#include "animation/VagCameraRig.h"
#include "scene/tests/SceneGl.h"

namespace {

class VagCameraRigGl : public scenetest::SceneGl {};

// Runs before a body is drawn and switches its skin on. Returning false lets the drawing go ahead.
bool showSkin(VagBody* body, VagBodyDrawContext*, VtCoordSystem&, void*) {
  body->showSkin = true;
  return false;
}

TEST_F(VagCameraRigGl, DrawsGreen) {
  open(128, 128);
  VtGlobalExceptionHandler().clear();
  VagGraphicModel model;
  VaLoadedMapping mapping;
  loadCameraRig(model, mapping, 5);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  model.prepareGL();
  float extent = 0;
  // The list may hold null entries, so they are skipped.
  for (VagBody* b : model.bodies)
    if (b) extent = std::max(extent, b->largestCoordinate());
  // A zero extent would give glOrtho an empty range, which is a GL error.
  ASSERT_GT(extent, 0.0f);
  // The factor 1.2 leaves a margin around the largest coordinate so the rig stays in view.
  ortho(-extent * 1.2f, extent * 1.2f, -extent * 1.2f, extent * 1.2f);
  VagBodyDrawContext context;
  context.preDraw = showSkin;
  model.draw(&context);
  screenshot("camera_rig_green");
  int green = 0, other = 0;
  for (int y = 0; y < 128; ++y)
    for (const scenetest::Rgb& p : row(y)) {
      if (near(p, clearColour().packed())) continue;
      // Red is the low byte, so this is red 4, green 255, blue 0.
      if (near(p, 0x00FF04, 8))
        ++green;
      else
        ++other;
    }
  EXPECT_GT(green, 50);
  // Shading from lights would give darker greens and fail here, which is what shows the rig is
  // unlit.
  EXPECT_EQ(0, other);
}

}  // namespace
