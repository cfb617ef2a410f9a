// The viewing set-up of 3-D views, read back from GL's matrices.
#include <gtest/gtest.h>

#include <sstream>

#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "graphics/tests/GlTestSupport.h"

namespace {

using VgGLConfigGL = pvtest::PBufferFixture;

// Reads one element back from GL in column order: 0 and 5 are the x and y scales, 10 the depth
// scale.
float projection(int i) {
  float m[16];
  VgGetProjectionMatrix(m);
  return m[i];
}

TEST_F(VgGLConfigGL, PerspectiveFrustumFollowsTheRegionAndShift) {
  VgGLConfig c;
  c.loadProjection(400, 400);
  // At a near distance of 1 the half height is tan(22.5 degrees) = 0.41421, a view of 45 degrees.
  // Element 0 is then 2 * near / (right - left).
  EXPECT_NEAR(c.left, -0.41421f, 1e-4);
  EXPECT_NEAR(c.top, 0.41421f, 1e-4);
  EXPECT_EQ(c.closest, 1);
  EXPECT_EQ(c.farthest, 3600);
  EXPECT_NEAR(projection(0), 2.0f / 0.82843f, 1e-3);
  EXPECT_NEAR(projection(5), 2.0f / 0.82843f, 1e-3);
  EXPECT_NEAR(projection(10), -(3601.0f / 3599.0f), 1e-5);

  // Twice the width for the same height doubles left and right; the vertical angle stays.
  c.loadProjection(800, 400);
  EXPECT_NEAR(c.left, -0.82843f, 1e-4);
  EXPECT_NEAR(c.right, 0.82843f, 1e-4);
  EXPECT_NEAR(projection(0), 2.0f / 1.65685f, 1e-3);

  c.loadProjection(400, 400);
  const float l0 = c.left, r0 = c.right;
  c.imageShift[0] = 1;
  c.loadProjection(400, 400);
  // A shift of one pixel moves both sides by one pixel's share of the width, 0.82843 / 400, so the
  // frustum slides without changing size.
  EXPECT_NEAR(c.left - l0, -(r0 - l0) / 400, 1e-7);
  EXPECT_NEAR(c.right - r0, -(r0 - l0) / 400, 1e-7);
  EXPECT_EQ(VgCurrentMatrixMode(), VG_MODELVIEW);
}

TEST_F(VgGLConfigGL, OrthographicRangeAndScale) {
  VgGLConfig c;
  c.orthoMode = 1;
  c.scalingFactor = 2;
  // The default size of 144 goes to the 200 pixel height, giving -72..72, and 300 / 200 = 1.5
  // widens x to -108..108.
  c.loadProjection(300, 200);
  // glOrtho(-108, 108, -72, 72, -3600, 3600) then a scale of 2.
  EXPECT_NEAR(projection(0), 2.0f / 216 * 2, 1e-6);
  EXPECT_NEAR(projection(5), 2.0f / 144 * 2, 1e-6);
  EXPECT_NEAR(projection(10), -2.0f / 7200 * 2, 1e-7);
  // The scale acts on z too, so the near plane moves from -3600 to -3600 / 2.
  EXPECT_NEAR(c.nearDepth(), -1800, 1e-3);
}

TEST_F(VgGLConfigGL, ViewMatrixPlacesTheEye) {
  VgGLConfig c;
  VtCoordSystem v = c.viewMatrix();
  // Half the default size over the tangent of half the angle, 72 / 0.41421 = 173.82, is the
  // distance at which the scene fills the view.
  EXPECT_NEAR(v.m[3][2], -173.82f, 0.01);
  c.setZUp();
  v = c.viewMatrix();
  // The eye on x: the centre lies 173.82 ahead, screen up is the scene's z.
  VtPoint centre(0, 0, 0), up(0, 0, 1);
  VtTransformPoint(centre, centre, v);
  EXPECT_NEAR(centre.z, -173.82f, 0.01);
  VtPoint upInView;
  // Up is a direction, so only the rotation part applies; the translation would add the eye
  // distance.
  VtMultiply(upInView, up, v.getRotation());
  EXPECT_NEAR(upInView.y, 1, 1e-5);

  c.orthoMode = 1;
  v = c.viewMatrix();
  VtMultiply(upInView, up, v.getRotation());
  EXPECT_NEAR(std::fabs(upInView.y), 1, 1e-5);
}

TEST(VgGLConfig, ResetKeepsClipPlanesAndUpAxisAndPrintWritesEveryField) {
  VgGLConfig c;
  c.nearClip = 5;
  c.farClip = 500;
  c.setZUp();
  c.setCenter(1, 2, 3);
  c.reset();
  EXPECT_EQ(c.nearClip, 5);
  EXPECT_EQ(c.farClip, 500);
  EXPECT_EQ(c.zup, 1);
  // reset clears the size to 0, while a newly made config has 144, 144, 3600, as the printed text
  // shows.
  EXPECT_EQ(c.size[0], 0);
  EXPECT_EQ(c.center[2], 0);
  VgGLConfig d;
  std::ostringstream out;
  d.print(out);
  const std::string text = out.str();
  // rfind from position 0 matches only at the very start, so this is a prefix check.
  EXPECT_EQ(text.rfind("GLConfig:\n  center: 0, 0, 0\n  size: 144, 144, 3600\n", 0), 0u);
  EXPECT_NE(text.find("\n  zup: 0\n  frustrum dimensions:\n    left: 0\n"), std::string::npos);
  EXPECT_NE(text.find("    farthest: 0\n"), std::string::npos);
}

TEST_F(VgGLConfigGL, ProjModelviewTransformsByModelviewThenProjection) {
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  VgOrtho(-10, 10, -10, 10, -10, 10);
  VgMatrixMode(VG_MODELVIEW);
  VgLoadIdentity();
  VgTranslate(5, 0, 0);
  const VtCoordSystem m = VgGetProjModelviewMatrix();
  VtPoint p(1, 0, 0);
  VtTransformPoint(p, p, m);
  EXPECT_NEAR(p.x, 0.6f, 1e-6);  // (1 + 5) / 10
  EXPECT_EQ(VgCurrentMatrixMode(), VG_MODELVIEW);
  float mv[16];
  VgGetModelviewMatrix(mv);
  // Element 12 is the x translation; building the product left the modelview as it was.
  EXPECT_EQ(mv[12], 5);
}

TEST_F(VgGLConfigGL, DepthOffsetStepUsesTheDepthBitsCappedAtSixteen) {
  ASSERT_GE(area.depthBits, 16);
  VtCoordSystem p;
  VgApplyDepthOffset(p, 1);
  // One step is 32 * 2 / 2^16 at most 16 bits, however deep the buffer is.
  EXPECT_FLOAT_EQ(p.m[3][2], 32 * -2.0f / 65536);
  const int saved = area.depthBits;
  // VgApplyDepthOffset takes the depth bits from the current area, so the test lowers them there
  // and puts them back afterwards.
  area.depthBits = 8;
  VtCoordSystem q;
  VgApplyDepthOffset(q, 2);
  EXPECT_FLOAT_EQ(q.m[3][2], 64 * -2.0f / 256);
  area.depthBits = saved;
}

}  // namespace
