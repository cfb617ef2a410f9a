/*
 * Wraps Motif GL drawing areas: a normal window and, where wanted and supported, an overlay
 * window, both owned by one widget object. create builds the X widgets, but the GL context comes
 * later, when the toolkit calls ginit; until then glInitialised is false and drawing calls return
 * early. Expose events lead to requestRedraw, which merges requests behind a timer, and redrawNow
 * then draws a whole frame. Input goes to the client callback and then to the added handlers.
 * Destruction, whether started here or by the toolkit, ends in widgetDestroyed, which resets the
 * window for another create.
 */
#include "graphics/VgwGLWidget.h"

// clang-format off
#include "graphics/GLwMotif.h"
// clang-format on
#include <X11/Shell.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/VgDrawable.h"
#include "graphics/VgGL.h"
#include "graphics/VgGLFont.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtTimedEvent.h"
#include "widgets/VwArgList.h"
#include "widgets/VwTimedEvent.h"

namespace {

const GLwDrawingAreaCallbackStruct* record(const void* call) {
  return static_cast<const GLwDrawingAreaCallbackStruct*>(call);
}

void registerBitmapText() {
  VgTextFunctions f;
  f.drawString = VgBitmapDrawString;
  f.fontHeight = VgBitmapFontHeight;
  f.stringWidth = VgBitmapStringWidth;
  f.ascent = VgBitmapFontAscent;
  f.adjustedAscent = VgBitmapFontAscent;
  f.descent = VgBitmapFontDescent;
  VgSetTextFunctions(f);
}

}  // namespace

// ---- Window ----

VgwGLWidget::Window::Window(VgwGLWidget* owner) : owner_(owner) {}

// The widget goes first, taking context, colormap and timer with it. The overlay list is emptied
// without deleting the drawables, which the window does not own.
VgwGLWidget::Window::~Window() {
  destroyWidget();
  destroyContext();
  while (overlay_.count() > 0) overlay_.removeAt(0);
  colourCells_.clear();
  marker_ = 0;
}

// The flag is stored even before GL exists; initGL applies it later. setFlatShading works the same
// way.
void VgwGLWidget::Window::setBackfaceCulling(bool flag) {
  backfaceCulling_ = flag;
  if (!glInitialised) return;
  beginDrawing();
  VgSetBackfaceCulling(flag);
  endDrawing();
}

void VgwGLWidget::Window::setFlatShading(bool flag) {
  flatShading_ = flag ? 1 : 0;
  if (!glInitialised) return;
  beginDrawing();
  VgShadeModel(flatShading_);
  endDrawing();
}

// The viewport is not touched here: sizeChanged leaves that to the next redrawNow.
void VgwGLWidget::Window::setSize(const void* call) {
  width = record(call)->width;
  height = record(call)->height;
  sizeChanged = true;
}

// State 0 is idle, 1 means a draw is wanted and a timer is running, and 2 means the timer is
// running but its draw is no longer needed. Ten requests in a row thus cost one timer and one
// draw. From state 2 a request just returns to 1 and reuses the running timer.
void VgwGLWidget::Window::requestRedraw() {
  if (redrawState == 1) return;
  if (redrawState == 2) {
    redrawState = 1;
    return;
  }
  if (!widget_) return;
  redrawState = 1;
  pending_ = VwAddTimedEvent(XtWidgetToApplicationContext(widget_), 1, timedRedraw, this);
}

void VgwGLWidget::Window::timedRedraw(VtTimedEvent*, void* data) {
  Window* w = static_cast<Window*>(data);
  if (w->redrawState == 1) w->redraw();
  // The event has fired, so the pointer is dropped before widgetDestroyed could try to remove it.
  w->pending_ = nullptr;
  w->redrawState = 0;
}

void VgwGLWidget::Window::redraw() {
  redrawNow();
  // A direct redraw while a timer is pending has already done its work, so the timer finds state 2
  // and skips drawing.
  if (redrawState != 0) redrawState = 2;
}

void VgwGLWidget::Window::redrawNow() {
  if (!glInitialised) return;
  beginDrawing();
  if (sizeChanged) {
    glViewport(0, 0, width, height);
    sizeChanged = false;
  }
  if (clearEnabled) clear();
  // Without data of its own, the callback gets the owner's client data.
  if (drawCallback_) drawCallback_(owner_, drawData_ ? drawData_ : owner_->clientData_);
  VgDrawingArea* area =
      owner_->overlay.widget_ ? static_cast<VgDrawingArea*>(&owner_->overlay) : &owner_->normal;
  // The drawables go in before the swap, so they appear together with the frame below them.
  VgDrawOverlays(area, overlay_);
  swapBuffers();
  endDrawing();
}

void VgwGLWidget::Window::swapBuffers() {
  if (doubleBuffer && widget_)
    GLwDrawingAreaSwapBuffers(widget_);
  else
    glFlush();
}

bool VgwGLWidget::Window::readPixels(VgLRect& out) {
  beginDrawing();
  const bool ok = out.readPixels(0, 0, width - 1, height - 1);
  endDrawing();
  return ok;
}

void VgwGLWidget::Window::addOverlayDrawable(VgDrawable* d) { overlay_.append(d); }

VgDrawable* VgwGLWidget::Window::removeOverlayDrawable(VgDrawable* d) {
  for (VtDLListCursor c(overlay_); !c.atEnd(); c.next())
    if (c.data() == d) {
      c.removeCurrent();
      return d;
    }
  return nullptr;
}

bool VgwGLWidget::Window::hasOverlayDrawable(VgDrawable* d) const {
  for (VtDLListReadCursor c(overlay_); !c.atEnd(); c.next())
    if (c.data() == d) return true;
  return false;
}

void VgwGLWidget::Window::unmanage() {
  // Cancels the wanted draw but leaves the timer to run out and reset the state.
  if (redrawState == 1) redrawState = 2;
  if (widget_) XtUnmanageChild(widget_);
}

XVisualInfo* VgwGLWidget::Window::visualInfo() const {
  XVisualInfo* info = nullptr;
  if (widget_) XtVaGetValues(widget_, GLwNvisualInfo, &info, nullptr);
  return info;
}

Colormap VgwGLWidget::Window::colormap() const {
  Colormap c = 0;
  if (widget_) XtVaGetValues(widget_, XmNcolormap, &c, nullptr);
  return c;
}

void VgwGLWidget::Window::setColormap(Colormap c) {
  if (widget_) XtVaSetValues(widget_, XmNcolormap, c, nullptr);
}

int VgwGLWidget::Window::depth() const {
  int d = 0;
  if (widget_) XtVaGetValues(widget_, XmNdepth, &d, nullptr);
  return d;
}

// Channels are expected in 0 to 1 and scaled to 16 bits, so 0.5 becomes 32767. The cell is marked
// as used even when there is no widget to store the colour in.
int VgwGLWidget::Window::storeColor(int cell, float red, float green, float blue) {
  if (widget_) {
    XColor c;
    c.pixel = static_cast<unsigned long>(cell);
    c.red = static_cast<unsigned short>(red * 65535);
    c.green = static_cast<unsigned short>(green * 65535);
    c.blue = static_cast<unsigned short>(blue * 65535);
    c.flags = DoRed | DoGreen | DoBlue;
    XStoreColor(XtDisplay(widget_), colormap(), &c);
  }
  if (cell >= 0 && cell < colourCells_.count()) colourCells_[cell] = 1;
  return cell;
}

// Takes the lowest free cell. initGL reserves cell 0, so a result of 0 can stand for no free cell.
int VgwGLWidget::Window::allocColorCell(float red, float green, float blue) {
  for (int i = 0; i < colourCells_.count(); ++i)
    if (!colourCells_[i]) return storeColor(i, red, green, blue);
  return 0;
}

void VgwGLWidget::Window::freeColorCell(int cell) {
  if (cell >= 0 && cell < colourCells_.count()) colourCells_[cell] = 0;
}

bool VgwGLWidget::Window::installPrivateColormap() {
  XVisualInfo* info = visualInfo();
  if (!widget_ || !info) {
    VtReportError("XAllocColorCells failed");
    return false;
  }
  Display* display = XtDisplay(widget_);
  Colormap map = XCreateColormap(display, RootWindow(display, info->screen), info->visual, AllocNone);
  // The new map is installed before the old one is freed, so that the widget does not refer to a
  // freed map.
  setColormap(map);
  // Owned as the window's own colormap is: freed with the widget.
  freeOwnColormap();
  ownColormap_ = map;
  ownColormapDisplay_ = display;
  // A colormap of 256 entries asks for 255 cells. The minimum of 1 keeps the vector from being
  // empty.
  std::vector<unsigned long> cells(size_t(info->colormap_size > 1 ? info->colormap_size - 1 : 1));
  if (!XAllocColorCells(display, map, True, nullptr, 0, cells.data(), unsigned(cells.size()))) {
    VtReportError("XAllocColorCells failed");
    return false;
  }
  Widget shell = widget_;
  while (shell && !XtIsShell(shell)) shell = XtParent(shell);
  // A window manager installs the shell's colormap by default; this list tells it that the GL
  // window has one too, and puts that first.
  if (shell) {
    ::Window windows[2] = {XtWindow(widget_), XtWindow(shell)};
    XSetWMColormapWindows(display, XtWindow(shell), windows, 2);
  }
  return true;
}

// X refuses a window whose visual differs from its parent's unless it gets a matching colormap, so
// this runs before the widget is realized. The nearest shell with a visual decides; a shell that
// inherits its visual reports null, and the screen's default stands in. With equal visuals the
// parent's map is shared and ownColormap_ stays 0, so it is not freed here.
void VgwGLWidget::Window::giveOwnColormap() {
  XVisualInfo* info = visualInfo();
  Widget parent = widget_ ? XtParent(widget_) : nullptr;
  if (!info || !parent) return;
  Display* display = XtDisplay(widget_);
  Visual* parentVisual = nullptr;
  for (Widget w = parent; w && !parentVisual; w = XtParent(w))
    if (XtIsShell(w)) XtVaGetValues(w, XtNvisual, &parentVisual, nullptr);
  if (!parentVisual) parentVisual = DefaultVisualOfScreen(XtScreen(parent));
  freeOwnColormap();
  if (info->visual == parentVisual) {
    Colormap map = 0;
    XtVaGetValues(parent, XmNcolormap, &map, nullptr);
    if (map) setColormap(map);
    return;
  }
  ownColormap_ = XCreateColormap(display, RootWindow(display, info->screen), info->visual, AllocNone);
  ownColormapDisplay_ = display;
  setColormap(ownColormap_);
}

void VgwGLWidget::Window::freeOwnColormap() {
  if (ownColormap_ && ownColormapDisplay_) XFreeColormap(ownColormapDisplay_, ownColormap_);
  ownColormap_ = 0;
  ownColormapDisplay_ = nullptr;
}

void VgwGLWidget::Window::createContext() {
  context_.create(XtDisplay(widget_), visualInfo(), direct_, shareCell_);
}

// A borrowed context is left alone. One that is current is detached first, because GLX puts off
// destroying a context while it is still current.
void VgwGLWidget::Window::destroyContext() {
  if (!context_.created) return;
  if (current == this || (context_.context && glXGetCurrentContext() == context_.context)) {
    glXMakeCurrent(VgxDisplay(), None, nullptr);
    if (current == this) current = nullptr;
  }
  context_.release();
}

void VgwGLWidget::Window::destroyWidget() {
  if (!widget_) return;
  Widget w = widget_;
  // XtDestroyWidget can postpone its work until event dispatch ends, when this object may be gone.
  // The destroy callback is therefore removed and the cleanup done directly, once.
  XtRemoveCallback(w, XtNdestroyCallback, destroyed, this);
  XtUnmanageChild(w);
  XtDestroyWidget(w);
  widgetDestroyed();
}

void VgwGLWidget::Window::widgetDestroyed() {
  destroyContext();
  freeOwnColormap();
  widget_ = nullptr;
  xWindow_ = 0;
  glInitialised = false;
  // The timer holds a pointer to this window, so it must not outlive the widget.
  if (pending_) {
    VtRemoveTimedEvent(pending_);
    pending_ = nullptr;
  }
  // A widget made again must redraw on request.
  redrawState = 0;
  if (current == this) {
    glXMakeCurrent(VgxDisplay(), None, nullptr);
    current = nullptr;
  }
  if (previous == this) previous = nullptr;
}

void VgwGLWidget::Window::initGL(const void* call) {
  if (!rgba) {
    XVisualInfo* info = visualInfo();
    colourCells_.setCount(info ? info->colormap_size : 0, 0);
    if (colourCells_.count() > 0) colourCells_[0] = 1;
  }
  // Set before the init callback, so that setters called from there reach GL instead of returning
  // early.
  glInitialised = true;
  beginDrawing();
  VgSetDepthTest(depthBuffer);
  VgSetBackfaceCulling(backfaceCulling_);
  VgShadeModel(flatShading_);
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  depthBits = bits;
  if (initCallback_) initCallback_(owner_, initData_ ? initData_ : owner_->clientData_);
  // The size must be known before the projection is set up.
  setSize(call);
  setupProjection();
  endDrawing();
}

void VgwGLWidget::Window::ginit(Widget w, XtPointer client, XtPointer call) {
  Window* self = static_cast<Window*>(client);
  VgxSetDisplay(XtDisplay(w));
  self->xWindow_ = XtWindow(w);
  self->createContext();
  // On failure glInitialised stays false, and later redraws and resizes return without touching
  // GL.
  if (!self->context_.context) {
    VtReportError("Unable to create a GL context.");
    return;
  }
  self->initGL(call);
  // When no drawable is current at this point, the X window itself is used.
  VgxSetSwapInterval(XtDisplay(w), glXGetCurrentDrawable() ? glXGetCurrentDrawable() : self->xWindow_, 0);
  self->owner_->addCrossingHandlers();
}

void VgwGLWidget::Window::expose(Widget w, XtPointer client, XtPointer) {
  if (XtIsManaged(w)) static_cast<Window*>(client)->requestRedraw();
}

void VgwGLWidget::Window::resize(Widget w, XtPointer client, XtPointer call) {
  Window* self = static_cast<Window*>(client);
  // Before initialisation a resize can be ignored, because initGL takes the size from its own
  // call.
  if (!XtIsManaged(w) || !self->glInitialised) return;
  self->beginDrawing();
  self->setSize(call);
  VgwGLWidget* owner = self->owner_;
  if (owner->focusPolicy == 1)
    XtVaSetValues(w, XmNtraversalOn, Boolean(owner->normal.width >= 0 && owner->normal.height >= 0), nullptr);
  self->setupProjection();
  if (self->resizeCallback_) self->resizeCallback_(owner, owner->clientData_);
  self->endDrawing();
}

void VgwGLWidget::Window::input(Widget w, XtPointer client, XtPointer call) {
  static_cast<Window*>(client)->owner_->handleInput(w, record(call)->event);
}

// Reached when the toolkit destroys the widget from outside, for example along with its parent.
void VgwGLWidget::Window::destroyed(Widget, XtPointer client, XtPointer) {
  static_cast<Window*>(client)->widgetDestroyed();
}

void VgwGLWidget::Window::addCallbacks(Widget w) {
  XtAddCallback(w, XtNdestroyCallback, destroyed, this);
  XtAddCallback(w, GLwNginitCallback, ginit, this);
  XtAddCallback(w, GLwNexposeCallback, expose, this);
  XtAddCallback(w, GLwNresizeCallback, resize, this);
  XtAddCallback(w, GLwNinputCallback, input, this);
}

// ---- Widget ----

VgwGLWidget::VgwGLWidget() : normal(this), overlay(this) {
  // create reads these flags into the widget resources, so a change must come before it.
  normal.rgba = true;
  normal.doubleBuffer = true;
  overlay.rgba = false;
  overlay.doubleBuffer = false;
  registerBitmapText();
}

VgwGLWidget::~VgwGLWidget() {
  // The widgets go before the handlers, which this object owns: addInputHandler allocates them.
  destroyWidgets();
  while (handlers_.count() > 0) delete static_cast<Handler*>(handlers_.removeAt(0));
  clientData_ = nullptr;
}

void VgwGLWidget::create(Widget parent, const char* name, const VwArgList& callerArgs,
                         GLXContext* shareCell) {
  // create may be called again. The old widgets are remembered here and destroyed after their
  // successors exist.
  Widget oldNormal = normal.widget_, oldOverlay = overlay.widget_;
  if (VgDrawingArea::current == &normal || VgDrawingArea::current == &overlay)
    VgDrawingArea::current = nullptr;
  normal.shareCell_ = shareCell;

  VwArgList args(callerArgs);
  // A traversal setting from the caller takes precedence over the focus policy.
  if (!args.get(XmNtraversalOn) && focusPolicy != 0) args.add(XmNtraversalOn, True);

  if (wantOverlay && hasOverlayVisual(parent)) {
    VwArgList o(args);
    o.add(GLwNdoublebuffer, overlay.doubleBuffer)
        .add(GLwNrgba, overlay.rgba)
        .add(GLwNdepthSize, 0)
        .add(GLwNlevel, 1);
    Widget w = GLwCreateMDrawingArea(parent, const_cast<char*>("overlay"), o.args(), o.count());
    overlay.widget_ = w;
    overlay.addCallbacks(w);
    overlay.giveOwnColormap();
  } else {
    overlay.widget_ = nullptr;
  }

  // Probes for a visual with stencil bits before asking for them. If there is none, stencilSize
  // stays 0 and the widget is created without a stencil request.
  int stencilSize = 0;
  if (normal.wantStencil) {
    Display* display = XtDisplay(parent);
    int attributes[12], n = 0;
    if (normal.doubleBuffer) attributes[n++] = GLX_DOUBLEBUFFER;
    if (normal.rgba) attributes[n++] = GLX_RGBA;
    attributes[n++] = GLX_DEPTH_SIZE;
    attributes[n++] = 16;
    attributes[n++] = GLX_STENCIL_SIZE;
    attributes[n++] = 8;
    attributes[n++] = None;
    XVisualInfo* found = glXChooseVisual(display, XScreenNumberOfScreen(XtScreen(parent)), attributes);
    if (found) {
      XFree(found);
      stencilSize = 8;
    }
  }
  VwArgList a(args);
  a.add(GLwNdoublebuffer, normal.doubleBuffer).add(GLwNrgba, normal.rgba).add(GLwNstencilSize, stencilSize);
  a.add(GLwNdepthSize, 16);
  Widget w = GLwCreateMDrawingArea(parent, const_cast<char*>(name), a.args(), a.count());
  normal.widget_ = w;
  normal.addCallbacks(w);
  normal.giveOwnColormap();
  // Sends pointer motion to the input callback even with no button held. Augmenting leaves
  // existing translations in force.
  XtTranslations motion = XtParseTranslationTable("<Motion>: glwInput()");
  XtAugmentTranslations(w, motion);

  for (Widget old : {oldNormal, oldOverlay}) {
    if (!old) continue;
    Window* owner = old == oldNormal ? &normal : &overlay;
    // Without this, the end of the old widget would run widgetDestroyed and clear the fields that
    // now describe the new one.
    XtRemoveCallback(old, XtNdestroyCallback, Window::destroyed, owner);
    XtDestroyWidget(old);
  }
  crossingHandlersAdded_ = false;
}

void VgwGLWidget::manage() {
  if (normal.widget_) XtManageChild(normal.widget_);
  if (overlay.widget_) XtManageChild(overlay.widget_);
}

void VgwGLWidget::unmanage() {
  normal.unmanage();
  if (overlay.widget_) overlay.unmanage();
}

bool VgwGLWidget::isManaged() const { return normal.widget_ && XtIsManaged(normal.widget_); }

void VgwGLWidget::addInputHandler(InputCallback f, void* data) { handlers_.append(new Handler{f, data}); }

// Reports a stencil of at least 8 bits, and false until GL is initialised.
bool VgwGLWidget::hasStencil() {
  if (!normal.glInitialised) return false;
  normal.beginDrawing();
  const bool has = VgStencilBits() > 7;
  normal.endDrawing();
  return has;
}

bool VgwGLWidget::hasOverlayVisual(Widget w) {
  int attributes[] = {GLX_LEVEL, 1, None};
  XVisualInfo* found = glXChooseVisual(XtDisplay(w), XScreenNumberOfScreen(XtScreen(w)), attributes);
  if (!found) return false;
  XFree(found);
  return true;
}

// Scales by the width and centres vertically. From 800 by 600, width 200 with height -1 gives 150
// rows. Height 100 samples the middle 400 rows (y0 = 100), cropping top and bottom; height 200
// needs 800 rows (y0 = -100), and those outside the image become 0.
bool VgwGLWidget::grabImage(VgLRect& out, int width, int height) {
  VgLRect whole;
  if (!normal.readPixels(whole) || width <= 0) return false;
  const int W = whole.width(), H = whole.height();
  if (height == -1) height = int(double(width) * H / W + 0.5);
  if (height <= 0 || !out.allocate(0, 0, width - 1, height - 1)) return false;
  // Real ratios: integer steps would crop a window instead of fitting it.
  const double xstep = double(W) / width;
  const int bandHeight = int(double(W) * height / width + 0.5);
  const double ystep = double(bandHeight) / height;
  const double y0 = (H - bandHeight) * 0.5;
  for (int r = 0; r < height; ++r) {
    const int sr = int(std::floor(r * ystep + y0 + 0.5));
    for (int c = 0; c < width; ++c) {
      const int sc = int(c * xstep + 0.5);
      const bool inside = sr >= 0 && sr < H && sc >= 0 && sc < W;
      out.setPixel(c, r, inside ? whole.pixel(sc, sr) : 0u);
    }
  }
  return true;
}

void VgwGLWidget::releaseContexts() {
  normal.destroyContext();
  overlay.destroyContext();
}

void VgwGLWidget::destroyWidgets() {
  normal.destroyWidget();
  overlay.destroyWidget();
}

void VgwGLWidget::addCrossingHandlers() {
  // Either area's initialisation may get here; one set is enough.
  if (crossingHandlersAdded_ || !normal.widget_) return;
  crossingHandlersAdded_ = true;
  XtAddEventHandler(normal.widget_, EnterWindowMask, False, enterHandler, this);
  XtAddEventHandler(normal.widget_, LeaveWindowMask, False, leaveHandler, this);
  XtAddEventHandler(normal.widget_, PointerMotionMask, False, motionHandler, this);
}

// Under policy 1 the focus follows the pointer. The client callback runs first and can stop
// further dispatch through cont.
void VgwGLWidget::enterHandler(Widget w, XtPointer client, XEvent* event, Boolean* cont) {
  VgwGLWidget* self = static_cast<VgwGLWidget*>(client);
  self->pointerInside = true;
  if (self->enterCallback_) self->enterCallback_(self, self->clientData_, event, cont);
  if (self->focusPolicy == 1) XmProcessTraversal(w, XmTRAVERSE_CURRENT);
}

void VgwGLWidget::leaveHandler(Widget, XtPointer client, XEvent* event, Boolean* cont) {
  VgwGLWidget* self = static_cast<VgwGLWidget*>(client);
  self->pointerInside = false;
  if (self->leaveCallback_) self->leaveCallback_(self, self->clientData_, event, cont);
}

// Only so that pointer motion is selected on the window.
void VgwGLWidget::motionHandler(Widget, XtPointer, XEvent*, Boolean*) {}

void VgwGLWidget::handleInput(Widget w, XEvent* event) {
  if (!event) return;
  // Under policy 2 a click takes the focus, unless one of buttons 2 to 5 was already down: the
  // state of a press describes the moment before it.
  if (focusPolicy == 2 && event->type == ButtonPress &&
      !(event->xbutton.state & (Button2Mask | Button3Mask | Button4Mask | Button5Mask)))
    XmProcessTraversal(w, XmTRAVERSE_CURRENT);
  if (inputCallback_) inputCallback_(this, clientData_, event);
  // Handlers run in the order added, each with its own data rather than the client data.
  for (VtDLListReadCursor c(handlers_); !c.atEnd(); c.next()) {
    Handler* h = static_cast<Handler*>(c.data());
    h->callback(this, h->data, event);
  }
}

// ---- Input codes ----

int VgwModifierKeyCode(KeySym k) {
  // Left and right keys have separate codes, Meta and Alt share theirs, and 0 means no modifier
  // key.
  switch (k) {
    case XK_Shift_L:
      return 6;
    case XK_Shift_R:
      return 5;
    case XK_Control_L:
      return 4;
    case XK_Control_R:
      return 3;
    case XK_Meta_L:
    case XK_Alt_L:
      return 2;
    case XK_Meta_R:
    case XK_Alt_R:
      return 1;
    default:
      return 0;
  }
}

// Buttons above 2, including the wheel's 4 and 5, count as 3.
int VgwButtonCode(const XButtonEvent* event) {
  if (event->button == Button1) return 1;
  if (event->button == Button2) return 2;
  return 3;
}

// Packs the X state into independent bits: Control with button 1 gives 0x10 | 0x01 = 0x11. Buttons
// 3 to 5 share one bit, in line with VgwButtonCode.
int VgwEventStateFlags(unsigned state) {
  int f = 0;
  if (state & Button1Mask) f |= 0x01;
  if (state & Button2Mask) f |= 0x02;
  if (state & (Button3Mask | Button4Mask | Button5Mask)) f |= 0x04;
  if (state & Mod1Mask) f |= 0x08;
  if (state & ControlMask) f |= 0x10;
  if (state & ShiftMask) f |= 0x20;
  return f;
}
