// The image operations of the main window: the Processing Operation applied
// before globs are found (also by Generate Raw Data), the Process button and
// the Process menu's filters on the current match buffer.
#include <cstdlib>

#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/GlobTimers.h"
#include "mainwindow/images/ImageFilters.h"
#include "mainwindow/motif/MotifMainWindow.h"

namespace {

// The first and last column of every row and the first and last row.
void zeroBorder(uint8_t* p, int width, int height) {
  // With a zero size, w - 1 or height - 1 below would index outside the buffer. A single row or
  // column is fine: the same cells are just cleared twice.
  if (width <= 0 || height <= 0) return;
  const size_t w = size_t(width);
  for (int i = 0; i < height; ++i) p[size_t(i) * w] = p[size_t(i) * w + w - 1] = 0;
  for (size_t j = 0; j < w; ++j) p[j] = p[size_t(height - 1) * w + j] = 0;
}

}  // namespace

// Operations 1 to 5 rebuild the match buffer from the set's image and find runs in it, 6 and 8
// replace the background image, and 7 changes both; other numbers do nothing. The show flag
// matters only for 1 to 5.
void MotifMainWindow::Impl::processImage(int operation, const IntensityLUT* lut, bool show) {
  CameraSet* set = cameraSets.current;
  if (!set || !set->image) return;
  const int width = set->imageBufferWidth, height = set->imageBufferHeight;
  GlobTimers& timers = GlobTimers::get();
  if (operation >= 1 && operation <= 5) {
    timers.charge("get background image");
    // Starts again from the image, so running an operation twice does not filter an already
    // filtered buffer.
    setMatchBuffer(set->image, width, height, lut);
    timers.charge("create matchbuf");
    if (!matchBuffer) return;
    // Keeps the spacing within 1 to 50, so a setting of 80 becomes 50. Only operation 4 uses it.
    const int k = clampGlobSize(globSize);
    switch (operation) {
      case 1:
        Enhance(matchBuffer, width, height);
        break;
      case 2:
        for (int n = 0; n < 3; ++n) Enhance(matchBuffer, width, height);
        break;
      case 3:
        Expand(matchBuffer, width, height);
        Enhance(matchBuffer, width, height);
        break;
      case 4:
        Enhance(matchBuffer, width, height);
        Improve(matchBuffer, width, height, k);
        break;
      // Operation 5 applies no filter: the runs come straight from the fresh match buffer.
      default:
        break;
    }
    findRuns();
    // After the runs, which still see the border cells.
    zeroBorder(matchBuffer, width, height);
    if (show) showMatchBuffer(matchBuffer);
    return;
  }
  if (operation == 6 || operation == 8) {
    VtDArray<uint32_t> result =
        operation == 6 ? Edges(set->image, width, height) : Corners(set->image, width, height);
    // The window keeps the pixels it is given, while result frees its storage at the end of this
    // block, hence the copy. An empty result still gets a one-element array.
    uint32_t* pixels = new uint32_t[result.count() > 0 ? result.count() : 1];
    for (int k = 0; k < result.count(); ++k) pixels[k] = result[k];
    _setBackgroundImage(pixels, width, height, imageKind, true, FrameImageTransform(), false);
    return;
  }
  if (operation == 7) {
    int w = 0, h = 0;
    uint32_t* pixels = _editableBackgroundImage(w, h);
    // Declared outside the if below because lut may point to it until Points has returned.
    IntensityLUT own;
    if (!lut) {
      static const VtDArray<unsigned long> kNone;
      // A camera index outside colorData falls back to a table built from two empty colour lists.
      const int c = set->currentCamera;
      if (c >= 0 && c < set->colorData.count())
        own.build(set->colorData[c].markerColors, set->colorData[c].backgroundColors);
      else
        own.build(kNone, kNone);
      lut = &own;
    }
    // Allocated with malloc because matchBuffer is released with free. The extra byte keeps the
    // request above zero for an empty image.
    uint8_t* points = static_cast<uint8_t*>(malloc(size_t(uint64_t(w) * uint64_t(h)) + 1));
    if (!points) return;
    Points(pixels, w, h, *lut, imageKind == 1, points);
    // The old buffer goes only after Points has filled the new one, so a failed allocation above
    // leaves it in place.
    free(matchBuffer);
    matchBuffer = points;
    Transaction t;
    postRedraw2DView(t);
  }
}

void MotifMainWindow::Impl::processCommand() {
  processImage(processingOperation, nullptr);
  setMatchModeToggle(true);
  Transaction t;
  postRedraw2DView(t);
}

namespace {

enum MenuFilter { kExpand, kEnhance, kContrast, kBlur, kImprove };

}  // namespace

// The Process menu: one filter on the current match buffer, shown with its
// runs; nothing without a match buffer.
static void applyMenuFilter(MotifMainWindow::Impl* mw, MenuFilter filter) {
  CameraSet* set = mw->cameraSets.current;
  if (!mw->matchBuffer || !set) return;
  const int width = set->imageBufferWidth, height = set->imageBufferHeight;
  // Filters the existing buffer in place without rebuilding it from the image, so repeated menu
  // commands add up: Enhance chosen twice sharpens the sharpened result.
  uint8_t* p = mw->matchBuffer;
  switch (filter) {
    case kExpand:
      Expand(p, width, height);
      break;
    case kEnhance:
      Enhance(p, width, height);
      break;
    case kContrast:
      Contrast(p, width, height, mw->globSize);
      break;
    case kBlur:
      Blur(p, width, height);
      break;
    case kImprove:
      Improve(p, width, height, mw->globSize);
      break;
  }
  mw->showMatchBuffer(mw->matchBuffer);
  // The filter changed the cells, so runs found earlier no longer match the buffer and are found
  // again before the redraw.
  mw->findRuns();
  Transaction t;
  mw->postRedraw2DView(t);
}

void MotifMainWindow::Impl::expandImage() { applyMenuFilter(this, kExpand); }
void MotifMainWindow::Impl::enhanceImage() { applyMenuFilter(this, kEnhance); }
void MotifMainWindow::Impl::contrastImage() { applyMenuFilter(this, kContrast); }
void MotifMainWindow::Impl::blurImage() { applyMenuFilter(this, kBlur); }
void MotifMainWindow::Impl::improveImage() { applyMenuFilter(this, kImprove); }
