// The colour cube drawn into a pbuffer and read back: its edges, the boxes
// of marker and background colours, and the clear commands.
#include "windows/motif/ColorCubeDrawable.h"

#include <GL/gl.h>

#include "graphics/VgGL.h"
#include "graphics/tests/GlTestSupport.h"

namespace {

class ColorCubeDrawableTest : public pvtest::PBufferFixture {
 protected:
  // Looking down the z axis at the cube's front, one unit of margin round
  // it: x and y from -1 to 11 fill the 64 pixels.
  void render() {
    VgClearColor(0x00404040);
    VgClearColorBuffer();
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    VgOrtho(-1, 11, -1, 11, -20, 20);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    cube.draw(false);
  }
  // The pixel at cube coordinates (x, y).
  void at(float x, float y, unsigned char out[4]) {
    readRGBA(int((x + 1) / 12 * kWidth), int((y + 1) / 12 * kHeight), out);
  }
  ColorCubeDrawable cube;
  ColorData data;
};

TEST_F(ColorCubeDrawableTest, WithoutColourDataOnlyTheEdges) {
  render();
  unsigned char p[4];
  at(5, 5, p);
  EXPECT_TRUE(rgbNear(p, 0x40, 0x40, 0x40)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  at(5, 0, p);  // the edge from black to red (and magenta to blue behind it)
  EXPECT_FALSE(rgbNear(p, 0x40, 0x40, 0x40));
  at(10, 5, p);  // the edge from red to yellow, and magenta to white behind it
  EXPECT_GT(p[0], 200);
  EXPECT_FALSE(cube.clearMarkerColors());
  EXPECT_FALSE(cube.clearBackgroundColors());
}

TEST_F(ColorCubeDrawableTest, MarkerColoursBlueBackgroundRedAtTheirPlaces) {
  data.markerColors.append(0xFFFFFFFFul);      // white: the corner (10, 10, 10)
  data.backgroundColors.append(0x808080FFul);  // grey: near the centre
  cube.colorData = &data;
  render();
  unsigned char p[4];
  at(10, 10, p);
  EXPECT_TRUE(rgbNear(p, 0, 0, 255)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  at(128 * 10.0f / 255, 128 * 10.0f / 255, p);
  EXPECT_TRUE(rgbNear(p, 255, 0, 0)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  float pos[3];
  ColorCubeDrawable::colorPosition(0xFF0080FFul, pos);
  EXPECT_FLOAT_EQ(pos[0], 10);
  EXPECT_FLOAT_EQ(pos[1], 0);
  EXPECT_FLOAT_EQ(pos[2], 128 * 10.0f / 255);
}

TEST_F(ColorCubeDrawableTest, ClearingMarkerColoursKeepsTheBackgroundBoxes) {
  data.markerColors.append(0xFFFFFFFFul);
  data.backgroundColors.append(0x808080FFul);
  cube.colorData = &data;
  EXPECT_TRUE(cube.clearMarkerColors());
  EXPECT_EQ(data.markerColors.count(), 0);
  EXPECT_EQ(data.markerColors.items(), nullptr);
  EXPECT_EQ(data.backgroundColors.count(), 1);
  EXPECT_TRUE(cube.clearMarkerColors());  // already empty: still a redraw
  render();
  unsigned char p[4];
  at(10, 10, p);
  EXPECT_FALSE(rgbNear(p, 0, 0, 255));
  at(128 * 10.0f / 255, 128 * 10.0f / 255, p);
  EXPECT_TRUE(rgbNear(p, 255, 0, 0));
  EXPECT_TRUE(cube.clearBackgroundColors());
  EXPECT_EQ(data.backgroundColors.count(), 0);
  render();
  at(128 * 10.0f / 255, 128 * 10.0f / 255, p);
  EXPECT_TRUE(rgbNear(p, 0x40, 0x40, 0x40));
}

}  // namespace
