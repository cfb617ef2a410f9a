#pragma once
// What the screen shows at a window's place, read two ways: the root
// window's pixels (XGetImage on the root), and a screen dump as `xwd -root`
// makes it. The dump reads every class of windows that share a visual and a
// colormap through one of them, as a screen with several visuals must be
// read, so it also shows where a window's colours reach the screen only
// through a class it shares with another window; the root's pixels alone do
// not. Images are 0xRRGGBB, top row first. Header-only; the test links the
// media library.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/Screenshot.h"

extern char** environ;

namespace pvtest {

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  std::string error;

  bool ok() const { return width > 0 && height > 0 && error.empty(); }
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
  // The share (0 to 1) of the rectangle's pixels on the image that are not
  // black (a channel above 24), counted over the part inside the image.
  double drawnShare(int x, int y, int w, int h) const {
    long n = 0, drawn = 0;
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) {
        if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
        const uint32_t p = at(xx, yy);
        ++n;
        drawn += ((p >> 16) & 0xff) > 24 || ((p >> 8) & 0xff) > 24 || (p & 0xff) > 24;
      }
    return n ? double(drawn) / double(n) : 0.0;
  }
  // The share (0 to 1) of the other image's pixels (or of those not black
  // there) that this image holds, each channel within 8, with the other's
  // top left corner at x, y here.
  double sameShare(const ScreenImage& other, int x, int y, bool drawnOnly = false) const {
    long n = 0, same = 0;
    for (int yy = 0; yy < other.height; ++yy)
      for (int xx = 0; xx < other.width; ++xx) {
        if (drawnOnly && other.drawnShare(xx, yy, 1, 1) == 0) continue;
        ++n;
        const int hx = x + xx, hy = y + yy;
        if (hx < 0 || hy < 0 || hx >= width || hy >= height) continue;
        const uint32_t a = at(hx, hy), b = other.at(xx, yy);
        bool near = true;
        for (int shift = 0; shift <= 16; shift += 8) {
          const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
          near = near && d >= -8 && d <= 8;
        }
        same += near;
      }
    return n ? double(same) / double(n) : 0.0;
  }
};

// A window's rectangle in root coordinates.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

inline ScreenRect screenRectOf(Display* dpy, Window w) {
  ScreenRect r;
  XWindowAttributes a;
  Window child;
  if (!XGetWindowAttributes(dpy, w, &a)) return r;
  XTranslateCoordinates(dpy, w, a.root, 0, 0, &r.x, &r.y, &child);
  r.width = a.width;
  r.height = a.height;
  return r;
}

// XGetImage of a drawable's whole area, through the masks of its visual.
inline ScreenImage imageOfWindow(Display* dpy, Window w) {
  ScreenImage out;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.width <= 0 || a.height <= 0) {
    out.error = "no such window";
    return out;
  }
  XImage* image = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) {
    out.error = "XGetImage failed";
    return out;
  }
  out.width = a.width;
  out.height = a.height;
  out.rgb.resize(size_t(a.width) * size_t(a.height));
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.rgb[size_t(y) * size_t(a.width) + size_t(x)] = uint32_t(channelOf(p, a.visual->red_mask)) << 16 |
                                                         uint32_t(channelOf(p, a.visual->green_mask)) << 8 |
                                                         uint32_t(channelOf(p, a.visual->blue_mask));
    }
  XDestroyImage(image);
  return out;
}

inline ScreenImage rootPixels(Display* dpy) { return imageOfWindow(dpy, DefaultRootWindow(dpy)); }

namespace detail {

inline uint32_t bigEndian32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

// The dump's bytes: an XWD header of 25 big-endian words, the window name,
// the colour entries, then the pixels in the byte order the header gives.
inline ScreenImage parseXwd(const std::string& s) {
  ScreenImage out;
  enum {
    kHeaderSize,
    kVersion,
    kFormat,
    kDepth,
    kWidth,
    kHeight,
    kXOffset,
    kByteOrder,
    kBitmapUnit,
    kBitOrder,
    kPad,
    kBitsPerPixel,
    kBytesPerLine,
    kVisualClass,
    kRedMask,
    kGreenMask,
    kBlueMask,
    kBitsPerRgb,
    kColormapEntries,
    kColours,
    kWords
  };
  if (s.size() < size_t(kWords) * 4) {
    out.error = "the dump is shorter than its header";
    return out;
  }
  uint32_t h[kWords];
  for (int i = 0; i < kWords; ++i) h[i] = bigEndian32(s, size_t(i) * 4);
  const uint64_t bpp = h[kBitsPerPixel], line = h[kBytesPerLine], width = h[kWidth], height = h[kHeight];
  if (h[kVersion] != 7 || h[kFormat] != ZPixmap || (bpp != 32 && bpp != 24) || width == 0 || height == 0 ||
      width > 16384 || height > 16384 || line < width * bpp / 8) {
    out.error = "a dump this reader does not know";
    return out;
  }
  const uint64_t pixelsAt = uint64_t(h[kHeaderSize]) + uint64_t(h[kColours]) * 12;
  if (pixelsAt > s.size() || s.size() - pixelsAt < line * height) {
    out.error = "the dump is shorter than its pixels";
    return out;
  }
  out.width = int(width);
  out.height = int(height);
  out.rgb.resize(size_t(width * height));
  const bool msbFirst = h[kByteOrder] == MSBFirst;
  const size_t bytes = size_t(bpp / 8);
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x) {
      const size_t at = size_t(pixelsAt + y * line + x * bytes);
      unsigned long p = 0;
      for (size_t b = 0; b < bytes; ++b) {
        const unsigned long byte = uint8_t(s[at + b]);
        p |= msbFirst ? byte << (8 * (bytes - 1 - b)) : byte << (8 * b);
      }
      out.rgb[size_t(y * width + x)] = uint32_t(channelOf(p, h[kRedMask])) << 16 |
                                       uint32_t(channelOf(p, h[kGreenMask])) << 8 |
                                       uint32_t(channelOf(p, h[kBlueMask]));
    }
  return out;
}

}  // namespace detail

// The screen as `xwd -root` dumps it, with the program started without a
// shell and its output read from a pipe.
inline ScreenImage dumpScreen(Display* dpy) {
  ScreenImage out;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    out.error = "no pipe";
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  std::string display = DisplayString(dpy);
  char* argv[] = {const_cast<char*>("xwd"),           const_cast<char*>("-root"),
                  const_cast<char*>("-silent"),       const_cast<char*>("-display"),
                  const_cast<char*>(display.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "xwd", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string bytes;
  if (spawned == 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out.error = "xwd -root did not run (is x11-apps installed?)";
    return out;
  }
  return detail::parseXwd(bytes);
}

// A PNG of the image for review, under "<build folder>/screenshots/".
inline bool saveScreenImage(const ScreenImage& image, const std::string& name) {
  if (!image.ok()) return false;
  std::vector<uint32_t> pixels(image.rgb.size());
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      pixels[size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)] = image.at(x, y) << 8 | 0xff;
  return writeReviewPng(name, image.width, image.height, pixels);
}

}  // namespace pvtest
