/*
 * Models a frame ruler: it keeps the viewed range first to last, converts between frame numbers
 * and pixel columns, and turns pointer picks, pans and zooms into callbacks and range changes. The
 * drawables sit in one ordered list that updateFromSource refreshes and draw paints, later entries
 * over earlier ones. They use frame numbers as horizontal coordinates, so the projection has to be
 * renewed when the range changes. A drag is beginPan or beginZoom, then pan or zoom for each move,
 * then endPan or endZoom, and each move works from the range saved at the start.
 */
#include "graphics/VgFrameScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/VgGL.h"

namespace {

// The top byte is masked off because VgSetColor puts the alpha there itself.
void colour(int packed) { VgSetColor(uint32_t(packed) & 0xFFFFFF, 255); }

void line(float x0, float y0, float x1, float y1) {
  VgBeginLineStrip();
  VgVertex2f(x0, y0);
  VgVertex2f(x1, y1);
  VgEndLineStrip();
}

void quad(float x0, float y0, float x1, float y1) {
  VgBeginPolygon();
  VgVertex2f(x0, y1);
  VgVertex2f(x0, y0);
  VgVertex2f(x1, y0);
  VgVertex2f(x1, y1);
  VgEndPolygon();
}

struct Level {
  int step;
  float factor;
};
// Ordered from fine to coarse: taller ticks are painted over shorter ones, and the label search
// takes the first, finest step that fits.
const Level kLevels[5] = {{1, 0.25f}, {10, 0.5f}, {100, 0.75f}, {1000, 0.9f}, {10000, 1.0f}};

}  // namespace

// ---- Drawables ----

void VgFSExistingFramesDrawable::refresh(const VgFrameScaleSource& s) {
  ranges.clear();
  if (!s.isValid()) return;
  int a = s.firstFrame();
  const int b = s.lastFrame();
  const bool colours = s.hasFrameColors();
  // Runs are collected in a growing buffer and copied out at their count.
  std::vector<Range_t> runs;
  runs.reserve(10);
  // Each pass collects one run of consecutive frames with one colour. Existing frames 1, 2, 3, 7,
  // 8 of one colour give the runs 1 to 3 and 7 to 8, because nextFrame(3) is 7 and the gap of 4
  // ends the first run.
  for (int guard = 0; guard < 100000000; ++guard) {
    const int c = colours ? s.frameColor(a) : defaultColor;
    int f = a;
    while (f != b) {
      const int e = s.nextFrame(f);
      // A run ends at a gap, at a source that does not advance, or at a colour change.
      if (e - f > 1 || e <= f || (colours && s.frameColor(e) != c)) break;
      f = e;
    }
    runs.push_back(Range_t{a, f, c});
    if (f == b) break;
    const int next = s.nextFrame(f);
    if (next <= f) break;  // a source that does not move on ends the walk
    a = next;
  }
  ranges.setCount(int(runs.size()));
  for (size_t i = 0; i < runs.size(); ++i) ranges[int(i)] = runs[i];
}

void VgFSExistingFramesDrawable::draw(const VgFrameScale& scale) {
  const float h = float(scale.height);
  for (const Range_t& r : ranges) {
    colour(r.color);
    // A frame covers half a unit on either side of its number, so the run 1 to 3 fills 0.5 to 3.5
    // and a run starting at 4 would touch it without a gap.
    quad(r.first - 0.5f, -0.5f, r.last + 0.5f, h + 0.5f);
  }
}

void VgFSMarkedFramesDrawable::draw(const VgFrameScale& scale) {
  // Zero stands for a mark that is not set; both are needed before anything is drawn.
  if (firstMark == 0 || lastMark == 0) return;
  const float h = float(scale.height);
  colour(color);
  // Equal marks would give a polygon of no width, which fills no pixels, so a line is drawn
  // instead.
  if (firstMark == lastMark) {
    line(float(firstMark), h * 0.5f, float(firstMark), h);
    return;
  }
  VgBeginPolygon();
  VgVertex2f(float(firstMark), h);
  VgVertex2f(float(firstMark), h * 0.5f);
  VgVertex2f(float(lastMark), h * 0.5f);
  VgVertex2f(float(lastMark), h);
  VgEndPolygon();
}

void VgFSCurrentFrameDrawable::draw(const VgFrameScale& scale) {
  if (frame > scale.last) return;
  colour(color);
  line(float(frame), 0, float(frame), float(scale.height));
}

void VgFSTicksDrawable::draw(const VgFrameScale& scale) {
  const int first = scale.first, last = scale.last;
  const float h = float(scale.height);
  VgLineWidth(1);
  colour(color);
  // Computed in long long so that neither the difference nor the added 1 can overflow an int.
  const long long span = (long long)last - first + 1;
  for (const Level& l : kLevels) {
    // Steps that would give more than about 100 ticks are left out. With 500 frames in view, step
    // 1 is skipped and step 10 gives about 50 ticks.
    if (span / l.step > 100) continue;
    // The integer division starts at a multiple of the step: first 37 with step 10 starts at 30,
    // just left of the view.
    for (long long f = (long long)l.step * (first / l.step); f <= last; f += l.step)
      line(float(f), 0, float(f), l.factor * h);
  }
  if (!showLabels) return;
  int w = 0, ht = 0;
  scale.getSize(&w, &ht);
  if (w <= 0) return;
  const float framesPerPixel = float(span) / float(w);
  VgSetFontSize(0);
  std::string widest = std::to_string(last);
  for (char& c : widest) c = '9';
  while (widest.size() < 8) widest.push_back('9');
  // Half the room a label needs, in frames, measured on at least eight nines so that the spacing
  // does not change with the digits shown. An 80 pixel text with 500 frames over 1000 pixels gives
  // 84 * 0.5 * 0.5 = 21 frames, so step 10 is too dense and step 100 fits.
  const float half = (float(VgStringWidth(widest.c_str())) + 4) * 0.5f * framesPerPixel;
  for (const Level& l : kLevels) {
    if (span / l.step > 100) continue;
    const long long f0 = (long long)l.step * (first / l.step);
    if (f0 > last) return;
    bool dense = false;
    for (long long p = f0; p + l.step <= last; p += l.step)
      if (p + half >= (p + l.step) - half) {
        dense = true;
        break;
      }
    if (dense) continue;
    char text[24];
    for (long long f = f0; f <= last; f += l.step) {
      std::snprintf(text, sizeof text, "%lld", f);
      const int tws = VgStringWidth(text);
      const float px = scale.frameToPixel(float(f));
      // Centres the text on its tick in whole pixels: a tick at 100.2 and a width of 20 give 100 +
      // 3 - 12 - 1 = 90.
      const float left = std::floor(px + 0.5f) + 3 - std::floor(float((tws + 3) * 0.5f) + 0.5f) - 1;
      // Must come before the raster position, since GL captures the current colour when that is
      // set.
      colour(0xFFFFFF);
      VgRasterPos2f(scale.pixelToFrame(left), 1.0f);
      VgDrawString(text);
    }
    return;
  }
}

// ---- Scale ----

VgFrameScale::VgFrameScale() {
  // List order is paint order, so the current frame line ends up on top. The pointers go in as the
  // base class because the loops cast data() straight back to it.
  list_.append(static_cast<VgFrameScaleDrawable*>(&existingFrames));
  list_.append(static_cast<VgFrameScaleDrawable*>(&markedFrames));
  list_.append(static_cast<VgFrameScaleDrawable*>(&ticks));
  list_.append(static_cast<VgFrameScaleDrawable*>(&currentFrame));
}

VgFrameScale::~VgFrameScale() {
  while (list_.count() > 0) list_.removeAt(0);
}

// Without a before the drawable goes last and is painted on top. If before is not in the list,
// nothing is inserted.
void VgFrameScale::insertDrawable(VgFrameScaleDrawable* d, VgFrameScaleDrawable* before) {
  if (!before) {
    list_.append(d);
    return;
  }
  for (VtDLListCursor c(list_); !c.atEnd(); c.next())
    if (c.data() == before) {
      c.insertBefore(d);
      return;
    }
}

void VgFrameScale::removeDrawable(VgFrameScaleDrawable* d) {
  for (VtDLListCursor c(list_); !c.atEnd(); c.next())
    if (c.data() == d) {
      c.removeCurrent();
      return;
    }
}

void VgFrameScale::prepareDrawables() {
  for (VtDLListReadCursor c(list_); !c.atEnd(); c.next()) static_cast<VgFrameScaleDrawable*>(c.data())->prepare();
}

void VgFrameScale::updateFromSource(const VgFrameScaleSource& s) {
  // The range is taken over before the drawables refresh and the projection is renewed. The range
  // callback is not called on this path.
  if (followSource && (first != s.viewFirst() || last != s.viewLast())) {
    first = s.viewFirst();
    last = s.viewLast();
  }
  for (VtDLListReadCursor c(list_); !c.atEnd(); c.next()) static_cast<VgFrameScaleDrawable*>(c.data())->refresh(s);
  updateProjection();
}

void VgFrameScale::draw() {
  if (last == kFrameUnset) return;
  for (VtDLListReadCursor c(list_); !c.atEnd(); c.next()) static_cast<VgFrameScaleDrawable*>(c.data())->draw(*this);
}

void VgFrameScale::extendLimits() {
  if (!growLimits) return;
  minFrame = std::min(minFrame, first);
  maxFrame = std::max(maxFrame, last);
}

float VgFrameScale::pixelToFrame(float x) const {
  int w = 0, h = 0;
  getSize(&w, &h);
  // Pixel edges map to frame edges: with width 100 and range 1 to 10, x = -0.5 gives 0.5 and x =
  // 99.5 gives 10.5. The width must not be zero.
  const float t = (x + 0.5f) / (float(w - 0.5) + 0.5f);
  return float(last + 0.5) * t + float(first - 0.5) * (1 - t);
}

// The inverse of pixelToFrame. With width 100 and range 1 to 10, frame 1 lands at 4.5, the middle
// of pixels 0 to 9.
float VgFrameScale::frameToPixel(float f) const {
  int w = 0, h = 0;
  getSize(&w, &h);
  const float lo = float(first - 0.5), hi = float(last + 0.5);
  const float t = (f - lo) / (hi - lo);
  return float(w - 0.5) * t + (1 - t) * -0.5f;
}

int VgFrameScale::frameAtPixel(int x, bool clamp) const {
  const float f = pixelToFrame(float(x));
  const double v = std::trunc(double(f) + 0.5);
  // Far outside the range the value would not fit an int.
  int frame = v > 2147483647.0 ? 2147483647 : (v < -2147483647.0 ? -2147483647 : int(v));
  if (clamp) frame = std::min(last, std::max(first, frame));
  return frame;
}

// Only reports the clamped frame; storing it is left to the callback.
void VgFrameScale::pickFrame(int x) {
  if (frameCallback) frameCallback(this, frameAtPixel(x, true), clientData);
}
void VgFrameScale::pickFirstMark(int x) {
  if (firstMarkCallback) firstMarkCallback(this, frameAtPixel(x, true), clientData);
}
void VgFrameScale::pickLastMark(int x) {
  if (lastMarkCallback) lastMarkCallback(this, frameAtPixel(x, true), clientData);
}

void VgFrameScale::beginPan(int x) {
  dragX = x;
  dragFirst = first;
  dragLast = last;
}

void VgFrameScale::beginZoom(int x) { beginPan(x); }

void VgFrameScale::endPan() { dragFirst = dragLast = dragX = kFrameUnset; }
void VgFrameScale::endZoom() { endPan(); }

// The new range is stored before the callback runs, so the callback can read it. The always flag
// forces notification and redraw even when the range is the same.
void VgFrameScale::storeRange(int newFirst, int newLast, bool always) {
  const bool changed = newFirst != first || newLast != last;
  first = newFirst;
  last = newLast;
  if (!changed && !always) return;
  notifyRangeChanged();
  updateProjection();
  requestRedraw();
}

void VgFrameScale::pan(int x) {
  if (!changeAllowed()) return;
  // Left unclamped so that a drag can go on beyond the ruler's ends. Moving right lowers the
  // range: at width 100, dragging 11 to 20 from pixel 50 to 70 gives 16 - 18 = -2, so 9 to 18.
  int delta = frameAtPixel(dragX, false) - frameAtPixel(x, false);
  if (growLimits) {
    storeRange(dragFirst + delta, dragLast + delta, false);
    minFrame = std::min(minFrame, first);
    maxFrame = std::max(maxFrame, last);
    return;
  }
  if (minFrame == kFrameUnset) {
    // Without limits the view still may not start before frame 1.
    if (dragFirst + delta < 1) delta = 1 - dragFirst;
  } else {
    if (dragLast + delta > maxFrame) delta = maxFrame - dragLast;
    // Checked last, so the lower limit wins when the view is wider than the limits.
    if (dragFirst + delta < minFrame) delta = minFrame - dragFirst;
  }
  storeRange(dragFirst + delta, dragLast + delta, false);
}

void VgFrameScale::zoom(int x) {
  if (!changeAllowed()) return;
  // Each pixel to the right widens the range by 3 percent and each to the left narrows it; 24
  // pixels right roughly double it. The zoom is about the middle of the saved range, not the
  // pressed pixel.
  const double factor = std::pow(1.03, double(float(x - dragX)));
  const float span = float(float(dragLast + 1 - dragFirst) * factor);
  const int mid = (dragFirst + dragLast) / 2;
  float nf = -0.5f * span + float(mid);
  float nl;
  if (float(minFrame) > nf) {
    // At the lower limit the range is moved, not cut: limit 1 and span 20 give 1 to 20.
    nf = float(minFrame);
    nl = span + float(minFrame) - 1;
  } else {
    nl = nf + span;
  }
  int newFirst = int(std::trunc(double(nf) + 0.5));
  int newLast = int(std::trunc(double(nl) + 0.5));
  if (minFrame != kFrameUnset) {
    newFirst = std::min(maxFrame, std::max(minFrame, newFirst));
    newLast = std::min(maxFrame, std::max(minFrame, newLast));
  }
  storeRange(newFirst, newLast, true);
}

void VgFrameScale::notifyRangeChanged() {
  if (rangeCallback) rangeCallback(this, clientData);
}

bool VgFrameScale::changeAllowed() { return allowCallback ? allowCallback(this, clientData) : true; }

void VgRectSelectDrawable::draw(bool) {
  if (hidden) return;
  VgLineWidth(1);
  VgSetUnlitColor(0xFFFF00);  // cyan
  VgBeginLineLoop();
  VgVertex2f(x0, y0);
  VgVertex2f(x1, y0);
  VgVertex2f(x1, y1);
  VgVertex2f(x0, y1);
  VgEndLineLoop();
}
