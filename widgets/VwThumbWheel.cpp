/*
 * Builds and drives the Motif side of a draggable wheel: create nests a frame and a drawing area
 * in a form, renders four pictures into pixmaps and hooks up Xt callbacks that hand presses,
 * motion and releases to the base class. The picture is the drawing area's background pixmap, so
 * showFrame turns the wheel by swapping that resource. Each callback carries the object as its
 * client data; for this reason the destructor unhooks itself before it destroys the form, and the
 * destroy callback clears the widget pointers when the widgets go first. The pixmaps belong to the
 * object, not to the widgets, and outlive them until the destructor runs.
 */
#include "widgets/VwThumbWheel.h"

#include <X11/xpm.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushB.h>

#include <cstring>

#include "widgets/VwResource.h"
#include "widgets/VwWidget.h"

namespace {

// 120 x 16, one character per pixel; the colours are bound by value to
// the frame's at run time. Rows 4 to 11 carry the ridges, which move by
// two pixels from one picture to the next.
constexpr const char* kSize = "120 16 7 1";
constexpr const char* kBlack = "a c #000000";
constexpr const char* kDark1 = "b c dark1";
constexpr const char* kDark2 = "# c dark2";
constexpr const char* kDark3 = "c c dark3";
constexpr const char* kSelect = "d c select";
constexpr const char* kTop = "e c topShadow";
constexpr const char* kNone = ". c none";
constexpr const char* kClear =
    "........................................................................................................"
    "................";
constexpr const char* kTopRow =
    ".....###################################################################################################"
    "###########.....";
constexpr const char* kEdge =
    ".....aaaaaabbbbbbbcccccccc...........dddddddddddeeeeeeeeeeeeeeeeeeeeeeeddddddddddd..........."
    "ccccccccbbbbbbbaaaaaaa.....";
constexpr const char* kBottomRow =
    "....."
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaa.....";
constexpr const char* kRidge1 =
    ".....abab.a..b..#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db....db."
    "...#.a.baba.....";
constexpr const char* kRidge2 =
    ".....abab.a....b..#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db...."
    "db....a.baba.....";
constexpr const char* kRidge3 =
    ".....abab.a.#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db....db....#"
    "..b..a.baba.....";
constexpr const char* kRidge4 =
    ".....abab.ab..#....db....db.....eb.....eb.....eeb.....eeb.....eeb.....eeb......eb.....eb.....db....db..."
    ".#..ba.baba.....";
// Xpm's order is fixed: the size line, as many colour lines as it announces (7), then one string
// per pixel row (16). Here two clear rows, the top row, an edge, eight ridge rows, an edge, the
// bottom row and two clear rows make up the 16.
const char* const wheel1Xpm[] = {kSize,      kBlack,  kDark1,  kDark2,  kDark3,  kSelect, kTop,
                                 kNone,      kClear,  kClear,  kTopRow, kEdge,   kRidge1, kRidge1,
                                 kRidge1,    kRidge1, kRidge1, kRidge1, kRidge1, kRidge1, kEdge,
                                 kBottomRow, kClear,  kClear,  nullptr};
const char* const wheel2Xpm[] = {kSize,      kBlack,  kDark1,  kDark2,  kDark3,  kSelect, kTop,
                                 kNone,      kClear,  kClear,  kTopRow, kEdge,   kRidge2, kRidge2,
                                 kRidge2,    kRidge2, kRidge2, kRidge2, kRidge2, kRidge2, kEdge,
                                 kBottomRow, kClear,  kClear,  nullptr};
const char* const wheel3Xpm[] = {kSize,      kBlack,  kDark1,  kDark2,  kDark3,  kSelect, kTop,
                                 kNone,      kClear,  kClear,  kTopRow, kEdge,   kRidge3, kRidge3,
                                 kRidge3,    kRidge3, kRidge3, kRidge3, kRidge3, kRidge3, kEdge,
                                 kBottomRow, kClear,  kClear,  nullptr};
const char* const wheel4Xpm[] = {kSize,      kBlack,  kDark1,  kDark2,  kDark3,  kSelect, kTop,
                                 kNone,      kClear,  kClear,  kTopRow, kEdge,   kRidge4, kRidge4,
                                 kRidge4,    kRidge4, kRidge4, kRidge4, kRidge4, kRidge4, kEdge,
                                 kBottomRow, kClear,  kClear,  nullptr};
}  // namespace

// The position in this table is the index that showFrame takes, and makeFramePixmaps fills
// framePixmaps in the same order.
const char* const* const vwThumbWheelXpm[4] = {wheel1Xpm, wheel2Xpm, wheel3Xpm, wheel4Xpm};
// 16 x 16: a square outline around a filled square.
const char* const vwThumbWheelHomeXpm[] = {
    "16 16 2 1",        "# c foreground",   ". c none",         "................", "................",
    "................", "...##########...", "...#........#...", "...#........#...", "...#..####..#...",
    "...#..####..#...", "...#..####..#...", "...#..####..#...", "...#........#...", "...#........#...",
    "...##########...", "................", "................", "................", nullptr};

void GetRGBBFromPixel(Widget w, Pixel pixel, float* r, float* g, float* b) {
  XrmValue from, to;
  XColor color;
  from.addr = reinterpret_cast<XPointer>(&pixel);
  from.size = sizeof pixel;
  to.addr = reinterpret_cast<XPointer>(&color);
  to.size = sizeof color;
  // Because to.addr points at a buffer of the caller's, Xt copies the result into it and sets
  // to.size; a size other than that of an XColor means the buffer can't be trusted to hold one.
  // XColor channels run from 0 to 65535, hence the divisor below.
  if (!XtConvertAndStore(w, XtRPixel, &from, XtRColor, &to) || to.size != sizeof color)
    XtAppError(XtWidgetToApplicationContext(w),
               const_cast<char*>("GetRGBBFromPixel: Pixel to Color conversion failed."));
  *r = float(color.red / 65535.0);
  *g = float(color.green / 65535.0);
  *b = float(color.blue / 65535.0);
}

namespace {

// A colour of the picture: each channel of the pixel times the factor, on
// half the 0-255 scale as the pictures were drawn for.
Pixel scaledColor(Widget w, Pixel pixel, float factor) {
  float r, g, b;
  GetRGBBFromPixel(w, pixel, &r, &g, &b);
  // A channel of 0.5 with factor 1.6 gives 0.5 * 1.6 * 127 = 101.6, cut to 101. The largest factor
  // used here, 1.6, takes a full channel to 203, so no result passes 255.
  return VwRGBToPixel(w, int(r * factor * 127), int(g * factor * 127), int(b * factor * 127));
}

}  // namespace

VwThumbWheel::VwThumbWheel()
    : homePixmaps(vwThumbWheelHomeXpm, "home.xpm", vwThumbWheelHomeXpm, "home.xpm") {}

// The destroy callback comes off first, since destroying the form would otherwise call back into
// an object that is being torn down. If the widgets have gone already, form is null and just the
// pixmaps are left to free. The marker is cleared through a volatile pointer because a compiler
// may drop a plain store to an object whose life is ending.
VwThumbWheel::~VwThumbWheel() {
  if (form) {
    XtRemoveCallback(drawingArea, XmNdestroyCallback, destroyed, this);
    XtDestroyWidget(form);
  }
  form = frameWidget = drawingArea = homeButton = nullptr;
  freePixmaps();
  *static_cast<volatile int*>(&marker) = 0;
  pressCallback = dragCallback = releaseCallback = valueCallback = nullptr;
}

void VwThumbWheel::freePixmaps() {
  // The display is known from create on, so a null one means that no pixmap was made. Each slot is
  // zeroed after its release, which makes a repeated call harmless.
  if (!display_) return;
  for (Pixmap& p : framePixmaps) {
    if (p) XFreePixmap(display_, p);
    p = 0;
  }
  for (Pixmap* p : {&homePixmaps.label, &homePixmaps.arm, &homePixmaps.insensitive}) {
    if (*p) XFreePixmap(display_, *p);
    *p = 0;
  }
}

// Works from the outside in: the form, then the frame, then the drawing area that takes its
// colours from the frame, then the pictures made from those colours. The form is returned
// unmanaged, and manage shows it.
Widget VwThumbWheel::create(Widget parent, const char* name, const VwArgList& args) {
  VwArgList f(args);
  f.add(XmNresizePolicy, XmRESIZE_NONE).add(XmNmarginWidth, 0).add(XmNmarginHeight, 0);
  f.add(XmNhighlightOnEnter, True).add(XmNtraversalOn, False);
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, f);
  display_ = XtDisplay(form);
  Pixel background = 0;
  XtVaGetValues(form, XmNbackground, &background, nullptr);

  VwArgList fr;
  // The left edge hangs on the form's middle, moved back by half of what is shown: 120 / 2 = 60
  // for the wheel alone, (120 + 16) / 2 = 68 with the home button beside it.
  if (layout == 1)
    fr.attachPositionOffset("L", 50, showHome ? -68 : -60);
  else if (layout == 2)
    fr.attachForm("R");
  else
    fr.attachForm("L");
  // A form measures a bottom offset upwards, so -8 puts the lower edge 8 pixels below the middle,
  // half the height of the 16 pixel picture. The home button uses the same pair and so lines up
  // with the frame.
  fr.attachPositionOffset("B", 50, -8);
  fr.add(XmNshadowThickness, VwShadowThickness).add(XmNmarginWidth, 0).add(XmNmarginHeight, 0);
  fr.add(XmNshadowType, XmSHADOW_OUT).add(XmNtraversalOn, False).add(XmNbackground, XtArgVal(background));
  frameWidget = VwCreateWidgetArgs(XmCreateFrame, form, "thumbWheelFrame", fr);
  Pixel bg = 0, fg = 0, top = 0, bottom = 0;
  // The frame's colours are read back and passed on to the drawing area, where makeFramePixmaps
  // later picks them up to tint the pictures.
  XtVaGetValues(frameWidget, XmNbackground, &bg, XmNforeground, &fg, XmNtopShadowColor, &top,
                XmNbottomShadowColor, &bottom, nullptr);

  VwArgList d;
  d.add(XmNtraversalOn, False).add(XmNchildType, XmFRAME_WORKAREA_CHILD).attachForm("LTB");
  d.add(XmNwidth, 120).add(XmNheight, 16);
  d.add(XmNbackground, XtArgVal(bg)).add(XmNforeground, XtArgVal(fg));
  d.add(XmNtopShadowColor, XtArgVal(top)).add(XmNbottomShadowColor, XtArgVal(bottom));
  drawingArea = VwCreateManagedWidgetArgs(XmCreateDrawingArea, frameWidget, "thumbWheel", d);
  // DrawingAreaInput is the action that runs the input callbacks. Motion events that reach input
  // this way are dropped there, as the wheel gets its motion through the event handler added
  // below.
  XtOverrideTranslations(
      drawingArea,
      XtParseTranslationTable("<BtnMotion>: DrawingAreaInput() ManagerGadgetButtonMotion()\n"
                              "c<Btn1Down>: DrawingAreaInput() ManagerGadgetTraverseCurrent()\n"));
  // Needs the drawing area with its final colours, and has to come before the showFrame call at
  // the end, which ignores an index without a pixmap.
  makeFramePixmaps();
  XtAddCallback(drawingArea, XmNdestroyCallback, destroyed, this);
  XtAddCallback(drawingArea, XmNinputCallback, input, this);
  XtAddEventHandler(drawingArea, PointerMotionMask, False, motion, this);
  // The frame is managed after its child, so its first layout already counts the 120 x 16 picture.
  XtManageChild(frameWidget);

  if (showHome) {
    VwArgList h;
    h.add(XmNtraversalOn, False).attachWidgetOffset("L", frameWidget, 0).attachPositionOffset("B", 50, -8);
    h.add(XmNshadowThickness, VwShadowThickness).add(XmNborderWidth, 0).add(XmNhighlightOnEnter, False);
    h.add(XmNhighlightThickness, 0).add(XmNmarginWidth, 0).add(XmNmarginHeight, 0);
    h.add(XmNwidth, 16).add(XmNheight, 16);
    homeButton = VwCreateManagedWidgetArgs(XmCreatePushButton, form, "homeBtn", h);
    XtAddCallback(homeButton, XmNactivateCallback, home, this);
    homePixmaps.makePixmapsFor(homeButton);
    homePixmaps.apply(homeButton);
  }
  showFrame(frame);
  return form;
}

void VwThumbWheel::makeFramePixmaps() {
  Pixel top = 0, bottom = 0, background = 0;
  XtVaGetValues(drawingArea, XmNtopShadowColor, &top, XmNbottomShadowColor, &bottom, XmNbackground,
                &background, nullptr);
  // A null name makes Xpm match on the colour value in the picture instead. Binding "none" to the
  // background pixel fills the pixels that would otherwise be transparent, so no shape mask is
  // needed and none is asked for below.
  XpmColorSymbol symbols[6] = {{nullptr, const_cast<char*>("none"), background},
                               {nullptr, const_cast<char*>("topShadow"), top},
                               {nullptr, const_cast<char*>("dark3"), scaledColor(drawingArea, bottom, 1.6f)},
                               {nullptr, const_cast<char*>("select"), scaledColor(drawingArea, top, 0.8f)},
                               {nullptr, const_cast<char*>("dark1"), scaledColor(drawingArea, bottom, 0.95f)},
                               {nullptr, const_cast<char*>("dark2"), scaledColor(drawingArea, bottom, 0.9f)}};
  XpmAttributes a;
  memset(&a, 0, sizeof a);
  // Xpm reads just the fields named in valuemask; without this bit the symbols would be ignored
  // and names such as dark1 looked up as real colours.
  a.valuemask = XpmColorSymbols;
  a.colorsymbols = symbols;
  a.numsymbols = 6;
  Drawable root = RootWindowOfScreen(XtScreen(drawingArea));
  static const char* const names[4] = {"thumbwheel1H.xpm", "thumbwheel2H.xpm", "thumbwheel3H.xpm",
                                       "thumbwheel4H.xpm"};
  for (int i = 0; i < 4; ++i) {
    // An earlier pixmap is released first, so the pictures can be made again without leaking
    // server memory.
    if (framePixmaps[i]) XFreePixmap(display_, framePixmaps[i]);
    framePixmaps[i] = VwCreatePixmapFromXpm(display_, root, vwThumbWheelXpm[i], names[i], &a, nullptr);
  }
}

void VwThumbWheel::manage() {
  if (form) XtManageChild(form);
}

void VwThumbWheel::unmanage() {
  if (form) XtUnmanageChild(form);
}

// Does nothing on a wheel that was created without a home button or whose widgets are gone.
void VwThumbWheel::setHomeVisible(bool on) {
  if (!form || !homeButton) return;
  if (on)
    XtManageChild(homeButton);
  else
    XtUnmanageChild(homeButton);
}

void VwThumbWheel::setPointerVisible(bool on) {
  // The cursor belongs to a window, and the form has none before it is realized.
  if (!form || !XtIsRealized(form)) return;
  if (on)
    VwResetCursor(form);
  else
    VwHideCursor(form);
}

// The coordinates count from the drawing area's upper left corner. With None as the source window
// the pointer moves wherever it was before.
void VwThumbWheel::warpPointer(int x, int y) {
  if (drawingArea && XtIsRealized(drawingArea))
    XWarpPointer(display_, None, XtWindow(drawingArea), 0, 0, 0, 0, x, y);
}

void VwThumbWheel::showFrame(int index) {
  // A picture that could not be made leaves the wheel without one.
  if (!drawingArea || index < 0 || index > 3 || !framePixmaps[index]) return;
  // As a window background the picture is repainted by the X server on exposure, so no expose
  // callback is needed.
  XtVaSetValues(drawingArea, XmNbackgroundPixmap, framePixmaps[index], nullptr);
}

void VwThumbWheel::setNavigationNone() {
  for (Widget w : {form, frameWidget, drawingArea, homeButton})
    if (w) XtVaSetValues(w, XmNnavigationType, XmNONE, nullptr);
}

// Hangs on the drawing area, which goes down together with the form above it. Clearing all four
// pointers turns manage, showFrame and the other calls into no-ops, while display_ is kept so that
// the destructor can still free the pixmaps.
void VwThumbWheel::destroyed(Widget, XtPointer client, XtPointer) {
  auto* self = static_cast<VwThumbWheel*>(client);
  self->form = self->frameWidget = self->drawingArea = self->homeButton = nullptr;
}

void VwThumbWheel::input(Widget, XtPointer client, XtPointer call) {
  auto* self = static_cast<VwThumbWheel*>(client);
  XEvent* e = static_cast<XmDrawingAreaCallbackStruct*>(call)->event;
  if (!e) return;
  // Just button 1 turns the wheel; presses and releases of other buttons reach this callback too
  // and are ignored.
  if (e->type == ButtonPress && e->xbutton.button == Button1)
    self->buttonPressed(e->xbutton.x, e->xbutton.y);
  else if (e->type == ButtonRelease && e->xbutton.button == Button1)
    self->buttonReleased();
}

void VwThumbWheel::motion(Widget, XtPointer client, XEvent* e, Boolean*) {
  if (e->type != MotionNotify) return;
  // The state mask holds the buttons and modifiers as they were just before this event. Motion
  // arrives with no button down as well, so the button 1 state is passed along for the base class
  // to tell a drag from a plain move.
  const unsigned int s = e->xmotion.state;
  static_cast<VwThumbWheel*>(client)->pointerMoved(s & Button1Mask, s & ShiftMask, s & ControlMask,
                                                   s & Mod1Mask, e->xmotion.x, e->xmotion.y);
}

void VwThumbWheel::home(Widget, XtPointer client, XtPointer) { static_cast<VwThumbWheel*>(client)->goHome(); }
