#pragma once
// The template prepared for the coarse offset search: an upright packed image
// of the template at its current scale and angle, with the tracked point (its
// origin) in the image's own pixel coordinates, and the search over whole-pixel
// placements around a predicted position.
#include <cfloat>

#include "toolkit/VtArray.h"
#include "tracking/PackedImage.h"
#include "tracking/ShapedImage.h"

struct PlacementTransform;
struct ScanSearchBuffers;

struct SearchRequest {
  float x = 0;  // predicted image position of the tracked point
  float y = 0;
  float radius = 0;   // search radius in pixels
  float weight1 = 0;  // penalty scale
  float weight2 = 0;  // the marker's error limit
};

// A found position of the tracked point and its error; FLT_MAX means "not found".
struct SearchResult {
  float x = 0;
  float y = 0;
  float error = FLT_MAX;
};

class ScanImage : public PackedImage {
 public:
  float originX = 0;
  float originY = 0;

  // Renders a margin template (template pixel (u, v) at reference pixel
  // (u + 2, v + 2)) under the placement, with Catmull-Rom interpolation,
  // and puts the origin on the image of the hot spot. A placement that
  // cannot be inverted, or one that would make an absurdly large image,
  // gives an empty image.
  void warpFrom(const FloatImage& reference, float hotSpotX, float hotSpotY,
                const PlacementTransform& placement);

  // The image rectangle that any candidate of the request can touch.
  ImageRect searchArea(const SearchRequest& request, float radius) const;
  // The rectangle of candidate top-left positions; (x0, y0) is the search
  // window's pixel (0, 0).
  ImageRect offsetRange(const SearchRequest& request, float radius) const;

  // Coverage-weighted distance against an image of this size: a window pixel
  // of coverage 0 stands for a point outside the camera image.
  float distance(const PackedImage& image) const;

  // Best whole-pixel placement of the template in the window (cut from the
  // frame over searchArea), by distance plus distance-from-prediction penalty.
  // `fast` says that every window pixel lies inside the frame. A caller
  // that searches often hands in buffers to reuse.
  static SearchResult search(const PackedImage& window, const ScanImage& scanImage,
                             const SearchRequest& request, bool fast, ScanSearchBuffers* buffers = nullptr);
  // The error of one given position in the terms of search().
  static float error(const ScanImage& scanImage, const PackedImage& window, const SearchRequest& request,
                     float px, float py, bool fast);
};

// The working arrays of ScanImage::search, which a search fills afresh:
// kept from one search to the next, they are allocated once.
struct ScanSearchBuffers {
  ShapedImage shape;
  VtDArray<int> rowOrder;
  VtDArray<double> rowScore;
  VtDArray<uint32_t> leads;
};
