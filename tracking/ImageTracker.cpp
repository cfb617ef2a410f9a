#include "tracking/ImageTracker.h"

#include <cfloat>

#include "tracking/TrackingTemplate.h"

void ImageTracker::setTemplate(const TrackingTemplate& source) {
  currentControlPoints = source.matcher.reference;
  referenceControlPoints = source.matcher.initial;
  templateImage = source.matcher.cache;
  hotSpot = source.matcher.hotSpot;
  hasTemplate = true;
}

void ImageTracker::toTemplate(TrackingTemplate& out) const {
  // Straight into the template's images, whose buffers are reused when the
  // sizes agree.
  if (hasTemplate) {
    out.matcher.reference = currentControlPoints;
    out.matcher.initial = referenceControlPoints;
    out.matcher.cache = templateImage;
    out.matcher.hotSpot = hotSpot;
  } else {
    out.clearMatcher();
  }
  out.scaleX = matchState[0];
  out.scaleY = matchState[1];
  out.angle = matchState[2];
  for (int c = 0; c < 3; ++c) {
    out.gain[c] = matchState[3 + c];
    out.bias[c] = matchState[6 + c];
  }
  out.scanImageStale = true;
}

void ImageTracker::takeTemplate(const TrackingTemplate& source) {
  if (source.hasTemplate())
    setTemplate(source);
  else
    hasTemplate = false;
  matchState[0] = source.scaleX;
  matchState[1] = source.scaleY;
  matchState[2] = source.angle;
  for (int c = 0; c < 3; ++c) {
    matchState[3 + c] = source.gain[c];
    matchState[6 + c] = source.bias[c];
  }
}

SearchResult ImageTracker::track(int mode, int width, int height, const uint32_t* pixels,
                                 const SearchRequest& request) {
  if (!hasTemplate) return SearchResult{};
  TrackingTemplate& t = work_.get();
  toTemplate(t);
  const SearchResult r = t.track(mode, width, height, pixels, request, 0);
  takeTemplate(t);
  return r;
}

float ImageTracker::scoreAt(int mode, int width, int height, const uint32_t* pixels,
                            ImagePoint position) const {
  if (!hasTemplate) return FLT_MAX;
  TrackingTemplate t;
  toTemplate(t);
  const PackedImage frame = PackedImage::borrow(width, height, const_cast<uint32_t*>(pixels));
  return t.errorAt(mode, frame, t.placement(position, t.matcher.hotSpot));
}

float ImageTracker::placeAt(int mode, int width, int height, const uint32_t* pixels, ImagePoint position) {
  if (!hasTemplate) return FLT_MAX;
  TrackingTemplate& t = work_.get();
  toTemplate(t);
  const float error = t.refitAtPosition(mode, width, height, pixels, position, 0, 1.0f);
  takeTemplate(t);
  return error;
}

void ImageTracker::adaptTemplate(int mode, int templateSize, float fraction, int width, int height,
                                 const uint32_t* pixels, ImagePoint position) {
  if (!hasTemplate) return;
  TrackingTemplate& t = work_.get();
  toTemplate(t);
  TemplateSettings settings;
  settings.mode = mode;
  settings.templateSize = templateSize;
  settings.adaptiveFraction = fraction;
  const PackedImage frame = PackedImage::borrow(width, height, const_cast<uint32_t*>(pixels));
  t.adaptAt(settings, frame, position);
  takeTemplate(t);
}

void ImageTracker::outline(ImagePoint position, ImagePoint corners[4]) const {
  // Only the geometry: no images are copied.
  TrackingTemplate t;
  t.scaleX = matchState[0];
  t.scaleY = matchState[1];
  t.angle = matchState[2];
  t.placement(position, hotSpot).corners(templateImage.width, templateImage.height, corners);
}

bool ImageTracker::reachesEdge(ImagePoint position, int width, int height) const {
  if (!hasTemplate || width <= 0 || height <= 0) return false;
  ImagePoint corners[4];
  outline(position, corners);
  // The cubic sampling reads two pixels beyond the template's interior.
  // Measured on generated takes: matches whose template stays that far
  // inside the border are as exact as in the middle of the picture; a
  // pixel closer they are off by a twentieth of a pixel, and closer still
  // the pixels the match reads beyond the border pull it by up to 0.16 px.
  const float reach = 2.0f;
  for (const ImagePoint& c : corners)
    if (!(c.x >= reach && c.y >= reach && c.x <= float(width) - reach && c.y <= float(height) - reach))
      return true;
  return false;
}

void ImageTracker::grabTemplate(int mode, int size, int width, int height, const uint32_t* pixels,
                                ImagePoint position) {
  TrackingTemplate t;
  TemplateSettings settings;
  settings.mode = mode;
  settings.templateSize = size;
  const PackedImage frame = PackedImage::borrow(width, height, const_cast<uint32_t*>(pixels));
  t.refreshAt(settings, frame, position, false);
  takeTemplate(t);
}
