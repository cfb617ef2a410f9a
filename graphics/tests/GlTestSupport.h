#pragma once
// A private X server and an off-screen GL surface for graphics tests: each
// test draws into pbuffers on its own Xvfb and reads the pixels back.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "graphics/VgxContext.h"
#include "testsupport/XvfbDisplay.h"

namespace pvtest {

// Mesa's software rasteriser pushes a single-buffered 32-bit pbuffer to the
// server with a put-image that a 24-bit Xvfb screen refuses (BadMatch). The
// pixels are in the client's buffer all the same, so the tests let that one
// error pass and fail on any other.
inline int& shmOpcode() {
  static int opcode = -1;
  return opcode;
}
inline int tolerantXErrorHandler(Display*, XErrorEvent* e) {
  if (e->request_code == shmOpcode() && e->error_code == BadMatch) return 0;
  ADD_FAILURE() << "X error " << int(e->error_code) << " on request " << int(e->request_code);
  return 0;
}

// One Xvfb and one display connection for the whole test binary.
inline Display* glDisplay() {
  static std::unique_ptr<XvfbDisplay> server;
  static Display* display = nullptr;
  if (!server) {
    server = std::make_unique<XvfbDisplay>();
    if (server->ok()) display = XOpenDisplay(server->name().c_str());
    int event = 0, error = 0;
    if (display && XQueryExtension(display, "MIT-SHM", &shmOpcode(), &event, &error))
      XSetErrorHandler(tolerantXErrorHandler);
  }
  return display;
}

// A set-up pbuffer whose context is current between begin() and end().
class PBufferFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    display = glDisplay();
    ASSERT_NE(display, nullptr) << "no X display";
    area.setStencil(true);
    area.setAlpha(true);
    ASSERT_TRUE(area.setUp(display, kWidth, kHeight, &shareCell));
    area.beginDrawing();
    glViewport(0, 0, kWidth, kHeight);
  }
  void TearDown() override {
    while (VgDrawingArea::nestingDepth > 0) area.endDrawing();
    area.release();
  }

  // The pixel at (x, y) of the current read buffer as bytes R, G, B, A.
  static void readRGBA(int x, int y, unsigned char out[4]) {
    glFinish();
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
  }
  static bool near(int a, int b, int tolerance = 3) { return std::abs(a - b) <= tolerance; }
  static bool rgbNear(const unsigned char p[4], int r, int g, int b, int tolerance = 3) {
    return near(p[0], r, tolerance) && near(p[1], g, tolerance) && near(p[2], b, tolerance);
  }

  static const int kWidth = 64;
  static const int kHeight = 64;
  Display* display = nullptr;
  GLXContext shareCell = nullptr;
  VgxPBuffer area;
};

}  // namespace pvtest
