#pragma once
// A PNG of a widget's window for review, written beside the test binary
// under screenshots/ through the media library's atomic writer.
#include <X11/Intrinsic.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "media/VgImageFile.h"

namespace pvtest {

inline std::string screenshotDir() {
  char exe[4096] = {};
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return std::string();
  std::string dir = exe;
  dir = dir.substr(0, dir.rfind('/')) + "/screenshots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

// True when the file was written.
inline bool saveWindowShot(Widget w, const std::string& name) {
  if (!w || !XtIsRealized(w)) return false;
  Display* d = XtDisplay(w);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, XtWindow(w), &a) || a.width <= 0 || a.height <= 0) return false;
  XImage* image = XGetImage(d, XtWindow(w), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return false;
  std::vector<uint32_t> px(size_t(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      px[size_t(a.height - 1 - y) * a.width + x] = r << 24 | g << 16 | b << 8 | 0xff;
    }
  XDestroyImage(image);
  const std::string path = screenshotDir() + "/" + name;
  VgWriteImage(VtStr(path.c_str()), a.width, a.height, 100, px.data(), VG_IMAGE_PNG24);
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace pvtest
