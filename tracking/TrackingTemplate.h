#pragma once
// The image template of one tracked marker with its current placement: how it
// is scaled, turned and coloured in the frames it has been matched in. It is
// grabbed from a frame, found in new frames (a coarse whole-pixel search, then
// sub-pixel refinement) and adapted while the marker is tracked.
#include <cstdint>
#include <memory>

#include "tracking/CachedHiResMatcher.h"
#include "tracking/ImageTransformOptimiser.h"
#include "tracking/PackedImage.h"
#include "tracking/ScanImage.h"
#include "tracking/TrackingScratch.h"

// The tracker settings of a marker, handed in on every call.
struct TemplateSettings {
  int mode = 0;                   // preprocessing mode code, 0..6
  int templateSize = 0;           // width and height of a fresh template
  float adaptiveFraction = 0.0f;  // share of the current samples in an adaptation
};

class TrackingTemplate {
 public:
  // The placement state without a position.
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float angle = 0.0f;  // radians
  float gain[3] = {1.0f, 1.0f, 1.0f};
  float bias[3] = {0.0f, 0.0f, 0.0f};
  TemplateMatcher matcher;
  ScanImage scanImage;
  // The ScanImage no longer shows the template under its placement.
  bool scanImageStale = true;

  // How the last refinement went (for diagnostics and measurement).
  struct RefinementStats {
    int iterations = 0;
    int evaluations = 0;  // objective evaluations with their gradient
  };
  RefinementStats lastRefinement;

  // The search window (and the frame it is smoothed from), the coarse
  // search's working arrays, the refinement's match context and its
  // minimisers, kept for the next frame.
  struct Buffers {
    PackedImage window;
    FloatImage windowSource;
    ScanSearchBuffers search;
    HiResMatchContext context;
    // One optimiser for each number of free parameters.
    std::unique_ptr<ImageTransformOptimizer> optimizers[12];
  };
  TrackingScratch<Buffers> scratch;

  bool hasTemplate() const { return matcher.hasTemplate(); }
  int templateWidth() const { return matcher.templateWidth(); }
  int templateHeight() const { return matcher.templateHeight(); }

  // The placement that puts the template point `hotSpot` on `position`.
  PlacementTransform placement(ImagePoint position, ImagePoint hotSpot) const;

  // ---- Search, refinement and tracking (the frame is read, never written) ----

  // Re-warps the reference into the ScanImage at the present scale and angle.
  void updateScanImage();
  // Renders the search area in the mode and the template's colour scale;
  // the result says whether it lay inside the frame.
  bool prepareSearchImage(PackedImage& destination, int mode, const PackedImage& frame,
                          const SearchRequest& request, float radius);
  // Whole-pixel search; error FLT_MAX when nothing was found (or there is
  // no template, or the mode is not one of 0..6).
  SearchResult coarseSearch(int mode, const PackedImage& frame, const SearchRequest& request);
  // Sub-pixel refinement from a start position under the options; the
  // penalties pull towards the present state at `previous`.
  SearchResult optimizePlacement(int mode, const PackedImage& frame, ImagePoint start,
                                 const OptimizerOptions& options, ImagePoint previous, int traceLevel);
  // Re-fits scale, angle and gains with the position held; the error.
  float refitAtPosition(int mode, const PackedImage& frame, ImagePoint position, int traceLevel,
                        float stiffness);
  // Finds the marker in a new frame from a predicted position: the coarse
  // search, refined when good enough, then the position refined again
  // without the pull towards the prediction.
  SearchResult track(int mode, const PackedImage& frame, const SearchRequest& request, int traceLevel);
  // The same on caller pixels (a borrowed view; nothing is written).
  SearchResult track(int mode, int width, int height, const uint32_t* pixels, const SearchRequest& request,
                     int traceLevel);
  float refitAtPosition(int mode, int width, int height, const uint32_t* pixels, ImagePoint position,
                        int traceLevel, float stiffness);

  // ---- Grab, adaptation and rendering ----

  void grab(const TemplateSettings& settings, const PackedImage& frame, ImagePoint position, int width,
            int height, ImagePoint hotSpot);
  void refresh(const TemplateSettings& settings, const PackedImage& frame, const ImageRect& rect,
               ImagePoint position, bool adaptFlag);
  void refreshAt(const TemplateSettings& settings, const PackedImage& frame, ImagePoint position,
                 bool adaptFlag);
  void adaptAt(const TemplateSettings& settings, const PackedImage& frame, ImagePoint position);
  void refreshAround(const TemplateSettings& settings, const PackedImage& frame, ImagePoint position,
                     bool adaptFlag);
  void adapt(const TemplateSettings& settings, const PackedImage& frame, ImagePoint position);
  void sampleAtPlacement(const TemplateSettings& settings, FloatImage& out, const PackedImage& frame,
                         ImagePoint position) const;
  // What the template currently sees at the position, origin on the hot spot.
  void renderCurrent(int mode, ScanImage& out, const PackedImage& frame, ImagePoint position) const;
  // The match error of the template under a placement; 0 for a mode outside
  // 0..6, FLT_MAX without a template.
  float errorAt(int mode, const PackedImage& frame, const PlacementTransform& placement) const;

  void setMatcher(const TemplateMatcher& other);
  void clearMatcher();

 private:
  TemplateState stateAt(ImagePoint centre) const;
  void takeState(const TemplateState& s);
  void resetPlacement();
  // Each pixel a fifth of the way back to the first template; whether any moved.
  bool pullTowardsInitial(FloatImage& t) const;
};
