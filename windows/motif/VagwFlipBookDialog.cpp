/*
 * Runs the flip book window: it builds the Motif menus, controls and view, and plays, loads and
 * saves the pages of the frame store it inherits from. Setters keep a value and touch its widget
 * if that exists, so settings can be made before the window is built. currentPage is the shared
 * position: the slider, the text field and the player move it, and drawView shows that page. Long
 * loops process events as they go; callbacks answer through stopRequest, and the rendering,
 * loading and playing flags hold off closing meanwhile.
 */
#include "windows/motif/VagwFlipBookDialog.h"

#include <GL/gl.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <strings.h>

#include <cmath>

#include "graphics/VgGL.h"
#include "graphics/VgxContext.h"
#include "media/VgMovieWriter.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtFrameFiles.h"
#include "toolkit/VtPath.h"
#include "widgets/VwArgList.h"
#include "widgets/VwExceptionDialog.h"
#include "widgets/VwMessageBox.h"
#include "widgets/VwResource.h"
#include "widgets/VwTextField.h"
#include "widgets/VwWidget.h"
#include "widgets/VwWorkingDialog.h"
#include "windows/motif/VagwFlipBookSizeDialog.h"

VagwFlipBookDialog::VagwFlipBookDialog() {
  config = &ownConfig_;
  // -1 means not chosen yet. readSizeResources replaces it when the contents are built.
  renderWidth = renderHeight = -1;
  VwPlayer::setRate(60);
  // The player calls the static function played with this pointer, and played enters playLoop.
  setPlayHook(played, this);
  flipBookDir = VtFlipbookDir();
  sceneHandler = &defaultSceneHandler_;
  VwDialogBase::setTitle("Flip Book");
  enableMenuBar();
  setResizable(true);
  setButtons(0);
}

VagwFlipBookDialog::~VagwFlipBookDialog() {
  if (playing) stop();
  destroyOffscreen();
  // The widgets go first: their callbacks point into the members.
  if (Widget d = VwDialogBase::dialogWidget()) XtDestroyWidget(d);
  // Created on first use by openSizeDialog, so it may still be null, which delete accepts.
  delete sizeDialog;
}

// ---- Client settings ----

void VagwFlipBookDialog::setBackfaceCulling(bool on) { view.normal.setBackfaceCulling(on); }

void VagwFlipBookDialog::setSceneHandlers(VaguFlipBookDialog_SceneHandler* scene,
                                          VaguFlipBookDialog_ResampleHandler* resample) {
  // Both are kept as plain pointers and the destructor does not delete them, so the caller has to
  // keep them alive while they are set here. The scene handler replaces the built-in default.
  sceneHandler = scene;
  resampleHandler = resample;
}

void VagwFlipBookDialog::setTimecodeAndCaption(VagAnim* anim, bool dropFrame, const VtStr& text) {
  timecodeAnim1 = anim;
  dropFrame1 = dropFrame;
  caption = text;
}

void VagwFlipBookDialog::setSecondTimecode(VagAnim* anim, bool dropFrame) {
  timecodeAnim2 = anim;
  dropFrame2 = dropFrame;
}

void VagwFlipBookDialog::setCameraView(const VagFlipBookCameraView& v) {
  cameraView = v;
  // A view without an animation counts as no camera view, so passing one switches the feature off.
  hasCameraView = v.anim != nullptr;
}

void VagwFlipBookDialog::setViewpointAspectSize(int width, int height) {
  viewpointAspectSize[0] = width;
  viewpointAspectSize[1] = height;
}

void VagwFlipBookDialog::setFilmPlateSize(int width, int height) {
  filmPlateSize[0] = width;
  filmPlateSize[1] = height;
}

void VagwFlipBookDialog::setRenderSize(int width, int height) {
  renderWidth = width;
  renderHeight = height;
  // Before the window exists the numbers alone are kept, and createWorkArea builds the view from
  // them.
  if (isCreated()) applyRenderSize();
}

void VagwFlipBookDialog::renderSize(int* width, int* height) const {
  if (width) *width = renderWidth;
  if (height) *height = renderHeight;
}

void VagwFlipBookDialog::setSamplingMethod(int method) {
  VaguFlipBookFrameStore::samplingMethod = method;
  // Has to return before setSampleRates, which aborts on a method that is not in the table.
  if (method == VAG_SAMPLE_UNSET) return;
  setSampleRates();
  if (!sampleOptionMenu) return;
  // The position in the table is also the position in the option menu, so the index found can be
  // handed straight to the menu.
  for (int k = 0; k < 12; ++k)
    if (kVagFlipBookSamplings[k].method == method) {
      VwSetOptionMenuIndex(sampleOptionMenu, k);
      break;
    }
  // The anchor frame matters to resampling, so its box is hidden for Every Frame.
  const bool resample = method != VAG_SAMPLE_EVERY;
  if (resampleOptionsFrame) VwSetMappedAndSensitive(resampleOptionsFrame, resample);
}

// With notify, Motif runs the toggle's value-changed callback for the change; without it just the
// mark changes. A null widget is skipped, so this can be called before the menus are built.
void VagwFlipBookDialog::setToggle(Widget toggle, bool on, bool notify) {
  if (toggle) XmToggleButtonSetState(toggle, on ? True : False, notify ? True : False);
}

void VagwFlipBookDialog::setLockFilmPlateScale(bool on) {
  lockFilmPlateScale_ = on;
  setToggle(lockFilmPlateScaleToggle, on, false);
  // The overscan item is usable while the lock is off, so it follows each change of the lock.
  updateOverscanSensitivity();
}

void VagwFlipBookDialog::setRenderOverscan(bool on) {
  renderOverscan_ = on;
  setToggle(renderOverscanToggle, on, false);
}

void VagwFlipBookDialog::setAntialias(bool on) {
  antialias_ = on;
  setToggle(antialiasToggle, on, false);
}

void VagwFlipBookDialog::setUseMainWindowHUD(bool on) {
  useMainWindowHUD_ = on;
  setToggle(useMWHUDToggle, on, false);
}

void VagwFlipBookDialog::setAnchorFrame(int frame) {
  anchorFrameValue_ = frame;
  if (anchorFrameText) VwSetTextFieldInt(anchorFrameText, frame);
}

bool VagwFlipBookDialog::includeAlpha() const {
  // Once the menu exists the toggle is the authority; the stored flag stands in for it before
  // that.
  if (includeAlphaToggle) return XmToggleButtonGetState(includeAlphaToggle);
  return includeAlpha_;
}

void VagwFlipBookDialog::frameMemory(uint64_t* bytes, int* capacity) const {
  if (bytes) *bytes = frameBytes;
  if (capacity) *capacity = frameCapacity;
}

void VagwFlipBookDialog::renderIntoFlipBook(bool alpha) {
  // Alpha goes with RGB output alone: outputToggled switches it off for the other types.
  if (alpha) setOutputType(VAG_OUTPUT_RGB);
  includeAlpha_ = alpha;
  // Notifies on purpose: a change of state runs includeAlphaChanged, which drops the pages made
  // under the other setting.
  setToggle(includeAlphaToggle, alpha, true);
  renderToDisk_ = false;
  setToggle(renderToDiskToggle, false, false);
  updateRenderButton();
  // Comes last, since the button acts on the output type, alpha and disk settings made above.
  renderButtonPressed();
}

void VagwFlipBookDialog::renderToImages(int type, const VtStr& directory, const VtStr& pattern,
                                        int startImage, int quality, bool alpha) {
  setRenderToDisk(true);
  setOutputType(type);
  // A quality of 0 or less keeps the one already in force.
  if (type == VAG_OUTPUT_JPEG && quality > 0) setOutputQuality(quality);
  // For the other types the alpha argument is ignored and the earlier setting stays.
  if (type == VAG_OUTPUT_RGB) {
    includeAlpha_ = alpha;
    setToggle(includeAlphaToggle, alpha, true);
  }
  runRenderToImages(directory, pattern, startImage);
}

bool VagwFlipBookDialog::windowGeometry(int* x, int* y, int* width, int* height) const {
  VwFrameGeometry g;
  // On false none of the four outputs has been written, so the caller's values are kept.
  if (!isShown() || !geometry(&g)) return false;
  if (x) *x = g.x;
  if (y) *y = g.y;
  if (width) *width = g.width;
  if (height) *height = g.height;
  return true;
}

// ---- Showing and hiding ----

void VagwFlipBookDialog::show() {
  // Runs before the window appears, so that it comes up with its controls disabled and its title
  // plain.
  reset();
  VwDialogBase::show();
  if (Widget d = VwDialogBase::dialogWidget()) {
    // Read after the base class has shown the window, when its widget is there to ask. A display
    // or parent widget that was set earlier is kept.
    appContext = XtWidgetToApplicationContext(d);
    if (!display) display = XtDisplay(d);
    if (!parentWidget) parentWidget = d;
  }
}

void VagwFlipBookDialog::hide() {
  VwDialogBase::hide();
  renderFirst = renderLast = -1;
  ownConfig_ = VgGLConfig();
  // Also unmaps the frame memory, so a hidden flip book holds no pixels and has to be rendered or
  // loaded again.
  clearPages();
  currentPage = -1;
}

bool VagwFlipBookDialog::closeAllowed() {
  // These three run loops that process events, so a close request can arrive in the middle of one.
  // Refusing it keeps the widgets and pages in place under the loop.
  if (rendering || loading || playing) {
    ringBell();
    return false;
  }
  // A value of 2 means closing and makes playLoop return at once. A value of 1 ends a save or a
  // load between two images.
  stopRequest = 2;
  return true;
}

void VagwFlipBookDialog::setTitle(const char* name) {
  if (!name) {
    VwDialogBase::setTitle("Flip Book");
    return;
  }
  VwDialogBase::setTitle((VtStr("Flip Book - ") + name).chars());
}

void VagwFlipBookDialog::reset() {
  setTitle(nullptr);
  updateRenderButton();
  setControlsSensitive(false);
  if (frameScale) XtSetSensitive(frameScale, False);
  if (saveAsButton) XtSetSensitive(saveAsButton, False);
  if (frameText) VwSetTextFieldString(frameText, "0");
  // Page 0 may not exist yet. currentFrame, showCurrentPage and drawView check the range before
  // they use it.
  currentPage = 0;
  if (zoom != 1.0f) setZoom(1.0f);
  if (zoomUpButton) XtSetSensitive(zoomUpButton, False);
  if (zoomDownButton) XtSetSensitive(zoomDownButton, False);
  updateOverscanSensitivity();
}

void VagwFlipBookDialog::setControlsSensitive(bool on) {
  if (frameText) XtSetSensitive(frameText, on);
  if (frameTextForm) XtSetSensitive(frameTextForm, on);
  if (controlsWidget()) XtSetSensitive(controlsWidget(), on);
  // The slider is switched off here but not on: renderDone enables it, and only when there is more
  // than one frame number to choose from.
  if (!on && frameScale) XtSetSensitive(frameScale, False);
}

void VagwFlipBookDialog::updateOverscanSensitivity() {
  // Usable when the lock item exists and is off. Without a lock item it stays insensitive too.
  if (renderOverscanToggle)
    XtSetSensitive(renderOverscanToggle, lockFilmPlateScaleToggle && !lockFilmPlateScale_ ? True : False);
}

void VagwFlipBookDialog::updateZoomItems() {
  // setZoom keeps the zoom from 1 to 3, so at either end the item that would leave the range is
  // switched off. Both limits are exact in a float, which makes the plain comparison work.
  if (zoomDownButton) XtSetSensitive(zoomDownButton, zoom != 1.0f);
  if (zoomUpButton) XtSetSensitive(zoomUpButton, zoom != 3.0f);
}

void VagwFlipBookDialog::setZoom(float value) {
  // A value outside 1 to 3 leaves the zoom as it is, yet the scrolled window below is still fitted
  // to the current zoom. At zoom 2 a 320 by 240 image gives a view of 640 by 480.
  if (value >= 1.0f && value <= 3.0f) {
    zoom = value;
    if (view.widget()) {
      XtVaSetValues(view.widget(), XmNwidth, Dimension(int(float(renderWidth) * zoom)), XmNheight,
                    Dimension(int(float(renderHeight) * zoom)), nullptr);
      if (view.normal.glInitialised) {
        view.normal.beginDrawing();
        // viewProjection sets the pixel zoom, so the projection is set up again before the redraw.
        view.normal.setupProjection();
        view.normal.endDrawing();
        view.normal.redrawNow();
      }
      // Again once the window has its new size.
      view.normal.requestRedraw();
    }
    updateZoomItems();
  }
  if (scrolledWindow)
    XtVaSetValues(scrolledWindow, XmNwidth, Dimension(int(float(renderWidth) * zoom) + kScrollMargin),
                  XmNheight, Dimension(int(float(renderHeight) * zoom) + kScrollMargin), nullptr);
}

void VagwFlipBookDialog::applyRenderSize() {
  // A new image size starts unzoomed, so the view is exactly as large as the image.
  zoom = 1.0f;
  // X does not accept a window without width or height, so an unset or zero size becomes 1.
  if (view.widget())
    XtVaSetValues(view.widget(), XmNwidth, Dimension(renderWidth > 0 ? renderWidth : 1), XmNheight,
                  Dimension(renderHeight > 0 ? renderHeight : 1), nullptr);
  updateZoomItems();
  if (scrolledWindow)
    XtVaSetValues(scrolledWindow, XmNwidth, Dimension(renderWidth + kScrollMargin), XmNheight,
                  Dimension(renderHeight + kScrollMargin), nullptr);
}

void VagwFlipBookDialog::setOutputType(int type) {
  outputType_ = type;
  // The toggles stand in the order of the types, type 1 at index 0, so exactly one is set for
  // types 1 to 4. They do not notify, or each one would call back into outputToggled.
  for (int i = 0; i < 4; ++i) setToggle(outputToggles[i], i + 1 == type, false);
}

void VagwFlipBookDialog::setOutputQuality(int quality) {
  outputQuality = quality;
  // Both movie dialogs get the value, so saving and rendering start from the same quality. The
  // slider is moved only where it has been built.
  for (SaveFileDialog* d : {&saveAsDialog, &renderDirDialog}) {
    d->quality = quality;
    if (d->qualityScale.form) d->qualityScale.setValue(float(quality));
  }
}

void VagwFlipBookDialog::setRenderToDisk(bool on) {
  renderToDisk_ = on;
  setToggle(renderToDiskToggle, on, false);
  updateRenderButton();
}

void VagwFlipBookDialog::setIncludeAlpha(bool on) {
  includeAlpha_ = on;
  setToggle(includeAlphaToggle, on, false);
}

void VagwFlipBookDialog::showCurrentPage() {
  if (!isShown()) return;
  // Leaves the controls alone when there is no page, so a cleared book keeps the text that reset
  // put there.
  if (currentPage < 0 || currentPage >= pages.count() || !pages[currentPage]) return;
  const int number = pages[currentPage]->frame;
  showRenderedNumber(number);
  // The client is told after the dialog's own controls show the new number.
  if (currentFrameChanged) currentFrameChanged(this, clientData, number);
}

void VagwFlipBookDialog::showRenderedNumber(int number) {
  if (frameScale) {
    int minimum = 0, maximum = 0;
    XtVaGetValues(frameScale, XmNminimum, &minimum, XmNmaximum, &maximum, nullptr);
    // The scale takes only values within its range, so a number outside it changes the text field
    // alone.
    if (number >= minimum && number <= maximum) XmScaleSetValue(frameScale, number);
  }
  if (frameText) {
    VwSetTextFieldInt(frameText, number);
    XmTextFieldSetInsertionPosition(frameText, XmTextFieldGetLastPosition(frameText));
  }
}

void VagwFlipBookDialog::setFrameScaleRange(int minimum, int maximum, int value) {
  if (!frameScale) return;
  // Motif requires the maximum to be above the minimum, so a book with the single image 5 gets the
  // range 5 to 6.
  if (maximum <= minimum) maximum = minimum + 1;
  // The value is brought into the range as well, since the scale would not accept one outside it.
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  XtVaSetValues(frameScale, XmNminimum, minimum, XmNmaximum, maximum, XmNvalue, value, nullptr);
}

void VagwFlipBookDialog::redrawViewNow() {
  if (view.normal.glInitialised) view.normal.redrawNow();
  processEvents();
}

// After a render: the first page becomes current and the controls follow
// what there is to play.
void VagwFlipBookDialog::renderDone() {
  int first = 0, last = 0;
  currentPage = firstPageIndex(&first);
  // Nothing was stored, for example after an early stop, so playing, zooming and saving are all
  // switched off.
  if (currentPage < 0) {
    setControlsSensitive(false);
    if (zoomUpButton) XtSetSensitive(zoomUpButton, False);
    if (zoomDownButton) XtSetSensitive(zoomDownButton, False);
    if (saveAsButton) XtSetSensitive(saveAsButton, False);
    return;
  }
  lastPageIndex(&last);
  if (view.normal.glInitialised) view.normal.redrawNow();
  setControlsSensitive(true);
  updateZoomItems();
  if (saveAsButton) XtSetSensitive(saveAsButton, True);
  // The ends are frame numbers, not array positions. frameScaleMoved relies on the minimum being
  // the first page's number.
  setFrameScaleRange(first, last, first);
  // A single page leaves nothing to drag to.
  if (frameScale) XtSetSensitive(frameScale, first < last);
  showRenderedNumber(first);
}

int VagwFlipBookDialog::readAnchorFrame() {
  if (!anchorFrameText) return anchorFrameValue_;
  int value = 0;
  // Text that is not a number is replaced by 1 in the field too, so what the user sees is what
  // gets used.
  if (!VwGetTextFieldInt(anchorFrameText, nullptr, &value, INT32_MIN, INT32_MAX)) {
    VwSetTextFieldString(anchorFrameText, "1");
    value = 1;
  }
  anchorFrameValue_ = value;
  return value;
}

// ---- The play manager's frame queries ----

int VagwFlipBookDialog::currentFrame() {
  if (currentPage < 0 || currentPage >= pages.count() || !pages[currentPage]) return -1;
  return pages[currentPage]->frame;
}

// Measures toward the side being played. A jump from image 1 to image 4 counts as three frame
// periods, so missing images do not speed up playback.
int VagwFlipBookDialog::stepLength() { return frameStepInterval(backward == 0); }

void VagwFlipBookDialog::setCurrentFrame(int frame) {
  const int index = pageNumbered(frame);
  // An unknown number leaves the current page in place. The call below still runs and sets the
  // slider and text back to the page really shown.
  if (index >= 0) currentPage = index;
  showCurrentPage();
}

// clearPages leaves currentPage at -1, the same value the query gives without pages, so a book in
// that state counts as being at its first and its last frame.
bool VagwFlipBookDialog::isFirstFrame() { return currentPage == firstPageIndex(); }

bool VagwFlipBookDialog::isLastFrame() { return currentPage == lastPageIndex(); }

void VagwFlipBookDialog::goFirstFrame() {
  const int index = firstPageIndex();
  // Already there, so the client gets no second report of the same frame.
  if (index == currentPage) return;
  currentPage = index;
  showCurrentPage();
}

void VagwFlipBookDialog::goLastFrame() {
  const int index = lastPageIndex();
  if (index == currentPage) return;
  currentPage = index;
  showCurrentPage();
}

// The player works with frame numbers and the store with array positions, so the position found is
// turned back into a number. With pages 1, 4 and 9, the frame after 5 is 9.
int VagwFlipBookDialog::nextFrame(int frame) {
  const int index = pageAbove(frame);
  return index < 0 ? -1 : pages[index]->frame;
}

int VagwFlipBookDialog::previousFrame(int frame) {
  const int index = pageBelow(frame);
  return index < 0 ? -1 : pages[index]->frame;
}

void VagwFlipBookDialog::frameChanged() {
  if (view.normal.glInitialised) view.normal.redrawNow();
  // Lets clicks and redraws through between two frames, including the one that stops playback.
  processEvents();
}

// ---- Playback ----

void VagwFlipBookDialog::played(VwPlayer*, void* dialog) {
  static_cast<VagwFlipBookDialog*>(dialog)->playLoop();
}

// Keeps control until `playing` turns false, so the end has to come from an event handled during
// the loop or from the player itself.
void VagwFlipBookDialog::playLoop() {
  if (!isShown() && playing) stop();
  // Cleared on entry, because a request left by an earlier close or save would otherwise end this
  // run.
  stopRequest = 0;
  while (playing) {
    // The window is closing, so the final update of the controls is skipped.
    if (stopRequest == 2) return;
    advance();
  }
  showCurrentPage();
}

// ---- The view ----

void VagwFlipBookDialog::viewInit(VgwGLWidget*, void*) {}

void VagwFlipBookDialog::viewProjection(VgDrawingArea* area, void* data) {
  auto* self = static_cast<VagwFlipBookDialog*>(data);
  // The zoom factor of image drawing is GL state of its own that the projection matrix does not
  // affect, so it is set separately.
  glPixelZoom(self->zoom, self->zoom);
  if (self->config) self->config->loadProjection(area->width, area->height);
}

void VagwFlipBookDialog::viewDraw(VgwGLWidget*, void* dialog) {
  static_cast<VagwFlipBookDialog*>(dialog)->drawView();
}

void VagwFlipBookDialog::drawView() {
  VgwGLWidget::Window& w = view.normal;
  VagFramePage* page = nullptr;
  // During a render the page being made is shown in place of the current one.
  if (rendering && renderingPage)
    page = renderingPage;
  else if (currentPage >= 0 && currentPage < pages.count())
    page = pages[currentPage];
  // The first draw only gives the window its background, unless a page is
  // there already: a render started as the view appears makes its first page
  // before the view's deferred first draw, and a clear then blanks the view
  // until the next draw.
  if (!viewReady) {
    viewReady = true;
    if (!page) {
      w.backgroundColor = int(backgroundColour);
      w.clear();
      return;
    }
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  // The background is chosen on each draw, so a changed render colour shows without rebuilding the
  // view.
  w.backgroundColor = int(renderBackground());
  w.clear();
  // Image pixels pass through the depth test like other fragments, so it is off while the page is
  // drawn over the checkerboard.
  glDisable(GL_DEPTH_TEST);
  // Blends by the page's alpha, so transparent parts let the checkerboard through.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (includeAlpha()) drawCheckerboard(w.width, w.height);
  // Set on each draw, because applyRenderSize can change the zoom without setting up the
  // projection again.
  glPixelZoom(zoom, zoom);
  if (page) page->draw();
  // Puts blending and depth testing back for whatever draws next in this context.
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnable(GL_DEPTH_TEST);
}

void VagwFlipBookDialog::drawCheckerboard(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  // Both matrices are saved here and restored at the end, so the page is drawn under the
  // projection that was in force before.
  glPushMatrix();
  glLoadIdentity();
  // The half-pixel shift puts whole coordinates on pixel centres. The vertices below subtract the
  // same half, so the squares end on pixel borders.
  glOrtho(-0.5, width - 0.5, -0.5, height - 0.5, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Squares grow with the zoom: 10 pixels at zoom 1, 15 at zoom 1.5 and 30 at zoom 3.
  const int s = int(std::floor(10.0f * zoom + 0.5f));
  // Rounds up so that a partly visible square is drawn too: a width of 325 with squares of 10
  // gives 33 columns. A size of 0 draws none and avoids dividing by zero.
  const int columns = s > 0 ? (width - 1 + s - 1) / s : 0;
  const int rows = s > 0 ? (height - 1 + s - 1) / s : 0;
  glBegin(GL_QUADS);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      // Neighbours differ in the parity of i + j, which alternates the two greys in both
      // directions.
      const float grey = (i + j) % 2 == 0 ? 0.4f : 152.0f / 255.0f;
      glColor4f(grey, grey, grey, 1.0f);
      const float x0 = float(i * s), x1 = float((i + 1) * s), y0 = float(j * s), y1 = float((j + 1) * s);
      glVertex2f(x0 - 0.5f, y0 - 0.5f);
      glVertex2f(x1 - 0.5f, y0 - 0.5f);
      glVertex2f(x1 - 0.5f, y1 - 0.5f);
      glVertex2f(x0 - 0.5f, y1 - 0.5f);
    }
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// ---- Option and control actions ----

void VagwFlipBookDialog::frameTextEntered() {
  int typed = 0;
  // Text that is not a number rings the bell and is replaced by the current frame, or by 0 when
  // there is none.
  if (!VwGetTextFieldInt(frameText, nullptr, &typed, INT32_MIN, INT32_MAX)) {
    ringBell();
    const int number = currentFrame();
    if (frameText) VwSetTextFieldInt(frameText, number < 0 ? 0 : number);
    return;
  }
  int first = 0, last = 0;
  const int firstIndex = firstPageIndex(&first);
  if (firstIndex < 0) return;
  lastPageIndex(&last);
  int index;
  // A number without a page moves to one that has it: with pages 1, 4 and 9, typing 0 gives 1,
  // typing 5 gives 9 and typing 12 gives 9.
  if (typed < first)
    index = firstIndex;
  else if (typed > last)
    index = lastPageIndex();
  else if ((index = pageNumbered(typed)) < 0)
    index = pageAbove(typed);
  if (index < 0) return;
  setCurrentFrame(pages[index]->frame);
  frameChanged();
}

void VagwFlipBookDialog::frameScaleMoved(int value) {
  int minimum = 0;
  if (frameScale) XtVaGetValues(frameScale, XmNminimum, &minimum, nullptr);
  // Turns the slider value into a slot of the frame index. With pages 1 and 4 the index is 0, 0,
  // 0, 1, so value 3 is slot 2 and shows page 1, the nearest before it. The subtraction is done in
  // 64 bits so that extreme values do not overflow.
  const int64_t slot = int64_t(value) - minimum;
  if (slot < 0 || slot >= frameIndex.count()) return;
  const int index = frameIndex[int(slot)];
  // The index can name a position whose page is not there, so the slot is tested before use.
  if (index < 0 || index >= pages.count() || !pages[index]) return;
  setCurrentFrame(pages[index]->frame);
  frameChanged();
}

void VagwFlipBookDialog::includeAlphaChanged(bool on) {
  includeAlpha_ = on;
  // The pages are dropped whenever the setting changes, so a new render or load is needed before
  // there is something to play.
  clearPages();
  reset();
  // reset leaves the slider's range alone, so it is put back to the last rendered range here.
  setFrameScaleRange(renderFirst, renderLast, renderFirst);
  view.normal.requestRedraw();
}

void VagwFlipBookDialog::outputToggled(int type) {
  // Sets all four marks again, so clicking the item that is already on does not leave the group
  // without a choice.
  setOutputType(type);
  if (type != VAG_OUTPUT_RGB) {
    includeAlpha_ = false;
    // Does not notify: the callback would drop the pages, and a change of file type should leave
    // them in place.
    setToggle(includeAlphaToggle, false, false);
  }
}

void VagwFlipBookDialog::sampleChosen(int button) {
  // The button number indexes the sampling table, so a number outside it is ignored.
  if (button < 0 || button >= 12) return;
  setSamplingMethod(kVagFlipBookSamplings[button].method);
}

// ---- Building the widgets ----

namespace {

// Builds one Xt callback for each member function named. The action is fixed at compile time,
// which leaves the client data free for the dialog pointer; it must be registered with a
// VagwFlipBookDialog.
template <void (VagwFlipBookDialog::*Action)()>
void call(Widget, XtPointer dialog, XtPointer) {
  (static_cast<VagwFlipBookDialog*>(dialog)->*Action)();
}

Widget pulldown(Widget menuBar, const char* menuName, const char* cascadeName, const char* title,
                char mnemonic) {
  // The menu is made first because the cascade button has to name it as its submenu. The caller
  // gets the menu, not the button, and adds items to it.
  Widget menu = XmCreatePulldownMenu(menuBar, const_cast<char*>(menuName), nullptr, 0);
  // Motif copies label strings, so this one need only last until the widget is made.
  VwXmStr label(title);
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(label.xmString()))
      .add(XmNsubMenuId, XtArgVal(menu))
      .add(XmNmnemonic, XtArgVal(KeySym(mnemonic)));
  XtManageChild(XmCreateCascadeButton(menuBar, const_cast<char*>(cascadeName), a.args(), a.count()));
  return menu;
}

Widget menuButton(Widget menu, const char* name, const char* label, char mnemonic, const char* accelerator,
                  const char* acceleratorText) {
  VwXmStr text(label), accel(acceleratorText ? acceleratorText : "");
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(text.xmString())).add(XmNshadowThickness, VwShadowThickness);
  if (mnemonic) a.add(XmNmnemonic, XtArgVal(KeySym(mnemonic)));
  // The accelerator is the key Motif listens for and the text is what the menu displays, so they
  // are added together. A null accelerator leaves out both, and a mnemonic of 0 is left out as
  // well.
  if (accelerator)
    a.add(XmNaccelerator, XtArgVal(accelerator)).add(XmNacceleratorText, XtArgVal(accel.xmString()));
  Widget w = XmCreatePushButton(menu, const_cast<char*>(name), a.args(), a.count());
  XtManageChild(w);
  return w;
}

void separator(Widget menu, const char* name) {
  XtManageChild(XmCreateSeparator(menu, const_cast<char*>(name), nullptr, 0));
}

// Returns the frame, which neighbouring frames attach to, and hands back the inner form, which
// takes the contents.
Widget titledFrame(Widget parent, const char* name, const char* titleName, const char* title,
                   const char* formName, VwArgList& frameArgs, Widget* form) {
  Widget frame = VwCreateManagedWidget(XmCreateFrame, parent, name, frameArgs);
  VwXmStr text(title);
  VwArgList t;
  t.add(XmNlabelString, XtArgVal(text.xmString())).add(XmNchildType, XmFRAME_TITLE_CHILD);
  VwCreateManagedWidget(XmCreateLabel, frame, titleName, t);
  VwArgList f;
  f.add(XmNchildType, XmFRAME_WORKAREA_CHILD);
  *form = VwCreateManagedWidget(XmCreateForm, frame, formName, f);
  return frame;
}

Widget label(Widget parent, const char* name, const char* text, VwArgList& a) {
  VwXmStr s(text);
  a.add(XmNlabelString, XtArgVal(s.xmString()));
  return VwCreateManagedWidget(XmCreateLabel, parent, name, a);
}

}  // namespace

Widget VagwFlipBookDialog::menuToggle(Widget menu, const char* name, const char* text, char mnemonic,
                                      bool on) {
  VwXmStr s(text);
  VwArgList a;
  a.add(XmNlabelString, XtArgVal(s.xmString()))
      .add(XmNshadowThickness, VwShadowThickness)
      .add(XmNvisibleWhenOff, True)
      .add(XmNset, on ? XmSET : XmUNSET);
  if (mnemonic) a.add(XmNmnemonic, XtArgVal(KeySym(mnemonic)));
  Widget w = XmCreateToggleButton(menu, const_cast<char*>(name), a.args(), a.count());
  XtManageChild(w);
  return w;
}

void VagwFlipBookDialog::readSizeResources(Widget w) {
  // A size set in full by the client before the window is built wins over the resources.
  if (renderWidth != -1 && renderHeight != -1) return;
  // The common size is read first so that the single sides can override it: a flipBookSize of 400
  // with a flipBookHeight of 300 gives 400 by 300.
  if (VwHasResource(w, "flipBookSize")) renderWidth = renderHeight = VwGetIntResource(w, "flipBookSize");
  if (VwHasResource(w, "flipBookWidth")) renderWidth = VwGetIntResource(w, "flipBookWidth");
  if (VwHasResource(w, "flipBookHeight")) renderHeight = VwGetIntResource(w, "flipBookHeight");
  // A side that is still unset falls back on its own, so giving just a width keeps the height of
  // 240.
  if (renderWidth == -1) renderWidth = 320;
  if (renderHeight == -1) renderHeight = 240;
}

void VagwFlipBookDialog::createContents(Widget childArea) {
  // Comes first because the work area takes its widths and heights from these sizes.
  readSizeResources(childArea);
  createMenus();
  createWorkArea(childArea);
  if (VwHasResource(childArea, "flipBookImageOutputQuality"))
    outputQuality = VwGetIntResource(childArea, "flipBookImageOutputQuality");
  // Needs the option menu and the resample box, so it follows createWorkArea.
  chooseSampling();
  setOutputType(outputType_);
  updateRenderButton();
}

void VagwFlipBookDialog::createMenus() {
  Widget bar = menuBar();
  if (!bar) return;
  Widget file = pulldown(bar, "filePulldown", "fileCascadeFlipBook", "File", 'F');
  XtAddCallback(menuButton(file, "openBtn", "Open...", 'O', "Ctrl<Key>O", "Ctrl+O"), XmNactivateCallback,
                call<&VagwFlipBookDialog::openFlipBook>, this);
  saveAsButton = menuButton(file, "saveAsBtn", "Save As...", 'A', "Ctrl<Key>A", "Ctrl+A");
  XtAddCallback(saveAsButton, XmNactivateCallback, call<&VagwFlipBookDialog::saveFlipBook>, this);
  separator(file, "fileSep");
  XtAddCallback(menuButton(file, "closeBtn", "Close", 'C', "Ctrl<Key>C", "Ctrl+C"), XmNactivateCallback,
                call<&VagwFlipBookDialog::close>, this);

  Widget options = pulldown(bar, "optionsPulldown", "optionsCascade", "Options", 'O');
  zoomDownButton = menuButton(options, "zoomDownBtn", "Zoom Down", 'D', "Ctrl<Key>D", "Ctrl+D");
  // The window opens at zoom 1, where there is nothing to zoom down to.
  XtSetSensitive(zoomDownButton, False);
  XtAddCallback(zoomDownButton, XmNactivateCallback, call<&VagwFlipBookDialog::zoomDown>, this);
  zoomUpButton = menuButton(options, "zoomDownBtn", "Zoom Up", 'U', "Ctrl<Key>U", "Ctrl+U");
  XtAddCallback(zoomUpButton, XmNactivateCallback, call<&VagwFlipBookDialog::zoomUp>, this);
  separator(options, "zoomSep");
  XtAddCallback(menuButton(options, "windowSizeBtn", "Render Size...", 'S', nullptr, nullptr),
                XmNactivateCallback, call<&VagwFlipBookDialog::openSizeDialog>, this);

  antialiasToggle = menuToggle(options, "antiAliasToggle", "Render Antialiased", 'A', antialias_);
  XtAddCallback(
      antialiasToggle, XmNvalueChangedCallback,
      [](Widget w, XtPointer d, XtPointer) {
        auto* self = static_cast<VagwFlipBookDialog*>(d);
        self->antialias_ = XmToggleButtonGetState(w);
      },
      this);
  includeAlphaToggle =
      menuToggle(options, "includeAlphaMaskToggle", "Infinite Depth Transparency", 'I', false);
  // The item is created off, and includeAlpha reads it from now on, so the stored flag has to
  // agree.
  includeAlpha_ = false;
  XtAddCallback(
      includeAlphaToggle, XmNvalueChangedCallback,
      [](Widget w, XtPointer d, XtPointer) {
        static_cast<VagwFlipBookDialog*>(d)->includeAlphaChanged(XmToggleButtonGetState(w));
      },
      this);
  // This item and the two after it appear only if the client has set the matching callback, so the
  // callbacks have to be set before the window is built.
  if (useMainWindowHUDChanged) {
    useMWHUDToggle =
        menuToggle(options, "useMWHUDToggle", "Use Main Window's Heads Up Display", 'W', useMainWindowHUD_);
    XtAddCallback(
        useMWHUDToggle, XmNvalueChangedCallback,
        [](Widget w, XtPointer d, XtPointer) {
          auto* self = static_cast<VagwFlipBookDialog*>(d);
          self->useMainWindowHUD_ = XmToggleButtonGetState(w);
          // Tested again at the click, since the client may have taken the callback away since the
          // menu was made.
          if (self->useMainWindowHUDChanged) self->useMainWindowHUDChanged(self, self->clientData);
        },
        this);
  }
  if (lockFilmPlateScaleChanged) {
    lockFilmPlateScaleToggle =
        menuToggle(options, "lockFilmPlateScaleToggle", "Lock Film Plate Scale", 'L', lockFilmPlateScale_);
    XtAddCallback(
        lockFilmPlateScaleToggle, XmNvalueChangedCallback,
        [](Widget w, XtPointer d, XtPointer) {
          auto* self = static_cast<VagwFlipBookDialog*>(d);
          self->lockFilmPlateScale_ = XmToggleButtonGetState(w);
          // The lock decides whether overscan can be chosen, so that item is updated before the
          // client hears of the change.
          self->updateOverscanSensitivity();
          if (self->lockFilmPlateScaleChanged) self->lockFilmPlateScaleChanged(self, self->clientData);
        },
        this);
  }
  if (renderOverscanChanged) {
    renderOverscanToggle =
        menuToggle(options, "renderOverscanAreaToggle", "Render Overscan Area", 'O', renderOverscan_);
    XtAddCallback(
        renderOverscanToggle, XmNvalueChangedCallback,
        [](Widget w, XtPointer d, XtPointer) {
          auto* self = static_cast<VagwFlipBookDialog*>(d);
          self->renderOverscan_ = XmToggleButtonGetState(w);
          if (self->renderOverscanChanged) self->renderOverscanChanged(self, self->clientData);
        },
        this);
    // The lock item has to exist before this call, or overscan would be left insensitive; that is
    // why it is built first.
    updateOverscanSensitivity();
  }
  separator(options, "sep2");
  renderToDiskToggle = menuToggle(options, "renderToDiskToggle", "Render To Disk", 'D', renderToDisk_);
  XtAddCallback(
      renderToDiskToggle, XmNvalueChangedCallback,
      [](Widget w, XtPointer d, XtPointer) {
        auto* self = static_cast<VagwFlipBookDialog*>(d);
        self->renderToDisk_ = XmToggleButtonGetState(w);
        // The render button's state depends on where the images go, so it is refreshed with the
        // toggle.
        self->updateRenderButton();
      },
      this);
  separator(options, "sep3");
  static const char* const names[4] = {"rgbToggle", "jpegToggle", "ppmToggle", "jpegToggle"};
  static const char* const labels[4] = {"Output RGB Files", "Output JPEG Files", "Output PPM Files",
                                        "Output Quicktime (MJPEG) File"};
  // A callback gets one pointer, which carries the dialog, so each output type has its own small
  // function with the number built in.
  static const XtCallbackProc toggled[4] = {
      [](Widget, XtPointer d, XtPointer) { static_cast<VagwFlipBookDialog*>(d)->outputToggled(1); },
      [](Widget, XtPointer d, XtPointer) { static_cast<VagwFlipBookDialog*>(d)->outputToggled(2); },
      [](Widget, XtPointer d, XtPointer) { static_cast<VagwFlipBookDialog*>(d)->outputToggled(3); },
      [](Widget, XtPointer d, XtPointer) { static_cast<VagwFlipBookDialog*>(d)->outputToggled(4); }};
  for (int i = 0; i < 4; ++i) {
    outputToggles[i] = menuToggle(options, names[i], labels[i], 0, outputType_ == i + 1);
    // This changes only the look to a radio button. setOutputType is what keeps a single item on.
    XtVaSetValues(outputToggles[i], XmNindicatorType, XmONE_OF_MANY, nullptr);
    XtAddCallback(outputToggles[i], XmNvalueChangedCallback, toggled[i], this);
  }
}

void VagwFlipBookDialog::createWorkArea(Widget childArea) {
  VwArgList leftArgs;
  leftArgs.attachFormOffset("LTB", 5);
  Widget left = VwCreateManagedWidget(XmCreateForm, childArea, "leftForm", leftArgs);

  // Render.
  Widget renderForm = nullptr;
  VwArgList rf;
  rf.attachForm("LRT");
  Widget renderFrame =
      titledFrame(left, "renderFrame", "renderFrameTitle", "Render", "renderForm", rf, &renderForm);
  {
    XmString buttons[12];
    // The labels come from the sampling table in its own order, which makes the button number
    // equal to the table index.
    for (int k = 0; k < 12; ++k) buttons[k] = VwCreateXmString(kVagFlipBookSamplings[k].label);
    VwXmStr sample("Sample");
    VwArgList m;
    m.add(XmNoptionLabel, XtArgVal(sample.xmString()))
        .add(XmNbuttonCount, 12)
        .add(XmNbuttons, XtArgVal(buttons))
        .add(XmNsimpleCallback, XtArgVal(static_cast<XtCallbackProc>([](Widget w, XtPointer, XtPointer call) {
               (void)call;
               // The menu's user data carries the dialog, and it is stored just after the menu is
               // created. A call before that finds null and does nothing.
               Widget menu = XtParent(w);
               XtPointer data = nullptr;
               XtVaGetValues(menu, XmNuserData, &data, nullptr);
               if (data) static_cast<VagwFlipBookDialog*>(data)->sampleChosen(VwOptionButtonIndex(XtName(w)));
             })))
        .attachFormOffset("LRT", 4);
    sampleOptionMenu = XmCreateSimpleOptionMenu(renderForm, const_cast<char*>("sampleOptionMenu"), m.args(),
                                                Cardinal(m.count()));
    // Motif has copied the labels into the buttons by now, so these can be freed.
    for (int k = 0; k < 12; ++k) VwFreeXmString(buttons[k]);
    Widget sub = nullptr;
    XtVaGetValues(sampleOptionMenu, XmNsubMenuId, &sub, nullptr);
    if (sub) XtVaSetValues(sub, XmNuserData, XtPointer(this), nullptr);
    XtManageChild(sampleOptionMenu);
    VwXmStr text(renderButtonLabel.chars());
    VwArgList b;
    b.add(XmNlabelString, XtArgVal(text.xmString()))
        .add(XmNrecomputeSize, False)
        .add(XmNshadowThickness, VwShadowThickness)
        .attachFormOffset("LRB", 4)
        .attachWidgetOffset("T", sampleOptionMenu, 4);
    renderButton = VwCreateManagedWidget(XmCreatePushButton, renderForm, "renderStopBtn", b);
    XtAddCallback(renderButton, XmNactivateCallback, call<&VagwFlipBookDialog::renderButtonPressed>, this);
  }

  // Playback.
  Widget playbackForm = nullptr;
  VwArgList pf;
  pf.attachForm("LR").attachWidgetOffset("T", renderFrame, 5);
  Widget playbackFrame =
      titledFrame(left, "playbackFrame", "playbackTitle", "Playback", "playbackForm", pf, &playbackForm);
  {
    VwArgList l;
    l.attachFormOffset("LTB", 4);
    Widget playbackLeft = VwCreateManagedWidget(XmCreateForm, playbackForm, "playbackLeftForm", l);
    VwArgList tf;
    tf.attachForm("LRT");
    frameTextForm = VwCreateManagedWidget(XmCreateForm, playbackLeft, "frameTextForm", tf);
    VwArgList fl;
    fl.attachForm("LTB");
    Widget frameLabel = label(frameTextForm, "frameLabel", "Image:", fl);
    VwArgList t;
    t.add(XmNcolumns, 5)
        .add(XmNmaxLength, 5)
        .add(XmNeditable, True)
        .attachWidget("L", frameLabel)
        .attachForm("TB");
    frameText = VwCreateManagedWidget(XmCreateTextField, frameTextForm, "frameText", t);
    XtAddCallback(frameText, XmNactivateCallback, call<&VagwFlipBookDialog::frameTextEntered>, this);
    VwArgList p;
    p.attachForm("LRB").attachWidgetOffset("T", frameTextForm, 5);
    VwPlayControls::create(playbackLeft, "player", p);
    manage();
    VwArgList s;
    s.add(XmNorientation, XmVERTICAL)
        .add(XmNprocessingDirection, XmMAX_ON_BOTTOM)
        .add(XmNshowValue, False)
        .add(XmNminimum, 0)
        .add(XmNmaximum, 1)
        .attachWidgetOffset("L", playbackLeft, 10)
        .attachFormOffset("TBR", 4);
    frameScale = VwCreateManagedWidget(XmCreateScale, playbackForm, "frameScale", s);
    XtSetSensitive(frameScale, False);
    // One handler serves both callbacks below, so the image follows the slider during a drag as
    // well as after it.
    XtCallbackProc moved = [](Widget, XtPointer d, XtPointer call) {
      static_cast<VagwFlipBookDialog*>(d)->frameScaleMoved(static_cast<XmScaleCallbackStruct*>(call)->value);
    };
    XtAddCallback(frameScale, XmNdragCallback, moved, this);
    XtAddCallback(frameScale, XmNvalueChangedCallback, moved, this);
  }

  // Resample options.
  Widget resampleForm = nullptr;
  VwArgList rs;
  rs.attachForm("LR").attachWidgetOffset("T", playbackFrame, 5);
  resampleOptionsFrame = titledFrame(left, "resampleOptionsFrame", "resampleOptionsTitle", "Resample Options",
                                     "resampleOptionsForm", rs, &resampleForm);
  {
    VwArgList a;
    a.attachFormOffset("LTB", 4);
    Widget anchorLabel = label(resampleForm, "anchorFrameLabel", "Anchor Frame:", a);
    VwArgList h;
    h.attachWidget("L", anchorLabel).attachFormOffset("TB", 4);
    Widget help = label(resampleForm, "anchorFrameLabel", "[?]", h);
    anchorFrameBubble.create(help, "anchorFrameHelpBubble");
    anchorFrameBubble.setText(
        "The scene frame that will be used as image frame 1. The\nanchor frame can be outside of the "
        "rendered "
        "frame range.\nImage frame 1 is never the result of interpolation.",
        true);
    VwArgList t;
    t.add(XmNcolumns, 6).add(XmNeditable, True).attachWidgetOffset("L", help, 4).attachFormOffset("TBR", 4);
    anchorFrameText = VwCreateManagedWidget(XmCreateTextField, resampleForm, "anchorFrameText", t);
    // Shows an anchor frame that was set before the field existed.
    VwSetTextFieldInt(anchorFrameText, anchorFrameValue_);
  }

  // The view.
  VwArgList sw;
  sw.add(XmNscrollingPolicy, XmAUTOMATIC)
      .add(XmNscrollBarDisplayPolicy, XmSTATIC)
      .add(XmNwidth, renderWidth + kScrollMargin)
      .add(XmNheight, renderHeight + kScrollMargin)
      .attachWidgetOffset("L", left, 10)
      .attachFormOffset("T", 5);
  scrolledWindow = VwCreateManagedWidget(XmCreateScrolledWindow, childArea, "scrolledWindow", sw);
  VwArgList area;
  area.add(XmNmarginWidth, 0).add(XmNmarginHeight, 0);
  scrolledArea = VwCreateManagedWidget(XmCreateForm, scrolledWindow, "scrolledArea", area);
  VwArgList v;
  v.add(XmNwidth, renderWidth > 0 ? renderWidth : 1).add(XmNheight, renderHeight > 0 ? renderHeight : 1);
  // The view does not clear by itself, since drawView picks the background and clears. Both
  // settings come before create, because a window's depth buffer is fixed with its visual.
  view.normal.clearEnabled = false;
  view.normal.depthBuffer = true;
  view.create(scrolledArea, "mdraw", v, shareCell);
  view.normal.setDrawCallback(viewDraw, this);
  view.normal.setInitCallback(viewInit, this);
  view.normal.projectionCallback = viewProjection;
  view.normal.projectionData = this;
  view.manage();
}

int VagwFlipBookDialog::defaultSamplingFromResource(Widget w) {
  // No resource means Every Frame, while a name that matches no entry gives unset. Case does not
  // matter, so sample60to24 selects 60 to 24.
  if (!VwHasResource(w, "flipBookSamplingMethod")) return VAG_SAMPLE_EVERY;
  const VtStr value = VwGetStrResourceCopy(w, "flipBookSamplingMethod");
  for (const VagFlipBookSampling& s : kVagFlipBookSamplings)
    if (strcasecmp(value.chars(), s.resourceValue) == 0) return s.method;
  return VAG_SAMPLE_UNSET;
}

void VagwFlipBookDialog::chooseSampling() {
  int method = VaguFlipBookFrameStore::samplingMethod;
  // A method set by the client wins; the resource is read only when there is none.
  if (method == VAG_SAMPLE_UNSET) method = defaultSamplingFromResource(sampleOptionMenu);
  // An unknown name leaves the method unset and the menu as built.
  const bool resample = method != VAG_SAMPLE_UNSET && method != VAG_SAMPLE_EVERY;
  VwSetMappedAndSensitive(resampleOptionsFrame, resample);
  // Skipped when unset, so the rates keep the values they had.
  if (method != VAG_SAMPLE_UNSET) setSamplingMethod(method);
}

// ---- The render-size dialog ----

void VagwFlipBookDialog::openSizeDialog() {
  // The dialog is built once and kept, but its fields are filled again on each opening, so they
  // show the size in force and not an earlier, abandoned edit.
  if (!sizeDialog) {
    sizeDialog = new VagwFlipBookDialog_SizeDialog;
    sizeDialog->clientData = this;
    sizeDialog->applyHook = applySize;
    sizeDialog->create(VwDialogBase::dialogWidget(), "sizeDialog");
  }
  sizeDialog->aspect = ownConfig_.aspectRatio;
  sizeDialog->width = renderWidth;
  sizeDialog->height = renderHeight;
  sizeDialog->filmPlateSize[0] = filmPlateSize[0];
  sizeDialog->filmPlateSize[1] = filmPlateSize[1];
  sizeDialog->pixelAspect = pixelAspect;
  sizeDialog->viewpointAspectSize[0] = viewpointAspectSize[0];
  sizeDialog->viewpointAspectSize[1] = viewpointAspectSize[1];
  sizeDialog->show();
}

bool VagwFlipBookDialog::applySize(VagwFlipBookDialog_SizeDialog* d, void* data) {
  auto* self = static_cast<VagwFlipBookDialog*>(data);
  int w = 0, h = 0;
  // Returns before a member is changed, so an unreadable size leaves the flip book as it was.
  if (!d->readSize(&w, &h, true)) return false;
  // For an unchanged size the window is just fitted again; the zoom is kept and the client is not
  // called.
  if (w == self->renderWidth && h == self->renderHeight) {
    if (self->scrolledWindow)
      XtVaSetValues(self->scrolledWindow, XmNwidth, Dimension(w + kScrollMargin), XmNheight,
                    Dimension(h + kScrollMargin), nullptr);
    return true;
  }
  self->renderWidth = w;
  self->renderHeight = h;
  // The view has the new size before the client is told, so the client can already work with it.
  self->applyRenderSize();
  if (self->renderSizeChanged) self->renderSizeChanged(self, self->clientData);
  return true;
}

// ---- Saving images ----

namespace {

const char* extensionOf(int outputType) {
  switch (outputType) {
    case VAG_OUTPUT_RGB:
      return "rgb";
    case VAG_OUTPUT_PPM:
      return "ppm";
    // JPEG takes this branch, as does the movie type, whose frames have no extension of their own
    // here.
    default:
      return "jpg";
  }
}

// Adds a slash only where one is missing, so file names can be appended directly: walk becomes
// walk/ and walk/ stays.
VtStr withSlash(const VtStr& dir) {
  const std::string d = dir.chars();
  return VtStr(!d.empty() && d.back() == '/' ? d.c_str() : (d + "/").c_str());
}

}  // namespace

void VagwFlipBookDialog::openSaveImagesDialog(bool renderMode) {
  const char* extension = extensionOf(outputType_);
  if (!saveImagesDialog.dialogWidget()) {
    saveImagesDialog.clientData = this;
    saveImagesDialog.create(VwDialogBase::dialogWidget(), "saveImagesAsDialog");
    // The pattern is set on first use alone. Later openings change just the extension, which keeps
    // a pattern the user typed.
    saveImagesDialog.setPattern("#", extension);
  } else {
    saveImagesDialog.setExtension(extension);
  }
  // One dialog serves both rendering and saving, so its action is chosen again on each opening.
  saveImagesDialog.okHook = renderMode ? renderImagesFromDialog : saveImagesFromDialog;
  saveImagesDialog.show();
}

void VagwFlipBookDialog::renderImagesFromDialog(VagwFlipBookSaveImgsDialog* d, void* data) {
  auto* self = static_cast<VagwFlipBookDialog*>(data);
  const VtStr dir = withSlash(d->directory());
  d->hide();
  // -1 asks for each image's own frame number; it is also used when the typed start number cannot
  // be read.
  int start = -1;
  if (d->renumber() && !d->startImage(&start)) start = -1;
  self->runRenderToImages(dir, d->pattern(), start);
}

void VagwFlipBookDialog::saveImagesFromDialog(VagwFlipBookSaveImgsDialog*, void* data) {
  static_cast<VagwFlipBookDialog*>(data)->saveImages();
}

void VagwFlipBookDialog::saveImages() {
  VagwFlipBookSaveImgsDialog& d = saveImagesDialog;
  d.hide();
  const VtStr dir = withSlash(d.directory());
  const VtStr pattern = d.pattern();
  int number = -1;
  if (d.renumber() && !d.startImage(&number)) number = -1;
  // Old messages go first, so the report at the end covers this save alone.
  VtGlobalExceptionHandler().clear();
  VwWorkingDialog progress;
  progress.message = "Saving image 9999...";
  progress.cancelLabel = "Stop";
  progress.clientData = this;
  // The Stop button just sets a flag. The loop sees it after processing events, so an image being
  // written is finished first.
  progress.cancelCallback = [](VwWorkingDialog*, void* data) {
    static_cast<VagwFlipBookDialog*>(data)->stopRequest = 1;
  };
  bool created = false;
  stopRequest = 0;
  for (int i = 0; i < pages.count(); ++i) {
    const VagFramePage* page = pages[i];
    if (!page) continue;
    // The progress window waits for the first page, so an empty book does not flash one up.
    if (!created && VwDialogBase::dialogWidget()) {
      progress.create(VwDialogBase::dialogWidget(), "saveAsWorkDialog");
      progress.hideHelpButton();
      progress.hideOkButton();
      progress.show();
      created = true;
    }
    char text[64];
    // Shows the number the file gets: starting at 10, pages 1, 4 and 9 are saved as 10, 11 and 12;
    // otherwise they keep 1, 4 and 9.
    snprintf(text, sizeof text, "Saving image %d...", number > 0 ? number : page->frame);
    if (created) progress.setMessage(text);
    processEvents();
    if (stopRequest == 1) break;
    // The first failure ends the save, and the files written before it stay on disk.
    if (!savePage(*page, dir, pattern, number)) break;
    if (number > 0) ++number;
  }
  stopRequest = 0;
  if (created) progress.hide();
  showErrors();
}

// Sets up a file dialog on first use and leaves it alone afterwards, so the user finds the last
// selection again. False means the flip book directory is missing, which flipBookDirectory has
// already reported.
template <class FileDialog>
bool VagwFlipBookDialog::fileDialogReady(FileDialog& dialog, const char* title, const char* name,
                                         VwDialog<VwFSDialog>::Hook okHook,
                                         VwFSDialog::OkCheckHook okCheckHook) {
  const VtStr dir = flipBookDirectory();
  if (dir.isNull() || dir.isEmpty()) return false;
  if (!dialog.isCreated()) {
    dialog.setTitle(title);
    dialog.setDirectory(dir, false);
    dialog.setFileName("*");
    dialog.VwDialog<VwFSDialog>::clientData = this;
    dialog.okHook = okHook;
    dialog.okCheckHook = okCheckHook;
    dialog.create(VwDialogBase::dialogWidget(), name);
  }
  return true;
}

void VagwFlipBookDialog::saveFlipBook() {
  // Images need a folder and a name pattern, while a movie is a single file, so the two go through
  // different dialogs.
  if (outputType_ != VAG_OUTPUT_QUICKTIME) {
    openSaveImagesDialog(false);
    return;
  }
  const auto saveSelected = [](VwFSDialog*, void* data) {
    static_cast<VagwFlipBookDialog*>(data)->saveSelected();
  };
  if (!fileDialogReady(saveAsDialog, "Save Flip Book As", "saveAsDialog", saveSelected)) return;
  saveAsDialog.showMovieOptions();
  saveAsDialog.show();
}

bool VagwFlipBookDialog::confirmOverwrite(Widget parent) {
  return VwAskQuestionDefaultLast(parent ? parent : VwDialogBase::dialogWidget(), "File exists, overwrite?",
                                  "Yes", "No") == 1;
}

bool VagwFlipBookDialog::checkOutputPath(const VtStr& path, Widget parent) {
  if (!parent) parent = VwDialogBase::dialogWidget();
  VtStr message;
  // The store's check works without a display, so the question to the user is passed in as a
  // function that puts up the box over the right window.
  const bool ok = VaguFlipBookFrameStore::checkOutputPath(
      path, outputType_, renderFirst, renderLast,
      [parent](const VtStr& question) {
        return VwAskQuestionDefaultLast(parent, question.chars(), "Yes", "No") == 1;
      },
      message);
  // A refusal without a reason is passed on without an error box.
  if (!ok && !message.isNull() && !message.isEmpty()) VwShowError(parent, message.chars());
  return ok;
}

void VagwFlipBookDialog::saveSelected() {
  const VtStr path = saveAsDialog.selectedPath();
  Widget parent = saveAsDialog.dialogWidget();
  // The file dialog is still open at each return up to the hide call below, so the user can pick
  // another path.
  if (!checkOutputPath(path, parent)) return;
  // An existing movie is not replaced unasked.
  if (VtFileExists(path.chars()) && !confirmOverwrite(parent)) return;
  const int first = firstPageIndex();
  if (first < 0) return;
  VtGlobalExceptionHandler().clear();
  // Remembers the newest entry, so that errors added from here on can be told from earlier ones.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  int channels = 0, sampleRate = 0, bytesPerSample = 0;
  // The three values start at 0, which stands for no audio if the handler leaves them alone.
  if (sceneHandler) sceneHandler->audioFormat(&channels, &sampleRate, &bytesPerSample);
  bool ok = false;
  {
    // The movie takes its size from the first page.
    VgMovieWriter movie(path.chars(), pages[first]->width(), pages[first]->height(),
                        saveAsDialog.currentQuality(), channels, saveAsDialog.frameRate, sampleRate,
                        bytesPerSample);
    // The constructor has no return value, so a file that could not be opened shows up as a new
    // error.
    if (VtErrorAddedSince(mark)) {
      showErrors();
      return;
    }
    saveAsDialog.hide();
    VwWorkingDialog progress;
    progress.message = "Saving image 9999...";
    progress.cancelLabel = "Stop";
    progress.clientData = this;
    progress.cancelCallback = [](VwWorkingDialog*, void* data) {
      static_cast<VagwFlipBookDialog*>(data)->stopRequest = 1;
    };
    bool created = false;
    stopRequest = 0;
    for (int i = 0; i < pages.count(); ++i) {
      if (!pages[i]) continue;
      if (!created && VwDialogBase::dialogWidget()) {
        progress.create(VwDialogBase::dialogWidget(), "saveAsWorkDialog");
        progress.hideHelpButton();
        progress.hideOkButton();
        progress.show();
        created = true;
      }
      char text[64];
      snprintf(text, sizeof text, "Saving image %d...", i + renderFirst);
      if (created) progress.setMessage(text);
      processEvents();
      if (stopRequest == 1) break;
      // Stop and a write error both leave the loop but still reach close. A stopped save therefore
      // yields a shorter movie, which counts as done if closing works; an error makes the result
      // false.
      if (!movie.writeFrame(pages[i]->pixels) || VtErrorAddedSince(mark)) break;
    }
    stopRequest = 0;
    if (created) progress.hide();
    // The final write and the rename happen at close; their failures count.
    ok = movie.close() && !VtErrorAddedSince(mark);
  }
  if (ok) recordOutput(path);
  showErrors();
}

// The Render button with a movie to make: the movie's path, rate and
// quality from the render-directory dialog.
void VagwFlipBookDialog::startMovieRender() {
  // Runs while the dialog is still up, so a path that is refused can be corrected there.
  const auto checkPath = [](VwFSDialog* d, void* data) {
    return static_cast<VagwFlipBookDialog*>(data)->checkOutputPath(d->selectedPath(), d->dialogWidget());
  };
  if (!fileDialogReady(renderDirDialog, "Save Flip Book As", "renderDirDialog", nullptr, checkPath)) return;
  VtStr path;
  // Declining the overwrite brings the dialog back, and cancelling it leaves without rendering.
  for (;;) {
    // Offers the target rate on each pass, for example 24 for 60 to 24, and replaces a rate typed
    // in the pass before.
    renderDirDialog.setFrameRate(float(targetRate));
    renderDirDialog.showMovieOptions();
    if (renderDirDialog.runModalAndHide() != VwDialogOk) return;
    path = renderDirDialog.selectedPath();
    if (!VtFileExists(path.chars()) || confirmOverwrite(nullptr)) break;
  }
  // Lets the windows repaint where the dialog stood before the long render starts.
  processEvents();
  if (!sizeUsable()) return;
  runRender(path, renderDirDialog.currentQuality(), renderDirDialog.frameRate);
  showErrors();
}

// ---- Opening a flip book ----

VtStr VagwFlipBookDialog::flipBookDirectory() {
  // Checked on each use, since the folder can be made or removed while the window is open. A null
  // string tells the caller that it is missing and that the user knows.
  if (VtIsDirectory(flipBookDir.chars())) return flipBookDir;
  VwShowError(VwDialogBase::dialogWidget(),
              (std::string("You first must create the directory \"") + flipBookDir.chars() + "\".").c_str());
  return VtStr();
}

void VagwFlipBookDialog::openFlipBook() {
  const auto openSelected = [](VwFSDialog*, void* data) {
    static_cast<VagwFlipBookDialog*>(data)->openSelected();
  };
  if (fileDialogReady(openDialog, "Open Flip Book", "openDialog", openSelected)) openDialog.show();
}

void VagwFlipBookDialog::openSelected() {
  const VtStr path = openDialog.selectedPath();
  Widget parent = openDialog.dialogWidget();
  if (!VtIsDirectory(path.chars())) {
    VwShowError(parent, "The selection must be a directory.");
    return;
  }
  VtDArray<VtStr> names;
  VtDArray<int> numbers;
  // The limits cover the whole int range, so files with negative numbers are found as well.
  if (VtFindFrameFiles(withSlash(path).chars(), "#.rgb", INT32_MIN, INT32_MAX, 1, &names, &numbers) <= 0) {
    VwShowError(parent, "There are no images of the form \"####.rgb\" in the selected directory.");
    return;
  }
  if (!rangeDialog.dialogWidget()) {
    rangeDialog.setTitle("Frame Range");
    rangeDialog.infoText = "Choose a range of frames\nto be loaded.";
    rangeDialog.clientData = this;
    rangeDialog.okHook = [](VwRangeDialogBase*, void* data) {
      static_cast<VagwFlipBookDialog*>(data)->loadSelectedRange();
    };
    rangeDialog.create(VwDialogBase::dialogWidget(), "rangeDialog");
  }
  rangeDialog.minimum = 1;
  // Takes the first and last entries as the ends of the range, which relies on the numbers being
  // in ascending order.
  rangeDialog.setRange(numbers[0], numbers[numbers.count() - 1]);
  rangeDialog.show();
}

void VagwFlipBookDialog::loadSelectedRange() {
  int first = 0, last = 0;
  if (!rangeDialog.firstValue(&first, true) || !rangeDialog.lastValue(&last, true)) return;
  const VtStr dir = withSlash(openDialog.selectedPath());
  // Just the two ends are checked here. Files missing in between are left to the loader, which
  // skips them and reports them.
  for (int n : {first, last}) {
    char plain[32], padded[32];
    // A file may be numbered with or without leading zeros, so frame 7 is looked for as 7.rgb and
    // as 0007.rgb.
    snprintf(plain, sizeof plain, "%d.rgb", n);
    snprintf(padded, sizeof padded, "%04d.rgb", n);
    if (VtFileExists((dir + plain).chars()) || VtFileExists((dir + padded).chars())) continue;
    char text[64];
    snprintf(text, sizeof text, "The file for frame %d does not exist.", n);
    // A folder the user may not enter hides its files without their being gone.
    const bool missing = VtFileIsMissing((dir + plain).chars()) && VtFileIsMissing((dir + padded).chars());
    VwShowError(rangeDialog.dialogWidget(),
                missing ? text : "Insufficient access to read file.  Check permissions.");
    // Both dialogs stay open, so the range can be corrected and tried again.
    return;
  }
  openDialog.hide();
  rangeDialog.hide();
  loadFlipBook(dir, first, last);
}

void VagwFlipBookDialog::loadFlipBook(const VtStr& dir, int first, int last) {
  if (playing) stop();
  VtGlobalExceptionHandler().clear();
  clearPages();
  setControlsSensitive(false);
  // The load processes events between files, so the menus are off to keep a second load or a save
  // from starting inside it.
  if (menuBar()) XtSetSensitive(menuBar(), False);
  setFrameScaleRange(first, last, first);
  // Makes closeAllowed refuse until the load is over.
  loading = true;
  stopRequest = 0;
  updateRenderButton();
  // Trailing slashes go first so that the base name is the folder's own: clips/walk/ gives walk. A
  // lone slash is kept.
  std::string folder = dir.chars();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  setTitle(VtBaseName(VtStr(folder.c_str())).chars());
  VtDArray<int> failed;
  loadFlipBookFiles(dir, first, last, failed, [this](int number) {
    processEvents();
    // Tested after the events, where a stop request arrives. False ends the load, and the pages
    // read so far are kept.
    if (stopRequest == 1) return false;
    showRenderedNumber(number);
    return true;
  });
  stopRequest = 0;
  int m = 0;
  // Taken from the first page actually stored, since the first file asked for may have failed: a
  // load from 1 whose file 1 is unreadable can start at 2.
  if (firstPageIndex(&m) >= 0) {
    renderFirst = m;
    const VagFramePage* page = pages[firstPageIndex()];
    // The render size follows the loaded images, so the view fits them and a later render starts
    // from the same size.
    renderWidth = page->width();
    renderHeight = page->height();
    applyRenderSize();
  }
  loading = false;
  if (menuBar()) XtSetSensitive(menuBar(), True);
  // Also right after a load that gave no pages, when it switches the controls off.
  renderDone();
  updateRenderButton();
  // Files that were left out are reported here, after the pages that did load are on display.
  if (VtGlobalExceptionHandler().hasMessages()) showErrors();
}
