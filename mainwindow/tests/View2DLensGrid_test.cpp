// The scene pass of the 2-D view through a camera's lens: its mapping puts
// a point where the overlays put it, and its grid covers what the view
// shows and bends as the lens does to within a tenth of a pixel.
#include "mainwindow/View2DLensGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/sample/SampleScene.h"
#include "capture/VhCalibration.h"
#include "mainwindow/MarkerOverlay.h"
#include "mainwindow/View2DMapping.h"
#include "setup/CameraSet.h"

namespace {

// The sample's four cameras, each with a lens of its own unless told.
class View2DLensGridTest : public ::testing::Test {
 protected:
  void open(bool lens) {
    settings.lens = lens;
    scene = std::make_unique<SampleScene>(settings);
    set = std::make_unique<CameraSet>(kCameraSetImageSequence, VtStr("lens"));
    *set->calibration.data = scene->calibration();
  }
  const VhCalibration& calibration() const { return *set->calibration.data; }
  View2DLensMapping lens(int c) const {
    return view2DCameraLens(*set, calibration(), c, c, settings.width, settings.height);
  }
  // The picture and an eighth of its height about it, in the overlays'
  // vertex coordinates, as the camera pass asks for it.
  float margin() const { return float(settings.height) / 8; }
  bool grid(int c, int columns, int rows, View2DLensGrid& out) const {
    return view2DLensGrid(lens(c), -0.5f - margin(), float(settings.width) - 0.5f + margin(),
                          -1.5f - margin(), float(settings.height) - 1.5f + margin(), 2 * margin(), columns,
                          rows, out);
  }

  SampleSettings settings;
  std::unique_ptr<SampleScene> scene;
  std::unique_ptr<CameraSet> set;
};

// Where the scene pass's pinhole matrix puts a point, moved by the lens,
// is where the overlays (the globs' lines, the predictions) put it: the
// markers, and points on the rays through a grid over the picture, out to
// its corners, where the pinhole alone misses by pixels.
TEST_F(View2DLensGridTest, TheLensMeetsTheOverlays) {
  open(true);
  float worst = 0;
  for (int c = 0; c < settings.cameras; ++c) {
    std::vector<VtPoint> points;
    for (int f = 1; f <= settings.frames; ++f)
      for (const VtPoint& p : scene->markerPositions(scene->pose(f))) points.push_back(p);
    for (float y = 0; y <= 440; y += 55)
      for (float x = 0; x <= 512; x += 64) {
        VtPoint origin, direction;
        calibration().imagePointRay(origin, direction, c, x, y);
        points.push_back(origin + direction * 2.0f);
      }
    float m[16];
    cameraImageMatrix(calibration(), c, settings.width, settings.height, m);
    const View2DLensMapping mapping = lens(c);
    for (const VtPoint& p : points) {
      float clip[4];
      for (int j = 0; j < 4; ++j) clip[j] = m[j] * p.x + m[4 + j] * p.y + m[8 + j] * p.z + m[12 + j];
      float x = clip[0] / clip[3], y = clip[1] / clip[3];
      const float pinholeX = x, pinholeY = y;
      mapping(x, y);
      float rx = 0, ry = 0, gx = 0, gy = 0;
      set->referencePoint(calibration(), c, c, p, rx, ry);
      view2DReferenceVertex(rx, ry, settings.width, settings.height, set->cameraK(c), gx, gy);
      EXPECT_NEAR(x, gx, 2e-3) << "camera " << c;
      EXPECT_NEAR(y, gy, 2e-3) << "camera " << c;
      worst = std::max(worst, std::hypot(pinholeX - gx, pinholeY - gy));
    }
  }
  EXPECT_GT(worst, 3.0f) << "the sample's lenses bend the corners by pixels";
}

// The grid reaches past the target where the lens pulls the picture in, and
// between its vertices the straight cells of the camera pass's 48 x 36 grid
// stay within a tenth of a pixel of the lens over the picture, a fifth in
// the margin about it (checked at nine points of every cell, on either
// triangle). The sample's most bent lens misses by 0.42 px over the picture
// on a 16 x 12 grid, 0.12 on 32 x 24, 0.05 on 48 x 36.
TEST_F(View2DLensGridTest, TheGridCoversTheTargetAndBendsAsTheLens) {
  open(true);
  const float l = -0.5f - margin(), r = float(settings.width) - 0.5f + margin();
  const float b = -1.5f - margin(), t = float(settings.height) - 1.5f + margin();
  for (int c = 0; c < settings.cameras; ++c) {
    View2DLensGrid g;
    ASSERT_TRUE(grid(c, 48, 36, g)) << "camera " << c;
    for (int j = 0; j <= g.rows; ++j) {
      EXPECT_LE(g.seenX(0, j), l) << "camera " << c << " row " << j;
      EXPECT_GE(g.seenX(g.columns, j), r) << "camera " << c << " row " << j;
    }
    for (int i = 0; i <= g.columns; ++i) {
      EXPECT_LE(g.seenY(i, 0), b) << "camera " << c << " column " << i;
      EXPECT_GE(g.seenY(i, g.rows), t) << "camera " << c << " column " << i;
    }
    EXPECT_GE(g.left, l - 2 * margin());
    EXPECT_LE(g.right, r + 2 * margin());

    const View2DLensMapping mapping = lens(c);
    const float cw = (g.right - g.left) / float(g.columns), ch = (g.top - g.bottom) / float(g.rows);
    float worst = 0, worstInside = 0;
    for (int j = 0; j < g.rows; ++j)
      for (int i = 0; i < g.columns; ++i)
        for (float v : {0.2f, 0.5f, 0.8f})
          for (float u : {0.25f, 0.5f, 0.75f}) {
            // The strip's triangles split each cell along (i, j)-(i+1, j+1).
            const int ci = u >= v ? i + 1 : i, cj = u >= v ? j : j + 1;
            const float wc = u >= v ? u - v : v - u, w0 = 1 - std::max(u, v), w1 = std::min(u, v);
            const float ix = w0 * g.seenX(i, j) + w1 * g.seenX(i + 1, j + 1) + wc * g.seenX(ci, cj);
            const float iy = w0 * g.seenY(i, j) + w1 * g.seenY(i + 1, j + 1) + wc * g.seenY(ci, cj);
            float x = g.left + (float(i) + u) * cw, y = g.bottom + (float(j) + v) * ch;
            mapping(x, y);
            worst = std::max(worst, std::hypot(ix - x, iy - y));
            if (x > 0 && x < float(settings.width) && y > 0 && y < float(settings.height))
              worstInside = std::max(worstInside, std::hypot(ix - x, iy - y));
          }
    EXPECT_LT(worst, 0.2f) << "camera " << c;
    EXPECT_LT(worstInside, 0.1f) << "camera " << c;
  }
}

// A pick's view point back through the lens: where the lens puts the
// point found, it shows the point asked about, over the picture and its
// margin; without a lens the point stays.
TEST_F(View2DLensGridTest, TheInverseUndoesTheLens) {
  open(true);
  for (int c = 0; c < settings.cameras; ++c) {
    const View2DLensMapping mapping = lens(c);
    for (float y = -20; y <= float(settings.height) + 20; y += 26)
      for (float x = -20; x <= float(settings.width) + 20; x += 34) {
        float px = x, py = y;
        ASSERT_TRUE(view2DLensInverse(mapping, px, py)) << x << "," << y;
        mapping(px, py);
        EXPECT_NEAR(px, x, 2e-3) << "camera " << c;
        EXPECT_NEAR(py, y, 2e-3) << "camera " << c;
      }
  }
  open(false);
  float x = 100, y = 50;
  EXPECT_TRUE(view2DLensInverse(lens(0), x, y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
}

// Ideal cameras, or a target with nothing in it, leave the pass to be drawn
// directly.
TEST_F(View2DLensGridTest, NoBendNoGrid) {
  open(false);
  View2DLensGrid g;
  EXPECT_FALSE(grid(0, 48, 36, g));
  open(true);
  EXPECT_TRUE(grid(0, 48, 36, g));
  EXPECT_FALSE(view2DLensGrid(lens(0), 10, 10, 0, 100, 5, 32, 24, g));
  EXPECT_FALSE(view2DLensGrid(lens(0), 0, 100, 0, 100, 5, 0, 24, g));
}

}  // namespace
