#pragma once
// Saves a window of a test display as a PNG for review, under
// "<build folder>/screenshots/" (the one place a test writes outside its
// temporary folder). Header-only; the test links the media library.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/VgImageFile.h"
#include "toolkit/VtExceptionHandler.h"

namespace pvtest {

// The folder of the running test executable.
inline std::string buildFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string p(path);
  return p.substr(0, p.rfind('/'));
}

inline int channelOf(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long v = (pixel & mask) >> shift;
  unsigned long max = mask >> shift;
  return int(v * 255 / max);
}

// Writes bottom-up 0xRRGGBBAA pixels as "<build folder>/screenshots/NAME.png";
// true when it was written, its path in *written.
inline bool writeReviewPng(const std::string& name, int width, int height,
                           const std::vector<uint32_t>& pixels, std::string* written = nullptr) {
  const std::string folder = buildFolder() + "/screenshots";
  mkdir(folder.c_str(), 0777);
  const std::string path = folder + "/" + name + ".png";
  VtGlobalExceptionHandler().clear();
  VgWriteImage(VtStr(path.c_str()), width, height, 100, pixels.data(), VG_IMAGE_PNG24);
  const bool ok = !VtGlobalExceptionHandler().hasMessages();
  VtGlobalExceptionHandler().clear();
  if (written) *written = path;
  return ok;
}

// True when the PNG was written; its path in *written.
inline bool saveScreenshot(Display* dpy, Window window, const std::string& name,
                           std::string* written = nullptr) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, window, &a) || a.width <= 0 || a.height <= 0) return false;
  XImage* image = XGetImage(dpy, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return false;
  std::vector<uint32_t> pixels(size_t(a.width) * size_t(a.height));
  for (int y = 0; y < a.height; ++y) {
    // Pixel buffers run bottom-up.
    uint32_t* row = pixels.data() + size_t(a.height - 1 - y) * size_t(a.width);
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      uint32_t r = uint32_t(channelOf(p, a.visual->red_mask));
      uint32_t g = uint32_t(channelOf(p, a.visual->green_mask));
      uint32_t b = uint32_t(channelOf(p, a.visual->blue_mask));
      row[x] = (r << 24) | (g << 16) | (b << 8) | 0xff;
    }
  }
  XDestroyImage(image);
  return writeReviewPng(name, a.width, a.height, pixels, written);
}

}  // namespace pvtest
