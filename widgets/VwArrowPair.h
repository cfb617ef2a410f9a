#pragma once
// An up and a down arrow side by side with a label, each repeating while
// held and calling a hook of the owner.
#include <X11/Intrinsic.h>

#include "toolkit/VtStr.h"
#include "widgets/VwArgList.h"
#include "widgets/VwAutoRepeat.h"

class VwArrowPair {
 public:
  typedef void (*Hook)(VwArrowPair* pair, void* hookData);

  VwArrowPair() = default;
  ~VwArrowPair();
  VwArrowPair(const VwArrowPair&) = delete;
  VwArrowPair& operator=(const VwArrowPair&) = delete;

  // Without a label set, the name is the label.
  Widget create(Widget parent, const VtStr& name, const VwArgList& args = VwArgList());
  void manage();
  void unmanage();
  void setLabel(const char* text);
  void redrawArrows();
  // Sets the sensitivity of the whole pair and of each arrow, then redraws
  // the arrows.
  void setSensitivity(bool all, bool up, bool down);
  // From an owner's move-state code: 1 the selection cannot move up, 2 it
  // can move either way, 3 not at all (the whole pair goes insensitive),
  // any other code it cannot move down.
  void followMoveState(int state);

  VtStr label;
  Widget form = nullptr;
  Widget upButton = nullptr;
  Widget downButton = nullptr;
  Widget labelWidget = nullptr;
  VwAutoRepeat upRepeat, downRepeat;
  Hook upHook = nullptr;
  Hook downHook = nullptr;
  void* hookData = nullptr;

 private:
  static void destroyed(Widget, XtPointer, XtPointer);
  static void up(Widget, XtPointer, XtPointer);
  static void down(Widget, XtPointer, XtPointer);
  void reset();
};

// Clears the window and redraws the widget at once.
void VwClearAndRedraw(Widget w);
