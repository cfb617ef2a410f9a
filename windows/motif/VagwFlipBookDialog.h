#pragma once
// The flip-book window: menus, the render, playback and resample options,
// the play controls and a scrolled OpenGL view that shows one page at 1, 2
// or 3 times its size; and the render loops that fill it: the scene drawn
// frame by frame into an offscreen buffer, antialiased in the accumulation
// buffer when asked, each image read back into a page of the frame store.
// Every widget update is made only when the widget exists, so the loops run
// headless as well as in the window.
#include <GL/glx.h>
#include <X11/Intrinsic.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/VgGLConfig.h"
#include "graphics/VgwGLWidget.h"
#include "toolkit/VtStr.h"
#include "widgets/VwBubble.h"
#include "widgets/VwDialog.h"
#include "widgets/VwFSDialog.h"
#include "widgets/VwPlayControls.h"
#include "widgets/VwRangeDialog.h"
#include "windows/motif/VaguFlipBookDialog.h"
#include "windows/motif/VaguFlipBookFrameStore.h"
#include "windows/motif/VaguFlipBookSceneHandler.h"
#include "windows/motif/VagwFlipBookSaveFileDialog.h"
#include "windows/motif/VagwFlipBookSaveImgsDialog.h"

class VagAnim;
class VgxPBuffer;
class VagwFlipBookDialog_SizeDialog;

class VagwFlipBookDialog : public VwDialog<VagwFlipBookDialog>,
                           public VaguFlipBookDialog,
                           public VwPlayer,
                           public VaguFlipBookFrameStore {
 public:
  // The sub-pixel offsets of the eight antialiasing passes, in pass order.
  static const float kJitter[8][2];
  // The scrolled window is this much larger than the view on each axis.
  static const int kScrollMargin = 32;
  typedef VagwFlipBookDialog_SaveFileDialog SaveFileDialog;

  VagwFlipBookDialog();
  ~VagwFlipBookDialog() override;

  using VwDialogBase::create;

  // ---- The dialog's slots ----
  void show() override;
  void hide() override;
  bool closeAllowed() override;
  void createContents(Widget childArea) override;

  // ---- The client's interface ----
  bool isCreated() const override { return dialogWidget() != nullptr; }
  void setBackgroundColour(uint32_t colour) override { backgroundColour = colour; }
  void setBackfaceCulling(bool on) override;
  void setGLConfig(const VgGLConfig& c) override { ownConfig_ = c; }
  void setSceneHandlers(VaguFlipBookDialog_SceneHandler* scene,
                        VaguFlipBookDialog_ResampleHandler* resample) override;
  VgGLConfig& glConfig() override { return ownConfig_; }
  void setTimecodeAndCaption(VagAnim* anim, bool dropFrame, const VtStr& text) override;
  void setSecondTimecode(VagAnim* anim, bool dropFrame) override;
  void setShowTimecodes(bool on) override { showTimecodes = on; }
  void setShowCaption(bool on) override { showCaption = on; }
  void setFirstFrame(int frame) override { requestedFirst = renderFirst = frame; }
  void setLastFrame(int frame) override { renderLast = frame; }
  void setCameraView(const VagFlipBookCameraView& view) override;
  void setViewpointAspectSize(int width, int height) override;
  void setFilmPlateSize(int width, int height) override;
  void setPixelAspect(float aspect) override { pixelAspect = aspect; }
  void resetPixelAspect() override { pixelAspect = 1.0f; }
  void clearFilmPlateSize() override { setFilmPlateSize(0, 0); }
  void setDirectory(const VtStr& directory) override { flipBookDir = directory; }
  void setRenderSize(int width, int height) override;
  void renderSize(int* width, int* height) const override;
  void setSamplingMethod(int method) override;
  void setLockFilmPlateScale(bool on) override;
  void setRenderOverscan(bool on) override;
  void setAntialias(bool on) override;
  void setUseMainWindowHUD(bool on) override;
  void setAnchorFrame(int frame) override;
  int samplingMethod() const override { return VaguFlipBookFrameStore::samplingMethod; }
  int outputType() const override { return outputType_; }
  bool renderToDisk() const override { return renderToDisk_; }
  bool lockFilmPlateScale() const override { return lockFilmPlateScale_; }
  bool renderOverscan() const override { return renderOverscan_; }
  bool antialias() const override { return antialias_; }
  bool includeAlpha() const override;
  bool useMainWindowHUD() const override { return useMainWindowHUD_; }
  bool isVisible() const override { return isShown(); }
  bool isPlaying() const override { return playing; }
  void frameMemory(uint64_t* bytes, int* capacity) const override;
  const VagFlipBookOutput& lastOutput() const override { return lastOutput_; }
  bool isRendering() const override { return rendering; }
  void renderIntoFlipBook(bool alpha) override;
  void renderToImages(int type, const VtStr& directory, const VtStr& pattern, int startImage, int quality,
                      bool alpha) override;
  void renderToFile(int type, const VtStr& path, int quality, float rate) override;
  void close() override { pressButton(VwDialogClose); }
  VgxPBuffer* offscreenBuffer() override { return offscreen_.get(); }
  bool isShown() const override { return VwDialogBase::isShown(); }
  bool checkFilePattern(VtStr& message, const VtStr& pattern, const VtStr& extension) override {
    return VaguFlipBookFrameStore::checkFilePattern(message, pattern, extension);
  }
  bool windowGeometry(int* x, int* y, int* width, int* height) const override;
  Widget dialogWidget() const override { return VwDialogBase::dialogWidget(); }

  // ---- The play manager's frame queries, over the non-null pages ----
  int currentFrame() override;
  int stepLength() override;
  void setCurrentFrame(int frame) override;
  bool isFirstFrame() override;
  bool isLastFrame() override;
  void goFirstFrame() override;
  void goLastFrame() override;
  int nextFrame(int frame) override;
  int previousFrame(int frame) override;
  void frameChanged() override;

  // ---- Window operations ----
  void reset();
  // "Flip Book", or "Flip Book - name".
  void setTitle(const char* name);
  void showCurrentPage();
  void applyRenderSize();
  void setOutputType(int type);
  void setOutputQuality(int quality);
  // The "Render To Disk" and "Infinite Depth Transparency" states, set
  // without notification.
  void setRenderToDisk(bool on);
  void setIncludeAlpha(bool on);
  void zoomUp() { setZoom(zoom + 1); }
  void zoomDown() { setZoom(zoom - 1); }
  // The view's size and the scrolled window's for a zoom in [1, 3]; other
  // zooms only size the scrolled window.
  void setZoom(float value);
  void openSizeDialog();
  // The save-images dialog: its OK renders to image files in render mode,
  // else saves the pages in memory.
  void openSaveImagesDialog(bool renderMode);
  static void renderImagesFromDialog(VagwFlipBookSaveImgsDialog* dialog, void* flipBook);
  static void saveImagesFromDialog(VagwFlipBookSaveImgsDialog* dialog, void* flipBook);
  void saveImages();
  // File > Save As...
  void saveFlipBook();
  // The flip-book folder, or an error box and an empty text when it is
  // missing.
  VtStr flipBookDirectory();
  // A file dialog of the flip book, made on first use in the flip-book
  // folder with any file name and these hooks; false, after the error box,
  // when the folder is missing. A template: the save dialogs make their own
  // widgets with a create of their own.
  template <class FileDialog>
  bool fileDialogReady(FileDialog& dialog, const char* title, const char* name,
                       VwDialog<VwFSDialog>::Hook okHook, VwFSDialog::OkCheckHook okCheckHook = nullptr);
  // File > Open...: a folder of numbered ".rgb" images, then its range.
  void openFlipBook();
  void openSelected();
  void loadSelectedRange();
  void loadFlipBook(const VtStr& dir, int first, int last);
  // The OK of the save-as dialog: the pages as one movie.
  void saveSelected();
  // Whether images may go to path (a missing folder is made); the reason
  // in an error box when not.
  // Boxes go in front of parent (the dialog when null).
  bool checkOutputPath(const VtStr& path, Widget parent = nullptr);
  // Asks in front of parent before a file is replaced; true to go on.
  bool confirmOverwrite(Widget parent);
  void startMovieRender();
  static bool applySize(VagwFlipBookDialog_SizeDialog* sizeDialog, void* flipBook);
  // The play controls' play request: plays until the player stops.
  void playLoop();
  void drawView();
  // Pixel projection squares of 10 x zoom, two greys, from the bottom left.
  void drawCheckerboard(int width, int height);
  // The frame text's activate action and the frame scale's value action.
  void frameTextEntered();
  void frameScaleMoved(int value);
  void includeAlphaChanged(bool on);
  void outputToggled(int type);
  void sampleChosen(int button);

  // ---- The render loops ----
  // The text of one timecode line: "--:--:--:--" unless the animation's
  // motion frame at frame has a master timecode; drop frame marks the
  // frames with ';'.
  static VtStr timecodeText(VagAnim* anim, int frame, bool dropFrame);
  void drawTimecodes(VagAnim* anim1, int frame1, bool drop1, VagAnim* anim2, int frame2, bool drop2);
  void drawTimecode(VagAnim* anim, int frame, bool dropFrame, int line, const unsigned char colour[3]);
  void drawCaption();

  uint32_t renderBackground() const { return includeAlpha() ? 0 : backgroundColour; }
  void updateRenderButton();
  void renderButtonPressed();
  void startRender();
  void runRender(const VtStr& path, int quality, float rate);
  // Renders the range writing each image as a file under dir (named by the
  // pattern when there is one); numbered from startImage when it is
  // positive, else by the images' own numbers.
  void runRenderToImages(const VtStr& dir, const VtStr& pattern, int startImage);
  // One page as an image file of the output type; the output is recorded,
  // a failure shown.
  bool savePage(const VagFramePage& page, const VtStr& dir, const VtStr& pattern, int number);
  bool renderFrames(int first, int last);
  bool renderResampled(int first, int last, int anchor);
  bool renderOneImage(int frame, int number, float time);
  // A resample handler is set and the sampling changes the rate.
  bool resampling() const;
  void beginRender();
  void endRender();
  void recordOutput(const VtStr& path);
  // Runs the file itself as a child program with the program's environment
  // and waits for it; no shell is involved. Reports go to the error chain.
  static void runScript(const VtStr& path);
  // Shows the pending messages (the exception dialog when there is a parent
  // widget; else they are kept in shownErrors) and empties the chain.
  void showErrors();
  void resetZoom();
  void ringBell();
  // Processes events until the view's GL window exists (bounded).
  void waitForView();
  // Moves the scene to be seen through the camera view (once a client set
  // one with an animation).
  void applyCameraView();

  // Client side: the scene, the GL configuration used for rendering (the
  // dialog's own unless a client points it elsewhere), the display and the
  // share cell whose display lists the offscreen buffer uses.
  VaguFlipBookDialog_SceneHandler* sceneHandler = nullptr;
  VaguFlipBookDialog_ResampleHandler* resampleHandler = nullptr;
  VgGLConfig* config = nullptr;
  Display* display = nullptr;
  GLXContext* shareCell = nullptr;
  XtAppContext appContext = nullptr;
  float zoom = 1.0f;
  bool viewReady = false;

  int requestedFirst = -1;
  int renderFirst = -1;
  int renderLast = -1;
  bool rendering = false;
  bool loading = false;
  int stopRequest = 0;
  int outputQuality = 75;
  uint32_t backgroundColour = 0;
  bool beginScriptRan = false;

  bool showTimecodes = false;
  VagAnim* timecodeAnim1 = nullptr;
  bool dropFrame1 = false;
  VagAnim* timecodeAnim2 = nullptr;
  bool dropFrame2 = false;
  bool showCaption = false;
  VtStr caption;

  // Render size (-1 until set), the sizes clients offer and the pixel aspect.
  int filmPlateSize[2] = {0, 0};
  int viewpointAspectSize[2] = {0, 0};
  float pixelAspect = 1.0f;
  VtStr flipBookDir;
  VagFlipBookCameraView cameraView;
  bool hasCameraView = false;

  Widget parentWidget = nullptr;
  std::vector<std::string> shownErrors;

  // The Render button; without a widget only the label and mapping are kept.
  Widget renderButton = nullptr;
  VtStr renderButtonLabel = "Render\nXXXX - XXXX";
  bool renderButtonMapped = true;
  int bellCount = 0;

  // Widgets kept.
  Widget saveAsButton = nullptr;
  Widget zoomUpButton = nullptr;
  Widget zoomDownButton = nullptr;
  Widget antialiasToggle = nullptr;
  Widget includeAlphaToggle = nullptr;
  Widget useMWHUDToggle = nullptr;
  Widget lockFilmPlateScaleToggle = nullptr;
  Widget renderOverscanToggle = nullptr;
  Widget renderToDiskToggle = nullptr;
  Widget outputToggles[4] = {nullptr, nullptr, nullptr, nullptr};
  Widget sampleOptionMenu = nullptr;
  Widget frameText = nullptr;
  Widget frameTextForm = nullptr;
  Widget frameScale = nullptr;
  Widget resampleOptionsFrame = nullptr;
  Widget anchorFrameText = nullptr;
  Widget scrolledWindow = nullptr;
  Widget scrolledArea = nullptr;
  VgwGLWidget view;
  VwBubble anchorFrameBubble;
  VagwFlipBookDialog_SizeDialog* sizeDialog = nullptr;
  VagwFlipBookSaveImgsDialog saveImagesDialog;
  VwFSDialog openDialog{"FlipBook"};
  VwRangeDialog<int> rangeDialog;
  SaveFileDialog saveAsDialog;
  SaveFileDialog renderDirDialog;

  void (*renderStarted)(VagwFlipBookDialog* dialog, void* data) = nullptr;
  void (*renderFinished)(VagwFlipBookDialog* dialog, void* data) = nullptr;
  void (*beforeFrame)(VagwFlipBookDialog* dialog, void* data, int frame) = nullptr;
  void (*beforeTime)(VagwFlipBookDialog* dialog, void* data, float time) = nullptr;
  void (*currentFrameChanged)(VagwFlipBookDialog* dialog, void* data, int number) = nullptr;
  void (*renderSizeChanged)(VagwFlipBookDialog* dialog, void* data) = nullptr;
  void (*lockFilmPlateScaleChanged)(VagwFlipBookDialog* dialog, void* data) = nullptr;
  void (*renderOverscanChanged)(VagwFlipBookDialog* dialog, void* data) = nullptr;
  void (*useMainWindowHUDChanged)(VagwFlipBookDialog* dialog, void* data) = nullptr;

 private:
  bool renderMovie(const VtStr& path, int quality, float rate);
  bool renderSingleImages(const std::function<bool(const VagFramePage&)>& written,
                          const std::function<void(int frame)>& afterFrame);
  bool openImages(int count);
  bool renderImage(int frame, int number, int position, int restoreFrame);
  void closeImages();
  void runBracketScript(const char* name);
  bool createOffscreen();
  void destroyOffscreen();
  void setUpOffscreenProjection();
  static constexpr int kNoRestore = INT32_MIN;
  void renderPasses(int frame, float time, int restoreFrame);
  void accumulate(const std::function<void()>& pass, const std::function<void()>& between);
  void noteTimecodeFrames();
  bool renderImageWith(int number, int position, const std::function<void()>& draw);
  bool readPage(int number, int position);
  void processEvents();
  static void offscreenProjection(class VgDrawingArea* area, void* dialog);

  void beginPixelOverlay();
  void endPixelOverlay();
  void drawOverlays();

  // Widget updates of the loops; nothing without widgets.
  void setControlsSensitive(bool on);
  void setFrameScaleRange(int minimum, int maximum, int value);
  void showRenderedNumber(int number);
  void redrawViewNow();
  void renderDone();
  int readAnchorFrame();
  void updateZoomItems();
  void updateOverscanSensitivity();
  void setToggle(Widget toggle, bool on, bool notify);
  Widget menuToggle(Widget menu, const char* name, const char* label, char mnemonic, bool on);
  void createMenus();
  void createWorkArea(Widget childArea);
  void chooseSampling();
  void readSizeResources(Widget w);
  int defaultSamplingFromResource(Widget w);

  static void viewDraw(VgwGLWidget* owner, void* dialog);
  static void viewInit(VgwGLWidget* owner, void* dialog);
  static void viewProjection(class VgDrawingArea* area, void* dialog);
  static void played(VwPlayer* player, void* dialog);

  // A render with no pixels to make says so instead of doing nothing.
  bool sizeUsable();

  std::unique_ptr<VgxPBuffer> offscreen_;
  VaguFlipBookDialog_DefaultSceneHandler defaultSceneHandler_;
  VgGLConfig ownConfig_;
  bool renderToDisk_ = false;
  bool antialias_ = false;
  bool includeAlpha_ = false;
  bool lockFilmPlateScale_ = true;
  bool renderOverscan_ = false;
  bool useMainWindowHUD_ = false;
  int outputType_ = VAG_OUTPUT_JPEG;
  VagFlipBookOutput lastOutput_;
  int timecodeFrame1_ = -1;
  int timecodeFrame2_ = -1;
  int savedFontSize_ = 0;
  bool filledShareCell_ = false;
  int anchorFrameValue_ = 1;

  friend class VagwFlipBookDialog_SizeDialog;
};
