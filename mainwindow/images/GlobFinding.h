#pragma once
// Glob finding on one image, without any window state: the colour-match
// table of a camera, the match buffer (one 8-bit "looks like a marker"
// value per pixel), the runs of values at or above a threshold along the
// rows, and the labelling that joins 8-connected runs into globs and keeps
// the plausibly sized, round ones with sub-pixel positions in the 512 x 440
// reference frame.
//
// Buffers are in the image's row order (bottom row first). All working
// storage is fixed: no allocation per pixel, run or glob.
#include <cstdint>
#include <memory>

#include "toolkit/VtArray.h"

// One run of match values at or above the threshold: buffer row, first
// column and length. A run list is closed by a run with row -1.
struct GlobRun {
  int row;
  int start;
  int16_t length;
};

// Colour-match values at the 33 x 33 x 33 grid points of the RGB cube,
// index (r * 33 + g) * 33 + b.
class IntensityLUT {
 public:
  static const int kSide = 33;
  static const int kEntries = kSide * kSide * kSide;

  // From colours packed red << 24 | green << 16 | blue << 8.
  void build(const VtArray<unsigned long>& markerColors, const VtArray<unsigned long>& backgroundColors);
  int at(int r, int g, int b) const { return table[(r * kSide + g) * kSide + b]; }

  // Works out the trilinear value of every 24-bit colour once (16 MB), so
  // that a colour pixel then costs one lookup however noisy the picture,
  // instead of eight corners and their weights. Pays off over many
  // pictures; copies share the values.
  void expand();
  // The values of expand(), indexed red << 16 | green << 8 | blue; null
  // before it, or when table no longer holds what they were made from.
  const uint8_t* colourValues() const;

  VtDArray<int> table;

 private:
  struct Expansion;
  std::shared_ptr<const Expansion> expansion_;
};

// The match value of every pixel into out (width x height bytes): the
// table's trilinear value for colour images, (R + G + B) / 3 for any other.
// An expanded table gives the same bytes by lookup.
void computeMatchBuffer(const uint32_t* pixels, int width, int height, const IntensityLUT& lut, bool colour,
                        uint8_t* out);

// The runs of a match buffer; capacity includes the terminator. Threshold
// 0 gives one run per row. The buffer's last byte never belongs to a run.
int findMatchRuns(const uint8_t* buffer, int width, int height, int threshold, GlobRun* runs, int capacity);

// A glob that passed the size and roundness tests: reference position in
// 1/128 units (y from the top of the picture), as the raw data file keeps
// it, and its pixel count; and the same position unrounded, in reference
// units, which a track started from the glob starts from.
struct FoundGlob {
  uint16_t x;
  uint16_t y;
  int pixels;
  float exactX;
  float exactY;
};

// The most globs one image gives, and the most live labels and runs per row.
const int kMaxFoundGlobs = 256;

// Where a glob's position comes from. Binary: the mean of its pixels, each
// counting 1, as projects made before the weighted mode keep it. Weighted:
// each pixel counts by how far its match value exceeds the level around the
// glob, so an edge pixel counts by how much of it the blob covers and the
// position is no longer locked to the pixel grid.
enum class GlobCentroid { Binary = 0, Weighted = 1 };

// What the weighted mode reads besides the runs: the match buffer the runs
// came from (width x height bytes) and their threshold.
struct GlobWeights {
  const uint8_t* buffer = nullptr;
  int threshold = 0;
};

// Joins the runs (in scan order, closed by the terminator or count) of an
// image of the given size into globs and writes the accepted ones, last
// created first; returns their number. The limits are reported on the
// standard error stream. The size and roundness tests count pixels alike in
// both modes; only the position follows the mode, and the weighted mode
// without a buffer gives the binary positions.
int labelGlobRuns(const GlobRun* runs, int count, int width, int height, FoundGlob out[kMaxFoundGlobs]);
int labelGlobRuns(const GlobRun* runs, int count, int width, int height, GlobCentroid mode,
                  const GlobWeights& weights, FoundGlob out[kMaxFoundGlobs]);

// The background level of a glob whose pixels span columns x0..x1 and rows
// y0..y1 of the buffer: the median of the pixels two beyond that box, which
// a blob's soft edge no longer reaches. 0 when the box has no such pixels
// inside the picture.
int globBackground(const uint8_t* buffer, int width, int height, int x0, int x1, int y0, int y1);
