#pragma once
// The filters with which the operator sharpens or replaces a match buffer
// or a background image before globs are found. Buffers are width x height
// bytes, images width x height words red << 24 | green << 16 | blue << 8 |
// 0xFF, both bottom row first; cell (i, j) is row i, column j and the
// interior is rows 1 .. height - 2 and columns 1 .. width - 2. Every filter
// is safe on any size: what has no interior or no room for its kernel is
// left unchanged (in place) or 0 (new buffers).
#include <cstdint>

#include "toolkit/VtArray.h"

class IntensityLUT;

// New buffers; cells not computed are 0.
// Interior cell: the sum of its eight neighbours >> 3.
VtDArray<uint8_t> Mean8(const uint8_t* p, int width, int height);
// Rows and columns k .. size - k - 1: the difference of three-cell means k
// apart, scaled by 255 / 200.
VtDArray<uint8_t> ContrastKernel(const uint8_t* p, int width, int height, int k);

// In place; the outermost rows and columns keep their values.
void Expand(uint8_t* p, int width, int height);
void Enhance(uint8_t* p, int width, int height);
void Blur(uint8_t* p, int width, int height);
void Contrast(uint8_t* p, int width, int height, int k);
void Improve(uint8_t* p, int width, int height, int k);

// New images.
// The mean of each channel over the (2r + 1)^2 window clipped to the image.
VtDArray<uint32_t> BoxMean(const uint32_t* pixels, int width, int height, int r);
// Darkened by the share of pure black around each pixel, minus its 11 x 11
// mean, doubled.
VtDArray<uint32_t> Edges(const uint32_t* pixels, int width, int height);
// Grey: how few pixels of the 9 x 9 window resemble the 5 x 5 mean there.
VtDArray<uint32_t> Corners(const uint32_t* pixels, int width, int height);
// Local maxima of the match value of the 3 x 3 mean, against the border of
// the 7 x 7 square: out receives 4 x the lead (at most 255) or 0, and the
// image the same values as grey (0 as black).
void Points(uint32_t* pixels, int width, int height, const IntensityLUT& lut, bool colour, uint8_t* out);

// The Glob Size setting as the kernel spacing: 1 .. 50.
int clampGlobSize(int k);
