#pragma once
// Reading tiled IFF images into pixel buffers (the reader's classes are in
// IffInput.h, whose type names clash with ImageMagick's headers).
#include <cstdio>

#include "media/VgPixelImage.h"

// The picture of an IFF file in a buffer from the allocator (called once),
// or null; width and height are written on success.
uint32_t* VgReadIffImage(const char* path, int& width, int& height, VgPixelAllocator allocator, void* user);
// The size of an IFF file's picture from its headers alone, without a tile
// decoded; a file whose headers VgReadIffImage refuses is refused here
// with the same complaint. Width and height are written on success.
bool VgReadIffImageSize(const char* path, int& width, int& height);
// The same from an open stream, which the reader closes.
bool VgReadIffImageSize(FILE* file, const char* name, int& width, int& height);
// The same from an open stream, which the reader closes.
uint32_t* VgReadIffImage(FILE* file, const char* name, int& width, int& height, VgPixelAllocator allocator,
                         void* user);
