#pragma once
// Turns the key, button and motion events of one window into calls of small
// overridable operations, one per combination of mouse button and modifier
// key: press, begin and end of a held combination, drag, release, and key
// presses and releases. Every operation does nothing by default.
#include <X11/Intrinsic.h>

class VwInputEventHandler {
 public:
  typedef void (VwInputEventHandler::*EndOperation)(int x, int y);
  static constexpr int kUnset = -2147483647 - 1;

  VwInputEventHandler() = default;
  // A motion still waiting for the idle turn is dropped with the handler.
  virtual ~VwInputEventHandler() {
    if (motionWorkProc) XtRemoveWorkProc(motionWorkProc);
  }
  VwInputEventHandler(const VwInputEventHandler&) = delete;
  VwInputEventHandler& operator=(const VwInputEventHandler&) = delete;

  // The only entry point: every input event of the window.
  void handleEvent(XEvent* event);

  virtual Display* display() = 0;
  virtual Window window() = 0;
  virtual XtAppContext appContext() = 0;
  virtual void toLocal(int* outX, int* outY, int x, int y) {
    *outX = x;
    *outY = y;
  }
  virtual void stateChanged(unsigned long state, int x, int y);

#define PV_NOOP_XY(name) \
  virtual void name(int, int) {}
#define PV_NOOP_DRAG(name) \
  virtual void name(int, int, int, int) {}
  PV_NOOP_XY(button1Press)
  PV_NOOP_XY(button1Begin)
  PV_NOOP_XY(button1End)
  PV_NOOP_XY(shiftButton1Press)
  PV_NOOP_XY(shiftButton1Begin)
  PV_NOOP_XY(shiftButton1End)
  PV_NOOP_XY(ctrlButton1Press)
  PV_NOOP_XY(ctrlButton1Begin)
  PV_NOOP_XY(ctrlButton1End)
  PV_NOOP_XY(altButton1Press)
  PV_NOOP_XY(altButton1Begin)
  PV_NOOP_XY(altButton1End)
  PV_NOOP_XY(shiftCtrlButton1Press)
  PV_NOOP_XY(shiftCtrlButton1Begin)
  PV_NOOP_XY(shiftCtrlButton1End)
  virtual void onButton1Press(XEvent* event);
  PV_NOOP_XY(button2Press)
  PV_NOOP_XY(button2Begin)
  PV_NOOP_XY(button2End)
  PV_NOOP_XY(shiftButton2Press)
  PV_NOOP_XY(shiftButton2Begin)
  PV_NOOP_XY(shiftButton2End)
  PV_NOOP_XY(ctrlButton2Press)
  PV_NOOP_XY(ctrlButton2Begin)
  PV_NOOP_XY(ctrlButton2End)
  PV_NOOP_XY(altButton2Press)
  PV_NOOP_XY(altButton2Begin)
  PV_NOOP_XY(altButton2End)
  virtual void onButton2Press(XEvent* event);
  PV_NOOP_XY(button3Press)
  PV_NOOP_XY(button3Begin)
  PV_NOOP_XY(button3End)
  PV_NOOP_XY(shiftButton3Press)
  PV_NOOP_XY(shiftButton3Begin)
  PV_NOOP_XY(shiftButton3End)
  PV_NOOP_XY(ctrlButton3Press)
  PV_NOOP_XY(ctrlButton3Begin)
  PV_NOOP_XY(ctrlButton3End)
  PV_NOOP_XY(altButton3Press)
  PV_NOOP_XY(altButton3Begin)
  PV_NOOP_XY(altButton3End)
  virtual void onButton3Press(XEvent* event);
  PV_NOOP_DRAG(button1Drag)
  PV_NOOP_DRAG(shiftButton1Drag)
  PV_NOOP_DRAG(ctrlButton1Drag)
  PV_NOOP_DRAG(altButton1Drag)
  PV_NOOP_DRAG(shiftCtrlButton1Drag)
  virtual void onButton1Motion(XEvent* event);
  PV_NOOP_DRAG(button2Drag)
  PV_NOOP_DRAG(shiftButton2Drag)
  PV_NOOP_DRAG(ctrlButton2Drag)
  PV_NOOP_DRAG(altButton2Drag)
  virtual void onButton2Motion(XEvent* event);
  PV_NOOP_DRAG(button3Drag)
  PV_NOOP_DRAG(shiftButton3Drag)
  PV_NOOP_DRAG(ctrlButton3Drag)
  PV_NOOP_DRAG(altButton3Drag)
  virtual void onButton3Motion(XEvent* event);
  PV_NOOP_DRAG(altButtons12Drag)
  virtual void onButtons12Motion(XEvent* event);
  PV_NOOP_XY(button1Release)
  PV_NOOP_XY(shiftButton1Release)
  PV_NOOP_XY(ctrlButton1Release)
  PV_NOOP_XY(altButton1Release)
  PV_NOOP_XY(shiftCtrlButton1Release)
  virtual void onButton1Release(XEvent* event);
  PV_NOOP_XY(button2Release)
  PV_NOOP_XY(shiftButton2Release)
  PV_NOOP_XY(ctrlButton2Release)
  PV_NOOP_XY(altButton2Release)
  virtual void onButton2Release(XEvent* event);
  PV_NOOP_XY(button3Release)
  PV_NOOP_XY(shiftButton3Release)
  PV_NOOP_XY(ctrlButton3Release)
  PV_NOOP_XY(altButton3Release)
  virtual void onButton3Release(XEvent* event);
  PV_NOOP_XY(altButtons12Begin)
  PV_NOOP_XY(altButtons12End)
  PV_NOOP_DRAG(pointerMotion)
  virtual void onPointerMotion(XEvent* event);
  virtual void keyPress(KeySym) {}
  virtual void keyPressAt(KeySym key, int, int) { keyPress(key); }
  virtual void shiftKeyPress(KeySym) {}
  virtual void ctrlKeyPress(KeySym) {}
  virtual void altKeyPress(KeySym) {}
  virtual void onKeyPress(XEvent* event);
  virtual void keyRelease(KeySym) {}
  virtual void shiftKeyRelease(KeySym) {}
  virtual void ctrlKeyRelease(KeySym) {}
  virtual void altKeyRelease(KeySym) {}
  virtual void onKeyRelease(XEvent* event);
  virtual void onButtonPress(XEvent* event);
  virtual void onMotion(XEvent* event);
  virtual void onButtonRelease(XEvent* event);
#undef PV_NOOP_XY
#undef PV_NOOP_DRAG

  bool keyboardGrabbed = false;
  XMotionEvent storedMotion{};
  bool motionPending = false;
  bool coalesceMotion = true;
  XtWorkProcId motionWorkProc = 0;
  unsigned long lastState = 0;
  int lastX = kUnset;
  int lastY = kUnset;
  EndOperation pendingEnd = nullptr;

 protected:
  void processMotion(XEvent* event);
  // The position of an event after toLocal.
  void position(XEvent* event, int* x, int* y);
  // The offset from the recorded position; 0 while none is recorded.
  int offset(int now, int recorded) const { return recorded == kUnset ? 0 : now - recorded; }
  void record(int x, int y) {
    lastX = x;
    lastY = y;
  }

 private:
  static Boolean motionWork(XtPointer client);
  // The event being dispatched and its converted position, so that the
  // dispatchers convert each event once.
  const XEvent* converted_ = nullptr;
  int convertedX_ = 0, convertedY_ = 0;
};

// Bound to an Xt widget, which gives the display, window and context.
class VwWidgetInputEventHandler : public VwInputEventHandler {
 public:
  Display* display() override { return XtDisplay(widget()); }
  Window window() override { return XtWindow(widget()); }
  XtAppContext appContext() override { return XtWidgetToApplicationContext(widget()); }
  virtual Widget widget() = 0;
};
