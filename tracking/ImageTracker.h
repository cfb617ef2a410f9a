#pragma once
// The image-tracking settings and template of one marker of a camera set,
// as the set-up project keeps them. Copies are deep: each copy owns its
// pixels.
#include <cstdint>

#include "tracking/CachedHiResMatcher.h"
#include "tracking/PackedImage.h"
#include "tracking/ScanImage.h"
#include "tracking/TrackingScratch.h"

class TrackingTemplate;

class ImageTracker {
 public:
  ImageTracker() = default;

  // The template's three images (with the two-pixel margin as adapted, the
  // samples as set, the interior without margin) and its hot spot become
  // the tracker's; hasTemplate is set.
  void setTemplate(const TrackingTemplate& source);
  // The template and its placement state (matchState: scale x and y,
  // angle, gains, biases) as a TrackingTemplate, and back.
  void toTemplate(TrackingTemplate& out) const;
  void takeTemplate(const TrackingTemplate& source);

  // What the controller asks of a tracker. Frames are width x height
  // pixels, read and never written; positions are image pixels. Each call
  // touches only this tracker, so different trackers may be used from
  // different threads at once.
  //
  // The marker found near the request's position (the template's
  // coarse search, refined when good enough): its position and error. The
  // placement state follows the refinement.
  SearchResult track(int mode, int width, int height, const uint32_t* pixels, const SearchRequest& request);
  // The match error of the template placed on the position as it stands.
  float scoreAt(int mode, int width, int height, const uint32_t* pixels, ImagePoint position) const;
  // Re-fits scale, angle and colours at the position, which stays; the error.
  float placeAt(int mode, int width, int height, const uint32_t* pixels, ImagePoint position);
  // Moves the template toward the frame's patch at the position by the
  // fraction.
  void adaptTemplate(int mode, int templateSize, float fraction, int width, int height,
                     const uint32_t* pixels, ImagePoint position);
  // The template's interior (without its margin) with the hot spot on the
  // position, scaled and turned as last placed: the images of its corners
  // (0, 0), (w, 0), (w, h), (0, h).
  void outline(ImagePoint position, ImagePoint corners[4]) const;
  // Whether the template's interior, placed on the position as last
  // placed, comes within two pixels (the cubic sampling's reach) of a
  // width x height picture's border: a match there reads pixels at or
  // beyond the picture's edge, and its position is no longer to be trusted
  // to a twentieth of a pixel.
  bool reachesEdge(ImagePoint position, int width, int height) const;
  // A fresh template of size x size pixels centred on the position, with
  // the placement state reset.
  void grabTemplate(int mode, int size, int width, int height, const uint32_t* pixels, ImagePoint position);

  float matchState[9] = {1, 1, 0, 1, 1, 1, 0, 0, 0};  // not stored in the project
  FloatImage currentControlPoints;
  FloatImage referenceControlPoints;  // what the project stores
  FloatImage templateImage;
  ImagePoint hotSpot;
  PackedImage auxiliaryImage;  // the tracking subsystem's; not stored
  uint64_t stateValue = 0;     // not stored
  bool hasTemplate = false;
  bool usesDefaultSettings = true;
  float maxError = 0.01f;
  int preprocessing = 1;  // increase_contrast
  int adaptivePercent = 0;
  uint64_t searchExtension = 10;

 private:
  // The template that track(), placeAt() and adaptTemplate() work on, kept
  // with its buffers.
  TrackingScratch<TrackingTemplate> work_;
};
