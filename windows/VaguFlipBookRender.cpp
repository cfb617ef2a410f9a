/*
 * Renders a range of frames into pages in memory through an offscreen buffer and keeps the render
 * button in step. A button press leads to runRender, which brackets renderFrames with the started
 * and finished callbacks. For each chosen frame, renderFrames draws with renderPasses and copies
 * the result into a page with readPage. All this runs inside the button's own call, so events are
 * pumped between frames; that is how a second press can raise stopRequest and end the loop.
 */
#include "windows/VaguFlipBookRender.h"

#include <GL/gl.h>
#include <Xm/Xm.h>

#include "drawing/VagAnim.h"
#include "drawing/VagMaterial.h"
#include "graphics/VgGLConfig.h"
#include "graphics/VgxContext.h"
#include "toolkit/VtExceptionHandler.h"
#include "windows/VaguFlipBookSceneHandler.h"

// Sub-pixel offsets, each within half a pixel of the centre, one per antialiasing pass. Their
// number is tied to the 0.125 weight in renderPasses.
const float VagwFlipBookDialog::kJitter[8][2] = {
    {-0.334818f, 0.435331f}, {0.286438f, -0.393495f}, {0.459462f, 0.141540f},  {-0.414498f, -0.192829f},
    {-0.183790f, 0.082102f}, {-0.079263f, -0.317383f}, {0.102254f, 0.299133f}, {0.164216f, -0.054399f}};

VagwFlipBookDialog::VagwFlipBookDialog() = default;

VagwFlipBookDialog::~VagwFlipBookDialog() { destroyOffscreen(); }

void VagwFlipBookDialog::ringBell() {
  ++bellCount;
  if (display) XBell(display, 100);
}

void VagwFlipBookDialog::resetZoom() { zoom = 1.0f; }

void VagwFlipBookDialog::processEvents() {
  // XtAppProcessEvent blocks when nothing is waiting, so the loop asks XtAppPending before each
  // call and returns once the queue is empty.
  if (!appContext) return;
  while (XtAppPending(appContext) & XtIMAll) XtAppProcessEvent(appContext, XtIMAll);
}

void VagwFlipBookDialog::updateRenderButton() {
  char text[96];
  bool mapped = true;
  if (rendering) {
    renderButtonLabel = "Stop\nRendering";
  } else if (loading) {
    renderButtonLabel = "Stop\nLoading";
  } else if (renderLast < 1) {
    renderButtonLabel = " ";
    mapped = false;
  } else {
    // Frames 1 to 24 give "1 - 24" on the second line; a render to disk adds "..." after it.
    snprintf(text, sizeof text, "%s%d - %d%s", renderToDisk ? "Render to Disk\n" : "Render\n", requestedFirst,
             renderLast, renderToDisk ? "..." : "");
    renderButtonLabel = text;
  }
  renderButtonMapped = mapped;
  // Label and mapped state are recorded even before the widget exists.
  if (!renderButton) return;
  XmString s = XmStringCreateLtoR(const_cast<char*>(renderButtonLabel.chars()), XmFONTLIST_DEFAULT_TAG);
  XtVaSetValues(renderButton, XmNlabelString, s, XmNmappedWhenManaged, mapped ? True : False, nullptr);
  // The label widget keeps its own copy of the string, so this one is freed here.
  XmStringFree(s);
}

void VagwFlipBookDialog::renderButtonPressed() {
  if (rendering || loading)
    stopRequest = 1;
  else
    startRender();
}

void VagwFlipBookDialog::startRender() {
  if (!sceneHandler || sceneHandler->frameCount(renderFirst, renderLast) == 0) {
    ringBell();
    return;
  }
  runRender(VtStr(), outputQuality, 60.0f);
}

void VagwFlipBookDialog::runRender(const VtStr& path, int quality, float rate) {
  (void)path;
  (void)quality;
  (void)rate;
  renderFirst = requestedFirst;
  stopRequest = 0;
  rendering = true;
  updateRenderButton();
  // Widened before multiplying, at four bytes a pixel: 40000 x 40000 needs 6400000000 bytes, which
  // 32 bits cannot hold.
  frameBytes = uint64_t(uint32_t(renderWidth)) * uint64_t(uint32_t(renderHeight)) * 4;
  frameCapacity = sceneHandler ? sceneHandler->frameCount(renderFirst, renderLast) : 0;
  if (renderStarted) renderStarted(this, clientData);
  renderFrames(renderFirst, renderLast);
  rendering = false;
  updateRenderButton();
  if (renderFinished) renderFinished(this, clientData);
  currentPage = firstPageIndex();
}

// ---- The offscreen buffer ----

void VagwFlipBookDialog::offscreenProjection(VgDrawingArea* area, void* data) {
  auto* self = static_cast<VagwFlipBookDialog*>(data);
  glViewport(0, 0, area->width, area->height);
  glPixelZoom(self->zoom, self->zoom);
  if (self->config) self->config->loadProjection(area->width, area->height);
}

bool VagwFlipBookDialog::createOffscreen() {
  destroyOffscreen();
  if (!display) {
    VtReportError("No display for the flip book's offscreen buffer.");
    return false;
  }
  // Refuse a size the configuration cannot hold before asking for it, so a
  // too large render ends this render only.
  int count = 0;
  GLXFBConfig* configs = VgxChooseFBConfig(display, true, true, includeAlpha, &count);
  if (!configs || count <= 0) {
    // A list that came back empty but not null must still be freed before the second attempt
    // overwrites the pointer.
    if (configs) XFree(configs);
    configs = VgxChooseFBConfig(display, true, false, includeAlpha, &count);
  }
  if (configs && count > 0) {
    // A limit that stays 0 counts as unknown and is not enforced.
    int maxW = 0, maxH = 0;
    glXGetFBConfigAttrib(display, configs[0], GLX_MAX_PBUFFER_WIDTH, &maxW);
    glXGetFBConfigAttrib(display, configs[0], GLX_MAX_PBUFFER_HEIGHT, &maxH);
    XFree(configs);
    if (renderWidth < 1 || renderHeight < 1 || (maxW > 0 && renderWidth > maxW) ||
        (maxH > 0 && renderHeight > maxH)) {
      VtReportError("The render size %d x %d does not fit in an offscreen buffer (at most %d x %d).", renderWidth,
                    renderHeight, maxW, maxH);
      return false;
    }
  } else if (configs) {
    XFree(configs);
  }
  // Also reached when no configuration was found; setUp then decides whether a buffer can be had.
  offscreen_.reset(new VgxPBuffer);
  offscreen_->setStencil(true);
  offscreen_->setAlpha(includeAlpha);
  offscreen_->projectionCallback = offscreenProjection;
  offscreen_->projectionData = this;
  if (!offscreen_->setUp(display, renderWidth, renderHeight, shareCell)) {
    offscreen_.reset();
    VtReportError("Unable to create an offscreen buffer of %d x %d for the flip book.", renderWidth, renderHeight);
    return false;
  }
  offscreen_->depthBuffer = true;
  // The scene's GL set-up must run while the new buffer's context is current, hence inside this
  // pair.
  offscreen_->beginDrawing();
  setUpOffscreenProjection();
  if (sceneHandler && sceneHandler->scene()) sceneHandler->scene()->initGLContext();
  offscreen_->endDrawing();
  return true;
}

void VagwFlipBookDialog::destroyOffscreen() {
  if (!offscreen_) return;
  offscreen_->release();
  offscreen_.reset();
}

void VagwFlipBookDialog::setUpOffscreenProjection() { offscreen_->setupProjection(); }

// ---- One image ----

void VagwFlipBookDialog::renderPasses(int frame, float time, int restoreFrame) {
  // Red is in the low byte: 0xFF8040 clears to red 64/255, green 128/255 and blue 1.
  const uint32_t c = renderBackground();
  offscreen_->backgroundColor = int(c);
  glClearColor((c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f, 0.0f);
  auto pass = [&]() {
    sceneHandler->setFrame(frame);
    sceneHandler->render(time);
    // Puts the scene back after every pass, so that events handled between images find it at the
    // frame the caller saved.
    if (restoreFrame != kNoRestore) sceneHandler->setFrame(restoreFrame);
  };
  if (!antialias) {
    pass();
    return;
  }
  glClearAccum(0, 0, 0, 0);
  glClear(GL_ACCUM_BUFFER_BIT);
  for (const auto& offset : kJitter) {
    if (config) {
      config->imageAAShift[0] = offset[0];
      config->imageAAShift[1] = offset[1];
    }
    // The shift takes effect only when the projection is loaded again, so this precedes each pass.
    setUpOffscreenProjection();
    pass();
    // Eight passes at 0.125 add up to 1, so GL_RETURN at 1.0 yields their average.
    glAccum(GL_ACCUM, 0.125f);
  }
  glAccum(GL_RETURN, 1.0f);
  if (config) config->imageAAShift[0] = config->imageAAShift[1] = 0;
}

bool VagwFlipBookDialog::readPage(int number, int position) {
  VagFramePage* page = newPage();
  page->frame = number;
  // The corners are inclusive: a width of 640 reads columns 0 to 639.
  if (!page->readPixels(0, 0, renderWidth - 1, renderHeight - 1)) {
    VtReportError("Unable to allocate page.");
    delete page;
    return false;
  }
  renderingPage = page;
  glFlush();
  if (!addPage(page, position)) {
    // Cleared before the delete, so that renderingPage never points at a freed page.
    renderingPage = nullptr;
    delete page;
    return false;
  }
  return true;
}

// ---- The sampled render into memory ----

bool VagwFlipBookDialog::renderFrames(int first, int last) {
  clearPages();
  resetZoom();
  if (!sceneHandler) return false;
  // The last frame that exists within the range, where both loops below stop: with frames 1, 3 and
  // 5 and a last of 4 it is 3.
  const int lastHas = sceneHandler->hasFrame(last) ? last : sceneHandler->previousFrame(last);
  if (!reserveFrameMemory(sceneHandler->frameCount(first, last), VtStr())) {
    clearPages();
    return false;
  }
  int count = 0;
  for (int a = first; a != -1;) {
    int n = 0;
    if (imageForFrame(a, &n)) ++count;
    if (a >= lastHas) break;
    a = sceneHandler->nextFrame(a);
  }
  pages.setCount(count, nullptr);
  stopRequest = 0;
  if (!createOffscreen()) {
    pages.clear();
    return false;
  }
  const int saved = sceneHandler->currentFrame();
  int made = 0;
  bool ok = true;
  for (int h = sceneHandler->hasFrame(first) ? first : sceneHandler->nextFrame(first); h != -1;) {
    processEvents();
    // Tested right after the events are pumped, so a press takes effect before the next image
    // starts. Stopping is not a failure: ok stays true.
    if (stopRequest == 1) break;
    int n = 0;
    if (imageForFrame(h, &n)) {
      offscreen_->beginDrawing();
      glEnable(GL_DEPTH_TEST);
      VagMaterial::endCurrent();
      if (beforeFrame) beforeFrame(this, clientData, h);
      renderPasses(h, float(h), saved);
      const bool read = readPage(n, made);
      // Ends drawing before the result is examined, so that a failed read leaves the context
      // released too.
      offscreen_->endDrawing();
      if (!read) {
        ok = false;
        break;
      }
      ++made;
      processEvents();
    }
    if (h >= lastHas) break;
    h = sceneHandler->nextFrame(h);
  }
  // Trims the slots reserved from the count: ten expected images stopped after four leave four
  // pages.
  pages.setCount(made, nullptr);
  renderingPage = nullptr;
  destroyOffscreen();
  return ok;
}
