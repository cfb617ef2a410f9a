#pragma once
// Image files as the packed 8-bit rows OpenGL takes with an unpack alignment
// of four: 1 to 4 components (grey; grey, alpha; RGB; RGBA), rows padded to
// four bytes, bottom-up unless asked otherwise. Blocks are released with
// VgFreeTextureImage.
#include <cstdint>

#include "toolkit/VtStr.h"

// Pictures larger than this are refused before anything is decoded.
const int kVgTextureMaxSide = 65536;
const int64_t kVgTextureMaxPixels = int64_t(1) << 28;

// Bytes in one row of a packed block.
int64_t VgTextureRowBytes(int width, int components);

unsigned char* VgReadTextureImage(const VtStr& path, int& width, int& height, int& components, bool topDown,
                                  bool forceAlpha, bool grey, int targetWidth, int targetHeight);
unsigned char* VgReadTexturePixels(const VtStr& path, int& width, int& height, int& components, bool topDown);
unsigned char* VgReadTexturePixelsWithAlpha(const VtStr& path, int& width, int& height, int& components,
                                            bool topDown);
unsigned char* VgReadTextureGray(const VtStr& path, int& width, int& height, int& components, bool topDown,
                                 int targetWidth, int targetHeight);
unsigned char* VgAllocTextureImage(int width, int height, int components);
void VgFreeTextureImage(unsigned char* pixels);

int VgImageGrayAt(const unsigned char* pixels, int width, int height, int components, int x, int y);
int VgImageAlphaAt(const unsigned char* pixels, int width, int height, int components, int x, int y);
void VgImageSetAlpha(unsigned char* pixels, int width, int height, int components, int x, int y, int alpha);
bool VgImageHasTransparency(const unsigned char* pixels, int width, int height, int components);

// Directory-entry order: digit runs compare by value (frame2 before
// frame10, frame007 equal to frame7), everything else by character. Only
// the sign of the result means anything.
int VgNaturalCompare(const char* a, const char* b);
