#pragma once
// Connects a manipulator handler to a Motif GL widget: the widget's X input
// becomes press, drag and release calls (y from the bottom), and pointer
// motion is coalesced so that at most one drag step runs per idle turn.
#include <X11/Intrinsic.h>

#include "graphics/VgManipulator.h"

class VgwGLWidget;

class VgwManipHandler : public VgManipHandler {
 public:
  VgwManipHandler() = default;
  // A queued drag step is removed with the handler, so it never runs on a
  // handler that is gone.
  ~VgwManipHandler() override;
  void requestRedraw() override;

  void attach(VgwGLWidget* widget);
  void detach() { widget_ = nullptr; }
  void setButton(int button) { button_ = button; }
  void handleEvent(XEvent* event);
  bool isPending() const { return pending_; }

 private:
  static Boolean workProc(XtPointer client);
  static void inputHandler(VgwGLWidget* owner, void* data, XEvent* event);

  VgwGLWidget* widget_ = nullptr;
  int button_ = 1;
  XMotionEvent lastMotion_ = {};
  bool pending_ = false;
  XtWorkProcId work_ = 0;
};
