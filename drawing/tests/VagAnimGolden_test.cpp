// A three-body model with a two-frame motion drawn by VagAnim::draw into a
// 128 x 128 pbuffer, each frame against a stored picture.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "animation/VagAnim.h"
#include "animation/VagGraphicModel.h"
#include "animation/VagMaterial.h"
#include "graphics/tests/GlTestSupport.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaMotion.h"
#include "testsupport/Screenshot.h"

namespace {

constexpr int kSize = 128;
const std::string kGolden = std::string(PV_TEST_DATA_DIR) + "/golden/";

// RGB rows top down, as a P6 file holds them.
std::vector<unsigned char> readBack() {
  std::vector<unsigned char> rgb(size_t(kSize) * kSize * 3), row(size_t(kSize) * 3);
  glFinish();
  for (int y = 0; y < kSize; ++y) {
    // A row is 128 * 3 = 384 bytes, a multiple of 4, so OpenGL's default pack alignment adds no
    // padding. Another kSize could make rows longer than the buffer.
    glReadPixels(0, y, kSize, 1, GL_RGB, GL_UNSIGNED_BYTE, row.data());
    // OpenGL counts rows from the bottom, so y = 0 goes into the last row, 127.
    std::copy(row.begin(), row.end(), rgb.begin() + size_t(kSize - 1 - y) * kSize * 3);
  }
  return rgb;
}

void writePpm(const std::string& path, const std::vector<unsigned char>& rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kSize << " " << kSize << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

bool readPpm(const std::string& path, std::vector<unsigned char>& rgb) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxValue = 0;
  if (!(in >> magic >> w >> h >> maxValue) || magic != "P6" || w != kSize || h != kSize || maxValue != 255)
    return false;
  // Skips the single whitespace byte after the maximum value. The pixel data starts right behind
  // it, and skipping more could swallow pixels that look like blanks.
  in.get();
  rgb.resize(size_t(kSize) * kSize * 3);
  // A file with too few pixel bytes fails here and is treated like a missing picture.
  return bool(in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())));
}

int largestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

class VagAnimGolden : public pvtest::PBufferFixture {
 protected:
  void SetUp() override {
    display = pvtest::glDisplay();
    ASSERT_NE(display, nullptr) << "no X display";
    area.setStencil(true);
    ASSERT_TRUE(area.setUp(display, kSize, kSize, &shareCell));
    area.beginDrawing();
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Four units across 128 pixels make 32 pixels per unit on both axes.
    glOrtho(-2, 2, -1, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    const float white[4] = {1, 1, 1, 1}, position[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    // OpenGL transforms a light position by the modelview matrix in force at this call, so it is
    // set while that is the identity. The final 0 makes the light directional, shining along z.
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHT0);
  }
  void TearDown() override {
    VagMaterial::endCurrent();
    glDisable(GL_LIGHT0);
    PBufferFixture::TearDown();
  }
};

TEST_F(VagAnimGolden, TwoFramesMatchTheirPictures) {
  // The error chain is global; clearing it makes the check after open report errors of this load
  // alone.
  VtGlobalExceptionHandler().clear();
  VagGraphicModel model;
  model.open((kGolden + "three.vgm").c_str());
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  VaLoadedMapping mapping;
  ASSERT_TRUE(mapping.readFile((kGolden + "three.map").c_str(), true));
  VaMotion motion;
  ASSERT_TRUE(motion.readFile((kGolden + "three.sv").c_str()));
  VagAnim anim;
  anim.setModel(&model);
  anim.setMapping(&mapping);
  anim.setMotion(&motion);
  anim.compileDisplayLists(true);
  const std::string shots = pvtest::buildFolder() + "/screenshots";
  // The result is ignored because the folder may already exist.
  mkdir(shots.c_str(), 0777);
  std::vector<unsigned char> frames[2];
  for (int f = 1; f <= 2; ++f) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    anim.currentFrame = f;
    anim.draw(true);
    frames[f - 1] = readBack();
    const std::string name = "anim_golden_frame" + std::to_string(f) + ".ppm";
    writePpm(shots + "/" + name, frames[f - 1]);  // for review, and to renew a picture
    std::vector<unsigned char> expected;
    if (!readPpm(kGolden + name, expected)) {
      ADD_FAILURE() << "no stored picture " << name;
      // Goes on to the next frame, so both pictures are drawn and written even when neither is
      // stored yet.
      continue;
    }
    // Allows each channel to be off by 8 of 255, which absorbs small rendering differences.
    EXPECT_LE(largestDifference(expected, frames[f - 1]), 8) << name;
  }
  // At least one channel must differ strongly between the frames; otherwise a motion that is not
  // applied could go unnoticed.
  EXPECT_GT(largestDifference(frames[0], frames[1]), 100);
  // Done while the pbuffer's context is still there, before TearDown.
  anim.deleteDisplayLists(true);
}

}  // namespace
