#pragma once
// The frame ruler under the main window's views: a frame scale 30 pixels
// high over a range bar 15 pixels high, kept showing the same viewed range,
// with the current frame and the two marks picked on the scale reported to
// one client.
//
// The owner's three notifications go through notify() and nothing else; a
// callback gets the client data alone and asks the widget for the new state.
// Names of the ruler's operations elsewhere: the callback setters are
// setCurrentFrameCallback, setMarksCallback and setViewedRangeCallback; the
// whole frame range is fullRange(); the scale's frame, mark and shown-range
// notifications are handled by _framePicked, _markPicked and
// _scaleRangeChanged; the button's action is viewMarkedRange.
#include <utility>

#include <X11/Intrinsic.h>

#include "graphics/VgwFrameScale.h"
#include "graphics/VgwRangeBar.h"

class VwArgList;

class VgwRangedFrameScaleBase {
 public:
  typedef void (*ClientCallback)(void* clientData);
  typedef std::pair<int, int> Range;

  virtual ~VgwRangedFrameScaleBase() = default;
  virtual Range _viewedRange() = 0;
  virtual Range _fullRange() = 0;
  virtual bool _isLocked() = 0;
  virtual void _setScaleRange(Range r) = 0;
  virtual void _setCurrentFrame(int frame) = 0;
  virtual void _setMark(int which, int frame) = 0;
  virtual Range _marks() = 0;
  virtual Range _scaleRange() = 0;
  virtual bool _hasMarks() = 0;
  virtual void _setBarViewedRange(Range r) = 0;
  virtual void _redrawScale() = 0;
  virtual void _redrawBar() = 0;
  virtual int _currentFrame() = 0;
  virtual void _clearMark(int which) = 0;
  virtual void _setBarRange(int first, int viewFirst, int viewLast, int last) = 0;
  virtual int _barFirst() = 0;
  virtual int _barLast() = 0;
  virtual void _setScaleLimits(int min, int max) = 0;

  void setCurrentFrameCallback(ClientCallback f) { currentFrameCallback = f; }
  void setMarksCallback(ClientCallback f) { marksCallback = f; }
  void setViewedRangeCallback(ClientCallback f) { viewedRangeCallback = f; }
  void setCurrentFrame(int frame);
  int currentFrame() { return _currentFrame(); }
  void setMarks(int first, int last);
  void clearMarks();
  bool hasMarks() { return _hasMarks(); }
  Range marks() { return _marks(); }
  void setViewedRange(int first, int last);
  void setFullRange(int first, int last);
  Range fullRange() { return _fullRange(); }
  void viewMarkedRange();
  // Calls the callback with the client data; a null one is skipped.
  void notify(ClientCallback callback);
  Widget widget() const { return form; }
  void manage();

  // The couplings installed on the two halves.
  void _framePicked(int frame);
  void _markPicked(int which, int frame);
  void _scaleRangeChanged();
  bool _changeAllowed() { return !_isLocked(); }
  void _barViewedRangeChanged();
  void _addPopupItems(Widget menu);

  void* clientData = nullptr;
  ClientCallback currentFrameCallback = nullptr;
  ClientCallback marksCallback = nullptr;
  ClientCallback viewedRangeCallback = nullptr;
  Widget form = nullptr;
};

template <class Scale, class Bar>
class VgwBasicRangedFrameScale : public VgwRangedFrameScaleBase {
 public:
  Range _viewedRange() override {
    if (bar.reversed) return Range(bar.first + bar.last - bar.viewedLast, bar.first + bar.last - bar.viewedFirst);
    return Range(bar.viewedFirst, bar.viewedLast);
  }
  Range _fullRange() override { return Range(bar.first, bar.last); }
  bool _isLocked() override { return bar.locked; }
  void _setScaleRange(Range r) override {
    scale.first = r.first;
    scale.last = r.second;
    if (scale.isRealized()) scale.updateProjection();
  }
  void _setCurrentFrame(int frame) override { scale.currentFrame.frame = frame; }
  void _setMark(int which, int frame) override {
    (which == 1 ? scale.markedFrames.lastMark : scale.markedFrames.firstMark) = frame;
  }
  Range _marks() override { return Range(scale.markedFrames.firstMark, scale.markedFrames.lastMark); }
  Range _scaleRange() override { return Range(scale.first, scale.last); }
  bool _hasMarks() override { return scale.markedFrames.firstMark != 0; }
  void _setBarViewedRange(Range r) override { bar.setViewedRange(r.first, r.second, false); }
  void _redrawScale() override { scale.requestRedraw(); }
  void _redrawBar() override { bar.redraw(); }
  int _currentFrame() override { return scale.currentFrame.frame; }
  void _clearMark(int which) override { _setMark(which, 0); }
  void _setBarRange(int first, int viewFirst, int viewLast, int last) override {
    bar.setRange(first, viewFirst, viewLast, last, false);
  }
  int _barFirst() override { return bar.first; }
  int _barLast() override { return bar.last; }
  void _setScaleLimits(int min, int max) override {
    scale.minFrame = min;
    scale.maxFrame = max;
  }

  Scale scale;
  Bar bar;
};

class VgwRangedFrameScale : public VgwBasicRangedFrameScale<VgwFrameScale, VgwRangeBar> {
 public:
  void create(Widget parent, const char* name, const VwArgList& args);
};
