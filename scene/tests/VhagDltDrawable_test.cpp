// The calibration drawable: footprints, frusta and the common view volume
// headless; glyphs, labels and rays in a pbuffer; the colour material.
#include "scene/VhagDltDrawable.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "capture/VhCalibration.h"
#include "capture/VhCalibrationData.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLFont.h"
#include "model/VaMaterial.h"
#include "scene/VagModelMaterials.h"
#include "scene/tests/SceneGl.h"
#include "toolkit/math/VtGeometry.h"

namespace {

const float kFov = 0.7f;  // radians, both ways

// Rows: image right, image up, backwards, position (the camera looks
// along -backwards).
VtCoordSystem lookAt(const VtPoint& eye, const VtPoint& target) {
  const VtPoint back = (eye - target) / (eye - target).length();
  VtPoint right = VtCross(VtPoint(0, 1, 0), back);
  right = right / right.length();
  const VtPoint up = VtCross(back, right);
  VtCoordSystem pose;
  const VtPoint rows[4] = {right, up, back, eye};
  for (int i = 0; i < 4; ++i) {
    pose.m[i][0] = rows[i].x;
    pose.m[i][1] = rows[i].y;
    pose.m[i][2] = rows[i].z;
  }
  return pose;
}

// Cameras at the given eyes, all looking at their targets; an eye equal to
// its target leaves that camera uncalibrated.
VhCalibrationData cameras(const std::vector<std::pair<VtPoint, VtPoint>>& views) {
  VhDlt_t set;
  set.setCameraCount(int64_t(views.size()));
  for (int c = 0; c < int(views.size()); ++c) {
    if ((views[size_t(c)].first - views[size_t(c)].second).length() == 0) continue;
    set.setCameraGeometry(c, lookAt(views[size_t(c)].first, views[size_t(c)].second), kFov, kFov, 1, 1);
    set.setCoefficientsFromGeometry(c);
  }
  VhCalibrationData data;
  set.toCalibrationData(data);
  return data;
}

// Two cameras looking down at the origin from opposite sides.
VhCalibrationData opposite() {
  return cameras({{VtPoint(0, 300, 400), VtPoint(0, 0, 0)}, {VtPoint(0, 300, -400), VtPoint(0, 0, 0)}});
}

TEST(VagNewColorMaterial, DiffuseAndShininessOnly) {
  VagMaterial* m = VagNewColorMaterial(0x00FF00);
  int count = 0;
  for (VtDLListReadCursor c(m->attributes()); !c.atEnd(); c.next()) ++count;
  EXPECT_EQ(count, 2);
  const auto* diffuse = dynamic_cast<const Va_MatRGBAttr*>(m->findAttribute(VA_DIFFUSE_SLOT));
  ASSERT_NE(diffuse, nullptr);
  EXPECT_EQ(diffuse->red, 0.0f);
  EXPECT_EQ(diffuse->green, 1.0f);
  EXPECT_EQ(diffuse->blue, 0.0f);
  const auto* shininess = dynamic_cast<const Va_MatFAttr*>(m->findAttribute(VA_SHININESS_SLOT));
  ASSERT_NE(shininess, nullptr);
  EXPECT_EQ(shininess->value, 0.75f);
  delete m;

  VagMaterial* mixed = VagNewColorMaterial(0x9F4200);  // (0, 66, 159)
  const auto* d = dynamic_cast<const Va_MatRGBAttr*>(mixed->findAttribute(VA_DIFFUSE_SLOT));
  EXPECT_FLOAT_EQ(d->green, 66 / 255.0f);
  EXPECT_FLOAT_EQ(d->blue, 159 / 255.0f);
  delete mixed;
}

TEST(VhagDltGeometry, ImageRegionAndRawPoints) {
  VhCalibrationData::ExtraParameters p;
  VtGlobImageRegion r = VhagImageRegion(p);
  EXPECT_EQ(r.left_edge_x, 0.0f);
  EXPECT_EQ(r.right_edge_x, 512.0f);
  EXPECT_EQ(r.top_edge_y, 0.0f);
  EXPECT_EQ(r.bottom_edge_y, 512.0f);
  p.imageRegion = VtGlobImageRegion(10, 300, 20, 400);
  r = VhagImageRegion(p);
  EXPECT_EQ(r.right_edge_x, 300.0f);
  EXPECT_EQ(r.bottom_edge_y, 400.0f);

  int x = 0, y = 0;
  VhagImageToRaw(10, 20, x, y);
  EXPECT_EQ(x, 22);
  EXPECT_EQ(y, 10);
}

TEST(VhagDltDrawable, NoCoefficientsNoVolume) {
  VhCalibrationData data;
  data.setCameraCount(3);
  VhagDltDrawable d;
  d.setCalibration(data, 1);
  EXPECT_EQ(d.dlt.cameraCount(), 3);
  EXPECT_EQ(d.extents.count(), 3);
  EXPECT_EQ(d.volume.count(), 0);
  EXPECT_EQ(d.volumeTags.count(), 0);
  EXPECT_EQ(d.materials.count(), 8);
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(d.isCalibrated(c));
  VtPoint p, corners[4];
  EXPECT_FALSE(VhagCameraCorners(d, 1, p, corners));
}

TEST(VhagDltDrawable, FootprintsAndTheCommonVolume) {
  const VhCalibrationData data = opposite();
  VhagDltDrawable d;
  d.setCalibration(data, 1);
  ASSERT_EQ(d.extents.count(), 2);
  for (int c = 0; c < 2; ++c) {
    ASSERT_TRUE(d.isCalibrated(c));
    ASSERT_EQ(d.extents[c].count(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(d.extents[c][k].y, 0.0f, 1e-2f) << c << " " << k;
    VtPoint p, corners[4];
    ASSERT_TRUE(VhagCameraCorners(d, c + 1, p, corners));
    EXPECT_NEAR(p.y, 300.0f, 1e-2f);
  }
  // Camera 1 stands at +z: its footprint lies around the origin, nearer
  // corners at larger z.
  EXPECT_GT(d.extents[0][1].z, d.extents[0][0].z);

  VhCalibration calibration(data);
  ASSERT_GT(d.volume.count(), 3);
  ASSERT_EQ(d.volumeTags.count(), d.volume.count());
  bool tagged[2] = {false, false};
  const VtPoint eyes[2] = {VtPoint(0, 300, 400), VtPoint(0, 300, -400)};
  for (int i = 0; i < d.volume.count(); ++i) {
    ASSERT_TRUE(d.volumeTags[i] == 0 || d.volumeTags[i] == 1) << d.volumeTags[i];
    tagged[d.volumeTags[i]] = true;
    ASSERT_GE(d.volume[i].count(), 3);
    for (int k = 0; k < d.volume[i].count(); ++k) {
      const VtPoint& q = d.volume[i][k];
      EXPECT_GE(q.y, -1e-2f);
      for (int c = 0; c < 2; ++c) {
        float x = 0, y = 0;
        calibration.projectIdeal(q, c, x, y);
        EXPECT_GE(x, -0.5f);
        EXPECT_LE(x, 512.5f);
        EXPECT_GE(y, -0.5f);
        EXPECT_LE(y, 512.5f);
        // In front of the camera, not behind it.
        const VtPoint toTarget = VtPoint(0, 0, 0) - eyes[c];
        EXPECT_GT((q - eyes[c]).dot(toTarget), 0.0f);
      }
    }
  }
  EXPECT_TRUE(tagged[0]);
  EXPECT_TRUE(tagged[1]);

  // A second call replaces everything: eight materials again.
  d.setCalibration(data, 1);
  d.setCalibration(data, 1);
  EXPECT_EQ(d.materials.count(), 8);
  EXPECT_EQ(d.colors.count(), 8);
  EXPECT_EQ(d.colors[0], 0x9F4200u);
  EXPECT_EQ(d.colors[7], 0x62B24Au);
}

TEST(VhagDltDrawable, RaysThatMissTheGroundAreFollowedFor2500Lengths) {
  // Looking up over the horizon from 100 units high: the top of the image
  // never meets the ground.
  const VhCalibrationData data = cameras({{VtPoint(0, 100, 0), VtPoint(0, 120, -100)}});
  VhCalibration calibration(data);
  VhagDltDrawable d;
  d.setCalibration(data, 1);
  VtPoint o, dir;
  calibration.imagePointRay(o, dir, 0, 0, 0);
  const VtPoint expected = o + 2500.0f * dir;
  EXPECT_NEAR(d.extents[0][0].x, expected.x, 1e-2f);
  EXPECT_NEAR(d.extents[0][0].y, expected.y, 1e-2f);
  EXPECT_NEAR(d.extents[0][0].z, expected.z, 1e-2f);
  EXPECT_GT(d.extents[0][0].y, 100.0f);

  // A level camera at (0, 100, 50) looking down -z, from exact
  // coefficients: the ray through the image centre has d.y = 0 exactly.
  VhCalibrationData level;
  level.setCameraCount(1);
  VtArray<float> l(11);
  for (int k = 0; k < 11; ++k) l[k] = 0;
  l[0] = 10;  // u' = 10 X
  l[5] = 10;  // v' = 10 Y - 1000
  l[7] = -100;
  l[10] = -0.02f;  // w = 1 - Z / 50
  level.setCameraCoefficients(0, l);
  VhCalibration levelCalibration(level);
  VtPoint lo, ld;
  levelCalibration.imagePointRay(lo, ld, 0, 256, 256);
  ASSERT_EQ(ld.y, 0.0f);
  // Ground below, level with and above the camera: 0 / 0 and h / 0 never
  // reach the ground, like a negative t.
  for (float height : {0.0f, 100.0f, 200.0f}) {
    const VtPoint g = VhagGroundPoint(levelCalibration, 0, 256, 256, height);
    EXPECT_TRUE(g.almostEqual(lo + 2500.0f * ld)) << height << ": " << g;
  }
  const VtPoint far = VhagFarPoint(levelCalibration, 0, 256, 256);
  EXPECT_NEAR(far.z, 50 - 2500.0f, 0.5f);
  EXPECT_NEAR(far.y, 100.0f, 0.5f);
}

TEST(VhagDltDrawable, FrustumFacesPointOutwards) {
  const VhCalibrationData data = opposite();
  VhCalibration calibration(data);
  VtDArray<VtDArray<VtPoint>> faces;
  VhagCameraFrustum(calibration, 0, faces);
  ASSERT_EQ(faces.count(), 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(faces[i].count(), 3);
    EXPECT_TRUE(faces[i][0].almostEqual(VtPoint(0, 300, 400)));
  }
  EXPECT_EQ(faces[4].count(), 4);
  // A point on the axis inside the pyramid lies behind every face.
  const VtPoint inside(0, 150, 200);
  for (int i = 0; i < 5; ++i) {
    VtPoint n;
    VtPolygonNormal(n, faces[i]);
    EXPECT_LT((inside - faces[i][0]).dot(n), 0.0f) << i;
  }
}

TEST(VhagDltDrawable, RawRaysAndTriangulation) {
  const VhCalibrationData data = opposite();
  VhagDltDrawable d;
  d.setCalibration(data, 1);
  VhCalibration calibration(data);
  const VtPoint target(20, 10, -30);
  VtPoint2D raw[2];
  for (int c = 0; c < 2; ++c) {
    float x = 0, y = 0;
    calibration.projectIdeal(target, c, x, y);
    raw[c] = VtPoint2D(2 * x + 2, 0.5f * y);  // exact inverse of the digitiser mapping
  }
  const VtPoint ray = VhagRawToRay(raw[0].x, raw[0].y, 0, d);
  const VtPoint toTarget = target - VtPoint(0, 300, 400);
  EXPECT_NEAR(VtCross(ray / ray.length(), toTarget / toTarget.length()).length(), 0.0f, 1e-3f);

  VtPoint mid;
  const float half = VhagTriangulate(d, 0, raw[0], 1, raw[1], mid);
  EXPECT_NEAR(half, 0.0f, 0.05f);
  EXPECT_NEAR(mid.x, target.x, 0.05f);
  EXPECT_NEAR(mid.y, target.y, 0.05f);
  EXPECT_NEAR(mid.z, target.z, 0.05f);

  VtDArray<VtPoint> positions;
  VhagCameraPositions(d, positions);
  ASSERT_EQ(positions.count(), 2);
  EXPECT_TRUE(positions[1].almostEqual(VtPoint(0, 300, -400)));
}

// Line vertices that a drawing step sends, in world units, through GL's
// feedback mode over a 1:1 orthographic view of +-5000 units.
class FeedbackGl : public scenetest::SceneGl {
 protected:
  void SetUp() override { open(8, 8); }
  std::vector<std::pair<VtPoint, VtPoint>> lines(const std::function<void()>& draw) {
    glViewport(0, 0, 10000, 10000);
    ortho(-5000, 5000, -5000, 5000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5000, 5000, -5000, 5000, -5000, 5000);
    glMatrixMode(GL_MODELVIEW);
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int n = glRenderMode(GL_RENDER);
    std::vector<std::pair<VtPoint, VtPoint>> out;
    auto world = [&](int i) {
      return VtPoint(buffer[size_t(i)] - 5000, buffer[size_t(i) + 1] - 5000,
                     -(2 * buffer[size_t(i) + 2] - 1) * 5000);
    };
    for (int i = 0; i < n;) {
      const GLfloat token = buffer[size_t(i)];
      if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
        out.push_back({world(i + 1), world(i + 4)});
        i += 7;
      } else {
        ADD_FAILURE() << "unexpected feedback token " << token;
        break;
      }
    }
    return out;
  }
};

TEST_F(FeedbackGl, FootprintEdges) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  if (dims[0] < 10000 || dims[1] < 10000) GTEST_SKIP() << "viewport too small for the feedback view";
  const VtPoint p(0, 100, 0);
  const VtPoint a(0, 0, 100), b(0, 0, -100), high(0, 50, 3000);
  // Both on the ground: the edge itself.
  auto both = lines([&] { VhagDrawFootprintEdge(a, b, p, 2500, 0); });
  ASSERT_EQ(both.size(), 1u);
  EXPECT_NEAR(both[0].second.z, -100, 0.5f);
  // Neither: nothing.
  EXPECT_TRUE(lines([&] { VhagDrawFootprintEdge(high, high + VtPoint(10, 0, 0), p, 2500, 0); }).empty());
  // One off the ground: cut where the line from the far point of the
  // ground corner to the other corner crosses the ground.
  const float s = 2500 / std::sqrt(2.0f);
  const VtPoint far(0, 100 - s, s);
  const float t = (0 - far.y) / (high.y - far.y);
  const VtPoint q = far + t * (high - far);
  for (bool groundFirst : {true, false}) {
    auto cut = lines([&] {
      if (groundFirst)
        VhagDrawFootprintEdge(a, high, p, 2500, 0);
      else
        VhagDrawFootprintEdge(high, a, p, 2500, 0);
    });
    ASSERT_EQ(cut.size(), 1u);
    const VtPoint& ground = groundFirst ? cut[0].first : cut[0].second;
    const VtPoint& end = groundFirst ? cut[0].second : cut[0].first;
    EXPECT_NEAR(ground.z, 100, 0.5f);
    EXPECT_NEAR(end.y, 0, 0.5f);
    EXPECT_NEAR(end.z, q.z, 0.5f);
  }
  // A corner as high as the far point: no crossing; the cut falls back to
  // t = -1 and stays finite.
  const VtPoint level(0, far.y, 4000);
  auto flat = lines([&] { VhagDrawFootprintEdge(a, level, p, 2500, 0); });
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_TRUE(std::isfinite(flat[0].second.z));
  EXPECT_NEAR(flat[0].second.z, 2 * far.z - level.z, 1.0f);
}

class VhagDltDrawableGl : public scenetest::SceneGl {
 protected:
  void SetUp() override {
    open(kSize, kSize);
    glEnable(GL_LIGHT0);
    VgTextFunctions f;
    f.drawString = VgBitmapDrawString;
    f.fontHeight = VgBitmapFontHeight;
    f.stringWidth = VgBitmapStringWidth;
    f.ascent = VgBitmapFontAscent;
    f.adjustedAscent = VgBitmapFontAscent;
    f.descent = VgBitmapFontDescent;
    VgSetTextFunctions(f);
    VgSetFontSize(1);
  }
  void TearDown() override {
    VgSetTextFunctions(VgTextFunctions());
    SceneGl::TearDown();
  }
  // Straight down the y axis, [-half, half] around (cx, cz) in x and z; x
  // to the right and z down the picture.
  void topView(float cx, float cz, float half) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ortho(cx - half, cx + half, -cz - half, -cz + half);
    glRotatef(90, 1, 0, 0);
  }
  // The pixel of world (x, z) in the last top view.
  int px(float x) const { return int((x - cx_ + half_) / (2 * half_) * kSize); }
  int py(float z) const { return int((-z - (-cz_) + half_) / (2 * half_) * kSize); }
  void view(float cx, float cz, float half) {
    cx_ = cx;
    cz_ = cz;
    half_ = half;
    topView(cx, cz, half);
  }
  int count(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 2) const {
    int n = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, kSize - 1); ++y) {
      const std::vector<scenetest::Rgb> r = row(y);
      for (int x = std::max(x0, 0); x <= std::min(x1, kSize - 1); ++x)
        if (scenetest::near(r[size_t(x)], colour, tolerance)) ++n;
    }
    return n;
  }
  float cx_ = 0, cz_ = 0, half_ = 1;
  static const int kSize = 200;
};

TEST_F(VhagDltDrawableGl, NothingForUncalibratedCameras) {
  VhCalibrationData data;
  data.setCameraCount(2);
  VhagDltDrawable d;
  d.setCalibration(data, 1);
  d.rayMode = 2;
  d.showVolume = true;
  view(0, 0, 500);
  d.draw(true);
  EXPECT_EQ(count(0, 0, kSize - 1, kSize - 1, clearColour().packed(), 1), kSize * kSize);
}

TEST_F(VhagDltDrawableGl, GlyphAndLabel) {
  VhagDltDrawable d;
  d.setCalibration(opposite(), 1);
  // Close around camera 1 at (0, 300, 400).
  view(0, 400, 25);
  d.draw(true);
  screenshot("calibration_glyph");
  // The white pyramid lies between the camera and the origin (smaller z).
  EXPECT_GT(count(px(-5), py(398), px(5), py(385), 0xFFFFFF, 120), 0);
  // The label "1" in black right of the glyph's far end; camera 2, out of
  // the view, has none.
  auto beside = [&](uint32_t colour) { return count(px(4.5f), py(400), px(4.5f) + 16, py(380), colour, 10); };
  EXPECT_GT(beside(0x000000), 3);
  EXPECT_EQ(count(0, 0, px(4), kSize - 1, 0x000000, 10), 0);
  EXPECT_EQ(count(0, py(380) + 1, kSize - 1, kSize - 1, 0x000000, 10), 0);
  EXPECT_EQ(count(0, 0, kSize - 1, py(400) - 1, 0x000000, 10), 0);

  d.labelColor = 0x00FFFF;  // yellow
  view(0, 400, 25);
  d.draw(true);
  EXPECT_EQ(beside(0x000000), 0);
  EXPECT_GT(beside(0x00FFFF), 3);
}

TEST_F(VhagDltDrawableGl, RayModes) {
  VhagDltDrawable d;
  d.setCalibration(opposite(), 1);
  // Between camera 1 and its footprint, half way: (0, 150, 200) seen from
  // above at (0, 200); the rays to the corners pass either side.
  auto rayPixels = [&](uint32_t colour) {
    view(0, 0, 500);
    d.draw(true);
    return count(0, py(260), kSize - 1, py(140), colour, 3);
  };
  const uint32_t first = 0x9F4200, second = 0x7F6C56;
  d.rayMode = 1;
  d.selectedCamera = 0;
  EXPECT_EQ(rayPixels(first), 0);
  EXPECT_EQ(rayPixels(second), 0);
  // Glyphs of both cameras all the same.
  view(0, 0, 500);
  d.draw(true);
  EXPECT_GT(count(px(-5), py(400) - 3, px(5), py(400) + 3, 0xFFFFFF, 120), 0);
  EXPECT_GT(count(px(-5), py(-400) - 3, px(5), py(-400) + 3, 0xFFFFFF, 120), 0);

  d.selectedCamera = 1;
  EXPECT_GT(rayPixels(first), 0);
  EXPECT_EQ(rayPixels(second), 0);
  d.rayMode = 2;
  view(0, 0, 500);
  d.draw(true);
  screenshot("calibration_rays");
  EXPECT_GT(count(0, py(260), kSize - 1, py(140), first, 3), 0);
  EXPECT_GT(count(0, py(-140), kSize - 1, py(-260), second, 3), 0);
  // Width 2: along a row the first ray covers two pixels on each side.
  std::vector<scenetest::Rgb> row = this->row(py(200));
  int widest = 0, run = 0;
  for (const scenetest::Rgb& p : row) {
    run = scenetest::near(p, first, 3) ? run + 1 : 0;
    widest = std::max(widest, run);
  }
  EXPECT_GE(widest, 2);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.0f);
}

TEST_F(VhagDltDrawableGl, CameraEightUsesTheFirstColour) {
  const VtPoint same(0, 0, 0);
  std::vector<std::pair<VtPoint, VtPoint>> views(8, {same, same});
  views[7] = {VtPoint(0, 300, 400), VtPoint(0, 0, 0)};
  VhagDltDrawable d;
  d.setCalibration(cameras(views), 1);
  d.rayMode = 2;
  d.showAllCameras = false;
  view(0, 0, 500);
  d.draw(true);
  EXPECT_GT(count(0, py(260), kSize - 1, py(140), 0x9F4200, 3), 0);
}

// Eight cameras seen in perspective from (500, 500, 500), as the 3-D views
// see a rig, their numbers white as the calibration dialog draws them:
// camera 7 stands close to the eye on its line of sight to the origin, so
// that a point 6 units up each axis from it (where numbers used to be
// placed) falls on the middle of its own white glyph; camera 8 stands at
// the view's right edge, where that point falls outside the view.
class CameraNumbersGl : public scenetest::SceneGl {
 protected:
  static constexpr int kSize = 400;
  void SetUp() override {
    open(kSize, kSize);
    glEnable(GL_LIGHT0);
    bitmapText(true);
    VgSetFontSize(1);
  }
  // Bitmap text, or its sizes alone so that nothing is drawn.
  static void bitmapText(bool drawn) {
    VgTextFunctions f;
    if (drawn) f.drawString = VgBitmapDrawString;
    f.fontHeight = VgBitmapFontHeight;
    f.stringWidth = VgBitmapStringWidth;
    f.ascent = VgBitmapFontAscent;
    f.adjustedAscent = VgBitmapFontAscent;
    f.descent = VgBitmapFontDescent;
    VgSetTextFunctions(f);
  }
  void TearDown() override {
    VgSetTextFunctions(VgTextFunctions());
    SceneGl::TearDown();
  }
  // A 60-degree view from the eye towards the origin.
  void look() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double n = 10, t = n * std::tan(kHalfAngle);
    glFrustum(-t, t, -t, t, n, 5000);
    glMatrixMode(GL_MODELVIEW);
    const VtCoordSystem pose = lookAt(kEye, VtPoint(0, 0, 0));
    GLdouble m[16] = {0};
    for (int r = 0; r < 3; ++r) {
      const VtPoint axis(pose.m[r][0], pose.m[r][1], pose.m[r][2]);
      for (int k = 0; k < 3; ++k) m[k * 4 + r] = axis[k];
      m[12 + r] = -axis.dot(kEye);
    }
    m[15] = 1;
    glLoadMatrixd(m);
  }
  // The pixel a point is drawn at in the last look().
  static VtPoint2D pixelOf(const VtPoint& p) {
    GLdouble mv[16], pr[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    const double in[4] = {p.x, p.y, p.z, 1};
    double eye[4] = {0, 0, 0, 0}, clip[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) eye[i] += mv[k * 4 + i] * in[k];
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) clip[i] += pr[k * 4 + i] * eye[k];
    return VtPoint2D(float((clip[0] / clip[3] + 1) / 2 * kSize), float((clip[1] / clip[3] + 1) / 2 * kSize));
  }
  std::vector<scenetest::Rgb> frame() const {
    std::vector<scenetest::Rgb> out;
    for (int y = 0; y < kSize; ++y) {
      const std::vector<scenetest::Rgb> r = row(y);
      out.insert(out.end(), r.begin(), r.end());
    }
    return out;
  }
  // The drawable's frame with its numbers and without.
  void drawWithAndWithout(VhagDltDrawable& d) {
    look();
    d.draw(true);
    withNumbers = frame();
    screenshot("calibration_camera_numbers");
    bitmapText(false);
    look();
    d.draw(true);
    withoutNumbers = frame();
    bitmapText(true);
  }
  // Pixels within `reach` of a point that the numbers changed visibly.
  int numberInkNear(const VtPoint2D& at, int reach) const {
    int n = 0;
    for (int y = std::max(0, int(at.y) - reach); y <= std::min(kSize - 1, int(at.y) + reach); ++y)
      for (int x = std::max(0, int(at.x) - reach); x <= std::min(kSize - 1, int(at.x) + reach); ++x) {
        const size_t i = size_t(y) * kSize + size_t(x);
        n += !scenetest::near(withNumbers[i], withoutNumbers[i].packed(), 40);
      }
    return n;
  }
  // Pixels of glyphs that a number is drawn over: there a white number is
  // lost on a white glyph.
  int numberInkOnGlyphs() const {
    int n = 0;
    for (size_t i = 0; i < withNumbers.size(); ++i)
      n += !scenetest::near(withNumbers[i], withoutNumbers[i].packed(), 40) &&
           !scenetest::near(withoutNumbers[i], clearColour().packed(), 2);
    return n;
  }
  std::vector<scenetest::Rgb> withNumbers, withoutNumbers;
  // Six on a ring about the origin across the view, then the two above.
  static std::vector<std::pair<VtPoint, VtPoint>> rig() {
    const VtCoordSystem pose = lookAt(kEye, VtPoint(0, 0, 0));
    const VtPoint right(pose.m[0][0], pose.m[0][1], pose.m[0][2]),
        up(pose.m[1][0], pose.m[1][1], pose.m[1][2]);
    std::vector<std::pair<VtPoint, VtPoint>> views;
    for (int k = 0; k < 6; ++k) {
      const float a = float(M_PI) / 6 + float(k) * float(M_PI) / 3;
      views.push_back({300 * std::cos(a) * right + 300 * std::sin(a) * up, VtPoint(0, -200, 0)});
    }
    views.push_back({VtPoint(440, 440, 440), VtPoint(0, -200, 0)});
    // At 99% of the way to the right edge, as far away as the origin.
    const float edge = 0.99f * std::tan(kHalfAngle) * kEye.length();
    views.push_back({edge * right, VtPoint(0, -200, 0)});
    return views;
  }
  static constexpr float kHalfAngle = float(M_PI) / 6;
  static const VtPoint kEye;
};
const VtPoint CameraNumbersGl::kEye(500, 500, 500);

TEST_F(CameraNumbersGl, EveryCameraHasItsNumberBesideItsGlyph) {
  const std::vector<std::pair<VtPoint, VtPoint>> views = rig();
  VhagDltDrawable d;
  d.setCalibration(cameras(views), 1);
  d.labelColor = 0xFFFFFF;
  look();
  // The fixture shows what it claims.
  const VtPoint2D seven = pixelOf(views[6].first), oldSeven = pixelOf(views[6].first + VtPoint(6, 6, 6));
  EXPECT_LT(std::hypot(seven.x - oldSeven.x, seven.y - oldSeven.y), 2.0f);
  const VtPoint2D eight = pixelOf(views[7].first), oldEight = pixelOf(views[7].first + VtPoint(6, 6, 6));
  EXPECT_LT(eight.x, float(kSize - 1));
  EXPECT_GE(oldEight.x, float(kSize));

  ASSERT_NO_FATAL_FAILURE(drawWithAndWithout(d));
  for (int c = 0; c < 8; ++c) {
    const VtPoint2D at = pixelOf(views[size_t(c)].first);
    EXPECT_GT(numberInkNear(at, 40), 5) << "no number for camera " << c + 1 << " at " << at.x << "," << at.y;
  }
  // Camera 8's went to the left of its glyph, inside the view.
  EXPECT_GT(numberInkNear(VtPoint2D(eight.x - 20, eight.y), 14), 5);
  EXPECT_EQ(numberInkOnGlyphs(), 0);
}

// Picking and feedback get no hit or token from a number: a bitmap there
// reports only its raster position, which is no part of what is drawn.
TEST_F(CameraNumbersGl, NumbersAreNoPickTarget) {
  const std::vector<std::pair<VtPoint, VtPoint>> views = rig();
  VhagDltDrawable d;
  d.setCalibration(cameras(views), 1);
  d.showFrustum = false;  // nothing but the numbers
  look();
  GLfloat buffer[4096];
  glFeedbackBuffer(4096, GL_3D, buffer);
  glRenderMode(GL_FEEDBACK);
  d.draw(true);
  EXPECT_EQ(glRenderMode(GL_RENDER), 0);
}

TEST_F(VhagDltDrawableGl, CommonVolume) {
  VhagDltDrawable d;
  d.setCalibration(opposite(), 1);
  d.showAllCameras = false;
  d.showVolume = true;
  view(0, 0, 500);
  d.draw(true);
  screenshot("calibration_volume");
  EXPECT_FALSE(scenetest::near(pixel(px(0), py(0)), clearColour().packed(), 2));
  EXPECT_TRUE(scenetest::near(pixel(px(450), py(0)), clearColour().packed(), 2));
}

}  // namespace
