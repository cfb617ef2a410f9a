/*
 * Decodes image files with ImageMagick into plain byte blocks with padded rows, and reads and
 * writes single pixels in them. The three short readers differ only in the options they pass to
 * VgReadTextureImage, which checks the size, decodes, converts and copies. The allocator, the
 * reader and the pixel helpers share VgTextureRowBytes, so they agree on the layout. A
 * natural-order name comparison stands apart from this.
 */
#include "animation/VgTextureImage.h"

#include <magick/MagickCore.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "media/VgImageFile.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

// Rounds a row up to a multiple of four bytes: 5 pixels of 3 components take 15 bytes and are
// stored in 16. The width is widened first so the product cannot overflow an int.
int64_t VgTextureRowBytes(int width, int components) { return ((int64_t(width) * components + 3) / 4) * 4; }

unsigned char* VgAllocTextureImage(int width, int height, int components) {
  if (width <= 0 || height <= 0 || components <= 0) return nullptr;
  const int64_t bytes = VgTextureRowBytes(width, components) * height;
  // Without memory the result is null rather than an exception. The bytes are not initialised.
  return new (std::nothrow) unsigned char[size_t(bytes)];
}

void VgFreeTextureImage(unsigned char* pixels) { delete[] pixels; }

namespace {

bool sizeAcceptable(const VtStr& path, int64_t w, int64_t h) {
  // The sides are tested before the product, so w * h is computed only for sides within the limit.
  if (w <= 0 || h <= 0 || w > kVgTextureMaxSide || h > kVgTextureMaxSide || w * h > kVgTextureMaxPixels) {
    VtReportError("Image \"%s\" is too large for a texture (%lld x %lld).", path.chars(), (long long)w,
                  (long long)h);
    return false;
  }
  return true;
}

}  // namespace

// Returns a block that the caller frees with VgFreeTextureImage, or null after an error report. A
// target of 0 keeps the picture's own size in that direction.
unsigned char* VgReadTextureImage(const VtStr& path, int& width, int& height, int& components, bool topDown,
                                  bool forceAlpha, bool grey, int targetWidth, int targetHeight) {
  if (!VtCheckReadable(path)) return nullptr;
  struct stat st;
  // Directories, pipes and devices are refused; stat follows symbolic links, so a link to a
  // regular file passes.
  if (stat(path.chars(), &st) != 0 || !S_ISREG(st.st_mode)) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return nullptr;
  }
  // The size first, from a ping: a picture too large is refused before it
  // is decoded.
  Image* ping = VgReadMagickImage(path, true);
  if (!ping) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return nullptr;
  }
  const int64_t pw = int64_t(ping->columns), ph = int64_t(ping->rows);
  VgDestroyMagickImage(ping);
  if (!sizeAcceptable(path, pw, ph)) return nullptr;
  // A requested size must meet the same limits, checked before the picture is decoded and scaled.
  if ((targetWidth > 0 || targetHeight > 0) &&
      !sizeAcceptable(path, targetWidth > 0 ? targetWidth : pw, targetHeight > 0 ? targetHeight : ph))
    return nullptr;

  Image* image = VgReadMagickImage(path, false);
  if (!image) {
    VtReportError("Unable to open \"%s\".", path.chars());
    return nullptr;
  }
  if (grey) TransformImageColorspace(image, GRAYColorspace);
  const size_t wantW = targetWidth > 0 ? size_t(targetWidth) : image->columns;
  const size_t wantH = targetHeight > 0 ? size_t(targetHeight) : image->rows;
  if (wantW != image->columns || wantH != image->rows) {
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* resized = AdaptiveResizeImage(image, wantW, wantH, exception);
    DestroyExceptionInfo(exception);
    // The unscaled image is destroyed whether or not scaling succeeded.
    VgDestroyMagickImage(image);
    if (!resized) {
      VtReportError("Unable to read values from image file.");
      return nullptr;
    }
    image = resized;
  }
  const int w = int(image->columns), h = int(image->rows);
  ExceptionInfo* exception = AcquireExceptionInfo();
  // This ImageMagick only reports grey from the image's type; the pixels
  // themselves tell for files read in an RGB space.
  const bool isGrey =
      IsGrayImage(image, exception) != MagickFalse || IdentifyImageGray(image, exception) != UndefinedType;
  DestroyExceptionInfo(exception);
  const bool alpha = image->matte != MagickFalse || forceAlpha;
  // Grey gives 1 component, grey with alpha 2, colour 3, colour with alpha 4.
  const int comps = (isGrey ? 1 : 3) + (alpha ? 1 : 0);
  const size_t n = size_t(w) * size_t(h);
  // A grey picture needs only the red plane; unused planes stay empty and are passed as null.
  std::vector<uint16_t> red(n), green(comps >= 3 ? n : 0), blue(comps >= 3 ? n : 0), opacity(alpha ? n : 0);
  const bool fetched =
      VgImageBytePlanes(image, red.data(), comps >= 3 ? green.data() : nullptr,
                        comps >= 3 ? blue.data() : nullptr, alpha ? opacity.data() : nullptr);
  // Copied now because the image is destroyed before the pixel loop needs it.
  const bool matte = image->matte != MagickFalse;
  VgDestroyMagickImage(image);
  if (!fetched) {
    VtReportError("Unable to read values from image file.");
    return nullptr;
  }
  unsigned char* block = VgAllocTextureImage(w, h, comps);
  if (!block) {
    VtReportError("Unable to read values from image file.");
    return nullptr;
  }
  const int64_t rowBytes = VgTextureRowBytes(w, comps);
  // Gives the padding bytes at the end of each row a defined value.
  std::memset(block, 0, size_t(rowBytes * h));
  for (int y = 0; y < h; ++y) {
    // Without topDown the rows are flipped: with 4 rows, block row 0 comes from picture row 3.
    const int source = topDown ? y : h - 1 - y;
    unsigned char* row = block + rowBytes * y;
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(source) * size_t(w) + size_t(x);
      unsigned char* p = row + size_t(x) * size_t(comps);
      p[0] = static_cast<unsigned char>(red[i]);
      if (comps >= 3) {
        p[1] = static_cast<unsigned char>(green[i]);
        p[2] = static_cast<unsigned char>(blue[i]);
      }
      // A forced alpha of a file without one is opaque.
      if (alpha) p[comps - 1] = matte ? static_cast<unsigned char>(opacity[i]) : 255;
    }
  }
  // The outputs are written only on success, so a failed read leaves the caller's variables alone.
  width = w;
  height = h;
  components = comps;
  return block;
}

unsigned char* VgReadTexturePixels(const VtStr& path, int& width, int& height, int& components,
                                   bool topDown) {
  return VgReadTextureImage(path, width, height, components, topDown, false, false, 0, 0);
}

unsigned char* VgReadTexturePixelsWithAlpha(const VtStr& path, int& width, int& height, int& components,
                                            bool topDown) {
  return VgReadTextureImage(path, width, height, components, topDown, true, false, 0, 0);
}

unsigned char* VgReadTextureGray(const VtStr& path, int& width, int& height, int& components, bool topDown,
                                 int targetWidth, int targetHeight) {
  // Alpha is not forced, so a picture detected as grey comes back with 1 component, or 2 if it has
  // alpha.
  return VgReadTextureImage(path, width, height, components, topDown, false, true, targetWidth, targetHeight);
}

namespace {
const unsigned char* at(const unsigned char* pixels, int width, int components, int x, int y) {
  // With width 5 and 3 components, pixel (2, 1) lies at 16 + 6 = 22. Coordinates are not checked;
  // callers must stay inside the image.
  return pixels + VgTextureRowBytes(width, components) * y + int64_t(x) * components;
}
}  // namespace

int VgImageGrayAt(const unsigned char* pixels, int width, int, int components, int x, int y) {
  if (components != 1 && components != 2) return 0;
  return at(pixels, width, components, x, y)[0];
}

int VgImageAlphaAt(const unsigned char* pixels, int width, int, int components, int x, int y) {
  if (components == 2) return at(pixels, width, components, x, y)[1];
  if (components == 4) return at(pixels, width, components, x, y)[3];
  // An image without an alpha channel counts as opaque.
  return 255;
}

void VgImageSetAlpha(unsigned char* pixels, int width, int, int components, int x, int y, int alpha) {
  // Without an alpha channel the call does nothing, so colour bytes are never overwritten.
  if (components != 2 && components != 4) return;
  const_cast<unsigned char*>(at(pixels, width, components, x, y))[components - 1] =
      static_cast<unsigned char>(alpha);
}

bool VgImageHasTransparency(const unsigned char* pixels, int width, int height, int components) {
  if (!pixels || (components != 2 && components != 4)) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (VgImageAlphaAt(pixels, width, height, components, x, y) != 255) return true;
  return false;
}

// Orders names with digit runs compared as numbers: "frame2" comes before "frame10" because its
// run is shorter. "07" and "7" compare equal, so a result of 0 does not mean identical text.
int VgNaturalCompare(const char* a, const char* b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (*a) {
    if (digit(*a) && digit(*b)) {
      // By value, for runs of any length: leading zeros dropped, then the
      // longer run is larger, then the digits decide.
      while (*a == '0' && digit(a[1])) ++a;
      while (*b == '0' && digit(b[1])) ++b;
      const char* ea = a;
      const char* eb = b;
      while (digit(*ea)) ++ea;
      while (digit(*eb)) ++eb;
      if (ea - a != eb - b) return ea - a < eb - b ? -1 : 1;
      for (; a < ea; ++a, ++b)
        if (*a != *b) return *a < *b ? -1 : 1;
      // Equal runs have equal length, so both pointers now stand just past their digits.
      continue;
    }
    // The cast fixes the order of bytes from 0x80 up, whether or not plain char is signed.
    const signed char ca = static_cast<signed char>(*a), cb = static_cast<signed char>(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++a;
    ++b;
  }
  // The first name has ended: a longer second name sorts after it.
  return *b ? -1 : 0;
}
