/*
 * Opens an off-screen GL buffer with a known clear colour and depth state, lets a test draw into
 * it, then reads pixels back as plain RGB. A test calls open, sets a view with ortho, draws, and
 * checks pixel or row values with near. TearDown ends any drawing still nested and releases the
 * buffer. The read-back and screenshot methods rely on the size that open stored and on the
 * context it made ready.
 */
#pragma once
// A pbuffer of a chosen size on the graphics tests' private Xvfb, with the
// read-back and screenshot helpers the scene's drawing tests share.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/tests/GlTestSupport.h"
#include "media/VgImageFile.h"
#include "testsupport/Screenshot.h"
#include "toolkit/VtExceptionHandler.h"

namespace scenetest {

struct Rgb {
  int r = 0, g = 0, b = 0;
  // Red goes in the lowest byte and blue in the third, so {51, 77, 102} packs to 0x664D33. Colour
  // constants given to near use this order, which makes 0x0000FF red.
  uint32_t packed() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
};

// Compares channel by channel, so one channel off by more than the tolerance fails the match. The
// top byte of packed is ignored.
inline bool near(const Rgb& p, uint32_t packed, int tolerance = 2) {
  const int r = int(packed & 0xFF), g = int(packed >> 8 & 0xFF), b = int(packed >> 16 & 0xFF);
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

class SceneGl : public ::testing::Test {
 protected:
  // Call first in each test (or in a derived SetUp).
  void open(int width, int height) {
    width_ = width;
    height_ = height;
    display_ = pvtest::glDisplay();
    ASSERT_NE(display_, nullptr) << "no X display";
    area_.setStencil(true);
    area_.setAlpha(true);
    ASSERT_TRUE(area_.setUp(display_, width, height, &shareCell_));
    area_.beginDrawing();
    // Reached only when the display and the buffer are both there. A failed ASSERT above returns
    // early and leaves this false, so TearDown releases nothing.
    opened_ = true;
    glViewport(0, 0, width, height);
    // In bytes 0.2 is 51, 0.3 is 76.5 and 0.4 is 102. clearColour must change along with these,
    // and the tolerance of near absorbs the rounding of 76.5.
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
  }
  void TearDown() override {
    if (!opened_) return;
    while (VgDrawingArea::nestingDepth > 0) area_.endDrawing();
    area_.release();
  }

  // The clear colour of open().
  static Rgb clearColour() { return Rgb{51, 77, 102}; }

  // An orthographic view of [left, right] x [bottom, top] in eye space.
  static void ortho(float left, float right, float bottom, float top) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -2000, 2000);
    // Leaves the modelview matrix current and at identity, so transforms made afterwards do not
    // land in the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  Rgb pixel(int x, int y) const {
    glFinish();
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgb{p[0], p[1], p[2]};
  }
  std::vector<Rgb> row(int y) const {
    glFinish();
    // Four bytes a pixel keep the row length a multiple of four, so GL's default pack alignment
    // adds no padding.
    std::vector<unsigned char> bytes(size_t(width_) * 4);
    glReadPixels(0, y, width_, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Rgb> out(static_cast<size_t>(width_));
    for (int x = 0; x < width_; ++x) out[size_t(x)] = Rgb{bytes[x * 4], bytes[x * 4 + 1], bytes[x * 4 + 2]};
    return out;
  }
  // Being a member, this hides any near at namespace scope inside a fixture's tests, such as one
  // that compares transforms.
  static bool near(const Rgb& p, uint32_t packed, int tolerance = 2) {
    return scenetest::near(p, packed, tolerance);
  }

  // Saves the pbuffer under <build>/screenshots/<name>.png.
  void screenshot(const std::string& name) const {
    glFinish();
    std::vector<uint32_t> bytes(size_t(width_) * size_t(height_));
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<uint32_t> pixels(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(&bytes[i]);
      // Reads the bytes in memory order R, G, B, A and builds a word with red on top and alpha
      // forced opaque: 51, 77, 102 becomes 0x334D66FF.
      pixels[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | 0xFF;
    }
    const std::string folder = pvtest::buildFolder() + "/screenshots";
    // The result is ignored because the folder usually exists already; if it cannot be made, the
    // write below has nowhere to go.
    mkdir(folder.c_str(), 0777);
    // Cleared first so that the check below sees only messages from this write, which also means
    // messages pending from the test are lost.
    VtGlobalExceptionHandler().clear();
    VgWriteImage(VtStr((folder + "/" + name + ".png").c_str()), width_, height_, 100, pixels.data(),
                 VG_IMAGE_PNG24);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << "screenshot " << name;
    VtGlobalExceptionHandler().clear();
  }

  int width_ = 0, height_ = 0;
  Display* display_ = nullptr;
  GLXContext shareCell_ = nullptr;
  VgxPBuffer area_;
  bool opened_ = false;
};

}  // namespace scenetest
