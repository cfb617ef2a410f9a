#pragma once
// Two layout containers: a spring box spreads its children evenly along a
// row or column and centres them across it; a sash form shares its width
// between a left and a right Form through a draggable sash.
#include <X11/Intrinsic.h>

#include "widgets/VwArgList.h"
#include "widgets/VwCallbackHandler.h"

// The offset of every child along the box: equal gaps before, between and
// after n children of the given total extent (negative when they do not
// fit, truncated toward zero).
int VwSpringOffset(int extent, int shadow, int childrenExtent, int n);
// The offset across the box that centres one child.
int VwSpringCentre(int extent, int shadow, int childExtent);

class VwSpringBox {
 public:
  static constexpr unsigned long kMarker = 632805;
  VwSpringBox() = default;
  ~VwSpringBox();
  VwSpringBox(const VwSpringBox&) = delete;
  VwSpringBox& operator=(const VwSpringBox&) = delete;

  // The Form, unmanaged; create the children in it, then manage.
  Widget create(Widget parent, const char* name, const VwArgList& extra = VwArgList());
  void setVertical(bool on) { vertical = on; }
  void manage();
  void unmanage();
  void attachChildren();
  void relayout();

  unsigned long marker = kMarker;
  Widget form = nullptr;
  bool vertical = false;
  bool attached = false;

 private:
  static void structureChanged(Widget, XtPointer, XEvent*, Boolean*);
  static void destroyed(Widget, XtPointer, XtPointer);
};

// Where the parts of a sash form go, for a width W.
struct VwSashPlacement {
  bool placeLeft = false, placeSash = false, placeRight = false;
  int leftWidth = 0;
  int sashX = 0;
  int rightX = 0, rightWidth = 0;
};
enum { VwSashWidth = 9 };
// The layout after realisation: left and right widths L and R as they are
// (L the new width when by drag).
VwSashPlacement VwSashLayout(int W, int L, int R, bool leftHidden, bool rightHidden, bool keepLeft,
                             bool byDrag);
// The left width a drag leaves: never below 0, W - 9 at the right end.
int VwSashDragWidth(int W, int leftWidth, int dragStart, int releaseX);

class VwSashForm : public VwCallbackHandler<VwSashForm> {
 public:
  VwSashForm() : VwCallbackHandler<VwSashForm>(this) {}
  ~VwSashForm();
  VwSashForm(const VwSashForm&) = delete;
  VwSashForm& operator=(const VwSashForm&) = delete;

  Widget create(Widget parent, const char* name, const VwArgList& extra = VwArgList());
  void manage();
  void unmanage();
  bool isManaged() const;
  void updateVisibility();
  void layout(bool byDrag, int newLeftWidth);
  void initialLayout();
  // The resize callback of the area.
  void resized();

  Widget area = nullptr;
  Widget leftForm = nullptr;
  Widget sash = nullptr;
  Widget rightForm = nullptr;
  bool leftHidden = false;
  bool rightHidden = false;
  bool dragging = false;
  int dragStart = 0;
  int line = -1;
  int keepLeft = 1;

 private:
  static void pressed(Widget, XtPointer, XEvent*, Boolean*);
  static void released(Widget, XtPointer, XEvent*, Boolean*);
  static void moved(Widget, XtPointer, XEvent*, Boolean*);
  static void visible(Widget, XtPointer, XEvent*, Boolean*);
  void drawLine(int rootX);
  void eraseLine();
  void endDrag(int rootX);
  void place(Widget w, int x, int width);

  GC gc_ = nullptr;
};
