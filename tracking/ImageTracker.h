#pragma once
// The image-tracking settings and template of one marker of a camera set,
// as the set-up project keeps them. Copies are deep: each copy owns its
// pixels.
#include <cstdint>

#include "tracking/CachedHiResMatcher.h"
#include "tracking/PackedImage.h"

class TrackingTemplate;

class ImageTracker {
 public:
  ImageTracker() = default;

  // The template's three images (with the two-pixel margin as adapted, the
  // samples as set, the interior without margin) and its hot spot become
  // the tracker's; hasTemplate is set.
  void setTemplate(const TrackingTemplate& source);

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
};
