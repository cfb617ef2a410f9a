/*
 * Arranges the children of two kinds of Motif container. The spring box chains its children with
 * form attachments and, on structure events of its form, spreads them with equal gaps along one
 * axis and centres them on the other. The sash form puts two panes and a draggable divider into a
 * drawing area: a pure function computes the placement from the present widths, and the widgets
 * are then configured directly. The pane widths are kept nowhere else, so each layout starts from
 * what the last one left. A drag only moves an XOR line until it ends, and the panes are resized
 * once.
 */
#include "widgets/VwLayout.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/SeparatoG.h>
#include <Xm/XmP.h>

#include <algorithm>

#include "widgets/VwWidget.h"

// The free space is shared by n + 1 gaps: before, between and after the children. Extent 100,
// shadow 2 and 60 for 3 children give 36 / 4 = 9. The result is negative when the children do not
// fit; with no children the divisor is 1.
int VwSpringOffset(int extent, int shadow, int childrenExtent, int n) {
  return int(float(extent - 2 * shadow - childrenExtent) / float(n + 1) + 0.5f);
}

// Half the free space, with halves rounded up: extent 50, shadow 2 and a child of 21 give 12.5,
// hence 13.
int VwSpringCentre(int extent, int shadow, int childExtent) {
  return int(float(extent - 2 * shadow - childExtent) * 0.5f + 0.5f);
}

VwSpringBox::~VwSpringBox() {
  // form is null if the widget went first, because destroyed clears it. If it is still there, both
  // registrations must go, since they hold a pointer to this object.
  if (form) {
    XtRemoveCallback(form, XmNdestroyCallback, destroyed, this);
    XtRemoveEventHandler(form, StructureNotifyMask, True, structureChanged, this);
  }
  marker = 0;
}

Widget VwSpringBox::create(Widget parent, const char* name, const VwArgList& extra) {
  VwArgList args(extra);
  args.add(XmNresizable, False);
  form = VwCreateWidgetArgs(XmCreateForm, parent, name, args);
  XtAddEventHandler(form, StructureNotifyMask, True, structureChanged, this);
  XtAddCallback(form, XmNdestroyCallback, destroyed, this);
  return form;
}

void VwSpringBox::structureChanged(Widget, XtPointer client, XEvent*, Boolean*) {
  static_cast<VwSpringBox*>(client)->relayout();
}

void VwSpringBox::destroyed(Widget, XtPointer client, XtPointer) {
  static_cast<VwSpringBox*>(client)->form = nullptr;
}

void VwSpringBox::manage() {
  if (!form || XtIsManaged(form)) return;
  // Chains the children anew at each managing, so that those added while the form was unmanaged
  // get their attachments as well.
  attached = false;
  attachChildren();
  XtManageChild(form);
}

void VwSpringBox::unmanage() {
  if (form && XtIsManaged(form)) XtUnmanageChild(form);
}

void VwSpringBox::attachChildren() {
  WidgetList children = nullptr;
  Cardinal n = 0;
  XtVaGetValues(form, XmNchildren, &children, XmNnumChildren, &n, nullptr);
  for (Cardinal i = 0; i < n; ++i) {
    Widget c = children[i];
    // Each child hangs on the one before it, so an offset along the row or column is the gap to
    // its neighbour and not a distance from the form's edge.
    if (!vertical) {
      XtVaSetValues(c, XmNtopAttachment, XmATTACH_FORM, nullptr);
      if (i == 0)
        XtVaSetValues(c, XmNleftAttachment, XmATTACH_FORM, nullptr);
      else
        XtVaSetValues(c, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, children[i - 1], nullptr);
    } else {
      XtVaSetValues(c, XmNleftAttachment, XmATTACH_FORM, nullptr);
      if (i == 0)
        XtVaSetValues(c, XmNtopAttachment, XmATTACH_FORM, nullptr);
      else
        XtVaSetValues(c, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, children[i - 1], nullptr);
    }
  }
  attached = true;
}

void VwSpringBox::relayout() {
  if (!form) return;
  // Covers a form whose structure event arrives before manage() has chained the children.
  if (!attached) attachChildren();
  Dimension W = 0, H = 0, s = 0;
  WidgetList children = nullptr;
  Cardinal n = 0;
  XtVaGetValues(form, XmNwidth, &W, XmNheight, &H, XmNshadowThickness, &s, XmNchildren, &children,
                XmNnumChildren, &n, nullptr);
  int sum = 0;
  for (Cardinal i = 0; i < n; ++i) {
    Dimension w = 0, h = 0;
    XtVaGetValues(children[i], XmNwidth, &w, XmNheight, &h, nullptr);
    if (!vertical) {
      XtVaSetValues(children[i], XmNtopOffset, VwSpringCentre(H, s, h), nullptr);
      sum += w;
    } else {
      XtVaSetValues(children[i], XmNleftOffset, VwSpringCentre(W, s, w), nullptr);
      sum += h;
    }
  }
  // One value serves every child because of the chain. With a gap of 9 and widths of 20, the
  // children start 9, 38 and 67 from the first child's attachment edge.
  const int offset = VwSpringOffset(vertical ? H : W, s, sum, int(n));
  for (Cardinal i = 0; i < n; ++i)
    XtVaSetValues(children[i], vertical ? XmNtopOffset : XmNleftOffset, offset, nullptr);
}

VwSashPlacement VwSashLayout(int W, int L, int R, bool leftHidden, bool rightHidden, bool keepLeft,
                             bool byDrag) {
  VwSashPlacement p;
  if (leftHidden && rightHidden) return p;
  if (!leftHidden && rightHidden) {
    p.placeLeft = true;
    p.leftWidth = W;
    return p;
  }
  // The examples here take a sash 10 wide. If the left pane and sash already fill the area, the
  // left pane shrinks and the right is not placed: W 300 with L 295 gives a left width of 290 and
  // the sash at 290.
  const int used = leftHidden ? 0 : L + VwSashWidth;
  if (W <= used) {
    p.placeLeft = p.placeSash = true;
    p.leftWidth = std::max(W - VwSashWidth, 0);
    p.sashX = W - VwSashWidth;
    return p;
  }
  // The surplus, or the shortage when negative. W 300, L 100 and R 150 leave 40: the right pane
  // grows to 190 after a drag or with keepLeft, otherwise the left grows to 140.
  const int d = W - used - R;
  if (byDrag || keepLeft || leftHidden) {
    R += d;
  } else if (L + d >= 0) {
    L += d;
  } else {
    // The left pane cannot absorb the whole shortage, so it drops to 0 and the right gets the
    // rest. W 120, L 100 and R 150 make d -140 and R 110, which is W less the sash.
    R = L + R + d;
    L = 0;
  }
  p.placeLeft = !leftHidden;
  p.placeSash = !leftHidden;
  p.placeRight = true;
  p.leftWidth = leftHidden ? 0 : L;
  p.sashX = leftHidden ? 0 : L;
  p.rightX = leftHidden ? 0 : L + VwSashWidth;
  p.rightWidth = R;
  return p;
}

int VwSashDragWidth(int W, int leftWidth, int dragStart, int releaseX) {
  int width = std::max(leftWidth + (releaseX - dragStart), 0);
  // A release within 8 pixels of the right edge, or past it, closes the right pane. The returned
  // width plus the sash equals W, which takes VwSashLayout into its branch that places no right
  // pane.
  if (width >= W - 8) width = W - VwSashWidth;
  return width;
}

VwSashForm::~VwSashForm() = default;

Widget VwSashForm::create(Widget parent, const char* name, const VwArgList& extra) {
  VwArgList args(extra);
  args.add(XmNmarginWidth, 0).add(XmNmarginHeight, 0).add(XmNallowOverlap, True);
  area = VwCreateWidgetArgs(XmCreateDrawingArea, parent, name, args);
  addCallback(area, XmNresizeCallback, &VwSashForm::resized);
  leftForm = VwCreateManagedWidgetArgs(XmCreateForm, area, "leftForm",
                                       VwArgList(XmNresizable, XtArgVal(True), XmNresizePolicy,
                                                 XtArgVal(XmRESIZE_GROW), static_cast<char*>(nullptr)));
  VwArgList sashArgs;
  sashArgs.add(XmNwidth, VwSashWidth)
      .add(XmNshadowThickness, VwShadowThickness)
      .add(XmNshadowType, XmSHADOW_OUT);
  sash = VwCreateWidgetArgs(XmCreateForm, area, "sash", sashArgs);
  VwArgList sepArgs;
  sepArgs.add(XmNorientation, XmVERTICAL).add(XmNseparatorType, XmSINGLE_LINE).attachForm("LRTB");
  VwCreateManagedWidgetArgs(XmCreateSeparatorGadget, sash, "sashSep", sepArgs);
  XtManageChild(sash);
  rightForm = VwCreateManagedWidgetArgs(
      XmCreateForm, area, "rightForm", VwArgList(XmNresizable, XtArgVal(False), static_cast<char*>(nullptr)));
  // Press and release are watched all the time; the motion handler is added by pressed and removed
  // by endDrag, so it exists only during a drag.
  XtAddEventHandler(sash, ButtonPressMask, False, pressed, this);
  XtAddEventHandler(sash, ButtonReleaseMask, False, released, this);
  XtAddEventHandler(area, VisibilityChangeMask, False, visible, this);
  return area;
}

void VwSashForm::manage() { XtManageChild(area); }
void VwSashForm::unmanage() { XtUnmanageChild(area); }
bool VwSashForm::isManaged() const { return area && XtIsManaged(area); }

void VwSashForm::visible(Widget, XtPointer client, XEvent*, Boolean*) {
  auto* self = static_cast<VwSashForm*>(client);
  // A cursor can be set only on a window, and the sash has none until it is realized; the
  // visibility event of the area is the occasion to try.
  if (XtIsRealized(self->sash)) VwSetCursor(self->sash, 108);
}

namespace {
void setManaged(Widget w, bool managed) {
  if (bool(XtIsManaged(w)) == managed) return;
  if (managed)
    XtManageChild(w);
  else
    XtUnmanageChild(w);
}
}  // namespace

void VwSashForm::updateVisibility() {
  setManaged(leftForm, !leftHidden);
  setManaged(rightForm, !rightHidden);
  // The sash separates two panes, so it goes as soon as either is hidden.
  setManaged(sash, !leftHidden && !rightHidden);
}

void VwSashForm::place(Widget w, int x, int width) {
  Dimension H = 0;
  XtVaGetValues(area, XmNheight, &H, nullptr);
  // Sets the geometry directly instead of asking the parent for it. X allows no window of zero
  // width, so a pane laid out at 0 is kept 1 pixel wide.
  XmeConfigureObject(w, Position(x), 0, Dimension(std::max(width, 1)), H, 0);
}

void VwSashForm::layout(bool byDrag, int newLeftWidth) {
  // Comes first so that hidden panes are unmanaged, and shown ones managed, before anything is
  // placed.
  updateVisibility();
  if (leftHidden && rightHidden) return;
  Dimension W = 0, L = 0, R = 0;
  XtVaGetValues(area, XmNwidth, &W, nullptr);
  XtVaGetValues(leftForm, XmNwidth, &L, nullptr);
  XtVaGetValues(rightForm, XmNwidth, &R, nullptr);
  VwSashPlacement p =
      VwSashLayout(W, byDrag ? newLeftWidth : L, R, leftHidden, rightHidden, keepLeft, byDrag);
  if (p.placeLeft) place(leftForm, 0, p.leftWidth);
  if (p.placeSash) place(sash, p.sashX, VwSashWidth);
  if (p.placeRight) place(rightForm, p.rightX, p.rightWidth);
}

void VwSashForm::initialLayout() {
  updateVisibility();
  Dimension Wd = 0, Ld = 0, Rd = 0;
  XtVaGetValues(area, XmNwidth, &Wd, nullptr);
  XtVaGetValues(leftForm, XmNwidth, &Ld, nullptr);
  XtVaGetValues(rightForm, XmNwidth, &Rd, nullptr);
  // Dimension is unsigned; the differences below can be negative, so the sums are done in int.
  int W = Wd, L = Ld, R = Rd;
  if (W == 0 || (leftHidden && rightHidden)) return;
  if (rightHidden) {
    place(leftForm, 0, W);
    return;
  }
  // A left pane that comes within 8 pixels of the full width, or exceeds it, is cut back to leave
  // room for the sash.
  if (L + 8 >= W) L = W - VwSashWidth;
  const int used = leftHidden ? 0 : L + VwSashWidth;
  const int d = W - used - R;
  if (leftHidden) {
    place(rightForm, 0, std::max(R + d, 0));
    return;
  }
  if (keepLeft)
    R += d;
  else
    L += d;
  L = std::max(L, 0);
  R = std::max(R, 0);
  place(leftForm, 0, L);
  place(sash, L, VwSashWidth);
  place(rightForm, L + VwSashWidth, R);
}

void VwSashForm::resized() {
  // Before realization the panes still have the widths they asked for, which initialLayout fits to
  // the area; afterwards their present widths are the starting point.
  if (XtIsRealized(area))
    layout(false, 0);
  else
    initialLayout();
}

void VwSashForm::pressed(Widget w, XtPointer client, XEvent* event, Boolean*) {
  auto* self = static_cast<VwSashForm*>(client);
  const XButtonEvent& b = event->xbutton;
  if (b.button != 1 || (b.state & (ShiftMask | ControlMask | Mod1Mask))) return;
  // A press during a drag means that its release never arrived here; it ends the drag instead of
  // starting a second one.
  if (self->dragging) {
    self->endDrag(b.x_root);
    return;
  }
  self->dragging = true;
  Display* dpy = XtDisplay(w);
  // The grab brings motion and release to the sash even when the pointer is far outside its
  // window.
  XGrabPointer(dpy, XtWindow(w), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               GrabModeAsync, GrabModeAsync, None, XCreateFontCursor(dpy, 108),
               XtLastTimestampProcessed(dpy));
  XtAddEventHandler(w, PointerMotionMask, False, moved, self);
  // Root coordinates, like those given to drawLine and endDrag, so start and end can be subtracted
  // directly.
  self->dragStart = b.x_root;
  self->drawLine(b.x_root);
}

void VwSashForm::moved(Widget, XtPointer client, XEvent* event, Boolean*) {
  static_cast<VwSashForm*>(client)->drawLine(event->xmotion.x_root);
}

void VwSashForm::released(Widget, XtPointer client, XEvent* event, Boolean*) {
  auto* self = static_cast<VwSashForm*>(client);
  if (event->xbutton.button == 1 && self->dragging) self->endDrag(event->xbutton.x_root);
}

void VwSashForm::drawLine(int rootX) {
  Position ax = 0, ay = 0;
  XtTranslateCoords(area, 0, 0, &ax, &ay);
  Dimension W = 0, H = 0;
  XtVaGetValues(area, XmNwidth, &W, XmNheight, &H, nullptr);
  int x = std::min(std::max(rootX - ax, 0), std::max(int(W) - 1, 0));
  // Drawing at the same place again would erase the line, since XOR undoes itself. line is -1
  // while none is drawn, which no clamped x can equal.
  if (x == line) return;
  Display* dpy = XtDisplay(area);
  if (!gc_) {
    Pixel bg = 0, fg = 0;
    XtVaGetValues(sash, XmNbackground, &bg, XmNforeground, &fg, nullptr);
    XGCValues v;
    v.function = GXxor;
    // XOR with bg ^ fg turns background into foreground, and a second pass turns it back.
    // IncludeInferiors lets the line cross the pane windows that lie over the area.
    v.foreground = bg ^ fg;
    v.subwindow_mode = IncludeInferiors;
    gc_ = XCreateGC(dpy, XtWindow(area), GCFunction | GCForeground | GCSubwindowMode, &v);
  }
  if (line != -1) XDrawLine(dpy, XtWindow(area), gc_, line, 0, line, H);
  XDrawLine(dpy, XtWindow(area), gc_, x, 0, x, H);
  line = x;
}

void VwSashForm::eraseLine() {
  if (line == -1 || !gc_) return;
  Dimension H = 0;
  XtVaGetValues(area, XmNheight, &H, nullptr);
  XDrawLine(XtDisplay(area), XtWindow(area), gc_, line, 0, line, H);
  line = -1;
}

void VwSashForm::endDrag(int rootX) {
  // Must come before the GC is freed and before the layout: the second XOR pass restores the
  // picture only while the pixels beneath are unchanged.
  eraseLine();
  Display* dpy = XtDisplay(sash);
  // The line's GC lives for one drag: the next makes its own.
  if (gc_) XFreeGC(dpy, gc_);
  gc_ = nullptr;
  XUngrabPointer(dpy, XtLastTimestampProcessed(dpy));
  XtRemoveEventHandler(sash, PointerMotionMask, False, moved, this);
  dragging = false;
  Dimension W = 0, L = 0;
  XtVaGetValues(area, XmNwidth, &W, nullptr);
  XtVaGetValues(leftForm, XmNwidth, &L, nullptr);
  // The left pane has kept its width during the drag, so L is still the width that the pointer's
  // distance from dragStart is added to.
  layout(true, VwSashDragWidth(W, L, dragStart, rootX));
}
