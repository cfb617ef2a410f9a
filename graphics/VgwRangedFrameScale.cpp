/*
 * Passes viewed-range changes between the frame scale and the range bar through the virtual hooks
 * of the base class, and wires the two widgets together in create(). The owner's setters run no
 * callback, while viewMarkedRange() reports the range it chose. Frame, mark and bar changes made
 * by the user arrive through the couplings, which store the state and request the redraw before
 * they notify, so a callback that queries the widget finds the new values. The hooks set the bar
 * with notify false, so that a change on the scale is not reported back as a change of the bar.
 */
#include "graphics/VgwRangedFrameScale.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>

#include <algorithm>

#include "widgets/VwArgList.h"

void VgwRangedFrameScaleBase::setCurrentFrame(int frame) {
  _setCurrentFrame(frame);
  _redrawScale();
}

void VgwRangedFrameScaleBase::setMarks(int first, int last) {
  _setMark(0, first);
  _setMark(1, last);
  _redrawScale();
}

// Zero means no mark, and _hasMarks() tests the first mark alone.
void VgwRangedFrameScaleBase::clearMarks() {
  _clearMark(0);
  _clearMark(1);
  _redrawScale();
}

// The bar's own ends are read and handed back unchanged: with a full range of 1 to 100, a call
// with 20 and 40 gives the bar 1, 20, 40, 100.
void VgwRangedFrameScaleBase::setViewedRange(int first, int last) {
  const int barFirst = _barFirst(), barLast = _barLast();
  _setScaleRange(Range(first, last));
  _setBarRange(barFirst, first, last, barLast);
  _redrawScale();
  _redrawBar();
}

void VgwRangedFrameScaleBase::setFullRange(int first, int last) {
  _setScaleLimits(first, last);
  _setScaleRange(Range(first, last));
  _setBarRange(first, first, last, last);
  _redrawScale();
  _redrawBar();
}

void VgwRangedFrameScaleBase::viewMarkedRange() {
  if (!_hasMarks()) return;
  const Range marks = _marks(), full = _fullRange();
  // Without a last mark the range runs to the last frame, never ending
  // before it starts.
  const int last = marks.second == 0 ? full.second : std::min(marks.second, full.second);
  // With a full range of 1 to 100, marks 20 and 500 give 20 to 100, and marks 40 and 20 give 40 to
  // 40.
  const Range r(std::max(marks.first, full.first), std::max(std::max(marks.first, full.first), last));
  _setScaleRange(r);
  _setBarViewedRange(r);
  _redrawScale();
  _redrawBar();
  notify(viewedRangeCallback);
}

void VgwRangedFrameScaleBase::notify(ClientCallback callback) {
  if (callback) callback(clientData);
}

void VgwRangedFrameScaleBase::manage() {
  if (form) XtManageChild(form);
}

void VgwRangedFrameScaleBase::_framePicked(int frame) {
  _setCurrentFrame(frame);
  _redrawScale();
  notify(currentFrameCallback);
}

void VgwRangedFrameScaleBase::_markPicked(int which, int frame) {
  _setMark(which, frame);
  _redrawScale();
  notify(marksCallback);
}

void VgwRangedFrameScaleBase::_scaleRangeChanged() {
  _setBarViewedRange(_scaleRange());
  _redrawBar();
}

// _viewedRange() mirrors the range of a reversed bar: ends 1 and 100 with 10 to 30 viewed give the
// scale 71 to 91.
void VgwRangedFrameScaleBase::_barViewedRangeChanged() {
  const Range full = _fullRange();
  _setScaleLimits(full.first, full.second);
  _setScaleRange(_viewedRange());
  _redrawScale();
  notify(viewedRangeCallback);
}

void VgwRangedFrameScaleBase::_addPopupItems(Widget menu) {
  VwXmStr label("View Marked Range");
  Widget b = XtVaCreateManagedWidget("markedRangeBtn", xmPushButtonWidgetClass, menu, XmNlabelString,
                                     label.xmString(), nullptr);
  XtAddCallback(b, XmNactivateCallback, [](Widget, XtPointer c, XtPointer) {
    static_cast<VgwRangedFrameScaleBase*>(c)->viewMarkedRange();
  }, this);
}

void VgwRangedFrameScale::create(Widget parent, const char* name, const VwArgList& args) {
  form = XmCreateForm(parent, const_cast<char*>(name), args.args(), args.count());
  bar.setRange(1, 1, 100, 100, false);
  bar.clientData = this;
  bar.viewedRangeCallback = [](VgwRangeBar* b, void*) {
    static_cast<VgwRangedFrameScale*>(b->clientData)->_barViewedRangeChanged();
  };
  bar.popupCallback = [](VgwRangeBar* b, Widget menu, void*) {
    static_cast<VgwRangedFrameScale*>(b->clientData)->_addPopupItems(menu);
  };
  VwArgList barArgs;
  barArgs.add(XmNheight, 15);
  barArgs.attachForm("LRB");
  // The bar has to exist before the scale, whose bottom edge is attached to bar.form.
  bar.create(form, "rangeBar", barArgs);
  XtManageChild(bar.form);

  scale.followSource = false;
  scale.first = 1;
  scale.last = 100;
  if (scale.isRealized()) scale.updateProjection();
  scale.clientData = this;
  scale.frameCallback = [](VgFrameScale*, int f, void* c) { static_cast<VgwRangedFrameScale*>(c)->_framePicked(f); };
  scale.firstMarkCallback = [](VgFrameScale*, int f, void* c) {
    static_cast<VgwRangedFrameScale*>(c)->_markPicked(0, f);
  };
  scale.lastMarkCallback = [](VgFrameScale*, int f, void* c) {
    static_cast<VgwRangedFrameScale*>(c)->_markPicked(1, f);
  };
  scale.rangeCallback = [](VgFrameScale*, void* c) { static_cast<VgwRangedFrameScale*>(c)->_scaleRangeChanged(); };
  scale.allowCallback = [](VgFrameScale*, void* c) { return static_cast<VgwRangedFrameScale*>(c)->_changeAllowed(); };
  VwArgList scaleArgs;
  scaleArgs.add(XmNheight, 30);
  scaleArgs.attachForm("LRT");
  scaleArgs.attachWidget("B", bar.form);
  scale.create(form, "frameScale", scaleArgs);
  scale.glWidget.manage();
  XtManageChild(form);
}
