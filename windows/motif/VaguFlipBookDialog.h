#pragma once
// The flip book as its clients see it, without any toolkit: what to render
// (scene handlers, range, size, options, overlays), how to start it, and
// what it holds afterwards. The Motif window implements it.
#include <X11/Intrinsic.h>

#include <cstdint>

#include "toolkit/VtStr.h"
#include "toolkit/math/VtCoordSystem.h"

class VagAnim;
class VagBody;
class VgGLConfig;
class VgxPBuffer;
class VaguFlipBookDialog_SceneHandler;
class VaguFlipBookDialog_ResampleHandler;

// A camera to look through while rendering. The flip book copies it; the
// names and numbers beyond the animation, the body and the offset travel
// with it unread.
struct VagFlipBookCameraView {
  VagAnim* anim = nullptr;
  VagBody* body = nullptr;
  VtCoordSystem offset;
  VtStr cameraName;
  VtStr bodyName;
  float filmBack[2] = {0, 0};
  float focalLength = 0;
  bool useFilmBack = false;
};

// What the last render wrote, and how.
struct VagFlipBookOutput {
  VtStr path;
  int outputType = 0;
  bool antialias = false;
  int samplingMethod = 0;
};

class VaguFlipBookDialog {
 public:
  virtual ~VaguFlipBookDialog() = default;

  virtual bool isCreated() const = 0;
  // 0x00BBGGRR.
  virtual void setBackgroundColour(uint32_t colour) = 0;
  virtual void setBackfaceCulling(bool on) = 0;
  virtual void setGLConfig(const VgGLConfig& config) = 0;
  // The resample handler may be null.
  virtual void setSceneHandlers(VaguFlipBookDialog_SceneHandler* scene,
                                VaguFlipBookDialog_ResampleHandler* resample) = 0;
  virtual VgGLConfig& glConfig() = 0;
  virtual void setTimecodeAndCaption(VagAnim* anim, bool dropFrame, const VtStr& caption) = 0;
  virtual void setSecondTimecode(VagAnim* anim, bool dropFrame) = 0;
  virtual void setShowTimecodes(bool on) = 0;
  virtual void setShowCaption(bool on) = 0;
  virtual void setFirstFrame(int frame) = 0;
  virtual void setLastFrame(int frame) = 0;
  virtual void setCameraView(const VagFlipBookCameraView& view) = 0;
  virtual void setViewpointAspectSize(int width, int height) = 0;
  virtual void setFilmPlateSize(int width, int height) = 0;
  virtual void setPixelAspect(float aspect) = 0;
  virtual void resetPixelAspect() = 0;
  virtual void clearFilmPlateSize() = 0;
  virtual void setDirectory(const VtStr& directory) = 0;
  virtual void setRenderSize(int width, int height) = 0;
  virtual void renderSize(int* width, int* height) const = 0;
  virtual void setSamplingMethod(int method) = 0;
  virtual void setLockFilmPlateScale(bool on) = 0;
  virtual void setRenderOverscan(bool on) = 0;
  virtual void setAntialias(bool on) = 0;
  virtual void setUseMainWindowHUD(bool on) = 0;
  virtual void setAnchorFrame(int frame) = 0;
  virtual int samplingMethod() const = 0;
  virtual int outputType() const = 0;
  virtual bool renderToDisk() const = 0;
  virtual bool lockFilmPlateScale() const = 0;
  virtual bool renderOverscan() const = 0;
  virtual bool antialias() const = 0;
  virtual bool includeAlpha() const = 0;
  virtual bool useMainWindowHUD() const = 0;
  virtual bool isVisible() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool isPlaying() const = 0;
  virtual void frameMemory(uint64_t* frameBytes, int* frameCapacity) const = 0;
  virtual const VagFlipBookOutput& lastOutput() const = 0;
  virtual bool isRendering() const = 0;
  virtual void renderIntoFlipBook(bool alpha) = 0;
  virtual void renderToImages(int type, const VtStr& directory, const VtStr& pattern, int startImage,
                              int quality, bool alpha) = 0;
  virtual void renderToFile(int type, const VtStr& path, int quality, float rate) = 0;
  virtual void close() = 0;
  virtual VgxPBuffer* offscreenBuffer() = 0;
  virtual bool isShown() const = 0;
  virtual bool checkFilePattern(VtStr& message, const VtStr& pattern, const VtStr& extension) = 0;
  // False while the dialog is not shown.
  virtual bool windowGeometry(int* x, int* y, int* width, int* height) const = 0;
  virtual Widget dialogWidget() const = 0;
};
