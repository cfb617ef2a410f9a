// The background image of a camera view drawn every frame, by glDrawPixels
// (the drawing area's road) and as a texture; and picking among many
// drawables against drawing them.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/VgGL.h"
#include "graphics/VgGLFont.h"
#include "graphics/VgGlyphLists.h"
#include "graphics/VgRect.h"
#include "graphics/VgxContext.h"
#include "media/VtFont.h"
#include "testsupport/XvfbDisplay.h"

namespace {

// Opens the server, then the display, then the drawing area, each step needing the one before. Any
// failure leaves ok false, and the benchmarks then skip with an error instead of making GL calls.
struct Surface {
  std::unique_ptr<pvtest::XvfbDisplay> server;
  Display* display = nullptr;
  GLXContext cell = nullptr;
  VgxPBuffer area;
  bool ok = false;
  Surface() {
    server = std::make_unique<pvtest::XvfbDisplay>();
    if (!server->ok()) return;
    display = XOpenDisplay(server->name().c_str());
    // Double-buffered without alpha: nothing is pushed to the server.
    ok = display && area.setUp(display, 1920, 1080, &cell);
    if (ok) area.beginDrawing();
  }
};

// One surface serves all the benchmarks here, so GL state left by one is what the next starts
// with. Those that draw to the window therefore set their own viewport and projection.
Surface& surface() {
  static Surface s;
  return s;
}

const int kW = 1920, kH = 1080;

std::vector<uint32_t> frame() {
  std::vector<uint32_t> px(size_t(kW) * kH);
  // The product is cut to 32 bits and the low byte, alpha, is forced to 255. Pixel 0 becomes
  // 0x000000FF and pixel 1 becomes 0x9E3779FF.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) | 0xFFu;
  return px;
}

void BM_BackgroundDrawPixels(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  // The argument is a percentage: 100 gives zoom 1 and 50 gives 0.5.
  const float zoom = state.range(0) / 100.0f;
  std::vector<uint32_t> px = frame();
  glViewport(0, 0, kW, kH);
  // Shifting the limits by half a pixel puts whole coordinates on pixel centres, so the image's
  // corner at 0, 0 does not fall on the window's edge.
  VgSetPixelProjection(-0.5f, kW - 0.5f, -0.5f, kH - 0.5f);
  for (auto _ : state) {
    VgPixelZoom(zoom, zoom);
    VgDrawPixels(px.data(), 0, 0, kW, kH, 3.4028235e38f, 1.0f);
    // Pixel zoom is context state and would otherwise carry over into later pixel drawing.
    VgPixelZoom(1, 1);
    // GL may only queue commands; waiting for them here puts the drawing itself into the measured
    // time.
    glFinish();
  }
  // Counts the source image, 1920 x 1080 x 4 = 8,294,400 bytes per iteration, whatever the zoom.
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_BackgroundDrawPixels)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_BackgroundTexture(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  const float zoom = state.range(0) / 100.0f;
  std::vector<uint32_t> px = frame();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter needs mipmaps. With level 0 alone the texture would be incomplete
  // and the quad would be drawn untextured.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Storage is allocated once here; the loop only replaces its contents.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_ABGR_EXT, GL_UNSIGNED_BYTE, px.data());
  glViewport(0, 0, kW, kH);
  VgSetPixelProjection(0, kW, 0, kH);
  VgLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  for (auto _ : state) {
    // The pixels are sent again in each iteration, as for a background that changes with every
    // frame, so the upload is timed together with the quad.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_ABGR_EXT, GL_UNSIGNED_BYTE, px.data());
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(kW * zoom, 0);
    glTexCoord2f(1, 1);
    glVertex2f(kW * zoom, kH * zoom);
    glTexCoord2f(0, 1);
    glVertex2f(0, kH * zoom);
    glEnd();
    glFinish();
  }
  // Left enabled, texturing would also apply to the plain quads and labels drawn later in this
  // context.
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_BackgroundTexture)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

// 10,000 small named quads in a 100 x 100 grid.
void drawQuads(bool named) {
  for (int i = 0; i < 10000; ++i) {
    // Names run from 1 to 10,000, which keeps them apart from the 0 pushed as a placeholder before
    // picking.
    if (named) VgLoadName(unsigned(i + 1));
    // Quad 250 is column 50, row 2, so it starts at 950, 20. The last one ends at 1896, 998,
    // inside the 1920 x 1080 view.
    const float x = float(i % 100) * 19, y = float(i / 100) * 10;
    glRectf(x, y, x + 15, y + 8);
  }
}

void BM_DrawDrawables(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  glViewport(0, 0, kW, kH);
  VgSetPixelProjection(0, kW, 0, kH);
  VgLoadIdentity();
  for (auto _ : state) {
    drawQuads(false);
    glFinish();
  }
}
BENCHMARK(BM_DrawDrawables)->Unit(benchmark::kMillisecond);

void BM_PickAmongDrawables(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  // A hit with one name on the stack takes four values (name count, two depths, name), so there is
  // room for 1,024 hits.
  std::vector<GLuint> buffer(4096);
  GLint viewport[4] = {0, 0, kW, kH};
  for (auto _ : state) {
    // GL requires the selection buffer to be set before select mode is entered.
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    VgInitNames();
    // Loading a name replaces the top of the stack and is an error on an empty one, so one entry
    // has to be there first.
    VgPushName(0);
    VgMatrixMode(VG_PROJECTION);
    VgLoadIdentity();
    // The pick matrix has to come before the projection it narrows. The 3 x 3 pixel window around
    // 500, 300 touches only the quad in column 26, row 30, whose name is 3027.
    gluPickMatrix(500, 300, 3, 3, viewport);
    gluOrtho2D(0, kW, 0, kH);
    VgMatrixMode(VG_MODELVIEW);
    VgLoadIdentity();
    drawQuads(true);
    // Leaving select mode returns the number of hits and completes the records in the buffer.
    benchmark::DoNotOptimize(glRenderMode(GL_RENDER));
  }
}
BENCHMARK(BM_PickAmongDrawables)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// 1,000 frame-number labels, as the frame ruler draws them.
void drawLabels(void (*drawString)(const char*)) {
  char text[16];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(text, sizeof text, "%d", 1000 + i);
    // Labels stand in 40 columns and 25 rows: label 85 goes to column 5, row 2, at 225, 80.
    VgRasterPos2f(float(i % 40) * 45, float(i / 40) * 40);
    drawString(text);
  }
}

// Shared by the label benchmarks so that they start from the same projection, font size and
// colour.
void labelSetUp() {
  glViewport(0, 0, kW, kH);
  VgSetPixelProjection(-0.5f, kW - 0.5f, -0.5f, kH - 0.5f);
  VgLoadIdentity();
  VgSetFontSize(0);
  VgSetFontScale(1);
  VgSetUnlitColor(0x00FFFFFF);
}

void BM_LabelsBitmap(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  labelSetUp();
  VgBitmapDrawString("0");  // lists built before timing
  for (auto _ : state) {
    drawLabels(VgBitmapDrawString);
    glFinish();
  }
}
BENCHMARK(BM_LabelsBitmap)->Unit(benchmark::kMillisecond);

void BM_LabelsTextured(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  labelSetUp();
  // One string drawn ahead of the loop keeps first-use work out of the timing.
  VgDrawTextureString("0");
  for (auto _ : state) {
    drawLabels(VgDrawTextureString);
    glFinish();
  }
  glDisable(GL_BLEND);
}
BENCHMARK(BM_LabelsTextured)->Unit(benchmark::kMillisecond);

// The same bitmap lists called straight, without the record look-up.
void BM_LabelsBareCallLists(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  labelSetUp();
  VtFont* font = VgGLFont(true);
  const GLuint base = glGenLists(128);
  // Character code 32 gets list base + 32, so a text byte added to base selects its own list: '1',
  // code 49, calls base + 49.
  buildBitmapLists(*font, 32, 96, int(base) + 32);
  char text[16];
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int n = std::snprintf(text, sizeof text, "%d", 1000 + i);
      glRasterPos2f(float(i % 40) * 45, float(i / 40) * 40);
      glListBase(base);
      glCallLists(n, GL_UNSIGNED_BYTE, text);
    }
    glFinish();
  }
  glDeleteLists(base, 128);
}
BENCHMARK(BM_LabelsBareCallLists)->Unit(benchmark::kMillisecond);

// Building the lists as the first label in a context does.
void BM_BuildBitmapLists(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  // The font is fetched before the loop, so only list building is timed.
  VtFont* font = VgGLFont(true);
  const GLuint base = glGenLists(128);
  for (auto _ : state) {
    buildBitmapLists(*font, 32, 96, int(base) + 32);
    glFinish();
  }
  glDeleteLists(base, 128);
}
BENCHMARK(BM_BuildBitmapLists)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- Textures ----

#include <magick/MagickCore.h>

#include "animation/VgTexture.h"
#include "animation/VgTextureImage.h"
#include "media/VgImageFile.h"
#include "testsupport/TempDir.h"

namespace {

// An empty path means the file is not yet written, so the 64 MB picture is made once. The
// directory is static too, so it stays for as long as the path is in use.
const std::string& bigPng() {
  static pvtest::TempDir dir;
  static std::string path;
  if (path.empty()) {
    path = dir.path() + "/big.png";
    std::vector<uint32_t> px(size_t(4096) * 4096);
    // Only the top bit of alpha is forced, so alpha varies from 128 to 255 and the file has a real
    // fourth channel.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) | 0x80u;
    VgWriteImage(VtStr(path.c_str()), 4096, 4096, 100, px.data(), VG_IMAGE_PNG32);
  }
  return path;
}

void BM_ReadTextureImage(benchmark::State& state) {
  const std::string& path = bigPng();
  for (auto _ : state) {
    int w, h, c;
    unsigned char* p = VgReadTexturePixels(VtStr(path.c_str()), w, h, c, false);
    benchmark::DoNotOptimize(p);
    VgFreeTextureImage(p);
  }
}
BENCHMARK(BM_ReadTextureImage)->Unit(benchmark::kMillisecond);

// ImageMagick's own read and export into a buffer of the same layout.
void BM_ReadMagickExport(benchmark::State& state) {
  const std::string& path = bigPng();
  // ImageMagick has to be started before its functions are called directly, as they are below.
  VgStartImageLibrary();
  std::vector<unsigned char> out(size_t(4096) * 4096 * 4);
  for (auto _ : state) {
    ExceptionInfo* e = AcquireExceptionInfo();
    ImageInfo* info = AcquireImageInfo();
    std::snprintf(info->filename, MaxTextExtent, "%s", path.c_str());
    Image* image = ReadImage(info, e);
    ExportImagePixels(image, 0, 0, 4096, 4096, "RGBA", CharPixel, out.data(), e);
    DestroyImage(image);
    DestroyImageInfo(info);
    DestroyExceptionInfo(e);
  }
}
BENCHMARK(BM_ReadMagickExport)->Unit(benchmark::kMillisecond);

void BM_UploadTexture(benchmark::State& state) {
  Surface& s = surface();
  if (!s.ok) return state.SkipWithError("no GL surface");
  int w, h, c;
  unsigned char* p = VgReadTexturePixels(VtStr(bigPng().c_str()), w, h, c, false);
  // Argument 1 times the texture class, 0 the plain GL calls on the same pixels.
  const bool ours = state.range(0) == 1;
  VgTexture2d texture;
  texture.allocate(w, h, c);
  std::memcpy(const_cast<unsigned char*>(texture.pixels()), p, size_t(VgTextureRowBytes(w, c)) * h);
  for (auto _ : state) {
    if (ours) {
      texture.loadIntoGL();
    } else {
      // The plain path creates, fills and deletes a texture in each iteration, so it pays for new
      // storage and mipmaps every time.
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);
      // The mipmap function is looked up through GLX at run time, and that look-up is part of the
      // timed path.
      reinterpret_cast<void (*)(GLenum)>(
          glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGenerateMipmap")))(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, 0);
      glDeleteTextures(1, &name);
    }
    glFinish();
  }
  VgFreeTextureImage(p);
}
BENCHMARK(BM_UploadTexture)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
