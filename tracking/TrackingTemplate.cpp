/*
 * Grabs a small float image of a marker, finds it again in later frames and blends in what it sees
 * there. Tracking renders a window of the frame, searches it at whole pixels with `scanImage`,
 * then lets a minimiser refine the placement against `matcher.cache` and writes the resulting
 * scales, angle and gains back into the template. The position is not kept: it comes in with each
 * call and goes out in the result. Two things are derived from `matcher.reference` and must follow
 * it: the cache, and the scan image, which is rebuilt by the next search once `scanImageStale` is
 * set.
 */
#include "tracking/TrackingTemplate.h"

#include <cfloat>
#include <cmath>

#include "tracking/HiResMatchContext.h"
#include "tracking/PreprocessingMode.h"
#include "tracking/RegionRenderJob.h"

namespace {

// Beyond any search window or template region a marker needs (a radius or
// a scale run away); such requests find nothing instead of allocating.
constexpr int64_t kMaxRegionPixels = int64_t(1) << 22;

// An inverted rectangle is refused, an empty one passes. The sides are widened before they are
// multiplied, so 70000 x 70000 counts as 4.9 billion pixels instead of wrapping round to a small
// number. The limit is 4194304 pixels, for example 2048 x 2048.
bool regionSizeSane(const ImageRect& r) {
  return r.x1 >= r.x0 && r.y1 >= r.y0 && int64_t(r.width()) * int64_t(r.height()) <= kMaxRegionPixels;
}

// The frame extracted in the mode around a rectangle of template pixels
// placed so, ready for a BSplineSampler.
struct FrameView {
  FloatImage source;
  SourceRegion region;
};

// Reads only the part of the frame that the placed rectangle covers, plus the support the region
// asks for. The size is checked before the extraction, because a large scale makes the bounding
// box grow with it. On false the view holds no usable pixels, so a caller must not build a sampler
// from it.
bool readFrame(int mode, const PackedImage& frame, const PlacementTransform& placement, const ImageRect& rect,
               FrameView& view) {
  if (!isValidPreprocessingMode(mode)) return false;
  view.region = SourceRegion(placement.boundingBox(rect));
  const ImageRect support = view.region.supportRect();
  if (!regionSizeSane(support)) return false;
  view.source.extractInMode(mode, frame, support);
  return true;
}

// The result points at the caller's pixels, which must stay valid for as long as it is used.
PackedImage viewOf(int width, int height, const uint32_t* pixels) {
  // The tracker only reads the frame; the view never frees or writes it.
  return PackedImage::borrow(width, height, const_cast<uint32_t*>(pixels));
}

float square(float v) { return v * v; }

}  // namespace

// The axes are the frame steps of one template pixel to the right and one down, so a template
// point lands at the origin plus its coordinates times the axes. The origin is solved from the hot
// spot: at scale 2, angle 0, hot spot (8, 8) and position (100, 50) it is (84, 34), and 84 + 2 * 8
// gives 100 again.
PlacementTransform TrackingTemplate::placement(ImagePoint position, ImagePoint hot) const {
  const float c = std::cos(angle), s = std::sin(angle);
  PlacementTransform p;
  p.xAxis = ImagePoint{scaleX * c, scaleX * s};
  p.yAxis = ImagePoint{-scaleY * s, scaleY * c};
  p.x0 = position.x - (scaleX * c * hot.x - scaleY * s * hot.y);
  p.y0 = position.y - (scaleX * s * hot.x + scaleY * c * hot.y);
  for (int ch = 0; ch < 3; ++ch) p.channel[ch] = ChannelModel{gain[ch], bias[ch]};
  return p;
}

// Bundles the placement with a centre, the form in which the optimiser takes both its start and
// the state it is pulled towards.
TemplateState TrackingTemplate::stateAt(ImagePoint centre) const {
  TemplateState s;
  s.scaleX = scaleX;
  s.scaleY = scaleY;
  s.angle = angle;
  for (int c = 0; c < 3; ++c) {
    s.gain[c] = gain[c];
    s.bias[c] = bias[c];
  }
  s.centreX = centre.x;
  s.centreY = centre.y;
  return s;
}

// The centre is dropped here, as the template has no field for it; optimizePlacement returns it in
// its result.
void TrackingTemplate::takeState(const TemplateState& s) {
  scaleX = s.scaleX;
  scaleY = s.scaleY;
  angle = s.angle;
  for (int c = 0; c < 3; ++c) {
    gain[c] = s.gain[c];
    bias[c] = s.bias[c];
  }
}

// Back to one template pixel per frame pixel, unturned and with colours unchanged. The matcher is
// not touched.
void TrackingTemplate::resetPlacement() {
  scaleX = scaleY = 1.0f;
  angle = 0.0f;
  for (int c = 0; c < 3; ++c) {
    gain[c] = 1.0f;
    bias[c] = 0.0f;
  }
}

// ---- Search, refinement and tracking ----

void TrackingTemplate::updateScanImage() {
  // The hot spot is mapped onto itself, so the warp scales and turns the template about that
  // point.
  PlacementTransform p = placement(matcher.hotSpot, matcher.hotSpot);
  // Colour is left out of the warp because prepareSearchImage applies the inverse gains and biases
  // to the window instead. Doing both would correct the colours twice.
  for (ChannelModel& m : p.channel) m = ChannelModel{};
  scanImage.warpFrom(matcher.reference, matcher.hotSpot.x, matcher.hotSpot.y, p);
}

bool TrackingTemplate::prepareSearchImage(PackedImage& destination, int mode, const PackedImage& frame,
                                          const SearchRequest& request, float radius) {
  // The warp has to be current before the search area is asked for, since the area is worked out
  // by the scan image.
  if (scanImageStale) {
    updateScanImage();
    scanImageStale = false;
  }
  RegionRenderJob job;
  job.destination = &destination;
  job.grown = &scratch.get().windowSource;
  job.rect = scanImage.searchArea(request, radius);
  // The emptied destination is how coarseSearch notices the refusal: its size then differs from
  // the search area.
  if (!regionSizeSane(job.rect)) {
    destination.resize(0, 0);
    return false;
  }
  // Takes the frame's colours back to the template's. With gain 2 and bias 10 a template value of
  // 50 appears as 110 in the frame, and 110 / 2 - 10 / 2 gives 50.
  for (int c = 0; c < 3; ++c) {
    job.transform.channel[c].scale = 1.0f / gain[c];
    job.transform.channel[c].offset = -bias[c] / gain[c];
  }
  frame.renderPreprocessedRegion(mode, job);
  // Read after the render call, which is handed the job and can fill this in.
  return job.inside;
}

SearchResult TrackingTemplate::coarseSearch(int mode, const PackedImage& frame,
                                            const SearchRequest& request) {
  if (!isValidPreprocessingMode(mode) || !hasTemplate()) return SearchResult{};
  PackedImage& window = scratch.get().window;
  const bool inside = prepareSearchImage(window, mode, frame, request, request.radius);
  if (scanImageStale) {
    updateScanImage();
    scanImageStale = false;
  }
  // The same area the window was rendered for, as request and radius are the same; comparing sizes
  // therefore shows whether the rendering took place.
  const ImageRect area = scanImage.searchArea(request, request.radius);
  // A degenerate warp, or a window that could not be rendered, finds nothing.
  if (scanImage.pixelCount() == 0 || window.width != area.width() || window.height != area.height())
    return SearchResult{};
  return ScanImage::search(window, scanImage, request, inside, &scratch.get().search);
}

SearchResult TrackingTemplate::optimizePlacement(int mode, const PackedImage& frame, ImagePoint start,
                                                 const OptimizerOptions& options, ImagePoint previous,
                                                 int traceLevel) {
  // Cleared before the early return, so a call that refines nothing reports zero counts rather
  // than those of the call before.
  lastRefinement = RefinementStats{};
  if (!isValidPreprocessingMode(mode) || !hasTemplate()) return SearchResult{start.x, start.y, FLT_MAX};
  const PlacementTransform p = placement(start, matcher.hotSpot);
  TemplateState current = stateAt(start);
  // Same scales, angle and colours as the start, but centred on `previous`: only the centre can
  // make the two states differ at the outset.
  const TemplateState before = stateAt(previous);
  // Optimisers are kept by their number of free parameters, so the two refinements of one track
  // call, which free different sets, do not displace each other. One that cannot be reset to these
  // options is replaced.
  std::unique_ptr<ImageTransformOptimizer>& kept = scratch.get().optimizers[options.dimension()];
  if (!kept || !kept->reset(options, matcher.hotSpot, traceLevel))
    kept = std::make_unique<ImageTransformOptimizer>(options, matcher.hotSpot, traceLevel);
  ImageTransformOptimizer& optimizer = *kept;
  OptimizeJob job;
  job.templateImage = &matcher.cache;
  // The bounds come from the starting placement and are not worked out again here while the
  // optimiser moves it.
  job.bounds = cacheBounds(templateWidth(), templateHeight(), p);
  // The job points at locals of this call, so nothing may hold on to it afterwards. `current` is
  // both the start and the place where the refined state arrives.
  job.current = &current;
  job.previous = &before;
  job.optimizer = &optimizer;
  job.error = 0.0f;
  job.context = &scratch.get().context;
  optimizeInMode(frame, mode, job);
  // The refined state is taken over whatever the error is; a caller that wants to reject a result
  // must save and restore the placement itself. The scan image was warped with the old scales and
  // angle, hence the flag.
  takeState(current);
  scanImageStale = true;
  lastRefinement.iterations = optimizer.minimiser().iterations();
  lastRefinement.evaluations = optimizer.minimiser().nDerivs() + optimizer.minimiser().nEvals();
  return SearchResult{current.centreX, current.centreY, job.error};
}

float TrackingTemplate::refitAtPosition(int mode, const PackedImage& frame, ImagePoint position,
                                        int traceLevel, float k) {
  // Start and `previous` are the same position and translation is off, so the marker cannot slide
  // while its shape and gains are fitted. The weights grow with `k`: at 2 the scale and rotation
  // weights are 0.01 and the gain weight 0.02.
  OptimizerOptions o;
  o.scale = o.rotation = o.gains = true;
  o.translation = o.biases = false;
  o.scaleWeight = float(0.005 * double(k));
  o.rotationWeight = float(0.005 * double(k));
  o.translationWeight = 0.0f;
  o.gainWeight = float(0.01 * double(k));
  o.biasWeight = float(0.01 * double(k));
  return optimizePlacement(mode, frame, position, o, position, traceLevel).error;
}

SearchResult TrackingTemplate::track(int mode, const PackedImage& frame, const SearchRequest& request,
                                     int traceLevel) {
  const SearchResult coarse = coarseSearch(mode, frame, request);
  const float k = request.weight1;
  const float stiff = float(0.005 * double(k));
  // What follows is the penalty the present placement already carries, added to the coarse error
  // before the threshold is applied. A template that is far stretched or tinted thus needs a
  // better match to be refined.
  const float m = (gain[0] + gain[1] + gain[2]) / 3.0f;
  float p0 = boundPenalty(scaleX) + boundPenalty(scaleY);
  // Unequal scales cost a little unless the stiffness is zero: 1.2 against 1.0 adds 0.025 * 0.04 =
  // 0.001.
  if (stiff != 0.0f) p0 += 0.025f * square(scaleX - scaleY);
  p0 += boundPenalty(gain[0]) + boundPenalty(gain[1]) + boundPenalty(gain[2]);
  // Gains drifting apart cost more than gains moving together: 1.2, 1.0 and 0.8 have mean 1 and
  // add 0.1 * 0.08 = 0.008.
  p0 += 0.1f * (square(gain[0] - m) + square(gain[1] - m) + square(gain[2] - m));
  // Written as a negation so that a NaN error also stops here. A search that found nothing, with
  // its error of FLT_MAX, leaves this way too, and the placement stays as it was.
  if (!(coarse.error + p0 < request.weight2)) return coarse;

  OptimizerOptions o;
  o.scale = o.rotation = o.translation = o.gains = true;
  o.biases = false;
  o.scaleWeight = stiff;
  o.rotationWeight = stiff;
  // The pull weakens with the square of the radius: with `weight1` 1 and `weight2` 20, a radius of
  // 10 gives 0.2 and a radius of 20 gives 0.05.
  o.translationWeight = k * request.weight2 / (request.radius * request.radius);
  o.gainWeight = float(0.01 * double(k));
  o.biasWeight = float(0.01 * double(k));
  // A vanishing radius makes the pull towards the prediction infinite: the
  // position is then held where the coarse search put it.
  if (!std::isfinite(o.translationWeight)) {
    o.translation = false;
    o.translationWeight = 0.0f;
  }
  // Starts from the coarse match but is pulled towards the requested position, which is why the
  // two points are passed separately.
  SearchResult refined = optimizePlacement(mode, frame, ImagePoint{coarse.x, coarse.y}, o,
                                           ImagePoint{request.x, request.y}, traceLevel);
  // The pull towards the prediction moves the result by a share of the
  // prediction's error (a few hundredths of a pixel when the marker turns),
  // and the refinement may stop short of the minimum (a fifth of a pixel,
  // seen at 1920 x 1080). A second refinement from its result, of the
  // position alone and without the pull, ends at the match's own minimum;
  // the pull has already kept the match from wandering to a neighbour.
  if (o.translation && refined.error < request.weight2) {
    // The second refinement resets the counts, so the first ones are set aside and added
    // afterwards.
    const RefinementStats first = lastRefinement;
    OptimizerOptions position;
    position.translation = true;
    const ImagePoint at{refined.x, refined.y};
    const SearchResult polished = optimizePlacement(mode, frame, at, position, at, traceLevel);
    lastRefinement.iterations += first.iterations;
    lastRefinement.evaluations += first.evaluations;
    // A worse second result is discarded. It had only the position free, so no scale, angle or
    // gain has to be put back.
    if (polished.error <= refined.error) refined = polished;
  }
  return refined;
}

SearchResult TrackingTemplate::track(int mode, int width, int height, const uint32_t* pixels,
                                     const SearchRequest& request, int traceLevel) {
  // The borrowed view lives only for this call, as in the refitAtPosition overload below.
  const PackedImage frame = viewOf(width, height, pixels);
  return track(mode, frame, request, traceLevel);
}

float TrackingTemplate::refitAtPosition(int mode, int width, int height, const uint32_t* pixels,
                                        ImagePoint position, int traceLevel, float stiffness) {
  const PackedImage frame = viewOf(width, height, pixels);
  return refitAtPosition(mode, frame, position, traceLevel, stiffness);
}

// ---- Grab, adaptation and rendering ----

void TrackingTemplate::grab(const TemplateSettings& settings, const PackedImage& frame, ImagePoint position,
                            int width, int height, ImagePoint hotSpot) {
  // Set before the frame is read, so it holds even when the reading fails and the old images stay.
  matcher.hotSpot = hotSpot;
  const PlacementTransform p = placement(position, hotSpot);
  // Negative sizes count as zero. The margin added here becomes part of the stored reference.
  const ImageRect r = supportRect(ImageRect{0, width > 0 ? width : 0, 0, height > 0 ? height : 0});
  FrameView view;
  if (!readFrame(settings.mode, frame, p, r, view)) return;
  const BSplineSampler sampler(view.source, view.region, p);
  sampleGrid(sampler, r, matcher.reference);
  // The copy is the anchor that later adaptations are drawn back to; only a new grab, setMatcher
  // or clearMatcher changes it. The cache comes last, once the reference is complete.
  matcher.initial = matcher.reference;
  matcher.updateCache();
  // The hot spot recomputed through the inverse placement; one that cannot
  // be inverted keeps the hot spot as given.
  PlacementTransform inverse;
  if (p.inverse(inverse)) matcher.hotSpot = inverse.apply(position.x, position.y);
  scanImageStale = true;
}

void TrackingTemplate::refresh(const TemplateSettings& settings, const PackedImage& frame,
                               const ImageRect& rect, ImagePoint position, bool adaptFlag) {
  // When adapting, the rectangle is ignored: the samples are taken under the template's own size
  // and placement.
  if (adaptFlag) {
    adapt(settings, frame, position);
    scanImageStale = true;
    return;
  }
  // The hot spot is the position measured from the rectangle's corner and keeps its fraction:
  // position 100.3 with corner 92 gives 8.3.
  const ImagePoint hot{position.x - float(rect.x0), position.y - float(rect.y0)};
  // A mode outside 0..6 leaves the template as it is (the grab still keeps the hot spot).
  if (!isValidPreprocessingMode(settings.mode)) {
    grab(settings, frame, position, rect.width(), rect.height(), hot);
    return;
  }
  // The grab samples through the current placement, so without the reset the new template would
  // inherit the old scale, turn and colours.
  resetPlacement();
  grab(settings, frame, position, rect.width(), rect.height(), hot);
  scanImageStale = true;
}

void TrackingTemplate::refreshAt(const TemplateSettings& settings, const PackedImage& frame,
                                 ImagePoint position, bool adaptFlag) {
  const int size = settings.templateSize;
  const float half = float(size) * 0.5f;
  // Rounds the corner to the nearest pixel, for negative values too: size 16 at 100.3 gives
  // floor(92.8) = 92.
  const float fx = std::floor(position.x - half + 0.5f), fy = std::floor(position.y - half + 0.5f);
  // Positions far outside any frame have no rectangle to grab.
  if (!(std::fabs(fx) < 1e8f && std::fabs(fy) < 1e8f)) return;
  // NaN fails the comparison above as well, so these conversions stay within the range of int.
  const int x0 = int(fx), y0 = int(fy);
  refresh(settings, frame, ImageRect{x0, x0 + size, y0, y0 + size}, position, adaptFlag);
}

void TrackingTemplate::adaptAt(const TemplateSettings& settings, const PackedImage& frame,
                               ImagePoint position) {
  refreshAt(settings, frame, position, true);
}

void TrackingTemplate::refreshAround(const TemplateSettings& settings, const PackedImage& frame,
                                     ImagePoint position, bool adaptFlag) {
  if (adaptFlag) {
    adapt(settings, frame, position);
    return;
  }
  const int size = settings.templateSize;
  const float h = float(size / 2);
  // Size 16 at 100.3 gives floor(-91.8) + 100.3 = 8.3, so at scale 1 and angle 0 template pixels
  // fall on whole frame pixels. Unlike refreshAt, this path keeps the present scale, angle and
  // gains for the grab.
  const ImagePoint hot{std::floor(h - position.x + 0.5f) + position.x,
                       std::floor(h - position.y + 0.5f) + position.y};
  grab(settings, frame, position, size, size, hot);
}

// An invalid mode leaves `out` untouched; a missing template or an unreadable region empties it.
// Adaptation relies on the empty result to recognise a failure.
void TrackingTemplate::sampleAtPlacement(const TemplateSettings& settings, FloatImage& out,
                                         const PackedImage& frame, ImagePoint position) const {
  if (!isValidPreprocessingMode(settings.mode)) return;
  if (!hasTemplate()) {
    out.resize(0, 0);
    return;
  }
  const PlacementTransform p = placement(position, matcher.hotSpot);
  // Two pixels more on each side, so a 16 x 16 template gives 20 x 20 samples. The size must equal
  // that of the stored reference, or adapt will reject the sample.
  const ImageRect r{-2, templateWidth() + 2, -2, templateHeight() + 2};
  FrameView view;
  if (!readFrame(settings.mode, frame, p, r, view)) {
    out.resize(0, 0);
    return;
  }
  sampleGrid(BSplineSampler(view.source, view.region, p), r, out);
}

void TrackingTemplate::adapt(const TemplateSettings& settings, const PackedImage& frame,
                             ImagePoint position) {
  if (!isValidPreprocessingMode(settings.mode) || !hasTemplate()) return;
  const float a = settings.adaptiveFraction;
  FloatImage& ref = matcher.reference;
  const FloatImage& init = matcher.initial;
  // The blend and the pull pair pixels by index, which needs images of equal size.
  if (init.width != ref.width || init.height != ref.height) return;
  // At a fraction of 0 the frame's sample has no weight: only the pull
  // towards the first template is left, and the frame is not read.
  if (a == 0.0f) {
    // Works on the reference in place; the cache is rebuilt only if a value moved.
    if (pullTowardsInitial(ref)) matcher.updateCache();
    return;
  }
  FloatImage t;
  sampleAtPlacement(settings, t, frame, position);
  // A sample that could not be taken has another size, and the reference then stays as it is.
  if (t.width != ref.width || t.height != ref.height) return;
  const uint64_t n = t.pixelCount();
  for (uint64_t k = 0; k < n; ++k) {
    float* tp = &t.pixels[k].r;
    const float* rp = &ref.pixels[k].r;
    // At a fraction of 0.25, a reference of 100 and a sample of 120 give 120 - 20 * 0.75 = 105.
    // With a first template of 100 the pull below then makes it 104. The inner index walks the
    // four floats of a pixel starting at `r`.
    for (int c = 0; c < 4; ++c) tp[c] = tp[c] + (rp[c] - tp[c]) * (1.0f - a);
  }
  pullTowardsInitial(t);
  matcher.reference = t;
  matcher.updateCache();
}

// The caller must have checked that `t` and the first template have the same size; nothing here
// does.
bool TrackingTemplate::pullTowardsInitial(FloatImage& t) const {
  const FloatImage& init = matcher.initial;
  const uint64_t n = t.pixelCount();
  bool changed = false;
  for (uint64_t k = 0; k < n; ++k) {
    float* tp = &t.pixels[k].r;
    const float* ip = &init.pixels[k].r;
    for (int c = 0; c < 4; ++c) {
      // Repeated pulls shrink the gap without overshooting: 10, 8, 6.4 and so on.
      const float v = tp[c] + (ip[c] - tp[c]) * 0.2f;
      changed = changed || v != tp[c];
      tp[c] = v;
    }
  }
  return changed;
}

void TrackingTemplate::renderCurrent(int mode, ScanImage& out, const PackedImage& frame,
                                     ImagePoint position) const {
  if (!isValidPreprocessingMode(mode)) return;
  if (!hasTemplate()) {
    out.resize(0, 0);
    return;
  }
  const int w = templateWidth(), h = templateHeight();
  const PlacementTransform p = placement(position, matcher.hotSpot);
  FrameView view;
  // The bare template rectangle without the margin, since this image is for the template's own
  // pixels.
  if (!readFrame(mode, frame, p, ImageRect{0, w, 0, h}, view)) {
    out.resize(0, 0);
    return;
  }
  out.resize(w, h);
  out.originX = matcher.hotSpot.x;
  out.originY = matcher.hotSpot.y;
  const BSplineSampler sampler(view.source, view.region, p);
  for (int v = 0; out.pixels && v < h; ++v)
    for (int u = 0; u < w; ++u) {
      const FloatPixel s = sampler.sample(u, v);
      out.at(u, v) = packPixel(packFloatChannel(s.r), packFloatChannel(s.g), packFloatChannel(s.b),
                               packFloatChannel(s.a));
    }
}

// Scores a given placement without changing the template. It builds its own context instead of
// using the scratch one, which a const method cannot reach.
float TrackingTemplate::errorAt(int mode, const PackedImage& frame, const PlacementTransform& p) const {
  if (!isValidPreprocessingMode(mode)) return 0.0f;
  if (!hasTemplate()) return FLT_MAX;
  const ImageBounds box = p.boundingBox(ImageRect{0, templateWidth(), 0, templateHeight()});
  // The context of the box is the region's origin, the frame over the
  // region's support rectangle and the box relative to the origin.
  HiResMatchContext context;
  if (!context.build(frame, mode, box, &matcher.cache)) return FLT_MAX;
  return context.error(p);
}

// Takes over the images and hot spot but leaves scales, angle, gains and biases alone, so the new
// template is searched under the present placement.
void TrackingTemplate::setMatcher(const TemplateMatcher& other) {
  matcher.reference = other.reference;
  matcher.initial = other.initial;
  matcher.cache = other.cache;
  matcher.hotSpot = other.hotSpot;
  scanImageStale = true;
}

// The hot spot and the placement survive; only the images go.
void TrackingTemplate::clearMatcher() {
  matcher.reference.resize(0, 0);
  matcher.initial.resize(0, 0);
  matcher.cache.resize(0, 0);
  scanImageStale = true;
}
