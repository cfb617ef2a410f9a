/*
 * Joins the scene manipulator to a Motif GL widget. X events arrive in input(), are translated
 * into the toolkit-neutral key, button and pointer calls, and drive the manipulator, which in turn
 * asks for redraws, the viewport and drawing brackets through the overrides here. Two cursors are
 * kept apart: the owner's lasting choice in cursorShape and the glyph on screen, which a view drag
 * may replace for a while. buttonNavigation must be settled before create(), since it decides
 * whether the mode popup is built.
 */
#include "windows/motif/VagwSceneManip.h"

#include <X11/keysym.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>

#include "animation/VagMaterial.h"
#include "graphics/VgGL.h"
#include "widgets/VwArgList.h"
#include "widgets/VwWidget.h"

namespace {

// X cursor-font glyphs of the view drags.
const int kRotateCursor = 50;
const int kPanCursor = 52;
const int kZoomCursor = 120;

// The mode number is handed to setMouseMode() when the entry is chosen.
struct PopupEntry {
  const char* label;
  const char* name;
  int mode;  // -1: a separator
};

const PopupEntry kPopupEntries[] = {
    {"Tumble", "tumbleBtn", 0}, {"Track", "trackBtn", 1},      {"Twist", "twistBtn", 2},
    {nullptr, "sep1", -1},      {"Pan/Tilt", "panTiltBtn", 3}, {"Roll", "rollBtn", 4},
};

// The button of a popup entry carries its mode in its user data.
void modeChosen(Widget w, XtPointer client, XtPointer) {
  // The resource is fetched into a full pointer-sized variable, matching the intptr_t stored by
  // buildPopup(), and narrowed to int afterwards.
  XtPointer mode = nullptr;
  XtVaGetValues(w, XmNuserData, &mode, nullptr);
  static_cast<VagwSceneManip*>(client)->setMouseMode(int(reinterpret_cast<intptr_t>(mode)), true);
}

}  // namespace

VagwSceneManip::VagwSceneManip() {
  glWidget.normal.depthBuffer = true;
  // The scene draws the front images itself, inside its transparent pass.
  glWidget.normal.frontImagesInClear = false;
  VagSceneManipCallbacks<VagSceneManip>::owner = this;
}

VagwSceneManip::~VagwSceneManip() {
  // Detached first, while glWidget, to which the handler was attached, still exists.
  detachManipHandler();
  popupMenu = nullptr;
  initGLHook = nullptr;
  resizeHook = nullptr;
}

void VagwSceneManip::create(Widget parent, const VtStr& name) {
  create(parent, name, VwArgList(), nullptr, true);
}

void VagwSceneManip::create(Widget parent, const VtStr& name, GLXContext* sharedContextSlot, bool withPopup) {
  create(parent, name, VwArgList(), sharedContextSlot, withPopup);
}

void VagwSceneManip::create(Widget parent, const VtStr& name, const VwArgList& args,
                            GLXContext* sharedContextSlot, bool withPopup) {
  // Requested before createInForm(), so that the stencil wish is in place when the widget is made.
  glWidget.normal.wantStencil = true;
  createInForm(parent, name.chars(), args, sharedContextSlot);
  if (withPopup && !buttonNavigation) buildPopup();
}

void VagwSceneManip::buildPopup() {
  VwArgList a;
  // Motif's automatic posting is turned off because postPopup() decides itself when the menu
  // appears.
  a.add(XmNshadowThickness, VwShadowThickness).add(XmNpopupEnabled, False);
  popupMenu = XmCreatePopupMenu(form, const_cast<char*>("popupMenu"), a.args(), a.count());
  for (const PopupEntry& e : kPopupEntries) {
    if (e.mode < 0) {
      XtManageChild(XmCreateSeparator(popupMenu, const_cast<char*>(e.name), nullptr, 0));
      continue;
    }
    // The label string has to live until the button is created; Motif then keeps its own copy, so
    // it may go at the end of the loop pass.
    VwXmStr label(e.label);
    VwArgList b;
    b.add(XmNlabelString, XtArgVal(label.xmString())).add(XmNuserData, XtArgVal(intptr_t(e.mode)));
    Widget button = XmCreatePushButton(popupMenu, const_cast<char*>(e.name), b.args(), b.count());
    XtAddCallback(button, XmNactivateCallback, modeChosen, this);
    XtManageChild(button);
  }
  // Without this callback the event that closes the menu would not get to input().
  XtAddCallback(popupMenu, XmNunmapCallback, popupUnmapped, this);
  XtAddEventHandler(glWidget.widget(), ButtonPressMask | ButtonReleaseMask, False, postPopup, this);
}

void VagwSceneManip::postPopup(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* self = static_cast<VagwSceneManip*>(client);
  // The state holds the modifiers and buttons as they were just before the event. Shift with
  // button 3 is therefore refused, as is button 3 while button 1 or 2 is down, whereas Caps Lock
  // does not block the menu.
  const unsigned blocking = ShiftMask | ControlMask | Mod1Mask | Button1Mask | Button2Mask;
  if (!self->popupMenu || event->xbutton.button != Button3 || (event->xbutton.state & blocking)) return;
  // The position is taken from the event before the menu is managed, because managing it is what
  // puts it on screen.
  XmMenuPosition(self->popupMenu, &event->xbutton);
  XtManageChild(self->popupMenu);
}

// The press or release that ended the menu went to the menu; the
// manipulator must see it too, or it would think the button still held.
void VagwSceneManip::popupUnmapped(Widget, XtPointer client, XtPointer call) {
  auto* cb = static_cast<XmAnyCallbackStruct*>(call);
  // An unmap without an event has nothing to forward. Other event types are harmless, as input()
  // ignores what it does not handle.
  if (cb && cb->event) static_cast<VagwSceneManip*>(client)->input(cb->event);
}

// ---- Cursor ----

void VagwSceneManip::applyCursor() {
  Widget w = glWidget.widget();
  // An unrealized widget has no window to carry a cursor. The choice stays in cursorShape, and
  // initGL() applies it later.
  if (!w || !XtIsRealized(w)) return;
  if (cursorShape == kNoCursor)
    VwResetCursor(w);
  else
    VwSetCursor(w, unsigned(cursorShape));
  shownCursor_ = cursorShape;
}

// May be called before the window exists. During a view drag it replaces the drag cursor at once.
void VagwSceneManip::setCursor(int glyph) {
  cursorShape = glyph;
  applyCursor();
}

void VagwSceneManip::resetCursor() { setCursor(kNoCursor); }

// A drag cursor is shown without changing cursorShape, so the end of the
// drag brings back the owner's cursor.
void VagwSceneManip::showDragCursor(int glyph) {
  Widget w = glWidget.widget();
  if (!w || !XtIsRealized(w)) return;
  VwSetCursor(w, unsigned(glyph));
  shownCursor_ = glyph;
}

// ---- GL widget ----

void VagwSceneManip::endMaterialAndDrawFront(VagScene* scene, void*) {
  // The current material is ended first, so the front images are not drawn with its state. The
  // cast requires the scene to be a VagwSceneManip, which holds for draw(), where this callback is
  // passed along with the object itself.
  VagMaterial::endCurrent();
  static_cast<VagwSceneManip*>(scene)->glWidget.normal.drawBackgroundImages(true);
}

void VagwSceneManip::draw() { render(*this, endMaterialAndDrawFront, nullptr); }

// Draws into the caller's view with the caller's callback; the front-image step that draw()
// supplies is not added here.
void VagwSceneManip::renderScene(VgGLConfig& view, VagSceneDrawCallback drawCallback, void* drawData) {
  drawScene(view, drawCallback, drawData);
}

void VagwSceneManip::resized() {
  if (resizeHook) resizeHook(this, resizeHookData);
}

void VagwSceneManip::initGL() {
  // The context is set up before the owner's hook runs, so the hook can build on it or override
  // it.
  initGLContext();
  if (initGLHook) initGLHook(this, initGLHookData);
  applyCursor();
}

void VagwSceneManip::input(XEvent* event) {
  switch (event->type) {
    case KeyPress:
    case KeyRelease: {
      char buffer[40];
      KeySym keysym = NoSymbol;
      // Only the keysym is used; the text in the buffer is discarded.
      XLookupString(&event->xkey, buffer, int(sizeof buffer), &keysym, nullptr);
      const int key = VgwModifierKeyCode(keysym), state = VgwEventStateFlags(event->xkey.state);
      if (event->type == KeyPress)
        keyPress(key, state);
      else
        keyRelease(key, state);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = event->xbutton;
      // X gives the state from before the event, so a press does not yet include its own button
      // and a release still does.
      const int button = VgwButtonCode(&b), state = VgwEventStateFlags(b.state);
      if (event->type == ButtonPress)
        buttonPress(button, state, b.x, b.y);
      else
        buttonRelease(button, state, b.x, b.y);
      break;
    }
    case MotionNotify:
      pointerMotion(VgwEventStateFlags(event->xmotion.state), event->xmotion.x, event->xmotion.y);
      break;
    // Any other event type is dropped without effect.
    default:
      break;
  }
}

// Key events reach the drawing area only while the pointer is inside, so
// the modifiers already held at the border are reported as pressed on entry
// and released on exit.
void VagwSceneManip::crossing(XEvent* event, int pressed) {
  const unsigned state = event->xcrossing.state;
  // Nothing is reported while button 1 is down, so crossing the border in mid-drag does not change
  // the modifiers. Alt is also left out under button navigation. Entering with Alt and Control
  // held otherwise reports both as 1, and leaving reports both as 0.
  if (!buttonNavigation && !button1Down && (state & Mod1Mask) && altKeyChanged)
    altKeyChanged(this, pressed, altKeyChangedData);
  if (!button1Down && (state & ControlMask) && ctrlKeyChanged)
    ctrlKeyChanged(this, pressed, ctrlKeyChangedData);
}

void VagwSceneManip::pointerEntered(XEvent* event) {
  // The modifiers are reported before the general hook, so it runs with them already up to date.
  crossing(event, 1);
  pointerEnteredHook(event);
}

void VagwSceneManip::pointerLeft(XEvent* event) {
  crossing(event, 0);
  pointerLeftHook(event);
}

// ---- Window-system operations of the manipulator ----

void VagwSceneManip::requestRedraw() { glWidget.normal.requestRedraw(); }

// The bounds are inclusive: a widget 640 wide gives 0 to 639, and a width of zero gives a maximum
// of -1.
void VagwSceneManip::getViewport(int& xMin, int& xMax, int& yMin, int& yMax) {
  xMin = 0;
  xMax = glWidget.normal.width - 1;
  yMin = 0;
  yMax = glWidget.normal.height - 1;
}

void VagwSceneManip::beginDrawing() { glWidget.normal.beginDrawing(); }

void VagwSceneManip::endDrawing() { glWidget.normal.endDrawing(); }

void VagwSceneManip::updateProjection() {
  // The projection is set inside a drawing bracket of its own, so callers need not open one.
  glWidget.normal.beginDrawing();
  glWidget.normal.setupProjection();
  glWidget.normal.endDrawing();
}

void VagwSceneManip::addOverlayDrawable(VgDrawable* drawable) {
  glWidget.normal.addOverlayDrawable(drawable);
}

// The destructor undoes this through detachManipHandler().
void VagwSceneManip::attachManipHandler() { manipHandler_.attach(&glWidget); }

void VagwSceneManip::detachManipHandler() { manipHandler_.detach(); }

// ---- View-drag cursors (only with Alt-button navigation) ----

void VagwSceneManip::rotateViewStarted() {
  // Without button navigation the base class's step is skipped as well, not just the cursor; the
  // pan and zoom pairs follow the same rule.
  if (!buttonNavigation) return;
  VagSceneManip::rotateViewStarted();
  showDragCursor(kRotateCursor);
}

void VagwSceneManip::rotateViewEnded() {
  if (!buttonNavigation) return;
  // Restores cursorShape, including any change the owner made during the drag, before the base
  // class ends the drag.
  applyCursor();
  VagSceneManip::rotateViewEnded();
}

void VagwSceneManip::panViewStarted() {
  if (!buttonNavigation) return;
  VagSceneManip::panViewStarted();
  showDragCursor(kPanCursor);
}

void VagwSceneManip::panViewEnded() {
  if (!buttonNavigation) return;
  applyCursor();
  VagSceneManip::panViewEnded();
}

void VagwSceneManip::zoomViewStarted() {
  if (!buttonNavigation) return;
  VagSceneManip::zoomViewStarted();
  showDragCursor(kZoomCursor);
}

// The same test guards start and end, so buttonNavigation should not change in mid-drag, or the
// zoom cursor would stay.
void VagwSceneManip::zoomViewEnded() {
  if (!buttonNavigation) return;
  applyCursor();
  VagSceneManip::zoomViewEnded();
}
