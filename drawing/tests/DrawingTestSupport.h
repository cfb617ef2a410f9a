#pragma once
// What a drawing call sends to GL, read back in feedback mode, for the model
// drawing tests. Header-only; needs a current GL context.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics/tests/GlTestSupport.h"
#include "media/VgImageFile.h"
#include "testsupport/Screenshot.h"

namespace pvtest {

using P3 = std::array<float, 3>;

// One primitive in window coordinates; colours only in GL_3D_COLOR mode.
struct Primitive {
  GLfloat token;
  std::vector<P3> vertices;
  std::vector<std::array<float, 4>> colours;
};

// What drawing sends, as window-space primitives (GL_3D or GL_3D_COLOR).
inline std::vector<Primitive> feedback(const std::function<void()>& draw, GLenum type = GL_3D) {
  std::vector<GLfloat> buffer(16384);
  glFeedbackBuffer(GLsizei(buffer.size()), type, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const int n = glRenderMode(GL_RENDER);
  const bool withColour = type == GL_3D_COLOR;
  std::vector<Primitive> out;
  for (int i = 0; i < n;) {
    Primitive p{buffer[i++], {}, {}};
    int count = 0;
    if (p.token == GL_POLYGON_TOKEN)
      count = int(buffer[i++]);
    else if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN)
      count = 2;
    else if (p.token == GL_POINT_TOKEN)
      count = 1;
    else if (p.token == GL_PASS_THROUGH_TOKEN) {
      ++i;
      continue;
    }
    for (int k = 0; k < count; ++k) {
      p.vertices.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
      i += 3;
      if (withColour) {
        p.colours.push_back({buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3]});
        i += 4;
      }
    }
    out.push_back(p);
  }
  return out;
}

// The distinct vertices sent, however GL split the primitives.
inline std::vector<P3> points(const std::vector<Primitive>& prims) {
  std::vector<P3> out;
  for (const Primitive& p : prims)
    for (const P3& v : p.vertices) {
      bool seen = false;
      for (const P3& o : out)
        seen = seen || (std::fabs(o[0] - v[0]) < 1e-3 && std::fabs(o[1] - v[1]) < 1e-3 &&
                        std::fabs(o[2] - v[2]) < 1e-3);
      if (!seen) out.push_back(v);
    }
  return out;
}

// The window x and y of each vertex equal the expected ones in cyclic order
// (GL may start a polygon's list at another corner).
inline bool sameCycle(const std::vector<P3>& got, const std::vector<std::array<float, 2>>& expected) {
  if (got.size() != expected.size()) return false;
  for (size_t start = 0; start < got.size(); ++start) {
    bool all = true;
    for (size_t k = 0; k < got.size() && all; ++k) {
      const P3& g = got[(start + k) % got.size()];
      all = std::fabs(g[0] - expected[k][0]) < 1e-3 && std::fabs(g[1] - expected[k][1]) < 1e-3;
    }
    if (all) return true;
  }
  return false;
}

inline int vertexCount(const std::vector<Primitive>& prims) {
  int n = 0;
  for (const Primitive& p : prims) n += int(p.vertices.size());
  return n;
}

// A pbuffer whose window coordinates equal eye x and y (depth -100 to 100),
// with an identity modelview and no face culling.
class OrthoPBufferFixture : public PBufferFixture {
 protected:
  void SetUp() override {
    PBufferFixture::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
  }
};

// The current read buffer saved as build/screenshots/<name>.png for review.
inline void savePBufferShot(const std::string& name, int width, int height) {
  std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
  glFinish();
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint32_t> words(size_t(width) * size_t(height));
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = (uint32_t(rgba[4 * i]) << 24) | (uint32_t(rgba[4 * i + 1]) << 16) |
               (uint32_t(rgba[4 * i + 2]) << 8) | 0xff;
  const std::string folder = buildFolder() + "/screenshots";
  mkdir(folder.c_str(), 0777);
  VgWriteImage(VtStr((folder + "/" + name + ".png").c_str()), width, height, 100, words.data(),
               VG_IMAGE_PNG24);
}

}  // namespace pvtest
