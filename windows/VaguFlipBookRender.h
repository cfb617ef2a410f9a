#pragma once
// The flip book's render loops: the scene drawn frame by frame into an
// offscreen buffer, antialiased in the accumulation buffer when asked, each
// image read back into a page of the frame store. The loops touch widgets
// only when they exist, so they run headless as well as in the dialog.
#include <GL/glx.h>
#include <X11/Intrinsic.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/VtStr.h"
#include "windows/VaguFlipBookFrameStore.h"

class VagAnim;
class VgGLConfig;
class VgxPBuffer;
class VaguFlipBookDialog_SceneHandler;

class VagwFlipBookDialog : public VaguFlipBookFrameStore {
 public:
  // The sub-pixel offsets of the eight antialiasing passes, in pass order.
  static const float kJitter[8][2];

  VagwFlipBookDialog();
  ~VagwFlipBookDialog() override;

  // The text of one timecode line: "--:--:--:--" unless the animation's
  // motion frame at frame has a master timecode; drop frame marks the
  // frames with ';'.
  static VtStr timecodeText(VagAnim* anim, int frame, bool dropFrame);
  void drawTimecodes(VagAnim* anim1, int frame1, bool drop1, VagAnim* anim2, int frame2, bool drop2);
  void drawTimecode(VagAnim* anim, int frame, bool dropFrame, int line, const unsigned char colour[3]);
  void drawCaption();

  uint32_t renderBackground() const { return includeAlpha ? 0 : backgroundColour; }
  void updateRenderButton();
  void renderButtonPressed();
  void startRender();
  // A QuickTime movie of the range at path, at the target rate.
  void renderToFile(const VtStr& path);
  void runRender(const VtStr& path, int quality, float rate);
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

  // Client side: the scene, the GL configuration, the display and the share
  // cell whose display lists the offscreen buffer uses.
  VaguFlipBookDialog_SceneHandler* sceneHandler = nullptr;
  VaguFlipBookDialog_ResampleHandler* resampleHandler = nullptr;
  VgGLConfig* config = nullptr;
  Display* display = nullptr;
  GLXContext* shareCell = nullptr;
  XtAppContext appContext = nullptr;
  float zoom = 1.0f;

  int requestedFirst = -1;
  int renderFirst = -1;
  int renderLast = -1;
  bool rendering = false;
  bool loading = false;
  int stopRequest = 0;
  bool renderToDisk = false;
  bool antialias = false;
  bool includeAlpha = false;
  int outputType = VAG_OUTPUT_JPEG;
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

  struct Output {
    VtStr path;
    int outputType = 0;
    bool antialias = false;
    int samplingMethod = 0;
  } lastOutput;

  Widget parentWidget = nullptr;
  std::vector<std::string> shownErrors;

  // The Render button; without a widget only the label and mapping are kept.
  Widget renderButton = nullptr;
  VtStr renderButtonLabel = "Render\nXXXX - XXXX";
  bool renderButtonMapped = true;
  int bellCount = 0;

  void (*renderStarted)(VagwFlipBookDialog* dialog, void* data) = nullptr;
  void (*renderFinished)(VagwFlipBookDialog* dialog, void* data) = nullptr;
  void (*beforeFrame)(VagwFlipBookDialog* dialog, void* data, int frame) = nullptr;
  void (*beforeTime)(VagwFlipBookDialog* dialog, void* data, float time) = nullptr;
  void* clientData = nullptr;

 private:
  bool renderMovie(const VtStr& path, int quality, float rate);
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

  std::unique_ptr<VgxPBuffer> offscreen_;
  int timecodeFrame1_ = -1;
  int timecodeFrame2_ = -1;
  int savedFontSize_ = 0;
  bool filledShareCell_ = false;
};
