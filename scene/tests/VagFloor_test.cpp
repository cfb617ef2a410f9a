// The floor: its dump, its grid-line counts, and what it draws seen from
// above and below, with and without the plate, for both axis layouts.
#include "scene/VagFloor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/VgGL.h"
#include "scene/tests/SceneGl.h"

namespace {

TEST(VagFloor, DefaultsAndDump) {
  VagFloor floor;
  EXPECT_STREQ(floor.name.chars(), "Floor");
  EXPECT_EQ(floor.attachMode, 2);
  std::ostringstream out;
  out << floor;
  EXPECT_EQ(out.str(),
            "floor parameters:\n  up_offset:\t0\n  surfaceSize:\t900\n  gridSpacing:\t12\n  drawSurface:\t1\n"
            "  surfaceColor:\t6250335\n  draw grid:\t1\n  grid color:\t0\n");

  // The dump shows what is stored, a spacing the grid refuses included.
  floor.gridSpacing = -3.5f;
  floor.drawSurface = false;
  floor.minRight = -100;
  floor.maxRight = 50.5f;
  std::ostringstream changed;
  changed << floor;
  EXPECT_NE(changed.str().find("  surfaceSize:\t150.5\n  gridSpacing:\t-3.5\n  drawSurface:\t0\n"),
            std::string::npos)
      << changed.str();
}

TEST(VagFloor, AxisLayouts) {
  VagFloor floor;
  floor.setZUpAxes();
  EXPECT_EQ(floor.rightAxis, 1);
  EXPECT_EQ(floor.upAxis, 2);
  EXPECT_EQ(floor.forwardAxis, 0);
  floor.setYUpAxes();
  EXPECT_EQ(floor.rightAxis, 0);
  EXPECT_EQ(floor.upAxis, 1);
  EXPECT_EQ(floor.forwardAxis, 2);
}

TEST(VagFloor, GridLineCounts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float extent, spacing;
    int lines;
  };
  const std::vector<Case> cases = {
      {450, 12, 37},    {444, 12, 37},        {443.9f, 12, 36},  {450, 1000, 0},  {450, 0, 0},
      {450, -12, 0},    {450, nan, 0},        {450, inf, 0},     {-450, 12, 0},   {nan, 12, 0},
      {inf, 12, 10000}, {1e9f, 1e-3f, 10000}, {10000, 1, 10000}, {9999, 1, 9999},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VagFloor::gridLineCount(c.extent, c.spacing), c.lines) << c.extent << " / " << c.spacing;
}

// Runs of pixels of one colour along a row, as (start, length).
std::vector<std::pair<int, int>> runsOf(const std::vector<scenetest::Rgb>& row, uint32_t colour) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < int(row.size()); ++x) {
    if (!scenetest::near(row[size_t(x)], colour)) continue;
    if (!runs.empty() && runs.back().first + runs.back().second == x)
      ++runs.back().second;
    else
      runs.push_back({x, 1});
  }
  return runs;
}

class VagFloorGl : public scenetest::SceneGl {
 protected:
  void SetUp() override { open(kSize, kSize); }

  // The plate fills the view: 3 units a pixel, the centre lines on pixel
  // centres (world 0 at pixel 150.5).
  static void lookDown() {
    ortho(-451.5f, 448.5f, -451.5f, 448.5f);
    glRotatef(90, 1, 0, 0);  // world y towards the viewer, world z down the picture
  }
  static void lookUp() {
    ortho(-451.5f, 448.5f, -451.5f, 448.5f);
    glRotatef(-90, 1, 0, 0);
  }
  static const int kSize = 300;
};

TEST_F(VagFloorGl, FromAboveThePlateAndItsGrid) {
  lookDown();
  VagFloor floor;
  floor.draw(true);
  screenshot("floor_from_above");
  // A pixel inside one grid square.
  EXPECT_TRUE(near(pixel(152, 152), 0x5F5F5F)) << pixel(152, 152).packed();
  const std::vector<scenetest::Rgb> r = row(152);
  const auto black = runsOf(r, 0);
  ASSERT_EQ(black.size(), 75u);
  int wide = 0;
  for (const auto& run : black) {
    if (run.second == 2) {
      ++wide;
      EXPECT_TRUE(run.first == 149 || run.first == 150) << run.first;
    } else {
      EXPECT_EQ(run.second, 1) << "at " << run.first;
    }
  }
  EXPECT_EQ(wide, 1);
  // The outermost lines at +-444 units, 148 pixels from the centre.
  EXPECT_EQ(black.front().first, 150 - 148);
  EXPECT_EQ(black.back().first, 150 + 148);
  // Between the lines is plate.
  const auto plate = runsOf(r, 0x5F5F5F);
  EXPECT_GE(plate.size(), 74u);
}

TEST_F(VagFloorGl, FromBelowThePlateIsCulled) {
  lookUp();
  VagFloor floor;
  floor.draw(true);
  screenshot("floor_from_below");
  EXPECT_TRUE(near(pixel(152, 152), clearColour().packed())) << pixel(152, 152).packed();
}

TEST_F(VagFloorGl, RestoresTheStateItChanged) {
  lookDown();
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  GLint before = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &before);
  VagFloor floor;
  floor.draw(true);
  GLint depthFunc = 0, after = 0;
  GLboolean depthWrites = GL_FALSE;
  GLfloat lineWidth = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &after);
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  EXPECT_EQ(depthFunc, GL_LESS);
  EXPECT_EQ(depthWrites, GL_TRUE);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(after, before);
  EXPECT_EQ(lineWidth, 1.0f);

  // Without the push the floor's translation stays on the matrix.
  glLoadIdentity();
  floor.rightOffset = 5;
  floor.draw(false);
  GLint unpushed = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &unpushed);
  EXPECT_EQ(unpushed, before);
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 5.0f);
}

TEST_F(VagFloorGl, WithoutThePlateTheGridIsDepthTested) {
  lookDown();
  // A white sheet above the right half of the floor.
  glColor3ub(255, 255, 255);
  glBegin(GL_QUADS);
  glVertex3f(0, 50, -450);
  glVertex3f(0, 50, 450);
  glVertex3f(450, 50, 450);
  glVertex3f(450, 50, -450);
  glEnd();
  VagFloor floor;
  floor.drawSurface = false;
  floor.draw(true);
  screenshot("floor_grid_under_a_sheet");
  const auto black = runsOf(row(152), 0);
  ASSERT_FALSE(black.empty());
  for (const auto& run : black) EXPECT_LT(run.first + run.second - 1, 152) << run.first;
  EXPECT_EQ(black.size(), 38u);  // 37 on the left and the wide centre line, half hidden
  EXPECT_TRUE(near(pixel(152, 152), 0xFFFFFF));
  EXPECT_TRUE(near(pixel(148, 152), clearColour().packed()));
}

TEST_F(VagFloorGl, SpacingsThatGiveOnlyTheCentreLines) {
  const float spacings[] = {1000.0f, 0.0f, -12.0f, std::numeric_limits<float>::quiet_NaN()};
  for (float s : spacings) {
    SCOPED_TRACE(s);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    lookDown();
    VagFloor floor;
    floor.gridSpacing = s;
    floor.draw(true);
    const auto black = runsOf(row(152), 0);
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(black[0].second, 2);
    const auto column = runsOf(row(40), 0);
    EXPECT_EQ(column.size(), 1u);
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
  }
}

TEST_F(VagFloorGl, ZUpPutsThePlateInTheXYPlane) {
  ortho(-451.5f, 448.5f, -451.5f, 448.5f);  // looking down -z
  VagFloor floor;
  floor.setZUpAxes();
  // vertex (a, b, c) is the point (c, a, b): a point at x = -150, y = 60
  // lands on pixel (100, 170).
  VgSetColor(0x0000FF, 255);
  glPointSize(1);
  VgBeginPoints();
  floor.vertex(60, 0, -150);
  VgEndPoints();
  EXPECT_TRUE(near(pixel(100, 170), 0x0000FF)) << pixel(100, 170).packed();
  EXPECT_FALSE(near(pixel(170, 100), 0x0000FF));

  floor.draw(true);
  screenshot("floor_z_up");
  EXPECT_TRUE(near(pixel(152, 152), 0x5F5F5F)) << pixel(152, 152).packed();
  EXPECT_EQ(runsOf(row(152), 0).size(), 75u);

  // From below (-z up the picture is +z away) the plate is culled.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ortho(-451.5f, 448.5f, -451.5f, 448.5f);
  glRotatef(180, 1, 0, 0);
  floor.draw(true);
  EXPECT_TRUE(near(pixel(152, 152), clearColour().packed()));
}

TEST_F(VagFloorGl, OffsetsMoveTheFloorAlongItsAxes) {
  lookDown();
  VagFloor floor;
  floor.rightOffset = 30;  // ten pixels right
  floor.upOffset = 5;
  floor.draw(true);
  const auto black = runsOf(row(152), 0);
  ASSERT_EQ(black.size(), 72u);  // the last three lines on the right leave the view
  int wideAt = -1;
  for (const auto& run : black)
    if (run.second == 2) wideAt = run.first;
  EXPECT_TRUE(wideAt == 159 || wideAt == 160) << wideAt;
}

}  // namespace
