// The scene manipulator's input: the entries, the dispatch of presses,
// drags, releases and keys to the hooks, the hooks themselves, the mode
// table and the marker rays.
#include "scene/VagSceneManip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation/VagBody.h"
#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "graphics/VgManipulator.h"
#include "toolkit/math/VtPoint.h"

// The last pointer position is static, so every manipulator shares one. It is kept bottom-up, as
// the hooks see it, and kUnset in either coordinate means there is nothing to measure a motion
// from.
int VagSceneManip::lastX = VagSceneManip::kUnset;
int VagSceneManip::lastY = VagSceneManip::kUnset;

namespace {

// The modifier part of a state: Alt, Control and Shift.
int modifiersOf(int state) {
  // Drops the held-button flags so that the dispatch switches can compare whole values. For
  // example, state 0x09 (button 1 held, Alt) gives 0x08 and matches the kAlt case.
  return state & (VagSceneManip::kAlt | VagSceneManip::kCtrl | VagSceneManip::kShift);
}

// closestPointOnRay reports "no point" as NaN coordinates, and this is the test finishRay uses to
// recognise that.
bool finite(const VtPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// ---- Marker builder ----

VagSceneManip_MarkerBuilder::VagSceneManip_MarkerBuilder() { name = VtStr("Marker Builder"); }

// The base is default-constructed rather than copied, so the copy does not take over any scene
// membership from the original.
VagSceneManip_MarkerBuilder::VagSceneManip_MarkerBuilder(const VagSceneManip_MarkerBuilder& other)
    : VagDrawable() {
  name = other.name;
  attachMode = other.attachMode;
  colour = other.colour;
  rayStart = other.rayStart;
  rayEnd = other.rayEnd;
  noRay = other.noRay;
  pressConsumed = other.pressConsumed;
}

// The end points are already in scene coordinates, as pixelToRay produced them, so no matrix is
// pushed and the argument is ignored.
void VagSceneManip_MarkerBuilder::draw(bool) {
  VgPlainColor(int(colour), 255);
  VgLineWidth(1);
  VgBeginLineStrip();
  VgVertex3f(rayStart.x, rayStart.y, rayStart.z);
  VgVertex3f(rayEnd.x, rayEnd.y, rayEnd.z);
  VgEndLineStrip();
}

// ---- Construction ----

VagSceneManip::VagSceneManip() {
  // Each callback receives owner as its first argument, so it has to be set before any input
  // arrives.
  owner = this;
  // The position in this array is the mode id that the press, drag and release switches test, so
  // the order must not change. Ids 8, 9 and 10 are also handled by those switches but get no table
  // entry here.
  static const char* const names[] = {"Tumble", "Track", "Twist",  "PanTilt",
                                      "Roll",   "Zoom",  "NoMode", "SelectBody"};
  for (int id = 0; id < 8; ++id) addMode(VtStr(names[id]), id);
  rubberBand.hidden = true;
  focusAxes.hidden = true;
  // The axes stay in the scene's list for the whole life of the object, and showing or hiding them
  // only flips their hidden flag. The marker ray, by contrast, is added and removed for each ray.
  addDrawable(&focusAxes);
  size[0] = 144;
  size[1] = 144;
  size[2] = 3600;
  center[0] = center[1] = center[2] = 0;
  orthoMode = 0;
}

// Both drawables are members, and members are destroyed before the VagScene base. Taking them out
// first keeps the scene from holding pointers to destroyed objects.
VagSceneManip::~VagSceneManip() {
  removeDrawable(&focusAxes);
  removeDrawable(&markerBuilder);
}

// ---- Modes and redraws ----

int VagSceneManip::addMode(const VtStr& modeNameText, int id) {
  // With only the built-in ids 0 to 7 in the table the first automatic id is 1000, and the next is
  // 1001. Starting that high keeps automatic ids clear of the modes the switches handle. An
  // explicit id is not checked for duplicates, and modeName returns the first match.
  if (id == -1) {
    id = 1000;
    for (const MouseButtonMode& m : modes)
      if (m.id + 1 > id) id = m.id + 1;
  }
  MouseButtonMode m;
  m.id = id;
  m.name = modeNameText;
  modes.append(m);
  return id;
}

VtStr VagSceneManip::modeName(int id) const {
  for (const MouseButtonMode& m : modes)
    if (m.id == id) return m.name;
  return VtStr("");
}

void VagSceneManip::setMouseMode(int mode, bool notify) {
  // Setting the current mode again is silent. Otherwise the new mode is stored before the callback
  // runs, so the owner can already read it from mouseMode.
  if (mode == mouseMode) return;
  mouseMode = mode;
  if (notify && modeChanged) modeChanged(owner, modeChangedData, notify);
}

void VagSceneManip::setZUp() {
  VagScene::setZUp();
  zup = 1;
}

void VagSceneManip::setYUp() {
  VagScene::setYUp();
  zup = 0;
}

void VagSceneManip::requestRedrawIfAllowed() {
  // Without a filter every request passes. Code that calls requestRedraw directly bypasses the
  // owner's veto.
  if (redrawFilter && !redrawFilter(owner, redrawFilterData)) return;
  requestRedraw();
}

void VagSceneManip::prepareGLContext() {
  beginDrawing();
  initGLContext();
  endDrawing();
}

// ---- Input entries ----

void VagSceneManip::toBottomUp(int& y) {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  getViewport(x0, x1, y0, y1);
  // The viewport bounds are inclusive, so the difference is the last row and not the height. With
  // rows 0 to 479, y 0 becomes 479 and y 479 becomes 0. Each entry must do this exactly once,
  // before computing deltas or calling a hook.
  y = (y1 - y0) - y;
}

// An unset last position yields a zero delta, so the first event after a reset cannot make the
// view jump. Callers must take the deltas before storePosition overwrites the old position.
void VagSceneManip::deltas(int x, int y, int& dx, int& dy) const {
  dx = lastX == kUnset ? 0 : x - lastX;
  dy = lastY == kUnset ? 0 : y - lastY;
}

void VagSceneManip::storePosition(int x, int y) {
  lastX = x;
  lastY = y;
}

void VagSceneManip::buttonPress(int button, int state, int x, int y) {
  toBottomUp(y);
  const int mods = modifiersOf(state);
  if (button == 1) {
    // The flag is set before the hook runs, so press hooks look at the other two flags to learn
    // which buttons were already down.
    button1Down = true;
    switch (mods) {
      case 0:
        button1Press(x, y);
        break;
      case kCtrl:
        ctrlButton1Press(x, y);
        break;
      case kShift:
        shiftButton1Press(x, y);
        break;
      case kAlt:
        altButton1Press(x, y);
        break;
      case kAlt | kShift:
        altShiftButton1Press(x, y);
        break;
      // Control with Shift has no press hook. That combination acts wholly on release, in
      // ctrlShiftButton1Release.
      default:
        break;
    }
    // Recorded after the hook, for every modifier combination. button1Released puts it back to -1,
    // -1.
    recordPressPosition(x, y);
  } else if (button == 2) {
    button2Down = true;
    // Without button navigation, button 2 pressed while another button is held gets no press hook,
    // though its down flag is still set. With button navigation such chords are meaningful: Alt
    // with buttons 1 and 2 zooms.
    if (buttonNavigation || !(state & (kButton1Held | kButton3Held))) {
      switch (mods) {
        case 0:
          button2Press(x, y);
          break;
        case kCtrl:
          ctrlButton2Press(x, y);
          break;
        case kShift:
          shiftButton2Press(x, y);
          break;
        case kAlt:
          altButton2Press(x, y);
          break;
        default:
          break;
      }
    }
  } else if (button == 3) {
    button3Down = true;
    if (mods == kAlt) altButton3Press(x, y);
  }
  // Gives the first drag after the press a starting point, so its delta is the distance moved
  // since the press.
  storePosition(x, y);
}

void VagSceneManip::pointerMotion(int state, int x, int y) {
  toBottomUp(y);
  int dx = 0, dy = 0;
  deltas(x, y, dx, dy);
  const int mods = modifiersOf(state);
  // The state flags choose which button leads, with button 1 first, while the tracked down flags
  // decide whether the drag is a chord. Except for Alt with buttons 1 and 2, a second button
  // suppresses the drag.
  const bool otherDown = button2Down || button3Down;
  if (state & kButton1Held) {
    switch (mods) {
      case 0:
        // Brings the focus axes back when a drag is already under way without them, for instance
        // after Alt was let go in the middle of it. Modes 0 and 2 are the ones that turn the view
        // about the focus.
        if (!buttonNavigation && modeActionsEnabled && (mouseMode == 0 || mouseMode == 2) && !focusShown())
          showFocus();
        if (!otherDown) button1Drag(x, y, dx, dy);
        break;
      case kCtrl:
        if (!otherDown) ctrlButton1Drag(x, y, dx, dy);
        break;
      case kShift:
        if (!otherDown) shiftButton1Drag(x, y, dx, dy);
        break;
      case kAlt:
        if (button3Down) break;
        if (button2Down)
          altButton12Drag(x, y, dx, dy);
        else
          altButton1Drag(x, y, dx, dy);
        break;
      case kAlt | kShift:
        if (!otherDown) altShiftButton1Drag(x, y, dx, dy);
        break;
      default:
        break;
    }
  } else if (state & kButton2Held) {
    if (!button1Down && !button3Down) {
      if (mods == 0)
        button2Drag(x, y, dx, dy);
      else if (mods == kAlt)
        altButton2Drag(x, y, dx, dy);
    }
  } else if (state & kButton3Held) {
    if (mods == kAlt && !button1Down && !button2Down) altButton3Drag(x, y, dx, dy);
  }
  storePosition(x, y);
}

void VagSceneManip::buttonRelease(int button, int state, int x, int y) {
  toBottomUp(y);
  int dx = 0, dy = 0;
  deltas(x, y, dx, dy);
  const int mods = modifiersOf(state);
  // A button 1 release whose press never came through buttonPress is ignored. The flag is cleared
  // before the hook runs, so release hooks see only the buttons that remain down and can choose
  // the navigation that continues.
  if (button == 1 && button1Down) {
    button1Down = false;
    switch (mods) {
      case kCtrl | kShift:
        ctrlShiftButton1Release(x, y, dx, dy);
        break;
      case kCtrl:
        ctrlButton1Release(x, y, dx, dy);
        break;
      case kAlt | kShift:
        altShiftButton1Release(x, y, dx, dy);
        break;
      case kAlt:
        altButton1Release(x, y, dx, dy);
        break;
      case kShift:
        shiftButton1Release(x, y, dx, dy);
        break;
      case 0:
        button1Release(x, y, dx, dy);
        break;
      default:
        break;  // Alt with Control
    }
    button1Released();
  } else if (button == 2 && button2Down) {
    button2Down = false;
    switch (mods) {
      case kCtrl:
        ctrlButton2Release(x, y, dx, dy);
        break;
      case kAlt:
        altButton2Release(x, y, dx, dy);
        break;
      case kShift:
        shiftButton2Release(x, y, dx, dy);
        break;
      case 0:
        // Only buttons 1 and 3 are tested, because the state of a release may still carry the flag
        // of the button being released. A click that is part of a chord therefore selects nothing.
        if (!(state & (kButton1Held | kButton3Held))) button2Release(x, y, dx, dy);
        break;
      default:
        break;
    }
    button2Released();
  } else if (button == 3) {
    button3Down = false;
    if (mods == kAlt) altButton3Release(x, y, dx, dy);
    button3Released();
  }
  storePosition(x, y);
  // Must follow storePosition, which would otherwise overwrite the reset. While another button is
  // still down the position is kept, so its drag goes on smoothly.
  if (!button1Down && !button2Down && !button3Down) resetLastPosition();
}

void VagSceneManip::keyPress(int key, int state) {
  // Key presses count only while the pointer is in the window. Releases are not filtered this way,
  // so a modifier let go outside still ends what it started.
  if (!isPointerInside()) return;
  const bool b1 = button1Down, b2 = button2Down, b3 = button3Down;
  if (key == 1 || key == 2) {
    // Pressing Alt with buttons already down starts the navigation those buttons stand for: 1
    // rotates, 2 pans, and 3 or 1 with 2 zooms. Without button navigation the owner is told
    // instead, and the focus axes go away because an Alt drag zooms.
    if (buttonNavigation) {
      if (b1 && !b2 && !b3)
        rotateViewStarted();
      else if (b2 && !b1 && !b3)
        panViewStarted();
      else if ((b3 && !b1 && !b2) || (b1 && b2 && !b3))
        zoomViewStarted();
    } else {
      if (altKeyChanged) altKeyChanged(owner, 1, altKeyChangedData);
      if (b1 && !b2 && !b3 && focusShown()) {
        hideFocus();
        requestRedraw();
      }
    }
  } else if (key == 3 || key == 4) {
    if (!b1 && ctrlKeyChanged) ctrlKeyChanged(owner, 1, ctrlKeyChangedData);
  } else if (key == 5 || key == 6) {
    // Shift added during an Alt rotation announces the rotation again. Drags then go to
    // altShiftButton1Drag, which limits the tumble to the horizontal.
    if (buttonNavigation && (state & kAlt) && b1 && !b2 && !b3) rotateViewStarted();
  }
}

void VagSceneManip::keyRelease(int key, int) {
  const bool b1 = button1Down, b2 = button2Down, b3 = button3Down;
  if (key == 1 || key == 2) {
    if (buttonNavigation) {
      if (b1 && b2 && !b3) {
        // The order matters. With button 1 down zoomViewEnded resumes the rotation and shows the
        // focus axes, and rotateViewEnded then hides them. The other way round the axes would stay
        // visible after Alt is released.
        zoomViewEnded();
        rotateViewEnded();
      } else if (b1 && !b2 && !b3) {
        rotateViewEnded();
      } else if (b2 && !b1 && !b3) {
        panViewEnded();
      } else if (b3 && !b1 && !b2) {
        zoomViewEnded();
      }
    } else {
      if (altKeyChanged) altKeyChanged(owner, 0, altKeyChangedData);
      // The drag goes on as a plain button 1 drag once Alt is up, so the axes return in the two
      // modes that turn about the focus.
      if (b1 && (mouseMode == 0 || mouseMode == 2)) {
        if (modeActionsEnabled && !focusShown()) {
          showFocus();
          requestRedraw();
        }
      } else if (b3) {
        zoomViewEnded();
      }
    }
  } else if (key == 3 || key == 4) {
    if (ctrlKeyChanged) ctrlKeyChanged(owner, 0, ctrlKeyChangedData);
  }
}

// ---- Press hooks ----

void VagSceneManip::pressHook(int x, int y) {
  if (button1PressHook) button1PressHook(owner, button1PressHookData, x, y);
}

void VagSceneManip::releaseHook(int x, int y) {
  if (button1ReleaseHook) button1ReleaseHook(owner, button1ReleaseHookData, x, y);
}

void VagSceneManip::button1Press(int x, int y) {
  if (!modeActionsEnabled) return;
  switch (mouseMode) {
    case 0:
    case 2:
      showFocus();
      // When a press hook is registered it is called in place of the redraw request, so the owner
      // has to ask for a redraw if the axes are to appear at once.
      if (button1PressHook)
        pressHook(x, y);
      else
        requestRedrawIfAllowed();
      break;
    case 1:
    case 3:
    case 4:
    case 5:
      pressHook(x, y);
      break;
    case 8:
      // Only the press that creates a ray is marked as consumed. With a ray already pending the
      // press does nothing, and its release finishes the marker. Nothing starts unless the owner
      // listens for markers.
      if (markerPlaced && markerBuilder.noRay) {
        startRay(x, y);
        markerBuilder.pressConsumed = true;
      }
      break;
    default:
      break;
  }
}

// Control places markers in whatever mouse mode is set, and does not look at modeActionsEnabled,
// unlike the plain press in mode 8.
void VagSceneManip::ctrlButton1Press(int x, int y) {
  if (markerPlaced && markerBuilder.noRay) {
    startRay(x, y);
    markerBuilder.pressConsumed = true;
  }
}

void VagSceneManip::shiftButton1Press(int, int) {}

void VagSceneManip::altButton1Press(int x, int y) {
  if (buttonNavigation) {
    if (button2Down && !button3Down)
      zoomViewStarted();
    else if (button3Down && !button2Down)
      zoomViewEnded();
    else if (!button2Down && !button3Down)
      rotateViewStarted();
  } else if (modeActionsEnabled) {
    pressHook(x, y);
  }
}

void VagSceneManip::altShiftButton1Press(int, int) {
  if (buttonNavigation && !button2Down && !button3Down) rotateViewStarted();
}

void VagSceneManip::recordPressPosition(int x, int y) {
  rubberBandPressX = x;
  rubberBandPressY = y;
}

void VagSceneManip::button2Press(int, int) {}
void VagSceneManip::ctrlButton2Press(int, int) {}
void VagSceneManip::shiftButton2Press(int, int) {}

void VagSceneManip::altButton2Press(int, int) {
  if (!buttonNavigation) return;
  if (!button1Down && !button3Down) {
    panViewStarted();
  } else if (!button1Down && button3Down) {
    zoomViewEnded();
  } else if (button1Down && !button3Down) {
    // Adding button 2 to a rotation turns it into a zoom, so the rotation is closed before the
    // zoom is announced.
    rotateViewEnded();
    zoomViewStarted();
  }
}

void VagSceneManip::altButton3Press(int, int) {
  if (!buttonNavigation) {
    // With button navigation, button 3 interrupts whatever the other buttons were doing, and
    // altButton3Release resumes it. Pressed alone it starts a zoom.
    zoomViewStarted();
  } else if (button1Down && button2Down) {
    zoomViewEnded();
  } else if (button1Down) {
    rotateViewEnded();
  } else if (button2Down) {
    panViewEnded();
  } else {
    zoomViewStarted();
  }
}

// ---- Drag hooks ----

void VagSceneManip::button1Drag(int, int, int dx, int dy) {
  if (!modeActionsEnabled) return;
  // Modes 0 and 3 both tumble and modes 2 and 4 both roll; the last argument decides whether the
  // turn is about the focus point. Modes without a view motion return before the redraw request.
  switch (mouseMode) {
    case 0:
      tumbleView(dx, dy, false, true);
      break;
    case 1:
      trackView(dx, dy);
      break;
    case 2:
      rollView(dx, dy, true);
      break;
    case 3:
      tumbleView(dx, dy, false, false);
      break;
    case 4:
      rollView(dx, dy, false);
      break;
    case 5:
      zoomView(dx, dy);
      break;
    default:
      return;
  }
  requestRedrawIfAllowed();
}

void VagSceneManip::altButton1Drag(int, int, int dx, int dy) {
  // The same gesture means two things: a tumble about the focus with button navigation, and a zoom
  // without it, whatever the mouse mode.
  if (buttonNavigation) {
    if (button2Down || button3Down) return;
    tumbleView(dx, dy, false, true);
  } else {
    hideFocus();
    zoomView(dx, dy);
  }
  requestRedrawIfAllowed();
}

void VagSceneManip::altShiftButton1Drag(int, int, int dx, int dy) {
  if (!buttonNavigation || button2Down || button3Down) return;
  tumbleView(dx, dy, true, true);
  requestRedrawIfAllowed();
}

void VagSceneManip::ctrlButton1Drag(int, int, int, int) {}
void VagSceneManip::shiftButton1Drag(int, int, int, int) {}
void VagSceneManip::button2Drag(int, int, int, int) {}

void VagSceneManip::altButton2Drag(int, int, int dx, int dy) {
  if (!buttonNavigation || button1Down || button3Down) return;
  trackView(dx, dy);
  requestRedrawIfAllowed();
}

void VagSceneManip::altButton12Drag(int, int, int dx, int dy) {
  if (!buttonNavigation || button3Down) return;
  zoomView(dx, dy);
  requestRedrawIfAllowed();
}

void VagSceneManip::altButton3Drag(int, int, int dx, int dy) {
  if (button1Down || button2Down) return;
  if (!buttonNavigation) hideFocus();
  zoomView(dx, dy);
  requestRedrawIfAllowed();
}

// ---- Release hooks ----

void VagSceneManip::markerRayRelease(int x, int y, bool shift) {
  // A marker takes two clicks. The first press starts a ray and sets pressConsumed, and its own
  // release merely clears that flag. The next release finds it clear and finishes the ray. Without
  // the flag a single click would cross the ray with itself.
  if (!markerPlaced || markerBuilder.noRay) return;
  if (markerBuilder.pressConsumed)
    markerBuilder.pressConsumed = false;
  else
    finishRay(x, y, shift);
}

void VagSceneManip::button1Release(int x, int y, int, int) {
  if (!modeActionsEnabled) return;
  switch (mouseMode) {
    case 0:
    case 2:
      hideFocus();
      if (button1ReleaseHook)
        releaseHook(x, y);
      else
        requestRedrawIfAllowed();
      break;
    case 1:
    case 3:
    case 4:
    case 5:
      releaseHook(x, y);
      break;
    case 8:
      markerRayRelease(x, y, false);
      break;
    case 9:
    case 10:
      surfaceHit(x, y, false);
      break;
    default:
      break;
  }
}

void VagSceneManip::shiftButton1Release(int x, int y, int, int) {
  // Shift is passed on to the owner through markerPlaced. It changes neither the ray nor the
  // computed point.
  if (mouseMode == 8)
    markerRayRelease(x, y, true);
  else if (mouseMode == 9 || mouseMode == 10)
    surfaceHit(x, y, true);
}

void VagSceneManip::ctrlButton1Release(int x, int y, int, int) {
  // The axes may still be showing if the drag began without Control and the key was added later,
  // since only the release tells that the gesture has ended this way.
  if (focusShown()) {
    hideFocus();
    requestRedraw();
  }
  markerRayRelease(x, y, false);
}

void VagSceneManip::ctrlShiftButton1Release(int x, int y, int, int) {
  if (!markerPlaced) return;
  // Both steps happen on release here, so pressConsumed is not needed: the first release starts
  // the ray and the second finishes it.
  if (markerBuilder.noRay)
    startRay(x, y);
  else
    finishRay(x, y, true);
}

void VagSceneManip::altButton1Release(int x, int y, int, int) {
  // Button 1 is already marked as up, so the tests describe what remains. With none left the
  // rotation ends; with button 3 alone a zoom takes over.
  if (buttonNavigation) {
    if (!button2Down && !button3Down) {
      rotateViewEnded();
    } else if (button3Down && !button2Down) {
      zoomViewStarted();
    } else if (button2Down && !button3Down) {
      zoomViewEnded();
      panViewStarted();
    }
    requestRedrawIfAllowed();
  } else if (modeActionsEnabled) {
    releaseHook(x, y);
  }
}

void VagSceneManip::altShiftButton1Release(int, int, int, int) {
  if (!buttonNavigation) return;
  if (!button2Down && !button3Down) rotateViewEnded();
  requestRedrawIfAllowed();
}

void VagSceneManip::button1Released() { recordPressPosition(-1, -1); }

void VagSceneManip::button2Release(int x, int y, int, int) {
  // The owner hears selectionChanging before the pick and selectionChanged after it, even when the
  // click alters nothing. The pick itself runs between beginDrawing and endDrawing, and the
  // callbacks run outside that pair.
  if (selectionChanging) selectionChanging(owner, selectionChangingData);
  beginDrawing();
  selectAt(0, nullptr, float(x), float(y));
  endDrawing();
  if (selectionChanged) selectionChanged(owner, selectionChangedData);
  requestRedrawIfAllowed();
}

void VagSceneManip::shiftButton2Release(int, int, int, int) {}
void VagSceneManip::ctrlButton2Release(int, int, int, int) {}

void VagSceneManip::altButton2Release(int, int, int, int) {
  if (!buttonNavigation) return;
  // Letting go of button 2 while button 1 stays down ends the zoom, and zoomViewEnded then resumes
  // the rotation.
  if (button1Down && !button3Down)
    zoomViewEnded();
  else if (!button1Down && !button3Down)
    panViewEnded();
  else if (!button1Down && button3Down)
    zoomViewStarted();
  requestRedrawIfAllowed();
}

void VagSceneManip::altButton3Release(int x, int y, int, int) {
  if (!buttonNavigation) {
    if (modeActionsEnabled) releaseHook(x, y);
    zoomViewEnded();
    return;
  }
  // Resumes the navigation that altButton3Press interrupted, chosen by the buttons still held.
  if (button1Down && button2Down)
    zoomViewStarted();
  else if (button1Down)
    rotateViewStarted();
  else if (button2Down)
    panViewStarted();
  else
    zoomViewEnded();
}

// ---- Navigation notifications ----

void VagSceneManip::rotateViewStarted() {
  if (!buttonNavigation) return;
  showFocus();
  requestRedrawIfAllowed();
}

void VagSceneManip::rotateViewEnded() {
  // Does nothing when the axes are already hidden, so callers may end a rotation that is not
  // running without causing a redraw.
  if (!buttonNavigation || !focusShown()) return;
  hideFocus();
  requestRedrawIfAllowed();
}

void VagSceneManip::zoomViewStarted() {
  if (buttonNavigation) hideFocus();
}

void VagSceneManip::zoomViewEnded() {
  // Ending a zoom falls back to what the remaining buttons mean: button 1 rotates, button 2 pans.
  // While button 3 is down the zoom is not treated as over.
  if (!buttonNavigation || button3Down) return;
  if (button1Down)
    rotateViewStarted();
  else if (button2Down)
    panViewStarted();
}

// ---- Marker rays ----

void VagSceneManip::pixelToRay(VtPoint& nearPoint, VtPoint& farPoint, int x, int y) {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  getViewport(x0, x1, y0, y1);
  // Maps the pixel's centre to the range -1 to 1, with inclusive bounds. For columns 0 to 99, x 0
  // gives 0.5 * 2 / 100 - 1 = -0.99 and x 99 gives 0.99. The y passed in must already be
  // bottom-up.
  const float nx = float((double(x - x0) + 0.5) * 2.0 / double(x1 - x0 + 1) - 1.0);
  const float ny = float((double(y - y0) + 0.5) * 2.0 / double(y1 - y0 + 1) - 1.0);
  beginDrawing();
  screenRay(nearPoint, farPoint, nx, ny);
  endDrawing();
}

void VagSceneManip::startRay(int x, int y) {
  // Drops a pending ray first, so that markerBuilder is never added to the scene twice. The owner
  // then gets rayCleared before rayStarted.
  clearRay();
  VtPoint nearPoint, farPoint;
  pixelToRay(nearPoint, farPoint, x, y);
  markerBuilder.colour = 0xFFFFFF;
  markerBuilder.noRay = false;
  markerBuilder.rayStart = nearPoint;
  markerBuilder.rayEnd = farPoint;
  addDrawable(&markerBuilder);
  if (rayStarted) rayStarted(owner, rayStartedData);
  requestRedrawIfAllowed();
}

void VagSceneManip::clearRay() {
  // Membership in the scene is the test for a pending ray, so rayCleared is sent once per ray and
  // calling this with none pending is harmless.
  if (!hasDrawable(&markerBuilder)) return;
  removeDrawable(&markerBuilder);
  markerBuilder.rayStart = VtPoint(0, 0, 0);
  markerBuilder.rayEnd = VtPoint(0, 0, 0);
  markerBuilder.colour = 0xFFFFFF;
  markerBuilder.noRay = true;
  markerBuilder.pressConsumed = false;
  if (rayCleared) rayCleared(owner, rayClearedData);
}

void VagSceneManip::closestPointOnRay(VtPoint& out, int x, int y, const VtPoint& a, const VtPoint& b) {
  VtPoint p, q;
  pixelToRay(p, q, x, y);
  float s = 0, t = 0;
  const VtPoint d1 = b - a, d2 = q - p;
  // Parallel rays meet nowhere; the line parameters would stand in the
  // first ray's start for the point.
  VtPoint n;
  VtCross(n, d1, d2);
  // The squared length of the cross product equals the product of both squared lengths times the
  // squared sine of the angle, so the limit means a sine of about 0.00001. The "or equal" also
  // catches a ray of zero length, where both sides are 0.
  if (n.dot(n) <= 1e-10f * d1.dot(d1) * d2.dot(d2)) {
    out = VtPoint(NAN, NAN, NAN);
    return;
  }
  VtClosestLineParameters(a, d1, p, d2, s, t);
  // The result lies on the first ray's line, not midway between the two. The parameter counts in
  // lengths of that ray, so s = 0.5 is halfway from a to b.
  out = a + d1 * s;
}

void VagSceneManip::finishRay(int x, int y, bool shift) {
  if (markerBuilder.noRay) return;
  VtPoint out;
  closestPointOnRay(out, x, y, markerBuilder.rayStart, markerBuilder.rayEnd);
  // Parallel rays: no point; the pending ray waits for another click.
  if (!finite(out)) {
    if (markerFailed) markerFailed(owner, markerFailedData);
    requestRedrawIfAllowed();
    return;
  }
  // The point was computed before this because clearRay zeroes both ends of the ray. Clearing
  // before the callback also lets the owner start a new ray from within markerPlaced.
  clearRay();
  if (markerPlaced) markerPlaced(owner, markerPlacedData, out, shift);
  requestRedrawIfAllowed();
}

// ---- Face hits ----

void VagSceneManip::collectFace(const HitFaceData_t& hit, void* data) {
  HitFaceData_t copy = hit;
  copy.polygon = nullptr;  // valid only during the callback
  // Hits are only ever appended, so whoever passes this callback has to clear hitFaces first. The
  // data pointer must be the manipulator itself.
  static_cast<VagSceneManip*>(data)->hitFaces.append(copy);
}

void VagSceneManip::hitTestRect(float x0, float y0, float x1, float y1, bool backfaceRemoval,
                                bool includeHidden, HitFaceCallback faceCallback,
                                HitVertexCallback vertexCallback, void* data) {
  // Opens its own drawing pair even when the caller has one open, as pickInRect does, so
  // beginDrawing and endDrawing have to work when nested.
  beginDrawing();
  int vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
  getViewport(vx0, vx1, vy0, vy1);
  hitTestPixels(vx0, vx1, vy0, vy1, x0, y0, x1, y1, backfaceRemoval, includeHidden, faceCallback,
                vertexCallback, data);
  endDrawing();
}

void VagSceneManip::pick(VtDArray<VagPickAnimBody>& out, bool includeHidden, float x0, float y0, float x1,
                         float y1) {
  hitFaces.clear();
  // Back-face removal follows the first child's drawing options, or the scene's own when it has no
  // children, and applies to the whole test.
  const VagAnim* first = children.empty() ? static_cast<const VagAnim*>(this) : children.front();
  hitTestRect(x0, y0, x1, y1, first->drawOptions.backfaceRemoval, includeHidden, collectFace, nullptr, this);
  if (hitFaces.count() == 0) return;
  VtDArray<VagPickAnimBody> merged;
  for (const HitFaceData_t& hit : hitFaces) {
    if (!hit.anim) continue;
    bool found = false;
    // A body usually shows many faces in the rectangle. They are merged into one entry with the
    // smallest depth: hits at 0.4 and 0.2 on one body leave a single entry at 0.2.
    for (VagPickAnimBody& m : merged)
      if (m.anim == hit.anim && m.body == hit.body) {
        if (hit.depth < m.depth) m.depth = hit.depth;
        found = true;
        break;
      }
    if (found) continue;
    VagPickAnimBody entry;
    entry.anim = hit.anim;
    entry.body = hit.body;
    entry.depth = hit.depth;
    merged.append(entry);
  }
  // Reached only when some face was hit. If no hit body is allowed, the array therefore ends up
  // empty rather than unchanged.
  out.clear();
  for (const VagPickAnimBody& m : merged)
    if (m.body && bodyAllowed(m.anim, m.body->id())) out.append(m);
  // A smaller depth sorts first: 0.2 gives 0.8, which comes before the 0.3 of depth 0.7. Equal
  // depths keep the order in which they were hit.
  std::stable_sort(out.begin(), out.end(), [](const VagPickAnimBody& a, const VagPickAnimBody& b) {
    return 1 - a.depth > 1 - b.depth;
  });
}

void VagSceneManip::surfaceHit(int x, int y, bool) {
  hitFaces.clear();
  hitTestRect(float(x), float(y), float(x), float(y), true, showHiddenBodies, collectFace, nullptr, this);
  if (hitFaces.count() == 0) return;
  // Sorts the member array itself, so hitFaces stays ordered nearest first after the call.
  std::stable_sort(hitFaces.begin(), hitFaces.end(),
                   [](const HitFaceData_t& a, const HitFaceData_t& b) { return a.depth < b.depth; });
  // The point in scene coordinates is not reported to anyone.
  const HitFaceData_t& nearest = hitFaces[0];
  if (!nearest.anim || !nearest.body) return;
  VtCoordSystem body, chain;
  nearest.anim->currentBodyTransform(body, *nearest.body);
  VagAnim::chainTransform(this, chain, nearest.anim);
  VtPoint p(nearest.point[0], nearest.point[1], nearest.point[2]);
  VtTransformPoint(p, p, body);
  VtTransformPoint(p, p, chain);
}

// ---- Rectangle selection ----

void VagSceneManip::enableManipulation(bool on) {
  VgManipHandler* handler = nullptr;
  if (on) {
    // The handler is attached before it is asked for, and the callbacks are set before the
    // manipulator is added, so no drag can arrive without them.
    attachManipHandler();
    backgroundManipulator.dragCallback = rubberBandDrag;
    backgroundManipulator.dragData = this;
    backgroundManipulator.releaseCallback = rubberBandRelease;
    backgroundManipulator.releaseData = this;
    if ((handler = manipHandler())) handler->addManipulator(&backgroundManipulator);
    return;
  }
  // The manipulator is taken out while the handler is still attached; after detaching, the handler
  // may no longer be available to remove it from.
  if (backgroundManipulator.active && (handler = manipHandler()))
    handler->removeManipulator(&backgroundManipulator);
  detachManipHandler();
}

bool VagSceneManip::rubberBandAdmitted(int modifiers) const {
  if (modifiers != 0 && modifiers != kCtrl && modifiers != kShift) return false;
  // With a rectangle callback the mouse mode does not matter, only the mask. A mask of kCtrl
  // admits no modifier or Control, and refuses Shift. Without the callback, only mode 7 allows a
  // rubber band. Combined modifiers and Alt are refused either way.
  if (rectangleSelected) return modifiers == 0 || (modifiers & rectangleModifierMask) != 0;
  return mouseMode == 7;
}

void VagSceneManip::updateRubberBand(int x0, int y0, int x1, int y1) {
  if (x0 == -1) {
    if (rubberBand.hidden) return;
  } else if (rubberBand.hidden) {
    // A hidden band appears only once the drag exceeds 3 pixels in one direction. From (100, 100)
    // it stays hidden at (103, 97) and shows at (104, 100). Once visible it may shrink below that.
    if (std::abs(x0 - x1) <= 3 && std::abs(y0 - y1) <= 3) return;
    // The band joins the overlay list once and stays there; later drags only change its hidden
    // flag.
    if (!rubberBandInOverlay) {
      addOverlayDrawable(&rubberBand);
      rubberBandInOverlay = true;
    }
    rubberBand.hidden = false;
  }
  rubberBand.x0 = float(x0);
  rubberBand.y0 = float(y0);
  rubberBand.x1 = float(x1);
  rubberBand.y1 = float(y1);
  requestRedraw();
}

void VagSceneManip::rubberBandDrag(VgBkgManip* manipulator, int x, int y, void* data) {
  auto* self = static_cast<VagSceneManip*>(data);
  if (!self->rubberBandAdmitted(manipulator->modifiers)) return;
  self->updateRubberBand(manipulator->startX, manipulator->startY, x, y);
  self->requestRedrawIfAllowed();
}

void VagSceneManip::rubberBandRelease(VgBkgManip* manipulator, int, int, void* data) {
  auto* self = static_cast<VagSceneManip*>(data);
  const int mods = manipulator->modifiers;
  if (!self->rubberBandAdmitted(mods)) return;
  // Hidden before the selection or callback runs, so a redraw they cause no longer shows the band.
  self->rubberBand.hidden = true;
  if (self->rectangleSelected)
    self->rectangleSelected(self->owner, manipulator->startX, manipulator->startY, manipulator->currentX,
                            manipulator->currentY, mods, self->rectangleSelectedData);
  else
    self->selectInRect(manipulator->startX, manipulator->startY, manipulator->currentX, manipulator->currentY,
                       mods);
}

void VagSceneManip::pickInRect(VtDArray<VagPickAnimBody>& out, int x0, int y0, int x1, int y1) {
  beginDrawing();
  // A drag may run in any direction, so the corners are put in ascending order here. Hidden bodies
  // are included, and the pick still drops those that are not allowed.
  pick(out, true, float(std::min(x0, x1)), float(std::min(y0, y1)), float(std::max(x0, x1)),
       float(std::max(y0, y1)));
  endDrawing();
}

void VagSceneManip::selectInRect(int x0, int y0, int x1, int y1, int modifiers) {
  // Uses the same 3 pixel limit as updateRubberBand, so a gesture too small to show a band counts
  // as a click at its starting point. A longer drag that returns to its start does too.
  if (std::abs(x0 - x1) <= 3 && std::abs(y0 - y1) <= 3) {
    // No modifier gives mode 0, Shift mode 2 and Control mode 1. Combined modifiers have already
    // been refused by rubberBandAdmitted.
    const int mode = modifiers == 0 ? 0 : modifiers == kShift ? 2 : 1;
    beginDrawing();
    selectAt(mode, nullptr, float(x0), float(y0));
    endDrawing();
    if (selectionChanged) selectionChanged(owner, selectionChangedData);
    requestRedraw();
    return;
  }
  VtDArray<VagPickAnimBody> picked;
  pickInRect(picked, x0, y0, x1, y1);
  bool changed = false;
  if (modifiers == 0) {
    if (hasSelection()) {
      clearSelection();
      changed = true;
    }
    // The first body is selected with mode 0 and the rest with mode 1, so they build on it. The
    // pick lists each body once, so none is handed to selectBody twice.
    for (int i = 0; i < picked.count(); ++i) selectBody(picked[i].anim, picked[i].body->id(), i == 0 ? 0 : 1);
    changed = changed || picked.count() > 0;
  } else {
    const bool add = (modifiers & kShift) != 0;
    for (const VagPickAnimBody& p : picked) {
      const bool selected = p.anim->isBodySelected(p.body->id());
      // Shift only adds and Control only removes, yet both go through mode 1. Bodies already in
      // the wanted state must be skipped: with Shift a selected body is left alone, with Control
      // an unselected one.
      if (selected == add) continue;
      selectBody(p.anim, p.body->id(), 1);
      changed = true;
    }
  }
  // Unlike the click above, a rectangle reports only when something was cleared, selected or
  // removed. An empty rectangle with nothing selected stays silent.
  if (changed && selectionChanged) selectionChanged(owner, selectionChangedData);
  requestRedraw();
}
