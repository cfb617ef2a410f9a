/*
 * Forwards the window's public calls to its Impl, which holds the template, the current patch and
 * the match image made from the two. New images are copied and their views only marked dirty;
 * flushRedraws does the drawing later, so several changes cost one redraw per view. Whatever
 * changes the current image also rebuilds the match image and the error text. User edits go the
 * opposite way, from the toggle handler to the client.
 */
#include "windows/TrackingWindow.h"

#include <cstdio>
#include <cstring>

#include "tracking/ShapedImage.h"

namespace {

bool hasPixels(const PackedImage& image) { return image.pixels && image.pixelCount() > 0; }

// The buffer is kept when the size is unchanged; an image without pixels
// leaves the copy empty.
void copyImage(PackedImage& to, const PackedImage& from) {
  if (!hasPixels(from)) {
    to.resize(0, 0);
    return;
  }
  to.resize(from.width, from.height);
  std::memcpy(to.pixels, from.pixels, size_t(from.pixelCount()) * sizeof(uint32_t));
}

}  // namespace

// ---- TrackingWindow ----------------------------------------------------------------

TrackingWindow::~TrackingWindow() = default;

void TrackingWindow::show() { impl()->showWindow(); }
void TrackingWindow::hide() { impl()->hideWindow(); }
bool TrackingWindow::isShown() { return impl()->isWindowShown(); }
bool TrackingWindow::isCreated() { return impl()->isCreated(); }
void TrackingWindow::setClient(Client* client) { impl()->setClient(client); }

void TrackingWindow::showSettings(const TrackingSettingsView& view) {
  // Stored before the hook runs, so that logic reached from the hook already sees the new maximum;
  // updateMatchImage reads it the next time it runs.
  impl()->maxError = view.maxError;
  impl()->showSettings(view);
}

void TrackingWindow::setTemplateSize(int size) { impl()->setTemplateSize(size); }
void TrackingWindow::setTemplateControlsMapped(bool mapped) { impl()->setTemplateControlsMapped(mapped); }
void TrackingWindow::showAutoSetMode(int mode) { impl()->showAutoSetMode(mode); }

void TrackingWindow::setTemplate(const PackedImage& image, const VtPoint2D& hotSpot) {
  impl()->setTemplate(image, hotSpot);
}

void TrackingWindow::clearTemplate() { impl()->clearTemplate(); }
void TrackingWindow::setCurrentImage(const PackedImage& image) { impl()->setCurrentImage(image); }
void TrackingWindow::clearCurrentImage() { impl()->clearCurrentImage(); }
void TrackingWindow::flushRedraws() { impl()->flushRedraws(); }

// ---- TrackingWindow::Impl --------------------------------------------------------------

TrackingWindow::Impl::~Impl() = default;

void TrackingWindow::Impl::setClient(Client* c) {
  client = c;
  if (isWindowShown()) updateTemplateSizeControl();
}

void TrackingWindow::Impl::updateTemplateSizeControl() {
  // Without a client the size control is disabled and its last value is left alone.
  setTemplateSizeSensitive(client != nullptr);
  if (client) setTemplateSize(client->templateSize());
}

void TrackingWindow::Impl::flushRedraws() {
  // The flags stay set while the window is hidden, so the first flush after it is shown draws what
  // changed meanwhile.
  if (!isWindowShown()) return;
  if (currentDirty) {
    redrawCurrentView();
    currentDirty = false;
  }
  if (matchDirty) {
    redrawMatchView();
    matchDirty = false;
  }
  if (templateDirty) {
    redrawTemplateView();
    templateDirty = false;
  }
}

void TrackingWindow::Impl::updateErrorText() {
  // The error compares pixel by pixel and needs two images of equal size; otherwise the text is
  // blanked. An error of 0.25 shows as "0.25000".
  if (hasPixels(templateImage) && hasPixels(currentImage) && templateImage.width == currentImage.width &&
      templateImage.height == currentImage.height) {
    char text[64];
    std::snprintf(text, sizeof text, "%1.5f", double(templateMatchError(templateImage, currentImage)));
    setErrorText(text);
  } else {
    setErrorText("");
  }
}

void TrackingWindow::Impl::updateMatchImage() {
  // Without a maximum error there is nothing to scale the differences by.
  if (client && hasPixels(templateImage) && hasPixels(currentImage) && !maxError.isNull())
    matchImage.makeMatchImage(templateImage, currentImage, maxError.value());
  else
    matchImage.resize(0, 0);
  // Raised for an emptied match image too, so that the view drops the old picture.
  matchDirty = true;
}

void TrackingWindow::Impl::setCurrentImage(const PackedImage& image) {
  copyImage(currentImage, image);
  // The centre of the patch: 33 x 21 pixels give (16.5, 10.5), and an empty image gives (0, 0).
  currentHotSpot = VtPoint2D(float(currentImage.width) * 0.5f, float(currentImage.height) * 0.5f);
  currentDirty = true;
  updateMatchImage();
  updateErrorText();
}

void TrackingWindow::Impl::clearCurrentImage() {
  currentImage.resize(0, 0);
  currentHotSpot = VtPoint2D(0.0f, 0.0f);
  currentDirty = true;
  updateMatchImage();
  updateErrorText();
}

void TrackingWindow::Impl::setTemplate(const PackedImage& image, const VtPoint2D& hotSpot) {
  // The template is replaced first, so that clearCurrentImage rebuilds the match image and error
  // text against the new one. With no current patch both are already empty and need no update.
  copyImage(templateImage, image);
  templateHotSpot = hotSpot;
  templateDirty = true;
  // The current patch was cut for the old template.
  if (hasPixels(currentImage)) clearCurrentImage();
}

void TrackingWindow::Impl::clearTemplate() { setTemplate(PackedImage(), VtPoint2D(0.0f, 0.0f)); }

void TrackingWindow::Impl::showAutoSetMode(int mode) {
  setAutoSetToggle(0, mode == 1);
  setAutoSetToggle(1, mode == 0);
}

void TrackingWindow::Impl::autoSetToggleChanged(int which, bool on) {
  if (which != 0 && which != 1) return;
  if (on) {
    // 1 - which is the partner: pressing toggle 1 releases toggle 0 and sends false to the client.
    // The setter does not notify, so this handler is not entered again.
    setAutoSetToggle(1 - which, false);
    if (client) client->setAutoSetTemplate(which == 0);
  } else {
    // A pressed toggle stays pressed: one of the pair is always in.
    setAutoSetToggle(which, true);
  }
}
