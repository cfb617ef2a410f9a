/*
 * Moves blocks of 32-bit pixels between memory, the GL frame buffer and image files. A rectangle's
 * corners are inclusive and its buffer is sized from them, so an old buffer is compared or freed
 * before the corners change. Emptiness is a null pixel pointer, not a zero size: a cleared
 * rectangle still counts as 1 x 1. Drawing sets up a projection in window pixels and puts the
 * matrices back afterwards.
 */
#include "graphics/VgRect.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "graphics/VgGL.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/math/VtCoordSystem.h"
#include "toolkit/math/VtPoint.h"

void Vg_Rect::writeImage(const VtStr& path, VgImageFormat format, int quality) {
  VgWriteImage(path, width(), height(), quality, pixelData(), format);
}

bool Vg_Rect::toXpm(VtStr& out) {
  unsigned char* data = nullptr;
  size_t length = 0;
  const uint32_t* pixels = pixelData();
  if (pixels) VgEncodeXPM(pixels, width(), height(), &data, &length);
  // Null both without pixels and when encoding gives nothing; out is then left unchanged.
  if (!data) {
    VtReportError("Unable to convert image.");
    return false;
  }
  out = VtStr(reinterpret_cast<const char*>(data), int(length));
  VgFreeEncoded(&data);
  return true;
}

// Both x bounds come before the y bounds, unlike allocate and readPixels, which take corner by
// corner.
VgLRect::VgLRect(const uint32_t* source, int ax0, int ax1, int ay0, int ay1)
    : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {
  if (allocate() && source) std::memcpy(pixels, source, pixelCount() * 4);
}

VgLRect::VgLRect(const VgLRect& other) : allocator(other.allocator), deallocator(other.deallocator) {
  *this = other;
}

VgLRect& VgLRect::operator=(const VgLRect& other) {
  if (this == &other) return *this;
  // A buffer of equal count is reused even if the shape differs: 4 x 6 and 8 x 3 both hold 24
  // pixels.
  if (pixels && pixelCount() != other.pixelCount()) clear();
  x0 = other.x0;
  y0 = other.y0;
  x1 = other.x1;
  y1 = other.y1;
  if (!other.pixels) {
    // Nothing to copy: the target ends empty with the source's rectangle.
    freePixels();
    return *this;
  }
  if (!pixels && !allocate()) return *this;
  std::memcpy(pixels, other.pixels, pixelCount() * 4);
  return *this;
}

VgLRect::~VgLRect() { clear(); }

void VgLRect::freePixels() {
  if (!pixels) return;
  // Without a deallocator the buffer goes to delete[], so an allocator that does not use new[]
  // needs one set.
  if (deallocator)
    deallocator(pixels, userData);
  else
    delete[] pixels;
  pixels = nullptr;
}

void VgLRect::clear() {
  freePixels();
  x0 = y0 = x1 = y1 = 0;
}

// Set these while no pixels are held: an existing buffer would be freed through the new
// deallocator.
void VgLRect::setCallbacks(VgPixelAllocator alloc, VgPixelDeallocator dealloc, void* user) {
  allocator = alloc;
  deallocator = dealloc;
  userData = user;
}

// Overwrites pixels without freeing, so the pointer must be null on entry; the overload below
// clears first.
bool VgLRect::allocate() {
  if (width() <= 0 || height() <= 0) return false;
  pixels = allocator ? allocator(pixelCount(), userData) : VgAllocPixels(pixelCount());
  return pixels != nullptr;
}

bool VgLRect::allocate(int ax0, int ay0, int ax1, int ay1) {
  clear();
  x0 = ax0;
  y0 = ay0;
  x1 = ax1;
  y1 = ay1;
  return allocate();
}

// Rows and columns are matched from each buffer's first pixel, not by window position, over the
// common size.
void VgLRect::replaceValue(const VgLRect& other, uint32_t value) {
  if (!pixels || !other.pixels) return;
  const int w = std::min(width(), other.width());
  const int h = std::min(height(), other.height());
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if (pixel(c, r) == value) setPixel(c, r, other.pixel(c, r));
}

bool VgLRect::readPixels(int ax0, int ay0, int ax1, int ay1) {
  const size_t count = size_t(ax1 - ax0 + 1) * size_t(ay1 - ay0 + 1);
  if (pixels && pixelCount() != count) clear();
  x0 = ax0;
  y0 = ay0;
  x1 = ax1;
  y1 = ay1;
  if (!pixels && !allocate()) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x0, y0, width(), height(), GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels);
  return true;
}

void VgLRect::draw() { VgDrawPixels(pixels, x0, y0, width(), height(), FLT_MAX, 1.0f); }
void VgLRect::drawAt(int x, int y) { VgDrawPixels(pixels, x, y, width(), height(), FLT_MAX, 1.0f); }

bool VgLRect::readImage(const VtStr& path) {
  clear();
  int w = 0, h = 0;
  uint32_t* buffer = allocator ? VgReadImageAlloc(path, w, h, allocator, userData) : VgReadImage(path, w, h);
  if (!buffer) return false;
  pixels = buffer;
  // clear left x0 and y0 at 0, so a width of 640 needs x1 = 639.
  x1 = w - 1;
  y1 = h - 1;
  return true;
}

void VgDrawPixels(const uint32_t* pixels, int x, int y, int width, int height, float depth, float alphaScale) {
  if (!pixels || width <= 0 || height <= 0) return;
  VgMatrixMode(VG_PROJECTION);
  float z;
  if (depth == FLT_MAX) {
    z = -0.9999f;
  } else {
    VtCoordSystem projection;
    VgGetCurrentMatrix(projection.data());
    VtPoint p;
    VtTransformPoint(p, VtPoint(0, 0, -depth), projection);
    z = -p.z;
    if (z > 1)
      z = 1;
    else if (!(z > -1))
      z = -0.9999f;
  }
  const int projectionCount = VgPushMatrix();
  VgMatrixMode(VG_MODELVIEW);
  const int modelviewCount = VgPushMatrix();
  int64_t vw = 0, vh = 0;
  VgGetViewportSize(vw, vh);
  VgLoadIdentity();
  VgSetPixelProjection(0, float(vw), 0, float(vh));
  // A raster position outside the view is invalid and draws nothing, so it is set at the window
  // corner and an empty bitmap then moves it. A block at x = -20 thus still shows its visible
  // part.
  glRasterPos3f(0, 0, z);
  glBitmap(0, 0, 0, 0, float(x), float(y), nullptr);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelTransferf(GL_ALPHA_SCALE, alphaScale);
  glDrawPixels(width, height, GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels);
  glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
  VgPopMatrix(modelviewCount);
  VgMatrixMode(VG_PROJECTION);
  VgPopMatrix(projectionCount);
  // Modelview ends up current whatever mode the caller had.
  VgMatrixMode(VG_MODELVIEW);
}
