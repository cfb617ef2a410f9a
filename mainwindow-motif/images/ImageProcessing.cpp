// The image operations of the main window: the Processing Operation applied
// before globs are found (also by Generate Raw Data), the Process button and
// the Process menu's filters on the current match buffer.
#include <cstdlib>

#include "mainwindow/images/GlobFinding.h"
#include "mainwindow/images/GlobTimers.h"
#include "mainwindow/images/ImageFilters.h"
#include "mainwindow-motif/MotifMainWindow.h"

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
  mw->findRuns();
  Transaction t;
  mw->postRedraw2DView(t);
}

void MotifMainWindow::Impl::expandImage() { applyMenuFilter(this, kExpand); }
void MotifMainWindow::Impl::enhanceImage() { applyMenuFilter(this, kEnhance); }
void MotifMainWindow::Impl::contrastImage() { applyMenuFilter(this, kContrast); }
void MotifMainWindow::Impl::blurImage() { applyMenuFilter(this, kBlur); }
void MotifMainWindow::Impl::improveImage() { applyMenuFilter(this, kImprove); }
