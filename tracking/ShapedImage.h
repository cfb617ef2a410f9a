#pragma once
// Measures by which the coarse search compares a template with windows of a
// camera image, and the run-length description of a template that makes the
// comparison cheap. Distances are squared RGB differences normalised by
// 195075 (3 x 255 x 255) and by the pixel count: 0 identical, 1 opposite.
#include <cstdint>

#include "toolkit/VtArray.h"
#include "tracking/PackedImage.h"

class ScanImage;

// A maximal run of fully covered (coverage 255) pixels in one row.
struct ImageSegment {
  int x;
  int y;
  int64_t length;
};

struct ImageShape {
  using Segments = VtDArray<ImageSegment>;
  Segments segments;  // row order, left to right within a row
};

struct ChannelStatistics {
  float mean;
  float variance;  // population variance
};

// Red, green and blue, in that order.
struct ColourStatistics {
  ChannelStatistics channel[3];
};

struct DistanceBounds {
  float lower;
  float upper;
};

// A template as runs of fully covered pixels plus the list of partially
// covered ones; pixels of coverage 0 belong to neither.
class ShapedImage {
 public:
  struct PartialPixel {
    int x;
    int y;
  };

  ShapedImage() = default;
  explicit ShapedImage(const PackedImage& image) { build(image); }
  // Describes the image, which must outlive the description. The result
  // depends on the pixels alone, so a build from pixels equal to those of
  // the last build keeps what that one made.
  void build(const PackedImage& image);

  const ImageShape& shape() const { return shape_; }
  const VtDArray<PartialPixel>& partialPixels() const { return partial_; }
  const PackedImage* image() const { return image_; }

  // Distance of the template with its pixel (x, y) over image pixel
  // (x + dx, y + dy); the image's coverage is not consulted, and image
  // pixels that do not exist read as 0.
  float distance(const PackedImage& image, int dx, int dy) const;
  // The same, but gives FLT_MAX as soon as penalty + distance cannot come out
  // below best; otherwise exactly distance(). The runs are summed in order of
  // falling contrast, so that a poor placement is given up after a few.
  float distanceUnless(const PackedImage& image, int dx, int dy, float penalty, float best) const;
  // The sums of squared colour differences of the first run in contrast
  // order for the n placements (dx, dy) .. (dx + n - 1, dy), which must all
  // lie inside the image; false, with nothing written, where the runs are
  // not summed so (no wide loop here, no runs, or a placement outside).
  bool leadSums(const PackedImage& image, int dx, int dy, int n, uint32_t* sums) const;
  // distanceUnless of a placement whose lead sum leadSums gave.
  float distanceUnless(const PackedImage& image, int dx, int dy, float penalty, float best,
                       uint32_t lead) const;
  // A lead sum at or above this gives every placement of penalty 0 or more up against best.
  uint64_t leadLimit(float best) const;
  // Run indices, the runs whose colours stray furthest from the template's
  // mean first.
  const VtDArray<int>& contrastOrder() const { return order_; }

  // Colour statistics over the pixels of the runs.
  ColourStatistics statistics() const;

  // A run in contrast order as the wide loop reads it: its template colours
  // start at lane `lane` of the widened colours.
  struct WideRun {
    int x;
    int y;
    int length;
    int lane;
  };
  bool hasWideRuns() const { return wide_; }
  const VtDArray<WideRun>& wideRuns() const { return wideRuns_; }
  const int16_t* wideLanes() const { return wideLanes_.begin(); }

 private:
  void describe(const PackedImage& image);
  void widen(const PackedImage& image);

  ImageShape shape_;
  VtDArray<PartialPixel> partial_;
  VtDArray<int> order_;
  VtDArray<double> score_;  // the runs' contrasts, kept for the next build
  const PackedImage* image_ = nullptr;
  // The pixels of the last build, to tell whether a new build can keep it.
  PackedImage built_;
  bool kept_ = false;
  // For processors with AVX2: the runs in contrast order with their colours
  // widened to 16 bits, alpha lanes 0, in blocks of eight pixels (the lane
  // order of the wide loop's unpacking). Empty where that loop is not used.
  VtDArray<WideRun> wideRuns_;
  VtDArray<int16_t> wideLanes_;
  bool wide_ = false;
};

// A ScanImage and a buffer of its size, into which windows of an image are copied.
class ScanWindow {
 public:
  explicit ScanWindow(const ScanImage* scanImage);

  // ScanImage::distance against the region of the image whose top-left pixel
  // is (x, y); pixels outside the image read as 0 (outside).
  float distanceAt(const PackedImage& image, int x, int y);
  // Bounds on the mean squared per-channel difference from the colour
  // statistics of the ScanImage and of that region alone.
  DistanceBounds distanceBounds(const PackedImage& image, int x, int y);

  const PackedImage& buffer() const { return buffer_; }

 private:
  void copyWindow(const PackedImage& image, int x, int y);

  const ScanImage* scanImage_;
  PackedImage buffer_;
};

// ScanImage::distance of templ against the region of image at (dx, dy),
// without copying it; FLT_MAX once penalty + distance cannot come out below best.
float weightedDistanceUnless(const PackedImage& templ, const PackedImage& image, int dx, int dy,
                             float penalty, float best);
// The same with the template rows summed in the given order (a permutation
// of 0 .. height - 1), as contrastRowOrder gives it.
float weightedDistanceUnless(const PackedImage& templ, const PackedImage& image, int dx, int dy,
                             float penalty, float best, const int* rowOrder);
// Template rows into order, those whose colours stray furthest from the
// template's mean (weighted by coverage) first; score is working space.
void contrastRowOrder(const PackedImage& templ, VtDArray<int>& order, VtDArray<double>& score);

// The error the tracking window shows between a template and the current
// patch of the same size: ScanImage::distance's coverage-weighted mean, where
// a transparent current pixel counts as outside (16386) and the template's
// coverage weights each pixel.
float templateMatchError(const PackedImage& templ, const PackedImage& current);
// Sum of floor(coverage of a x d / 255) over the pixels of a.
float weightedImageDistance(const PackedImage& a, const PackedImage& b);
float imageDistance(const PackedImage& a, const PackedImage& b);
float colourDistance(int r1, int g1, int b1, int r2, int g2, int b2);
ColourStatistics colourStatistics(const PackedImage& image);

// The destination's w x h pixels from the source at (x, y): with coverage 255
// when the region lies inside the source, else as they are with 0 outside.
void copyRegion(const PackedImage& source, PackedImage& destination, int x, int y);
// Bilinear resampling of the source at a sub-pixel origin into the destination.
void sampleRegion(const PackedImage& source, PackedImage& destination, float x, float y);
