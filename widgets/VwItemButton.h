#pragma once
// What the kit's lists keep of each button under them; the lists add their
// own typed owner and hooks.
#include <X11/Intrinsic.h>

#include "toolkit/VtStr.h"

// Kind 0 keeps its sensitivity, 1 is sensitive while the list has a
// selection, 2 asks the list's enable hook. A spacer keeps its place in the
// row but is never mapped.
struct VwItemButton {
  int kind = 0;
  Widget widget = nullptr;
  VtStr label;
  void* userData = nullptr;
  bool isDefault = false;
  bool isSpacer = false;
};
