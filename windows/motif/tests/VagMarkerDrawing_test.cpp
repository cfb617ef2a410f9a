// Marker boxes and correspondence lines, drawn into a 64 x 64 pbuffer under
// an orthographic view and read back.
#include "windows/motif/VagMarkerDrawing.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "graphics/VgGL.h"
#include "graphics/tests/GlTestSupport.h"

namespace {

class MarkerDrawing : public pvtest::PBufferFixture {
 protected:
  // One unit is `scale` pixels; the view looks down -z.
  void view(float scale) {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    VgOrtho(0, 64.0f / scale, 0, 64.0f / scale, -10, 10);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  static bool is(int x, int y, int r, int g, int b) {
    unsigned char p[4];
    readRGBA(x, y, p);
    return rgbNear(p, r, g, b);
  }
  static int count(int r, int g, int b) {
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    glFinish();
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) n += rgbNear(&pixels[i], r, g, b);
    return n;
  }
};

// Packed 0x00BBGGRR: 0x7F00FF is (255, 0, 127), 0x00FFFF yellow, 0xFF0000 blue.
TEST_F(MarkerDrawing, TwoSetsWithLinesBetweenEqualIds) {
  view(1.0f);
  // On pixel centres, with box edges between them.
  const VtArray<VtPoint> first{VtPoint(16.5f, 16.5f, 0), VtPoint(48.5f, 16.5f, 0)};
  const VtArray<int> firstIds{1, 2};
  const VtArray<VtPoint> second{VtPoint(16.5f, 48.5f, 0), VtPoint(48.5f, 48.5f, 0), VtPoint(32.5f, 58.5f, 0)};
  const VtArray<int> secondIds{1, 2, 3};  // 3 has no partner
  VagDrawMarkerCorrespondences(first, firstIds, second, secondIds, VtArray<int>{2}, false, 3.2f);

  // Beside the lines, which end at the box centres.
  EXPECT_TRUE(is(14, 14, 255, 0, 127));
  EXPECT_TRUE(is(46, 14, 255, 255, 0));  // highlighted
  EXPECT_TRUE(is(14, 50, 0, 0, 255));
  EXPECT_TRUE(is(46, 50, 255, 255, 0));
  EXPECT_TRUE(is(20, 48, 0, 0, 255));     // second set: half edge 3.2 x 0.4 / 0.3
  EXPECT_FALSE(is(20, 16, 255, 0, 127));  // first set: half edge 3.2
  EXPECT_TRUE(is(16, 32, 0, 255, 0));     // the line of id 1
  EXPECT_TRUE(is(48, 32, 255, 255, 0));   // of id 2, highlighted
  // One vertical green line between the boxes, nothing towards id 3.
  EXPECT_LE(count(0, 255, 0), 32);
  EXPECT_GE(count(0, 255, 0), 20);
  EXPECT_FALSE(is(24, 53, 0, 255, 0));

  view(1.0f);  // wire boxes leave their middles clear
  VagDrawMarkerCorrespondences(first, firstIds, second, secondIds, VtArray<int>(), true, 3.0f);
  EXPECT_TRUE(is(14, 14, 0, 0, 0));
  EXPECT_TRUE(is(13, 16, 255, 0, 127) || is(14, 16, 255, 0, 127));

  view(1.0f);  // no first set: boxes of the second, no lines
  VagDrawMarkerCorrespondences(VtArray<VtPoint>(), VtArray<int>(), second, secondIds, VtArray<int>(), false,
                               3.0f);
  EXPECT_EQ(0, count(0, 255, 0));
  EXPECT_TRUE(is(16, 48, 0, 0, 255));  // no line over it now
}

TEST_F(MarkerDrawing, CameraSetMarkersWithAndWithoutTheirHighlight) {
  VtArray<Marker> markers;
  Marker a, b;
  a.id = 5;
  a.local = VtPoint(1.6f, 1.6f, 0);
  b.id = 7;
  b.local = VtPoint(4.8f, 4.8f, 0);
  markers.append(a);
  markers.append(b);
  for (int highlight : {9, 7}) {
    view(10.0f);  // half edge 0.3: a box 6 pixels wide
    VagDrawMarkers(markers, highlight, false);
    EXPECT_TRUE(is(16, 16, 255, 0, 127)) << highlight;
    EXPECT_TRUE(is(18, 18, 255, 0, 127)) << highlight;
    EXPECT_FALSE(is(20, 20, 255, 0, 127)) << highlight;
    if (highlight == 9)
      EXPECT_TRUE(is(48, 48, 255, 0, 127));
    else
      EXPECT_TRUE(is(48, 48, 255, 255, 0));
  }
}

}  // namespace
