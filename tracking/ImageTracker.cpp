#include "tracking/ImageTracker.h"

#include "tracking/TrackingTemplate.h"

void ImageTracker::setTemplate(const TrackingTemplate& source) {
  currentControlPoints = source.matcher.reference;
  referenceControlPoints = source.matcher.initial;
  templateImage = source.matcher.cache;
  hotSpot = source.matcher.hotSpot;
  hasTemplate = true;
}
