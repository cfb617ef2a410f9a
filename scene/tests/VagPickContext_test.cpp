// The pick context: registration, the parse of select records from a
// crafted buffer, and a real selection pick in a pbuffer.
#include "scene/VagPickContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "graphics/VgGL.h"
#include "graphics/tests/GlTestSupport.h"

namespace {

// Registers bodies under integer names, marks the names found in OpenGL select records and returns
// the marked bodies in name order. A pick runs resetEntries, beginPick, registerBody and
// glLoadName before each body's geometry, then endPick and results; markHits is also fed hand-made
// buffers directly. The body and animation pointers are made-up addresses for comparison, so
// nothing may dereference them.
VagBody* fakeBody(int n) { return reinterpret_cast<VagBody*>(uintptr_t(0x1000 + 16 * n)); }
VagAnim* fakeAnim(int n) { return reinterpret_cast<VagAnim*>(uintptr_t(0x9000 + 16 * n)); }

TEST(VagPickContextTest, RegistrationGrowsAndNamesTheInnermostAnimation) {
  VagPickContext pick;
  pick.resetEntries();
  EXPECT_EQ(pick.entries.count(), 250);
  EXPECT_EQ(pick.registerBody(fakeBody(0)), 0);
  EXPECT_EQ(pick.entries[0].anim, nullptr);
  EXPECT_EQ(pick.entries[0].depth, 3.4028235e38f);
  pick.animStack = {fakeAnim(1), fakeAnim(2)};
  EXPECT_EQ(pick.registerBody(fakeBody(1)), 1);
  EXPECT_EQ(pick.entries[1].anim, fakeAnim(2));
  // Names 2 to 249 fill the 250 slots exactly, so the next registration has to grow the array, by
  // 25.
  for (int i = 2; i < 250; ++i) pick.registerBody(fakeBody(i));
  EXPECT_EQ(pick.entries.count(), 250);
  EXPECT_EQ(pick.registerBody(fakeBody(250)), 250);
  EXPECT_EQ(pick.entries.count(), 275);
  pick.resetEntries();
  EXPECT_EQ(pick.entries.count(), 250);
  EXPECT_EQ(pick.nextName, 0);
}

TEST(VagPickContextTest, SelectRecordsAreReadOnlyWithinTheBuffer) {
  struct Case {
    const char* name;
    std::vector<uint32_t> buffer;
    int hits;
    std::vector<int> hitNames;
    float depthOfFirst;
  };
  const uint32_t half = 0x80000000u;
  // A record is a name count, the nearest and farthest depth as 32-bit fractions, then the names;
  // 0x40000000 / 2^32 is 0.25. Unregistered names such as 400 are passed over. A hit count of -1
  // means overflow, and nothing is read. A record claiming 7 names with one value left is dropped
  // whole, so name 1 is not reported.
  const Case cases[] = {
      {"one hit at half depth", {1, half, half, 2}, 1, {2}, 0.5f},
      {"two records, name order", {1, 0x40000000u, 0, 3, 2, half, 0, 0xFFFFFFFF, 1}, 2, {1, 3}, 0.5f},
      {"later record replaces the depth", {1, half, 0, 1, 1, 0x40000000u, 0, 1}, 2, {1}, 0.25f},
      {"nothing hit", {}, 0, {}, 0},
      {"overflowed buffer", {1, half, 0, 1}, -1, {}, 0},
      {"record runs past the buffer", {1, half, 0, 0, 7, half, 0, 1}, 2, {0}, 0.5f},
      {"name never registered", {2, half, 0, 4, 400}, 1, {4}, 0.5f},
      {"more records claimed than there are", {1, half, 0, 2}, 5, {2}, 0.5f},
  };
  for (const Case& c : cases) {
    VagPickContext pick;
    pick.resetEntries();
    for (int i = 0; i < 5; ++i) pick.registerBody(fakeBody(i));
    // Trims the table to the five registered names, as it also stands after endPick in the pbuffer
    // test.
    pick.entries.resize(pick.nextName);
    pick.markHits(c.buffer.empty() ? nullptr : c.buffer.data(), int(c.buffer.size()), c.hits);
    VtDArray<VagPickAnimBody> out;
    pick.results(out);
    ASSERT_EQ(out.count(), int(c.hitNames.size())) << c.name;
    for (int i = 0; i < out.count(); ++i) EXPECT_EQ(out[i].body, fakeBody(c.hitNames[i])) << c.name;
    if (!c.hitNames.empty()) {
      EXPECT_FLOAT_EQ(out[0].depth, c.depthOfFirst) << c.name;
    }
  }
}

class VagPickContextGLTest : public pvtest::PBufferFixture {};

TEST_F(VagPickContextGLTest, OverlappingQuadsComeBackInNameOrderNearerShallower) {
  VgMatrixMode(VG_PROJECTION);
  VgLoadIdentity();
  // Depth becomes (10 - z) / 20, so z 5 gives 0.25.
  VgOrtho(0, kWidth, 0, kHeight, -10, 10);
  VgMatrixMode(VG_MODELVIEW);
  VgLoadIdentity();
  float before[16], after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, before);

  VagPickContext pick;
  pick.resetEntries();
  EXPECT_FALSE(pick.isPicking());
  pick.beginPick(32, 32);
  EXPECT_TRUE(pick.isPicking());
  auto quad = [](float z) {
    glBegin(GL_QUADS);
    glVertex3f(10, 10, z);
    glVertex3f(50, 10, z);
    glVertex3f(50, 50, z);
    glVertex3f(10, 50, z);
    glEnd();
  };
  // Load the name after beginPick and outside glBegin/glEnd: OpenGL ignores glLoadName outside
  // select mode, and the hit could not be traced to its body.
  glLoadName(unsigned(pick.registerBody(fakeBody(0))));
  quad(-5);  // farther (eye z -5 is depth 0.75)
  glLoadName(unsigned(pick.registerBody(fakeBody(1))));
  quad(5);
  glLoadName(unsigned(pick.registerBody(fakeBody(2))));
  glBegin(GL_QUADS);  // away from the pick point
  glVertex3f(55, 55, 0);
  glVertex3f(60, 55, 0);
  glVertex3f(60, 60, 0);
  glVertex3f(55, 60, 0);
  glEnd();
  pick.endPick();
  EXPECT_FALSE(pick.isPicking());
  glGetFloatv(GL_PROJECTION_MATRIX, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(VgCurrentMatrixMode(), VG_MODELVIEW);

  VtDArray<VagPickAnimBody> out;
  pick.results(out);
  ASSERT_EQ(out.count(), 2);
  EXPECT_EQ(pick.hitCount, 2);
  EXPECT_EQ(out[0].body, fakeBody(0));
  EXPECT_EQ(out[1].body, fakeBody(1));
  EXPECT_NEAR(out[0].depth, 0.75f, 1e-3);
  EXPECT_NEAR(out[1].depth, 0.25f, 1e-3);
  EXPECT_EQ(pick.entries.count(), 3);

  // A pick that hits nothing.
  pick.resetEntries();
  pick.beginPick(2, 2);
  glLoadName(unsigned(pick.registerBody(fakeBody(0))));
  quad(0);
  pick.endPick();
  // The list still holds the first pick's two bodies, so a count of 0 also shows that results
  // empties it.
  pick.results(out);
  EXPECT_EQ(out.count(), 0);
  EXPECT_EQ(pick.hitCount, 0);
}

}  // namespace
