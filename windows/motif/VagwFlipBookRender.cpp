/*
 * Turns a range of scene frames, or of resampled times, into images, either kept as pages in
 * memory or handed one at a time to a movie or to image files. A render checks its input, disables
 * the controls, opens the offscreen buffer, then per image positions the scene, draws it once or
 * in eight jittered passes, adds the text overlays and reads the pixels into a page. Events are
 * processed between images, so a press of the Stop button arrives as stopRequest, which the loops
 * poll. Failures travel as messages in the global exception chain, and loops that must notice them
 * compare it with a mark taken at the start.
 */
#include <GL/gl.h>
#include <Xm/Xm.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "animation/VagAnim.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLConfig.h"
#include "graphics/VgxContext.h"
#include "media/VgMovieWriter.h"
#include "media/VtAudioSamples.h"
#include "motion/VaFrame.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTimecode.h"
#include "toolkit/math/VtCoordSystem.h"
#include "widgets/VwExceptionDialog.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"
#include "windows/motif/VagwFlipBookDialog.h"

// Both components stay within half a pixel of the centre, and each column sums to practically
// zero, so the averaged image is smoothed without being shifted.
const float VagwFlipBookDialog::kJitter[8][2] = {
    {-0.334818f, 0.435331f}, {0.286438f, -0.393495f},  {0.459462f, 0.141540f}, {-0.414498f, -0.192829f},
    {-0.183790f, 0.082102f}, {-0.079263f, -0.317383f}, {0.102254f, 0.299133f}, {0.164216f, -0.054399f}};

// The count goes up even without a display, so a headless run can still tell that a render was
// refused.
void VagwFlipBookDialog::ringBell() {
  ++bellCount;
  if (display) XBell(display, 100);
}

// Called before the offscreen buffer is made, because offscreenProjection hands zoom to
// glPixelZoom and the images are made at size 1.
void VagwFlipBookDialog::resetZoom() {
  if (zoom != 1.0f) setZoom(1.0f);
  zoom = 1.0f;
}

// The view shows each image as it is made, so its window must be ready
// first; a dialog that is not shown has no window to wait for.
void VagwFlipBookDialog::waitForView() {
  if (!view.widget() || !appContext || !isShown()) return;
  // Gives up after 2000 rounds. A round with nothing pending sleeps one millisecond, so an idle
  // wait lasts roughly two seconds, while a round that handles an event does not sleep.
  for (int i = 0; i < 2000 && !view.normal.glInitialised; ++i) {
    XSync(XtDisplay(view.widget()), False);
    if (XtAppPending(appContext))
      XtAppProcessEvent(appContext, XtIMAll);
    else
      usleep(1000);
  }
}

// Drains the queue without blocking. A handler run from here may set stopRequest, so the loops
// test that flag right after calling this.
void VagwFlipBookDialog::processEvents() {
  if (!appContext) return;
  while (XtAppPending(appContext) & XtIMAll) XtAppProcessEvent(appContext, XtIMAll);
}

// The label and mapping are worked out first and kept in members, so they are right without a
// widget too. Rendering takes precedence over loading, and a last frame below 1 means there is no
// range to offer, which unmaps the button.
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
    // With a requested first frame of 1 and a last of 24 this gives "Render", a line break and "1
    // - 24", or "Render to Disk", a line break and "1 - 24..." when the output goes to disk.
    snprintf(text, sizeof text, "%s%d - %d%s", renderToDisk_ ? "Render to Disk\n" : "Render\n",
             requestedFirst, renderLast, renderToDisk_ ? "..." : "");
    renderButtonLabel = text;
  }
  renderButtonMapped = mapped;
  if (!renderButton) return;
  XmString s = XmStringCreateLtoR(const_cast<char*>(renderButtonLabel.chars()), XmFONTLIST_DEFAULT_TAG);
  XtVaSetValues(renderButton, XmNlabelString, s, XmNmappedWhenManaged, mapped ? True : False, nullptr);
  // The label widget keeps its own copy of the compound string, so this one must be freed here.
  XmStringFree(s);
}

// A second press during a render or load only raises a flag. The running loop is further up the
// call stack and leaves at its next test, so its own clean-up still runs.
void VagwFlipBookDialog::renderButtonPressed() {
  if (rendering || loading)
    stopRequest = 1;
  else
    startRender();
}

// Also catches a size that was never set, since both dimensions are -1 until then.
bool VagwFlipBookDialog::sizeUsable() {
  if (renderWidth >= 1 && renderHeight >= 1) return true;
  VtReportError("The render size %d x %d has no pixels; set one with Options > Render Size...", renderWidth,
                renderHeight);
  showErrors();
  return false;
}

void VagwFlipBookDialog::startRender() {
  // The chain is global, so messages left by earlier work are dropped first and what showErrors
  // presents later belongs to this render.
  VtGlobalExceptionHandler().clear();
  if (playing) stop();
  if (!sceneHandler || sceneHandler->frameCount(renderFirst, renderLast) == 0) {
    ringBell();
    return;
  }
  // Image files need a folder and a name pattern, so the dialog takes over. A movie has its own
  // route below, and only a render into memory continues in this method.
  if (renderToDisk_ && outputType_ != VAG_OUTPUT_QUICKTIME) {
    openSaveImagesDialog(true);
    return;
  }
  if (renderToDisk_) {
    startMovieRender();
    return;
  }
  if (!sizeUsable()) return;
  // The empty path and the rate matter only to renderMovie, which is not reached from here because
  // renderToDisk_ is off.
  runRender(VtStr(), outputQuality, 60.0f);
  showErrors();
}

void VagwFlipBookDialog::renderToFile(int type, const VtStr& path, int quality, float rate) {
  VtGlobalExceptionHandler().clear();
  // Must be set before runRender, which picks the movie branch by this flag. The type, quality and
  // disk setting stay in force afterwards, so the toggle is brought into line without
  // notification.
  renderToDisk_ = true;
  setOutputType(type);
  setOutputQuality(quality);
  if (renderToDiskToggle) setToggle(renderToDiskToggle, true, false);
  updateRenderButton();
  if (!sceneHandler || sceneHandler->frameCount(renderFirst, renderLast) == 0) {
    ringBell();
    return;
  }
  if (!sizeUsable()) return;
  runRender(path, quality, rate);
  showErrors();
}

void VagwFlipBookDialog::showErrors() {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  if (!chain.hasMessages()) return;
  // With a parent widget the messages go to a dialog; otherwise they are stored and the chain is
  // emptied below.
  if (parentWidget) {
    VwReportPendingError(parentWidget);
    return;
  }
  std::vector<std::string> texts;
  // The chain is walked from newest to oldest, so inserting each text at the front puts the batch
  // in the order in which things happened.
  for (const VtExceptionHandler::Entry* e = chain.newestEntry(); e; e = e->next())
    texts.insert(texts.begin(), e->message().chars());
  shownErrors.insert(shownErrors.end(), texts.begin(), texts.end());
  chain.clear();
}

// There is a single record, so after a sequence of image files it describes the last one written.
void VagwFlipBookDialog::recordOutput(const VtStr& path) {
  lastOutput_.path = path;
  lastOutput_.outputType = outputType_;
  lastOutput_.antialias = antialias_;
  lastOutput_.samplingMethod = VaguFlipBookFrameStore::samplingMethod;
}

// ---- Scripts around a render ----

void VagwFlipBookDialog::runScript(const VtStr& path) {
  const char* p = path.chars();
  struct stat st;
  // Existence is tested before permission so that each case gets its own message. posix_spawn
  // takes the path as it is, without a search through PATH.
  if (stat(p, &st) != 0) {
    VtReportError("Script \"%s\" does not exist.", p);
    return;
  }
  if (access(p, X_OK) != 0) {
    VtReportError("Script \"%s\" does not have execute permissions.", p);
    return;
  }
  char* argv[] = {const_cast<char*>(p), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, p, nullptr, nullptr, argv, environ) != 0) {
    VtReportError("Unable to execute script.");
    return;
  }
  int status = 0;
  // A signal can interrupt the wait. Without the retry the render would go on before the script
  // had finished, and the child would not be collected.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void VagwFlipBookDialog::runBracketScript(const char* name) {
  // No separator is added between the two parts, so the data directory has to end in a slash.
  runScript(VtStr((std::string(VtDataDir().chars()) + "scripts/" + name).c_str()));
}

// The variable's presence is what counts, not its value, and the scripts then bracket renders into
// memory as well as to disk.
void VagwFlipBookDialog::beginRender() {
  if (getenv("USE_FLIPBOOK_RENDER_TO_DISK_SCRIPTS")) {
    // The mark separates the script's own messages from older ones. The comparison has to come
    // before showErrors, which empties the chain.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    runBracketScript("fb_render_to_disk_begin");
    beginScriptRan = !VtErrorAddedSince(mark);
    showErrors();
  }
  rendering = true;
  updateRenderButton();
}

// The flag is cleared before renderFinished is called, so the callback already sees the dialog as
// idle. The end script runs only if the begin script started without a message, and clearing
// beginScriptRan keeps it from running twice for one begin.
void VagwFlipBookDialog::endRender() {
  rendering = false;
  updateRenderButton();
  if (renderFinished) renderFinished(this, clientData);
  if (getenv("USE_FLIPBOOK_RENDER_TO_DISK_SCRIPTS") && beginScriptRan) {
    runBracketScript("fb_render_to_disk_end");
    showErrors();
    beginScriptRan = false;
  }
}

// ---- The main render ----

void VagwFlipBookDialog::runRender(const VtStr& path, int quality, float rate) {
  // Starts each render from the frame the client asked for, whatever an earlier one left in
  // renderFirst.
  renderFirst = requestedFirst;
  anchorFrame = readAnchorFrame();
  setControlsSensitive(false);
  // The loops process events while they run, so a menu left active could change settings or start
  // other work in the middle of a render.
  if (menuBar()) XtSetSensitive(menuBar(), False);
  stopRequest = 0;
  beginRender();
  // Widening before multiplying keeps the product in 64 bits. 1920 x 1080 takes 8294400 bytes,
  // while 32768 x 32768 takes 4294967296, one more than 32 bits can hold.
  frameBytes = uint64_t(uint32_t(renderWidth)) * uint64_t(uint32_t(renderHeight)) * 4;
  if (renderToDisk_) {
    renderMovie(path, quality, rate);
  } else if (resampling()) {
    renderResampled(renderFirst, renderLast, anchorFrame);
  } else {
    // Capacity is set before renderStarted so that the callback can read it. The other two
    // branches call renderStarted themselves, once their own figures are known.
    frameCapacity = sceneHandler ? sceneHandler->frameCount(renderFirst, renderLast) : 0;
    if (renderStarted) renderStarted(this, clientData);
    renderFrames(renderFirst, renderLast);
  }
  endRender();
  if (menuBar()) XtSetSensitive(menuBar(), True);
  renderDone();
}

// One offscreen buffer and one page serve a render to disk: each image is
// read into the same page and handed to written (false stops the render),
// so the flip book holds the last one at the end. afterFrame follows every
// scene frame of a sampled render.
bool VagwFlipBookDialog::renderSingleImages(const std::function<bool(const VagFramePage&)>& written,
                                            const std::function<void(int frame)>& afterFrame) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Starts at the first frame that exists at or after renderFirst; -1 means there is none and
  // skips the frame loop.
  int b = sceneHandler->hasFrame(renderFirst) ? renderFirst : sceneHandler->nextFrame(renderFirst);
  clearPages();
  resetZoom();
  if (!openImages(1)) return false;
  bool ok = true;
  // Each sampled image puts the scene back to this frame, so a render does not move the client's
  // current frame.
  const int saved = sceneHandler->currentFrame();
  if (resampling()) {
    VtDArray<float> times;
    VtDArray<int> images;
    VtDArray<bool> valid;
    resampleTimes(renderFirst, renderLast, resampleHandler, times, images, valid);
    for (int i = 0; i < times.count(); ++i) {
      processEvents();
      if (stopRequest == 1) break;
      if (!valid[i]) continue;
      const float t = times[i];
      // The time is set here only to learn which scene frame it falls on, and finishTime follows
      // whether or not the image was made.
      resampleHandler->setTime(t);
      VagAnim* scene = resampleHandler->scene();
      const int frame = scene ? scene->frame() : 0;
      const bool made = renderOneImage(frame, images[i], t);
      resampleHandler->finishTime();
      if (!made || VtErrorAddedSince(mark)) {
        ok = false;
        break;
      }
      // Events are also processed after the pixels are read, so a stop may have come in meanwhile.
      // Testing again here keeps that last image from being written.
      if (stopRequest == 1) break;
      if (!written(*pages[0]) || VtErrorAddedSince(mark)) {
        ok = false;
        break;
      }
    }
    // Keeps the frame loop below from running after the resampled one.
    b = -1;
  }
  for (; b != -1 && b <= renderLast;) {
    processEvents();
    if (stopRequest == 1) break;
    int n = 0;
    // A frame that yields no image still reaches afterFrame, so a movie that skips frames does not
    // lose their sound.
    if (imageForFrame(b, &n)) {
      if (!renderImage(b, n, 0, saved) || VtErrorAddedSince(mark)) {
        ok = false;
        break;
      }
      if (stopRequest == 1) break;
      if (!written(*pages[0]) || VtErrorAddedSince(mark)) {
        ok = false;
        break;
      }
      showRenderedNumber(b);
      redrawViewNow();
    }
    if (afterFrame) afterFrame(b);
    if (b >= renderLast) break;
    b = sceneHandler->nextFrame(b);
  }
  closeImages();
  // A stop is not a failure: ok remains true, and the images already written stand.
  return ok;
}

bool VagwFlipBookDialog::renderMovie(const VtStr& path, int quality, float rate) {
  frameCapacity = 1;
  if (renderStarted) renderStarted(this, clientData);
  if (!sceneHandler) return false;
  // Taken before the writer is constructed, because the constructor's failures are detected
  // through the chain and must prevent the render.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  int channels = 0, sampleRate = 0, bytesPerSample = 0;
  sceneHandler->audioFormat(&channels, &sampleRate, &bytesPerSample);
  bool ok = false;
  {
    // The block ends the writer's life before the output is recorded, so the record is made only
    // once the file has been closed successfully.
    VgMovieWriter movie(path.chars(), renderWidth, renderHeight, quality, channels, rate, sampleRate,
                        bytesPerSample);
    if (!VtErrorAddedSince(mark))
      renderSingleImages([&](const VagFramePage& page) { return movie.writeFrame(page.pixels); },
                         [&](int frame) {
                           if (!movie.hasAudio()) return;
                           VtAudioSamples samples;
                           if (sceneHandler->audioForFrame(samples, frame)) movie.writeAudio(samples);
                         });
    // The final write and the rename happen here; their failures count.
    ok = movie.close() && !VtErrorAddedSince(mark);
  }
  if (ok) recordOutput(path);
  return ok;
}

// The counterpart of runRender for numbered files, with the same order of set-up and release. All
// refusals come before beginRender, so a refused call neither runs a script nor disables a
// control.
void VagwFlipBookDialog::runRenderToImages(const VtStr& dir, const VtStr& pattern, int startImage) {
  VtGlobalExceptionHandler().clear();
  if (playing) stop();
  if (!sceneHandler || sceneHandler->frameCount(renderFirst, renderLast) == 0) {
    ringBell();
    return;
  }
  if (!sizeUsable()) return;
  if (outputType_ == VAG_OUTPUT_QUICKTIME) {
    VtReportError("Images cannot be written one by one as a QuickTime movie; choose RGB, JPEG or PPM files.");
    showErrors();
    return;
  }
  renderFirst = requestedFirst;
  anchorFrame = readAnchorFrame();
  setControlsSensitive(false);
  if (menuBar()) XtSetSensitive(menuBar(), False);
  stopRequest = 0;
  beginRender();
  frameCapacity = 1;
  frameBytes = uint64_t(uint32_t(renderWidth)) * uint64_t(uint32_t(renderHeight)) * 4;
  if (renderStarted) renderStarted(this, clientData);
  // Counts only when positive: a start of 10 gives 10, 11, 12 for three images. At 0 or below it
  // stays put, and savePage uses each page's own number.
  int number = startImage;
  renderSingleImages(
      [&](const VagFramePage& page) {
        if (!savePage(page, dir, pattern, number)) return false;
        if (number > 0) ++number;
        return true;
      },
      nullptr);
  endRender();
  if (menuBar()) XtSetSensitive(menuBar(), True);
  renderDone();
  showErrors();
}

// The name is rebuilt after the file is written, by the same choice of number and pattern, so that
// the record matches the file. For example, number 0 with page.frame 17 gives 17, and number 5
// gives 5.
bool VagwFlipBookDialog::savePage(const VagFramePage& page, const VtStr& dir, const VtStr& pattern,
                                  int number) {
  const int n = number <= 0 ? page.frame : number;
  if (!VaguFlipBookFrameStore::savePage(page, dir, pattern, number, outputType_, outputQuality)) {
    showErrors();
    return false;
  }
  const VtStr name = pattern.isNull() || pattern.isEmpty() ? imageFileName(dir, n, outputType_)
                                                           : imageFileName(dir, pattern, n);
  recordOutput(name);
  return true;
}

// ---- The offscreen buffer ----

void VagwFlipBookDialog::offscreenProjection(VgDrawingArea* area, void* data) {
  auto* self = static_cast<VagwFlipBookDialog*>(data);
  glViewport(0, 0, area->width, area->height);
  glPixelZoom(self->zoom, self->zoom);
  if (self->config) self->config->loadProjection(area->width, area->height);
}

namespace {

// The list is made of name and value pairs ended by None, hence the step of two. When the name is
// missing, or the list is null, value is left alone, so the caller's default holds.
bool asksFor(const int* attributes, int name, int* value) {
  for (const int* a = attributes; a && *a != None; a += 2)
    if (a[0] == name) {
      *value = a[1];
      return true;
    }
  return false;
}

// On this Mesa a single-buffered pbuffer with an alpha channel draws with an
// image put the X server refuses (an asynchronous BadMatch, which the
// program's X error handler treats as fatal). With alpha, only double-buffered
// configurations are offered; the loops render and read the back buffer.
GLXFBConfig* chooseForFlipBook(Display* display, int screen, const int* attributes, int* count) {
  int alpha = 0, doubleBuffer = GLX_DONT_CARE;
  asksFor(attributes, GLX_DOUBLEBUFFER, &doubleBuffer);
  if (!asksFor(attributes, GLX_ALPHA_SIZE, &alpha) || alpha == 0)
    return glXChooseFBConfig(display, screen, attributes, count);
  *count = 0;
  // An explicit request for a single buffer cannot be combined with alpha here, so it gets no
  // configuration; true and "don't care" go on.
  if (doubleBuffer == False) return nullptr;
  int n = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &n);
  int kept = 0;
  // Compacts in place: kept never exceeds i, the order of preference is retained, and the caller
  // can still release the whole array with one XFree.
  for (int i = 0; i < n; ++i) {
    int db = 0;
    glXGetFBConfigAttrib(display, configs[i], GLX_DOUBLEBUFFER, &db);
    if (db) configs[kept++] = configs[i];
  }
  *count = kept;
  if (kept == 0 && configs) {
    XFree(configs);
    return nullptr;
  }
  return configs;
}

// The flip book's chooser for the length of one buffer's set-up.
struct FlipBookChooser {
  FlipBookChooser() { VgxSetChooseFBConfigFunc(chooseForFlipBook); }
  ~FlipBookChooser() { VgxSetChooseFBConfigFunc(nullptr); }
};

}  // namespace

bool VagwFlipBookDialog::createOffscreen() {
  destroyOffscreen();
  if (!display) {
    VtReportError("No display for the flip book's offscreen buffer.");
    return false;
  }
  FlipBookChooser chooser;
  // Refuse a size the configuration cannot hold before asking for it, so a
  // too large render ends this render only.
  int count = 0;
  GLXFBConfig* configs = VgxChooseFBConfig(display, true, true, includeAlpha(), &count);
  if (!configs || count <= 0) {
    if (configs) XFree(configs);
    // Asks again with the third argument off when the first request finds nothing. If this fails
    // too, the size check is skipped and setUp decides.
    configs = VgxChooseFBConfig(display, true, false, includeAlpha(), &count);
  }
  if (configs && count > 0) {
    int maxW = 0, maxH = 0;
    glXGetFBConfigAttrib(display, configs[0], GLX_MAX_PBUFFER_WIDTH, &maxW);
    glXGetFBConfigAttrib(display, configs[0], GLX_MAX_PBUFFER_HEIGHT, &maxH);
    XFree(configs);
    // A limit of 0 counts as unknown and is not applied. With limits of 4096 x 4096, a width of
    // 5000 is refused here with a message.
    if (renderWidth < 1 || renderHeight < 1 || (maxW > 0 && renderWidth > maxW) ||
        (maxH > 0 && renderHeight > maxH)) {
      VtReportError("The render size %d x %d does not fit in an offscreen buffer (at most %d x %d).",
                    renderWidth, renderHeight, maxW, maxH);
      return false;
    }
  } else if (configs) {
    XFree(configs);
  }
  // A buffer that fills an empty share cell must empty it again when it goes,
  // or the next render would share lists with a destroyed context.
  filledShareCell_ = shareCell && !*shareCell;
  offscreen_.reset(new VgxPBuffer);
  offscreen_->setStencil(true);
  offscreen_->setAlpha(includeAlpha());
  offscreen_->projectionCallback = offscreenProjection;
  offscreen_->projectionData = this;
  if (!offscreen_->setUp(display, renderWidth, renderHeight, shareCell)) {
    // A non-null offscreen_ means an open buffer to renderOneImage and destroyOffscreen, so a
    // failed one may not remain.
    offscreen_.reset();
    VtReportError("Unable to create an offscreen buffer of %d x %d for the flip book.", renderWidth,
                  renderHeight);
    return false;
  }
  offscreen_->depthBuffer = true;
  // The buffer's context has to be current for the projection and for the scene's GL set-up, which
  // therefore sit between beginDrawing and endDrawing.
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
  // The cell is emptied only if this buffer filled it. A context that was there before belongs to
  // someone else and stays.
  if (filledShareCell_ && shareCell) *shareCell = nullptr;
  filledShareCell_ = false;
}

void VagwFlipBookDialog::setUpOffscreenProjection() { offscreen_->setupProjection(); }

// ---- One image ----

void VagwFlipBookDialog::noteTimecodeFrames() {
  if (!showTimecodes) return;
  timecodeFrame1_ = timecodeAnim1 ? timecodeAnim1->frame() : -1;
  timecodeFrame2_ = timecodeAnim2 ? timecodeAnim2->frame() : -1;
}

// One pass, or with antialiasing eight jittered passes summed in the
// accumulation buffer with weight 1/8 each; between runs after every pass
// but the last.
void VagwFlipBookDialog::accumulate(const std::function<void()>& pass, const std::function<void()>& between) {
  const uint32_t c = renderBackground();
  offscreen_->backgroundColor = int(c);
  // The lowest byte is red: 0x00ff8040 clears to red 0x40, green 0x80 and blue 0xff. Clear alpha
  // is 0, so uncovered pixels are transparent in an image with alpha.
  glClearColor((c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f, 0.0f);
  if (!antialias_) {
    pass();
    return;
  }
  glClearAccum(0, 0, 0, 0);
  // GL_ACCUM adds to what is there, so the previous image's sum has to be removed first.
  glClear(GL_ACCUM_BUFFER_BIT);
  for (int i = 0; i < 8; ++i) {
    if (config) {
      config->imageAAShift[0] = kJitter[i][0];
      config->imageAAShift[1] = kJitter[i][1];
    }
    // The shift takes effect only when the projection is loaded again, so this must follow the
    // assignment and precede the pass.
    setUpOffscreenProjection();
    pass();
    glAccum(GL_ACCUM, 0.125f);
    // The caller ends the last pass itself, after any drawing it still needs. In the resampled
    // loop this gives 7 calls here and 1 there, matching eight calls of setTime.
    if (between && i < 7) between();
  }
  glAccum(GL_RETURN, 1.0f);
  // Later projections must not inherit the last pass's offset.
  if (config) config->imageAAShift[0] = config->imageAAShift[1] = 0;
}

void VagwFlipBookDialog::renderPasses(int frame, float time, int restoreFrame) {
  VagAnim* scene = hasCameraView ? sceneHandler->scene() : nullptr;
  VtCoordSystem remembered;
  // applyCameraView replaces the scene's transform in each pass, so the original is remembered
  // once, outside the passes. Without a camera view nothing is moved or restored.
  if (scene) scene->getTransform(remembered);
  accumulate(
      [&]() {
        sceneHandler->setFrame(frame);
        noteTimecodeFrames();
        if (hasCameraView) applyCameraView();
        sceneHandler->render(time);
        // INT32_MIN stands for "leave the scene where it is", which keeps -1 and other small
        // numbers from being mistaken for it.
        if (restoreFrame != kNoRestore) sceneHandler->setFrame(restoreFrame);
      },
      nullptr);
  // The camera view moves the scene for this image only.
  if (scene) scene->setTransform(remembered);
}

// The scene seen through the client's camera: the scene's transform
// becomes the inverse of the camera body's pose (with the camera's offset
// and the animation's place in the scene) at the animation's frame.
void VagwFlipBookDialog::applyCameraView() {
  VagAnim* anim = cameraView.anim;
  VagAnim* scene = sceneHandler ? sceneHandler->scene() : nullptr;
  if (!anim || !scene) return;
  // Relies on the pass having set the frame already; the camera pose is looked up for that frame.
  const int f = anim->frame();
  VtCoordSystem pose;
  if (cameraView.body && anim->hasMotionFrame(f) && anim->motionFrame(f) &&
      anim->bodyPoseTransform(pose, *cameraView.body, *anim->motionFrame(f))) {
    VtCoordSystem chain;
    VagAnim::chainTransform(scene, chain, anim);
    VtCoordSystem m = pose;
    m *= cameraView.offset;
    m *= chain;
    if (config && offscreen_) config->loadProjection(offscreen_->width, offscreen_->height);
    VtCoordSystem modelview;
    // Read after loadProjection, so that whatever modelview it leaves is part of the product.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    m *= modelview;
    // A rigid inverse is correct only for a rotation plus a translation, so scale or rounding
    // picked up in the products is removed first.
    m.orthonormalizeRotation();
    VtCoordSystem inverse;
    inverse.setRigidInverse(m);
    scene->setTransform(inverse);
    return;
  }
  // Without a camera pose at this frame the scene is drawn untransformed, with the scale reset and
  // the projection loaded again to match.
  scene->setTransform(VtCoordSystem::identity);
  if (config) config->scalingFactor = 1;
  if (offscreen_) setUpOffscreenProjection();
}

// The page belongs to this method until addPage accepts it, so both failure paths delete it.
// Pixels are read before it is added, so a page whose read failed never enters the store.
bool VagwFlipBookDialog::readPage(int number, int position) {
  VagFramePage* page = newPage();
  page->frame = number;
  // Corners are inclusive: a width of 640 reads columns 0 to 639.
  if (!page->readPixels(0, 0, renderWidth - 1, renderHeight - 1)) {
    VtReportError("Unable to allocate page.");
    delete page;
    return false;
  }
  renderingPage = page;
  glFlush();
  if (!addPage(page, position)) {
    renderingPage = nullptr;
    delete page;
    return false;
  }
  return true;
}

// ---- The sampled render into memory ----

// Frame memory for count images, the offscreen buffer and the scene's lists
// in its context: once per render.
bool VagwFlipBookDialog::openImages(int count) {
  if (!reserveFrameMemory(count, VtStr())) {
    clearPages();
    return false;
  }
  if (!createOffscreen()) {
    clearPages();
    return false;
  }
  return true;
}

// Releases the buffer but keeps the pages, which are the result of the render.
void VagwFlipBookDialog::closeImages() {
  renderingPage = nullptr;
  destroyOffscreen();
}

// Renders one image into the page at position; a page already there (the
// movie's single page) is read into again.
bool VagwFlipBookDialog::renderImage(int frame, int number, int position, int restoreFrame) {
  return renderImageWith(number, position, [&]() {
    if (beforeFrame) beforeFrame(this, clientData, frame);
    renderPasses(frame, float(frame), restoreFrame);
    // Drawn after the accumulated image has been returned, so the text is put down once and stays
    // sharp.
    drawOverlays();
  });
}

bool VagwFlipBookDialog::renderImageWith(int number, int position, const std::function<void()>& draw) {
  // The buffer stays current from the drawing through the read; the pixels come from it.
  offscreen_->beginDrawing();
  glEnable(GL_DEPTH_TEST);
  VagMaterial::endCurrent();
  draw();
  bool ok;
  if (position < pages.count() && pages[position]) {
    VagFramePage* page = pages[position];
    page->frame = number;
    ok = page->readPixels(0, 0, renderWidth - 1, renderHeight - 1);
    if (!ok) VtReportError("Unable to allocate page.");
    renderingPage = page;
    glFlush();
    // The reused page now carries another number, so the index is rebuilt with this position as
    // its sole entry.
    frameIndex.clear();
    frameIndex.append(position);
  } else {
    ok = readPage(number, position);
  }
  offscreen_->endDrawing();
  // Comes after endDrawing, since an event handler may draw the view in a context of its own.
  processEvents();
  return ok;
}

bool VagwFlipBookDialog::renderFrames(int first, int last) {
  clearPages();
  resetZoom();
  if (!sceneHandler) return false;
  // The last frame that exists within the range ends both loops. If 2, 4 and 8 exist in the range
  // 1 to 10, this is 8 and the render visits 2, 4 and 8.
  const int lastHas = sceneHandler->hasFrame(last) ? last : sceneHandler->previousFrame(last);
  setFrameScaleRange(first, last, first);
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
  // Slots are made up front as nulls and filled from position 0; made is the next one to fill.
  pages.setCount(count, nullptr);
  stopRequest = 0;
  if (!createOffscreen()) {
    clearPages();
    return false;
  }
  const int saved = sceneHandler->currentFrame();
  waitForView();
  int made = 0;
  bool ok = true;
  for (int h = sceneHandler->hasFrame(first) ? first : sceneHandler->nextFrame(first); h != -1;) {
    processEvents();
    if (stopRequest == 1) break;
    int n = 0;
    if (imageForFrame(h, &n)) {
      if (!renderImage(h, n, made, saved)) {
        ok = false;
        break;
      }
      ++made;
      showRenderedNumber(h);
      redrawViewNow();
    }
    if (h >= lastHas) break;
    h = sceneHandler->nextFrame(h);
  }
  // Drops the slots left empty by a stop or a failure: stopping after 3 of 10 images leaves 3
  // pages.
  pages.setCount(made, nullptr);
  closeImages();
  return ok;
}

// ---- Overlays burnt into the images ----

VtStr VagwFlipBookDialog::timecodeText(VagAnim* anim, int frame, bool dropFrame) {
  std::string text = "--:--:--:--";
  if (anim && anim->hasMotionFrame(frame)) {
    const VaFrame* f = anim->motionFrame(frame);
    if (f && f->hasTimecode("master")) text = VtTimecodeToStr(f->timecode("master"), false).chars();
  }
  // Index 8 is the third separator, so "01:02:03:04" becomes "01:02:03;04". The length test leaves
  // any other form alone, and the dashes change in the same way.
  if (dropFrame && text.size() == 11) text[8] = ';';
  return VtStr(text.c_str());
}

// Sets up a pixel-exact projection for text and must be paired with endPixelOverlay. The old font
// size is kept in one member, so the pairs cannot be nested.
void VagwFlipBookDialog::beginPixelOverlay() {
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
  // Raster colours would otherwise be lit or textured by what the scene left.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Text has to appear over the scene whatever depth values it left.
  glDepthFunc(GL_ALWAYS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The half-pixel margin puts whole coordinates on pixel centres: with a width of 640 the range
  // is -0.5 to 639.5.
  glOrtho(-0.5, renderWidth - 0.5, -0.5, renderHeight - 0.5, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  savedFontSize_ = VgFontSize();
  VgSetFontSize(1);
}

void VagwFlipBookDialog::endPixelOverlay() {
  VgSetFontSize(savedFontSize_);
  // The matrix mode is not among the saved attributes, so each stack is selected before its pop,
  // and modelview is left selected.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDepthFunc(GL_LESS);
  glPopAttrib();
}

void VagwFlipBookDialog::drawTimecode(VagAnim* anim, int frame, bool dropFrame, int line,
                                      const unsigned char colour[3]) {
  const VtStr text = timecodeText(anim, frame, dropFrame);
  beginPixelOverlay();
  // Two black copies, 2 and 1 pixels to the right and below, form a shadow that keeps the text
  // readable on a bright image. The raster position captures the current colour, so glColor has to
  // come before glRasterPos.
  glColor4ub(0, 0, 0, 255);
  glRasterPos2i(12, line + 8);
  VgDrawString(text.chars());
  glRasterPos2i(11, line + 9);
  VgDrawString(text.chars());
  glColor4ub(colour[0], colour[1], colour[2], 255);
  glRasterPos2i(10, line + 10);
  VgDrawString(text.chars());
  endPixelOverlay();
}

void VagwFlipBookDialog::drawTimecodes(VagAnim* anim1, int frame1, bool drop1, VagAnim* anim2, int frame2,
                                       bool drop2) {
  static const unsigned char cyan[3] = {0, 255, 255}, green[3] = {0, 255, 0};
  // The second animation is drawn only along with a first one.
  if (!anim1) return;
  if (!anim2) {
    drawTimecode(anim1, frame1, drop1, 0, cyan);
    return;
  }
  // Measures the line at size 1, the size the overlay uses, and puts the old size back. With a
  // height of 12 the first timecode sits at y 22, above the second at 10.
  const int saved = VgFontSize();
  VgSetFontSize(1);
  const int line = VgFontHeight();
  VgSetFontSize(saved);
  drawTimecode(anim1, frame1, drop1, line, cyan);
  drawTimecode(anim2, frame2, drop2, 0, green);
}

void VagwFlipBookDialog::drawCaption() {
  beginPixelOverlay();
  glColor4ub(0, 255, 255, 255);
  // Measured after beginPixelOverlay has chosen the font size. A height of 480 and a font height
  // of 12 give y 462, near the top left corner.
  glRasterPos2i(10, renderHeight - VgFontHeight() - 6);
  VgDrawString(caption.chars());
  endPixelOverlay();
}

void VagwFlipBookDialog::drawOverlays() {
  if (showTimecodes)
    drawTimecodes(timecodeAnim1, timecodeFrame1_, dropFrame1, timecodeAnim2, timecodeFrame2_, dropFrame2);
  if (showCaption && caption.length() > 0) drawCaption();
}

// ---- The resampled render into memory ----

bool VagwFlipBookDialog::resampling() const { return resampleHandler && sourceRate != targetRate; }

bool VagwFlipBookDialog::renderResampled(int first, int last, int anchor) {
  clearPages();
  resetZoom();
  anchorFrame = anchor;
  VtDArray<float> times;
  VtDArray<int> images;
  VtDArray<bool> valid;
  const int validCount = resampleTimes(first, last, resampleHandler, times, images, valid);
  int firstImage = 0, lastImage = 0;
  // Finds the first and last images that will really be made, for the ends of the frame scale;
  // both stay 0 when no time is valid.
  for (int i = 0, seen = 0; i < times.count(); ++i)
    if (valid[i]) {
      if (seen++ == 0) firstImage = images[i];
      lastImage = images[i];
    }
  setFrameScaleRange(firstImage, lastImage, firstImage);
  bool ok = openImages(validCount);
  // Called even when opening failed, because endRender calls renderFinished in any case and the
  // client should see both.
  if (renderStarted) renderStarted(this, clientData);
  if (!ok) return false;
  pages.setCount(validCount, nullptr);
  stopRequest = 0;
  waitForView();
  int made = 0;
  for (int i = 0; i < times.count(); ++i) {
    processEvents();
    if (stopRequest == 1) break;
    // Invalid times take no slot: position follows made, not i, so the pages have no gaps.
    if (!valid[i]) continue;
    const float t = times[i];
    const bool read = renderImageWith(images[i], made, [&]() {
      if (beforeTime) beforeTime(this, clientData, t);
      accumulate(
          [&]() {
            resampleHandler->setTime(t);
            noteTimecodeFrames();
            resampleHandler->render();
          },
          [&]() { resampleHandler->finishTime(); });
      // Timecodes are drawn while the handler still holds this time; the finishTime below then
      // closes the last pass.
      if (showTimecodes)
        drawTimecodes(timecodeAnim1, timecodeFrame1_, dropFrame1, timecodeAnim2, timecodeFrame2_, dropFrame2);
      resampleHandler->finishTime();
      if (showCaption && caption.length() > 0) drawCaption();
    });
    if (!read) {
      ok = false;
      break;
    }
    ++made;
    showRenderedNumber(images[i]);
    redrawViewNow();
  }
  pages.setCount(made, nullptr);
  closeImages();
  stopRequest = 0;
  return ok;
}

// One image into a flip book of one page. Inside a movie render the open
// buffer and its page are used again; otherwise both are made for it.
bool VagwFlipBookDialog::renderOneImage(int frame, int number, float time) {
  // An open buffer means a surrounding render owns it along with page 0, so nothing is cleared,
  // opened or closed here in that case.
  const bool own = !offscreen_;
  if (own) {
    clearPages();
    resetZoom();
    // The extra frame keeps the minimum below the maximum, as a Motif scale requires.
    setFrameScaleRange(frame, frame + 1, frame);
    if (!openImages(1)) return false;
  }
  const bool ok = renderImageWith(number, 0, [&]() {
    if (beforeFrame) beforeFrame(this, clientData, frame);
    accumulate(
        [&]() {
          sceneHandler->setFrame(frame);
          noteTimecodeFrames();
          sceneHandler->render(time);
        },
        nullptr);
    drawOverlays();
  });
  showRenderedNumber(frame);
  redrawViewNow();
  if (own) closeImages();
  // A failed single render leaves an empty flip book; inside a larger render the pages are left to
  // the caller.
  if (!ok && own) clearPages();
  return ok;
}
