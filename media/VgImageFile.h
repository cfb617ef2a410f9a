#pragma once
// Still images in and out of pixel buffers (see VgPixelImage.h), through
// ImageMagick; names ending in ".iff" go to the IFF reader. Failures are
// pushed on the process-wide error chain; readers return null, writers
// return nothing (callers test the chain).
#include <cstddef>
#include <cstdint>

#include "media/VgPixelImage.h"
#include "toolkit/VtStr.h"

struct _Image;  // ImageMagick's image

// File kinds for VgWriteImage.
typedef int VgImageFormat;
enum {
  VG_IMAGE_SGI = 0,
  VG_IMAGE_JPEG = 1,
  VG_IMAGE_PPM = 2,
  VG_IMAGE_GREY16_PNG = 3,  // only through VgWriteGreyImage
  VG_IMAGE_GREY8_PNG = 4,   // only through VgWriteGreyImage
  VG_IMAGE_PNG24 = 5,
  VG_IMAGE_PNG32 = 6,
};

// Starts ImageMagick once for the whole process (stopped at exit), with the
// limits of VgDefaultImageLimits in force.
void VgStartImageLibrary();

// What the image library may spend on one picture, so that a small file
// that decodes to an enormous picture (a decompression bomb) is refused
// whatever the system's policy allows. A picture beyond them is refused
// with the reason and the limits; a stricter system policy still wins.
struct VgImageLimits {
  uint64_t width;   // pixels
  uint64_t height;  // pixels
  uint64_t area;    // pixels in all, this many still read
  uint64_t memory;  // bytes of pixel cache in memory
  uint64_t map;     // bytes of pixel cache mapped
  uint64_t disk;    // bytes of pixel cache on disk (0: none)
  uint64_t time;    // seconds; 0 for none (see the .cpp)
};
// Sides up to 16384 pixels, 25 million pixels in all (a 6K frame; a 4K
// frame has 12.6 million), the pixel cache in memory only.
VgImageLimits VgDefaultImageLimits();
// Sets the limits in the library; for the start-up and for tests.
void VgSetImageLimits(const VgImageLimits& limits);

// Readers: width and height are written on success.
uint32_t* VgReadImage(const VtStr& path, int& width, int& height);
uint32_t* VgReadImageAlloc(const VtStr& path, int& width, int& height, VgPixelAllocator allocator,
                           void* user);
// Fills the caller's buffer of bufferPixels words; a larger picture fails.
uint32_t* VgReadImageInto(const VtStr& path, int& width, int& height, uint32_t* buffer, size_t bufferPixels);
// Outputs untouched on failure.
void VgReadImageSize(const VtStr& path, int& width, int& height);

void VgWriteImage(const VtStr& path, int width, int height, int quality, const uint32_t* pixels,
                  VgImageFormat format);
// name is "<FORMAT>:<path>", as VgWriteImage builds it; a name without a
// format prefix is written in the format of its extension.
void VgWriteImageAs(const VtStr& name, int width, int height, int quality, const uint32_t* pixels);
void VgWritePPM(const VtStr& path, int width, int height, const uint32_t* pixels);
void VgWriteSGI(const VtStr& path, int width, int height, const uint32_t* pixels);
// Grey values in the bottom-up row order of the pixel buffers. The int is
// not used; format 3 writes a 16-bit PNG, 4 a PNG8, others nothing.
void VgWriteGreyImage(const VtStr& path, int width, int height, int unused, const uint16_t* grey,
                      VgImageFormat format);
// depth 16 or 8.
void VgWriteGreyPNG(const VtStr& path, int width, int height, const uint16_t* grey, int depth);

// The ImageMagick image of a file, or null: the path is made absolute, and a
// name too long for ImageMagick's file-name field is refused, not cut. With
// ping only the size and kind are read. Released with VgDestroyMagickImage.
_Image* VgReadMagickImage(const VtStr& path, bool ping);
void VgDestroyMagickImage(_Image* image);

// A new ImageMagick image of the pixels (top row first in the image), or null.
_Image* VgImageFromPixels(int width, int height, const uint32_t* pixels);

// In-memory files, released with VgFreeEncoded. The outputs are written
// only on success (callers set them to null and 0 first).
void VgEncodeJPEG(const uint32_t* pixels, int width, int height, int quality, unsigned char** data,
                  size_t* length);
void VgEncodeXPM(const uint32_t* pixels, int width, int height, unsigned char** data, size_t* length);
void VgFreeEncoded(unsigned char** data);

// The planes of an image, top row first; green, blue and alpha may be null.
// False when its pixels cannot be had. Floats are quantum / 65535 (alpha
// 1 - opacity / 65535); bytes the high byte of each quantum.
bool VgImageFloatPlanes(_Image* image, float* red, float* green, float* blue, float* alpha);
bool VgImageBytePlanes(_Image* image, uint16_t* red, uint16_t* green, uint16_t* blue, uint16_t* alpha);

// The even rows (0, 2, ...) or the odd rows of an interlaced picture, in a
// buffer from the allocator; rows is written when the allocation succeeded.
uint32_t* VgExtractField(const uint32_t* pixels, int width, int height, VgPixelAllocator allocator,
                         void* user, int* rows);
uint32_t* VgExtractOddField(const uint32_t* pixels, int width, int height, VgPixelAllocator allocator,
                            void* user, int* rows);
uint32_t* VgExtractField(const uint32_t* pixels, int width, int height, int* rows);
uint32_t* VgExtractOddField(const uint32_t* pixels, int width, int height, int* rows);

// Red, green and blue through 255 * (i / 255)^(1 / gamma); alpha kept. A
// gamma that is not above 0 changes nothing and is reported.
void VgApplyGamma(uint32_t* pixels, int width, int height, float gamma);
// alpha = floor(alpha * factor + 0.5), kept within 0..255.
void VgScaleAlpha(uint32_t* pixels, int width, int height, float factor);
