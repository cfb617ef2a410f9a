#pragma once
// The mappings of the 2-D view, free of any display so that they can be
// checked on their own: where the image stands in the view, a view pixel
// to image coordinates, and a reference point to an overlay vertex.
#include <cstdint>
#include <vector>

// The image rectangle in view pixels, edges inclusive.
struct View2DPlacement {
  int left = 0;
  int right = 0;
  int bottom = 0;
  int top = 0;
};

// A W x H image at zoom z and Y scale s, moved by the offset (ox, oy), in a
// Vw x Vh view: centred, then offset, each edge truncated.
View2DPlacement view2DPlacement(float zoom, float yScale, float offsetX, float offsetY, int imageWidth,
                                int imageHeight, int viewWidth, int viewHeight);

// A view pixel (a, b), b counted downwards as input events give it, to image
// coordinates (x right, y up from the image's bottom edge).
void view2DPixelToImage(int a, int b, const View2DPlacement& placement, float zoom, float yScale,
                        int viewHeight, float& x, float& y);

// A reference point to the GL vertex of an overlay on a W x H image with
// lens coefficient k: the image point, one lower, as the view's projection
// puts the image's bottom edge at y = -1.
void view2DReferenceVertex(float x, float y, int imageWidth, int imageHeight, float k, float& gx, float& gy);

// The scale after zooming by steps (1.02 to the power of steps); the old
// scale when the result would be 0, infinite or not a number.
float view2DZoomedScale(float scale, int steps);

// The zoom at which a W x H image of Y scale s fills as much of a Vw x Vh
// view as it can while all of it shows; 0 without an image or a view.
float view2DFitScale(float yScale, int imageWidth, int imageHeight, int viewWidth, int viewHeight);

// A picture drawn smaller than its pixels, shrunk by the program instead of
// the GL's pixel zoom, whose conversion of a large picture costs tens of
// megabytes each draw: the W x H picture (rows bottom first) at zoom z and
// Y scale s, each shown pixel taking the picture's pixel under its centre.
// False, with `out` untouched, when the picture is not drawn smaller.
bool view2DShrunkPicture(const uint32_t* pixels, int width, int height, float zoom, float yScale,
                         std::vector<uint32_t>& out, int& shownWidth, int& shownHeight);
