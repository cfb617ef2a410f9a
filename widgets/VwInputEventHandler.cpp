/*
 * Turns raw X key, button and motion events into calls on operations chosen by the buttons and
 * modifiers held. handleEvent works out the state after the event and passes it to stateChanged,
 * which ends the running operation and begins the one for the new combination; only then does the
 * press, release or key handler run. Motion takes a separate path through processMotion, at once
 * or from a work procedure. The paths share lastState, pendingEnd, the last position and the
 * converted position of the event in hand.
 */
#include "widgets/VwInputEventHandler.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

namespace {

// Alt is taken to be Mod1. Other state bits, such as Caps Lock, are masked out before an operation
// is chosen, so they do not hinder a match.
const unsigned long kShift = ShiftMask, kControl = ControlMask, kAlt = Mod1Mask;
const unsigned long kModifiers = kShift | kControl | kAlt;
const unsigned long kButtons = Button1Mask | Button2Mask | Button3Mask;

// The modifier set among Shift, Control and Alt.
unsigned long modifiersOf(unsigned long state) { return state & kModifiers; }

}  // namespace

// While an event is being dispatched, its position has already been converted, and handlers that
// ask again get the stored result. The match is by the event's address, not its contents. An event
// that is neither key, button nor motion yields the last position.
void VwInputEventHandler::position(XEvent* event, int* x, int* y) {
  if (event == converted_) {
    *x = convertedX_;
    *y = convertedY_;
    return;
  }
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
      toLocal(x, y, event->xkey.x, event->xkey.y);
      break;
    case ButtonPress:
    case ButtonRelease:
      toLocal(x, y, event->xbutton.x, event->xbutton.y);
      break;
    case MotionNotify:
      toLocal(x, y, event->xmotion.x, event->xmotion.y);
      break;
    default:
      *x = lastX;
      *y = lastY;
  }
}

void VwInputEventHandler::handleEvent(XEvent* event) {
  // A stored motion that has not run yet is dropped as soon as another event arrives: a newer
  // motion takes its place, and a key or button event brings its own position.
  if (motionWorkProc) {
    XtRemoveWorkProc(motionWorkProc);
    motionWorkProc = 0;
    motionPending = false;
  }
  unsigned long mask = 0, state = 0;
  int x = lastX, y = lastY;
  bool release = false;
  switch (event->type) {
    case KeyPress:
    case KeyRelease: {
      char text[40];
      KeySym key = NoSymbol;
      XLookupString(&event->xkey, text, sizeof text, &key, nullptr);
      // X reports the state as it was before the event, so a modifier key's own bit has to be
      // added on press and taken out on release. Pressing Shift arrives with state 0 and becomes
      // ShiftMask; releasing it arrives with ShiftMask and becomes 0. Other keys leave the mask at
      // 0 and the state unchanged.
      if (key == XK_Shift_L || key == XK_Shift_R)
        mask = kShift;
      else if (key == XK_Alt_L || key == XK_Alt_R)
        mask = kAlt;
      else if (key == XK_Control_L || key == XK_Control_R)
        mask = kControl;
      state = event->xkey.state;
      release = event->type == KeyRelease && mask != 0;
      position(event, &x, &y);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const unsigned int b = event->xbutton.button;
      // Buttons above 3, such as the wheel's, get no bit and so do not change the state.
      mask = b == 1 ? Button1Mask : b == 2 ? Button2Mask : b == 3 ? Button3Mask : 0;
      state = event->xbutton.state;
      release = event->type == ButtonRelease;
      position(event, &x, &y);
      break;
    }
    case MotionNotify:
      if (coalesceMotion) {
        // The event is copied because the work procedure runs after this call has returned. State
        // changes carried by the motion also wait until then.
        storedMotion = event->xmotion;
        motionWorkProc = XtAppAddWorkProc(appContext(), motionWork, this);
        motionPending = true;
      } else {
        processMotion(event);
      }
      return;
    default:
      fputs("                              NO EVENT\n", stderr);
      break;
  }
  // Runs before the handlers below, which fixes the order for the owner of the operations: a plain
  // click of button 1 calls button1Begin, button1Press, button1End, button1Release.
  stateChanged(release ? (state & ~mask) : (state | mask), x, y);
  converted_ = event;
  convertedX_ = x;
  convertedY_ = y;
  switch (event->type) {
    case ButtonPress:
      onButtonPress(event);
      break;
    case ButtonRelease:
      onButtonRelease(event);
      break;
    case KeyPress:
      onKeyPress(event);
      break;
    case KeyRelease:
      onKeyRelease(event);
      break;
    default:
      break;
  }
  // Cleared because a caller may reuse the same XEvent storage for its next event, which would
  // then be given this event's position.
  converted_ = nullptr;
}

Boolean VwInputEventHandler::motionWork(XtPointer client) {
  auto* self = static_cast<VwInputEventHandler*>(client);
  // The id is cleared before the motion is processed, so that an event handled from within an
  // operation does not try to remove a work procedure that is already running.
  self->motionWorkProc = 0;
  self->motionPending = false;
  XEvent e;
  // A local copy, since a motion that arrives during processing would overwrite storedMotion.
  e.xmotion = self->storedMotion;
  self->processMotion(&e);
  // True tells Xt that the work is done and the procedure is to be removed.
  return True;
}

void VwInputEventHandler::processMotion(XEvent* event) {
  int x = 0, y = 0;
  toLocal(&x, &y, event->xmotion.x, event->xmotion.y);
  // A motion also carries the button and modifier state, so a press or release that never reached
  // this handler is caught up with here, before the motion is dispatched.
  stateChanged(event->xmotion.state, x, y);
  converted_ = event;
  convertedX_ = x;
  convertedY_ = y;
  onMotion(event);
  converted_ = nullptr;
}

// Switches operations when the state differs from the last one. With Shift and button 1 held,
// releasing Shift calls shiftButton1End and then button1Begin at the same point, although the
// button never went up.
void VwInputEventHandler::stateChanged(unsigned long state, int x, int y) {
  if (state == lastState) return;
  if (pendingEnd) (this->*pendingEnd)(x, y);
  pendingEnd = nullptr;
  // The old operation's position must not carry over into the offsets of the new one.
  lastX = lastY = kUnset;
  const unsigned long buttons = state & kButtons;
  const unsigned long mods = modifiersOf(state);
  if (!buttons) {
    if (keyboardGrabbed) XUngrabKeyboard(display(), CurrentTime);
    keyboardGrabbed = false;
  } else {
    // The grab keeps modifier changes coming to this window while a button is held, wherever the
    // keyboard focus is. It is not taken while button 3 is among the buttons and no modifier is
    // down; adding a modifier later takes it, once that state is seen here.
    if (!keyboardGrabbed && !(buttons & Button3Mask && mods == 0)) {
      XGrabKeyboard(display(), window(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
      keyboardGrabbed = true;
    }
    typedef VwInputEventHandler H;
    struct Combination {
      unsigned long buttons, modifiers;
      void (H::*begin)(int, int);
      EndOperation end;
    };
    static const Combination combinations[] = {
        {Button1Mask, 0, &H::button1Begin, &H::button1End},
        {Button1Mask, kShift, &H::shiftButton1Begin, &H::shiftButton1End},
        {Button1Mask, kControl, &H::ctrlButton1Begin, &H::ctrlButton1End},
        {Button1Mask, kAlt, &H::altButton1Begin, &H::altButton1End},
        {Button1Mask, kShift | kControl, &H::shiftCtrlButton1Begin, &H::shiftCtrlButton1End},
        {Button2Mask, 0, &H::button2Begin, &H::button2End},
        {Button2Mask, kShift, &H::shiftButton2Begin, &H::shiftButton2End},
        {Button2Mask, kControl, &H::ctrlButton2Begin, &H::ctrlButton2End},
        {Button2Mask, kAlt, &H::altButton2Begin, &H::altButton2End},
        {Button3Mask, 0, &H::button3Begin, &H::button3End},
        {Button3Mask, kShift, &H::shiftButton3Begin, &H::shiftButton3End},
        {Button3Mask, kControl, &H::ctrlButton3Begin, &H::ctrlButton3End},
        {Button3Mask, kAlt, &H::altButton3Begin, &H::altButton3End},
        {Button1Mask | Button2Mask, kAlt, &H::altButtons12Begin, &H::altButtons12End},
    };
    for (const Combination& c : combinations) {
      // Both sets must match exactly. Buttons 1 and 3 together, for instance, have no entry:
      // nothing begins, and pendingEnd stays null, so nothing is ended later either.
      if (c.buttons == buttons && c.modifiers == mods) {
        (this->*c.begin)(x, y);
        pendingEnd = c.end;
        break;
      }
    }
  }
  // Stored whether or not a combination matched, so that further events with the same state return
  // at the top.
  lastState = state;
}

namespace {
typedef void (VwInputEventHandler::*XYOperation)(int, int);
// Drags take the position followed by the offsets from the last position.
typedef void (VwInputEventHandler::*DragOperation)(int, int, int, int);

// The operation of the modifier set: none, Shift, Control, Alt,
// Shift+Control (null where the set has none).
template <class Op>
Op byModifiers(unsigned long mods, Op none, Op shift, Op control, Op alt, Op shiftControl) {
  // The cases are whole sets, not single bits: Shift+Alt matches none of them and gives null,
  // which callers test before the call.
  switch (mods) {
    case 0:
      return none;
    case ShiftMask:
      return shift;
    case ControlMask:
      return control;
    case Mod1Mask:
      return alt;
    case ShiftMask | ControlMask:
      return shiftControl;
    default:
      return nullptr;
  }
}
}  // namespace

// Buttons above 3 reach no operation.
void VwInputEventHandler::onButtonPress(XEvent* event) {
  switch (event->xbutton.button) {
    case 1:
      onButton1Press(event);
      break;
    case 2:
      onButton2Press(event);
      break;
    case 3:
      onButton3Press(event);
      break;
    default:
      break;
  }
}

// Generates the press handler of one button. The state in the event predates the press, so the
// button's own bit is not in it, and "others" tells whether another button was already down. In
// that case no press operation is called, but the position is still recorded for the drag that may
// follow.
#define PV_PRESS(number, others, none, shift, control, alt, shiftControl)                        \
  void VwInputEventHandler::onButton##number##Press(XEvent* event) {                             \
    int x, y;                                                                                    \
    position(event, &x, &y);                                                                     \
    const unsigned long state = event->xbutton.state;                                            \
    if (!(state & (others))) {                                                                   \
      XYOperation op =                                                                           \
          byModifiers<XYOperation>(modifiersOf(state), none, shift, control, alt, shiftControl); \
      if (op) (this->*op)(x, y);                                                                 \
    }                                                                                            \
    record(x, y);                                                                                \
  }
// Only button 1 has a Shift+Control operation; the other two pass null for it.
PV_PRESS(1, Button2Mask | Button3Mask, &VwInputEventHandler::button1Press,
         &VwInputEventHandler::shiftButton1Press, &VwInputEventHandler::ctrlButton1Press,
         &VwInputEventHandler::altButton1Press, &VwInputEventHandler::shiftCtrlButton1Press)
PV_PRESS(2, Button1Mask | Button3Mask, &VwInputEventHandler::button2Press,
         &VwInputEventHandler::shiftButton2Press, &VwInputEventHandler::ctrlButton2Press,
         &VwInputEventHandler::altButton2Press, nullptr)
PV_PRESS(3, Button1Mask | Button2Mask, &VwInputEventHandler::button3Press,
         &VwInputEventHandler::shiftButton3Press, &VwInputEventHandler::ctrlButton3Press,
         &VwInputEventHandler::altButton3Press, nullptr)
#undef PV_PRESS

void VwInputEventHandler::onButtonRelease(XEvent* event) {
  switch (event->xbutton.button) {
    case 1:
      onButton1Release(event);
      break;
    case 2:
      onButton2Release(event);
      break;
    case 3:
      onButton3Release(event);
      break;
    default:
      break;
  }
}

// Generates the release handler of one button. The modifiers are those held at the release, which
// may differ from those at the press. Nothing is called while another button is still down. Press
// 1, press 2, release 1, release 2 therefore calls button1Press and button2Release only, so a
// release operation cannot count on its press having run.
#define PV_RELEASE(number, others, none, shift, control, alt, shiftControl)                                 \
  void VwInputEventHandler::onButton##number##Release(XEvent* event) {                                      \
    int x, y;                                                                                               \
    position(event, &x, &y);                                                                                \
    const unsigned long state = event->xbutton.state;                                                       \
    if (state & (others)) return;                                                                           \
    XYOperation op = byModifiers<XYOperation>(modifiersOf(state), none, shift, control, alt, shiftControl); \
    if (op) (this->*op)(x, y);                                                                              \
  }
PV_RELEASE(1, Button2Mask | Button3Mask, &VwInputEventHandler::button1Release,
           &VwInputEventHandler::shiftButton1Release, &VwInputEventHandler::ctrlButton1Release,
           &VwInputEventHandler::altButton1Release, &VwInputEventHandler::shiftCtrlButton1Release)
PV_RELEASE(2, Button1Mask | Button3Mask, &VwInputEventHandler::button2Release,
           &VwInputEventHandler::shiftButton2Release, &VwInputEventHandler::ctrlButton2Release,
           &VwInputEventHandler::altButton2Release, nullptr)
PV_RELEASE(3, Button1Mask | Button2Mask, &VwInputEventHandler::button3Release,
           &VwInputEventHandler::shiftButton3Release, &VwInputEventHandler::ctrlButton3Release,
           &VwInputEventHandler::altButton3Release, nullptr)
#undef PV_RELEASE

void VwInputEventHandler::onMotion(XEvent* event) {
  // The button set must match exactly: of the combinations of several buttons only 1 with 2 is
  // passed on, and motion with any other is ignored.
  const unsigned long b = event->xmotion.state & kButtons;
  if (b == (Button1Mask | Button2Mask))
    onButtons12Motion(event);
  else if (b == Button1Mask)
    onButton1Motion(event);
  else if (b == Button2Mask)
    onButton2Motion(event);
  else if (b == Button3Mask)
    onButton3Motion(event);
  else if (b == 0)
    onPointerMotion(event);
}

// Generates a drag handler. The offsets have to be computed before record is called with the new
// position, or they would no longer measure the step since the previous event.
#define PV_MOTION(name, none, shift, control, alt, shiftControl)                                           \
  void VwInputEventHandler::name(XEvent* event) {                                                          \
    int x, y;                                                                                              \
    position(event, &x, &y);                                                                               \
    DragOperation op = byModifiers<DragOperation>(modifiersOf(event->xmotion.state), none, shift, control, \
                                                  alt, shiftControl);                                      \
    if (op) (this->*op)(x, y, offset(x, lastX), offset(y, lastY));                                         \
    record(x, y);                                                                                          \
  }
// Both button 1 and button 2 held together have a drag operation with Alt only, matching the
// single entry for them in the table of stateChanged.
PV_MOTION(onButton1Motion, &VwInputEventHandler::button1Drag, &VwInputEventHandler::shiftButton1Drag,
          &VwInputEventHandler::ctrlButton1Drag, &VwInputEventHandler::altButton1Drag,
          &VwInputEventHandler::shiftCtrlButton1Drag)
PV_MOTION(onButton2Motion, &VwInputEventHandler::button2Drag, &VwInputEventHandler::shiftButton2Drag,
          &VwInputEventHandler::ctrlButton2Drag, &VwInputEventHandler::altButton2Drag, nullptr)
PV_MOTION(onButton3Motion, &VwInputEventHandler::button3Drag, &VwInputEventHandler::shiftButton3Drag,
          &VwInputEventHandler::ctrlButton3Drag, &VwInputEventHandler::altButton3Drag, nullptr)
PV_MOTION(onButtons12Motion, nullptr, nullptr, nullptr, &VwInputEventHandler::altButtons12Drag, nullptr)
#undef PV_MOTION

void VwInputEventHandler::onPointerMotion(XEvent* event) {
  int x, y;
  position(event, &x, &y);
  // Called whatever modifiers are held. Unlike the drags, it does not record the position.
  pointerMotion(x, y, offset(x, lastX), offset(y, lastY));
}

namespace {
// The lookup applies the modifiers, so Shift with the A key gives XK_A, not XK_a. The text is not
// used, and a key without a symbol gives NoSymbol.
KeySym keyOf(XEvent* event) {
  char text[40];
  KeySym key = NoSymbol;
  XLookupString(&event->xkey, text, sizeof text, &key, nullptr);
  return key;
}
}  // namespace

void VwInputEventHandler::onKeyPress(XEvent* event) {
  const unsigned long state = event->xkey.state;
  // Keys are not passed on during a button operation, but a modifier key has already had its
  // effect through stateChanged.
  if (state & kButtons) return;
  const KeySym key = keyOf(event);
  // This is the state before the press, so the Shift key itself arrives here without modifiers and
  // goes to keyPressAt. Only that operation gets a position, and sets of several modifiers reach
  // none.
  switch (modifiersOf(state)) {
    case 0: {
      int x, y;
      position(event, &x, &y);
      keyPressAt(key, x, y);
      break;
    }
    case ShiftMask:
      shiftKeyPress(key);
      break;
    case ControlMask:
      ctrlKeyPress(key);
      break;
    case Mod1Mask:
      altKeyPress(key);
      break;
    default:
      break;
  }
}

void VwInputEventHandler::onKeyRelease(XEvent* event) {
  const unsigned long state = event->xkey.state;
  if (state & kButtons) return;
  const KeySym key = keyOf(event);
  // The released key's own bit is still set here: letting go of Shift alone calls shiftKeyRelease,
  // although its press went to keyPressAt.
  switch (modifiersOf(state)) {
    case 0:
      keyRelease(key);
      break;
    case ShiftMask:
      shiftKeyRelease(key);
      break;
    case ControlMask:
      ctrlKeyRelease(key);
      break;
    case Mod1Mask:
      altKeyRelease(key);
      break;
    default:
      break;
  }
}
