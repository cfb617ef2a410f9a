#pragma once
// The model of the frame ruler under the views: the viewed range of frame
// numbers, the mapping between frames and pixel columns, picks of the
// current frame and the marks, pan and zoom, and drawing through an ordered
// list of small drawables. The widget side supplies size, realisation,
// projection and redraw.
#include "graphics/VgDrawable.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtList.h"

// An unset frame number.
const int kFrameUnset = int(0x80000001);

class VgFrameScale;

// What the ruler reads of the frames of a take.
class VgFrameScaleSource {
 public:
  virtual ~VgFrameScaleSource() = default;
  virtual bool isValid() const = 0;
  virtual int viewFirst() const = 0;
  virtual int firstFrame() const = 0;
  virtual int lastFrame() const = 0;
  virtual int viewLast() const = 0;
  // The next existing frame after frame.
  virtual int nextFrame(int frame) const = 0;
  virtual bool hasFrameColors() const = 0;
  virtual int frameColor(int frame) const = 0;
};

class VgFrameScaleDrawable {
 public:
  virtual ~VgFrameScaleDrawable() = default;
  virtual void prepare() = 0;
  virtual void draw(const VgFrameScale& scale) = 0;
  virtual void refresh(const VgFrameScaleSource&) {}
};

class VgFSExistingFramesDrawable : public VgFrameScaleDrawable {
 public:
  struct Range_t {
    int first;
    int last;
    int color;
  };
  void prepare() override {}
  void draw(const VgFrameScale& scale) override;
  void refresh(const VgFrameScaleSource& source) override;

  VtDArray<Range_t> ranges;
  int defaultColor = 0x5F5F5F;
};

class VgFSMarkedFramesDrawable : public VgFrameScaleDrawable {
 public:
  void prepare() override {}
  void draw(const VgFrameScale& scale) override;
  int firstMark = 0;
  int lastMark = 0;
  int color = 0x7F0000;
};

class VgFSTicksDrawable : public VgFrameScaleDrawable {
 public:
  void prepare() override {}
  void draw(const VgFrameScale& scale) override;
  int color = 0xFFFFFF;
  bool showLabels = false;
};

class VgFSCurrentFrameDrawable : public VgFrameScaleDrawable {
 public:
  void prepare() override {}
  void draw(const VgFrameScale& scale) override;
  int frame = kFrameUnset;
  int color = 0x0807FF;
};

class VgFrameScale {
 public:
  typedef void (*FrameCallback)(VgFrameScale* scale, int frame, void* clientData);
  typedef void (*RangeCallback)(VgFrameScale* scale, void* clientData);
  typedef bool (*AllowCallback)(VgFrameScale* scale, void* clientData);

  VgFrameScale();
  VgFrameScale(const VgFrameScale&) = delete;
  VgFrameScale& operator=(const VgFrameScale&) = delete;
  virtual ~VgFrameScale();

  virtual void redraw() = 0;
  virtual bool isRealized() = 0;
  virtual void setBackgroundColor(int packed) = 0;
  virtual void getSize(int* width, int* height) const = 0;
  virtual void updateProjection() = 0;
  virtual void requestRedraw() = 0;

  void insertDrawable(VgFrameScaleDrawable* d, VgFrameScaleDrawable* before);
  void removeDrawable(VgFrameScaleDrawable* d);
  void prepareDrawables();
  void updateFromSource(const VgFrameScaleSource& s);
  void draw();
  void extendLimits();
  float pixelToFrame(float x) const;
  float frameToPixel(float frame) const;
  int frameAtPixel(int x, bool clamp) const;
  void pickFrame(int x);
  void pickFirstMark(int x);
  void pickLastMark(int x);
  void beginPan(int x);
  void pan(int x);
  void endPan();
  void beginZoom(int x);
  void zoom(int x);
  void endZoom();
  void notifyRangeChanged();
  bool changeAllowed();
  const VtDoubleLinkedList& drawables() const { return list_; }

  int height = 0;
  int backgroundColor = 0;
  int first = kFrameUnset;
  int last = kFrameUnset;
  bool growLimits = false;
  bool followSource = true;
  int minFrame = kFrameUnset;
  int maxFrame = kFrameUnset;
  int dragFirst = -1;
  int dragLast = -1;
  int dragX = 0;
  FrameCallback frameCallback = nullptr;
  FrameCallback firstMarkCallback = nullptr;
  FrameCallback lastMarkCallback = nullptr;
  RangeCallback rangeCallback = nullptr;
  AllowCallback allowCallback = nullptr;
  void* clientData = nullptr;
  VgFSExistingFramesDrawable existingFrames;
  VgFSMarkedFramesDrawable markedFrames;
  VgFSTicksDrawable ticks;
  VgFSCurrentFrameDrawable currentFrame;

 private:
  void storeRange(int newFirst, int newLast, bool always);
  VtDoubleLinkedList list_;
};

// The rubber band of the 3-D view's rectangle selection, in overlay pixels.
class VgRectSelectDrawable : public VgDrawable {
 public:
  void draw(bool more) override;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
